// CEvoListCtrl: data, layout and painting. Input is in list_ctrl_input.cpp.
#include <widgets/list_ctrl.h>

#include <ovelmfc/app.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <algorithm>

using ovelui::BackBuffer;

namespace {

constexpr Gdiplus::ARGB kHeaderInk = 0xFF747474;
constexpr Gdiplus::ARGB kEmptyInk = 0xFF747474;
constexpr Gdiplus::ARGB kCellInk = 0xFF3A3939;
constexpr Gdiplus::ARGB kDisabledCellInk = 0xFFDCDCDC;
// COLORREF has blue in the high byte and red in the low one, unlike the ARGB constants near it:
// 0xFFF5E8 is red 232, green 245, blue 255, a pale blue.
constexpr COLORREF kItemGround = 0xF0F0F0;
constexpr COLORREF kSelectedUpper = 0xFFF5E8, kSelectedLower = 0xFFF3DB;
constexpr COLORREF kDisabledSelected = 0xF0F0F0;
constexpr COLORREF kHoverRow = 0xFFF3DC;
constexpr COLORREF kRow = 0xFFFFFF;
constexpr Gdiplus::ARGB kBarGround = 0xFFF9F9F9, kBarEdge = 0xFFE7E7E7, kBarLine = 0xFFB5B5B5;

// A missing picture counts as 0 pixels, which lets the size sums of the drawing code run without
// null tests.
int Width(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetWidth()) : 0; }
int Height(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetHeight()) : 0; }

// `image` at its own size, placed by the centring offsets of `measure`
// (truncated halves of the size difference).
void DrawCentred(Gdiplus::Graphics& g, Gdiplus::Image* image, Gdiplus::Image* measure, const RECT& cell) {
    if (!image || !measure) return;
    // A cell 30 wide and a measure 17 wide give 6.5, cut to 6. Pictures that take turns in one
    // cell pass the same measure, so their top left corner does not jump when the state changes.
    const int x = cell.left + static_cast<int>((cell.right - cell.left - Width(measure)) * 0.5f);
    const int y = cell.top + static_cast<int>((cell.bottom - cell.top - Height(measure)) * 0.5f);
    ovelui::DrawStretched(g, image, Gdiplus::Rect(x, y, Width(image), Height(image)));
}

Gdiplus::RectF RectF(const RECT& r) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(r.left), static_cast<Gdiplus::REAL>(r.top),
                          static_cast<Gdiplus::REAL>(r.right - r.left), static_cast<Gdiplus::REAL>(r.bottom - r.top));
}

void FillBand(Gdiplus::Graphics& g, int left, int top, int right, int bottom, COLORREF colour) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour))};
    // Whole pixels: the bands of neighbouring rows must not blend.
    const Gdiplus::SmoothingMode smoothing = g.GetSmoothingMode();
    g.SetSmoothingMode(Gdiplus::SmoothingModeNone);
    // Right and bottom are exclusive: bands from 0 to 30 and from 30 to 60 touch without
    // overlapping.
    g.FillRectangle(&brush, left, top, right - left, bottom - top);
    g.SetSmoothingMode(smoothing);
}

}  // namespace

