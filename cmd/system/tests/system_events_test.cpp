// The system event commands in this process on the simulated notebook, in the
// Windows 7 and the Windows 8 prefix: the display-manager BIOS calls, the
// resume steps by PC type driven through the timer window, hibernation on a
// nearly empty battery and log-off through the session-end seam.
#include "power_fixture.h"

#include <ovelcmd/display/audio_control.h>
#include <ovelcmd/display/colour.h>
#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/network/touch.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/hotkey_toggles.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/system_events.h>

#include <ovelbase/Command.h>

#include <audio_store.h>
#include <simnb/state.h>
#include <testsupport/registry.h>

#include <gmock/gmock.h>

#include <climits>
#include <optional>
#include <cwchar>
#include <string>
#include <vector>

namespace ecotest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both recorders below append here in call order. It has namespace scope because they are plain
// Win32 callbacks with no context argument to carry a log. SetUp empties it for each test, and the
// table tests empty it again for each row, since an entry left from a hibernating row would fail
// the IsEmpty check of the next.
std::vector<std::wstring> g_session_end_calls;

// Reports success without ending the session, so the test process lives on. Both arguments are
// logged in decimal.
BOOL WINAPI RecordExitWindows(UINT flags, DWORD reason) {
    g_session_end_calls.push_back(L"ExitWindowsEx " + std::to_wstring(flags) + L" " + std::to_wstring(reason));
    return TRUE;
}

BOOL WINAPI RecordSetSystemPowerState(BOOL suspend, BOOL force) {
    g_session_end_calls.push_back(L"SetSystemPowerState " + std::to_wstring(suspend) + L" " + std::to_wstring(force));
    return TRUE;
}

// SetUp does not clear this log; the one test that installs the recorder clears it first.
std::vector<int> g_turbo_modes;
void __cdecl RecordTurboMode(int mode) { g_turbo_modes.push_back(mode); }

constexpr wchar_t kPdlcoreKey[] = L"Software\\Korvane\\pdlcore";
// The entry for suspend FALSE and force TRUE. In the Win32 call a FALSE first argument asks for
// hibernation rather than sleep.
constexpr wchar_t kHibernate[] = L"SetSystemPowerState 0 1";

// Only code 9 takes the Windows 8 expectations; any other code is held to the Windows 7 ones.
bool IsWindows8() { return ovelcmd::OsVersionCode() == 9; }

class SystemEventTest : public PowerTest {
protected:
    // The base fixture comes first, and the BIOS log is cleared last so that calls made while
    // setting up do not count in a test's exact lists. The recorders are in place before a test
    // can push a command that hibernates or logs off.
    void SetUp() override {
        PowerTest::SetUp();
        g_session_end_calls.clear();
        ovelcmd::SetSessionEndCalls({RecordExitWindows, RecordSetSystemPowerState});
        ovelcmd::InitFastStart();
        // Written after InitFastStart, so each test starts from 0 whatever the initialisation left
        // there.
        ovelcmd::FastStartStatus() = 0;
        ovelcmd::display::LoadDisplayBiosInterface(ovelcmd::display::TheDisplayBiosAccess());
        // Forced on after the load, whatever the load found, because the 09 calls are expected
        // only while this is nonzero.
        ovelcmd::display::TheDisplayBiosAccess().displayManager = 1;
        // Mains is the starting state, so a test that never calls SetBattery does not meet the
        // low-battery condition.
        SetOnAc(true);
        ClearBiosCalls();
    }
    // Undoes this class's own state before the base fixture takes down what lies beneath it. The
    // webcam value is deleted here rather than in the test that writes it, so a failed assertion
    // there cannot leave it for later tests.
    void TearDown() override {
        ovelcmd::display::ReleaseAudioControl(ovelcmd::display::TheSoundControlState());
        simnb::Clear(audiosim::kComponent);
        ovelcmd::SetSessionEndCalls({});
        ovelcmd::ReleaseFastStart();
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kPdlcoreKey, L"WebcamMicStatus");
        PowerTest::TearDown();
    }

    // Leaves mains as well as setting the charge, because on mains the resume does not hibernate
    // however low the battery is. 255 is the value Windows reports for an unknown charge.
    static void SetBattery(int percent) {
        SetOnAc(false);
        simnb::SetDword(L"Power", L"BatteryLifePercent", static_cast<DWORD>(percent));
    }

    // Pushes a resume and ticks it until it ends (at most `limit` ticks);
    // the number of ticks it took.
    static int ResumeToTheEnd(int limit = 10) {
        OVELCMD_HANDLE resume = Push(L"CmdSystemEventHander::CmdOnResume");
        // A plain pointer that owns nothing: the command has to stay alive in the engine until the
        // last IsRunning() below.
        Command* command = ovelcmd::LookupCommand(resume).get();
        int ticks = 0;
        // Tested before the first tick, so a resume that finishes inside the push returns 0, as a
        // Windows 8 desktop does. The limit keeps a resume that never ends from hanging the run.
        while (command->IsRunning() && ticks < limit) {
            Tick(TimerOf(resume));
            ++ticks;
        }
        // Looks at the command and not at the count, so a resume that ends exactly on the last
        // allowed tick still passes.
        EXPECT_FALSE(command->IsRunning()) << "the resume still runs after " << limit << " ticks";
        return ticks;
    }
};

