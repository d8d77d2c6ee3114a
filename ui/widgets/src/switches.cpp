/*
 * Implements three picture-drawn controls: a two-position slide switch, a radio button and a
 * progress display. The switch keeps its setting in m_nCheck and its thumb in m_rcThumb; the mouse
 * handlers change both, and a release that changes the setting is posted to the parent. The radio
 * button leaves its check state to the window procedure and only picks the matching picture when
 * it paints. The progress display turns a position into pixels with a scale derived from range and
 * client width, so the range has to be set before positions that depend on it.
 */
#include <widgets/switches.h>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>

using ovelui::BackBuffer;

// ---------------------------------------------------------------- slide switch

BEGIN_MESSAGE_MAP(CSlideButton, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CSlideButton::~CSlideButton() = default;

// Snaps the thumb to the end that m_nCheck names, dropping any offset left by a drag. In a client
// 60 wide and 24 high the thumb is 24 wide, so on gives left 36 and right 60, and off gives 0 and
// 24.
void CSlideButton::PlaceThumb() {
    if (m_nCheck == 1) {
        m_rcThumb.right = m_rcClient.right;
        m_rcThumb.left = m_rcThumb.right - m_nThumbWidth;
    } else {
        m_rcThumb.left = m_rcClient.left;
        m_rcThumb.right = m_rcThumb.left + m_nThumbWidth;
    }
    m_rcThumb.top = m_rcClient.top;
    m_rcThumb.bottom = m_rcThumb.top + m_nThumbHeight;
}

// Changes the setting from code without telling the parent; only OnLButtonUp posts a change. It
// may run before the window exists, since OnCreate places the thumb again once the sizes are
// known.
void CSlideButton::SetCheck(int state) {
    // A caller's 2 (or any other value) would leave a switch that no release
    // ever reports: it counts as off.
    const int check = state == 1 ? 1 : 0;
    if (check == m_nCheck) return;
    m_nCheck = check;
    PlaceThumb();
    if (m_hWnd) Invalidate(TRUE);
}

int CSlideButton::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    // PlaceThumb, the drag limits and the midpoint test in OnLButtonUp all work from this
    // rectangle, so it must be filled before PlaceThumb runs.
    GetClientRect(&m_rcClient);
    m_nThumbWidth = m_nThumbHeight = m_rcClient.Height();
    PlaceThumb();
    // Draw indexes these arrays with m_nState, so their order must follow the state constants from
    // kNormal to kPressed.
    const UINT thumbs_left[3] = {7222, 7223, 7224}, thumbs_other[3] = {7225, 7226, 7227};
    for (int i = 0; i < 3; ++i) {
        m_pThumbLeft[i] = LoadPngImage(thumbs_left[i]);
        m_pThumbOther[i] = LoadPngImage(thumbs_other[i]);
        m_pTrack[i] = LoadBitmapResource(7175 + i);
    }
    // Slot 0 is the disabled switch with its thumb at the left, slot 1 with it anywhere else.
    m_pDisabled[0] = LoadBitmapResource(7178);
    m_pDisabled[1] = LoadBitmapResource(7179);
    return 0;
}

// Paints the whole control into any device context, so OnPaint and the immediate repaint in
// OnLButtonUp share it.
void CSlideButton::Draw(HDC target) {
    CRect client;
    GetClientRect(&client);
    BackBuffer buffer(target, client.right, client.bottom);
    if (!buffer.ok()) return;
    buffer.Fill(client, RGB(255, 255, 255));
    {
        // The inner block ends the Graphics before Present, because GDI+ may hold back drawing
        // until the object is flushed or destroyed.
        Gdiplus::Graphics g(buffer.dc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        // Taken from the thumb's place, not from m_nCheck, so during a drag the thumb picture
        // changes as soon as it leaves the left edge.
        const bool at_left = m_rcThumb.left == m_rcClient.left;
        auto draw = [&](Gdiplus::Image* image, int x, int y) {
            if (image)
                ovelui::DrawStretched(
                    g, image,
                    Gdiplus::Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
        };
        if (m_nState >= kNormal && m_nState <= kPressed) {
            draw(m_pTrack[m_nState].get(), 0, 0);
            draw((at_left ? m_pThumbLeft : m_pThumbOther)[m_nState].get(), m_rcThumb.left, m_rcThumb.top);
        } else if (m_nState == kDisabled) {
            draw(m_pDisabled[at_left ? 0 : 1].get(), 0, 0);
        }
    }
    buffer.Present();
}

void CSlideButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc);
    ::EndPaint(m_hWnd, &ps);
}