BEGIN_MESSAGE_MAP(CEvoListCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_TIMER()
    ON_WM_KILLFOCUS()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CEvoListCtrl::CEvoListCtrl() {
    m_rcHeader.SetRectEmpty();
    m_rcTrack.SetRectEmpty();
    // An empty thumb tells UpdateScrollRange that there is no position yet and that the thumb has
    // to start at the top of the track.
    m_rcThumb.SetRectEmpty();
    m_rcUp.SetRectEmpty();
    m_rcDown.SetRectEmpty();
    m_pSeparator = LoadPngImage(7284);
    m_pHeaderCheck = LoadPngImage(7285);
    m_pHeaderAllChecked = LoadPngImage(7286);
    m_pRadioOn = LoadPngImage(7194);
    m_pRadioOff = LoadPngImage(7283);
    m_pCheckOff = LoadPngImage(7555);
    m_pCheckOn = LoadPngImage(7556);
    m_pCheckPressed = LoadPngImage(7560);
    m_pCheckHoverOff = LoadPngImage(7559);
    m_pCheckHoverOn = LoadPngImage(7557);
    m_pRowTop = LoadPngImage(7287);
    m_pRowBottom = LoadPngImage(7288);
    m_pLock = LoadPngImage(7289);
    // Ordered from the lowest level to the highest, as DrawItems picks a picture by its step minus
    // 1.
    for (int i = 0; i < 4; ++i) m_pSignal[i] = LoadPngImage(7290 + static_cast<UINT>(i));
    m_pCornerBottomLeft = LoadPngImage(7294);
    m_pCornerBottomRight = LoadPngImage(7295);
    m_pCornerTopLeft = LoadPngImage(7298);
    m_pCornerTopRight = LoadPngImage(7299);
    m_pEdgeVertical = LoadPngImage(7296);
    m_pEdgeHorizontal = LoadPngImage(7297);
    m_pHeaderLeft = LoadPngImage(7301);
    m_pHeaderMiddle = LoadPngImage(7300);
    m_pHeaderRight = LoadPngImage(7302);
    // The page area's scroll bar pictures: normal, pressed, hover.
    const UINT thumb[3][3] = {{7132, 7122, 7119}, {7134, 7124, 7121}, {7133, 7123, 7120}};
    const UINT up[3] = {7136, 7138, 7137}, down[3] = {7129, 7131, 7130};
    // The first index is the state, the second the piece: start, middle, end. DrawScrollBar gets
    // the index by subtracting 1 from a state of 1 to 3, so the order here has to match those
    // states.
    for (int s = 0; s < 3; ++s) {
        for (int piece = 0; piece < 3; ++piece) m_pThumb[s][piece] = LoadPngImage(thumb[s][piece]);
        m_pUp[s] = LoadPngImage(up[s]);
        m_pDown[s] = LoadPngImage(down[s]);
    }
    m_pGrip = LoadPngImage(7125);
}

CEvoListCtrl::~CEvoListCtrl() {
    if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
}

// ---------------------------------------------------------------- data

void CEvoListCtrl::InsertColumn(int type, int width, const std::wstring& title) {
    m_columns.push_back({type, title, width, 0});
}

// The row gets one cell for each column present now, and columns inserted later do not widen it.
// That is why other methods check a column against the row's own cell count as well.
int CEvoListCtrl::InsertItem() {
    auto item = std::make_unique<Item>();
    item->cells.resize(m_columns.size());
    m_items.push_back(std::move(item));
    UpdateScrollRange();
    return GetItemCount() - 1;
}

// Takes the column before the row. The cell is stored without a repaint, so the screen keeps the
// old content until something invalidates the list.
BOOL CEvoListCtrl::SetItem(int column, int row, const Cell& cell) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    std::vector<Cell>& cells = m_items[static_cast<size_t>(row)]->cells;
    if (column < 0 || column >= static_cast<int>(cells.size())) return FALSE;
    cells[static_cast<size_t>(column)] = cell;
    return TRUE;
}

// Returns a copy. An index out of range gives a default cell, which looks the same as a blank one.
CEvoListCtrl::Cell CEvoListCtrl::GetItem(int column, int row) const {
    if (row < 0 || row >= GetItemCount()) return {};
    const std::vector<Cell>& cells = m_items[static_cast<size_t>(row)]->cells;
    if (column < 0 || column >= static_cast<int>(cells.size())) return {};
    return cells[static_cast<size_t>(column)];
}

// The columns stay. Scroll position, selection, pressed and hover cells and a thumb drag refer to
// the old rows and are reset with them; a leftover hover row would colour a new row at the same
// index.
void CEvoListCtrl::DeleteAllItems() {
    m_items.clear();
    m_nScrollOffset = m_nMaxScrollOffset = 0;
    m_nSelectedRow = -1;
    m_pressed = m_hover = CellRef{};
    m_bThumbDragging = FALSE;
    m_nDragAnchor = 0;
    if (m_hWnd) Invalidate(FALSE);
}

