/*
 * Implements a scrolling table, the tooltip that shows its cut-off cell texts, and a combo box
 * whose drop list is that same table in a popup window. In the table, Layout derives the header,
 * track and thumb rectangles from the client area, and m_nScrollOffset ties input to painting:
 * handlers change it and the body is copied to the window from that offset. The table reports
 * clicks by message to its listener, either its parent or the owning combo. The combo copies its
 * rows into a new list on opening, takes the chosen row back from it, and destroys the list later
 * through a posted message.
 */
#include <kit8/lists.h>

#include <kit8/module_look.h>

#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>

#include <algorithm>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>
#include "mouse.h"

namespace kit8 {

using ovelui::BackBuffer;

namespace {

// Moves the closed drop lists of a combo box to their end.
constexpr UINT kRetireDropLists = WM_APP + 0x4A0;

ImagePtr FromFile(const wchar_t* name) { return LoadImageFile((std::wstring(L"OldResource\\") + name).c_str()); }

// A missing picture counts as 0 wide, which lets the layout sums below work without a test for
// each picture.
int Width(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetWidth()) : 0; }
int Height(Gdiplus::Image* image) { return image ? static_cast<int>(image->GetHeight()) : 0; }

// At natural size, centred in the box; offsets never below 0.
void DrawCentred(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y, int w, int h) {
    // A picture 13 wide in a box of 20 starts 3 pixels in. One larger than the box starts at the
    // box's edge and spills out to the right and below.
    if (!image) return;
    const int iw = Width(image), ih = Height(image);
    ovelui::DrawStretched(g, image,
                          Gdiplus::Rect(x + std::max(0, (w - iw) / 2), y + std::max(0, (h - ih) / 2), iw, ih));
}

Gdiplus::RectF Box(int x, int y, int w, int h) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                          static_cast<Gdiplus::REAL>(w), static_cast<Gdiplus::REAL>(h));
}

// The row gets as many cells as there are columns now. Columns inserted later do not extend
// existing rows, which is why readers check a row's own cell count.
std::unique_ptr<EvoRow> EmptyRow(size_t columns) {
    auto row = std::make_unique<EvoRow>();
    row->cells.resize(columns);
    return row;
}

}  // namespace

LPCWSTR DropShadowPopupClass() {
    // The static makes the registration happen on the first call; later calls return the same
    // name.
    static const LPCWSTR name =
        AfxRegisterWndClass(CS_DBLCLKS | CS_DROPSHADOW, ::LoadCursorW(nullptr, IDC_ARROW));
    return name;
}

// ---------------------------------------------------------------- tooltip

