/*
 * Draws and runs a cache page with an on/off switch, a button to clear the cache, and a gauge with
 * figures for its use. OnInitDialog loads the images and makes the two title-bar buttons, while
 * CreateSection makes the control that belongs to a section. A switch change goes to the
 * controller, and a delayed timer later asks that controller to refresh after a clear. Usage
 * reaches the screen by two paths: ShowUsage sets the gauge from its arguments, but DrawUsage
 * reads the sizes from the model while painting. The model must therefore hold the same sizes for
 * gauge and text to agree.
 */
#include "View_ECDlg.h"

#include "Controller_ECDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/resources.h>
#include <widgets/text_buttons.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr PageViewFrame::Layout kLayout = {
    View_ECDlg::kTemplate, View_ECDlg::kPageId, View_ECDlg::kContentHeight, View_ECDlg::kContentWidth,
    "EC", L"S_COMMON_MENU_EC", {true, false, PageViewFrame::kNoHideNotice, false}};

using pagetext::Box;
using pagetext::PageFontFamily;

void DrawText(Gdiplus::Graphics& g, const CString& text, const Gdiplus::Font& font, const Gdiplus::RectF& box,
              Gdiplus::ARGB ink) {
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush brush{Gdiplus::Color{ink}};
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &brush);
}

// Whether the label wraps in its 85-pixel box.
bool IsWide(Gdiplus::Graphics& g, const CString& text, const Gdiplus::Font& font) {
    // Measured in a box 200 wide, not 85, so that a long label can report its full one-line width;
    // inside an 85-pixel box it would wrap and the comparison would tell nothing.
    Gdiplus::RectF bounds;
    g.MeasureString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, Box(0, 0, 200, 30),
                    &bounds);
    return bounds.Width > 85;
}

// Makes a picture-only button owned by the slot; the returned pointer is just for access. The
// rectangle is a starting place shared by both callers, and LayoutPageControls later gives each
// button its real position and size.
CEvoTextButton* MakeImageButton(std::unique_ptr<CEvoTextButton>& slot, CWnd* parent, UINT id, UINT normal,
                                UINT pressed, UINT hover, UINT disabled) {
    auto* button = new CEvoTextButton;
    slot.reset(button);
    button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), parent, id);
    button->SetImages(normal, pressed, hover, disabled, 0);
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        0xF2F0EB;
    button->ShowWindow(SW_SHOW);
    return button;
}

}  // namespace

BEGIN_MESSAGE_MAP(View_ECDlg, PageViewFrame)
    ON_MESSAGE(widgets::kSlideSwitchChanged, &View_ECDlg::OnSwitch)
    ON_MESSAGE(widgets::kButtonDoubleClicked, &View_ECDlg::OnDoubleClick)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeExpressCachePageView(Model* pageModel) { return new View_ECDlg(pageModel); }

// Initialize runs in this constructor's body rather than in the base constructor, so any virtual
// function it calls reaches the overrides of this class.
View_ECDlg::View_ECDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

View_ECDlg::~View_ECDlg() {
    // Run-time controls go before the page window they live in; the
    // pending refresh timers go with the window.
    for (CWnd* w : std::initializer_list<CWnd*>{m_pSwitch.get(), m_pClearButton.get(), m_pGauge.get(),
                                                 m_pHelpButton.get(), m_pLogo.get()})
        if (w && w->m_hWnd) w->DestroyWindow();
    // The slots are emptied before the page window is destroyed, so the null checks in the layout
    // and usage methods treat the controls as gone if a message arrives during teardown.
    m_pSwitch.reset();
    m_pClearButton.reset();
    m_pGauge.reset();
    m_pHelpButton.reset();
    m_pLogo.reset();
    // Done here, while the object is still a View_ECDlg, so messages sent during destruction still
    // find this class's handlers.
    if (m_hWnd) DestroyWindow();
}

// OnTimer casts the controller to this type without a check, so the two must be changed together.
Controller* View_ECDlg::CreateController() { return new Controller_ECDlg(this); }

// Reads an integer from the model. Without a model, or when getValue leaves the variable
// untouched, the result is 0, which the usage code shows as an empty cache.
int View_ECDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

