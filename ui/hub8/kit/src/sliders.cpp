/*
 * Implements three picture-drawn controls: a two-way switch, a horizontal slider and a vertical
 * one. Creation loads the pictures and measures the client once; no size message is handled, so
 * the geometry stays as it was then. Mouse handlers move a knob or thumb rectangle, turn it into a
 * value and post that to the parent with the control's id, and painting goes through a back buffer
 * from the same rectangle. Changing a value through SetCheck, or moving a thumb through its update
 * method, posts nothing by itself.
 */
#include <kit8/sliders.h>

#include <algorithm>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>
#include "mouse.h"

namespace kit8 {

using ovelui::BackBuffer;

namespace {

// Posted, not sent, so the parent's handler runs after the mouse handler here has finished and
// cannot interrupt it.
void Post(const CWnd& control, UINT message, LPARAM value) {
    if (HWND parent = ::GetParent(control.m_hWnd))
        ::PostMessageW(parent, message, static_cast<WPARAM>(control.GetDlgCtrlID()), value);
}

// Draws at the picture's own pixel size. A picture that failed to load is skipped, so the rest of
// the control still appears.
void DrawNatural(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y) {
    if (image)
        ovelui::DrawStretched(
            g, image, Gdiplus::Rect(x, y, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())));
}

// With the mouse captured, points outside the control arrive too, so the client test is needed.
// The parent test rules out a part of the control that reaches beyond the parent's window.
bool Hovering(HWND hwnd, CPoint point) {
    return detail::InsideClient(hwnd, point) && detail::InsideParent(hwnd, point);
}

}  // namespace

// ---------------------------------------------------------------- slide switch

BEGIN_MESSAGE_MAP(CEvoSlideButton, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

int CEvoSlideButton::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    GetClientRect(&m_rcClient);
    // The knob is a square as high as the client.
    m_nKnobWidth = m_nKnobHeight = m_rcClient.bottom - m_rcClient.top;
    // Placed by m_nChecked, so a value set before the window existed shows from the start.
    if (m_nChecked)
        m_rcKnob = {m_rcClient.right - m_nKnobWidth, m_rcClient.top, m_rcClient.right, m_rcClient.bottom};
    else
        m_rcKnob = {m_rcClient.left, m_rcClient.top, m_rcClient.left + m_nKnobWidth, m_rcClient.bottom};
    // Every state slot gets the same picture; Paint picks a slot by state, so all of them must be
    // filled.
    for (auto& knob : m_pKnobOn) knob = LoadStreamPicture(kKnobOnPicture);
    for (auto& knob : m_pKnobOff) knob = LoadStreamPicture(kKnobOffPicture);
    for (auto& track : m_pTrack) track = LoadBitmapResource(kTrackBitmap);
    m_pDisabledTrackOff = LoadBitmapResource(kDisabledTrackBitmap);
    m_pDisabledTrackOn = LoadBitmapResource(kDisabledTrackBitmap);
    return 0;
}

// Moves the knob without telling the parent. Setting the value it already has does nothing, not
// even a repaint.
void CEvoSlideButton::SetCheck(int value) {
    if (value == m_nChecked) return;
    m_nChecked = value;
    const int height = m_rcKnob.bottom - m_rcKnob.top;
    m_rcKnob.left = value ? m_rcClient.right - m_nKnobWidth : m_rcClient.left;
    m_rcKnob.right = m_rcKnob.left + m_nKnobWidth;
    m_rcKnob.bottom = m_rcKnob.top + height;
    if (m_hWnd) Invalidate(FALSE);
}

// A press beside the knob starts no drag but is still remembered, because the release alone picks
// the side.
void CEvoSlideButton::OnLButtonDown(UINT, CPoint point) {
    if (::PtInRect(&m_rcKnob, point)) {
        m_bDragging = 1;
        m_nLastX = point.x;
    }
    m_bMouseDown = 1;
    m_nState = kPressed;
    Invalidate(FALSE);
}

