/*
 * Builds the settings window's popups: a base dialog that paints its own frame and scrolls
 * embedded content, a confirm dialog on top of it, a dimming layer and an animated wait popup
 * drawn as layered windows, and the scope that runs modal popups and message boxes. Code here
 * looks the settings window up through CurrentSettingsDlg at each use, because it may be gone once
 * a modal loop ends. ModalPopupScope counts a modal run on that window and registers what is
 * running, and a pending close keeps a new popup from starting. ShowWarningPopup goes through the
 * whole chain: scope, confirm dialog, Run.
 */
#include "Popups.h"

#include "SettingsHub2Dlg.h"
#include "ViewContentsBaseDlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovel/unique_handle.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <cwchar>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Null both when there is no settings window and when it has no window handle, so callers need one
// test only.
HWND MainWindow() {
    SettingsHub2Dlg* dialog = CurrentSettingsDlg();
    return dialog ? dialog->GetSafeHwnd() : nullptr;
}

void ShowMainWindowShadow(bool show) {
    if (SettingsHub2Dlg* dialog = CurrentSettingsDlg()) dialog->ShowBackgroundShadow(show);
}

// A 32-bit top-down section of w x h, selected into a memory DC of the
// screen's, and handed to UpdateLayeredWindow at the window's place.
class LayerBitmap {
public:
    // Width and height must be positive, which the callers check first. If the section cannot be
    // created, ok() is false and nothing gets selected.
    LayerBitmap(int w, int h) : w_(w), h_(h) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        // The sign sets the row order: -200 stores row 0 first, 200 would store the bottom row
        // first.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        {
            // The screen DC serves only as the model for the memory DC, so its scope ends before
            // the section is made.
            const ovel::WindowDc screen(nullptr);
            dc_.reset(::CreateCompatibleDC(screen.get()));
        }
        void* bits = nullptr;
        bitmap_.reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        // The DC's former bitmap is kept to be put back later, as a bitmap should not be deleted
        // while it is selected into a DC.
        if (bitmap_) old_ = ::SelectObject(dc_.get(), bitmap_.get());
    }
    // Deselected here; the bitmap and then the DC go with the members.
    ~LayerBitmap() {
        if (old_) ::SelectObject(dc_.get(), old_);
    }
    LayerBitmap(const LayerBitmap&) = delete;
    LayerBitmap& operator=(const LayerBitmap&) = delete;

    [[nodiscard]] bool ok() const noexcept { return bitmap_.valid(); }
    [[nodiscard]] HDC dc() const noexcept { return dc_.get(); }
    void Apply(HWND hwnd, const RECT& at) const {
        POINT to = {at.left, at.top}, from = {0, 0};
        SIZE size = {w_, h_};
        // A constant alpha of 255 leaves transparency entirely to the bitmap's own alpha channel,
        // whose colours are expected to be premultiplied.
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::UpdateLayeredWindow(hwnd, nullptr, &to, &size, dc_.get(), &from, 0, &blend, ULW_ALPHA);
    }

private:
    int w_, h_;
    // Keep this declared before bitmap_: members are destroyed in reverse order, and the bitmap
    // has to go first.
    ovel::UniqueMemoryDc dc_;
    ovel::UniqueBitmap bitmap_;
    HGDIOBJ old_ = nullptr;
};

// UpdateLayeredWindow needs this style on its target, so both layered popups call this before
// their first layer. It changes nothing if the style is already set.
void AddLayered(HWND hwnd) {
    const LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    if (!(ex & WS_EX_LAYERED)) ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
}

// A COLORREF orders its channels differently from a GDI+ ARGB value and carries no opacity, hence
// the rebuild channel by channel.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// ---------------------------------------------------------------- embedded content

