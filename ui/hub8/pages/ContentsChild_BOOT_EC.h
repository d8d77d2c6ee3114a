// Boot category: the Express Cache disk cache, one switch.
#pragma once

#include "pages/FeaturePage.h"

// The view holds no state of its own; the controller keeps it in the model.
class CViewContentsChild_BOOT_EC : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_BOOT_EC(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
};

class Controller_ContentsChild_BOOT_EC : public Controller_ContentsChild_Feature {
public:
    using Controller_ContentsChild_Feature::Controller_ContentsChild_Feature;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Replaces the stored state with the engine's.
    void ReadState();
    // Nonzero enables, 0 disables; a state of 5 is stored as 1.
    void SetState(int state);
};
