/*
 * Draws image buttons and turns mouse input into click messages for the parent window. Mouse,
 * timer and enable handlers change one state value and ask for a repaint; painting then picks the
 * colour and image of that state, draws them offscreen, and lets the text variant add its caption
 * on top. Mouse capture is taken on hover and kept through a press, and both the end of hovering
 * and auto-repeat depend on it. GDI+ must be running before an image is loaded or painted.
 */
#include "evo_button.h"

#include "offscreen.h"

#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

namespace {

// An identifier, not a time: ticks come at the period below.
constexpr UINT_PTR kRepeatTimer = 500;
constexpr UINT kRepeatPeriodMs = 150;
constexpr int kSliceWidth = 29;

bool InsideClient(HWND hwnd, CPoint point) {
    RECT client;
    ::GetClientRect(hwnd, &client);
    return ::PtInRect(&client, point) != FALSE;
}

// Any point counts when there is no parent.
bool InsideParent(HWND hwnd, CPoint point) {
    HWND parent = ::GetParent(hwnd);
    if (!parent) return true;
    // The point is in the button's client coordinates and GetWindowRect answers in screen
    // coordinates, so one must be converted before the test.
    POINT screen = point;
    ::ClientToScreen(hwnd, &screen);
    RECT area;
    ::GetWindowRect(parent, &area);
    return ::PtInRect(&area, screen) != FALSE;
}

std::unique_ptr<Gdiplus::Image> ImageFromFile(LPCWSTR path) {
    if (!path || !*path) return nullptr;
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(path));
    // FromFile can return an object for a file it could not read, with the error kept only in its
    // status; such an image is dropped so that drawing sees plain null.
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

}  // namespace

namespace qbs {

std::unique_ptr<Gdiplus::Font> MakeFont(const std::wstring& face, float pixels, int style) {
    Gdiplus::FontFamily family(face.c_str());
    std::unique_ptr<Gdiplus::Font> font;
    if (family.GetLastStatus() == Gdiplus::Ok) font = std::make_unique<Gdiplus::Font>(&family, pixels, style, Gdiplus::UnitPixel);
    // Covers both an unknown face and a face without the requested style, since either leaves no
    // usable font.
    if (!font || font->GetLastStatus() != Gdiplus::Ok)
        font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), pixels, style, Gdiplus::UnitPixel);
    return font;
}

std::unique_ptr<Gdiplus::Bitmap> LoadBitmapImage(UINT id) {
    if (!id) return nullptr;
    ovel::UniqueBitmap bitmap(static_cast<HBITMAP>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!bitmap) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromHBITMAP(bitmap.get(), nullptr));
    bitmap.reset();
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

}  // namespace qbs

BEGIN_MESSAGE_MAP(CEvoButton, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CEvoButton::~CEvoButton() = default;

void CEvoButton::SetImages(ImagePtr normal, ImagePtr pressed, ImagePtr hover, ImagePtr disabled, ImagePtr checked) {
    m_pNormal = std::move(normal);
    m_pPressed = std::move(pressed);
    m_pHover = std::move(hover);
    m_pDisabled = std::move(disabled);
    m_pChecked = std::move(checked);
    if (m_hWnd) Invalidate(FALSE);
}

void CEvoButton::SetImageFiles(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, LPCWSTR disabled, LPCWSTR checked) {
    SetImages(ImageFromFile(normal), ImageFromFile(pressed), ImageFromFile(hover), ImageFromFile(disabled),
              ImageFromFile(checked));
}

void CEvoButton::SetBitmapImages(UINT normal, UINT pressed, UINT hover, UINT disabled) {
    // There is no checked bitmap here, so a checked button of this kind shows only its background
    // colour.
    SetImages(qbs::LoadBitmapImage(normal), qbs::LoadBitmapImage(pressed), qbs::LoadBitmapImage(hover),
              qbs::LoadBitmapImage(disabled), nullptr);
}

void CEvoButton::SetCheck(BOOL checked) {
    if (m_nState == kDisabled) return;
    // Both states move together so that the next mouse move does not take the change for one of
    // its own.
    m_nState = m_nLastState = checked ? kChecked : kNormal;
    if (m_hWnd) Invalidate(FALSE);
}

// Maps the state to a slot in the order normal, pressed, hover, disabled, checked. The enum has
// another order, so the state can't serve as the index: kHover is 4 but its colour is c[2].
COLORREF CEvoButton::StateColour(const COLORREF (&c)[5]) const {
    switch (m_nState) {
    case kPressed: return c[1];
    case kHover: return c[2];
    case kDisabled: return c[3];
    case kChecked: return c[4];
    default: return c[0];
    }
}

void CEvoButton::DrawFace(Gdiplus::Graphics& g, const RECT& client) {
    const COLORREF background[5] = {m_crNormal, m_crPressed, m_crHover, m_crDisabled, m_crChecked};
    Gdiplus::SolidBrush fill(qbs::Opaque(StateColour(background)));
    const int w = client.right - client.left, h = client.bottom - client.top;
    g.FillRectangle(&fill, static_cast<INT>(client.left), static_cast<INT>(client.top), w, h);

    Gdiplus::Image* image = nullptr;
    switch (m_nState) {
    case kPressed: image = m_pPressed.get(); break;
    case kHover: image = m_pHover.get(); break;
    case kDisabled: image = m_pDisabled.get(); break;
    case kChecked: image = m_pChecked.get(); break;
    default: image = m_pNormal.get(); break;
    }
    // The colour fill alone remains when the state has no image. The stretched and sliced modes
    // also need a normal image, even to draw another state's.
    if (!image || (m_nMode != kCentred && !m_pNormal)) return;
    const int iw = static_cast<int>(image->GetWidth()), ih = static_cast<int>(image->GetHeight());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    switch (m_nMode) {
    case kStretch:
        ovelui::DrawStretched(g, image, Gdiplus::Rect(client.left, client.top, w, h));
        break;
    case kThreeSlices: {
        const auto interpolation = g.GetInterpolationMode();
        const auto offset = g.GetPixelOffsetMode();
        // Nearest-neighbour sampling keeps the slices' pixels unblended; the old settings come
        // back afterwards because the caption is drawn with the same Graphics.
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        ovelui::DrawThreeSlices(g, image, Gdiplus::Rect(client.left, client.top, w, h), kSliceWidth);
        g.SetInterpolationMode(interpolation);
        g.SetPixelOffsetMode(offset);
        break;
    }
    case kCentred:
        // Keeps the image's own size: 20 pixels in a client 45 wide start at 45 / 2 - 20 / 2 = 12.
        // A larger image starts at a negative offset and is cut on both sides.
        ovelui::DrawStretched(g, image,
                              Gdiplus::Rect((client.left + client.right) / 2 - iw / 2,
                                            (client.top + client.bottom) / 2 - ih / 2, iw, ih));
        break;
    default:
        break;
    }
}

void CEvoButton::OnPaint() {
    qbs::PaintOffscreen(m_hWnd, [this](Gdiplus::Graphics& g, const RECT& client) { DrawContent(g, client); });
}

void CEvoButton::OnLButtonDown(UINT, CPoint) {
    if (m_nState != kDisabled && m_nState != kChecked) {
        m_bPressed = TRUE;
        m_nState = kPressed;
        Invalidate(FALSE);
        // The ticks need the capture that hovering has taken; OnTimer stops the timer at the first
        // tick without it.
        if (m_bAutoRepeat) SetTimer(kRepeatTimer, kRepeatPeriodMs);
    }
    Default();
}

void CEvoButton::OnLButtonUp(UINT, CPoint point) {
    const BOOL wasPressed = m_bPressed;
    m_bPressed = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    // The timer is not stopped on this path; with m_bPressed already cleared, its next tick stops
    // it.
    if (m_nState == kDisabled || m_nState == kChecked) return;
    m_nState = kNormal;
    Invalidate(FALSE);
    if (!wasPressed) return;
    if (m_bAutoRepeat) KillTimer(kRepeatTimer);
    // Sent last, with state and capture settled, because SendMessage runs the parent's handler
    // before returning. Releasing outside the button cancels the click. With auto-repeat this
    // comes on top of the ticks: held for 400 ms, the button reports at about 150 and 300 ms and
    // again on release.
    if (InsideClient(m_hWnd, point))
        if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, qbs::kButtonClicked, GetDlgCtrlID(), 0);
}

