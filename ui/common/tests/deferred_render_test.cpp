#include <ovelui/deferred_render.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// A hidden top-level window holding a parent window and, in it, the window
// whose renders are counted; both children as visible as a case asks.
class DeferredRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        top_ = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        parent_ = Child(top_);
        window_ = Child(parent_);
        ASSERT_TRUE(top_ && parent_ && window_);
    }
    void TearDown() override { ::DestroyWindow(top_); }

    static HWND Child(HWND parent) {
        return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
    }
    static void Show(HWND window, bool shown) { ::ShowWindow(window, shown ? SW_SHOWNA : SW_HIDE); }
    // The window's render as a page does it: deferred or run at once.
    void Render() {
        if (!render_.Defer(window_)) ++renders_;
    }

    HWND top_ = nullptr, parent_ = nullptr, window_ = nullptr;
    int renders_ = 0;
    ovelui::DeferredRender render_{[this] { Render(); }};
};

TEST_F(DeferredRenderTest, OnlyAWindowNotOnShowWaitsAndOnlyWhileHeld) {
    const struct {
        bool held, parentShown, windowShown, waits;
    } cases[] = {
        {false, false, false, false}, {true, true, true, false},  // the hidden top-level does not count
        {true, true, false, true},    {true, false, true, true},  {true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held << ", parent " << c.parentShown << ", window "
                                        << c.windowShown);
        Show(parent_, c.parentShown);
        Show(window_, c.windowShown);
        renders_ = 0;
        {
            std::unique_ptr<ovelui::RenderHold> held;
            if (c.held) held = std::make_unique<ovelui::RenderHold>();
            Render();
            Render();
            EXPECT_EQ(renders_, c.waits ? 0 : 2);
            EXPECT_EQ(render_.IsWaiting(), c.waits);
        }
        // Still not on show when the hold ends: it waits on.
        EXPECT_EQ(render_.IsWaiting(), c.waits);
        render_.RenderNow();
        EXPECT_EQ(renders_, c.waits ? 1 : 2) << "the waiting render runs once when asked";
        EXPECT_FALSE(render_.IsWaiting());
        render_.RenderNow();
        EXPECT_EQ(renders_, c.waits ? 1 : 2) << "and only then";
    }
}

TEST_F(DeferredRenderTest, TheLastReleaseRendersOnceWhatIsOnShowByThen) {
    {
        const ovelui::RenderHold outer;
        {
            const ovelui::RenderHold inner;
            Render();
            Render();
            Show(window_, true);
            Show(parent_, true);
        }
        EXPECT_EQ(renders_, 0) << "an inner release renders nothing";
        EXPECT_TRUE(render_.IsWaiting());
    }
    EXPECT_EQ(renders_, 1);
    EXPECT_FALSE(render_.IsWaiting());
    Render();
    EXPECT_EQ(renders_, 2) << "no hold: renders at once";
}

// A render asked for while held (its picture is read before the window
// shows) runs then, once, and leaves nothing waiting for the release.
TEST_F(DeferredRenderTest, ARenderAskedForWhileHeldRunsAtOnce) {
    {
        const ovelui::RenderHold held;
        Render();
        ASSERT_TRUE(render_.IsWaiting());
        render_.RenderNow();
        EXPECT_EQ(renders_, 1);
        EXPECT_FALSE(render_.IsWaiting());
        Render();
        EXPECT_TRUE(render_.IsWaiting()) << "a later render while held waits again";
        render_.RenderNow();
        EXPECT_EQ(renders_, 2);
        Show(window_, true);
        Show(parent_, true);
    }
    EXPECT_EQ(renders_, 2) << "nothing waited for the release";
}

// The hold ends in a destructor, where an exception would end the process:
// a render that throws there waits on, and so do the renders not run yet.
// The next read runs it; a read that throws leaves it waiting too.
TEST_F(DeferredRenderTest, ARenderThatThrowsWaitsForTheNextRead) {
    int attempts = 0;
    ovelui::DeferredRender failing{[&attempts] {
        if (++attempts <= 2) throw std::runtime_error("no memory for the picture");
    }};
    {
        const ovelui::RenderHold held;
        ASSERT_TRUE(failing.Defer(window_));
        Render();
        Show(window_, true);
        Show(parent_, true);
    }
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(failing.IsWaiting());
    EXPECT_TRUE(render_.IsWaiting()) << "not run after the one that threw";
    EXPECT_EQ(renders_, 0);

    EXPECT_THROW(failing.RenderNow(), std::runtime_error);
    EXPECT_TRUE(failing.IsWaiting()) << "the read threw: still waiting";
    failing.RenderNow();
    EXPECT_EQ(attempts, 3);
    EXPECT_FALSE(failing.IsWaiting());
    render_.RenderNow();
    EXPECT_EQ(renders_, 1);
    EXPECT_FALSE(render_.IsWaiting());
}

TEST_F(DeferredRenderTest, ARenderGoneOrAWindowDestroyedBeforeTheReleaseIsLeftOut) {
    int gone = 0;
    {
        const ovelui::RenderHold held;
        auto other = std::make_unique<ovelui::DeferredRender>([&gone] { ++gone; });
        ASSERT_TRUE(other->Defer(window_));
        other.reset();
        Render();
        ::DestroyWindow(parent_);
        EXPECT_FALSE(ovelui::ShownInTopLevel(window_)) << "no window: not on show";
    }
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(renders_, 0);
}

}  // namespace
