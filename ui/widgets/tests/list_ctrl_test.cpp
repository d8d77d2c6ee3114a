/*
 * Checks a CEvoListCtrl by what can be observed from outside: painted pixels, notes sent to the
 * dialog, return values and public fields. The fixture puts the list into the host dialog; a test
 * then adds columns first and rows afterwards, because cells are filled by column and row and the
 * last column stretches when rows arrive. Drawing tests compare captures with the art probes,
 * while input tests send mouse, wheel and timer messages and read the notes or the scroll offset.
 * Points are in the list's client coordinates and are converted to the dialog's when a capture is
 * read.
 */
#include <widgets/list_ctrl.h>

#include "kit_host.h"
#include "kit_resource.h"

namespace kittest {
namespace {

using widgets::kListClicked;
using widgets::kListDoubleClicked;
using Cell = CEvoListCtrl::Cell;

constexpr UINT kListId = 3001;
constexpr int kHeader = 34, kRow = 30, kWidth = 320, kHeight = 280;
// kWhite is a plain row and kGround the area below the rows; a selected row also takes kGround
// once the list is disabled.
constexpr COLORREF kWhite = RGB(255, 255, 255), kGround = RGB(0xF0, 0xF0, 0xF0);

// A list at (10, 10) of the dialog, 320 by 280, header 34 and rows 30
// high: visible height 246 (eight rows fit). With the bar shown: up arrow
// (301, 34) to (320, 53), track to 261, down arrow to 280.
class ListTest : public KitTest {
protected:
    // Leaves the list without columns or rows. Calling it again within one test needs Reset first,
    // since list_ is a single object and Create expects no window attached to it.
    void Make(int header = kHeader, int height = kHeight) {
        list_.m_nHeaderHeight = header;
        ASSERT_TRUE(list_.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + kWidth, 10 + height), &dlg_,
                                 kListId));
        Pump();
    }
    // `count` rows of one text column.
    void MakeTextRows(int count, int header = kHeader, int height = kHeight) {
        Make(header, height);
        // 100 is just the starting width: as the sole column it grows to 320 when rows come in, or
        // to 301 when 20 rows bring in the bar.
        list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
        for (int i = 0; i < count; ++i) {
            Cell cell;
            cell.text = L"Row";
            // InsertItem appends and returns the new row's index; SetItem takes the column first
            // and the row second.
            list_.SetItem(0, list_.InsertItem(), cell);
        }
        Pump();
    }
    // Back to a list without window, columns or rows.
    void Reset() {
        // DeleteAllItems keeps the columns, so they are cleared separately; otherwise the next
        // MakeTextRows would add a second column beside the old one. A new window also starts
        // enabled, whatever the old one was.
        if (list_.m_hWnd) list_.DestroyWindow();
        list_.DeleteAllItems();
        list_.m_columns.clear();
        list_.m_rcThumb.SetRectEmpty();
    }
    // The middle of a row: RowY(2) is 34 + 60 + 15 = 109. A scroll offset moves the row up by that
    // amount.
    static int RowY(int row, int offset = 0) { return kHeader + row * kRow + 15 - offset; }
    POINT At(int x, int y) const { return InDialog(list_, x, y); }
    // The row travels in lParam and the list's id in wParam. WM_LBUTTONUP states that the note was
    // sent while the release was handled.
    Note Clicked(int row) const { return {kListClicked, kListId, row, WM_LBUTTONUP}; }

    CEvoListCtrl list_;
};

// ---------------------------------------------------------------- drawing

struct LevelCase {
    int level;
    unsigned picture;
};

TEST_F(ListTest, CellsDrawSignalStepsLockAndRadioDot) {
    Make();
    list_.InsertColumn(CEvoListCtrl::kSignal, 60, L"Signal");
    list_.InsertColumn(CEvoListCtrl::kLock, 40, L"");
    list_.InsertColumn(CEvoListCtrl::kRadio, 40, L"");
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
    // Each step boundary falls into the higher step.
    const LevelCase levels[] = {{100, 7293}, {75, 7293}, {74, 7292}, {50, 7292},
                                {49, 7291},  {25, 7291}, {24, 7290}, {0, 7290}};
    // Eight rows take 240 of the 246 visible pixels, so no bar appears and the last row is fully
    // drawn.
    for (int i = 0; i < 8; ++i) {
        const int row = list_.InsertItem();
        Cell signal;
        signal.level = levels[i].level;
        ASSERT_TRUE(list_.SetItem(0, row, signal));
        Cell flag;
        flag.check = i % 2;  // odd rows: lock shown, radio dot on
        ASSERT_TRUE(list_.SetItem(1, row, flag));
        ASSERT_TRUE(list_.SetItem(2, row, flag));
    }
    // Signal 19 by 16 at (20, 7) of its cell; lock 13 by 16 at (13, 7);
    // radio dot 15 by 15 at (12, 7).
    auto enabled = Capture(dlg_, L"list_cells");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(levels[i].level);
        // Row 2 starts at 34 + 60 = 94, so its pictures, set 7 lower, begin at 101.
        const int top = kHeader + i * kRow;
        const ArtProbe& p = Probe(levels[i].picture);
        EXPECT_PIXEL(enabled, At(20 + p.x, top + 7 + p.y), p.colour);
        const ArtProbe& lock = Probe(7289);
        // A zero flag draws no lock and leaves the row white, whereas the radio cell below has a
        // picture for both values. The lock cell starts at 60, after the signal column, and the
        // radio cell at 60 + 40 = 100.
        EXPECT_PIXEL(enabled, At(60 + 13 + lock.x, top + 7 + lock.y), i % 2 ? lock.colour : kWhite);
        const ArtProbe& dot = Probe(i % 2 ? 7194 : 7283);
        EXPECT_PIXEL(enabled, At(100 + 12 + dot.x, top + 7 + dot.y), dot.colour);
    }

    // Disabled: every radio dot off.
    list_.EnableWindow(FALSE);
    auto disabled = Capture(dlg_, L"list_cells_disabled");
    for (int i = 0; i < 8; ++i)
        EXPECT_PIXEL(disabled, At(100 + 12 + 7, kHeader + i * kRow + 7 + 7), Probe(7283).colour);
}