void CEvoButton::OnMouseMove(UINT, CPoint point) {
    if (m_nState != kDisabled && m_nState != kChecked && !m_bPressed) {
        if (InsideClient(m_hWnd, point) && InsideParent(m_hWnd, point)) {
            m_nState = kHover;
            // Without capture the moves stop once the pointer leaves the button, and the hover
            // look would stay; with it, the first move outside arrives here and ends both.
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            m_nState = kNormal;
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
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
    if (::GetCapture() == m_hWnd && m_bPressed) {
        if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, qbs::kButtonClicked, GetDlgCtrlID(), 0);
    } else {
        KillTimer(kRepeatTimer);
    }
}

void CEvoButton::OnEnable(BOOL enable) {
    Default();
    // Enabling returns to normal, so a check from before is not restored.
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(FALSE);
}

void CEvoTextButton::SetFont(LPCWSTR face, int size, BOOL bold) {
    m_strFace = face ? face : L"";
    m_nFontSize = size;
    m_bBold = bold;
}

void CEvoTextButton::DrawContent(Gdiplus::Graphics& g, const RECT& client) {
    DrawFace(g, client);
    CString caption;
    GetWindowText(caption);
    if (caption.IsEmpty()) return;
    auto font = qbs::MakeFont(m_strFace, static_cast<float>(m_nFontSize),
                              m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    const COLORREF colours[5] = {m_crTextNormal, m_crTextPressed, m_crTextHover, m_crTextDisabled, m_crTextChecked};
    Gdiplus::SolidBrush brush(qbs::Opaque(StateColour(colours)));
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const int length = caption.GetLength();
    if (m_bRectText) {
        Gdiplus::StringFormat format;
        format.SetAlignment(static_cast<Gdiplus::StringAlignment>(m_nAlign));
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        constexpr float kEpsilon = 1.1920929e-7f;
        Gdiplus::RectF layout(m_fTextX, m_fTextY, m_fTextWidth, m_fTextHeight);
        // An unset rectangle, 0 by 0, means the whole client area. The test is negated so that a
        // NaN size lands there too.
        if (!(m_fTextWidth > kEpsilon && m_fTextHeight > kEpsilon))
            layout = Gdiplus::RectF(static_cast<float>(client.left), static_cast<float>(client.top),
                                    static_cast<float>(client.right - client.left),
                                    static_cast<float>(client.bottom - client.top));
        g.DrawString(ovelui::DrawnText(caption.GetString(), length).c_str(), -1, font.get(), layout, &format, &brush);
    } else {
        Gdiplus::StringFormat format;
        format.SetHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
        g.DrawString(ovelui::DrawnText(caption.GetString(), length).c_str(), -1, font.get(),
                     Gdiplus::PointF(m_fOriginX, m_fOriginY), &format, &brush);
    }
}
