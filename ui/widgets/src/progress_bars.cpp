/*
 * Draws slider-style bars and turns mouse input into whole-number steps posted to the parent
 * window. A click beside the thumb moves the value and a drag derives it from the pointer; SetPos
 * then places the thumb and Notify reports the value. CArProgressBar holds the mouse and paint
 * logic for horizontal bars, while CArProgressBar_KBD replaces its geometry and pictures. The
 * vertical bar stands apart, with a four-step and a two-position mode. Painting reads the thumb
 * rectangle, not the value, so a changed value shows only after SetPos.
 */
#include <widgets/progress_bars.h>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>

#include <algorithm>

using ovelui::BackBuffer;

namespace {

// The order is the one OnPaint indexes m_pThumb by, which is why the lowest id comes last.
constexpr UINT kThumbIds[4] = {7229, 7230, 7231, 7228};

// A captured mouse also reports points outside the window, so the point is tested in screen
// coordinates against the parent's window rectangle.
bool InsideParent(const CWnd& wnd, CPoint client_point) {
    HWND parent = ::GetParent(wnd.m_hWnd);
    if (!parent) return true;
    POINT screen = client_point;
    ::ClientToScreen(wnd.m_hWnd, &screen);
    RECT area;
    ::GetWindowRect(parent, &area);
    return ::PtInRect(&area, screen) != FALSE;
}

void ReleaseCaptureOf(HWND hwnd) {
    if (::GetCapture() == hwnd) ::ReleaseCapture();
}

// Zone k lies between steps k and k + 1: a click there moves the value
// across it, or one step toward it.
int StepAcross(int value, int zone) {
    // With zone 3, value 3 goes to 4 and 4 goes to 3, so repeated clicks on one spot toggle; 1
    // goes to 2 and 7 goes to 6.
    if (value == zone) return zone + 1;
    if (value == zone + 1) return zone;
    return value < zone ? value + 1 : value - 1;
}

// Rounds down for negative a too, given a positive b: FloorDiv(-1, 20) is -1, where plain division
// gives 0.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

BEGIN_MESSAGE_MAP(CArProgressBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CArProgressBar::~CArProgressBar() = default;

int CArProgressBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    GetClientRect(&m_rcClient);
    m_nThumbSize = m_rcClient.Height();
    m_rcThumb.SetRect(m_rcClient.left, m_rcClient.top, m_rcClient.left + m_nThumbSize, m_rcClient.top + m_nThumbSize);
    LoadPictures();
    return 0;
}

void CArProgressBar::LoadPictures() {
    m_pTrack = LoadBitmapResource(7323);
    m_pFillNormal = LoadBitmapResource(7325);
    m_pFillHover = LoadBitmapResource(7326);
    m_pFillDisabled = LoadBitmapResource(7324);
    for (int i = 0; i < 4; ++i) m_pThumb[i] = LoadPngImage(kThumbIds[i]);
}

// Returns -1 for a value outside 0 to kMaxValue, which SetPos takes as leaving the thumb where it
// is.
int CArProgressBar::ThumbLeftFor(int value) const {
    if (value == 0) return m_rcClient.left;
    if (value >= 1 && value <= kMaxValue) return kStepWidth * value;
    return -1;
}

// Adding 10 moves each change of step 10 pixels ahead of that step's left edge: with a step width
// of 20, x = 29 gives 1 and x = 30 gives 2. The result is never negative.
int CArProgressBar::ValueAt(int x) const { return x <= 11 ? 0 : std::min(kMaxValue, (x + 10) / kStepWidth); }

int CArProgressBar::StepToward(int x) const {
    // The last zone lies between the last two steps, hence kMaxValue - 1. The clamp keeps a click
    // past either end from pushing the value out of range.
    const int zone = std::clamp(FloorDiv(x, kStepWidth), 0, kMaxValue - 1);
    return StepAcross(m_nValue, zone);
}

void CArProgressBar::SetPos() {
    const int left = ThumbLeftFor(m_nValue);
    if (left >= 0) m_rcThumb.SetRect(left, m_rcThumb.top, left + m_nThumbSize, m_rcThumb.bottom);
    if (m_hWnd) Invalidate(FALSE);
}

// Posted, not sent, so the mouse handler does not wait for the parent. The value travels in the
// message, so queued drag messages each keep their own.
void CArProgressBar::Notify() {
    ::PostMessageW(::GetParent(m_hWnd), widgets::kHorizontalBarChanged, static_cast<WPARAM>(GetDlgCtrlID()),
                   static_cast<LPARAM>(m_nValue));
}

void CArProgressBar::DrawTrack(Gdiplus::Graphics& g, int height) {
    ovelui::DrawStretched(g, m_pTrack.get(), Gdiplus::Rect(0, (height - kFillHeight) / 2, 180, kFillHeight));
}

void CArProgressBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The blocks end the Graphics before Present copies the buffer, and the BackBuffer before
        // EndPaint gives up the target DC.
        BackBuffer buffer(target, client.right, client.bottom);
        if (buffer.ok()) {
            buffer.Fill(client, RGB(255, 255, 255));
            {
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
                DrawTrack(g, client.bottom);
                if (m_rcThumb.left != m_rcClient.left) {
                    Gdiplus::Bitmap* fill = m_nVisualState == kVisualHover      ? m_pFillHover.get()
                                            : m_nVisualState == kVisualDisabled ? m_pFillDisabled.get()
                                                                                : m_pFillNormal.get();
                    // The fill is cropped at the middle of the thumb, so its cut edge lies beneath
                    // it: a thumb at 40 that is 20 wide gives 50 pixels of fill.
                    const INT centre = m_rcThumb.left + m_rcThumb.Width() / 2;
                    if (fill)
                        g.DrawImage(fill, 0, (client.bottom - kFillHeight) / 2, 0, 0, centre, kFillHeight,
                                    Gdiplus::UnitPixel);
                }
                const int visual = std::clamp(m_nVisualState, 0, 3);
                // Pictures are in the order normal, hover, pressed, disabled.
                if (Gdiplus::Image* thumb = m_pThumb[visual].get())
                    ovelui::DrawStretched(
                        g, thumb,
                        Gdiplus::Rect(m_rcThumb.left, m_rcThumb.top, static_cast<INT>(thumb->GetWidth()),
                                      static_cast<INT>(thumb->GetHeight())));
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

// A press on the thumb only starts a drag; elsewhere it moves the value at once and starts none.
// m_bButtonDown is set either way, so OnMouseMove keeps the pressed look until release.
void CArProgressBar::OnLButtonDown(UINT, CPoint point) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
    if (m_rcThumb.PtInRect(point)) {
        m_bDragging = 1;
        m_nLastX = point.x;
    } else {
        m_nValue = StepToward(point.x);
        SetPos();
        Notify();
    }
    m_nVisualState = kVisualPressed;
    m_bButtonDown = 1;
    Invalidate(FALSE);
    Default();
}

void CArProgressBar::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) {
        if (::GetCapture() != m_hWnd) SetCapture();
        int dx = point.x - m_nLastX;
        if (m_rcThumb.left + dx <= m_rcClient.left) dx = m_rcClient.left - m_rcThumb.left;
        if (m_rcThumb.right + dx >= m_rcClient.right) dx = m_rcClient.right - m_rcThumb.right + 3;
        m_rcThumb.OffsetRect(dx, 0);
        // The anchor advances by the limited dx, not to the pointer, and the value is read from
        // it. SetPos then snaps the thumb to that step.
        m_nLastX += dx;
        const int value = ValueAt(m_nLastX);
        // CArProgressBar_KBD answers -1 for a pixel between two ranges; the old value then stays.
        if (value >= 0) m_nValue = value;
        SetPos();
        Notify();
        Invalidate(FALSE);
        return;
    }
    if (m_bButtonDown) return;
    if (m_rcClient.PtInRect(point) && InsideParent(*this, point)) {
        m_nVisualState = kVisualHover;
        // Capture during hover lets the bar see the pointer leave: moves outside still arrive, and
        // the other branch restores the normal look.
        if (::GetCapture() != m_hWnd) SetCapture();
    } else {
        m_nVisualState = kVisualNormal;
        ReleaseCaptureOf(m_hWnd);
    }
    Invalidate(FALSE);
}

