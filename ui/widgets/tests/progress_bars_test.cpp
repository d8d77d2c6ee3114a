/*
 * Drives horizontal and vertical slider bars and checks their value, their thumb rectangle, their
 * painted pixels and the notes the parent dialog receives. Tests put a thumb in place by writing
 * m_nValue and calling SetPos, which reports nothing, and then act through simulated mouse
 * messages, which may report. Both fixtures create two bars as children of dlg_, so notes from
 * either land in the same dlg_.notes and the control id tells them apart. That list grows through
 * a test, so looped cases clear it just before the click they judge.
 */
#include <widgets/progress_bars.h>

#include "kit_host.h"
#include "kit_resource.h"

#include <vector>

namespace kittest {
namespace {

using widgets::kHorizontalBarChanged;

constexpr UINT kBarId = 150001;
constexpr UINT kKbdId = 110020;

// Bars 20 pixels high: the thumb is a 20-pixel square.
class ProgressBarTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The rectangle is in the dialog's coordinates and gives a client of 200 by 20 pixels.
        // Mouse points and thumb rectangles in the tests are relative to the bar, so 200 is the
        // right end used in the drag sums.
        ASSERT_TRUE(bar_.Create(nullptr, L"Progress Bar", WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 40), &dlg_, kBarId));
        ASSERT_TRUE(kbd_.Create(nullptr, L"LEVEL Progress Bar", WS_CHILD | WS_VISIBLE, CRect(20, 80, 340, 100), &dlg_,
                                kKbdId));
        Pump();
    }
    // The fourth field is the message being dispatched when the note arrived. A posted note is
    // dispatched as itself, so it equals the first field; a note sent from inside a mouse handler
    // would show the mouse message there.
    static Note Changed(UINT id, int value) { return {kHorizontalBarChanged, id, value, kHorizontalBarChanged}; }

    CArProgressBar bar_;
    CArProgressBar_KBD kbd_;
};

TEST_F(ProgressBarTest, EightStepsTwentyTwoPixelsApart) {
    for (int value = 0; value <= 7; ++value) {
        bar_.m_nValue = value;
        bar_.SetPos();
        // One step is the 20-pixel thumb plus a gap of 2. Value 3 gives 66 to 86, and value 7
        // gives 154 to 174 of the 200 pixels.
        EXPECT_EQ(bar_.m_rcThumb, CRect(22 * value, 0, 22 * value + 20, 20)) << value;
    }
    // Off the steps: the thumb stays.
    for (int value : {8, -1}) {
        bar_.m_nValue = value;
        bar_.SetPos();
        // 154 is where value 7 left the thumb in the loop above, so this check depends on that
        // loop having run first.
        EXPECT_EQ(bar_.m_rcThumb.left, 154) << value;
    }
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ProgressBarTest, ClickOutsideTheThumbStepsAcrossItsZone) {
    struct Case {
        int value, x, expected;
    };
    // Zone n starts at 22 * n and lies between steps n and n + 1. A value up to n goes up, a
    // larger one goes down, and by one step only, however far away the click is: from 0 a click at
    // 100 (zone 4) gives 1, not 4.
    const Case cases[] = {
        {4, 43, 3},   // zone [22, 44) from above: down one
        {1, 43, 2},   // across the zone
        {2, 43, 1},
        {0, 100, 1},  // zone [88, 110) from below: up one
        {7, 190, 6},  // the last zone [132, ...) lies between 6 and 7
        {6, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " clicked at " << c.x);
        bar_.m_nValue = c.value;
        bar_.SetPos();
        // A press on the thumb would start a drag instead of a step. 43 is chosen to miss narrowly
        // on both sides: the thumb covers 22 to 41 at value 1 and 44 to 63 at value 2.
        ASSERT_FALSE(bar_.m_rcThumb.PtInRect(CPoint(c.x, 10)));
        dlg_.notes.clear();
        Click(bar_, c.x, 10);
        EXPECT_EQ(bar_.m_nValue, c.expected);
        EXPECT_EQ(bar_.m_rcThumb.left, 22 * c.expected);
        EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(kBarId, c.expected)});
        EXPECT_EQ(bar_.m_nVisualState, CArProgressBar::kVisualNormal);
    }
}

