/*
 * Drives a combo box in a host dialog with mouse messages and checks its state, the notes the
 * dialog receives and the pixels it draws. The fixture gives each test a combo with five text rows
 * and no selection. A press on the combo creates its drop list, held in m_pDropList; a click on a
 * list row sets the selection, closes the list and posts a note if the row changed. Messages may
 * be queued, so Pump has to run before their effects are checked. Tests that open one list after
 * another call SettleFocus in between.
 */
#include <widgets/combo_box.h>

#include "kit_host.h"

#include <string>
#include <vector>

namespace kittest {
namespace {

using widgets::kComboSelectionChanged;

constexpr UINT kComboId = 160020;
constexpr int kWidth = 200, kHeight = 24;

ComboTable::Cell TextCell(const std::wstring& text) {
    ComboTable::Cell cell;
    cell.text = text;
    return cell;
}

// A combo of one text column at (20, 20), 24 pixels high: its rows are 24
// pixels high too.
class ComboBoxTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(combo_.Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, CRect(20, 20, 20 + kWidth, 20 + kHeight),
                                  &dlg_, kComboId));
        combo_.SetImages(9340, 9341, 9342);
        combo_.InsertColumn(ComboTable::kText, kWidth);
        Fill(5);
        Pump();
    }
    // Replaces the rows. Emptying the table also clears the selection, so a test that needs one
    // must select again after calling this.
    void Fill(int rows) {
        combo_.DeleteAllItems();
        for (int i = 0; i < rows; ++i) combo_.SetItemText(combo_.AddItem(), 0, TextCell(L"Row " + std::to_wstring(i)));
    }
    // The list stays owned by the combo. The check here does not stop the test, so callers assert
    // the returned pointer before they use it.
    CEvoComboBoxListCtrl* Open() {
        Click(combo_, 100, 12);
        EXPECT_TRUE(combo_.m_pDropList) << "the press opens the list";
        return combo_.m_pDropList.get();
    }
    static CRect WindowRectOf(HWND hwnd) {
        CRect r;
        ::GetWindowRect(hwnd, &r);
        return r;
    }
    // Moves the dialog so that `free` pixels of the monitor lie below the combo.
    CRect PlaceAbove(int free) {
        MONITORINFO info{};
        // GetMonitorInfoW fails unless cbSize is set before the call.
        info.cbSize = sizeof info;
        ::GetMonitorInfoW(::MonitorFromWindow(combo_.m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
        const CRect combo = WindowRectOf(combo_.m_hWnd), dialog = WindowRectOf(dlg_.m_hWnd);
        // Measured to the edge of the whole monitor, not of its work area, so a taskbar counts as
        // free space. With a monitor bottom of 1080, 288 pixels wanted and the combo's bottom at
        // 500, the dialog moves down by 1080 - 288 - 500 = 292.
        const int dy = (info.rcMonitor.bottom - free) - combo.bottom;
        dlg_.SetWindowPos(nullptr, dialog.left, dialog.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        // Read again after the move, because the list is placed by the combo's new screen
        // position.
        return WindowRectOf(combo_.m_hWnd);
    }
    // A destroyed list's focus changes come from the display server, late:
    // they are taken before the next press (a late one would close the new list).
    void SettleFocus() {
        // The signed difference keeps the loop right when the tick count wraps to 0: from
        // 0xFFFFFFF0 to an end of 0x64 it is 0x74, still 116 ms to go, where a plain comparison
        // would end the loop at once.
        for (const DWORD until = ::GetTickCount() + 300; static_cast<LONG>(until - ::GetTickCount()) > 0;) {
            Pump();
            ::Sleep(10);
        }
    }
    // The note expected after a row click: the new row index, with the button release as its
    // event.
    static Note Changed(int index) { return {kComboSelectionChanged, kComboId, index, WM_LBUTTONUP}; }

    CEvoComboBox combo_;
};

// The full height is 24 pixels a row, at most 300: 12 rows give 288, 13 would give 312 and are
// cut. The list opens below at full height if more than that is free, below at half height if more
// than half is free, and otherwise above at full height. For 12 rows, 289 free pixels give 288
// below, 145 give 144 below, and 144 give 288 above.
TEST_F(ComboBoxTest, ListHeightAndPlacement) {
    struct Case {
        int rows, free;
        bool below;
        int height;
    };
    const Case cases[] = {
        {12, 400, true, 288},
        {13, 400, true, 300},   // capped
        {12, 289, true, 288},
        {12, 288, true, 144},   // not more than the list: half as high, below
        {12, 200, true, 144},
        {12, 145, true, 144},
        {12, 144, false, 288},  // not more than half: above
        {12, 100, false, 288},
        {3, 80, true, 72},
        {3, 50, true, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.free << " pixels free below");
        Fill(c.rows);
        const CRect combo = PlaceAbove(c.free);
        CEvoComboBoxListCtrl* list = Open();
        ASSERT_TRUE(list);
        // In both places the list is as wide as the combo and touches it, with its top edge at the
        // combo's bottom or its bottom edge at the combo's top.
        const CRect want = c.below ? CRect(combo.left, combo.bottom, combo.right, combo.bottom + c.height)
                                   : CRect(combo.left, combo.top - c.height, combo.right, combo.top);
        EXPECT_EQ(WindowRectOf(list->m_hWnd), want);
        EXPECT_EQ(list->m_nRowHeight, kHeight);
        EXPECT_EQ(list->GetItemCount(), c.rows);
        // Topmost keeps the list above the dialog it overlaps; the tool window style keeps it off
        // the taskbar.
        const LONG_PTR ex = ::GetWindowLongPtrW(list->m_hWnd, GWL_EXSTYLE);
        EXPECT_TRUE(ex & WS_EX_TOPMOST);
        EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
        Click(combo_, 100, 12);  // a press on the open combo closes it
        EXPECT_FALSE(combo_.m_pDropList);
        EXPECT_FALSE(::IsWindow(list->m_hWnd));
        SettleFocus();
    }
    // The notes are not cleared inside the loop, so this covers the ten cases together: opening
    // and closing without a row click reports nothing.
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ComboBoxTest, RowClickReportsOnlyAChangedSelection) {
    struct Case {
        int selected, clicked;
        bool reported;
    };
    const Case cases[] = {
        {-1, 2, true},
        {2, 4, true},
        {4, 4, false},  // the selected row: closes, reports nothing
        {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " selected, row " << c.clicked << " clicked");
        // Index -1 is accepted and clears the selection, which lets the first case start with
        // none.
        ASSERT_EQ(combo_.SetCurSel(c.selected), 0);
        dlg_.notes.clear();
        CEvoComboBoxListCtrl* list = Open();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->m_nSelectedRow, c.selected);
        // The handle is taken while the list is open, because the click empties the combo's
        // pointer to it.
        const HWND hwnd = list->m_hWnd;
        // Aims at the middle of the row: row 4 is hit at y 4 * 24 + 12 = 108.
        Click(hwnd, 50, c.clicked * kHeight + 12);
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_FALSE(combo_.m_pDropList);
        EXPECT_EQ(combo_.GetCurSel(), c.clicked);
        // Comparing the whole vector also catches a second note for the same click.
        EXPECT_EQ(dlg_.notes, c.reported ? std::vector<Note>{Changed(c.clicked)} : std::vector<Note>{});
        SettleFocus();
    }
}

// The press hits row 0 and the release, at y 84, row 3. Five rows fit in the list, so there is
// nothing to scroll and the release must simply be ignored.
TEST_F(ComboBoxTest, PressAndReleaseOnDifferentRowsIsNoClick) {
    CEvoComboBoxListCtrl* list = Open();
    ASSERT_TRUE(list);
    Mouse(list->m_hWnd, WM_LBUTTONDOWN, 50, 12, MK_LBUTTON);
    Mouse(list->m_hWnd, WM_LBUTTONUP, 50, 3 * kHeight + 12);
    EXPECT_TRUE(combo_.m_pDropList);
    EXPECT_EQ(combo_.GetCurSel(), -1);
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ComboBoxTest, FocusLossClosesTheListAndKeepsTheSelection) {
    combo_.SetCurSel(3);
    CEvoComboBoxListCtrl* list = Open();
    ASSERT_TRUE(list);
    const HWND hwnd = list->m_hWnd;
    // The list is given the focus explicitly, and the assertion below confirms it, so that the
    // dialog really takes it away in the next step.
    list->SetFocus();
    Pump();
    ASSERT_EQ(::GetFocus(), hwnd);
    dlg_.SetFocus();  // a click elsewhere
    Pump();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(combo_.m_pDropList);
    EXPECT_EQ(combo_.GetCurSel(), 3);
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ComboBoxTest, LateFocusLossAfterTheListClosedChangesNothing) {
    combo_.SetCurSel(1);
    // The press that closes the list comes first, the list's focus loss after it.
    ASSERT_TRUE(Open());
    ::PostMessageW(combo_.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 12));
    ::PostMessageW(combo_.m_hWnd, widgets::kListClicked, 0, -1);
    // Both messages were posted, so they wait in the queue together and are handled in the order
    // press, focus loss. Row -1 in the second means that no row was clicked, and it must neither
    // reopen the list nor clear the selection.
    Pump();
    Mouse(combo_, WM_LBUTTONUP, 100, 12);
    EXPECT_FALSE(combo_.m_pDropList);
    EXPECT_EQ(combo_.GetCurSel(), 1);
    // After a row click: the list is gone when its focus loss arrives.
    CEvoComboBoxListCtrl* list = Open();
    ASSERT_TRUE(list);
    const HWND hwnd = list->m_hWnd;
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 2 * kHeight + 12));
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(50, 2 * kHeight + 12));
    ::PostMessageW(combo_.m_hWnd, widgets::kListClicked, 0, -1);
    Pump();
    EXPECT_FALSE(combo_.m_pDropList);
    EXPECT_EQ(combo_.GetCurSel(), 2);
    // One note for row 2: the late message with row -1 is not taken for another change of
    // selection.
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(2)});
    SettleFocus();
    // The next press opens a list again.
    EXPECT_TRUE(Open());
}

