// The movie colour window against the fake command module: its commands,
// the on/off request, the engine's events and the badge frames, fired by a
// clock of the test; the module's exports from its own library.
#include <movieenhancer/MovieEnhancer.h>

#include <ovelapi/ovelapi.h>
#include <ovelbase/Timer.h>

#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <ovel/account.h>
#include <ovel/module_path.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;
using movie::AniColorOnOffCollapse;
using movie::AniColorOnOffExpand;
using movie::BadgeAnimations;

namespace {

using Lines = std::vector<std::wstring>;

// Spelled out again instead of shared with the module, so a command name changed there makes the
// tests fail.
constexpr wchar_t kStart[] = L"MovieColorEnhancer::CmdStart";
constexpr wchar_t kStop[] = L"MovieColorEnhancer::CmdStop";
constexpr wchar_t kSetOn[] = L"MovieColorEnhancer::CmdSetOn";
constexpr wchar_t kSetOff[] = L"MovieColorEnhancer::CmdSetOff";
// Body colours of the two badges, compared through Near. Their red parts are 0x1F and 0x92, 115
// apart, so the tolerance of 24 can't take one badge for the other.
constexpr COLORREF kMovieBadgeBody = RGB(0x1F, 0x61, 0x8D);
constexpr COLORREF kOffBadgeBody = RGB(0x92, 0x2B, 0x21);

std::wstring Folder() { return ovel::ProgramFolder(); }

// Sets up one simulated instance and one API session for the whole test program, not for each
// test.
class ApiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        sim_ = std::make_unique<ScopedSimInstance>(L"movie");
        // The badges are read relative to the host program's folder.
        ::SetCurrentDirectoryW(Folder().c_str());
        OVELAPI_Init(nullptr);
    }
    void TearDown() override {
        // The reverse of SetUp: the API ends while the simulated instance it was started under
        // still exists.
        OVELAPI_EndProcess();
        sim_.reset();
    }

private:
    std::unique_ptr<ScopedSimInstance> sim_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, and the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ApiEnvironment);

// Frames go off when the test says so, on the thread that fires them.
class ManualClock : public movie::FrameClock {
public:
    // What one Arm call asked for. It is handed out by value, so a test can keep a frame and fire
    // it after its cancel.
    struct Frame {
        UINT id;
        UINT period;
        LPTIMECALLBACK callback;
        DWORD_PTR user;
    };
    // Notes the request without waiting for the period, which the tests read back as a number. Ids
    // count up from 1, so 0, which the multimedia timer uses for failure, is never returned.
    UINT Arm(UINT period_ms, UINT, LPTIMECALLBACK callback, DWORD_PTR user) override {
        std::lock_guard<std::mutex> guard(lock_);
        const UINT id = ++next_id_;
        pending_[id] = {id, period_ms, callback, user};
        ++arms_;
        return id;
    }
    // An id that has already fired or was never armed is simply not found, so cancelling twice
    // does no harm.
    void Cancel(UINT id) override {
        std::lock_guard<std::mutex> guard(lock_);
        pending_.erase(id);
    }
    // A copy in id order, which is the order of arming: front is the oldest frame, back the one
    // armed last.
    std::vector<Frame> Pending() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Frame> frames;
        for (const auto& [id, frame] : pending_) frames.push_back(frame);
        return frames;
    }
    // Fires every pending frame once (one-shot: each is gone first).
    int FireAll() {
        // Works on a snapshot: a frame that a callback arms waits for the next call, so one call
        // moves an animation on by one step at most. A frame cancelled after the snapshot still
        // fires, like a timer callback already on its way.
        std::vector<Frame> frames = Pending();
        {
            std::lock_guard<std::mutex> guard(lock_);
            for (const Frame& f : frames) pending_.erase(f.id);
        }
        // Called without the lock, because a callback arms its next frame through Arm, and the
        // mutex can't be taken twice by one thread.
        for (const Frame& f : frames) Fire(f);
        return static_cast<int>(frames.size());
    }
    // Needs no pending entry, which lets a test deliver a cancelled frame late.
    static void Fire(const Frame& f) { f.callback(f.id, 0, f.user, 0, 0); }
    // The total of all Arm calls; firing and cancelling don't lower it. An unchanged total
    // therefore proves that no animation went on in between.
    int Arms() {
        std::lock_guard<std::mutex> guard(lock_);
        return arms_;
    }

private:
    std::mutex lock_;
    std::map<UINT, Frame> pending_;
    UINT next_id_ = 0;
    int arms_ = 0;
};