// Posts nothing, since track clicks and drag moves have already reported their values.
void CArProgressBar::OnLButtonUp(UINT, CPoint) {
    m_bDragging = 0;
    m_nLastX = 0;
    m_bButtonDown = 0;
    ReleaseCaptureOf(m_hWnd);
    m_nVisualState = kVisualNormal;
    Invalidate(FALSE);
}

void CArProgressBar::OnRButtonDown(UINT, CPoint) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
}

void CArProgressBar::OnEnable(BOOL enable) {
    m_nVisualState = enable ? kVisualNormal : kVisualDisabled;
    Invalidate(FALSE);
}

bool CArProgressBar_KBD::SetLevelCount(int count) {
    // A count of 0 would divide by zero; keep the old steps.
    if (count < 1) return false;
    m_nLevelCount = count;
    // Whole-number division drops the remainder: a length of 100 with 3 levels gives 33. The thumb
    // does not move until SetPos runs.
    m_nStep = kTrackLength / count;
    return true;
}

void CArProgressBar_KBD::LoadPictures() {
    m_pTrack = LoadBitmapResource(7180);
    m_pFillNormal = LoadBitmapResource(7182);
    m_pFillHover = LoadBitmapResource(7183);
    m_pFillDisabled = LoadBitmapResource(7181);
    for (int i = 0; i < 4; ++i) m_pThumb[i] = LoadPngImage(kThumbIds[i]);
}

