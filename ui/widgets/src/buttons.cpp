/*
 * Runs the kit's skinned push button and check box as small state machines. Mouse, timer and
 * enable handlers set a visual state and invalidate; the paint handler later picks the picture for
 * that state and draws it through a back buffer. Both controls hold the mouse capture while
 * hovered, because without it no move outside the window would arrive to end the hover. The push
 * button owns its state and sends its events to the parent synchronously, whereas the check box
 * reads the checked state back from the window through GetCheck and posts its change.
 */
#include <widgets/buttons.h>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>

using ovelui::BackBuffer;

namespace {

// The parent's window rectangle holds the screen point; a window without a
// parent counts as holding it.
bool InsideParent(const CWnd& wnd, CPoint client_point) {
    // The move handler needs this besides the client test: a button can reach past its parent's
    // edge, and a point on that part does not count as hovering. The point is converted first
    // because GetWindowRect answers in screen coordinates.
    HWND parent = ::GetParent(wnd.m_hWnd);
    if (!parent) return true;
    POINT screen = client_point;
    ::ClientToScreen(wnd.m_hWnd, &screen);
    RECT area;
    ::GetWindowRect(parent, &area);
    return ::PtInRect(&area, screen) != FALSE;
}

bool InsideClient(const CWnd& wnd, CPoint point) {
    RECT client;
    ::GetClientRect(wnd.m_hWnd, &client);
    return ::PtInRect(&client, point) != FALSE;
}

// Capture held by another window is left alone.
void ReleaseCaptureOf(HWND hwnd) {
    if (::GetCapture() == hwnd) ::ReleaseCapture();
}

}  // namespace

BEGIN_MESSAGE_MAP(CEvoButton, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_ENABLE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CEvoButton::~CEvoButton() = default;

void CEvoButton::SetAllImages(widgets::ImagePtr normal, widgets::ImagePtr pressed, widgets::ImagePtr hover,
                              widgets::ImagePtr disabled, widgets::ImagePtr selected) {
    m_pNormalImage = std::move(normal);
    m_pPressedImage = std::move(pressed);
    m_pHoverImage = std::move(hover);
    m_pDisabledImage = std::move(disabled);
    m_pSelectedImage = std::move(selected);
    // Pictures may be set before the window exists; there is nothing to repaint then.
    if (m_hWnd) Invalidate(FALSE);
}

void CEvoButton::SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT selected) {
    // Id 0 means no picture for that state, so RenderFace paints only the state's colour.
    auto load = [](UINT id) { return id ? LoadPngImage(id) : nullptr; };
    SetAllImages(load(normal), load(pressed), load(hover), load(disabled), load(selected));
}

void CEvoButton::SetBitmapImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT selected) {
    auto load = [](UINT id) -> widgets::ImagePtr { return LoadBitmapResource(id); };
    SetAllImages(load(normal), load(pressed), load(hover), load(disabled), load(selected));
}

void CEvoButton::SetImagesFromFiles(LPCWSTR normal, LPCWSTR pressed, LPCWSTR hover, LPCWSTR disabled,
                                    LPCWSTR selected) {
    auto load = [](LPCWSTR path) -> widgets::ImagePtr {
        if (!path || !*path) return nullptr;
        return ovelui::FindFilePicture(path);
    };
    SetAllImages(load(normal), load(pressed), load(hover), load(disabled), load(selected));
}

void CEvoButton::SetSelected(BOOL selected) {
    // A selection asked for while disabled is dropped, not remembered; OnEnable later brings the
    // button back as normal, so the owner has to select it again.
    if (m_nState == kDisabled) return;
    m_nState = m_nPrevState = selected ? kSelected : kNormal;
    Invalidate(FALSE);
}

int CEvoButton::OnCreate(LPCREATESTRUCT) { return Default() == -1 ? -1 : 0; }

void CEvoButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // DrawButton is virtual: derived buttons replace the drawing, while BeginPaint and EndPaint
    // stay paired here.
    DrawButton(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

void CEvoButton::RenderFace(HDC dc, const RECT& client) {
    COLORREF colour = 0;
    Gdiplus::Image* picture = nullptr;
    switch (m_nState) {
    case kNormal0:
    case kNormal: colour = m_crNormal, picture = m_pNormalImage.get(); break;
    case kPressed: colour = m_crPressed, picture = m_pPressedImage.get(); break;
    case kHover: colour = m_crHover, picture = m_pHoverImage.get(); break;
    case kSelected: colour = m_crSelected, picture = m_pSelectedImage.get(); break;
    case kDisabled: colour = m_crDisabled, picture = m_pDisabledImage.get(); break;
    default: return;
    }
    {
        // The colour goes under every picture, so it shows through transparent pixels and around a
        // centred picture smaller than the client area.
        ovel::UniqueBrush brush(::CreateSolidBrush(colour));
        ::FillRect(dc, &client, brush.get());
    }
    if (!picture) return;
    // A disabled picture over a button that has no normal one would show a
    // face the other states never had.
    if (m_nState == kDisabled && m_nImageLayout != kCentred && !m_pNormalImage.Found()) return;

    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    const int w = client.right - client.left, h = client.bottom - client.top;
    const int pw = static_cast<int>(picture->GetWidth()), ph = static_cast<int>(picture->GetHeight());
    switch (m_nImageLayout) {
    case kStretch:
        ovelui::DrawStretched(g, picture, Gdiplus::Rect(client.left, client.top, w, h));
        break;
    case kThreePart: {
        // The slices get their own Graphics so that these modes do not affect g. Nearest neighbour
        // with a half-pixel offset keeps pixels of adjoining slices from blending at the seams.
        Gdiplus::Graphics pieces(dc);
        pieces.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        pieces.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        ovelui::DrawThreeSlices(pieces, picture, Gdiplus::Rect(client.left, client.top, w, h), kThreePartEnd);
        break;
    }
    case kCentred:
        // Drawn at its own size around the centre: a client width of 100 and a picture width of 40
        // give a left edge of 50 - 20 = 30. A larger picture starts at a negative offset and is
        // clipped.
        ovelui::DrawStretched(g, picture,
                              Gdiplus::Rect((client.left + client.right) / 2 - pw / 2,
                                            (client.top + client.bottom) / 2 - ph / 2, pw, ph));
        break;
    default:
        break;
    }
}

void CEvoButton::DrawButton(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(dc->m_hDC, client.right, client.bottom);
    if (!buffer.ok()) return;
    RenderFace(buffer.dc(), client);
    buffer.Present();
}

void CEvoButton::Notify(UINT message) {
    // SendMessage returns only after the parent has handled the event, and by then this object may
    // be gone. Callers therefore make Notify their last step and touch no member afterwards.
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CEvoButton::OnLButtonDown(UINT, CPoint) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
    if (m_nState != kDisabled && m_nState != kSelected) {
        m_bPressed = TRUE;
        m_nState = kPressed;
        Invalidate(FALSE);
        if (m_bAutoRepeat) SetTimer(kRepeatTimer, kRepeatPeriod);
    }
    Default();
}

void CEvoButton::OnLButtonUp(UINT, CPoint point) {
    // Saved before the flag is cleared, since a release whose press began elsewhere must not count
    // as a click.
    const BOOL was_pressed = m_bPressed;
    m_bPressed = FALSE;
    ReleaseCaptureOf(m_hWnd);
    // A selected or disabled button ends here and reports no click. A repeat timer still running
    // is stopped by the next OnTimer, which finds m_bPressed cleared.
    if (m_nState == kDisabled || m_nState == kSelected) return;
    m_nState = kNormal;
    Invalidate(FALSE);
    if (!was_pressed) return;
    if (m_bAutoRepeat) KillTimer(kRepeatTimer);
    // The parent may destroy this button while handling the click.
    if (InsideClient(*this, point)) Notify(widgets::kButtonClicked);
}

void CEvoButton::OnMouseMove(UINT, CPoint point) {
    // While pressed, the face stays pressed even if the pointer leaves; the release point alone
    // decides whether it was a click.
    if (m_nState == kDisabled || m_nState == kSelected || m_bPressed) {
        Default();
        return;
    }
    if (InsideClient(*this, point) && InsideParent(*this, point)) {
        m_nState = kHover;
        if (::GetCapture() != m_hWnd) SetCapture();
    } else {
        m_nState = kNormal;
        ReleaseCaptureOf(m_hWnd);
    }
    if (m_nState != m_nPrevState) Invalidate(FALSE);
    m_nPrevState = m_nState;
}

void CEvoButton::OnTimer(UINT_PTR id) {
    if (id != kRepeatTimer) {
        Default();
        return;
    }
    // Each tick sends another click while the button is held, and a release inside adds one more.
    // Losing the capture or the press ends the repeat.
    if (::GetCapture() == m_hWnd && m_bPressed)
        Notify(widgets::kButtonClicked);
    else
        KillTimer(kRepeatTimer);
}

void CEvoButton::OnLButtonDblClk(UINT, CPoint) {
    // Default runs first because the parent may destroy the button during Notify. m_bPressed is
    // not set here, so the release that follows sends no second kButtonClicked.
    Default();
    Notify(widgets::kButtonDoubleClicked);
}

void CEvoButton::OnRButtonDown(UINT, CPoint) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
    Default();
}

