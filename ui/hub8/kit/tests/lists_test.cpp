/*
 * Drives the list control and the combo box on the test page and checks their scroll offset,
 * selection, notifications and painted pixels. Columns are inserted before rows, and the window is
 * made at (20, 20); a row is 30 pixels high, so without a header y 45 in the list is row 1, and
 * page pixels are list coordinates plus 20. The combo box opens a separate drop list window and
 * takes the row chosen there as its own selection. Expected colours are the constants below,
 * literal values or come from Probe.
 */
#include <kit8/lists.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "kit_host.h"

namespace {

using kit8::CEvoComboBox;
using kit8::CEvoListCtrl;
using kit8::EvoCell;
using kit8test::Capture;
using kit8test::Click;
using kit8test::Mouse;
using kit8test::Note;
using kit8test::Probe;
using kit8test::Pump;
using kit8test::Tick;

constexpr UINT kId = 6101;
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Colours of the OldResource pictures (art/old_resource.table).
constexpr COLORREF kCheckAllNormal = RGB(0xE6, 0xE6, 0xE6), kCheckAllSelect = RGB(0x2B, 0x7C, 0xD3);
constexpr COLORREF kCheckBoxNormal = RGB(0xE6, 0xE6, 0xE6), kCheckBoxCheck = RGB(0x2B, 0x7C, 0xD3);
constexpr COLORREF kLedOn = RGB(0x3C, 0xC8, 0x3C), kLedOff = RGB(0xA0, 0xA0, 0xA0), kLock = RGB(0xC8, 0x96, 0x00);
// Indexed by signal step, weakest first: CellsRowsAndSelectionAsDrawn expects 10 at step 0, 49 at
// 1, 60 at 2 and 100 at 3.
constexpr COLORREF kWifi[4] = {RGB(0xD2, 0x50, 0x50), RGB(0xD2, 0xA0, 0x50), RGB(0xA0, 0xC8, 0x50),
                               RGB(0x3C, 0xB4, 0x3C)};
constexpr COLORREF kUnlitBar = RGB(0xD0, 0xD0, 0xD0);

EvoCell Text(const std::wstring& text) {
    EvoCell cell;
    cell.text = text;
    return cell;
}
// The light, lock and check columns use flag, and the signal column uses number.
EvoCell Flag(int flag, int number = 0) {
    EvoCell cell;
    cell.flag = flag;
    cell.number = number;
    return cell;
}

class ListTest : public kit8test::KitTest {
protected:
    // Created at (20, 20) of the page, `width` x `height`.
    void Create(CEvoListCtrl& list, int width = 300, int height = 200) {
        // ASSERT in a helper leaves this helper but not the test that called it.
        ASSERT_TRUE(list.Create(nullptr, L"List", WS_CHILD | WS_VISIBLE, RECT{20, 20, 20 + width, 20 + height}, &page_,
                                kId));
    }
    // `rows` rows of one text column (and a check column when asked).
    void Fill(CEvoListCtrl& list, int rows) {
        for (int r = 0; r < rows; ++r) {
            // The row number comes from the list while the caption counts from 0 in each call, so
            // a second Fill appends rows that start at "Row 0" again. Column 0 has to exist first,
            // or SetItemText refuses the text.
            const int row = list.InsertItem();
            list.SetItemText(row, Text(L"Row " + std::to_wstring(r)), 0);
        }
    }
    std::vector<Note> NotesOf(UINT message) const {
        std::vector<Note> out;
        for (const Note& n : page_.notes)
            if (n.message == message) out.push_back(n);
        return out;
    }
    // This style belongs to the window class and so to all windows of that class, not to one
    // window.
    static DWORD ClassStyle(HWND hwnd) { return static_cast<DWORD>(::GetClassLongPtrW(hwnd, GCL_STYLE)); }
};

TEST_F(ListTest, ATapMayPanALittleALongerPanIsNoTap) {
    // Ten rows of 30 in a 200-pixel view can scroll by up to 100. Three pixels of pan still count
    // as a tap on row 1, four do not. Dragging down 60 from the top leaves the offset at 0, but
    // the release falls on row 3, so that is no tap either.
    struct {
        const char* what;
        int press_y, release_y;
        bool tap;
        int offset;
    } const cases[] = {
        {"still", 45, 45, true, 0},
        {"panned 3", 45, 42, true, 3},
        {"panned 4", 45, 41, false, 4},
        {"panned a row", 45, 15, false, 30},
        {"moved to another row", 45, 105, false, 0},
    };
    for (const auto& c : cases) {
        CEvoListCtrl list;
        list.InsertColumn(kit8::kColumnText, 120, L"Name", 0, 0);
        Create(list);
        Fill(list, 10);  // 300 pixels of rows in a 200-pixel view
        page_.notes.clear();
        Mouse(list, WM_LBUTTONDOWN, 50, c.press_y, MK_LBUTTON);
        Mouse(list, WM_MOUSEMOVE, 50, c.release_y, MK_LBUTTON);
        Mouse(list, WM_LBUTTONUP, 50, c.release_y);
        EXPECT_EQ(list.m_nScrollOffset, c.offset) << c.what;
        const std::vector<Note> want =
            c.tap ? std::vector<Note>{{kit8::kListClicked, kId, 1, WM_LBUTTONUP}} : std::vector<Note>{};
        EXPECT_EQ(NotesOf(kit8::kListClicked), want) << c.what;
        EXPECT_EQ(list.m_nSelectedRow, -1) << "the list never selects by itself";
        list.DestroyWindow();
    }
}

TEST_F(ListTest, CheckAllInTheHeaderChecksEveryRowAndShowsWhetherAllAre) {
    CEvoListCtrl list;
    list.m_nHeaderHeight = 30;
    list.InsertColumn(kit8::kColumnCheck, 40, L"", 0, 0);
    list.InsertColumn(kit8::kColumnText, 200, L"Device", 0, 0);
    Create(list);
    for (int r = 0; r < 3; ++r) list.InsertItem();
    auto pixels = Capture(page_.m_hWnd, L"list-check-all-none");
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 15}), kCheckAllNormal);
    // The middle of row 1: 20 for the list's place, 30 for the header, then 45.
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 30 + 45}), kCheckBoxNormal);

    Click(list, 20, 15);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(list.GetItemText(0, r).flag, 1) << r;
    EXPECT_EQ(list.m_columns[0].allChecked, 1);
    pixels = Capture(page_.m_hWnd, L"list-check-all");
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 15}), kCheckAllSelect);
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 30 + 45}), kCheckBoxCheck);

    // Unchecking one row's box: the header box no longer shows all.
    Click(list, 20, 30 + 45);
    EXPECT_EQ(list.GetItemText(0, 1).flag, 0);
    EXPECT_EQ(list.GetItemText(0, 0).flag, 1);
    pixels = Capture(page_.m_hWnd, L"list-check-one-off");
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 15}), kCheckAllNormal);
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 30 + 45}), kCheckBoxNormal);
    // The click on the header box sent no kListClicked; this one is from the row.
    EXPECT_EQ(NotesOf(kit8::kListClicked), (std::vector<Note>{{kit8::kListClicked, kId, 1, WM_LBUTTONUP}}));
}