BEGIN_MESSAGE_MAP(CChildWnd_BaseDlg, kit8::CEvoScrollBkDCBaseDlg)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CChildWnd_BaseDlg::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    PaintBuffered(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

CWnd* CChildWnd_BaseDlg::GetOwnerDialog() { return m_hWnd ? GetParent() : nullptr; }

// The content is a dialog itself, so the standard handler would end the content alone. The request
// goes to the parent instead, and only if that is a CDialog; otherwise nothing happens.
void CChildWnd_BaseDlg::OnOK() {
    if (auto* owner = dynamic_cast<CDialog*>(GetOwnerDialog())) owner->OnOK();
}

void CChildWnd_BaseDlg::OnCancel() {
    if (auto* owner = dynamic_cast<CDialog*>(GetOwnerDialog())) owner->OnCancel();
}

BOOL CChildWnd_ConfirmDlg::OnInitDialog() {
    CChildWnd_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    ApplyRightToLeftLayout(m_hWnd);
    return TRUE;
}

// Icon and message are centred vertically in m_nContentHeight, not in h. The message is measured
// in a box narrower by kTextLeft and then drawn in a box of the measured size, so the centred
// alignment works within the text block only.
void CChildWnd_ConfirmDlg::DrawBackground(CDC* dc, int w, int h) {
    const RECT all = {0, 0, w, h};
    ::FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    Gdiplus::Font font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 12.0f, Gdiplus::FontStyleRegular);
    Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF222222));
    const Gdiplus::RectF box(0, 0, static_cast<Gdiplus::REAL>(w - kTextLeft), static_cast<Gdiplus::REAL>(h));
    // Stays zero for an empty message, which still gives the icon a place: with a content height
    // of 100, y is 50 and the icon starts at 48.
    Gdiplus::RectF measured;
    const int length = m_strMessage.GetLength();
    if (length > 0)
        graphics.MeasureString(ovelui::DrawnText(m_strMessage.GetString(), length).c_str(), -1, &font, box, &format,
                               &measured);
    const float tw = measured.Width, th = measured.Height;
    const int y = static_cast<int>((static_cast<float>(m_nContentHeight) - th) * 0.5f);
    const bool mirrored = kit8::RightToLeftLayout() == 1;
    // Mirrored, the icon keeps its 40 pixel margin on the other side: 40 plus its width of 19
    // makes the 59.
    if (kit8::StreamPicture icon = kit8::LoadStreamPicture(kWarningIcon); icon.get())
        ovelui::DrawStretched(graphics, icon.get(), Gdiplus::Rect(mirrored ? w - 59 : 40, y - 2, 19, 19));
    if (length > 0) {
        // Mirrored text ends kTextLeft short of the right edge, so its left edge is found by
        // taking off its measured width too.
        const float x = mirrored ? static_cast<float>(w) - (tw + kTextLeft) : static_cast<float>(kTextLeft);
        graphics.DrawString(ovelui::DrawnText(m_strMessage.GetString(), length).c_str(), -1, &font,
                            Gdiplus::RectF(x, static_cast<float>(y), tw, th), &format, &brush);
    }
}

// ---------------------------------------------------------------- popup base

BEGIN_MESSAGE_MAP(CPopup_BaseDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_NCHITTEST()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DISPLAYCHANGE, &CPopup_BaseDlg::OnDisplayChange)
    ON_MESSAGE(kit8::kScrollDialogOk, &CPopup_BaseDlg::OnContentOk)
    ON_MESSAGE(kit8::kScrollDialogCancel, &CPopup_BaseDlg::OnContentCancel)
END_MESSAGE_MAP()

CPopup_BaseDlg::CPopup_BaseDlg(UINT templateId, CWnd* parent) : CDialogEx(templateId, parent) { InitMembers(); }

// Defaults that a subclass constructor may replace before the dialog is created, as the confirm
// popup does with its size. The frame width stays 0 until OnInitDialog reads the system metric.
void CPopup_BaseDlg::InitMembers() {
    m_strTitle.Empty();
    m_bEnableEscEnter = 1;
    m_bShadowOnOpen = 1;
    m_bShadowOffOnClose = 1;
    m_bHeaderDrag = 1;
    m_nWidth = 368;
    m_nHeight = 276;
    m_nFrame = 0;
    m_nScrollBarWidth = 19;
}

CPopup_BaseDlg::~CPopup_BaseDlg() {
    m_pFooter.reset();
    m_pHeaderBackground.reset();
    m_pHeaderShadow.reset();
    // The scroll bar is owned through a raw pointer. Its window is destroyed before the object is
    // deleted, while the CWnd is still whole.
    if (m_pScrollBar) {
        if (m_pScrollBar->GetSafeHwnd()) m_pScrollBar->DestroyWindow();
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
    }
    // The settings window may have gone while the popup ran.
    if (m_bShadowOffOnClose) ShowMainWindowShadow(false);
}

