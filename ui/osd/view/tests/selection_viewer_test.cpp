// The selection OSDs drawn as a background with one whole-page overlay for
// the current choice, read off the screen.
#include "osd_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SelectionViewerTest : public osdtest::OsdViewTest {};
using osdtest::PageShowsAt;
using osdtest::ReadPage;

// One row of the table test: the model values to write, then the file and page the screen must
// show.
struct SelectionCase {
    const char* what;
    int map_code;
    int options;   // "MAXINDEX"; -1: not written
    int displays;  // "ALLDISPLAYDEVICENUMBER"; -1: not written
    int index;
    const wchar_t* file;
    int page_shown;  // the overlay, or the background when the slot is empty
};

TEST_F(SelectionViewerTest, SelectionShowsTheOverlayOfItsSlotOrTheBackgroundAlone) {
    // For code 32 "MAXINDEX" is the highest index, so 2 means three schemes: index 1 then shows
    // page 7, but page 1 when "MAXINDEX" is 3. For code 3 an empty slot or an unknown display
    // count leaves page 10, the background. For code 53 the indexes 14 and -1 both end at page 3.
    const SelectionCase cases[] = {
        {"power, three schemes, balanced", 32, 2, -1, 1, L"ofxPWR.dll", 7},
        {"power, three schemes, first", 32, 2, -1, 0, L"ofxPWR.dll", 4},
        {"power, three schemes, third", 32, 2, -1, 2, L"ofxPWR.dll", 5},
        {"power, three schemes, fourth", 32, 2, -1, 3, L"ofxPWR.dll", 6},
        {"power, four schemes", 32, 3, -1, 1, L"ofxPWR.dll", 1},
        {"three displays", 3, 3, 3, 2, L"ofxDSMulti.dll", 2},
        {"four displays, first", 3, 2, 4, 0, L"ofxDSMulti.dll", 8},
        {"four displays, empty slot", 3, 2, 4, 1, L"ofxDSMulti.dll", 10},
        {"four displays, last", 3, 2, 4, 2, L"ofxDSMulti.dll", 9},
        {"display count unknown", 3, 3, -1, 0, L"ofxDSMulti.dll", 10},
        {"pointing stick", 34, -1, -1, 1, L"ofxTPPS.dll", 1},
        {"turbo", 53, -1, -1, 2, L"ofxTurbo.dll", 2},
        {"turbo, beyond the table", 53, -1, -1, 14, L"ofxTurbo.dll", 3},
        {"turbo, below the table", 53, -1, -1, -1, L"ofxTurbo.dll", 3},
    };
    MakeView();
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one model, so both optional keys are removed first; otherwise a row with
        // -1 would inherit the value of an earlier row.
        model_.Erase("MAXINDEX");
        model_.Erase("ALLDISPLAYDEVICENUMBER");
        if (c.options >= 0) model_.SetValue("MAXINDEX", c.options);
        if (c.displays >= 0) model_.SetValue("ALLDISPLAYDEVICENUMBER", c.displays);
        model_.SetValue("INDEX", c.index);
        Show(c.map_code);
        const osdtest::Page page = ReadPage(c.file, c.page_shown);
        const testsupport::ClientPixels shot =
            ShotShowing(L"osd-selection-" + std::to_wstring(c.map_code) + L"-" + std::to_wstring(c.page_shown), page);
        EXPECT_EQ(shot.width, 300);
        // ShotShowing also returns when its wait runs out, so the page is checked again here, and
        // a mismatch names its first pixel.
        EXPECT_TRUE(PageShowsAt(shot, page, 0, 0));
    }
}

TEST_F(SelectionViewerTest, SelectionIsPlacedByItsKind) {
    MakeView();
    model_.SetValue("MAXINDEX", 3);
    model_.SetValue("INDEX", 0);
    Show(32);
    const int base_h = view_->Hotkey().BaseHeight(), base_w = view_->Hotkey().BaseWidth();
    const RECT rect = WindowRect();
    // With a screen height of 1080 and a base height of 140 the top is 540 - 70 + 70 = 540.
    EXPECT_EQ(rect.top, ::GetSystemMetrics(SM_CYSCREEN) / 2 - base_h / 2 + 70);
    // The base width cancels out, which centres a window 300 wide: with a screen width of 1920 and
    // a base width of 260, 130 + (960 - 130) - 150 = 810.
    EXPECT_EQ(rect.left, base_w / 2 + (::GetSystemMetrics(SM_CXSCREEN) / 2 - base_w / 2) - 300 / 2);
    EXPECT_EQ(rect.bottom - rect.top, 150);
}

TEST_F(SelectionViewerTest, PowerSchemeWithoutOptionCountFailsTheUpdateAndDrawReportsAMissingSelection) {
    MakeView();
    model_.Erase("MAXINDEX");
    model_.SetValue("INDEX", 0);
    Show(32);  // the read without default ends the update
    EXPECT_FALSE(::IsWindowVisible(Window()));
    PowerSwitchImageViewer& viewer = view_->PowerSwitch();
    viewer.SetValue("MAXINDEX", 3);
    viewer.Prepare();
    // Removed only after Prepare, so that Draw is the step that finds it missing.
    viewer.Erase("INDEX");
    viewer.Draw();
    // Counts everything since SetUp, so the update that ended early must not have added a report
    // of its own.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "CHKIconWindowDlg::DrawPWRSwitchWnd()");
}

TEST_F(SelectionViewerTest, Windows8BuildShowsPowerAndPointerSelectionsOnly) {
    MakeView(osdview::OsdBuild::kWindows8);
    // FillModel wrote this key; the selection must show without it.
    model_.Erase("IS_STARTER");
    model_.SetValue("INDEX", 2);
    Show(34);
    const osdtest::Page pointer = ReadPage(L"ofxTPPS.dll", 2);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-win8-pointer", pointer), pointer, 0, 0));
    Show(53);  // no turbo viewer: the pointer viewer redraws
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-win8-turbo", pointer), pointer, 0, 0));
}

}  // namespace