TEST_F(ListTest, ItsFilePicturesAreFoundWhenMadeAndDecodedWhenFirstDrawn) {
    CEvoListCtrl list;
    const kit8::ImagePtr* const files[] = {
        &list.m_pTitleLine,   &list.m_pCheckAllNormal,    &list.m_pCheckAllSelect,   &list.m_pLedOn,
        &list.m_pLedOff,      &list.m_pCheckNormal,       &list.m_pCheckCheck,       &list.m_pCheckPress,
        &list.m_pCheckOver,   &list.m_pCheckCheckOver,    &list.m_pRowLineTop,       &list.m_pRowLineBottom,
        &list.m_pLock,        &list.m_pWifi[0],           &list.m_pWifi[1],          &list.m_pWifi[2],
        &list.m_pWifi[3],     &list.m_pTableTop,          &list.m_pFrameBottomLeft,  &list.m_pFrameBottomRight,
        &list.m_pFrameLine,   &list.m_pFrameLineBottom,   &list.m_pFrameUpLeft,      &list.m_pFrameUpRight,
        &list.m_pTitleLeft,   &list.m_pTitleCentre,       &list.m_pTitleRight,
    };
    // Still before Create: the pictures are known but none has been decoded.
    for (size_t i = 0; i < std::size(files); ++i) EXPECT_TRUE(files[i]->Pending()) << i;
    list.InsertColumn(kit8::kColumnCheck, 40, L"", 0, 0);
    list.InsertColumn(kit8::kColumnText, 200, L"Device", 0, 0);
    Create(list);
    list.InsertItem();
    const auto pixels = Capture(page_.m_hWnd, L"list-file-pictures");
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 15}), kCheckBoxNormal);
    EXPECT_FALSE(list.m_pCheckNormal.Pending());
    EXPECT_TRUE(list.m_pCheckPress.Pending());  // no row is pressed
}