BOOL View_ECDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    if (Model* model = GetModel()) model->SetValue("EC_INITIALIZE", 0);
    m_pSwitchIcon = LoadPngImage(7246);
    m_pClearIcon = LoadPngImage(7244);
    m_pUsageIcon = LoadPngImage(7245);
    m_pStripLeft = LoadPngImage(7201);
    m_pStripMiddle = LoadPngImage(7200);
    m_pStripRight = LoadPngImage(7203);
    m_pPlate = LoadPngImage(7202);
    MakeImageButton(m_pHelpButton, this, kHelpButton, 7218, 7219, 7220, 7217);
    // The same image serves for all four states, so the logo does not change under the mouse.
    MakeImageButton(m_pLogo, this, kLogo, 7247, 7247, 7247, 7247);
    return TRUE;
}

// A client area narrower than the content uses fixed content positions less the horizontal offset;
// a wider one anchors the buttons to the right edge and ignores that offset, since multiplying by
// narrow gives 0. The two forms meet at cx 486, where 486 - 40 is 446 and 486 - 195 is 291.
void View_ECDlg::LayoutPageControls(int cx, int) {
    const bool narrow = cx < m_nHContentsSize;
    if (m_pHelpButton && m_pHelpButton->m_hWnd) {
        m_pHelpButton->MoveWindow((narrow ? 446 : cx - 40) - m_nHPos * narrow, 7 - m_nVPos, 28, 29, TRUE);
        m_pHelpButton->ShowWindow(SW_SHOW);
    }
    if (m_pLogo && m_pLogo->m_hWnd) {
        m_pLogo->MoveWindow((narrow ? 291 : cx - 195) - m_nHPos * narrow, (narrow ? 12 : 13) - m_nVPos, 148, 18,
                            TRUE);
        m_pLogo->ShowWindow(SW_SHOW);
    }
}