BEGIN_MESSAGE_MAP(CEvoToolTip, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CEvoToolTip::CEvoToolTip() : m_strTip(L"\uD14C\uC2A4\uD2B8 \uBB38\uC790\uC5F4"), m_strFontFace(UiFontFace()) {}

// Created without WS_VISIBLE, so it stays hidden until ShowTip. As an owned popup it stays above
// its owner and is destroyed along with it.
BOOL CEvoToolTip::CreateHidden(CWnd* owner, const RECT& rect) {
    return CreateEx(WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, DropShadowPopupClass(), L"", WS_POPUP, rect,
                    owner, 0);
}

// ShowTip brings the tip to the foreground, so losing the focus is the sign that the user has
// turned to something else.
void CEvoToolTip::OnKillFocus(CWnd*) { ShowWindow(SW_HIDE); }

void CEvoToolTip::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The enclosing block ends the buffer before EndPaint gives up the device context it was
        // made from.
        BackBuffer buffer(dc, client.right, client.bottom);
        if (buffer.ok()) {
            // Fill takes a COLORREF, blue in the high byte, so this is a pale blue; the GDI+
            // colours below are ARGB.
            buffer.Fill(client, 0xFFF3DC);
            {
                // The block destroys the Graphics object, and so completes its drawing, before
                // Present copies the buffer.
                Gdiplus::Graphics g(buffer.dc());
                g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
                Gdiplus::Pen frame(Gdiplus::Color(0xFF0A0A0A));
                // GDI+ draws the far edges at x + width and y + height. For 100 pixels the size
                // has to be 99, or the right and bottom lines fall outside.
                g.DrawRectangle(&frame, 0, 0, client.right - 1, client.bottom - 1);
                Gdiplus::Font font = ovelui::PixelFont(m_strFontFace.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                                       m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
                Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF0A0A0A));
                Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
                format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
                format.SetAlignment(Gdiplus::StringAlignmentNear);
                format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
                g.DrawString(ovelui::DrawnText(m_strTip.c_str(), static_cast<INT>(m_strTip.size())).c_str(), -1, &font,
                             Box(0, 0, client.right, client.bottom), &format, &brush);
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

// ---------------------------------------------------------------- list

BEGIN_MESSAGE_MAP(CEvoListCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEWHEEL()
    ON_WM_TIMER()
    ON_WM_KILLFOCUS()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

CEvoListCtrl::CEvoListCtrl() : m_strFontFace(UiFontFace()) {
    // The pictures belong to the list object, so each drop list a combo opens loads its own set.
    m_pTitleLine = FromFile(L"table_title_line.png");
    m_pCheckAllNormal = FromFile(L"check_all_normal.png");
    m_pCheckAllSelect = FromFile(L"check_all_select.png");
    m_pLedOn = FromFile(L"table_led_on.png");
    m_pLedOff = FromFile(L"table_led_off.png");
    m_pCheckNormal = FromFile(L"check_box_normal.png");
    m_pCheckCheck = FromFile(L"check_box_check.png");
    m_pCheckPress = FromFile(L"check_box_press.png");
    m_pCheckOver = FromFile(L"check_box_over.png");
    m_pCheckCheckOver = FromFile(L"check_box_check_over.png");
    m_pRowLineTop = FromFile(L"table_line1.png");
    m_pRowLineBottom = FromFile(L"table_line2.png");
    m_pLock = FromFile(L"icon_lock.png");
    m_pWifi[0] = FromFile(L"icon_wifi_01.png");
    m_pWifi[1] = FromFile(L"icon_wifi_02.png");
    m_pWifi[2] = FromFile(L"icon_wifi_03.png");
    m_pWifi[3] = FromFile(L"icon_wifi_04.png");
    m_pTableTop = FromFile(L"table_top.png");
    m_pFrameBottomLeft = FromFile(L"list_bottom_left.png");
    m_pFrameBottomRight = FromFile(L"list_bottom_right.png");
    m_pFrameLine = FromFile(L"list_line.png");
    m_pFrameLineBottom = FromFile(L"list_line_bottom.png");
    m_pFrameUpLeft = FromFile(L"list_up_left.png");
    m_pFrameUpRight = FromFile(L"list_up_right.png");
    m_pTitleLeft = FromFile(L"table_title_left_normal.png");
    m_pTitleCentre = FromFile(L"table_title_center_normal.png");
    m_pTitleRight = FromFile(L"table_title_right_normal.png");

    // Index 0 is normal, 1 pressed and 2 hover, the order PaintScrollColumn indexes by; that is
    // why the ids do not rise in sequence.
    const UINT top[3] = {8262, 8264, 8263}, middle[3] = {8250, 8252, 8251}, bottom[3] = {8243, 8247, 8245},
               up[3] = {8266, 8268, 8267}, down[3] = {8258, 8260, 8259};
    for (int i = 0; i < 3; ++i) {
        m_pThumbTop[i] = LoadPngResource(top[i]);
        m_pThumbMiddle[i] = LoadPngResource(middle[i]);
        m_pThumbBottom[i] = LoadPngResource(bottom[i]);
        m_pUpArrow[i] = LoadPngResource(up[i]);
        m_pDownArrow[i] = LoadPngResource(down[i]);
    }
    // Only the first grip is drawn.
    m_pGrip[0] = LoadPngResource(8254);
    m_pGrip[1] = LoadPngResource(8256);
    m_pGrip[2] = LoadPngResource(8255);
}

CEvoListCtrl::~CEvoListCtrl() = default;

// Insert the columns before the rows, since a row is sized from the columns present when it is
// added. Neither the last column's width nor the window is refreshed here; the next Layout fits
// the width.
void CEvoListCtrl::InsertColumn(int type, int width, const std::wstring& title, int fifth, int sixth) {
    EvoColumn column;
    column.type = type;
    column.title = title;
    column.width = width;
    column.sixth = sixth;
    column.fifth = fifth;
    m_columns.push_back(column);
}

// Returns the new row's index. The thumb is recomputed because the content grew, but no repaint is
// requested, so a caller can add many rows and refresh once.
int CEvoListCtrl::InsertItem() {
    m_rows.push_back(EmptyRow(m_columns.size()));
    UpdateThumb();
    return static_cast<int>(m_rows.size()) - 1;
}

// Returns 1 when the cell was stored and 0 when the row or column is out of range. The caller
// repaints.
int CEvoListCtrl::SetItemText(int row, const EvoCell& cell, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= static_cast<int>(m_rows[row]->cells.size()))
        return 0;
    m_rows[row]->cells[column] = cell;
    return 1;
}

// Takes the column first, the reverse of SetItemText. The result is a copy whose value field is
// replaced by the column's type; the stored cell keeps its own. Indexes out of range give a
// default cell.
EvoCell CEvoListCtrl::GetItemText(int column, int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || column < 0 ||
        column >= static_cast<int>(m_rows[row]->cells.size()) || column >= static_cast<int>(m_columns.size()))
        return {};
    EvoCell cell = m_rows[row]->cells[column];
    cell.value = m_columns[column].type;
    return cell;
}

// The columns stay. The selected, pressed and hover indexes go back to -1 because they would name
// rows that no longer exist, and handlers use them as subscripts.
void CEvoListCtrl::DeleteAllItems() {
    m_rows.clear();
    m_nScrollOffset = m_nMaxScrollOffset = 0;
    m_nSelectedRow = -1;
    m_nPressedColumn = m_nPressedRow = m_nHoverColumn = m_nHoverRow = -1;
    m_bThumbDragging = 0;
    m_nThumbAnchorY = 0;
    if (m_hWnd) Invalidate(FALSE);
}

int CEvoListCtrl::ContentHeight() const { return static_cast<int>(m_rows.size()) * m_nRowHeight; }

// The height left for rows. Without a window it is minus the header height, a value UpdateThumb
// avoids by returning early.
int CEvoListCtrl::ViewHeight() const {
    RECT client = {};
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    return client.bottom - client.top - m_nHeaderHeight;
}

// The order matters: UpdateThumb measures the track set here, and FitLastColumn asks whether a
// thumb is shown.
void CEvoListCtrl::Layout() {
    RECT c;
    GetClientRect(&c);
    const int h = m_nHeaderHeight;
    m_rcHeader = {c.left, c.top, c.right, h};
    m_rcTrack = {c.right - m_nScrollWidth, c.top + h, c.right, c.bottom};
    // Arrows of no height: drawn at the track's ends, never pressed.
    m_rcUpArrow = {c.right - m_nScrollWidth, c.top + h, c.right, c.top + h};
    m_rcDownArrow = {c.right - m_nScrollWidth, c.bottom, c.right, c.bottom};
    UpdateThumb();
    FitLastColumn();
}

// Recomputes thumb length and scroll range from the row count and window size; needed after either
// changes. It does not touch m_nScrollOffset.
void CEvoListCtrl::UpdateThumb() {
    if (!m_hWnd) return;
    const int content = ContentHeight(), view = ViewHeight();
    const int track = m_rcTrack.bottom - m_rcTrack.top;
    if (view < content) {
        // The thumb takes the same share of the track as the view takes of the content. View 300,
        // content 1200 and track 300 give 75, unless kMinThumb is larger, and a scroll range of
        // 900.
        const int length = std::max(kMinThumb, track * view / content);
        // A thumb already shown keeps its top, so adding a row while scrolled changes its length
        // without making it jump.
        const int top = ThumbShown() ? m_rcThumb.top : m_rcTrack.top;
        m_rcThumb = {m_rcTrack.left, top, m_rcTrack.right, top + length};
        m_nMaxScrollOffset = content - view;
    } else {
        // All rows fit: an empty rectangle stands for no thumb.
        m_rcThumb = {};
        m_nMaxScrollOffset = 0;
    }
}

// Gives the last column what the others leave. In a client of 400 with a 10 pixel scroll column
// showing and 300 used by the others, it becomes 90. If the others already fill the width, it
// keeps its own.
void CEvoListCtrl::FitLastColumn() {
    if (m_columns.empty()) return;
    RECT c;
    GetClientRect(&c);
    int others = 0;
    for (size_t i = 0; i + 1 < m_columns.size(); ++i) others += m_columns[i].width;
    const int width = c.right - c.left - (ThumbShown() ? m_nScrollWidth : 0);
    if (others < width) m_columns.back().width = width - others;
}

// The boundary pixel belongs to the column on its left: with widths 50 and 80, x = 50 gives column
// 0 and 51 gives column 1. Right of the last column the result is -1.
int CEvoListCtrl::ColumnAt(int x) const {
    int right = 0;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        right += m_columns[i].width;
        if (right >= x) return static_cast<int>(i);
    }
    return -1;
}

int CEvoListCtrl::ColumnLeft(int column) const {
    int x = 0;
    for (int i = 0; i < column && i < static_cast<int>(m_columns.size()); ++i) x += m_columns[i].width;
    return x;
}

// Adds the scroll offset back to find the row under a window position. With header 30, row height
// 20 and offset 50, y = 45 gives 65 / 20 = row 3. The height test also prevents a division by
// zero.
int CEvoListCtrl::RowAt(int y) const {
    if (y < m_nHeaderHeight || m_nRowHeight <= 0) return -1;
    const int row = (y - m_nHeaderHeight + m_nScrollOffset) / m_nRowHeight;
    return row < static_cast<int>(m_rows.size()) ? row : -1;
}

// Moves the thumb to match m_nScrollOffset, the inverse of the sum in the thumb drag of
// OnMouseMove. With 225 pixels of room and 900 of scroll range, offset 450 gives 112.5, rounded to
// 113 below the track's top.
void CEvoListCtrl::PlaceThumbForOffset() {
    if (!ThumbShown()) return;
    const int length = m_rcThumb.bottom - m_rcThumb.top;
    const int room = (m_rcTrack.bottom - m_rcTrack.top) - length;
    const int content = ContentHeight() - ViewHeight();
    int top = m_rcTrack.top;
    if (room > 0 && content > 0)
        top += static_cast<int>(static_cast<double>(room) / content * m_nScrollOffset + 0.5);
    // The upper bound is raised to the track's top when the thumb is longer than the track,
    // because std::clamp needs its low bound not above its high one.
    top = std::clamp(top, static_cast<int>(m_rcTrack.top), std::max<int>(m_rcTrack.top, m_rcTrack.bottom - length));
    m_rcThumb.top = top;
    m_rcThumb.bottom = top + length;
}