// The state is written straight into the member. That it is unchanged afterwards shows that
// neither the move turned it into hover nor the press into pressed.
TEST_F(ComboBoxTest, SelectedAndDisabledIgnoreTheMouse) {
    for (int state : {CEvoComboBox::kDisabled, CEvoComboBox::kSelected}) {
        SCOPED_TRACE(testing::Message() << "state " << state);
        combo_.m_nState = state;
        Mouse(combo_, WM_MOUSEMOVE, 100, 12);
        Click(combo_, 100, 12);
        EXPECT_FALSE(combo_.m_pDropList);
        EXPECT_EQ(combo_.m_nState, state);
    }
}

TEST_F(ComboBoxTest, TableOperations) {
    EXPECT_EQ(combo_.SetCurSel(5), -1);  // 5 rows: 0 to 4
    EXPECT_EQ(combo_.SetCurSel(-2), -1);
    EXPECT_EQ(combo_.GetCurSel(), -1);
    EXPECT_EQ(combo_.GetSelectedText(), L"");
    EXPECT_EQ(combo_.SetCurSel(4), 0);
    EXPECT_EQ(combo_.GetSelectedText(), L"Row 4");
    // Refused in turn: a row past the end, a column past the end and a negative row. The table
    // does not grow to fit an index.
    EXPECT_FALSE(combo_.SetItemText(5, 0, TextCell(L"x")));
    EXPECT_FALSE(combo_.SetItemText(0, 1, TextCell(L"x")));
    EXPECT_FALSE(combo_.SetItemText(-1, 0, TextCell(L"x")));
    EXPECT_TRUE(combo_.SetItemText(4, 0, TextCell(L"Four")));
    // The selected text is read from the table at the time of the call, so a changed cell shows
    // without selecting the row again.
    EXPECT_EQ(combo_.GetSelectedText(), L"Four");
    combo_.DeleteAllItems();
    EXPECT_EQ(combo_.GetCurSel(), -1);
    // Row numbers start again at 0 once the table is empty.
    EXPECT_EQ(combo_.AddItem(), 0);

    // Only a picture and a gap: no text to give.
    CEvoComboBox pictures;
    ASSERT_TRUE(pictures.Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, CRect(20, 60, 255, 112), &dlg_, kComboId + 1));
    pictures.InsertColumn(ComboTable::kPicture, 80);
    pictures.InsertColumn(0, 5);
    // The text goes into column 1, the gap of type 0, to show that text stored outside a text
    // column is not returned.
    pictures.SetItemText(pictures.AddItem(), 1, TextCell(L"gap text"));
    pictures.SetCurSel(0);
    EXPECT_EQ(pictures.GetSelectedText(), L"");
}

