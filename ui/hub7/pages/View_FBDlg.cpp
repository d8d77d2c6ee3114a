/*
 * Builds and paints a page of choice rows in three option groups, with title buttons and an
 * advanced button beside them. CreateSection hands small row tables to AddRows, which makes one
 * child button per entry, while DrawSection paints the headings around them from the current
 * model. A click goes to the controller first and then moves the mark inside the group that holds
 * the clicked id. The three group vectors are the shared state: creating, finding, marking and
 * destroying rows all go through them, and a filled vector means that its rows exist.
 */
#include "View_FBDlg.h"

#include "Controller_FBDlg.h"
#include "hub_utils.h"

#include <widgets/kit.h>
#include <widgets/text_buttons.h>

namespace {

constexpr PageViewFrame::Layout kLayout = {
    View_FBDlg::kTemplate, View_FBDlg::kPageId, View_FBDlg::kContentHeight, View_FBDlg::kContentWidth,
    "FB", L"S_COMMON_MENU_FB", {true, false, PageViewFrame::kNoHideNotice, false}};

// These are the pictures of a marked row. They follow the look of the row and not its group, so
// rows with the same three faces share one.
constexpr UINT kOnSelected = 7252;
constexpr UINT kWindowsSelected = 7256;
constexpr UINT kOffSelected = 7259;
// The row tables step their tops by this same height, as in 91, 146 and 201, so the rows touch
// without gap or overlap. A new height needs new tops in CreateSection too.
constexpr int kRowWidth = 416;
constexpr int kRowHeight = 55;

}  // namespace

BEGIN_MESSAGE_MAP(View_FBDlg, PageViewFrame)
    ON_MESSAGE(widgets::kButtonClicked, &View_FBDlg::OnClicked)
    ON_MESSAGE(widgets::kButtonDoubleClicked, &View_FBDlg::OnDoubleClick)
    ON_MESSAGE(View_FBDlg::kAdvancedRequest, &View_FBDlg::OnAdvancedRequest)
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeFastBootPageView(Model* pageModel) { return new View_FBDlg(pageModel); }

// Initialize runs in the body, when the members are constructed and virtual calls already resolve
// to this class. Neither would hold inside the base constructor.
View_FBDlg::View_FBDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

View_FBDlg::~View_FBDlg() {
    // Run-time controls go before the page window they live in.
    for (Options* options : {&m_FastBootOptions, &m_PowerButtonOptions, &m_FastStartOptions}) {
        // The handle test skips rows without a window. Each window goes while its button object is
        // still alive, and only then does clear() delete the objects.
        for (auto& button : *options)
            if (button && button->m_hWnd) button->DestroyWindow();
        options->clear();
    }
    for (auto* slot : {&m_pHelp, &m_pDefault, &m_pAdvanced}) {
        if (*slot && (*slot)->m_hWnd) (*slot)->DestroyWindow();
        slot->reset();
    }
    // The page window goes while this is still a View_FBDlg. Once the base destructor runs,
    // messages sent during destruction would no longer reach this class's overrides.
    if (m_hWnd) DestroyWindow();
}

Controller* View_FBDlg::CreateController() { return new Controller_FBDlg(this); }