// Positive values go down the table. The clamp lets callers pass whole pages or pointer steps
// without checking the range; the thumb follows the offset that results.
void CEvoListCtrl::ScrollBy(int pixels) {
    m_nScrollOffset = std::clamp(m_nScrollOffset + pixels, 0, std::max(0, m_nMaxScrollOffset));
    PlaceThumbForOffset();
    if (m_hWnd) Invalidate(FALSE);
}

// A drop list reports to the combo that opened it for as long as that combo has a window.
HWND CEvoListCtrl::Listener() const {
    if (m_pOwnerCombo && m_pOwnerCombo->m_hWnd) return m_pOwnerCombo->m_hWnd;
    return ::GetParent(m_hWnd);
}

// Layout comes first so that the rectangles exist before any input. The tip is created hidden and
// without size; ShowTip places it.
int CEvoListCtrl::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    Layout();
    CreateTip(RECT{10, 10, 10, 10});
    return 0;
}

void CEvoListCtrl::OnSize(UINT, int, int) {
    Default();
    Layout();
}

// The font is copied now, so a later font change in the list reaches the tip when HideTip builds
// the next one. If creation fails the pointer is null, which the users of m_pToolTip check for.
void CEvoListCtrl::CreateTip(const RECT& rect) {
    m_pToolTip = std::make_unique<CEvoToolTip>();
    m_pToolTip->m_strFontFace = m_strFontFace;
    m_pToolTip->m_nFontSize = m_nFontSize;
    m_pToolTip->m_bBold = m_bBold;
    if (!m_pToolTip->CreateHidden(this, rect)) m_pToolTip.reset();
}

// Shows the hovered cell's full text over the cell, but just for text columns whose text does not
// fit. Called from the tip timer, after the pointer has rested on one cell.
void CEvoListCtrl::ShowTip() {
    if (!m_pToolTip || m_nHoverColumn < 0 || m_nHoverRow < 0) return;
    if (m_columns[m_nHoverColumn].type != kColumnText) return;
    const EvoCell cell = GetItemText(m_nHoverColumn, m_nHoverRow);
    if (cell.text.empty()) return;
    ovel::WindowDc dc(m_hWnd);
    Gdiplus::Graphics g(dc.get());
    // The same font and rendering hint as in the tip's own painting, so that the measured width
    // suits what it will draw.
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    Gdiplus::Font font = ovelui::PixelFont(m_strFontFace.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                           m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingNone);
    Gdiplus::RectF measured;
    // The layout box is 1000 wide and wrapping is on, so a longer text does not make the tip wider
    // than that plus its margin.
    g.MeasureString(ovelui::DrawnText(cell.text.c_str(), static_cast<INT>(cell.text.size())).c_str(), -1, &font,
                    Box(0, 0, 1000, 600), &format, &measured);
    // A measured width of 118.6 becomes 123; a column of 120 then gets a tip and one of 130 does
    // not.
    const int width = static_cast<int>(measured.Width) + 5;
    const int column_width = m_columns[m_nHoverColumn].width;
    if (column_width >= width) return;
    // The cell's corner in client coordinates: row 4 of height 20 under a header of 30, scrolled
    // by 50, lies at y = 60. SetWindowPos needs it in screen coordinates.
    POINT corner = {ColumnLeft(m_nHoverColumn), m_nHoverRow * m_nRowHeight + m_nHeaderHeight - m_nScrollOffset};
    ClientToScreen(&corner);
    m_pToolTip->SetTipText(cell.text);
    // One pixel less above and below, so the row's edges stay visible around the tip.
    m_pToolTip->SetWindowPos(&CWnd::wndTopMost, corner.x, corner.y + 1, width, m_nRowHeight - 2, SWP_NOACTIVATE);
    m_pToolTip->ShowWindow(SW_SHOW);
    // Makes the tip the active window, which is what its OnKillFocus relies on to hide it later.
    m_pToolTip->SetForegroundWindow();
    m_pToolTip->Invalidate(FALSE);
}

// Replaces the tip by a fresh hidden one instead of just hiding it, so no text, place or font of
// the last cell is carried over.
void CEvoListCtrl::HideTip() {
    if (m_pToolTip) {
        m_pToolTip->ShowWindow(SW_HIDE);
        m_pToolTip->DestroyWindow();
        m_pToolTip.reset();
    }
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    CreateTip(RECT{cursor.x, cursor.y, cursor.x + 100, cursor.y + 20});
    if (m_pToolTip) m_pToolTip->SetTipText(L"");
}

// The areas are tested in a fixed order: header, scroll track, arrows, then cells. Header and
// track return early, so a press there does not set a pressed cell.
void CEvoListCtrl::OnLButtonDown(UINT, CPoint point) {
    if (!IsWindowEnabled()) {
        Default();
        return;
    }
    // Brings wheel input here, and lets OnKillFocus clean up when the focus goes away.
    SetFocus();
    if (m_nHeaderHeight > 0 && ::PtInRect(&m_rcHeader, point)) {
        // A press right of the last column counts for the last column; without columns the index
        // is -1 and nothing happens.
        const int column = ColumnAt(point.x) >= 0 ? ColumnAt(point.x) : static_cast<int>(m_columns.size()) - 1;
        if (column >= 0 && (m_columns[column].type == kColumnLight || m_columns[column].type == kColumnCheck)) {
            // Flips the column's own flag and copies it into all rows that have the cell. The flag
            // does not follow single cells being flipped, so the first press sets the rows and the
            // next clears them, whatever they held in between.
            const int all = m_columns[column].allChecked = !m_columns[column].allChecked;
            for (auto& row : m_rows)
                if (column < static_cast<int>(row->cells.size())) row->cells[column].flag = all;
            Invalidate(FALSE);
        }
        return;
    }
    if (ThumbShown() && ::PtInRect(&m_rcTrack, point)) {
        if (::PtInRect(&m_rcThumb, point)) {
            m_bThumbDragging = 1;
            // The anchor is in client coordinates; OnMouseMove shifts it along with the thumb.
            m_nThumbAnchorY = point.y;
            m_nThumbState = kPartPressed;
            Invalidate(FALSE);
        } else {
            RECT client;
            GetClientRect(&client);
            // Beside the thumb the table moves by one client height, header included, towards the
            // pointer.
            ScrollBy(point.y < m_rcThumb.top ? -client.bottom : client.bottom);
        }
        return;
    }
    if (::PtInRect(&m_rcUpArrow, point)) {
        m_bUpPressed = 1;
        m_nUpState = kPartPressed;
        SetTimer(kUpTimer, kArrowPeriod);
    } else if (::PtInRect(&m_rcDownArrow, point)) {
        m_bDownPressed = 1;
        m_nDownState = kPartPressed;
        SetTimer(kDownTimer, kArrowPeriod);
    } else {
        if (m_bDragScroll) {
            m_bPanning = 1;
            m_nLastPanY = point.y;
            // Kept so that OnLButtonUp can tell a tap from a pan by how far the table has moved.
            m_nPanStartOffset = m_nScrollOffset;
        }
        // Row and column are made valid together or -1 together, so code that finds one set can
        // use the other.
        const int row = RowAt(point.y), column = row >= 0 ? ColumnAt(point.x) : -1;
        const int pressed_row = column >= 0 ? row : -1;
        if (column != m_nPressedColumn || pressed_row != m_nPressedRow) Invalidate(FALSE);
        m_nPressedColumn = column;
        m_nPressedRow = pressed_row;
        // With the capture, moves and the release come here even when the pointer has left the
        // list.
        if (column >= 0 && pressed_row >= 0 && ::GetCapture() != m_hWnd) SetCapture();
    }
}

