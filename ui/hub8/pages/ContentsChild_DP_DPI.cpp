/*
 * Lets the user pick one of up to three display text sizes, previews the pick and applies it on
 * request. The controller reads the current DPI into the model's keys, and the page builds and
 * paints its controls from those keys. A click changes just the pending choice, the option boxes
 * and the preview; the system is written to after Apply and a confirmed warning. The keys must be
 * filled before the sections are created, because control creation reads them.
 */
#include "pages/ContentsChild_DP_DPI.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/DisplayControls.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/named_command.h>
#include <ovelui/stretch.h>

namespace {

using namespace display_controls;

constexpr char kGate[] = "DP_DPI_UPDATE";
// The value last read or applied, while kSelect below holds the pick that may still be pending;
// Apply compares the two.
constexpr char kMode[] = "DPIMODE";
constexpr char kSelect[] = "DPI_SELECT";
constexpr char kHighDpi[] = "HighDPISupport";
constexpr COLORREF kTextColour = 0xFF222222;
// Lies outside the valid choices 0 to 2, so ShowChoice ignores it and the boxes stay as they were.
constexpr int kUnknownDpi = 3;

int ReadDisplayDpi() {
    return ovelapi::PushWith(L"CmdDisplayControl::GetDisplayDPI", {GetCurrentUserName().GetString()})
        .Result(0, kUnknownDpi);
}

}  // namespace

const FeaturePageLook CViewContentsChild_DP_DPI::kLook = {
    IDD_CHILD_DP_DPI, 26,    IDP_ICON_DPI, 34,    125,     0, kHelp, kDefault, L"S_DISPLAY_DPI",
    L"S_DISPLAY_DPI_DESC", false, nullptr, kGate, nullptr, false};

CViewContentsChild_DP_DPI::CViewContentsChild_DP_DPI(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    for (int k = 0; k < 3; ++k) m_pPreviews[k] = kit8::LoadPngResource(kPreviews[k]);
    Initialize();
}

CViewContentsChild_DP_DPI::~CViewContentsChild_DP_DPI() {
    // The windows go while their C++ objects still exist; the unique_ptr members are freed after
    // this body.
    for (auto& size : m_pSizes)
        if (Exists(size.get())) size->DestroyWindow();
    if (Exists(m_pApply.get())) m_pApply->DestroyWindow();
}

Controller* CViewContentsChild_DP_DPI::CreateController() { return new Controller_ContentsChild_DP_DPI(this); }

UINT CViewContentsChild_DP_DPI::PreviewFor(int choice) {
    return choice == 0 ? kPreviews[0] : choice == 1 ? kPreviews[1] : kPreviews[2];
}

BOOL CViewContentsChild_DP_DPI::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // Must precede CreateSections: CreateSection reads HighDPISupport and DPIMODE, which until now
    // hold the constructor's 0 and 3, and with those the third box would be hidden and none
    // checked.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    AddSection(m_look.sectionId, m_look.sectionHeight);
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_DP_DPI::ShowDpiButtons(int value) {
    const int checked = value == 0 ? 0 : value == 1 ? 1 : 2;
    for (int k = 0; k < 3; ++k) SetChecked(m_pSizes[k].get(), k == checked);
}

void CViewContentsChild_DP_DPI::ShowChoice(int value) {
    // Without this test an unknown DPI of 3 would reach ShowDpiButtons, which checks the third box
    // for it.
    if (value < 0 || value > 2) return;
    ShowDpiButtons(value);
    GetModel()->SetValue(kSelect, value);
}

void CViewContentsChild_DP_DPI::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    // The controller has just read the DPI again, so a pick left without Apply is dropped: with
    // mode 0 and a pending 2, coming back checks the first box.
    if (shown) ShowChoice(Key(kMode));
}

void CViewContentsChild_DP_DPI::OnModelUpdate(Subject*) {
    if (Key(kGate) == 0) return;
    ShowChoice(Key(kSelect));
}

void CViewContentsChild_DP_DPI::DrawContents(CDC* dc, int width, int height) { DrawBackground(dc, width, height); }

void CViewContentsChild_DP_DPI::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    const float d = y + DrawHeaderTop(dc, height, y, pageWidth);
    const struct {
        const wchar_t* key;
        float size;
        int dy;
    } labels[] = {{L"S_DISPLAY_DPI_DESC1", 12.0f, 31}, {L"S_DISPLAY_DPI_DESC2", 13.0f, 66},
                  {L"S_DISPLAY_DPI_DESC3", 15.0f, 101}};
    // The third label appears under the same condition that keeps the third box visible in
    // CreateSection.
    const int shown = Key(kHighDpi) != 0 ? 3 : 2;
    for (int k = 0; k < shown; ++k) {
        const CString text = LoadLanguageString(labels[k].key);
        const Gdiplus::RectF box = MeasureText(dc, text, labels[k].size, false);
        // Mirrors the 67 pixel margin for right-to-left layouts: on a page 600 wide, a text 100
        // wide starts at 433 and ends at 533, which is 67 from the right edge.
        DrawTextIn(dc, text, labels[k].size, false, kTextColour, rtl ? w - (67 + box.Width) : 67.0f,
                   d + labels[k].dy, box);
    }
    const int choice = Key(kSelect);
    Gdiplus::Image* preview = m_pPreviews[choice == 0 ? 0 : choice == 1 ? 1 : 2].get();
    Gdiplus::Image* first = m_pPreviews[0].get();
    if (first && preview) {
        // The first picture sets the size for all three, so the preview keeps its rectangle when
        // the choice changes.
        const int pw = static_cast<int>(first->GetWidth()), ph = static_cast<int>(first->GetHeight());
        Gdiplus::Graphics g(dc->GetSafeHdc());
        ovelui::DrawStretched(g, preview, Gdiplus::Rect(feature_header::PlaceX(321, pw, w, rtl), y + 100, pw, ph));
    }
    PlaceDpiControls(static_cast<int>(d + 30));
}

