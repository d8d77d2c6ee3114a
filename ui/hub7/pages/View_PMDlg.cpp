/*
 * Builds, paints and updates the power page: plan buttons, timeout combos, and an eco section
 * whose switch may have a power graph beside it. CreateSection makes the controls and DrawSection
 * paints the texts and pictures around them from the same section offset and the same PCTYPE
 * choices, so both have to change together. State is read from the model through Key, and button
 * clicks go to the controller before the page is redrawn. The graph lives on an off-screen surface
 * that CreateGraphSurface makes, AddPowerSample redraws at each reading and DrawEcoSection copies
 * to the page.
 */
#include "View_PMDlg.h"

#include "Controller_PMDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/combo_box.h>
#include <widgets/kit.h>
#include <widgets/list_button.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <string>

namespace {

constexpr Gdiplus::ARGB kLabelInk = 0xFF747474;
constexpr Gdiplus::ARGB kOnInk = 0xFF82E100;
constexpr Gdiplus::ARGB kWhiteInk = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kDesktopLabelInk = 0xFF8A8A8A;
constexpr COLORREF kHeaderButtonGround = RGB(235, 240, 242);
constexpr COLORREF kGridPen = RGB(209, 209, 209);
constexpr COLORREF kGridFill = RGB(238, 238, 238);
constexpr Gdiplus::ARGB kCurveInk = 0xFF2EC700;
constexpr int kGridPitch = 27;
// A charge byte of 255 means the level is not known; DrawPlanSection then prints no percentage.
constexpr int kUnknownCharge = 255;
// The eco area below the section's heading, repainted at every reading.
constexpr int kEcoHeadingHeight = 115;

constexpr PageViewFrame::Layout kLayout = {
    View_PMDlg::kTemplate, View_PMDlg::kPageId, View_PMDlg::kContentHeight, View_PMDlg::kContentWidth,
    "PM", L"S_COMMON_MENU_POWER", {false, false, PageViewFrame::kAlwaysHideNotice, false}};

// The order is the row order of each timeout combo, and TimeoutIndexFromMinutes returns positions
// in it, so inserting or moving an entry means changing that function and the never row as well.
constexpr const wchar_t* kTimeoutTexts[View_PMDlg::kTimeoutRows] = {
    L"S_PWR_DETAIL_1MIN",  L"S_PWR_DETAIL_2MIN",  L"S_PWR_DETAIL_3MIN",  L"S_PWR_DETAIL_5MIN",
    L"S_PWR_DETAIL_10MIN", L"S_PWR_DETAIL_15MIN", L"S_PWR_DETAIL_20MIN", L"S_PWR_DETAIL_25MIN",
    L"S_PWR_DETAIL_30MIN", L"S_PWR_DETAIL_45MIN", L"S_PWR_DETAIL_1H",    L"S_PWR_DETAIL_2H",
    L"S_PWR_DETAIL_3H",    L"S_PWR_DETAIL_4H",    L"S_PWR_DETAIL_5H",    L"S_PWR_DETAIL_NEVER"};

// The battery pictures in index order: on battery, then on mains.
constexpr UINT kBatteryImageIds[] = {7275, 7276, 7277, 7278, 7279, 7270, 7271, 7272, 7273, 7274};

void DrawText(Gdiplus::Graphics& g, const CString& text, int size, bool bold, const Gdiplus::RectF& box,
              Gdiplus::ARGB ink, Gdiplus::StringAlignment horizontal, Gdiplus::StringAlignment vertical) {
    const auto family = pagetext::PageFontFamily();
    // UnitPixel makes the size a pixel count, in keeping with the fixed pixel boxes the callers
    // pass.
    Gdiplus::Font font(family.get(), static_cast<Gdiplus::REAL>(size),
                       bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(horizontal);
    format.SetLineAlignment(vertical);
    Gdiplus::SolidBrush brush{Gdiplus::Color{ink}};
    // The temporary text lives until the end of this statement, which is long enough for
    // DrawString; keeping its c_str() in a variable would leave a dangling pointer. The -1 means
    // the text ends at its null.
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &brush);
}

void DrawNear(Gdiplus::Graphics& g, const CString& text, int size, bool bold, const Gdiplus::RectF& box,
              Gdiplus::ARGB ink) {
    DrawText(g, text, size, bold, box, ink, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
}

// Passes the image's own pixel size as the target, so the picture does not scale with the
// resolution stored in the file. A null image draws nothing.
void DrawPicture(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y) {
    if (image)
        ovelui::DrawStretched(
            g, image, Gdiplus::Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
}

// A decimal number from the start of a narrow model text (ANSI code page);
// 0 when the text does not start with one.
double ReadingOf(const std::string& text) {
    // Conversion stops at the first character that cannot belong to a number, so "12.5 W" gives
    // 12.5. The decimal mark expected is that of the current C locale.
    return std::wcstod(ovel::WidenAnsi(text).c_str(), nullptr);
}

}  // namespace

BEGIN_MESSAGE_MAP(View_PMDlg, PageViewFrame)
    ON_MESSAGE(widgets::kButtonClicked, &View_PMDlg::OnPlanOrHeaderButton)
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakePowerPageView(Model* pageModel) { return new View_PMDlg(pageModel); }

View_PMDlg::View_PMDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) {
    Initialize();
    m_bNarrowDescription = TRUE;
}

View_PMDlg::~View_PMDlg() {
    // Run-time controls go before the page window they live in.
    for (auto& button : m_PlanButtons)
        if (button->m_hWnd) button->DestroyWindow();
    m_PlanButtons.clear();
    for (auto& combo : m_Combos) {
        if (combo && combo->m_hWnd) combo->DestroyWindow();
        combo.reset();
    }
    for (CWnd* w : std::initializer_list<CWnd*>{m_pDefaultButton.get(), m_pHelpButton.get(), m_pEcoSwitch.get()})
        if (w && w->m_hWnd) w->DestroyWindow();
    m_pDefaultButton.reset();
    m_pHelpButton.reset();
    m_pEcoSwitch.reset();
    // The controller gets its WM_DESTROY while the page window, the graph surface and the samples
    // still exist; they are released only after this call.
    SendToController(WM_DESTROY, 0, 0);
    ReleaseGraphSurface();
    m_PowerSamples.clear();
    if (m_hWnd) DestroyWindow();
}

Controller* View_PMDlg::CreateController() { return new Controller_PMDlg(this); }

// Reads an integer setting from the model. The value starts at 0, so a page without a model
// behaves as if the setting were 0.
int View_PMDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

// Decides between the two-column battery layout and the mains-only one in creating, drawing and
// refreshing alike. A change here moves all of them together.
bool View_PMDlg::BatteryMachine() const {
    const int type = Key("PCTYPE");
    return type == 1 || type == 4;
}

// Maps minutes to a row of kTimeoutTexts. Worked values: 3 gives 2, 5 gives 5 / 5 + 2 = 3, 30
// gives 8, 45 gives 9, 60 gives 60 / 60 + 9 = 10 and 300 gives 14. Zero, negative values and
// anything above 300 give the never row.
int View_PMDlg::TimeoutIndexFromMinutes(int m) noexcept {
    if (m >= 1 && m <= 3) return m - 1;
    if (m >= 4 && m <= 44) return m / 5 + 2;
    if (m == 45) return 9;
    if (m >= 46 && m <= 300) return m / 60 + 9;
    return Controller_PMDlg::kNeverRow;
}

// Picks an index into m_BatteryImages from the charge in the low byte. Index 1 is the fullest band
// and 4 the 16 to 39 one; 0 takes the rest, meaning 0 to 15 and anything above 100, the unknown
// 255 included. A nonzero acStatus moves to the second group of five: a charge of 75 on mains
// gives 2 + 5 = 7, picture 7272.
int View_PMDlg::GetBatteryImageIndex(int batteryStatus, int acStatus) noexcept {
    const int c = batteryStatus & 0xFF;
    int index = 0;
    if (c >= 16 && c <= 39) index = 4;
    else if (c >= 40 && c <= 59) index = 3;
    else if (c >= 60 && c <= 89) index = 2;
    else if (c >= 90 && c <= 100) index = 1;
    return acStatus == 0 ? index : index + 5;
}

// The combos are stored by their id's distance from kDcDisplayOffCombo, so the six ids have to
// stay consecutive. The result is null for an id outside the range and for a combo this machine's
// layout did not create.
CEvoComboBox* View_PMDlg::Combo(UINT id) const {
    if (id < kDcDisplayOffCombo || id > kAcDimCombo) return nullptr;
    return m_Combos[id - kDcDisplayOffCombo].get();
}

// ---------------------------------------------------------------- set-up

BOOL View_PMDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    CreateHeaderButtons();
    LoadImages();
    return TRUE;
}

