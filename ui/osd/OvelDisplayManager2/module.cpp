// The Windows 8 on-screen display module: its application object and the
// window-module exports.
#include <osdcontrol/controller8.h>
#include <osdmodule/osd_module.h>

#include <ovelmfc/langtext.h>
#include <ovelmfc/ovelmfc.h>

namespace {

constexpr int kOsdModule = 1;

class COvelDisplayManager2App : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        ::SetCurrentDirectoryW(ovelmfc::HostProgramFolder() + L"\\");
        return TRUE;
    }
    int ExitInstance() override {
        m_Window.DestroyAtUnload();
        return CWinApp::ExitInstance();
    }

    Model m_Model;
    OsdWindowModule m_Window{osdview::OsdBuild::kWindows8,
                             [](View_DisplayManager* view) -> Controller* {
                                 return new osd8::Controller_DisplayManager(view);
                             }};
};

COvelDisplayManager2App theApp;

}  // namespace

// The dialog is made without a parent window: the owner the public API
// passes (the main program's window, not one of this module) is not made the
// view's parent, which the window layer would make the dialog's owner.
extern "C" int Ovel_CreateWindow(HWND) noexcept { return theApp.m_Window.Create(theApp.m_Model, nullptr); }

extern "C" void Ovel_DestroyWindow() noexcept { theApp.m_Window.Destroy(); }

extern "C" View_DisplayManager* Ovel_GetWindowHandle() noexcept { return theApp.m_Window.View(); }

extern "C" int GetOvelSettingsModuleType() noexcept { return kOsdModule; }