TEST_F(SystemEventTest, DisplayManagerPairsPerEvent) {
    // The order within a pair matters, since whole vectors are compared. The leaving values are
    // the returning ones with 0x80 added: 03 becomes 83 and 02 becomes 82.
    const std::vector<std::wstring> leave = {L"09: 83", L"09: 82"};
    const std::vector<std::wstring> back = {L"09: 03", L"09: 02"};
    const std::vector<std::wstring> none;
    struct Case {
        const wchar_t* command;
        // The list only refers to its array. That array lives as long as `rows` because the rows
        // are initialised directly with braces; copying a Case out of that scope would leave the
        // list dangling.
        std::initializer_list<int> params;
        std::vector<std::wstring> windows7;
    } rows[] = {
        {L"CmdSystemEventHander::CmdOnSuspend", {}, leave},
        {L"CmdSystemEventHander::CmdOnQueryEndSession", {}, leave},
        {L"CmdSystemEventHander::CmdOnSessionChange", {1}, back},
        {L"CmdSystemEventHander::CmdOnSessionChange", {7}, back},
        {L"CmdSystemEventHander::CmdOnSessionChange", {0}, leave},
        {L"CmdSystemEventHander::CmdOnLogOff", {}, none},
        {L"CmdSystemEventHander::CmdOnPowerChange", {1}, none},
    };
    for (const Case& c : rows) {
        ClearBiosCalls();
        Push(c.command, c.params);
        // The last column holds for Windows 7 only. In the Windows 8 prefix each of these events
        // must send no 09 call at all.
        EXPECT_EQ(BiosCalls(0x09), IsWindows8() ? none : c.windows7) << ::testing::PrintToString(std::wstring(c.command));
    }

    // A BIOS that runs the display manager itself gets no event calls.
    ovelcmd::display::TheDisplayBiosAccess().displayManager = 0;
    ClearBiosCalls();
    Push(L"CmdSystemEventHander::CmdOnSuspend");
    Push(L"CmdSystemEventHander::CmdOnSessionChange", {1});
    EXPECT_THAT(BiosCalls(0x09), IsEmpty());
}

TEST_F(SystemEventTest, QueryEndSessionSwitchesTheTurboModeOnlyOnWindows7) {
    ovelcmd::TurboModeLibrary& turbo = ovelcmd::TheTurboModeLibrary();
    // A copy of the whole structure; `turbo` is a reference to the shared library object, so the
    // assignment further down puts every field back.
    const ovelcmd::TurboModeLibrary saved = turbo;
    g_turbo_modes.clear();
    turbo.DllSwitchToMode = RecordTurboMode;
    // The function pointer is already set here, so an empty log shows that availability alone
    // holds the call back.
    turbo.availability = 0;
    Push(L"CmdSystemEventHander::CmdOnQueryEndSession");
    EXPECT_THAT(g_turbo_modes, IsEmpty()) << "the library did not initialise";
    turbo.availability = 1;
    Push(L"CmdSystemEventHander::CmdOnQueryEndSession");
    // Restored before the last checks. The expectation above is not fatal, so this line is reached
    // even when that one fails.
    turbo = saved;
    if (IsWindows8()) {
        EXPECT_THAT(g_turbo_modes, IsEmpty());
    } else {
        // Exactly one entry: the first push added nothing, and the second asked for mode 1 once.
        EXPECT_THAT(g_turbo_modes, ElementsAre(1));
    }
}

