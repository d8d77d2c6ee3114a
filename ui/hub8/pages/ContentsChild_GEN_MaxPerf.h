// General category: the maximum-performance mode, one check box with its
// label and description below the header.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_GEN_MaxPerf : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kCheck = 171;

    CViewContentsChild_GEN_MaxPerf(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_GEN_MaxPerf() override;
    Controller* CreateController() override;

    // The box checked for state 1 only (2, not present, shows clear).
    void ShowState() override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    std::unique_ptr<kit8::CEvoCheckButton> m_pCheck;
};

class Controller_ContentsChild_GEN_MaxPerf : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_GEN_MaxPerf(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Save(int state);
};
