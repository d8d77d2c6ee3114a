/*
 * Runs programs and waits for them within a limit, starts and stops Windows services, and offers
 * path, battery, hibernate and log-off helpers. The program runs meet in StartAndWait and
 * WaitLimited, which give up waiting at the limit but let the program live. The service calls open
 * the service, check its state and let WaitWhile sit out a pending state. The clock, the
 * session-end calls and the wait limit are module-wide settings that the setters replace; an unset
 * call falls back to the Windows function.
 */
#include <ovelcmd/engine/program_launch.h>

#include <ovelcmd/engine/power_status.h>
#include <ovelcmd/engine/process_start.h>

#include <ovel/busy_mark.h>
#include <ovel/file_exists.h>
#include <ovel/module_path.h>
#include <ovel/security_ids.h>
#include <ovel/session_start.h>
#include <ovel/unique_handle.h>

#include <tlhelp32.h>
#include <userenv.h>
#include <wtsapi32.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace ovelcmd {

namespace {

using Handle = ovel::UniqueHandle;
using ServiceHandle = ovel::UniqueServiceHandle;

ServiceWaitClock g_clock;

DWORD Now() { return g_clock.now ? g_clock.now() : ::GetTickCount(); }
void Pause(DWORD ms) {
    if (g_clock.sleep) g_clock.sleep(ms);
    else ::Sleep(ms);
}

std::atomic<DWORD> g_program_wait_ms{kProgramWaitMs};

SessionEndCalls g_session_end;

// False leaves the process running: it is neither ended nor are its handles touched here. The text
// in what serves the trace alone.
bool WaitLimited(HANDLE process, DWORD waitMs, const std::wstring& what) {
    if (ovel::WaitAsWorkStep(process, waitMs) == WAIT_OBJECT_0) return true;
    wchar_t limit[16];
    // The largest DWORD has 10 digits, so 16 characters are enough.
    std::swprintf(limit, 16, L"%lu", waitMs);
    ::OutputDebugStringW(
        (L"Program still running after " + std::wstring(limit) + L" ms, no longer waited for: " + what + L"\n").c_str());
    return false;
}

// True when the program was started and ended within the limit.
bool StartAndWait(const wchar_t* application, std::wstring commandLine, int show, DWORD flags, DWORD waitMs) {
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(application, buffer.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si, &pi))
        return false;
    ovel::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    // The handles close on return whatever the outcome; closing them does not end the program.
    return WaitLimited(process.get(), waitMs, commandLine);
}

// Windows' documented pending-state wait: polls at a tenth of the wait hint
// (1 s to 10 s); a rising check point restarts the hint's time. False when
// the query fails or the check point stops rising for longer than the hint.
bool WaitWhile(SC_HANDLE service, SERVICE_STATUS_PROCESS& status, DWORD pendingState) {
    // The caller passes a status it has just queried; if that is not pendingState, the loop is
    // skipped and the result is true. True says only that the state was left, not which state
    // followed.
    ovel::ReportWorkStep();
    DWORD startTick = Now();
    DWORD oldCheckPoint = status.dwCheckPoint;
    while (status.dwCurrentState == pendingState) {
        DWORD wait = status.dwWaitHint / 10;
        // A hint of 30000 ms polls every 3000 ms, one of 500 is raised to 1000 and one of 200000
        // is held to 10000. The hint is read anew on each round, as the query overwrites status.
        wait = std::clamp<DWORD>(wait, 1000, 10000);
        Pause(wait);
        DWORD needed = 0;
        if (!::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                    sizeof status, &needed))
            return false;
        if (status.dwCheckPoint > oldCheckPoint) {
            ovel::ReportWorkStep();  // progress: a new step
            startTick = Now();
            oldCheckPoint = status.dwCheckPoint;
        } else if (Now() - startTick > status.dwWaitHint) {
            return false;
        }
    }
    return true;
}

bool QueryStatus(SC_HANDLE service, SERVICE_STATUS_PROCESS& status) {
    DWORD needed = 0;
    return ::QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                  &needed) != FALSE;
}

