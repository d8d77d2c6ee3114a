/*
 * Runs a page with one switch whose state lives in the model key ECStatus. The view creates the
 * controller and starts the key at 0; window messages then reach OnMsg, which pushes engine
 * commands and writes the outcome back to the key.
 */
#include "pages/ContentsChild_BOOT_EC.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

const FeaturePageLook CViewContentsChild_BOOT_EC::kLook = {
    IDD_CHILD_BOOT_EC, 11,  IDP_ICON_EXPRESS_CACHE, 15,      125,     156,   158, 160, L"S_COMMON_MENU_EC",
    L"S_BOOT_EC_DESC", false, "ECStatus",           nullptr, nullptr, false};

CViewContentsChild_BOOT_EC::CViewContentsChild_BOOT_EC(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

// The 0 stands until the first shown message reads the engine's state.
Controller* CViewContentsChild_BOOT_EC::CreateController() {
    auto* controller = new Controller_ContentsChild_BOOT_EC(this);
    GetModel()->SetValue("ECStatus", 0);
    return controller;
}

LRESULT Controller_ContentsChild_BOOT_EC::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CViewContents_BaseDlg::kShown && wParam == 1) {
        ReadState();
    } else if (message == 1124) {
        SetState(static_cast<int>(lParam));
    } else if (message == 1125 && wParam == 158) {
        ShowHelp(158);
    } else if (message == 1125 && wParam == 160) {
        // The read that follows has the last word: the 1 set here gives way to whatever the engine
        // reports.
        if (Push(L"CmdExpressCache::OnEnable")) Set("ECStatus", 1);
        ReadState();
    }
    return 0;
}

void Controller_ContentsChild_BOOT_EC::ReadState() {
    // The 2 is the fallback, distinct from both off (0) and on (1).
    Set("ECStatus", ReadResult(L"CmdExpressCache::GetStatus", 2));
}

void Controller_ContentsChild_BOOT_EC::SetState(int state) {
    // Without the command nothing changed: the key keeps the stored state.
    if (Push(state != 0 ? L"CmdExpressCache::OnEnable" : L"CmdExpressCache::OnDisable"))
        Set("ECStatus", state != 0 ? 1 : 0);
}
