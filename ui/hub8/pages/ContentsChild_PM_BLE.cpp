/*
 * Runs a one-switch page whose controller reads the status on showing, pushes an enable or disable
 * command on a switch change, and keeps the result in the model under BLEStatus.
 */
#include "pages/ContentsChild_PM_BLE.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

#include <ovelmfc/langtext.h>

const FeaturePageLook CViewContentsChild_PM_BLE::kLook = {
    IDD_CHILD_PM_BLE, 16,   IDP_ICON_BLE, 20, 125, 228, 259, 263, L"S_GEN_BLE", L"S_GEN_BLE_DESC",
    true,             "BLEStatus", "PM_BLE_UPDATE", "BLE_INIT", true};

CViewContentsChild_PM_BLE::CViewContentsChild_PM_BLE(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

Controller* CViewContentsChild_PM_BLE::CreateController() { return new Controller_ContentsChild_PM_BLE(this); }

const wchar_t* CViewContentsChild_PM_BLE::TitleKeyFor(const CString& language) {
    // The comparison is on text, so the id must arrive as four characters with its leading zero.
    return language == L"0418" ? L"S_GEN_BLE3" : L"S_GEN_BLE";
}

CString CViewContentsChild_PM_BLE::TitleKey() const {
    return TitleKeyFor(ovelmfc::FormatLanguageId(::GetUserDefaultUILanguage()));
}

Controller_ContentsChild_PM_BLE::Controller_ContentsChild_PM_BLE(View* view) : Controller_ContentsChild_Feature(view) {
    Set("PM_BLE_UPDATE", 0);
    Set("BLEStatus", 0);
    Set("BLE_INIT", 0);
}

LRESULT Controller_ContentsChild_PM_BLE::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Set("BLE_INIT", 1);
    } else if (message == CViewContents_BaseDlg::kShown && wParam == 1) {
        Set("BLEStatus", ReadResult(L"CmdBatteryLifeExtend::GetStatus", 2));
        NotifyGated("PM_BLE_UPDATE");
    } else if (message == 1124 && wParam == 228) {
        SetState(static_cast<int>(lParam));
    } else if (message == 1125 && wParam == 259) {
        ShowHelp(259);
    } else if (message == 1125 && wParam == 263) {
        // The status drops to 0, the default, only if the push succeeded. The notification follows
        // either way.
        if (Push(L"CmdPageInitialization::OnPowManageBLEInitial")) Set("BLEStatus", 0);
        NotifyGated("PM_BLE_UPDATE");
    }
    return 0;
}

// Any state but 1 pushes the disable command. A failed push leaves the old status in the model, so
// BLEStatus changes only along with an accepted command.
void Controller_ContentsChild_PM_BLE::SetState(int state) {
    if (Push(state == 1 ? L"CmdBatteryLifeExtend::OnEnable" : L"CmdBatteryLifeExtend::OnDisable"))
        Set("BLEStatus", state);
}