TEST_F(SystemEventTest, NotebookResumeOnWindows7) {
    if (IsWindows8()) GTEST_SKIP() << "Windows 7 sequence";
    // Has to be stored before the push, because the Windows 7 resume makes its BIOS calls inside
    // the push: the full list is compared before any tick.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kPdlcoreKey, L"WebcamMicStatus", 10);
    OVELCMD_HANDLE resume = Push(L"CmdSystemEventHander::CmdOnResume");
    // The keyboard-backlight probe; the mute LED off (the output cannot be
    // read here: not muted); the return pair; webcam on and microphone off
    // with the radios unchanged.
    EXPECT_THAT(simnb::GetLines(L"Bios", L"Calls"),
                ElementsAre(L"78: 5A C3", L"79: 5A C3", L"79: 81", L"09: 03", L"09: 02", L"6A: 5A C3", L"6A: 02 02 02 01"));
    Command* command = ovelcmd::LookupCommand(resume).get();
    EXPECT_TRUE(command->IsRunning());
    // With its calls made, the command stays alive on its timer and the next tick ends it. That is
    // the single tick the Windows 7 tables expect from ResumeToTheEnd.
    EXPECT_TRUE(TimerOf(resume).IsTimerOn());
    Tick(TimerOf(resume));
    EXPECT_FALSE(command->IsRunning());
    EXPECT_FALSE(TimerOf(resume).IsTimerOn());
}

TEST_F(SystemEventTest, Windows7HibernatesAtSevenPercentWhenBothFlagsAreSet) {
    if (IsWindows8()) GTEST_SKIP() << "Windows 7 sequence";
    struct Case {
        const char* name;
        Pc pc;
        // Windows 7 needs both 0x10 and 0x02, which together make 0x12. The rows with only one of
        // them do not hibernate, and 0x13 shows that a further bit does no harm.
        DWORD flags;
        // The limit is inclusive: 7 hibernates and 8 does not. 255 must not be taken for a low
        // charge. The -1 is only a marker for this table and is never passed to SetBattery.
        int percent;  // -1 on mains
        bool hibernates;
    } rows[] = {
        {"7 % with 0x12", Pc::Notebook, 0x12, 7, true},
        {"slate, 0 % with 0x13", Pc::Slate, 0x13, 0, true},
        {"8 %", Pc::Notebook, 0x12, 8, false},
        {"unknown charge", Pc::Notebook, 0x12, 255, false},
        {"mains", Pc::Notebook, 0x12, -1, false},
        {"fast start not requested", Pc::Notebook, 0x02, 7, false},
        {"no low-battery request", Pc::Notebook, 0x10, 7, false},
        {"all-in-one", Pc::AllInOne, 0x12, 7, false},
    };
    for (const Case& c : rows) {
        SetPc(c.pc);
        SetBios(L"FastStartFlags", c.flags);
        // Both branches set the power source, because the simulated state carries over from row to
        // row: SetBattery has to take the machine off mains again after the mains row.
        if (c.percent < 0) SetOnAc(true);
        else SetBattery(c.percent);
        g_session_end_calls.clear();
        // One tick in every row, whether or not the machine hibernates.
        EXPECT_EQ(ResumeToTheEnd(), 1) << c.name;
        if (c.hibernates) {
            EXPECT_THAT(g_session_end_calls, ElementsAre(kHibernate)) << c.name;
        } else {
            EXPECT_THAT(g_session_end_calls, IsEmpty()) << c.name;
        }
    }
}