void View_PMDlg::CreateHeaderButtons() {
    const int captionSize = m_nDescriptionFontSize + 1;
    if (!m_pDefaultButton) {
        auto* button = new CEvoTextButton;
        m_pDefaultButton.reset(button);
        // The rectangle is only a starting place and overlaps the help button's;
        // LayoutPageControls gives both buttons their final positions.
        button->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_DEFAULT"), WS_CHILD | WS_VISIBLE,
                       CRect(357, 6, 474, 37), this, kDefaultButton);
        button->SetImages(7214, 7216, 7215, 7213, 0);
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            kHeaderButtonGround;
        button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
            button->m_crTextSelected = RGB(255, 255, 255);
        button->SetFont(L"Segoe UI", captionSize, TRUE);
        button->m_nTextPlacement = CEvoTextButton::kInRectangle;
        button->m_rcText = Gdiplus::RectF(0, 0, 120, 29);
        button->m_nAlignment = Gdiplus::StringAlignmentCenter;
        button->ShowWindow(SW_SHOW);
    }
    if (!m_pHelpButton) {
        auto* button = new CEvoTextButton;
        m_pHelpButton.reset(button);
        button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
        button->SetImages(7218, 7220, 7219, 7217, 0);
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
            kHeaderButtonGround;
        button->ShowWindow(SW_SHOW);
    }
}

