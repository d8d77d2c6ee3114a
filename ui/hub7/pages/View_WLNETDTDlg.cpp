/*
 * Builds and draws the two cut-down wireless pages, each with one section: the mobile hotspot or
 * the 3G modem. Both constructors hand PageViewFrame a layout and call Initialize(); OnInitDialog
 * makes the help button and loads the images before WM_INITDIALOG goes to the controller.
 * CreateSection and DrawSection act on the page's own section id and ignore others, leaving
 * controls and switch labels to the shared wireless helpers. The unique_ptr members own the
 * controls, whose windows have to go before their objects.
 */
#include "View_WLNETDTDlg.h"

#include "Controller_WLNETDTDlg.h"
#include "View_WLNETDlg.h"
#include "hub_utils.h"

#include <widgets/switches.h>
#include <widgets/text_buttons.h>

#include <initializer_list>

namespace {

// Both pages ask for their initialisation at a showing until it is done,
// then report only their showings.
constexpr PageViewFrame::Activation kActivation = {false, false, PageViewFrame::kNoHideNotice, true};

// Page id, content size, name and title match those of the full wireless page; the template and
// the activation differ.
constexpr PageViewFrame::Layout kDesktopLayout = {
    View_WLNETDTDlg::kTemplate, View_WLNETDlg::kPageId, View_WLNETDlg::kContentHeight, View_WLNETDlg::kContentWidth,
    "WLNET", L"S_COMMON_MENU_WIRELESS", kActivation};
constexpr PageViewFrame::Layout kModemLayout = {
    View_WLNETWWANOnlyDlg::kTemplate, View_WLNETDlg::kPageId, View_WLNETDlg::kContentHeight,
    View_WLNETDlg::kContentWidth, "WLNET", L"S_COMMON_MENU_WIRELESS", kActivation};

// Destroys the windows but not the objects, which the callers' unique_ptrs free afterwards. Null
// pointers are skipped because a section that was never created leaves its slots empty.
void DestroyOwned(std::initializer_list<CWnd*> windows) {
    for (CWnd* w : windows)
        if (w && w->m_hWnd) w->DestroyWindow();
}

// The header box keeps 10 pixels clear on both sides: a section at y 0, 200 high and 486 wide,
// gets the corners (10, 0) and (476, 200).
void DrawHeader(CViewContents_BaseDlg& page, CDC* dc, Gdiplus::Image* icon, const wchar_t* title,
                const wchar_t* description, SectionEntry s, int width) {
    page.DrawPageText(dc, icon, LoadLanguageString(title), LoadLanguageString(description), 10, s.y, width - 10,
                      s.y + s.height);
}

}  // namespace

CViewContents_BaseDlg* MakeDesktopWirelessPageView(Model* pageModel) { return new View_WLNETDTDlg(pageModel); }
CViewContents_BaseDlg* MakeModemOnlyPageView(Model* pageModel) { return new View_WLNETWWANOnlyDlg(pageModel); }

// ---------------------------------------------------------------- desktop

View_WLNETDTDlg::View_WLNETDTDlg(Model* pageModel) : PageViewFrame(pageModel, kDesktopLayout) { Initialize(); }

View_WLNETDTDlg::~View_WLNETDTDlg() {
    // Windows first, objects second: a CWnd deleted with a live window has to destroy it from the
    // base destructor, when the control's own overrides no longer apply.
    DestroyOwned({m_pHotspotSwitch.get(), m_pHotspotSettings.get(), m_pHelpButton.get()});
    m_pHotspotSwitch.reset();
    m_pHotspotSettings.reset();
    m_pHelpButton.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* View_WLNETDTDlg::CreateController() { return new Controller_WLNETDTDlg(this); }

BOOL View_WLNETDTDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    wireless::CreateHelpButton(this, m_pHelpButton);
    m_pHotspotIcon = LoadPngImage(7539);
    m_pFrameLeft = LoadPngImage(7201);
    m_pFrameMiddle = LoadPngImage(7200);
    m_pFrameRight = LoadPngImage(7203);
    // Sent last, so that the controller's handler finds the help button and images in place.
    SendToController(WM_INITDIALOG, 0, 0);
    return TRUE;
}