// Empties this thread's queue for all its windows, timer ticks included, and returns without
// waiting for more.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The window as the screen shows it once ready(capture) holds (the last
// capture after five seconds). This thread takes its messages meanwhile,
// timer ticks aside (the test decides those): a window just mapped shows
// its picture only once this thread has answered the display server's
// request to paint it.
template <typename Pred>
ClientPixels ShownWhen(HWND window, Pred ready) {
    ClientPixels shot;
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        // Two ranges leave out just WM_TIMER: 0 to 0x112, then 0x114 to 0xFFFF. A tick that is due
        // stays in the queue and can't start a collapse here.
        while (::PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               ::PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE))
            ::DispatchMessageW(&msg);
        shot = CaptureShownWindow(window);
        // A capture without width is not shown to ready, which may then read pixels freely. After
        // 30000 ms the last capture comes back even if ready never held, so callers check the
        // picture again.
        if ((shot.width > 0 && ready(shot)) || ::GetTickCount() - start > 30000) return shot;
        ::Sleep(20);
    }
}

// Exists only to have a timer set; its own tick does nothing.
class ProbeTimer : public Timer {
public:
    void OnTimer() override {}
};

// Every base timer is set on the timer window with one procedure: learn it
// from a timer of our own, then dispatch ticks as that window would.
LPARAM TickProcedure() {
    // Kept after the first success. If no tick arrives in time it stays 0, and the next call tries
    // again.
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    ProbeTimer probe;
    probe.StartTimer(1);
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (!procedure && ::GetTickCount() - start < 30000) {
        // WM_TIMER carries its timer procedure in lParam. Ticks of other timers met here are taken
        // off the queue but not dispatched, so none of them runs by accident.
        while (::PeekMessageW(&msg, Timer::GetWindow(), WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        // Sleeps until a timer message arrives, for 10 ms at most, instead of spinning.
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

// Makes a timer go off at once, without waiting for its delay. DispatchMessageW calls the
// procedure in lParam for a WM_TIMER message, and the id in wParam tells it which timer is meant.
// The timer has to be on, since its id is read here.
void Tick(Timer& timer) {
    const LPARAM procedure = TickProcedure();
    ASSERT_NE(procedure, 0);
    MSG tick = {};
    tick.hwnd = Timer::GetWindow();
    tick.message = WM_TIMER;
    tick.wParam = timer.GetTimerId();
    tick.lParam = procedure;
    ::DispatchMessageW(&tick);
}

// Turns the pushes recorded from index mark on into one line each: the command, then its
// parameters, parted by spaces. Callers take mark from the number of pushes before the step under
// test, so earlier pushes don't show.
Lines PushesSince(size_t mark) {
    std::vector<FakePush> pushes = FakeCmdPushes();
    Lines lines;
    for (size_t i = mark; i < pushes.size(); ++i) {
        std::wstring line = pushes[i].command;
        for (const std::wstring& p : pushes[i].params) line += L" " + p;
        lines.push_back(line);
    }
    return lines;
}

// The line PushesSince gives for a start: the user name is the command's one text parameter,
// recorded with "s:" before it.
std::wstring StartLine() { return std::wstring(kStart) + L" s:" + ovel::CurrentUserName(); }

// Builds the message with its events in the given order; {"2", "1"} puts "1" second, where the
// module looks for the status. The texts go in without escaping, so they must not hold markup
// characters.
std::string EffectorXml(const std::vector<std::string>& events) {
    std::string xml = "<OvelSettingsCmd><Name>MovieColorEnhancer::CmdEffectorObserver</Name>";
    for (const std::string& e : events) xml += "<Event>" + e + "</Event>";
    return xml + "</OvelSettingsCmd>";
}

// Compares channel by channel. With the default tolerance a red part of 0x1F, or 31, matches 7 to
// 55. The channels are widened to int before the subtraction, so a negative difference reaches abs
// intact.
bool Near(COLORREF a, COLORREF b, int tolerance = 24) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Gives each test its own module and clock. The clock is declared first and so is destroyed last,
// as the module keeps a reference to it.
class MovieEnhancer : public ::testing::Test {
protected:
    void SetUp() override {
        // The commands exist before the module and are removed after it, because destroying the
        // module with a window still open pushes the stop command.
        for (const wchar_t* name : {kStart, kStop, kSetOn, kSetOff}) FakeCmdDefine(name);
        module_ = std::make_unique<movie::MovieEnhancerModule>(clock_);
    }
    void TearDown() override {
        module_.reset();
        // The next test reads this place of the screen: the badge a test
        // showed is gone from it first (the display server takes the window
        // away a little after it is destroyed).
        const int left = ::GetSystemMetrics(SM_CXSCREEN) / 2 - 142;
        // Where the window stands when shown: 284 by 139 pixels, centred, one pixel from the top.
        // On a screen 1920 wide that is 818 to 1102.
        const RECT place = {left, 1, left + 284, 1 + 139};
        EXPECT_TRUE(WaitFor(
            [&] {
                // A capture without width does not count as a clear screen; WaitFor then asks
                // again.
                const ClientPixels shown = CaptureScreen(place);
                const RECT all = {0, 0, shown.width, shown.height};
                return shown.width > 0 && shown.Count(all, [](COLORREF c) {
                                              return Near(c, kMovieBadgeBody) || Near(c, kOffBadgeBody);
                                          }) == 0;
            },
            30000))
            << "a badge stays on the screen after its window went";
        for (const wchar_t* name : {kStart, kStop, kSetOn, kSetOff}) FakeCmdRemove(name);
        ::SetCurrentDirectoryW(Folder().c_str());
    }
    HWND Create() {
        HWND window = module_->Create();
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Valid only between Create and Destroy, since the module has no current badges at other
    // times.
    BadgeAnimations& Badges() { return *module_->Badges(); }
    // Sends the status as the second event. An ASSERT in a helper leaves just the helper, so the
    // test itself runs on after a failed send.
    void Effector(const std::string& status) { ASSERT_TRUE(FakeCmdSendXml(false, EffectorXml({"2", status}))); }
    // Fires the pending frames, then lets the window take what the frames
    // posted to it; the base timer window's ticks are left to Tick, so the
    // collapse starts when the test says.
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock_.FireAll();
            MSG msg;
            while (::PeekMessageW(&msg, module_->Window(), 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        }
    }
    // The expand of `badge` through all its frames (it then stands).
    void ExpandFully(BadgeAnimations::Badge badge) {
        // Stops as soon as no frame is due. Frame 30 is the last one and arms no other, so 30
        // rounds are enough, and the limit keeps a badge that never settles from looping forever.
        for (int i = 0; i < 30 && Badges().Expand(badge).HasPendingFrame(); ++i) Frame();
    }
    RECT WindowRect() {
        RECT r = {};
        ::GetWindowRect(module_->Window(), &r);
        return r;
    }

    ManualClock clock_;
    std::unique_ptr<movie::MovieEnhancerModule> module_;
};

TEST_F(MovieEnhancer, WindowStartsTheEnhancerAndASecondCreateReplacesIt) {
    // The fake's count runs on from test to test, so only the difference is checked.
    const size_t attaches = FakeCmdObserverAttaches();
    size_t mark = FakeCmdPushes().size();
    HWND first = Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(module_->Window(), first);
    wchar_t title[64] = {}, window_class[64] = {};
    ::GetWindowTextW(first, title, 64);
    ::GetClassNameW(first, window_class, 64);
    EXPECT_STREQ(title, L"-MovieColorEnhancer-");
    EXPECT_STREQ(window_class, L"OvelMovieEnhancer");
    // Masked, so that other extended style bits the system may set don't matter.
    EXPECT_EQ(::GetWindowLongPtrW(first, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TOPMOST), WS_EX_LAYERED | WS_EX_TOPMOST);
    EXPECT_FALSE(::IsWindowVisible(first));
    EXPECT_EQ(PushesSince(mark), Lines{StartLine()});
    // WM_CREATE is handled inside Create, so the badges must be there without any message being
    // pumped.
    ASSERT_NE(module_->Badges(), nullptr);
    EXPECT_TRUE(Badges().SurfacesReady());

    mark = FakeCmdPushes().size();
    HWND second = Create();
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_TRUE(::IsWindow(second));
    // The order matters: the old window's stop has to come before the new start, or the enhancer
    // would end up stopped.
    EXPECT_EQ(PushesSince(mark), (Lines{kStop, StartLine()}));
    EXPECT_EQ(FakeCmdObserverAttaches(), attaches + 1) << "the command observer is attached once";

    mark = FakeCmdPushes().size();
    EXPECT_NE(module_->Destroy(), 0);
    EXPECT_EQ(module_->Window(), nullptr);
    EXPECT_EQ(module_->Badges(), nullptr);
    EXPECT_EQ(PushesSince(mark), Lines{kStop});
    mark = FakeCmdPushes().size();
    // Destroying again must report 0 and push nothing, as there was no window left to stop.
    EXPECT_EQ(module_->Destroy(), 0) << "no window";
    EXPECT_TRUE(PushesSince(mark).empty());
}

TEST_F(MovieEnhancer, OnOffRequestBecomesACommand) {
    HWND window = Create();
    struct Case {
        WPARAM wparam;
        LPARAM lparam;
        Lines pushes;
    };
    // Only wParam 5000 is accepted, so its neighbours 4999 and 5001 must push nothing. With it, 0
    // means on, while 1 and -1 both mean off.
    const Case cases[] = {
        {5000, 0, {kSetOn}},
        {5000, 1, {kSetOff}},
        {5000, -1, {kSetOff}},
        {4999, 0, {}},
        {5001, 1, {}},
    };
    for (const Case& c : cases) {
        // SendMessageW returns after the window procedure has run, so the pushes can be read right
        // away.
        const size_t mark = FakeCmdPushes().size();
        ::SendMessageW(window, 0x5220, c.wparam, c.lparam);
        EXPECT_EQ(PushesSince(mark), c.pushes) << "wParam " << c.wparam << ", lParam " << c.lparam;
    }
    // Posted, as the hardware feature library does.
    const size_t mark = FakeCmdPushes().size();
    ::PostMessageW(window, 0x5220, 5000, 0);
    // A posted request does nothing until this thread takes it from its queue.
    Pump();
    EXPECT_EQ(PushesSince(mark), Lines{kSetOn});
}

TEST_F(MovieEnhancer, ServerRestartStartsTheEnhancerAgain) {
    Create();
    size_t mark = FakeCmdPushes().size();
    ASSERT_TRUE(FakeCmdSendRestartServer());
    // Exactly one line: the restart pushes a start and no stop, and the window stays.
    EXPECT_EQ(PushesSince(mark), Lines{StartLine()});

    // Other starts, a differently cased name and a text of another root do nothing.
    mark = FakeCmdPushes().size();
    ASSERT_TRUE(FakeCmdSendXml(true, "<OvelSettingsCmd><Name>CmdKeyhook::CmdStart</Name></OvelSettingsCmd>"));
    ASSERT_TRUE(FakeCmdSendXml(true, "<OvelSettingsCmd><Name>restartserver</Name></OvelSettingsCmd>"));
    ASSERT_TRUE(FakeCmdSendXml(true, "<Other><Name>RestartServer</Name></Other>"));
    EXPECT_TRUE(PushesSince(mark).empty());

    // Without a window the monitors are detached.
    module_->Destroy();
    // Taken after Destroy, so that its stop command isn't counted as an answer to the restart.
    mark = FakeCmdPushes().size();
    ASSERT_TRUE(FakeCmdSendRestartServer());
    EXPECT_TRUE(PushesSince(mark).empty());
}

TEST_F(MovieEnhancer, EffectorStatusChoosesTheBadge) {
    struct Case {
        std::string xml;
        // Which badge must run afterwards; both false means the message has to be ignored.
        bool movie_mode;
        bool off;
    };
    // Only 1 and 0 in second place choose a badge. 4294967295 must not pass for either of them, a
    // single event is too short, a third event makes no difference, and a message of another name
    // is ignored even though its second event is 1.
    const Case cases[] = {
        {EffectorXml({"2", "1"}), true, false},
        {EffectorXml({"2", "0"}), false, true},
        {EffectorXml({"2", "-1"}), false, false},
        {EffectorXml({"2", "4294967295"}), false, false},
        {EffectorXml({"1"}), false, false},
        {EffectorXml({"2", "1", "7"}), true, false},
        {"<OvelSettingsCmd><Name>CmdDisplayColor::SetColorMode</Name><Event>0</Event><Event>1</Event>"
         "</OvelSettingsCmd>",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new window for each case, so a badge still running from the case before can't hide the
        // result.
        Create();
        ASSERT_TRUE(FakeCmdSendXml(false, c.xml));
        EXPECT_EQ(Badges().Expand(BadgeAnimations::kMovieMode).IsRunning(), c.movie_mode);
        EXPECT_EQ(Badges().Expand(BadgeAnimations::kOff).IsRunning(), c.off);
        // A started badge has armed its first frame and nothing else; an ignored message arms
        // none.
        EXPECT_EQ(clock_.Pending().size(), c.movie_mode || c.off ? 1u : 0u);
        module_->Destroy();
    }
}

// Expected frames: width and left edge of the drawn badge, the source row
// it starts at.
struct ExpectedFrame {
    // The number of frames fired since the animation started, counted from 1.
    int step;
    int width;
    int x;
    int source_y;
};

// Follows one badge through its whole life: the expand, the pause while it stands, the collapse,
// and a second start. Clock and timer are both driven by hand, so each step can be checked without
// real time passing.
TEST_F(MovieEnhancer, MovieModeBadgeExpandsStandsAndCollapses) {
    Create();
    Effector("1");
    AniColorOnOffExpand& expand = Badges().Expand(BadgeAnimations::kMovieMode);
    AniColorOnOffCollapse& collapse = Badges().Collapse(BadgeAnimations::kMovieMode);
    ASSERT_EQ(clock_.Pending().size(), 1u);
    EXPECT_EQ(clock_.Pending()[0].period, 13u);

    // The badge grows from the centre of a 284 pixel wide window, so x is (284 - width) / 2,
    // rounded down: width 83 gives 201 / 2 = 100, and width 268 gives 8. The source row falls to 0
    // meanwhile, while the height stays 139.
    const ExpectedFrame expand_frames[] = {
        {1, 0, 142, 131}, {2, 1, 141, 124}, {15, 83, 100, 40}, {20, 142, 71, 18}, {29, 268, 8, 0},
    };
    int step = 0;
    for (const ExpectedFrame& f : expand_frames) {
        // The step is carried from row to row: after the row for step 2, the row for step 15 fires
        // 13 more frames.
        while (step < f.step) {
            ASSERT_TRUE(expand.HasPendingFrame());
            Frame();
            ++step;
        }
        SCOPED_TRACE(f.step);
        EXPECT_EQ(expand.CurrentStep(), f.step);
        Gdiplus::Rect dest;
        Gdiplus::Point source;
        expand.GetDestRect(dest);
        expand.GetSourceOrigin(source);
        EXPECT_EQ(dest.Width, f.width);
        EXPECT_EQ(dest.X, f.x);
        EXPECT_EQ(dest.Height, 139);
        EXPECT_EQ(source.Y, f.source_y);
        // The frame just fired has armed its successor, which is the last in id order.
        EXPECT_EQ(clock_.Pending().back().period, 13u);
    }
    // Shown at the top centre from the first frame on.
    const RECT r = WindowRect();
    // 142 is half the window's width of 284.
    EXPECT_EQ(r.left, ::GetSystemMetrics(SM_CXSCREEN) / 2 - 142);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right - r.left, 284);
    EXPECT_EQ(r.bottom - r.top, 139);
    EXPECT_TRUE(::IsWindowVisible(module_->Window()));
    // The first frame started the collapse starter on this thread.
    ASSERT_TRUE(expand.CollapseStarter().IsTimerOn());
    // Only the delay is checked; Tick below stands in for the wait.
    EXPECT_EQ(expand.CollapseStarter().delay_ms, 2300u);

    // Frame 30 is not drawn: the badge stands, still running, no frame due.
    Frame();
    // From here only the collapse starter can move the badge on, since no frame is left to fire.
    EXPECT_FALSE(expand.HasPendingFrame());
    EXPECT_TRUE(expand.IsRunning());
    EXPECT_TRUE(::IsWindowVisible(module_->Window()));
    EXPECT_TRUE(clock_.Pending().empty());

    Tick(expand.CollapseStarter());
    EXPECT_FALSE(expand.CollapseStarter().IsTimerOn()) << "the starter fires once";
    // The tick itself arms the first collapse frame, with a longer period than the expand's 13.
    ASSERT_EQ(clock_.Pending().size(), 1u);
    EXPECT_EQ(clock_.Pending()[0].period, 23u);
    // The expand's widths backwards, centred by the same rule: 268, then 83, then 0. The source
    // row in the last column is not compared for the collapse.
    const ExpectedFrame collapse_frames[] = {{1, 268, 8, 0}, {15, 83, 100, 0}, {29, 0, 142, 0}};
    step = 0;
    for (const ExpectedFrame& f : collapse_frames) {
        while (step < f.step) {
            ASSERT_TRUE(collapse.HasPendingFrame());
            Frame();
            ++step;
        }
        SCOPED_TRACE(f.step);
        Gdiplus::Rect dest;
        collapse.GetDestRect(dest);
        EXPECT_EQ(dest.Width, f.width);
        EXPECT_EQ(dest.X, f.x);
        EXPECT_EQ(clock_.Pending().back().period, 23u);
    }
    // The expand counts as running through the collapse too, so a repeated status can't restart a
    // badge that is still on screen.
    EXPECT_TRUE(expand.IsRunning()) << "until the collapse ends";
    Frame();
    EXPECT_FALSE(collapse.IsRunning());
    EXPECT_FALSE(expand.IsRunning());
    EXPECT_FALSE(::IsWindowVisible(module_->Window()));
    // Besides being hidden, the window has been moved far from its place at the top centre.
    EXPECT_EQ(WindowRect().left, 12000);
    EXPECT_TRUE(clock_.Pending().empty());

    // Done: the badge can be shown again.
    Effector("1");
    EXPECT_TRUE(expand.IsRunning());
    EXPECT_EQ(clock_.Pending().size(), 1u);
}

TEST_F(MovieEnhancer, RunningBadgeIsNotRestartedAndTheOtherBadgeStopsIt) {
    Create();
    AniColorOnOffExpand& movie_expand = Badges().Expand(BadgeAnimations::kMovieMode);
    AniColorOnOffExpand& off_expand = Badges().Expand(BadgeAnimations::kOff);
    Effector("1");
    Frame(5);
    // Restarting the badge would arm a frame and raise this total, so an equal total shows that
    // the second request was dropped.
    const int arms = clock_.Arms();
    Effector("1");
    EXPECT_EQ(clock_.Arms(), arms) << "a running badge is left as it is";
    EXPECT_EQ(movie_expand.CurrentStep(), 5);

    // Into its collapse, then the off badge.
    ExpandFully(BadgeAnimations::kMovieMode);
    // Brings the badge three frames into its collapse, where expand and collapse both have state
    // to be cleared.
    Tick(movie_expand.CollapseStarter());
    Frame(3);
    AniColorOnOffCollapse& movie_collapse = Badges().Collapse(BadgeAnimations::kMovieMode);
    ASSERT_EQ(movie_collapse.CurrentStep(), 3);
    ASSERT_TRUE(movie_collapse.HasPendingFrame());
    // The other status must stop all of the movie badge: its expand, its pending collapse frame
    // and its starter. A frame left over would go on drawing into the window both badges share.
    Effector("0");
    EXPECT_FALSE(movie_expand.IsRunning());
    EXPECT_FALSE(movie_collapse.HasPendingFrame());
    EXPECT_TRUE(movie_collapse.IsHidden());
    EXPECT_FALSE(movie_expand.CollapseStarter().IsTimerOn());
    EXPECT_TRUE(off_expand.IsRunning());
    // Armed but not yet fired, so the step is still 0.
    EXPECT_EQ(off_expand.CurrentStep(), 0);
    ASSERT_EQ(clock_.Pending().size(), 1u) << "only the off badge's first frame";
    EXPECT_EQ(clock_.Pending()[0].period, 13u);
    Frame();
    EXPECT_EQ(off_expand.CurrentStep(), 1);
    EXPECT_TRUE(::IsWindowVisible(module_->Window()));

    // The movie-mode badge while the off badge stands.
    ExpandFully(BadgeAnimations::kOff);
    // The off badge stands with its starter on; if that stayed on, its tick would start a collapse
    // under the new badge.
    ASSERT_TRUE(off_expand.CollapseStarter().IsTimerOn());
    Effector("1");
    EXPECT_FALSE(off_expand.IsRunning());
    EXPECT_FALSE(off_expand.CollapseStarter().IsTimerOn()) << "its collapse is not due any more";
    EXPECT_TRUE(movie_expand.IsRunning());
}

// Covers a collapse request that is still in the queue when its badge is stopped.
TEST_F(MovieEnhancer, StopBeforeTheFirstFrameIsTakenStartsNoCollapse) {
    Create();
    AniColorOnOffExpand& movie_expand = Badges().Expand(BadgeAnimations::kMovieMode);
    Effector("1");
    clock_.FireAll();  // first frame: the starter's start is posted, not yet taken
    Effector("0");
    // Now the window takes the late request; since its badge has been stopped, the starter has to
    // stay off.
    Pump();
    EXPECT_FALSE(movie_expand.CollapseStarter().IsTimerOn());
}

TEST_F(MovieEnhancer, DestroyCancelsPendingFramesAndStaleFramesDoNothing) {
    Create();
    Effector("1");
    Frame(3);
    // Copied before Destroy, which cancels the frame and takes it off the clock.
    std::vector<ManualClock::Frame> stale = clock_.Pending();
    ASSERT_EQ(stale.size(), 1u);
    // The reference stays good after Destroy, because the module keeps each set it built until the
    // module itself goes.
    AniColorOnOffExpand& expand = module_->Badges()->Expand(BadgeAnimations::kMovieMode);
    const int step = expand.CurrentStep();

    const size_t mark = FakeCmdPushes().size();
    module_->Destroy();
    EXPECT_EQ(PushesSince(mark), Lines{kStop});
    // The release has to cancel the frame that was due, not just mark the badge as stopped.
    EXPECT_TRUE(clock_.Pending().empty());
    EXPECT_FALSE(expand.CollapseStarter().IsTimerOn());
    EXPECT_FALSE(expand.IsRunning());

    // A frame that went off before the cancel arrives late.
    const int arms = clock_.Arms();
    // Passes the same user value as the timer would, so it reaches the released animation. Neither
    // the step nor the number of arms may change.
    ManualClock::Fire(stale[0]);
    EXPECT_EQ(expand.CurrentStep(), step);
    EXPECT_EQ(clock_.Arms(), arms);

    // The next window builds its own badges.
    Create();
    // Comparing addresses is sound here: the old set still exists, so the new one can't have taken
    // its place in memory.
    EXPECT_NE(&module_->Badges()->Expand(BadgeAnimations::kMovieMode), &expand);
    Effector("1");
    Frame();
    EXPECT_EQ(module_->Badges()->Expand(BadgeAnimations::kMovieMode).CurrentStep(), 1);
}

// Runs the frames on a thread of their own, as in real use, while this thread starts, stops and
// destroys. It checks that Destroy leaves no frame that would arm another.
TEST_F(MovieEnhancer, FramesOnAnotherThreadAndDestroyWhileTheyRun) {
    Create();
    Effector("1");
    // stop ends the frame thread's loop; stopped tells this thread that the loop is over. Both are
    // shared between the threads, hence atomic.
    std::atomic<bool> stop{false}, stopped{false};
    // The frame thread, as the multimedia timer's: fires whatever is due.
    std::thread frames([&] {
        while (!stop) {
            clock_.FireAll();
            ::Sleep(1);
        }
        stopped = true;
    });
    AniColorOnOffExpand& expand = Badges().Expand(BadgeAnimations::kMovieMode);
    // Frames move this thread's window: they need this thread to answer.
    EXPECT_TRUE(PumpUntil([&] { return expand.CurrentStep() >= 10; }, 30000)) << expand.CurrentStep();
    // Stop and start against running frames.
    Effector("0");
    Effector("1");
    EXPECT_TRUE(PumpUntil([&] { return expand.CurrentStep() >= 5; }, 30000));
    module_->Destroy();
    // Read after Destroy has returned. A frame that still went on from here would arm the next one
    // and change the total.
    const int arms = clock_.Arms();
    // Every frame the thread took before the destroy has run once it ends.
    stop = true;
    // Waits while taking messages. A plain join could hang, with the frame thread waiting for this
    // thread to answer a window call and this thread waiting for the frame thread.
    EXPECT_TRUE(PumpUntil([&] { return stopped.load(); }, 30000));
    // The loop has ended by now, so the join waits only for the thread to finish.
    frames.join();
    EXPECT_EQ(clock_.Arms(), arms) << "no frame ran after the window went";
    EXPECT_TRUE(clock_.Pending().empty());
}

// Checks the pixels really on screen, where the frame tests above check only the computed
// rectangles.
TEST_F(MovieEnhancer, StandingBadgeOnScreen) {
    HWND window = Create();
    Effector("1");
    ExpandFully(BadgeAnimations::kMovieMode);
    const int screen_width = ::GetSystemMetrics(SM_CXSCREEN);
    const RECT r = WindowRect();
    EXPECT_EQ(r.left, screen_width / 2 - 142);
    EXPECT_EQ(r.top, 1);
    // Waits for the size and the centre pixel together, as an early capture may not show the badge
    // yet. The checks below repeat both, since the wait can also end by timeout.
    ClientPixels shot = ShownWhen(window, [](const ClientPixels& s) {
        return s.width == 284 && Near(s.At(142, 70), kMovieBadgeBody);
    });
    SavePixelsPng(shot, L"movie_badge_standing");
    ASSERT_EQ(shot.width, 284);
    ASSERT_EQ(shot.height, 139);
    // Three points well inside the drawn part, away from its edges.
    for (POINT p : {POINT{142, 70}, POINT{100, 90}, POINT{190, 60}})
        EXPECT_TRUE(Near(shot.At(p.x, p.y), kMovieBadgeBody)) << p.x << "," << p.y << ": " << std::hex << shot.At(p.x, p.y);
    // The widest frame is 268 pixels from x = 8: the badge's outer columns
    // show what lies beneath.
    EXPECT_FALSE(Near(shot.At(3, 70), kMovieBadgeBody));
    // The drawn columns run from 8 to 275, since 8 + 268 = 276, so 3 and 280 lie just outside on
    // either side.
    EXPECT_FALSE(Near(shot.At(280, 70), kMovieBadgeBody));
}

// A badge whose picture can't be read must neither stop its animation nor harm the other badge.
TEST_F(MovieEnhancer, MissingOffBadgeShowsNothingAndTheMovieBadgeStillWorks) {
    // A host folder whose "res" lacks hide.bin.
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps the folders of test programs running side by side apart.
    const std::wstring folder = std::wstring(temp) + L"ovel-movie-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW((folder + L"res").c_str(), nullptr);
    for (const wchar_t* name : {L"res\\movie_mode.bin", L"res\\bgBlank.bin"})
        ASSERT_TRUE(::CopyFileW((Folder() + name).c_str(), (folder + name).c_str(), FALSE));
    // Done before Create, which builds the badges, so that they are looked up in this folder.
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));

    HWND window = Create();
    Effector("0");
    ExpandFully(BadgeAnimations::kOff);
    EXPECT_TRUE(Badges().Expand(BadgeAnimations::kOff).IsRunning()) << "the off badge runs, drawing nothing";
    // Captured once without a wait, since there is no picture to wait for: both badge colours must
    // be absent.
    ClientPixels off = CaptureShownWindow(window);
    SavePixelsPng(off, L"movie_badge_off_missing");
    RECT all = {0, 0, off.width, off.height};
    EXPECT_EQ(off.Count(all, [](COLORREF c) { return Near(c, kOffBadgeBody); }), 0);
    EXPECT_EQ(off.Count(all, [](COLORREF c) { return Near(c, kMovieBadgeBody); }), 0);

    // The movie badge takes over from the off badge, which still counts as running although it
    // drew nothing.
    Effector("1");
    ExpandFully(BadgeAnimations::kMovieMode);
    ClientPixels shot = ShownWhen(window, [](const ClientPixels& s) {
        return s.width == 284 && Near(s.At(142, 70), kMovieBadgeBody);
    });
    EXPECT_TRUE(Near(shot.At(142, 70), kMovieBadgeBody)) << std::hex << shot.At(142, 70);

    // The window goes first, then the current directory moves away, because Windows doesn't remove
    // a folder that is a process's current directory.
    module_->Destroy();
    ::SetCurrentDirectoryW(Folder().c_str());
    // The files go before the folders, as RemoveDirectoryW removes only empty ones.
    for (const wchar_t* name : {L"res\\movie_mode.bin", L"res\\bgBlank.bin"}) ::DeleteFileW((folder + name).c_str());
    ::RemoveDirectoryW((folder + L"res").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// The library itself, as the public API binds it.
TEST(MovieEnhancerLibrary, Exports) {
    FakeCmdDefine(kStop);
    FakeCmdDefine(kStart);
    HMODULE module = ::LoadLibraryW((Folder() + L"OvelMovieEnhancer.dll").c_str());
    ASSERT_NE(module, nullptr);
    // Gives each export as a plain function pointer, which is then cast to its real signature. A
    // name that isn't exported gives null, caught by the ASSERT below before any call.
    auto get = [&](const char* name) { return reinterpret_cast<void (*)()>(::GetProcAddress(module, name)); };
    auto type = reinterpret_cast<int (*)()>(get("GetOvelSettingsModuleType"));
    auto create = reinterpret_cast<HWND (*)(HWND)>(get("Ovel_CreateWindow"));
    auto destroy = reinterpret_cast<int (*)()>(get("Ovel_DestroyWindow"));
    auto handle = reinterpret_cast<HWND (*)()>(get("Ovel_GetWindowHandle"));
    ASSERT_TRUE(type && create && destroy && handle);
    // The 32-bit standard-call name: a leading underscore, and "@4" for the four bytes of its one
    // DWORD argument.
    EXPECT_NE(get("_OnCmdCallback@4"), nullptr);
    EXPECT_EQ(type(), 3);

    size_t mark = FakeCmdPushes().size();
    // Before any window exists, destroy reports 0 and pushes nothing, and the handle is null.
    EXPECT_EQ(destroy(), 0);
    EXPECT_TRUE(PushesSince(mark).empty());
    EXPECT_EQ(handle(), nullptr);
    HWND window = create(nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(handle(), window);
    // The mark from before the idle destroy still serves, as that call pushed nothing.
    EXPECT_EQ(PushesSince(mark), Lines{StartLine()});
    mark = FakeCmdPushes().size();
    EXPECT_NE(destroy(), 0);
    EXPECT_EQ(handle(), nullptr);
    EXPECT_FALSE(::IsWindow(window));
    // Checked while the library is still loaded; after FreeLibrary the function pointers above
    // must not be called.
    EXPECT_EQ(PushesSince(mark), Lines{kStop});
    ::FreeLibrary(module);
    // Removed after the library is freed, so the commands are there for anything it pushes until
    // then.
    FakeCmdRemove(kStop);
    FakeCmdRemove(kStart);
}

}  // namespace