void View_PMDlg::LoadImages() {
    m_pPlanIcon = LoadPngImage(7282);
    m_pTimeoutIcon = LoadPngImage(7266);
    m_pDcIcon = LoadPngImage(7280);
    m_pAcIcon = LoadPngImage(7281);
    m_pEcoIcon = LoadPngImage(7267);
    m_pAllWorkBar = LoadPngImage(7268);
    m_pOfficeWorkBar = LoadPngImage(7269);
    // Cleared first so that loading again does not append a second set and shift the indexes
    // GetBatteryImageIndex relies on.
    m_BatteryImages.clear();
    for (UINT id : kBatteryImageIds) m_BatteryImages.push_back(LoadPngImage(id));
}

void View_PMDlg::LayoutPageControls(int cx, int) {
    // Below the content width the buttons keep their content position less the horizontal scroll;
    // from there on they follow the right edge. The two rules meet at a width of 486: 486 - 162 =
    // 324 and 486 - 40 = 446.
    const bool narrow = cx < m_nHContentsSize;
    if (m_pDefaultButton && m_pDefaultButton->m_hWnd) {
        m_pDefaultButton->MoveWindow(narrow ? 324 - m_nHPos : cx - 162, 6 - m_nVPos, 117, 31, TRUE);
        m_pDefaultButton->ShowWindow(SW_SHOW);
    }
    if (m_pHelpButton && m_pHelpButton->m_hWnd) {
        m_pHelpButton->MoveWindow(narrow ? 446 - m_nHPos : cx - 40, 7 - m_nVPos, 28, 29, TRUE);
        m_pHelpButton->ShowWindow(SW_SHOW);
    }
}

// ---------------------------------------------------------------- operations

void View_PMDlg::RenderAndInvalidate() {
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    // The background is rendered anew before the window is invalidated, so that the paint which
    // follows has the current picture to show.
    RenderBackground(client.right, client.bottom);
    InvalidateRect(nullptr, TRUE);
}

// Buttons are matched by place, counted from 1 in the order CreateSection made them: 1 is high
// performance, 2 power saver, 3 the third plan. Status 5 also selects the third. Any other status,
// or 3 when only two buttons exist, leaves none selected.
void View_PMDlg::SetPlanSelection(int status) {
    const int s = status == 5 ? 3 : status;
    int position = 1;
    for (auto& button : m_PlanButtons) {
        if (button->m_hWnd) button->SetSelected(position == s ? TRUE : FALSE);
        ++position;
    }
}

