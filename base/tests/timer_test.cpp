#include <ovelbase/OvelBase.h>
#include <ovelbase/Timer.h>

#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr wchar_t kWindowName[] = L"OvelSettingsBaseTimerWin";

// The short interval the tests run timers at, and how long a stopped one is
// watched: a tick that still came would have come several times by then.
constexpr DWORD kIntervalMs = 20;
constexpr DWORD kQuietMs = 5 * kIntervalMs;

class CountingTimer : public Timer {
public:
    explicit CountingTimer(int* counter = nullptr) : counter_(counter ? counter : &own_) {}
    void OnTimer() override { ++*counter_; }
    int ticks() const { return *counter_; }
    void reset() { *counter_ = 0; }

private:
    int own_ = 0;
    int* counter_;
};

// Takes the next tick of `id` off this thread's queue without dispatching it.
bool TakeTick(UINT_PTR id, MSG& tick) {
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 30000) {
        while (::PeekMessageW(&tick, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            if (tick.wParam == id) return true;
            ::DispatchMessageW(&tick);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    return false;
}

BOOL CALLBACK CountIfTimerWindow(HWND hwnd, LPARAM count) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    if (std::wcscmp(cls, kWindowName) == 0) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

int CountTimerWindows() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountIfTimerWindow, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Each test starts from a library that has not been started.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { OVELBASE_Exit(); }
    void TearDown() override { OVELBASE_Exit(); }
};

TEST_F(TimerTest, FirstStartWithoutInitCreatesTheWindowOnThisThread) {
    ASSERT_EQ(Timer::GetWindow(), nullptr);
    CountingTimer t;
    EXPECT_FALSE(t.IsTimerOn());
    EXPECT_EQ(t.GetTimerId(), reinterpret_cast<UINT_PTR>(&t));

    t.StartTimer(kIntervalMs);
    HWND w = Timer::GetWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(t.IsTimerOn());
    EXPECT_EQ(::FindWindowW(kWindowName, kWindowName), w);
    EXPECT_EQ(::GetWindowThreadProcessId(w, nullptr), ::GetCurrentThreadId());
    EXPECT_FALSE(::IsWindowVisible(w));
    EXPECT_EQ(::GetClassLongPtrW(w, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return t.ticks() >= 3; }, 30000));

    OVELBASE_Init();  // already started: nothing changes
    EXPECT_EQ(Timer::GetWindow(), w);
    EXPECT_EQ(CountTimerWindows(), 1);
    t.reset();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return t.ticks() >= 1; }, 30000));
}

TEST_F(TimerTest, InitAndExitAreIdempotent) {
    OVELBASE_Init();
    HWND w = Timer::GetWindow();
    ASSERT_NE(w, nullptr);
    OVELBASE_Init();
    EXPECT_EQ(Timer::GetWindow(), w);
    EXPECT_EQ(CountTimerWindows(), 1);
    OVELBASE_Exit();
    EXPECT_EQ(Timer::GetWindow(), nullptr);
    EXPECT_FALSE(::IsWindow(w));
    OVELBASE_Exit();
    EXPECT_EQ(CountTimerWindows(), 0);
}

TEST_F(TimerTest, RestartReplacesTheRunningInterval) {
    CountingTimer t;
    t.StartTimer(600000);
    t.StartTimer(kIntervalMs);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return t.ticks() >= 2; }, 30000));

    // Back to a long interval: the 20 ms platform timer must be gone.
    t.StartTimer(600000);
    EXPECT_TRUE(t.IsTimerOn());
    testsupport::PumpMessages(50);  // a tick queued before the restart may still come
    t.reset();
    // The time is the check: the old interval would tick many times meanwhile.
    testsupport::PumpMessages(15 * kIntervalMs);
    EXPECT_EQ(t.ticks(), 0);
}