TEST_F(ListTest, HeaderPictureShowsWhetherEveryRowIsChecked) {
    Make();
    list_.InsertColumn(CEvoListCtrl::kCheckBox, 40, L"");
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
    // The header box (20 by 20) at (10, 7) of the first header cell.
    const POINT box = At(10 + 4, 7 + 4);
    auto empty = Capture(dlg_, L"list_header_empty");
    EXPECT_PIXEL(empty, box, Probe(7286).colour);  // no rows: all checked

    Cell checked;
    // Any row left at the default 0 would turn the header to its unchecked picture.
    checked.check = 1;
    for (int i = 0; i < 3; ++i) list_.SetItem(0, list_.InsertItem(), checked);
    auto all = Capture(dlg_, L"list_header_all_checked");
    EXPECT_PIXEL(all, box, Probe(7286).colour);
    // The field must agree with the picture; the same pair is compared again after row 1 is
    // cleared.
    EXPECT_EQ(list_.m_columns[0].headerCheck, 1);
    // The row boxes (20 by 20) at (10, 5) of their cells.
    EXPECT_PIXEL(all, At(10 + 4, kHeader + kRow + 5 + 4), Probe(7556).colour);

    // A default cell has check 0, so one row of three is now unchecked and the header must follow.
    list_.SetItem(0, 1, Cell{});
    auto one_off = Capture(dlg_, L"list_header_one_unchecked");
    EXPECT_PIXEL(one_off, box, Probe(7285).colour);
    EXPECT_PIXEL(one_off, At(10 + 10, kHeader + kRow + 5 + 1), Probe(7555).colour);
    EXPECT_EQ(list_.m_columns[0].headerCheck, 0);

    // The title and the separator after the first column; a disabled list
    // draws the header background alone.
    auto dark = [](COLORREF c) { return Near(c, RGB(0x74, 0x74, 0x74), 50); };
    RECT title = {140, 0, 220, kHeader};  // the last column, stretched to 280
    ::MapWindowPoints(list_, dlg_, reinterpret_cast<POINT*>(&title), 2);
    // The last column runs from 40 to 320, so its middle is 180 and the title is looked for
    // between 140 and 220.
    EXPECT_GT(one_off.Count(title, dark), 5);
    // x 40 is where the first column ends and the separator stands.
    EXPECT_PIXEL(one_off, At(40, 17), Probe(7284).colour);
    list_.EnableWindow(FALSE);
    auto disabled = Capture(dlg_, L"list_header_disabled");
    EXPECT_EQ(disabled.Count(title, dark), 0);
    EXPECT_PIXEL(disabled, box, Probe(7300).colour);
    EXPECT_PIXEL(disabled, At(40, 17), Probe(7300).colour);
    // The two ends of the disabled header have pictures of their own, sampled at x 2 and x 317.
    EXPECT_PIXEL(disabled, At(2, 17), Probe(7301).colour);
    EXPECT_PIXEL(disabled, At(kWidth - 3, 17), Probe(7302).colour);
}