// Gives 0 without a model and also when getValue leaves the value untouched, so a caller cannot
// tell a missing entry from a stored 0.
int View_FBDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void View_FBDlg::CreatePageButtons() {
    m_pFastBootIcon = LoadPngImage(7551);
    m_pLidOpenIcon = LoadPngImage(7552);
    m_pPowerButtonIcon = LoadPngImage(7553);
    m_pBarLeft = LoadPngImage(7201);
    m_pBarMiddle = LoadPngImage(7200);
    m_pBarRight = LoadPngImage(7203);
    // The pictures above are loaded again on each call, but the buttons are made once. The default
    // button stands for both, since the help button is made in the same pass.
    if (m_pDefault) return;

    m_pDefault = std::make_unique<CEvoTextButton>();
    CEvoTextButton* d = m_pDefault.get();
    // This is only a starting place. LayoutPageControls moves the button later and keeps the size
    // of 117 by 31.
    d->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_DEFAULT"), WS_CHILD | WS_VISIBLE, CRect(357, 6, 474, 37),
              this, kDefaultButton);
    d->SetImages(7214, 7216, 7215, 7213, 0);
    d->m_nImageLayout = CEvoButton::kStretch;
    d->m_crNormal = d->m_crPressed = d->m_crHover = d->m_crDisabled = d->m_crSelected = RGB(235, 240, 242);
    d->m_crTextNormal = d->m_crTextPressed = d->m_crTextHover = d->m_crTextDisabled = d->m_crTextSelected =
        RGB(255, 255, 255);
    d->SetFont(L"Segoe UI", m_nDescriptionFontSize + 1, TRUE);
    d->m_nTextPlacement = CEvoTextButton::kInRectangle;
    d->m_rcText = Gdiplus::RectF(0.0f, 0.0f, 120.0f, 29.0f);
    d->m_nAlignment = Gdiplus::StringAlignmentCenter;
    d->ShowWindow(SW_SHOW);

    m_pHelp = std::make_unique<CEvoTextButton>();
    CEvoTextButton* h = m_pHelp.get();
    h->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
    h->SetImages(7218, 7220, 7219, 7217, 0);
    h->m_nImageLayout = CEvoButton::kStretch;
    h->m_crNormal = h->m_crPressed = h->m_crHover = h->m_crDisabled = h->m_crSelected = RGB(235, 240, 242);
    h->ShowWindow(SW_SHOW);
}

// In a wide window the buttons keep their distance from the right edge; in a narrow one they keep
// their place in the content and scroll with it. At cx = 486 without scrolling both formulas give
// 324 and 446, so the buttons do not jump between the two modes at that width.
void View_FBDlg::LayoutPageControls(int cx, int) {
    const bool wide = cx >= m_nHContentsSize;
    if (m_pDefault && m_pDefault->m_hWnd) {
        m_pDefault->MoveWindow(wide ? cx - 162 : 324 - m_nHPos, 6 - m_nVPos, 117, 31, TRUE);
        m_pDefault->ShowWindow(SW_SHOW);
    }
    if (m_pHelp && m_pHelp->m_hWnd) {
        m_pHelp->MoveWindow(wide ? cx - 40 : 446 - m_nHPos, 7 - m_nVPos, 28, 29, TRUE);
        m_pHelp->ShowWindow(SW_SHOW);
    }
}

// Fills an empty group and leaves a filled one alone, so a repeated CreateSection makes no second
// set of rows. Tops are relative to the section: with y = 50 a row whose top is 106 spans 156 to
// 211. The table is read only during the call, so it may live on the caller's stack.
void View_FBDlg::AddRows(Options& options, const Row* rows, size_t count, int y) {
    if (!options.empty()) return;
    const int size = m_nDescriptionFontSize;
    for (size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        auto button = std::make_unique<CEvoListButton>();
        button->Create(nullptr, LoadLanguageString(r.caption), WS_CHILD | WS_VISIBLE,
                       CRect(35, y + r.top, 35 + kRowWidth, y + r.top + kRowHeight), this, r.id);
        button->SetBitmapImages(r.faces[0], r.faces[1], r.faces[2], 0, r.selected);
        button->m_ptCheck = Gdiplus::PointF(15, 20);
        button->m_title.placement = CEvoListButton::kInRectangle;
        button->m_title.colour = RGB(90, 90, 90);
        button->SetTitleFont(L"Segoe UI", size + 1, FALSE);
        // With a description the title takes the strip from 5 to 20 and the description the one
        // from 20 to 50, inside the row height of 55. A title alone starts at 14, nearer the
        // middle.
        if (r.description) {
            button->SetTextRect(49, 5, 355, 15);
            button->SetDescription(LoadLanguageString(r.description));
            button->m_description.placement = CEvoListButton::kInRectangle;
            button->m_description.rect = Gdiplus::RectF(49, 20, 355, 30);
            button->m_description.alignment = Gdiplus::StringAlignmentNear;
            button->m_description.colour = RGB(150, 150, 150);
            button->SetDescriptionFont(L"Segoe UI", size - 1, FALSE);
        } else {
            button->SetTextRect(49, 14, 355, 24);
        }
        // Moving the pointer leaves the button at its address, so its window stays tied to the
        // same object even when the vector grows.
        options.push_back(std::move(button));
    }
}

