/*
 * Paints the wallpaper and screen saver sections, holds their controls and starts the screen saver
 * programs. The wallpaper preview is drawn from m_pWallpaper, which LoadWallpaperImage fills, and
 * from the model's colour and type, read at each drawing. Button clicks go to the controller
 * through WindowProc and the resume box through OnResumeClicked. A running preview is the pair
 * m_hPreviewProcess and m_nPreviewId: StartScreenSaverPreview sets both and EndPreviewProcess
 * clears both. The saver draws into m_PreviewWindow, so CreateSection must have made that window
 * before a preview can start.
 */
#include "View_WPDlg.h"

#include "Controller_WPDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/combo_box.h>
#include <widgets/edit_box.h>
#include <widgets/kit.h>
#include <widgets/text_buttons.h>
#include <ovel/unique_handle.h>
#include <ovelui/stretch.h>

#include <commdlg.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kHeaderButtonGround = RGB(235, 240, 242);
constexpr Gdiplus::ARGB kLabelInk = 0xFF393939;
constexpr Gdiplus::ARGB kNameInk = 0xFF5E5E5E;
constexpr Gdiplus::ARGB kResumeInk = 0xFF747474;

constexpr PageViewFrame::Layout kLayout = {
    View_WPDlg::kTemplate, View_WPDlg::kPageId, View_WPDlg::kContentHeight, View_WPDlg::kContentWidth,
    "WP", L"S_COMMON_MENU_SCREEN1", {false, true, PageViewFrame::kNoHideNotice, false}};

// The display-type icons by type: fill, fit, stretch, tile, centre.
constexpr UINT kTypeIconIds[5] = {7356, 7357, 7358, 7359, 7355};
// In the order of kTypeIconIds, since a row of the type box takes its icon and its text from the
// same index. DrawWallpaperPreview numbers the types the same way, from 0 for fill to 4 for
// centre.
constexpr const wchar_t* kTypeTexts[5] = {L"S_SCREEN_WP_MODE1", L"S_SCREEN_WP_MODE2", L"S_SCREEN_WP_MODE3",
                                          L"S_SCREEN_WP_MODE4", L"S_SCREEN_WP_MODE5"};

constexpr wchar_t kImagePatterns[] = L"*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*jfif;*.gif;*.tif;*.tiff;*.png;*.ico";

void DrawLabel(Gdiplus::Graphics& g, const CString& text, int size, bool bold, const Gdiplus::RectF& box,
               Gdiplus::ARGB ink) {
    pagetext::DrawNearText(g, text, size, bold, box, ink);
}

// Gives the image's pixel size as the target, because GDI+ drawing at a bare point would scale by
// the resolution stored in the image. An image that failed to load draws nothing.
void DrawPicture(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y) {
    if (image)
        ovelui::DrawStretched(
            g, image, Gdiplus::Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
}

// The file dialog's filter: description and pattern pairs, NUL-separated.
std::wstring FileFilter() {
    std::wstring filter = LoadLanguageString(L"S_SCREEN_WP_IMAGE").GetString();
    filter += L" (" + std::wstring(kImagePatterns) + L")|" + kImagePatterns + L"|";
    filter += LoadLanguageString(L"S_SCREEN_WP_BITMAP").GetString();
    filter += L" (*.bmp;*.dib)|*.bmp;*.dib|JPEG (*.jpg;*.jpeg;*.jpe;*jfif)|*.jpg;*.jpeg;*.jpe;*jfif|GIF (*.gif)|*.gif|"
              L"TIFF (*.tif;*.tiff)|*.tif;*.tiff|PNG (*.png)|*.png|ICO (*.ico)|*.ico||";
    // The bars stand in for NULs until the text is complete, as a NUL inside a literal would end
    // it when appended. The two bars at the end become the double NUL that closes the list for the
    // file dialog. A bar within a translated text would split its entry.
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    return filter;
}

}  // namespace

