/*
 * Draws a custom scroll bar and runs the dialogs that scroll with it. The bar keeps its position
 * in content units and its thumb in pixels, and converts between the two. Input on the bar moves
 * the thumb, derives the position and sends kScrollBarMoved to the dialog, which scrolls its
 * window. Input on the dialog goes the other way, through ScrollTo and then SetPos, which sends
 * nothing back, so the two never echo each other. The last dialog class keeps a ready-drawn
 * background and copies from it.
 */
#include <kit8/scroll.h>

#include <ovel/open_trace.h>
#include <ovel/unique_handle.h>

#include <algorithm>
#include <cstdio>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>
#include "mouse.h"

namespace kit8 {

using ovelui::BackBuffer;

// ---------------------------------------------------------------- scroll bar

BEGIN_MESSAGE_MAP(CEvoScrollBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(kButtonClicked, &CEvoScrollBar::OnArrowClicked)
END_MESSAGE_MAP()

CEvoScrollBar::CEvoScrollBar() = default;
CEvoScrollBar::~CEvoScrollBar() = default;

int CEvoScrollBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    // Arrow buttons of zero size: they never show.
    const RECT none = {0, 0, 0, 0};
    m_btnBack.Create(nullptr, m_bVertical ? L"VScroll Bar1" : L"HScroll Bar1", WS_CHILD | WS_VISIBLE, none, this,
                     kBackArrowId);
    m_btnForward.Create(nullptr, m_bVertical ? L"VScroll Bar2" : L"HScroll Bar2", WS_CHILD | WS_VISIBLE, none,
                        this, kForwardArrowId);
    return 0;
}

int CEvoScrollBar::TrackLength() const {
    return m_bVertical ? m_rcTrack.bottom - m_rcTrack.top : m_rcTrack.right - m_rcTrack.left;
}
// Measured from the start of the track, not from the client edge.
int CEvoScrollBar::ThumbStart() const {
    return m_bVertical ? m_rcThumb.top - m_rcTrack.top : m_rcThumb.left - m_rcTrack.left;
}
int CEvoScrollBar::ThumbLength() const {
    return m_bVertical ? m_rcThumb.bottom - m_rcThumb.top : m_rcThumb.right - m_rcThumb.left;
}

// An all-zero rectangle stands for no thumb. The start is taken as given; MoveThumbTo does the
// clamping.
void CEvoScrollBar::SetThumb(int start, int length) {
    if (length <= 0) {
        m_rcThumb = {};
        return;
    }
    if (m_bVertical)
        m_rcThumb = {m_rcTrack.left, m_rcTrack.top + start, m_rcTrack.right, m_rcTrack.top + start + length};
    else
        m_rcThumb = {m_rcTrack.left + start, m_rcTrack.top, m_rcTrack.left + start + length, m_rcTrack.bottom};
}

bool CEvoScrollBar::OnThumb(CPoint point) const { return !ThumbEmpty() && ::PtInRect(&m_rcThumb, point); }

// Sizes the thumb to the visible share of m_fTotal, so m_fTotal must be set first. With a total of
// 1000, 250 visible and a track of 200, the thumb is 50 pixels and the last position 750. Without
// a window, or while disabled, it changes nothing and returns 0.
int CEvoScrollBar::SetPageSize(float visible) {
    if (!m_hWnd || !IsWindowEnabled()) return 0;
    RECT client;
    GetClientRect(&client);
    m_rcTrack = m_bVertical ? RECT{0, 0, client.right, client.bottom} : RECT{0, 0, client.right, client.bottom};
    if (visible >= m_fTotal) {
        m_rcThumb = {};
    } else {
        // The lower bound keeps the thumb large enough to grab when the content is very long. The
        // thumb stays where it was; callers that know the position follow with SetPos.
        const int length = std::max(kMinThumb, static_cast<int>(visible * static_cast<float>(TrackLength()) / m_fTotal));
        SetThumb(ThumbEmpty() ? 0 : ThumbStart(), length);
    }
    m_fVisible = visible;
    m_nMaxPos = visible >= m_fTotal ? 0 : static_cast<int>(m_fTotal - visible + 0.5f);
    InvalidateRect(&m_rcTrack, FALSE);
    return m_nPos;
}

// Drops the notify target and the range but leaves m_fTotal and m_fVisible alone. Whoever shows
// the bar again has to set m_pNotifyWnd once more, as UpdateScrollBar does.
void CEvoScrollBar::Reset() {
    m_nPos = m_nMaxPos = 0;
    m_pNotifyWnd = nullptr;
    m_rcTrack = m_rcThumb = {};
    m_nVThickness = m_nHThickness = 0;
    if (m_hWnd) ShowWindow(SW_HIDE);
}

// Scales by the free room, which is the track less the thumb. With a total of 1000, 250 visible, a
// track of 200 and a thumb of 50, position 300 gives 150 / 750 * 300 = 60 pixels. The early return
// avoids a division by zero when everything fits.
int CEvoScrollBar::PositionToPixels(int position) const {
    const float content = m_fTotal - m_fVisible;
    const float room = static_cast<float>(TrackLength() - ThumbLength());
    if (content <= 0 || room <= 0) return 0;
    return static_cast<int>(room / content * static_cast<float>(position) + 0.5f);
}

// The reverse of PositionToPixels: with the same numbers 60 pixels give 750 / 150 * 60 = 300. One
// pixel then covers five positions, so a round trip can lose the exact position.
int CEvoScrollBar::PixelsToPosition(int pixels) const {
    const int room = TrackLength() - ThumbLength();
    if (room <= 0) return 0;
    const int position = static_cast<int>((m_fTotal - m_fVisible) / static_cast<float>(room) *
                                              static_cast<float>(pixels) + 0.5f);
    return std::clamp(position, 0, m_nMaxPos);
}

// Returns the start the thumb really got after clamping, which callers need to work out the
// position or the distance moved. Without a thumb it returns 0.
int CEvoScrollBar::MoveThumbTo(int pixels) {
    const int length = ThumbLength();
    if (length <= 0) return 0;
    const int start = std::clamp(pixels, 0, std::max(0, TrackLength() - length));
    SetThumb(start, length);
    return start;
}

// Does not notify the target; a caller acting on user input calls NotifyTarget itself.
void CEvoScrollBar::SetPos(int position) {
    position = std::clamp(position, 0, m_nMaxPos);
    MoveThumbTo(PositionToPixels(position));
    // Keeps the exact position instead of reading it back from the thumb, where rounding to whole
    // pixels would change it.
    m_nPos = position;
    if (m_hWnd) InvalidateRect(&m_rcTrack, FALSE);
}

// The step is in pixels of track, so the same step covers more content when the content is longer.
// The position comes from where the thumb ended up, so it stops at both ends.
void CEvoScrollBar::MoveThumbBy(int pixels) {
    m_nPos = PixelsToPosition(MoveThumbTo(ThumbStart() + pixels));
}

// Sent, not posted: the target has handled the new position by the time this returns. The window
// handle is tested because the target object may outlive its window, but the object itself must
// still exist.
void CEvoScrollBar::NotifyTarget(LPARAM vertical) {
    if (m_pNotifyWnd && m_pNotifyWnd->m_hWnd)
        ::SendMessageW(m_pNotifyWnd->m_hWnd, kScrollBarMoved, static_cast<WPARAM>(m_nPos), vertical);
}

void CEvoScrollBar::OnSize(UINT, int cx, int cy) {
    Default();
    m_rcTrack = {0, 0, cx, cy};
    if (m_bVertical)
        m_nVThickness = cx;
    else
        m_nHThickness = cy;
    if (m_btnBack.m_hWnd) m_btnBack.MoveWindow(0, 0, 0, 0);
    if (m_btnForward.m_hWnd) m_btnForward.MoveWindow(m_bVertical ? 0 : cx, m_bVertical ? cy : 0, 0, 0);
    // The track has changed length, so the thumb is worked out again from the last visible size.
    SetPageSize(m_fVisible);
}

void CEvoScrollBar::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    if (ThumbEmpty()) return;
    if (OnThumb(point)) {
        // Capture is not taken here but on the first move of the drag.
        m_bDragging = 1;
        m_nAnchor = m_bVertical ? point.y : point.x;
        m_nThumbState = kPressed;
        Invalidate(FALSE);
        return;
    }
    const int at = m_bVertical ? point.y : point.x;
    // The thumb's length turned into a position is one visible page: a thumb of 50 pixels at five
    // positions per pixel gives 250. A thumb held at kMinThumb makes the page larger than that.
    const int page = PixelsToPosition(ThumbLength());
    const int thumb_start = m_bVertical ? m_rcThumb.top : m_rcThumb.left;
    // SetPos clamps, so paging past either end stops there.
    SetPos(at < thumb_start ? m_nPos - page : m_nPos + page);
    NotifyTarget(m_bVertical);
}