void View_PMDlg::RefreshTimeouts() {
    struct Source {
        UINT id;
        const char* key;
    };
    // This choice of ids mirrors the three layouts in CreateSection's timeout section; a combo
    // that has not been created yet is skipped below.
    std::vector<Source> shown = {{kAcDisplayOffCombo, "AC_TURNOFF_VALUE"}, {kAcSleepCombo, "AC_PUTSLEEP_VALUE"}};
    if (BatteryMachine()) {
        shown.insert(shown.end(), {{kAcDimCombo, "AC_DIMGET_VALUE"},
                                   {kDcDisplayOffCombo, "DC_TURNOFF_VALUE"},
                                   {kDcSleepCombo, "DC_PUTSLEEP_VALUE"},
                                   {kDcDimCombo, "DC_DIMGET_VALUE"}});
    } else if (Key("BRIGHTNESS_MODE_ENABLE") == 1) {
        shown.push_back({kAcDimCombo, "AC_DIMGET_VALUE"});
    }
    for (const Source& s : shown) {
        CEvoComboBox* combo = Combo(s.id);
        if (!combo) continue;
        const int seconds = Key(s.key);
        // The model holds seconds and the rows stand for minutes: 600 becomes 10 minutes and row
        // 4. Zero stands for never and is sent to that row directly.
        const int row = seconds == 0 ? Controller_PMDlg::kNeverRow : TimeoutIndexFromMinutes(seconds / 60);
        if (row < combo->GetItemCount()) combo->SetCurSel(row);
    }
    RenderAndInvalidate();
}

LRESULT View_PMDlg::OnPlanOrHeaderButton(WPARAM wParam, LPARAM lParam) {
    // The controller is told first, so whatever it changes during the call is already in place
    // when the page is redrawn.
    SendToController(kButtonClick, wParam, lParam);
    RenderAndInvalidate();
    return 0;
}

// ---------------------------------------------------------------- sections

CEvoListButton* View_PMDlg::MakePlanButton(UINT id, const wchar_t* title, const wchar_t* description, int top,
                                           const PlanFaces& faces, int descriptionSize) {
    auto button = std::make_unique<CEvoListButton>();
    button->Create(nullptr, LoadLanguageString(title), WS_CHILD | WS_VISIBLE, CRect(35, top, 35 + 416, top + 55),
                   this, id);
    button->SetBitmapImages(faces.normal, faces.pressed, faces.hover, 0, faces.selected);
    button->m_ptCheck = Gdiplus::PointF(15, 20);
    button->SetTitleFont(L"Segoe UI", m_nDescriptionFontSize + 1, FALSE);
    button->m_title.colour = RGB(90, 90, 90);
    button->m_title.placement = CEvoListButton::kInRectangle;
    button->SetTextRect(49, 5, 355, 15);
    button->m_title.alignment = Gdiplus::StringAlignmentNear;
    button->SetDescription(LoadLanguageString(description));
    button->SetDescriptionFont(L"Segoe UI", descriptionSize, FALSE);
    button->m_description.colour = RGB(150, 150, 150);
    button->m_description.placement = CEvoListButton::kInRectangle;
    button->m_description.rect = Gdiplus::RectF(49, 20, 355, 30);
    button->m_description.alignment = Gdiplus::StringAlignmentNear;
    // The vector takes ownership and the returned pointer is only borrowed. The order of these
    // calls is what SetPlanSelection counts by, so a new plan has to be added at the matching
    // place.
    m_PlanButtons.push_back(std::move(button));
    return m_PlanButtons.back().get();
}

CEvoComboBox* View_PMDlg::MakeTimeoutCombo(UINT id, int x, int y) {
    // The id is not range-checked here, unlike in Combo, so callers may pass only the six combo
    // ids. A second call for the same id returns the existing combo.
    auto& slot = m_Combos[id - kDcDisplayOffCombo];
    if (slot) return slot.get();
    auto combo = std::make_unique<CEvoComboBox>();
    combo->Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, CRect(x, y, x + 136, y + 24), this, id);
    combo->SetImages(7262, 7261, 7263);
    combo->InsertColumn(0, 5);
    combo->InsertColumn(CEvoListCtrl::kText, 230);
    for (const wchar_t* key : kTimeoutTexts) {
        const int row = combo->AddItem();
        CEvoListCtrl::Cell cell;
        cell.text = LoadLanguageString(key).GetString();
        combo->SetItemText(row, 1, cell);
    }
    // A new combo shows never until RefreshTimeouts puts the model's value in.
    combo->SetCurSel(Controller_PMDlg::kNeverRow);
    slot = std::move(combo);
    return slot.get();
}