BEGIN_MESSAGE_MAP(View_WPDlg, PageViewFrame)
    ON_BN_CLICKED(View_WPDlg::kResumeCheck, &View_WPDlg::OnResumeClicked)
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeWallpaperPageView(Model* pageModel) { return new View_WPDlg(pageModel); }

// Called from this body, Initialize can reach this class's overrides; from the frame's constructor
// virtual calls would stop at the frame.
View_WPDlg::View_WPDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

// The preview process is ended first, while the window it draws into still exists. Then the child
// windows go, and the dialog last, with this class's overrides still in place for the messages its
// destruction sends.
View_WPDlg::~View_WPDlg() {
    EndPreviewProcess();
    for (CWnd* w : std::initializer_list<CWnd*>{m_pHelpButton.get(), m_pBrowseButton.get(), m_pTestButton.get(),
                                                m_pSettingsButton.get(), m_pTypeCombo.get(), m_pSaverCombo.get(),
                                                m_pColourButton.get(), m_pWaitBox.get(), &m_PreviewWindow,
                                                &m_ResumeCheck})
        if (w && w->m_hWnd) w->DestroyWindow();
    m_pHelpButton.reset();
    m_pBrowseButton.reset();
    m_pTestButton.reset();
    m_pSettingsButton.reset();
    m_pTypeCombo.reset();
    m_pSaverCombo.reset();
    m_pColourButton.reset();
    m_pWaitBox.reset();
    m_pWallpaper.reset();
    if (m_hWnd) DestroyWindow();
}

Controller* View_WPDlg::CreateController() { return new Controller_WPDlg(this); }

// Without a model the result is 0, which callers can't tell from a stored 0: for the wallpaper
// type that is fill, for the edition flag it is the ordinary title.
int View_WPDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

// Covers the four text buttons. The colour button is a CEvoButton, so its id gives null here, as
// does a button that isn't made yet.
CEvoTextButton* View_WPDlg::Button(UINT id) const noexcept {
    switch (id) {
        case kBrowseButton: return m_pBrowseButton.get();
        case kTestButton: return m_pTestButton.get();
        case kSettingsButton: return m_pSettingsButton.get();
        case kHelpButton: return m_pHelpButton.get();
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- set-up

void View_WPDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, kResumeCheck, m_ResumeCheck); }

