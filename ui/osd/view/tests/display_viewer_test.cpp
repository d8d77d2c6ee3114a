// The display-switch OSD: which modes a set of connected displays offers,
// the row with its selected option, caption and arrows as the screen shows
// it, the drawing passes, and selections beyond the list.
#include "osd_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using osdtest::Page;
using osdtest::PageAbsentAt;
using osdtest::PageShowsAt;
using osdtest::ReadPage;

// Pauses the view asked for, in milliseconds and in call order. The hook is a plain function
// pointer that carries no state, so the list has to live at namespace scope, and SetUp empties it
// so that a test counts only its own pauses.
std::vector<DWORD> g_pauses;
void RecordPause(DWORD milliseconds) { g_pauses.push_back(milliseconds); }

class DisplaySwitchTest : public osdtest::OsdViewTest {
protected:
    // The recording hook goes in before MakeView, so a pause made while the view comes up is noted
    // and not slept through. CURRENTMODE is also in the model before the view exists.
    void SetUp() override {
        OsdViewTest::SetUp();
        g_pauses.clear();
        osdview::SetOsdPause(&RecordPause);
        model_.SetValue("CURRENTMODE", 1);
        MakeView();
    }
    // The hook is taken out first, so nothing that happens during the base teardown is added to
    // g_pauses.
    void TearDown() override {
        osdview::SetOsdPause(nullptr);
        OsdViewTest::TearDown();
    }
    // Opens the OSD afresh (the list is built once per opening).
    void Open(int set, int selection, int profile = 0) {
        // Code -1 ends the opening before. Without it Show(1) would count as the key pressed again
        // and keep the old list, whatever the model says by then. The values below must be in the
        // model before Show(1) reads them.
        Show(-1);
        model_.SetValue("CONNECTEDDISPLAY", set);
        model_.SetValue("EXISTPROFILE", profile);
        model_.SetValue("INDEX", selection);
        Show(1);
    }
    // Reads the codes back in row order, so comparing the result checks the order of the options
    // as well as their presence.
    std::vector<int> Modes() {
        std::vector<int> modes;
        for (int i = 0; i < view_->DisplaySwitch().OptionCount(); ++i) modes.push_back(view_->DisplaySwitch().ModeCode(i));
        return modes;
    }
};

struct OfferCase {
    const char* what;
    int set;
    int starter;
    int profile;
    int model;
    std::vector<int> modes;
};

TEST_F(DisplaySwitchTest, ConnectedDisplaysOfferTheirModes) {
    // The rows are chosen for the exceptions. A profile appends 18 at the very end. Starter drops
    // 259 from set 3, yet set 26 keeps it on starter. Model 1 loses mode 2, and the unlisted set
    // 28 falls back to mode 1 alone. In set 24 the last codes before the profile are earlier ones
    // plus 256: 3 gives 259, 5 gives 261.
    const OfferCase cases[] = {
        {"two displays, starter", 3, 1, 0, 0, {1, 2, 3}},
        {"two displays", 3, 0, 0, 0, {1, 2, 3, 259}},
        {"two displays with a profile", 3, 0, 1, 0, {1, 2, 3, 259, 18}},
        {"two displays on model 1", 3, 1, 0, 1, {1, 3}},
        {"one display", 1, 0, 0, 0, {1}},
        {"one display with a profile", 1, 0, 1, 0, {1, 18}},
        {"set 4 with a profile", 4, 0, 1, 0, {4, 18}},
        {"seven on starter too", 26, 1, 0, 0, {1, 43, 2, 25, 3, 281, 259}},
        {"five displays", 24, 0, 1, 0, {1, 2, 4, 8, 16, 3, 5, 9, 17, 259, 261, 265, 273, 18}},
        {"a set not listed", 28, 0, 0, 0, {1}},
        {"own pages", 2457, 0, 0, 0, {1, 4, 5, 261}},
    };
    for (const OfferCase& c : cases) {
        SCOPED_TRACE(c.what);
        model_.SetValue("IS_STARTER", c.starter);
        model_.SetValue("MODELNAME", c.model);
        Open(c.set, 0, c.profile);
        EXPECT_EQ(Modes(), c.modes);
        // MAXINDEX holds the number of options, not the last index: modes 1, 2, 3 and 259 give 4.
        EXPECT_EQ(view_->DisplaySwitch().GetValue("MAXINDEX"), static_cast<int>(c.modes.size()));
    }
}