void CEvoScrollBar::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) {
        if (::GetCapture() != m_hWnd) SetCapture();
        const int at = m_bVertical ? point.y : point.x;
        const int before = ThumbStart();
        // The anchor advances by the distance the thumb moved, not the pointer. With the thumb at
        // 140, a limit of 150 and the anchor at 145, a pointer at 175 leaves the thumb at 150 and
        // the anchor at 155. The thumb then stays at the end until the pointer comes back to the
        // spot where it gripped.
        const int after = MoveThumbTo(before + at - m_nAnchor);
        m_nAnchor += after - before;
        m_nPos = PixelsToPosition(after);
        InvalidateRect(&m_rcTrack, FALSE);
        NotifyTarget(m_bVertical);
        // Paints at once, since WM_PAINT waits until the queue has nothing else and the thumb
        // would lag behind a fast drag.
        ovel::WindowDc dc(m_hWnd);
        Paint(dc.get());
        return;
    }
    // Capture is held while the pointer is over the thumb, so that the first move off it still
    // arrives here and the hover look is taken away.
    if (OnThumb(point)) {
        if (::GetCapture() != m_hWnd) SetCapture();
        m_nThumbState = kHover;
    } else {
        detail::ReleaseCaptureOf(m_hWnd);
        m_nThumbState = kNormal;
    }
    Invalidate(FALSE);
}

