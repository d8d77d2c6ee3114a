/*
 * Checks a scroll bar's thumb size, its conversions between pixels and positions, its input by
 * track, arrows, wheel and drag, and its painting. Make sets up bar_ and names dlg_ as the owner
 * that receives the notes. Several tests use one geometry: 219 pixels less two 19-pixel arrows
 * leave a track of 181, content 1000 in a view of 100 gives a thumb of 18, and the remaining 163
 * pixels stand for 900 positions. Setting a position from code reports nothing; input does, with
 * the message that caused it.
 */
#include <widgets/scroll_bar.h>

#include "kit_host.h"

namespace kittest {
namespace {

using widgets::kScrollBarMoved;

// Every entry of m_crColours gets this one colour, so a track pixel reads the same whichever entry
// painted it.
constexpr COLORREF kTrackColour = RGB(0xCA, 0xCA, 0xCA);

class ScrollBarTest : public KitTest {
protected:
    // A bar 19 pixels thick and `length` long; vertical: track from 19 to
    // length - 19.
    void Make(int orientation, int length, float content, float view, bool pictures = true) {
        // Orientation, arrow pictures and colours are stored before Create, so they are already in
        // place while the window is being created.
        bar_.m_nOrientation = orientation;
        const UINT first[5] = {7103, 7105, 7104, 7102, 0}, second[5] = {7088, 7090, 7089, 7087, 0};
        std::copy(first, first + 5, bar_.m_nFirstArrowIds);
        std::copy(second, second + 5, bar_.m_nSecondArrowIds);
        for (COLORREF& c : bar_.m_crColours) c = kTrackColour;
        const CRect rect = orientation == CEvoScrollBar::kVertical ? CRect(400, 20, 419, 20 + length)
                                                                   : CRect(20, 300, 20 + length, 319);
        ASSERT_TRUE(bar_.Create(nullptr, L"Scroll Bar", WS_CHILD | WS_VISIBLE, rect, &dlg_, 0));
        if (pictures) {
            bar_.SetThumbImages(7099, 7081, 7078, 7084);
            bar_.SetThumbPressedImages(7101, 7083, 7080, 7086);
            bar_.SetThumbHoverImages(7100, 7082, 7079, 7085);
        }
        bar_.m_pOwner = &dlg_;
        // The content length has to be set before SetPageSize, which works out the thumb and the
        // largest position from both.
        bar_.m_fContentLength = content;
        bar_.SetPageSize(view);
        Pump();
    }
    // The notes are sent, not posted, so the last field names the input message still being
    // handled. lParam is 1 for a vertical bar and 0 for a horizontal one.
    Note Moved(int position, UINT during) const {
        return {kScrollBarMoved, static_cast<WPARAM>(position), bar_.m_nOrientation == CEvoScrollBar::kVertical,
                during};
    }
    // A click on one of the arrow buttons, as the mouse makes it.
    void ClickArrow(CEvoButton& arrow) {
        Mouse(arrow, WM_MOUSEMOVE, 9, 9);
        Click(arrow, 9, 9);
    }