TEST_F(ComboBoxTest, FacePicturesByState) {
    combo_.SetCurSel(2);
    // The dialog is captured as a whole, so points in the combo are converted to dialog
    // coordinates first.
    auto at = [&](int x, int y) { return InDialog(combo_.m_hWnd, x, y); };
    // The arrow is centred in the square at the right end: x 179 to 197.
    const POINT arrow = at(kWidth - 12 - 9 + 2, 12);
    struct Case {
        int state;
        UINT picture;
    };
    const Case cases[] = {
        {CEvoComboBox::kNormal, 7306},   {CEvoComboBox::kPressed, 7308}, {CEvoComboBox::kHover, 7307},
        {CEvoComboBox::kDisabled, 7305}, {CEvoComboBox::kSelected, 7308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        combo_.m_nState = c.state;
        auto shot = Capture(dlg_, L"combo_state_" + std::to_wstring(c.state));
        EXPECT_PIXEL(shot, arrow, Probe(c.picture).colour);
        // The face has three parts: one picture at the left end, one along the middle and one at
        // the right end. The middle is probed at x 150, well to the right of the short row text.
        EXPECT_PIXEL(shot, at(1, 12), Probe(9340).colour);
        EXPECT_PIXEL(shot, at(150, 12), Probe(9341).colour);
        EXPECT_PIXEL(shot, at(kWidth - 2, 1), Probe(9342).colour);
    }
    combo_.m_nState = CEvoComboBox::kNoArrow;
    auto none = Capture(dlg_, L"combo_no_arrow");
    // Without the arrow the middle picture shows at the same point, so it also runs beneath the
    // arrow's square.
    EXPECT_PIXEL(none, arrow, Probe(9341).colour);

    // The mouse moves the combo between normal, hover and pressed.
    combo_.m_nState = combo_.m_nPrevState = CEvoComboBox::kNormal;
    Mouse(combo_, WM_MOUSEMOVE, 100, 12);
    EXPECT_EQ(combo_.m_nState, CEvoComboBox::kHover);
    // The capture sends the combo mouse moves from outside its window too, which is how it learns
    // that the mouse has left.
    EXPECT_EQ(::GetCapture(), combo_.m_hWnd);
    // At y 40 the mouse is below the combo, which is 24 high; this move ends the hover and must
    // give the capture back.
    Mouse(combo_, WM_MOUSEMOVE, 100, 40);
    EXPECT_EQ(combo_.m_nState, CEvoComboBox::kNormal);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, SelectedRowTextOrPrompt) {
    // Looks for one pixel near the text colour between x0 and x1. Only y 4 to 19 is searched,
    // which leaves out the face's upper and lower edges.
    auto ink_in = [&](const testsupport::ClientPixels& shot, int x0, int x1) {
        for (int y = 4; y < 20; ++y)
            for (int x = x0; x < x1; ++x) {
                const POINT p = InDialog(combo_.m_hWnd, x, y);
                if (Near(shot.At(p.x, p.y), RGB(0x5A, 0x5A, 0x5A), 40)) return true;
            }
        return false;
    };
    auto empty = Capture(dlg_, L"combo_empty");
    EXPECT_FALSE(ink_in(empty, 3, 120));
    combo_.m_strPrompt = L"Choose";
    auto prompt = Capture(dlg_, L"combo_prompt");
    EXPECT_TRUE(ink_in(prompt, 3, 60));
    combo_.SetCurSel(1);
    auto text = Capture(dlg_, L"combo_selected_text");
    EXPECT_TRUE(ink_in(text, 3, 60));
    // A selection whose row is gone draws nothing.
    combo_.m_nSelected = 9;
    auto missing = Capture(dlg_, L"combo_missing_row");
    // The prompt is still set here and is not drawn either: it stands for no selection (-1), not
    // for an index without a row. The member is written directly because SetCurSel refuses 9.
    EXPECT_FALSE(ink_in(missing, 3, 120));
}

TEST_F(ComboBoxTest, PictureColumnDrawsTheOwnersCurrentPicture) {
    widgets::ImagePtr blue = LoadPngImage(9301), green = LoadPngImage(9303);
    ASSERT_TRUE(blue.get() && green.get());
    Gdiplus::Image* shown = blue.get();
    CEvoComboBox pictures;
    ASSERT_TRUE(pictures.Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, CRect(20, 60, 255, 112), &dlg_, kComboId + 1));
    pictures.InsertColumn(ComboTable::kPicture, 80);
    pictures.InsertColumn(ComboTable::kText, 150);
    ComboTable::Cell cell;
    // The cell holds the address of the owner's pointer, not the picture. Changing `shown`
    // therefore changes what is drawn without another SetItemText, and `shown` must stay in place
    // while the cell is in use.
    cell.picture = &shown;
    pictures.SetItemText(pictures.AddItem(), 0, cell);
    pictures.SetCurSel(0);
    // 40 x 20 centred in 80 x 52: at (20, 16).
    const POINT centre = InDialog(pictures.m_hWnd, 40, 26);
    auto first = Capture(dlg_, L"combo_picture");
    EXPECT_PIXEL(first, centre, Probe(9301).colour);
    // x 18 is just left of the picture, which starts at 20: it is centred at its own size, not
    // stretched over the column.
    EXPECT_PIXEL(first, InDialog(pictures.m_hWnd, 18, 26), RGB(255, 255, 255));
    shown = green.get();
    auto swapped = Capture(dlg_, L"combo_picture_swapped");
    EXPECT_PIXEL(swapped, centre, Probe(9303).colour);
    // The drop list gets the same cells: the owner's current picture.
    Click(pictures, 100, 26);
    ASSERT_TRUE(pictures.m_pDropList);
    // The list's rows are as high as this combo, 52 pixels, so the picture's centre in row 0 is
    // again (40, 26).
    EXPECT_PIXEL(Capture(*pictures.m_pDropList, L"combo_picture_list"), POINT({40, 26}), Probe(9303).colour);
    Click(pictures, 100, 26);
    ASSERT_FALSE(pictures.m_pDropList);
    // A null picture is allowed and leaves the cell blank.
    shown = nullptr;
    auto none = Capture(dlg_, L"combo_picture_none");
    EXPECT_PIXEL(none, centre, RGB(255, 255, 255));
}

