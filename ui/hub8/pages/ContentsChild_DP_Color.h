// Display category: the display colour mode as a column of option boxes
// (an extra no-effect mode where the graphics vendor's colour path is
// there) and the movie colour enhancer's box.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_DP_Color : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kEnhancer = 203, kNoEffect = 204, kHelp = 251, kDefault = 252;
    static constexpr int kModes = 5;
    // Option boxes 204 to 208 in id order and the mode each stands for.
    static constexpr int kModeValues[kModes] = {11, 0, 1, 2, 3};

    CViewContentsChild_DP_Color(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_DP_Color() override;
    Controller* CreateController() override;

    void OnActivate(bool shown) override;
    void ShowState() override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // Exactly the box of the mode checked (the 0 box for an unknown mode).
    void ShowColorModeButtons(int mode);
    // The enhancer's box: checked for 1, unchecked for 0, else as it is.
    void ShowEnhancer(int state);
    // Index 0 to 4 of the mode's box.
    static int ModeIndex(int mode);

    kit8::CEvoCheckButton* ModeButton(int index) const noexcept { return m_pModes[index].get(); }
    kit8::CEvoCheckButton* Enhancer() const noexcept { return m_pEnhancer.get(); }

protected:
    BOOL OnInitDialog() override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void PlaceColorControls(int a);

    std::unique_ptr<kit8::CEvoCheckButton> m_pEnhancer;
    std::unique_ptr<kit8::CEvoCheckButton> m_pModes[kModes];
    int m_nPlacedY = 0;
};

class Controller_ContentsChild_DP_Color : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_DP_Color(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ReadIntelSupport();
    void ReadColorState();
    void ShowColorState();
    void ApplyColorMode(int mode);
    void ToggleEnhancer();
    void RestoreColorDefaults();
};
