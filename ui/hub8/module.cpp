// The Windows 8 settings window module: its application object and the
// window-module exports.
#include "SettingsHub2Dlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"

#include <kit8/module_look.h>
#include <ovelapi/named_command.h>
#include <ovel/gdiplus_session.h>
#include <ovel/open_trace.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/langtext.h>
#include <ovelmfc/ovelmfc.h>
#include <ovelui/font_families.h>
#include <ovelui/picture_cache.h>

namespace {

constexpr wchar_t kWindowTitle[] = L"Settings";
constexpr int kSettingsWindowModule = 2;
constexpr DWORD kProgramPathChars = 1023;

class COvelSettingsHub2 : public CWinApp {
public:
    COvelSettingsHub2() : CWinApp(nullptr) {}

    BOOL InitInstance() override {
        CWinApp::InitInstance();
        m_pSettingsDlg = nullptr;
        m_strWindowClass.Empty();
        m_bCreating = false;
        // Relative paths of the module (language files) start at the host
        // program's folder.
        wchar_t path[kProgramPathChars + 1] = {};
        ::GetModuleFileNameW(nullptr, path, kProgramPathChars);
        if (wchar_t* slash = ::wcsrchr(path, L'\\')) slash[1] = L'\0';
        ::SetCurrentDirectoryW(path);
        return TRUE;
    }
    int ExitInstance() override {
        // Under the loader lock: the window goes; GDI+ is left as it is
        // (its shutdown waits for its thread, which cannot run here).
        if (SettingsHub2Dlg* dialog = m_pSettingsDlg) {
            m_pSettingsDlg = nullptr;
            if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
            m_gdiplus.Leave();
        }
        return CWinApp::ExitInstance();
    }

    Model m_model;
    SettingsHub2Dlg* m_pSettingsDlg = nullptr;
    CString m_strWindowClass;
    bool m_bCreating = false;
    ovel::GdiplusModuleSession m_gdiplus{std::defer_lock};
};

COvelSettingsHub2 theApp;

void ShutdownGdiplus() {
    ovelui::EndPictureSession();
    ovelui::KeepFontFamilies(false);
    theApp.m_gdiplus.Stop();
}

void PushPermissionLevel(int level) {
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdSetProgramPermissionLevel")) {
        OVELAPI_SetParamValue(command, 0, level);
        OVELAPI_PushCommand(command);
    }
}

int QueryDisplayDpiMode() {
    return ovelapi::PushWith(L"CmdDisplayControl::GetDisplayDPI", {GetCurrentUserName().GetString()}).Result(0);
}

int CreateMainWindow(int permissionLevel) {
    if (theApp.m_pSettingsDlg) {
        theApp.m_pSettingsDlg->SetForegroundWindow();
        return 0;
    }
    if (theApp.m_bCreating) return 0;
    ovel::OpenTraceScope traced("hub8: create window");
    theApp.m_bCreating = true;
    if (theApp.m_strWindowClass.IsEmpty()) theApp.m_strWindowClass = AfxRegisterWndClass(0);
    if (IsRightToLeftLanguageId(ovelmfc::FormatLanguageId(::GetUserDefaultUILanguage()))) kit8::SetRightToLeftLayout(1);

    ovel::OpenTrace::Mark("hub8: GDI+ start {");
    theApp.m_gdiplus.Start();
    ovel::OpenTrace::Mark("hub8: GDI+ start }");
    // The pages' controls share many pictures and a few font families: each
    // picture is decoded once (the opening path's pixels kept for later
    // opens), each family looked up once while the window is open. Without
    // GDI+ no picture is made.
    if (theApp.m_gdiplus.Started())
        ovelui::StartPictureSession();
    else
        ovelui::RefusePictures();
    ovelui::KeepFontFamilies(theApp.m_gdiplus.Started());
    // Before the dialog: its controller reads the level back while it
    // initialises.
    PushPermissionLevel(permissionLevel);

    auto* dialog = new SettingsHub2Dlg;
    theApp.m_pSettingsDlg = dialog;
    const BOOL created = dialog->Create(IDD_SETTINGSHUB2, nullptr);
    if (created) {
        ApplyRightToLeftLayout(dialog->GetSafeHwnd());
        dialog->SetWindowText(kWindowTitle);
        ovel::OpenTrace::Mark("hub8: dialog made");
        dialog->ShowWindow(SW_SHOW);
        ovel::OpenTrace::Mark("hub8: shown");
        theApp.m_pMainWnd = dialog;
    } else {
        theApp.m_pSettingsDlg = nullptr;
        if (dialog->GetSafeHwnd()) {
            dialog->ShowWindow(SW_HIDE);
            dialog->DestroyWindow();  // the object goes with its window
        } else {
            delete dialog;
        }
        ShutdownGdiplus();
    }
    theApp.m_bCreating = false;
    DisplayDpiMode = QueryDisplayDpiMode();
    return created ? 1 : 0;
}

}  // namespace

Model& ApplicationModel() { return theApp.m_model; }

SettingsHub2Dlg* CurrentSettingsDlg() { return theApp.m_pSettingsDlg; }

void ForgetSettingsDlg(SettingsHub2Dlg* dialog) {
    if (theApp.m_pSettingsDlg == dialog) theApp.m_pSettingsDlg = nullptr;
}

void EndMainWindow() {
    SettingsHub2Dlg* dialog = theApp.m_pSettingsDlg;
    if (!dialog) return;
    theApp.m_pSettingsDlg = nullptr;
    if (::IsWindow(dialog->GetSafeHwnd())) dialog->DestroyWindow();
    ShutdownGdiplus();
}

// The window layer is linked into this module alone: its state (resources,
// windows, application object) is the module's own while an export runs.
extern "C" int Ovel_CreateWindow(int permissionLevel) noexcept {
    return CreateMainWindow(permissionLevel);
}

extern "C" void Ovel_DestroyWindow() noexcept {
    EndMainWindow();
}

extern "C" HWND Ovel_GetWindowHandle() noexcept {
    return theApp.m_pMainWnd ? theApp.m_pMainWnd->GetSafeHwnd() : nullptr;
}

extern "C" int GetOvelSettingsModuleType() noexcept { return kSettingsWindowModule; }