void View_PMDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    const int type = Key("PCTYPE");
    const bool battery = BatteryMachine();
    switch (s.id) {
        case kPlanSection: {
            // Without this check a repeated call would append further buttons and upset the
            // positions SetPlanSelection counts.
            if (!m_PlanButtons.empty()) break;
            const bool third = Key("POWERPLAN_KORVANEOPTIMALMODE") == 1 || Key("POWERPLAN_BALANCE") == 1;
            const int f = m_nDescriptionFontSize;
            constexpr PlanFaces kFirst = {7249, 7251, 7250, 7252};
            constexpr PlanFaces kMiddle = {7253, 7255, 7254, 7256};
            constexpr PlanFaces kLast = {7257, 7258, 7260, 7259};
            // Each button is 55 high and the tops are 55 apart (101, 156, 211), so they form one
            // unbroken list. That is why the saver button takes the middle pictures when a third
            // follows and the last ones when it closes the list.
            MakePlanButton(kHighPerformanceButton, L"S_PWR_PLAN_MAX", L"S_PWR_PLAN_MAX_DESC", y + 101, kFirst, f - 1);
            MakePlanButton(kPowerSaverButton, L"S_PWR_PLAN_SAVER", L"S_PWR_PLAN_SAVER_DESC", y + 156,
                           third ? kMiddle : kLast, f - 1);
            if (third) {
                // 0x408 is the language id for Greek; the battery machine's description is then
                // set one pixel size smaller than in other languages.
                const bool greek = ::GetUserDefaultUILanguage() == 0x408;
                MakePlanButton(kThirdPlanButton, battery ? L"S_PWR_PLAN_KORVANE" : L"S_PWR_PLAN_BALANCED",
                               battery ? L"S_PWR_PLAN_KORVANE_DESC" : L"S_PWR_PLAN_BALANCED_DESC", y + 211, kLast,
                               battery && greek ? f - 2 : f - 1);
            }
            break;
        }
        case kTimeoutSection:
            // Battery machines get two columns, on battery at x 160 and on mains at 315, with rows
            // 45 apart. The labels and column icons in DrawTimeoutSection are placed to match.
            if (battery) {
                MakeTimeoutCombo(kDcDimCombo, 160, y + 128);
                MakeTimeoutCombo(kDcDisplayOffCombo, 160, y + 173);
                MakeTimeoutCombo(kDcSleepCombo, 160, y + 218);
                MakeTimeoutCombo(kAcDimCombo, 315, y + 128);
                MakeTimeoutCombo(kAcDisplayOffCombo, 315, y + 173);
                MakeTimeoutCombo(kAcSleepCombo, 315, y + 218);
            } else if (Key("BRIGHTNESS_MODE_ENABLE") == 1) {
                MakeTimeoutCombo(kAcDimCombo, 227, y + 92);
                MakeTimeoutCombo(kAcDisplayOffCombo, 227, y + 137);
                MakeTimeoutCombo(kAcSleepCombo, 227, y + 182);
            } else {
                MakeTimeoutCombo(kAcDisplayOffCombo, 227, y + 92);
                MakeTimeoutCombo(kAcSleepCombo, 227, y + 137);
            }
            break;
        case kEcoSection: {
            if (m_pEcoSwitch) break;
            // PCTYPE 3 places the switch 16 lower, and DrawEcoSection lowers the OFF and ON
            // captions by 15 to go with it.
            const int top = type == 3 ? y + 100 : y + 84;
            auto* eco = new CSlideButton;
            m_pEcoSwitch.reset(eco);
            eco->Create(nullptr, L"SlideEco", WS_CHILD | WS_VISIBLE, CRect(72, top, 152, top + 34), this, kEcoSwitch);
            break;
        }
        default: break;
    }
}

void View_PMDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    const int type = Key("PCTYPE");
    const int right = type == 3 ? width + 40 : width - 10;
    const int bottom = y + s.height;
    switch (s.id) {
        case kPlanSection:
            DrawPageText(dc, m_pPlanIcon.get(), LoadLanguageString(L"S_PWR_PLAN"),
                         LoadLanguageString(L"S_PWR_PLAN_DESC"), 10, y, right, bottom);
            break;
        case kTimeoutSection:
            DrawPageText(dc, m_pTimeoutIcon.get(), LoadLanguageString(L"S_PWR_DETAIL"),
                         LoadLanguageString(L"S_PWR_DETAIL_DESC"), 10, y, right, bottom);
            break;
        case kEcoSection:
            DrawPageText(dc, m_pEcoIcon.get(), LoadLanguageString(L"S_PWR_ECO"),
                         LoadLanguageString(type == 3 ? L"S_PWR_ECO_DT_DESC" : L"S_PWR_ECO_DESC"), 10, y, right,
                         bottom);
            // Kept in content coordinates, without the scroll offset, for AddPowerSample to work
            // out which part of the window to repaint.
            m_rcEcoSection = RECT{10, y, right, bottom};
            break;
        default: return;
    }
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    if (s.id == kPlanSection) DrawPlanSection(g, y, width);
    if (s.id == kTimeoutSection) DrawTimeoutSection(g, y);
    if (s.id == kEcoSection) DrawEcoSection(g, dc, y, width);
}