void View_WLNETDTDlg::LayoutPageControls(int cx, int) {
    // A layout pass before initialisation does nothing, and the button keeps its creation
    // rectangle.
    if (Initialised() == 0) return;
    wireless::PlaceHelpButton(m_pHelpButton.get(), cx, m_nHPos, m_nVPos, m_nHContentsSize);
}

int View_WLNETDTDlg::ShowHotspotPopup(const std::wstring& name, const std::wstring& key, int status) {
    return wireless::RunHotspotPopup(GetModel(), name, key, status);
}

void View_WLNETDTDlg::CreateSection(SectionEntry s) {
    if (s.id != kHotspotSection) return;
    // Both helpers return a control already in its slot, so a second call for this section neither
    // duplicates nor moves anything.
    wireless::CreateSwitch(this, m_pHotspotSwitch, View_WLNETDlg::kHotspotSwitch, L"SlideMobileAP", s.y);
    wireless::CreateHotspotSettingsButton(this, m_pHotspotSettings, s.y, m_nDescriptionFontSize);
}

void View_WLNETDTDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    if (s.id != kHotspotSection) return;
    DrawHeader(*this, dc, m_pHotspotIcon.get(), L"S_WIRELESS_MOBILEAP", L"S_WIRELESS_MOBILEAP_DESC", s, width);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    // Nearest-neighbour sampling with the half-pixel offset keeps the stretched frame pieces from
    // blurring at their edges.
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    wireless::DrawSwitchLabels(g, s.y, m_nDescriptionFontSize);
    // The frame starts 44 pixels above the section's bottom: with y 100 and height 220, at 276.
    DrawThreePartImage(g, m_pFrameLeft.get(), m_pFrameMiddle.get(), m_pFrameRight.get(), 15, s.y + s.height - 44,
                       width - 15);
}

// ---------------------------------------------------------------- 3G only

View_WLNETWWANOnlyDlg::View_WLNETWWANOnlyDlg(Model* pageModel) : PageViewFrame(pageModel, kModemLayout) {
    Initialize();
}

View_WLNETWWANOnlyDlg::~View_WLNETWWANOnlyDlg() {
    DestroyOwned({m_pModemSwitch.get(), m_pHelpButton.get()});
    m_pModemSwitch.reset();
    m_pHelpButton.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* View_WLNETWWANOnlyDlg::CreateController() { return new Controller_WLNETWWANOnlyDlg(this); }

BOOL View_WLNETWWANOnlyDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    wireless::CreateHelpButton(this, m_pHelpButton);
    m_pModemIcon = LoadPngImage(7538);
    SendToController(WM_INITDIALOG, 0, 0);
    return TRUE;
}

void View_WLNETWWANOnlyDlg::LayoutPageControls(int cx, int) {
    if (Initialised() == 0) return;
    wireless::PlaceHelpButton(m_pHelpButton.get(), cx, m_nHPos, m_nVPos, m_nHContentsSize);
}

void View_WLNETWWANOnlyDlg::CreateSection(SectionEntry s) {
    if (s.id != kModemSection) return;
    wireless::CreateSwitch(this, m_pModemSwitch, View_WLNETDlg::kModemSwitch, L"SlideSilent", s.y);
}

void View_WLNETWWANOnlyDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    if (s.id != kModemSection) return;
    DrawHeader(*this, dc, m_pModemIcon.get(), L"S_WIRELESS_WWAN", L"S_WIRELESS_WWAN_DESC", s, width);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    // Only the labels go through this Graphics, so the pixel offset used for the hotspot frame is
    // not needed.
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    wireless::DrawSwitchLabels(g, s.y, m_nDescriptionFontSize);
}
