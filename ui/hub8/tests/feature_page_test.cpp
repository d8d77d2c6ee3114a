// The switch sub-pages in the settings window of the window harness's host,
// on the fake command module: real mouse messages at the controls' places,
// the pushes read back from the module's log, pixels off the screen.
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The caption by which the host's main window is told from its other top-level windows.
constexpr wchar_t kTitle[] = L"Settings";
// Control ids of the category buttons in the main window; a click on one brings up the tabs of its
// pages.
constexpr int kGeneralMenu = 104, kBootMenu = 105, kPowerMenu = 106;
// WM_USER + 101, sent to a page with a button's id in wParam. The tests press Help this way
// because the help button is hidden and cannot be clicked with the mouse.
constexpr UINT kClicked = 1125;

// The full path ends in a backslash, so Start can append the program's name to it directly.
std::wstring HostDir() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((SuiteDir() + L"..\\hub8window\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

struct Search {
    int id;
    // Control ids need not be unique among all descendants. With this set, a window without a
    // caption is passed over, so that the search ends at the button itself.
    bool needsText;
    HWND found;
};
BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam) {
    auto* s = reinterpret_cast<Search*>(lParam);
    if (::GetDlgCtrlID(hwnd) != s->id || (s->needsText && ::GetWindowTextLengthW(hwnd) == 0)) return TRUE;
    s->found = hwnd;
    return FALSE;
}
// Returns the first match in enumeration order, however deeply nested and whether visible or not;
// null when there is none. Callers that need the control on the screen test its visibility as
// well.
HWND Descendant(HWND top, int id, bool needsText = false) {
    Search s = {id, needsText, nullptr};
    ::EnumChildWindows(top, &FindChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}
// A captioned button of a popup of the process (popups are top-level).
HWND PopupButton(DWORD pid, int id) {
    struct Walk {
        DWORD pid;
        int id;
        HWND found;
    } walk = {pid, id, nullptr};
    ::EnumWindows(
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(lParam);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(hwnd, &owner);
            // The main window is enumerated here too and is passed over because it has no visible
            // control with the id asked for. A null result is therefore also the tests' proof that
            // no question is open.
            if (owner != w->pid || !::IsWindowVisible(hwnd)) return TRUE;
            if (HWND button = Descendant(hwnd, w->id); button && ::IsWindowVisible(button)) {
                w->found = button;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.found;
}

// `from` is the length of the log at an earlier moment, so the result is what was pushed since
// then, in order, and empty if nothing was. A line is the command and its parameters joined by
// spaces, such as "CmdSilentMode::onRadioButton v:1".
std::vector<std::wstring> PushLines(size_t from) {
    std::vector<std::wstring> lines;
    std::vector<FakePush> pushes = FakeCmdPushes();
    for (size_t i = from; i < pushes.size(); ++i) {
        std::wstring line = pushes[i].command;
        for (const std::wstring& param : pushes[i].params) line += L" " + param;
        lines.push_back(line);
    }
    return lines;
}
// The mark to take before an action and to pass to PushLines, Pushed or PushesWithin after it.
// Taken later, it could miss a quick push.
size_t PushCount() { return FakeCmdPushes().size(); }
// Pushes of the command after `from`.
int Pushed(size_t from, const std::wstring& command) {
    // Whole lines are compared, parameters included: a bare command name does not count pushes of
    // that command that carry a parameter.
    int n = 0;
    for (const std::wstring& line : PushLines(from)) n += line == command ? 1 : 0;
    return n;
}
using Lines = std::vector<std::wstring>;

// White and greys have equal channels and cannot pass the margin of 0x40 in Blue or Green, so the
// two tell coloured parts from text and ground.
bool Blue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; }
bool Green(COLORREF c) { return GetGValue(c) > GetRValue(c) + 0x40 && GetGValue(c) > GetBValue(c) + 0x40; }
bool White(COLORREF c) { return c == RGB(0xFF, 0xFF, 0xFF); }
// Neutral grey or black of at most `darkest` brightness.
bool GreyUpTo(COLORREF c, int darkest) {
    // Judged by red, with green and blue less than 0x18 away from it. White passes at 0xFF alone,
    // so the callers' lower limits leave the ground out.
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return r <= darkest && std::abs(r - g) < 0x18 && std::abs(r - b) < 0x18;
}

// A switch page: the page found through its switch, the switch read off the
// screen (the blue knob at the right end is on).
struct SwitchPage {
    // Five control ids in the order Show and the tests need them: the category button, the tab
    // inside it, the page's switch, then its help and "Default" buttons.
    int menu;
    int tab;
    int switchId;
    int helpId;
    int defaultId;
};
// Express Cache and Rapid Start share category 105, so a click on tab 131 or 130 is enough to go
// from one to the other.
constexpr SwitchPage kExpressCache = {kBootMenu, 130, 156, 158, 160};
constexpr SwitchPage kRapidStart = {kBootMenu, 131, 157, 159, 161};
constexpr SwitchPage kDockSound = {kGeneralMenu, 128, 172, 244, 245};
constexpr SwitchPage kBatteryLife = {kPowerMenu, 135, 228, 259, 263};
constexpr SwitchPage kUsbCharge = {kPowerMenu, 136, 155, 260, 264};

// A test first defines its fake commands, then calls Start and then Show. From there it takes a
// mark, acts with the mouse or a message, and compares the pushes since the mark and the switch's
// pixels. The host is another process, so results are waited for, not read at once.
class Hub8FeaturePages : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCmdDefine(L"CmdSetProgramPermissionLevel");
        FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    }
    // Runs after a failed assertion too. The window is asked to close first and the host is killed
    // when it has not ended after 30 seconds, so that it does not outlive its test. A test that
    // closed the host itself skips all of this.
    void TearDown() override {
        if (host_.Running()) {
            if (window_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
            if (!host_.Wait(30000)) host_.Kill();
        }
    }
    // Makes the menu query of the given classes answer 1. The tests call it before Start, so the
    // answers stand when the window is built.
    void Enable(std::initializer_list<const wchar_t*> classes) {
        for (const wchar_t* name : classes)
            FakeCmdDefine(std::wstring(name) + L"::GetMenuExistStatus", {FakeResult::Value(1)});
    }
    void Start() {
        ProcessOptions options;
        options.hidden = false;
        options.working_dir = HostDir();
        // A failed assertion leaves Start but not the test that called it, so the tests go on to
        // check the handle that Show returns.
        ASSERT_TRUE(host_.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
        window_ = WaitForProcessWindow(host_.Pid(), kTitle);
        ASSERT_NE(window_, nullptr);
    }
    // Shows the page: its category, then its tab; the switch once visible.
    HWND Show(const SwitchPage& page) {
        // Show returns a handle, and the ASSERT macros work in void functions alone; hence an
        // EXPECT followed by a return of null, which the caller asserts on.
        HWND menu = Descendant(window_, page.menu, true);
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        ClickAt(menu, 50, 30);
        HWND tab = nullptr;
        // The result of the wait is not used here: a tab that was not found is still null and is
        // reported by the check that follows.
        WaitFor([&] { return (tab = Descendant(window_, page.tab, true)) && ::IsWindowVisible(tab); }, 30000);
        EXPECT_NE(tab, nullptr);
        if (!tab) return nullptr;
        ClickAt(tab, 50, 40);
        HWND sw = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (sw = Descendant(window_, page.switchId)) && ::IsWindowVisible(sw); },
                            30000));
        if (sw) {
            // Controls take their final places as the page paints, so a click or a measurement
            // before that could miss them.
            EXPECT_TRUE(WaitForPainted(::GetParent(sw)));
        }
        return sw;
    }
    // 1 on, 0 off, -1 neither, as the switch shows now.
    static int Shown(HWND sw) {
        // Looks at the knob's two possible places, (37, 13) and (13, 13) in a switch 50 wide. A
        // capture that is too narrow, or one taken before the switch is drawn, gives -1, which
        // matches neither state, so ShowsWithin keeps trying.
        ClientPixels shot = CaptureClient(sw);
        if (shot.width < 40) return -1;
        if (Blue(shot.At(shot.width - 13, 13))) return 1;
        if (GreyUpTo(shot.At(13, 13), 0x9A) && !Blue(shot.At(13, 13))) return 0;
        return -1;
    }
    // The screen lags the window's paint on a loaded machine: a state is
    // read once it shows, within a limit.
    static bool ShowsWithin(HWND sw, int state, DWORD ms = 30000) {
        return WaitFor([&] { return Shown(sw) == state; }, ms);
    }
    // A press and release in the half of the switch that gives `state`.
    static void Flip(HWND sw, int state) { ClickAt(sw, state ? 40 : 10, 13); }
    // The pushes after `from` become exactly these within the time.
    static ::testing::AssertionResult PushesWithin(size_t from, const Lines& expected, DWORD ms = 30000) {
        // The whole list must match, so a wrong order or an extra push fails. It returns at the
        // first match, though, and does not see what is pushed later; where that matters, the
        // tests call Settle and compare once more.
        if (WaitFor([&] { return PushLines(from) == expected; }, ms)) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "pushed:";
        for (const std::wstring& line : PushLines(from)) failure << " [" << ::testing::PrintToString(line) << "]";
        return failure;
    }
    // Settles the window: every message posted to its thread handled, and
    // then what their handling posted in turn.
    void Settle() {
        EXPECT_TRUE(WaitForHostHandled(host_.Pid()));
        EXPECT_TRUE(WaitForHostHandled(host_.Pid()));
    }

    // Declared before host_, so it is there before the host starts and is destroyed after it.
    ScopedSimInstance sim_{L"hub8pages"};
    Process host_;
    // Null before the window is found and again after a test has closed it; TearDown posts
    // WM_CLOSE to a window that is set.
    HWND window_ = nullptr;
};

