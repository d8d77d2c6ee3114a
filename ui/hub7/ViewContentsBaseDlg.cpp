/*
 * Keeps a page's section list and scroll position and supplies the painting that pages share.
 * Sizing sets the scroll limits; bar messages, the wheel and dragging then all go through
 * ScrollTo, which clamps the position and shifts the window. The contents size must be set before
 * a size message arrives, since the limits come from it. Painting runs through CreateBackBuffer,
 * which has the derived page draw in content coordinates and copies out the part at the current
 * scroll position.
 */
#include "ViewContentsBaseDlg.h"

#include "pages/page_text.h"

#include <widgets/kit.h>
#include <widgets/scroll_bar.h>
#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/stretch.h>

#include <algorithm>
#include <cstdlib>

namespace {

using pagetext::PageFontFamily;

// GDI+ returns unsigned sizes. The cast keeps later subtractions signed, so a page shorter than an
// image gives a negative height instead of a huge one.
INT Width(Gdiplus::Image* image) { return static_cast<INT>(image->GetWidth()); }
INT Height(Gdiplus::Image* image) { return static_cast<INT>(image->GetHeight()); }

}  // namespace

BEGIN_MESSAGE_MAP(CViewContents_BaseDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(widgets::kScrollBarMoved, &CViewContents_BaseDlg::OnScrollNotify)
    ON_WM_MOUSEWHEEL()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CViewContents_BaseDlg::CViewContents_BaseDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    // Slots are filled by index, so kSkinIds must keep the order of the Skin enum.
    for (int i = 0; i < kSkinCount; ++i) m_pSkin[i] = LoadPngImage(kSkinIds[i]);
}

CViewContents_BaseDlg::~CViewContents_BaseDlg() = default;

// Sections stack downwards in the order they are added. With a first section 100 high at y 39, the
// second lands at 39 + 100 + 2 = 141. The y is fixed here, so changing a stored height later does
// not move the sections below.
void CViewContents_BaseDlg::AddSection(int id, int height) {
    int y = kFirstSectionY;
    for (const SectionEntry& s : m_Sections) y += s.height + kSectionGap;
    m_Sections.push_back({id, height, y});
}

// Finds the first section with this id; a duplicate added later is never returned. When nothing
// matches, entry is left untouched, so check the result before using it.
bool CViewContents_BaseDlg::GetSectionOffset(int id, SectionEntry& entry) const {
    for (const SectionEntry& s : m_Sections)
        if (s.id == id) {
            entry = s;
            return true;
        }
    return false;
}

int CViewContents_BaseDlg::DescriptionFontSizeFor(LANGID language) noexcept {
    return widgets::IsCompactFontLanguage(language) ? 11 : 12;
}

BOOL CViewContents_BaseDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_nDescriptionFontSize = DescriptionFontSizeFor(::GetUserDefaultUILanguage());
    return TRUE;
}

void CViewContents_BaseDlg::CreateSections() {
    for (const SectionEntry& s : m_Sections) CreateSection(s);
}

// Moves one axis to an absolute position, limited to 0 and that axis's maximum. The scroll bar
// itself is not updated, so callers that did not start from the bar set it afterwards from the
// member, which holds the position really reached.
void CViewContents_BaseDlg::ScrollTo(int bar, int position) {
    if (bar == kVerticalBar) {
        const int clamped = std::clamp(position, 0, m_nMaxVPos);
        // With a maximum of 300 and the page at 100, a request for 101 is dropped and one for 102
        // is taken. The exception for the ends lets 299 reach 300, and pulls in a position left
        // one pixel beyond a reduced limit.
        const int delta = clamped - m_nVPos;
        // Jitter of a pixel is ignored except at the ends.
        if (clamped != 0 && clamped != m_nMaxVPos && std::abs(delta) < 2) return;
        m_nVPos += delta;
        // The contents move against the scroll position, hence the minus sign. Before the window
        // exists only the position is stored.
        if (delta != 0 && m_hWnd) ScrollWindow(0, -delta);
    } else if (bar == kHorizontalBar) {
        const int clamped = std::clamp(position, 0, m_nMaxHPos);
        const int delta = clamped - m_nHPos;
        m_nHPos += delta;
        if (delta != 0 && m_hWnd) ScrollWindow(-delta, 0);
    }
}

void CViewContents_BaseDlg::OnSize(UINT, int cx, int cy) {
    Default();
    // Limits come first because ScrollTo clamps against them. Contents of 900 in a window grown
    // from 500 to 600 lower the maximum from 400 to 300, and a page at 400 is brought back to 300.
    m_nMaxVPos = std::max(0, m_nVContentsSize - cy);
    m_nMaxHPos = std::max(0, m_nHContentsSize - cx);
    ScrollTo(kVerticalBar, m_nVPos);
    if (m_pVScrollBar) m_pVScrollBar->SetScrollPos(m_nVPos);
    ScrollTo(kHorizontalBar, m_nHPos);
    if (m_pHScrollBar) m_pHScrollBar->SetScrollPos(m_nHPos);
}