TEST_F(ProgressBarTest, DragPostsEveryMoveAndOvershootsTheRightEndByThree) {
    bar_.m_nValue = 2;
    bar_.SetPos();
    Mouse(bar_, WM_LBUTTONDOWN, 50, 10, MK_LBUTTON);
    EXPECT_EQ(bar_.m_bDragging, 1);
    EXPECT_EQ(bar_.m_nVisualState, CArProgressBar::kVisualPressed);
    EXPECT_TRUE(dlg_.notes.empty());  // a press on the thumb reports nothing

    // The pointer moved 40 pixels, which takes the thumb's left edge from 44 to 84. Step 4 at 88
    // is the closest, so the value becomes 4 and the thumb snaps there while the button is still
    // down.
    Mouse(bar_, WM_MOUSEMOVE, 90, 10, MK_LBUTTON);
    EXPECT_EQ(bar_.m_nLastX, 90);
    EXPECT_EQ(bar_.m_nValue, 4);
    EXPECT_EQ(bar_.m_rcThumb.left, 88);
    // Against the right end: the thumb may pass the edge by 3 pixels, the
    // value is taken there and the thumb snaps to its step.
    Mouse(bar_, WM_MOUSEMOVE, 500, 10, MK_LBUTTON);
    // m_nLastX advances by the distance the thumb was allowed, not to the pointer's 500. The
    // snapped thumb ends at 108, which leaves 200 - 108 + 3 = 95 pixels, so the new value is 185.
    EXPECT_EQ(bar_.m_nLastX, 90 + (200 - 108 + 3));
    EXPECT_EQ(bar_.m_nValue, 7);
    EXPECT_EQ(bar_.m_rcThumb, CRect(154, 0, 174, 20));
    Mouse(bar_, WM_LBUTTONUP, 500, 10);
    // One note for each of the two moves; the release adds none and must give up the capture, or
    // later mouse input would still go to this bar.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Changed(kBarId, 4), Changed(kBarId, 7)}));
    EXPECT_EQ(bar_.m_bDragging, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ProgressBarTest, KeyboardBarStepsFollowTheLevelCount) {
    ASSERT_TRUE(kbd_.SetLevelCount(4));
    // The step is the whole part of 287 divided by the count: 71 for 4 levels, 35 for 8 and 287
    // for 1. The dropped fraction is why the last level is placed at 287 and not at a multiple of
    // the step.
    EXPECT_EQ(kbd_.m_nStep, 71);
    struct Case {
        int value, left;
    };
    // The last level sits at 287, not 4 * 71 = 284.
    const Case cases[] = {{0, 0}, {1, 71}, {3, 213}, {4, 287}};
    for (const Case& c : cases) {
        kbd_.m_nValue = c.value;
        kbd_.SetPos();
        EXPECT_EQ(kbd_.m_rcThumb.left, c.left) << c.value;
    }
    kbd_.m_nValue = 5;
    kbd_.SetPos();
    EXPECT_EQ(kbd_.m_rcThumb.left, 287);

    // No levels would divide by zero: refused, the steps stay.
    for (int count : {0, -3}) {
        EXPECT_FALSE(kbd_.SetLevelCount(count)) << count;
        EXPECT_EQ(kbd_.m_nLevelCount, 4);
        EXPECT_EQ(kbd_.m_nStep, 71);
    }
    ASSERT_TRUE(kbd_.SetLevelCount(8));
    EXPECT_EQ(kbd_.m_nStep, 35);
    ASSERT_TRUE(kbd_.SetLevelCount(1));
    EXPECT_EQ(kbd_.m_nStep, 287);
}

TEST_F(ProgressBarTest, KeyboardBarClicksAndDrags) {
    ASSERT_TRUE(kbd_.SetLevelCount(4));
    struct Case {
        int value, x, expected;
    };
    const Case cases[] = {
        {2, 50, 1},   // a zone below the value: down one
        {2, 250, 3},  // a zone at or above it: up one
        {3, 300, 4},  // beyond 287: up one
        {4, 100, 3},
        {1, 1, 0},    // left of the first zone
        {1, 100, 2},  // the value's own zone: up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " clicked at " << c.x);
        kbd_.m_nValue = c.value;
        kbd_.SetPos();
        // As with the other bar, the point has to miss the thumb. In the last case the thumb
        // covers 71 to 90, so 100 is past it and yet still in the zone of level 1.
        ASSERT_FALSE(kbd_.m_rcThumb.PtInRect(CPoint(c.x, 10)));
        dlg_.notes.clear();
        Click(kbd_, c.x, 10);
        EXPECT_EQ(kbd_.m_nValue, c.expected);
        EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(kKbdId, c.expected)});
    }

    // A drag takes the level whose half-step band holds the point.
    kbd_.m_nValue = 0;
    kbd_.SetPos();
    Mouse(kbd_, WM_LBUTTONDOWN, 5, 10, MK_LBUTTON);
    dlg_.notes.clear();
    // Level 2 owns the band from 110 to 180, 35 pixels to each side of 145. The thumb itself then
    // snaps to 2 * 71 = 142, without the 3 pixels that belong to the band's centre.
    Mouse(kbd_, WM_MOUSEMOVE, 5 + 140, 10, MK_LBUTTON);  // 145: 3 + 71 * 2 = 145 ± 35
    EXPECT_EQ(kbd_.m_nValue, 2);
    EXPECT_EQ(kbd_.m_rcThumb.left, 142);
    Mouse(kbd_, WM_LBUTTONUP, 145, 10);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(kKbdId, 2)});
}