// ---------------------------------------------------------------- Express Cache, battery, USB

TEST_F(Hub8FeaturePages, ExpressCacheReadsOnEveryShowingSwitchesAndRestoresItsDefault) {
    // The second menu gives the category another tab, which the test needs to hide the Express
    // Cache page and show it again.
    Enable({L"CmdSupportExpressCacheMenu", L"CmdSupportIRSTMenu"});
    for (const wchar_t* name : {L"CmdExpressCache::OnEnable", L"CmdExpressCache::OnDisable", L"CmdFFSR::GetStatus",
                                L"CmdProgramExecution::CmdExecuteHelp"})
        FakeCmdDefine(name);
    FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(1)});
    // Marked before Start, so a read made while the window is being built counts as well.
    size_t mark = PushCount();
    Start();
    HWND sw = Show(kExpressCache);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Pushed(mark, L"CmdExpressCache::GetStatus") > 0; }, 30000));
    EXPECT_TRUE(ShowsWithin(sw, 1));

    mark = PushCount();
    Flip(sw, 0);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdExpressCache::OnDisable"}));
    EXPECT_TRUE(ShowsWithin(sw, 0));

    // Away and back: read again; hidden, nothing is read.
    FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(0)});
    mark = PushCount();
    ClickAt(Descendant(window_, kRapidStart.tab, true), 50, 40);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(sw); }, 30000));
    Settle();
    // The exact list proves two things: the page coming into view reads its state, and the one
    // just hidden does not.
    EXPECT_EQ(PushLines(mark), Lines{L"CmdFFSR::GetStatus"});
    mark = PushCount();
    ClickAt(Descendant(window_, kExpressCache.tab, true), 50, 40);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdExpressCache::GetStatus"}));

    // "Default" enables, then shows what the engine reports afterwards.
    mark = PushCount();
    ClickAt(Descendant(window_, kExpressCache.defaultId, true), 30, 13);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdExpressCache::OnEnable", L"CmdExpressCache::GetStatus"}));
    Settle();
    // The engine still reports 0, so the switch must be off although "Default" has just pushed
    // OnEnable. It shows the report, not the request.
    EXPECT_TRUE(ShowsWithin(sw, 0));

    // Help by its id: the help file at the page's topic.
    mark = PushCount();
    ASSERT_TRUE(Send(::GetParent(sw), kClicked, kExpressCache.helpId, 0));
    const Lines help = PushLines(mark);
    ASSERT_EQ(help.size(), 1u);
    // rfind with position 0 tests for a prefix. The start, the help folder and the topic at the
    // end are checked apart, so the part of the file name between them stays free.
    EXPECT_EQ(help[0].rfind(L"CmdProgramExecution::CmdExecuteHelp s:", 0), 0u) << help[0];
    EXPECT_NE(help[0].find(L"\\Help\\Settings_"), std::wstring::npos) << help[0];
    const std::wstring topic = L".chm::/Express_Cache.htm";
    EXPECT_EQ(help[0].substr(help[0].size() - topic.size()), topic) << help[0];
}

// Pages whose getter or setter is missing, or whose state is unreadable:
// only 1 shows on, and a change that did not happen is not shown.
TEST_F(Hub8FeaturePages, UnreadableStateShowsOffAndAMissingSetterShowsTheStoredStateAgain) {
    Enable({L"CmdSupportExpressCacheMenu", L"CmdSupportIRSTMenu", L"CmdSupportBLEMenu",
            L"CmdSupportChargeableUSBMenu"});
    const struct Case {
        SwitchPage page;
        const wchar_t* getter;
    } cases[] = {{kExpressCache, L"CmdExpressCache::GetStatus"},
                 {kRapidStart, L"CmdFFSR::GetStatus"},
                 {kBatteryLife, L"CmdBatteryLifeExtend::GetStatus"},
                 {kUsbCharge, L"CmdChargeableUSB::GetStatus"}};
    // Value 2 stands for a state that is neither on nor off; a page that took any non-zero value
    // as on would fail here.
    for (const Case& c : cases) FakeCmdDefine(c.getter, {FakeResult::Value(2)});
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.getter);
        HWND sw = Show(c.page);
        ASSERT_NE(sw, nullptr);
        Settle();
        EXPECT_TRUE(ShowsWithin(sw, 0)) << "state 2";
        // Flipped on with no setter: nothing pushed, off again.
        const size_t mark = PushCount();
        Flip(sw, 1);
        Settle();
        // The log stays empty: no setter was found, and the switch went back without asking the
        // getter again.
        EXPECT_EQ(PushLines(mark), Lines{});
        EXPECT_TRUE(ShowsWithin(sw, 0));
    }
    // No getter at all: the fallbacks (2 or 0) show off as well.
    for (const Case& c : cases) FakeCmdRemove(c.getter);
    // USB charging is still on the screen from the loop above. Going backwards from the page
    // before it makes each step a real change of page, which is what makes a page read its state.
    for (const Case& c : {cases[2], cases[1], cases[0]}) {
        SCOPED_TRACE(c.getter);
        HWND sw = Show(c.page);
        ASSERT_NE(sw, nullptr);
        Settle();
        EXPECT_TRUE(ShowsWithin(sw, 0));
    }
}

// Both pages follow one pattern, so a table gives the command family, the command behind "Default"
// and the help topic, and the loop runs the same steps for each.
TEST_F(Hub8FeaturePages, BatteryAndUsbSwitchAndTheirDefaultsTurnTheFeatureOff) {
    Enable({L"CmdSupportBLEMenu", L"CmdSupportChargeableUSBMenu"});
    const struct Case {
        SwitchPage page;
        std::wstring family;
        std::wstring initial;
        const wchar_t* topic;
    } cases[] = {{kBatteryLife, L"CmdBatteryLifeExtend", L"CmdPageInitialization::OnPowManageBLEInitial",
                  L"Battery_Life_Extender.htm"},
                 {kUsbCharge, L"CmdChargeableUSB", L"CmdPageInitialization::OnPowManageUSBChargeInitial",
                  L"USB_Charging.htm"}};
    for (const Case& c : cases) {
        FakeCmdDefine(c.family + L"::GetStatus", {FakeResult::Value(0)});
        FakeCmdDefine(c.family + L"::OnEnable");
        FakeCmdDefine(c.family + L"::OnDisable");
        FakeCmdDefine(c.initial);
    }
    FakeCmdDefine(L"CmdProgramExecution::CmdExecuteHelp");
    size_t mark = PushCount();
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        HWND sw = Show(c.page);
        ASSERT_NE(sw, nullptr);
        // The mark still dates from before Start, or from the previous page's help press. Reads
        // made since then while this page was being built or shown are found.
        EXPECT_TRUE(WaitFor([&] { return Pushed(mark, c.family + L"::GetStatus") > 0; }, 30000));
        EXPECT_TRUE(ShowsWithin(sw, 0));
        mark = PushCount();
        Flip(sw, 1);
        EXPECT_TRUE(PushesWithin(mark, {c.family + L"::OnEnable"}));
        EXPECT_TRUE(ShowsWithin(sw, 1));
        mark = PushCount();
        ClickAt(Descendant(window_, c.page.defaultId, true), 30, 13);
        // "Default" goes through the page initialisation command and not through OnDisable, and
        // the switch then shows off.
        EXPECT_TRUE(PushesWithin(mark, {c.initial}));
        EXPECT_TRUE(ShowsWithin(sw, 0));
        mark = PushCount();
        ASSERT_TRUE(Send(::GetParent(sw), kClicked, c.page.helpId, 0));
        const Lines help = PushLines(mark);
        ASSERT_EQ(help.size(), 1u);
        const std::wstring topic = std::wstring(L"::/") + c.topic;
        EXPECT_EQ(help[0].substr(help[0].size() - topic.size()), topic);
    }
}

// ---------------------------------------------------------------- Rapid Start

