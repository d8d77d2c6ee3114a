/*
 * Draws a menu entry, a captioned button and a tooltip with GDI+, each through a back buffer. The
 * two buttons take their states from CEvoButton and supply DrawButton, which lays down the face
 * first and then the caption, read afresh from the window text. The menu entry also takes over the
 * mouse handling while it is selected, so that it can still be clicked. The tooltip paints its own
 * stored text and hides when it loses the focus.
 */
#include <widgets/text_buttons.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

using ovelui::BackBuffer;

namespace {

// A COLORREF carries no alpha and stores red in its low byte, so the channels are taken apart and
// made fully opaque: RGB(200, 0, 0) becomes ARGB FFC80000.
Gdiplus::Color Opaque(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// The buffer has room for the terminator, and the count returned by GetWindowTextW, which leaves
// it out, cuts the string to size. For "OK" that is 3 characters allocated and 2 kept; a failed
// read gives an empty string.
std::wstring WindowTextOf(HWND hwnd) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

// ---------------------------------------------------------------- menu entry

BEGIN_MESSAGE_MAP(CEvoMenuButton, CEvoButton)
    ON_WM_CREATE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CEvoMenuButton::~CEvoMenuButton() = default;

int CEvoMenuButton::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    // The size is picked once, at creation, from the user's interface language; DrawButton uses it
    // on each paint.
    m_nFontSize = FontSizeFor(::GetUserDefaultUILanguage());
    return 0;
}

// A selected entry keeps its selected face while pressed, so the press is recorded in m_bPressed
// alone and m_nState is left as it is. In the other states the base class handles the press.
void CEvoMenuButton::OnLButtonDown(UINT flags, CPoint point) {
    if (m_nState != kSelected) {
        CEvoButton::OnLButtonDown(flags, point);
        return;
    }
    if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
    m_bPressed = TRUE;
    Default();
}

// Completes the press recorded by OnLButtonDown: a selected entry reports a click only if it was
// pressed and the release is inside the client area.
void CEvoMenuButton::OnLButtonUp(UINT flags, CPoint point) {
    if (m_nState != kSelected) {
        CEvoButton::OnLButtonUp(flags, point);
        return;
    }
    // Copied and cleared before Notify, because no member may be touched once the parent has been
    // told.
    const BOOL wasPressed = m_bPressed;
    m_bPressed = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    RECT client;
    GetClientRect(&client);
    // The parent may destroy this button while handling the click.
    if (wasPressed && ::PtInRect(&client, point)) Notify(widgets::kButtonClicked);
}

// Compares the whole language identifier, so 0x040C gets 12 but another French one such as 0x0C0C
// gets 13 unless IsCompactFontLanguage accepts it.
int CEvoMenuButton::FontSizeFor(LANGID language) noexcept {
    // Menu captions run one size smaller for French too.
    return widgets::IsCompactFontLanguage(language) || language == 0x040C ? 12 : 13;
}

// The separator is loaded here as well, so an entry needs this call for its bottom line even if
// its icons do not matter.
void CEvoMenuButton::SetIcons(UINT selectedIcon, UINT normalIcon) {
    m_pSelectedIcon = LoadPngImage(selectedIcon);
    m_pNormalIcon = LoadPngImage(normalIcon);
    m_pSeparator = LoadPngImage(kSeparatorImage);
    if (m_hWnd) Invalidate(FALSE);
}

// Only kSelected changes the caption colour and the icon; hover, pressed and disabled differ from
// normal through the face alone.
void CEvoMenuButton::DrawButton(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(dc->m_hDC, client.right, client.bottom);
    if (!buffer.ok()) return;
    // The face has to come first, since it would cover the caption and icon.
    RenderFace(buffer.dc(), client);
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        const std::wstring caption = WindowTextOf(m_hWnd);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        Gdiplus::Font font =
            ovelui::PixelFont(L"Segoe UI", static_cast<Gdiplus::REAL>(m_nFontSize), Gdiplus::FontStyleBold);
        const bool selected = m_nState == kSelected;
        Gdiplus::SolidBrush brush(Gdiplus::Color(selected ? kSelectedCaptionArgb : kCaptionArgb));
        Gdiplus::Image* icon = selected ? m_pSelectedIcon.get() : m_pNormalIcon.get();
        g.DrawString(ovelui::DrawnText(caption.c_str(), static_cast<INT>(caption.size())).c_str(), -1, &font,
                     Gdiplus::RectF(69, 12, 185, 36), &format, &brush);
        // The normal icon is drawn at the selected icon's size.
        Gdiplus::Image* sizeOf = m_pSelectedIcon.get();
        // Both icons must be loaded, as the selected one supplies the size even when the normal
        // one is shown.
        if (icon && sizeOf)
            ovelui::DrawStretched(g, icon,
                                  Gdiplus::Rect(9, 6, static_cast<INT>(sizeOf->GetWidth()),
                                                static_cast<INT>(sizeOf->GetHeight())));
        // One pixel high on the last row: in a client 60 high it lies at y 59.
        ovelui::DrawStretched(g, m_pSeparator.get(),
                              Gdiplus::Rect(0, static_cast<INT>(client.bottom - 1), client.right, 1));
    }
    buffer.Present();
}

