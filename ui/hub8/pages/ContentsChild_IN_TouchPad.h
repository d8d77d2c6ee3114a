// Input category: the touchpad on one switch. The page refreshes on every
// notification of the category model; it has no gate of its own.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_IN_TouchPad : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSwitch = 176, kHelp = 177, kDefault = 178;

    CViewContentsChild_IN_TouchPad(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;

    // On every notification: on for status 1, else off.
    void OnModelUpdate(Subject*) override;
    // Shown: the status read, then the switch; a status other than 0 or 1
    // shows off and is logged.
    void OnActivate(bool shown) override;

protected:
    // The controller refreshes the view itself after every input.
    bool ShowsStateAfterInput() const override { return false; }
};

class Controller_ContentsChild_IN_TouchPad : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_IN_TouchPad(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The setter pushed when it exists; without it the status is kept.
    void SetStatus(int state);
};