    CEvoScrollBar bar_;
};

struct ThumbCase {
    float content, view;
    int thumb, maximum;
};

TEST_F(ScrollBarTest, ThumbLengthAndMaximumFollowContentAndView) {
    Make(CEvoScrollBar::kVertical, 219, 0, 0);
    // The thumb length is cut to whole pixels while the maximum is rounded. For 100.6 in a view of
    // 100 the thumb is 179.9, cut to 179, and the hidden 0.6 becomes 1.
    const ThumbCase cases[] = {
        {1000, 100, 18, 900},     // 100 * 181 / 1000 = 18.1
        {300, 100, 60, 200},      // 60.33
        {100000, 100, 15, 99900}, // never under 15 pixels
        {100, 100, 0, 0},         // fits: no thumb
        {50, 100, 0, 0},
        {0, 0, 0, 0},
        {100.6f, 100, 179, 1},    // maximum rounded to the nearest
    };
    for (const ThumbCase& c : cases) {
        SCOPED_TRACE(c.content);
        // Emptied so that a thumb left by the case before can't pass for a result of this one.
        bar_.m_rcThumb.SetRectEmpty();
        bar_.m_fContentLength = c.content;
        bar_.SetPageSize(c.view);
        EXPECT_EQ(bar_.m_rcThumb.Height(), c.thumb);
        EXPECT_EQ(bar_.m_nMaxPos, c.maximum);
        if (c.thumb) {
            EXPECT_EQ(bar_.m_rcThumb, CRect(0, 19, 19, 19 + c.thumb));
        }
    }
}

TEST_F(ScrollBarTest, ConversionsRoundToTheNearest) {
    Make(CEvoScrollBar::kVertical, 219, 1000, 100);  // free track 163, 900 hidden
    EXPECT_EQ(bar_.PositionToThumbOffset(450), 82);   // 81.5 + 0.5
    // The way there and back isn't exact: 450 gives offset 82, and 82 gives 453, because one pixel
    // stands for about 5.5 positions.
    EXPECT_EQ(bar_.ThumbOffsetToPosition(82), 453);   // 452.8
    EXPECT_EQ(bar_.ThumbOffsetToPosition(163), 900);
    // -18 * 900 / 163 is -99.4; adding 0.5 gives -98.9, which is cut towards zero to -98. Paging
    // backwards depends on this value.
    EXPECT_EQ(bar_.ThumbOffsetToPosition(-18), -98);  // the rounding applies to the negative value
    bar_.SetScrollPos(5000);
    EXPECT_EQ(bar_.m_nPos, 900);
    EXPECT_EQ(bar_.m_rcThumb.bottom, 200);
    bar_.SetScrollPos(-3);
    EXPECT_EQ(bar_.m_nPos, 0);
    EXPECT_EQ(bar_.m_rcThumb.top, 19);
    // The argument counts from the start of the track, the result is the thumb's top in the
    // client. The offset is limited to 163, and 19 + 163 = 182.
    EXPECT_EQ(bar_.MoveThumbTo(1000), 200 - 18);
    EXPECT_TRUE(dlg_.notes.empty());  // set-up sends nothing
}

TEST_F(ScrollBarTest, TrackClicksPageByOneThumbLength) {
    Make(CEvoScrollBar::kVertical, 219, 1000, 100);
    Click(bar_, 9, 150);  // after the thumb
    // A page is the thumb length turned into positions: 18 * 900 / 163 = 99.4, so 99. It is added
    // to the position, so the second click gives 198; converting the offset 36 anew would give
    // 199.
    EXPECT_EQ(bar_.m_nPos, 99);
    Click(bar_, 9, 150);
    EXPECT_EQ(bar_.m_nPos, 198);
    const int thumb_top = bar_.m_rcThumb.top;
    Click(bar_, 9, thumb_top - 2);  // before it
    // Backwards the page is -98, not -99, because of the rounding of negative offsets: 198 - 98 =
    // 100.
    EXPECT_EQ(bar_.m_nPos, 100);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Moved(99, WM_LBUTTONDOWN), Moved(198, WM_LBUTTONDOWN),
                                             Moved(100, WM_LBUTTONDOWN)}));
}

TEST_F(ScrollBarTest, ArrowsMoveTheThumbTenPixelsOrTheRest) {
    Make(CEvoScrollBar::kVertical, 219, 1000, 100);
    ClickArrow(bar_.m_btnSecond);
    EXPECT_EQ(bar_.m_rcThumb.top, 29);
    EXPECT_EQ(bar_.m_nPos, 55);  // 10 * 900 / 163
    // Four pixels from the end: the thumb moves four.
    bar_.MoveThumbTo(163 - 4);
    ClickArrow(bar_.m_btnSecond);
    EXPECT_EQ(bar_.m_rcThumb.bottom, 200);
    EXPECT_EQ(bar_.m_nPos, 900);
    ClickArrow(bar_.m_btnFirst);
    EXPECT_EQ(bar_.m_rcThumb.top, 200 - 18 - 10);
    // An arrow scrolls on the release, not on the press. Offset 153 is the end, 163, less one move
    // of 10.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Moved(55, WM_LBUTTONUP), Moved(900, WM_LBUTTONUP),
                                             Moved(bar_.ThumbOffsetToPosition(153), WM_LBUTTONUP)}));

    // Held: each repeat tick of the arrow scrolls again.
    dlg_.notes.clear();
    bar_.SetScrollPos(0);
    Mouse(bar_.m_btnSecond, WM_MOUSEMOVE, 9, 9);
    Mouse(bar_.m_btnSecond, WM_LBUTTONDOWN, 9, 9, MK_LBUTTON);
    // Two ticks and the final release scroll 10 pixels each, which makes the 30 pixels and three
    // notes below.
    Tick(bar_.m_btnSecond, CEvoButton::kRepeatTimer);
    Tick(bar_.m_btnSecond, CEvoButton::kRepeatTimer);
    Mouse(bar_.m_btnSecond, WM_LBUTTONUP, 9, 9);
    EXPECT_EQ(bar_.m_rcThumb.top, 19 + 30);
    EXPECT_EQ(dlg_.notes.size(), 3u);
}

