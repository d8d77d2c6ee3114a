// The Windows 7 settings window module: its application object and the
// window-module exports.
#include "SettingsHubDlg.h"
#include "View_GENDlg.h"
#include "View_DPDlg.h"
#include "View_ECDlg.h"
#include "View_FBDlg.h"
#include "View_MSDlg.h"
#include "View_PMDlg.h"
#include "View_SNDDlg.h"
#include "View_WNETDlg.h"
#include "View_WPDlg.h"
#include "View_WLNETDTDlg.h"
#include "View_WLNETDlg.h"
#include "View_Root.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"

#include <ovelapi/ovelapi.h>
#include <ovel/gdiplus_session.h>
#include <ovel/open_trace.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/langtext.h>
#include <ovelmfc/ovelmfc.h>
#include <ovelui/font_families.h>
#include <ovelui/picture_cache.h>
#include <widgets/language_text.h>
#include <widgets/wnd_shadow.h>

namespace {

constexpr wchar_t kWindowTitle[] = L"_Korvane Settings Hub";
constexpr int kSettingsWindowModule = 2;

class OvelSettingsHub : public CWinApp {
public:
    BOOL InitInstance() override {
        m_pMainWnd = nullptr;
        m_strPopupClass.Empty();
        widgets::SetLanguageTextSource(&LoadLanguageString);
        SetPageViewMaker(View_GENDlg::kPageId, &MakeGeneralPageView);
        SetPageViewMaker(View_DPDlg::kPageId, &MakeDisplayPageView);
        SetPageViewMaker(View_ECDlg::kPageId, &MakeExpressCachePageView);
        SetPageViewMaker(View_FBDlg::kPageId, &MakeFastBootPageView);
        SetPageViewMaker(View_SNDDlg::kPageId, &MakeSoundPageView);
        SetPageViewMaker(View_MSDlg::kPageId, &MakeGameModePageView);
        SetPageViewMaker(View_PMDlg::kPageId, &MakePowerPageView);
        SetPageViewMaker(View_WNETDlg::kPageId, &MakeWiredPageView);
        SetPageViewMaker(View_WPDlg::kPageId, &MakeWallpaperPageView);
        SetPageViewMaker(View_WLNETDlg::kPageId, &MakeWirelessPageView);
        SetPageViewMaker(View_WLNETDTDlg::kCreatedAs, &MakeDesktopWirelessPageView);
        SetPageViewMaker(View_WLNETWWANOnlyDlg::kCreatedAs, &MakeModemOnlyPageView);
        // Relative paths of the module start at the host program's folder.
        ::SetCurrentDirectoryW(ovelmfc::HostProgramFolder() + L"\\");
        return TRUE;
    }
    int ExitInstance() override {
        // Under the loader lock: the window goes, GDI+ is left as it is
        // (shutting it down here waits for its thread, which cannot run).
        if (SettingsHubDlg* dialog = m_pDialog) {
            m_pDialog = nullptr;
            dialog->DestroyByModule();
        }
        return CWinApp::ExitInstance();
    }

    Model m_AppModel;
    SettingsHubDlg* m_pDialog = nullptr;
    CString m_strPopupClass;
    ovel::GdiplusModuleSession m_gdiplus{std::defer_lock};
};

OvelSettingsHub theApp;

}  // namespace

Model& ApplicationModel() { return theApp.m_AppModel; }

SettingsHubDlg* CurrentMainDialog() { return theApp.m_pDialog; }

LPCWSTR PopupWindowClassName() { return theApp.m_strPopupClass; }

int CreateMainWindow() {
    if (theApp.m_pDialog) {
        theApp.m_pDialog->SetForegroundWindow();
        return 0;
    }
    ovel::OpenTraceScope traced("hub7: create window");
    if (theApp.m_strPopupClass.IsEmpty()) theApp.m_strPopupClass = AfxRegisterWndClass(0);
    if (!theApp.m_gdiplus.Started()) {
        ovel::OpenTraceScope gdiplus("hub7: GDI+ start");
        theApp.m_gdiplus.Start();
    }
    // The pages' controls share many pictures and a few font families: each
    // picture is decoded once (the opening path's pixels kept for later
    // opens), each family looked up once while the window is open. Without
    // GDI+ no picture is made.
    if (theApp.m_gdiplus.Started())
        ovelui::StartPictureSession();
    else
        ovelui::RefusePictures();
    ovelui::KeepFontFamilies(theApp.m_gdiplus.Started());
    auto* dialog = new SettingsHubDlg;
    theApp.m_pDialog = dialog;
    if (!dialog->Create(IDD_SETTINGSHUB, nullptr)) {
        if (theApp.m_pDialog) {  // no window was made: PostNcDestroy never ran
            theApp.m_pDialog = nullptr;
            delete dialog;
        }
        EndMainWindow();
        return 0;
    }
    ovel::OpenTrace::Mark("hub7: dialog made");
    dialog->SetWindowText(kWindowTitle);
    dialog->ShowWindow(SW_SHOW);
    ovel::OpenTrace::Mark("hub7: shown");
    dialog->SetForegroundWindow();
    theApp.m_pMainWnd = dialog;
    CWndShadow::Initialize(AfxGetInstanceHandle());
    return 1;
}

void ForgetMainDialog(SettingsHubDlg* dialog) {
    if (theApp.m_pDialog == dialog) theApp.m_pDialog = nullptr;
}

void EndMainWindow() {
    if (SettingsHubDlg* dialog = theApp.m_pDialog) {
        theApp.m_pDialog = nullptr;
        dialog->DestroyByModule();
    }
    ovelui::EndPictureSession();
    ovelui::KeepFontFamilies(false);
    theApp.m_gdiplus.Stop();
}

extern "C" int Ovel_CreateWindow(int permissionLevel) noexcept {
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdSetProgramPermissionLevel")) {
        OVELAPI_SetParamValue(command, 0, permissionLevel);
        OVELAPI_PushCommand(command);
    }
    return CreateMainWindow();
}

extern "C" void Ovel_DestroyWindow() noexcept { EndMainWindow(); }

extern "C" HWND Ovel_GetWindowHandle() noexcept {
    return theApp.m_pDialog ? theApp.m_pDialog->GetSafeHwnd() : nullptr;
}

extern "C" int GetOvelSettingsModuleType() noexcept { return kSettingsWindowModule; }