BOOL View_WPDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    m_pWallpaperIcon = LoadPngImage(7360);
    m_pSaverIcon = LoadPngImage(7354);
    m_pMonitor = LoadPngImage(7353);
    m_pFieldLeft = LoadPngImage(7262);
    m_pFieldMiddle = LoadPngImage(7261);
    m_pFieldRight = LoadPngImage(7263);
    // The size of m_TypeIcons sets the count here and in the type box, so kTypeIconIds and
    // kTypeTexts need an entry for each of its slots.
    for (size_t i = 0; i < m_TypeIcons.size(); ++i) m_TypeIcons[i] = LoadPngImage(kTypeIconIds[i]);
    if (!m_pHelpButton) {
        auto* help = new CEvoTextButton;
        // Handed to the slot before Create, so the button has an owner through all the steps that
        // follow.
        m_pHelpButton.reset(help);
        help->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
        help->SetImages(7218, 7220, 7219, 7217, 0);
        help->m_crNormal = help->m_crPressed = help->m_crHover = help->m_crDisabled = help->m_crSelected =
            kHeaderButtonGround;
        if (help->m_hWnd) help->Invalidate();
        help->ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void View_WPDlg::LayoutPageControls(int cx, int) {
    if (!m_pHelpButton || !m_pHelpButton->m_hWnd) return;
    // Sideways, the button scrolls with a page wider than the window and otherwise keeps 40 from
    // the right edge: at a width of 600 it stands at 560. Both forms meet at 446 for a width of
    // 486.
    m_pHelpButton->MoveWindow(cx < m_nHContentsSize ? 446 - m_nHPos : cx - 40, 7 - m_nVPos, 28, 29, TRUE);
    m_pHelpButton->ShowWindow(SW_SHOW);
}

void View_WPDlg::UpdateLayout() {
    PageViewFrame::UpdateLayout();
    // The whole page is repainted after a layout, with its background erased. Without a window
    // there is nothing to invalidate.
    if (m_hWnd) InvalidateRect(nullptr, TRUE);
}

void View_WPDlg::RenderBackground(int cx, int cy) {
    // Chosen at each render and ahead of the frame's part, so the title follows the edition flag
    // even if the model gets it after the page was built. kLayout supplies just the starting
    // value.
    m_TitleKey = Key("XP_START_EDITION") != 0 ? L"S_COMMON_MENU_SCREEN2" : L"S_COMMON_MENU_SCREEN1";
    PageViewFrame::RenderBackground(cx, cy);
}

// Makes the button once and returns the existing one on later calls, without moving it or changing
// its caption. `rect` is in the page's client coordinates and `captionBox` in the button's own:
// the browse caption starts 25 from the button's left edge.
CEvoTextButton* View_WPDlg::MakeCaptionButton(std::unique_ptr<CEvoTextButton>& slot, UINT id, const RECT& rect,
                                              const wchar_t* caption, const std::array<UINT, 4>& bitmaps,
                                              const Gdiplus::RectF& captionBox) {
    if (slot) return slot.get();
    auto button = std::make_unique<CEvoTextButton>();
    button->Create(nullptr, LoadLanguageString(caption), WS_CHILD | WS_VISIBLE, CRect(rect), this, id);
    button->SetBitmapImages(bitmaps[0], bitmaps[1], bitmaps[2], bitmaps[3], 0);
    button->m_nImageLayout = 1;
    button->m_nTextPlacement = CEvoTextButton::kInRectangle;
    button->m_rcText = captionBox;
    button->m_nAlignment = Gdiplus::StringAlignmentCenter;
    button->SetFont(L"Segoe UI", m_nDescriptionFontSize + 1, TRUE);
    button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextSelected =
        RGB(255, 255, 255);
    button->m_crTextDisabled = RGB(250, 250, 250);
    button->ShowWindow(SW_SHOW);
    slot = std::move(button);
    return slot.get();
}

// All the states get the same colour, so the button shows the chosen background colour whether it
// is hovered, pressed or disabled. A call before the button exists is lost, which is why
// CreateSection sets the colour again from the model.
void View_WPDlg::SetColourButtonColour(COLORREF colour) {
    CEvoButton* b = m_pColourButton.get();
    if (!b) return;
    b->m_crNormal = b->m_crPressed = b->m_crHover = b->m_crDisabled = b->m_crSelected = colour;
    if (b->m_hWnd) b->Invalidate();
}

// Can run again for a section: each control is made only if its slot or window is empty, and the
// resume box, which comes from the template, is simply placed anew.
void View_WPDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    if (s.id == kWallpaperSection) {
        MakeCaptionButton(m_pBrowseButton, kBrowseButton, RECT{202, y + 142, 316, y + 173}, L"S_SCREEN_WP_SEARCH",
                          {7362, 7364, 7363, 0}, Gdiplus::RectF(25, 0, 85, 26));
        if (!m_pTypeCombo) {
            auto combo = std::make_unique<CEvoComboBox>();
            combo->Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, CRect(202, y + 211, 450, y + 263), this,
                          kTypeCombo);
            combo->SetImages(7366, 7365, 7367);
            combo->InsertColumn(CEvoListCtrl::kPicture, 80);
            combo->InsertColumn(CEvoListCtrl::kText, 150);
            // One row per type in index order, the icon in column 0 and the text in column 1.
            for (size_t i = 0; i < m_TypeIcons.size(); ++i) {
                const int row = combo->AddItem();
                CEvoListCtrl::Cell picture;
                picture.picture = CellPicture(&m_TypeIcons[i]);
                combo->SetItemText(row, 0, picture);
                CEvoListCtrl::Cell text;
                text.text = LoadLanguageString(kTypeTexts[i]).GetString();
                combo->SetItemText(row, 1, text);
            }
            m_pTypeCombo = std::move(combo);
        }
        if (!m_pColourButton) {
            auto colour = std::make_unique<CEvoButton>();
            colour->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(374, y + 288, 408, y + 322), this, kColourButton);
            colour->SetImages(7376, 7378, 7377, 7375, 0);
            m_pColourButton = std::move(colour);
            // Must follow the move into m_pColourButton, since SetColourButtonColour works on the
            // member and would find it empty before.
            SetColourButtonColour(
                ParseRgbString(GetModel()->GetStringW("WALLPAPER_BACKGROUND_COLOR").c_str()));
        }
        return;
    }
    if (s.id != kScreenSaverSection) return;
    MakeCaptionButton(m_pTestButton, kTestButton, RECT{201, y + 140, 315, y + 171}, L"S_SCREEN_SS_PREVIEW",
                      {7369, 7371, 7370, 7368}, Gdiplus::RectF(0, 0, 114, 30));
    MakeCaptionButton(m_pSettingsButton, kSettingsButton, RECT{321, y + 140, 414, y + 171}, L"S_SCREEN_SS_SETTING",
                      {7372, 7374, 7373, 7361}, Gdiplus::RectF(0, 0, 94, 30));
    if (!m_pSaverCombo) {
        auto combo = std::make_unique<CEvoComboBox>();
        combo->Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, CRect(202, y + 108, 450, y + 132), this, kSaverCombo);
        combo->SetImages(7262, 7261, 7263);
        // Column 0 is a strip 5 wide that stays empty; the names go into column 1, where
        // AddScreenSaverName writes them.
        combo->InsertColumn(0, 5);
        combo->InsertColumn(CEvoListCtrl::kText, 230);
        m_pSaverCombo = std::move(combo);
        // Added as soon as the box exists, so the entry for no screen saver comes before the names
        // the controller adds. The box must be in m_pSaverCombo by now, or the call would do
        // nothing.
        AddScreenSaverName(LoadLanguageString(L"S_SCREEN_SS_NONE").GetString());
    }
    if (!m_PreviewWindow.m_hWnd)
        m_PreviewWindow.Create(nullptr, L"PreViewWnd", WS_CHILD | WS_VISIBLE | WS_BORDER,
                               CRect(42, y + 115, 177, y + 191), this, kPreviewWindow);
    if (!m_pWaitBox) {
        auto box = std::make_unique<CArBtnEditBox>();
        box->Create(nullptr, L"Edit Box", WS_CHILD | WS_VISIBLE, CRect(295, y + 188, 452, y + 212), this, kWaitBox);
        // The number can't be typed, since a disabled edit takes no input; it changes through the
        // box's buttons or SetWaitMinutes.
        if (box->m_Edit.m_hWnd) box->m_Edit.EnableWindow(FALSE);
        m_pWaitBox = std::move(box);
    }
    if (m_ResumeCheck.m_hWnd) {
        m_ResumeCheck.MoveWindow(202, y + 233, 20, 20, TRUE);
        m_ResumeCheck.SetImageIds(7168, 7169, 7170, 7168, 7171, 7172);
        m_ResumeCheck.ShowWindow(SW_SHOW);
    }
}