void CEvoSlideButton::OnMouseMove(UINT, CPoint point) {
    if (!m_bMouseDown) {
        if (Hovering(m_hWnd, point)) {
            m_nState = kHover;
            // Capture is held while hovering, so the move that leaves the control is still
            // delivered and the hover look can end.
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            m_nState = kNormal;
            detail::ReleaseCaptureOf(m_hWnd);
        }
        Invalidate(FALSE);
        return;
    }
    if (!m_bDragging) return;
    if (::GetCapture() != m_hWnd) SetCapture();
    int dx = point.x - m_nLastX;
    // The step is cut so that the knob stops exactly at the edge, and m_nLastX advances by the cut
    // step. With the knob at 5 and the edge at 0, a move of -20 becomes -5, and the knob waits for
    // the pointer to come back before it moves again.
    if (m_rcKnob.left + dx <= m_rcClient.left) dx = m_rcClient.left - m_rcKnob.left;
    if (m_rcKnob.right + dx >= m_rcClient.right) dx = m_rcClient.right - m_rcKnob.right;
    ::OffsetRect(&m_rcKnob, dx, 0);
    m_nLastX += dx;
    Invalidate(FALSE);
}

void CEvoSlideButton::OnLButtonUp(UINT, CPoint point) {
    m_bDragging = 0;
    m_nLastX = 0;
    detail::ReleaseCaptureOf(m_hWnd);
    if (m_bMouseDown) {
        const int width = m_rcKnob.right - m_rcKnob.left;
        // The pointer's half of the control decides, not where the knob was dragged or the old
        // value. In a client 60 wide, releasing at 31 switches on and at 30 switches off.
        if (point.x > (m_rcClient.left + m_rcClient.right) / 2) {
            m_rcKnob.left = m_rcClient.right - m_nKnobWidth;
            m_rcKnob.right = m_rcKnob.left + width;
            // The parent hears of real changes only; a release on the side already chosen just
            // puts the knob back.
            if (!m_nChecked) {
                m_nChecked = 1;
                Post(*this, kSwitchChanged, 1);
            }
        } else {
            m_rcKnob.left = m_rcClient.left;
            m_rcKnob.right = m_rcKnob.left + width;
            if (m_nChecked) {
                m_nChecked = 0;
                Post(*this, kSwitchChanged, 0);
            }
        }
    }
    m_nState = kNormal;
    m_bMouseDown = 0;
    // Paints the settled knob straight away instead of waiting for WM_PAINT.
    ovel::WindowDc dc(m_hWnd);
    Paint(dc.get());
}

void CEvoSlideButton::OnEnable(BOOL enable) {
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(FALSE);
}

void CEvoSlideButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Paint(dc);
    ::EndPaint(m_hWnd, &ps);
}

void CEvoSlideButton::Paint(HDC target) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(target, client.right, client.bottom);
    if (!buffer.ok()) return;
    buffer.Fill(client, RGB(255, 255, 255));
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        // Taken from the knob's place, not m_nChecked, so during a drag the look turns to on as
        // soon as the knob leaves the left edge.
        const bool off = m_rcKnob.left == m_rcClient.left;
        // The state is used as an index into the picture arrays, so its range is tested first.
        if (m_nState >= kNormal && m_nState <= kPressed) {
            DrawNatural(g, m_pTrack[m_nState].get(), 0, 0);
            DrawNatural(g, off ? m_pKnobOff[m_nState].get() : m_pKnobOn[m_nState].get(), m_rcKnob.left,
                        m_rcKnob.top);
        } else if (m_nState == kDisabled) {
            DrawNatural(g, off ? m_pDisabledTrackOff.get() : m_pDisabledTrackOn.get(), 0, 0);
            // The disabled knob uses the same picture for on and off; the track picture and the
            // knob's place differ by side.
            DrawNatural(g, m_pKnobOff[kDisabled].get(), m_rcKnob.left, m_rcKnob.top);
        }
    }
    buffer.Present();
}

// ---------------------------------------------------------------- horizontal slider

BEGIN_MESSAGE_MAP(CArProgressBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CArProgressBar::CArProgressBar(int skinVariant) : m_nSkin(skinVariant) {}

int CArProgressBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    GetClientRect(&m_rcClient);
    m_pTrack = LoadStreamPicture(kTrackPicture);
    m_pFill = LoadStreamPicture(kFillPicture);
    m_pDisabledFill = LoadStreamPicture(kDisabledFillPicture);
    m_pThumb = LoadStreamPicture(m_nSkin == 0 ? 8331 : 8330);
    m_pDisabledThumb = LoadStreamPicture(m_nSkin == 0 ? 8332 : 8333);
    // Missing pictures count as size 0, so the layout still works without them.
    const int track_height = m_pTrack.get() ? static_cast<int>(m_pTrack.get()->GetHeight()) : 0;
    m_nThumbWidth = m_pThumb.get() ? static_cast<int>(m_pThumb.get()->GetWidth()) : 0;
    m_nThumbHeight = m_pThumb.get() ? static_cast<int>(m_pThumb.get()->GetHeight()) : 0;
    const int top = (m_rcClient.bottom - m_rcClient.top - track_height) / 2;
    // The track is inset by half a thumb at both ends, so the thumb's centre can reach either end
    // without leaving the client. A client 200 wide with a thumb of 20 gives a track from 10 to
    // 190.
    m_rcTrack = {m_rcClient.left + m_nThumbWidth / 2, top, m_rcClient.right - m_nThumbWidth / 2, top + track_height};
    // The thumb starts with its left edge on the track; UpdateThumbPosition centres it on its
    // level.
    m_rcThumb = {m_rcTrack.left, m_rcClient.top, m_rcTrack.left + m_nThumbWidth, m_rcClient.top + m_nThumbHeight};
    return 0;
}

