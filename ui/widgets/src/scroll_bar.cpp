/*
 * Runs a scroll bar with an arrow button at each end, keeping a position in content units and a
 * thumb rectangle in pixels. Control flows two ways: SetScrollPos and track clicks set the
 * position and place the thumb from it, while drags, arrows and the wheel move the thumb and let
 * ThumbMoved derive the position. User input that scrolls ends in Notify, which tells the owner;
 * SetScrollPos alone tells nobody. SetPageSize needs the content length beforehand, and an empty
 * thumb rectangle means there is nothing to scroll.
 */
#include <widgets/scroll_bar.h>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>

#include <algorithm>

using ovelui::BackBuffer;

BEGIN_MESSAGE_MAP(CEvoScrollBar, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(widgets::kButtonClicked, &CEvoScrollBar::OnArrowClicked)
END_MESSAGE_MAP()

CEvoScrollBar::CEvoScrollBar() { m_rcTrack.SetRectEmpty(), m_rcThumb.SetRectEmpty(); }

CEvoScrollBar::~CEvoScrollBar() = default;

// States count from 1, so state - 1 is the row. Draw relies on the order start, middle, end, grip.
void CEvoScrollBar::LoadThumb(int state, UINT start, UINT middle, UINT end, UINT grip) {
    const UINT ids[4] = {start, middle, end, grip};
    for (int i = 0; i < 4; ++i) m_pThumb[state - 1][i] = LoadPngImage(ids[i]);
}
void CEvoScrollBar::SetThumbImages(UINT start, UINT middle, UINT end, UINT grip) {
    LoadThumb(kThumbNormal, start, middle, end, grip);
}
void CEvoScrollBar::SetThumbPressedImages(UINT start, UINT middle, UINT end, UINT grip) {
    LoadThumb(kThumbPressed, start, middle, end, grip);
}
void CEvoScrollBar::SetThumbHoverImages(UINT start, UINT middle, UINT end, UINT grip) {
    LoadThumb(kThumbHover, start, middle, end, grip);
}

// The track is the client area less one arrow at each end, and the thumb is kept within it.
// m_nThickness is the size across the bar.
void CEvoScrollBar::LayOutTrack() {
    CRect client;
    GetClientRect(&client);
    if (Vertical()) {
        m_rcTrack.SetRect(0, kArrowSize, client.right, client.bottom - kArrowSize);
        m_nThickness = client.Width();
    } else {
        m_rcTrack.SetRect(kArrowSize, 0, client.right - kArrowSize, client.bottom);
        m_nThickness = client.Height();
    }
}

int CEvoScrollBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    CRect client;
    GetClientRect(&client);
    const CRect first(0, 0, kArrowSize, kArrowSize);
    const CRect second = Vertical() ? CRect(0, client.bottom - kArrowSize, kArrowSize, client.bottom)
                                    : CRect(client.right - kArrowSize, 0, client.right, kArrowSize);
    CEvoButton* buttons[2] = {&m_btnFirst, &m_btnSecond};
    const UINT* ids[2] = {m_nFirstArrowIds, m_nSecondArrowIds};
    const CRect rects[2] = {first, second};
    const wchar_t* names[2] = {Vertical() ? L"VScroll Bar1" : L"HScroll Bar1",
                               Vertical() ? L"VScroll Bar2" : L"HScroll Bar2"};
    const UINT control_ids[2] = {kFirstArrowId, kSecondArrowId};
    // The arrows take their pictures and colours here, so both have to be set before the window is
    // created.
    for (int i = 0; i < 2; ++i) {
        CEvoButton& b = *buttons[i];
        b.SetImages(ids[i][0], ids[i][1], ids[i][2], ids[i][3], ids[i][4]);
        b.m_crNormal = m_crColours[0];
        b.m_crPressed = m_crColours[1];
        b.m_crHover = m_crColours[2];
        b.m_crDisabled = m_crColours[3];
        b.m_crSelected = m_crColours[4];
        b.m_nImageLayout = CEvoButton::kCentred;
        b.m_bAutoRepeat = TRUE;
        b.Create(nullptr, names[i], WS_CHILD | WS_VISIBLE, rects[i], this, control_ids[i]);
    }
    LayOutTrack();
    return 0;
}

