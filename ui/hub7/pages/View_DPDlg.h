// The display page: display switching with a radio button per offered
// choice, panel brightness with the light sensor check boxes, and the
// colour mode rows with the movie colour check box. Its controller decides
// the sections and calls the show operations below.
#pragma once

#include "PageViewFrame.h"

#include <ovelmfc/gdiplus_headers.h>
#include <widgets/buttons.h>
#include <widgets/switches.h>

#include <memory>
#include <vector>

class CArProgressBar;
class CEvoListButton;
class CEvoTextButton;

class View_DPDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7309;
    static constexpr int kPageId = 6;
    static constexpr int kContentHeight = 906;
    static constexpr int kContentWidth = 486;

    enum Section { kSwitchingSection = 19, kBrightnessSection = 20, kColourSection = 21 };
    // Template controls.
    static constexpr UINT kSensorAcCheck = 7008;
    static constexpr UINT kSensorDcCheck = 7014;
    static constexpr UINT kMovieColourCheck = 7009;
    static constexpr UINT kPanelRadio = 7010;
    static constexpr UINT kProjectorRadio = 7011;
    static constexpr UINT kCloneRadio = 7012;
    static constexpr UINT kExtendRadio = 7013;
    // Controls made at run time.
    static constexpr UINT kDetailButton = 150006;
    static constexpr UINT kBrightnessBar = 150007;
    static constexpr UINT kColourMode1 = 150008;  // ... 150011: modes 0 to 3
    static constexpr UINT kNoEffectButton = 150012;
    static constexpr UINT kHelpButton = 190000;
    // View codes of this page.
    static constexpr UINT kColourOrDetailCode = 100003;
    static constexpr UINT kCheckCode = 100006;
    static constexpr UINT kDisplayModeCode = 100007;
    static constexpr int kMovieColourOffset = 30;

    explicit View_DPDlg(Model* pageModel);
    ~View_DPDlg() override;

    Controller* CreateController() override;

    void ShowDisplayChoices(int allDeviceCount);
    void ShowDisplayMode(int mode);
    void ShowColorMode(int mode);
    void ShowAutoColor(int state);

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry) override {}

    // The display mode radios left to right as offered (template ids).
    std::vector<UINT> OfferedChoices() const;
    CRadioButton* Radio(UINT id);
    CCheckButton* Check(UINT id);
    CArProgressBar* BrightnessBar() const noexcept { return m_pBrightnessBar.get(); }
    CEvoTextButton* DetailButton() const noexcept { return m_pDetailButton.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    // The colour mode rows top to bottom.
    const std::vector<std::unique_ptr<CEvoListButton>>& ColourButtons() const noexcept { return m_ColourButtons; }

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;

    afx_msg LRESULT OnKitButton(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSensorAc();
    afx_msg void OnSensorDc();
    afx_msg void OnMovieColour();
    afx_msg void OnPanelRadio();
    afx_msg void OnProjectorRadio();
    afx_msg void OnCloneRadio();
    afx_msg void OnExtendRadio();
    DECLARE_MESSAGE_MAP()

private:
    int Key(const char* key) const;
    void CheckClicked(CCheckButton& box, WPARAM code);
    void RadioClicked(CRadioButton& radio, int mode);
    void PlaceDisplayChoices(int y);
    void DrawDisplayChoices(Gdiplus::Graphics& g, int y);

    CCheckButton m_SensorAc, m_SensorDc, m_MovieColour;
    CRadioButton m_Panel, m_Projector, m_Clone, m_Extend;
    std::unique_ptr<CEvoTextButton> m_pHelpButton;
    std::unique_ptr<CEvoTextButton> m_pDetailButton;
    std::unique_ptr<CArProgressBar> m_pBrightnessBar;
    std::vector<std::unique_ptr<CEvoListButton>> m_ColourButtons;
    widgets::ImagePtr m_pSwitchingIcon, m_pBrightnessIcon, m_pColourIcon;
    widgets::ImagePtr m_pStripLeft, m_pStripMiddle, m_pStripRight;
    widgets::ImagePtr m_pPanelPicture, m_pProjectorPicture[2], m_pClonePicture[2], m_pExtendPicture[2];
};

CViewContents_BaseDlg* MakeDisplayPageView(Model* pageModel);