// Centres the thumb on m_nPos, with m_nExtra added at the last level. With a track starting at 10,
// a step of 45, five levels, an extra of 3 and a thumb of 20, level 2 is centred at 100 and level
// 4 at 193. It neither clamps m_nPos nor posts it.
void CArProgressBar::UpdateThumbPosition() {
    const int extra = m_nPos == m_nLevels - 1 ? m_nExtra : 0;
    const unsigned image_width = m_pThumb.get() ? m_pThumb.get()->GetWidth() : 0;
    m_rcThumb.left = m_nStep * m_nPos - static_cast<int>(image_width / 2) + m_rcTrack.left + extra;
    m_rcThumb.right = m_rcThumb.left + static_cast<int>(image_width);
    if (m_hWnd) Invalidate(FALSE);
}

int CArProgressBar::LevelAt(int x) const {
    // Each level owns the half steps either side of its thumb centre; no
    // division, so a slider of fewer than two levels (or no step) stays 0.
    int level = 0;
    for (int i = 1; i < m_nLevels; ++i) {
        // The last step is longer by m_nExtra, so its halfway point moves too. With a track
        // starting at 10, a step of 45, five levels and an extra of 3, the boundaries are 32, 77,
        // 122 and 169; x 60 is level 1.
        const int step = m_nStep + (i == m_nLevels - 1 ? m_nExtra : 0);
        const int boundary = m_rcTrack.left + m_nStep * (i - 1) + step / 2;
        if (x > boundary) level = i;
    }
    return level;
}

void CArProgressBar::OnLButtonDown(UINT, CPoint point) {
    if (m_nState == kDisabled) return;
    // Keyboard focus goes to the parent, not to the slider.
    detail::FocusParent(m_hWnd);
    if (::PtInRect(&m_rcThumb, point)) {
        m_bDragging = 1;
        m_nDragX = point.x;
    } else {
        // Gap i lies between levels i and i + 1. A click moves one level toward the gap it hits,
        // however far away that is: from level 0 a click in gap 3 gives level 1, and from level 4
        // a click in gap 1 gives level 3.
        for (int i = 0; i <= m_nLevels - 2; ++i) {
            const int from = m_rcTrack.left + i * m_nStep;
            const int to = m_rcTrack.left + (i + 1) * m_nStep + (i == m_nLevels - 2 ? m_nExtra : 0);
            if (point.x >= from && point.x < to) {
                m_nPos = m_nPos <= i ? m_nPos + 1 : m_nPos - 1;
                break;
            }
        }
        UpdateThumbPosition();
        // Posted even when the click hit no gap and the level stayed the same.
        Post(*this, kHorizontalBarChanged, m_nPos);
    }
    m_nState = kPressed;
    m_bMouseDown = 1;
    Invalidate(FALSE);
}

void CArProgressBar::OnMouseMove(UINT, CPoint point) {
    if (m_nState == kDisabled) return;
    if (!m_bMouseDown) {
        if (Hovering(m_hWnd, point)) {
            m_nState = kHover;
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            m_nState = kNormal;
            detail::ReleaseCaptureOf(m_hWnd);
        }
        Invalidate(FALSE);
        return;
    }
    if (!m_bDragging) return;
    if (::GetCapture() != m_hWnd) SetCapture();
    int dx = point.x - m_nDragX;
    if (m_rcThumb.left + dx < m_rcClient.left) dx = m_rcClient.left - m_rcThumb.left;
    // The thumb may pass the right edge by a little.
    if (m_rcThumb.right + dx > m_rcClient.right + 3) dx = m_rcClient.right + 3 - m_rcThumb.right;
    ::OffsetRect(&m_rcThumb, dx, 0);
    m_nDragX += dx;
    // The level comes from the pointer, and UpdateThumbPosition then puts the thumb on that
    // level's centre, replacing the free shift made above. The thumb therefore jumps from level to
    // level.
    m_nPos = LevelAt(m_nDragX);
    UpdateThumbPosition();
    // Sent for every move of a drag, so the parent may get the same level several times in a row.
    Post(*this, kHorizontalBarChanged, m_nPos);
    Invalidate(FALSE);
}