TEST_F(ComboBoxTest, DropListRowBands) {
    combo_.SetCurSel(1);
    CEvoComboBoxListCtrl* list = Open();
    ASSERT_TRUE(list);
    // y 77 lies in row 3, away from the selected row 1, so that the selected and hover colours can
    // be checked in one picture.
    Mouse(list->m_hWnd, WM_MOUSEMOVE, 150, 3 * kHeight + 5);
    EXPECT_EQ(list->m_hover.row, 3);
    auto shot = Capture(*list, L"combo_drop_list");
    EXPECT_PIXEL(shot, POINT({150, kHeight + 5}), RGB(0xE8, 0xF5, 0xFF));   // selected, upper half
    EXPECT_PIXEL(shot, POINT({150, kHeight + 20}), RGB(0xDB, 0xF3, 0xFF));  // lower half
    EXPECT_PIXEL(shot, POINT({150, 3 * kHeight + 5}), RGB(0xDC, 0xF3, 0xFF));  // hover
    EXPECT_PIXEL(shot, POINT({150, 5}), RGB(255, 255, 255));
    EXPECT_PIXEL(shot, POINT({150, 4 * kHeight + 5}), RGB(255, 255, 255));
    // No row lines, no frame and, with five rows, no bar: rows run to both edges.
    EXPECT_PIXEL(shot, POINT({150, 2 * kHeight}), RGB(255, 255, 255));
    // y 71 is the last line of row 2, directly above the hover band that starts at 72; the band
    // must not reach into it.
    EXPECT_PIXEL(shot, POINT({150, 3 * kHeight - 1}), RGB(255, 255, 255));
    EXPECT_PIXEL(shot, POINT({0, 5}), RGB(255, 255, 255));
    EXPECT_PIXEL(shot, POINT({kWidth - 1, 5 * kHeight - 1}), RGB(255, 255, 255));
    // The shadow is a style of the window class, so it is read from the class and not from the
    // window.
    EXPECT_TRUE(::GetClassLongPtrW(list->m_hWnd, GCL_STYLE) & CS_DROPSHADOW);
}