void CEvoScrollBar::OnLButtonUp(UINT, CPoint) {
    m_nThumbState = kNormal;
    m_bDragging = 0;
    m_nAnchor = 0;
    detail::ReleaseCaptureOf(m_hWnd);
    Invalidate(FALSE);
}

BOOL CEvoScrollBar::OnMouseWheel(UINT, short delta, CPoint) {
    if (m_bVertical) {
        // A turn toward the user scrolls toward the end.
        MoveThumbBy(delta < 0 ? kStepPixels : -kStepPixels);
        Invalidate(FALSE);
        NotifyTarget(1);
    }
    return static_cast<BOOL>(Default());
}

// Arrow clicks use the same pixel step as the wheel; ids of other buttons are ignored.
LRESULT CEvoScrollBar::OnArrowClicked(WPARAM id, LPARAM) {
    if (id != kBackArrowId && id != kForwardArrowId) return 0;
    MoveThumbBy(id == kBackArrowId ? -kStepPixels : kStepPixels);
    InvalidateRect(&m_rcTrack, FALSE);
    NotifyTarget(m_bVertical);
    return 0;
}

void CEvoScrollBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Paint(dc);
    ::EndPaint(m_hWnd, &ps);
}

// Serves both WM_PAINT and the direct painting during a drag, so it takes whichever DC it is
// given.
void CEvoScrollBar::Paint(HDC target) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(target, client.right, client.bottom);
    if (!buffer.ok()) return;
    Gdiplus::Image* background = m_pBackground.get();
    if (!background) buffer.Fill(client, m_crBackground);
    {
        // The Graphics object goes out of scope before Present, so GDI+ has finished drawing when
        // the buffer is copied.
        Gdiplus::Graphics g(buffer.dc());
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (background) ovelui::DrawStretched(g, background, Gdiplus::Rect(0, 0, client.right, client.bottom));
        if (!ThumbEmpty()) {
            // One missing start, middle or end picture in any state switches every state to the
            // drawn line, so the thumb never changes style between states. The grip, part 3, is
            // optional.
            bool complete = true;
            for (const auto& state : m_pThumb)
                for (int part = 0; part < 3; ++part) complete = complete && state[part].get();
            const int thickness = m_bVertical ? client.right : client.bottom;
            if (!complete) {
                Gdiplus::Pen pen(Gdiplus::Color(0xFFB5B5B5), static_cast<Gdiplus::REAL>(thickness));
                pen.SetStartCap(Gdiplus::LineCapRound);
                pen.SetEndCap(Gdiplus::LineCapRound);
                // A round cap reaches half the pen's width past the end of the line, so the line
                // is shortened by that much at both ends. With a thickness of 10 and a thumb from
                // 20 to 80, it runs from 25 to 75 and the caps fill the rest.
                const float half = static_cast<float>(thickness) / 2;
                if (m_bVertical) {
                    const float x = static_cast<float>(m_rcThumb.left + m_rcThumb.right) / 2;
                    g.DrawLine(&pen, x, static_cast<float>(m_rcThumb.top) + half, x,
                               static_cast<float>(m_rcThumb.bottom) - half);
                } else {
                    const float y = static_cast<float>(m_rcThumb.top + m_rcThumb.bottom) / 2;
                    g.DrawLine(&pen, static_cast<float>(m_rcThumb.left) + half, y,
                               static_cast<float>(m_rcThumb.right) - half, y);
                }
            } else {
                // The pictures are stored in the order normal, pressed, hover.
                const int state = m_nThumbState == kPressed ? 1 : m_nThumbState == kHover ? 2 : 0;
                Gdiplus::Image* start = m_pThumb[state][0].get();
                Gdiplus::Image* middle = m_pThumb[state][1].get();
                Gdiplus::Image* finish = m_pThumb[state][2].get();
                Gdiplus::Image* grip = m_pThumb[state][3].get();
                const int sw = static_cast<int>(start->GetWidth()), sh = static_cast<int>(start->GetHeight());
                const int fw = static_cast<int>(finish->GetWidth()), fh = static_cast<int>(finish->GetHeight());
                const int mw = static_cast<int>(middle->GetWidth()), mh = static_cast<int>(middle->GetHeight());
                const RECT& t = m_rcThumb;
                if (m_bVertical) {
                    ovelui::DrawStretched(g, start, Gdiplus::Rect((thickness - sw) / 2, t.top, sw, sh));
                    // The end pieces keep their own size and the middle takes what is left: a
                    // thumb of 60 with ends of 5 leaves it 50.
                    ovelui::DrawStretched(
                        g, middle, Gdiplus::Rect((thickness - mw) / 2, t.top + sh, mw, t.bottom - t.top - sh - fh));
                    ovelui::DrawStretched(g, finish, Gdiplus::Rect((thickness - fw) / 2, t.bottom - fh, fw, fh));
                } else {
                    ovelui::DrawStretched(g, start, Gdiplus::Rect(t.left, (thickness - sh) / 2, sw, sh));
                    ovelui::DrawStretched(
                        g, middle, Gdiplus::Rect(t.left + sw, (thickness - mh) / 2, t.right - t.left - sw - fw, mh));
                    ovelui::DrawStretched(g, finish, Gdiplus::Rect(t.right - fw, (thickness - fh) / 2, fw, fh));
                }
                if (grip) {
                    const int gw = static_cast<int>(grip->GetWidth()), gh = static_cast<int>(grip->GetHeight());
                    ovelui::DrawStretched(
                        g, grip, Gdiplus::Rect((t.left + t.right - gw) / 2, (t.top + t.bottom - gh) / 2, gw, gh));
                }
            }
        }
    }
    buffer.Present();
}