// Nothing is posted here, since the moves have already reported the level.
void CArProgressBar::OnLButtonUp(UINT, CPoint) {
    if (m_nState == kDisabled) return;
    m_bDragging = 0;
    m_nDragX = 0;
    m_bMouseDown = 0;
    detail::ReleaseCaptureOf(m_hWnd);
    m_nState = kNormal;
}

void CArProgressBar::OnRButtonDown(UINT, CPoint) {
    detail::FocusParent(m_hWnd);
    Default();
}

void CArProgressBar::OnEnable(BOOL enable) {
    // The mouse handlers test this state, and OnPaint picks the pictures by it.
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(FALSE);
}

void CArProgressBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The buffer's scope closes before EndPaint, while the paint DC it was made from is still
        // valid.
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            buffer.Fill(client, m_crBackground);
            {
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
                const int track_height = m_rcTrack.bottom - m_rcTrack.top;
                if (m_pTrack.get())
                    ovelui::DrawStretched(
                        g, m_pTrack.get(),
                        Gdiplus::Rect(m_rcTrack.left, m_rcTrack.top, m_rcTrack.right - m_rcTrack.left, track_height));
                const bool disabled = m_nState == kDisabled;
                // At level 0 the thumb's left edge meets the client's, and there is nothing to
                // fill. Otherwise the fill runs from the start of the track to the thumb's centre,
                // where the thumb covers its end.
                if (m_rcThumb.left != m_rcClient.left) {
                    Gdiplus::Image* fill = disabled ? m_pDisabledFill.get() : m_pFill.get();
                    const int centre = (m_rcThumb.left + m_rcThumb.right) / 2;
                    if (fill)
                        ovelui::DrawStretched(
                            g, fill,
                            Gdiplus::Rect(m_rcTrack.left, m_rcTrack.top, centre - m_rcTrack.left, track_height));
                }
                DrawNatural(g, disabled ? m_pDisabledThumb.get() : m_pThumb.get(), m_rcThumb.left, m_rcThumb.top);
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- vertical slider

BEGIN_MESSAGE_MAP(CArVerticalProgressBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

int CArVerticalProgressBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    GetClientRect(&m_rcClient);
    m_pTrack = LoadStreamPicture(kTrackPicture);
    m_pFill = LoadStreamPicture(kFillPicture);
    m_pThumb = LoadStreamPicture(kThumbPicture);
    m_nThumbWidth = m_pThumb.get() ? static_cast<int>(m_pThumb.get()->GetWidth()) : 0;
    m_nThumbHeight = m_pThumb.get() ? static_cast<int>(m_pThumb.get()->GetHeight()) : 0;
    m_rcThumb = {m_rcClient.left, m_rcClient.top, m_rcClient.left + m_nThumbWidth, m_rcClient.top + m_nThumbHeight};
    return 0;
}

// With two levels the thumb sits at the top for 1 and at the bottom for 2; otherwise kLevelTop
// gives the place of levels 1 to 4. A level outside these ranges leaves the thumb where it is.
// Nothing is posted.
void CArVerticalProgressBar::UpdateThumb() {
    if (m_bTwoLevels) {
        if (m_nLevel == 1) {
            m_rcThumb.top = m_rcClient.top;
            m_rcThumb.bottom = m_rcThumb.top + m_nThumbHeight;
        } else if (m_nLevel == 2) {
            m_rcThumb.bottom = m_rcClient.bottom;
            m_rcThumb.top = m_rcThumb.bottom - m_nThumbHeight;
        }
    } else if (m_nLevel >= 1 && m_nLevel <= 4) {
        m_rcThumb.top = kLevelTop[m_nLevel - 1];
        m_rcThumb.bottom = m_rcThumb.top + m_nThumbHeight;
    }
    if (m_hWnd) Invalidate(FALSE);
}

void CArVerticalProgressBar::OnLButtonDown(UINT, CPoint point) {
    if (::PtInRect(&m_rcThumb, point)) {
        m_bDragging = 1;
        m_nDragY = point.y;
    } else {
        // With two levels m_bToggle picks the level, wherever the click lands. With four, the
        // height of the click picks one of three bands between neighbouring levels, and the level
        // moves one step toward or across that band.
        if (m_bTwoLevels) {
            m_nLevel = m_bToggle ? 1 : 2;
            m_bToggle = !m_bToggle;
        } else if (point.y < 56) {
            // Above the first band (y < 12) counts as the first band.
            m_nLevel = m_nLevel == 1 ? 2 : m_nLevel == 2 ? 1 : m_nLevel - 1;
        } else if (point.y < 100) {
            // The band between levels 2 and 3: those two swap, level 1 goes to 2 and level 4 to 3.
            m_nLevel = m_nLevel == 2 ? 3 : m_nLevel == 3 ? 2 : m_nLevel == 1 ? 2 : 3;
        } else {
            // The band between levels 3 and 4: those two swap, and levels 1 and 2 go up by one.
            m_nLevel = m_nLevel == 3 ? 4 : m_nLevel == 4 ? 3 : m_nLevel + 1;
        }
        UpdateThumb();
        Post(*this, kVerticalBarChanged, m_nLevel);
    }
    // Cleared on each press, so a release without a move does not choose a level again.
    m_bMoved = 0;
    Invalidate(FALSE);
}

void CArVerticalProgressBar::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) {
        m_bMoved = 1;
        if (::GetCapture() != m_hWnd) SetCapture();
        int dy = point.y - m_nDragY;
        if (m_rcThumb.top + dy < m_rcClient.top) dy = m_rcClient.top - m_rcThumb.top;
        if (m_rcThumb.bottom + dy > m_rcClient.bottom) dy = m_rcClient.bottom - m_rcThumb.bottom;
        ::OffsetRect(&m_rcThumb, 0, dy);
        // Advances by the clamped step, so a thumb stopped at an edge does not run ahead of the
        // pointer.
        m_nDragY += dy;
        // With four levels the thumb snaps and reports during the drag: a point at 77 is level 2,
        // at 78 level 3 and at 122 level 4. With two levels it slides freely and the release
        // decides.
        if (!m_bTwoLevels) {
            m_nLevel = m_nDragY <= 33 ? 1 : m_nDragY <= 77 ? 2 : m_nDragY > 121 ? 4 : 3;
            UpdateThumb();
            Post(*this, kVerticalBarChanged, m_nLevel);
        }
    }
    Invalidate(FALSE);
}