// A press anywhere arms the switch through m_bButtonDown, but only a press on the thumb starts a
// drag. A press on the track moves nothing until the release decides the side.
void CSlideButton::OnLButtonDown(UINT, CPoint point) {
    if (m_rcThumb.PtInRect(point)) {
        m_bDragging = TRUE;
        m_nLastX = point.x;
    }
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
    m_nState = kPressed;
    m_bButtonDown = TRUE;
    Invalidate(TRUE);
    Default();
}

// Without a press this tracks hover; with one it drags the thumb. Hover holds the mouse capture
// because the move that leaves the control would otherwise go to another window, and the hover
// face would stay.
void CSlideButton::OnMouseMove(UINT, CPoint point) {
    if (!m_bButtonDown) {
        bool inside = m_rcClient.PtInRect(point) != FALSE;
        if (inside) {
            // The cursor must also be within the parent's window rectangle, so a part of the
            // switch reaching beyond the parent does not count as hovered.
            if (HWND parent = ::GetParent(m_hWnd)) {
                POINT screen = point;
                ClientToScreen(&screen);
                RECT area;
                ::GetWindowRect(parent, &area);
                inside = ::PtInRect(&area, screen) != FALSE;
            }
        }
        if (inside) {
            m_nState = kHover;
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            m_nState = kNormal;
            if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        }
        Invalidate(TRUE);
        return;
    }
    if (!m_bDragging) return;
    if (::GetCapture() != m_hWnd) SetCapture();
    // The step is cut so the thumb stops at either end. With client 0 to 60, thumb 0 to 24 and
    // last x 10, a move to 60 asks for 50 but gets 36.
    int dx = point.x - m_nLastX;
    if (m_rcThumb.left + dx <= m_rcClient.left)
        dx = m_rcClient.left - m_rcThumb.left;
    else if (m_rcThumb.right + dx >= m_rcClient.right)
        dx = m_rcClient.right - m_rcThumb.right;
    m_rcThumb.OffsetRect(dx, 0);
    // Advances by the cut step, not to the cursor, so the thumb stays tied to the point where it
    // was gripped. In the case above it becomes 46, and the thumb starts back only once the cursor
    // is left of 46.
    m_nLastX += dx;
    Invalidate(TRUE);
}

// The side of the release decides the setting, whatever the drag did: in a client 0 to 60, x 31
// gives on and x 30 gives off. A click on the half already chosen therefore changes nothing.
void CSlideButton::OnLButtonUp(UINT, CPoint point) {
    m_bDragging = FALSE;
    m_nLastX = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (m_bButtonDown) {
        const int on = point.x > (m_rcClient.left + m_rcClient.right) / 2 ? 1 : 0;
        const bool changed = on != m_nCheck;
        m_nCheck = on;
        // Needed even when the setting is unchanged, as a drag may have left the thumb between the
        // ends.
        PlaceThumb();
        if (changed)
            if (HWND parent = ::GetParent(m_hWnd))
                ::PostMessageW(parent, widgets::kSlideSwitchChanged, static_cast<WPARAM>(GetDlgCtrlID()), on);
    }
    m_nState = kNormal;
    m_bButtonDown = FALSE;
    ovel::WindowDc dc(m_hWnd);
    if (dc) Draw(dc.get());
    Default();
}