TEST_F(ListTest, AnEmptyListShowsItsTextAndNoScrollColumn) {
    CEvoListCtrl list;
    list.m_strEmptyText = L"No networks";
    list.InsertColumn(kit8::kColumnText, 120, L"Name", 0, 0);
    Create(list);
    auto pixels = Capture(page_.m_hWnd, L"list-empty");
    // The search starts inside out, so the first match sets both ends. A tolerance of 80 takes in
    // blurred letter edges but not the background, whose channels of 0xF0 are 124 away from 0x74.
    int ink = 0, left = 1000, right = 0;
    for (int y = 30; y < 210; ++y)  // inside the frame
        for (int x = 30; x < 310; ++x)
            if (kit8test::Near(pixels.At(x, y), RGB(0x74, 0x74, 0x74), 80)) {
                ++ink;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(ink, 20) << "no empty-list text";
    // The list covers 20 to 320 of the page, so its middle is 170.
    EXPECT_NEAR((left + right) / 2, 170, 4);
    EXPECT_PIXEL(pixels, (POINT{20 + 290, 20 + 100}), RGB(0xF0, 0xF0, 0xF0));
    // Rows that fit draw no scroll column either; rows that do not, do.
    Fill(list, 5);
    list.Invalidate(FALSE);
    pixels = Capture(page_.m_hWnd, L"list-fits");
    EXPECT_FALSE(kit8test::Near(pixels.At(20 + 290, 20 + 10), RGB(0xF9, 0xF9, 0xF9), 2));
    // Ten rows make 300 pixels against a view of 200; the five before made 150 and fitted.
    Fill(list, 5);
    list.Invalidate(FALSE);
    pixels = Capture(page_.m_hWnd, L"list-scrolls");
    // The scroll column is 19 pixels wide, so it starts at 300 - 19 = 281.
    EXPECT_PIXEL(pixels, (POINT{20 + 283, 20 + 150}), RGB(0xF9, 0xF9, 0xF9));  // scroll column
    EXPECT_PIXEL(pixels, (POINT{20 + 290, 20 + 10}), Probe(8250).colour);      // thumb at the top
}

TEST_F(ListTest, TheLastColumnFillsTheRestOfTheWidth) {
    // The last column's own width of 40 gives way to what is left: 400 - 50 - 60 = 290 without
    // rows, and 290 - 19 = 271 when 20 rows need the scroll column.
    struct {
        int rows;
        int last;
    } const cases[] = {{0, 400 - 110}, {20, 400 - 19 - 110}};
    for (const auto& c : cases) {
        CEvoListCtrl list;
        list.InsertColumn(kit8::kColumnText, 50, L"A", 0, 0);
        list.InsertColumn(kit8::kColumnText, 60, L"B", 0, 0);
        list.InsertColumn(kit8::kColumnText, 40, L"C", 0, 0);
        for (int r = 0; r < c.rows; ++r) list.InsertItem();  // before the window: a thumb from the start
        Create(list, 400, 200);
        EXPECT_EQ(list.m_columns[2].width, c.last) << c.rows;
        EXPECT_EQ(list.m_columns[0].width, 50);
        list.DestroyWindow();
    }
}

TEST_F(ListTest, TooltipOnlyForACutOffText) {
    CEvoListCtrl list;
    list.InsertColumn(kit8::kColumnText, 60, L"Name", 0, 0);
    list.InsertColumn(kit8::kColumnText, 100, L"Other", 0, 0);
    Create(list);
    list.InsertItem();
    list.InsertItem();
    list.SetItemText(0, Text(L"A rather long network name"), 0);
    list.SetItemText(1, Text(L"Wi"), 0);
    ASSERT_TRUE(list.m_pToolTip);
    EXPECT_TRUE(ClassStyle(*list.m_pToolTip) & CS_DROPSHADOW);
    EXPECT_FALSE(ClassStyle(list) & CS_DROPSHADOW) << "the layer's shared class changed";

    // The move alone shows nothing; the tooltip appears once its timer fires, which Tick brings
    // about without waiting.
    Mouse(list, WM_MOUSEMOVE, 30, 15);
    EXPECT_FALSE(list.m_pToolTip->IsWindowVisible());
    Tick(list, CEvoListCtrl::kTipTimer);
    ASSERT_TRUE(list.m_pToolTip);
    EXPECT_TRUE(list.m_pToolTip->IsWindowVisible());
    EXPECT_EQ(list.m_pToolTip->m_strTip, L"A rather long network name");
    // The tip lies over the cell, one pixel in at top and bottom, and runs on past the right edge
    // of the 60-pixel column, as the whole text needs more room.
    RECT tip, cell = {0, 0, 60, 30};
    list.m_pToolTip->GetWindowRect(&tip);
    list.ClientToScreen(&cell);
    EXPECT_EQ(tip.left, cell.left);
    EXPECT_EQ(tip.top, cell.top + 1);
    EXPECT_EQ(tip.bottom, cell.bottom - 1);
    EXPECT_GT(tip.right, cell.right);
    auto pixels = Capture(*list.m_pToolTip, L"list-tooltip");
    EXPECT_PIXEL(pixels, (POINT{0, 5}), RGB(10, 10, 10));  // frame
    EXPECT_PIXEL(pixels, (POINT{tip.right - tip.left - 3, 3}), RGB(0xDC, 0xF3, 0xFF));

    // A text that fits: no tooltip; a text column cell of the other column
    // that is empty: none either.
    for (POINT p : {POINT{30, 45}, POINT{100, 45}}) {
        // (30, 45) is "Wi" in row 1, and (100, 45) is the empty cell next to it.
        Mouse(list, WM_MOUSEMOVE, p.x, p.y);
        Tick(list, CEvoListCtrl::kTipTimer);
        ASSERT_TRUE(list.m_pToolTip);
        EXPECT_FALSE(list.m_pToolTip->IsWindowVisible()) << p.x << "," << p.y;
    }
}

TEST_F(ListTest, CellsRowsAndSelectionAsDrawn) {
    CEvoListCtrl list;
    list.m_bFrame = 0;
    for (int type : {kit8::kColumnLight, kit8::kColumnLock, kit8::kColumnSignal})
        list.InsertColumn(type, 40, L"", 0, 0);
    list.InsertColumn(kit8::kColumnText, 100, L"", 0, 0);
    Create(list);
    // Each row holds a light, a lock and a signal; the text column at index 3 stays empty, so the
    // row colours can be read there.
    const EvoCell rows[][3] = {
        {Flag(1), Flag(1), Flag(0, 10)},
        {Flag(0), Flag(0), Flag(0, 60)},
        {Flag(1), Flag(0), Flag(0, 49)},
        {Flag(0), Flag(1), Flag(0, 100)},
    };
    for (const auto& row : rows) {
        const int r = list.InsertItem();
        for (int c = 0; c < 3; ++c) list.SetItemText(r, row[c], c);
    }
    // Set directly, since a tap reports a row without selecting it.
    list.m_nSelectedRow = 2;
    Mouse(list, WM_MOUSEMOVE, 150, 3 * 30 + 10);  // hover row 3
    auto pixels = Capture(page_.m_hWnd, L"list-cells");
    // Points are in list coordinates. The signal column spans 80 to 120, so its picture starts at
    // x 90 and, in row 0, at y 7: (92, 21) falls on the first bar and (107, 9) high on the fourth.
    struct {
        int x, y;
        COLORREF colour;
    } const points[] = {
        {20, 15, kLedOn},   {60, 15, kLock},        {60, 45, RGB(0xF0, 0xF2, 0xF4)},
        {20, 45, kLedOff},  {60, 105, kLock},
        // Signal pictures (20 x 16, centred): the first bar in the step's
        // colour, the fourth lit only at the top step.
        {92, 21, kWifi[0]}, {92, 51, kWifi[2]},     {92, 81, kWifi[1]},
        {92, 111, kWifi[3]}, {107, 9, kUnlitBar},   {107, 99, kWifi[3]},
        {200, 5, kWhite},                            // even row
        {200, 35, RGB(0xF0, 0xF2, 0xF4)},            // odd row
        {200, 62, RGB(0xE8, 0xF5, 0xFF)},            // selected, upper half
        {200, 87, RGB(0xDB, 0xF3, 0xFF)},            // selected, lower half
        {200, 100, RGB(0xDC, 0xF3, 0xFF)},           // hover
        {200, 150, RGB(0xF0, 0xF0, 0xF0)},           // below the rows
    };
    for (const auto& p : points) EXPECT_PIXEL(pixels, (POINT{20 + p.x, 20 + p.y}), p.colour) << p.x << "," << p.y;
    // Disabled: lights off, selection grey.
    list.EnableWindow(FALSE);
    pixels = Capture(page_.m_hWnd, L"list-cells-disabled");
    // The light in row 0 has flag 1 and still shows the off picture once the list is disabled.
    EXPECT_PIXEL(pixels, (POINT{20 + 20, 20 + 15}), kLedOff);
    EXPECT_PIXEL(pixels, (POINT{20 + 200, 20 + 62}), RGB(0xF0, 0xF0, 0xF0));
}

TEST_F(ListTest, WheelAndDoubleClick) {
    CEvoListCtrl list;
    list.InsertColumn(kit8::kColumnText, 120, L"Name", 0, 0);
    Create(list);
    Fill(list, 10);
    POINT screen = {100, 100};
    // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages, so the point is
    // converted first.
    list.ClientToScreen(&screen);
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    // One notch moves the rows 10 pixels; a negative delta, towards the user, scrolls down.
    EXPECT_EQ(list.m_nScrollOffset, 20);
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(list.m_nScrollOffset, 10);
    Mouse(list, WM_LBUTTONDBLCLK, 50, 25, MK_LBUTTON);  // row (25 + 10) / 30
    EXPECT_EQ(NotesOf(kit8::kListDoubleClicked), (std::vector<Note>{{kit8::kListDoubleClicked, kId, 1, WM_LBUTTONDBLCLK}}));
    // The rows shown follow the offset: row 0 starts 10 pixels above.
    auto pixels = Capture(page_.m_hWnd, L"list-scrolled");
    EXPECT_PIXEL(pixels, (POINT{20 + 200, 20 + 5}), kWhite);                    // row 0
    EXPECT_PIXEL(pixels, (POINT{20 + 200, 20 + 25}), RGB(0xF0, 0xF2, 0xF4));   // row 1
}

TEST_F(ListTest, ItemAccessRefusesWhatIsNotThere) {
    CEvoListCtrl list;
    list.InsertColumn(kit8::kColumnCheck, 40, L"", 0, 0);
    list.InsertColumn(kit8::kColumnText, 100, L"", 7, 9);
    EXPECT_EQ(list.m_columns[1].fifth, 7);
    EXPECT_EQ(list.m_columns[1].sixth, 9);
    EXPECT_EQ(list.InsertItem(), 0);
    // The result is 1 when the cell was stored and 0 when the row or column does not exist. Mind
    // the index order: SetItemText takes row, cell, column, while GetItemText takes column, row.
    EXPECT_EQ(list.SetItemText(0, Text(L"x"), 1), 1);
    EXPECT_EQ(list.SetItemText(1, Text(L"x"), 0), 0);
    EXPECT_EQ(list.SetItemText(0, Text(L"x"), 2), 0);
    EXPECT_EQ(list.SetItemText(-1, Text(L"x"), 0), 0);
    const EvoCell cell = list.GetItemText(1, 0);
    EXPECT_EQ(cell.text, L"x");
    EXPECT_EQ(cell.value, kit8::kColumnText);
    // A cell that was never set still reports its column's type in value; a missing column gives
    // 0.
    EXPECT_EQ(list.GetItemText(0, 0).value, kit8::kColumnCheck);
    EXPECT_EQ(list.GetItemText(2, 0).value, 0);
    EXPECT_TRUE(list.GetItemText(1, 5).text.empty());
    list.m_nSelectedRow = 0;
    // Clearing the rows also has to drop the selection, which would otherwise point at a row that
    // is gone.
    list.DeleteAllItems();
    EXPECT_TRUE(list.m_rows.empty());
    EXPECT_EQ(list.m_nSelectedRow, -1);
}

// ---------------------------------------------------------------- combo box

class ComboTest : public ListTest {
protected:
    // At (20, 20) of the page, 200 x 30, with `rows` timeouts.
    void Create(CEvoComboBox& combo, int rows) {
        // The member is reused as a template: push_back copies it, so changing it for the second
        // column leaves the first alone.
        EvoColumn_.type = 0;
        EvoColumn_.width = 5;
        combo.m_columns.push_back(EvoColumn_);
        EvoColumn_.type = kit8::kColumnText;
        EvoColumn_.width = 230;
        combo.m_columns.push_back(EvoColumn_);
        // AddItem runs while the arguments are evaluated, so the row exists before its text is set
        // in the call.
        for (int r = 0; r < rows; ++r) combo.SetItemText(Text(std::to_wstring(r + 1) + L" minutes"), combo.AddItem());
        ASSERT_TRUE(combo.Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, RECT{20, 20, 220, 50}, &page_, kId));
    }
    RECT ListRect(const CEvoComboBox& combo) {
        RECT r = {};
        if (combo.m_pDropList) combo.m_pDropList->GetWindowRect(&r);
        return r;
    }
    kit8::EvoColumn EvoColumn_;
};