// Thirteen rows of 24 pixels in a list capped at 300: the list's own bar
// scrolls the last 12 pixels into view, and the drag rule holds.
TEST_F(ComboBoxTest, ThirteenRowListScrollsWithItsBar) {
    Fill(13);
    CEvoComboBoxListCtrl* list = Open();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->m_nMaxScrollOffset, 13 * kHeight - 300);
    const int bar = kWidth - 19;
    auto shot = Capture(*list, L"combo_drop_list_bar");
    EXPECT_PIXEL(shot, POINT({bar, 150}), RGB(0xE7, 0xE7, 0xE7));
    EXPECT_PIXEL(shot, POINT({bar + 2, 2}), Probe(7136).colour);        // up arrow
    EXPECT_PIXEL(shot, POINT({bar + 2, 300 - 17}), Probe(7129).colour);  // down arrow
    EXPECT_PIXEL(shot, POINT({bar - 10, 5}), RGB(255, 255, 255));        // rows end before the bar

    Mouse(list->m_hWnd, WM_MOUSEWHEEL, 50, 50);  // a zero delta: up, at the top already
    EXPECT_EQ(list->m_nScrollOffset, 0);
    ::PostMessageW(list->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    ::PostMessageW(list->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    Pump();
    // Each notch down scrolls by 10: 0, 10, then 20, which is cut to the maximum of 13 * 24 - 300
    // = 12.
    EXPECT_EQ(list->m_nScrollOffset, 12);  // 10, then clamped

    // A press and release that drag the content by 4 pixels are no click.
    Mouse(list->m_hWnd, WM_LBUTTONDOWN, 50, 100, MK_LBUTTON);
    // The content follows the mouse: moving down by 4 lowers the offset from 12 to 8.
    Mouse(list->m_hWnd, WM_MOUSEMOVE, 50, 104, MK_LBUTTON);
    Mouse(list->m_hWnd, WM_LBUTTONUP, 50, 104);
    EXPECT_EQ(list->m_nScrollOffset, 8);
    ASSERT_TRUE(combo_.m_pDropList);
    EXPECT_TRUE(dlg_.notes.empty());

    // Scrolled by 8, client y 20 lies in the second row.
    Click(list->m_hWnd, 50, 20);
    EXPECT_FALSE(combo_.m_pDropList);
    // The row is found from the content position, 20 + 8 = 28, and 28 / 24 gives row 1; without
    // the offset it would be row 0.
    EXPECT_EQ(combo_.GetCurSel(), 1);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(1)});
}