BOOL CPopup_BaseDlg::OnInitDialog() {
    SetBackgroundColor(kBackground);
    CDialogEx::OnInitDialog();
    m_nFrame = ::GetSystemMetrics(SM_CXFRAME) - 1;
    if (m_bShadowOnOpen) ShowMainWindowShadow(true);
    // The first popup registers itself; one opened on top of it leaves the entry alone.
    if (SettingsHub2Dlg* dialog = CurrentSettingsDlg(); dialog && !dialog->m_pActivePopup) dialog->m_pActivePopup = this;
    m_pFooter = kit8::LoadPngResource(kFooterImage);
    m_pHeaderBackground = kit8::LoadImageFile(L"OldResource\\center_bg_01.png");
    m_pHeaderShadow = kit8::LoadImageFile(L"OldResource\\top_shadow.png");
    CenterOnMainWindow();

    const int f = m_nFrame;
    // Width and height are outer sizes, so the frame comes off twice. With a width of 368, a frame
    // of 3 and a bar of 19, the bar spans x from 343 to 362.
    const RECT bar = {m_nWidth - 2 * f - m_nScrollBarWidth, kHeaderHeight, m_nWidth - 2 * f,
                      m_nHeight - 2 * f - kFooterHeight};
    m_pScrollBar = CreatePageScrollBar(this, true, kScrollBarId, bar, m_nHeight - 2 * f);
    // Visible at first; UpdateScrollBar decides whether it stays once there is content to measure.
    m_pScrollBar->ShowWindow(SW_SHOW);
    return TRUE;
}

// Also imposes the popup's size, so width and height must be set by now. A main window from x =
// 100 to 1100 puts a 500 wide popup at 600 - 250 = 350. Without a main window nothing moves.
void CPopup_BaseDlg::CenterOnMainWindow() {
    HWND main = MainWindow();
    if (!main || !m_hWnd) return;
    RECT r;
    ::GetWindowRect(main, &r);
    MoveWindow((r.left + r.right) / 2 - m_nWidth / 2, (r.top + r.bottom) / 2 - m_nHeight / 2, m_nWidth, m_nHeight);
}

// Links content and bar. The content learns of the bar even if it ends up hidden, while the bar is
// pointed at the content only when there is something to scroll.
void CPopup_BaseDlg::UpdateScrollBar(kit8::CEvoScrollBaseDlg* content) {
    if (!content || !m_pScrollBar || !m_pScrollBar->GetSafeHwnd()) return;
    content->m_pVScrollBar = m_pScrollBar;
    // With a height of 260 and a frame of 3, 260 - 6 - 101 leaves 153 pixels. The confirm popup
    // sizes its content window by the same formula, so the two have to change together.
    const int visible = m_nHeight - 2 * m_nFrame - 101;
    if (content->m_nContentHeight > visible) {
        m_pScrollBar->m_pNotifyWnd = content;
        m_pScrollBar->m_fTotal = static_cast<float>(content->m_nContentHeight);
        m_pScrollBar->ShowWindow(SW_SHOW);
        m_pScrollBar->SetPageSize(static_cast<float>(visible));
        m_pScrollBar->SetPos(content->m_nVPos);
    } else {
        m_pScrollBar->ShowWindow(SW_HIDE);
        m_pScrollBar->Reset();
    }
}

// The order of drawing is the stacking order: the header images start at the header line and go
// over it, while the title and the footer line come after the images and stay on top.
void CPopup_BaseDlg::DrawFrame(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    // The half-pixel offset goes with nearest-neighbour stretching: without it the picture is
    // sampled half a pixel off and shifts in its target.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::SolidBrush white(Opaque(kWhite));
    graphics.FillRectangle(&white, 0, 0, w, h);
    Gdiplus::Pen header(Gdiplus::Color(0xFFC8C8C8), 1.0f);
    graphics.DrawLine(&header, 0, kHeaderHeight, w, kHeaderHeight);
    // Either header image may be missing; it is then left out and the rest of the frame is drawn
    // as usual.
    for (Gdiplus::Image* image : {m_pHeaderBackground.get(), m_pHeaderShadow.get()})
        if (image)
            ovelui::DrawStretched(graphics, image,
                                  Gdiplus::Rect(0, kHeaderHeight, w, static_cast<INT>(image->GetHeight())));
    ovelui::DrawStretched(graphics, m_pFooter.get(), Gdiplus::Rect(0, h - kFooterHeight, w, kFooterHeight));
    if (!m_strTitle.IsEmpty()) {
        Gdiplus::Font font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 15.0f, Gdiplus::FontStyleRegular);
        Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF222222));
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        if (kit8::RightToLeftLayout() == 1) {
            // Right to left from (w - 20, 14): the text ends there. Laid
            // out in a box of its own measured size ending at that point, it
            // lands there whether or not the drawing honours the direction.
            ovelui::SetRightToLeft(format);
            Gdiplus::RectF size;
            graphics.MeasureString(ovelui::DrawnText(m_strTitle.GetString(), m_strTitle.GetLength()).c_str(), -1, &font,
                                   Gdiplus::PointF(0.0f, 0.0f), &format, &size);
            // With w = 494 and a title 100 wide, the box runs from 374 to 474.
            const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(w - 20) - size.Width, 14.0f, size.Width, size.Height);
            graphics.DrawString(ovelui::DrawnText(m_strTitle.GetString(), m_strTitle.GetLength()).c_str(), -1, &font,
                                box, &format, &ink);
        } else {
            graphics.DrawString(ovelui::DrawnText(m_strTitle.GetString(), m_strTitle.GetLength()).c_str(), -1, &font,
                                Gdiplus::PointF(20.0f, 14.0f), &format, &ink);
        }
    }
    Gdiplus::Pen footer(Gdiplus::Color(0xFFDFDFDF), 1.0f);
    graphics.DrawLine(&footer, 0, h - 50, w - 1, h - 50);
}

