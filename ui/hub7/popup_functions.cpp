// The popup functions of the module's utilities: popups shown modally and
// the main window's wait popup.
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