// The platform delivers a queued tick only while some timer with the same
// callback exists; `other` keeps one so that the tick does reach TimerProc.
TEST_F(TimerTest, StoppedTimerIgnoresATickAlreadyQueued) {
    CountingTimer other;
    other.StartTimer(600000);
    CountingTimer t;
    t.StartTimer(kIntervalMs);
    MSG tick;
    ASSERT_TRUE(TakeTick(t.GetTimerId(), tick));
    ::DispatchMessageW(&tick);  // while on, a captured tick does reach the timer
    EXPECT_EQ(t.ticks(), 1);

    ASSERT_TRUE(TakeTick(t.GetTimerId(), tick));
    t.StopTimer();
    EXPECT_FALSE(t.IsTimerOn());
    ::DispatchMessageW(&tick);
    testsupport::PumpMessages(kQuietMs);  // the time is the check: a stopped timer stays quiet
    EXPECT_EQ(t.ticks(), 1);
}

// Not a timer, but laid out like one that is on: a tick trusted as an
// address would call Hit() through the slot where a timer has OnTimer.
struct TimerLookalike {
    virtual ~TimerLookalike() = default;
    virtual void Hit() { ++*hits; }
    UINT_PTR id = 0;
    DWORD interval = 20;
    bool on = true;
    int* hits = nullptr;
};

TEST_F(TimerTest, DestroyedTimerIsNeverReachedByAQueuedTick) {
    CountingTimer other;
    other.StartTimer(600000);
    int ticks = 0, hits = 0;
    alignas(std::max_align_t) unsigned char storage[std::max(sizeof(TimerLookalike), sizeof(CountingTimer))];
    auto* t = new (storage) CountingTimer(&ticks);
    t->StartTimer(kIntervalMs);
    MSG tick;
    ASSERT_TRUE(TakeTick(t->GetTimerId(), tick));
    t->~CountingTimer();
    // The memory is reused by another object before the tick is dispatched.
    auto* reuse = new (storage) TimerLookalike;
    reuse->hits = &hits;
    ::DispatchMessageW(&tick);
    testsupport::PumpMessages(kQuietMs);  // the time is the check: a destroyed timer stays quiet
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(hits, 0);
    reuse->~TimerLookalike();
}

TEST_F(TimerTest, ExitStopsTicksAndTheNextStartStartsAgain) {
    CountingTimer t;
    t.StartTimer(kIntervalMs);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return t.ticks() >= 1; }, 30000));
    HWND first = Timer::GetWindow();

    OVELBASE_Exit();
    EXPECT_EQ(Timer::GetWindow(), nullptr);
    EXPECT_FALSE(::IsWindow(first));
    t.reset();
    testsupport::PumpMessages(2 * kQuietMs);  // the time is the check: no window, no tick
    EXPECT_EQ(t.ticks(), 0);

    t.StartTimer(kIntervalMs);
    EXPECT_NE(Timer::GetWindow(), nullptr);
    EXPECT_TRUE(t.IsTimerOn());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return t.ticks() >= 1; }, 30000));
}

TEST_F(TimerTest, WithoutALiveWindowTheTimerStaysOff) {
    OVELBASE_Init();
    HWND w = Timer::GetWindow();
    ASSERT_NE(w, nullptr);
    ::DestroyWindow(w);
    Timer::SetWindow(w);  // a handle that no longer names a window
    EXPECT_EQ(Timer::GetWindow(), nullptr);

    Timer::SetWindow(w);
    CountingTimer t;
    t.StartTimer(kIntervalMs);  // started already, so no new window is made
    EXPECT_FALSE(t.IsTimerOn());
    EXPECT_EQ(Timer::m_hWnd, nullptr);
}

TEST_F(TimerTest, ExceptionInOnTimerStaysInside) {
    struct Throwing : Timer {
        void OnTimer() override {
            ++ticks;
            throw std::runtime_error("tick failed");
        }
        int ticks = 0;
    } t;
    t.StartTimer(kIntervalMs);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return t.ticks >= 2; }, 30000));
}

}  // namespace
