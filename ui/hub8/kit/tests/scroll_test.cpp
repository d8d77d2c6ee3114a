/*
 * Drives the scroll bar and the scrolling page with mouse, wheel and key messages and checks
 * positions, thumb rectangles, notifications and captured pixels. The first fixture puts a bar on
 * a host page that records what the bar sends it. The second joins a bar to a page with a long
 * background, where movement runs both ways: dragging or wheeling the page sets the bar, and a
 * click in the bar moves the page through its notification. Lengths have to be set before the call
 * that uses them, SetPageSize for a bar and a change of window size for a page. Most expected
 * numbers come from a 200 pixel track over a content of 1000.
 */
#include <kit8/scroll.h>
#include <ovelui/deferred_render.h>

#include <gtest/gtest.h>

#include <memory>

#include "kit_host.h"
#include "kit_resource.h"

namespace {

using kit8::CEvoScrollBar;
using kit8test::Capture;
using kit8test::Click;
using kit8test::Mouse;
using kit8test::Note;
using kit8test::Probe;
using kit8test::Pump;

// The bar's notify target: the page records what it receives.
class ScrollBarTest : public kit8test::KitTest {
protected:
    // A vertical bar 17 wide and `track` high at (500, 10) of the page.
    void Make(CEvoScrollBar& bar, float total, float visible, int track = 200, bool vertical = true) {
        bar.m_bVertical = vertical ? 1 : 0;
        const RECT where = vertical ? RECT{500, 10, 517, 10 + track} : RECT{10, 400, 10 + track, 417};
        // A fatal failure here returns from Make alone, not from the test that called it.
        ASSERT_TRUE(bar.Create(nullptr, L"Scroll Bar", WS_CHILD | WS_VISIBLE, where, &page_, 3001));
        bar.m_pNotifyWnd = &page_;
        bar.m_fTotal = total;
        // Comes last because the thumb and m_nMaxPos are worked out here from both lengths, so the
        // total has to be in place already.
        bar.SetPageSize(visible);
    }
    // Measures along a vertical bar; for a horizontal one this would be the thickness.
    static int ThumbLength(const CEvoScrollBar& bar) { return bar.m_rcThumb.bottom - bar.m_rcThumb.top; }
    // Keeps the order of arrival and leaves out other messages the page has recorded.
    std::vector<Note> Moves() const {
        std::vector<Note> out;
        for (const Note& n : page_.notes)
            if (n.message == kit8::kScrollBarMoved) out.push_back(n);
        return out;
    }
};

TEST_F(ScrollBarTest, ThumbAndConversionsFollowTheLengths) {
    struct {
        float total, visible;
        int track;
        int thumb, max;
        int position, pixels;  // PositionToPixels(position) == pixels
        int back;              // PixelsToPosition(pixels)
    } const cases[] = {
        {1000, 200, 200, 40, 800, 400, 80, 400},
        {1000, 200, 200, 40, 800, 800, 160, 800},
        {1000, 500, 200, 100, 500, 250, 50, 250},
        {200000, 200, 200, 15, 199800, 199800, 185, 199800},  // never below 15 pixels
        {200, 200, 200, 0, 0, 50, 0, 0},                      // content fits: no thumb, no division
        {100, 200, 200, 0, 0, 50, 0, 0},
        {1000, 500, 10, 15, 500, 250, 0, 0},                  // thumb fills the track
    };
    // The thumb is track * visible / total, and the highest position total - visible. For 1000/200
    // on 200 pixels that gives 200 * 200 / 1000 = 40 and 800, so the thumb travels 160 pixels and
    // position 400 lies at 400 * 160 / 800 = 80. In the last row the thumb would be 5, is raised
    // to 15 and exceeds the track of 10: with no travel left, both conversions give 0 though
    // positions up to 500 exist.
    for (const auto& c : cases) {
        CEvoScrollBar bar;
        Make(bar, c.total, c.visible, c.track);
        const std::string what = std::to_string(c.total) + "/" + std::to_string(c.visible) + "/" +
                                 std::to_string(c.track);
        EXPECT_EQ(ThumbLength(bar), c.thumb) << what;
        EXPECT_EQ(bar.m_nMaxPos, c.max) << what;
        EXPECT_EQ(bar.PositionToPixels(c.position), c.pixels) << what;
        EXPECT_EQ(bar.PixelsToPosition(c.pixels), c.back) << what;
        bar.SetPos(c.position);
        // SetPos limits the position to the maximum, so 50 becomes 0 where the content fits.
        EXPECT_EQ(bar.m_nPos, std::min(c.position, c.max)) << what;
        bar.DestroyWindow();
    }
}

TEST_F(ScrollBarTest, ADisabledBarKeepsItsThumb) {
    CEvoScrollBar bar;
    Make(bar, 1000, 200);
    bar.SetPos(400);
    bar.EnableWindow(FALSE);
    // On an enabled bar a page of 900 would make the thumb 180 long and the maximum 100. Disabled,
    // the call returns 0 and changes neither.
    EXPECT_EQ(bar.SetPageSize(900), 0);
    EXPECT_EQ(ThumbLength(bar), 40);
    EXPECT_EQ(bar.m_nMaxPos, 800);
}

TEST_F(ScrollBarTest, TrackClicksPageDragsAndWheelMoveAndNotify) {
    CEvoScrollBar bar;
    Make(bar, 1000, 200);
    bar.SetPos(400);  // thumb 80..120
    Click(bar, 8, 180);  // after the thumb: one thumb length (200 positions) on
    EXPECT_EQ(bar.m_nPos, 600);
    // Before the thumb, which now lies at 120..160, so the bar goes one page back.
    Click(bar, 8, 10);
    EXPECT_EQ(bar.m_nPos, 400);
    // Drag the thumb down 20 pixels, then far past the end.
    Mouse(bar, WM_LBUTTONDOWN, 8, 100, MK_LBUTTON);
    EXPECT_EQ(bar.m_nThumbState, CEvoScrollBar::kPressed);
    // The thumb was gripped 20 pixels below its top, and that distance is kept: with the mouse at
    // 120 the top is at 100, which is position 500.
    Mouse(bar, WM_MOUSEMOVE, 8, 120, MK_LBUTTON);
    EXPECT_EQ(bar.m_rcThumb.top, 100);
    // The thumb stops at the end of the track, at 160..200, however far the mouse goes.
    Mouse(bar, WM_MOUSEMOVE, 8, 900, MK_LBUTTON);
    EXPECT_EQ(bar.m_rcThumb.bottom, 200);
    Mouse(bar, WM_LBUTTONUP, 8, 900);
    EXPECT_EQ(bar.m_nThumbState, CEvoScrollBar::kNormal);
    EXPECT_EQ(::GetCapture(), nullptr);
    // The wheel toward the user: 10 pixels back from the end.
    POINT screen = {508, 100};
    ::ClientToScreen(page_, &screen);
    ::SendMessageW(bar, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    // The back arrow's click: 10 pixels further back.
    ::SendMessageW(bar, kit8::kButtonClicked, CEvoScrollBar::kBackArrowId, 0);
    // One pixel is 800 / 160 = 5 positions. From the end at 800, the wheel's 10 pixels give 750
    // and the arrow's 10 more give 700. A note carries the position, then 1 for a vertical bar,
    // then the mouse message behind the move, which is 0 for wheel and arrow. Pressing the thumb
    // and letting it go add no note.
    const UINT down = WM_LBUTTONDOWN, move = WM_MOUSEMOVE;
    const std::vector<Note> expected = {
        {kit8::kScrollBarMoved, 600, 1, down}, {kit8::kScrollBarMoved, 400, 1, down},
        {kit8::kScrollBarMoved, 500, 1, move}, {kit8::kScrollBarMoved, 800, 1, move},
        {kit8::kScrollBarMoved, 750, 1, 0},    {kit8::kScrollBarMoved, 700, 1, 0},
    };
    EXPECT_EQ(Moves(), expected);
}

TEST_F(ScrollBarTest, AHorizontalBarRunsAlongItsWidth) {
    CEvoScrollBar bar;
    Make(bar, 1000, 250, 200, false);  // 200 x 17 at (10, 400)
    EXPECT_EQ(bar.m_rcThumb.right - bar.m_rcThumb.left, 50);
    EXPECT_EQ(bar.m_rcThumb.bottom - bar.m_rcThumb.top, 17);
    // The thumb is 50 long and travels 150 pixels for 750 positions, again 5 per pixel, so a page
    // of 50 pixels is 250 positions.
    Click(bar, 150, 8);  // after the thumb: a page on
    EXPECT_EQ(bar.m_nPos, 250);
    EXPECT_EQ(bar.m_rcThumb.left, 50);
    Mouse(bar, WM_LBUTTONDOWN, 60, 8, MK_LBUTTON);
    // Gripped 10 pixels from its left edge at 50, the thumb goes to 100 - 10 = 90, position 450.
    Mouse(bar, WM_MOUSEMOVE, 100, 8, MK_LBUTTON);
    Mouse(bar, WM_LBUTTONUP, 100, 8);
    EXPECT_EQ(bar.m_rcThumb.left, 90);
    POINT screen = {60, 408};
    ::ClientToScreen(page_, &screen);
    ::SendMessageW(bar, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(bar.m_rcThumb.left, 90) << "the wheel moves vertical bars only";
    EXPECT_EQ(Moves(), (std::vector<Note>{{kit8::kScrollBarMoved, 250, 0, WM_LBUTTONDOWN},
                                          {kit8::kScrollBarMoved, 450, 0, WM_MOUSEMOVE}}));
}

TEST_F(ScrollBarTest, WithoutATargetTheBarMovesSilently) {
    CEvoScrollBar bar;
    Make(bar, 1000, 200);
    // Make has set the page as target, so it is taken away afterwards. The click still moves the
    // bar by a page, from 0 to 200.
    bar.m_pNotifyWnd = nullptr;
    Click(bar, 8, 180);
    EXPECT_EQ(bar.m_nPos, 200);
    EXPECT_TRUE(Moves().empty());
}

TEST_F(ScrollBarTest, ThumbFromItsPicturesOrADrawnLine) {
    CEvoScrollBar with_pictures, without;
    Make(with_pictures, 1000, 200);
    // Four pictures for each of three states, ids 9440 to 9451. The points below show the parts of
    // a vertical thumb: 0 its top, 1 its body, 2 its bottom, and 3 a mark drawn over the middle of
    // the body. State 1 is the pressed one, starting at 9444.
    for (int state = 0; state < 3; ++state)
        for (int part = 0; part < 4; ++part)
            with_pictures.m_pThumb[state][part] = kit8::LoadPngResource(9440 + 4 * state + part);
    with_pictures.m_pBackground = kit8::LoadPngResource(9452);
    with_pictures.SetPos(400);  // thumb 80..120
    // Set up by hand instead of with Make, which would put it on top of the other bar and under
    // the same id.
    without.m_crBackground = RGB(0xCA, 0xCA, 0xCA);
    without.m_bVertical = 1;
    ASSERT_TRUE(without.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{530, 10, 547, 210}, &page_, 3002));
    without.m_fTotal = 1000;
    without.SetPageSize(200);
    without.SetPos(400);
    auto pixels = Capture(page_.m_hWnd, L"scroll-bar-thumbs");
    struct {
        HWND bar;
        int x, y;
        COLORREF colour;
    } const points[] = {
        {with_pictures, 8, 40, Probe(9452).colour}, {with_pictures, 8, 82, Probe(9440).colour},
        {with_pictures, 8, 90, Probe(9441).colour}, {with_pictures, 8, 117, Probe(9442).colour},
        {with_pictures, 8, 100, Probe(9443).colour}, {with_pictures, 1, 100, Probe(9441).colour},
        {without, 8, 40, RGB(0xCA, 0xCA, 0xCA)},    {without, 8, 100, RGB(0xB5, 0xB5, 0xB5)},
        {without, 8, 150, RGB(0xCA, 0xCA, 0xCA)},
    };
    // The capture is of the whole page, so a point given within a bar is first converted to the
    // page's coordinates.
    for (const auto& p : points) EXPECT_PIXEL(pixels, InPage(p.bar, p.x, p.y), p.colour);
    // Pressed thumb pictures while dragging.
    Mouse(with_pictures, WM_LBUTTONDOWN, 8, 100, MK_LBUTTON);
    pixels = Capture(page_.m_hWnd, L"scroll-bar-pressed");
    EXPECT_PIXEL(pixels, InPage(with_pictures, 8, 82), Probe(9444).colour);
    Mouse(with_pictures, WM_LBUTTONUP, 8, 100);
}

// ---------------------------------------------------------------- scrolling pages

// A page 1000 pixels high: red above y 500, blue below; a child window at
// content y 300.
class BandPage : public kit8::CEvoScrollBkDCBaseDlg {
public:
    BandPage() : CEvoScrollBkDCBaseDlg(IDD_KIT8_SCROLL_PAGE, nullptr) {}
    // Gets the size of the whole content rather than of the window, so the blue band is drawn even
    // while it is scrolled out of view.
    void DrawBackground(CDC* dc, int width, int height) override {
        ++backgrounds;
        last_size = {width, height};
        ovel::UniqueBrush red(::CreateSolidBrush(RGB(200, 0, 0))), blue(::CreateSolidBrush(RGB(0, 0, 200)));
        RECT top = {0, 0, width, 500}, bottom = {0, 500, width, height};
        ::FillRect(dc->m_hDC, &top, red.get());
        ::FillRect(dc->m_hDC, &bottom, blue.get());
    }
    // Counts drawings of the background, which lets a test tell a new drawing from a copy of the
    // buffered one.
    int backgrounds = 0;
    SIZE last_size = {};

protected:
    afx_msg void OnPaint() {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        // Copies the part in view from the buffered background, so a paint need not call
        // DrawBackground again.
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
    }
    DECLARE_MESSAGE_MAP()
};

// Routes WM_PAINT to OnPaint above and leaves other messages to the base class's map.
BEGIN_MESSAGE_MAP(BandPage, kit8::CEvoScrollBkDCBaseDlg)
    ON_WM_PAINT()
END_MESSAGE_MAP()

class ScrollPageTest : public ScrollBarTest {
protected:
    void SetUp() override {
        ScrollBarTest::SetUp();
        bar_.m_bVertical = 1;
        // Created without WS_VISIBLE, so that a visible bar later proves the page has shown it.
        ASSERT_TRUE(bar_.Create(nullptr, L"Scroll Bar", WS_CHILD, RECT{320, 0, 337, 200}, &page_, 3001));
        ASSERT_TRUE(dlg_.Create(IDD_KIT8_SCROLL_PAGE, &page_));
        ASSERT_TRUE(marker_.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{10, 300, 40, 320}, &dlg_, 77));
        dlg_.m_pVScrollBar = &bar_;
        dlg_.m_nContentHeight = 1000;
        dlg_.m_nContentWidth = 300;
        // The change of size makes the page bind its bar and work out its range, so the bar and
        // the content lengths have to be set before it.
        dlg_.MoveWindow(0, 0, 300, 200);
        Pump();
    }
    void TearDown() override {
        dlg_.DestroyWindow();
        ScrollBarTest::TearDown();
    }
    // Falls as the page scrolls on and goes below zero once the marker has left by the top: 300 -
    // 360 = -60.
    int MarkerTop() const { return testsupport::ChildRect(dlg_, marker_).top; }
    void Drag(int from_y, int to_y) {
        Mouse(dlg_, WM_LBUTTONDOWN, 100, from_y, MK_LBUTTON);
        Mouse(dlg_, WM_MOUSEMOVE, 100, to_y, MK_LBUTTON);
        Mouse(dlg_, WM_LBUTTONUP, 100, to_y);
    }
    // Puts the page at `position` without the drag threshold.
    void Jump(int position) {
        // With drag scrolling off, ScrollTo goes to the position however small the step. It is
        // switched on again for the drags that follow, and the bar is set separately to match the
        // page.
        dlg_.m_bDragScroll = 0;
        dlg_.ScrollTo(1, position);
        dlg_.m_bDragScroll = 1;
        bar_.SetPos(position);
    }

    // Declared before dlg_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the bar outlives the page.
    CEvoScrollBar bar_;
    BandPage dlg_;
    CWnd marker_;
};

TEST_F(ScrollPageTest, SizeBindsTheBarToTheLongPage) {
    EXPECT_TRUE(bar_.IsWindowVisible());
    EXPECT_EQ(bar_.m_pNotifyWnd, &dlg_);
    EXPECT_EQ(bar_.m_fTotal, 1000);
    EXPECT_EQ(bar_.m_nMaxPos, 800);
    EXPECT_EQ(dlg_.m_nMaxVPos, 800);
    // The content is 300 wide, just as the window is, which leaves nothing to scroll sideways.
    EXPECT_EQ(dlg_.m_nMaxHPos, 0);
    EXPECT_GE(dlg_.backgrounds, 1);
    EXPECT_EQ(dlg_.last_size.cx, 300);
    EXPECT_EQ(dlg_.last_size.cy, 1000);
}

TEST_F(ScrollPageTest, ContentShorterThanThePageHidesAndResetsTheBar) {
    Jump(300);
    dlg_.m_nContentHeight = 150;
    // A new content height has no effect until the page is sized. The window becomes 190 high
    // because moving it to the size it already has would send no size message.
    dlg_.MoveWindow(0, 0, 300, 190);
    Pump();
    EXPECT_FALSE(bar_.IsWindowVisible());
    EXPECT_EQ(bar_.m_pNotifyWnd, nullptr);
    EXPECT_EQ(dlg_.m_nMaxVPos, 0);
    EXPECT_EQ(dlg_.m_nVPos, 0);
    // The reset carries the children along: the marker was at 0 after Jump(300) and is back where
    // it was created.
    EXPECT_EQ(MarkerTop(), 300);
    dlg_.ScrollTo(1, 500);
    EXPECT_EQ(dlg_.m_nVPos, 0);
}

TEST_F(ScrollPageTest, DragScrollsTheContentsPastTheThreshold) {
    // The page moves against the mouse by from_y - to_y: 100 to 70 takes it from 100 to 130. A
    // drag of 15 in the middle is dropped and one of 30 counts, but a short drag that reaches an
    // end is carried out, as in 795 + 5 = 800.
    struct {
        int start;
        int from_y, to_y;
        int now;
    } const cases[] = {
        {100, 100, 85, 100},  // 15 pixels in the middle: nothing
        {100, 100, 70, 130},
        {100, 100, 130, 70},
        {10, 100, 99, 10},    // 1 pixel short of the start: nothing
        {10, 100, 110, 0},    // reaches the start: scrolls by 10
        {795, 100, 95, 800},  // reaches the end by 5
    };
    for (const auto& c : cases) {
        Jump(c.start);
        Drag(c.from_y, c.to_y);
        EXPECT_EQ(dlg_.m_nVPos, c.now) << c.start << ": " << c.from_y << "->" << c.to_y;
        EXPECT_EQ(bar_.m_nPos, c.now);
        EXPECT_EQ(MarkerTop(), 300 - c.now) << "children scroll with the contents";
    }
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ScrollPageTest, WheelGestureAndBarMoveThePage) {
    Jump(100);
    POINT screen = {100, 100};
    ::ClientToScreen(dlg_, &screen);
    ::SendMessageW(dlg_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(dlg_.m_nVPos, 120);
    EXPECT_EQ(bar_.m_nPos, 120);
    EXPECT_TRUE(dlg_.OnGesturePan(CPoint(50, 100), CPoint(50, 60)));  // finger up 40: content on 40
    EXPECT_EQ(dlg_.m_nVPos, 160);
    EXPECT_EQ(bar_.m_nPos, 160);
    // A click after the thumb adds a page of 200 to the bar's 160. The bar notifies the page,
    // which follows to 360.
    Click(bar_, 8, 190);  // the bar pages the page
    EXPECT_EQ(dlg_.m_nVPos, bar_.m_nPos);
    EXPECT_EQ(dlg_.m_nVPos, 360);
    EXPECT_EQ(MarkerTop(), 300 - 360);
}

TEST_F(ScrollPageTest, WheelWithoutABarDoesNothing) {
    Jump(100);
    // The page's wheel handling depends on its bar; without one the position stays, although the
    // content is still longer than the window.
    dlg_.m_pVScrollBar = nullptr;
    POINT screen = {100, 100};
    ::ClientToScreen(dlg_, &screen);
    ::SendMessageW(dlg_, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(dlg_.m_nVPos, 100);
}

TEST_F(ScrollPageTest, PaintCopiesTheVisiblePartOfTheBackground) {
    Jump(400);
    auto pixels = Capture(dlg_, L"scroll-page-400");
    EXPECT_PIXEL(pixels, (POINT{150, 50}), RGB(200, 0, 0));   // content 450
    EXPECT_PIXEL(pixels, (POINT{150, 150}), RGB(0, 0, 200));  // content 550
    Jump(0);
    pixels = Capture(dlg_, L"scroll-page-0");
    // The same window point now shows content y 150, above the border between the bands at 500.
    EXPECT_PIXEL(pixels, (POINT{150, 150}), RGB(200, 0, 0));
}

// The page made and sized three times in a hidden holder while renders are
// held, as the settings window builds its pages: it draws its background
// once, at the size it shows at, when the hold ends if it is on show by
// then, else when it is painted.
TEST_F(ScrollBarTest, AHeldPageDrawsItsBackgroundOnceAtTheSizeItShowsAt) {
    const struct {
        const char* name;
        bool shownAtRelease;
    } cases[] = {{"on show when the hold ends", true}, {"hidden when the hold ends", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd holder;
        ASSERT_TRUE(holder.CreateEx(0, nullptr, L"", WS_CHILD, RECT{0, 0, 400, 300}, &page_, 90));
        BandPage dlg;
        {
            // Renders are held until this object goes out of scope, so the closing brace of the
            // block is the release.
            const ovelui::RenderHold held;
            ASSERT_TRUE(dlg.Create(IDD_KIT8_SCROLL_PAGE, &holder));
            dlg.m_nContentHeight = 1000;
            dlg.m_nContentWidth = 300;
            // Sizes the page to 200x133, 250x166 and 300x200; just the last should ever be drawn
            // for.
            for (int width : {200, 250, 300}) dlg.MoveWindow(0, 0, width, width * 2 / 3);
            EXPECT_EQ(dlg.backgrounds, 0);
            // Has to happen inside the block: whether the page is on show at the release decides
            // if it draws there or waits for a paint.
            if (c.shownAtRelease) holder.ShowWindow(SW_SHOWNA);
        }
        EXPECT_EQ(dlg.backgrounds, c.shownAtRelease ? 1 : 0);
        EXPECT_EQ(dlg.BackgroundWaiting(), !c.shownAtRelease);
        holder.ShowWindow(SW_SHOWNA);
        const auto pixels = Capture(dlg, L"scroll-page-held");
        // One drawing in both cases: made at the release in the first and on this capture in the
        // second.
        EXPECT_EQ(dlg.backgrounds, 1);
        EXPECT_EQ(dlg.last_size.cx, 300);
        EXPECT_EQ(dlg.last_size.cy, 1000);
        EXPECT_FALSE(dlg.BackgroundWaiting());
        EXPECT_PIXEL(pixels, (POINT{150, 150}), RGB(200, 0, 0));
        // Lies outside the first two sizes, so a background kept from either of them would not
        // reach it.
        EXPECT_PIXEL(pixels, (POINT{290, 190}), RGB(200, 0, 0));
        dlg.MoveWindow(0, 0, 280, 200);
        EXPECT_EQ(dlg.backgrounds, 2) << "no hold: drawn at once";
        dlg.DestroyWindow();
        holder.DestroyWindow();
    }
}

TEST_F(ScrollPageTest, EnterAndEscGoToTheParentAndTheDialogStays) {
    for (UINT key : {VK_ESCAPE, VK_RETURN}) {
        MSG msg = {};
        msg.hwnd = dlg_;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        ::IsDialogMessageW(dlg_, &msg);
    }
    Pump();
    EXPECT_TRUE(::IsWindow(dlg_));
    std::vector<UINT> got;
    // Picks out the two messages in the order they came, so the comparison also fails if one
    // arrives twice.
    for (const Note& n : page_.notes)
        if (n.message == kit8::kScrollDialogCancel || n.message == kit8::kScrollDialogOk) got.push_back(n.message);
    EXPECT_EQ(got, (std::vector<UINT>{kit8::kScrollDialogCancel, kit8::kScrollDialogOk}));
}

}  // namespace
