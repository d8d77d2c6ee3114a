// The wired network page: DHCP or a static IP profile, the profile list with
// the profile in use marked, and the buttons that add, edit, delete and
// connect a profile. Its controller reads the adapter through commands and
// calls the operations below; the view runs the profile popup.
#pragma once

#include "PageViewFrame.h"

#include <ovel/wired/wired_records.h>
#include <ovelmfc/gdiplus_headers.h>
#include <widgets/resources.h>
#include <widgets/switches.h>

#include <array>
#include <memory>

class CEvoListCtrl;
class CEvoTextButton;

class View_WNETDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7141;
    static constexpr int kPageId = 5;
    static constexpr int kContentHeight = 486;
    static constexpr int kContentWidth = 486;
    static constexpr int kSection = 18;
    static constexpr int kSectionHeight = 406;

    static constexpr UINT kDhcpRadio = 7002;
    static constexpr UINT kStaticRadio = 7003;
    static constexpr UINT kAddButton = 140001;
    static constexpr UINT kEditButton = 140002;
    static constexpr UINT kDeleteButton = 140003;
    static constexpr UINT kConnectButton = 140004;
    static constexpr UINT kProfileList = 140005;
    static constexpr UINT kHelpButton = 190000;
    static constexpr UINT kInUseActiveMark = 7509;
    static constexpr UINT kInUseMark = 7510;

    // View codes to the controller beyond the frame's.
    static constexpr UINT kModeRadio = 100003;
    static constexpr UINT kListDoubleClick = 100004;

    explicit View_WNETDlg(Model* pageModel);
    ~View_WNETDlg() override;

    Controller* CreateController() override;

    void SetAddressMode(int staticStatus);
    void ShowNoProfileText();
    void AddProfileRow(const ProfileStr& profile, bool marked, bool activated);
    int RunAddProfilePopup();
    int RunEditProfilePopup();

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry section) override;

    CRadioButton& DhcpRadio() noexcept { return m_DhcpRadio; }
    CRadioButton& StaticRadio() noexcept { return m_StaticRadio; }
    CEvoTextButton* Button(UINT id) const noexcept;
    CEvoListCtrl* List() const noexcept { return m_pList.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    // The label hit rectangles of the last render, less its scroll positions.
    const Gdiplus::RectF& DhcpLabelRect() const noexcept { return m_rcDhcpLabel; }
    const Gdiplus::RectF& StaticLabelRect() const noexcept { return m_rcStaticLabel; }
    Gdiplus::Image* MarkImage(UINT id) const noexcept;

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int RunProfilePopup(bool add);
    void OnListClick(LPARAM row);
    void OnListDoubleClick(WPARAM id, LPARAM row);
    void SetRadioImages(CRadioButton& radio);

    CRadioButton m_DhcpRadio, m_StaticRadio;
    std::unique_ptr<CEvoTextButton> m_pHelpButton;
    std::array<std::unique_ptr<CEvoTextButton>, 4> m_Buttons;  // 140001 to 140004
    std::unique_ptr<CEvoListCtrl> m_pList;
    widgets::ImagePtr m_pIcon, m_pBarLeft, m_pBarMiddle, m_pBarRight, m_pActiveMark, m_pMark;
    Gdiplus::RectF m_rcDhcpLabel{0, 0, 0, 0};
    Gdiplus::RectF m_rcStaticLabel{0, 0, 0, 0};
};

CViewContents_BaseDlg* MakeWiredPageView(Model* pageModel);
