// Input category: the touch screen on one switch (turning it on or off asks
// to log off), and on the tablet model a second section choosing the touch
// controller's sensitive or anti-noise configuration, loaded by a worker
// behind the wait popup.
#pragma once

#include "pages/FeaturePage.h"

#include <ovelmfc/cstring.h>

class CViewContentsChild_IN_TouchScreen : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSwitch = 173, kMoreSensitive = 174, kLessSensitive = 175;
    static constexpr UINT kHelp = 246, kDefault = 247, kSensitivityDefault = 248;
    static constexpr int kSwitchSection = 37, kSensitivitySection = 38;
    static constexpr int kSensitivitySectionHeight = 200;

    CViewContentsChild_IN_TouchScreen(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_IN_TouchScreen() override;
    Controller* CreateController() override;

    // While the page's gate is 1: the switch and, with the sensitivity
    // section, the two option boxes; then a repaint.
    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void ShowState() override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    kit8::CEvoCheckButton* MoreSensitive() const noexcept { return m_pMore.get(); }
    kit8::CEvoCheckButton* LessSensitive() const noexcept { return m_pLess.get(); }

protected:
    BOOL OnInitDialog() override;
    // The controller refreshes the view itself; a switch flip already shows.
    bool ShowsStateAfterInput() const override { return false; }

private:
    void DrawSensitivitySection(CDC* dc, int height, int y, int pageWidth);

    kit8::ImagePtr m_pSensitivityIcon;
    std::unique_ptr<kit8::CEvoCheckButton> m_pMore, m_pLess;
    std::unique_ptr<kit8::CEvoTextButton> m_pSensitivityDefault;
};

class Controller_ContentsChild_IN_TouchScreen : public Controller_ContentsChild_Feature {
public:
    // The model id of the tablet with the sensitivity choice.
    static constexpr int kTabletModelId = 30;
    // The first six characters the touch controller tool writes for each
    // configuration into the checksum file.
    static constexpr char kSensitiveChecksum[] = "5e17a1";
    static constexpr char kAntiNoiseChecksum[] = "a2715e";
    static constexpr int kWaitMs = 5000;

    explicit Controller_ContentsChild_IN_TouchScreen(View* view);
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // "cfgcrc.txt" of the current directory (or the file given): 0 when
    // its first line begins with the anti-noise checksum, 1 in every other
    // case (the sensitive one, another, none, no file).
    static int ReadTouchConfigChecksum(const CString& path = L"cfgcrc.txt");

private:
    void SetTouchScreenEnable(int state);
    void ApplyTouchSensitivity(int value);
    // gate = 1, (the model notified,) the view refreshed, gate = 0.
    void UpdateView(bool notify);
};