TEST_F(ProgressBarTest, PicturesOfEachState) {
    bar_.m_nValue = 3;
    bar_.SetPos();
    kbd_.SetLevelCount(4);
    kbd_.m_nValue = 2;
    kbd_.SetPos();
    // Captures show the whole dialog, so a point given relative to a bar has to be converted
    // before its pixel is read.
    auto at = [&](const CWnd& w, int x, int y) { return InDialog(w.m_hWnd, x, y); };
    // Filled left of the thumb, plain track right of it, the thumb between.
    auto normal = Capture(dlg_, L"progress_bars_normal");
    EXPECT_PIXEL(normal, at(bar_, 30, 10), Probe(7325).colour);
    EXPECT_PIXEL(normal, at(bar_, 150, 10), Probe(7323).colour);
    EXPECT_PIXEL(normal, at(bar_, 66 + 12, 14), Probe(7229).colour);
    EXPECT_PIXEL(normal, at(bar_, 190, 1), RGB(255, 255, 255));
    EXPECT_PIXEL(normal, at(kbd_, 60, 10), Probe(7182).colour);
    EXPECT_PIXEL(normal, at(kbd_, 250, 10), Probe(7180).colour);
    EXPECT_PIXEL(normal, at(kbd_, 142 + 12, 14), Probe(7229).colour);

    // 150 is far right of the thumb at 66 to 86, yet both the fill and the thumb change: hovering
    // counts for the whole bar. A move reported at y 300, outside the client, ends it.
    Mouse(bar_, WM_MOUSEMOVE, 150, 10);
    EXPECT_EQ(bar_.m_nVisualState, CArProgressBar::kVisualHover);
    auto hover = Capture(dlg_, L"progress_bar_hover");
    EXPECT_PIXEL(hover, at(bar_, 30, 10), Probe(7326).colour);
    EXPECT_PIXEL(hover, at(bar_, 66 + 12, 14), Probe(7230).colour);
    Mouse(bar_, WM_MOUSEMOVE, 150, 300);
    EXPECT_EQ(bar_.m_nVisualState, CArProgressBar::kVisualNormal);

    // A press at 70 hits the thumb. Only the thumb gets a pressed picture; the fill goes back to
    // the normal one, 7325.
    Mouse(bar_, WM_LBUTTONDOWN, 70, 10, MK_LBUTTON);
    auto pressed = Capture(dlg_, L"progress_bar_pressed");
    EXPECT_PIXEL(pressed, at(bar_, 30, 10), Probe(7325).colour);
    EXPECT_PIXEL(pressed, at(bar_, 66 + 12, 14), Probe(7231).colour);
    Mouse(bar_, WM_LBUTTONUP, 70, 10);

    bar_.EnableWindow(FALSE);
    kbd_.EnableWindow(FALSE);
    Pump();
    auto disabled = Capture(dlg_, L"progress_bars_disabled");
    EXPECT_PIXEL(disabled, at(bar_, 30, 10), Probe(7324).colour);
    EXPECT_PIXEL(disabled, at(bar_, 66 + 12, 14), Probe(7228).colour);
    EXPECT_PIXEL(disabled, at(kbd_, 60, 10), Probe(7181).colour);
}

