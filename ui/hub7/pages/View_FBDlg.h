// The fast boot page: choice rows for fast boot (with the advanced options
// popup), the power button behaviour and Windows fast start, for
// administrators. The page image is rendered from the page model.
#pragma once

#include "PageViewFrame.h"

#include <ovelmfc/gdiplus_headers.h>
#include <widgets/list_button.h>
#include <widgets/resources.h>

#include <memory>
#include <vector>

class CEvoTextButton;

class View_FBDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7549;
    static constexpr int kPageId = 14;
    static constexpr int kContentHeight = 718;
    static constexpr int kContentWidth = 486;

    enum Section { kFastBootSection = 30, kPowerButtonSection = 31, kFastStartSection = 32 };
    static constexpr UINT kFastBootOn = 210026;
    static constexpr UINT kFastBootOff = 210027;
    static constexpr UINT kAdvancedButton = 210029;
    static constexpr UINT kFastOnShutdown = 210021;
    static constexpr UINT kWindowsSetting = 210022;
    static constexpr UINT kAskEveryTime = 210023;
    static constexpr UINT kFastStartOn = 210024;
    static constexpr UINT kFastStartOff = 210025;
    static constexpr UINT kDefaultButton = 110011;
    static constexpr UINT kHelpButton = 190000;
    // Posted to the page for an outside request of the advanced options, so
    // that the popup opens after the request's message has returned.
    static constexpr UINT kAdvancedRequest = WM_APP + 0x52C;

    explicit View_FBDlg(Model* pageModel);
    ~View_FBDlg() override;

    Controller* CreateController() override;

    // Section icons, advanced bar pictures and the title buttons.
    void CreatePageButtons();
    // Marks `id` selected and the other rows of its option group not.
    void SelectOption(UINT id);
    void EnableAdvanced(bool enable);
    // The caption of the Windows power button row.
    void SetWindowsSettingCaption(const CString& text);
    void PostAdvancedRequest();

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry) override {}

    CEvoListButton* Option(UINT id) const;
    CEvoTextButton* AdvancedButton() const noexcept { return m_pAdvanced.get(); }
    CEvoTextButton* DefaultButton() const noexcept { return m_pDefault.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelp.get(); }

protected:
    void LayoutPageControls(int cx, int cy) override;

    afx_msg LRESULT OnClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDoubleClick(WPARAM, LPARAM) { return 0; }
    afx_msg LRESULT OnAdvancedRequest(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    using Options = std::vector<std::unique_ptr<CEvoListButton>>;
    struct Row {
        UINT id;
        int top;  // below the section's top
        const wchar_t* caption;
        const wchar_t* description;  // null: none
        UINT faces[3];               // normal, pressed, hover
        UINT selected;
    };
    int Key(const char* key) const;
    void AddRows(Options& options, const Row* rows, size_t count, int y);

    Options m_FastBootOptions, m_PowerButtonOptions, m_FastStartOptions;
    widgets::ImagePtr m_pFastBootIcon, m_pLidOpenIcon, m_pPowerButtonIcon;
    widgets::ImagePtr m_pBarLeft, m_pBarMiddle, m_pBarRight;
    std::unique_ptr<CEvoTextButton> m_pHelp, m_pDefault, m_pAdvanced;
};

CViewContents_BaseDlg* MakeFastBootPageView(Model* pageModel);