// ---------------------------------------------------------------- text button

BEGIN_MESSAGE_MAP(CEvoTextButton, CEvoButton)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CEvoTextButton::~CEvoTextButton() = default;

int CEvoTextButton::OnCreate(LPCREATESTRUCT) { return Default() == -1 ? -1 : 0; }

// Only stores the settings; DrawButton builds the font on each paint, so a change shows at the
// next repaint. A null face is stored as an empty name.
void CEvoTextButton::SetFont(LPCWSTR face, int size, BOOL bold) {
    m_strFontName = face ? face : L"";
    m_nFontSize = size;
    m_bBold = bold;
}

// Paints the face, then the caption in the colour of the current state, either from a point or
// inside a rectangle.
void CEvoTextButton::DrawButton(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(dc->m_hDC, client.right, client.bottom);
    if (!buffer.ok()) return;
    RenderFace(buffer.dc(), client);
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        const std::wstring caption = WindowTextOf(m_hWnd);
        Gdiplus::Font font = ovelui::PixelFont(m_strFontName.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                               m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
        COLORREF colour = m_crTextNormal;
        switch (m_nState) {
        case kPressed: colour = m_crTextPressed; break;
        case kHover: colour = m_crTextHover; break;
        case kDisabled: colour = m_crTextDisabled; break;
        case kSelected: colour = m_crTextSelected; break;
        default: break;
        }
        Gdiplus::SolidBrush brush(Opaque(colour));
        if (m_nTextPlacement == kAtPoint) {
            Gdiplus::StringFormat format;
            // With this setting GDI+ underlines the character after an ampersand and hides the
            // ampersand. The rectangle branch does not set it.
            format.SetHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
            g.DrawString(ovelui::DrawnText(caption.c_str(), static_cast<INT>(caption.size())).c_str(), -1, &font,
                         m_ptText, &format, &brush);
        } else {
            Gdiplus::StringFormat format;
            // m_nAlignment is cast unchecked, so it must hold a GDI+ value: 0 for near, 1 for
            // centre, 2 for far.
            format.SetAlignment(static_cast<Gdiplus::StringAlignment>(m_nAlignment));
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            constexpr float kEpsilon = 1.1920929e-07f;
            Gdiplus::RectF box = m_rcText;
            // A box without a usable width or height means the whole client: 0 by 30 in a button
            // of 200 by 30 becomes 200 by 30. Written as a negation, the test also catches NaN.
            if (!(box.Width > kEpsilon && box.Height > kEpsilon))
                box = Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(client.right),
                                     static_cast<Gdiplus::REAL>(client.bottom));
            g.DrawString(ovelui::DrawnText(caption.c_str(), static_cast<INT>(caption.size())).c_str(), -1, &font, box,
                         &format, &brush);
        }
    }
    buffer.Present();
}

// ---------------------------------------------------------------- tooltip

BEGIN_MESSAGE_MAP(CEvoToolTip, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CEvoToolTip::~CEvoToolTip() = default;

int CEvoToolTip::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    // The shadow is a class style, so adding it affects every window of this class. The existing
    // style bits are read first and kept.
    const ULONG_PTR style = ::GetClassLongPtrW(m_hWnd, GCL_STYLE);
    ::SetClassLongPtrW(m_hWnd, GCL_STYLE, static_cast<LONG_PTR>(style | CS_DROPSHADOW));
    return 0;
}

void CEvoToolTip::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The block ends the back buffer before EndPaint gives up the device context it was made
        // from.
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            buffer.Fill(client, kFill);
            Gdiplus::Graphics g(buffer.dc());
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
            Gdiplus::Font font = ovelui::PixelFont(m_strFontName.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                                   m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
            Gdiplus::SolidBrush brush{Gdiplus::Color(kInk)};
            Gdiplus::Pen pen(Gdiplus::Color(kInk), 1.0f);
            Gdiplus::StringFormat format;
            format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
            // Without wrapping the text stays on one line, and the trimming set above asks for an
            // ellipsis where it meets the box.
            format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
            format.SetAlignment(Gdiplus::StringAlignmentNear);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            // GDI+ draws the far edges at x plus width and y plus height, so one is taken off
            // each: in 120 by 22 the corner falls on pixel 119, 21.
            g.DrawRectangle(&pen, 0, 0, client.right - 1, client.bottom - 1);
            g.DrawString(ovelui::DrawnText(m_strText.c_str(), static_cast<INT>(m_strText.size())).c_str(), -1, &font,
                         Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(client.right),
                                        static_cast<Gdiplus::REAL>(client.bottom)),
                         &format, &brush);
        }
        buffer.Present();
    }
    ::EndPaint(m_hWnd, &ps);
}

// Hiding depends on the tooltip having had the focus, so the code that shows it must also focus
// it. The window is hidden, not destroyed, and can be shown again.
void CEvoToolTip::OnKillFocus(CWnd*) {
    Default();
    ShowWindow(SW_HIDE);
}