TEST_F(Hub8FeaturePages, RapidStartAsksForARestartOnlyAfterAChangeThatTookPlace) {
    Enable({L"CmdSupportIRSTMenu"});
    FakeCmdDefine(L"CmdFFSR::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdFFSR::OnEnable");
    FakeCmdDefine(L"CmdFFSR::OnDisable");
    FakeCmdDefine(L"CmdSystemEventHander::SystemReboot");
    Start();
    HWND sw = Show(kRapidStart);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(ShowsWithin(sw, 1));
    // Ids of the two buttons in the restart question. PopupButton looks for them among the host's
    // visible top-level windows.
    constexpr int kOk = 153, kCancel = 154;

    // Off, then Cancel: no restart.
    size_t mark = PushCount();
    Flip(sw, 0);
    HWND cancel = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (cancel = PopupButton(host_.Pid(), kCancel)) != nullptr; }, 60000));
    ClickAt(cancel, 20, 10);
    // The button's handle dies with its popup, so this waits for the question to be gone. Settle
    // then leaves time for whatever the answer sets off before the log is compared.
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(cancel); }, 30000));
    Settle();
    EXPECT_EQ(PushLines(mark), Lines{L"CmdFFSR::OnDisable"});
    // Cancel refuses the restart, not the change: the switch stays off.
    EXPECT_TRUE(ShowsWithin(sw, 0));

    // "Default" turns it on again: a change, and OK restarts once.
    mark = PushCount();
    ClickAt(Descendant(window_, kRapidStart.defaultId, true), 30, 13);
    HWND ok = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (ok = PopupButton(host_.Pid(), kOk)) != nullptr; }, 60000));
    ClickAt(ok, 20, 10);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(ok); }, 30000));
    Settle();
    // The full list shows that the restart comes after the setter and is pushed once.
    EXPECT_EQ(PushLines(mark), (Lines{L"CmdFFSR::OnEnable", L"CmdSystemEventHander::SystemReboot"}));
    EXPECT_TRUE(ShowsWithin(sw, 1));

    // "Default" while on, and a flip with its setter missing: no question.
    mark = PushCount();
    ClickAt(Descendant(window_, kRapidStart.defaultId, true), 30, 13);
    FakeCmdRemove(L"CmdFFSR::OnDisable");
    Settle();
    Flip(sw, 0);
    Settle();
    EXPECT_EQ(PopupButton(host_.Pid(), kOk), nullptr);
    // "Default" pushes OnEnable although the feature is on already, but as nothing changes there
    // is no question. The flip adds no line, since OnDisable is gone.
    EXPECT_EQ(PushLines(mark), Lines{L"CmdFFSR::OnEnable"});
    EXPECT_TRUE(ShowsWithin(sw, 1)) << "the missing setter changed nothing";
}

// ---------------------------------------------------------------- docking sound

TEST_F(Hub8FeaturePages, DockSoundIsSwitchedByItsWorkerOnlyWithADock) {
    Enable({L"CmdSupportDockChimeMenu"});
    FakeCmdDefine(L"CmdDockSound::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdDockSound::GetDockConnectedStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdDockSound::GetRegDockStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdDockSound::OnEnable");
    FakeCmdDefine(L"CmdDockSound::OnDisable");
    Start();
    // Kept to compare with the thread id of each push further down.
    const DWORD windowThread = ::GetWindowThreadProcessId(window_, nullptr);
    HWND sw = Show(kDockSound);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(ShowsWithin(sw, 1));

    // Docked: after the pause the worker pushes, and the switch keeps the
    // requested state throughout.
    size_t mark = PushCount();
    Flip(sw, 0);
    Settle();
    // Empty because the worker is still in its pause. This check has to come within that pause,
    // right after the flip has been handled.
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(ShowsWithin(sw, 0));
    constexpr DWORD kWorkerDelayMs = 3000;  // the page worker's pause before it pushes
    // The limit is the pause plus 30 seconds of slack, 33000 ms in all. The worker asks for the
    // dock first and pushes the setter after that.
    ASSERT_TRUE(PushesWithin(mark, {L"CmdDockSound::GetDockConnectedStatus", L"CmdDockSound::OnDisable"},
                             kWorkerDelayMs + 30000));
    for (size_t i = mark; i < FakeCmdPushes().size(); ++i)
        EXPECT_NE(FakeCmdPushes()[i].thread_id, windowThread) << "pushed by the worker";
    Settle();
    EXPECT_TRUE(ShowsWithin(sw, 0));

    // No dock: nothing pushed, the registry's state back on the switch and
    // the warning with its one button.
    FakeCmdDefine(L"CmdDockSound::GetDockConnectedStatus", {FakeResult::Value(0)});
    mark = PushCount();
    Flip(sw, 0);  // already off: no request
    Settle();
    // The switch shows off and is pressed on its off half, so no worker starts and the dock is not
    // even asked for.
    EXPECT_EQ(PushLines(mark), Lines{});
    ClickAt(Descendant(window_, kDockSound.defaultId, true), 30, 13);
    HWND only = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (only = PopupButton(host_.Pid(), 154)) != nullptr; }, 60000));
    // With no dock the setter is missing from the list, and the registry's state is read in its
    // place.
    EXPECT_EQ(PushLines(mark), (Lines{L"CmdDockSound::GetDockConnectedStatus", L"CmdDockSound::GetRegDockStatus"}));
    // Button 154 is there and 153 is not, which tells this warning from a question with two
    // buttons.
    EXPECT_EQ(PopupButton(host_.Pid(), 153), nullptr);
    ClickAt(only, 20, 10);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(only); }, 30000));
    EXPECT_TRUE(ShowsWithin(sw, 1)) << "the registry's state";
}

TEST_F(Hub8FeaturePages, DockSoundWindowClosedWhileItsWorkerWaits) {
    Enable({L"CmdSupportDockChimeMenu"});
    FakeCmdDefine(L"CmdDockSound::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdDockSound::GetDockConnectedStatus", {FakeResult::Value(0)});
    Start();
    HWND sw = Show(kDockSound);
    ASSERT_NE(sw, nullptr);
    ASSERT_TRUE(ShowsWithin(sw, 1));
    // Starts the worker; the window is then closed at once, while the worker is still in its
    // pause. The host must end within the limit and with exit code 0 all the same.
    Flip(sw, 0);
    Settle();
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host_.Wait(30000));
    EXPECT_EQ(host_.ExitCode(), 0u);
    window_ = nullptr;
}

// ---------------------------------------------------------------- outside changes

// Changes that concern other pages of the General category leave the
// docking sound page unread.
TEST_F(Hub8FeaturePages, OutsideChangesOfOtherFeaturesLeaveTheDockSoundPageAlone) {
    Enable({L"CmdSupportDockChimeMenu"});
    FakeCmdDefine(L"CmdDockSound::GetStatus", {FakeResult::Value(0)});
    Start();
    HWND sw = Show(kDockSound);
    ASSERT_NE(sw, nullptr);
    Settle();
    const size_t mark = PushCount();
    // In the tests of their own pages, these messages make the keyboard backlight, silent mode and
    // touchpad pages read again. Here the docking sound page is in view and must not react.
    for (UINT message : {0x8B1u, 0x473u, 0x474u}) ASSERT_TRUE(Send(window_, message, 75, 1));
    Settle();
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(ShowsWithin(sw, 0));
}

// ---------------------------------------------------------------- silent mode

constexpr SwitchPage kSilent = {kGeneralMenu, 126, 170, 239, 238};
// The three option boxes that take the switch's place when the BIOS function is reported.
constexpr int kAutoOption = 167, kLowOption = 168, kOffOption = 169;

// Fills the results of the silent page's getter in their order. biosFunction 0 gives the page a
// switch and 1 gives it three option boxes; a currentMode other than 0, such as 2, disables the
// controls. The fifth result stays 0.
void DefineSilentInformation(int state, int biosFunction, int option, int currentMode) {
    FakeCmdDefine(L"CmdSilentMode::GetInformation",
                  {FakeResult::Value(state), FakeResult::Value(biosFunction), FakeResult::Value(option),
                   FakeResult::Value(currentMode), FakeResult::Value(0)});
}

TEST_F(Hub8FeaturePages, SilentModeSwitchLookChoosesAutomaticOrOffAndFollowsOutsideChanges) {
    Enable({L"CmdSupportSilentMenu", L"CmdSupportDockChimeMenu"});
    DefineSilentInformation(0, 0, 1, 0);
    FakeCmdDefine(L"CmdSilentMode::onRadioButton");
    FakeCmdDefine(L"CmdSilentMode::OnDisable");
    FakeCmdDefine(L"CmdDockSound::GetStatus", {FakeResult::Value(1)});
    Start();
    HWND sw = Show(kSilent);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(Descendant(window_, kAutoOption), nullptr) << "no option boxes without the BIOS function";
    EXPECT_TRUE(ShowsWithin(sw, 0));
    HWND page = ::GetParent(sw);
    // The switch sits at x 71 as on the other pages, with a top of 105.
    EXPECT_EQ(ChildRect(page, sw).left, 71);
    EXPECT_EQ(ChildRect(page, sw).top, 105);

    size_t mark = PushCount();
    Flip(sw, 1);
    // In the switch look, on means the automatic choice, pushed as v:1.
    EXPECT_TRUE(PushesWithin(mark, {L"CmdSilentMode::onRadioButton v:1"}));
    EXPECT_TRUE(ShowsWithin(sw, 1));
    // "Default" is the off choice in this look.
    mark = PushCount();
    ClickAt(Descendant(window_, kSilent.defaultId, true), 30, 13);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdSilentMode::OnDisable"}));
    EXPECT_TRUE(ShowsWithin(sw, 0));

    // Changed outside: the page reads again, the docking sound page does
    // not; a mode of the mode-switching program disables the controls.
    DefineSilentInformation(1, 0, 1, 2);
    mark = PushCount();
    ASSERT_TRUE(Send(window_, 0x473, 0, 0));
    Settle();
    // A lower limit, as the message may cause more than one read; the docking sound page, by
    // contrast, must have none.
    EXPECT_GE(Pushed(mark, L"CmdSilentMode::GetInformation"), 2);
    EXPECT_EQ(Pushed(mark, L"CmdDockSound::GetStatus"), 0);
    EXPECT_FALSE(::IsWindowEnabled(sw));
    EXPECT_FALSE(::IsWindowEnabled(Descendant(window_, kSilent.defaultId, true)));
    // The mode is back to 0 and the state still 1: the controls must come back to life, and the
    // switch must show what was read.
    DefineSilentInformation(1, 0, 1, 0);
    ASSERT_TRUE(Send(window_, 0x473, 0, 0));
    Settle();
    EXPECT_TRUE(::IsWindowEnabled(sw));
    EXPECT_TRUE(::IsWindowEnabled(Descendant(window_, kSilent.defaultId, true)));
    EXPECT_TRUE(ShowsWithin(sw, 1)) << "on, as read";

    // A missing setter: the switch goes back to the stored state.
    FakeCmdRemove(L"CmdSilentMode::OnDisable");
    mark = PushCount();
    Flip(sw, 0);
    Settle();
    // With OnDisable gone nothing is pushed, and the switch returns to on, the state last read.
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(ShowsWithin(sw, 1));
}