// ---------------------------------------------------------------- scrolling dialog

BEGIN_MESSAGE_MAP(CEvoScrollBaseDlg, CDialogEx)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(kScrollBarMoved, &CEvoScrollBaseDlg::OnScrollBarMoved)
    ON_MESSAGE(WM_GESTURE, &CEvoScrollBaseDlg::OnGesture)
END_MESSAGE_MAP()

CEvoScrollBaseDlg::CEvoScrollBaseDlg(UINT templateId, CWnd* parent) : CDialogEx(templateId, parent) {}

BOOL CEvoScrollBaseDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    // Set here, so a value given before the dialog was initialised is lost. Besides dragging, the
    // flag turns on the threshold in ScrollTo.
    m_bDragScroll = 1;
    return TRUE;
}

// The base class is not called, so Enter does not end this dialog; the parent is told and decides.
// OnCancel treats Esc the same way.
void CEvoScrollBaseDlg::OnOK() {
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, kScrollDialogOk, 0, 0);
}

void CEvoScrollBaseDlg::OnCancel() {
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, kScrollDialogCancel, 0, 0);
}

// Bar 0 is horizontal and 1 vertical; other values do nothing. ScrollWindow takes the old position
// less the new one, so going from 100 to 140 shifts the contents, child windows included, up by
// 40.
void CEvoScrollBaseDlg::ScrollTo(int bar, int position) {
    if (bar == 0) {
        position = std::clamp(position, 0, std::max(0, m_nMaxHPos));
        ScrollWindow(m_nHPos - position, 0);
        m_nHPos = position;
    } else if (bar == 1) {
        position = std::clamp(position, 0, std::max(0, m_nMaxVPos));
        if (position == m_nVPos) return;
        // While drag scrolling is on, small vertical steps are skipped to save redrawing, except
        // those that land on either end; otherwise the last few pixels could not be reached.
        if (m_bDragScroll && position != 0 && position != m_nMaxVPos &&
            std::abs(position - m_nVPos) < kDragThreshold)
            return;
        ScrollWindow(0, -(position - m_nVPos));
        m_nVPos = position;
    }
}