TEST_F(ListTest, EmptyListShowsItsTextCentredInsideTheFrame) {
    Make();
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
    auto grey = [](COLORREF c) { return Near(c, RGB(0x74, 0x74, 0x74), 50); };
    // The area under the header is 246 high with its middle at 34 + 123 = 157; this rectangle
    // spans 134 to 180 around it. The next one, 38 to 124, must stay free of text, which tells
    // centred from top-aligned.
    RECT centre = {60, kHeader + 100, 260, kHeader + 146};
    RECT top = {60, kHeader + 4, 260, kHeader + 90};
    ::MapWindowPoints(list_, dlg_, reinterpret_cast<POINT*>(&centre), 2);
    ::MapWindowPoints(list_, dlg_, reinterpret_cast<POINT*>(&top), 2);

    auto blank = Capture(dlg_, L"list_empty");
    // m_strEmptyText has not been set yet, so the middle shows bare ground.
    EXPECT_EQ(blank.Count(centre, grey), 0);
    EXPECT_PIXEL(blank, At(160, kHeader + 123), kGround);
    // Frame: edges down both sides, corners at the bottom, nothing along
    // the top without the rounded top.
    EXPECT_PIXEL(blank, At(0, kHeader + 100), Probe(7296).colour);
    EXPECT_PIXEL(blank, At(kWidth - 1, kHeader + 100), Probe(7296).colour);
    EXPECT_PIXEL(blank, At(1, kHeight - 3), Probe(7294).colour);
    EXPECT_PIXEL(blank, At(kWidth - 3, kHeight - 3), Probe(7295).colour);
    EXPECT_PIXEL(blank, At(160, kHeight - 1), Probe(7297).colour);
    // The same point is read again after m_bRoundedTop is set, when the frame's line has to run
    // along the top.
    EXPECT_PIXEL(blank, At(160, kHeader), kGround);

    list_.m_strEmptyText = L"No networks found";
    list_.m_bRoundedTop = TRUE;
    auto text = Capture(dlg_, L"list_empty_text");
    EXPECT_GT(text.Count(centre, grey), 10);
    EXPECT_EQ(text.Count(top, grey), 0);
    EXPECT_PIXEL(text, At(160, kHeader), Probe(7297).colour);
    EXPECT_PIXEL(text, At(1, kHeader + 1), Probe(7298).colour);
    EXPECT_PIXEL(text, At(kWidth - 3, kHeader + 1), Probe(7299).colour);
}

TEST_F(ListTest, RowBandsShowSelectionHoverAndRowLines) {
    MakeTextRows(4);
    // Set directly, without a redraw request; Capture invalidates the whole dialog before reading
    // it.
    list_.m_nSelectedRow = 1;
    Mouse(list_, WM_MOUSEMOVE, 200, RowY(2));
    // Stops here if the move hit another row, since the hover colour below would then prove
    // nothing.
    ASSERT_EQ(list_.m_hover.row, 2);
    const int x = 250;  // right of the texts
    auto enabled = Capture(dlg_, L"list_rows");
    EXPECT_PIXEL(enabled, At(x, kHeader + 5), kWhite);
    EXPECT_PIXEL(enabled, At(x, kHeader + kRow + 5), RGB(0xE8, 0xF5, 0xFF));        // selected, upper half
    EXPECT_PIXEL(enabled, At(x, kHeader + kRow + 20), RGB(0xDB, 0xF3, 0xFF));       // lower half
    EXPECT_PIXEL(enabled, At(x, kHeader + 2 * kRow + 10), RGB(0xDC, 0xF3, 0xFF));   // hover
    EXPECT_PIXEL(enabled, At(x, kHeader + 4 * kRow + 10), kGround);                 // below the rows
    // Row 3 starts at 34 + 90 = 124 and ends at 153. It is neither selected nor hovered, so its
    // lines are the plain ones.
    EXPECT_PIXEL(enabled, At(x, kHeader + 3 * kRow), Probe(7287).colour);           // row's top line
    EXPECT_PIXEL(enabled, At(x, kHeader + 3 * kRow + kRow - 1), Probe(7288).colour);  // bottom line
    EXPECT_PIXEL(enabled, At(kWidth - 10, kHeader + 5), kWhite);  // no bar: rows run to the frame

    list_.EnableWindow(FALSE);
    auto disabled = Capture(dlg_, L"list_rows_disabled");
    // Disabled, the selected row turns to the ground colour and the hovered row goes back to
    // white.
    EXPECT_PIXEL(disabled, At(x, kHeader + kRow + 5), kGround);
    EXPECT_PIXEL(disabled, At(x, kHeader + 2 * kRow + 10), kWhite);
}

struct StretchCase {
    const char* name;
    std::vector<int> widths;
    int rows;
    // Expected width of the last column after the rows are in. Without a bar 320 - 100 leaves 220;
    // 20 rows bring in the 19-pixel bar and leave 201; 200 + 150 already exceed 320, so that last
    // column keeps its 50.
    int last;
};

TEST_F(ListTest, LastColumnFillsTheWidthLeftOver) {
    const StretchCase cases[] = {
        {"fits", {60, 40, 100}, 3, kWidth - 100},
        {"beside the bar", {60, 40, 100}, 20, kWidth - 19 - 100},
        {"too wide", {200, 150, 50}, 3, 50},
        {"one column", {100}, 1, kWidth},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Columns, rows and window of the previous case would otherwise add to this one.
        Reset();
        Make();
        for (int w : c.widths) list_.InsertColumn(CEvoListCtrl::kText, w, L"");
        EXPECT_EQ(list_.m_columns.back().width, c.widths.back());  // columns alone do not stretch
        // Inserting rows triggers the stretch, and may bring in the bar, which takes its width
        // from the last column.
        for (int i = 0; i < c.rows; ++i) list_.InsertItem();
        EXPECT_EQ(list_.m_columns.back().width, c.last);
    }
}