TEST_F(ComboTest, OpensBelowHalfHeightOrAboveByTheRoomBelow) {
    MONITORINFO monitor = {};
    // GetMonitorInfoW fails unless cbSize is set first.
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(page_, MONITOR_DEFAULTTONEAREST), &monitor);
    // Eight rows need 240 pixels and open below at full height with 241 free. With exactly 240
    // free they get half, 120, and with 120 free the full list goes above: the room must exceed
    // the height. Twelve rows would need 360 but stop at 300.
    struct {
        int rows;
        int room_below;
        bool above;
        int height;
    } const cases[] = {
        {8, 400, false, 240}, {8, 241, false, 240}, {8, 240, false, 120}, {8, 150, false, 120},
        {8, 120, true, 240},  {8, 60, true, 240},   {12, 400, false, 300},
    };
    for (const auto& c : cases) {
        // The combo's bottom `room_below` pixels above the monitor's bottom.
        page_.SetWindowPos(nullptr, 0, monitor.rcMonitor.bottom - c.room_below - 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        CEvoComboBox combo;
        Create(combo, c.rows);
        Click(combo, 100, 15);
        ASSERT_TRUE(combo.DropListOpen()) << c.room_below;
        RECT box, list = ListRect(combo);
        combo.GetWindowRect(&box);
        EXPECT_EQ(list.bottom - list.top, c.height) << c.rows << " rows, " << c.room_below << " below";
        EXPECT_EQ(c.above ? list.bottom : list.top, c.above ? box.top : box.bottom)
            << c.rows << " rows, " << c.room_below << " below";
        EXPECT_EQ(list.left, box.left);
        EXPECT_EQ(combo.m_pDropList->m_nRowHeight, 30);
        EXPECT_TRUE(ClassStyle(*combo.m_pDropList) & CS_DROPSHADOW);
        combo.DestroyWindow();
        Pump();
    }
}