// Fits bars, limits and positions to a client size. m_fTotal has to be set before SetPageSize,
// which divides by it, and the limits before ScrollTo, which clamps to them. Either bar may be
// absent.
void CEvoScrollBaseDlg::UpdateScrollBar(int cx, int cy) {
    if (m_pVScrollBar) {
        if (cy < m_nContentHeight) {
            m_pVScrollBar->m_pNotifyWnd = this;
            m_pVScrollBar->m_fTotal = static_cast<float>(m_nContentHeight);
            m_pVScrollBar->ShowWindow(SW_SHOW);
            m_pVScrollBar->SetPageSize(static_cast<float>(cy));
        } else {
            m_pVScrollBar->ShowWindow(SW_HIDE);
            m_pVScrollBar->Reset();
        }
    }
    if (m_pHScrollBar) {
        if (cx < m_nContentWidth) {
            m_pHScrollBar->m_pNotifyWnd = this;
            m_pHScrollBar->m_fTotal = static_cast<float>(m_nContentWidth);
            m_pHScrollBar->ShowWindow(SW_SHOW);
            m_pHScrollBar->SetPageSize(static_cast<float>(cx));
        } else {
            m_pHScrollBar->ShowWindow(SW_HIDE);
            m_pHScrollBar->Reset();
        }
    }
    m_nMaxVPos = std::max(0, m_nContentHeight - cy);
    m_nMaxHPos = std::max(0, m_nContentWidth - cx);
    // Scrolling to the current position pulls it back inside the new limit. With content of 1000
    // and a height growing from 400 to 500, position 600 becomes 500.
    ScrollTo(1, m_nVPos);
    if (m_pVScrollBar) m_pVScrollBar->SetPos(m_nVPos);
    ScrollTo(0, m_nHPos);
    if (m_pHScrollBar) m_pHScrollBar->SetPos(m_nHPos);
}

