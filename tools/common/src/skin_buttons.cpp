/*
 * Paints the skinned buttons and the check box, and turns mouse input into messages for the
 * parent. The handlers record a state in m_nState and invalidate; the paint code then picks the
 * picture from that state and draws through a back buffer. Hovering takes the mouse capture, so
 * that the move which leaves the control still arrives and can end the hover. m_bPressed spans a
 * press and its release and keeps moves from changing the state meanwhile. The image button sends
 * its messages and so waits for the parent, while the check box posts its own.
 */
#include <ovel/tools/skin_kit.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

using ovel::tools::ImagePtr;
using ovelui::BackBuffer;

namespace {

bool InsideClient(HWND hwnd, POINT point) {
    RECT client;
    ::GetClientRect(hwnd, &client);
    return ::PtInRect(&client, point) != FALSE;
}

// The parent's window rectangle holds the client point (in screen
// coordinates); any point counts when there is no parent.
bool InsideParent(HWND hwnd, POINT point) {
    HWND parent = ::GetParent(hwnd);
    if (!parent) return true;
    ::ClientToScreen(hwnd, &point);
    RECT area;
    ::GetWindowRect(parent, &area);
    return ::PtInRect(&area, point) != FALSE;
}

void ReleaseCaptureOf(HWND hwnd) {
    // A capture held by another window is left alone.
    if (::GetCapture() == hwnd) ::ReleaseCapture();
}

ImagePtr ImageFromFile(LPCWSTR path) {
    if (!path || !*path) return nullptr;
    // GDI+ hands back an object even when the file cannot be read, so only the status tells. The
    // image keeps its file open until it is freed.
    ImagePtr image(Gdiplus::Image::FromFile(path));
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

ImagePtr BitmapFromResource(UINT id) {
    if (!id) return nullptr;
    ImagePtr image(Gdiplus::Bitmap::FromResource(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

std::wstring WindowTextOf(HWND hwnd) {
    // One extra place for the terminator. GetWindowTextW returns the count without it, so the
    // resize ends the string at the real text.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

// ---------------------------------------------------------------- image button

BEGIN_MESSAGE_MAP(CEvoButton, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_ENABLE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CEvoButton::~CEvoButton() = default;

// Takes ownership of all five pictures and frees the former ones. The parameter order, hover
// before disabled, differs from that of the State values. It also works before the window exists;
// the first paint then picks the pictures up.
void CEvoButton::ReplaceImages(ImagePtr normal, ImagePtr pressed, ImagePtr hover, ImagePtr disabled,
                               ImagePtr checked) {
    m_pNormalImage = std::move(normal);
    m_pPressedImage = std::move(pressed);
    m_pHoverImage = std::move(hover);
    m_pDisabledImage = std::move(disabled);
    m_pCheckedImage = std::move(checked);
    if (m_hWnd) Invalidate(FALSE);
}

void CEvoButton::SetImageFiles(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, LPCWSTR disabled, LPCWSTR checked) {
    ReplaceImages(ImageFromFile(normal), ImageFromFile(pressed), ImageFromFile(hover), ImageFromFile(disabled),
                  ImageFromFile(checked));
}

void CEvoButton::SetBitmapImages(UINT normal, UINT pressed, UINT hover, UINT disabled) {
    ReplaceImages(BitmapFromResource(normal), BitmapFromResource(pressed), BitmapFromResource(hover),
                  BitmapFromResource(disabled), nullptr);
}

void CEvoButton::SetCheck(BOOL check) {
    if (m_nState == kDisabled) return;
    // m_nLastState moves along, so that the next mouse move compares against the state just set.
    // While checked, presses and moves leave the state alone.
    m_nState = m_nLastState = check ? kChecked : kNormal;
    if (m_hWnd) Invalidate(FALSE);
}

void CEvoButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The inner block destroys the buffer before EndPaint gives up dc. Without a usable buffer
        // nothing is drawn, yet the BeginPaint and EndPaint pair still validates the window, so
        // WM_PAINT does not come back endlessly.
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            Render(buffer.dc(), client);
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

void CEvoButton::Render(HDC dc, const RECT& client) { RenderFace(dc, client); }

void CEvoButton::RenderFace(HDC dc, const RECT& client) {
    COLORREF colour = m_crNormal;
    // States 0 and 1 keep these two values. The other states do not borrow the normal picture:
    // without a hover picture, a hovered button shows plain m_crHover.
    Gdiplus::Image* picture = m_pNormalImage.get();
    switch (m_nState) {
    case kPressed: colour = m_crPressed, picture = m_pPressedImage.get(); break;
    case kDisabled: colour = m_crDisabled, picture = m_pDisabledImage.get(); break;
    case kHover: colour = m_crHover, picture = m_pHoverImage.get(); break;
    case kChecked: colour = m_crChecked, picture = m_pCheckedImage.get(); break;
    default: break;
    }
    {
        ovel::UniqueBrush brush(::CreateSolidBrush(colour));
        ::FillRect(dc, &client, brush.get());
    }
    if (!picture) return;
    // Stretched or sliced, the disabled picture needs a normal one beside it.
    if (m_nState == kDisabled && m_nDrawMode != kCentred && !m_pNormalImage) return;

    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    const int w = client.right - client.left, h = client.bottom - client.top;
    const int pw = static_cast<int>(picture->GetWidth()), ph = static_cast<int>(picture->GetHeight());
    switch (m_nDrawMode) {
    case kStretched:
        ovelui::DrawStretched(g, picture, Gdiplus::Rect(client.left, client.top, w, h));
        break;
    case kThreeSlices: {
        // Nearest-neighbour sampling with the half-pixel offset keeps the columns at the slice
        // borders from blending into each other.
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        ovelui::DrawThreeSlices(g, picture, Gdiplus::Rect(client.left, client.top, w, h), kSliceEdge);
        break;
    }
    case kCentred:
        // Drawn at the picture's own size. A 30 by 20 picture in a 100 by 40 client starts at 50 -
        // 15 = 35 and 20 - 10 = 10; one 120 wide starts at 50 - 60 = -10 and is cut on both sides.
        ovelui::DrawStretched(g, picture,
                              Gdiplus::Rect((client.left + client.right) / 2 - pw / 2,
                                            (client.top + client.bottom) / 2 - ph / 2, pw, ph));
        break;
    default:
        break;
    }
}

void CEvoButton::Notify(UINT message) {
    // The parent has handled the message before this returns and may have destroyed the button, so
    // callers touch no member afterwards.
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CEvoButton::OnLButtonDown(UINT, CPoint) {
    if (m_nState != kDisabled && m_nState != kChecked) {
        m_bPressed = TRUE;
        m_nState = kPressed;
        Invalidate(FALSE);
        if (m_bAutoRepeat) SetTimer(kRepeatTimer, kRepeatPeriod);
    }
    Default();
}

void CEvoButton::OnLButtonUp(UINT, CPoint point) {
    // The flag is saved and cleared ahead of the early return, so a press never outlives its
    // release, even when the button was disabled or checked in between.
    const BOOL wasPressed = m_bPressed;
    m_bPressed = FALSE;
    ReleaseCaptureOf(m_hWnd);
    if (m_nState == kDisabled || m_nState == kChecked) return;
    m_nState = kNormal;
    Invalidate(FALSE);
    // A release whose press began elsewhere only resets the look and sends nothing.
    if (!wasPressed) return;
    if (m_bAutoRepeat) KillTimer(kRepeatTimer);
    // Last: the parent may destroy this button while handling the click.
    if (InsideClient(m_hWnd, point)) Notify(ovel::tools::kButtonClicked);
}

void CEvoButton::OnMouseMove(UINT, CPoint point) {
    // During a press the button keeps its pressed look even when the mouse is dragged out; the
    // point of the release then decides whether it was a click.
    if (m_nState != kDisabled && m_nState != kChecked && !m_bPressed) {
        // The parent test matters for a button that reaches beyond its parent: the part outside
        // the parent's rectangle does not hover.
        if (InsideClient(m_hWnd, point) && InsideParent(m_hWnd, point)) {
            m_nState = kHover;
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            m_nState = kNormal;
            ReleaseCaptureOf(m_hWnd);
        }
        if (m_nState != m_nLastState) Invalidate(FALSE);
        m_nLastState = m_nState;
    }
    Default();
}

void CEvoButton::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        Default();
        return;
    }
    // Losing the capture ends the repeat. A release in the disabled or checked state returns
    // before its KillTimer, so the next tick finds m_bPressed false and stops the timer here.
    if (::GetCapture() == m_hWnd && m_bPressed)
        Notify(ovel::tools::kButtonClicked);
    else
        KillTimer(kRepeatTimer);
}

// The second press of a pair arrives here and not in OnLButtonDown, so m_bPressed stays false and
// its release sends no further kButtonClicked. Default runs first because the parent may destroy
// the button in Notify.
void CEvoButton::OnLButtonDblClk(UINT, CPoint) {
    Default();
    Notify(ovel::tools::kButtonDoubleClicked);
}

// Either way the former state is replaced, checked included, so a checked look has to be set again
// after enabling.
void CEvoButton::OnEnable(BOOL enable) {
    Default();
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- text button

CEvoTextButton::~CEvoTextButton() = default;

// Only stores the choice and requests no repaint; Render builds the font anew each time.
void CEvoTextButton::SetFont(LPCWSTR face, int size, BOOL bold) {
    m_strFontName = face ? face : L"";
    m_nFontSize = size;
    m_bBold = bold;
}

void CEvoTextButton::Render(HDC dc, const RECT& client) {
    // The face goes first, since it fills the whole client area and would cover the caption.
    RenderFace(dc, client);
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    const INT style = m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
    const auto size = static_cast<Gdiplus::REAL>(m_nFontSize);
    // The size is in pixels, so the caption does not grow with the screen's DPI setting. A face
    // that is not installed gives way to the generic sans serif in the same size and style.
    std::unique_ptr<Gdiplus::Font> font;
    {
        Gdiplus::FontFamily family(m_strFontName.c_str());
        if (family.GetLastStatus() == Gdiplus::Ok)
            font = std::make_unique<Gdiplus::Font>(&family, size, style, Gdiplus::UnitPixel);
    }
    if (!font || font->GetLastStatus() != Gdiplus::Ok)
        font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size, style,
                                               Gdiplus::UnitPixel);

    COLORREF colour = m_crTextNormal;
    switch (m_nState) {
    case kPressed: colour = m_crTextPressed; break;
    case kDisabled: colour = m_crTextDisabled; break;
    case kHover: colour = m_crTextHover; break;
    case kChecked: colour = m_crTextChecked; break;
    default: break;
    }
    Gdiplus::SolidBrush brush(Opaque(colour));
    const std::wstring caption = WindowTextOf(m_hWnd);
    Gdiplus::StringFormat format;
    if (m_bRectText) {
        format.SetAlignment(static_cast<Gdiplus::StringAlignment>(m_nAlignment));
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        constexpr float kEpsilon = 1.1920929e-07f;
        Gdiplus::RectF box = m_rcText;
        // Written as a negation so that zero and negative sizes both count as no area. The default
        // rectangle of zeros thus means the whole client.
        if (!(box.Width > kEpsilon && box.Height > kEpsilon))
            box = Gdiplus::RectF(static_cast<Gdiplus::REAL>(client.left), static_cast<Gdiplus::REAL>(client.top),
                                 static_cast<Gdiplus::REAL>(client.right - client.left),
                                 static_cast<Gdiplus::REAL>(client.bottom - client.top));
        g.DrawString(ovelui::DrawnText(caption.c_str(), static_cast<INT>(caption.size())).c_str(), -1, font.get(), box,
                     &format, &brush);
    } else {
        // An ampersand marks an underlined letter in this branch; the rectangle branch keeps the
        // format's default, which gives it no special meaning.
        format.SetHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
        g.DrawString(ovelui::DrawnText(caption.c_str(), static_cast<INT>(caption.size())).c_str(), -1, font.get(),
                     m_ptText, &format, &brush);
    }
}

// ---------------------------------------------------------------- check box

BEGIN_MESSAGE_MAP(CCheckButton, CButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CCheckButton::~CCheckButton() = default;

// Several ids coincide: 147 serves unchecked, disabled and unchecked hover, 148 checked and
// checked hover. Each member still owns a separate image, so one can be replaced without touching
// the others.
void CCheckButton::LoadImages() {
    m_pUnchecked = BitmapFromResource(kUncheckedId);
    m_pChecked = BitmapFromResource(kCheckedId);
    m_pPressedImage = BitmapFromResource(kPressedId);
    m_pDisabledImage = BitmapFromResource(kDisabledId);
    m_pHoverUnchecked = BitmapFromResource(kHoverUncheckedId);
    m_pHoverChecked = BitmapFromResource(kHoverCheckedId);
    if (m_hWnd) Invalidate(FALSE);
}

void CCheckButton::StateFromCheck() {
    switch (GetCheck()) {
    case BST_CHECKED: m_nState = kChecked; break;
    case BST_UNCHECKED: m_nState = kUnchecked; break;
    default: break;  // indeterminate keeps the state
    }
}

void CCheckButton::OnLButtonDown(UINT, CPoint) {
    m_bPressed = TRUE;
    m_nState = kPressed;
    Invalidate(FALSE);
    Default();
}

void CCheckButton::OnLButtonUp(UINT, CPoint) {
    // An automatic check box flips its check inside Default, so the state is read after it. An
    // unchecked box released inside becomes BST_CHECKED, m_nState turns 1 and lParam is 1. A
    // release outside flips nothing, and the message still goes out with the present value.
    Default();
    m_bPressed = FALSE;
    StateFromCheck();
    Invalidate(FALSE);
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageW(parent, ovel::tools::kCheckBoxChanged, static_cast<WPARAM>(GetDlgCtrlID()), m_nState);
}

void CCheckButton::OnMouseMove(UINT, CPoint point) {
    if (!m_bPressed) {
        if (InsideClient(m_hWnd, point)) {
            m_nState = kHover;
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            // While hovering, m_nState no longer tells whether the box is checked, so the look is
            // restored from the control's own check. OnPaint asks GetCheck in the hover case for
            // the same reason.
            StateFromCheck();
            ReleaseCaptureOf(m_hWnd);
        }
    }
    Invalidate(FALSE);
    Default();
}

void CCheckButton::OnEnable(BOOL enable) {
    Default();
    m_nState = enable ? kUnchecked : kDisabled;
    Invalidate(FALSE);
}

void CCheckButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    Gdiplus::Image* picture = nullptr;
    switch (m_nState) {
    case kUnchecked: picture = m_pUnchecked.get(); break;
    case kChecked: picture = m_pChecked.get(); break;
    case kHover: picture = GetCheck() == BST_CHECKED ? m_pHoverChecked.get() : m_pHoverUnchecked.get(); break;
    case kPressed: picture = m_pPressedImage.get(); break;
    case kDisabled: picture = m_pDisabledImage.get(); break;
    default: break;
    }
    {
        // No background fill: the picture covers the box.
        BackBuffer buffer(dc, client.right, client.bottom);
        // The pixels already on screen are copied in first, so they show through transparent parts
        // of the picture and remain when there is no picture.
        if (buffer.ok()) {
            ::BitBlt(buffer.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
            if (picture) {
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
                ovelui::DrawStretched(g, picture, Gdiplus::Rect(0, 0, client.right, client.bottom));
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}