TEST_F(DisplaySwitchTest, ListIsBuiltOncePerOpening) {
    Open(3, 0);
    // Set 1 would offer mode 1 alone, so four modes after the next Show prove that the list was
    // not rebuilt.
    model_.SetValue("CONNECTEDDISPLAY", 1);
    model_.SetValue("INDEX", 1);
    Show(1);  // the key again while the OSD is up
    EXPECT_EQ(Modes(), (std::vector<int>{1, 2, 3, 259}));
    Open(1, 0);
    EXPECT_EQ(Modes(), (std::vector<int>{1}));
}

TEST_F(DisplaySwitchTest, SingleDisplayShowsItsOnePageAlone) {
    Open(1, 0);
    const Page single = ReadPage(L"ofxDS.dll", 28);
    const testsupport::ClientPixels shot = ShotShowing(L"osd-display-single", single);
    EXPECT_EQ(shot.width, 60);
    EXPECT_TRUE(PageShowsAt(shot, single, 0, 0));
    // A single page is put up without the paced passes that the row goes through.
    EXPECT_TRUE(g_pauses.empty());
}

TEST_F(DisplaySwitchTest, RowShowsTheSelectionWithItsCaptionInFivePasses) {
    Open(1, 0, 1);  // modes 1 and 18 on background page 2
    const Page selected = ReadPage(L"ofxDS.dll", 15), caption = ReadPage(L"ofxDS.dll", 44),
               other = ReadPage(L"ofxDS.dll", 39), background = ReadPage(L"ofxDS.dll", 2);
    // The background is compared only in its first 50 columns, since the leftmost picture of the
    // row starts at x 56 and covers part of the rest.
    const RECT left_of_row = {0, 0, 50, 340};
    // The last of the five passes.
    const testsupport::ClientPixels shot = Shot(L"osd-display-two", [&](const testsupport::ClientPixels& p) {
        return PageShowsAt(p, selected, 56, 56) && PageShowsAt(p, caption, 280 - 80, 165) &&
               PageShowsAt(p, other, 248, 90) && PageShowsAt(p, background, 0, 0, &left_of_row);
    });
    ASSERT_EQ(shot.width, 560);
    // One pause of 5 ms per pass. This has to be checked before the second Show below, which may
    // add pauses of its own.
    EXPECT_EQ(g_pauses, (std::vector<DWORD>{5, 5, 5, 5, 5}));
    EXPECT_TRUE(PageShowsAt(shot, selected, 56, 56));          // mode 1 selected
    EXPECT_TRUE(PageShowsAt(shot, caption, 280 - 80, 165));    // its caption
    EXPECT_TRUE(PageShowsAt(shot, other, 248, 90));            // mode 18
    EXPECT_TRUE(PageShowsAt(shot, background, 0, 0, &left_of_row));

    // No Show(-1) here, so the list stays and only the selection moves. An option changes both
    // page and place when selected: mode 1 goes from page 15 at (56, 56) to page 29 at (86, 90),
    // while mode 18 goes from (248, 90) to (217, 56).
    model_.SetValue("INDEX", 1);
    Show(1);
    const Page next_selected = ReadPage(L"ofxDS.dll", 38), next_caption = ReadPage(L"ofxDS.dll", 41),
               next_other = ReadPage(L"ofxDS.dll", 29);
    const testsupport::ClientPixels next = Shot(L"osd-display-two-next", [&](const testsupport::ClientPixels& p) {
        return PageShowsAt(p, next_selected, 217, 56) && PageShowsAt(p, next_caption, 280 - 80, 165) &&
               PageShowsAt(p, next_other, 86, 90);
    });
    EXPECT_TRUE(PageShowsAt(next, next_selected, 217, 56));  // mode 18 selected
    EXPECT_TRUE(PageShowsAt(next, next_caption, 280 - 80, 165));
    EXPECT_TRUE(PageShowsAt(next, next_other, 86, 90));
}