TEST_F(SystemEventTest, NotebookResumeOnWindows8RunsItsStepsEveryHalfSecond) {
    if (!IsWindows8()) GTEST_SKIP() << "Windows 8 sequence";
    SetPc(Pc::Notebook);
    OVELCMD_HANDLE resume = Push(L"CmdSystemEventHander::CmdOnResume");
    // Unlike on Windows 7, the push only starts the timer sequence; all BIOS calls wait for the
    // ticks.
    EXPECT_THAT(simnb::GetLines(L"Bios", L"Calls"), IsEmpty()) << "nothing before the first tick";
    Command* command = ovelcmd::LookupCommand(resume).get();
    auto* handler = dynamic_cast<CmdSystemEventHander::CmdOnResume*>(command);
    // Fatal, because Step() is called through this pointer below.
    ASSERT_NE(handler, nullptr);
    // Indexed by the step a tick runs. -1 marks a step for which no BIOS function is checked, only
    // that the step counter moves on.
    const std::vector<int> functions = {0x86, 0x79, -1, 0x78, -1};
    for (std::size_t step = 0; step < functions.size(); ++step) {
        ClearBiosCalls();
        Tick(TimerOf(resume));
        // The counter already names the next step after a tick: the first tick runs step 0 and
        // leaves 1.
        EXPECT_EQ(handler->Step(), static_cast<int>(step) + 1);
        if (functions[step] > 0) {
            wchar_t prefix[8];
            // Builds the start of a log line, such as "86:" for step 0. Contains lets the same
            // step make other calls too.
            std::swprintf(prefix, 8, L"%02X:", functions[step]);
            EXPECT_THAT(simnb::GetLines(L"Bios", L"Calls"), testing::Contains(testing::StartsWith(prefix))) << "step " << step;
        }
    }
    EXPECT_THAT(BiosCalls(0x79), IsEmpty()) << "the mute LED only at step 1";
    Tick(TimerOf(resume));  // step 5
    EXPECT_TRUE(command->IsRunning());
    // The loop took five ticks for steps 0 to 4, the sixth ran step 5, and this seventh ends the
    // command. The Windows 8 hibernation table counts the same 7 ticks for a notebook.
    Tick(TimerOf(resume));
    EXPECT_FALSE(command->IsRunning());
    EXPECT_FALSE(TimerOf(resume).IsTimerOn());
    EXPECT_THAT(BiosCalls(0x09), IsEmpty());
}

// The mute LED follows the default playback endpoint; a read that fails
// counts as not muted.
TEST_F(SystemEventTest, ResumeSendsTheDefaultEndpointsMuteStateToTheLed) {
    constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{speakers}";
    constexpr wchar_t kHeadset[] = L"{0.0.0.00000000}.{headset}";
    struct Case {
        const char* name;
        bool speakersMuted;
        bool headsetMuted;
        bool readFails;
        // The expected call: a trailing 01 means muted, and no trailing byte means not muted. In
        // the last row both endpoints are muted, so only the failed read can explain the unmuted
        // form.
        const wchar_t* led;
    } rows[] = {
        {"default muted", true, false, false, L"79: 81 01"},
        {"default not muted, another one muted", false, true, false, L"79: 81"},
        {"mute read fails", true, true, true, L"79: 81"},
    };
    SetPc(Pc::Notebook);
    for (const Case& c : rows) {
        // Clears the endpoints and any failure set by an earlier row before this row's own are
        // stored.
        simnb::Clear(audiosim::kComponent);
        audiosim::SetEndpoints({kSpeakers, kHeadset});
        audiosim::SetDefaultEndpoint(kSpeakers);
        audiosim::SetMuted(kSpeakers, c.speakersMuted);
        audiosim::SetMuted(kHeadset, c.headsetMuted);
        if (c.readFails) audiosim::SetFailing({audiosim::kFailGetMute});
        ClearBiosCalls();
        OVELCMD_HANDLE resume = Push(L"CmdSystemEventHander::CmdOnResume");
        if (IsWindows8()) {
            // On Windows 8 the LED belongs to step 1, so two ticks (steps 0 and 1) are needed. On
            // Windows 7 it was already sent during the push.
            for (int step = 0; step < 2; ++step) Tick(TimerOf(resume));
        }
        std::vector<std::wstring> led;
        // Function 79 also gets a "79: 5A C3" call ahead of the LED call, as the Windows 7
        // sequence shows; without this filter the one-element match would fail.
        for (const std::wstring& call : BiosCalls(0x79))
            if (call.rfind(L"79: 81", 0) == 0) led.push_back(call);
        EXPECT_THAT(led, ElementsAre(c.led)) << c.name;
        ResumeToTheEnd();
        // Done for each row as in TearDown, so the next row does not start with a control opened
        // on this row's endpoints.
        ovelcmd::display::ReleaseAudioControl(ovelcmd::display::TheSoundControlState());
    }
}

