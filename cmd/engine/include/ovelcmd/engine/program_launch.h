// Small launch and system routines shared by the feature models and the
// command classes: the mode-shift program's presence, starting programs and
// waiting for them, file tests, the low-battery test and forced hibernation,
// service start and stop with the usual pending-state wait, and starting a
// program in the served session as its user.
//
// None of these functions throws or reports failures beyond its result;
// the waiting ones block the calling thread (use them on the command thread).
#pragma once

#include <windows.h>

#include <string>

namespace ovelcmd {

// 1 when "%ProgramFiles%\Korvane\Shiftora\Shiftora.exe" exists, else 0.
int IsShiftoraInstalled();

// How long the waiting launch routines wait for a started program; a
// program still running then is left running, with a line to the debugger.
inline constexpr DWORD kProgramWaitMs = 30000;
// Sets that limit for tests; 0 restores kProgramWaitMs.
void SetProgramWaitLimit(DWORD ms);
[[nodiscard]] DWORD ProgramWaitLimit();
// Waits for a program started elsewhere (through the shell, say) as the
// launch routines below do: at most ProgramWaitLimit(), then it is left
// running with a line to the debugger naming `what`. True when it ended.
bool WaitForStartedProgram(HANDLE process, const std::wstring& what);

// Starts a complete command line (no application name, no handle
// inheritance, no console window) and waits for it to end, at most
// ProgramWaitLimit(). True when it was started and has ended.
// The first token must name the program by full path, quoted when it holds
// blanks; text from outside (registry, files) must not be part of it
// unquoted: use RunProgramAndWait for such calls. `show` only sets the
// start-up show value, which is not flagged as used (every caller passes 0).
bool RunCommandLineAndWait(const std::wstring& commandLine, int show = 0);

// The same for a program given by full path and an argument text: the
// program is passed as the application name and as the quoted first token.
bool RunProgramAndWait(const std::wstring& program, const std::wstring& arguments, int show = 0);

// Full path of a Windows tool in the system folder ("powercfg.exe" ->
// "C:\windows\system32\powercfg.exe").
std::wstring SystemToolPath(const std::wstring& fileName);
// Full path of one of the suite's own programs: the folder of the engine's
// module followed by the file name.
std::wstring SuiteProgramPath(const std::wstring& fileName);
// One command-line argument quoted as CommandLineToArgvW reads it back: left
// alone when it holds no blank, tab or quote, else enclosed in quotes with
// quotes and the backslashes before them escaped.
std::wstring QuoteArgument(const std::wstring& argument);

// 1 when a first-file search for the path finds something, else 0.
int FileExists(const std::wstring& path);
// 1 when the existing file opens for reading without sharing, else 0.
int CanOpenFileForReading(const std::wstring& path);

// 1 when the power status reads, the machine runs on battery
// (ACLineStatus 0) and the battery is at 7 % or less; else 0.
int IsBatteryCritical();
// Enables the shutdown privilege and hibernates at once (applications are
// not asked).
void HibernateNow();
// Logs the interactive user off (ExitWindowsEx with EWX_LOGOFF).
void LogOffNow();

// The two calls that end the user's session or stop the machine, which
// HibernateNow and LogOffNow make. A test of this process puts its own in;
// a null member restores Windows' function.
struct SessionEndCalls {
    BOOL(WINAPI* exitWindows)(UINT flags, DWORD reason) = nullptr;
    BOOL(WINAPI* setSystemPowerState)(BOOL suspend, BOOL force) = nullptr;
};
void SetSessionEndCalls(const SessionEndCalls& calls) noexcept;

// Starts a stopped (or stopping) service and waits while it is pending.
// A running service is left alone. True when the start was accepted.
bool StartServiceAndWait(const std::wstring& serviceName);
// Waits while the service is start-pending, then sends it the stop control
// (without waiting for the stop to complete). True when the stop was
// accepted.
bool StopServiceAndWait(const std::wstring& serviceName);

// Starts the path (quoted as QuoteArgument does), followed by a blank and
// the arguments when there are any, with the token of the served session's
// user's explorer.exe, on "winsta0\default", in the program's folder; hidden
// when `hidden` is non-zero. Waits up to 8000 ms for it to end. 1 when the
// process was created; 0 when it was not, when the command line, quotes
// included, holds MAX_PATH (260) characters or more (nothing is started: a
// line cut short would start something else), when no explorer.exe of that
// session runs as its user, or when this process lacks the privileges to
// start a program with another token.
int RunInUserSession(const std::wstring& programPath, const std::wstring& arguments, int hidden);

// The clock of the service waits: Windows' tick count and Sleep unless a
// test puts its own functions in (null restores them).
struct ServiceWaitClock {
    DWORD (*now)() = nullptr;
    void (*sleep)(DWORD ms) = nullptr;
};
void SetServiceWaitClock(const ServiceWaitClock& clock);

}  // namespace ovelcmd
