/*
 * Draws a button face with a check picture, an icon, a title and a description, composed in a back
 * buffer and presented in one go. The font and rectangle setters store their values without a
 * repaint, while SetSelected also changes the button state and invalidates. DrawButton reads these
 * values at each draw and takes the title from the window text, so it follows SetWindowText.
 */
#include <widgets/list_button.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>

using ovelui::BackBuffer;

namespace {

std::wstring WindowTextOf(HWND hwnd) {
    // One extra character makes room for the terminating null, and the returned count then trims
    // it: a text of 4 characters gets a buffer of 5 and ends at 4.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEvoListButton, CEvoButton)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CEvoListButton::~CEvoListButton() = default;

int CEvoListButton::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    m_pCheckedImage = LoadPngImage(kCheckedImage);
    m_pUncheckedImage = LoadPngImage(kUncheckedImage);
    return 0;
}

void CEvoListButton::SetTitleFont(LPCWSTR face, int size, BOOL bold) {
    m_title.fontName = face ? face : L"";
    m_title.fontSize = size;
    m_title.bold = bold;
}

void CEvoListButton::SetDescriptionFont(LPCWSTR face, int size, BOOL bold) {
    m_description.fontName = face ? face : L"";
    m_description.fontSize = size;
    m_description.bold = bold;
}

// Affects the title alone. A width or height of 0 makes DrawLine use the whole client area.
void CEvoListButton::SetTextRect(float x, float y, float width, float height) {
    m_title.rect = Gdiplus::RectF(x, y, width, height);
    m_title.alignment = Gdiplus::StringAlignmentNear;
}

void CEvoListButton::SetSelected(BOOL selected) {
    // The check is recorded even for a disabled button, but its state stays kDisabled, so the
    // disabled face is not replaced by a selected one.
    if (m_bCheckTracking) m_bChecked = selected;
    if (m_nState == kDisabled) return;
    m_nState = m_nPrevState = selected ? kSelected : kNormal;
    Invalidate(FALSE);
}

void CEvoListButton::DrawLine(Gdiplus::Graphics& g, const std::wstring& text, const TextStyle& style,
                              const RECT& client) {
    Gdiplus::Font font = ovelui::PixelFont(style.fontName.c_str(), static_cast<Gdiplus::REAL>(style.fontSize),
                                           style.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    const Gdiplus::Color ink = IsWindowEnabled()
                                   ? Gdiplus::Color(255, GetRValue(style.colour), GetGValue(style.colour),
                                                    GetBValue(style.colour))
                                   : Gdiplus::Color(kDisabledInk);
    Gdiplus::SolidBrush brush(ink);
    Gdiplus::StringFormat format;
    if (style.placement == kInRectangle) {
        format.SetAlignment(static_cast<Gdiplus::StringAlignment>(style.alignment));
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        constexpr float kEpsilon = 1.1920929e-07f;
        Gdiplus::RectF box = style.rect;
        // Written as a negated test so that a zero, negative or NaN size also falls back to the
        // client area.
        if (!(box.Width > kEpsilon && box.Height > kEpsilon))
            box = Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(client.right),
                                 static_cast<Gdiplus::REAL>(client.bottom));
        g.DrawString(ovelui::DrawnText(text.c_str(), static_cast<INT>(text.size())).c_str(), -1, &font, box, &format,
                     &brush);
    } else {
        // Text placed by a point treats & as a hotkey mark and underlines the next character; in a
        // rectangle GDI+ keeps its default and draws the & itself.
        format.SetHotkeyPrefix(Gdiplus::HotkeyPrefixShow);
        g.DrawString(ovelui::DrawnText(text.c_str(), static_cast<INT>(text.size())).c_str(), -1, &font, style.point,
                     &format, &brush);
    }
}

void CEvoListButton::DrawButton(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    BackBuffer buffer(dc->m_hDC, client.right, client.bottom);
    if (!buffer.ok()) return;
    // The face goes in first, since the pictures and texts lie on top of it.
    RenderFace(buffer.dc(), client);
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        auto draw = [&](Gdiplus::Image* picture, const Gdiplus::PointF& at) {
            if (picture)
                g.DrawImage(picture, at.X, at.Y, static_cast<Gdiplus::REAL>(picture->GetWidth()),
                            static_cast<Gdiplus::REAL>(picture->GetHeight()));
        };
        // A picture that is not there is skipped by the lambda, and the rest of the button is
        // still drawn.
        draw(m_bChecked ? m_pCheckedImage.get() : m_pUncheckedImage.get(), m_ptCheck);
        draw(m_pIcon.get(), m_ptIcon);
        DrawLine(g, WindowTextOf(m_hWnd), m_title, client);
        DrawLine(g, m_strDescription, m_description, client);
    }
    buffer.Present();
}
