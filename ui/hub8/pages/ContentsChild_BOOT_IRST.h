// Boot category: Rapid Start, one switch; a change that took place asks for
// a restart.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_BOOT_IRST : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_BOOT_IRST(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
};

class Controller_ContentsChild_BOOT_IRST : public Controller_ContentsChild_Feature {
public:
    using Controller_ContentsChild_Feature::Controller_ContentsChild_Feature;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ReadState();
    void SetState(int state);
};
