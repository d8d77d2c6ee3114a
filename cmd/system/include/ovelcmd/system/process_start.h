// Starting programs for commands without waiting for them: at medium
// integrity with the engine's own token, through the shell's elevation verb,
// or as the console session's shell user on its interactive desktop; and
// bringing a program's window to the front.
//
// The command line is the quoted program path, then one blank and the
// arguments when there are any. A line that does not fit kStartLineChars
// (terminator included) is refused, never cut.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace ovelcmd {

inline constexpr std::size_t kStartLineChars = 260;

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
// Always 1.
int ShellExecuteElevated(const std::wstring& path, const std::wstring& parameters);

// Starts the program with the token of the console session's first
// explorer.exe on "winsta0\default", in the folder up to the path's last
// backslash, hidden when asked. 1 when the creation was attempted; 0 when no
// such shell runs, its token could not be prepared or the line is too long.
int LaunchInUserSession(const std::wstring& path, const std::wstring& arguments, bool hidden);
// The same, keeping the started program's process in `started` (left empty
// when the creation failed).
int StartInUserSession(const std::wstring& path, const std::wstring& arguments, bool hidden,
                       ovel::UniqueHandle* started);

// Enables one privilege in `token`; false only when the lookup or
// AdjustTokenPrivileges itself fails. A privilege the token does not hold
// counts as done (Windows reports it as success with ERROR_NOT_ALL_ASSIGNED):
// a shell token never holds the trusted-computing-base privilege.
bool EnablePrivilegeIfPossible(HANDLE token, const wchar_t* name);

}  // namespace ovelcmd