// Covers both variants picked by the constructor argument: 0 has four steps at fixed places and
// reports during a drag, 1 has two positions, 1 at the top and 2 at the bottom, and settles a drag
// on release. Only the four-step bar is given track and fill pictures; the other paints a plain
// colour.
class VerticalBarTest : public KitTest {
protected:
    static constexpr UINT kStepsId = 110030;
    static constexpr UINT kSwitchId = 170104;
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(steps_.Create(nullptr, L"UAC Progress Bar", WS_CHILD | WS_VISIBLE, CRect(20, 20, 63, 180), &dlg_,
                                  kStepsId));
        steps_.SetBitmapImages(9330, 9331);
        ASSERT_TRUE(switch_.Create(nullptr, L"3D", WS_CHILD | WS_VISIBLE, CRect(100, 20, 143, 120), &dlg_, kSwitchId));
        Pump();
    }
    static Note Changed(UINT id, int value) {
        return {widgets::kVerticalBarChanged, id, value, widgets::kVerticalBarChanged};
    }
    void Set(CArVerticalProgressBar& bar, int value) {
        bar.m_nValue = value;
        bar.SetPos();
    }

    CArVerticalProgressBar steps_{0};
    CArVerticalProgressBar switch_{1};
};

TEST_F(VerticalBarTest, FourStepsAndClicksAcrossTheirZones) {
    struct Step {
        int value, top;
    };
    // The tops are fixed places, not multiples of one step: the gaps are 43, 43 and 45 pixels.
    for (const Step& s : {Step{1, 0}, Step{2, 43}, Step{3, 86}, Step{4, 131}}) {
        Set(steps_, s.value);
        EXPECT_EQ(steps_.m_rcThumb, CRect(0, s.top, 29, s.top + 22)) << s.value;
    }
    struct Case {
        int value, y, expected;
    };
    // The zone only decides the direction. A click at 120 lies between steps 3 and 4, but from 1
    // it leads to 2.
    const Case cases[] = {
        {1, 40, 2}, {2, 30, 1}, {4, 30, 3},   // zone [0, 55) between 1 and 2
        {4, 60, 3},                           // zone [55, 98) between 2 and 3
        {1, 120, 2}, {3, 120, 4},             // zone [98, ...) between 3 and 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " clicked at " << c.y);
        Set(steps_, c.value);
        ASSERT_FALSE(steps_.m_rcThumb.PtInRect(CPoint(10, c.y)));
        dlg_.notes.clear();
        Click(steps_, 10, c.y);
        EXPECT_EQ(steps_.m_nValue, c.expected);
        EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(kStepsId, c.expected)});
    }
}