LRESULT CViewContents_BaseDlg::OnScrollNotify(WPARAM wParam, LPARAM lParam) {
    ScrollTo(lParam ? kVerticalBar : kHorizontalBar, static_cast<int>(wParam));
    return 0;
}

// Only the sign of the delta counts: each message moves kWheelStep pixels, however large the
// delta. Without a vertical bar the wheel does not scroll.
BOOL CViewContents_BaseDlg::OnMouseWheel(UINT, short delta, CPoint) {
    if (IsWindowEnabled() && IsWindowVisible() && m_pVScrollBar) {
        ScrollTo(kVerticalBar, delta < 0 ? m_nVPos + kWheelStep : m_nVPos - kWheelStep);
        m_pVScrollBar->SetScrollPos(m_nVPos);
    }
    return static_cast<BOOL>(Default());
}

// Records where the press and the page were; DragTo measures from these, not from the previous
// move.
void CViewContents_BaseDlg::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    m_bDragging = TRUE;
    m_nDragVPos = m_nVPos;
    m_nDragHPos = m_nHPos;
    m_nDragX = point.x;
    m_nDragY = point.y;
    Default();
}

// The contents follow the pointer: pressed at y 200 with the page at 100, a move to y 170 asks for
// 130. As the target is absolute, a one-pixel step that ScrollTo ignores is not lost but included
// in the next move.
void CViewContents_BaseDlg::DragTo(CPoint point) {
    ScrollTo(kVerticalBar, m_nDragVPos + (m_nDragY - point.y));
    if (m_pVScrollBar) m_pVScrollBar->SetScrollPos(m_nVPos);
    ScrollTo(kHorizontalBar, m_nDragHPos - (point.x - m_nDragX));
    if (m_pHScrollBar) m_pHScrollBar->SetScrollPos(m_nHPos);
}

void CViewContents_BaseDlg::OnMouseMove(UINT, CPoint point) {
    if (m_bDragging) {
        // Capture keeps the moves and the button release coming when the pointer leaves the page.
        SetCapture();
        DragTo(point);
    }
    Default();
}

void CViewContents_BaseDlg::OnLButtonUp(UINT, CPoint point) {
    if (m_bDragging) {
        DragTo(point);
        m_bDragging = FALSE;
        ::ReleaseCapture();
    }
    Default();
}

// Draws nothing, but the area must be marked valid or Windows would keep sending WM_PAINT.
void CViewContents_BaseDlg::OnPaint() { ::ValidateRect(m_hWnd, nullptr); }

void CViewContents_BaseDlg::CreateBackBuffer(CDC* dc) {
    RECT client;
    GetClientRect(&client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    // At least as large as the window, so the copy below stays inside the bitmap for a clamped
    // position, even when the contents are smaller.
    const int width = std::max(m_nHContentsSize, cw);
    const int height = std::max(m_nVContentsSize, ch);
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) return;
    CBitmap bitmap;
    if (!bitmap.Attach(ovelui::CreateOffscreenBitmap(dc->m_hDC, width, height))) return;
    CBitmap* old = memory.SelectObject(&bitmap);
    DrawSectionBackground(&memory, width, height);
    dc->BitBlt(0, 0, cw, ch, &memory, m_nHPos, m_nVPos, SRCCOPY);
    // The bitmap is destroyed before the memory DC, as locals go in reverse order, and GDI cannot
    // delete a bitmap still selected into a DC.
    memory.SelectObject(old);
}