void CEvoListCtrl::OnMouseMove(UINT, CPoint point) {
    if (!IsWindowEnabled()) {
        Default();
        return;
    }
    // A thumb drag comes before a pan, and a pan before hovering; while either runs the hovered
    // cell and the tip are left alone.
    if (m_bThumbDragging) {
        if (::GetCapture() != m_hWnd) SetCapture();
        const int length = m_rcThumb.bottom - m_rcThumb.top;
        const int top = std::clamp(static_cast<int>(m_rcThumb.top + point.y - m_nThumbAnchorY),
                                   static_cast<int>(m_rcTrack.top),
                                   std::max<int>(m_rcTrack.top, m_rcTrack.bottom - length));
        // Shifts the anchor by the distance the thumb really moved, so it keeps to one spot on the
        // thumb. From top 100 and anchor 110, a stop at top 115 gives anchor 125, still 10 pixels
        // in. It must run before m_rcThumb.top is overwritten.
        m_nThumbAnchorY += top - m_rcThumb.top;
        m_rcThumb.top = top;
        m_rcThumb.bottom = top + length;
        const int room = (m_rcTrack.bottom - m_rcTrack.top) - length;
        const int content = ContentHeight() - ViewHeight();
        // Turns the thumb's place into an offset, rounded to the nearest pixel: 50 pixels down
        // with 225 of room and 900 of scroll range is 200. ScrollBy is not used because it would
        // place the thumb anew from the offset.
        int offset = 0;
        if (room > 0 && content > 0)
            offset = static_cast<int>(static_cast<double>(content) / room * (top - m_rcTrack.top) + 0.5);
        m_nScrollOffset = std::clamp(offset, 0, std::max(0, m_nMaxScrollOffset));
    } else if (m_bPanning) {
        if (::GetCapture() != m_hWnd) SetCapture();
        // The content follows the pointer: moving up from y = 120 to 100 scrolls 20 pixels further
        // down the table.
        ScrollBy(m_nLastPanY - point.y);
        m_nLastPanY = point.y;
    } else {
        RECT client;
        GetClientRect(&client);
        RECT rows = {client.left, m_nHeaderHeight, client.right - (ThumbShown() ? m_nScrollWidth : 0), client.bottom};
        // A drop list sets the flag, because it is a popup lying outside the combo it belongs to.
        const bool parent_ok = m_bNoParentCheck || detail::InsideParent(m_hWnd, point);
        if (::PtInRect(&rows, point) && parent_ok) {
            // Without the capture, the move that leaves the list would not arrive and the hover
            // look would remain.
            if (::GetCapture() != m_hWnd) SetCapture();
            const int row = RowAt(point.y), column = row >= 0 ? ColumnAt(point.x) : -1;
            const int hover_row = column >= 0 ? row : -1;
            m_nThumbState = m_nUpState = m_nDownState = kPartNormal;
            // Just a change of cell restarts the tip delay; moving within one cell lets the timer
            // run on.
            if (column != m_nHoverColumn || hover_row != m_nHoverRow) {
                m_nHoverColumn = column;
                m_nHoverRow = hover_row;
                KillTimer(kTipTimer);
                HideTip();
                if (column >= 0 && hover_row >= 0) SetTimer(kTipTimer, kTipDelay);
            }
        } else if (parent_ok && ThumbShown() &&
                   (::PtInRect(&m_rcThumb, point) || ::PtInRect(&m_rcUpArrow, point) ||
                    ::PtInRect(&m_rcDownArrow, point))) {
            if (::GetCapture() != m_hWnd) SetCapture();
            m_nThumbState = ::PtInRect(&m_rcThumb, point) ? kPartHover : kPartNormal;
            m_nUpState = ::PtInRect(&m_rcUpArrow, point) ? kPartHover : kPartNormal;
            m_nDownState = ::PtInRect(&m_rcDownArrow, point) ? kPartHover : kPartNormal;
        } else {
            m_nThumbState = m_nUpState = m_nDownState = kPartNormal;
            detail::ReleaseCaptureOf(m_hWnd);
            if (m_pToolTip) m_pToolTip->ShowWindow(SW_HIDE);
            // Clearing the pressed cell as well means that dragging off the rows cancels the
            // press: the release finds no pressed row and sends no click, even after coming back.
            m_nPressedColumn = m_nPressedRow = m_nHoverColumn = m_nHoverRow = -1;
        }
    }
    Invalidate(FALSE);
}

// Ends whichever press was running, resets the parts, and after that reports a click. The cell
// under the pointer is worked out again, so that press and release can be compared.
void CEvoListCtrl::OnLButtonUp(UINT, CPoint point) {
    if (!IsWindowEnabled()) {
        Default();
        return;
    }
    if (m_bUpPressed && ::PtInRect(&m_rcUpArrow, point)) ScrollBy(-m_nRowHeight);
    if (m_bDownPressed && ::PtInRect(&m_rcDownArrow, point)) ScrollBy(m_nRowHeight);
    m_bThumbDragging = m_bUpPressed = m_bDownPressed = 0;
    m_nThumbState = m_nUpState = m_nDownState = kPartNormal;
    m_nThumbAnchorY = 0;
    detail::ReleaseCaptureOf(m_hWnd);
    const int row = RowAt(point.y), column = row >= 0 ? ColumnAt(point.x) : -1;
    const int released_row = column >= 0 ? row : -1;
    // Saved because the field is reset before the click is sent.
    const int pressed_row = m_nPressedRow;
    // A check box flips just when press and release hit the same cell. This comes before the
    // message, so the listener already reads the new flag.
    if (column >= 0 && column == m_nPressedColumn && released_row == m_nPressedRow &&
        m_columns[column].type == kColumnCheck) {
        EvoCell& cell = m_rows[released_row]->cells[column];
        cell.flag = !cell.flag;
    }
    m_nPressedColumn = m_nPressedRow = -1;
    KillTimer(kUpTimer);
    KillTimer(kDownTimer);
    // In drag-scroll mode, a release after moving the table by more than kTapSlack pixels ends a
    // pan and is not a click.
    const bool panned_far = m_bDragScroll && std::abs(m_nScrollOffset - m_nPanStartOffset) > kTapSlack;
    m_bPanning = 0;
    m_nLastPanY = -1;
    Invalidate(FALSE);
    // Press and release need to agree on the row but not the column. The message goes out after
    // all state is reset, since the listener may change the list while handling it. m_nSelectedRow
    // is not set here; that is up to the listener.
    if (pressed_row >= 0 && pressed_row == released_row && !panned_far)
        ::SendMessageW(Listener(), kListClicked, static_cast<WPARAM>(GetDlgCtrlID()), pressed_row);
}

