/*
 * Shows the touchpad state on one switch and pushes an enable or disable command when it is
 * flipped. The controller keeps the state in TOUCHPAD_STATUS, and the view redraws the switch from
 * that key, so the key must be updated before the view is refreshed.
 */
#include "pages/ContentsChild_IN_TouchPad.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

namespace {
constexpr char kStatus[] = "TOUCHPAD_STATUS";
constexpr char kInit[] = "TP_INIT";
}  // namespace

const FeaturePageLook CViewContentsChild_IN_TouchPad::kLook = {
    IDD_CHILD_IN_TOUCHPAD, 28,      IDP_ICON_TOUCHPAD, 36,     125,   kSwitch, kHelp, kDefault, L"S_INPUT_TOUCHPAD",
    L"S_INPUT_TOUCHPAD_DESC", false, kStatus,          nullptr, kInit, false};

CViewContentsChild_IN_TouchPad::CViewContentsChild_IN_TouchPad(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

Controller* CViewContentsChild_IN_TouchPad::CreateController() {
    return new Controller_ContentsChild_IN_TouchPad(this);
}

void CViewContentsChild_IN_TouchPad::OnModelUpdate(Subject*) { ShowState(); }

void CViewContentsChild_IN_TouchPad::OnActivate(bool shown) {
    // The controller runs first because it reads the status that the check and ShowState below
    // depend on.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    const int status = Key(kStatus);
    if (status != 0 && status != 1) ::OutputDebugStringA("Can not find tp stauts");
    ShowState();
}

Controller_ContentsChild_IN_TouchPad::Controller_ContentsChild_IN_TouchPad(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set("TOUCHPADCHANGE", 0);
    Set(kStatus, 0);
    Set(kInit, 0);
}

LRESULT Controller_ContentsChild_IN_TouchPad::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    using View_ = CViewContentsChild_IN_TouchPad;
    if (message == WM_INITDIALOG) {
        Set(kInit, 1);
    } else if (message == CViewContents_BaseDlg::kShown && wParam == 1) {
        // The fallback 2 is neither on nor off, which lets OnActivate tell a failed read from a
        // real state.
        Set(kStatus, ReadResult(L"CmdTouchpad::GetStatus", 2));
    } else if (message == 1124) {
        if (wParam == View_::kSwitch) SetStatus(lParam == 1 ? 1 : 0);
        // Sent even if the push failed: the key then holds the old status and the refresh puts the
        // switch back.
        GetModel()->Notify();
    } else if (message == 1125 && wParam == View_::kHelp) {
        ShowHelp(View_::kHelp);
    } else if (message == 1125 && wParam == View_::kDefault) {
        SetStatus(1);
        GetView()->OnModelUpdate(GetModel());
    }
    return 0;
}

void Controller_ContentsChild_IN_TouchPad::SetStatus(int state) {
    // States other than 1 take the disable command.
    if (Push(state == 1 ? L"CmdTouchpad::OnEnable" : L"CmdTouchpad::OnDisable")) Set(kStatus, state);
}