// The dialog manager turns Enter into OnOK and Esc into OnCancel, so this flag, tested in both,
// decides whether the keys can end the popup. The debug line is written even when they cannot.
void CPopup_BaseDlg::OnOK() {
    wchar_t line[96];
    std::swprintf(line, 96, L"CPopup_BaseDlg::OnOK m_bEnableEscEnter[%d]\r\n", m_bEnableEscEnter);
    ::OutputDebugStringW(line);
    if (m_bEnableEscEnter) CDialogEx::OnOK();
}

void CPopup_BaseDlg::OnCancel() {
    wchar_t line[96];
    std::swprintf(line, 96, L"CPopup_BaseDlg::OnCancel m_bEnableEscEnter[%d]\r\n", m_bEnableEscEnter);
    ::OutputDebugStringW(line);
    if (m_bEnableEscEnter) CDialogEx::OnCancel();
}

void CPopup_BaseDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawFrame(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

BOOL CPopup_BaseDlg::OnEraseBkgnd(CDC* dc) { return CDialogEx::OnEraseBkgnd(dc); }

// Recentring waits for a timer. A further display change restarts the timer under the same id, so
// a burst of changes ends in a single move.
LRESULT CPopup_BaseDlg::OnDisplayChange(WPARAM, LPARAM) {
    SetTimer(kRecentreTimer, kRecentreDelay, nullptr);
    return 0;
}

void CPopup_BaseDlg::OnTimer(UINT_PTR id) {
    if (id == kRecentreTimer) {
        // A window timer repeats until killed, and this one is to run once for each change.
        KillTimer(kRecentreTimer);
        CenterOnMainWindow();
        Invalidate(TRUE);
        return;
    }
    // Other timer ids go on to the default window procedure with their original parameters.
    Default();
}

// A press in the header is passed off as a press on a caption, which makes Windows run its own
// move loop. Posting it lets this handler finish before that loop starts.
void CPopup_BaseDlg::OnLButtonDown(UINT, CPoint point) {
    if (m_bHeaderDrag && point.y <= kHeaderHeight && IsWindowEnabled())
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
    Default();
}

// Points outside the client area, the window border among them, report HTNOWHERE, so the border
// cannot be gripped to resize the popup.
LRESULT CPopup_BaseDlg::OnNcHitTest(CPoint point) {
    RECT client;
    GetClientRect(&client);
    POINT at = {point.x, point.y};
    ScreenToClient(&at);
    return ::PtInRect(&client, at) ? Default() : HTNOWHERE;
}

void CPopup_BaseDlg::OnDestroy() {
    // Cleared only by the popup that holds the entry; closing one stacked above it leaves the
    // lower popup registered.
    if (SettingsHub2Dlg* dialog = CurrentSettingsDlg(); dialog && dialog->m_pActivePopup == this)
        dialog->m_pActivePopup = nullptr;
    Default();
}

// Calls the CDialogEx handler directly, so an OnOK override in a subclass is not run on this path.
// The key flag still applies.
LRESULT CPopup_BaseDlg::OnContentOk(WPARAM, LPARAM) {
    if (m_bEnableEscEnter) CDialogEx::OnOK();
    return 0;
}

LRESULT CPopup_BaseDlg::OnContentCancel(WPARAM, LPARAM) {
    if (m_bEnableEscEnter) CDialogEx::OnCancel();
    return 0;
}

// ---------------------------------------------------------------- warning popup

BEGIN_MESSAGE_MAP(CPopup_ConfirmDlg, CPopup_BaseDlg)
    ON_WM_PAINT()
    ON_MESSAGE(kit8::kButtonClicked, &CPopup_ConfirmDlg::OnButtonClicked)
END_MESSAGE_MAP()

CPopup_ConfirmDlg::CPopup_ConfirmDlg() : CPopup_BaseDlg(kConfirmTemplate, nullptr) {
    m_nWidth = 500;
    m_nHeight = 260;
}

// Child windows still alive are destroyed before their owning pointers delete the objects. Those
// that already went with the dialog have no handle and are skipped.
CPopup_ConfirmDlg::~CPopup_ConfirmDlg() {
    for (auto* window : {static_cast<CWnd*>(m_pOkButton.get()), static_cast<CWnd*>(m_pCancelButton.get()),
                         static_cast<CWnd*>(m_pContent.get())})
        if (window && window->GetSafeHwnd()) window->DestroyWindow();
}

BOOL CPopup_ConfirmDlg::OnInitDialog() {
    // Must come first: it creates the scroll bar and reads the frame width, and both are used
    // below.
    CPopup_BaseDlg::OnInitDialog();
    ApplyRightToLeftLayout(m_hWnd);
    m_pContent = std::make_unique<CChildWnd_ConfirmDlg>(this);
    m_pContent->m_nContentWidth = kContentWidth;
    m_pContent->m_nContentHeight = kContentHeight;
    // Size and message are set before Create, so the content's own initialisation and first paint
    // already find them.
    m_pContent->m_strMessage = m_strMessage;
    m_pContent->Create(kConfirmContentTemplate, this);
    if (m_pContent->GetSafeHwnd()) {
        m_pContent->MoveWindow(0, kHeaderHeight, m_nWidth - 2 * m_nFrame - m_nScrollBarWidth,
                               m_nHeight - 2 * m_nFrame - 101);
        m_pContent->ShowWindow(SW_SHOW);
        UpdateScrollBar(m_pContent.get());
    }
    // Any mode but 1 becomes 2, which leaves the button code two cases to tell apart.
    if (m_nButtonMode != 1) m_nButtonMode = 2;
    CreateButtons();
    return TRUE;
}

kit8::CEvoTextButton* MakePopupTextButton(CWnd* parent, UINT id, const RECT& rect, const wchar_t* captionKey,
                                          bool blue, int drawMode) {
    // Ownership passes to the caller; the confirm popup puts the result straight into its owning
    // pointers.
    auto* button = new kit8::CEvoTextButton;
    button->Create(nullptr, LoadLanguageString(captionKey), WS_CHILD | WS_VISIBLE, rect, parent, id);
    if (blue)
        button->SetImages(8205, 8207, 8207, 8206, 8207);
    else
        button->SetImages(8209, 8211, 8210, 8208, 8211);
    button->m_nDrawMode = drawMode;
    // The same colour for each state, as with the text colour below, so a change of state shows
    // through the images alone.
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected = kWhite;
    button->m_nLayout = kit8::CEvoTextButton::kInBox;
    // The text box is the button's whole area in its own coordinates: a 120 x 27 button gets 0, 0,
    // 120, 27.
    button->m_rcTextBox = Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(rect.right - rect.left),
                                         static_cast<Gdiplus::REAL>(rect.bottom - rect.top));
    button->m_nAlign = 1;
    button->m_nLineAlign = 1;
    button->SetFont(kit8::UiFontFace(), 12, TRUE);
    const COLORREF text = blue ? kWhite : kBlack;
    button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
        button->m_crTextSelected = text;
    return button;
}