// ---------------------------------------------------------------- drawing

void View_WPDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    const int f = m_nDescriptionFontSize + 1;
    if (s.id == kWallpaperSection) {
        DrawPageText(dc, m_pWallpaperIcon.get(), LoadLanguageString(L"S_SCREEN_WP"),
                     LoadLanguageString(L"S_SCREEN_WP_DESC"), 10, y, width - 10, y + kWallpaperHeight);
        Gdiplus::Graphics g(dc->GetSafeHdc());
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        // The monitor goes down first and the wallpaper preview is painted over it, so this order
        // must stay.
        DrawPicture(g, m_pMonitor.get(), 35, y + 108);
        // kPreviewRect is relative to the section's top; only its vertical edges need the
        // section's position.
        const RECT preview = {kPreviewRect.left, y + kPreviewRect.top, kPreviewRect.right, y + kPreviewRect.bottom};
        DrawWallpaperPreview(g, preview);
        DrawLabel(g, LoadLanguageString(L"S_SCREEN_WP_IMAGE_NAME"), f, true, pagetext::Box(202, y + 85, 248, 20),
                  kLabelInk);
        DrawLabel(g, LoadLanguageString(L"S_SCREEN_WP_LOCATION"), f, true, pagetext::Box(202, y + 189, 248, 20),
                  kLabelInk);
        DrawLabel(g, LoadLanguageString(L"S_SCREEN_WP_COLOR"), f, true, pagetext::Box(202, y + 292, 248, 20),
                  kLabelInk);
        // For the field's stretched parts: smoothing would blur the joints between the three
        // images.
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        DrawThreePartImage(g, m_pFieldLeft.get(), m_pFieldMiddle.get(), m_pFieldRight.get(), 202, y + 108, 450);
        // Painted after the field, which would cover it otherwise. When LoadWallpaperImage found
        // no picture, this key holds the translated text saying so.
        DrawLabel(g, CString(GetModel()->GetStringW("WALLPAPER_FILENAME").c_str()), f, false,
                  pagetext::Box(207, y + 110, 248, 24), kNameInk);
        return;
    }
    if (s.id != kScreenSaverSection) return;
    DrawPageText(dc, m_pSaverIcon.get(), LoadLanguageString(L"S_SCREEN_SS"), LoadLanguageString(L"S_SCREEN_SS_DESC"),
                 10, y, width - 10, y + kScreenSaverHeight);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    // Nothing is painted on this monitor: m_PreviewWindow lies over it and the running saver fills
    // that window.
    DrawPicture(g, m_pMonitor.get(), 35, y + 108);
    DrawLabel(g, LoadLanguageString(L"S_SCREEN_SS"), f, true, pagetext::Box(201, y + 85, 248, 20), kLabelInk);
    DrawLabel(g, LoadLanguageString(L"S_SCREEN_SS_WAIT"), f, true, pagetext::Box(201, y + 189, 248, 20), kLabelInk);
    DrawLabel(g, LoadLanguageString(L"S_SCREEN_SS_RESUME"), f, true, pagetext::Box(231, y + 234, 228, 50),
              kResumeInk);
}