int CArProgressBar_KBD::ThumbLeftFor(int value) const {
    if (value < 0 || value > m_nLevelCount) return -1;
    const int left = value * m_nStep;
    // The last level goes to kTrackLength itself, making up for that remainder: 3 * 33 would stop
    // at 99.
    return left > kTrackLength || value == m_nLevelCount ? kTrackLength : left;
}

// Each level owns half a step to either side of 3 + i * m_nStep. With a step of 20, level 1 takes
// pixels 13 to 32. With a step of 15 the half rounds down to 7, so level 0 ends at 9, level 1
// starts at 11 and pixel 10 gives -1.
int CArProgressBar_KBD::ValueAt(int x) const {
    for (int i = 0; i <= m_nLevelCount; ++i)
        if (3 - m_nStep / 2 + i * m_nStep <= x && x < 3 + m_nStep / 2 + i * m_nStep) return std::min(i, m_nLevelCount);
    return -1;
}

int CArProgressBar_KBD::StepToward(int x) const {
    if (x < m_rcClient.left) return 0;
    if (x > m_rcClient.right) return m_nLevelCount;
    int value;
    if (x > kTrackLength) {
        value = m_nValue + 1;
    } else {
        // The 3 is the track's left offset in DrawTrack. With a step of 20 and value 2, x = 45 is
        // in zone 2 and gives 3, while x = 40 is in zone 1 and gives 1.
        const int zone = FloorDiv(x - 3, m_nStep);
        value = zone < m_nValue ? m_nValue - 1 : m_nValue + 1;
    }
    return std::min(value, m_nLevelCount);
}

void CArProgressBar_KBD::DrawTrack(Gdiplus::Graphics& g, int height) {
    if (Gdiplus::Image* track = m_pTrack.get())
        ovelui::DrawStretched(g, track,
                              Gdiplus::Rect(3, (height - 11) / 2, static_cast<INT>(track->GetWidth()),
                                            static_cast<INT>(track->GetHeight())));
}

BEGIN_MESSAGE_MAP(CArVerticalProgressBar, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CArVerticalProgressBar::~CArVerticalProgressBar() = default;

int CArVerticalProgressBar::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    GetClientRect(&m_rcClient);
    m_pThumb = LoadPngImage(kThumbImage);
    if (Gdiplus::Image* thumb = m_pThumb.get()) {
        m_nThumbWidth = static_cast<int>(thumb->GetWidth());
        m_nThumbHeight = static_cast<int>(thumb->GetHeight());
    }
    m_rcThumb.SetRect(m_rcClient.left, m_rcClient.top, m_rcClient.left + m_nThumbWidth,
                      m_rcClient.top + m_nThumbHeight);
    return 0;
}

void CArVerticalProgressBar::SetBitmapImages(UINT track, UINT fill) {
    m_pTrack = LoadBitmapResource(track);
    m_pFill = LoadBitmapResource(fill);
    if (m_hWnd) Invalidate(FALSE);
}

// Values count from 1: 3 puts the top at 86 in four-step mode, and 2 rests the thumb on the bottom
// edge in two-position mode. For other values top stays -1 and the thumb keeps its place.
void CArVerticalProgressBar::SetPos() {
    int top = -1;
    if (m_bTwoPosition) {
        if (m_nValue == 1) top = m_rcClient.top;
        if (m_nValue == 2) top = m_rcClient.bottom - m_nThumbHeight;
    } else {
        static constexpr int kTops[4] = {0, 43, 86, 131};
        if (m_nValue >= 1 && m_nValue <= 4) top = kTops[m_nValue - 1];
    }
    if (top >= 0) m_rcThumb.SetRect(m_rcThumb.left, top, m_rcThumb.right, top + m_nThumbHeight);
    if (m_hWnd) Invalidate(FALSE);
}