void View_PMDlg::DrawPlanSection(Gdiplus::Graphics& g, int y, int width) {
    if (!BatteryMachine()) return;
    const int status = Key("BATTERY_STATUS");
    const size_t index = static_cast<size_t>(GetBatteryImageIndex(status, Key("AC_STATUS")));
    // The bounds check covers a draw that comes before LoadImages has filled the list.
    if (index < m_BatteryImages.size()) DrawPicture(g, m_BatteryImages[index].get(), width - 110, y + 50);
    const int charge = status & 0xFF;
    CString text;
    // For an unknown charge the text stays empty, while the picture at index 0 or 5 is still
    // drawn.
    if (charge != kUnknownCharge) text.Format(L"%d%%", charge);
    DrawText(g, text, m_nDescriptionFontSize + 6, true, pagetext::Box(width - 124, y + 53, 121, 30), kWhiteInk,
             Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter);
}

void View_PMDlg::DrawTimeoutSection(Gdiplus::Graphics& g, int y) {
    const int f = m_nDescriptionFontSize;
    const auto label = [&](const wchar_t* key, int x, int top, int w, int h) {
        DrawText(g, LoadLanguageString(key), f, true, pagetext::Box(x, top, w, h), kLabelInk,
                 Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter);
    };
    if (BatteryMachine()) {
        label(L"S_PWR_DETAIL_DISPLAY_DIM", 35, y + 115, 124, 50);
        label(L"S_PWR_DETAIL_DISPLAY_OFF", 35, y + 159, 124, 50);
        label(L"S_PWR_DETAIL_SLEEP", 35, y + 203, 124, 50);
        ovelui::DrawStretched(g, m_pDcIcon.get(), Gdiplus::Rect(157, y + 93, 38, 24));
        ovelui::DrawStretched(g, m_pAcIcon.get(), Gdiplus::Rect(311, y + 93, 38, 24));
        DrawText(g, LoadLanguageString(L"S_PWR_DETAIL_DC"), f + 1, false, pagetext::Box(200, y + 90, 105, 30),
                 kLabelInk, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter);
        DrawText(g, LoadLanguageString(L"S_PWR_DETAIL_AC"), f + 1, false, pagetext::Box(354, y + 90, 105, 30),
                 kLabelInk, Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentCenter);
    } else if (Key("BRIGHTNESS_MODE_ENABLE") == 1) {
        label(L"S_PWR_DETAIL_DISPLAY_DIM", 35, y + 72, 180, 50);
        label(L"S_PWR_DETAIL_DISPLAY_OFF", 35, y + 116, 180, 50);
        label(L"S_PWR_DETAIL_SLEEP", 35, y + 160, 180, 50);
    } else {
        label(L"S_PWR_DETAIL_DISPLAY_OFF", 35, y + 72, 180, 50);
        label(L"S_PWR_DETAIL_SLEEP", 35, y + 116, 200, 50);
    }
}

