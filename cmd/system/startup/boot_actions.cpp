// The boot marker, the prefetch clean-up and restart, and the processor-count
// boot option.
#include <ovelcmd/system/startup_items.h>

#include "startup_internal.h"
#include <ovelcmd/engine/wmi_query.h>

#include <ovelcmd/engine/program_launch.h>

#include <ovel/com_ptr.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <shellapi.h>

#include <vector>

namespace ovelcmd {

namespace {

// The same section and key are used for reading and writing the marker; a change to either makes a
// marker that is already on disk read as empty.
constexpr wchar_t kMarkerSection[] = L"Boot";
constexpr wchar_t kMarkerKey[] = L"Complete";

// Hidden through the shell; with `wait` it waits for the process to end.
// True when a process was started (and, waiting, has ended).
bool StartHidden(const std::wstring& program, const std::wstring& parameters, bool wait) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS makes the shell fill in hProcess, which the wait below needs.
    // SEE_MASK_NOASYNC completes the launch before the call returns, and SEE_MASK_FLAG_NO_UI turns
    // an error box into a plain failure result.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) return false;
    ovel::UniqueHandle process(info.hProcess);
    if (!wait) return true;
    return WaitForStartedProgram(process.get(), program + L" " + parameters);
}

}  // namespace

std::wstring BootMarkerPath() { return SuiteProgramPath(L"BootCom.esum"); }

// A missing file, section or key reads as an empty string; BootOptimize takes that as its first
// run.
std::wstring ReadBootMarker() {
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(kMarkerSection, kMarkerKey, L"", value, 255, BootMarkerPath().c_str());
    return value;
}

bool WriteBootMarker(const std::wstring& value) {
    return ::WritePrivateProfileStringW(kMarkerSection, kMarkerKey, value.c_str(), BootMarkerPath().c_str()) != FALSE;
}

bool CleanPrefetch() {
    wchar_t parameters[256] = {};
    // The count returned includes the terminator and 0 means failure. 255 is therefore still a
    // full fit (254 characters), while a larger count means the text did not fit.
    const DWORD n = ::ExpandEnvironmentStringsW(L"/cdel %windir%\\Prefetch\\*.* /q", parameters, 255);
    if (n == 0 || n > 255) return false;
    // Waits for cmd.exe because ConfigureSpeedBootOn asks for a restart straight afterwards.
    return StartHidden(SystemToolPath(L"cmd.exe"), parameters, true);
}

// True says that shutdown.exe was started, not that the restart is under way.
bool RequestRestart() { return StartHidden(SystemToolPath(L"shutdown.exe"), L"-r -t 00", false); }

int SetBootProcessorCount() {
    std::vector<int> counts;
    wmi::Status status = wmi::Status::NoLocator;
    {
        // COM is needed for the query only; the counts are plain numbers and outlive this scope.
        const ovel::ComScope com;
        if (FAILED(com.Result())) {
            ::OutputDebugStringW(L"Failed to initialize COM library.");
            return 0;
        }
        status = wmi::NumberValues(L"SELECT * FROM Win32_Processor", L"NumberOfLogicalProcessors", counts);
    }
    switch (status) {
        case wmi::Status::NoLocator: ::OutputDebugStringW(L"Failed to create IWbemLocator object. "); return 0;
        case wmi::Status::NoConnection: ::OutputDebugStringW(L"Could not connect. "); return 0;
        case wmi::Status::QueryFailed: ::OutputDebugStringW(L"Query for processes failed. "); return 0;
        case wmi::Status::Ok: break;
    }
    if (counts.empty()) return 0;
    // Every processor package counts.
    long total = 0;
    // Two packages with 8 logical processors each add up to 16, which gives "/set numproc 16".
    for (int count : counts) total += count;
    // CreateProcessW may write into the command line it is given, so this string must not be
    // const.
    std::wstring commandLine =
        L"\"" + SystemToolPath(L"bcdedit.exe") + L"\" /set numproc " + std::to_wstring(total);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process = {};
    // Must be alive when CreateProcessW resolves the path: in a 32-bit process, System32 would
    // otherwise lead to the 32-bit folder.
    FileSystemRedirectionOff native;
    const std::wstring program = SystemToolPath(L"bcdedit.exe");
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &process)) {
        // Takes both handles so that they are closed; closing them does not end the process.
        ovel::UniqueHandle started(process.hProcess), thread(process.hThread);  // not waited for
    }
    return 0;
}

}  // namespace ovelcmd