void CEvoButton::OnEnable(BOOL enable) {
    Default();
    // Enabling always yields the normal state, so an earlier selection is lost.
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- check box

BEGIN_MESSAGE_MAP(CCheckButton, CWnd)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

void CCheckButton::SetImageIds(UINT unchecked, UINT checked, UINT pressed, UINT disabled, UINT hoverUnchecked,
                               UINT hoverChecked) {
    m_nUncheckedId = unchecked;
    m_nCheckedId = checked;
    m_nPressedId = pressed;
    m_nDisabledId = disabled;
    m_nHoverUncheckedId = hoverUnchecked;
    m_nHoverCheckedId = hoverChecked;
}

// Maps the window's own check to a visual state; any third check value leaves m_nState as it was.
void CCheckButton::TakeStateFromCheck() {
    switch (GetCheck()) {
    case BST_CHECKED: m_nState = kChecked; break;
    case BST_UNCHECKED: m_nState = kUnchecked; break;
    default: break;
    }
}

int CCheckButton::OnCreate(LPCREATESTRUCT) { return Default() == -1 ? -1 : 0; }

void CCheckButton::OnLButtonDown(UINT, CPoint) {
    m_bPressed = TRUE;
    m_nState = kPressed;
    Invalidate(FALSE);
    Default();
}

void CCheckButton::OnLButtonUp(UINT, CPoint) {
    // Default must come first: it lets the window update its check, which TakeStateFromCheck then
    // reads.
    Default();
    m_bPressed = FALSE;
    TakeStateFromCheck();
    Invalidate(FALSE);
    // m_nState itself travels as lParam, so kChecked and kUnchecked must keep the values 1 and 0
    // that kit.h promises. The message follows each release, whether or not the check changed.
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageW(parent, widgets::kCheckBoxChanged, static_cast<WPARAM>(GetDlgCtrlID()), m_nState);
}

void CCheckButton::OnMouseMove(UINT, CPoint point) {
    if (!m_bPressed) {
        if (InsideClient(*this, point)) {
            m_nState = kHover;
            if (::GetCapture() != m_hWnd) SetCapture();
        } else {
            // Hovering overwrote the checked or unchecked state, so it is fetched again from the
            // window.
            TakeStateFromCheck();
            ReleaseCaptureOf(m_hWnd);
        }
    }
    Invalidate(FALSE);
    Default();
}

void CCheckButton::OnEnable(BOOL enable) {
    Default();
    if (enable)
        TakeStateFromCheck();
    else
        m_nState = kDisabled;
    Invalidate(FALSE);
}

void CCheckButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    UINT id = 0;
    const int check = GetCheck();
    switch (m_nState) {
    case kUnchecked: id = m_nUncheckedId; break;
    case kChecked: id = m_nCheckedId; break;
    case kPressed: id = m_nPressedId; break;
    case kDisabled: id = m_nDisabledId; break;
    case kHover:
        // kHover does not tell whether the box is checked, hence the look at the check itself; a
        // third check value gives id 0.
        id = check == BST_CHECKED ? m_nHoverCheckedId : check == BST_UNCHECKED ? m_nHoverUncheckedId : 0;
        break;
    default: break;
    }
    {
        // The enclosing block destroys the buffer before EndPaint gives back the DC it was made
        // from.
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            // Loaded afresh for each paint; the local must outlive face, which only points into
            // it.
            const widgets::BitmapPtr picture = LoadBitmapResource(id);
            if (Gdiplus::Bitmap* face = picture.get()) {
                // Destroyed at the end of this block, so GDI+ has finished with the buffer's DC
                // before Present copies it.
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
                ovelui::DrawStretched(g, face, Gdiplus::Rect(0, 0, client.right, client.bottom));
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}