kit8::CEvoTextButton* CPopup_ConfirmDlg::MakeButton(UINT id, const RECT& rect, const wchar_t* captionKey, bool blue) {
    return MakePopupTextButton(this, id, rect, captionKey, blue);
}

// Buttons hang from the bottom right corner of the client area. With a client width of 494, Cancel
// spans 362 to 482 and OK 237 to 357, a gap of 5 pixels. The client rectangle has to be final by
// now, as nothing here places them again.
void CPopup_ConfirmDlg::CreateButtons() {
    RECT client;
    GetClientRect(&client);
    const int r = client.right, b = client.bottom;
    // In this mode m_pOkButton stays null, which the destructor allows for.
    if (m_nButtonMode == 1) {
        m_pCancelButton.reset(MakeButton(kCancelButton, RECT{r - 132, b - 39, r - 12, b - 12}, L"S_COMMON_BTN_OK", true));
        return;
    }
    m_pOkButton.reset(MakeButton(kOkButton, RECT{r - 257, b - 39, r - 137, b - 9}, L"S_COMMON_BTN_OK", true));
    m_pCancelButton.reset(
        MakeButton(kCancelButton, RECT{r - 132, b - 39, r - 12, b - 12}, L"S_COMMON_BTN_CANCEL", false));
}

// Returning TRUE ends the key's journey here: it is neither dispatched nor seen by the dialog's
// default button. Other messages take the usual route.
BOOL CPopup_ConfirmDlg::PreTranslateMessage(MSG* msg) {
    // The content window, when it holds the focus, has seen the key first
    // and turned Enter and Esc into OK and Cancel.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) return TRUE;
    return CPopup_BaseDlg::PreTranslateMessage(msg);
}

