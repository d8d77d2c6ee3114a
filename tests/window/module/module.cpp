// The test window module: the loadable window-module exports over one
// modeless dialog, built only on the window framework.
#include "command_module.h"
#include "resource.h"
#include "test_window_dlg.h"

#include <ovel/module_path.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/langtext.h>
#include <ovelmfc/ovelmfc.h>

namespace {

ULONG_PTR g_gdiplus = 0;

class COvelTestWindowApp : public CWinApp {
public:
    BOOL InitInstance() override {
        // Relative paths of the module start at the host program's folder.
        ::SetCurrentDirectoryW(ovelmfc::HostProgramFolder() + L"\\");
        return TRUE;
    }
    int ExitInstance() override {
        if (g_window) g_window->DestroyWindow();
        return CWinApp::ExitInstance();
    }
};

COvelTestWindowApp theApp;

}  // namespace

extern "C" int Ovel_CreateWindow(int) noexcept {
    if (g_window) {
        g_window->SetForegroundWindow();
        return 0;
    }
    Commands().Load(ovel::ModuleFolderOf(reinterpret_cast<const void*>(&Ovel_CreateWindow)) + L"OvelFakeCmd.dll");
    if (!g_gdiplus) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&g_gdiplus, &input, nullptr);
    }
    auto* dialog = new CTestWindowDlg;
    g_window = dialog;
    if (!dialog->Create(IDD_TESTWINDOW)) {
        if (g_window) {  // no window was made: PostNcDestroy never ran
            g_window = nullptr;
            delete dialog;
        }
        return 0;
    }
    dialog->ShowWindow(SW_SHOW);
    dialog->SetForegroundWindow();
    theApp.m_pMainWnd = dialog;
    return 1;
}

extern "C" void Ovel_DestroyWindow() noexcept {
    if (g_window) g_window->DestroyWindow();
    if (g_gdiplus) Gdiplus::GdiplusShutdown(g_gdiplus);
    g_gdiplus = 0;
    Commands().Unload();
}

extern "C" HWND Ovel_GetWindowHandle() noexcept {
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

extern "C" int GetOvelSettingsModuleType() noexcept { return 2; }