void CArVerticalProgressBar::OnLButtonUp(UINT, CPoint point) {
    m_bDragging = 0;
    m_nDragY = 0;
    detail::ReleaseCaptureOf(m_hWnd);
    if (m_bTwoLevels && m_bMoved) {
        // The captured pointer may be above the control, where y is negative; it then counts as
        // the top.
        const int y = std::max<int>(point.y, m_rcClient.top);
        // In a client 100 high, a release at 49 gives level 1 and at 50 level 2. UpdateThumb then
        // moves the thumb from where it was dropped to that end.
        m_nLevel = y < (m_rcClient.bottom - m_rcClient.top) / 2 ? 1 : 2;
        UpdateThumb();
        Post(*this, kVerticalBarChanged, m_nLevel);
    }
    m_bMoved = 0;
}

void CArVerticalProgressBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            // A COLORREF holds blue in its high byte, so 0xFFF3DB is a light blue: red 0xDB, green
            // 0xF3, blue 0xFF.
            buffer.Fill(client, m_bTwoLevels ? 0xFFF3DB : 0xFFFFFF);
            {
                Gdiplus::Graphics g(buffer.dc());
                if (m_pTrack.get())
                    ovelui::DrawStretched(g, m_pTrack.get(), Gdiplus::Rect(0, 0, client.right, client.bottom));
                if (m_rcThumb.top >= m_rcClient.top && m_pFill.get()) {
                    // The filled part lies below the thumb, unlike the horizontal slider, where it
                    // lies before it. With a thumb from 30 to 50 and a client bottom of 140, c is
                    // 40 and the height 100.
                    const int c = (m_rcThumb.top + m_rcThumb.bottom) / 2;
                    const int height = m_rcClient.bottom - c;
                    if (height > 0)
                        ovelui::DrawStretched(g, m_pFill.get(), Gdiplus::Rect((client.right - 8) / 2, c - 7, 6, height),
                                              Gdiplus::Rect(0, c, 6, height));
                }
                if (m_pThumb.get()) {
                    const int x = static_cast<int>((static_cast<unsigned>(client.right) -
                                                    m_pThumb.get()->GetWidth()) / 2);
                    DrawNatural(g, m_pThumb.get(), x, m_rcThumb.top);
                }
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

}  // namespace kit8
