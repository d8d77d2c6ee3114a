/*
 * Runs the hidden main dialog, which turns window messages into calls on a heap object. Create
 * passes the object to DialogProc, which keeps its pointer in the window's DWLP_USER slot from
 * WM_INITDIALOG until WM_NCDESTROY and routes messages to the handlers. A request for the settings
 * window goes through TheApp() to the loaded API, while the quit button ends the application's
 * message loop.
 */
#include "main_dlg.h"

#include "app.h"
#include "messages.h"
#include "resource.h"

#include <ovel/open_trace.h>
#include <os_version.h>

namespace ovelsettings {

namespace {

using FilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
using FilterFn = BOOL(WINAPI*)(UINT, DWORD);

constexpr DWORD kMsgFilterAllow = 1;  // MSGFLT_ALLOW / MSGFLT_ADD

// Lets processes of lower integrity reach this window with the settings
// request and the end request. Windows without the filter need nothing.
void AdmitFromLowerIntegrity(HWND hwnd) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    const UINT messages[] = {WM_SHOW_SETTINGS, WM_QUIT};
    // Both functions are looked up at run time so that the program still starts on a Windows that
    // lacks them. The Ex form opens the filter for this window alone and is preferred; the older
    // one opens it for the whole process.
    auto filter_ex = reinterpret_cast<FilterExFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilterEx")));
    auto filter = reinterpret_cast<FilterFn>(reinterpret_cast<void*>(::GetProcAddress(user32, "ChangeWindowMessageFilter")));
    if (filter_ex) {
        for (UINT m : messages) filter_ex(hwnd, m, kMsgFilterAllow, nullptr);
    } else if (filter) {
        for (UINT m : messages) filter(m, kMsgFilterAllow);
    }
}

INT_PTR CALLBACK AboutProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        ::EndDialog(hwnd, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

OvelSettingsDlg::~OvelSettingsDlg() = default;

// The window owns the object: callers hold just the HWND, and destroying the window deletes the
// object.
HWND OvelSettingsDlg::Create(HINSTANCE instance) {
    auto* dialog = new OvelSettingsDlg;
    HWND hwnd = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_OVELSETTINGS_DIALOG), nullptr, &DialogProc,
                                     reinterpret_cast<LPARAM>(dialog));
    if (!hwnd) delete dialog;
    return hwnd;
}

INT_PTR CALLBACK OvelSettingsDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    OvelSettingsDlg* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<OvelSettingsDlg*>(lp);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    } else {
        self = reinterpret_cast<OvelSettingsDlg*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when the slot is still empty; FALSE
    // leaves them to the default handling.
    if (!self) return FALSE;

    switch (msg) {
    case WM_INITDIALOG:
        return self->OnInitDialog();
    case WM_SYSCOMMAND:
        return self->OnSysCommand(wp);
    case WM_PAINT:
        return self->OnPaint();
    case WM_QUERYDRAGICON:
        // One of the few messages whose answer a dialog procedure returns directly;
        // WM_SHOW_SETTINGS below has to pass its result through DWLP_MSGRESULT.
        return reinterpret_cast<INT_PTR>(self->icons_.big);
    case WM_SHOW_SETTINGS:
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, self->OnShowSettings(wp));
        return TRUE;
    case WM_COMMAND:
        // Enter and Escape do not close the hidden window.
        if (LOWORD(wp) == IDC_QUIT_BUTTON && HIWORD(wp) == BN_CLICKED) self->OnQuitButton();
        return TRUE;
    // The last message a window gets. The slot is cleared before the delete, and `self` must not
    // be touched afterwards.
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        delete self;
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL OvelSettingsDlg::OnInitDialog() {
    HINSTANCE instance = TheApp().Instance();
    wchar_t about[128] = {};
    if (::LoadStringW(instance, IDS_ABOUTBOX, about, 128) > 0) {
        if (HMENU menu = ::GetSystemMenu(hwnd_, FALSE)) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    icons_ = ovel::LoadWindowIcons(instance, IDR_MAINFRAME);
    ovel::SetWindowIcons(hwnd_, icons_);
    // Done before the next line sets the title by which a later start finds this window.
    AdmitFromLowerIntegrity(hwnd_);
    ::SetWindowTextW(hwnd_, kMainDialogTitle);
    return TRUE;
}

bool OvelSettingsDlg::OnSysCommand(WPARAM command) {
    // Windows uses the low four bits itself: dragging by the title bar sends 0xF012, which masks
    // to 0xF010 (SC_MOVE). IDM_ABOUTBOX must therefore have those bits clear to match.
    if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;  // default handling
    ::DialogBoxParamW(TheApp().Instance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), hwnd_, &AboutProc, 0);
    return true;
}

bool OvelSettingsDlg::OnPaint() {
    if (!::IsIconic(hwnd_)) return false;  // the dialog's own painting
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd_, &ps);
    ::SendMessageW(hwnd_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT rc;
    ::GetClientRect(hwnd_, &rc);
    // The client area starts at 0, so rc.right is its width. Adding 1 rounds an odd gap up: 35
    // wide with a 32 pixel icon gives (35 - 32 + 1) / 2 = 2.
    int x = (rc.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rc.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, icons_.big);
    ::EndPaint(hwnd_, &ps);
    return true;
}

LRESULT OvelSettingsDlg::OnShowSettings(WPARAM level) {
    ovel::OpenTraceScope traced("main: show settings");
    ::SetActiveWindow(hwnd_);
    // The window exists before InitInstance has won the mutex and called Init; until then requests
    // are ignored.
    if (!TheApp().IsPrimary()) return 0;
    int code = 8;
    ovelapi::GetOsVersionCode(code);
    const ApiFunctions& api = TheApp().Api();
    // With code 8 the sender's wParam decides, so a start without administrator rights that sends
    // 0 opens the window with 0. With code 9 this process's own flag replaces it, and other codes
    // open nothing. The sender gets 0 in each case.
    if (code == 8) api.CreateSettingsHubDlg(static_cast<int>(level));
    else if (code == 9) api.CreateSettingsHubDlg(TheApp().AdministratorFlag());
    return 0;
}

// The window stays: Run returns 0, then ExitInstance shuts the API down and destroys it.
void OvelSettingsDlg::OnQuitButton() { ::PostQuitMessage(0); }

}  // namespace ovelsettings
