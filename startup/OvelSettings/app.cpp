/*
 * Decides whether this process becomes the primary instance, then runs its message loop.
 * InitInstance comes first: it either hands the command line to a window that already exists and
 * gives up, or waits for the command server, loads the API, creates the hidden dialog and claims a
 * mutex. Run follows a successful start; ExitInstance cleans up as far as start-up got, which it
 * reads from primary_ and main_window_.
 */
#include "app.h"

#include "forward.h"
#include "main_dlg.h"
#include "messages.h"

#include <startup_names.h>

#include <ovel/account.h>
#include <ovel/registry.h>
#include <ovel/open_trace.h>
#include <ovel/unique_handle.h>

#include <commctrl.h>
#include <lmcons.h>
#include <shlobj.h>

#include <cwchar>

namespace ovelsettings {

namespace {

constexpr DWORD kServerPollMs = 2000;

// The command is skipped when it cannot be got (no command module).
void PushWithText(const ApiFunctions& api, const wchar_t* command, const std::wstring& text) {
    const OVELAPI_HANDLE handle = api.GetCommand(command);
    if (!handle) return;
    api.SetParamString(handle, 0, text.c_str());
    api.PushCommand(handle);
}

// The top-level window a message goes to, when that window is a dialog.
HWND DialogOf(HWND hwnd) {
    // Keyboard messages name the focused control, so the search climbs to its root window. Thread
    // messages have no window and give null.
    HWND top = hwnd ? ::GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (!top) return nullptr;
    wchar_t cls[16] = {};
    ::GetClassNameW(top, cls, 16);
    return std::wcscmp(cls, L"#32770") == 0 ? top : nullptr;
}

}  // namespace

OvelSettings& TheApp() {
    static OvelSettings app;
    return app;
}

void WaitForCommandServer() {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey);
    if (!key) return;
    for (;;) {
        // Read again on each pass, so a value that disappears during the wait ends it too.
        const auto value = ovel::ReadRegistryDword(key.get(), ovelstartup::kServerStartValue);
        if (!value) return;
        if (*value == ovelstartup::kServerStartServer && ::FindWindowW(ovelstartup::kServerWindowClass, nullptr)) return;
        ::Sleep(kServerPollMs);
    }
}

bool OvelSettings::InitInstance(HINSTANCE instance, const std::wstring& command_line) {
    ovel::OpenTrace::Mark("main: start");
    // Stored before the dialog is created, because OnInitDialog reads it through TheApp().
    instance_ = instance;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    if (HWND first = ::FindWindowW(nullptr, kMainDialogTitle)) {
        ovel::OpenTrace::Mark("main: forward {");
        ForwardToFirstInstance(first, command_line);
        ovel::OpenTrace::Mark("main: forward }");
        return false;
    }
    // The match is exact: with no first instance running, any other switch ends the start here.
    if (command_line != L"/s") return false;

    WaitForCommandServer();
    // Before anything that outlives a failed start (the window, the mutex,
    // the restart registration) is made.
    if (!LoadApiFunctions(api_)) return false;

    main_window_ = OvelSettingsDlg::Create(instance);
    if (!main_window_) return false;
    ::ShowWindow(main_window_, SW_HIDE);

    std::wstring user = ovel::CurrentUserName();
    std::wstring mutex_name = L"OvelSettingsClientMutex_" + user;
    client_mutex_ = ::CreateMutexW(nullptr, FALSE, mutex_name.c_str());
    // Two starts can both pass the window search above, above all during the server wait; the
    // mutex lets one of them continue. The name has no Global prefix, so it counts per user within
    // one session.
    if (!client_mutex_ || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::DestroyWindow(main_window_);
        main_window_ = nullptr;
        return false;
    }
    primary_ = true;
    administrator_ = ::IsUserAnAdmin() ? 1 : 0;
    // Restarted after an update or crash as it was started.
    ::RegisterApplicationRestart(L"/s", 0);

    api_.Init(main_window_);
    PushWithText(api_, L"CmdSetCurrentUserName", user);
    wchar_t language[8] = {};
    // A language identifier has 16 bits, so four digits and the terminator fit: 0x409 becomes
    // "0409".
    std::swprintf(language, 8, L"%04X", static_cast<unsigned>(::GetUserDefaultUILanguage()));
    PushWithText(api_, L"CmdPCInfo::SetLanguageID", language);
    api_.CreateDisplayManagerDlg();
    api_.CreateMovieColorEnhancerDlg();
    return true;
}

int OvelSettings::Run() {
    MSG msg;
    int got;
    while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        HWND dialog = DialogOf(msg.hwnd);
        // IsDialogMessageW has already dispatched what it accepts; going on would handle the
        // message twice.
        if (dialog && ::IsDialogMessageW(dialog, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return got == 0 ? static_cast<int>(msg.wParam) : 0;
}

void OvelSettings::ExitInstance() {
    // Only a primary start has loaded and called the API; for any other
    // both calls would do nothing.
    if (primary_) {
        // The API is shut down while the window given to Init still exists; the window is
        // destroyed afterwards.
        api_.EndProcess();
        api_.Exit();
    }
    if (main_window_ && ::IsWindow(main_window_)) ::DestroyWindow(main_window_);
    main_window_ = nullptr;
}

}  // namespace ovelsettings