void CEvoListCtrl::OnLButtonDblClk(UINT, CPoint point) {
    Default();
    if (!IsWindowEnabled()) return;
    const int row = RowAt(point.y);
    if (row >= 0 && ColumnAt(point.x) >= 0)
        ::SendMessageW(Listener(), kListDoubleClicked, static_cast<WPARAM>(GetDlgCtrlID()), row);
}

BOOL CEvoListCtrl::OnMouseWheel(UINT, short delta, CPoint) {
    if (!IsWindowEnabled()) return static_cast<BOOL>(Default());
    // The direction of the wheel counts, not the size of its delta: each message moves the table
    // by kWheelStep.
    ScrollBy(delta < 0 ? kWheelStep : -kWheelStep);
    return TRUE;
}

// The tip timer fires once per hovered cell. The arrow timers repeat while their flag is set and
// stop themselves on the first tick after it was cleared.
void CEvoListCtrl::OnTimer(UINT_PTR id) {
    switch (id) {
    case kTipTimer:
        KillTimer(kTipTimer);
        if (!m_bPanning) ShowTip();
        break;
    case kUpTimer:
        if (m_bUpPressed) ScrollBy(-m_nRowHeight);
        else KillTimer(kUpTimer);
        break;
    case kDownTimer:
        if (m_bDownPressed) ScrollBy(m_nRowHeight);
        else KillTimer(kDownTimer);
        break;
    default:
        Default();
    }
}

// Once the focus has gone, the release may be delivered to another window. Thumb drag, arrow
// repeat and pressed cell are therefore ended here, without a click being sent.
void CEvoListCtrl::OnKillFocus(CWnd*) {
    detail::ReleaseCaptureOf(m_hWnd);
    m_bThumbDragging = m_bUpPressed = m_bDownPressed = 0;
    m_nThumbAnchorY = 0;
    m_nThumbState = m_nUpState = m_nDownState = kPartNormal;
    m_nPressedColumn = m_nPressedRow = -1;
    KillTimer(kTipTimer);
    KillTimer(kUpTimer);
    KillTimer(kDownTimer);
}

void CEvoListCtrl::OnEnable(BOOL) { Invalidate(FALSE); }

// Header and body have a buffer each and cover separate bands of the window; a drop list paints no
// header.
void CEvoListCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_nHeaderHeight > 0 && !m_isDropList) PaintHeader(dc);
    PaintBody(dc);
    ::EndPaint(m_hWnd, &ps);
}

void CEvoListCtrl::PaintHeader(HDC target) {
    const int width = m_rcHeader.right - m_rcHeader.left, height = m_nHeaderHeight;
    BackBuffer buffer(target, width, height);
    if (!buffer.ok()) return;
    buffer.Fill(RECT{0, 0, width, height}, RGB(255, 255, 255));
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        DrawThreePartImage(m_pTitleLeft.get(), g, 0, 0, width, m_pTitleCentre.get(), m_pTitleRight.get());
        // A disabled list shows the header's background without titles, check boxes or dividers.
        if (IsWindowEnabled()) {
            Gdiplus::Font font = ovelui::PixelFont(m_strFontFace.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                                   Gdiplus::FontStyleBold);
            Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF747474));
            Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
            format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
            format.SetAlignment(Gdiplus::StringAlignmentCenter);
            format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            int x = 0;
            for (size_t i = 0; i < m_columns.size(); ++i) {
                const EvoColumn& column = m_columns[i];
                if (column.type == kColumnCheck) {
                    bool all = true;
                    // Worked out from the rows on each paint and not from allChecked, so the box
                    // follows single cells too. A row too short to have the cell counts as
                    // unchecked.
                    for (const auto& row : m_rows) all = all && i < row->cells.size() && row->cells[i].flag;
                    DrawCentred(g, all ? m_pCheckAllSelect.get() : m_pCheckAllNormal.get(), x, 0, column.width, height);
                } else {
                    g.DrawString(ovelui::DrawnText(column.title.c_str(), static_cast<INT>(column.title.size())).c_str(),
                                 -1, &font, Box(x, 0, column.width, height), &format, &brush);
                }
                // Dividers stand between columns, so the last column has none.
                if (Gdiplus::Image* line = i + 1 < m_columns.size() ? m_pTitleLine.get() : nullptr)
                    ovelui::DrawStretched(g, line, Gdiplus::Rect(x + column.width, 0, Width(line), Height(line)));
                x += column.width;
            }
        }
    }
    buffer.Present();
}