// Enables one privilege in a token. Windows reports a privilege the token
// does not hold as success with ERROR_NOT_ALL_ASSIGNED.
bool EnablePrivilege(HANDLE token, const wchar_t* name) {
    TOKEN_PRIVILEGES tp = {};
    if (!::LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid)) return false;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!::AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr)) return false;
    // The last error must be read straight after the call, before another API call can replace it.
    return ::GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

}  // namespace

void SetServiceWaitClock(const ServiceWaitClock& clock) { g_clock = clock; }

int IsShiftoraInstalled() {
    wchar_t folder[257] = {};
    DWORD n = ::ExpandEnvironmentStringsW(L"%ProgramFiles%", folder, 256);
    // The count includes the terminator; above 256 it is the size needed and the buffer holds no
    // usable path.
    if (n == 0 || n > 256) return 0;
    return FileExists(std::wstring(folder) + L"\\Korvane\\Shiftora\\Shiftora.exe");
}

// 0 brings back the default limit; it does not mean "no waiting".
void SetProgramWaitLimit(DWORD ms) { g_program_wait_ms = ms ? ms : kProgramWaitMs; }

DWORD ProgramWaitLimit() { return g_program_wait_ms.load(); }

bool WaitForStartedProgram(HANDLE process, const std::wstring& what) {
    return process && WaitLimited(process, ProgramWaitLimit(), what);
}

bool RunCommandLineAndWait(const std::wstring& commandLine, int show) {
    // Without an application name Windows takes the program from the start of the line, so the
    // caller has to quote a path that holds blanks.
    return StartAndWait(nullptr, commandLine, show, CREATE_NO_WINDOW, ProgramWaitLimit());
}

bool RunProgramAndWait(const std::wstring& program, const std::wstring& arguments, int show) {
    std::wstring commandLine = QuoteArgument(program);
    if (!arguments.empty()) commandLine += L" " + arguments;
    // Naming the program apart from the line means that Windows does not search for it. The
    // arguments are appended as they are, so the caller quotes each one that needs it.
    return StartAndWait(program.c_str(), commandLine, show, CREATE_NO_WINDOW, ProgramWaitLimit());
}

std::wstring SystemToolPath(const std::wstring& fileName) {
    const std::wstring folder = ovel::SystemFolder();
    // Without a system folder the bare name comes back, and finding the program is left to whoever
    // starts it.
    return folder.empty() ? fileName : folder + fileName;
}

std::wstring SuiteProgramPath(const std::wstring& fileName) {
    // The function's own address identifies the module that holds this code, so the folder is that
    // module's and not the host program's.
    return ovel::ModuleFolderOf(reinterpret_cast<const void*>(&SuiteProgramPath)) + fileName;
}

// Follows the usual Windows argument rules, where a backslash is special only in front of a quote.
// An argument without blanks, tabs or quotes is returned unchanged; an empty one becomes "" so
// that it still counts as an argument.
std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote: x\"y has one, so
        // 1 * 2 + 1 = 3 are written. Before any other character they stay as they were.
        if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
        else quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

int FileExists(const std::wstring& path) { return ovel::EntryExists(path) ? 1 : 0; }

int CanOpenFileForReading(const std::wstring& path) {
    // Share mode 0 asks for sole use, so the open also fails for an existing file that another
    // handle holds open.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file ? 1 : 0;
}

int IsBatteryCritical() {
    SYSTEM_POWER_STATUS status = {};
    if (!QuerySystemPowerStatus(status)) return 0;
    // Line status 0 means running on battery. An unknown charge is reported as 255 and so does not
    // count as critical; 7 percent does, 8 does not.
    return status.ACLineStatus == 0 && status.BatteryLifePercent <= 7 ? 1 : 0;
}

void SetSessionEndCalls(const SessionEndCalls& calls) noexcept { g_session_end = calls; }

void HibernateNow() {
    Handle token;
    // Hibernating needs this privilege in the process token. If enabling it fails, the call below
    // is still made and Windows decides.
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put()))
        EnablePrivilege(token.get(), L"SeShutdownPrivilege");
    auto setPowerState = g_session_end.setSystemPowerState ? g_session_end.setSystemPowerState : ::SetSystemPowerState;
    // FALSE selects hibernation rather than sleep.
    setPowerState(FALSE, TRUE);
}

