// Power category: the battery life extender, one switch.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_PM_BLE : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    CViewContentsChild_PM_BLE(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;
    // S_GEN_BLE3 for the UI language 0418, else S_GEN_BLE.
    static const wchar_t* TitleKeyFor(const CString& language);

protected:
    CString TitleKey() const override;
};

class Controller_ContentsChild_PM_BLE : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_PM_BLE(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetState(int state);
};