TEST_F(ComboTest, ChoosingARowSelectsItAndReportsOnlyAChange) {
    CEvoComboBox combo;
    Create(combo, 6);
    Click(combo, 100, 15);
    ASSERT_TRUE(combo.DropListOpen());
    // The handle is kept because the drop list may be gone after the choice, and IsWindow needs a
    // value to ask about.
    HWND list = *combo.m_pDropList;
    Click(list, 50, 2 * 30 + 10);
    EXPECT_FALSE(combo.DropListOpen());
    EXPECT_EQ(combo.m_nSelectedRow, 2);
    // The window may live on until queued messages have run, so it is checked after the pump.
    Pump();
    EXPECT_FALSE(::IsWindow(list));
    // The same row again: closed, nothing reported.
    Click(combo, 100, 15);
    ASSERT_TRUE(combo.DropListOpen());
    EXPECT_EQ(combo.m_pDropList->m_nSelectedRow, 2);
    Click(*combo.m_pDropList, 50, 2 * 30 + 10);
    EXPECT_FALSE(combo.DropListOpen());
    // Two choices of row 2 leave one note, from the first, which changed the selection from none
    // to 2.
    EXPECT_EQ(NotesOf(kit8::kComboChanged), (std::vector<Note>{{kit8::kComboChanged, kId, 2, WM_LBUTTONUP}}));
    EXPECT_TRUE(NotesOf(kit8::kListClicked).empty()) << "the drop list reports to its combo box";
}

