// The popup functions of the module's utilities: popups shown modally and
// the main window's wait popup.
#include "Popups.h"
#include "SettingsHubDlg.h"
#include "hub_module.h"
#include "hub_utils.h"

void StartWaitPopup(int period, bool modal) {
    SettingsHubDlg* main = CurrentMainDialog();
    if (!main) return;
    if (modal) {
        main->RunWaitPopupModal(period);
        return;
    }
    if (period <= 0) return;
    main->SetTimer(SettingsHubDlg::kWaitTimer, static_cast<UINT>(period));
    if (!main->WaitPopup()) main->CreateWaitPopup();
}

void CloseWaitPopup() {
    if (SettingsHubDlg* main = CurrentMainDialog()) main->DestroyWaitPopup();
}

void CloseChildPopup() {
    if (SettingsHubDlg* main = CurrentMainDialog()) {
        main->SetBusy(false);
        main->DestroyChildPopup();
    }
}

namespace {

// A framed popup on a fresh model holding its text, run modally; the close
// path of the settings window waits while it runs.
template <typename Popup>
INT_PTR RunWarningPopup(const char* key, const CString& text) {
    Model model;
    model.SetStringW(key, text);
    SettingsHubDlg* main = CurrentMainDialog();
    if (main) main->EnterModalPopup();
    INT_PTR result = -1;
    {
        Popup popup(&model);
        result = popup.DoModal();
    }
    if (main && main == CurrentMainDialog()) main->LeaveModalPopup();
    return result;
}

}  // namespace

INT_PTR ShowWarningPopup(const CString& text) { return RunWarningPopup<CPopupConfirmDlg>("WARNING_DESC", text); }

INT_PTR ShowMessagePopup(const CString& text) { return RunWarningPopup<CPopupMessageDlg>("MSGDESC", text); }