// Rows too short for the column are passed over, and the call still returns TRUE. Lock cells use
// the check value too, but their columns are refused here.
BOOL CEvoListCtrl::SetColumnCheck(int column, int value) {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return FALSE;
    const int type = m_columns[static_cast<size_t>(column)].type;
    if (type != kRadio && type != kCheckBox) return FALSE;
    for (auto& item : m_items)
        if (column < static_cast<int>(item->cells.size())) item->cells[static_cast<size_t>(column)].check = value;
    if (m_hWnd) Invalidate(FALSE);
    return TRUE;
}

// One unchecked or absent cell is enough for FALSE. An empty list has no such cell, so its check
// columns count as fully checked.
BOOL CEvoListCtrl::IsColumnAllChecked(int column) const {
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return FALSE;
    const int type = m_columns[static_cast<size_t>(column)].type;
    if (type != kRadio && type != kCheckBox) return FALSE;
    for (const auto& item : m_items)
        if (column >= static_cast<int>(item->cells.size()) || !item->cells[static_cast<size_t>(column)].check)
            return FALSE;
    return TRUE;
}

// Works on a list without columns and rows and returns FALSE otherwise. The items are cloned, so a
// later change in one list does not reach the other.
BOOL CEvoListCtrl::CopyFrom(const CEvoListCtrl& other) {
    if (!m_columns.empty() || !m_items.empty()) return FALSE;
    m_columns = other.m_columns;
    for (const auto& item : other.m_items) m_items.push_back(std::make_unique<Item>(*item));
    return TRUE;
}

// ---------------------------------------------------------------- layout

int CEvoListCtrl::VisibleHeight() const {
    // The height left for rows: a client of 200 with a header of 30 gives 170.
    CRect client;
    GetClientRect(&client);
    return client.Height() - m_nHeaderHeight;
}

CRect CEvoListCtrl::ItemArea() const {
    CRect area;
    GetClientRect(&area);
    area.top += m_nHeaderHeight;
    if (BarShown()) area.right -= m_nScrollBarWidth;
    return area;
}

void CEvoListCtrl::LayOut() {
    CRect c;
    GetClientRect(&c);
    // With a client of 300 by 200, a header of 30 and a bar of 10, the bar starts at x 290: up
    // button from y 30 to 40, track from 40 to 190, down button from 190 to 200. The thumb is left
    // to UpdateScrollRange.
    const int h = m_nHeaderHeight, bar = c.right - m_nScrollBarWidth;
    m_rcHeader.SetRect(c.left, c.top, c.right, h);
    m_rcUp.SetRect(bar, c.top + h, c.right, c.top + h + m_nScrollBarWidth);
    m_rcTrack.SetRect(bar, c.top + h + m_nScrollBarWidth, c.right, c.bottom - m_nScrollBarWidth);
    m_rcDown.SetRect(bar, c.bottom - m_nScrollBarWidth, c.right, c.bottom);
}

int CEvoListCtrl::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    LayOut();
    // Created hidden, as WS_VISIBLE is not set; the destructor destroys the window if it still
    // exists.
    m_toolTip.CreateEx(WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, AfxRegisterWndClass(0), L"", WS_POPUP,
                       CRect(10, 10, 10, 10), this, 0);
    return 0;
}

void CEvoListCtrl::OnSize(UINT, int, int) {
    Default();
    // The order counts: UpdateScrollRange takes the thumb length from m_rcTrack, which LayOut has
    // just set.
    LayOut();
    UpdateScrollRange();
}

