/*
 * Drives the keyboard backlight commands through the engine and checks what they leave behind: the
 * simulated BIOS's level, registry values, the model's words and the messages windows received. A
 * test prepares BIOS and registry state, pushes a command by name or ticks the idle watch by hand,
 * then reads the effects back. Three copies of the level are told apart: the BIOS's, the engine's
 * under HKEY_LOCAL_MACHINE, and HwFeat's in the user's hive. State must be in place before the
 * push or tick that is to see it, and windows must exist before the command that notifies them.
 */
#include "silent_keyboard_fixture.h"

#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/silent_mode.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/model_startup.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace bios2test {
namespace {

// Goes to a settings window, with 0x4B as wParam and 1 as lParam, when a level is set with its
// second parameter 1.
constexpr UINT kSuiteEvent = 0x8B1;
// Both messages below go to the outside program's window with 9997 as wParam; lParam carries the
// new level or idle index.
constexpr UINT kLevelMessage = 0x4C9;
constexpr UINT kIdleMessage = 0x4CA;

class KeyboardBacklightTest : public SilentKeyboardTest {
protected:
    // A reference to the engine's own model, so a value a test writes here is what the next
    // command or tick works on.
    static ovelcmd::KeyboardBacklightModel& Model() { return ovelcmd::EngineKeyboardBacklightModel(); }
    // Asks the simulated BIOS rather than the registry, which is how the tests tell a level that
    // was applied from one merely stored.
    static DWORD BiosLevel() { return Bios(L"KeyboardBacklightLevel"); }

    // Pushes the idle watch and returns its timer.
    Timer& StartWatch() {
        OVELCMD_HANDLE watch = Push(L"CmdKeyBoardBacklit::OnIdle");
        EXPECT_EQ(OVELCMD_IsCommandRunning(watch), 1);
        // The handle leads to the command object, which is also a Timer; the run-time cast gets
        // from one side to the other. The checks are EXPECTs because googletest's ASSERT macros
        // cannot be used in a function that returns a value.
        Command* command = ovelcmd::LookupInstance(watch).get();
        EXPECT_NE(command, nullptr);
        Timer* timer = dynamic_cast<Timer*>(command);
        EXPECT_NE(timer, nullptr);
        EXPECT_TRUE(timer->IsTimerOn());
        return *timer;
    }
};

TEST_F(KeyboardBacklightTest, StartUpReadsStatusLevelsAndTheLightSensor) {
    // Defaults of the simulated BIOS: eight levels; no light sensor key.
    EXPECT_EQ(ovelcmd::KeyboardBacklightLevelCount(), 8);
    EXPECT_EQ(ovelcmd::KeyboardBacklitStatus(), 0);  // HwFeat's "KBD_backlit_Auto" is missing
    EXPECT_EQ(ovelcmd::AlsPresent(), 0);
    // Time-outs in milliseconds, indexed by idle level: level 3 gives 180000, three minutes. Entry
    // 0 means the backlight never goes dark.
    EXPECT_THAT(Model().idleTable, ElementsAre(0u, 30000u, 60000u, 180000u, 300000u, 600000u));

    SetBios(L"KeyboardBacklightMaxLevel", 0);  // the BIOS reports no count: 8
    // HwFeat's flag lives in the user's hive; running the start-up step again turns it into status
    // 1.
    testsupport::RegSetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Auto", 1);
    ovelcmd::InitKeyboardBacklight();
    EXPECT_EQ(ovelcmd::KeyboardBacklightLevelCount(), 8);
    EXPECT_EQ(ovelcmd::KeyboardBacklitStatus(), 1);

    SetBios(L"KeyboardBacklightMaxLevel", 3);
    ovelcmd::InitKeyboardBacklight();
    EXPECT_EQ(ovelcmd::KeyboardBacklightLevelCount(), 3);

    // The automatic flag is still 1 in the registry here, so status 2 shows that a missing BIOS
    // function outranks it.
    SetBios(L"Fn78.Supported", 0);
    ovelcmd::InitKeyboardBacklight();
    EXPECT_EQ(ovelcmd::KeyboardBacklightLevelCount(), 0);
    EXPECT_EQ(ovelcmd::KeyboardBacklitStatus(), 2);
}

TEST_F(KeyboardBacklightTest, LightSensorKeyIsSeenAtStartUp) {
    HKEY key = nullptr;
    // A key that exists already would make the result prove nothing, and the clean-up below would
    // delete a key the test did not create.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLightSensorKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        ::RegCloseKey(key);
        GTEST_SKIP() << "the prefix has a light sensor already";
    }
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLightSensorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    // The key is gone again before anything is checked, so both the 1 in AlsPresent and the 1 in
    // result 4 come from what start-up remembered, not from a new look at the registry.
    ovelcmd::InitKeyboardBacklight();
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardLightSensorKey);
    EXPECT_EQ(ovelcmd::AlsPresent(), 1);
    EXPECT_EQ(Result(Push(L"CmdKeyBoardBacklit::GetInformation"), 4), 1);
}

