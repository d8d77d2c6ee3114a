// Network category: airplane mode on one switch; on turns the wireless
// radios off, off restores them. Its help and Default buttons stay hidden.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_NET_Airplane : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSwitch = 191, kHelp = 267, kDefault = 268;

    CViewContentsChild_NET_Airplane(CWnd* parent, Model* categoryModel);
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    // 2 (not available) says so in a message box; else the switch.
    void ShowState() override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

protected:
    bool ShowsStateAfterInput() const override { return false; }
};

class Controller_ContentsChild_NET_Airplane : public Controller_ContentsChild_Feature {
public:
    using Controller_ContentsChild_Feature::Controller_ContentsChild_Feature;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SetAirplaneMode(int state);
    void Notify() { NotifyGated("NET_AIRPLANE_UPDATE"); }
};
