/*
 * Draws a closed combo box and opens its rows in a separate popup list, which gets copies of the
 * columns, items and font. A press on the combo toggles the popup, which m_pDropList owns once it
 * has been created. The popup answers through widgets::kListClicked, where a row number is a
 * choice and -1 means close without choosing. OnListClicked stores the choice, closes the popup
 * and then tells the parent with widgets::kComboSelectionChanged if the row is a new one. Columns
 * have to be inserted before items, because AddItem sizes a row by the columns present at that
 * moment.
 */
#include <widgets/combo_box.h>

#include <ovelui/back_buffer.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <algorithm>

using ovelui::BackBuffer;

namespace {

// Checks the holder first, because ReleaseCapture ends whatever capture the thread has, including
// one that belongs to another window.
void ReleaseCaptureOf(HWND hwnd) {
    if (::GetCapture() == hwnd) ::ReleaseCapture();
}

// A picture at its own size centred in a cell; offsets below 0 become 0.
void DrawCentred(Gdiplus::Graphics& g, Gdiplus::Image* picture, int x, int y, int width, int height) {
    // A cell 40 wide with a picture 16 wide gives 12. A picture wider than its cell starts at the
    // cell's left edge and runs past the right one.
    const int dx = std::max(0, (width - static_cast<int>(picture->GetWidth())) / 2);
    const int dy = std::max(0, (height - static_cast<int>(picture->GetHeight())) / 2);
    ovelui::DrawStretched(
        g, picture,
        Gdiplus::Rect(x + dx, y + dy, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight())));
}

Gdiplus::RectF RectOf(int x, int y, int width, int height) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y),
                          static_cast<Gdiplus::REAL>(width), static_cast<Gdiplus::REAL>(height));
}

}  // namespace

// ---------------------------------------------------------------- drop list

BEGIN_MESSAGE_MAP(CEvoComboBoxListCtrl, CEvoListCtrl)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CEvoComboBoxListCtrl::~CEvoComboBoxListCtrl() = default;

// The base class has to accept the creation first; on -1 the class style stays as it was.
// CS_DROPSHADOW is a class style, so it is or-ed into the style of the window's class rather than
// passed to CreateEx.
int CEvoComboBoxListCtrl::OnCreate(LPCREATESTRUCT cs) {
    if (CEvoListCtrl::OnCreate(cs) == -1) return -1;
    ::SetClassLongPtrW(m_hWnd, GCL_STYLE, ::GetClassLongPtrW(m_hWnd, GCL_STYLE) | CS_DROPSHADOW);
    return 0;
}

void CEvoComboBoxListCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // There is no header pass here, and FALSE leaves out the lines between the rows.
    DrawItems(dc, FALSE);
    ::EndPaint(m_hWnd, &ps);
}

void CEvoComboBoxListCtrl::OnKillFocus(CWnd* next) {
    CEvoListCtrl::OnKillFocus(next);
    // The combo is preferred while its window exists; otherwise the parent gets the message. It is
    // posted, not sent, because the combo answers -1 by destroying this list, which must not
    // happen while the list is still inside its own focus handler.
    HWND target = m_pNotifyTarget && ::IsWindow(m_pNotifyTarget->m_hWnd) ? m_pNotifyTarget->m_hWnd : ::GetParent(m_hWnd);
    if (target && ::IsWindow(target))
        ::PostMessageW(target, widgets::kListClicked, static_cast<WPARAM>(GetDlgCtrlID()), -1);
}

// ---------------------------------------------------------------- combo box

