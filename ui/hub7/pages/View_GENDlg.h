// The general page: one section per general feature the notebook offers
// (chargeable USB, battery life extender, silent mode, keyboard backlight,
// UAC level, Rapid Start, Smart Connect), with a Default and a help button
// in the title band. Its controller decides the sections and sets the
// controls through the operations below.
#pragma once

#include "PageViewFrame.h"

#include <ovelmfc/gdiplus_headers.h>
#include <widgets/resources.h>
#include <widgets/switches.h>

#include <memory>

class CArProgressBar_KBD;
class CArVerticalProgressBar;
class CEvoTextButton;

class View_GENDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7143;
    static constexpr int kPageId = 1;
    static constexpr int kContentHeight = 1418;
    static constexpr int kContentWidth = 486;

    // Section ids.
    enum Section {
        kSilentSection = 1,
        kBleSection = 3,
        kUsbSection = 4,
        kUacSection = 6,
        kKeyboardSection = 7,
        kFfsrSection = 8,
        kIsctSection = 9,
    };
    // Control ids.
    static constexpr UINT kSilentSwitch = 110001;
    static constexpr UINT kBleSwitch = 110003;
    static constexpr UINT kUsbSwitch = 110004;
    static constexpr UINT kUacBar = 110006;
    static constexpr UINT kUacApply = 110009;
    static constexpr UINT kDefaultButton = 110011;
    static constexpr UINT kKeyboardLevelBar = 110014;
    static constexpr UINT kKeyboardIdleBar = 110015;
    static constexpr UINT kIsctSwitch = 110022;
    static constexpr UINT kFfsrSwitch = 300017;
    static constexpr UINT kHelpButton = 190000;
    static constexpr UINT kSilentAutoOption = 7006;
    static constexpr UINT kSilentLowOption = 7007;
    // View codes of this page beside the frame's.
    static constexpr UINT kUacLevelCode = 1126;
    static constexpr UINT kKeyboardBarCode = 110015;
    static constexpr WPARAM kSilentOptionId = 1139;

    explicit View_GENDlg(Model* pageModel);
    ~View_GENDlg() override;

    Controller* CreateController() override;

    void LoadSectionImages();
    void CreatePageButtons();
    // 1 checks the automatic option, any other value the low one.
    void SetSilentModeOption(int option);
    // Moves the UAC bar and posts its level back to the page once.
    void SetUacLevel(int level);
    void SetUacTexts(const CString& first, const CString& second);
    void RedrawUacTexts();

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry section) override;

    // The section's switch (null when its section was not created).
    CSlideButton* Switch(UINT id) const;
    CArVerticalProgressBar* UacBar() const noexcept { return m_pUacBar.get(); }
    CArProgressBar_KBD* KeyboardLevelBar() const noexcept { return m_pKbdLevelBar.get(); }
    CArProgressBar_KBD* KeyboardIdleBar() const noexcept { return m_pKbdIdleBar.get(); }
    CEvoTextButton* DefaultButton() const noexcept { return m_pDefaultButton.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    CEvoTextButton* ApplyButton() const noexcept { return m_pApplyButton.get(); }
    CRadioButton& SilentOption(bool automatic) noexcept { return automatic ? m_SilentAuto : m_SilentLow; }
    const CString& UacText(int index) const noexcept { return index == 0 ? m_strUacText1 : m_strUacText2; }

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;

    afx_msg LRESULT OnSlideSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVerticalBar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHorizontalBar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSilentAuto();
    afx_msg void OnSilentLow();
    DECLARE_MESSAGE_MAP()

private:
    struct WindowDeleter {
        void operator()(CWnd* window) const noexcept;
    };
    template <typename T>
    using Owned = std::unique_ptr<T, WindowDeleter>;

    int Key(const char* key) const;
    void DrawSectionTexts(Gdiplus::Graphics& g, const SectionEntry& s, int width);
    CSlideButton* MakeSwitch(Owned<CSlideButton>& slot, UINT id, const wchar_t* name, int x, int y);

    widgets::ImagePtr m_pIcons[10];
    Owned<CArVerticalProgressBar> m_pUacBar;
    Owned<CArProgressBar_KBD> m_pKbdLevelBar;
    Owned<CArProgressBar_KBD> m_pKbdIdleBar;
    Owned<CSlideButton> m_pSilentSwitch, m_pBleSwitch, m_pUsbSwitch, m_pFfsrSwitch, m_pIsctSwitch;
    Owned<CEvoTextButton> m_pHelpButton, m_pDefaultButton, m_pApplyButton;
    CRadioButton m_SilentAuto;
    CRadioButton m_SilentLow;
    CString m_strUacText1;
    CString m_strUacText2;
    CPoint m_ptUacOrigin{10, 0};
};

// The page view maker the root view uses for page 1.
CViewContents_BaseDlg* MakeGeneralPageView(Model* pageModel);
