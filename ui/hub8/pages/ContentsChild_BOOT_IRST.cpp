/*
 * Runs a one-switch page that keeps its state in the key FFSR_ENABLE and offers a restart after a
 * real change. OnMsg sorts the messages: showing the page reads the engine, the switch and the
 * default button go through SetState. Both paths end by notifying through BOOT_IRST_UPDATE.
 */
#include "pages/ContentsChild_BOOT_IRST.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

const FeaturePageLook CViewContentsChild_BOOT_IRST::kLook = {
    IDD_CHILD_BOOT_IRST, 12,    IDP_ICON_RAPID_START, 16,  125, 157, 159, 161, L"S_GEN_FFSR", L"S_BOOT_IRST_DESC",
    false,               "FFSR_ENABLE", "BOOT_IRST_UPDATE", nullptr, true};

CViewContentsChild_BOOT_IRST::CViewContentsChild_BOOT_IRST(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

Controller* CViewContentsChild_BOOT_IRST::CreateController() {
    auto* controller = new Controller_ContentsChild_BOOT_IRST(this);
    GetModel()->SetValue("FFSR_ENABLE", 0);
    GetModel()->SetValue("BOOT_IRST_UPDATE", 0);
    return controller;
}

LRESULT Controller_ContentsChild_BOOT_IRST::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CViewContents_BaseDlg::kShown && wParam == 1)
        ReadState();
    else if (message == 1124 && wParam == 157)
        SetState(static_cast<int>(lParam));
    else if (message == 1125 && wParam == 159)
        ShowHelp(159);
    else if (message == 1125 && wParam == 161)
        SetState(1);
    return 0;
}

void Controller_ContentsChild_BOOT_IRST::ReadState() {
    // The fallback is 0, so the switch reads as off when there is no result.
    Set("FFSR_ENABLE", ReadResult(L"CmdFFSR::GetStatus", 0));
    NotifyGated("BOOT_IRST_UPDATE");
}

void Controller_ContentsChild_BOOT_IRST::SetState(int state) {
    // Must be taken before the key is overwritten below; otherwise state would equal before after
    // each successful push and no restart would be offered.
    const int before = Key("FFSR_ENABLE");
    const wchar_t* name = state != 0 ? L"CmdFFSR::OnEnable" : L"CmdFFSR::OnDisable";
    StartWaitPopup(0);
    const bool pushed = Push(name);
    // The wait popup closes before the restart question opens.
    CloseWaitPopup();
    if (pushed) Set("FFSR_ENABLE", state);
    // Runs after a failed push too, when the key still holds the old state.
    NotifyGated("BOOT_IRST_UPDATE");
    // A restart only makes sense after a change that took place.
    if (!pushed || state == before) return;
    if (ShowWarningPopup(LoadLanguageString(L"S_GEN_UAC_POPUP_DESC2"), 2) == IDOK)
        Push(L"CmdSystemEventHander::SystemReboot");
}