TEST_F(KeyboardBacklightTest, LevelIsStoredAppliedAndAnnounced) {
    TestWindow program(ovelcmd::kKeyboardProgramTitle);
    SetUserKeyboardLevel(5);  // a stale level of HwFeat's, which it applies when switching on
    SetBios(L"KeyboardBacklightLevel", 2);
    // A lambda, so that the registry is read afresh after each push.
    auto userLevel = [] {
        return testsupport::RegGetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level");
    };

    // The parameters are the level and whether to tell the settings window. Level 0 clears the
    // automatic flag and also overwrites the stale 5 in HwFeat's copy.
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {0, 0});
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Auto"), 0u);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 0u);
    EXPECT_EQ(BiosLevel(), 0u);
    EXPECT_EQ(userLevel(), 0u);

    // The level asked for reaches the BIOS: HwFeat's copy is stored first.
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {3, 0});
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Auto"), 1u);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 3u);
    EXPECT_EQ(BiosLevel(), 3u);
    EXPECT_EQ(userLevel(), 3u);
    // HwFeat saves its own automatic flag (save = 1).
    EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Auto"), 1u);

    // One message per push, in order; switching off is announced as well, as level 0.
    EXPECT_THAT(program.Received(),
                ElementsAre(WindowMessage{kLevelMessage, 9997, 0}, WindowMessage{kLevelMessage, 9997, 3}));
    EXPECT_EQ(Result(Push(L"CmdKeyBoardBacklit::GetBrightnessCurrentLevel"), 0), 3);
}

// The engine's user is another account than the engine's (the command
// server runs as the local system): HwFeat's copy of the level goes to that
// user's hive, not to this process's HKEY_CURRENT_USER. The system account's
// hive stands for the user's here.
class KeyboardUserHiveTest : public KeyboardBacklightTest {
protected:
    static constexpr wchar_t kUserHive[] = L"S-1-5-18";
    void SetUp() override {
        KeyboardBacklightTest::SetUp();
        ovel::UniqueRegKey hive;  // a fresh Wine prefix has none until written
        ::RegCreateKeyExW(HKEY_USERS, kUserHive, 0, nullptr, 0, KEY_READ, nullptr, hive.put(), nullptr);
        // Clears what an interrupted run may have left, so that a value found later was written by
        // the test itself.
        testsupport::RegDeleteTree(HKEY_USERS, UserKey());
        // The account name has to match kUserHive: S-1-5-18 is the well-known SID of the local
        // system account.
        ovelcmd::TheUserContext().SetUser(L"SYSTEM");
    }
    void TearDown() override {
        // The link is removed as a link first. Opening a registry link normally leads to its
        // target, so a plain tree delete is not the way to get rid of it.
        testsupport::RegDeleteLink(HKEY_USERS, UserKey());
        testsupport::RegDeleteTree(HKEY_USERS, UserKey());
        KeyboardBacklightTest::TearDown();
    }
    static std::wstring UserKey() { return std::wstring(kUserHive) + L"\\" + ovelcmd::kKeyboardBacklightKey; }
    // Reads this process's own hive, the place a level meant for the engine's user must not reach.
    static std::optional<DWORD> OwnLevel() {
        return testsupport::RegGetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level");
    }
};

TEST_F(KeyboardUserHiveTest, TheLibrarysLevelGoesToTheUsersHive) {
    // Seeds the process's own hive with 5, so a level 3 written to the wrong hive would show.
    SetUserKeyboardLevel(5);
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {3, 0});
    EXPECT_EQ(testsupport::RegGetDword(HKEY_USERS, UserKey(), L"KBD_backlit_Level"), 3u);
    EXPECT_EQ(OwnLevel(), 5u) << "written into this process's own hive";
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 3u);
}