void CEvoScrollBar::OnSize(UINT, int, int) {
    Default();
    LayOutTrack();
    CRect client;
    GetClientRect(&client);
    if (m_btnFirst.m_hWnd) m_btnFirst.MoveWindow(0, 0, kArrowSize, kArrowSize);
    if (m_btnSecond.m_hWnd) {
        if (Vertical())
            m_btnSecond.MoveWindow(0, client.bottom - kArrowSize, kArrowSize, kArrowSize);
        else
            m_btnSecond.MoveWindow(client.right - kArrowSize, 0, kArrowSize, kArrowSize);
    }
    // The view length is unchanged, but a new track length calls for a new thumb length.
    SetPageSize(m_fViewLength);
}

// A disabled bar ignores the call. m_nPos is not touched, so a position beyond the new maximum
// stays until SetScrollPos or ThumbMoved clamps it.
void CEvoScrollBar::SetPageSize(float view) {
    if (m_hWnd && !IsWindowEnabled()) return;
    if (m_hWnd) LayOutTrack();
    if (view < m_fContentLength) {
        const float track = static_cast<float>(TrackEnd() - TrackStart());
        // Content 1000, view 250 and track 200 give 50 pixels, unless kMinThumb is larger, and
        // m_nMaxPos becomes 750.
        const float length = std::max(kMinThumb, view * track / m_fContentLength);
        // A new thumb starts at the beginning of the track; an existing one keeps its start and
        // only its far end moves.
        if (m_rcThumb.IsRectEmpty()) {
            if (Vertical())
                m_rcThumb.SetRect(m_rcTrack.left, m_rcTrack.top, m_rcTrack.right,
                                  m_rcTrack.top + static_cast<int>(length));
            else
                m_rcThumb.SetRect(m_rcTrack.left, m_rcTrack.top, m_rcTrack.left + static_cast<int>(length),
                                  m_rcTrack.bottom);
        } else if (Vertical()) {
            m_rcThumb.bottom = static_cast<int>(static_cast<float>(m_rcThumb.top) + length);
        } else {
            m_rcThumb.right = static_cast<int>(static_cast<float>(m_rcThumb.left) + length);
        }
        m_nMaxPos = static_cast<int>(m_fContentLength - view + 0.5f);
    } else {
        m_rcThumb.SetRectEmpty();
        m_nMaxPos = 0;
    }
    m_fViewLength = view;
    if (m_hWnd) InvalidateRect(&m_rcTrack, FALSE);
}

// With 750 hidden units and 150 free pixels, position 300 lands at offset 60. Adding 0.5 rounds to
// the nearest pixel.
int CEvoScrollBar::PositionToThumbOffset(int position) const {
    const float hidden = m_fContentLength - m_fViewLength;
    if (hidden <= 0) return 0;
    return static_cast<int>(static_cast<float>(position) * static_cast<float>(FreeTrack()) / hidden + 0.5f);
}

// The inverse: offset 60 gives 300 again. One pixel is worth 5 units in that example, so a drag
// cannot reach every position.
int CEvoScrollBar::ThumbOffsetToPosition(int offset) const {
    // A track no longer than the thumb leaves nothing to convert from.
    const int free = FreeTrack();
    if (free <= 0) return 0;
    return static_cast<int>(static_cast<float>(offset) * (m_fContentLength - m_fViewLength) /
                                static_cast<float>(free) +
                            0.5f);
}

int CEvoScrollBar::MoveThumbTo(int offset) {
    if (m_rcThumb.IsRectEmpty()) return TrackStart();
    const int length = ThumbLength();
    int start = TrackStart() + offset;
    // The limit at the start is applied last, so a thumb longer than the track lines up with its
    // beginning.
    start = std::min(start, TrackEnd() - length);
    start = std::max(start, TrackStart());
    if (Vertical())
        m_rcThumb.OffsetRect(0, start - m_rcThumb.top);
    else
        m_rcThumb.OffsetRect(start - m_rcThumb.left, 0);
    return start;
}

void CEvoScrollBar::SetScrollPos(int position) {
    position = std::clamp(position, 0, std::max(m_nMaxPos, 0));
    MoveThumbTo(PositionToThumbOffset(position));
    // Stores the clamped position itself, not one converted back from pixels, so nothing is lost
    // to rounding.
    m_nPos = position;
    if (m_hWnd) InvalidateRect(&m_rcTrack, FALSE);
}

int CEvoScrollBar::ScrollBy(int delta) {
    SetScrollPos(m_nPos + delta);
    return m_nPos;
}

