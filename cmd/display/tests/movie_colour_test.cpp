// The movie colour engine in this process, on test players: one small
// program copied as vlc.exe, wmplayer.exe and firefox.exe that loads the
// DLLs it is told to, beside a do-nothing DLL copied as the graphics driver
// module of this machine's vendor ("atiumdva": Wine's display device names
// no known vendor) and as dxva2.dll.
#include "colour_fixture.h"

#include <ovelcmd/display/colour.h>
#include <ovelcmd/display/colour_commands.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/ovelcmd.h>

#include <ovelbase/Observer.h>

#include <scheme_store.h>
#include <testsupport/process.h>
#include <testsupport/window.h>

#include <windows.h>
#include <wtsapi32.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace colourtest;
using namespace ovelcmd::display;

using Lines = std::vector<std::wstring>;

void Pump(DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    } while (::GetTickCount() - start < ms);
}

std::wstring PlayersFolder() { return testsupport::SuiteDir() + L"colour-players\\"; }

// A running test player; its window is up once its DLLs are loaded.
class Player {
public:
    Player(const wchar_t* exe, const std::vector<std::wstring>& dlls) {
        started_ = process_.Start(PlayersFolder() + exe, dlls);
        if (started_)
            window_ = testsupport::WaitForWindow(L"colour-player " + std::to_wstring(process_.Pid()), L"colour-player");
    }
    [[nodiscard]] bool Ready() const { return window_ != nullptr; }
    [[nodiscard]] DWORD Pid() const { return process_.Pid(); }
    [[nodiscard]] HWND Window() const { return window_; }
    void End() {
        process_.Kill();
        process_.Wait(30000);
    }

private:
    testsupport::Process process_;
    bool started_ = false;
    HWND window_ = nullptr;
};

// Each notification of the effector: the pulse it carries and the mode.
class Pulses : public Observer {
public:
    void Update(Subject* subject) override {
        for (const char* key : {"MOVIE_COLOR_ON", "MOVIE_COLOR_OFF", "APPLIED", "RESTORED"}) {
            int value = 0;
            if (subject->getValue(key, value) && value == 1) {
                int mode = -1;
                subject->getValue("COLOR_MODE", mode);
                std::string text = std::string(key) + " " + std::to_string(mode);
                seen.emplace_back(text.begin(), text.end());
            }
        }
    }
    Lines seen;
};

class MovieColourTest : public ColourTest {
protected:
    MovieColourTest() {
        effector_.ApplyColorMode(0);  // the singleton starts each test in STANDARD
        DeleteUserValue(kSettingsHubKey, L"Display_ColorMode");
        ClearCalls();
        effector_.Attach(&pulses_);
        SetColorEngineOnCached(true);
    }
    ~MovieColourTest() override {
        effector_.Detach(&pulses_);
        if (effector_.MovieModeActive()) effector_.Update(nullptr);
        // The examined list empties with the effector's own timer.
        testsupport::PumpUntil([this] { return !effector_.IsTimerOn(); }, ColorSmoothEffector::kExaminedMs + 30000);
    }
    static int Property(const char* key) {
        int value = -99;
        ColorSmoothEffector::Instance().getValue(key, value);
        return value;
    }

    ColorSmoothEffector& effector_ = ColorSmoothEffector::Instance();
    Pulses pulses_;
};

TEST_F(MovieColourTest, PlayersAreRecognisedByNameAndModules) {
    struct Case {
        const wchar_t* exe;
        std::vector<std::wstring> dlls;
        bool recognised;
    };
    const Case cases[] = {
        {L"vlc.exe", {L"atiumdva.dll"}, true},                     // the generic walk
        {L"vlc.exe", {}, false},                                    // no driver module
        {L"wmplayer.exe", {L"atiumdva.dll"}, false},                // needs dxva2 as well
        {L"wmplayer.exe", {L"atiumdva.dll", L"dxva2.dll"}, true},
        {L"firefox.exe", {L"atiumdva.dll", L"dxva2.dll"}, false},  // a browser, whatever it loads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.exe, c.exe + wcslen(c.exe)) << " " << c.dlls.size());
        Player player(c.exe, c.dlls);
        ASSERT_TRUE(player.Ready());
        effector_.DetectVideoPlayback(player.Pid());
        EXPECT_EQ(effector_.IsApplied(player.Pid()), c.recognised);
        EXPECT_EQ(effector_.MovieModeActive(), c.recognised);
        effector_.RestoreIfLastPlayer(player.Pid());
        EXPECT_FALSE(effector_.MovieModeActive());
        player.End();
    }
    EXPECT_TRUE(IsPlayerCandidate(L"mydvdtool"));
    EXPECT_FALSE(IsPlayerCandidate(L"playerdll"));
    EXPECT_FALSE(IsPlayerCandidate(L""));
}