// The user's key is a registry link: HwFeat's copy cannot be stored, so the
// level is neither applied (HwFeat would switch on at a stale one) nor
// stored as the engine's, and nobody is told of a change.
TEST_F(KeyboardUserHiveTest, ALevelWhoseLibraryCopyIsNotStoredIsNotApplied) {
    TestWindow program(ovelcmd::kKeyboardProgramTitle);
    TestWindow settings(L"_Korvane Settings Hub");
    SetUserKeyboardLevel(5);
    SetBios(L"KeyboardBacklightLevel", 2);
    // The process id keeps test runs going on at the same time from sharing the link's target.
    const std::wstring elsewhere = L"Software\\OvelTests\\keyboard-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, elsewhere, L"Kept", 1));
    // A link's target is given as a native registry path, in which \Registry\Machine stands for
    // HKEY_LOCAL_MACHINE.
    ASSERT_TRUE(testsupport::RegCreateLink(HKEY_USERS, UserKey(), L"\\Registry\\Machine\\" + elsewhere));

    // The second parameter is 1 so that the settings window would be told too if the command went
    // through; both windows must stay silent.
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {3, 1});
    EXPECT_EQ(BiosLevel(), 2u);
    EXPECT_FALSE(KeyboardValue(L"KBD_backlit_Level").has_value());
    // Looks at the link's target: the level was not written through the link either.
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, elsewhere, L"KBD_backlit_Level").has_value());
    EXPECT_THAT(program.Received(), IsEmpty());
    EXPECT_THAT(settings.Received(), IsEmpty());

    // Switching off needs no stored level.
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {0, 0});
    EXPECT_EQ(BiosLevel(), 0u);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 0u);
    // TearDown removes the link but knows nothing of its target, so that goes here.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, elsewhere);
}

TEST_F(KeyboardBacklightTest, NotifyGoesToTheWindows7SettingsWindowElseToTheWindows8One) {
    {
        TestWindow windows8(L"Settings");
        // With 0 as the second parameter the level changes but the settings window is not told,
        // even though it is open.
        Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {4, 0});
        EXPECT_THAT(windows8.Received(), IsEmpty());
        Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {4, 1});
        EXPECT_THAT(windows8.Received(), ElementsAre(WindowMessage{kSuiteEvent, 0x4B, 1}));

        TestWindow windows7(L"_Korvane Settings Hub");
        Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {2, 1});
        EXPECT_THAT(windows7.Received(), ElementsAre(WindowMessage{kSuiteEvent, 0x4B, 1}));
        // Received() keeps earlier messages, so a list that still has one entry means the push of
        // level 2 went to the other window alone.
        EXPECT_THAT(windows8.Received(), ElementsAre(WindowMessage{kSuiteEvent, 0x4B, 1}));
    }
    // No settings window: only the level changes.
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {1, 1});
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 1u);
}