// Draws in content coordinates, where row r starts at r times the row height whatever the
// scrolling, and at the end copies the band starting at m_nScrollOffset to below the header.
// Things fixed to the window, such as the scroll column and frame, have to be shifted down by the
// offset.
void CEvoListCtrl::PaintBody(HDC target) {
    RECT client;
    GetClientRect(&client);
    const int width = client.right, view = ViewHeight();
    // Room for all rows, even those not shown: 100 rows of 20 need 2000 pixels. It is at least the
    // client height, so that short tables fill the window.
    const int height = std::max<int>(client.bottom, ContentHeight());
    BackBuffer buffer(target, width, height);
    if (!buffer.ok()) return;
    buffer.Fill(RECT{0, 0, width, height}, 0xF0F0F0);
    const bool enabled = IsWindowEnabled() != FALSE;
    {
        Gdiplus::Graphics g(buffer.dc());
        g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        Gdiplus::Font font = ovelui::PixelFont(m_strFontFace.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                               m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
        Gdiplus::SolidBrush text(Gdiplus::Color(enabled ? 0xFF3A3939 : 0xFFDCDCDC));
        Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
        format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        const int line_width = width - (ThumbShown() ? m_nScrollWidth : 0);
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
            const int top = r * m_nRowHeight, bottom = top + m_nRowHeight;
            // Skips rows wholly outside the band. With offset 50, view 100 and height 20, rows 2
            // to 7 are drawn: row 1 ends at 40 and row 8 starts at 160, past 150.
            if (bottom <= m_nScrollOffset || top >= m_nScrollOffset + view) continue;
            const RECT row_rect = {0, top, width, bottom};
            // Selection wins over hovering, and both win over the alternating stripes.
            if (r == m_nSelectedRow) {
                if (!enabled) {
                    buffer.Fill(row_rect, 0xF0F0F0);
                } else {
                    const int middle = top + m_nRowHeight / 2;
                    // Two flat halves make a simple gradient; for an odd height the lower half is
                    // one pixel taller.
                    buffer.Fill(RECT{0, top, width, middle}, 0xFFF5E8);
                    buffer.Fill(RECT{0, middle, width, bottom}, 0xFFF3DB);
                }
            } else if (r == m_nHoverRow) {
                buffer.Fill(row_rect, enabled ? 0xFFF3DC : 0xFFFFFF);
            } else {
                buffer.Fill(row_rect, r % 2 ? 0xF4F2F0 : 0xFFFFFF);
            }
            int x = 0;
            const EvoRow& row = *m_rows[r];
            // The second bound covers rows added before the last columns were.
            for (size_t c = 0; c < m_columns.size() && c < row.cells.size(); ++c) {
                const EvoCell& cell = row.cells[c];
                const int w = m_columns[c].width;
                const bool pressed = static_cast<int>(c) == m_nPressedColumn && r == m_nPressedRow;
                const bool hover = static_cast<int>(c) == m_nHoverColumn && r == m_nHoverRow;
                switch (m_columns[c].type) {
                case kColumnText:
                    g.DrawString(ovelui::DrawnText(cell.text.c_str(), static_cast<INT>(cell.text.size())).c_str(), -1,
                                 &font, Box(x, top, w, m_nRowHeight), &format, &text);
                    break;
                case kColumnLight:
                    DrawCentred(g, cell.flag && enabled ? m_pLedOn.get() : m_pLedOff.get(), x, top, w, m_nRowHeight);
                    break;
                case kColumnCheck: {
                    // The pressed picture is the same for a set and a cleared box.
                    Gdiplus::Image* box = cell.flag ? (pressed ? m_pCheckPress.get()
                                                       : hover ? m_pCheckCheckOver.get()
                                                               : m_pCheckCheck.get())
                                                    : (pressed ? m_pCheckPress.get()
                                                       : hover ? m_pCheckOver.get()
                                                               : m_pCheckNormal.get());
                    DrawCentred(g, box, x, top, w, m_nRowHeight);
                    break;
                }
                case kColumnLock:
                    if (cell.flag) DrawCentred(g, m_pLock.get(), x, top, w, m_nRowHeight);
                    break;
                case kColumnSignal: {
                    // Four steps with the boundaries going up: 24 gives picture 0, 25 and 49 give
                    // 1, 74 gives 2, and 75 or more gives 3.
                    const int step = cell.number < 25 ? 0 : cell.number < 50 ? 1 : cell.number < 75 ? 2 : 3;
                    DrawCentred(g, m_pWifi[step].get(), x, top, w, m_nRowHeight);
                    break;
                }
                case kColumnImage:
                    if (cell.image)
                        DrawCentred(g, cell.image->get(), x + (c == 0 ? 5 : 0), top, w, m_nRowHeight);
                    break;
                default:
                    break;
                }
                x += w;
            }
            // Drawn after the cells so that the row lines lie over their contents; they stop where
            // the scroll column begins.
            if (!m_isDropList) {
                if (Gdiplus::Image* line = m_pRowLineTop.get())
                    ovelui::DrawStretched(g, line, Gdiplus::Rect(0, top, line_width, Height(line)));
                if (Gdiplus::Image* line = m_pRowLineBottom.get()) {
                    const int h = Height(line);
                    ovelui::DrawStretched(g, line, Gdiplus::Rect(0, bottom - h, line_width, h));
                }
            }
        }
        // The box is as tall as the area under the header. Without rows there is no offset to add.
        if (m_rows.empty()) {
            Gdiplus::Font empty_font = ovelui::PixelFont(UiFontFace().c_str(), 13, Gdiplus::FontStyleRegular);
            Gdiplus::SolidBrush grey(Gdiplus::Color(0xFF747474));
            Gdiplus::StringFormat centred;
            centred.SetAlignment(Gdiplus::StringAlignmentCenter);
            centred.SetLineAlignment(Gdiplus::StringAlignmentCenter);
            g.DrawString(
                ovelui::DrawnText(m_strEmptyText.c_str(), static_cast<INT>(m_strEmptyText.size())).c_str(), -1,
                &empty_font,
                Box(client.left, client.top, client.right - client.left, client.bottom - m_nHeaderHeight - client.top),
                &centred, &grey);
        }
        // These come after the rows, to lie on top of them, and take the offset as their top so
        // that they land in the band that gets copied.
        if (ThumbShown()) PaintScrollColumn(g, m_nScrollOffset);
        if (m_bFrame && !m_isDropList) PaintFrame(g, m_nScrollOffset, width, view);
    }
    ::BitBlt(target, 0, m_nHeaderHeight, width, client.bottom - m_nHeaderHeight, buffer.dc(), 0, m_nScrollOffset,
             SRCCOPY);
}

// Paints the thumb column from the nine thumb pictures, or as one rounded line if any of them
// cannot be found.
void CEvoListCtrl::PaintScrollColumn(Gdiplus::Graphics& g, int top) {
    // Window rectangles below the header, moved to the band shown.
    auto band = [&](const RECT& r) {
        // From window to buffer coordinates: a track top of 30 under a header of 30, scrolled by
        // 300, becomes 300.
        return RECT{r.left, r.top - m_nHeaderHeight + top, r.right, r.bottom - m_nHeaderHeight + top};
    };
    const RECT track = band(m_rcTrack), thumb = band(m_rcThumb);
    bool complete = true;
    for (int i = 0; i < 3; ++i)
        complete = complete && m_pThumbTop[i].Found() && m_pThumbMiddle[i].Found() && m_pThumbBottom[i].Found();
    if (!complete) {
        Gdiplus::Pen pen(Gdiplus::Color(0xFFB5B5B5), static_cast<Gdiplus::REAL>(m_nScrollWidth));
        pen.SetStartCap(Gdiplus::LineCapRound);
        pen.SetEndCap(Gdiplus::LineCapRound);
        // Round caps add half the pen width beyond both ends, so the line is shortened by that
        // much to stay within the thumb.
        const float x = static_cast<float>(thumb.left + thumb.right) / 2, half = m_nScrollWidth / 2.0f;
        g.DrawLine(&pen, x, thumb.top + half, x, thumb.bottom - half);
        return;
    }
    Gdiplus::SolidBrush fill(Gdiplus::Color(0xFFF9F9F9));
    g.FillRectangle(&fill, Gdiplus::Rect(track.left, track.top, track.right - track.left, track.bottom - track.top));
    Gdiplus::Pen edge(Gdiplus::Color(0xFFE7E7E7));
    g.DrawLine(&edge, Gdiplus::Point(track.left, track.top), Gdiplus::Point(track.left, track.bottom));
    // Maps the part state to the constructor's picture order: normal 0, pressed 1, hover 2.
    const int s = m_nThumbState == kPartPressed ? 1 : m_nThumbState == kPartHover ? 2 : 0;
    const int tw = Width(m_pThumbTop[s].get()), th = Height(m_pThumbTop[s].get());
    const int bh = Height(m_pThumbBottom[s].get()), bw = Width(m_pThumbBottom[s].get());
    const int mw = Width(m_pThumbMiddle[s].get());
    const int cx = (thumb.left + thumb.right) / 2;
    ovelui::DrawStretched(g, m_pThumbTop[s].get(), Gdiplus::Rect(cx - tw / 2, thumb.top, tw, th));
    // The middle piece is stretched between the two caps: a thumb of 75 with caps of 5 leaves it
    // 65.
    ovelui::DrawStretched(g, m_pThumbMiddle[s].get(),
                          Gdiplus::Rect(cx - mw / 2, thumb.top + th, mw, thumb.bottom - thumb.top - th - bh));
    ovelui::DrawStretched(g, m_pThumbBottom[s].get(), Gdiplus::Rect(cx - bw / 2, thumb.bottom - bh, bw, bh));
    DrawCentred(g, m_pGrip[0].get(), thumb.left, thumb.top, thumb.right - thumb.left, thumb.bottom - thumb.top);
    const int up = m_nUpState == kPartPressed ? 1 : m_nUpState == kPartHover ? 2 : 0;
    const int down = m_nDownState == kPartPressed ? 1 : m_nDownState == kPartHover ? 2 : 0;
    const RECT up_rect = band(m_rcUpArrow), down_rect = band(m_rcDownArrow);
    // Centred on rectangles of no height: half of each arrow lies outside.
    for (const auto& [image, r] : {std::pair{m_pUpArrow[up].get(), up_rect}, std::pair{m_pDownArrow[down].get(), down_rect}}) {
        if (!image) continue;
        ovelui::DrawStretched(g, image,
                              Gdiplus::Rect((r.left + r.right - Width(image)) / 2,
                                            (r.top + r.bottom - Height(image)) / 2, Width(image), Height(image)));
    }
}

