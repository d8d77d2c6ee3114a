/*
 * Shows the chargeable USB switch and carries out its commands. The page only supplies a look and
 * a controller; the controller reads the state when the page is shown and handles the switch, help
 * and default buttons. The model key USBCharge links the two sides.
 */
#include "pages/ContentsChild_PM_USBCharge.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

const FeaturePageLook CViewContentsChild_PM_USBCharge::kLook = {
    IDD_CHILD_PM_USBCHARGE, 17,   IDP_ICON_USBCHARGE, 21, 125, 155, 260, 264, L"S_GEN_USB", L"S_GEN_USB_DESC",
    false,                  "USBCharge", nullptr,     nullptr, true};

CViewContentsChild_PM_USBCharge::CViewContentsChild_PM_USBCharge(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

Controller* CViewContentsChild_PM_USBCharge::CreateController() {
    auto* controller = new Controller_ContentsChild_PM_USBCharge(this);
    // Gives the key a value at once, so it reads as off until the first showing fetches the real
    // state.
    GetModel()->SetValue("USBCharge", 0);
    return controller;
}

LRESULT Controller_ContentsChild_PM_USBCharge::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CViewContents_BaseDlg::kShown && wParam == 1) {
        // 2, unreadable, shows off.
        const int state = ReadResult(L"CmdChargeableUSB::GetStatus", 0);
        Set("USBCharge", state == 2 ? 0 : state);
    } else if (message == 1124 && wParam == 155) {
        const int state = static_cast<int>(lParam);
        // The model follows only when Push reports success, so a failed command leaves the old
        // state in place.
        if (Push(state != 0 ? L"CmdChargeableUSB::OnEnable" : L"CmdChargeableUSB::OnDisable"))
            Set("USBCharge", state);
    } else if (message == 1125 && wParam == 260) {
        ShowHelp(260);
    } else if (message == 1125 && wParam == 264) {
        if (Push(L"CmdPageInitialization::OnPowManageUSBChargeInitial")) Set("USBCharge", 0);
    }
    return 0;
}