TEST_F(ScrollBarTest, WheelScrollsOnlyAVerticalBar) {
    Make(CEvoScrollBar::kVertical, 219, 1000, 100);
    ::PostMessageW(bar_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(409, 100));
    Pump();
    // One notch moves the thumb 10 pixels, as an arrow click does, and so gives position 55.
    EXPECT_EQ(bar_.m_rcThumb.top, 29);
    ::PostMessageW(bar_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(409, 100));
    Pump();
    EXPECT_EQ(bar_.m_nPos, 0);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Moved(55, WM_MOUSEWHEEL), Moved(0, WM_MOUSEWHEEL)}));

    // Given the same length, content and view as the vertical bar, so it has 900 positions to
    // scroll and would move if it took the wheel.
    CEvoScrollBar horizontal;
    horizontal.m_nOrientation = CEvoScrollBar::kHorizontal;
    ASSERT_TRUE(horizontal.Create(nullptr, L"HScroll Bar", WS_CHILD | WS_VISIBLE, CRect(20, 300, 239, 319), &dlg_, 0));
    horizontal.m_pOwner = &dlg_;
    horizontal.m_fContentLength = 1000;
    horizontal.SetPageSize(100);
    dlg_.notes.clear();
    ::PostMessageW(horizontal, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(100, 300));
    Pump();
    EXPECT_EQ(horizontal.m_nPos, 0);
    EXPECT_EQ(horizontal.m_rcThumb.left, 19);
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(ScrollBarTest, DragKeepsTheThumbInsideTheTrack) {
    Make(CEvoScrollBar::kVertical, 219, 1000, 100);
    Mouse(bar_, WM_LBUTTONDOWN, 9, 25, MK_LBUTTON);
    EXPECT_EQ(bar_.m_nThumbState, CEvoScrollBar::kThumbPressed);
    // The pointer moves 10 pixels, so the thumb goes from 19 to 29 and the position to 55. Unlike
    // an arrow, a drag reports on each move, and the release adds no note.
    Mouse(bar_, WM_MOUSEMOVE, 9, 35, MK_LBUTTON);
    EXPECT_EQ(bar_.m_rcThumb.top, 29);
    Mouse(bar_, WM_MOUSEMOVE, 9, 2000, MK_LBUTTON);
    EXPECT_EQ(bar_.m_rcThumb.bottom, 200);
    EXPECT_EQ(bar_.m_nPos, 900);
    Mouse(bar_, WM_MOUSEMOVE, 9, static_cast<int>(static_cast<short>(-500)), MK_LBUTTON);
    EXPECT_EQ(bar_.m_rcThumb.top, 19);
    EXPECT_EQ(bar_.m_nPos, 0);
    Mouse(bar_, WM_LBUTTONUP, 9, 0);
    EXPECT_EQ(bar_.m_nThumbState, CEvoScrollBar::kThumbNormal);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Moved(55, WM_MOUSEMOVE), Moved(900, WM_MOUSEMOVE),
                                             Moved(0, WM_MOUSEMOVE)}));
}