void CEvoListCtrl::StretchLastColumn() {
    if (m_columns.empty() || !m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    int sum = 0;
    // Adds up the columns before the last. Widths of 100 and 60 in a client of 300 with a bar of
    // 10 leave 290 - 160 = 130 for the last one, whether it was wider or narrower before. If
    // nothing is left, it keeps its width.
    for (size_t i = 0; i + 1 < m_columns.size(); ++i) sum += m_columns[i].width;
    const int available = client.Width() - (BarShown() ? m_nScrollBarWidth : 0);
    if (sum < available) m_columns.back().width = available - sum;
}

void CEvoListCtrl::UpdateScrollRange() {
    // Rows may be added before the window exists; without a client size there is nothing to
    // measure, and OnSize works out the range later.
    if (!m_hWnd) return;
    const int total = TotalHeight(), visible = VisibleHeight();
    if (total > visible) {
        // The thumb takes the share of the track that the visible rows take of the whole. With 150
        // visible of 600 and a track of 200 it is 50 long, and the largest offset is 450.
        // kMinThumb is the lower limit for long lists.
        const float length = std::max(kMinThumb, static_cast<float>(visible) / static_cast<float>(total) *
                                                     static_cast<float>(m_rcTrack.Height()));
        // A thumb that already has a place keeps its top and changes its length, so adding a row
        // to a scrolled list does not throw it back to the start.
        if (m_rcThumb.IsRectEmpty())
            m_rcThumb.SetRect(m_rcTrack.left, m_rcTrack.top, m_rcTrack.right,
                              m_rcTrack.top + static_cast<int>(length));
        else
            m_rcThumb.bottom = m_rcThumb.top + static_cast<int>(length);
        m_nMaxScrollOffset = total - visible;
    } else {
        m_rcThumb.SetRectEmpty();
        m_nMaxScrollOffset = 0;
    }
    // Follows the range update; the last column gives up the width of the scroll bar while that is
    // shown.
    StretchLastColumn();
    Invalidate(FALSE);
}

// ---------------------------------------------------------------- painting

void CEvoListCtrl::OnPaint() {
    // Header and rows use separate back buffers and cover separate parts of the client, since
    // DrawItems copies its part to just below the header.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    DrawHeader(dc);
    DrawItems(dc, TRUE);
    ::EndPaint(m_hWnd, &ps);
}

void CEvoListCtrl::DrawHeader(HDC dc) {
    // A height of 0 stands for a list without a header.
    if (m_nHeaderHeight == 0) return;
    const int width = m_rcHeader.Width(), height = m_rcHeader.Height();
    BackBuffer buffer(dc, width, height);
    if (!buffer.ok()) return;
    buffer.Fill(CRect(0, 0, width, height), RGB(255, 255, 255));
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::Font font = ovelui::PixelFont(m_strFontName.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                               m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
        Gdiplus::SolidBrush brush{Gdiplus::Color(kHeaderInk)};
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentCenter);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
        DrawThreePartImage(g, m_pHeaderLeft.get(), m_pHeaderMiddle.get(), m_pHeaderRight.get(), 0, 0, width);
        // A disabled list shows the bare header background, without titles, check pictures and
        // separators, and headerCheck keeps its last value.
        if (IsWindowEnabled()) {
            int x = 0;
            for (size_t i = 0; i < m_columns.size(); ++i) {
                Column& column = m_columns[i];
                const RECT cell = {x, 0, x + column.width, m_nHeaderHeight};
                if (column.type == kCheckBox) {
                    // Painting refreshes headerCheck from the rows, so checks changed through
                    // SetItem reach the header at the next repaint.
                    column.headerCheck = IsColumnAllChecked(static_cast<int>(i));
                    Gdiplus::Image* picture = column.headerCheck ? m_pHeaderAllChecked.get() : m_pHeaderCheck.get();
                    DrawCentred(g, picture, picture, cell);
                } else {
                    g.DrawString(ovelui::DrawnText(column.title.c_str(), static_cast<INT>(column.title.size())).c_str(),
                                 -1, &font, RectF(cell), &format, &brush);
                }
                // The separator covers the first pixels of the next column; the last column has
                // none after it.
                if (Gdiplus::Image* separator = i + 1 < m_columns.size() ? m_pSeparator.get() : nullptr)
                    ovelui::DrawStretched(g, separator,
                                          Gdiplus::Rect(cell.right, 0, Width(separator), m_nHeaderHeight));
                x += column.width;
            }
        }
    }
    buffer.Present();
}