TEST_F(KeyboardBacklightTest, IdleLevelSetsTheWatchTimeOut) {
    TestWindow program(ovelcmd::kKeyboardProgramTitle);
    const struct {
        // Index 3 gives idleTable[3], 180000. The table ends at 5, so 6 and -1 fall outside it and
        // give 0, never dark.
        int index;
        DWORD timeout;
    } cases[] = {{0, 0}, {1, 30000}, {3, 180000}, {5, 600000}, {6, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // A value no table entry has: a command that left the word alone would fail even the cases
        // that expect 0.
        Model().idleTimeout = 12345;
        Push(L"CmdKeyBoardBacklit::onSetIdleLevel", {c.index});
        EXPECT_EQ(Model().idleTimeout, c.timeout);
        // An index outside the table is still stored and announced as given; -1 is stored as
        // 0xFFFFFFFF.
        EXPECT_EQ(KeyboardValue(L"KBD_backlit_idle"), static_cast<DWORD>(c.index));
        EXPECT_EQ(program.Received().back(), (WindowMessage{kIdleMessage, 9997, static_cast<LPARAM>(c.index)}));
    }
}

// The engine's key cannot be written: the outside program hears of no idle
// level, and the watch keeps the time-out of the level stored (none).
TEST_F(KeyboardBacklightTest, AnIdleLevelThatWasNotStoredIsNotAnnounced) {
    TestWindow program(ovelcmd::kKeyboardProgramTitle);
    const testsupport::UnopenableMachineKey engineKey(ovelcmd::kKeyboardBacklightKey);
    // With a key that can be written the checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(engineKey.Active());
    Model().idleTimeout = 12345;
    Push(L"CmdKeyBoardBacklit::onSetIdleLevel", {3});
    EXPECT_THAT(program.Received(), IsEmpty());
    // 12345 would mean the word was left untouched, and 180000 that the level asked for was used
    // without being stored.
    EXPECT_EQ(Model().idleTimeout, 0u);
}

TEST_F(KeyboardBacklightTest, IdleDisableThenEnableRestoresTheEarlierLevel) {
    Push(L"CmdKeyBoardBacklit::onSetIdleLevel", {4});
    Push(L"CmdKeyBoardBacklit::OnIdleDisable");
    // Disabling keeps the current level, 4, as the previous one before it stores 0; in the other
    // order the 4 would be lost.
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_PreviousIdle"), 4u);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_idle"), 0u);
    EXPECT_EQ(Model().idleTimeout, 0u);

    OVELCMD_HANDLE enable = Push(L"CmdKeyBoardBacklit::OnIdleEnable");
    EXPECT_EQ(Result(enable, 0), 4);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_idle"), 4u);
    EXPECT_EQ(Model().idleTimeout, 300000u);
    // Enabling leaves the previous level in place, so result 5 still reports 4.
    EXPECT_EQ(Result(Push(L"CmdKeyBoardBacklit::GetInformation"), 5), 4);
}

TEST_F(KeyboardBacklightTest, IdleEnableWithoutAnEarlierDisableSetsNeverDark) {
    // Level 2 is in force, but no disable has saved a previous level. Enabling goes by that saved
    // value alone; it counts as 0 when missing, and so replaces the 2.
    Push(L"CmdKeyBoardBacklit::onSetIdleLevel", {2});
    OVELCMD_HANDLE enable = Push(L"CmdKeyBoardBacklit::OnIdleEnable");
    EXPECT_EQ(Result(enable, 0), 0);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_idle"), 0u);
    EXPECT_EQ(Model().idleTimeout, 0u);
}

TEST_F(KeyboardBacklightTest, InformationReportsTheConfiguration) {
    testsupport::RegSetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Auto", 1);
    // Level, level count, idle level and previous idle level are 6, 8, 3 and 2, all different, so
    // results that changed places would show.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level", 6);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle", 3);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_PreviousIdle", 2);
    SetBios(L"KeyboardBacklightState", 1);

    OVELCMD_HANDLE info = Push(L"CmdKeyBoardBacklit::GetInformation");
    EXPECT_EQ(Result(info, 0), 1);
    EXPECT_EQ(Result(info, 1), 6);
    EXPECT_EQ(Result(info, 2), 8);
    EXPECT_EQ(Result(info, 3), 3);
    EXPECT_EQ(Result(info, 4), 0);
    EXPECT_EQ(Result(info, 5), 2);
    EXPECT_EQ(Result(info, 6), 1);
    // InitKeyboardBacklight has not run since the flag was set, so it was the command that brought
    // the status up to date.
    EXPECT_EQ(ovelcmd::KeyboardBacklitStatus(), 1);
}

TEST_F(KeyboardBacklightTest, WithoutTheBiosFunctionTheBacklightIsNotSupported) {
    SetBios(L"Fn78.Supported", 0);
    OVELCMD_HANDLE info = Push(L"CmdKeyBoardBacklit::GetInformation");
    EXPECT_EQ(Result(info, 0), 2);
    EXPECT_EQ(Result(info, 6), 2);
    EXPECT_EQ(ovelcmd::KeyboardBacklitStatus(), 2);
    EXPECT_EQ(ovelcmd::IsKbdBacklitMenuSupported(), 0);
}

