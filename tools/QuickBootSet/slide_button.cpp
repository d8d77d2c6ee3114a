/*
 * Draws a two-position switch and turns mouse messages into its state. A press on the knob starts
 * a drag, moves slide m_rcKnob inside the client area, and the release settles the result,
 * snapping the knob to one end and notifying the parent if the state changed. Drawing follows
 * m_rcKnob and m_nPointerState, not m_nCheck, so a drag shows before it counts. The geometry is
 * all zero until OnCreate has run.
 */
#include "slide_button.h"

#include "evo_button.h"
#include "offscreen.h"
#include "resource.h"

#include <ovelui/stretch.h>

namespace {

// FromFile can return an object even when loading failed; the status check turns that into null,
// which Draw skips.
std::unique_ptr<Gdiplus::Image> LoadFile(LPCWSTR path) {
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(path));
    if (image && image->GetLastStatus() != Gdiplus::Ok) image.reset();
    return image;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSlideButton, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSlideButton::~CSlideButton() = default;

// In an 80 by 34 client the knob is 34 wide, so it spans 0 to 34 on the left and 46 to 80 on the
// right.
void CSlideButton::PlaceKnob(bool right) {
    if (right)
        m_rcKnob = {m_rcClient.right - m_nKnobWidth, m_rcClient.top, m_rcClient.right, m_rcClient.top + m_nKnobHeight};
    else
        m_rcKnob = {m_rcClient.left, m_rcClient.top, m_rcClient.left + m_nKnobWidth, m_rcClient.top + m_nKnobHeight};
}

int CSlideButton::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    GetClientRect(&m_rcClient);
    m_nKnobWidth = m_nKnobHeight = m_rcClient.bottom - m_rcClient.top;
    // A state set before the window existed had no geometry to work with, so the knob is placed
    // again here.
    PlaceKnob(m_nCheck == 1);
    // Relative to the current folder.
    m_pOnNormal = LoadFile(L".\\res\\switch_on_normal.png");
    m_pOnOver = LoadFile(L".\\res\\switch_on_over.png");
    m_pOnPress = LoadFile(L".\\res\\switch_on_press.png");
    m_pOffNormal = LoadFile(L".\\res\\switch_off_normal.png");
    m_pOffOver = LoadFile(L".\\res\\switch_off_over.png");
    m_pOffPress = LoadFile(L".\\res\\switch_off_press.png");
    m_pTrackNormal = qbs::LoadBitmapImage(IDB_TRACK_NORMAL);
    m_pTrackOver = qbs::LoadBitmapImage(IDB_TRACK_HOVER);
    m_pTrackPress = qbs::LoadBitmapImage(IDB_TRACK_PRESSED);
    return 0;
}

void CSlideButton::SetCheck(int state) {
    m_nCheck = state;
    PlaceKnob(state == 1);
    if (m_hWnd) Invalidate(FALSE);
}

void CSlideButton::Draw(Gdiplus::Graphics& g) {
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    g.FillRectangle(&white, static_cast<INT>(m_rcClient.left), static_cast<INT>(m_rcClient.top),
                    static_cast<INT>(m_rcClient.right - m_rcClient.left),
                    static_cast<INT>(m_rcClient.bottom - m_rcClient.top));
    // Only a knob flush with the left end gets the "off" picture; one pixel further it already
    // shows as "on".
    const bool atLeft = m_rcKnob.left == m_rcClient.left;
    Gdiplus::Image* track = nullptr;
    Gdiplus::Image* knob = nullptr;
    switch (m_nPointerState) {
    case kHover: track = m_pTrackOver.get(), knob = atLeft ? m_pOffOver.get() : m_pOnOver.get(); break;
    case kPressed: track = m_pTrackPress.get(), knob = atLeft ? m_pOffPress.get() : m_pOnPress.get(); break;
    default: track = m_pTrackNormal.get(), knob = atLeft ? m_pOffNormal.get() : m_pOnNormal.get(); break;
    }
    if (track)
        ovelui::DrawStretched(
            g, track, Gdiplus::Rect(0, 0, static_cast<int>(track->GetWidth()), static_cast<int>(track->GetHeight())));
    if (knob)
        ovelui::DrawStretched(g, knob,
                              Gdiplus::Rect(static_cast<int>(m_rcKnob.left), static_cast<int>(m_rcKnob.top),
                                            static_cast<int>(knob->GetWidth()), static_cast<int>(knob->GetHeight())));
}

void CSlideButton::OnPaint() {
    qbs::PaintOffscreen(m_hWnd, [this](Gdiplus::Graphics& g, const RECT&) { Draw(g); });
}

void CSlideButton::OnLButtonDown(UINT, CPoint point) {
    if (::PtInRect(&m_rcKnob, point)) {
        m_bDragging = TRUE;
        m_nLastX = point.x;
    }
    // Set for a press off the knob too, so a plain click on the track also switches on release.
    m_bPressed = TRUE;
    m_nPointerState = kPressed;
    Invalidate(FALSE);
    Default();
}

void CSlideButton::OnMouseMove(UINT, CPoint point) {
    if (!m_bPressed) {
        bool inside = ::PtInRect(&m_rcClient, point) != FALSE;
        if (inside) {
            if (HWND parent = ::GetParent(m_hWnd)) {
                POINT screen = point;
                ::ClientToScreen(m_hWnd, &screen);
                RECT area;
                ::GetWindowRect(parent, &area);
                inside = ::PtInRect(&area, screen) != FALSE;
            }
        }
        if (inside) {
            m_nPointerState = kHover;
            // With the capture held, moves beyond the switch still arrive here, which is how the
            // end of the hover is noticed.
            SetCapture();
        } else {
            m_nPointerState = kNormal;
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        }
        Invalidate(FALSE);
    } else if (m_bDragging) {
        if (::GetCapture() != m_hWnd) SetCapture();
        int dx = point.x - m_nLastX;
        if (m_rcKnob.left + dx <= m_rcClient.left)
            dx = m_rcClient.left - m_rcKnob.left;
        else if (m_rcKnob.right + dx >= m_rcClient.right)
            dx = m_rcClient.right - m_rcKnob.right;
        ::OffsetRect(&m_rcKnob, dx, 0);
        // Advances by the clamped step, not the pointer's, so the knob stays under the point where
        // it was grabbed. With an 80 wide client, a press at 10 and a move to 400 give dx 390, cut
        // to 46; m_nLastX becomes 56, and the knob leaves the right end only once the pointer is
        // back below 56.
        m_nLastX += dx;
        Invalidate(FALSE);
    }
    Default();
}

void CSlideButton::OnLButtonUp(UINT, CPoint point) {
    m_bDragging = FALSE;
    m_nLastX = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (m_bPressed) {
        // The pointer decides, not the knob: at a width of 80, x 40 is still left and 41 is right.
        const bool right = point.x > (m_rcClient.left + m_rcClient.right) / 2;
        PlaceKnob(right);
        const int state = right ? 1 : 0;
        if (m_nCheck != state) {
            m_nCheck = state;
            // Posted rather than sent, so the parent's handling does not hold up this release.
            if (HWND parent = ::GetParent(m_hWnd)) ::PostMessageW(parent, qbs::kSlideChanged, GetDlgCtrlID(), state);
        }
    }
    m_nPointerState = kNormal;
    m_bPressed = FALSE;
    Invalidate(FALSE);
    Default();
}