// Paints in content coordinates, where row 0 starts at 0 whatever the scroll position. The BitBlt
// at the end copies the part that begins at m_nScrollOffset to just below the header. Scroll bar
// and frame stand still on screen, so they are drawn moved down by the offset to cancel that
// shift.
void CEvoListCtrl::DrawItems(HDC dc, BOOL rowLines) {
    CRect client;
    GetClientRect(&client);
    const int width = client.Width(), visible = VisibleHeight();
    // At least the client height, so a short list has ground below its last row. The bitmap grows
    // with the rows: 100 rows of 30 make it 3000 high.
    const int height = std::max(client.Height(), TotalHeight());
    BackBuffer buffer(dc, width, height);
    if (!buffer.ok()) return;
    buffer.Fill(CRect(0, 0, width, height), kItemGround);
    const bool enabled = IsWindowEnabled() != FALSE;
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        if (m_items.empty()) {
            Gdiplus::Font font = ovelui::PixelFont(L"Segoe UI", 13.0f, Gdiplus::FontStyleRegular);
            Gdiplus::SolidBrush brush{Gdiplus::Color(kEmptyInk)};
            Gdiplus::StringFormat format;
            format.SetAlignment(Gdiplus::StringAlignmentCenter);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            g.DrawString(ovelui::DrawnText(m_strEmptyText.c_str(), static_cast<INT>(m_strEmptyText.size())).c_str(), -1,
                         &font, RectF(CRect(0, 0, width, visible)), &format, &brush);
        } else {
            Gdiplus::Font font = ovelui::PixelFont(m_strFontName.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                                   m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
            Gdiplus::SolidBrush brush{Gdiplus::Color(enabled ? kCellInk : kDisabledCellInk)};
            Gdiplus::StringFormat format;
            format.SetAlignment(Gdiplus::StringAlignmentNear);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
            format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
            // The row lines stop at the scroll bar, while the bands run on beneath it and are
            // covered later.
            const int line_width = width - (BarShown() ? m_nScrollBarWidth : 0);
            for (int row = 0; row < GetItemCount(); ++row) {
                const int top = row * m_nRowHeight, bottom = top + m_nRowHeight;
                // Skips rows outside the copied part, with one row to spare at the lower end. With
                // rows of 30, an offset of 45 and 90 visible, row 0 ends at 30 and is skipped,
                // rows 1 to 5 are drawn, and row 6 starts at 180, past the limit of 165.
                if (bottom <= m_nScrollOffset || top >= m_nScrollOffset + visible + m_nRowHeight) continue;
                // Tested before hover, so the selected row keeps its own colours under the
                // pointer.
                if (row == m_nSelectedRow) {
                    if (enabled) {
                        // With a row height of 25 the upper band gets 12 pixels and the lower one
                        // the remaining 13, so an odd height leaves no gap.
                        FillBand(g, 0, top, width, top + m_nRowHeight / 2, kSelectedUpper);
                        FillBand(g, 0, top + m_nRowHeight / 2, width, bottom, kSelectedLower);
                    } else {
                        FillBand(g, 0, top, width, bottom, kDisabledSelected);
                    }
                } else if (row == m_hover.row) {
                    FillBand(g, 0, top, width, bottom, enabled ? kHoverRow : kRow);
                } else {
                    FillBand(g, 0, top, width, bottom, kRow);
                }
                const std::vector<Cell>& cells = m_items[static_cast<size_t>(row)]->cells;
                int x = 0;
                for (size_t c = 0; c < m_columns.size() && c < cells.size(); ++c) {
                    const Cell& cell = cells[c];
                    const RECT box = {x, top, x + m_columns[c].width, bottom};
                    const CellRef here{static_cast<int>(c), row};
                    switch (m_columns[c].type) {
                    case kText:
                        g.DrawString(ovelui::DrawnText(cell.text.c_str(), static_cast<INT>(cell.text.size())).c_str(),
                                     -1, &font, RectF(box), &format, &brush);
                        break;
                    case kRadio:
                        // In a disabled list a radio cell shows the off picture whatever its check
                        // says.
                        DrawCentred(g, enabled && cell.check ? m_pRadioOn.get() : m_pRadioOff.get(), m_pRadioOn.get(),
                                    box);
                        break;
                    case kCheckBox: {
                        Gdiplus::Image* picture = cell.check ? m_pCheckOn.get() : m_pCheckOff.get();
                        // Pressed goes before hover, because a cell that is held down can be the
                        // hovered one as well.
                        if (here == m_pressed)
                            picture = m_pCheckPressed.get();
                        else if (here == m_hover)
                            picture = cell.check ? m_pCheckHoverOn.get() : m_pCheckHoverOff.get();
                        DrawCentred(g, picture, m_pCheckOff.get(), box);
                        break;
                    }
                    case kLock:
                        if (cell.check) DrawCentred(g, m_pLock.get(), m_pLock.get(), box);
                        break;
                    case kSignal: {
                        // A level of 60 gives step 3 and picture index 2; levels below 25, 0
                        // included, give step 1. The picture for the highest step sets the
                        // position, so the four share one corner.
                        const int step = cell.level >= 75 ? 4 : cell.level >= 50 ? 3 : cell.level >= 25 ? 2 : 1;
                        DrawCentred(g, m_pSignal[step - 1].get(), m_pSignal[3].get(), box);
                        break;
                    }
                    case kPicture:
                        if (Gdiplus::Image* picture = cell.picture.get()) {
                            // Stops at 0, so a picture larger than its cell starts at the cell's
                            // corner instead of reaching into the column before it.
                            const int px =
                                std::max(0, static_cast<int>((box.right - box.left - Width(picture)) * 0.5f));
                            const int py = std::max(0, static_cast<int>((m_nRowHeight - Height(picture)) * 0.5f));
                            ovelui::DrawStretched(
                                g, picture, Gdiplus::Rect(box.left + px, top + py, Width(picture), Height(picture)));
                        }
                        break;
                    default:
                        break;
                    }
                    x += m_columns[c].width;
                }
                // Drawn after the cells, so the lines lie over the band and anything the cells put
                // at the row's edges.
                if (rowLines) {
                    ovelui::DrawStretched(g, m_pRowTop.get(), Gdiplus::Rect(0, top, line_width, 1));
                    if (Gdiplus::Image* line = m_pRowBottom.get())
                        ovelui::DrawStretched(g, line,
                                              Gdiplus::Rect(0, bottom - Height(line), line_width, Height(line)));
                }
            }
            // Comes after the rows, because their bands fill the whole width and would cover the
            // bar.
            DrawScrollBar(g);
        }
        // Last, so that the border lies over rows and bar. The offset passed as top becomes the
        // first visible line after the copy.
        if (m_bFrame) DrawFrame(g, m_nScrollOffset, width, visible);
    }
    ::BitBlt(dc, 0, m_nHeaderHeight, width, visible, buffer.dc(), 0, m_nScrollOffset, SRCCOPY);
}