TEST_F(VerticalBarTest, StepsDragPostsEveryMoveWithinTheClient) {
    Set(steps_, 1);
    Mouse(steps_, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Mouse(steps_, WM_MOUSEMOVE, 10, 60, MK_LBUTTON);
    EXPECT_EQ(steps_.m_nValue, 2);
    EXPECT_EQ(steps_.m_rcThumb.top, 43);
    Mouse(steps_, WM_MOUSEMOVE, 10, 500, MK_LBUTTON);  // cut at the bottom
    EXPECT_EQ(steps_.m_nValue, 4);
    EXPECT_EQ(steps_.m_rcThumb.top, 131);
    Mouse(steps_, WM_LBUTTONUP, 10, 500);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Changed(kStepsId, 2), Changed(kStepsId, 4)}));
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(VerticalBarTest, TwoPositionClicksAlternateWhateverTheValue) {
    Set(switch_, 2);
    EXPECT_EQ(switch_.m_rcThumb.top, 100 - 22);
    // The thumb is at 78, so this click is off it. The clicks alternate 2, 1, 2 on their own
    // count, which is why the first one reports 2 although the value was 2 already.
    Click(switch_, 10, 10);  // the first click gives 2 even at 2
    EXPECT_EQ(switch_.m_nValue, 2);
    Click(switch_, 10, 10);
    EXPECT_EQ(switch_.m_nValue, 1);
    EXPECT_EQ(switch_.m_rcThumb.top, 0);
    // 50 is in the middle of the track, where the clicks before were near the top: the place of
    // the click has no influence.
    Click(switch_, 10, 50);
    EXPECT_EQ(switch_.m_nValue, 2);
    EXPECT_EQ(dlg_.notes,
              (std::vector<Note>{Changed(kSwitchId, 2), Changed(kSwitchId, 1), Changed(kSwitchId, 2)}));
}

TEST_F(VerticalBarTest, TwoPositionDragIsDecidedByTheReleaseHalf) {
    Set(switch_, 1);
    Mouse(switch_, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Mouse(switch_, WM_MOUSEMOVE, 10, 60, MK_LBUTTON);
    EXPECT_EQ(switch_.m_rcThumb.top, 50);  // moves, reports nothing yet
    EXPECT_TRUE(dlg_.notes.empty());
    // The client is 100 pixels high, so 60 is in the lower half: the value becomes 2 and the thumb
    // goes from 50 to its end position, 100 - 22 = 78.
    Mouse(switch_, WM_LBUTTONUP, 10, 60);
    EXPECT_EQ(switch_.m_nValue, 2);
    EXPECT_EQ(switch_.m_rcThumb.top, 78);

    Mouse(switch_, WM_LBUTTONDOWN, 10, 85, MK_LBUTTON);
    Mouse(switch_, WM_MOUSEMOVE, 10, 20, MK_LBUTTON);
    Mouse(switch_, WM_LBUTTONUP, 10, -30);  // above the client counts as its top
    EXPECT_EQ(switch_.m_nValue, 1);
    // A press and release on the thumb without a move reports nothing.
    Mouse(switch_, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Mouse(switch_, WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Changed(kSwitchId, 2), Changed(kSwitchId, 1)}));
}

TEST_F(VerticalBarTest, PicturesAtTheirPlaces) {
    Set(steps_, 2);
    auto shot = Capture(dlg_, L"vertical_bars");
    auto at = [&](const CWnd& w, int x, int y) { return InDialog(w.m_hWnd, x, y); };
    // The thumb picture is drawn (43 - 29) / 2 = 7 pixels in from the left, although m_rcThumb
    // starts at 0. The point is therefore the centre of the picture, not of the rectangle.
    EXPECT_PIXEL(shot, at(steps_, 7 + 14, 43 + 11), Probe(7232).colour);  // thumb, centred
    EXPECT_PIXEL(shot, at(steps_, 2, 30), Probe(9330).colour);            // track
    EXPECT_PIXEL(shot, at(steps_, 20, 30), Probe(9330).colour);           // no fill above the thumb
    EXPECT_PIXEL(shot, at(steps_, 20, 120), Probe(9331).colour);          // filled below it
    EXPECT_PIXEL(shot, at(switch_, 40, 50), CArVerticalProgressBar::kTwoPositionFill);
}

}  // namespace
}  // namespace kittest