// The stored mode of before comes back, and only the last player ends the
// movie mode.
TEST_F(MovieColourTest, MovieModeStartsWithThePlayerAndEndsWithTheLastOne) {
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 3);
    Player first(L"vlc.exe", {L"atiumdva.dll"});
    Player second(L"vlc.exe", {L"atiumdva.dll"});
    ASSERT_TRUE(first.Ready() && second.Ready());

    effector_.DetectVideoPlayback(first.Pid());
    EXPECT_EQ(pulses_.seen, (Lines{L"MOVIE_COLOR_ON 0", L"APPLIED 1"}));
    EXPECT_EQ(StoredMode(), 1u);
    EXPECT_EQ(Property("PREV_COLORMODE"), 3);
    EXPECT_EQ(Property("PREV_POWERMODE"), -1);  // on mains power nothing is touched
    effector_.DetectVideoPlayback(second.Pid());
    EXPECT_EQ(effector_.AppliedList().size(), 2u);

    pulses_.seen.clear();
    effector_.RestoreIfLastPlayer(first.Pid());
    EXPECT_EQ(pulses_.seen, Lines{});
    EXPECT_TRUE(effector_.MovieModeActive());
    effector_.RestoreIfLastPlayer(second.Pid());
    EXPECT_EQ(pulses_.seen, (Lines{L"MOVIE_COLOR_OFF 1", L"RESTORED 3"}));
    EXPECT_FALSE(effector_.MovieModeActive());
    EXPECT_EQ(StoredMode(), 3u);
    first.End();
    second.End();
}

// A player seen while the switch is off leaves the stored mode alone, also
// when it ends.
TEST_F(MovieColourTest, APlayerSeenWhileTheSwitchIsOffChangesNothing) {
    SetColorEngineOnCached(false);
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 3);
    Player player(L"vlc.exe", {L"atiumdva.dll"});
    ASSERT_TRUE(player.Ready());
    effector_.DetectVideoPlayback(player.Pid());
    EXPECT_FALSE(effector_.MovieModeActive());
    EXPECT_FALSE(effector_.IsApplied(player.Pid()));
    effector_.RestoreIfLastPlayer(player.Pid());
    player.End();
    // The time is the check: no checker runs either, not even the short one.
    Pump(ColorSmoothEffector::kShortCheckMs + 500);
    EXPECT_EQ(pulses_.seen, Lines{});
    EXPECT_EQ(StoredMode(), 3u);
}

// Players that end without a window event: the short checker finds them
// gone and the saved mode comes back.
TEST_F(MovieColourTest, TheCheckerRestoresTheSavedModeWhenThePlayersAreGone) {
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 2);
    Player player(L"vlc.exe", {L"atiumdva.dll"});
    ASSERT_TRUE(player.Ready());
    effector_.DetectVideoPlayback(player.Pid());
    ASSERT_TRUE(effector_.MovieModeActive());
    player.End();
    pulses_.seen.clear();
    testsupport::PumpUntil([this] { return !effector_.MovieModeActive(); }, ColorSmoothEffector::kShortCheckMs + 30000);
    EXPECT_FALSE(effector_.MovieModeActive());
    EXPECT_EQ(pulses_.seen, (Lines{L"APPLIED 2", L"MOVIE_COLOR_OFF 2"}));
    EXPECT_EQ(StoredMode(), 2u);
    EXPECT_FALSE(effector_.ShortChecker().IsTimerOn());
    EXPECT_FALSE(effector_.LongChecker().IsTimerOn());
}

std::wstring ActiveScheme() {
    const std::optional<GUID> active = powersim::StoreAccess().Active();
    return active ? powersim::GuidText(*active) : L"none";
}