TEST_F(KeyboardBacklightTest, IdleWatchDimsAfterTheTimeOutAndWakesOnInput) {
    // HwFeat's copy is the level the backlight returns to on waking, so it is set to match the
    // BIOS.
    SetUserKeyboardLevel(5);
    SetBios(L"KeyboardBacklightLevel", 5);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle", 1);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level", 5);
    TickDriver ticks(StartWatch());
    // Starting the watch turned the stored idle level 1 into idleTable[1].
    EXPECT_EQ(Model().idleTimeout, 30000u);

    SetIdleMs(30000);  // not yet longer than the time-out
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 5u);
    EXPECT_EQ(Model().dimmed, 0);

    // The comparison is strict: 30000 is not longer than 30000, 30001 is.
    SetIdleMs(30001);
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 0u);
    EXPECT_EQ(Model().dimmed, 1);
    // Dark without touching the stored settings.
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 5u);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Auto"), std::nullopt);

    SetIdleMs(3000);  // input, but not within the last 3 s
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 0u);

    // Waking is strict as well, below 3000 ms, so the tick has to fall within 3 s of the input.
    SetIdleMs(2999);
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 5u);
    EXPECT_EQ(Model().dimmed, 0);
    EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Auto"),
              std::nullopt);  // nothing saved by HwFeat either

    // 600000 ms would be far past the time-out, but when the last input time cannot be read the
    // tick leaves the backlight as it is.
    SetLastInputFails(true);
    SetIdleMs(600000);
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 5u);
}

TEST_F(KeyboardBacklightTest, IdleLevelZeroBringsADarkBacklightBackAndNeverDims) {
    SetUserKeyboardLevel(4);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle", 2);
    TickDriver ticks(StartWatch());
    // Idle level 2 is 60000 ms, so 90000 ms without input darkens the backlight on this tick.
    SetIdleMs(90000);
    ASSERT_TRUE(ticks.Tick());
    ASSERT_EQ(BiosLevel(), 0u);

    // The new time-out takes effect in the running watch at once.
    Push(L"CmdKeyBoardBacklit::OnIdleDisable");
    // The idle time is still 90000 ms, so it is the time-out of 0, not input, that brings back
    // level 4 from HwFeat's copy.
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 4u);
    EXPECT_EQ(Model().dimmed, 0);
    SetIdleMs(4000000);
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(BiosLevel(), 4u);
}

TEST_F(KeyboardBacklightTest, WithTheModeShiftProgramADarkBiosLevelIsNotDimmedAgain) {
    InstallShiftora();
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle", 1);
    TickDriver ticks(StartWatch());
    SetBios(L"KeyboardBacklightLevel", 0);
    SetIdleMs(40000);
    // Drops the calls made while starting the watch, so the list below holds those of the tick
    // alone.
    ClearBiosCalls();
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(Model().dimmed, 0);
    EXPECT_THAT(BiosCalls(0x78), ElementsAre(L"78: 81"));  // read only, nothing set
}

TEST_F(KeyboardBacklightTest, WithTheModeShiftProgramOnlyAnUnchangedModeGetsTheBacklightBack) {
    InstallShiftora();
    SetUserKeyboardLevel(3);
    SetBios(L"KeyboardBacklightLevel", 8);
    SetBios(L"Function7AState", 8);  // mode 1
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_idle", 1);
    TickDriver ticks(StartWatch());

    SetIdleMs(40000);
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(Model().dimmed, 1);
    // The mode is noted on going dark; waking compares it with the mode at that moment.
    EXPECT_EQ(Model().last7AState, 1);
    EXPECT_EQ(BiosLevel(), 0u);
    // A stored level of 0 with the BIOS at 8 stores 8.
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 8u);

    // The mode changed while dark: the backlight stays as the program left it.
    SetBios(L"Function7AState", 0x10);
    SetIdleMs(100);
    ASSERT_TRUE(ticks.Tick());
    EXPECT_EQ(Model().dimmed, 0);
    // Waking notes the new mode even though it gives no light back, so the next dark period starts
    // from mode 2.
    EXPECT_EQ(Model().last7AState, 2);
    EXPECT_EQ(BiosLevel(), 0u);

    // Dark again and back with the mode unchanged.
    SetBios(L"KeyboardBacklightLevel", 3);
    SetIdleMs(40000);
    ASSERT_TRUE(ticks.Tick());
    ASSERT_EQ(BiosLevel(), 0u);
    SetIdleMs(100);
    ASSERT_TRUE(ticks.Tick());
    // The state is still 0x10, mode 2 both on going dark and on waking, so the level comes back
    // this time.
    EXPECT_EQ(BiosLevel(), 3u);
}