void View_FBDlg::CreateSection(SectionEntry s) {
    switch (s.id) {
        case kFastBootSection: {
            const Row rows[] = {
                {kFastBootOn, 106, L"S_FB_BUTTON_FASTBOOT", L"S_FB_BUTTON_FASTBOOT_DESC", {7249, 7251, 7250}, kOnSelected},
                {kFastBootOff, 161, L"S_FB_BUTTON_OFF", nullptr, {7257, 7258, 7260}, kOffSelected}};
            AddRows(m_FastBootOptions, rows, 2, s.y);
            // AddRows guards only the rows, so the advanced button needs its own test when the
            // section is created again.
            if (m_pAdvanced) break;
            m_pAdvanced = std::make_unique<CEvoTextButton>();
            CEvoTextButton* a = m_pAdvanced.get();
            // The button starts one pixel below the top of the bar that DrawSection paints at y +
            // 236, so the two offsets must change together.
            a->Create(nullptr, LoadLanguageString(L"S_COMMON_ADV"), WS_CHILD | WS_VISIBLE,
                      CRect(15, s.y + 237, 152, s.y + 275), this, kAdvancedButton);
            a->SetBitmapImages(7150, 7151, 7152, 7153, 0);
            a->m_nImageLayout = CEvoButton::kThreePart;
            a->m_crTextNormal = a->m_crTextPressed = a->m_crTextHover = a->m_crTextSelected = RGB(100, 100, 100);
            a->m_crTextDisabled = RGB(186, 186, 186);
            a->SetFont(L"Segoe UI", m_nDescriptionFontSize + 2, TRUE);
            a->m_nTextPlacement = CEvoTextButton::kInRectangle;
            a->m_rcText = Gdiplus::RectF(0, 0, 0, 0);  // none set: the whole button
            a->m_nAlignment = Gdiplus::StringAlignmentCenter;
            a->ShowWindow(SW_SHOW);
            break;
        }
        case kPowerButtonSection: {
            const Row rows[] = {{kFastOnShutdown, 91, L"S_POWER_BUTTON_HIBEROFF", L"S_POWER_BUTTON_HIBEROFF_DESC",
                                 {7249, 7251, 7250}, kOnSelected},
                                {kWindowsSetting, 146, L"S_POWER_BUTTON_WINDEFAULT_SLEEP",
                                 L"S_POWER_BUTTON_WINDEFAULT_DESC", {7253, 7255, 7254}, kWindowsSelected},
                                {kAskEveryTime, 201, L"S_POWER_BUTTON_ASKEVERYTIME", nullptr, {7257, 7258, 7260},
                                 kOffSelected}};
            AddRows(m_PowerButtonOptions, rows, 3, s.y);
            break;
        }
        case kFastStartSection: {
            // The description is fixed when the rows are first made, whereas DrawSection reads the
            // same key at each repaint. A missing value reads as 0 and takes the second text.
            const wchar_t* description =
                Key("PCTYPE") == 1 ? L"S_FB_BUTTON_FASTSTART_DESC" : L"S_FB_BUTTON_FASTSTART_DT_DESC";
            const Row rows[] = {
                {kFastStartOn, 91, L"S_FB_BUTTON_FASTSTART", description, {7249, 7251, 7250}, kOnSelected},
                {kFastStartOff, 146, L"S_FB_BUTTON_OFF", nullptr, {7257, 7258, 7260}, kOffSelected}};
            AddRows(m_FastStartOptions, rows, 2, s.y);
            break;
        }
        default: break;
    }
}