TEST_F(Hub8FeaturePages, SilentModeOptionLookChecksTheOneChoiceBelowItsLabels) {
    Enable({L"CmdSupportSilentMenu"});
    DefineSilentInformation(1, 1, 0, 0);  // on, low option
    FakeCmdDefine(L"CmdSilentMode::onRadioButton");
    FakeCmdDefine(L"CmdSilentMode::OnDisable");
    FakeCmdDefine(L"CmdPageInitialization::OnPageGENSlientInitial");
    Start();
    HWND menu = Descendant(window_, kGeneralMenu, true);
    ASSERT_NE(menu, nullptr);
    ClickAt(menu, 50, 30);
    HWND low = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (low = Descendant(window_, kLowOption)) && ::IsWindowVisible(low); }, 30000));
    // In this look the switch is not merely hidden: no window with its id exists.
    EXPECT_EQ(Descendant(window_, kSilent.switchId), nullptr);
    HWND page = ::GetParent(low);
    // The options take their places below the labels as the page paints.
    ASSERT_TRUE(WaitForPainted(page));
    HWND options[3] = {Descendant(page, kAutoOption), low, Descendant(page, kOffOption)};
    // Collects the ids of the options that have blue at (8, 8), the middle of a box 17 wide. A
    // comparison with a list of one id thus also proves that the other two are clear.
    auto checked = [&] {
        std::vector<int> ids;
        for (HWND option : options) {
            ClientPixels shot = CaptureClient(option);
            if (shot.width > 0 && Blue(shot.At(8, 8))) ids.push_back(::GetDlgCtrlID(option));
        }
        return ids;
    };
    auto checkedWithin = [&](std::vector<int> expected) {
        return WaitFor([&] { return checked() == expected; }, 30000);
    };
    EXPECT_TRUE(checkedWithin({kLowOption}));

    // Placed 59 apart below the description, each below its label's top.
    const RECT first = ChildRect(page, options[0]);
    EXPECT_EQ(first.left, 40);
    EXPECT_EQ(first.right - first.left, 17);
    // The tops are first.top, first.top + 59 and first.top + 118.
    for (int i = 1; i < 3; ++i) EXPECT_EQ(ChildRect(page, options[i]).top, first.top + 59 * i);
    ClientPixels shot = CaptureClient(page);
    SavePixelsPng(shot, L"hub8-page-silent-options");
    for (int i = 0; i < 3; ++i) {
        const int top = first.top + 59 * i;
        // The label starts at x 67, beside the box that ends at 57. The strip to the left of the
        // box, x 0 to 38, must stay blank.
        EXPECT_GT(shot.Count({67, top, 220, top + 16}, [](COLORREF c) { return GreyUpTo(c, 0x90); }), 5)
            << "label " << i;
        EXPECT_EQ(shot.Count({0, top, 38, top + 16}, [](COLORREF c) { return !White(c); }), 0);
    }

    // The low option is checked at the start, so each click moves the mark: from low to off, to
    // automatic and back to low.
    const struct {
        int option;
        Lines pushes;
    } clicks[] = {{kOffOption, {L"CmdSilentMode::OnDisable"}},
                  {kAutoOption, {L"CmdSilentMode::onRadioButton v:1"}},
                  {kLowOption, {L"CmdSilentMode::onRadioButton v:2"}}};
    for (const auto& click : clicks) {
        const size_t mark = PushCount();
        ClickAt(Descendant(page, click.option), 8, 8);
        EXPECT_TRUE(PushesWithin(mark, click.pushes));
        EXPECT_TRUE(checkedWithin({click.option}));
    }
    // "Default": the page initialisation, then what the engine reports.
    DefineSilentInformation(0, 1, 1, 0);
    const size_t mark = PushCount();
    ClickAt(Descendant(window_, kSilent.defaultId, true), 30, 13);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdPageInitialization::OnPageGENSlientInitial", L"CmdSilentMode::GetInformation"}));
    // The engine now reports state 0 with option 1. The state decides, so the off box is checked
    // and not the automatic one.
    EXPECT_TRUE(checkedWithin({kOffOption}));
}

// A mode switch of the mode-switching program (type 1) brings the silent
// page forward and reads it.
TEST_F(Hub8FeaturePages, SilentModeBroughtForwardByAModeSwitchOfTypeOne) {
    Enable({L"CmdSupportSilentMenu", L"CmdSupportDockChimeMenu"});
    DefineSilentInformation(1, 0, 1, 0);
    FakeCmdDefine(L"CmdDockSound::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSettingsHub::CloseDialogIn3Seconds");
    Start();
    HWND dock = Show(kDockSound);
    ASSERT_NE(dock, nullptr);
    // The silent page has been built already but is hidden behind the docking sound page, so its
    // switch can be found before it is shown.
    HWND sw = Descendant(window_, kSilent.switchId);
    ASSERT_NE(sw, nullptr);
    EXPECT_FALSE(::IsWindowVisible(sw));
    const size_t mark = PushCount();
    ASSERT_TRUE(Send(window_, 0x52C, 1, 0));
    Settle();
    EXPECT_TRUE(::IsWindowVisible(sw));
    EXPECT_FALSE(::IsWindowVisible(dock));
    EXPECT_GE(Pushed(mark, L"CmdSilentMode::GetInformation"), 2);
    // Exactly one push, unlike the reads, for which a lower limit is enough.
    EXPECT_EQ(Pushed(mark, L"CmdSettingsHub::CloseDialogIn3Seconds"), 1);
    // Disabled by the pulse, enabled again as no mode is active.
    EXPECT_TRUE(::IsWindowEnabled(sw));
    EXPECT_TRUE(ShowsWithin(sw, 1));
}

// Results 0, 1 and 2 all 2: the message box on every showing.
TEST_F(Hub8FeaturePages, SilentModeNotSupportedSaysSoOnEveryShowing) {
    Enable({L"CmdSupportSilentMenu", L"CmdSupportDockChimeMenu"});
    DefineSilentInformation(2, 2, 2, 0);
    FakeCmdDefine(L"CmdDockSound::GetStatus", {FakeResult::Value(1)});
    // Finds the message box by its text: among the host's visible top-level windows it takes the
    // first with a child that holds the sentence. Null while no such box is open.
    auto messageBox = [&] {
        struct Walk {
            DWORD pid;
            HWND found;
        } walk = {host_.Pid(), nullptr};
        ::EnumWindows(
            [](HWND hwnd, LPARAM lParam) -> BOOL {
                auto* w = reinterpret_cast<Walk*>(lParam);
                DWORD owner = 0;
                ::GetWindowThreadProcessId(hwnd, &owner);
                if (owner != w->pid || !::IsWindowVisible(hwnd)) return TRUE;
                bool says = false;
                ::EnumChildWindows(
                    hwnd,
                    [](HWND child, LPARAM found) -> BOOL {
                        if (WindowText(child) != L"Silent Mode not support.") return TRUE;
                        *reinterpret_cast<bool*>(found) = true;
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&says));
                if (!says) return TRUE;
                w->found = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&walk));
        return walk.found;
    };
    // Waits for a box, presses OK and waits until the box is destroyed, so that the next search
    // cannot find the same one again.
    auto answer = [&] {
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = messageBox()) != nullptr; }, 60000));
        ASSERT_TRUE(ClickButton(Descendant(box, IDOK)));
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(box); }, 30000));
    };
    // The first sub-page is shown while the window is made, before it
    // appears.
    ProcessOptions options;
    options.hidden = false;
    options.working_dir = HostDir();
    // The host is started here and not through Start, which would wait for a main window that does
    // not appear until the box has been answered.
    ASSERT_TRUE(host_.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
    int asked = 0;
    // Each round ends with a box to answer or with the main window. The limit of 4 keeps a box
    // that returns again and again from holding the test forever.
    while (!window_ && asked < 4) {
        HWND box = nullptr;
        // The box is looked for first; if there is none, the main window gets a short try of 50
        // ms, so the wait soon comes back to the box. With neither found in 60 seconds, box is
        // null and the loop ends.
        WaitFor([&] { return (box = messageBox()) || (window_ = WaitForProcessWindow(host_.Pid(), kTitle, 50)); },
                60000);
        if (!box) break;
        ++asked;
        ASSERT_TRUE(ClickButton(Descendant(box, IDOK)));
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(box); }, 30000));
    }
    ASSERT_NE(window_, nullptr);
    EXPECT_GE(asked, 1);
    // Away and back: asked again.
    ClickAt(Descendant(window_, kDockSound.tab, true), 50, 40);
    Settle();
    ClickAt(Descendant(window_, kSilent.tab, true), 50, 40);
    answer();
}