void CArVerticalProgressBar::Notify() {
    ::PostMessageW(::GetParent(m_hWnd), widgets::kVerticalBarChanged, static_cast<WPARAM>(GetDlgCtrlID()),
                   static_cast<LPARAM>(m_nValue));
}

void CArVerticalProgressBar::OnPaint() {
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        BackBuffer buffer(target, client.right, client.bottom);
        if (buffer.ok()) {
            buffer.Fill(client, m_bTwoPosition ? kTwoPositionFill : RGB(255, 255, 255));
            {
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
                if (Gdiplus::Image* track = m_pTrack.get()) {
                    const INT h = static_cast<INT>(track->GetHeight());
                    ovelui::DrawStretched(g, track,
                                          Gdiplus::Rect(0, (client.bottom - h) / 2, static_cast<INT>(track->GetWidth()), h));
                }
                // The fill runs down from the thumb's centre. Its first source row stays 9 less
                // than its first target row, 41 for a centre of 50 and 81 for 90, so the picture
                // stands still while the thumb uncovers it.
                const INT centre = m_rcThumb.top + m_rcThumb.Height() / 2;
                Gdiplus::Image* fill = m_rcThumb.top >= m_rcClient.top ? m_pFill.get() : nullptr;
                if (fill)
                    g.DrawImage(fill, (client.right - 6) / 2, centre, 0, centre - 9, 6, client.bottom,
                                Gdiplus::UnitPixel);
                ovelui::DrawStretched(g, m_pThumb.get(),
                                      Gdiplus::Rect((client.right - m_nThumbWidth) / 2, m_rcThumb.top, m_nThumbWidth,
                                                    m_nThumbHeight));
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

void CArVerticalProgressBar::OnLButtonDown(UINT, CPoint point) {
    if (m_rcThumb.PtInRect(point)) {
        m_bDragging = 1;
        m_nLastY = point.y;
    } else {
        if (m_bTwoPosition) {
            m_nValue = m_bAlternate ? 1 : 2;
            m_bAlternate = !m_bAlternate;
        } else {
            // Zones [0, 55), [55, 98) and [98, ...) lie between steps 1-2, 2-3, 3-4.
            const int zone = point.y < 55 ? 1 : point.y < 98 ? 2 : 3;
            // With the value at 1, a click at y = 120 is in zone 3 but moves only to 2.
            m_nValue = StepAcross(m_nValue, zone);
        }
        SetPos();
        Notify();
    }
    m_bMoved = 0;
    Invalidate(FALSE);
}

// In four-step mode a drag move picks a step, snaps the thumb to it and notifies. In two-position
// mode the thumb slides freely, and m_bMoved tells OnLButtonUp to settle the value.
void CArVerticalProgressBar::OnMouseMove(UINT, CPoint point) {
    if (!m_bDragging) return;
    m_bMoved = 1;
    if (::GetCapture() != m_hWnd) SetCapture();
    int dy = point.y - m_nLastY;
    if (m_rcThumb.top + dy < m_rcClient.top) dy = m_rcClient.top - m_rcThumb.top;
    if (m_rcThumb.bottom + dy > m_rcClient.bottom) dy = m_rcClient.bottom - m_rcThumb.bottom;
    m_rcThumb.OffsetRect(0, dy);
    m_nLastY += dy;
    if (!m_bTwoPosition) {
        // The anchor decides, not the thumb's edge: 33 still gives 1, 34 gives 2 and 120 gives 4.
        m_nValue = m_nLastY <= 33 ? 1 : m_nLastY <= 76 ? 2 : m_nLastY <= 119 ? 3 : 4;
        SetPos();
        Notify();
    }
    Invalidate(FALSE);
}

void CArVerticalProgressBar::OnLButtonUp(UINT, CPoint point) {
    m_bDragging = 0;
    m_nLastY = 0;
    ReleaseCaptureOf(m_hWnd);
    // A press without a move leaves the value alone. After a slide, the half where the pointer
    // ends decides: at height 100, y = 49 gives 1 and y = 50 gives 2.
    if (m_bTwoPosition && m_bMoved) {
        const int y = std::max(static_cast<int>(point.y), static_cast<int>(m_rcClient.top));
        m_nValue = y < m_rcClient.Height() / 2 ? 1 : 2;
        SetPos();
        Notify();
    }
    m_bMoved = 0;
}