// Draws the border around the visible band, top being its first buffer row. Sides and base leave
// room for the corner pictures, which are drawn last; a missing picture has size 0 and is left
// out.
void CEvoListCtrl::PaintFrame(Gdiplus::Graphics& g, int top, int width, int height) {
    const int bottom = top + height;
    Gdiplus::Image *bl = m_pFrameBottomLeft.get(), *br = m_pFrameBottomRight.get(), *side = m_pFrameLine.get(),
                   *base = m_pFrameLineBottom.get(), *ul = m_pFrameUpLeft.get(), *ur = m_pFrameUpRight.get();
    // Without a top edge the sides run up to the band's first row. For a height of 300 and bottom
    // corners of 6 they are then 294 long.
    const int upper = m_bTopEdge ? std::max(Height(ul), Height(ur)) : 0;
    if (side) {
        const int h = bottom - top - upper - std::max(Height(bl), Height(br));
        ovelui::DrawStretched(g, side, Gdiplus::Rect(0, top + upper, Width(side), h));
        ovelui::DrawStretched(g, side, Gdiplus::Rect(width - Width(side), top + upper, Width(side), h));
    }
    if (base) {
        ovelui::DrawStretched(
            g, base, Gdiplus::Rect(Width(bl), bottom - Height(base), width - Width(bl) - Width(br), Height(base)));
        if (m_bTopEdge)
            ovelui::DrawStretched(g, base, Gdiplus::Rect(Width(ul), top, width - Width(ul) - Width(ur), Height(base)));
    }
    if (bl) ovelui::DrawStretched(g, bl, Gdiplus::Rect(0, bottom - Height(bl), Width(bl), Height(bl)));
    if (br) ovelui::DrawStretched(g, br, Gdiplus::Rect(width - Width(br), bottom - Height(br), Width(br), Height(br)));
    if (m_bTopEdge) {
        if (ul) ovelui::DrawStretched(g, ul, Gdiplus::Rect(0, top, Width(ul), Height(ul)));
        if (ur) ovelui::DrawStretched(g, ur, Gdiplus::Rect(width - Width(ur), top, Width(ur), Height(ur)));
    }
}

// ---------------------------------------------------------------- drop list

BEGIN_MESSAGE_MAP(CEvoComboBoxListCtrl, CEvoListCtrl)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CEvoComboBoxListCtrl::CEvoComboBoxListCtrl() {
    // A drop list has no frame, may be hovered outside its parent, and through m_isDropList loses
    // the header and the row lines.
    m_bFrame = 0;
    m_bNoParentCheck = 1;
    m_isDropList = true;
}

void CEvoComboBoxListCtrl::OnKillFocus(CWnd* next) {
    // The base cleanup runs first, then row -1 tells the combo to close without a choice. It is
    // posted because closing hides this window, which should not happen in the middle of a focus
    // change. Closing itself takes the focus away and posts another -1, which the combo ignores
    // once it has no open list.
    CEvoListCtrl::OnKillFocus(next);
    ::PostMessageW(Listener(), kListClicked, static_cast<WPARAM>(GetDlgCtrlID()), -1);
}

// ---------------------------------------------------------------- combo box

BEGIN_MESSAGE_MAP(CEvoComboBox, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(kListClicked, &CEvoComboBox::OnListClicked)
    ON_MESSAGE(kRetireDropLists, &CEvoComboBox::OnRetireDropLists)
END_MESSAGE_MAP()

CEvoComboBox::CEvoComboBox() : m_strFontFace(UiFontFace()) {}

// Closes the windows while the list objects still exist. Retired lists are included, as their
// posted message may not have been handled yet.
CEvoComboBox::~CEvoComboBox() {
    if (m_pDropList && m_pDropList->m_hWnd) m_pDropList->DestroyWindow();
    for (auto& list : m_retiredLists)
        if (list->m_hWnd) list->DestroyWindow();
}

int CEvoComboBox::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    // Compares whole language ids, sublanguage included, so just these exact values get size 13.
    // Any font size set before the window is created is overwritten here.
    switch (::GetUserDefaultUILanguage()) {
    case 0x0408:
    case 0x0419:
    case 0x0402:
    case 0x0407:
    case 0x0422:
    case 0x0809: m_nFontSize = 13; break;
    default: m_nFontSize = 14; break;
    }
    // One row per look in the order OnPaint uses: normal, pressed, hover, disabled; in each row
    // the left, middle and right piece.
    static constexpr UINT kSkin[4][3] = {
        {8223, 8224, 8225}, {8229, 8230, 8231}, {8226, 8227, 8228}, {8311, 8312, 8313}};
    for (int look = 0; look < 4; ++look)
        for (int part = 0; part < 3; ++part) m_skin[look][part] = LoadStreamPicture(kSkin[look][part]);
    return 0;
}

// Add the columns first: the row is given one empty cell for each column there is now. Returns the
// new row's index.
int CEvoComboBox::AddItem() {
    m_rows.push_back(EmptyRow(m_columns.size()));
    return static_cast<int>(m_rows.size()) - 1;
}

// Writes to column 1 whatever the number of columns, so the combo needs at least two; with fewer,
// or a row out of range, it returns 0.
int CEvoComboBox::SetItemText(const EvoCell& cell, int row) {
    if (m_columns.size() <= 1 || row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row]->cells.size() <= 1)
        return 0;
    m_rows[row]->cells[1] = cell;
    return 1;
}

// A negative index clears the selection. With 3 rows, index 3 returns -1 and changes nothing. The
// parent gets no message, unlike when the user picks a row.
int CEvoComboBox::SetCurSel(int index) {
    if (index >= static_cast<int>(m_rows.size())) return -1;
    m_nSelectedRow = index < 0 ? -1 : index;
    if (m_hWnd) Invalidate(FALSE);
    return 0;
}

// Builds a new list on each opening, with rows as tall as the combo itself, and places it below or
// above depending on the room on the monitor.
void CEvoComboBox::OpenDropList() {
    if (m_pDropList) return;
    RECT combo;
    GetWindowRect(&combo);
    const int row_height = combo.bottom - combo.top;
    int height = std::min(static_cast<int>(m_rows.size()) * row_height, kMaxListHeight);
    MONITORINFO monitor = {};
    // GetMonitorInfo fails unless the size is filled in beforehand.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const int below = monitor.rcMonitor.bottom - combo.bottom;
    int top = combo.bottom;
    // For a list of 300: with 400 pixels free below it opens there in full, with 200 free it is
    // cut to 150, and with 100 free it opens upwards at its full height. A list cut short scrolls.
    if (height < below) {
        top = combo.bottom;
    } else if (height / 2 < below) {
        height /= 2;
    } else {
        top = combo.top - height;
    }
    auto list = std::make_unique<CEvoComboBoxListCtrl>();
    list->m_nRowHeight = row_height;
    list->m_columns = m_columns;
    // Rows and columns are copied, so the list can widen its last column, or the combo's rows can
    // change, without either affecting the other.
    for (const auto& row : m_rows) list->m_rows.push_back(std::make_unique<EvoRow>(*row));
    list->m_strFontFace = m_strFontFace;
    list->m_nFontSize = m_nFontSize;
    list->m_bBold = m_bBold;
    if (m_nSelectedRow >= 0 && m_nSelectedRow < static_cast<int>(m_rows.size())) list->m_nSelectedRow = m_nSelectedRow;
    // Set before the window is created, so that messages during creation already find the right
    // listener.
    list->m_pOwnerCombo = this;
    const RECT where = {combo.left, top, combo.right, top + height};
    // On failure the local pointer frees the list and m_pDropList stays null, so the next press
    // can try again.
    if (!list->CreateEx(WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, DropShadowPopupClass(), L"",
                        WS_POPUP | WS_VISIBLE, where, this, 0))
        return;
    m_pDropList = std::move(list);
    // Focus is what closes the list later: when it goes elsewhere, the list's OnKillFocus posts
    // the close request.
    m_pDropList->SetFocus();
}