// ---------------------------------------------------------------- maximum performance

TEST_F(Hub8FeaturePages, MaximumPerformanceBoxSavesTheOppositeMarkAndItsDefaultClearsIt) {
    Enable({L"CmdSupportMaxPerformanceMenu"});
    // A status of 2 must show a clear box, as 0 would.
    FakeCmdDefine(L"CmdMaxPerformance::GetStatus", {FakeResult::Value(2)});
    FakeCmdDefine(L"CmdMaxPerformance::SaveAndCallMaxPerformanceMode");
    Start();
    HWND menu = Descendant(window_, kGeneralMenu, true);
    ASSERT_NE(menu, nullptr);
    ClickAt(menu, 50, 30);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = Descendant(window_, 171)) && ::IsWindowVisible(box); }, 30000));
    HWND page = ::GetParent(box);
    ASSERT_TRUE(WaitForPainted(page));
    EXPECT_EQ(ChildRect(page, box).left, 41);
    EXPECT_EQ(ChildRect(page, box).top, 70);
    auto checkedWithin = [&](bool checked) {
        return WaitFor(
            [&] {
                // Looks at (9, 9), inside the box. An empty capture counts as neither state;
                // otherwise it would pass for a clear box.
                ClientPixels shot = CaptureClient(box);
                return shot.width > 0 && Blue(shot.At(9, 9)) == checked;
            },
            30000);
    };
    EXPECT_TRUE(checkedWithin(false)) << "2, not present, shows clear";
    ClientPixels shot = CaptureClient(page);
    SavePixelsPng(shot, L"hub8-page-max-performance");
    EXPECT_GT(shot.Count({68, 70, 220, 86}, [](COLORREF c) { return GreyUpTo(c, 0x50); }), 10) << "label";

    const std::wstring save = L"CmdMaxPerformance::SaveAndCallMaxPerformanceMode";
    // The box is clicked on, off and on again before "Default" (id 243) is pressed, so that button
    // has a mark to clear. It sends the same command as the box, with v:0.
    const struct {
        int click;  // 0: the box, else the button of that id
        int value;
    } steps[] = {{0, 1}, {0, 0}, {0, 1}, {243, 0}};
    for (const auto& step : steps) {
        const size_t mark = PushCount();
        if (step.click)
            ClickAt(Descendant(window_, step.click, true), 30, 13);
        else
            ClickAt(box, 9, 9);
        EXPECT_TRUE(PushesWithin(mark, {save + L" v:" + std::to_wstring(step.value)}));
        EXPECT_TRUE(checkedWithin(step.value == 1));
    }
    // Without the command the mark stays.
    FakeCmdRemove(save);
    const size_t mark = PushCount();
    ClickAt(box, 9, 9);
    Settle();
    // No command, no push: the click must leave the box clear, as "Default" left it.
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(checkedWithin(false));
}

// ---------------------------------------------------------------- header pixels

TEST_F(Hub8FeaturePages, HeaderPlacesIconTextsLabelsAndSwitchBelowATwoLineDescription) {
    Enable({L"CmdSupportExpressCacheMenu"});
    FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(1)});
    Start();
    HWND sw = Show(kExpressCache);
    ASSERT_NE(sw, nullptr);
    ASSERT_TRUE(ShowsWithin(sw, 1));
    HWND page = ::GetParent(sw);
    RECT client = {};
    ::GetClientRect(page, &client);
    const int w = client.right;
    const RECT swRect = ChildRect(page, sw);
    const int d = swRect.top - 30;  // the description's bottom
    EXPECT_EQ(swRect.left, 71);
    EXPECT_EQ(swRect.right - swRect.left, 50);
    EXPECT_EQ(swRect.bottom - swRect.top, 26);
    EXPECT_GE(d - 58, 26) << "two lines of description";

    // The pixel at (30, 50) lies on the separator line; once it is no longer white, the page has
    // been drawn.
    ClientPixels shot = CaptureClientWhen(page, [&](const ClientPixels& s) { return !White(s.At(30, 50)); });
    SavePixelsPng(shot, L"hub8-page-express-cache");
    auto count = [&](RECT r, auto pred) { return shot.Count(r, pred); };
    EXPECT_GT(count({15, 13, 53, 43}, Blue), 30) << "icon";
    EXPECT_EQ(count({0, 0, 14, 48}, Blue), 0);
    auto line = [](COLORREF c) { return !White(c) && GreyUpTo(c, 0xE0); };
    // The line runs at least from x 30 to w - 22 and stops short of x 10 and w - 10.
    EXPECT_TRUE(line(shot.At(30, 50))) << "separator";
    EXPECT_TRUE(line(shot.At(w - 22, 50)));
    EXPECT_TRUE(White(shot.At(10, 50)));
    EXPECT_TRUE(White(shot.At(w - 10, 50)));
    EXPECT_GT(count({54, 13, 250, 38}, [](COLORREF c) { return GreyUpTo(c, 0x30); }), 30) << "black title";
    // The description is grey, above 0x40 and up to 0x80, while the title is at most 0x30. The
    // next check makes sure that no title-black pixel lies in the description.
    EXPECT_GT(count({20, 58, w - 17, d}, [](COLORREF c) { return GreyUpTo(c, 0x80) && !GreyUpTo(c, 0x40); }), 60)
        << "grey description";
    EXPECT_EQ(count({20, 58, w - 17, d}, [](COLORREF c) { return GreyUpTo(c, 0x30); }), 0);
    EXPECT_GT(count({20, 58 + 16, w - 17, d}, [](COLORREF c) { return !White(c); }), 20) << "second line";
    EXPECT_EQ(count({20, d + 2, w - 17, d + 29}, [](COLORREF c) { return !White(c); }), 0) << "gap";
    // OFF ends where the switch begins, at x 71. The switch ends at 121, and ON follows from x 132
    // in green.
    EXPECT_GT(count({41, d + 32, 71, d + 48}, [](COLORREF c) { return GreyUpTo(c, 0x50); }), 10) << "OFF";
    EXPECT_EQ(count({41, d + 32, 71, d + 48}, Green), 0);
    EXPECT_GT(count({132, d + 32, 160, d + 48}, Green), 10) << "ON";
    EXPECT_EQ(count({0, d + 32, 40, d + 48}, [](COLORREF c) { return !White(c); }), 0);

    // The help button hidden; "Default" at the right edge, at least 95 wide.
    EXPECT_FALSE(::IsWindowVisible(Descendant(page, kExpressCache.helpId)));
    const RECT def = ChildRect(page, Descendant(page, kExpressCache.defaultId, true));
    // The button's right side is w - 32. Its left side is free, as the width may grow past 95 with
    // the caption.
    EXPECT_EQ(def.right, w - 1 - 31);
    EXPECT_GE(def.right - def.left, 95);
    EXPECT_EQ(def.top, 13);
    EXPECT_EQ(def.bottom - def.top, 26);
}

// ---------------------------------------------------------------- touchpad

constexpr int kInputMenu = 110;
// The touchpad page belongs to its own category, so going to Express Cache and back clicks through
// both categories and tabs.
constexpr SwitchPage kTouchpad = {kInputMenu, 147, 176, 177, 178};

