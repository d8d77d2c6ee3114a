// Starting a program into a user's session, and ending a hung command server.
#pragma once

#include <windows.h>

#include <string>

namespace launcher {

// The account the session's winlogon process must run as before its token
// is used: the machine setting "ServerAccount" of the suite (the server runs
// with that token), "LocalSystem" when it is not set.
std::wstring ExpectedWinlogonAccount();

// Starts the program on "winsta0\default" of the session with the token of
// that session's winlogon process; up to 5 tries, 1 s apart. False when
// nothing was started (no winlogon in the session, or one that runs as
// another account, token not prepared, every try failed).
bool LaunchInSession(const std::wstring& program_path, const std::wstring& arguments,
                     const std::wstring& working_folder, DWORD session_id);

// Ends each process of `server_path` in the session whose server window does
// not answer. The window is asked from inside the session, by this program
// started there with ProbeSwitch. False when a hung server was found that
// could not be ended.
bool EndHungServers(const std::wstring& server_path, DWORD session_id);

// The launcher's trace lines start with this.
inline constexpr wchar_t kTraceSource[] = L"OvelLauncher";

// The probe's switch ("-p <process id>") and what it answers as exit code.
inline constexpr wchar_t kProbeSwitch[] = L"-p";
enum ProbeResult : DWORD { kServerAnswers = 0, kServerHung = 1, kServerWindowless = 2, kServerBusy = 3 };
// The probe: asks the command server window of that process for a harmless
// message that gives up when the window is hung. A window that does not
// answer while the server's busy mark (ovel/busy_mark.h, made by the
// server's account) says it is in a command is busy, not hung.
DWORD ProbeServerWindow(DWORD process_id);

}  // namespace launcher