// A player seen on battery (or on an unknown power source) while the
// wireless-display program runs gets High performance for its movie, and the
// former scheme comes back with the player's end; on mains, without the
// program, or when the power status does not read, no scheme is touched.
TEST_F(MovieColourTest, OnBatteryTheWirelessDisplayProgramGetsHighPerformanceForTheMovie) {
    const std::wstring saver = powersim::GuidText(ovelcmd::kPowerSaverScheme);
    const std::wstring high = powersim::GuidText(ovelcmd::kHighPerformanceScheme);
    struct Case {
        const char* what;
        DWORD acLine;
        bool statusFails;
        bool programRuns;
        bool switched;
    };
    const Case cases[] = {
        {"on battery, the program runs", 0, false, true, true},
        {"power source unknown, the program runs", 255, false, true, true},
        {"on mains, the program runs", 1, false, true, false},
        {"on battery, no program", 0, false, false, false},
        {"on mains, no program", 1, false, false, false},
        {"the power status does not read, the program runs", 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simnb::SetDword(L"Power", L"ACLineStatus", c.acLine);
        simnb::SetDword(L"Power", L"Fails", c.statusFails ? 1 : 0);
        powersim::StoreAccess().SetActive(ovelcmd::kPowerSaverScheme);
        simnb::DeleteValue(powersim::kComponent, L"Calls");
        testsupport::Process program;
        if (c.programRuns) ASSERT_TRUE(program.Start(L"WiDiApp.exe", {}));
        Player player(L"vlc.exe", {L"atiumdva.dll"});
        ASSERT_TRUE(player.Ready());

        effector_.DetectVideoPlayback(player.Pid());
        ASSERT_TRUE(effector_.MovieModeActive());
        EXPECT_EQ(Property("PREV_POWERMODE"), c.switched ? 1 : -1);  // 1: Power saver's place in the table
        EXPECT_EQ(ActiveScheme(), c.switched ? high : saver);
        effector_.RestoreIfLastPlayer(player.Pid());
        EXPECT_FALSE(effector_.MovieModeActive());
        EXPECT_EQ(ActiveScheme(), saver);
        const Lines calls = simnb::GetLines(powersim::kComponent, L"Calls");
        if (c.switched) {
            EXPECT_EQ(calls, (Lines{L"PowerSetActiveScheme " + high, L"PowerSetActiveScheme " + saver}));
        } else {
            EXPECT_EQ(calls, Lines{});
        }
        player.End();
    }
}

TEST_F(MovieColourTest, ColourModesMapAndPulse) {
    struct Case {
        int mode;
        const wchar_t* pulse;
    };
    for (const Case& c : {Case{21, L"APPLIED 1"}, Case{22, L"APPLIED 2"}, Case{20, L"RESTORED 0"}, Case{3, L"RESTORED 3"},
                          Case{13, L"RESTORED 13"}}) {
        pulses_.seen.clear();
        effector_.ApplyColorMode(c.mode);
        EXPECT_EQ(pulses_.seen, Lines{c.pulse});
    }
    // A desktop is never set, but observers hear the same.
    SetDesktop(true);
    ClearCalls();
    pulses_.seen.clear();
    effector_.ApplyColorMode(1);
    EXPECT_EQ(pulses_.seen, Lines{L"APPLIED 1"});
    EXPECT_EQ(Calls(), Lines{});
}

class QueueReports : public Observer {
public:
    void Update(Subject* subject) override {
        ids.push_back(subject->GetValue("PLAYER_PROCESSID"));
        names.push_back(subject->GetStringW("PLAYER_PROCESSNAME"));
    }
    std::vector<int> ids;
    Lines names;
};

TEST_F(MovieColourTest, AQueueReportsEachRunOfABurstOnce) {
    Player player(L"vlc.exe", {});
    ASSERT_TRUE(player.Ready());
    OnMoviePlayerWinCreate queue(::GetCurrentProcessId());
    QueueReports reports;
    queue.Attach(&reports);
    for (int i = 0; i < 10; ++i) queue.AddWindow(player.Pid());
    queue.AddWindow(::GetCurrentProcessId());  // its own windows are skipped
    queue.AddWindow(0);
    queue.AddWindow(player.Pid());
    Pump(PlayerWindowQueue::kBurstMs / 2);  // the time is the check: a burst is reported only once it is over
    EXPECT_TRUE(reports.ids.empty());  // the burst is still going
    // The whole burst is reported at one tick.
    testsupport::PumpUntil([&] { return !reports.ids.empty(); }, PlayerWindowQueue::kBurstMs + 30000);
    EXPECT_EQ(reports.ids, (std::vector<int>{static_cast<int>(player.Pid()), static_cast<int>(player.Pid())}));
    EXPECT_EQ(reports.names, (Lines{L"vlc.exe", L"vlc.exe"}));
    player.End();
}

Lines& RelayTexts() {
    static Lines texts;
    return texts;
}

void OnReport(OVELCMD_HANDLE handle) {
    wchar_t name[128] = {};
    OVELCMD_GetCommandName(handle, name, 128);
    if (std::wstring(name) != L"MovieColorEnhancer::CmdEffectorObserver") return;
    wchar_t text[128] = {};
    OVELCMD_GetEventString(handle, 2, text, 128);
    RelayTexts().push_back(std::to_wstring(OVELCMD_IsXmlNotifyEnabled(handle)) + L" " +
                           std::to_wstring(OVELCMD_GetEventValue(handle, 1)) + L" " + text);
}

// The hidden window in this process: the hook library stand-in reports a
// player's window, and the player's end brings the stored mode back; the
// relay reports both changes to the engine's observers.
TEST_F(MovieColourTest, TheWindowFollowsAPlayerReportedByTheHook) {
    ovelcmd::BuildCommandCatalogue();
    RelayTexts().clear();
    OVELCMD_AttachCmdObserver(&OnReport);
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 3);
    simnb::DeleteValue(L"WindowHook", L"Calls");
    MovieColorEnhancer::CmdStart start;
    start.Run();
    HWND window = ::FindWindowW(nullptr, kMovieColorEnhancerTitle);
    ASSERT_NE(window, nullptr);
    const Lines calls = simnb::GetLines(L"WindowHook", L"Calls");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind(L"InitHooksDll ", 0), 0u);

    Player player(L"vlc.exe", {L"atiumdva.dll"});
    ASSERT_TRUE(player.Ready());
    wchar_t handle[32];
    std::swprintf(handle, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(player.Window())));
    simnb::AppendLine(L"WindowHook", L"Notices", std::wstring(L"created ") + handle);
    testsupport::PumpUntil([this] { return effector_.MovieModeActive(); }, 60000);
    EXPECT_TRUE(effector_.IsApplied(player.Pid()));
    EXPECT_EQ(StoredMode(), 1u);

    simnb::AppendLine(L"WindowHook", L"Notices", std::wstring(L"destroyed ") + handle);
    // The time is the check: the window's end is reported after its burst, and
    // the restore watch it starts looks 300 ms later; with the player still
    // running, neither ends movie mode.
    Pump(PlayerWindowQueue::kBurstMs + 300);
    EXPECT_TRUE(effector_.MovieModeActive());
    player.End();
    testsupport::PumpUntil([this] { return !effector_.MovieModeActive(); }, 60000);
    EXPECT_FALSE(effector_.MovieModeActive());
    EXPECT_EQ(StoredMode(), 3u);

    OVELCMD_DetachCmdObserver(&OnReport);
    // The window's own attach command ends first, without XML notification.
    EXPECT_EQ(RelayTexts(), (Lines{L"0 0 ", L"1 1 Show Icon (Movie Color On)", L"1 0 Show Icon (Movie Color Off)"}));

    MovieColorEnhancer::CmdStop stop;
    stop.Run();
    EXPECT_EQ(::FindWindowW(nullptr, kMovieColorEnhancerTitle), nullptr);
    MovieColorEnhancer::CmdIsRunning running;
    running.Run();
    EXPECT_EQ(Result(running), 0);
}