// Only the clear button follows the right edge here; controls of other sections are left alone.
// Its 125-pixel inset matches the plate painted in DrawSection, so both must move together.
void View_ECDlg::LayoutSection(SectionEntry s) {
    if (s.id != kClearSection || !m_pClearButton || !m_pClearButton->m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    const bool narrow = client.right < m_nHContentsSize;
    const int x = narrow ? 361 - m_nHPos : client.right - 125;
    m_pClearButton->MoveWindow(x, s.y + 85 - m_nVPos, 110, 38, TRUE);
    m_pClearButton->ShowWindow(SW_SHOW);
}

LRESULT View_ECDlg::OnSwitch(WPARAM wParam, LPARAM lParam) {
    wchar_t line[96];
    std::swprintf(line, 96, L"Slide Button Change Res : [%d], On [%d}", static_cast<int>(wParam),
                  static_cast<int>(lParam));
    ::OutputDebugStringW(line);
    return SendToController(kSwitchChange, wParam, lParam);
}

// Each call takes a fresh timer id, because SetTimer with an id already in use would replace the
// running timer. Two clears in quick succession thus give two separate refreshes.
UINT_PTR View_ECDlg::StartDelayedRefresh() {
    const UINT_PTR id = m_nNextRefreshTimer++;
    m_PendingRefreshes.insert(id);
    SetTimer(id, kRefreshDelay, nullptr);
    return id;
}

void View_ECDlg::OnTimer(UINT_PTR id) {
    // Erasing doubles as the membership test: an id that is not pending is ignored, and a repeated
    // tick of a finished one does nothing.
    if (m_PendingRefreshes.erase(id) == 0) return;
    KillTimer(id);  // each clear refreshes once
    if (auto* controller = static_cast<Controller_ECDlg*>(GetController())) controller->RefreshAfterClear();
}

// ---------------------------------------------------------------- usage

CString View_ECDlg::SizeText(int mb) {
    // The switch to GB comes at 1000 MB, yet the division is by 1024, so 1000 gives ": 0.98 GB"
    // while 999 gives ": 999 MB".
    wchar_t text[64];
    if (mb >= 1000)
        std::swprintf(text, 64, L": %1.2f GB", mb / 1024.0);
    else
        std::swprintf(text, 64, L": %3d MB", mb);
    return text;
}

CString View_ECDlg::PercentText(int totalMb, int usedMb) {
    // An empty total would otherwise divide by zero. With 2048 in total and 512 used, the line
    // below gives ": 25.00 %".
    if (totalMb == 0) return L":   0 %";
    wchar_t text[64];
    std::swprintf(text, 64, L": %2.2f %%", static_cast<double>(usedMb) / totalMb * 100.0);
    return text;
}

// Gives the whole-number gauge position by rounding to two decimals and then reading the digits
// before the decimal separator. 1 of 3 becomes "33.33" and then 33, while 99996 of 100000 becomes
// "100.00" and then 100, where a plain cast would stop at 99.
int View_ECDlg::PercentPosition(int totalMb, int usedMb) {
    if (totalMb == 0) return 0;
    wchar_t text[64];
    std::swprintf(text, 64, L"%2.2f", static_cast<double>(usedMb) / totalMb * 100.0);
    return static_cast<int>(std::wcstol(text, nullptr, 10));
}

// Works before the gauge or the page window exists, skipping whichever is missing. The whole page
// is repainted because the figures beside the gauge are painted text, not controls.
void View_ECDlg::ShowUsage(int totalMb, int usedMb) {
    CProgressUICtrl* gauge = m_pGauge && m_pGauge->m_hWnd ? m_pGauge.get() : nullptr;
    if (gauge) {
        gauge->m_nMode = CProgressUICtrl::kWithBar;
        gauge->SetPos(PercentPosition(totalMb, usedMb));
        gauge->Invalidate(TRUE);
    }
    if (m_hWnd) Invalidate(TRUE);
    // A zero total leaves the init flag set, so the layout update waits for the first call that
    // brings a real size.
    if (totalMb == 0) return;
    if (Key("EXPRESSCACHE_INIT") == 1) {
        UpdateLayout();
        // Cleared so that later calls only repaint, until something sets the flag to 1 again.
        if (Model* model = GetModel()) model->SetValue("EXPRESSCACHE_INIT", 0);
    }
}

// ---------------------------------------------------------------- sections

void View_ECDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    switch (s.id) {
        case kSwitchSection:
            if (m_pSwitch) break;
            m_pSwitch = std::make_unique<CSlideButton>();
            m_pSwitch->Create(nullptr, L"ExpressCache", WS_CHILD | WS_VISIBLE, CRect(72, y + 124, 152, y + 158), this,
                              kCacheSwitch);
            break;
        case kClearSection: {
            if (m_pClearButton) break;
            auto* button = new CEvoTextButton;
            m_pClearButton.reset(button);
            button->Create(nullptr, LoadLanguageString(L"S_EC_CLEAR_RUN"), WS_CHILD | WS_VISIBLE,
                           CRect(348, y + 62, 462, y + 93), this, kClearButton);
            button->SetBitmapImages(7236, 7237, 7238, 7235, 0);
            button->m_nImageLayout = CEvoButton::kThreePart;
            button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
                button->m_crTextSelected = 0xFFFFFF;
            button->SetFont(L"Segoe UI", m_nDescriptionFontSize + 1, TRUE);
            button->m_nTextPlacement = CEvoTextButton::kInRectangle;
            button->m_rcText = Gdiplus::RectF(0, 0, 0, 0);
            button->ShowWindow(SW_SHOW);
            break;
        }
        case kUsageSection: {
            if (m_pGauge) break;
            m_pGauge = std::make_unique<CProgressUICtrl>();
            m_pGauge->m_pBackground = LoadPngResource(7239);
            m_pGauge->LoadBarImages();
            m_pGauge->Create(L"", WS_CHILD | WS_VISIBLE, CRect(35, y + 106, 308, y + 125), this, kUsageGauge);
            // Matches PercentPosition, which yields a percentage.
            m_pGauge->SetRange(100);
            break;
        }
        default: break;
    }
}