// Paints the wallpaper as it would lie on the primary screen, scaled down to `area`. Without a
// loaded picture it paints nothing, not even the background colour. The clip is set on the
// caller's Graphics, so each way out after Save has to call Restore, or the labels drawn next
// would be cut off.
void View_WPDlg::DrawWallpaperPreview(Gdiplus::Graphics& g, const RECT& area) {
    if (!m_pWallpaper) return;
    const int l = area.left, t = area.top, pw = area.right - area.left, ph = area.bottom - area.top;
    const Gdiplus::GraphicsState state = g.Save();
    // Leaves the first column and the first row of the area untouched and cuts off what fill, tile
    // and centre draw beyond it.
    g.SetClip(Gdiplus::Rect(l + 1, t + 1, pw - 1, ph - 1));
    const COLORREF c = ParseRgbString(GetModel()->GetStringW("WALLPAPER_BACKGROUND_COLOR").c_str());
    Gdiplus::SolidBrush ground{Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c))};
    // The ground shows wherever the picture leaves room, as with fit or a small centred image, and
    // through transparent pixels.
    g.FillRectangle(&ground, l, t, pw, ph);
    // At least 1, as both sizes are divisors below.
    const int sw = std::max(1, ::GetSystemMetrics(SM_CXSCREEN)), sh = std::max(1, ::GetSystemMetrics(SM_CYSCREEN));
    const int iw = static_cast<int>(m_pWallpaper->GetWidth()), ih = static_cast<int>(m_pWallpaper->GetHeight());
    if (iw <= 0 || ih <= 0) {
        g.Restore(state);
        return;
    }
    // At preview scale; at least a pixel, so that tiling moves on and fill
    // and fit never divide by zero.
    const int sW = std::max(1, iw * pw / sw), sH = std::max(1, ih * ph / sh);
    Gdiplus::Image* picture = m_pWallpaper.get();
    const auto draw = [&](int x, int y, int w, int h) { ovelui::DrawStretched(g, picture, Gdiplus::Rect(x, y, w, h)); };
    // Compared in whole hundredths, so nearly equal shapes count as the same: 1920 by 1080 and
    // 1366 by 768 both give 177. Such a picture covers the area exactly instead of leaving a thin
    // border through rounding.
    const bool sameAspect = sw * 100 / sh == iw * 100 / ih;
    const int type = Key("WALLPAPER_TYPE");
    switch (type) {
        case 0:
        case 1: {
            if (sameAspect) {
                draw(l, t, pw, ph);
                break;
            }
            const double rW = static_cast<double>(pw) / sW, rH = static_cast<double>(ph) / sH;
            // Fill follows the larger ratio and overlaps the area, fit the smaller and stays
            // within it. Take a 160 by 90 area for a 1920 by 1080 screen and a 960 by 1080 image:
            // scaled it is 80 by 90, so rW is 2 and rH is 1. Fill draws 160 by 180 from 45 above
            // the area; fit draws 80 by 90, set in by 40.
            const bool widthFirst = type == 0 ? rH <= rW : rH >= rW;
            if (widthFirst) {
                const int nh = static_cast<int>(sH * rW);
                draw(l, t + (ph - nh) / 2, pw, nh);
            } else {
                const int nw = static_cast<int>(sW * rH);
                draw(l + (pw - nw) / 2, t, nw, ph);
            }
            break;
        }
        case 2: draw(l, t, pw, ph); break;
        case 3:
            // Tiles start at the top left corner; those reaching past the right or bottom edge are
            // cut by the clip.
            for (int x = l; x < l + pw; x += sW)
                for (int y = t; y < t + ph; y += sH) draw(x, y, sW, sH);
            break;
        // A picture larger than the area gets negative offsets, so its middle part shows.
        case 4: draw(l + (pw - sW) / 2, t + (ph - sH) / 2, sW, sH); break;
        default: break;
    }
    g.Restore(state);
}