TEST_F(Hub8FeaturePages, TouchpadReadsOnEveryShowingSwitchesAndDefaultTurnsItOn) {
    Enable({L"CmdSupportTouchpadMenu", L"CmdSupportExpressCacheMenu"});
    for (const wchar_t* name : {L"CmdTouchpad::OnEnable", L"CmdTouchpad::OnDisable",
                                L"CmdProgramExecution::CmdExecuteHelp"})
        FakeCmdDefine(name);
    FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(0)});
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(0)});
    size_t mark = PushCount();
    Start();
    HWND sw = Show(kTouchpad);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Pushed(mark, L"CmdTouchpad::GetStatus") > 0; }, 30000));
    EXPECT_TRUE(ShowsWithin(sw, 0));

    mark = PushCount();
    Flip(sw, 1);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdTouchpad::OnEnable"}));
    EXPECT_TRUE(ShowsWithin(sw, 1));
    mark = PushCount();
    Flip(sw, 0);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdTouchpad::OnDisable"}));
    EXPECT_TRUE(ShowsWithin(sw, 0));

    // "Default" turns the touchpad on and shows it, reading nothing back.
    mark = PushCount();
    ClickAt(Descendant(window_, kTouchpad.defaultId, true), 30, 13);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdTouchpad::OnEnable"}));
    Settle();
    // PushesWithin is satisfied as soon as OnEnable arrives. Comparing again after Settle shows
    // that no read follows; the getter still answers 0, and yet the switch shows on.
    EXPECT_EQ(PushLines(mark), Lines{L"CmdTouchpad::OnEnable"});
    EXPECT_TRUE(ShowsWithin(sw, 1));

    mark = PushCount();
    ASSERT_TRUE(Send(::GetParent(sw), kClicked, kTouchpad.helpId, 0));
    const Lines help = PushLines(mark);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].rfind(L"CmdProgramExecution::CmdExecuteHelp s:", 0), 0u) << help[0];
    const std::wstring topic = L".chm::/Touchpad.htm";
    EXPECT_EQ(help[0].substr(help[0].size() - topic.size()), topic) << help[0];

    // Another category and back: read again, shown as read.
    ASSERT_NE(Show(kExpressCache), nullptr);
    Settle();
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(0)});
    mark = PushCount();
    // Show clicks the category and the tab again. The switch was on before, so the off it must
    // show now can come from the new read alone.
    sw = Show(kTouchpad);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Pushed(mark, L"CmdTouchpad::GetStatus") > 0; }, 30000));
    EXPECT_TRUE(ShowsWithin(sw, 0));
}

// 0x474 re-reads the page; changes of other features leave it unread. An
// unreadable status shows off; a missing setter shows the stored state.
TEST_F(Hub8FeaturePages, TouchpadFollowsOutsideChangesAndShowsOnlyOneAsOn) {
    Enable({L"CmdSupportTouchpadMenu"});
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(1)});
    Start();
    HWND sw = Show(kTouchpad);
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(ShowsWithin(sw, 1));
    Settle();

    size_t mark = PushCount();
    // These messages belong to other features; none of them may make this page read.
    for (UINT message : {0x8B1u, 0x473u, 0x450u}) ASSERT_TRUE(Send(window_, message, 0, 0));
    Settle();
    EXPECT_EQ(Pushed(mark, L"CmdTouchpad::GetStatus"), 0);

    // The expected states alternate, starting from on: off, on, off, on, off. A page that ignored
    // the message would therefore fail at every case. Result 2 and a missing getter both count as
    // off.
    const struct Case {
        const char* what;
        bool defined;
        int result, shown;
    } cases[] = {{"off outside", true, 0, 0}, {"on outside", true, 1, 1}, {"not supported", true, 2, 0},
                 {"on again", true, 1, 1}, {"getter missing", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.defined)
            FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(c.result)});
        else
            FakeCmdRemove(L"CmdTouchpad::GetStatus");
        mark = PushCount();
        ASSERT_TRUE(Send(window_, 0x474, 0, 0));
        Settle();
        // A missing getter leaves no line in the log, so the expected count is 0 there although
        // the page is asked to read.
        EXPECT_EQ(Pushed(mark, L"CmdTouchpad::GetStatus"), c.defined ? 1 : 0);
        EXPECT_TRUE(ShowsWithin(sw, c.shown));
    }

    // Neither setter: nothing pushed, the switch back off.
    mark = PushCount();
    Flip(sw, 1);
    Settle();
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(ShowsWithin(sw, 0));
    ClickAt(Descendant(window_, kTouchpad.defaultId, true), 30, 13);
    Settle();
    // The mark was not renewed after the flip, so the empty list covers both the flip and
    // "Default".
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(ShowsWithin(sw, 0));
}

TEST_F(Hub8FeaturePages, TouchpadHeaderAndSwitchBelowATwoLineDescription) {
    Enable({L"CmdSupportTouchpadMenu"});
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(1)});
    Start();
    HWND sw = Show(kTouchpad);
    ASSERT_NE(sw, nullptr);
    ASSERT_TRUE(ShowsWithin(sw, 1));
    HWND page = ::GetParent(sw);
    RECT client = {};
    ::GetClientRect(page, &client);
    const int w = client.right;
    const RECT swRect = ChildRect(page, sw);
    // As on the Express Cache page, the description's bottom lies 30 above the switch; gap and
    // labels are measured from it.
    const int d = swRect.top - 30;
    EXPECT_EQ(swRect.left, 71);
    EXPECT_EQ(swRect.right - swRect.left, 50);
    EXPECT_EQ(swRect.bottom - swRect.top, 26);
    EXPECT_GE(d - 58, 26) << "two lines of description";

    ClientPixels shot = CaptureClientWhen(page, [&](const ClientPixels& s) { return !White(s.At(30, 50)); });
    SavePixelsPng(shot, L"hub8-page-touchpad");
    auto count = [&](RECT r, auto pred) { return shot.Count(r, pred); };
    EXPECT_GT(count({15, 13, 53, 43}, Blue), 30) << "icon";
    EXPECT_EQ(count({0, 0, 14, 48}, Blue), 0);
    auto line = [](COLORREF c) { return !White(c) && GreyUpTo(c, 0xE0); };
    EXPECT_TRUE(line(shot.At(30, 50))) << "separator";
    EXPECT_TRUE(line(shot.At(w - 22, 50)));
    EXPECT_TRUE(White(shot.At(w - 10, 50)));
    EXPECT_GT(count({54, 13, 250, 38}, [](COLORREF c) { return GreyUpTo(c, 0x30); }), 30) << "black title";
    EXPECT_GT(count({20, 58 + 16, w - 17, d}, [](COLORREF c) { return GreyUpTo(c, 0x80) && !GreyUpTo(c, 0x40); }),
              20)
        << "grey second line";
    EXPECT_EQ(count({20, d + 2, w - 17, d + 29}, [](COLORREF c) { return !White(c); }), 0) << "gap";
    EXPECT_GT(count({41, d + 32, 71, d + 48}, [](COLORREF c) { return GreyUpTo(c, 0x50); }), 10) << "OFF";
    EXPECT_GT(count({132, d + 32, 160, d + 48}, Green), 10) << "ON";
    EXPECT_FALSE(::IsWindowVisible(Descendant(page, kTouchpad.helpId)));
    const RECT def = ChildRect(page, Descendant(page, kTouchpad.defaultId, true));
    EXPECT_EQ(def.right, w - 1 - 31);
    EXPECT_GE(def.right - def.left, 95);
}

// ---------------------------------------------------------------- keyboard backlight

constexpr int kKbdIdleCheck = 163, kKbdLevelSlider = 164, kKbdIdleSlider = 165, kKbdHelp = 241, kKbdDefault = 240;
const std::wstring kKbdInformation = L"CmdKeyBoardBacklit::GetInformation";
const std::wstring kKbdSetLevel = L"CmdKeyBoardBacklit::OnSetBrightnessLevel";

// Results: on/off status, level, highest level, engine idle level, sensor,
// idle level saved before the last disable.
void DefineKbdInformation(int status, int level, int highest, int idle, int saved = 3) {
    FakeCmdDefine(kKbdInformation, {FakeResult::Value(status), FakeResult::Value(level), FakeResult::Value(highest),
                                    FakeResult::Value(idle), FakeResult::Value(0), FakeResult::Value(saved)});
}

// A slider's thumb pressed at its centre, dragged by dx and released.
void DragThumb(HWND slider, int fromX, int dx) {
    // Half the height of the level slider, which is 26. The messages go to the slider itself, so
    // the real mouse pointer stays where it is.
    const int y = 13;
    Send(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
    // A drag may end left of the slider. From 180 by -300 the x is -120, and the cast to short
    // lets it travel as a signed 16-bit coordinate.
    Send(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<short>(fromX + dx), y));
    Send(slider, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<short>(fromX + dx), y));
}

// The thumb's centre as the slider shows it: above the track only the thumb
// is drawn (-1: none seen).
int ThumbCentre(HWND slider) {
    // Row 4 is above the track. The centre is the mean of the first and last pixel that is not
    // white: 170 and 190 give 180.
    ClientPixels shot = CaptureClient(slider);
    int first = -1, last = -1;
    for (int x = 0; x < shot.width; ++x)
        if (!White(shot.At(x, 4))) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? -1 : (first + last) / 2;
}
bool ThumbWithin(HWND slider, int centre, DWORD ms = 30000) {
    // When no thumb is seen the centre is -1. The tests expect centres of 10 or more, so that is
    // too far off to pass and the wait goes on.
    return WaitFor([&] { return std::abs(ThumbCentre(slider) - centre) <= 2; }, ms);
}

// Reuses the fixture for a page with sliders instead of a switch. Its tests enable the keyboard
// menu alone, so a click on the category is enough and no tab is needed.
class Hub8KeyboardPage : public Hub8FeaturePages {
protected:
    HWND ShowKeyboard() {
        HWND menu = Descendant(window_, kGeneralMenu, true);
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        ClickAt(menu, 50, 30);
        HWND slider = nullptr;
        EXPECT_TRUE(WaitFor(
            [&] { return (slider = Descendant(window_, kKbdLevelSlider)) && ::IsWindowVisible(slider); }, 30000));
        // The sliders take their places and sizes as the page paints.
        if (slider) {
            EXPECT_TRUE(WaitForPainted(::GetParent(slider)));
        }
        // The reads made by showing the page are over after this, so a mark taken by the caller
        // does not pick them up.
        Settle();
        return slider;
    }
};