// Repeats the paint bracket and calls DrawFrame instead of the base handler, because a second
// BeginPaint for the same message would find the region already validated.
void CPopup_ConfirmDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    DrawFrame(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

// Goes through OnOK and OnCancel, so with m_bEnableEscEnter at 0 the buttons cannot end the popup
// either.
LRESULT CPopup_ConfirmDlg::OnButtonClicked(WPARAM id, LPARAM) {
    // The one button of mode 1 sits in Cancel's place but says OK: it confirms.
    if (id == kOkButton || (id == kCancelButton && m_nButtonMode == 1))
        OnOK();
    else if (id == kCancelButton)
        OnCancel();
    return 0;
}

// ---------------------------------------------------------------- dimming layer

BEGIN_MESSAGE_MAP(CPopupBGShadowDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CPopupBGShadowDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pShadow = kit8::LoadPngResource(kShadowImage);
    // The style has to precede the first layer, and that layer is applied right away because a
    // layered window shows nothing until it has been given one.
    AddLayered(m_hWnd);
    UpdateLayer();
    return TRUE;
}

// Covers its parent or owner, failing that the settings window, and with neither keeps its own
// place. With an empty rectangle or a failed bitmap it returns early, and whatever layer was
// applied before remains.
void CPopupBGShadowDlg::UpdateLayer() {
    HWND over = ::GetParent(m_hWnd);
    if (!over) over = MainWindow();
    RECT r = {};
    if (over) {
        ::GetWindowRect(over, &r);
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        GetWindowRect(&r);
    }
    AddLayered(m_hWnd);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    LayerBitmap layer(w, h);
    if (!layer.ok()) return;
    if (Gdiplus::Image* shadow = m_pShadow.get()) {
        Gdiplus::Graphics graphics(layer.dc());
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeNone);
        ovelui::DrawStretched(
            graphics, shadow, Gdiplus::Rect(0, 0, w, h),
            Gdiplus::Rect(0, 0, static_cast<INT>(shadow->GetWidth()), static_cast<INT>(shadow->GetHeight())));
    }
    layer.Apply(m_hWnd, r);
}

// The picture is delivered by UpdateLayeredWindow, not through the paint DC; the bracket only
// validates the region. Each paint also picks up the covered window's current position.
void CPopupBGShadowDlg::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    UpdateLayer();
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- wait popup

BEGIN_MESSAGE_MAP(CPopupWait2Dlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPopupWait2Dlg::~CPopupWait2Dlg() {
    for (kit8::ImagePtr& frame : m_pFrames) frame.reset();
    m_pBackground.reset();
    // Turns the shadow off on the settings window, or does nothing if that window has gone before
    // the popup.
    ShowMainWindowShadow(false);
}

BOOL CPopupWait2Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The frame images have consecutive resource ids, so the array index is also the step of the
    // animation.
    for (int i = 0; i < kFrameCount; ++i) m_pFrames[i] = kit8::LoadPngResource(kFirstFrameImage + i);
    m_pBackground = kit8::LoadPngResource(kBackgroundImage);
    AddLayered(m_hWnd);
    FitToMainWindow();
    SetTimer(kAnimationTimer, kAnimationPeriod, nullptr);
    return TRUE;
}

// Without the first frame there is nothing to centre the animation by, so the popup is neither
// moved nor drawn.
void CPopupWait2Dlg::FitToMainWindow() {
    if (!m_pFrames[0].Found()) return;
    if (HWND main = MainWindow()) {
        RECT r;
        ::GetWindowRect(main, &r);
        // The caption height comes off the top once, the inset off every side. A 1000 x 700 main
        // window with a caption of 23 and an inset of, say, 8 gives a popup of 984 x 661.
        const int c = ::GetSystemMetrics(SM_CYCAPTION);
        MoveWindow(r.left + kInset, r.top + c + kInset, r.right - r.left - 2 * kInset, r.bottom - r.top - c - 2 * kInset);
    }
    UpdateLayer();
}