// ---------------------------------------------------------------- operations

void View_WPDlg::OnModelUpdate(Subject*) {
    if (!m_ResumeCheck.m_hWnd) return;
    const int secure = Key("SCREENSAVER_SECURE");
    // Any value but 0 and 1 leaves the box as it is.
    if (secure != 0 && secure != 1) return;
    // The drawn state and the button's check are separate and must agree: OnResumeClicked reads
    // the check back.
    m_ResumeCheck.m_nState = secure == 1 ? CCheckButton::kChecked : CCheckButton::kUnchecked;
    m_ResumeCheck.SetCheck(secure == 1 ? BST_CHECKED : BST_UNCHECKED);
    m_ResumeCheck.Invalidate(FALSE);
}

// Replaces the preview's picture. An empty path, an unreadable file or an image without width
// leaves no picture and puts the "no file" text in the model's file name. It doesn't repaint; the
// new picture shows at the next drawing.
void View_WPDlg::LoadWallpaperImage(const std::wstring& path) {
    // Freed before the new file is opened, because a GDI+ image keeps its file locked as long as
    // it lives.
    m_pWallpaper.reset();
    if (!path.empty()) {
        auto image = std::make_unique<Gdiplus::Image>(path.c_str());
        // The constructor reports no failure itself; the status has to be asked for.
        if (image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0) m_pWallpaper = std::move(image);
    }
    if (!m_pWallpaper) GetModel()->SetStringW("WALLPAPER_FILENAME", LoadLanguageString(L"S_SCREEN_WP_NOFILE"));
}

