/*
 * Shows the game mode page: a slide switch and a button that opens another program's options, each
 * in a section of its own. CreateSection makes a section's control, LayoutSection keeps the option
 * button in place as the page is resized or scrolled, and DrawSection paints the texts around
 * them. All three work from the section's y, so a change to one offset has to be matched in the
 * others.
 */
#include "View_MSDlg.h"

#include "Controller_MSDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/text_buttons.h>

namespace {

constexpr PageViewFrame::Layout kLayout = {
    View_MSDlg::kTemplate, View_MSDlg::kPageId, View_MSDlg::kContentHeight, View_MSDlg::kContentWidth,
    "MS", L"S_COMMON_MENU_MS", {false, true, PageViewFrame::kNoHideNotice, false}};

}  // namespace

BEGIN_MESSAGE_MAP(View_MSDlg, PageViewFrame)
    ON_MESSAGE(widgets::kButtonClicked, &View_MSDlg::OnButton)
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeGameModePageView(Model* pageModel) { return new View_MSDlg(pageModel); }

// Initialize runs in this constructor's body because virtual calls made there already reach this
// class's overrides; from the base constructor they would not.
View_MSDlg::View_MSDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

View_MSDlg::~View_MSDlg() {
    // Either control may be missing, since each exists only once its section has been created,
    // hence the null test before the handle test.
    for (CWnd* w : std::initializer_list<CWnd*>{m_pSwitch.get(), m_pOptionButton.get()})
        if (w && w->m_hWnd) w->DestroyWindow();
    m_pSwitch.reset();
    m_pOptionButton.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* View_MSDlg::CreateController() { return new Controller_MSDlg(this); }

BOOL View_MSDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    m_pSectionIcon = LoadPngImage(kSectionIcon);
    return TRUE;
}

LRESULT View_MSDlg::OnButton(WPARAM wParam, LPARAM) {
    // The option button talks to the mode-switching program directly; the
    // controller is not told.
    HWND shiftora = ::FindWindowW(kShiftoraClass, nullptr);
    // PostMessage only queues the request, so a busy receiver cannot hold up this page. If its
    // window is not found the click does nothing.
    if (wParam == kOptionButton && shiftora) ::PostMessageW(shiftora, kShowOptionsMessage, 0, 0);
    return 0;
}

void View_MSDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    switch (s.id) {
        case kGameModeSection:
            if (m_pSwitch) break;
            // The switch spans x 72 to 152, between the OFF and ON captions that DrawSection
            // paints at 35 and 155.
            m_pSwitch = std::make_unique<CSlideButton>();
            m_pSwitch->Create(nullptr, L"Shiftora", WS_CHILD | WS_VISIBLE, CRect(72, y + 84, 152, y + 118), this,
                              kGameModeSwitch);
            break;
        case kOptionSection: {
            if (m_pOptionButton) break;
            auto* button = new CEvoTextButton;
            m_pOptionButton.reset(button);
            button->Create(nullptr, LoadLanguageString(L"S_MS_GAMEMODEOPTION_BUTTON"), WS_CHILD | WS_VISIBLE,
                           CRect(348, y + 92, 462, y + 123), this, kOptionButton);
            button->SetBitmapImages(7236, 7238, 7237, 7235, 0);
            button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
                button->m_crTextSelected = 0xFFFFFF;
            button->SetFont(L"Segoe UI", m_nDescriptionFontSize + 1, TRUE);
            button->ShowWindow(SW_SHOW);
            break;
        }
        default: break;
    }
}

void View_MSDlg::LayoutSection(SectionEntry s) {
    if (s.id != kOptionSection || !m_pOptionButton || !m_pOptionButton->m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    // On a narrow client the button keeps its content position less the horizontal scroll;
    // otherwise it follows the right edge. Both agree at a width of 486: 486 - 125 = 361.
    const int x = client.right < m_nHContentsSize ? 361 - m_nHPos : client.right - 125;
    m_pOptionButton->MoveWindow(x, s.y + 99 - m_nVPos, 110, 38, TRUE);
    m_pOptionButton->ShowWindow(SW_SHOW);
}

void View_MSDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    switch (s.id) {
        case kGameModeSection: {
            DrawPageText(dc, m_pSectionIcon.get(), LoadLanguageString(L"S_MS_GAMEMODE_TITLE"),
                         LoadLanguageString(L"S_MS_GAMEMODE_DESC"), 10, y, width - 10, y + s.height);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            const int size = m_nDescriptionFontSize + 3;
            pagetext::DrawNearText(g, L"OFF", size, true, pagetext::Box(35, y + 90, 35, 34), 0xFF747474);
            pagetext::DrawNearText(g, L"ON", size, true, pagetext::Box(155, y + 90, 35, 34), 0xFF82E100);
            break;
        }
        case kOptionSection:
            DrawPageText(dc, m_pSectionIcon.get(), LoadLanguageString(L"S_MS_GAMEMODEOPTION_TITLE"),
                         LoadLanguageString(L"S_MS_GAMEMODEOPTION_DESC"), 10, y, width - 10, y + s.height);
            break;
        default: break;
    }
}