TEST_F(KeyboardBacklightTest, FunctionSevenAStatesMapToFourModes) {
    const struct {
        // Replies 1 and 4 share mode 3, 8 is mode 1 and 0x10 is mode 2; the other replies tried
        // here, 0 included, give 0.
        DWORD reply;
        int state;
    } cases[] = {{1, 3}, {4, 3}, {8, 1}, {0x10, 2}, {0, 0}, {2, 0}, {0x20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        SetBios(L"Function7AState", c.reply);
        EXPECT_EQ(ovelcmd::QueryBiosFunction7AState(Model()), c.state);
    }
    ClearBiosCalls();
    ovelcmd::QueryBiosFunction7AState(Model());
    EXPECT_EQ(BiosCalls(0x7A).back(), L"7A: 80 CD");
    SetBios(L"Fn7A.Supported", 0);
    // A reply of 8 would be mode 1, so the 0 below comes from the missing BIOS function.
    SetBios(L"Function7AState", 8);
    EXPECT_EQ(ovelcmd::QueryBiosFunction7AState(Model()), 0);
}

TEST_F(KeyboardBacklightTest, RestoreOnBatteryWithoutALightSensorAppliesLevelZero) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level", 6);
    // An ACLineStatus of 0 means battery power, 1 mains power.
    simnb::SetDword(L"Power", L"ACLineStatus", 0);
    SetBios(L"KeyboardBacklightLevel", 6);
    EXPECT_EQ(ovelcmd::RestoreKeyboardBacklight(Model()), 1);
    // Level 0 is also stored, not just applied, which is why the 6 has to be written again for the
    // mains case.
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 0u);
    EXPECT_EQ(BiosLevel(), 0u);

    // On mains power the stored level is applied as it is.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kKeyboardBacklightKey, L"KBD_backlit_Level", 6);
    simnb::SetDword(L"Power", L"ACLineStatus", 1);
    ClearBiosCalls();
    EXPECT_EQ(ovelcmd::RestoreKeyboardBacklight(Model()), 1);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 6u);
    EXPECT_THAT(BiosCalls(0x78), testing::Contains(L"78: 82 06"));
    EXPECT_EQ(BiosLevel(), 6u);

    // With the mode-shift program nothing is applied.
    InstallShiftora();
    ClearBiosCalls();
    // Battery power would store 0, as in the first case; with the mode-shift program the stored 6
    // survives, and the call still returns 1.
    simnb::SetDword(L"Power", L"ACLineStatus", 0);
    EXPECT_EQ(ovelcmd::RestoreKeyboardBacklight(Model()), 1);
    EXPECT_EQ(KeyboardValue(L"KBD_backlit_Level"), 6u);
    EXPECT_THAT(BiosCalls(0x78), testing::Not(testing::Contains(L"78: 82 06")));

    // A missing BIOS function is the one case here in which restoring returns 0.
    SetBios(L"Fn78.Supported", 0);
    EXPECT_EQ(ovelcmd::RestoreKeyboardBacklight(Model()), 0);
    EXPECT_EQ(ovelcmd::KeyboardBacklitStatus(), 2);
}

// OVELCMD_Init runs once per load: one test holds its checks.
TEST_F(KeyboardBacklightTest, EngineStartUpFillsTheWordsAndTheMenuEntries) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 1);
    // This word and the level count are set to values start-up must replace: the registry says
    // mode 1 and the BIOS four levels.
    ovelcmd::SilentModeStatus() = 2;
    ovelcmd::KeyboardBacklightLevelCount() = 0;
    SetBios(L"KeyboardBacklightMaxLevel", 4);
    OVELCMD_Init();
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 1);
    EXPECT_EQ(ovelcmd::SilentModeSupported(), 1);
    EXPECT_EQ(ovelcmd::KeyboardBacklightLevelCount(), 4);
    const ovelcmd::MenuSupport keyboard = ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::KeyboardBacklight);
    const ovelcmd::MenuSupport silent = ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::SilentMode);
    // The filled flag shows that start-up worked the entry out, so a supported value of 1 is its
    // answer and not a leftover.
    EXPECT_TRUE(keyboard.filled);
    EXPECT_EQ(keyboard.supported, 1);
    EXPECT_TRUE(silent.filled);
    EXPECT_EQ(silent.supported, 1);
}

}  // namespace
}  // namespace bios2test