// The fill comes first because it covers the whole area and would wipe out the title and sections
// if done later.
void View_ECDlg::DrawSectionBackground(CDC* dc, int cx, int cy) {
    dc->FillSolidRect(0, 0, cx, cy, kPageFill);
    DrawPageTitle(dc, LoadLanguageString(m_TitleKey), 0, 0, cx, cy);
    for (const SectionEntry& s : m_Sections) DrawSection(dc, s, cx);
}

void View_ECDlg::DrawUsage(Gdiplus::Graphics& g, int y) {
    const auto family = PageFontFamily();
    const int size = m_nDescriptionFontSize;
    Gdiplus::Font heading(family.get(), static_cast<Gdiplus::REAL>(size - 1), Gdiplus::FontStyleBold,
                          Gdiplus::UnitPixel);
    DrawText(g, LoadLanguageString(L"S_EC_DATA_AREA"), heading, Box(35, y + 84, 273, 16), 0xFF5A5A5A);
    Gdiplus::Font row(family.get(), static_cast<Gdiplus::REAL>(size - 1), Gdiplus::FontStyleRegular,
                      Gdiplus::UnitPixel);
    const int total = Key("EXPRESSCACHE_TOTALSIZE");
    const int used = Key("EXPRESSCACHE_USESIZE");
    const CString labels[3] = {LoadLanguageString(L"S_EC_DATA_TOTAL"), LoadLanguageString(L"S_EC_DATA_USE"),
                               LoadLanguageString(L"S_EC_DATA_USE_PER")};
    const CString values[3] = {SizeText(total), SizeText(used), PercentText(total, used)};
    // A label that wraps pushes the rows below it one line down.
    int shift = 0;
    for (int i = 0; i < 3; ++i) {
        // Rows are 15 pixels apart plus the shift so far. If only the first label wraps, the tops
        // are y + 80, y + 110 and y + 125.
        const int top = y + 80 + 15 * i + shift;
        DrawText(g, labels[i], row, Box(330, top, 85, 30), 0xFF747474);
        DrawText(g, values[i], row, Box(416, top, 85, 15), 0xFF747474);
        // The last row is not measured, as nothing below it needs moving.
        if (i < 2 && IsWide(g, labels[i], row)) shift += 15;
    }
}

void View_ECDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    const int bottom = y + s.height;
    switch (s.id) {
        case kSwitchSection: {
            DrawPageText(dc, m_pSwitchIcon.get(), LoadLanguageString(L"S_EC_ONOFF"),
                         LoadLanguageString(L"S_EC_ONOFF_DESC"), 10, y, width - 10, bottom);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            const auto family = PageFontFamily();
            Gdiplus::Font bold(family.get(), static_cast<Gdiplus::REAL>(m_nDescriptionFontSize + 3),
                               Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
            // The two words flank the switch that CreateSection places from x 72 to 152, so moving
            // it means moving them as well.
            DrawText(g, L"OFF", bold, Box(35, y + 130, 35, 34), 0xFF747474);
            DrawText(g, L"ON", bold, Box(155, y + 130, 35, 34), 0xFF82E100);
            break;
        }
        case kClearSection: {
            DrawPageText(dc, m_pClearIcon.get(), LoadLanguageString(L"S_EC_CLEAR"),
                         LoadLanguageString(L"S_EC_CLEAR_DESC"), 10, y, width - 10, bottom);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            DrawThreePartImage(g, m_pStripLeft.get(), m_pStripMiddle.get(), m_pStripRight.get(), 15, bottom - 44,
                               width - 15);
            // Drawn after the strip so that it lies on top, and skipped when the image is missing
            // because its size is read from it.
            if (Gdiplus::Image* plate = m_pPlate.get())
                ovelui::DrawStretched(g, plate,
                                      Gdiplus::Rect(width - 125, bottom - 42, static_cast<INT>(plate->GetWidth()),
                                                    static_cast<INT>(plate->GetHeight())));
            break;
        }
        case kUsageSection: {
            DrawPageText(dc, m_pUsageIcon.get(), LoadLanguageString(L"S_EC_DATA"),
                         LoadLanguageString(L"S_EC_DATA_DESC"), 10, y, width - 10, bottom);
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            DrawUsage(g, y);
            break;
        }
        default: break;
    }
}