void View_PMDlg::DrawEcoSection(Gdiplus::Graphics& g, CDC* dc, int y, int width) {
    const int f = m_nDescriptionFontSize;
    // PCTYPE 3 gets a fixed recommendation and performance bar chosen by ECO_MODE_ENABLE, and
    // returns before the graph and the readings.
    if (Key("PCTYPE") == 3) {
        DrawNear(g, L"OFF", f + 3, true, pagetext::Box(35, y + 105, 35, 34), kLabelInk);
        DrawNear(g, L"ON", f + 3, true, pagetext::Box(155, y + 105, 35, 34), kOnInk);
        DrawNear(g, L"Recommendation", f + 1, false, pagetext::Box(35, y + 145, 110, 20), kDesktopLabelInk);
        DrawNear(g, L"Performance", f + 1, false, pagetext::Box(35, y + 175, 85, 20), kDesktopLabelInk);
        if (Key("ECO_MODE_ENABLE") == 1) {
            DrawNear(g, L"Good for Office work", f + 2, false, pagetext::Box(145, y + 149, 240, 20), 0xFF78DC6E);
            ovelui::DrawStretched(g, m_pOfficeWorkBar.get(), Gdiplus::Rect(148, y + 180, 175, 9));
        } else {
            DrawNear(g, L"Good for All Work", f + 2, false, pagetext::Box(145, y + 144, 240, 20), 0xFFFF5C32);
            ovelui::DrawStretched(g, m_pAllWorkBar.get(), Gdiplus::Rect(148, y + 180, 175, 9));
        }
        return;
    }
    DrawNear(g, L"OFF", f + 3, true, pagetext::Box(35, y + 90, 35, 34), kLabelInk);
    DrawNear(g, L"ON", f + 3, true, pagetext::Box(155, y + 90, 35, 34), kOnInk);
    DrawText(g, LoadLanguageString(L"S_PWR_ECO_POWER"), f, false, pagetext::Box(290, y + 135, 175, 20), kLabelInk,
             Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentNear);
    DrawText(g, LoadLanguageString(L"S_PWR_ECO_CO2"), f, false, pagetext::Box(290, y + 180, 175, 20), kLabelInk,
             Gdiplus::StringAlignmentFar, Gdiplus::StringAlignmentNear);
    if (m_pGraph) {
        // GDI+ may hold back its drawing, and BitBlt goes straight to the same device context
        // through GDI. Flushing first keeps the two in order.
        g.Flush();
        dc->BitBlt(kGraphLeft, y + kGraphTop, kGraphWidth, kGraphHeight, m_pGraph.get(), 0, 0, SRCCOPY);
    }
    std::string power, co2;
    if (const Model* model = GetModel()) {
        model->getValue("ECO_MODE_CURRENTPOWER", power);
        model->getValue("ECO_MODE_CO2TOTAL", co2);
    }
    CString powerText, co2Text;
    // Three decimals are printed in both readings: 12.5 gives "12.500 W", and a missing or
    // non-numeric reading gives "0.000 W".
    powerText.Format(L"%4.3f W", ReadingOf(power));
    co2Text.Format(L"%6.3f g", ReadingOf(co2));
    DrawText(g, powerText, f + 6, false, pagetext::Box(320, y + 148, 133, 30), kOnInk, Gdiplus::StringAlignmentFar,
             Gdiplus::StringAlignmentNear);
    DrawText(g, co2Text, f + 6, false, pagetext::Box(320, y + 193, 133, 30), kOnInk, Gdiplus::StringAlignmentFar,
             Gdiplus::StringAlignmentNear);
    DrawNear(g, LoadLanguageString(L"S_PWR_ECO_NOTE"), f, false, pagetext::Box(30, y + 275, width - 60, 60),
             kLabelInk);
}

// ---------------------------------------------------------------- power graph

void View_PMDlg::CreateGraphSurface() {
    // Needs the page window, whose device context sets the colour format, and does nothing if the
    // surface exists. If a step below fails, m_pGraph stays null and the page is drawn without a
    // graph.
    if (m_pGraph || !m_hWnd) return;
    CClientDC window(this);
    auto surface = std::make_unique<CDC>();
    if (!surface->CreateCompatibleDC(&window)) return;
    // Made compatible with the window and not with the new memory context, which starts out
    // holding a monochrome bitmap and would yield a monochrome graph.
    if (!m_GraphBitmap.CreateCompatibleBitmap(&window, kGraphWidth, kGraphHeight)) return;
    m_pOldGraphBitmap = surface->SelectObject(&m_GraphBitmap);
    // Has to come before DrawGraphGrid, which returns at once while m_pGraph is null.
    m_pGraph = std::move(surface);
    DrawGraphGrid();
}

void View_PMDlg::ReleaseGraphSurface() {
    if (m_pGraph && m_pOldGraphBitmap) m_pGraph->SelectObject(m_pOldGraphBitmap);
    m_pOldGraphBitmap = nullptr;
    // The device context goes before the bitmap is deleted, because GDI will not delete a bitmap
    // that is still selected into one.
    m_pGraph.reset();
    m_GraphBitmap.DeleteObject();
}

