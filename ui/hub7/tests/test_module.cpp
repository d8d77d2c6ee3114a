/*
 * Holds one main dialog in g_dialog and answers for it to the code that asks for the current
 * dialog, the application model or the main window. Opening closes an earlier dialog first and
 * records the new one before its window is created, so code running during creation can already
 * find it. Closing pumps messages afterwards, so queued work is delivered before the caller goes
 * on.
 */
#include "test_module.h"

#include "hub_module.h"
#include "resource.h"

#include <ovelmfc/gdiplus_headers.h>
#include <widgets/wnd_shadow.h>

namespace {

CWinApp& TestApp() {
    static CWinApp app(L"OvelSettingsHubTests");
    return app;
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

SettingsHubDlg* g_dialog = nullptr;

}  // namespace

Model& ApplicationModel() {
    static Model model;
    return model;
}

SettingsHubDlg* CurrentMainDialog() { return g_dialog; }

LPCWSTR PopupWindowClassName() { return L""; }

int CreateMainWindow() { return 0; }

void EndMainWindow() {
    // Copied and cleared before the destruction, so a nested call made meanwhile finds nothing
    // left to end.
    if (SettingsHubDlg* dialog = g_dialog) {
        g_dialog = nullptr;
        // Not the main window any more: its end must not post WM_QUIT to
        // the test's thread.
        TestApp().m_pMainWnd = nullptr;
        dialog->DestroyByModule();
    }
}

void ForgetMainDialog(SettingsHubDlg* dialog) {
    // A late call for an earlier dialog leaves a newer one in place.
    if (g_dialog == dialog) g_dialog = nullptr;
}

SettingsHubDlg* OpenTestMainWindow(const RECT& rect) {
    static GdiplusSession gdiplus;
    CloseTestMainWindow();
    auto* dialog = new SettingsHubDlg;
    g_dialog = dialog;
    if (!dialog->Create(IDD_SETTINGSHUB, nullptr)) {
        g_dialog = nullptr;
        delete dialog;
        return nullptr;
    }
    dialog->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    dialog->ShowWindow(SW_SHOWNOACTIVATE);
    TestApp().m_pMainWnd = dialog;
    CWndShadow::Initialize(AfxGetInstanceHandle());  // as the module does
    PumpMessages();
    return dialog;
}

void CloseTestMainWindow() {
    EndMainWindow();
    PumpMessages();
}

void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}