void CEvoListCtrl::DrawScrollBar(Gdiplus::Graphics& g) {
    if (!BarShown()) return;
    CRect client;
    GetClientRect(&client);
    // Client rectangles in content coordinates.
    const int shift = m_nScrollOffset - m_nHeaderHeight;
    // Local copies are moved, so the members stay in client coordinates. With a header of 30 and
    // an offset of 45 the shift is 15: an up button at client y 30 is drawn at 45, and the copy to
    // the screen puts it back at 30.
    CRect thumb = m_rcThumb, up = m_rcUp, down = m_rcDown;
    thumb.OffsetRect(0, shift);
    up.OffsetRect(0, shift);
    down.OffsetRect(0, shift);
    const int left = client.right - m_nScrollBarWidth;

    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::SolidBrush ground{Gdiplus::Color(kBarGround)};
    g.FillRectangle(&ground, left, m_nScrollOffset, m_nScrollBarWidth, VisibleHeight());
    Gdiplus::SolidBrush edge{Gdiplus::Color(kBarEdge)};
    g.FillRectangle(&edge, left, m_nScrollOffset, 1, VisibleHeight());

    // Values outside 1 to 3 are pulled in, so a state of 0 draws as normal and the index stays
    // within the arrays.
    const int s = std::clamp(m_nThumbState, 1, 3) - 1;
    // The pieces of the normal state decide for the three states: if they are found, the thumb is
    // built from pictures, otherwise it is a thick line. A piece that is absent in another state
    // is left out.
    if (m_pThumb[0][0].Found() && m_pThumb[0][1].Found() && m_pThumb[0][2].Found()) {
        Gdiplus::Image* start = m_pThumb[s][0].get();
        Gdiplus::Image* middle = m_pThumb[s][1].get();
        Gdiplus::Image* end = m_pThumb[s][2].get();
        auto x = [&](Gdiplus::Image* i) { return left + (m_nScrollBarWidth - Width(i)) / 2; };
        if (start) ovelui::DrawStretched(g, start, Gdiplus::Rect(x(start), thumb.top, Width(start), Height(start)));
        // Stretched over what the end pieces leave: a thumb of 50 with ends of 4 each has a middle
        // of 42.
        if (middle)
            ovelui::DrawStretched(g, middle,
                                  Gdiplus::Rect(x(middle), thumb.top + Height(start), Width(middle),
                                                thumb.Height() - Height(start) - Height(end)));
        if (end)
            ovelui::DrawStretched(g, end, Gdiplus::Rect(x(end), thumb.bottom - Height(end), Width(end), Height(end)));
        if (Gdiplus::Image* grip = m_pGrip.get())
            ovelui::DrawStretched(g, grip,
                                  Gdiplus::Rect(x(grip), thumb.top + (thumb.Height() - Height(grip)) / 2, Width(grip),
                                                Height(grip)));
    } else {
        // The pen is as wide as the bar, and round caps reach half that width past the ends of the
        // line, so the line itself is drawn 9 pixels short at both ends.
        Gdiplus::Pen pen(Gdiplus::Color(kBarLine), static_cast<Gdiplus::REAL>(m_nScrollBarWidth));
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        const float centre = static_cast<float>(left) + static_cast<float>(m_nScrollBarWidth) / 2.0f;
        g.DrawLine(&pen, centre, static_cast<float>(thumb.top + 9), centre, static_cast<float>(thumb.bottom - 9));
    }
    auto arrow = [&](Gdiplus::Image* picture, const CRect& box) {
        if (picture)
            ovelui::DrawStretched(
                g, picture,
                Gdiplus::Rect(box.left + (box.Width() - Width(picture)) / 2,
                              box.top + (box.Height() - Height(picture)) / 2, Width(picture), Height(picture)));
    };
    arrow(m_pUp[std::clamp(m_nUpState, 1, 3) - 1].get(), up);
    arrow(m_pDown[std::clamp(m_nDownState, 1, 3) - 1].get(), down);
}