TEST_F(ComboBoxTest, DropListShowsACutRowTextInItsTooltip) {
    const wchar_t* kLong = L"A power plan whose name is far wider than the combo box";
    combo_.DeleteAllItems();
    struct Row {
        // A flag on the cell that lets its text appear in the tooltip; the text must also be too
        // wide for the row.
        int tip;
        const wchar_t* text;
    } rows[] = {{1, kLong}, {1, L"Balanced"}, {0, kLong}};
    for (const Row& r : rows) {
        ComboTable::Cell cell = TextCell(r.text);
        cell.tip = r.tip;
        combo_.SetItemText(combo_.AddItem(), 0, cell);
    }
    CEvoComboBoxListCtrl* list = Open();
    ASSERT_TRUE(list);
    CEvoToolTip& tip = list->m_toolTip;
    ASSERT_TRUE(tip.m_hWnd);

    Mouse(list->m_hWnd, WM_MOUSEMOVE, 50, 12);
    EXPECT_FALSE(tip.IsWindowVisible());  // not before timer 100
    // Delivers the timer message directly, so the test need not wait for the real delay.
    Tick(list->m_hWnd, CEvoListCtrl::kTipTimer);
    ASSERT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(tip.m_strText, kLong);
    CRect shown;
    tip.GetWindowRect(&shown);
    POINT row_top = {0, 0};
    ::ClientToScreen(list->m_hWnd, &row_top);
    EXPECT_EQ(shown.left, row_top.x);
    EXPECT_EQ(shown.top, row_top.y + 1);
    // The tooltip lies over the row itself, one pixel inside its top and bottom, and is wider than
    // the list so that the cut text can be read whole.
    EXPECT_EQ(shown.Height(), kHeight - 2);
    EXPECT_GT(shown.Width(), kWidth);
    Capture(tip, L"combo_drop_list_tooltip");
    // Lets a focus change caused by showing the tooltip arrive, since a focus loss would close the
    // list.
    Pump();
    EXPECT_TRUE(combo_.m_pDropList) << "the tooltip keeps the list open";

    // A text that fits, or a row without the tip flag, shows none.
    for (int row = 1; row < 3; ++row) {
        SCOPED_TRACE(row);
        Mouse(list->m_hWnd, WM_MOUSEMOVE, 50, row * kHeight + 12);
        Tick(list->m_hWnd, CEvoListCtrl::kTipTimer);
        // For row 1 this also shows that the tooltip left over from row 0 is hidden when the mouse
        // moves on.
        EXPECT_FALSE(tip.IsWindowVisible());
    }
}

// The whole language id decides, not just its primary language: 0x0407 and 0x0807 share the low
// ten bits, yet give 13 and 14.
TEST(ComboBoxFont, OneSizeSmallerForCompactLanguages) {
    const struct {
        LANGID language;
        int size;
    } cases[] = {{0x0408, 13}, {0x0419, 13}, {0x0402, 13}, {0x0407, 13}, {0x0422, 13},
                 {0x0409, 14}, {0x040C, 14}, {0x0807, 14}, {0x0411, 14}};
    for (const auto& c : cases) EXPECT_EQ(CEvoComboBox::FontSizeFor(c.language), c.size) << std::hex << c.language;
}

}  // namespace
}  // namespace kittest