TEST_F(ComboTest, ClickingTheComboOrLeavingTheListClosesIt) {
    CEvoComboBox combo;
    Create(combo, 4);
    Click(combo, 100, 15);
    ASSERT_TRUE(combo.DropListOpen());
    Click(combo, 100, 15);
    EXPECT_FALSE(combo.DropListOpen());
    Click(combo, 100, 15);
    ASSERT_TRUE(combo.DropListOpen());
    page_.SetFocus();  // the drop list loses the focus
    Pump();
    EXPECT_FALSE(combo.DropListOpen());
    // Closing without a choice keeps the selection as it was, here none.
    EXPECT_EQ(combo.m_nSelectedRow, -1);
    EXPECT_TRUE(NotesOf(kit8::kComboChanged).empty());
}

TEST_F(ComboTest, DisabledOrSelectedCombosDoNotOpen) {
    CEvoComboBox combo;
    Create(combo, 4);
    for (int state : {CEvoComboBox::kDisabled, CEvoComboBox::kSelected}) {
        // The state is forced directly, and the click must neither open the list nor change that
        // state.
        combo.m_nState = state;
        Click(combo, 100, 15);
        EXPECT_FALSE(combo.DropListOpen()) << state;
        EXPECT_EQ(combo.m_nState, state);
    }
}