void CEvoScrollBaseDlg::OnSize(UINT, int cx, int cy) {
    Default();
    UpdateScrollBar(cx, cy);
}

// Draws nothing, but BeginPaint and EndPaint validate the window; without them WM_PAINT would keep
// coming.
void CEvoScrollBaseDlg::OnPaint() {
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

// Draws the whole content in content coordinates, then copies the part that starts at the scroll
// position. The buffer is at least as large as the client, so short content still covers the
// window.
void CEvoScrollBaseDlg::PaintBuffered(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    const int width = std::max<int>(client.right, m_nContentWidth);
    const int height = std::max<int>(client.bottom, m_nContentHeight);
    BackBuffer buffer(dc->m_hDC, width, height);
    if (!buffer.ok()) return;
    DrawContents(CDC::FromHandle(buffer.dc()), width, height);
    ::BitBlt(dc->m_hDC, 0, 0, client.right, client.bottom, buffer.dc(), m_nHPos, m_nVPos, SRCCOPY);
}

// Works from the start of the drag, not the last move, so steps skipped by the threshold add up
// until they pass it. Pressed at y 300 with position 100, a pointer at 260 gives 300 + 100 - 260 =
// 140.
void CEvoScrollBaseDlg::DragTo(CPoint point) {
    ScrollTo(1, m_nDragStartY + m_nDragStartVPos - point.y);
    // Passes the position ScrollTo settled on, which may be clamped or unchanged, so that bar and
    // contents agree.
    if (m_pVScrollBar) m_pVScrollBar->SetPos(m_nVPos);
    ScrollTo(0, m_nDragStartHPos + m_nDragStartX - point.x);
    if (m_pHScrollBar) m_pHScrollBar->SetPos(m_nHPos);
}

void CEvoScrollBaseDlg::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    if (!m_bDragScroll) return;
    m_bDragging = 1;
    m_nDragStartVPos = m_nVPos;
    m_nDragStartHPos = m_nHPos;
    m_nDragStartX = point.x;
    m_nDragStartY = point.y;
}

void CEvoScrollBaseDlg::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) return;
    if (::GetCapture() != m_hWnd) SetCapture();
    DragTo(point);
}

void CEvoScrollBaseDlg::OnLButtonUp(UINT, CPoint point) {
    if (!m_bDragging) return;
    // The last point is applied while the drag is still open.
    DragTo(point);
    m_bDragging = 0;
    detail::ReleaseCaptureOf(m_hWnd);
}

BOOL CEvoScrollBaseDlg::OnMouseWheel(UINT, short delta, CPoint) {
    if (IsWindowEnabled() && IsWindowVisible() && m_pVScrollBar) {
        ScrollTo(1, m_nVPos + (delta < 0 ? kWheelStep : -kWheelStep));
        m_pVScrollBar->SetPos(m_nVPos);
    }
    return static_cast<BOOL>(Default());
}

// The contents follow the finger: a pan from y 200 to 170 raises the position by 30.
BOOL CEvoScrollBaseDlg::OnGesturePan(CPoint from, CPoint to) {
    if (const int dy = to.y - from.y) {
        ScrollTo(1, m_nVPos - dy);
        if (m_pVScrollBar) m_pVScrollBar->SetPos(m_nVPos);
    }
    if (const int dx = to.x - from.x) {
        ScrollTo(0, m_nHPos - dx);
        if (m_pHScrollBar) m_pHScrollBar->SetPos(m_nHPos);
    }
    return TRUE;
}

// The bar has already moved its own thumb, so SetPos is not called back.
LRESULT CEvoScrollBaseDlg::OnScrollBarMoved(WPARAM position, LPARAM vertical) {
    ScrollTo(vertical ? 1 : 0, static_cast<int>(position));
    return 0;
}