// Searches all groups, so ids must be unique across them. Gives null for an unknown id and for a
// row that has no window yet; callers must test for it.
CEvoListButton* View_FBDlg::Option(UINT id) const {
    for (const Options* options : {&m_FastBootOptions, &m_PowerButtonOptions, &m_FastStartOptions})
        for (const auto& button : *options)
            if (button && button->m_hWnd && static_cast<UINT>(button->GetDlgCtrlID()) == id) return button.get();
    return nullptr;
}

// Finds the group that holds the id, marks that row and unmarks the others. Clicking 210027, for
// example, unmarks 210026 and disables the advanced button. An id outside the groups, such as that
// of the default button, changes nothing, which lets OnClicked pass on every id it gets.
void View_FBDlg::SelectOption(UINT id) {
    for (Options* options : {&m_FastBootOptions, &m_PowerButtonOptions, &m_FastStartOptions}) {
        bool holds = false;
        for (const auto& button : *options)
            holds = holds || (button->m_hWnd && static_cast<UINT>(button->GetDlgCtrlID()) == id);
        if (!holds) continue;
        for (const auto& button : *options)
            if (button->m_hWnd) button->SetSelected(static_cast<UINT>(button->GetDlgCtrlID()) == id);
        if (options == &m_FastBootOptions) EnableAdvanced(id == kFastBootOn);
        return;
    }
}

void View_FBDlg::EnableAdvanced(bool enable) {
    if (m_pAdvanced && m_pAdvanced->m_hWnd) m_pAdvanced->EnableWindow(enable ? TRUE : FALSE);
}

// Without the row the text is dropped and not kept for later, so call this after the power button
// section has been created.
void View_FBDlg::SetWindowsSettingCaption(const CString& text) {
    if (CEvoListButton* row = Option(kWindowsSetting)) {
        row->SetWindowText(text);
        row->Invalidate(FALSE);
    }
}

void View_FBDlg::PostAdvancedRequest() {
    if (m_hWnd) PostMessage(kAdvancedRequest, 0, 0);
}

LRESULT View_FBDlg::OnAdvancedRequest(WPARAM, LPARAM) {
    // The cast relies on CreateController making a Controller_FBDlg. Without a controller the
    // request is dropped.
    if (auto* controller = static_cast<Controller_FBDlg*>(GetController())) controller->OnAdvancedRequest();
    return 0;
}

LRESULT View_FBDlg::OnClicked(WPARAM wParam, LPARAM lParam) {
    // The controller is called before the mark moves, so at that moment the rows still show the
    // former choice. Its result is ignored, and the mark moves in any case.
    SendToController(kButtonClick, wParam, lParam);
    SelectOption(static_cast<UINT>(wParam));
    return 0;
}

void View_FBDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    const int bottom = y + s.height;
    switch (s.id) {
        case kFastBootSection: {
            DrawPageText(dc, m_pFastBootIcon.get(), LoadLanguageString(L"S_FB_FASTBOOT_TITLE"),
                         LoadLanguageString(L"S_FB_FASTBOOT_DESC"), 10, y, width - 10, bottom);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            DrawThreePartImage(g, m_pBarLeft.get(), m_pBarMiddle.get(), m_pBarRight.get(), 15, y + 236, width - 15);
            break;
        }
        case kPowerButtonSection:
            DrawPageText(dc, m_pPowerButtonIcon.get(), LoadLanguageString(L"S_POWER_BUTTON_TITLE"),
                         LoadLanguageString(L"S_POWER_BUTTON_DESC"), 10, y, width - 10, bottom);
            break;
        case kFastStartSection: {
            // Any value but 1, a missing one included, gives this section the same icon and texts
            // as the power button section.
            const bool lid = Key("PCTYPE") == 1;
            DrawPageText(dc, lid ? m_pLidOpenIcon.get() : m_pPowerButtonIcon.get(),
                         LoadLanguageString(lid ? L"S_FB_LIDOPEN_TITLE" : L"S_POWER_BUTTON_TITLE"),
                         LoadLanguageString(lid ? L"S_FB_LIDOPEN_DESC" : L"S_POWER_BUTTON_DESC"), 10, y, width - 10,
                         bottom);
            break;
        }
        default: break;
    }
}