void CEvoComboBox::CloseDropList() {
    if (!m_pDropList) return;
    // The list may be inside its own handler (it reports the chosen row by
    // a sent message): hidden now, destroyed once that handler returned.
    if (m_pDropList->m_hWnd) m_pDropList->ShowWindow(SW_HIDE);
    // The move leaves m_pDropList null at once, so late messages from the old list are ignored and
    // a new one can be opened before the old one is destroyed.
    m_retiredLists.push_back(std::move(m_pDropList));
    PostMessage(kRetireDropLists);
}

LRESULT CEvoComboBox::OnRetireDropLists(WPARAM, LPARAM) {
    // Taken out of the member first, because destroying a window sends messages; a list retired
    // meanwhile goes into the emptied member and is not added to the vector being walked.
    auto lists = std::move(m_retiredLists);
    m_retiredLists.clear();
    for (auto& list : lists)
        if (list->m_hWnd) list->DestroyWindow();
    return 0;
}

LRESULT CEvoComboBox::OnListClicked(WPARAM, LPARAM row) {
    // The close request posted while a list is being hidden arrives after the list was given up;
    // it ends here.
    if (!m_pDropList) return 0;
    // Row -1 comes from the list losing the focus and leaves the selection as it was.
    if (row == -1) {
        CloseDropList();
        return 0;
    }
    const int old = m_nSelectedRow;
    m_nSelectedRow = static_cast<int>(row);
    CloseDropList();
    Invalidate(FALSE);
    // The parent hears just of real changes, and last, when the selection is stored and the list
    // hidden, so it can read or change the combo from its handler.
    if (m_nSelectedRow != old)
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageW(parent, kComboChanged, static_cast<WPARAM>(GetDlgCtrlID()), m_nSelectedRow);
    return 0;
}

// The list opens on the press, not on the release; a press while it is open closes it.
void CEvoComboBox::OnLButtonDown(UINT, CPoint) {
    if (m_nState == kDisabled || m_nState == kSelected) return;
    m_bMouseDown = 1;
    m_nState = kPressed;
    Invalidate(FALSE);
    if (m_pDropList)
        CloseDropList();
    else
        OpenDropList();
}

void CEvoComboBox::OnLButtonUp(UINT, CPoint) {
    if (m_nState != kDisabled && m_nState != kSelected) {
        // Goes to normal even when the pointer is still inside; the next move brings the hover
        // look back.
        m_nState = kNormal;
        Invalidate(FALSE);
    }
    m_bMouseDown = 0;
    detail::ReleaseCaptureOf(m_hWnd);
}

// Hovering takes the capture, as in CEvoButton, so that the move out of the combo is noticed.
// Nothing changes between press and release.
void CEvoComboBox::OnMouseMove(UINT, CPoint point) {
    if (m_bMouseDown || m_nState == kDisabled || m_nState == kSelected) return;
    if (detail::InsideClient(m_hWnd, point)) {
        m_nState = kHover;
        if (::GetCapture() != m_hWnd) SetCapture();
    } else {
        m_nState = kNormal;
        detail::ReleaseCaptureOf(m_hWnd);
    }
    if (m_nState != m_nLastState) Invalidate(FALSE);
    m_nLastState = m_nState;
}

// Paints the closed combo: the skin of three pieces, then the selected row's cells laid out by the
// column widths, or the placeholder.
void CEvoComboBox::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    {
        BackBuffer buffer(dc, w, h);
        if (buffer.ok()) {
            buffer.Fill(client, RGB(255, 255, 255));
            {
                Gdiplus::Graphics g(buffer.dc());
                g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
                g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
                g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
                // Picks the row of m_skin; a selected combo looks pressed.
                const int look = m_nState == kPressed || m_nState == kSelected ? 1
                                 : m_nState == kDisabled                       ? 3
                                 : m_nState == kHover                          ? 2
                                                                               : 0;
                Gdiplus::Image *left = m_skin[look][0].get(), *middle = m_skin[look][1].get(),
                               *right = m_skin[look][2].get();
                const int lw = Width(left), rw = Width(right);
                if (left) ovelui::DrawStretched(g, left, Gdiplus::Rect(0, 0, lw, Height(left)));
                // The middle piece fills what the ends leave: with w = 200 and ends of 6 and 30 it
                // is 164 wide from x = 6. The pieces keep their own heights, and the right one is
                // centred vertically.
                if (middle) ovelui::DrawStretched(g, middle, Gdiplus::Rect(lw, 0, w - lw - rw, Height(middle)));
                if (right)
                    ovelui::DrawStretched(g, right, Gdiplus::Rect(w - rw, (h - Height(right)) / 2, rw, Height(right)));

                Gdiplus::Font font = ovelui::PixelFont(m_strFontFace.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                                       m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
                Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF5A5A5A));
                Gdiplus::StringFormat format;
                format.SetAlignment(Gdiplus::StringAlignmentNear);
                format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
                // The index is checked against the rows at each paint; one that no longer fits
                // falls back to the placeholder.
                if (m_nSelectedRow >= 0 && m_nSelectedRow < static_cast<int>(m_rows.size()) && !m_columns.empty()) {
                    const EvoRow& row = *m_rows[m_nSelectedRow];
                    int x = 0;
                    for (size_t c = 0; c < m_columns.size() && c < row.cells.size(); ++c) {
                        const int cw = m_columns[c].width;
                        const EvoCell& cell = row.cells[c];
                        // Other column types draw nothing in the closed combo, yet still take up
                        // their width below, so later cells line up with those of the list.
                        if (m_columns[c].type == kColumnText)
                            g.DrawString(
                                ovelui::DrawnText(cell.text.c_str(), static_cast<INT>(cell.text.size())).c_str(), -1,
                                &font, Box(x, 0, cw, h), &format, &brush);
                        else if (m_columns[c].type == kColumnImage && cell.image)
                            DrawCentred(g, cell.image->get(), x, 0, cw, h);
                        x += cw;
                    }
                } else if (!m_strPlaceholder.empty()) {
                    // The box ends 20 pixels before the right edge.
                    g.DrawString(
                        ovelui::DrawnText(m_strPlaceholder.c_str(), static_cast<INT>(m_strPlaceholder.size())).c_str(),
                        -1, &font, Box(0, 0, w - 20, h), &format, &brush);
                }
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

}  // namespace kit8