void CSlideButton::OnRButtonDown(UINT, CPoint) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
    Default();
}

// Re-enabling starts from kNormal; the next mouse move brings the hover face back if the cursor is
// inside.
void CSlideButton::OnEnable(BOOL enable) {
    Default();
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(TRUE);
}

// ---------------------------------------------------------------- radio button

BEGIN_MESSAGE_MAP(CRadioButton, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

int CRadioButton::OnCreate(LPCREATESTRUCT) { return Default() == -1 ? -1 : 0; }

// Loads the one picture it needs on each paint and frees it afterwards. Being disabled takes
// precedence over the check state.
void CRadioButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    UINT id = 0;
    if (!IsWindowEnabled()) {
        id = m_nDisabledId;
    } else {
        switch (GetCheck()) {
        case BST_CHECKED: id = m_nCheckedId; break;
        case BST_UNCHECKED: id = m_nUncheckedId; break;
        default: break;
        }
    }
    {
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            const widgets::BitmapPtr picture = LoadBitmapResource(id);
            if (Gdiplus::Bitmap* face = picture.get()) {
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
                ovelui::DrawStretched(g, face, Gdiplus::Rect(0, 0, client.right, client.bottom));
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

void CRadioButton::OnLButtonDown(UINT, CPoint) {
    m_bPressed = TRUE;
    Default();
}

// Default comes first so that the window procedure has handled the release, with any check change,
// before the repaint reads GetCheck.
void CRadioButton::OnLButtonUp(UINT, CPoint) {
    Default();
    Invalidate(TRUE);
    m_bPressed = FALSE;
}

void CRadioButton::OnEnable(BOOL) {
    Default();
    Invalidate(TRUE);
}

// ---------------------------------------------------------------- progress picture

BEGIN_MESSAGE_MAP(CProgressUICtrl, CWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CProgressUICtrl::~CProgressUICtrl() = default;

void CProgressUICtrl::PreSubclassWindow() {
    // WM_DRAWITEM then comes back to DrawItem through the parent.
    ModifyStyle(0, SS_OWNERDRAW, SWP_FRAMECHANGED);
    CStatic::PreSubclassWindow();
}

void CProgressUICtrl::LoadBarImages() {
    m_pLeftEnd = LoadPngResource(kLeftEnd);
    m_pMiddle = LoadPngResource(kMiddle);
    m_pRightEnd = LoadPngResource(kRightEnd);
}

// Zero is refused because the range is a divisor. Without a window only the range is stored, and
// OnSize works out the scale later: 200 pixels over a range of 100 gives 2 pixels per unit.
void CProgressUICtrl::SetRange(float range) {
    if (range == 0) return;
    m_fRange = range;
    if (m_hWnd) {
        CRect client;
        GetClientRect(&client);
        m_fPixelsPerUnit = static_cast<float>(client.Width()) / m_fRange;
    }
}

// A position above the range is dropped and the old one stays; one equal to the range is accepted.
void CProgressUICtrl::SetPos(int pos) {
    if (static_cast<float>(pos) > m_fRange) {
        ::OutputDebugStringW(L"\n>>> A Pos over the range .!!!\n");
        return;
    }
    m_nPos = pos;
    if (m_hWnd) Invalidate(TRUE);
}

void CProgressUICtrl::OnSize(UINT, int, int) {
    Default();
    // The cached background was rendered at the old size, so DrawBackground has to build it again.
    m_pCachedBackground.reset();
    if (m_fRange > 0) {
        CRect client;
        GetClientRect(&client);
        m_fPixelsPerUnit = static_cast<float>(client.Width()) / m_fRange;
    }
}

// Renders the background once per size and then reuses the copy. A CachedBitmap is drawn unscaled,
// so a picture larger than the item is cut off, not shrunk.
void CProgressUICtrl::DrawBackground(Gdiplus::Graphics& g, const CRect& item) {
    Gdiplus::Bitmap* background = m_pCachedBackground.Found() ? nullptr : m_pBackground.get();
    if (background) {
        Gdiplus::Bitmap rendered(item.Width(), item.Height(), PixelFormat32bppARGB);
        {
            Gdiplus::Graphics into(&rendered);
            Gdiplus::CachedBitmap cached(background, &into);
            into.DrawCachedBitmap(&cached, 0, item.top);
        }
        m_pCachedBackground.reset(rendered.Clone(0, 0, item.Width(), item.Height(), PixelFormat32bppARGB));
    }
    ovelui::DrawStretched(g, m_pCachedBackground.get(),
                          Gdiplus::Rect(item.left, item.top, item.Width(), item.Height()));
}

void CProgressUICtrl::DrawBar(Gdiplus::Graphics& g, const CRect& item) {
    if (!m_pLeftEnd.get() || !m_pMiddle.get() || !m_pRightEnd.get()) {
        ::OutputDebugStringW(L"DrawProgress Fail : NULL Image");
        return;
    }
    // This is the bar's right edge, rounded up from a fraction of about 0.1: position 37 at 1.5
    // pixels per unit gives 56.4, so 56. Adding less than 1 keeps a full position from passing the
    // width.
    const int w = static_cast<int>(static_cast<float>(m_nPos) * m_fPixelsPerUnit + 0.9f);
    const int width = item.Width();
    // The bar starts at x 21, so a smaller edge leaves nothing to draw. At 2 pixels per unit,
    // position 10 gives 20 and shows no bar, while 11 gives 22.
    if (w <= 21 || w > width) return;
    Gdiplus::Bitmap* right = m_pRightEnd.get();
    // Within 5 pixels of the end another end piece is used, loaded on first need. If it cannot be
    // loaded, the ordinary one stays.
    if (w >= width - 5) {
        if (!m_pFullRightEnd.Found()) m_pFullRightEnd = LoadPngResource(kFullRightEnd);
        if (Gdiplus::Bitmap* full = m_pFullRightEnd.get()) right = full;
    }
    auto width_of = [](Gdiplus::Image* i) { return static_cast<int>(i->GetWidth()); };
    auto height_of = [](Gdiplus::Image* i) { return static_cast<int>(i->GetHeight()); };
    const int left_width = width_of(m_pLeftEnd.get());
    ovelui::DrawStretched(g, m_pLeftEnd.get(), Gdiplus::Rect(21, 8, 5, height_of(m_pLeftEnd.get())));
    // The middle fills the gap between the ends: with both 5 wide and w at 100 it starts at 26 and
    // is 69 wide, meeting the right end at 95.
    ovelui::DrawStretched(
        g, m_pMiddle.get(),
        Gdiplus::Rect(21 + left_width, 8, w - width_of(right) - left_width - 21, height_of(m_pMiddle.get())));
    ovelui::DrawStretched(g, right, Gdiplus::Rect(w - width_of(right), 8, width_of(right), height_of(right)));
}

void CProgressUICtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
    const CRect item(dis->rcItem);
    Gdiplus::Bitmap buffer(item.Width(), item.Height(), PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&buffer);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        // With nearest-neighbour scaling this lines samples up with pixel edges; without it
        // stretched pieces shift by half a pixel.
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        // The off-screen bitmap starts at 0,0 wherever the item lies in the target, so the
        // background gets a rectangle moved to the origin.
        DrawBackground(g, CRect(0, 0, item.Width(), item.Height()));
        if (m_nMode == kWithBar) DrawBar(g, item);
    }
    Gdiplus::Graphics screen(dis->hDC);
    ovelui::DrawStretched(screen, &buffer, Gdiplus::Rect(item.left, item.top, item.Width(), item.Height()));
}
