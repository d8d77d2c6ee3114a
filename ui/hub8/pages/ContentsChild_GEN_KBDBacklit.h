// General category: the keyboard backlight, a level slider between a dark
// and a bright label, and the idle turn-off time on a slider of five
// choices that a check box switches on and off.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_GEN_KBDBacklit : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kIdleCheck = 163, kLevelSlider = 164, kIdleSlider = 165;
    static constexpr int kIdleChoices = 5;
    static const wchar_t* const kIdleLabels[kIdleChoices];

    CViewContentsChild_GEN_KBDBacklit(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_GEN_KBDBacklit() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override {}
    void OnActivate(bool shown) override;
    void ShowState() override { RefreshKbdControls(); }
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // The controls from the model after a click, a move or an outside change.
    void RefreshKbdControls();

    // Positions of the level slider for the highest level read: 8 gives 9.
    static int LevelCount(int highestLevel) { return highestLevel == 8 ? 9 : highestLevel; }
    // The description's key by sensor presence and model id.
    static const wchar_t* DescriptionKeyFor(int alsExists, int modelId);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString DescriptionKey() const override;
    feature_header::TitleFace TitleFaceOf(const CString& title) const override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void PlaceKbdControls(int y0);
    void SetIdleCheck(bool checked);

    std::unique_ptr<kit8::CEvoCheckButton> m_pIdleCheck;
    std::unique_ptr<kit8::CArProgressBar> m_pLevel, m_pIdle;
    kit8::ImagePtr m_pScale;
    int m_nLevelCount = 0;
    int m_nPlacedY = 0;
};

class Controller_ContentsChild_GEN_KBDBacklit : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_GEN_KBDBacklit(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // An outside change: the whole state again.
    void OnModelUpdate(Subject*) override;

    // Idle choice index of the engine's idle level, the level saved before
    // the last disable and the UI test mode.
    static int IdleIndex(int idleLevel, int savedLevel, bool uiTest);

private:
    void ReadKbdCapabilities();
    void ReadKbdState();
    int ReadKbdIdleStatus();
    int ReadKbdIdleLevel();
    void ApplyKbdLevel(int level);
    void SwitchKbdAtZero();
    void ApplyKbdIdleLevel(int index);
    void ToggleKbdIdle();
    void RestoreKbdDefaults();
    void Refresh();
};