TEST_F(ListTest, OutOfRangeCallsChangeNothing) {
    Make();
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
    list_.InsertColumn(CEvoListCtrl::kCheckBox, 40, L"");
    EXPECT_EQ(list_.InsertItem(), 0);
    EXPECT_EQ(list_.InsertItem(), 1);
    Cell cell;
    cell.text = L"Home";
    cell.check = 1;
    cell.tip = 1;
    // The list has columns 0 and 1 and rows 0 and 1, so these calls miss by one column, by one
    // row, and by a negative index.
    EXPECT_FALSE(list_.SetItem(2, 0, cell));
    EXPECT_FALSE(list_.SetItem(0, 2, cell));
    EXPECT_FALSE(list_.SetItem(-1, 0, cell));
    EXPECT_TRUE(list_.SetItem(0, 1, cell));
    EXPECT_EQ(list_.GetItem(0, 1).text, L"Home");
    // The rejected calls must not have reached row 0 by another route.
    EXPECT_EQ(list_.GetItem(0, 0).text, L"");
    // Reading past the last row yields a default cell instead of failing.
    const Cell none = list_.GetItem(0, 5);
    EXPECT_EQ(none.check + none.tip + none.level, 0);
    EXPECT_TRUE(none.text.empty());

    EXPECT_FALSE(list_.SetColumnCheck(0, 1));  // a text column
    EXPECT_FALSE(list_.SetColumnCheck(7, 1));
    // A text column never counts as all checked, even though an empty check column does in the
    // header test.
    EXPECT_FALSE(list_.IsColumnAllChecked(0));
    EXPECT_TRUE(list_.SetColumnCheck(1, 1));
    EXPECT_TRUE(list_.IsColumnAllChecked(1));

    // The copy has no window: copying works on columns and cells alone.
    CEvoListCtrl copy;
    EXPECT_TRUE(copy.CopyFrom(list_));
    EXPECT_EQ(copy.m_columns.size(), 2u);
    ASSERT_EQ(copy.GetItemCount(), 2);
    EXPECT_EQ(copy.GetItem(0, 1).text, L"Home");
    // Changes the source after copying; the copy must keep its text.
    list_.SetItem(0, 1, Cell{});
    EXPECT_EQ(copy.GetItem(0, 1).text, L"Home");  // items copied, not shared
    CEvoListCtrl columns_only;
    columns_only.InsertColumn(CEvoListCtrl::kText, 50, L"");
    // The target already has a column here. The call is refused and has to leave that column and
    // the empty row list untouched.
    EXPECT_FALSE(columns_only.CopyFrom(list_));
    EXPECT_EQ(columns_only.m_columns.size(), 1u);
    EXPECT_EQ(columns_only.GetItemCount(), 0);

    list_.m_nSelectedRow = 1;
    list_.DeleteAllItems();
    EXPECT_EQ(list_.GetItemCount(), 0);
    EXPECT_EQ(list_.m_columns.size(), 2u);
    // The selected row is gone, so the index falls back to -1 while both columns stay.
    EXPECT_EQ(list_.m_nSelectedRow, -1);
}

// ---------------------------------------------------------------- input

struct ClickCase {
    const char* name;
    POINT press, release;
    // Empty when the press and release must not produce a note.
    std::vector<int> rows;  // rows reported
};

TEST_F(ListTest, PressAndReleaseOnOneRowReportTheRow) {
    MakeTextRows(3);
    const ClickCase cases[] = {
        {"same row", {50, RowY(1)}, {60, RowY(1)}, {1}},
        {"other row", {50, RowY(0)}, {50, RowY(1)}, {}},
        {"past the last row", {50, RowY(3)}, {50, RowY(3)}, {}},
        {"from the header", {50, 17}, {50, RowY(0)}, {}},
        {"the right-hand 19 pixels without a bar", {kWidth - 5, RowY(2)}, {kWidth - 5, RowY(2)}, {2}},
        {"row's last pixel", {50, kHeader + kRow}, {50, kHeader + kRow}, {0}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        dlg_.notes.clear();
        Mouse(list_, WM_LBUTTONDOWN, c.press.x, c.press.y, MK_LBUTTON);
        // Moves with the button held before releasing, so the list sees the pointer arrive at the
        // release point.
        Mouse(list_, WM_MOUSEMOVE, c.release.x, c.release.y, MK_LBUTTON);
        Mouse(list_, WM_LBUTTONUP, c.release.x, c.release.y);
        std::vector<Note> want;
        for (int row : c.rows) want.push_back(Clicked(row));
        EXPECT_EQ(dlg_.notes, want);
        // Whatever the outcome, the press is forgotten and the mouse capture given up; otherwise
        // the next case would start with a stale press.
        EXPECT_FALSE(list_.m_pressed.Valid());
        EXPECT_NE(::GetCapture(), list_.m_hWnd);
    }

    dlg_.notes.clear();
    Mouse(list_, WM_LBUTTONDBLCLK, 50, RowY(2), MK_LBUTTON);
    // y 199 lies below the three rows, which end at 124, so just the first double click is
    // reported.
    Mouse(list_, WM_LBUTTONDBLCLK, 50, RowY(5), MK_LBUTTON);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kListDoubleClicked, kListId, 2, WM_LBUTTONDBLCLK}}));

    // A disabled list ignores the mouse.
    list_.EnableWindow(FALSE);
    dlg_.notes.clear();
    Click(list_, 50, RowY(1));
    Mouse(list_, WM_LBUTTONDBLCLK, 50, RowY(1), MK_LBUTTON);
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ListTest, ClickGoesToTheNotifyTarget) {
    MakeTextRows(3);
    KitHostDlg target;
    ASSERT_TRUE(target.Create(IDD_KIT_HOST));
    // The target takes the parent's place rather than being told in addition: dlg_ must stay
    // without notes.
    list_.m_pNotifyTarget = &target;
    Click(list_, 50, RowY(0));
    EXPECT_TRUE(dlg_.notes.empty());
    EXPECT_EQ(target.notes, std::vector<Note>{Clicked(0)});
    target.DestroyWindow();
}

