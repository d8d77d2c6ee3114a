// The Windows 7 on-screen display module: its application object and the
// window-module exports.
#include <osdcontrol/controller7.h>
#include <osdcontrol/model_keys.h>
#include <osdmodule/osd_module.h>

#include <ovelmfc/langtext.h>
#include <ovelmfc/ovelmfc.h>

namespace {

constexpr int kOsdModule = 1;

class COvelDisplayManagerApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        // Relative paths (sounds, pictures) start at the host program's folder.
        ::SetCurrentDirectoryW(ovelmfc::HostProgramFolder() + L"\\");
        return TRUE;
    }
    int ExitInstance() override {
        m_Window.DestroyAtUnload();
        return CWinApp::ExitInstance();
    }

    Model_DisplayManager m_Model;
    OsdWindowModule m_Window{osdview::OsdBuild::kWindows7,
                             [](View_DisplayManager* view) -> Controller* {
                                 return new osd7::Controller_DisplayManager(view);
                             }};
};

COvelDisplayManagerApp theApp;

}  // namespace

// The owner window the public API passes is not used.
extern "C" int Ovel_CreateWindow(HWND) noexcept { return theApp.m_Window.Create(theApp.m_Model, nullptr); }

extern "C" void Ovel_DestroyWindow() noexcept { theApp.m_Window.Destroy(); }

// The view object, not a window handle.
extern "C" View_DisplayManager* Ovel_GetWindowHandle() noexcept { return theApp.m_Window.View(); }

extern "C" int GetOvelSettingsModuleType() noexcept { return kOsdModule; }