BEGIN_MESSAGE_MAP(CEvoComboBox, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(widgets::kListClicked, &CEvoComboBox::OnListClicked)
END_MESSAGE_MAP()

CEvoComboBox::~CEvoComboBox() { CloseDropList(); }

int CEvoComboBox::OnCreate(LPCREATESTRUCT) {
    if (Default() == -1) return -1;
    m_nFontSize = FontSizeFor(::GetUserDefaultUILanguage());
    // OnPaint relies on this index order: normal, pressed, hover, disabled.
    for (int i = 0; i < 4; ++i) m_pArrow[i] = LoadPngImage(kArrowImages[i]);
    return 0;
}

// The result is a pixel size: German, 0x0407, gives 13 and US English, 0x0409, gives 14.
int CEvoComboBox::FontSizeFor(LANGID language) noexcept {
    return widgets::IsCompactFontLanguage(language) ? 13 : 14;
}

void CEvoComboBox::SetImages(UINT left, UINT middle, UINT right) {
    m_pLeft = LoadPngImage(left);
    m_pMiddle = LoadPngImage(middle);
    m_pRight = LoadPngImage(right);
}

void CEvoComboBox::InsertColumn(int type, int width) {
    CEvoListCtrl::Column column;
    column.type = type;
    column.width = width;
    m_columns.push_back(column);
}

// The new cells are blank until SetItemText fills them; the returned index is the row to pass
// there.
int CEvoComboBox::AddItem() {
    auto item = std::make_unique<CEvoListCtrl::Item>();
    item->cells.resize(m_columns.size());
    m_items.push_back(std::move(item));
    return GetItemCount() - 1;
}

// Takes the row before the column, the reverse of CEvoListCtrl::SetItem. An open drop list works
// on its own copies, so a change made here shows after the list is opened again.
BOOL CEvoComboBox::SetItemText(int row, int column, const CEvoListCtrl::Cell& cell) {
    if (row < 0 || row >= GetItemCount()) return FALSE;
    auto& cells = m_items[static_cast<size_t>(row)]->cells;
    if (column < 0 || column >= static_cast<int>(cells.size())) return FALSE;
    cells[static_cast<size_t>(column)] = cell;
    return TRUE;
}

// An index of -1 clears the selection and returns 0 like any other success. A refused index
// returns -1 and leaves the old selection. The parent gets no message, unlike after a choice in
// the list.
int CEvoComboBox::SetCurSel(int index) {
    if (index < -1 || index >= GetItemCount()) return -1;
    m_nSelected = index;
    if (m_hWnd) Invalidate(FALSE);
    return 0;
}

// Uses the first text column: with a picture column followed by a text column, the second cell is
// returned. No selection, or a row without a text cell, gives an empty string.
std::wstring CEvoComboBox::GetSelectedText() const {
    if (m_nSelected < 0 || m_nSelected >= GetItemCount()) return {};
    const auto& cells = m_items[static_cast<size_t>(m_nSelected)]->cells;
    for (size_t column = 0; column < m_columns.size() && column < cells.size(); ++column)
        if (m_columns[column].type == CEvoListCtrl::kText) return cells[column].text;
    return {};
}

void CEvoComboBox::DeleteAllItems() {
    m_items.clear();
    m_nSelected = -1;
}

void CEvoComboBox::OnPaint() {
    PAINTSTRUCT ps;
    HDC target = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    {
        // The buffer has its own scope so that it is gone before EndPaint gives back the target
        // DC.
        BackBuffer buffer(target, client.right, client.bottom);
        if (buffer.ok()) {
            buffer.Fill(client, RGB(255, 255, 255));
            {
                // The inner scope ends the Graphics before Present, so GDI+ has finished with the
                // buffer's DC when the buffer is shown.
                Gdiplus::Graphics g(buffer.dc());
                g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
                g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
                DrawThreePartImage(g, m_pLeft.get(), m_pMiddle.get(), m_pRight.get(), client.left, client.top,
                                   client.right);
                const int height = client.bottom - client.top;
                Gdiplus::Image* arrow = nullptr;
                switch (m_nState) {
                case kNormal: arrow = m_pArrow[0].get(); break;
                case kPressed:
                case kSelected: arrow = m_pArrow[1].get(); break;
                case kHover: arrow = m_pArrow[2].get(); break;
                case kDisabled: arrow = m_pArrow[3].get(); break;
                default: break;
                }
                if (arrow) {
                    const int aw = static_cast<int>(arrow->GetWidth()), ah = static_cast<int>(arrow->GetHeight());
                    // The arrow is centred in a square as wide as the combo is high, at the right
                    // end. In a client of 200 by 26, an arrow of 10 by 6 lands at x = 200 - 13 - 5
                    // = 182 and y = 13 - 3 = 10.
                    ovelui::DrawStretched(
                        g, arrow,
                        Gdiplus::Rect(client.right - height / 2 - aw / 2, client.top + height / 2 - ah / 2, aw, ah));
                }
                Gdiplus::Font font = ovelui::PixelFont(m_strFontName.c_str(), static_cast<Gdiplus::REAL>(m_nFontSize),
                                                       m_bBold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular);
                Gdiplus::SolidBrush ink{Gdiplus::Color(kInk)};
                Gdiplus::StringFormat format;
                format.SetAlignment(Gdiplus::StringAlignmentNear);
                format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
                if (m_nSelected >= 0 && !m_columns.empty()) {
                    const CEvoListCtrl::Item* item =
                        m_nSelected < GetItemCount() ? m_items[static_cast<size_t>(m_nSelected)].get() : nullptr;
                    int x = 0;
                    // Stops at the shorter of columns and cells, since a row keeps the cell count
                    // it was made with. A null item, from a selection beyond the last row, skips
                    // the loop.
                    for (size_t column = 0; item && column < m_columns.size() && column < item->cells.size();
                         ++column) {
                        const int width = m_columns[column].width;
                        const CEvoListCtrl::Cell& cell = item->cells[column];
                        if (m_columns[column].type == CEvoListCtrl::kText)
                            g.DrawString(
                                ovelui::DrawnText(cell.text.c_str(), static_cast<INT>(cell.text.size())).c_str(), -1,
                                &font, RectOf(x, 0, width, height), &format, &ink);
                        else if (m_columns[column].type == CEvoListCtrl::kPicture && cell.picture)
                            DrawCentred(g, cell.picture, x, 0, width, height);
                        // A cell that draws nothing still takes up its width, so the columns after
                        // it keep their place.
                        x += width;
                    }
                } else if (m_nSelected < 0 && !m_strPrompt.empty()) {
                    // The prompt appears when nothing is selected; its box ends 20 pixels early,
                    // clear of the right end where the arrow sits.
                    g.DrawString(ovelui::DrawnText(m_strPrompt.c_str(), static_cast<INT>(m_strPrompt.size())).c_str(),
                                 -1, &font, RectOf(0, 0, client.right - 20, height), &format, &ink);
                }
            }
            buffer.Present();
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

void CEvoComboBox::OnLButtonDown(UINT, CPoint) {
    if (!IgnoresMouse()) {
        m_bPressed = TRUE;
        m_nState = kPressed;
        Invalidate(FALSE);
        if (!m_pDropList)
            OpenDropList();
        else
            CloseDropList();
    }
    Default();
}

void CEvoComboBox::OnLButtonUp(UINT, CPoint) {
    if (!IgnoresMouse()) {
        m_nState = kNormal;
        Invalidate(FALSE);
    }
    // Cleared outside the test, so a combo that starts to ignore the mouse between press and
    // release does not stay pressed.
    m_bPressed = FALSE;
    ReleaseCaptureOf(m_hWnd);
    Default();
}

void CEvoComboBox::OnMouseMove(UINT, CPoint point) {
    if (!IgnoresMouse() && !m_bPressed) {
        CRect client;
        GetClientRect(&client);
        if (client.PtInRect(point)) {
            m_nState = kHover;
            // Capture keeps the moves coming after the pointer has left the window. Without it the
            // branch below would miss the exit and the hover look would stay.
            SetCapture();
        } else {
            m_nState = kNormal;
            ReleaseCaptureOf(m_hWnd);
        }
        if (m_nState != m_nPrevState) Invalidate(FALSE);
        m_nPrevState = m_nState;
    }
    Default();
}

// Works in screen coordinates. With a combo 26 high, 5 rows and a cap above 130, the list wants
// 130 pixels: 200 free below give the full list there, 100 give one of 65, and 60 open the full
// list above. The comparisons are strict, so exactly 130 free pixels already lead to the half
// height.
CRect CEvoComboBox::DropListRect(const CRect& combo, int rows, const CRect& monitor) {
    const int rowHeight = combo.Height();
    const int height = std::min(rows * rowHeight, kMaxListHeight);
    const int below = monitor.bottom - combo.bottom;
    if (below > height) return CRect(combo.left, combo.bottom, combo.right, combo.bottom + height);
    // Half as high, scrolled.
    if (below > height / 2) return CRect(combo.left, combo.bottom, combo.right, combo.bottom + height / 2);
    return CRect(combo.left, combo.top - height, combo.right, combo.top);
}

void CEvoComboBox::OpenDropList() {
    CRect combo;
    GetWindowRect(&combo);
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize is set before the call.
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info);

    auto list = std::make_unique<CEvoComboBoxListCtrl>();
    list->m_bFrame = FALSE;
    list->m_bDropDown = TRUE;
    // The same row height that DropListRect multiplies by, so a list of full height fits its rows
    // exactly.
    list->m_nRowHeight = combo.Height();
    const CRect rect = DropListRect(combo, GetItemCount(), CRect(info.rcMonitor));
    list->m_columns = m_columns;
    // The items are cloned, so clearing or editing the combo's rows does not touch an open list.
    // Rows and font are in place before CreateEx because WS_VISIBLE shows the window during
    // creation.
    for (const auto& item : m_items) list->m_items.push_back(std::make_unique<CEvoListCtrl::Item>(*item));
    list->m_strFontName = m_strFontName;
    list->m_nFontSize = m_nFontSize;
    list->m_bBold = m_bBold;
    if (!list->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE, AfxRegisterWndClass(0), L"",
                        WS_POPUP | WS_VISIBLE, rect, this, 0))
        return;
    if (m_nSelected >= 0 && m_nSelected < list->GetItemCount()) {
        list->m_nSelectedRow = m_nSelected;
        list->Invalidate(FALSE);
    }
    list->m_pNotifyTarget = this;
    // Reached after a successful creation. On failure the early return frees the list and
    // m_pDropList stays null, so the next press tries again.
    m_pDropList = std::move(list);
}

void CEvoComboBox::CloseDropList() {
    // Moved out first: destroying the list can bring messages back here.
    std::unique_ptr<CEvoComboBoxListCtrl> list = std::move(m_pDropList);
    if (list && list->m_hWnd) list->DestroyWindow();
}

LRESULT CEvoComboBox::OnListClicked(WPARAM, LPARAM row) {
    if (row == -1) {
        // A focus loss posted before a press or a click closed the list.
        CloseDropList();
        return 0;
    }
    // Compared before m_nSelected is overwritten. The parent is told last, because SendMessageW
    // runs its handler at once, and that handler may ask for the selection or open the list again.
    const bool changed = row != m_nSelected;
    m_nSelected = static_cast<int>(row);
    CloseDropList();
    Invalidate(FALSE);
    if (changed)
        ::SendMessageW(::GetParent(m_hWnd), widgets::kComboSelectionChanged, static_cast<WPARAM>(GetDlgCtrlID()),
                       row);
    return 0;
}