// Also drops the owner, so Notify stays silent until one is set again. The track stays empty until
// LayOutTrack next runs.
void CEvoScrollBar::Reset() {
    m_nPos = m_nMaxPos = 0;
    m_pOwner = nullptr;
    m_fContentLength = 0;
    m_rcTrack.SetRectEmpty();
    m_rcThumb.SetRectEmpty();
    m_nThickness = 0;
    m_bDragging = FALSE;
    m_nDragAnchor = 0;
    if (m_hWnd) ShowWindow(SW_HIDE);
}

// Sent, not posted, so during a drag the owner has handled the new position before the thumb is
// redrawn.
void CEvoScrollBar::Notify() {
    if (m_pOwner && m_pOwner->m_hWnd)
        ::SendMessageW(m_pOwner->m_hWnd, widgets::kScrollBarMoved, static_cast<WPARAM>(m_nPos), Vertical() ? 1 : 0);
}

// The delta is in track pixels, so the same arrow step covers more content when the content is
// longer.
void CEvoScrollBar::MoveThumbBy(int delta) {
    if (!m_rcThumb.IsRectEmpty()) MoveThumbTo(ThumbStart() - TrackStart() + delta);
}

void CEvoScrollBar::ThumbMoved() {
    const int offset = m_rcThumb.IsRectEmpty() ? 0 : ThumbStart() - TrackStart();
    m_nPos = std::clamp(ThumbOffsetToPosition(offset), 0, std::max(m_nMaxPos, 0));
    InvalidateRect(&m_rcTrack, FALSE);
    Notify();
}

void CEvoScrollBar::OnLButtonDown(UINT, CPoint point) {
    // Windows sends wheel messages to the window with the focus.
    SetFocus();
    if (m_rcThumb.IsRectEmpty()) return;
    if (m_rcThumb.PtInRect(point)) {
        m_bDragging = TRUE;
        m_nDragAnchor = Along(point);
        m_nThumbState = kThumbPressed;
        InvalidateRect(&m_rcTrack, FALSE);
        return;
    }
    if (!m_rcTrack.PtInRect(point)) return;
    // A track click moves by the thumb's length in content units, which is one view: 50 * 750 /
    // 150 is 250. A thumb held at kMinThumb moves further than that.
    const int at = Along(point);
    if (at < ThumbStart())
        ScrollBy(ThumbOffsetToPosition(-ThumbLength()));
    else
        ScrollBy(ThumbOffsetToPosition(ThumbLength()));
    Notify();
}

void CEvoScrollBar::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) {
        if (!m_rcThumb.IsRectEmpty() && m_rcThumb.PtInRect(point)) {
            m_nThumbState = kThumbHover;
            // Capture during hover lets the bar notice the pointer leaving, so that the thumb can
            // return to its normal look.
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            m_nThumbState = kThumbNormal;
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        }
        InvalidateRect(&m_rcTrack, FALSE);
        return;
    }
    if (::GetCapture() != m_hWnd) SetCapture();
    int delta = Along(point) - m_nDragAnchor;
    const int start = ThumbStart();
    // With the thumb 5 pixels from the start, a pull of -20 is cut to -5 and the anchor moves by 5
    // only. The pointer must come back the other 15 before the thumb follows again.
    if (start + delta < TrackStart()) delta = TrackStart() - start;
    if (start + ThumbLength() + delta > TrackEnd()) delta = TrackEnd() - ThumbLength() - start;
    MoveThumbTo(start - TrackStart() + delta);
    m_nDragAnchor += delta;
    ThumbMoved();
    // The thumb follows the pointer without waiting for WM_PAINT.
    ovel::WindowDc dc(m_hWnd);
    if (dc) Draw(dc.get());
}

void CEvoScrollBar::OnLButtonUp(UINT, CPoint) {
    m_nThumbState = kThumbNormal;
    m_bDragging = FALSE;
    m_nDragAnchor = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    InvalidateRect(&m_rcTrack, FALSE);
}

BOOL CEvoScrollBar::OnMouseWheel(UINT, short delta, CPoint) {
    if (Vertical()) {
        // The step is fixed whatever the size of delta; a negative delta, the wheel turned toward
        // the user, moves the thumb down.
        MoveThumbBy(delta < 0 ? kArrowStep : -kArrowStep);
        ThumbMoved();
    }
    return static_cast<BOOL>(Default());
}

LRESULT CEvoScrollBar::OnArrowClicked(WPARAM id, LPARAM) {
    if (id == kFirstArrowId)
        MoveThumbBy(-kArrowStep);
    else if (id == kSecondArrowId)
        MoveThumbBy(kArrowStep);
    else
        return 0;
    ThumbMoved();
    return 0;
}

void CEvoScrollBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc);
    ::EndPaint(m_hWnd, &ps);
}

void CEvoScrollBar::Draw(HDC target) {
    CRect client;
    GetClientRect(&client);
    BackBuffer buffer(target, client.right, client.bottom);
    if (!buffer.ok()) return;
    buffer.Fill(client, m_crColours[0]);
    if (!m_rcThumb.IsRectEmpty()) {
        // This scope ends before Present, so GDI+ has finished with the buffer's DC when it is
        // copied.
        Gdiplus::Graphics g(buffer.dc());
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // Start, middle and end must be loaded for all three states; one missing picture switches
        // every state to the plain line. The grip is optional.
        bool complete = true;
        for (auto& state : m_pThumb)
            for (int i = 0; i < 3; ++i) complete = complete && state[i].get();
        const int s = std::clamp(m_nThumbState, 1, 3) - 1;
        if (complete) {
            Gdiplus::Image* start = m_pThumb[s][0].get();
            Gdiplus::Image* middle = m_pThumb[s][1].get();
            Gdiplus::Image* end = m_pThumb[s][2].get();
            Gdiplus::Image* grip = m_pThumb[s][3].get();
            auto w = [](Gdiplus::Image* i) { return static_cast<int>(i->GetWidth()); };
            auto h = [](Gdiplus::Image* i) { return static_cast<int>(i->GetHeight()); };
            const CRect& t = m_rcThumb;
            if (Vertical()) {
                auto x = [&](Gdiplus::Image* i) { return (client.Width() - w(i)) / 2; };
                ovelui::DrawStretched(g, start, Gdiplus::Rect(x(start), t.top, w(start), h(start)));
                // The middle takes what the ends leave, counting the start's height twice: a thumb
                // of 50 with a start of 6 leaves 38. Start and end therefore need equal heights to
                // meet it exactly.
                ovelui::DrawStretched(
                    g, middle, Gdiplus::Rect(x(middle), t.top + h(start), w(middle), t.bottom - 2 * h(start) - t.top));
                ovelui::DrawStretched(g, end, Gdiplus::Rect(x(end), t.bottom - h(end), w(end), h(end)));
                if (grip)
                    ovelui::DrawStretched(g, grip,
                                          Gdiplus::Rect(x(grip), t.top + (t.Height() - h(grip)) / 2, w(grip), h(grip)));
            } else {
                auto y = [&](Gdiplus::Image* i) { return (client.Height() - h(i)) / 2; };
                ovelui::DrawStretched(g, start, Gdiplus::Rect(t.left, y(start), w(start), h(start)));
                ovelui::DrawStretched(
                    g, middle, Gdiplus::Rect(t.left + w(start), y(middle), t.right - 2 * w(start) - t.left, h(middle)));
                ovelui::DrawStretched(g, end, Gdiplus::Rect(t.right - w(end), y(end), w(end), h(end)));
                if (grip)
                    ovelui::DrawStretched(g, grip,
                                          Gdiplus::Rect(t.left + (t.Width() - w(grip)) / 2, y(grip), w(grip), h(grip)));
            }
        } else {
            Gdiplus::Pen pen(Gdiplus::Color(0xFFB5B5B5), static_cast<Gdiplus::REAL>(m_nThickness));
            pen.SetStartCap(Gdiplus::LineCapRound);
            pen.SetEndCap(Gdiplus::LineCapRound);
            // Round caps add half the pen width at each end, so the line is shortened by that
            // much: thickness 10 and a thumb from 20 to 70 give a line from 25 to 65.
            const float half = static_cast<float>(m_nThickness) / 2.0f;
            const float centre = half;
            if (Vertical())
                g.DrawLine(&pen, centre, static_cast<float>(m_rcThumb.top) + half, centre,
                           static_cast<float>(m_rcThumb.bottom) - half);
            else
                g.DrawLine(&pen, static_cast<float>(m_rcThumb.left) + half, centre,
                           static_cast<float>(m_rcThumb.right) - half, centre);
        }
    }
    // Only the track area is copied, so the arrow buttons, which are windows of their own, are not
    // painted over.
    if (Vertical())
        buffer.Present(0, kArrowSize, client.Width(), client.Height() - 2 * kArrowSize);
    else
        buffer.Present(kArrowSize, 0, client.Width() - 2 * kArrowSize, client.Height());
}