void CEvoListCtrl::DrawFrame(Gdiplus::Graphics& g, int top, int width, int height) {
    // Set here as well, because DrawScrollBar returns before its own settings when no bar is
    // shown.
    g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    auto draw = [&](Gdiplus::Image* picture, int x, int y, int w, int h) {
        if (picture) ovelui::DrawStretched(g, picture, Gdiplus::Rect(x, y, w, h));
    };
    Gdiplus::Image* tl = m_pCornerTopLeft.get();
    Gdiplus::Image* tr = m_pCornerTopRight.get();
    Gdiplus::Image* bl = m_pCornerBottomLeft.get();
    Gdiplus::Image* br = m_pCornerBottomRight.get();
    Gdiplus::Image* vertical = m_pEdgeVertical.get();
    Gdiplus::Image* horizontal = m_pEdgeHorizontal.get();
    const int bottom = top + height;
    // Without the rounded top there is no line along the upper edge, and the sides begin at top
    // itself, where the row area starts.
    int edge_top = top;
    if (m_bRoundedTop) {
        draw(tl, 0, top, Width(tl), Height(tl));
        draw(tr, width - Width(tr), top, Width(tr), Height(tr));
        draw(horizontal, Width(tl), top, width - Width(tl) - Width(tr), Height(horizontal));
        edge_top = top + Height(tl);
    }
    // With top 45, height 200 and corners 4 high, the bottom is 245 and the sides run from 49 to
    // 241, so they do not draw over the corners. An absent corner counts as 0 and the sides run
    // through.
    const int edge_bottom = bottom - Height(bl);
    draw(vertical, 0, edge_top, Width(vertical), edge_bottom - edge_top);
    draw(vertical, width - Width(vertical), edge_top, Width(vertical), edge_bottom - edge_top);
    draw(bl, 0, bottom - Height(bl), Width(bl), Height(bl));
    draw(br, width - Width(br), bottom - Height(br), Width(br), Height(br));
    // Fills the gap between the lower corners: a width of 300 with corners of 4 leaves 292.
    draw(horizontal, Width(bl), bottom - Height(horizontal), width - Width(bl) - Width(br), Height(horizontal));
}