// The track is 278 wide from x 10; the thumb's centre sits at 10 + step x
// position, the last position taking the remainder too.
TEST_F(Hub8KeyboardPage, LevelCountFollowsTheHighestLevelOnlyEightGettingAnExtraPosition) {
    // With a highest level of 8 the slider has the positions 0 to 8 and its right end sends v:8.
    // With 5 it has five positions, 0 to 4, and the end sends v:4.
    const struct {
        int highest;
        Lines drag;  // pushed by a drag from position 0 to the right end
    } cases[] = {
        {8, {kKbdSetLevel + L" v:8 v:0"}},
        {5, {kKbdSetLevel + L" v:4 v:0"}},
        // No levels: the thumb stays at 0, which switches the backlight off.
        {0, {kKbdSetLevel + L" v:0 v:0", kKbdInformation, kKbdSetLevel + L" v:0 v:0"}},
    };
    // Each case gets a host of its own, closed at the end of the round, and window_ is cleared so
    // that nothing is posted to a dead window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        Enable({L"CmdSupportKbdBacklitMenu"});
        DefineKbdInformation(1, 0, c.highest, 2);
        FakeCmdDefine(kKbdSetLevel);
        Start();
        HWND slider = ShowKeyboard();
        ASSERT_NE(slider, nullptr);
        const size_t mark = PushCount();
        // From x 10 to 300, past the right end of the track at 288, so the thumb lands on the last
        // position whatever the step is.
        DragThumb(slider, 10, 290);
        EXPECT_TRUE(PushesWithin(mark, c.drag));
        ::PostMessageW(window_, WM_CLOSE, 0, 0);
        ASSERT_TRUE(host_.Wait(30000));
        window_ = nullptr;
    }
}

TEST_F(Hub8KeyboardPage, LevelZeroSwitchesTheBacklightOffAndAgainOn) {
    Enable({L"CmdSupportKbdBacklitMenu"});
    FakeCmdDefine(L"CmdPCInfo::GetPCModeID", {FakeResult::Value(0)});
    DefineKbdInformation(1, 5, 8, 2);
    FakeCmdDefine(kKbdSetLevel);
    FakeCmdDefine(L"CmdProgramExecution::CmdExecuteHelp");
    FakeCmdDefine(L"CmdPageInitialization::OnPageGENKBDbacklitInitial");
    Start();
    HWND slider = ShowKeyboard();
    ASSERT_NE(slider, nullptr);
    HWND page = ::GetParent(slider);
    // 9 positions over 278: step 34.
    EXPECT_TRUE(ThumbWithin(slider, 10 + 5 * 34)) << ThumbCentre(slider);

    // On: level 0, then the level read, sent again; off, the thumb at 0.
    size_t mark = PushCount();
    // From the thumb's centre at 180 to x -120, far beyond the left end: position 0.
    DragThumb(slider, 10 + 5 * 34, -300);
    EXPECT_TRUE(PushesWithin(mark, {kKbdSetLevel + L" v:0 v:0", kKbdInformation, kKbdSetLevel + L" v:5 v:0"}));
    EXPECT_TRUE(ThumbWithin(slider, 10)) << ThumbCentre(slider);

    // Off: the stored level sent again and read back; on at that level.
    mark = PushCount();
    // Two pixels are less than half a step of 34, so the thumb is still at position 0 when
    // released. In the off state that turns the backlight on again.
    DragThumb(slider, 10, 2);
    EXPECT_TRUE(PushesWithin(
        mark, {kKbdSetLevel + L" v:0 v:0", kKbdInformation, kKbdSetLevel + L" v:5 v:0", kKbdInformation}));
    EXPECT_TRUE(ThumbWithin(slider, 10 + 5 * 34)) << ThumbCentre(slider);

    // Without the setter nothing moves: the stored level shows again.
    FakeCmdRemove(kKbdSetLevel);
    mark = PushCount();
    // 68 is two steps, from position 5 to 7, so the thumb would rest elsewhere if the page kept
    // the dragged place.
    DragThumb(slider, 10 + 5 * 34, 68);
    Settle();
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(ThumbWithin(slider, 10 + 5 * 34)) << ThumbCentre(slider);

    // "Default" through the page initialisation, then read again.
    DefineKbdInformation(1, 8, 8, 2);
    mark = PushCount();
    ClickAt(Descendant(window_, kKbdDefault, true), 30, 13);
    EXPECT_TRUE(PushesWithin(
        mark, {L"CmdPageInitialization::OnPageGENKBDbacklitInitial", kKbdInformation, kKbdInformation}));
    // The eight steps of 34 make 272; the remaining 6 of the 278 go to the last position, which
    // gives 10 + 272 + 6 = 288.
    EXPECT_TRUE(ThumbWithin(slider, 10 + 8 * 34 + 6)) << "the last position takes the remainder";

    mark = PushCount();
    ASSERT_TRUE(Send(page, kClicked, kKbdHelp, 0));
    const Lines help = PushLines(mark);
    ASSERT_EQ(help.size(), 1u);
    const std::wstring topic = L"::/Keyboard_Backlit.htm";
    EXPECT_EQ(help[0].substr(help[0].size() - topic.size()), topic) << help[0];
}

TEST_F(Hub8KeyboardPage, IdleBoxSwitchesTheTurnOffAndTheSliderSendsTheEngineLevel) {
    Enable({L"CmdSupportKbdBacklitMenu"});
    // Level 3 of 8 with engine idle level 3. The engine counts idle levels from 1 and the slider
    // from 0, so 0 is left to mean no turn-off.
    DefineKbdInformation(1, 3, 8, 3);
    FakeCmdDefine(L"CmdKeyBoardBacklit::onSetIdleLevel");
    FakeCmdDefine(L"CmdKeyBoardBacklit::OnIdleDisable");
    FakeCmdDefine(L"CmdKeyBoardBacklit::OnIdleEnable", {FakeResult::Value(0)});
    Start();
    ASSERT_NE(ShowKeyboard(), nullptr);
    HWND box = Descendant(window_, kKbdIdleCheck);
    HWND idle = Descendant(window_, kKbdIdleSlider);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(idle, nullptr);
    auto checkedWithin = [&](bool checked) {
        return WaitFor(
            [&] {
                ClientPixels shot = CaptureClient(box);
                return shot.width > 0 && Blue(shot.At(9, 9)) == checked;
            },
            30000);
    };
    // Engine idle level 3: index 2 ("3 mins"); 5 positions over 278, step 69.
    EXPECT_TRUE(checkedWithin(true));
    EXPECT_TRUE(::IsWindowEnabled(idle));
    EXPECT_TRUE(ThumbWithin(idle, 10 + 2 * 69)) << ThumbCentre(idle);

    size_t mark = PushCount();
    // One step of 69 to the left, from index 2 to 1, which is sent as engine level 2.
    DragThumb(idle, 10 + 2 * 69, -69);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdKeyBoardBacklit::onSetIdleLevel v:2"}));
    mark = PushCount();
    DragThumb(idle, 10 + 69, 300);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdKeyBoardBacklit::onSetIdleLevel v:5"}));
    // Far past the right end: index 4, sent as 5. The thumb stands at 10 + 276 + 2 = 288, again
    // with the remainder of 278.
    EXPECT_TRUE(ThumbWithin(idle, 10 + 4 * 69 + 2)) << ThumbCentre(idle);

    // Unchecked: disabled; checked with nothing saved: the idle level read.
    mark = PushCount();
    ClickAt(box, 9, 9);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdKeyBoardBacklit::OnIdleDisable"}));
    EXPECT_TRUE(checkedWithin(false));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowEnabled(idle); }, 30000));
    mark = PushCount();
    ClickAt(box, 9, 9);
    // OnIdleEnable answers 0, nothing to restore, so the page reads the information and takes idle
    // level 3 from there. The thumb moves from index 4 back to 2.
    EXPECT_TRUE(PushesWithin(mark, {L"CmdKeyBoardBacklit::OnIdleEnable", kKbdInformation}));
    EXPECT_TRUE(checkedWithin(true));
    EXPECT_TRUE(::IsWindowEnabled(idle));
    EXPECT_TRUE(ThumbWithin(idle, 10 + 2 * 69)) << "index 2, not -1: " << ThumbCentre(idle);

    // A restored level of 4: index 3, nothing read.
    ClickAt(box, 9, 9);
    FakeCmdDefine(L"CmdKeyBoardBacklit::OnIdleEnable", {FakeResult::Value(4)});
    // Lets the click that clears the box finish, so that its push falls before the mark.
    Settle();
    mark = PushCount();
    ClickAt(box, 9, 9);
    EXPECT_TRUE(PushesWithin(mark, {L"CmdKeyBoardBacklit::OnIdleEnable"}));
    // Engine level 4 is index 3, and 10 + 207 = 217. The answer itself is enough, so no read of
    // the information follows.
    EXPECT_TRUE(ThumbWithin(idle, 10 + 3 * 69)) << ThumbCentre(idle);

    // Without the disable command the box stays checked.
    FakeCmdRemove(L"CmdKeyBoardBacklit::OnIdleDisable");
    mark = PushCount();
    // The command is looked for before the box changes its state on the screen for good: with it
    // gone, the box ends checked and the slider stays enabled.
    ClickAt(box, 9, 9);
    Settle();
    EXPECT_EQ(PushLines(mark), Lines{});
    EXPECT_TRUE(checkedWithin(true));
    EXPECT_TRUE(::IsWindowEnabled(idle));
}

