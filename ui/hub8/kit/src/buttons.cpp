/*
 * Runs a family of owner-painted picture buttons: the plain image button and the text, check and
 * menu buttons built on it. The mouse, enable and timer handlers change m_nState and invalidate;
 * OnPaint then goes through Draw into a back buffer, where DrawStateImage picks colour and picture
 * for the state and DrawFace lays them down. The text and menu buttons draw their caption over
 * that face before the buffer is presented. Clicks reach the parent as sent messages carrying the
 * control id, so the parent's handler runs, and may destroy the button, before Notify returns.
 */
#include <kit8/buttons.h>

#include <kit8/module_look.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>
#include "mouse.h"

namespace kit8 {

using ovelui::BackBuffer;

namespace {

// Id 0 means no picture for that state. The null result is accepted by DrawFace, which then leaves
// just the background.
ImagePtr PictureOrNone(UINT id) { return id ? LoadPngResource(id) : nullptr; }

// COLORREF keeps red in its lowest byte and has no alpha, while GDI+ wants ARGB, so the bytes are
// picked out singly: 0x0000FF becomes opaque red.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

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
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CEvoButton::~CEvoButton() = default;

// Replaces all five pictures together, so an id of 0 also drops the picture a state had before.
// Usable before the window exists; the repaint is then skipped.
void CEvoButton::SetImages(UINT normal, UINT pressed, UINT hover, UINT disabled, UINT selected) {
    m_pNormalImage = PictureOrNone(normal);
    m_pPressedImage = PictureOrNone(pressed);
    m_pHoverImage = PictureOrNone(hover);
    m_pDisabledImage = PictureOrNone(disabled);
    m_pSelectedImage = PictureOrNone(selected);
    if (m_hWnd) Invalidate(FALSE);
}

// A disabled button ignores the call, so the selection is not remembered for when it is enabled.
// m_nLastState is set as well, to keep the change test in OnMouseMove in step with what is
// painted.
void CEvoButton::SetSelected(BOOL selected) {
    if (m_nState == kDisabled) return;
    m_nState = m_nLastState = selected ? kSelected : kNormal;
    Invalidate(FALSE);
}

void CEvoButton::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(CDC::FromHandle(dc));
    ::EndPaint(m_hWnd, &ps);
}

// Composes the whole face off screen and copies it once, which avoids flicker. Client rectangles
// start at 0,0, so right and bottom serve as width and height. If the buffer cannot be made,
// nothing is drawn.
void CEvoButton::Draw(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(dc->m_hDC, client.right, client.bottom);
    if (!buffer.ok()) return;
    DrawStateImage(CDC::FromHandle(buffer.dc()));
    buffer.Present();
}

void CEvoButton::DrawStateImage(CDC* dc) {
    switch (m_nState) {
    case kNormal0:
    case kNormal: DrawFace(dc->m_hDC, m_crNormal, m_pNormalImage.get()); break;
    case kPressed: DrawFace(dc->m_hDC, m_crPressed, m_pPressedImage.get()); break;
    case kHover: DrawFace(dc->m_hDC, m_crHover, m_pHoverImage.get()); break;
    case kDisabled: DrawFace(dc->m_hDC, m_crDisabled, m_pDisabledImage.get()); break;
    case kSelected: DrawFace(dc->m_hDC, m_crSelected, m_pSelectedImage.get()); break;
    default: break;
    }
}

// The fill comes first so that transparent parts of the picture show the state's colour. Centred
// pictures keep their size: 40 pixels wide in a client of 100 gives x = 50 - 20 = 30, and one
// wider than the client gets a negative x and is cut on both sides.
void CEvoButton::DrawFace(HDC dc, COLORREF background, Gdiplus::Image* image) {
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    if (m_bFillBackground) {
        Gdiplus::SolidBrush fill(Opaque(background));
        g.FillRectangle(&fill, 0, 0, w, h);
    }
    if (!image) return;
    const int iw = static_cast<int>(image->GetWidth()), ih = static_cast<int>(image->GetHeight());
    switch (m_nDrawMode) {
    case kStretch:
        ovelui::DrawStretched(g, image, Gdiplus::Rect(0, 0, w, h));
        break;
    case kThreePart: {
        // Nearest neighbour with the half-pixel offset keeps the slices from blending with their
        // neighbours at the seams when they are stretched.
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        ovelui::DrawThreeSlices(g, image, Gdiplus::Rect(0, 0, w, h), kThreePartEnd, ovelui::SliceEnds::kStretched);
        break;
    }
    case kCentred:
        ovelui::DrawStretched(g, image, Gdiplus::Rect(w / 2 - iw / 2, h / 2 - ih / 2, iw, ih));
        break;
    default:
        break;
    }
}

// Sent, not posted: the parent has finished handling it when this returns. Callers must not touch
// the button afterwards unless they know it survived.
void CEvoButton::Notify(UINT message) {
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CEvoButton::OnLButtonDown(UINT, CPoint point) {
    detail::FocusParent(m_hWnd);
    // A press meant for a window covering this one.
    if (!detail::UnderPoint(m_hWnd, point)) return;
    if (m_nState != kDisabled && m_nState != kSelected) {
        m_bMouseDown = TRUE;
        m_nState = kPressed;
        // With m_bNoRedrawOnPress the state still becomes kPressed, but this handler does not ask
        // for a repaint.
        if (!m_bNoRedrawOnPress) Invalidate(FALSE);
        // Starts the longer first wait; OnTimer swaps it for the repeat period.
        if (m_bAutoRepeat) SetTimer(kRepeatDelayTimer, kRepeatDelay);
    }
    Default();
}

// The state is frozen while the mouse is down, so dragging off a pressed button does not change
// its look until the release. Hovering takes the capture because moves outside the client would
// otherwise go elsewhere and the hover look would stay on.
void CEvoButton::OnMouseMove(UINT, CPoint point) {
    if (m_nState == kDisabled || m_nState == kSelected || m_bMouseDown) return;
    if (detail::InsideClient(m_hWnd, point) && detail::UnderPoint(m_hWnd, point)) {
        m_nState = kHover;
        if (::GetCapture() != m_hWnd) SetCapture();
    } else {
        m_nState = kNormal;
        detail::ReleaseCaptureOf(m_hWnd);
    }
    // Moves arrive in streams, so a repaint is asked for just when the state differs from the one
    // seen at the last move.
    if (m_nState != m_nLastState) Invalidate(FALSE);
    m_nLastState = m_nState;
}

void CEvoButton::OnLButtonUp(UINT, CPoint point) {
    // Kept because the flag is cleared before the early returns. A release whose press began
    // elsewhere refreshes the look but sends no click.
    const BOOL was_down = m_bMouseDown;
    m_bMouseDown = FALSE;
    detail::ReleaseCaptureOf(m_hWnd);
    if (m_nState == kDisabled || m_nState == kSelected) return;
    const bool inside = detail::InsideClient(m_hWnd, point);
    m_nState = inside ? kHover : kNormal;
    // Paints at once, so the released look is on screen before the parent starts its possibly long
    // click handling.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (!was_down) return;
    // A delay timer still pending needs no stop here: its tick kills itself and, with m_bMouseDown
    // cleared, sends nothing.
    if (m_bAutoRepeat) KillTimer(kRepeatTimer);
    // The parent may destroy this button while handling the click: last.
    if (inside) Notify(kButtonClicked);
}

// Holding an auto-repeat button sends one click after the delay and one per period; a release
// inside adds a last one. Both ticks check that the press still holds, so a lost capture ends the
// repeat.
void CEvoButton::OnTimer(UINT_PTR id) {
    const bool held = ::GetCapture() == m_hWnd && m_bMouseDown;
    switch (id) {
    case kRepeatDelayTimer:
        KillTimer(kRepeatDelayTimer);
        if (!held) return;
        // Started before Notify, since the parent may destroy the button while handling the click.
        SetTimer(kRepeatTimer, kRepeatPeriod);
        Notify(kButtonClicked);
        return;
    case kRepeatTimer:
        if (!held) {
            KillTimer(kRepeatTimer);
            return;
        }
        Notify(kButtonClicked);
        return;
    default:
        Default();
    }
}

// Windows delivers the second press of a double click as this message instead of a button-down.
// m_bMouseDown therefore stays clear and the release after it sends no second kButtonClicked.
void CEvoButton::OnLButtonDblClk(UINT, CPoint) {
    Default();
    Notify(kButtonDoubleClicked);
}

void CEvoButton::OnRButtonDown(UINT, CPoint) {
    detail::FocusParent(m_hWnd);
    Default();
}

// Enabling goes to kNormal whatever the state was before, so an earlier selection has to be set
// again.
void CEvoButton::OnEnable(BOOL enable) {
    m_nState = enable ? kNormal : kDisabled;
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- text button

CEvoTextButton::CEvoTextButton() : m_strFontFace(UiFontFace()) {}

// Stores the values for the next Draw; the caller asks for the repaint.
void CEvoTextButton::SetFont(const std::wstring& face, int size, BOOL bold) {
    m_strFontFace = face;
    m_nFontSize = size;
    m_bBold = bold;
}

void CEvoTextButton::Draw(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(dc->m_hDC, client.right, client.bottom);
    if (!buffer.ok()) return;
    DrawStateImage(CDC::FromHandle(buffer.dc()));

    COLORREF colour = m_crTextNormal;
    switch (m_nState) {
    case kPressed: colour = m_crTextPressed; break;
    case kHover: colour = m_crTextHover; break;
    case kDisabled: colour = m_crTextDisabled; break;
    case kSelected: colour = m_crTextSelected; break;
    default: break;
    }
    const int length = GetWindowTextLength();
    // One character more than the caption, for the terminating null GetWindowText writes; the
    // resize below drops it again. A caption of 5 uses 6, then 5.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowText(text.data(), length + 1);
    text.resize(static_cast<size_t>(length));

    Gdiplus::Graphics g(buffer.dc());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Font font = ovelui::PixelFont(m_strFontFace.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                           m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    Gdiplus::SolidBrush brush(Opaque(colour));
    Gdiplus::StringFormat format;
    if (m_nLayout == kInBox) {
        // The fields are cast straight to the GDI+ enum, so they must hold 0 (near), 1 (centre) or
        // 2 (far).
        format.SetAlignment(static_cast<Gdiplus::StringAlignment>(m_nAlign));
        format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(m_nLineAlign));
        constexpr Gdiplus::REAL kTiny = 1.1920929e-7f;
        Gdiplus::RectF box = m_rcTextBox;
        // A box with no usable width or height stands for the whole client. The negated
        // comparisons also catch NaN.
        if (!(box.Width > kTiny) || !(box.Height > kTiny))
            box = Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(client.right),
                                 static_cast<Gdiplus::REAL>(client.bottom));
        g.DrawString(ovelui::DrawnText(text.c_str(), length).c_str(), -1, &font, box, &format, &brush);
    } else {
        // In this layout an ampersand reaching GDI+ underlines the character after it instead of
        // being drawn.
        format.SetHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
        g.DrawString(ovelui::DrawnText(text.c_str(), length).c_str(), -1, &font, m_ptTextOrigin, &format, &brush);
    }
    buffer.Present();
}

// ---------------------------------------------------------------- check button

CEvoCheckButton::CEvoCheckButton() { m_bNoRedrawOnPress = TRUE; }

// Ids come in pairs, checked first. The checked pictures go into the slots inherited from
// CEvoButton, the unchecked ones into this class's own.
void CEvoCheckButton::SetImages(UINT checkedNormal, UINT uncheckedNormal, UINT checkedPressed,
                                UINT uncheckedPressed, UINT checkedHover, UINT uncheckedHover,
                                UINT checkedDisabled, UINT uncheckedDisabled) {
    m_pNormalImage = PictureOrNone(checkedNormal);
    m_pUncheckedNormal = PictureOrNone(uncheckedNormal);
    m_pPressedImage = PictureOrNone(checkedPressed);
    m_pUncheckedPressed = PictureOrNone(uncheckedPressed);
    m_pHoverImage = PictureOrNone(checkedHover);
    m_pUncheckedHover = PictureOrNone(uncheckedHover);
    m_pDisabledImage = PictureOrNone(checkedDisabled);
    m_pUncheckedDisabled = PictureOrNone(uncheckedDisabled);
    if (m_hWnd) Invalidate(FALSE);
}

// The check picks the picture, while the background colour depends on the state alone.
void CEvoCheckButton::DrawStateImage(CDC* dc) {
    const bool on = m_bChecked != FALSE;
    switch (m_nState) {
    case kNormal0:
    case kNormal:
        DrawFace(dc->m_hDC, m_crNormal, on ? m_pNormalImage.get() : m_pUncheckedNormal.get());
        break;
    case kPressed:
        DrawFace(dc->m_hDC, m_crPressed, on ? m_pPressedImage.get() : m_pUncheckedPressed.get());
        break;
    case kHover:
        DrawFace(dc->m_hDC, m_crHover, on ? m_pHoverImage.get() : m_pUncheckedHover.get());
        break;
    case kDisabled:
        DrawFace(dc->m_hDC, m_crDisabled, on ? m_pDisabledImage.get() : m_pUncheckedDisabled.get());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- menu button

BEGIN_MESSAGE_MAP(CEvoMenuButton, CEvoButton)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int CEvoMenuButton::OnCreate(LPCREATESTRUCT) {
    // Runs the default creation first; returning -1 makes the window creation fail.
    if (Default() == -1) return -1;
    m_pSeparator = LoadStreamPicture(kSeparatorPicture);
    return 0;
}

void CEvoMenuButton::Draw(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    BackBuffer buffer(dc->m_hDC, w, h);
    if (!buffer.ok()) return;
    DrawStateImage(CDC::FromHandle(buffer.dc()));

    const int length = GetWindowTextLength();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowText(text.data(), length + 1);
    text.resize(static_cast<size_t>(length));

    const bool selected = m_nState == kSelected;
    Gdiplus::Graphics g(buffer.dc());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Font font = ovelui::PixelFont(UiFontFace().c_str(), 13, Gdiplus::FontStyleBold);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // Hover and pressed share the normal icon; a missing icon leaves the caption alone, at its
    // usual place.
    Gdiplus::Image* icon = selected ? m_pSelectedIcon.get() : m_pNormalIcon.get();
    if (RightToLeftLayout() == 1) {
        ovelui::SetRightToLeft(format);
        Gdiplus::SolidBrush brush(Gdiplus::Color(selected ? 0xFFFFFFFF : 0xFF000000));
        g.DrawString(ovelui::DrawnText(text.c_str(), length).c_str(), -1, &font, Gdiplus::RectF(10, 10, 162, 36),
                     &format, &brush);
        if (icon) {
            const int iw = static_cast<int>(icon->GetWidth());
            // Measured from the right edge: with w = 200 and an icon of 24 it starts at 166 and
            // leaves 10 pixels free.
            ovelui::DrawStretched(g, icon, Gdiplus::Rect(w - iw - 10, 5, iw, static_cast<int>(icon->GetHeight())));
        }
    } else {
        Gdiplus::SolidBrush brush(Gdiplus::Color(selected ? 0xFFFFFFFF : 0xFF3A3A3A));
        g.DrawString(ovelui::DrawnText(text.c_str(), length).c_str(), -1, &font,
                     Gdiplus::RectF(64, 0, 153, static_cast<Gdiplus::REAL>(h)), &format, &brush);
        if (icon)
            ovelui::DrawStretched(
                g, icon, Gdiplus::Rect(10, 5, static_cast<int>(icon->GetWidth()), static_cast<int>(icon->GetHeight())));
    }
    // Drawn last, over the face, on the bottom pixel row of the button.
    ovelui::DrawStretched(g, m_pSeparator.get(), Gdiplus::Rect(0, h - 1, w, 1));
    buffer.Present();
}

}  // namespace kit8
