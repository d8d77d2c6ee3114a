/*
 * Keeps a status number for FFSR (1 on, 0 off, 2 when the support test fails or the state cannot
 * be read) and switches the feature through a tool found in the registry or through a TIRN call.
 * InitFfsr fills the status at start-up and GetFfsrStatus refreshes it; both leave the decision to
 * DecideStatus, which picks its tests by OS code. The status and the OS code are atomics, but the
 * shared wrapper is a plain pointer that InitFfsr creates and ReleaseFfsr deletes, so a pointer
 * taken from FfsrTirnInterface must not be used after the release.
 */
#include <ovelcmd/system/ffsr.h>

#include <ovelcmd/engine/program_launch.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/busy_mark.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace ovelcmd {

namespace {

std::atomic<int> g_status{0};
TirnInterface* g_wrapper = nullptr;

int InitialOsVersionCode() noexcept {
    int code = 8;
    GetOsVersionCode(code);
    return code;
}
std::atomic<int> g_os_code{InitialOsVersionCode()};

std::wstring FfsrToolPath() {
    return ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kFfsrKey, L"FFSRPath", kUserValueText);
}

// Starts the tool hidden with one switch and waits for it at most 60 s. The
// path from the registry is the application name and the quoted first token,
// so no text of it can become a second program or argument.
void RunFfsrTool(const wchar_t* option) {
    const std::wstring path = FfsrToolPath();
    if (path.empty()) return;
    std::wstring commandLine = QuoteArgument(path) + L" " + option;
    // The size leaves out the terminator, so 259 characters still pass and 260 are refused.
    if (commandLine.size() >= MAX_PATH) return;  // would be cut short
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy
    // instead of the string's own text.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessW(path.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                          nullptr, &si, &pi))
        return;
    const ovel::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    ovel::WaitAsWorkStep(process.get(), kFfsrToolWaitMs);
}

// The decision of InitFfsr and GetFfsrStatus; false for another OS code.
bool DecideStatus(TirnInterface* wrapper, int& status) {
    const int code = g_os_code.load();
    bool supported = false;
    if (code == 8) {
        // The wrapper is tested first, so supported can be true only with a non-null wrapper; the
        // call through it below relies on that.
        supported = wrapper && wrapper->GetFfsrState() && IsFfsrToolPresent() == 1;
    } else if (code == 9) {
        supported = wrapper && wrapper->GetFfsrState() && IsFfsrToolPresent() != 0 && IsEcSsdModel() != 0;
    } else {
        return false;
    }
    // With code 8, the tool present and QueryFfsrState() returning 1 the status is 1; any other
    // return gives 0, and a failed support test gives 2 without a query.
    status = supported ? (wrapper->QueryFfsrState() == 1 ? 1 : 0) : 2;
    return true;
}

}  // namespace

std::atomic<int>& FfsrStatus() noexcept { return g_status; }
TirnInterface* FfsrTirnInterface() noexcept { return g_wrapper; }
int FfsrOsVersionCode() noexcept { return g_os_code; }
void SetFfsrOsVersionCode(int code) noexcept { g_os_code = code; }

void InitFfsr() noexcept {
    AddReleaseStep(&ReleaseFfsr);
    InitFfsr(g_wrapper);
}

void InitFfsr(TirnInterface*& wrapper) noexcept {
    try {
        if (!wrapper) wrapper = new (std::nothrow) TirnInterface;
        if (wrapper) wrapper->Load();
        int status = 0;
        // For an OS code other than 8 or 9 the status keeps its earlier value here, whereas
        // GetFfsrStatus turns the same case into 2.
        if (DecideStatus(wrapper, status)) g_status = status;
    } catch (...) {
        ovel::Trace(L"FFSR: the state was not read at start-up (exception)\n");
    }
    WriteCompletionLine(L"FFSR");
}

int GetFfsrStatus(TirnInterface* wrapper) noexcept {
    int status = 2;
    try {
        if (!DecideStatus(wrapper, status)) status = 2;
    } catch (...) {
        ovel::Trace(L"FFSR: the state was not read (exception)\n");
        status = 2;
    }
    g_status = status;
    return status;
}

void EnableFfsr() noexcept {
    // Set before the tool runs, because the wait can be long and readers should see the requested
    // state meanwhile. A later GetFfsrStatus replaces it with the state it reads.
    g_status = 1;
    try {
        RunFfsrTool(L"/on");
    } catch (...) {
        ovel::Trace(L"FFSR: the tool was not started to enable it (exception)\n");
    }
}

void DisableFfsr(TirnInterface* wrapper) noexcept {
    g_status = 0;
    try {
        const int code = g_os_code.load();
        // Code 8 switches off through the tool, code 9 through the TIRN wrapper; with other codes
        // only the status changes.
        if (code == 8) RunFfsrTool(L"/off");
        else if (code == 9 && wrapper) wrapper->CallFunction7FFfsr();
    } catch (...) {
        ovel::Trace(L"FFSR: it was not disabled (exception)\n");
    }
}

int IsFfsrToolPresent() noexcept {
    try {
        const std::wstring path = FfsrToolPath();
        return !path.empty() && FileExists(path) ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"FFSR: the tool was not looked for (exception)\n");
        return 0;
    }
}

int IsEcSsdModel() noexcept {
    try {
        std::wstring folder = FfsrToolPath();
        const std::size_t slash = folder.rfind(L'\\');
        // Cuts the file name off: C:\Tools\a.exe becomes C:\Tools, and the ini file is looked for
        // there. The full path matters, since GetPrivateProfileIntW searches the Windows directory
        // for a bare name.
        if (slash != std::wstring::npos) folder.resize(slash);
        const std::wstring ini = folder + L"\\ModelEnvironment.ini";
        if (!FileExists(ini)) return 0;
        return static_cast<int>(::GetPrivateProfileIntW(L"ModelEnvironment", L"IsECSSD", 0, ini.c_str()));
    } catch (...) {
        ovel::Trace(L"FFSR: the SSD setting was not read (exception)\n");
        return 0;
    }
}

int GetGameModeStatus() noexcept {
    try {
        const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kGameModeKey, L"GameMode", kUserValueNumber);
        const bool gameMode = !text.empty() && std::wcstol(text.c_str(), nullptr, 10) != 0;
        // Returns 1 only when the registry number is not zero and the window exists as well;
        // everything else, a failed read included, is 2, so callers never get 0.
        return gameMode && ::FindWindowW(kShiftoraWindowClass, nullptr) != nullptr ? 1 : 2;
    } catch (...) {
        ovel::Trace(L"FFSR: the game mode was not read (exception)\n");
        return 2;
    }
}

void ReleaseFfsr() noexcept {
    delete g_wrapper;
    // Clearing the pointer makes a second release do nothing and lets InitFfsr create a new
    // wrapper.
    g_wrapper = nullptr;
}

}  // namespace ovelcmd