TEST_F(Hub8KeyboardPage, OutsideChangeReadsTheStateAgain) {
    Enable({L"CmdSupportKbdBacklitMenu"});
    DefineKbdInformation(1, 2, 8, 2);
    Start();
    HWND slider = ShowKeyboard();
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(ThumbWithin(slider, 10 + 2 * 34));
    DefineKbdInformation(1, 6, 8, 0, 0);
    const size_t mark = PushCount();
    // Posted and not sent, so the result is waited for: level 6 puts the thumb at 10 + 204 = 214.
    ASSERT_TRUE(::PostMessageW(window_, 0x8B1, 0, 0));
    EXPECT_TRUE(ThumbWithin(slider, 10 + 6 * 34)) << ThumbCentre(slider);
    EXPECT_GE(Pushed(mark, kKbdInformation), 4);
    // Idle level 0: the box clear, the idle slider disabled.
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowEnabled(Descendant(window_, kKbdIdleSlider)); }, 30000));
}

TEST_F(Hub8KeyboardPage, SlidersLabelsAndIdleScaleAtTheirPlaces) {
    Enable({L"CmdSupportKbdBacklitMenu"});
    DefineKbdInformation(1, 4, 8, 2);
    Start();
    HWND slider = ShowKeyboard();
    ASSERT_NE(slider, nullptr);
    HWND page = ::GetParent(slider);
    const RECT level = ChildRect(page, slider);
    const int y0 = level.top - 85;
    EXPECT_EQ(level.left, 69);
    // The track of 278 with 10 on either side, where half of the thumb hangs over at the end
    // positions.
    EXPECT_EQ(level.right - level.left, 298);
    EXPECT_EQ(level.bottom - level.top, 26);
    EXPECT_GE(y0 - 58, 12) << "a description above";
    const RECT idle = ChildRect(page, Descendant(page, kKbdIdleSlider));
    EXPECT_EQ(idle.left, 70);
    EXPECT_EQ(idle.top, y0 + 206);
    EXPECT_EQ(idle.bottom - idle.top, 30);
    const RECT box = ChildRect(page, Descendant(page, kKbdIdleCheck));
    EXPECT_EQ(box.left, 41);
    EXPECT_EQ(box.top, y0 + 138);

    ClientPixels shot = CaptureClientWhen(page, [&](const ClientPixels& s) { return !White(s.At(30, 50)); });
    SavePixelsPng(shot, L"hub8-page-keyboard-backlight");
    auto count = [&](RECT r, auto pred) { return shot.Count(r, pred); };
    auto grey = [](COLORREF c) { return GreyUpTo(c, 0x90) && !GreyUpTo(c, 0x40); };
    EXPECT_GT(count({40, y0 + 30, 200, y0 + 46}, [](COLORREF c) { return GreyUpTo(c, 0x40); }), 10) << "heading";
    EXPECT_GT(count({60, y0 + 64, 100, y0 + 80}, grey), 10) << "dark label";
    EXPECT_EQ(count({60, y0 + 64, 100, y0 + 80}, Blue), 0);
    EXPECT_GT(count({332, y0 + 64, 380, y0 + 80}, Blue), 10) << "bright label";
    EXPECT_GT(count({67, y0 + 137, 300, y0 + 153}, [](COLORREF c) { return GreyUpTo(c, 0x40); }), 10)
        << "idle description";
    // Five labels 68 apart, one for each position of the idle slider.
    for (int x : {60, 128, 196, 264, 332})
        EXPECT_GT(count({x, y0 + 183, x + 30, y0 + 197}, grey), 5) << "idle label at " << x;
    EXPECT_EQ(count({0, y0 + 183, 58, y0 + 197}, [](COLORREF c) { return !White(c); }), 0);
    auto scale = [](COLORREF c) { return !White(c) && GreyUpTo(c, 0xC8); };
    // The scale covers x 79 to about 358: the pixels at 80 and 357 are on it, those at 76 and 361
    // already beside it.
    EXPECT_TRUE(scale(shot.At(80, y0 + 200))) << "idle scale";
    EXPECT_TRUE(scale(shot.At(79 + 278, y0 + 200)));
    EXPECT_FALSE(scale(shot.At(76, y0 + 200)));
    EXPECT_FALSE(scale(shot.At(79 + 282, y0 + 200)));
}

// ---------------------------------------------------------------- brightness

// The brightness page in the window: showing reads and never pushes the
// adaptive-brightness setters; the level is read every second while shown;
// the shell's brightness-changed message (0x471) reads it while hidden; a
// level past the slider's eight positions keeps the thumb on the track.
TEST_F(Hub8FeaturePages, BrightnessFollowsTheTimerAndTheChangeMessage) {
    constexpr int kDisplayMenu = 108, kBrightnessTab = 142, kColorTab = 143, kSlider = 201;
    Enable({L"CmdSupportBrightnessMenu", L"CmdSupportColorMenu"});
    FakeCmdDefine(L"CmdLCDBrightness::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdLCDBrightness::GetALSStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdLCDBrightness::GetALSACStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdLCDBrightness::GetALSDCStatus", {FakeResult::Value(1)});
    // Level 20 lies far past the last of the slider's positions; the thumb must stop at the right
    // end of the track.
    FakeCmdDefine(L"CmdLCDBrightness::GetBrightnessLevel", {FakeResult::Value(20)});
    FakeCmdDefine(L"CmdLCDBrightness::SetALSACStatus");
    FakeCmdDefine(L"CmdLCDBrightness::SetALSDCStatus");
    // Kept for the whole test, unlike mark: the setters must not be pushed with v:1 at any time
    // from the window's start.
    const size_t start = PushCount();
    Start();
    HWND menu = Descendant(window_, kDisplayMenu, true);
    ASSERT_NE(menu, nullptr);
    ClickAt(menu, 50, 30);
    HWND tab = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (tab = Descendant(window_, kBrightnessTab, true)) && ::IsWindowVisible(tab); },
                        30000));
    ClickAt(tab, 50, 40);
    HWND slider = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (slider = Descendant(window_, kSlider)) && ::IsWindowVisible(slider); }, 30000));
    // The slider takes its place as the page paints.
    ASSERT_TRUE(WaitForPainted(::GetParent(slider)));
    Settle();

    // The thumb (dark) at the slider's right end, inside its client.
    RECT client;
    ::GetClientRect(slider, &client);
    ClientPixels shot = CaptureClient(slider);
    ASSERT_GT(shot.width, 0);
    auto dark = [](COLORREF c) { return GreyUpTo(c, 0x50); };
    // Counting dark pixels in the last 24 columns and finding none in the rest shows that the
    // thumb is whole and inside the client area.
    EXPECT_GT(shot.Count(RECT{client.right - 24, 0, client.right, client.bottom}, dark), 100) << "thumb at the end";
    EXPECT_EQ(shot.Count(RECT{0, 0, client.right - 30, client.bottom}, dark), 0) << "no thumb elsewhere";

    size_t mark = PushCount();
    // The wait's result is not used; the check after it counts again and reports a failure.
    WaitFor([&] { return Pushed(mark, L"CmdLCDBrightness::GetBrightnessLevel") >= 1; }, 30000);
    EXPECT_GE(Pushed(mark, L"CmdLCDBrightness::GetBrightnessLevel"), 1) << "timer";
    EXPECT_EQ(Pushed(start, L"CmdLCDBrightness::SetALSACStatus v:1"), 0);
    EXPECT_EQ(Pushed(start, L"CmdLCDBrightness::SetALSDCStatus v:1"), 0);

    // Hidden: no timer; the change message reads the level once.
    HWND colour = Descendant(window_, kColorTab, true);
    ASSERT_NE(colour, nullptr);
    ClickAt(colour, 50, 40);
    // The slider hides with its page. Settle then lets reads already under way finish before the
    // new mark.
    ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(slider); }, 30000));
    Settle();
    mark = PushCount();
    // Only a whole period of the page's one-second timer shows that it ticks no more.
    constexpr DWORD kRefreshMs = 1000;
    PumpMessages(kRefreshMs + 300);
    EXPECT_EQ(Pushed(mark, L"CmdLCDBrightness::GetBrightnessLevel"), 0) << "no timer while hidden";
    ::PostMessageW(window_, 0x471, 0, 0);
    Settle();
    // The mark is older than the quiet period, so one line in the list means one read for the
    // message and none from the timer.
    EXPECT_TRUE(PushesWithin(mark, {L"CmdLCDBrightness::GetBrightnessLevel"}));
}

}  // namespace