// Lets the user pick an image, starting in the folder of the current one. The model holds paths
// with forward slashes, which the dialog's start folder doesn't take, so they are turned on the
// way in and back on the way out. Cancelling returns an empty string.
std::wstring View_WPDlg::BrowseWallpaperFile() {
    std::wstring folder = GetModel()->GetStringW("WALLPAPER_FILEFULLNAME");
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    const size_t slash = folder.rfind(L'\\');
    // Keeps the path up to its last backslash: "C:\Pictures\a.jpg" gives "C:\Pictures\". A name
    // without a folder gives an empty string, and the dialog then picks the start folder itself.
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    const std::wstring filter = FileFilter();
    // Room for 1040 characters. The buffer must start with a NUL, or the dialog would take its
    // content as the preset file name.
    std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // The module reads its files relative to the current folder: keep it.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    if (!::GetOpenFileNameW(&ofn)) return {};
    std::wstring chosen = file.data();
    std::replace(chosen.begin(), chosen.end(), L'\\', L'/');
    return chosen;
}

// Returns the picked colour, or `initial` when the dialog is cancelled. The button is recoloured
// at once, but the model isn't touched, so storing the result is up to the caller.
COLORREF View_WPDlg::PickBackgroundColor(COLORREF initial) {
    // Static because the dialog writes the user's custom colours back here; they last until the
    // program ends.
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = nullptr;
    cc.rgbResult = initial;
    cc.lpCustColors = custom;
    // CC_RGBINIT makes the dialog start from rgbResult; without it `initial` would be ignored.
    cc.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!::ChooseColorW(&cc)) return initial;
    SetColourButtonColour(cc.rgbResult);
    return cc.rgbResult;
}

void View_WPDlg::AddScreenSaverName(const std::wstring& name) {
    if (!m_pSaverCombo) return;
    const int row = m_pSaverCombo->AddItem();
    CEvoListCtrl::Cell cell;
    cell.text = name;
    m_pSaverCombo->SetItemText(row, 1, cell);
}

std::wstring View_WPDlg::GetSelectedScreenSaverName() const {
    return m_pSaverCombo ? m_pSaverCombo->GetSelectedText() : std::wstring();
}

// Reads the number from the edit's text. The result is 0 when the box has no window, and also when
// the text isn't a number, since GetDlgItemInt isn't asked to report failure.
int View_WPDlg::WaitMinutes() const {
    if (!m_pWaitBox || !m_pWaitBox->m_hWnd) return 0;
    return static_cast<int>(::GetDlgItemInt(m_pWaitBox->m_hWnd, kWaitEdit, nullptr, TRUE));
}

void View_WPDlg::SetWaitMinutes(int minutes) {
    if (!m_pWaitBox) return;
    // The box keeps its number apart from the text that WaitMinutes reads, so both are set. No
    // range is checked here.
    m_pWaitBox->m_nValue = minutes;
    if (m_pWaitBox->m_hWnd) ::SetDlgItemInt(m_pWaitBox->m_hWnd, kWaitEdit, static_cast<UINT>(minutes), TRUE);
}

// Starts a program without waiting for it. A caller that passes `started` owns the process handle
// in it and must close it; on failure the structure is all zero, so a null hProcess is the sign.
// With a null `started` the handle is closed here and the program runs on alone.
void View_WPDlg::StartProgram(const std::wstring& path, const std::wstring& switches, PROCESS_INFORMATION* started) {
    // The path names the program; the command line starts with it quoted.
    std::wstring commandLine = L"\"" + path + L"\" " + switches;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        if (started) *started = PROCESS_INFORMATION{};
        return;
    }
    // The exchange also empties the field in `pi`, so the copy handed to the caller holds no
    // thread handle that is closed at the end of this method.
    const ovel::UniqueHandle thread(std::exchange(pi.hThread, nullptr));  // never waited on
    ovel::UniqueHandle process(pi.hProcess);
    if (started) {
        *started = pi;
        // Given up once the copy is made, or the handle would be closed here while the caller
        // still uses it.
        process.release();
    }
}