// The window's messages, sent in this process: the monitor coming on saves
// the stored mode, a session change re-applies it through the effector
// (saved mode + 20), and nothing reaches the effector while the switch is off.
TEST_F(MovieColourTest, SessionChangesReapplyTheModeSavedAtTheMonitorsPowerOn) {
    ovelcmd::BuildCommandCatalogue();
    MovieColorEnhancer::CmdStart start;
    start.Run();
    HWND window = ::FindWindowW(nullptr, kMovieColorEnhancerTitle);
    ASSERT_NE(window, nullptr);
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 1);
    // {02731015-4510-4526-99E6-E5A17EBD1AEA}: the monitor's power state.
    POWERBROADCAST_SETTING setting = {{0x02731015, 0x4510, 0x4526, {0x99, 0xe6, 0xe5, 0xa1, 0x7e, 0xbd, 0x1a, 0xea}},
                                      sizeof(DWORD), {1}};
    EXPECT_EQ(::SendMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&setting)),
              TRUE);
    EXPECT_EQ(::SendMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0), 0);
    SetUserDword(kSettingsHubKey, L"Display_ColorMode", 0);

    pulses_.seen.clear();
    ::SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_EQ(pulses_.seen, Lines{L"APPLIED 1"});  // 21 is mode 1
    EXPECT_EQ(StoredMode(), 1u);
    ::SendMessageW(window, WM_WTSSESSION_CHANGE, 3, 0);  // a remote connect: nothing
    SetColorEngineOnCached(false);
    ::SendMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOGON, 0);
    EXPECT_EQ(pulses_.seen, Lines{L"APPLIED 1"});

    // The window's end puts the effector back to STANDARD.
    MovieColorEnhancer::CmdStop stop;
    stop.Run();
    EXPECT_EQ(pulses_.seen, (Lines{L"APPLIED 1", L"RESTORED 0"}));
}