// Takes the window's present size and rebuilds the whole layer for each animation step, because
// every step hands over a complete picture.
void CPopupWait2Dlg::UpdateLayer() {
    RECT r;
    GetWindowRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    LayerBitmap layer(w, h);
    if (!layer.ok()) return;
    {
        // The Graphics object has a block of its own so that it is destroyed, and its drawing
        // finished, before the bitmap is applied.
        Gdiplus::Graphics graphics(layer.dc());
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (Gdiplus::Image* background = m_pBackground.get())
            ovelui::DrawStretched(graphics, background, Gdiplus::Rect(0, 0, w, h),
                                  Gdiplus::Rect(0, 0, static_cast<INT>(background->GetWidth()),
                                                static_cast<INT>(background->GetHeight())));
        Gdiplus::Image* first = m_pFrames[0].get();
        if (Gdiplus::Image* frame = m_pFrames[m_nCurrentFrame].get(); frame && first) {
            // The place is computed from the first frame even when another is drawn, so frames of
            // different sizes share one top left corner and do not jump. A 400 wide layer and a 60
            // wide first frame give x = 170.
            const int x = (w - static_cast<int>(first->GetWidth())) / 2;
            const int y = (h - static_cast<int>(first->GetHeight())) / 2;
            ovelui::DrawStretched(
                graphics, frame,
                Gdiplus::Rect(x, y, static_cast<INT>(frame->GetWidth()), static_cast<INT>(frame->GetHeight())));
        }
    }
    layer.Apply(m_hWnd, r);
}

void CPopupWait2Dlg::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    FitToMainWindow();
    ::EndPaint(m_hWnd, &ps);
}

// A tick only redraws; following the main window is left to OnPaint. The modulo wraps the index to
// 0 after the last frame, keeping it inside the array.
void CPopupWait2Dlg::OnTimer(UINT_PTR id) {
    if (id == kAnimationTimer) {
        m_nCurrentFrame = (m_nCurrentFrame + 1) % kFrameCount;
        UpdateLayer();
    }
    Default();
}

void CPopupWait2Dlg::OnDestroy() {
    KillTimer(kAnimationTimer);
    Default();
}

// ---------------------------------------------------------------- modal popups

namespace {

// The answer given for a box that is closed instead of answered: a box with only an OK button
// yields IDOK. The mask drops icon and default-button flags, so MB_OK | MB_ICONWARNING still
// counts as MB_OK.
int BoxCloseAnswer(UINT type) { return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL; }

// #32770 is the system's dialog class, used by message boxes too. The buffer holds seven
// characters and a terminator, so a longer class name is cut to seven and cannot match these six.
bool IsTopLevelDialog(HWND hwnd, const CREATESTRUCTW& create) {
    if (create.style & WS_CHILD) return false;
    wchar_t name[8] = {};
    return ::GetClassNameW(hwnd, name, 8) > 0 && std::wcscmp(name, L"#32770") == 0;
}

constexpr wchar_t kBoxProcProperty[] = L"OvelHub8BoxProc";

// A counted box's window procedure. The engine finds the settings window by
// its title, which a box may carry too, and finds the box first, above its
// owners: the engine's close request goes on to the window.
LRESULT CALLBACK CountedBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto original = reinterpret_cast<WNDPROC>(::GetPropW(box, kBoxProcProperty));
    // The wParam value tells the engine's request from the box's own destruction, which goes on to
    // the original procedure.
    if (message == WM_DESTROY && wParam == Controller_SettingsHub2Dlg::kCloseRequest) {
        SettingsHub2Dlg* dialog = CurrentSettingsDlg();
        return dialog && dialog->GetSafeHwnd() ? ::SendMessageW(dialog->GetSafeHwnd(), message, wParam, lParam) : 0;
    }
    // The last message a window receives, so the original procedure is restored and the property
    // removed here. The pointer was read at the top, so this message still reaches it.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        ::RemovePropW(box, kBoxProcProperty);
    }
    return original ? ::CallWindowProcW(original, box, message, wParam, lParam)
                    : ::DefDlgProcW(box, message, wParam, lParam);
}

// The property is set before the procedure is swapped, because the new procedure reads it from its
// first message on.
void HandCloseRequestOn(HWND box) {
    ::SetPropW(box, kBoxProcProperty, reinterpret_cast<HANDLE>(::GetWindowLongPtrW(box, GWLP_WNDPROC)));
    ::SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountedBoxProc));
}

