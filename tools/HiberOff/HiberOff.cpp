// HiberOff: the power-button prompt of the hybrid shutdown. Without a
// remembered choice it asks; with one it acts at once, without a window.
#include "popup_message_dlg.h"
#include "power_actions.h"

#include <ovel/gdiplus_session.h>
#include <ovel/tools/language_text.h>
#include <ovelmfc/app.h>

#include <commctrl.h>

namespace {

constexpr wchar_t kTitle[] = L"_HiberOff";

// All the work happens in InitInstance, which returns FALSE so that MFC goes on to ExitInstance
// without running a message loop.
class CHiberOffApp : public CWinApp {
public:
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_USEREX_CLASSES |
                                                              ICC_COOL_CLASSES | ICC_INTERNET_CLASSES |
                                                              ICC_PAGESCROLLER_CLASS | ICC_NATIVEFNTCTL_CLASS |
                                                              ICC_STANDARD_CLASSES | ICC_LINK_CLASS};
        ::InitCommonControlsEx(&controls);
        gdiplus_.Start();
        CWndShadow::Initialize(m_hInstance);

        // The prompt gives itself this same title in OnInitDialog, so a second start brings the
        // open prompt forward instead of asking twice.
        if (HWND first = ::FindWindowW(nullptr, kTitle)) {
            ::BringWindowToTop(first);
            ::SetForegroundWindow(first);
            ::SetFocus(first);
        } else if (hiberoff::ReadSetting(hiberoff::kNotAskValue, 0) != 1) {
            CPopupMessageDlg prompt;
            prompt.m_strMessage = ovel::tools::hiberoff::LoadLanguageText(L"S_POWER_BUTTON_MESSEGEBOX_TITLE");
            m_pMainWnd = &prompt;
            prompt.DoModal();
            // The prompt is a local object, so the pointer must be cleared before it goes out of
            // scope.
            m_pMainWnd = nullptr;
        } else if (hiberoff::ReadSetting(hiberoff::kChosenOptionValue, 1) != 0) {
            std::unique_ptr<ovel::tools::TirnAccess> holder;
            hiberoff::RunHybridShutdown(holder);
            if (holder) holder->Release();
        } else {
            hiberoff::StartPowerButtonAction();
        }
        // Reached from all four branches, before the process is allowed to end.
        hiberoff::WaitForPowerButtonAction();
        return FALSE;
    }

    int ExitInstance() override {
        // The prompt and its GDI+ images are gone by now, as they lived inside InitInstance; GDI+
        // objects must be destroyed before it is shut down.
        gdiplus_.Stop();
        CWndShadow::FreeLibraries();
        return 0;
    }

private:
    ovel::GdiplusSession gdiplus_{std::defer_lock};
};

CHiberOffApp theApp;

}  // namespace
