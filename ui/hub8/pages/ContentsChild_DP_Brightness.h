// Display category: the panel's brightness on a slider between a dark and a
// bright label, read again every second while shown, and with an ambient
// light sensor two boxes that switch adaptive brightness on for mains and
// battery power.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_DP_Brightness : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kAcSwitch = 198, kDcSwitch = 199, kSlider = 201, kHelp = 249, kDefault = 250;
    static constexpr UINT kRefreshTimer = 100;
    static constexpr UINT kRefreshMs = 1000;

    CViewContentsChild_DP_Brightness(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_DP_Brightness() override;
    Controller* CreateController() override;

    void OnActivate(bool shown) override;
    void ShowState() override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // The slider at the engine's level; none (-1) for 0 or less.
    void ShowLevel(int level);
    // The engine's level count (0: as many as the slider has positions).
    void SetEngineLevelCount(int levels) noexcept { m_nEngineLevels = levels; }
    // Slider positions for the category's DP_BRIGHTNESS: 0 gives 20, 1 gives
    // 8, anything else none.
    static int LevelCountFor(int dpBrightness);
    // The engine's levels by its brightness path on Windows 8
    // (CmdLCDBrightness::GetBrightnessSupportMode): 20 through the power
    // scheme (0), the BIOS's 8 (1); 0 when unknown.
    static int EngineLevelCountFor(int supportMode);
    // Engine levels 1 to engineLevels spread over slider positions 0 to
    // levelCount - 1 both ways, the ends onto the ends (engineLevels 0: one
    // level per position). A level of 0 or less is no position (-1); one
    // past the top is the last position.
    static int PositionOf(int level, int levelCount, int engineLevels = 0);
    static int LevelOf(int position, int levelCount, int engineLevels = 0);

    kit8::CArProgressBar* Slider() const noexcept { return m_pSlider.get(); }
    kit8::CEvoCheckButton* AcSwitch() const noexcept { return m_pAc.get(); }
    kit8::CEvoCheckButton* DcSwitch() const noexcept { return m_pDc.get(); }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<kit8::CEvoCheckButton> m_pAc, m_pDc;
    std::unique_ptr<kit8::CArProgressBar> m_pSlider;
    int m_nPlacedY = 0;
    int m_nEngineLevels = 0;
};

class Controller_ContentsChild_DP_Brightness : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_DP_Brightness(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // A brightness change outside the page: the level again.
    void OnModelUpdate(Subject*) override;

private:
    CViewContentsChild_DP_Brightness* Page() const;
    void ReadBrightnessState();
    void ApplyBrightnessLevel(int level);
    void ApplyAlsAcStatus(int value);
    void ApplyAlsDcStatus(int value);
    void RestoreBrightnessDefaults();
    void RefreshBrightnessLevel();
    void Pulse();
};
