// The game mode page: the game mode switch and, for administrators, the
// button that hands over to the mode-switching program's own options.
#pragma once

#include "PageViewFrame.h"

#include <widgets/resources.h>
#include <widgets/switches.h>

#include <memory>

class CEvoTextButton;

class View_MSDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7502;
    static constexpr int kPageId = 10;
    static constexpr int kContentHeight = 906;
    static constexpr int kContentWidth = 486;

    enum Section { kGameModeSection = 25, kOptionSection = 26 };
    static constexpr UINT kGameModeSwitch = 300015;
    static constexpr UINT kOptionButton = 300016;
    static constexpr UINT kSectionIcon = 7503;
    // The mode-switching program's window and its "show the options" request.
    static constexpr wchar_t kShiftoraClass[] = L"_Shiftora_";
    static constexpr UINT kShowOptionsMessage = 0x408;

    explicit View_MSDlg(Model* pageModel);
    ~View_MSDlg() override;

    Controller* CreateController() override;

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry section) override;

    CSlideButton* GameModeSwitch() const noexcept { return m_pSwitch.get(); }
    CEvoTextButton* OptionButton() const noexcept { return m_pOptionButton.get(); }

protected:
    BOOL OnInitDialog() override;

    afx_msg LRESULT OnButton(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    widgets::ImagePtr m_pSectionIcon;
    std::unique_ptr<CSlideButton> m_pSwitch;
    std::unique_ptr<CEvoTextButton> m_pOptionButton;
};

CViewContents_BaseDlg* MakeGameModePageView(Model* pageModel);