TEST_F(ComboTest, DrawsTheSelectedRowOrThePlaceholder) {
    CEvoComboBox combo;
    combo.m_strPlaceholder = L"Choose";
    Create(combo, 4);
    // Four rows have indexes 0 to 3, so 4 is refused with -1; an argument of -1 is accepted and
    // clears the selection.
    EXPECT_EQ(combo.SetCurSel(4), -1);
    EXPECT_EQ(combo.SetCurSel(1), 0);
    auto ink = [&](const testsupport::ClientPixels& pixels) {
        // The area stops at 170 of the combo's 200 pixels, left of the spot where picture 8225 is
        // probed.
        return pixels.Count(RECT{20, 20, 190, 50},
                            [](COLORREF c) { return kit8test::Near(c, RGB(0x5A, 0x5A, 0x5A), 30); });
    };
    auto pixels = Capture(page_.m_hWnd, L"combo-selected");
    const int selected_ink = ink(pixels);
    EXPECT_GT(selected_ink, 20);
    EXPECT_PIXEL(pixels, (POINT{20 + 5, 20 + 15}), Probe(8223).colour);
    EXPECT_PIXEL(pixels, (POINT{20 + 172, 20 + 2}), Probe(8225).colour);
    EXPECT_EQ(combo.SetCurSel(-1), 0);
    pixels = Capture(page_.m_hWnd, L"combo-placeholder");
    EXPECT_GT(ink(pixels), 10);
    // A different count of text-coloured pixels stands for a different text; the letters are not
    // read.
    EXPECT_NE(ink(pixels), selected_ink);
    // Hover and pressed looks.
    Mouse(combo, WM_MOUSEMOVE, 100, 15);
    pixels = Capture(page_.m_hWnd, L"combo-hover");
    EXPECT_PIXEL(pixels, (POINT{20 + 5, 20 + 15}), Probe(8226).colour);
}

}  // namespace