// While a counted ::MessageBoxW runs: the first top-level dialog this thread
// creates is its box, made known to the settings window as the running popup;
// the watch ends there.
class BoxWatch {
public:
    // The watch is published before the hook exists, so the first hook call already finds it. If
    // the hook cannot be installed the box still runs, but is not registered.
    BoxWatch(SettingsHub2Dlg* dialog, int closeAnswer) : m_dialog(dialog), m_closeAnswer(closeAnswer) {
        s_awaiting = this;
        m_hook = ::SetWindowsHookExW(WH_CBT, &BoxWatch::OnCbt, nullptr, ::GetCurrentThreadId());
    }
    // Covers a box that was never created. Where one was found, the hook is already gone, and the
    // comparison keeps this from clearing a watch started since.
    ~BoxWatch() {
        Stop();
        if (s_awaiting == this) s_awaiting = nullptr;
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

private:
    void Stop() noexcept {
        if (m_hook) ::UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
    }

    // A hook callback gets no object pointer, hence the thread-local one. The handle and creation
    // data are valid for HCBT_CREATEWND only, so the code is tested before they are used.
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
        BoxWatch* watch = s_awaiting;
        const auto hwnd = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_CREATEWND && watch &&
            IsTopLevelDialog(hwnd, *reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs)) {
            // Found: a box that its loop runs is watched by a watch of its own.
            s_awaiting = nullptr;
            watch->Stop();
            // Registers the box only if the window the watch began with is still the current one.
            if (watch->m_dialog == CurrentSettingsDlg()) watch->m_dialog->SetRunningBox(hwnd, watch->m_closeAnswer);
            HandCloseRequestOn(hwnd);
        }
        // Always passed on, so this hook does not veto the creation. The system ignores the hook
        // argument, so null will do.
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline thread_local BoxWatch* s_awaiting = nullptr;
    SettingsHub2Dlg* m_dialog;
    int m_closeAnswer;
    HHOOK m_hook = nullptr;
};

}  // namespace

// Enter and Leave are paired on the window found here. If that window is gone or replaced by the
// end of the scope, Leave is skipped.
ModalPopupScope::ModalPopupScope() : m_dialog(CurrentSettingsDlg()) {
    if (m_dialog) m_dialog->EnterModalPopup();
}

ModalPopupScope::~ModalPopupScope() {
    if (SettingsHub2Dlg* dialog = Dialog()) dialog->LeaveModalPopup();
}

// The stored pointer is only compared, and handed out for use just while it is still the current
// settings window.
SettingsHub2Dlg* ModalPopupScope::Dialog() const {
    return m_dialog && m_dialog == CurrentSettingsDlg() ? m_dialog : nullptr;
}

// With a close pending the popup is not shown and counts as cancelled. The window is looked up
// again after DoModal, since messages handled in that loop may have ended it. Without a settings
// window the popup runs unregistered.
INT_PTR ModalPopupScope::Run(CDialog& popup) {
    SettingsHub2Dlg* dialog = Dialog();
    if (dialog && dialog->IsClosePending()) return IDCANCEL;
    if (dialog) dialog->SetRunningPopup(&popup);
    const INT_PTR result = popup.DoModal();
    if ((dialog = Dialog())) dialog->SetRunningPopup(nullptr);
    return result;
}

int ModalPopupScope::RunMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    // Opens a scope of its own, so this box is counted separately from any scope around the call.
    const ModalPopupScope counted;
    SettingsHub2Dlg* dialog = counted.Dialog();
    if (!dialog) return ::MessageBoxW(owner, text, caption, type);
    const int closeAnswer = BoxCloseAnswer(type);
    if (dialog->IsClosePending()) return closeAnswer;
    // The box's handle is unknown until MessageBoxW creates it, hence the watch. Declared after
    // the scope, it is destroyed first, so the hook is gone before the count drops.
    const BoxWatch watch(dialog, closeAnswer);
    return ::MessageBoxW(owner, text, caption, type);
}

// ---------------------------------------------------------------- services

void StartWaitPopup(int periodMs) {
    SettingsHub2Dlg* dialog = CurrentSettingsDlg();
    if (!dialog || !dialog->GetSafeHwnd()) return;
    if (periodMs > 0) dialog->SetTimer(SettingsHub2Dlg::kWaitPopupTimer, static_cast<UINT>(periodMs), nullptr);
    if (!dialog->m_pWaitPopup) dialog->CreateWaitPopup();
}

void CloseWaitPopup() {
    if (SettingsHub2Dlg* dialog = CurrentSettingsDlg()) dialog->CloseWaitPopup();
}

// Returns 0 without a settings window, otherwise the dialog's result, which is IDCANCEL too when a
// close is pending. A type of 1 gives a single OK button, other values give OK and Cancel.
int ShowWarningPopup(CString message, int type) {
    if (!CurrentSettingsDlg()) return 0;
    // Declared before the popup, so the popup is destroyed while the window still counts it.
    ModalPopupScope counted;
    CPopup_ConfirmDlg popup;
    popup.m_strTitle = LoadLanguageString(L"S_COMMON_WARNING");
    popup.m_strMessage = message;
    popup.m_nButtonMode = type;
    return static_cast<int>(counted.Run(popup));
}