// Runs the saver inside m_PreviewWindow and returns its process id, or 0 if there is no window or
// the start failed. The previous preview is ended first, even when the new one then fails, so two
// savers never draw into the same window.
int View_WPDlg::StartScreenSaverPreview(const std::wstring& path) {
    EndPreviewProcess();
    if (!m_PreviewWindow.m_hWnd) return 0;
    const std::wstring window = std::to_wstring(reinterpret_cast<UINT_PTR>(m_PreviewWindow.m_hWnd));
    PROCESS_INFORMATION pi = {};
    // A screen saver takes the parent window for /p as a decimal number: a handle of 0x1A2B is
    // passed as "/p 6699".
    StartProgram(path, L"/p " + window, &pi);
    if (!pi.hProcess) return 0;
    m_hPreviewProcess.reset(pi.hProcess);
    m_nPreviewId = static_cast<int>(pi.dwProcessId);
    return m_nPreviewId;
}

// Takes the id that StartScreenSaverPreview returned. Zero and negative ids mean no preview, and
// an id other than the current one has no effect.
void View_WPDlg::StopScreenSaverPreview(int processId) {
    // Only the process this page started: an id alone may name another
    // program by now.
    if (processId <= 0 || processId != m_nPreviewId) return;
    EndPreviewProcess();
}

void View_WPDlg::EndPreviewProcess() {
    if (m_hPreviewProcess.get()) {
        // A wait of 0 just asks for the state: WAIT_TIMEOUT means the saver is still running. One
        // that has ended by itself only needs its handle closed.
        if (::WaitForSingleObject(m_hPreviewProcess.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_hPreviewProcess.get(), 0);
            ::OutputDebugStringW(L"TerminateProcess\r\n");
        }
        m_hPreviewProcess.reset();
    }
    // Cleared together with the handle. While the handle was open Windows could not give the id to
    // another process; from now on it can.
    m_nPreviewId = 0;
}

// /s runs the saver full screen. Its handle isn't kept, so EndPreviewProcess never ends it.
void View_WPDlg::RunScreenSaver(const std::wstring& path) { StartProgram(path, L"/s", nullptr); }

// /c opens the saver's own settings dialog, which also runs independently of this page.
void View_WPDlg::ConfigureScreenSaver(const std::wstring& path) { StartProgram(path, L"/c", nullptr); }

// ---------------------------------------------------------------- input

void View_WPDlg::AfterHidden() {
    // Hiding a page that is already inactive does nothing, so the preview is stopped once per
    // showing.
    if (!m_bActive) return;
    const int running = Key("SCREENSAVER_RUNNING_PID");
    // The id comes from the model and may be out of date; StopScreenSaverPreview compares it with
    // the process this page started.
    if (running > 0) StopScreenSaverPreview(running);
    m_bActive = false;
}

void View_WPDlg::OnResumeClicked() {
    SendToController(kResumeChanged, m_ResumeCheck.GetCheck() == BST_CHECKED ? 1 : 0, 0);
}

// Passes button clicks to the controller with the button's id in wParam and returns its answer.
// For the two wait buttons lParam is replaced by the new time in seconds: 5 minutes in the box go
// out as 300. Other messages go to the frame.
LRESULT View_WPDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == widgets::kButtonClicked) {
        // The box has changed its number already: pass the new time on.
        if (wParam == kWaitUp || wParam == kWaitDown) lParam = static_cast<LPARAM>(WaitMinutes()) * 60;
        return SendToController(kButtonClick, wParam, lParam);
    }
    return PageViewFrame::WindowProc(message, wParam, lParam);
}
