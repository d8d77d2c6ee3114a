// Power category: chargeable USB, one switch.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_PM_USBCharge : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_PM_USBCharge(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
};

// Takes the page's shown, switch, help and default messages; OnMsg returns 0 for handled and
// unhandled messages alike, and a failed default command leaves USBCharge as it was.
class Controller_ContentsChild_PM_USBCharge : public Controller_ContentsChild_Feature {
public:
    using Controller_ContentsChild_Feature::Controller_ContentsChild_Feature;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
};
