// The feature pages' rules that need no window: header geometry, the
// battery page's title choice, the silent-mode status of the engine's
// results, the keyboard page's level counts, idle choice and description.
#include "pages/ContentsChild_GEN_KBDBacklit.h"
#include "pages/ContentsChild_GEN_Silent.h"
#include "pages/ContentsChild_PM_BLE.h"
#include "pages/FeaturePage.h"

#include <gtest/gtest.h>

namespace {

using namespace feature_header;

// The fraction is dropped: 80.7 + 30 is 110.7 and gives 110. The two rules meet at a caption of
// 65, where 65 + 30 is just the minimum, so 65.9 still gives 95.
TEST(FeatureHeader, DefaultButtonIsAtLeast95WideElseCaptionPlus30) {
    const struct {
        float caption;
        int width;
    } cases[] = {{60.0f, 95}, {65.0f, 95}, {65.9f, 95}, {80.0f, 110}, {80.7f, 110}};
    for (const auto& c : cases) EXPECT_EQ(DefaultButtonWidth(c.caption), c.width) << c.caption;
}

// Arguments are left edge, drawing width, client width and mirrored. Mirrored, 476 - (15 + 38) is
// 423; in the last case the drawing is 439 wide, so 476 - (20 + 439) leaves 17.
TEST(FeatureHeader, MirroringPlacesEachDrawingAtWidthLessItsRightEdge) {
    EXPECT_EQ(PlaceX(15, 38, 476, true), 423);
    EXPECT_EQ(PlaceX(15, 38, 476, false), 15);
    EXPECT_EQ(PlaceX(20, 476 - 37, 476, true), 17);
}

// The edge is the client width less one, but at least 475. Widths 475 and 476 lie on either side
// of the point where the minimum stops applying, and 600 gives 599.
TEST(FeatureHeader, ButtonsKeepToTheContentEdgeOnANarrowClient) {
    EXPECT_EQ(ButtonEdge(300), 475);
    EXPECT_EQ(ButtonEdge(475), 475);
    EXPECT_EQ(ButtonEdge(476), 475);
    EXPECT_EQ(ButtonEdge(600), 599);
}

// 32 characters still get the normal face and 33 is the first length that gets the small one. The
// flag must be set as well: the same 33 characters without it keep size 17 at y 13.
TEST(FeatureHeader, LongTitlesPast32CharactersAreSmallerAndLower) {
    const CString at32(L'x', 32), past32(L'x', 33);
    EXPECT_EQ(TitleFaceFor(at32, true).size, 17.0f);
    EXPECT_EQ(TitleFaceFor(past32, true).size, 15.0f);
    EXPECT_EQ(TitleFaceFor(past32, true).y, 16);
    EXPECT_EQ(TitleFaceFor(past32, false).size, 17.0f) << "only pages with a long title";
    EXPECT_EQ(TitleFaceFor(past32, false).y, 13);
}

TEST(FeatureHeader, BatteryTitleInRomanianComesFromItsOwnKey) {
    EXPECT_STREQ(CViewContentsChild_PM_BLE::TitleKeyFor(L"0418"), L"S_GEN_BLE3");
    EXPECT_STREQ(CViewContentsChild_PM_BLE::TitleKeyFor(L"0409"), L"S_GEN_BLE");
}

TEST(SilentStatus, EngineResultsGiveOffAutomaticLowOrNotSupported) {
    const struct {
        int state, bios, option, status;
    } cases[] = {
        {0, 1, 1, 1}, {0, 0, 0, 1},                // off, whatever the option
        {1, 1, 1, 2}, {1, 1, 0, 3}, {1, 0, 2, 2},  // on: automatic, low
        {2, 1, 1, 2}, {2, 0, 0, 3},                // state unreadable, option known
        {2, 1, 2, 2}, {2, 2, 2, 0},                // not supported only when all three are 2
    };
    // Status 0 is not supported, 1 off, 2 automatic and 3 low. With the state at 1 or 2 the option
    // decides between 2 and 3. An option of 2 is unknown and does not block the answer: {2, 1, 2}
    // still gives automatic because bios is known.
    for (const auto& c : cases)
        EXPECT_EQ(Controller_ContentsChild_GEN_Silent::SilentStatus(c.state, c.bios, c.option), c.status)
            << c.state << " " << c.bios << " " << c.option;
}

TEST(KeyboardBacklight, OnlyAHighestLevelOfEightGetsAnExtraPosition) {
    const struct {
        int highest, count;
    } cases[] = {{8, 9}, {5, 5}, {0, 0}, {1, 1}, {9, 9}};
    // The rows 5 and 9 on both sides of 8 show that the rule is an exact match and not a
    // threshold: 8 gives 9 positions, while 9 stays 9.
    for (const auto& c : cases)
        EXPECT_EQ(CViewContentsChild_GEN_KBDBacklit::LevelCount(c.highest), c.count) << c.highest;
}

// An index is one less than its level, so level 3 selects entry 2. The saved level counts only
// when the engine's is 0, and UI test mode overrides both: {4, 2} would give 3 but gives 1.
TEST(KeyboardBacklight, IdleChoiceFromTheEngineLevelElseTheSavedOneNeverBelowZero) {
    const struct {
        int idle, saved;
        bool uiTest;
        int index;
    } cases[] = {
        {3, 5, false, 2}, {1, 0, false, 0}, {5, 2, false, 4},  // the engine's level
        {0, 4, false, 3},                                      // off: the level saved before
        {0, 0, false, 0},                                      // nothing saved: not -1
        {0, 0, true, 1},  {4, 2, true, 1},                     // UI test mode: "1 mins"
    };
    for (const auto& c : cases)
        EXPECT_EQ(Controller_ContentsChild_GEN_KBDBacklit::IdleIndex(c.idle, c.saved, c.uiTest), c.index)
            << c.idle << " " << c.saved << " " << c.uiTest;
}

// The first argument picks the pair of keys and the second picks within it: 23 selects the SYSKBD
// text, while the other numbers tried here, 7 and 0, get the general one.
TEST(KeyboardBacklight, DescriptionBySensorAndModel) {
    EXPECT_STREQ(CViewContentsChild_GEN_KBDBacklit::DescriptionKeyFor(1, 23), L"S_GEN_SYSKBD_DESC");
    EXPECT_STREQ(CViewContentsChild_GEN_KBDBacklit::DescriptionKeyFor(1, 7), L"S_GEN_KBD_DESC");
    EXPECT_STREQ(CViewContentsChild_GEN_KBDBacklit::DescriptionKeyFor(0, 23), L"SYSKBD_BACKLIT_DESC2");
    EXPECT_STREQ(CViewContentsChild_GEN_KBDBacklit::DescriptionKeyFor(0, 0), L"KBD_BACKLIT_DESC2");
}

}  // namespace