void CViewContentsChild_DP_DPI::PlaceDpiControls(int a) {
    // Painting calls this each time, so the child windows are moved just when the header's
    // position has changed. For a = 188 the boxes land at 188, 225 and 262 and Apply at 321.
    if (a == m_nPlacedY) return;
    m_nPlacedY = a;
    for (int k = 0; k < 3; ++k)
        if (Exists(m_pSizes[k].get())) m_pSizes[k]->MoveWindow(40, a + 37 * k, 17, 17, TRUE);
    if (Exists(m_pApply.get())) m_pApply->MoveWindow(382, a + 133, 100, 29, TRUE);
}

void CViewContentsChild_DP_DPI::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    const int tops[3] = {100, 140, 178};
    // The ids run on from kSmall in choice order, which lets the controller turn an id back into a
    // choice. These positions are provisional, as painting moves the boxes beside their labels.
    for (int k = 0; k < 3; ++k) m_pSizes[k] = MakeOptionBox(this, kSmall + k, RECT{41, y + tops[k], 58, y + tops[k] + 17});
    if (Key(kHighDpi) == 0) m_pSizes[2]->ShowWindow(SW_HIDE);
    const int mode = Key(kMode);
    if (mode == 0 || mode == 1) SetChecked(m_pSizes[mode].get(), true);

    m_pApply = std::make_unique<kit8::CEvoTextButton>();
    m_pApply->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_APPLY"), WS_CHILD | WS_VISIBLE,
                     RECT{361, y + 233, 445, y + 259}, this, kApply);
    m_pApply->SetImages(8205, 8207, 8206, 8204, 8207);
    m_pApply->m_crNormal = m_pApply->m_crPressed = m_pApply->m_crHover = m_pApply->m_crDisabled =
        m_pApply->m_crSelected = RGB(0xFF, 0xFF, 0xFF);
    m_pApply->SetFont(kit8::UiFontFace(), 11, TRUE);
    m_pApply->m_crTextNormal = m_pApply->m_crTextPressed = m_pApply->m_crTextHover = m_pApply->m_crTextDisabled =
        m_pApply->m_crTextSelected = RGB(0xFF, 0xFF, 0xFF);

    CreateHeaderButtons(section);
    // The header buttons must exist before this one can be hidden; the controller has no case for
    // its id.
    m_pDefault->ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_DP_DPI::Controller_ContentsChild_DP_DPI(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set(kGate, 0);
    Set(kMode, kUnknownDpi);
    Set(kSelect, kUnknownDpi);
    Set(kHighDpi, 0);
}

LRESULT Controller_ContentsChild_DP_DPI::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    using Page = CViewContentsChild_DP_DPI;
    switch (message) {
    case WM_INITDIALOG: ReadDpiState(); break;
    case CViewContents_BaseDlg::kShown:
        if (wParam != 0) ReadDpiState();
        break;
    case kit8::kButtonClicked:
        // Relies on the three ids being consecutive: 214 - 213 gives choice 1.
        if (wParam >= Page::kSmall && wParam <= Page::kLarge)
            Choose(hwnd, static_cast<int>(wParam - Page::kSmall));
        else if (wParam == Page::kApply)
            Apply();
        else if (wParam == Page::kHelp)
            ShowHelp(Page::kHelp);
        break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_DP_DPI::ReadDpiState() {
    const int dpi = ReadDisplayDpi();
    // Both keys get the same value, so after a read nothing is pending and Apply returns at once.
    Set(kMode, dpi);
    Set(kSelect, dpi);
    Set(kHighDpi, ReadResult(L"CmdDisplayControl::IsHighDPISupport", 0));
}

void Controller_ContentsChild_DP_DPI::Choose(HWND page, int choice) {
    // The key comes before the invalidation because DrawSection takes the preview from it.
    Set(kSelect, choice);
    static_cast<CViewContentsChild_DP_DPI*>(GetView())->ShowDpiButtons(choice);
    ::InvalidateRect(page, nullptr, FALSE);
    NotifyGated(kGate);
}

void Controller_ContentsChild_DP_DPI::Apply() {
    const int choice = Key(kSelect);
    if (choice == Key(kMode)) return;
    if (ShowWarningPopup(LoadLanguageString(L"S_MSG_DPI_CHANGE"), 2) == IDOK) {
        ApplyDisplayDpi(choice);
        return;
    }
    // On refusal the DPI is read afresh, and the boxes and the pending key go back to it.
    const int dpi = ReadDisplayDpi();
    static_cast<CViewContentsChild_DP_DPI*>(GetView())->ShowDpiButtons(dpi);
    Set(kSelect, dpi);
}

void Controller_ContentsChild_DP_DPI::ApplyDisplayDpi(int choice) {
    // The choice goes first and the user name second; the matching read passes the name alone.
    const ovelapi::NamedCommand set =
        ovelapi::PushWith(L"CmdDisplayControl::SetDisplayDPI", {choice, GetCurrentUserName().GetString()});
    NotifyGated(kGate);
    // Logging off makes sense only once the new DPI was written.
    if (set.Got()) Push(L"CmdSystemEventHander::SystemLogOff");
    Set(kMode, choice);
}