struct ScrollCase {
    int selection;
    // Five options fit in the row. Selection 4 still fits from 0, selection 7 needs 7 - 4 = 3, and
    // selection 12 needs 8. As 8 + 5 reaches all 13 options, the right arrow is gone there.
    int first_visible;
    bool left_arrow;
    bool right_arrow;
    int selected_page;  // at the selected slot
    int selected_x;
};

TEST_F(DisplaySwitchTest, LongRowScrollsWithArrows) {
    // Set 24: modes 1, 2, 4, 8, 16, 3, 5, 9, 17, 259, 261, 265, 273.
    const ScrollCase cases[] = {
        {0, 0, false, true, 15, 29},
        {4, 0, false, true, 12, 396},
        {7, 3, true, true, 20, 396},
        {12, 8, true, false, 25, 396},
    };
    const Page left = ReadPage(L"ofxDS.dll", 0);
    const Page right = ReadPage(L"ofxDS.dll", 1);
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE("selection " + std::to_string(c.selection));
        Open(24, c.selection);
        const Page selected = ReadPage(L"ofxDS.dll", c.selected_page);
        const testsupport::ClientPixels shot =
            Shot(L"osd-display-scroll-" + std::to_wstring(c.selection), [&](const testsupport::ClientPixels& p) {
                // The arrows are part of the condition, so a picture with the right selection but
                // the wrong scroll state is not accepted as the shot.
                return PageShowsAt(p, selected, c.selected_x, 56) &&
                       static_cast<bool>(PageShowsAt(p, left, 5, 62)) == c.left_arrow &&
                       static_cast<bool>(PageShowsAt(p, right, 560 - 25, 62)) == c.right_arrow &&
                       (c.left_arrow || PageAbsentAt(p, left, 5, 62));
            });
        EXPECT_EQ(view_->DisplaySwitch().FirstVisible(), c.first_visible);
        EXPECT_TRUE(PageShowsAt(shot, selected, c.selected_x, 56));
        EXPECT_EQ(PageShowsAt(shot, left, 5, 62), c.left_arrow);
        EXPECT_EQ(PageShowsAt(shot, right, 560 - 25, 62), c.right_arrow);
        // For a hidden left arrow a failed match is not enough; the place must also pass the
        // separate absence check.
        if (!c.left_arrow) {
            EXPECT_TRUE(PageAbsentAt(shot, left, 5, 62));
        }
    }
}

TEST_F(DisplaySwitchTest, SelectionBeyondTheListDrawsNoneSelected) {
    // Four options (x 10, 99, 231, 329 at y 90): all drawn normal, no caption.
    Open(3, 9);
    const int normal_x[] = {10, 99, 231, 329};
    const Page normal[] = {ReadPage(L"ofxDS.dll", 29), ReadPage(L"ofxDS.dll", 8), ReadPage(L"ofxDS.dll", 18),
                           ReadPage(L"ofxDS.dll", 19)};
    // The caption that goes with mode 1 when it is selected, as in the two-option row.
    const Page caption = ReadPage(L"ofxDS.dll", 44);
    const testsupport::ClientPixels shot = Shot(L"osd-display-beyond", [&](const testsupport::ClientPixels& p) {
        for (int slot = 0; slot < 4; ++slot)
            if (!PageShowsAt(p, normal[slot], normal_x[slot], 90)) return false;
        return static_cast<bool>(PageAbsentAt(p, caption, 280 - 80, 165));
    });
    for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(PageShowsAt(shot, normal[slot], normal_x[slot], 90)) << slot;
    EXPECT_TRUE(PageAbsentAt(shot, caption, 280 - 80, 165));

    // Past the 14-entry tables on the longest list.
    Open(24, 40, 1);
    // Set 24 with a profile gives 14 options, 13 and mode 18. Index 40 must not scroll the row:
    // the rule for valid selections would start it at 36, far past the end, but it stays at 0.
    EXPECT_EQ(view_->DisplaySwitch().FirstVisible(), 0);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-display-beyond-long", normal[0], 44, 90), normal[0], 44, 90));
    // An index out of range is handled quietly, without a failure report.
    EXPECT_TRUE(reports().empty());
}

}  // namespace