// A Windows 8 notebook or slate puts the stored touchpad state back when
// the switch program answers (type 0); the BIOS type and no touchpad are
// left alone, and other PC types never ask.
TEST_F(SystemEventTest, Windows8ResumeReappliesTheTouchpadOnlyForTypeZero) {
    if (!IsWindows8()) GTEST_SKIP() << "Windows 8 sequence";
    // These three are static because the lambdas below capture nothing and can reach only
    // variables with static storage.
    static int type = 0;
    static int status = 0;
    static std::vector<std::wstring> calls;
    // A static keeps its contents when the test is repeated in the same process.
    calls.clear();
    ovelcmd::SetTouchpadCalls({[]() noexcept {
                                   calls.push_back(L"type");
                                   return type;
                               },
                               []() noexcept {
                                   calls.push_back(L"status");
                                   return status;
                               },
                               []() noexcept { calls.push_back(L"on"); },
                               []() noexcept { calls.push_back(L"off"); }});
    struct Case {
        const char* name;
        Pc pc;
        int type;
        int status;
        // The exact calls in order. Type 0 leads on to the status, where 1 switches on and
        // anything else, such as 2, switches off. Types 1 and 2 stop after the type call, and an
        // all-in-one or desktop makes none.
        std::vector<std::wstring> calls;
    } rows[] = {
        {"notebook, type 0, on", Pc::Notebook, 0, 1, {L"type", L"status", L"on"}},
        {"slate, type 0, off", Pc::Slate, 0, 0, {L"type", L"status", L"off"}},
        {"type 0, unknown status", Pc::Notebook, 0, 2, {L"type", L"status", L"off"}},
        {"BIOS type", Pc::Notebook, 1, 1, {L"type"}},
        {"no touchpad", Pc::Slate, 2, 1, {L"type"}},
        {"all-in-one", Pc::AllInOne, 0, 1, {}},
        {"desktop", Pc::Desktop, 0, 1, {}},
    };
    for (const Case& c : rows) {
        SetPc(c.pc);
        type = c.type;
        status = c.status;
        calls.clear();
        ResumeToTheEnd();
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    // With an empty set of calls the resume must still run to its end and behave as if there were
    // no touchpad.
    ovelcmd::SetTouchpadCalls({});
    calls.clear();
    SetPc(Pc::Notebook);
    ResumeToTheEnd();
    EXPECT_THAT(calls, IsEmpty()) << "nothing registered: no touchpad";
    // Registers the library's own functions again, since TearDown does not do so and later tests
    // would otherwise run with the empty set.
    ovelcmd::SetTouchpadCalls(
        {&ovelcmd::GetTouchpadType, &ovelcmd::GetTouchpadStatus, &ovelcmd::EnableTouchpad, &ovelcmd::DisableTouchpad});
}

TEST_F(SystemEventTest, Windows8HibernatesAtStepFiveOnTheLowBatteryFlagAlone) {
    if (!IsWindows8()) GTEST_SKIP() << "Windows 8 sequence";
    struct Case {
        const char* name;
        Pc pc;
        // Here 0x02 is enough, where Windows 7 also wants 0x10; 0x10 on its own does nothing.
        DWORD flags;
        int percent;
        // A notebook takes 7 ticks, for steps 0 to 5 and the end. An all-in-one goes straight to
        // step 5 and needs 2.
        int ticks;
        bool hibernates;
    } rows[] = {
        {"notebook 7 % with 0x02", Pc::Notebook, 0x02, 7, 7, true},
        {"notebook 8 %", Pc::Notebook, 0x02, 8, 7, false},
        {"notebook without the flag", Pc::Notebook, 0x10, 7, 7, false},
        {"all-in-one: step 5 and the end", Pc::AllInOne, 0x02, 7, 2, false},
    };
    for (const Case& c : rows) {
        SetPc(c.pc);
        SetBios(L"FastStartFlags", c.flags);
        SetBattery(c.percent);
        g_session_end_calls.clear();
        // Needed for the all-in-one check below, which would otherwise see the mute LED calls of
        // the notebook rows.
        ClearBiosCalls();
        EXPECT_EQ(ResumeToTheEnd(), c.ticks) << c.name;
        if (c.hibernates) {
            EXPECT_THAT(g_session_end_calls, ElementsAre(kHibernate)) << c.name;
        } else {
            EXPECT_THAT(g_session_end_calls, IsEmpty()) << c.name;
        }
        if (c.pc == Pc::AllInOne) {
            EXPECT_THAT(BiosCalls(0x79), IsEmpty()) << "no mute LED on an all-in-one";
        }
    }
}

TEST_F(SystemEventTest, DesktopResumeReappliesEcoModeButNotWhenUnsupported) {
    SetPc(Pc::Desktop);
    simnb::SetDword(L"EcoLibrary", L"Status", 1);
    simnb::DeleteValue(L"EcoLibrary", L"Calls");
    const int ticks = ResumeToTheEnd();
    // A Windows 8 desktop finishes inside the push and takes no tick; on Windows 7 the one closing
    // tick remains.
    EXPECT_EQ(ticks, IsWindows8() ? 0 : 1);
    EXPECT_THAT(simnb::GetLines(L"EcoLibrary", L"Calls"), testing::Contains(L"SetEcoMode"));
    EXPECT_THAT(BiosCalls(0x74), ElementsAre(L"74: 81"));

    // Not supported (state 2): neither eco mode nor the normal mode.
    simnb::SetDword(L"EcoLibrary", L"Status", 0);
    simnb::DeleteValue(L"EcoLibrary", L"Calls");
    // Both logs are emptied between the halves, or the SetEcoMode and 74 entries of the first half
    // would fail the checks for their absence.
    ClearBiosCalls();
    ResumeToTheEnd();
    EXPECT_THAT(simnb::GetLines(L"EcoLibrary", L"Calls"), testing::Not(testing::Contains(L"SetEcoMode")));
    EXPECT_THAT(simnb::GetLines(L"EcoLibrary", L"Calls"), testing::Not(testing::Contains(L"SetNormalMode")));
    EXPECT_THAT(BiosCalls(0x74), IsEmpty());
}

TEST_F(SystemEventTest, PowerChangeTakesAnyValueAsMonitorData) {
    int local = 0;
    // The last value is a stack address cut down to int, standing for arbitrary pointer-like data.
    // The command must accept it without reading through it.
    for (int value : {0, 1, -1, INT_MAX, INT_MIN, 0x1000, static_cast<int>(reinterpret_cast<INT_PTR>(&local))}) {
        Push(L"CmdSystemEventHander::CmdOnPowerChange", {value});
    }
    // A command whose parameter was never set; the push must still return 0.
    OVELCMD_HANDLE unset = OVELCMD_GetCommand(L"CmdSystemEventHander::CmdOnPowerChange");
    EXPECT_EQ(OVELCMD_PushCommand(unset, 1), 0);
    // Nothing clears the log after SetUp, so this covers all eight pushes, the seven values and
    // the unset one.
    EXPECT_THAT(simnb::GetLines(L"Bios", L"Calls"), IsEmpty());
}

// The monitor coming on re-applies the stored colour mode (10 read as 0)
// through the colour library stand-in, unless its Intel path is ready.
TEST_F(SystemEventTest, MonitorOnReappliesTheStoredColourModeUnlessIntelIsReady) {
    constexpr wchar_t kHubKey[] = L"Software\\Korvane\\settingshub";
    const std::vector<std::wstring> inits = {L"DllInitIntelLibrary", L"DllInitNVidiaLibrary"};
    // Puts the two initialisation calls in front of a row's own calls. They recur in each
    // monitor-on row because the library object is reset before every push.
    auto withInits = [&](std::vector<std::wstring> tail) {
        std::vector<std::wstring> calls = inits;
        calls.insert(calls.end(), tail.begin(), tail.end());
        return calls;
    };
    const struct {
        int monitor;
        // An empty optional means the registry value is absent, which ends in mode 0 just as a
        // stored 10 does.
        std::optional<DWORD> stored;
        DWORD intelReady;
        DWORD nvidiaReady;
        // With neither vendor ready, a stored 3 gives gamma 4 first and then 3. With nVidia ready
        // there is one call with the stored mode and no gamma call. With Intel ready nothing
        // follows the initialisation, and with the monitor off the library is not even
        // initialised.
        std::vector<std::wstring> calls;
    } cases[] = {
        {1, 3u, 0, 0, withInits({L"DllSetPredefinedGamma 4", L"DllSetPredefinedGamma 3"})},
        {1, 10u, 0, 0, withInits({L"DllSetPredefinedGamma 4", L"DllSetPredefinedGamma 0"})},
        {1, std::nullopt, 0, 0, withInits({L"DllSetPredefinedGamma 4", L"DllSetPredefinedGamma 0"})},
        {1, 2u, 0, 1, withInits({L"DllSetNVidiaColorMode 2"})},
        {1, 2u, 1, 0, inits},
        {0, 3u, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // The 99 is only a label in the failure message for a missing value; it is never stored.
        SCOPED_TRACE(testing::Message() << "monitor " << c.monitor << " stored " << c.stored.value_or(99)
                                        << " Intel " << c.intelReady << " nVidia " << c.nvidiaReady);
        simnb::SetDword(L"Colour", L"IntelReady", c.intelReady);
        simnb::SetDword(L"Colour", L"NVidiaReady", c.nvidiaReady);
        simnb::DeleteValue(L"Colour", L"Calls");
        ovelcmd::display::TheColourLibrary() = {};
        // The value is deleted when the row has none, since the one written by the row before
        // would still be there.
        if (c.stored) {
            const DWORD mode = *c.stored;
            ::RegSetKeyValueW(HKEY_CURRENT_USER, kHubKey, L"Display_ColorMode", REG_DWORD, &mode, sizeof mode);
        } else {
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kHubKey, L"Display_ColorMode");
        }
        Push(L"CmdSystemEventHander::CmdOnPowerChange", {c.monitor});
        EXPECT_EQ(simnb::GetLines(L"Colour", L"Calls"), c.calls);
    }
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kHubKey, L"Display_ColorMode");
}

