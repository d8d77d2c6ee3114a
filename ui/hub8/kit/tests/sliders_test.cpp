/*
 * Sends mouse messages to a two-state switch, a horizontal bar and a vertical bar, then checks
 * where the knob or thumb lands, the resulting state and what the parent page is told. Every test
 * creates its control as a child of page_, whose recorded notes NotesOf and Values filter by
 * message. Mouse positions are client coordinates of the control; InPage converts such points for
 * pixels taken with Capture. Tests that write a bar's level fields directly must call its thumb
 * update before relying on the geometry.
 */
#include <kit8/sliders.h>

#include <gtest/gtest.h>

#include <memory>

#include "kit_host.h"

namespace {

using kit8::CArProgressBar;
using kit8::CArVerticalProgressBar;
using kit8::CEvoSlideButton;
using kit8test::Capture;
using kit8test::Click;
using kit8test::Mouse;
using kit8test::Note;
using kit8test::Probe;

constexpr UINT kId = 5001;

class SliderTest : public kit8test::KitTest {
protected:
    // The ASSERT returns from this helper only: a failed Create is recorded, but the calling test
    // runs on.
    template <typename Control>
    void Make(Control& control, RECT where) {
        ASSERT_TRUE(control.Create(nullptr, L"Slider", WS_CHILD | WS_VISIBLE, where, &page_, kId));
    }
    std::vector<Note> NotesOf(UINT message) const {
        std::vector<Note> out;
        for (const Note& n : page_.notes)
            if (n.message == message) out.push_back(n);
        return out;
    }
    // For the change messages lParam carries the new state or level, so one vector shows both how
    // many arrived and in what order.
    std::vector<LPARAM> Values(UINT message) const {
        std::vector<LPARAM> out;
        for (const Note& n : NotesOf(message)) out.push_back(n.lParam);
        return out;
    }
};

// ---------------------------------------------------------------- slide switch

TEST_F(SliderTest, SwitchReleaseDecidesByTheHalfItIsIn) {
    // The control is 80 wide, so its middle is 40: a release at 41 turns an off switch on, a
    // release at 40 turns an on switch off. The presses at 60 and 50 miss the knob, which covers 0
    // to 34 while off, so the rule does not depend on gripping it.
    struct {
        int checked;
        int press_x, release_x;
        int now;
        std::vector<LPARAM> posted;
    } const cases[] = {
        {0, 60, 60, 1, {1}},  // right half of an off switch: on
        {0, 50, 41, 1, {1}},  // just right of the middle
        {1, 10, 10, 0, {0}},  // left half of an on switch: off
        {1, 70, 40, 0, {0}},  // the middle itself counts as left
        {0, 10, 30, 0, {}},   // the side it already shows: nothing
        {1, 70, 75, 1, {}},
    };
    for (const auto& c : cases) {
        CEvoSlideButton s;
        s.m_nChecked = c.checked;
        Make(s, {20, 20, 100, 54});
        page_.notes.clear();
        Mouse(s, WM_LBUTTONDOWN, c.press_x, 17, MK_LBUTTON);
        Mouse(s, WM_LBUTTONUP, c.release_x, 17);
        EXPECT_EQ(s.m_nChecked, c.now) << c.checked << " " << c.press_x << "->" << c.release_x;
        EXPECT_EQ(Values(kit8::kSwitchChanged), c.posted) << c.checked << " " << c.press_x << "->" << c.release_x;
        for (const Note& n : NotesOf(kit8::kSwitchChanged)) EXPECT_EQ(n.wParam, kId);
        // The knob is 34 wide, so flush right its left edge is at 46. This must hold in the rows
        // that post nothing too.
        EXPECT_EQ(s.m_rcKnob.left, c.now ? 80 - 34 : 0);
        // Closes the window while the control object is still whole, before the next row makes
        // another with the same id and parent.
        s.DestroyWindow();
    }
}

TEST_F(SliderTest, SwitchKnobDragStopsAtTheEndsAndTheReleasePointDecides) {
    CEvoSlideButton s;
    Make(s, {20, 20, 100, 54});
    Mouse(s, WM_LBUTTONDOWN, 10, 17, MK_LBUTTON);  // on the knob
    Mouse(s, WM_MOUSEMOVE, 300, 17, MK_LBUTTON);
    EXPECT_EQ(s.m_rcKnob.right, 80);
    EXPECT_EQ(s.m_rcKnob.left, 80 - 34);
    auto pixels = Capture(page_.m_hWnd, L"switch-dragged");
    EXPECT_PIXEL(pixels, InPage(s, 63, 17), Probe(8307).colour);  // drawn as on while there
    Mouse(s, WM_MOUSEMOVE, -300, 17, MK_LBUTTON);
    EXPECT_EQ(s.m_rcKnob.left, 0);
    // Following the pointer from 10 to 70 would put the left edge at 60, past its limit of 46, so
    // the knob rests at the right end.
    Mouse(s, WM_MOUSEMOVE, 70, 17, MK_LBUTTON);
    // Released in the left half with the knob far right: off, nothing posted.
    Mouse(s, WM_LBUTTONUP, 20, 17);
    EXPECT_EQ(s.m_nChecked, 0);
    EXPECT_EQ(s.m_rcKnob.left, 0);
    EXPECT_TRUE(NotesOf(kit8::kSwitchChanged).empty());
}

TEST_F(SliderTest, SwitchSetCheckMovesTheKnobWithoutAMessage) {
    CEvoSlideButton s;
    Make(s, {20, 20, 100, 54});
    s.SetCheck(0);  // the current value: nothing
    s.SetCheck(1);
    kit8test::Pump();
    EXPECT_EQ(s.m_rcKnob.left, 80 - 34);
    auto pixels = Capture(page_.m_hWnd, L"switch-on");
    EXPECT_PIXEL(pixels, InPage(s, 63, 17), Probe(8307).colour);
    // x 40 lies left of the knob, which now covers 46 to 80, so this samples the background and x
    // 63 the knob's centre.
    EXPECT_PIXEL(pixels, InPage(s, 40, 17), Probe(8303).colour);
    s.SetCheck(1);
    s.EnableWindow(FALSE);
    pixels = Capture(page_.m_hWnd, L"switch-disabled");
    EXPECT_PIXEL(pixels, InPage(s, 40, 17), Probe(8304).colour);
    EXPECT_PIXEL(pixels, InPage(s, 63, 17), Probe(8306).colour);
    EXPECT_TRUE(NotesOf(kit8::kSwitchChanged).empty());
}

// ---------------------------------------------------------------- horizontal slider

class HorizontalSliderTest : public SliderTest {
protected:
    // 300 x 28: thumb 20 wide, track 10..290 (280 wide).
    void Make(CArProgressBar& bar, int levels, int position) {
        SliderTest::Make(bar, {20, 100, 320, 128});
        const int width = bar.m_rcTrack.right - bar.m_rcTrack.left;
        bar.m_nLevels = levels;
        // Divides the track into levels - 1 gaps and keeps the remainder apart. Below two levels
        // there is no gap to divide by, so step and remainder keep the values the control came
        // with.
        if (levels > 1) {
            bar.m_nStep = width / (levels - 1);
            bar.m_nExtra = width % (levels - 1);
        }
        bar.m_nPos = position;
        bar.UpdateThumbPosition();
    }
    // The centre runs along the track from 10 to 290, while the thumb's edges reach 10 beyond it
    // at both ends.
    static int Centre(const CArProgressBar& bar) { return (bar.m_rcThumb.left + bar.m_rcThumb.right) / 2; }
};

TEST_F(HorizontalSliderTest, ClickStepsOneLevelTowardTheClick) {
    CArProgressBar bar;
    Make(bar, 20, 5);
    ASSERT_EQ(bar.m_rcTrack.left, 10);
    ASSERT_EQ(bar.m_rcTrack.right, 290);
    ASSERT_EQ(bar.m_nStep, 14);  // 280 / 19, 14 over
    // Clicks must miss the thumb, which spans 10 to each side of its centre. At level 5 that is 70
    // to 90: the third row clicks at 10 + 14 * 6 + 5 = 99, just past it, the fourth at 57, short
    // of it. The first row clicks as far off as 153 and still moves one level.
    struct {
        int segment;
        int x_in_segment;  // off the thumb
        int from, to;
    } const cases[] = {
        {10, 3, 5, 6}, {2, 7, 5, 4}, {6, 5, 5, 6}, {3, 5, 5, 4}, {18, 20, 18, 19}, {0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        page_.notes.clear();
        bar.m_nPos = c.from;
        bar.UpdateThumbPosition();
        Click(bar, 10 + 14 * c.segment + c.x_in_segment, 14);
        EXPECT_EQ(bar.m_nPos, c.to) << "segment " << c.segment << " from " << c.from;
        // Braces make a vector holding the one level; parentheses would make that many zeros.
        EXPECT_EQ(Values(kit8::kHorizontalBarChanged), std::vector<LPARAM>{c.to}) << c.segment;
    }
}

TEST_F(HorizontalSliderTest, TheLastLevelEndsFlushWithTheTrack) {
    CArProgressBar bar;
    Make(bar, 20, 19);
    // 19 steps of 14 reach only 276; the remainder of 14, added at the last level, brings the
    // centre to 290.
    EXPECT_EQ(Centre(bar), bar.m_rcTrack.right);
    bar.m_nPos = 18;
    bar.UpdateThumbPosition();
    EXPECT_EQ(Centre(bar), 10 + 14 * 18);  // no extra before the last level
    bar.m_nPos = -1;                         // left of the track
    bar.UpdateThumbPosition();
    EXPECT_EQ(Centre(bar), 10 - 14);
}

TEST_F(HorizontalSliderTest, FilledUpToTheThumbCentre) {
    CArProgressBar bar;
    Make(bar, 20, 10);
    auto pixels = Capture(page_.m_hWnd, L"slider-level-10");
    // Level 10 centres the thumb at 150, covering 140 to 160, so the samples 12 to each side fall
    // just outside it.
    const int centre = Centre(bar);
    EXPECT_PIXEL(pixels, InPage(bar, 12, 14), Probe(8327).colour);
    EXPECT_PIXEL(pixels, InPage(bar, centre - 12, 14), Probe(8327).colour);
    EXPECT_PIXEL(pixels, InPage(bar, centre, 14), Probe(8331).colour);
    EXPECT_PIXEL(pixels, InPage(bar, centre + 12, 14), Probe(8325).colour);
    EXPECT_PIXEL(pixels, InPage(bar, 288, 14), Probe(8325).colour);
    EXPECT_PIXEL(pixels, InPage(bar, 250, 2), RGB(255, 255, 255));
    bar.EnableWindow(FALSE);
    pixels = Capture(page_.m_hWnd, L"slider-disabled");
    EXPECT_PIXEL(pixels, InPage(bar, 12, 14), Probe(8328).colour);
    EXPECT_PIXEL(pixels, InPage(bar, centre, 14), Probe(8332).colour);
    // A disabled slider ignores the mouse.
    Click(bar, 250, 14);
    EXPECT_EQ(bar.m_nPos, 10);
    EXPECT_TRUE(NotesOf(kit8::kHorizontalBarChanged).empty());
}

TEST_F(HorizontalSliderTest, DragMapsTheThumbToLevelsAndPostsEveryMove) {
    CArProgressBar bar;
    Make(bar, 20, 0);
    const int start = Centre(bar);
    Mouse(bar, WM_LBUTTONDOWN, start, 14, MK_LBUTTON);
    ASSERT_TRUE(bar.m_bDragging);
    // The drag starts at centre 10. Moving 44 is 3.1 steps and gives level 3; moving 51 is 3.6
    // steps and gives level 4.
    Mouse(bar, WM_MOUSEMOVE, start + 14 * 3 + 2, 14, MK_LBUTTON);
    Mouse(bar, WM_MOUSEMOVE, start + 14 * 3 + 9, 14, MK_LBUTTON);  // past the half step
    Mouse(bar, WM_MOUSEMOVE, 2000, 14, MK_LBUTTON);                 // far right: the last level
    Mouse(bar, WM_MOUSEMOVE, -2000, 14, MK_LBUTTON);                // far left: 0
    Mouse(bar, WM_LBUTTONUP, -2000, 14);
    // Four moves, four messages: neither the press nor the release adds one.
    EXPECT_EQ(Values(kit8::kHorizontalBarChanged), (std::vector<LPARAM>{3, 4, 19, 0}));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(bar.m_nState, CArProgressBar::kNormal);
}

TEST_F(HorizontalSliderTest, FewerThanTwoLevelsStayAtZero) {
    for (int levels : {0, 1}) {
        CArProgressBar bar;
        Make(bar, levels, 0);
        page_.notes.clear();
        Click(bar, 200, 14);  // changes nothing, still reports
        const int start = Centre(bar);
        Mouse(bar, WM_LBUTTONDOWN, start, 14, MK_LBUTTON);
        Mouse(bar, WM_MOUSEMOVE, start + 100, 14, MK_LBUTTON);
        Mouse(bar, WM_LBUTTONUP, start + 100, 14);
        // One 0 comes from the click and one from the single drag move. Here levels - 1 is -1 or
        // 0, so no level can be worked out by dividing the track.
        EXPECT_EQ(Values(kit8::kHorizontalBarChanged), (std::vector<LPARAM>{0, 0})) << levels;
        bar.DestroyWindow();
    }
}

// ---------------------------------------------------------------- vertical slider

class VerticalSliderTest : public SliderTest {
protected:
    // Levels count from 1, so level n takes its top from kLevelTop[n - 1]. The thumb is 22 high,
    // so the last top, 132, puts its bottom at 154, the control's end.
    void Make(CArVerticalProgressBar& bar, int level) {
        SliderTest::Make(bar, {20, 20, 63, 174});  // 43 x 154: thumb tops 0 to 132
        bar.m_nLevel = level;
        bar.UpdateThumb();
    }
};

TEST_F(VerticalSliderTest, ClickInABandStepsTheLevel) {
    // Each row moves one level towards the click: y 30 takes level 4 up to 3 but level 1 down to
    // 2, whose thumb lies above that point. Rows whose y falls on the thumb are skipped.
    struct {
        int from;
        int y;
        int to;
    } const cases[] = {
        {4, 30, 3}, {1, 30, 2}, {2, 30, 1}, {3, 30, 2},     // upper band
        {1, 70, 2}, {2, 70, 3}, {3, 70, 2}, {4, 70, 3},     // middle band
        {1, 120, 2}, {2, 120, 3}, {3, 120, 4}, {4, 110, 3},  // lower band
    };
    for (const auto& c : cases) {
        CArVerticalProgressBar bar;
        Make(bar, c.from);
        // The thumb sits on its level's top; step outside it.
        if (c.y >= bar.m_rcThumb.top && c.y < bar.m_rcThumb.bottom) continue;
        page_.notes.clear();
        Click(bar, 21, c.y);
        EXPECT_EQ(bar.m_nLevel, c.to) << c.from << " at " << c.y;
        EXPECT_EQ(bar.m_rcThumb.top, CArVerticalProgressBar::kLevelTop[c.to - 1]);
        EXPECT_EQ(Values(kit8::kVerticalBarChanged), std::vector<LPARAM>{c.to}) << c.from << " at " << c.y;
        bar.DestroyWindow();
    }
}

TEST_F(VerticalSliderTest, DragThroughTheBands) {
    CArVerticalProgressBar bar;
    Make(bar, 1);
    Mouse(bar, WM_LBUTTONDOWN, 21, 10, MK_LBUTTON);  // on the thumb
    ASSERT_TRUE(bar.m_bDragging);
    // The thumb is gripped 10 below its top. Moving to 400 would put the top at 390, so it is held
    // at 132; moving to -50 holds it at 0. Both 140 and 400 report level 4, so a move posts even
    // when the level stays the same.
    for (int y : {40, 90, 140, 400, -50}) Mouse(bar, WM_MOUSEMOVE, 21, y, MK_LBUTTON);
    Mouse(bar, WM_LBUTTONUP, 21, -50);
    // Anchors 40, 90, 142 (the thumb stops at the bottom), then back to 10.
    EXPECT_EQ(Values(kit8::kVerticalBarChanged), (std::vector<LPARAM>{2, 3, 4, 4, 1}));
    EXPECT_EQ(bar.m_nLevel, 1);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(VerticalSliderTest, ThumbAtItsLevelOverTheFillStrip) {
    CArVerticalProgressBar bar;
    Make(bar, 3);
    auto pixels = Capture(page_.m_hWnd, L"vertical-slider-level-3");
    // Thumb 29 x 22 at x 7, y 88; strip 6 wide at x 17 from y 92 down.
    EXPECT_PIXEL(pixels, InPage(bar, 21, 99), Probe(8324).colour);
    // The strip starts at y 92 behind the thumb, which ends at 110, so its upper edge stays
    // covered; y 130 is on the visible part.
    EXPECT_PIXEL(pixels, InPage(bar, 19, 130), Probe(8329).colour);
    EXPECT_PIXEL(pixels, InPage(bar, 19, 60), Probe(8326).colour);  // above the thumb: no strip
    EXPECT_PIXEL(pixels, InPage(bar, 2, 130), Probe(8326).colour);
}

}  // namespace