void View_PMDlg::DrawGraphGrid() {
    if (!m_pGraph) return;
    const HDC dc = m_pGraph->GetSafeHdc();
    const ovel::UniquePen pen(::CreatePen(PS_SOLID, 1, kGridPen));
    // Declared after the pen and therefore destroyed before it; GDI will not delete a pen that is
    // still selected.
    const ovel::SelectGuard selectPen(dc, pen.get());
    // The fill wipes the earlier curve too, so DrawGraphCurve has to follow each time the grid is
    // redrawn.
    m_pGraph->FillSolidRect(0, 0, kGraphWidth, kGraphHeight, kGridFill);
    const auto line = [dc](int x0, int y0, int x1, int y1) {
        ::MoveToEx(dc, x0, y0, nullptr);
        ::LineTo(dc, x1, y1);
    };
    for (int x = 0; x <= kGraphWidth; x += kGridPitch) line(x, 0, x, kGraphHeight);
    const int scale = Key("ECO_MODE_MAXPOWER");
    // Horizontal lines are drawn only for the three known scales: every 10 for 40 and 90, every 50
    // for 200. With any other maximum, 0 included, step stays 0 and the division by scale below is
    // never reached.
    int step = 0;
    if (scale == 40 || scale == 90) step = 10;
    if (scale == 200) step = 50;
    if (step > 0) {
        // With a scale of 40 the lines stand for 0, 10, 20 and 30, the last at three quarters of
        // the height. The line for 0 falls at kGraphHeight, one row below the bitmap, and the one
        // for 40 is left out; the two lines after this block draw those edges inside it.
        for (int n = 0; n < scale; n += step) {
            const int h = kGraphHeight - static_cast<int>(std::trunc(n * static_cast<double>(kGraphHeight) / scale));
            line(0, h, kGraphWidth, h);
        }
    }
    line(0, 0, kGraphWidth, 0);
    line(0, kGraphHeight - 1, kGraphWidth, kGraphHeight - 1);
}

void View_PMDlg::DrawGraphCurve() {
    const int scale = Key("ECO_MODE_MAXPOWER");
    // A zero scale would divide by zero below, and a line needs at least two points.
    if (!m_pGraph || scale == 0 || m_PowerSamples.size() < 2) return;
    Gdiplus::Graphics g(m_pGraph->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    Gdiplus::Pen pen{Gdiplus::Color{kCurveInk}, 2.0f};
    pen.SetLineJoin(Gdiplus::LineJoinBevel);
    const int n = static_cast<int>(m_PowerSamples.size());
    std::vector<Gdiplus::Point> points;
    points.reserve(m_PowerSamples.size());
    for (int i = 0; i < n; ++i) {
        const double sample = m_PowerSamples[static_cast<size_t>(i)];
        // The newest sample sits on the right edge and each older one kSampleStep further left.
        // With three samples they fall at the width less 2 steps, less 1 step, and at the width
        // itself, so the curve moves left as readings arrive.
        const int x = kGraphWidth - kSampleStep * (n - 1 - i);
        // Device y grows downwards, so the scaled value is taken from the height: with a scale of
        // 40, a sample of 10 lies a quarter of the way up. A sample above the scale gives a
        // negative y and is clipped.
        const int y = kGraphHeight - static_cast<int>(std::trunc(sample * kGraphHeight / scale));
        points.emplace_back(x, y);
    }
    g.DrawLines(&pen, points.data(), static_cast<INT>(points.size()));
}

// Stores one reading and refreshes the graph. Samples are kept even while there is no surface or
// window, so the history appears with the first reading after the surface exists. A reading the
// model cannot supply counts as 0.
void View_PMDlg::AddPowerSample() {
    std::string text;
    if (const Model* model = GetModel()) model->getValue("ECO_MODE_CURRENTPOWER", text);
    const double reading = ReadingOf(text);
    ::OutputDebugStringW(L"Timer : IDE_TIMER_GET_POWER_INFO \r\n");
    // The newest goes to the back and the oldest drop off the front, the order DrawGraphCurve
    // expects.
    m_PowerSamples.push_back(reading);
    while (m_PowerSamples.size() > kMaxSamples) m_PowerSamples.pop_front();
    if (m_pGraph) {
        DrawGraphGrid();
        DrawGraphCurve();
    }
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    RenderBackground(client.right, client.bottom);
    const RECT& e = m_rcEcoSection;
    // Turns the remembered section into client coordinates by taking off the scroll, then leaves
    // out the unchanging heading to limit flicker. With the section's top at 600 and a vertical
    // scroll of 200, the area starts at 600 - 200 + 115 = 515.
    RECT area = {e.left - m_nHPos, e.top - m_nVPos + kEcoHeadingHeight, e.right - m_nHPos, e.bottom - m_nVPos};
    InvalidateRect(&area, TRUE);
}