void LogOffNow() {
    auto exitWindows = g_session_end.exitWindows ? g_session_end.exitWindows : ::ExitWindowsEx;
    exitWindows(EWX_LOGOFF, 0);
}

// The service, opened with full access; failures go to the debugger output.
ServiceHandle OpenNamedService(const std::wstring& serviceName) {
    // Both opens ask for full access, which normally takes administrator rights; without them the
    // caller gets an empty handle.
    ServiceHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) {
        ::OutputDebugStringW(L"Failed to open service manager");
        return ServiceHandle();
    }
    ServiceHandle service(::OpenServiceW(manager.get(), serviceName.c_str(), SERVICE_ALL_ACCESS));
    if (!service) ::OutputDebugStringW(L"Failed to open service");
    return service;
}

bool StartServiceAndWait(const std::wstring& serviceName) {
    ServiceHandle service = OpenNamedService(serviceName);
    if (!service) return false;
    SERVICE_STATUS_PROCESS status = {};
    if (!QueryStatus(service.get(), status)) return false;
    // A service that is already running or starting gives false too, so false does not prove that
    // it is down.
    if (status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING) return false;
    // Windows refuses to start a service that is still stopping, so the stop has to finish first.
    if (!WaitWhile(service.get(), status, SERVICE_STOP_PENDING)) return false;
    if (!::StartServiceW(service.get(), 0, nullptr)) {
        ::OutputDebugStringW(L"Failed to start service");
        return false;
    }
    // The outcome of this wait is not passed on: true means that Windows accepted the start, even
    // if the service is still pending or has ended again.
    if (QueryStatus(service.get(), status)) WaitWhile(service.get(), status, SERVICE_START_PENDING);
    return true;
}

bool StopServiceAndWait(const std::wstring& serviceName) {
    ServiceHandle service = OpenNamedService(serviceName);
    if (!service) return false;
    SERVICE_STATUS_PROCESS status = {};
    if (!QueryStatus(service.get(), status)) return false;
    if (status.dwCurrentState != SERVICE_RUNNING && status.dwCurrentState != SERVICE_START_PENDING) return false;
    // A service that is still starting may not accept a stop, so the start is sat out first.
    if (!WaitWhile(service.get(), status, SERVICE_START_PENDING)) return false;
    SERVICE_STATUS stopped = {};
    if (!::ControlService(service.get(), SERVICE_CONTROL_STOP, &stopped)) {
        ::OutputDebugStringW(L"Failed to close service");
        return false;
    }
    // The stop has been accepted but may still be under way; a later StartServiceAndWait waits for
    // its end before starting.
    return true;
}

int RunInUserSession(const std::wstring& programPath, const std::wstring& arguments, int hidden) {
    // The path is quoted: unquoted, a path with blanks would let Windows try
    // each blank-cut prefix of it as a program.
    std::wstring commandLine = QuoteArgument(programPath);
    if (!arguments.empty()) commandLine += L" " + arguments;
    // The line must fit MAX_PATH with its terminator: a line cut to fit
    // would start the program with other arguments, or another program.
    if (commandLine.size() >= MAX_PATH) {
        ::OutputDebugStringW((L"RunInUserSession: command line of " + std::to_wstring(commandLine.size()) +
                              L" characters, not started: " + programPath + L"\n").c_str());
        return 0;
    }
    std::wstring folder;
    std::size_t slash = programPath.rfind(L'\\');
    if (slash != std::wstring::npos) folder = programPath.substr(0, slash);
    std::wstring why;
    Handle process = StartAsSessionUser({commandLine, folder, hidden != 0}, why);
    if (!process) {
        ::OutputDebugStringW((L"RunInUserSession: " + why).c_str());
        return 0;
    }
    // Waits at most 8 seconds and ignores the outcome: 1 means started, whether or not the program
    // has ended.
    ovel::WaitAsWorkStep(process.get(), 8000);
    return 1;
}

}  // namespace ovelcmd