LRESULT CEvoScrollBaseDlg::OnGesture(WPARAM, LPARAM lParam) {
    using GetGestureInfoFn = BOOL(WINAPI*)(HGESTUREINFO, PGESTUREINFO);
    using CloseGestureInfoHandleFn = BOOL(WINAPI*)(HGESTUREINFO);
    // Looked up at run time: systems before Windows 7 lack them.
    static const auto get_info = reinterpret_cast<GetGestureInfoFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetGestureInfo")));
    static const auto close_info = reinterpret_cast<CloseGestureInfoHandleFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "CloseGestureInfoHandle")));
    GESTUREINFO info = {};
    // GetGestureInfo rejects a structure whose size is not filled in.
    info.cbSize = sizeof info;
    if (!get_info || !get_info(reinterpret_cast<HGESTUREINFO>(lParam), &info) || info.dwID != GID_PAN)
        return Default();
    // Gesture points are in screen coordinates.
    POINT now = {info.ptsLocation.x, info.ptsLocation.y};
    ::ScreenToClient(m_hWnd, &now);
    // The first message of a pan just records the point; later ones scroll by the distance from
    // the message before.
    if (!(info.dwFlags & GF_BEGIN)) OnGesturePan(CPoint(m_lastPan.x, m_lastPan.y), CPoint(now.x, now.y));
    m_lastPan = now;
    // A handled gesture message must have its handle closed here; for the others the default
    // handling does it.
    if (close_info) close_info(reinterpret_cast<HGESTUREINFO>(lParam));
    return 0;
}

// ---------------------------------------------------------------- with a background

BEGIN_MESSAGE_MAP(CEvoScrollBkDCBaseDlg, CEvoScrollBaseDlg)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CEvoScrollBkDCBaseDlg::OnSize(UINT type, int cx, int cy) {
    CEvoScrollBaseDlg::OnSize(type, cx, cy);
    RebuildBackground(cx, cy);
}

void CEvoScrollBkDCBaseDlg::RebuildBackground(int cx, int cy) {
    // The old picture goes first, so a deferred or failed build leaves none instead of one of the
    // wrong size.
    m_pBackground.reset();
    // When the work is deferred, DrawContents asks for it through RenderNow before it needs the
    // picture.
    if (m_waitingBackground.Defer(m_hWnd)) return;
    const int width = std::max(m_nContentWidth, cx), height = std::max(m_nContentHeight, cy);
    char what[48];
    if (ovel::OpenTrace::Enabled())
        std::snprintf(what, sizeof what, "hub8: background %u %dx%d", m_nIDTemplate, cx, cy);
    ovel::OpenTraceScope traced(what);
    ovel::WindowDc screen(m_hWnd);
    auto background = std::make_unique<Background>();
    background->bitmap.reset(ovelui::CreateOffscreenBitmap(screen.get(), width, height));
    background->dc.reset(::CreateCompatibleDC(screen.get()));
    if (!background->bitmap || !background->dc) return;
    // The guard is stored with the bitmap and DC, so the bitmap stays selected for as long as the
    // background is kept.
    background->select = std::make_unique<ovel::SelectGuard>(background->dc.get(), background->bitmap.get());
    m_pBackground = std::move(background);
    DrawBackground(CDC::FromHandle(m_pBackground->dc.get()), width, height);
}

void CEvoScrollBkDCBaseDlg::RebuildBackgroundAtClientSize() {
    RECT client = {};
    GetClientRect(&client);
    RebuildBackground(client.right, client.bottom);
}

void CEvoScrollBkDCBaseDlg::DrawContents(CDC* dc, int width, int height) {
    // Has to come before the test of m_pBackground, which a deferred build may have left empty.
    m_waitingBackground.RenderNow();
    if (m_pBackground) ::BitBlt(dc->m_hDC, 0, 0, width, height, m_pBackground->dc.get(), 0, 0, SRCCOPY);
}

}  // namespace kit8
