// Starting programs for commands without waiting for them: as the served
// session's shell user on its interactive desktop (elevated through that
// session when a program needs it), or, for an engine that runs as the user
// itself, at medium integrity with the engine's own token or through the
// shell's elevation verb; and bringing a program's window to the front.
//
// The command line is the quoted program path, then one blank and the
// arguments when there are any. A line that does not fit kStartLineChars
// (terminator included) is refused, never cut.
#pragma once

#include <ovel/session_start.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace ovelcmd {

inline constexpr std::size_t kStartLineChars = 260;

// "/FileName:<file>; /CommandLine:<arguments>;" for the program starter, or
// "...; /Admin" in place of the last ";" for an elevated start. Empty when
// the file or the arguments hold a ";": the starter ends a value there, so
// the rest would become switches of its own.
std::wstring RunToolArguments(const std::wstring& file, const std::wstring& arguments, bool admin);

// "\"path\"" or "\"path\" arguments"; empty when it would not fit
// kStartLineChars with its terminator.
std::wstring ComposeStartLine(const std::wstring& path, const std::wstring& arguments);

// The first top-level window titled `title` (whole title, any case, any
// class) to the foreground. attachInput: joins the foreground thread's input
// for the switch (nothing when the window already is the foreground one);
// otherwise restores a minimised window first.
void BringWindowToFront(const std::wstring& title, bool attachInput);

// Starts the program with a copy of the engine's token lowered to medium
// integrity, in the folder before the path's last backslash. 1 when the
// process was created (its handles closed, not waited for); -1 when the file
// does not exist, the line is too long, the token could not be prepared or
// the creation failed.
int StartProcessMediumIntegrity(const std::wstring& path, const std::wstring& arguments);

// Shell verb "runas" on the program, shown, in the engine's current folder.
// 1 when the shell started it, 0 when it did not (missing file, elevation
// declined). For an engine that runs as the user itself: from the system
// account it would start the program as local system.
int ShellExecuteElevated(const std::wstring& path, const std::wstring& parameters);

// The one start as the served session's user (user_context.h, Served):
// with the token of the session's first explorer.exe whose user is the user
// logged on at the session, never the console's user when another session
// is served, on "winsta0\default", the privileges that
// CreateProcessAsUser asks of its caller enabled in this process's own
// token. The started process, or an empty handle with `why` saying what
// failed.
[[nodiscard]] ovel::UniqueHandle StartAsSessionUser(const ovel::SessionStart& start, std::wstring& why) noexcept;

// Starts the program that way, in the folder up to the path's last
// backslash, hidden when asked. 1 when the process was created; 0 when the
// line is too long, no such shell runs or is not the session user's, its
// token could not be prepared or the creation failed (a line for the
// debugger says which).
int LaunchInUserSession(const std::wstring& path, const std::wstring& arguments, bool hidden);
// The same, keeping the started program's process in `started` (left as it
// was when nothing started).
int StartInUserSession(const std::wstring& path, const std::wstring& arguments, bool hidden,
                       ovel::UniqueHandle* started);
// A program that needs administrator rights, started elevated through the
// user's session: the program starter (runTool.exe of the engine host's
// folder) as the session user, which asks for the elevation on the user's
// desktop. 1 when the starter was started.
int StartElevatedInUserSession(const std::wstring& path, const std::wstring& arguments);

// Enables one privilege in `token`; false only when the lookup or
// AdjustTokenPrivileges itself fails. A privilege the token does not hold
// counts as done (Windows reports it as success with ERROR_NOT_ALL_ASSIGNED):
// a shell token never holds the trusted-computing-base privilege.
bool EnablePrivilegeIfPossible(HANDLE token, const wchar_t* name);

}  // namespace ovelcmd