// The OBSERVER parameter comes from any client as a number: anything but the
// engine's own window object is taken as the placeholder and never called.
TEST_F(MovieColourTest, AnObserverNumberFromAClientIsNeverCalled) {
    ovelcmd::BuildCommandCatalogue();
    for (int attach : {1, 2}) {
        MovieColorEnhancer::CmdEffectorObserver observer;
        observer.SetParam(0, attach);
        observer.SetParam(1, reinterpret_cast<void*>(static_cast<std::intptr_t>(0x12345678)));
        observer.Run();
    }
    Player player(L"vlc.exe", {L"atiumdva.dll"});
    ASSERT_TRUE(player.Ready());
    effector_.DetectVideoPlayback(player.Pid());  // the relay forwards the pulse: nothing crashes
    EXPECT_TRUE(effector_.MovieModeActive());
    effector_.RestoreIfLastPlayer(player.Pid());
    EXPECT_EQ(pulses_.seen, (Lines{L"MOVIE_COLOR_ON 0", L"APPLIED 1", L"MOVIE_COLOR_OFF 1", L"RESTORED 0"}));
    MovieColorEnhancer::CmdEffectorObserver detach;
    detach.SetParam(0, 0);
    detach.SetParam(1, reinterpret_cast<void*>(static_cast<std::intptr_t>(0x12345678)));
    detach.Run();
    player.End();
}

TEST_F(MovieColourTest, ApplyAndRestoreCommandsSkipWhatIsNotTheirs) {
    MovieColorEnhancer::CmdApplyEffect none;
    none.SetParam(0, 0);
    none.Run();
    EXPECT_FALSE(effector_.MovieModeActive());
    MovieColorEnhancer::CmdRestoreEffect restore;
    restore.SetParam(0, static_cast<int>(::GetCurrentProcessId()));  // not colour-applied
    EXPECT_TRUE(restore.IsRunning());
    restore.Run();
    EXPECT_FALSE(restore.IsRunning());
    EXPECT_FALSE(restore.IsTimerOn());
}

// The hook library goes with the engine: FinishHook only when the window
// started the hook, also after the window is gone.
TEST_F(MovieColourTest, TheHookIsFinishedOnlyWhenItWasStarted) {
    HookLibraryState& hook = TheHookLibrary();
    ASSERT_NE(hook.library, nullptr);
    ASSERT_EQ(hook.users, 1);
    // A fresh load, as after the engine's load, whatever earlier tests started.
    UnloadHooksDll();
    LoadHooksDll();
    EXPECT_EQ(hook.hookStarted, 0);
    simnb::DeleteValue(L"WindowHook", L"Calls");
    UnloadHooksDll();  // the engine's unload, no window ever made
    EXPECT_EQ(hook.library, nullptr);
    LoadHooksDll();
    ASSERT_NE(hook.library, nullptr);
    EXPECT_EQ(simnb::GetLines(L"WindowHook", L"Calls"), Lines{});

    ovelcmd::BuildCommandCatalogue();
    MovieColorEnhancer::CmdStart start;
    start.Run();
    MovieColorEnhancer::CmdStop stop;
    stop.Run();
    EXPECT_EQ(hook.hookStarted, 1);
    UnloadHooksDll();
    LoadHooksDll();
    const Lines calls = simnb::GetLines(L"WindowHook", L"Calls");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], L"FinishHook");
}

}  // namespace