struct DragCase {
    // Pixels the pointer moves upwards; a negative value moves it down. The offset grows with
    // upward movement.
    int drag;
    bool dragToScroll;
    bool clicked;
    int offset;
};

TEST_F(ListTest, DraggingTheContentByFourPixelsIsNoClick) {
    MakeTextRows(20);
    const DragCase cases[] = {
        {3, true, true, 3},
        {4, true, false, 4},
        {-4, true, true, 0},   // clamped at the top: the offset did not move
        {40, false, true, 0},  // drag to scroll off: no scrolling, a click
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.drag);
        // The previous case may have left the list scrolled by 3 or 4 pixels.
        list_.SetScrollOffset(0);
        list_.m_bDragToScroll = c.dragToScroll;
        dlg_.notes.clear();
        // Row 4 has its middle at 169. After a drag of 4 the pointer is at 165 and the content has
        // moved along by 4, so it is still over row 4; the missing click comes from the drag and
        // not from a change of row.
        const int y = RowY(4);
        Mouse(list_, WM_LBUTTONDOWN, 50, y, MK_LBUTTON);
        Mouse(list_, WM_MOUSEMOVE, 50, y - c.drag, MK_LBUTTON);
        EXPECT_EQ(list_.m_nScrollOffset, c.offset);
        // Without scrolling, 169 - 40 = 129 would be over row 3, so the pointer returns to 169 for
        // the release.
        const int release_y = c.dragToScroll ? y - c.drag : y;  // over the same row
        Mouse(list_, WM_LBUTTONUP, 50, release_y);
        EXPECT_EQ(dlg_.notes, c.clicked ? std::vector<Note>{Clicked(4)} : std::vector<Note>{});
        // The drag has to end with the release even when it counted as a click.
        EXPECT_FALSE(list_.m_bDragActive);
    }
}

TEST_F(ListTest, CheckBoxCellsFlipOnReleaseAndTheHeaderFlipsEveryRow) {
    Make();
    list_.InsertColumn(CEvoListCtrl::kCheckBox, 40, L"");
    list_.InsertColumn(CEvoListCtrl::kRadio, 40, L"");
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
    for (int i = 0; i < 3; ++i) list_.InsertItem();

    // x 20 is in the check box column (0 to 40), x 60 in the radio column (40 to 80) and x 200 in
    // the text column.
    Mouse(list_, WM_LBUTTONDOWN, 20, RowY(0), MK_LBUTTON);
    EXPECT_EQ(list_.GetItem(0, 0).check, 0);  // not before the release
    auto pressed = Capture(dlg_, L"list_check_pressed");
    EXPECT_PIXEL(pressed, At(10 + 10, kHeader + 5 + 1), Probe(7560).colour);
    Mouse(list_, WM_LBUTTONUP, 20, RowY(0));
    EXPECT_EQ(list_.GetItem(0, 0).check, 1);
    // The pointer is sent over the cell again so that the hover picture is in effect when the
    // capture is taken.
    Mouse(list_, WM_MOUSEMOVE, 20, RowY(0));
    auto hover = Capture(dlg_, L"list_check_hover");
    EXPECT_PIXEL(hover, At(10 + 4, kHeader + 5 + 4), Probe(7557).colour);
    // Row 1 is unchecked and not under the pointer, so it keeps the plain picture; the next move
    // changes that.
    EXPECT_PIXEL(hover, At(10 + 10, kHeader + kRow + 5 + 1), Probe(7555).colour);
    Mouse(list_, WM_MOUSEMOVE, 20, RowY(1));
    auto hover_off = Capture(dlg_, L"list_check_hover_unchecked");
    EXPECT_PIXEL(hover_off, At(10 + 10, kHeader + kRow + 5 + 1), Probe(7559).colour);

    // A second click takes the check away again, so the flip works in both directions.
    Click(list_, 20, RowY(0));
    EXPECT_EQ(list_.GetItem(0, 0).check, 0);
    Mouse(list_, WM_LBUTTONDOWN, 20, RowY(0), MK_LBUTTON);
    Mouse(list_, WM_LBUTTONUP, 20, RowY(1));  // another cell: no flip
    EXPECT_EQ(list_.GetItem(0, 0).check + list_.GetItem(0, 1).check, 0);
    Click(list_, 60, RowY(0));  // a radio dot is not changed by a click
    EXPECT_EQ(list_.GetItem(1, 0).check, 0);

    // The header: every row checked, then every row unchecked.
    Click(list_, 20, 17);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list_.GetItem(0, row).check, 1);
    auto all = Capture(dlg_, L"list_header_clicked");
    EXPECT_PIXEL(all, At(10 + 4, 7 + 4), Probe(7286).colour);
    Click(list_, 20, 17);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list_.GetItem(0, row).check, 0);
    // One row unchecked: the header shows it, and its click checks them all.
    Click(list_, 20, 17);
    // Clears row 2 alone, giving the mixed state: rows 0 and 1 checked, row 2 not.
    Click(list_, 20, RowY(2));
    auto one_off = Capture(dlg_, L"list_header_after_row_click");
    EXPECT_PIXEL(one_off, At(10 + 4, 7 + 4), Probe(7285).colour);
    Click(list_, 20, 17);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list_.GetItem(0, row).check, 1);
    // The radio column's header flips it too; a text column's does nothing.
    Click(list_, 60, 17);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list_.GetItem(1, row).check, 1);
    Click(list_, 200, 17);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list_.GetItem(2, row).check, 0);
    // Header clicks report nothing; each row click its row.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Clicked(0), Clicked(0), Clicked(0), Clicked(2)}));
}