TEST_F(ScrollBarTest, ContentThatFitsLeavesNothingToScroll) {
    Make(CEvoScrollBar::kVertical, 219, 80, 100);
    EXPECT_TRUE(bar_.m_rcThumb.IsRectEmpty());
    Click(bar_, 9, 100);
    EXPECT_TRUE(dlg_.notes.empty());  // track clicks do nothing
    // The arrows still report when nothing can scroll, so the owner has to accept a note with an
    // unchanged position 0.
    ClickArrow(bar_.m_btnSecond);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Moved(0, WM_LBUTTONUP)});
}

// A window so small that the track is no longer than the 15-pixel thumb:
// nothing divides by the empty free track.
TEST_F(ScrollBarTest, TrackNoLongerThanTheThumbGivesPositionZero) {
    // The first length leaves a track of exactly 15 pixels and so a free track of 0; the second
    // leaves 4 pixels, less than the thumb, so the free track would be negative.
    for (int length : {19 + 15 + 19, 19 + 4 + 19}) {
        SCOPED_TRACE(length);
        // The second pass reuses the same object: its old window has to go before Create, and the
        // thumb is emptied because members outlive the window.
        if (bar_.m_hWnd) bar_.DestroyWindow();
        bar_.m_rcThumb.SetRectEmpty();
        dlg_.notes.clear();
        Make(CEvoScrollBar::kVertical, length, 1000, 100);
        EXPECT_EQ(bar_.m_rcThumb.Height(), 15);
        EXPECT_EQ(bar_.ThumbOffsetToPosition(5), 0);
        Click(bar_, 9, length - 20);
        ClickArrow(bar_.m_btnSecond);
        ::PostMessageW(bar_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
        Pump();
        EXPECT_EQ(bar_.m_nPos, 0);
        // The number of notes is left open here; what counts is that each carries position 0.
        for (const Note& n : dlg_.notes) EXPECT_EQ(n.wParam, 0u);
    }
}

TEST_F(ScrollBarTest, ThumbPiecesByStateOrALineWithoutThem) {
    Make(CEvoScrollBar::kVertical, 219, 300, 100);  // thumb 19 .. 79
    auto at = [&](int x, int y) { return InDialog(bar_, x, y); };
    auto normal = Capture(dlg_, L"scroll_bar_normal");
    EXPECT_PIXEL(normal, at(4, 30), Probe(7081).colour);  // middle piece
    // The thumb is 60 pixels long, from 19 to 79, so its centre is 19 + 30 = 49.
    EXPECT_PIXEL(normal, at(9, 49), Probe(7084).colour);  // grip at the centre
    EXPECT_PIXEL(normal, at(0, 30), kTrackColour);        // the middle is 15 wide
    EXPECT_PIXEL(normal, at(9, 150), kTrackColour);
    EXPECT_PIXEL(normal, at(1, 1), Probe(7103).colour);   // first arrow
    EXPECT_PIXEL(normal, at(1, 201), Probe(7088).colour); // second arrow

    Mouse(bar_, WM_MOUSEMOVE, 9, 30);
    auto hover = Capture(dlg_, L"scroll_bar_hover");
    EXPECT_PIXEL(hover, at(4, 30), Probe(7082).colour);
    Mouse(bar_, WM_LBUTTONDOWN, 9, 30, MK_LBUTTON);
    auto pressed = Capture(dlg_, L"scroll_bar_pressed");
    EXPECT_PIXEL(pressed, at(4, 30), Probe(7083).colour);
    Mouse(bar_, WM_LBUTTONUP, 9, 30);

    // Without thumb pictures the thumb is painted as a line. Its colour differs from the one
    // filled into m_crColours, so it doesn't come from there. The thumb again spans 19 to 79: y 50
    // is on it and 150 is bare track.
    CEvoScrollBar plain;
    for (COLORREF& c : plain.m_crColours) c = kTrackColour;
    ASSERT_TRUE(plain.Create(nullptr, L"Scroll Bar", WS_CHILD | WS_VISIBLE, CRect(440, 20, 459, 239), &dlg_, 0));
    plain.m_fContentLength = 300;
    plain.SetPageSize(100);
    auto line = Capture(dlg_, L"scroll_bar_line");
    EXPECT_PIXEL(line, InDialog(plain, 9, 50), RGB(0xB5, 0xB5, 0xB5));
    EXPECT_PIXEL(line, InDialog(plain, 9, 150), kTrackColour);
}

}  // namespace
}  // namespace kittest
