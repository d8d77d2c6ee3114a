// General category: silent mode, either three option boxes (automatic, low,
// off) where the BIOS interface offers the function, or one switch whose on
// is the automatic option. While the mode-switching program has a mode
// active the controls are disabled.
#pragma once

#include "pages/FeaturePage.h"

class CViewContentsChild_GEN_Silent : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kAutoOption = 167, kLowOption = 168, kOffOption = 169;

    CViewContentsChild_GEN_Silent(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_GEN_Silent() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void ShowState() override { ShowSilentState(false); }
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;

    // STATUS on the controls: 1 off, 2 automatic, 3 low; 0 (not supported)
    // raises the message box when asked to.
    void ShowSilentState(bool messageBox);
    // Disabled while CURRENTMODE is not 0, else enabled.
    void EnableSilentControls();
    bool OptionLook() const { return Key("IsOldSilentMode") != 0; }

protected:
    CString TitleKey() const override;
    bool ShowsStateAfterInput() const override { return false; }

private:
    void EnableControls(bool enable);
    void PlaceSilentOptions(int x, int y);

    std::unique_ptr<kit8::CEvoCheckButton> m_pOptions[3];
    POINT m_ptOptions = {0, 0};
};

class Controller_ContentsChild_GEN_Silent : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_GEN_Silent(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Every notification of the model: Shiftora's mode again.
    void OnModelUpdate(Subject*) override;

    // STATUS of the engine's results 0 (on, off, 2 not supported), 1 (the
    // BIOS function) and 2 (automatic, low, 2 not supported).
    static int SilentStatus(int state, int biosFunction, int option);

private:
    int ReadSilentStatus();
    void ReadCurrentMode();
    // The choice through its command; without it STATUS stays.
    void Choose(const wchar_t* command, int option, int status);
    void UpdatePulse() { RefreshViewGated("GEN_SILENT_UPDATE"); }
};