void CViewContents_BaseDlg::DrawPageTitle(CDC* dc, CString title, int left, int top, int right, int bottom) {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    const INT width = right - left;
    const INT height = bottom - top;
    Gdiplus::Image* upper = m_pSkin[kBackgroundUpper].get();
    Gdiplus::Image* edge = m_pSkin[kEdgeUpper].get();
    // The fallback height keeps the lower part starting at a defined place when the upper image is
    // missing.
    const INT upperHeight = upper ? Height(upper) : 462;
    const INT edgeHeight = edge ? Height(edge) : 462;
    if (upper) ovelui::DrawStretched(g, upper, Gdiplus::Rect(left, top, width, upperHeight));
    // Below a short page these are empty and drawn not at all.
    ovelui::DrawStretched(g, m_pSkin[kBackgroundLower].get(),
                          Gdiplus::Rect(left, top + upperHeight, width, height - upperHeight));
    if (edge) ovelui::DrawStretched(g, edge, Gdiplus::Rect(left, top, Width(edge), edgeHeight));
    if (Gdiplus::Image* lower = m_pSkin[kEdgeLower].get())
        ovelui::DrawStretched(g, lower, Gdiplus::Rect(left, top + edgeHeight, Width(lower), height - edgeHeight));

    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    const auto family = PageFontFamily();
    Gdiplus::GraphicsPath path;
    const Gdiplus::Rect layout(left + 9, top + 7, width - 50, 30);
    path.AddString(ovelui::DrawnText(title.GetString(), title.GetLength()).c_str(), -1, family.get(),
                   Gdiplus::FontStyleBold, 16, layout, &format);
    // Three translucent strokes of growing width overlap most near the letters and fade outwards,
    // giving a soft edge. The white fill must come last, to cover the half of each stroke that
    // falls inside the letters.
    for (int w = 1; w <= 3; ++w) {
        Gdiplus::Pen pen(Gdiplus::Color(0x20505050), static_cast<Gdiplus::REAL>(w));
        pen.SetLineJoin(Gdiplus::LineJoinRound);
        g.DrawPath(&pen, &path);
    }
    Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
    g.FillPath(&white, &path);
}

void CViewContents_BaseDlg::DrawPageText(CDC* dc, Gdiplus::Image* icon, CString title, CString description,
                                         int left, int top, int right, int bottom) {
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::Image* corner = m_pSkin[kFrameTopLeft].get();
    const INT w = right - left;
    const ovelui::NinePartFrame frame{
        m_pSkin[kFrameTopLeft].get(),    m_pSkin[kFrameTop].get(),    m_pSkin[kFrameTopRight].get(),
        m_pSkin[kFrameLeft].get(),       m_pSkin[kFrameCentre].get(), m_pSkin[kFrameRight].get(),
        m_pSkin[kFrameBottomLeft].get(), m_pSkin[kFrameBottom].get(), m_pSkin[kFrameBottomRight].get()};
    ovelui::DrawNinePartFrame(g, frame, Gdiplus::Rect(left, top, w, bottom - top),
                              corner ? Gdiplus::Size(Width(corner), Height(corner)) : Gdiplus::Size(15, 15));

    const INT separatorY = top + 42;
    Gdiplus::Image* sepLeft = m_pSkin[kSeparatorLeft].get();
    Gdiplus::Image* sepMiddle = m_pSkin[kSeparatorMiddle].get();
    Gdiplus::Image* sepRight = m_pSkin[kSeparatorRight].get();
    // The left end's width is reserved on both sides, so the two end images should be equally
    // wide. With w 500 and ends of 4, the middle spans 492.
    const INT endWidth = sepLeft ? Width(sepLeft) : 0;
    if (sepLeft) ovelui::DrawStretched(g, sepLeft, Gdiplus::Rect(left, separatorY, endWidth, Height(sepLeft)));
    if (sepMiddle)
        ovelui::DrawStretched(g, sepMiddle,
                              Gdiplus::Rect(left + endWidth, separatorY, w - 2 * endWidth, Height(sepMiddle)));
    if (sepRight)
        ovelui::DrawStretched(g, sepRight,
                              Gdiplus::Rect(right - Width(sepRight), separatorY, Width(sepRight), Height(sepRight)));

    if (icon) ovelui::DrawStretched(g, icon, Gdiplus::Rect(left + 18, top + 13, 38, 24));

    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    const auto family = PageFontFamily();
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    Gdiplus::Font titleFont(family.get(), 14, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush titleInk{Gdiplus::Color{kTitleArgb}};
    const Gdiplus::RectF titleRect(static_cast<Gdiplus::REAL>(left + 63), static_cast<Gdiplus::REAL>(top + 15),
                                   static_cast<Gdiplus::REAL>(w - 61), 27);
    g.DrawString(ovelui::DrawnText(title.GetString(), title.GetLength()).c_str(), -1, &titleFont, titleRect, &format,
                 &titleInk);

    Gdiplus::Font textFont(family.get(), static_cast<Gdiplus::REAL>(m_nDescriptionFontSize),
                           Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush textInk{Gdiplus::Color{kDescriptionArgb}};
    // Leaves 20 pixels free on each side: w 500 gives 460, or 370 when the description is
    // narrowed.
    const INT textWidth = w - 40 - (m_bNarrowDescription ? 90 : 0);
    const Gdiplus::RectF textRect(static_cast<Gdiplus::REAL>(left + 20), static_cast<Gdiplus::REAL>(top + 47),
                                  static_cast<Gdiplus::REAL>(textWidth), 70);
    g.DrawString(ovelui::DrawnText(description.GetString(), description.GetLength()).c_str(), -1, &textFont, textRect,
                 &format, &textInk);
}
