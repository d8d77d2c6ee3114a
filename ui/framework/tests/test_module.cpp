// A DLL on the layer: its own application object, resources and dialog.
#include <ovelmfc/ovelmfc.h>

#include "test_resource.h"

namespace {

// Counts F2 in its message filter and consumes it. The host program pumps the messages, so the
// count shows that a foreign loop still reaches this module's filter.
class KeyDlg : public CDialog {
public:
    KeyDlg() : CDialog(IDD_PLAIN) {}
    int f2 = 0;
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F2) return ++f2, TRUE;
        return CDialog::PreTranslateMessage(msg);
    }
};

int g_init = 0;
// Made by the first ModuleCreateDialog call and deleted in ExitInstance.
KeyDlg* g_dialog = nullptr;

class TestModuleApp : public CWinApp {
public:
    BOOL InitInstance() override { return ++g_init, TRUE; }
    int ExitInstance() override {
        delete g_dialog;  // destroys its window
        g_dialog = nullptr;
        return CWinApp::ExitInstance();
    }
};

TestModuleApp theApp;

}  // namespace

extern "C" __declspec(dllexport) int ModuleInitCount() { return g_init; }
extern "C" __declspec(dllexport) HINSTANCE ModuleResourceHandle() { return AfxGetResourceHandle(); }
// -1 means there is no dialog, while 0 means a dialog that has seen no F2.
extern "C" __declspec(dllexport) int ModuleF2Count() { return g_dialog ? g_dialog->f2 : -1; }
// Later calls create nothing and return the handle of the dialog already there.
extern "C" __declspec(dllexport) HWND ModuleCreateDialog() {
    if (!g_dialog) {
        g_dialog = new KeyDlg;
        if (!g_dialog->Create(IDD_PLAIN)) return nullptr;
    }
    return g_dialog->m_hWnd;
}