TEST_F(ListTest, WheelScrollsTenPixelsPerMessage) {
    MakeTextRows(20);  // 600 high in 246: maximum 354
    // The delta sits in the high word as a signed 16-bit value, hence the casts, which keep -120
    // intact.
    auto wheel = [&](int delta) {
        ::PostMessageW(list_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
        Pump();
    };
    // The sign alone counts: -360 adds 10 just as -120 does, and a delta of 1 takes 10 back. The
    // last step tries to go below 0 and stays there.
    const std::pair<int, int> steps[] = {{-WHEEL_DELTA, 10}, {-3 * WHEEL_DELTA, 20}, {1, 10},
                                         {WHEEL_DELTA, 0},   {WHEEL_DELTA, 0}};
    for (const auto& [delta, offset] : steps) {
        wheel(delta);
        EXPECT_EQ(list_.m_nScrollOffset, offset) << delta;
    }
    list_.SetScrollOffset(350);
    wheel(-WHEEL_DELTA);
    // 350 + 10 is cut to the maximum of 354.
    EXPECT_EQ(list_.m_nScrollOffset, 354);
    list_.EnableWindow(FALSE);
    wheel(WHEEL_DELTA);
    EXPECT_EQ(list_.m_nScrollOffset, 354);

    // Content that fits leaves every request at 0.
    Reset();
    MakeTextRows(5);
    wheel(-WHEEL_DELTA);
    EXPECT_EQ(list_.m_nScrollOffset, 0);
}

TEST_F(ListTest, ThumbLengthConversionsAndPaging) {
    MakeTextRows(20);
    // 246 / 600 of the 208-pixel track: 85; free track 123.
    EXPECT_EQ(list_.m_rcThumb, CRect(301, 53, 320, 53 + 85));
    EXPECT_EQ(list_.m_nMaxScrollOffset, 354);
    // 177 * 123 / 354 is 61.5, so this value shows that the conversion rounds instead of cutting.
    // Back the other way, 41 * 354 / 123 is exactly 118, and the full travel of 123 gives the full
    // 354.
    EXPECT_EQ(list_.ThumbOffsetFor(177), 62);   // 61.5 + 0.5
    EXPECT_EQ(list_.ScrollOffsetFor(41), 118);  // 118.0
    EXPECT_EQ(list_.ScrollOffsetFor(123), 354);

    // Track clicks page by one client height.
    Click(list_, 310, 200);
    EXPECT_EQ(list_.m_nScrollOffset, 280);
    // 280 * 123 / 354 = 97.3 gives 97, so the thumb now runs from 150 to 235 and y 255 is below it
    // again.
    EXPECT_EQ(list_.m_rcThumb.top, 53 + list_.ThumbOffsetFor(280));
    Click(list_, 310, 255);
    // 280 + 280 would be 560 and is cut to 354, with the thumb resting at the end of the track.
    EXPECT_EQ(list_.m_nScrollOffset, 354);
    EXPECT_EQ(list_.m_rcThumb.bottom, 261);
    // The thumb now starts at 176, so y 60 is above it: 354 - 280 = 74.
    Click(list_, 310, 60);
    EXPECT_EQ(list_.m_nScrollOffset, 74);

    // Dragging the thumb, kept inside the track.
    list_.ScrollListBy(-1000);
    Mouse(list_, WM_LBUTTONDOWN, 310, 60, MK_LBUTTON);
    EXPECT_EQ(list_.m_nThumbState, CEvoListCtrl::kPartPressed);
    // The pointer moves 41 pixels and the thumb follows by the same distance; the offset comes
    // from the conversion checked above.
    Mouse(list_, WM_MOUSEMOVE, 310, 101, MK_LBUTTON);
    EXPECT_EQ(list_.m_rcThumb.top, 53 + 41);
    EXPECT_EQ(list_.m_nScrollOffset, 118);
    Mouse(list_, WM_MOUSEMOVE, 310, 2000, MK_LBUTTON);
    EXPECT_EQ(list_.m_rcThumb.bottom, 261);
    EXPECT_EQ(list_.m_nScrollOffset, 354);
    // The release is far outside the list and must still end the drag.
    Mouse(list_, WM_LBUTTONUP, 310, 2000);
    EXPECT_EQ(list_.m_nThumbState, CEvoListCtrl::kPartNormal);
    EXPECT_FALSE(list_.m_bThumbDragging);
    // Neither paging nor dragging may be taken for a click on a row.
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ListTest, HeldArrowScrollsOneRowPerTickUntilTheEnd) {
    MakeTextRows(20);
    Mouse(list_, WM_LBUTTONDOWN, 310, 270, MK_LBUTTON);
    EXPECT_EQ(list_.m_nDownState, CEvoListCtrl::kPartPressed);
    // The press alone does not scroll; the timer ticks and the release do.
    EXPECT_EQ(list_.m_nScrollOffset, 0);
    Tick(list_, CEvoListCtrl::kDownTimer);
    Tick(list_, CEvoListCtrl::kDownTimer);
    EXPECT_EQ(list_.m_nScrollOffset, 60);
    // 60 from two ticks plus 30 for the release makes 90.
    Mouse(list_, WM_LBUTTONUP, 310, 270);  // released on the arrow: one row more
    EXPECT_EQ(list_.m_nScrollOffset, 90);
    Tick(list_, CEvoListCtrl::kDownTimer);  // after the release: nothing
    EXPECT_EQ(list_.m_nScrollOffset, 90);

    Mouse(list_, WM_LBUTTONDOWN, 310, 270, MK_LBUTTON);
    // 90 + 12 * 30 would be 450; the list stops at 354 while ticks keep coming.
    for (int i = 0; i < 12; ++i) Tick(list_, CEvoListCtrl::kDownTimer);
    EXPECT_EQ(list_.m_nScrollOffset, 354);
    EXPECT_EQ(list_.m_rcThumb.bottom, 261);
    // Adds no further row, and y 150, which is on the track above the thumb, must not page up
    // either.
    Mouse(list_, WM_LBUTTONUP, 310, 150);  // released off the arrow
    EXPECT_EQ(list_.m_nScrollOffset, 354);

    Mouse(list_, WM_LBUTTONDOWN, 310, 40, MK_LBUTTON);
    Tick(list_, CEvoListCtrl::kUpTimer);
    EXPECT_EQ(list_.m_nScrollOffset, 324);
    // The up arrow follows the same pattern: 354 - 30 = 324 by the tick, then 294 by the release.
    Mouse(list_, WM_LBUTTONUP, 310, 40);
    EXPECT_EQ(list_.m_nScrollOffset, 294);
    EXPECT_TRUE(dlg_.notes.empty());
}

// A list so low that its track is no longer than the 15-pixel thumb:
// nothing divides by the empty free track.
TEST_F(ListTest, TrackNoLongerThanTheThumbGivesOffsetZero) {
    for (int track : {15, 4}) {
        SCOPED_TRACE(track);
        Reset();
        // Heights are 87 and 76, which leave 53 and 42 pixels below the header. In proportion the
        // thumb would be about one pixel or less, so the minimum of 15 applies and the free track
        // is 15 - 15 = 0 or 4 - 15 = -11.
        const int height = kHeader + 19 + track + 19;
        MakeTextRows(20, kHeader, height);
        ASSERT_EQ(list_.m_rcThumb.Height(), 15);
        EXPECT_EQ(list_.ScrollOffsetFor(3), 0);
        // y 55 is on the thumb, so the following move is a real thumb drag of 38 pixels that must
        // not scroll.
        Mouse(list_, WM_LBUTTONDOWN, 310, kHeader + 19 + 2, MK_LBUTTON);
        Mouse(list_, WM_MOUSEMOVE, 310, kHeader + 19 + 40, MK_LBUTTON);
        Mouse(list_, WM_LBUTTONUP, 310, kHeader + 19 + 40);
        EXPECT_EQ(list_.m_nScrollOffset, 0);
        // No pixel is compared; what counts is that painting gets through with such a small track.
        Capture(dlg_, L"list_small_track");
    }
}

TEST_F(ListTest, BuiltInBarDrawsItsPartsByState) {
    MakeTextRows(20);  // thumb 53 .. 138
    const int left = kWidth - 19;
    auto normal = Capture(dlg_, L"list_bar_normal");
    // Thumb pieces 13 wide, centred: x 304 .. 316; start cap 4 high.
    EXPECT_PIXEL(normal, At(left + 4, 53 + 10), Probe(7122).colour);
    EXPECT_PIXEL(normal, At(left + 9, 53 + 2), Probe(7132).colour);
    EXPECT_PIXEL(normal, At(left + 9, 53 + 42), Probe(7125).colour);  // grip at the centre
    EXPECT_PIXEL(normal, At(left + 9, 200), RGB(0xF9, 0xF9, 0xF9));
    EXPECT_PIXEL(normal, At(left, 200), RGB(0xE7, 0xE7, 0xE7));
    // Arrows 17 by 17, centred in 19 by 19.
    EXPECT_PIXEL(normal, At(left + 1 + 1, kHeader + 1 + 1), Probe(7136).colour);
    EXPECT_PIXEL(normal, At(left + 1 + 1, kHeight - 19 + 1 + 1), Probe(7129).colour);
    EXPECT_PIXEL(normal, At(left - 10, kHeader + 5), kWhite);  // rows end before the bar

    // From here on the offset stays 0: the thumb is released where it was pressed, and the up
    // arrow cannot scroll above the top. The sampled points therefore stay valid.
    Mouse(list_, WM_MOUSEMOVE, left + 9, 70);
    EXPECT_PIXEL(Capture(dlg_, L"list_bar_thumb_hover"), At(left + 4, 53 + 10), Probe(7123).colour);
    Mouse(list_, WM_LBUTTONDOWN, left + 9, 70, MK_LBUTTON);
    EXPECT_PIXEL(Capture(dlg_, L"list_bar_thumb_pressed"), At(left + 4, 53 + 10), Probe(7124).colour);
    Mouse(list_, WM_LBUTTONUP, left + 9, 70);
    // The pointer moves from the thumb to the up arrow at y 43, with the button up.
    Mouse(list_, WM_MOUSEMOVE, left + 9, kHeader + 9);
    EXPECT_PIXEL(Capture(dlg_, L"list_bar_up_hover"), At(left + 2, kHeader + 2), Probe(7137).colour);
    Mouse(list_, WM_LBUTTONDOWN, left + 9, kHeader + 9, MK_LBUTTON);
    EXPECT_PIXEL(Capture(dlg_, L"list_bar_up_pressed"), At(left + 2, kHeader + 2), Probe(7138).colour);
    Mouse(list_, WM_LBUTTONUP, left + 9, kHeader + 9);
    Mouse(list_, WM_MOUSEMOVE, left + 9, kHeight - 9);
    EXPECT_PIXEL(Capture(dlg_, L"list_bar_down_hover"), At(left + 2, kHeight - 17), Probe(7130).colour);
}

TEST_F(ListTest, TooltipShowsACutTextOnlyAfterTheDelay) {
    Make();
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"Name");
    list_.InsertColumn(CEvoListCtrl::kText, 100, L"");
    const wchar_t* kLong = L"A network name far wider than its column";
    struct Row {
        int tip;
        const wchar_t* text;
    } rows[] = {{1, kLong}, {0, kLong}, {1, L"Home"}, {1, L""}};
    for (const Row& r : rows) {
        Cell cell;
        cell.tip = r.tip;
        cell.text = r.text;
        list_.SetItem(0, list_.InsertItem(), cell);
    }
    CEvoToolTip& tip = list_.m_toolTip;
    // The tip window exists along with the list, hidden until the timer shows it.
    ASSERT_TRUE(tip.m_hWnd);
    EXPECT_FALSE(tip.IsWindowVisible());

    Mouse(list_, WM_MOUSEMOVE, 50, RowY(0));
    EXPECT_FALSE(tip.IsWindowVisible());  // not before timer 100
    // The delay is replaced by a tick sent from the test, so nothing depends on real waiting time.
    Tick(list_, CEvoListCtrl::kTipTimer);
    ASSERT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(tip.m_strText, kLong);
    CRect shown;
    tip.GetWindowRect(&shown);
    POINT row_top = {0, kHeader};
    ::ClientToScreen(list_, &row_top);
    EXPECT_EQ(shown.left, row_top.x);
    // One pixel below the row's top and two pixels lower in height than the row: 28 for a row of
    // 30, which leaves one pixel free above and below.
    EXPECT_EQ(shown.top, row_top.y + 1);
    EXPECT_EQ(shown.Height(), kRow - 2);
    // Wider than the 100-pixel column, since the whole text has to fit.
    EXPECT_GT(shown.Width(), 100);
    auto pixels = Capture(tip, L"list_tooltip");
    // The corner shows the border colour; a point two pixels further in shows the fill.
    EXPECT_PIXEL(pixels, (POINT{0, 0}), RGB(10, 10, 10));
    EXPECT_PIXEL(pixels, (POINT{shown.Width() - 3, 2}), CEvoToolTip::kFill);

    // Leaving the cell hides it; cells without the tip flag, with a text
    // that fits, or without text show none.
    for (int row = 1; row < 4; ++row) {
        SCOPED_TRACE(row);
        Mouse(list_, WM_MOUSEMOVE, 50, RowY(row));
        // For row 1 this checks that leaving row 0 hides its tip; the check after the tick covers
        // the cell's own conditions.
        EXPECT_FALSE(tip.IsWindowVisible());
        Tick(list_, CEvoListCtrl::kTipTimer);
        EXPECT_FALSE(tip.IsWindowVisible());
    }
    // A second column's empty cell shows none either.
    Mouse(list_, WM_MOUSEMOVE, 150, RowY(0));
    Tick(list_, CEvoListCtrl::kTipTimer);
    EXPECT_FALSE(tip.IsWindowVisible());
    // While the content is dragged the timer shows nothing.
    Mouse(list_, WM_MOUSEMOVE, 50, RowY(0));
    // This cell showed its tip on a plain hover above, so the held button is what keeps it hidden
    // now.
    Mouse(list_, WM_LBUTTONDOWN, 50, RowY(0), MK_LBUTTON);
    Tick(list_, CEvoListCtrl::kTipTimer);
    EXPECT_FALSE(tip.IsWindowVisible());
    Mouse(list_, WM_LBUTTONUP, 50, RowY(0));
}

}  // namespace
}  // namespace kittest