TEST_F(SystemEventTest, LogOffGoesThroughTheSeam) {
    Push(L"CmdSystemEventHander::SystemLogOff");
    // EWX_LOGOFF is 0, so the entry reads "ExitWindowsEx 0 0".
    EXPECT_THAT(g_session_end_calls, ElementsAre(L"ExitWindowsEx " + std::to_wstring(EWX_LOGOFF) + L" 0"));
}

TEST_F(SystemEventTest, RebootStartsShutdownFromTheSystemFolder) {
    // Old entries have to go first, or the wait below would end at once on the result of an
    // earlier run.
    simnb::DeleteValue(L"Recorder", L"shutdown.exe");
    simnb::DeleteValue(L"Recorder", L"shutdown.exe.Line");
    Push(L"CmdSystemEventHander::SystemReboot");
    std::vector<std::wstring> lines;
    // The program runs as a separate process, so its record arrives some time after the push. The
    // loop looks every 50 ms, up to 1200 times or about a minute, and stops at the first record;
    // on a timeout `lines` stays empty and the next check fails.
    for (int waited = 0; waited < 60000 && lines.empty(); waited += 50) {
        ::Sleep(50);
        lines = simnb::GetLines(L"Recorder", L"shutdown.exe");
    }
    EXPECT_THAT(lines, ElementsAre(L"-r -t 00"));
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    // Fatal, because element 0 is read on the next line.
    ASSERT_EQ(simnb::GetLines(L"Recorder", L"shutdown.exe.Line").size(), 1u);
    const std::wstring line = simnb::GetLines(L"Recorder", L"shutdown.exe.Line")[0];
    // The full path has to appear in the command line, so a shutdown.exe found elsewhere on the
    // search path would not pass.
    EXPECT_NE(line.find(std::wstring(system) + L"\\shutdown.exe"), std::wstring::npos) << ::testing::PrintToString(line);
    // A reboot goes through the launched program alone and leaves the session-end calls untouched.
    EXPECT_THAT(g_session_end_calls, IsEmpty());
}

}  // namespace
}  // namespace ecotest
