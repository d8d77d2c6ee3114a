// The boot optimiser: a windowless program that parks the notebook's
// start-up entries ("/simpleOptimize"), starts them gradually at log-on
// ("/s") and puts them back ("/uninst"). It runs with its caller's rights;
// writes to HKEY_LOCAL_MACHINE succeed only when it is elevated.
// Windows Sockets before anything that includes windows.h.
#include <winsock2.h>

#include "boot_optimize.h"

#include <ovelmfc/app.h>

#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

// The dialog sets this same title in OnInitDialog, which is how IsFirstInstance finds the window
// of a running copy; the two texts must stay equal.
constexpr wchar_t kWindowTitle[] = L"QVDSpeedBoot";
constexpr wchar_t kMutexName[] = L"QVDSpeedBoot.exe";
constexpr wchar_t kSetupStateKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";

// InitInstance does the whole job, dialog included, and returns FALSE on each path, so the
// framework's own message loop is not entered afterwards.
class CQVDSpeedBootApp : public CWinApp {
public:
    BOOL InitInstance() override;

    std::wstring m_programFolder;
    BOOL m_bNoNativeView = FALSE;

private:
    bool StartServices();
    bool IsFirstInstance();
    bool ReadSystem(SYSTEM_INFO& system);
    static bool IsWindowsSetupComplete();

    // Held by the application object, so the mutex name exists as long as this instance does and a
    // second start can see it.
    ovel::UniqueHandle mutex_;
    bool winsock_ = false;
    bool ole_ = false;
};

bool CQVDSpeedBootApp::StartServices() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    WSADATA data = {};
    // WSAStartup reports success as 0, unlike the BOOL calls nearby.
    winsock_ = ::WSAStartup(MAKEWORD(1, 1), &data) == 0;
    if (!winsock_) return false;
    // OleInitialize may answer S_FALSE when COM is already up on this thread; SUCCEEDED accepts
    // that, so only a real failure ends the program.
    ole_ = SUCCEEDED(::OleInitialize(nullptr));
    return ole_;
}

bool CQVDSpeedBootApp::IsFirstInstance() {
    // The window search just brings a running copy forward. The answer comes from the mutex below,
    // so a match here does not end the function.
    if (HWND first = ::FindWindowW(nullptr, kWindowTitle)) {
        if (::IsIconic(first)) ::ShowWindow(first, SW_RESTORE);
        HWND popup = ::GetLastActivePopup(first);
        ::SetForegroundWindow(popup ? popup : first);
    }
    mutex_.reset(::CreateMutexW(nullptr, FALSE, kMutexName));
    // CreateMutexW returns a valid handle even when the name exists, and only the last error tells
    // the two cases apart. It is saved before printf or ReleaseMutex can change it.
    const DWORD error = ::GetLastError();
    if (!mutex_) {
        std::printf("CreateMutex error: %lu\n", static_cast<unsigned long>(error));
        std::fflush(stdout);
        return false;
    }
    // The handle stays open until the process ends.
    ::ReleaseMutex(mutex_.get());
    return error != ERROR_ALREADY_EXISTS;
}

// Returns whether Windows reported a version; the version numbers themselves are not kept. A
// 32-bit process on 64-bit Windows would get x86 from GetSystemInfo, so the native call is
// preferred where kernel32 exports it.
bool CQVDSpeedBootApp::ReadSystem(SYSTEM_INFO& system) {
    using NativeInfo = void(WINAPI*)(LPSYSTEM_INFO);
    const auto native = reinterpret_cast<NativeInfo>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo")));
    if (native) native(&system);
    else ::GetSystemInfo(&system);
    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) return true;
    // GetVersionExW checks the size field, so the second try passes the smaller structure with its
    // own size.
    OSVERSIONINFOW plain = {};
    plain.dwOSVersionInfoSize = sizeof plain;
    if (::GetVersionExW(&plain)) return true;
    ::MessageBoxW(nullptr, L"GetVersionEx Function Failure", L"ERROR", MB_ICONERROR);
    return false;
}

bool CQVDSpeedBootApp::IsWindowsSetupComplete() {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, kSetupStateKey);
    if (!key) return false;
    // A missing ImageState gives an empty result, which does not equal the literal, so it counts
    // as setup not complete, like a missing key.
    return ovel::ReadRegistryText(key.get(), L"ImageState", 260, ovel::RegistryTextType::kAny) ==
           L"IMAGE_STATE_COMPLETE";
}

BOOL CQVDSpeedBootApp::InitInstance() {
    if (!StartServices()) return FALSE;
    // The marker ".\BootCom.esum" lies beside the program.
    m_programFolder = ovel::ProgramFolder();
    // The marker path is relative, so this must come before the dialog reads or writes the marker;
    // otherwise the folder the process was started from would decide which file is used.
    if (!m_programFolder.empty()) ::SetCurrentDirectoryW(m_programFolder.c_str());

    const wchar_t* commandLine = m_lpCmdLine ? m_lpCmdLine : L"";
    while (*commandLine && std::iswspace(*commandLine)) ++commandLine;
    const std::wstring switchText = commandLine;

    ::SetPriorityClass(::GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    if (!IsFirstInstance()) return FALSE;

    SYSTEM_INFO system = {};
    if (!ReadSystem(system)) return FALSE;
    // TRUE means 32-bit Windows, which has no separate 64-bit registry view; the native Run kinds
    // are then skipped throughout.
    m_bNoNativeView = system.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL ? TRUE : FALSE;
    if (!IsWindowsSetupComplete()) return FALSE;

    BOOL uninstall = FALSE;
    BOOL simpleOptimize = FALSE;
    // The whole remaining text must match, without regard to case. "  /S" loses its blanks and
    // leaves both flags FALSE, which selects the log-on run; "/s /uninst" matches nothing and ends
    // the program.
    if (ovel::EqualsNoCase(switchText, L"/uninst")) uninstall = TRUE;
    else if (ovel::EqualsNoCase(switchText, L"/simpleOptimize")) simpleOptimize = TRUE;
    else if (!ovel::EqualsNoCase(switchText, L"/s")) return FALSE;

    qvd::CBootOptimize dialog;
    // OnInitDialog reads these flags and starts the work inside DoModal, so they must be set
    // before it.
    dialog.m_bUninstall = uninstall;
    dialog.m_bSimpleOptimize = simpleOptimize;
    dialog.m_bNoNativeView = m_bNoNativeView;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The dialog is a local object; the pointer must not outlive it.
    m_pMainWnd = nullptr;
    return FALSE;
}

CQVDSpeedBootApp theApp;

}  // namespace
