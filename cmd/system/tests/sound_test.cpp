// The sound commands and the audio endpoint control in this process, on the
// simulated notebook's playback endpoints (the Core Audio stand-in) and its
// BIOS-interface library.
#include <ovelcmd/display/audio_control.h>
#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/sound_commands.h>

#include <audio_store.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using ovelcmd::display::CAudioVista;
using ovelcmd::display::TheSoundControlState;

constexpr wchar_t kSpeakers[] = L"{0.0.0.00000000}.{speakers}";
constexpr wchar_t kHeadset[] = L"{0.0.0.00000000}.{headset}";
constexpr wchar_t kHdmi[] = L"{0.0.0.00000000}.{hdmi}";

constexpr int kNotebook = 10;  // WMI chassis types
constexpr int kSlate = 8;

struct BannerStart {
    std::wstring program;
    std::wstring arguments;
};
std::vector<BannerStart> g_banners;
// Takes the launcher's place during each test: the call is kept for the checks and no banner
// program starts.
int RecordBanner(const std::wstring& program, const std::wstring& arguments) {
    g_banners.push_back({program, arguments});
    return 1;
}
// Takes the place of the wait in a device rescan, so the tests that cause one don't spend that
// time.
void NoSleep(DWORD) {}

// Divides as double and narrows once. The tests compare floats for exact equality, which holds
// only if the expected value is computed with the same rounding as the engine's; 33000 becomes
// about 0.5035.
float ScalarOf(unsigned level) { return static_cast<float>(level / 65535.0); }

// The old value is deleted first because AppendLine adds to what is there, and a second call would
// otherwise leave two chassis types. InitPcModelInfo comes last, so that the engine takes up the
// new type.
void SetChassisType(int chassisType) {
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(chassisType));
    ovelcmd::InitPcModelInfo();
}

// Waits up to 30 s for a condition that a thread of the stand-in brings about.
template <typename Condition>
bool Eventually(Condition condition) {
    // 1500 rounds of 20 ms make the 30 s. The condition is tested before each sleep, so one that
    // already holds costs no time.
    for (int i = 0; i < 1500; ++i) {
        if (condition()) return true;
        ::Sleep(20);
    }
    // One more look, for a change that came during the last sleep.
    return condition();
}

// One simulated machine and one command catalogue serve the whole suite, while the audio object is
// made anew for each test that needs it. The sound state is global to the process, so every test
// relies on SetUp and TearDown to start from two endpoints, the speakers as default at 0.5 and the
// headset at 0.25, with no audio object.
class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The simulated machine comes first, so the catalogue is built inside it.
        sim_ = std::make_unique<testsupport::ScopedSimInstance>(L"sound");
        ovelcmd::BuildCommandCatalogue();
    }
    static void TearDownTestSuite() {
        // The engine is released while its simulated machine still exists.
        OVELCMD_Release();
        sim_.reset();
    }

    void SetUp() override {
        // Some tests end with a failure still switched on or an endpoint still muted. Clearing the
        // component keeps that out of the next test, and it has to come before the endpoints and
        // levels are set.
        simnb::Clear(audiosim::kComponent);
        // The BIOS call list grows across tests, and MuteLedCalls reads all of it.
        simnb::DeleteValue(L"Bios", L"Calls");
        audiosim::SetEndpoints({kSpeakers, kHeadset});
        audiosim::SetDefaultEndpoint(kSpeakers);
        audiosim::SetLevel(kSpeakers, 0.5f);
        audiosim::SetLevel(kHeadset, 0.25f);
        g_banners.clear();
        ovelcmd::display::SetVolumeBannerLauncher(&RecordBanner);
        ovelcmd::display::SetAudioRescanSleep(&NoSleep);
        ovelcmd::SetUiLanguageId(L"0409");
        SetChassisType(kNotebook);
    }
    void TearDown() override {
        // The audio object goes first, while the test's hooks are still in place. Its release also
        // takes the callbacks off the endpoints, so a late notice can't reach the next test.
        ovelcmd::display::ReleaseAudioControl(TheSoundControlState());
        ovelcmd::display::SetVolumeBannerLauncher(nullptr);
        ovelcmd::display::SetAudioRescanSleep(nullptr);
    }

    // Pushes a command; its result 0.
    static int Push(const wchar_t* name) {
        // The handle is 0 for a name the catalogue doesn't have.
        const OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        EXPECT_NE(command, 0u) << "no command " << ::testing::PrintToString(std::wstring(name));
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        // A command without results also gives 0, so a 0 from here doesn't by itself prove that
        // the command stored one.
        return OVELCMD_GetResultCount(command) > 0 ? OVELCMD_GetResultValue(command, 0) : 0;
    }

    // Makes the audio object if there is none yet. The reference is good only until
    // ReleaseAudioControl; after that, call this again for the new object.
    static CAudioVista& Audio() {
        ovelcmd::display::EnsureAudioControl(TheSoundControlState());
        return *static_cast<CAudioVista*>(TheSoundControlState().audio);
    }

    // Keeps the mute LED calls out of all BIOS calls recorded since SetUp, oldest first. "79: 81
    // 01" switches the LED on and "79: 81" switches it off.
    static std::vector<std::wstring> MuteLedCalls() {
        std::vector<std::wstring> calls;
        for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
            if (line.rfind(L"79: 81", 0) == 0) calls.push_back(line);
        return calls;
    }

    static std::unique_ptr<testsupport::ScopedSimInstance> sim_;
};
std::unique_ptr<testsupport::ScopedSimInstance> SoundTest::sim_;

// ---- Volume steps -----------------------------------------------------------------

struct StepCase {
    // On the whole scale, 0 to 65535.
    unsigned level;
    int current;  // CmdGetVolumeLevel and CmdSetVolumeDOWN
    int up;       // CmdSetVolumeUP
};

// The cases sit on and next to the steps: step 1 is 1311, step 7 is 26214, step 8 is 32767 and
// step 13 is 65535. Down takes the highest step not above the level, so 33000 gives 8. Up takes
// the lowest step not below it, so 1312 gives 2 while 1311 stays at 1. Level 0 is the exception:
// it goes up to step 1, although it is itself step 0.
const StepCase kStepCases[] = {
    {0, 0, 1},       {1, 0, 1},        {1311, 1, 1},     {1312, 1, 2},     {26214, 7, 7},
    {32766, 7, 8},   {32767, 8, 8},    {32768, 8, 9},    {33000, 8, 9},    {58983, 12, 13},
    {65534, 12, 13}, {65535, 13, 13},
};

TEST_F(SoundTest, StepsOfALevelAndTheVolumeTheStepCommandsSet) {
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(ovelcmd::VolumeStepAtOrBelow(c.level), c.current);
        EXPECT_EQ(ovelcmd::VolumeStepUp(c.level), c.up);

        audiosim::SetLevel(kSpeakers, ScalarOf(c.level));
        EXPECT_EQ(Push(L"CmdSoundControl::CmdGetVolumeLevel"), c.current);
        EXPECT_EQ(Push(L"CmdSoundControl::CmdSetVolumeUP"), c.up);
        // The command's result is the index of the step, and the endpoint gets the level of that
        // step.
        EXPECT_EQ(audiosim::Level(kSpeakers), ScalarOf(ovelcmd::kVolumeSteps[c.up]));

        // The step up has moved the level, so it is set again before the step down.
        audiosim::SetLevel(kSpeakers, ScalarOf(c.level));
        // A level between two steps falls to the lower one, 33000 to 32767, while a level exactly
        // on a step stays where it is.
        EXPECT_EQ(Push(L"CmdSoundControl::CmdSetVolumeDOWN"), c.current);
        EXPECT_EQ(audiosim::Level(kSpeakers), ScalarOf(ovelcmd::kVolumeSteps[c.current]));
        // Only the default endpoint is touched.
        EXPECT_EQ(audiosim::Level(kHeadset), 0.25f);
    }
}

// The endpoint holds a float from 0 to 1 and the audio object speaks in whole numbers from 0 to
// 65535. Reading has to round to the nearest number, as cutting off would lose one at 0.42, and
// both ends have to convert exactly. The calls return 1 when they succeed.
TEST_F(SoundTest, LevelsConvertBetweenTheScalarAndTheWholeScale) {
    CAudioVista& audio = Audio();
    unsigned level = 0;
    audiosim::SetLevel(kSpeakers, 1.0f);
    ASSERT_EQ(audio.GetMasterVolumeLevel(level), 1);
    EXPECT_EQ(level, 65535u);
    audiosim::SetLevel(kSpeakers, 0.42f);  // 27524.7 rounds to 27525
    ASSERT_EQ(audio.GetMasterVolumeLevel(level), 1);
    EXPECT_EQ(level, 27525u);
    ASSERT_EQ(audio.SetMasterVolumeLevel(0), 1);
    EXPECT_EQ(audiosim::Level(kSpeakers), 0.0f);
    ASSERT_EQ(audio.SetMasterVolumeLevel(65535), 1);
    EXPECT_EQ(audiosim::Level(kSpeakers), 1.0f);
}

TEST_F(SoundTest, AnUnreadVolumeGivesStepZeroAndIsLeftAlone) {
    // 33000 lies between steps 8 and 9, so a step command that wrote either of them in spite of
    // the failed read would show in the level.
    audiosim::SetLevel(kSpeakers, ScalarOf(33000));
    audiosim::SetFailing({audiosim::kFailGetLevel});
    for (const wchar_t* name : {L"CmdSoundControl::CmdSetVolumeUP", L"CmdSoundControl::CmdSetVolumeDOWN",
                                L"CmdSoundControl::CmdGetVolumeLevel"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Push(name), 0);
        EXPECT_EQ(audiosim::Level(kSpeakers), ScalarOf(33000));
    }
}

// Every Windows call of the initialisation that fails leaves the object
// unusable: no operation reaches an endpoint, and nothing stays registered.
TEST_F(SoundTest, AFailedInitialisationLeavesEveryOperationFailing) {
    // One call fails at a time. The failure has to be set before Audio(), because the
    // initialisation runs when the object is made, and the release at the end of each round makes
    // the next round initialise again.
    for (const wchar_t* member : {audiosim::kFailCreate, audiosim::kFailEnumerate, audiosim::kFailRegisterClient,
                                  audiosim::kFailDefault, audiosim::kFailActivate, audiosim::kFailGetId,
                                  audiosim::kFailRegisterVolume}) {
        SCOPED_TRACE(member);
        audiosim::SetFailing({member});
        audiosim::SetLevel(kSpeakers, 0.5f);
        audiosim::SetMuted(kSpeakers, true);
        // The object exists even though its initialisation failed. Callers learn of it from
        // Failed() or from the 0 that each operation returns.
        CAudioVista& audio = Audio();
        EXPECT_TRUE(audio.Failed());
        BOOL mute = TRUE;
        unsigned level = 7;
        EXPECT_EQ(audio.GetMasterVolumeMute(mute), 0);
        EXPECT_EQ(audio.GetMasterVolumeLevel(level), 0);
        EXPECT_EQ(audio.SetMasterVolumeLevel(0), 0);
        EXPECT_EQ(audio.SetMasterVolumeMute(FALSE), 0);
        EXPECT_EQ(Push(L"CmdSoundControl::CmdSetVolumeUP"), 0);
        // The endpoint is muted, but the failed read counts as not muted.
        EXPECT_EQ(Push(L"CmdSoundControl::CmdGetMuteStatus"), 0);
        EXPECT_EQ(audiosim::Level(kSpeakers), 0.5f);
        EXPECT_TRUE(audiosim::Muted(kSpeakers));
        ovelcmd::display::ReleaseAudioControl(TheSoundControlState());
        EXPECT_EQ(audiosim::VolumeCallbackCount(), 0u);
        EXPECT_EQ(audiosim::DeviceCallbackCount(), 0u);
    }
}

// ---- Mute -----------------------------------------------------------------------

TEST_F(SoundTest, MuteStatusAndAFailedReadCountsAsNotMuted) {
    audiosim::SetMuted(kSpeakers, true);
    EXPECT_EQ(Push(L"CmdSoundControl::CmdGetMuteStatus"), 1);
    // The status command also refreshes the cached flag that the LED change command compares with.
    EXPECT_TRUE(TheSoundControlState().muted);
    audiosim::SetMuted(kSpeakers, false);
    EXPECT_EQ(Push(L"CmdSoundControl::CmdGetMuteStatus"), 0);
    audiosim::SetMuted(kSpeakers, true);
    audiosim::SetFailing({audiosim::kFailGetMute});
    EXPECT_EQ(Push(L"CmdSoundControl::CmdGetMuteStatus"), 0);
    ovelcmd::display::ReleaseAudioControl(TheSoundControlState());
    // Makes a new object while the mute read still fails: the flag starts as not muted although
    // the endpoint is muted.
    Audio();
    EXPECT_FALSE(TheSoundControlState().muted);
}

// CmdOnVolumeChangeMutLED compares the endpoint's mute state with the cached flag, and calls the
// BIOS and updates the flag only when they differ. Each change is therefore followed by two
// pushes, of which the second must add no call.
TEST_F(SoundTest, TheMuteLedFollowsOnlyChangesOfTheMuteState) {
    audiosim::SetMuted(kSpeakers, false);
    Push(L"CmdSoundControl::CmdSetAudioNotification");  // caches "not muted"
    Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
    Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
    EXPECT_EQ(MuteLedCalls(), std::vector<std::wstring>{});

    audiosim::SetMuted(kSpeakers, true);
    Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
    Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
    EXPECT_EQ(MuteLedCalls(), std::vector<std::wstring>{L"79: 81 01"});
    EXPECT_EQ(simnb::GetDword(L"Bios", L"MuteLed", 7), 1u);

    audiosim::SetMuted(kSpeakers, false);
    Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
    EXPECT_EQ(MuteLedCalls(), (std::vector<std::wstring>{L"79: 81 01", L"79: 81"}));
    EXPECT_EQ(simnb::GetDword(L"Bios", L"MuteLed", 7), 0u);
}

// CmdSetMuteLED sends the endpoint's present state without comparing it with the cached flag or
// storing it there. If it did store it, the change command would see no difference afterwards and
// the third call would be missing.
TEST_F(SoundTest, SetMuteLedSendsTheStateEveryTimeAndKeepsTheCachedFlag) {
    audiosim::SetMuted(kSpeakers, false);
    Push(L"CmdSoundControl::CmdSetAudioNotification");
    audiosim::SetMuted(kSpeakers, true);
    Push(L"CmdSoundControl::CmdSetMuteLED");
    Push(L"CmdSoundControl::CmdSetMuteLED");
    EXPECT_EQ(MuteLedCalls(), (std::vector<std::wstring>{L"79: 81 01", L"79: 81 01"}));
    EXPECT_FALSE(TheSoundControlState().muted);
    // The change is still seen by the change command.
    Push(L"CmdSoundControl::CmdOnVolumeChangeMutLED");
    EXPECT_EQ(MuteLedCalls().size(), 3u);
}

TEST_F(SoundTest, TheEventCarrierReportsFifty) {
    EXPECT_EQ(Push(L"CmdSoundControl::CmdGetEvent"), 50);
}

// Volume events seen by an observer of the engine: result 0 of each pushed
// CmdGetEvent with its XML flag.
std::atomic<int> g_volumeEvents{0};
// Atomic, like the counter above, because the observer can run on another thread while the test
// polls.
std::atomic<int> g_plainEvents{0};
// The observer sees every pushed command, the test's own included, so it goes by name and by
// result 50. The event is counted as plain when its XML flag is off, since it would then not reach
// an XML monitor.
void CountVolumeEvent(OVELCMD_HANDLE command) {
    wchar_t name[64] = {};
    OVELCMD_GetCommandName(command, name, 64);
    if (std::wstring(name) != L"CmdSoundControl::CmdGetEvent" || OVELCMD_GetResultValue(command, 0) != 50) return;
    if (OVELCMD_IsXmlNotifyEnabled(command)) ++g_volumeEvents;
    else ++g_plainEvents;
}

TEST_F(SoundTest, MuteAndLevelChangesOfAnyEndpointPushTheVolumeEvent) {
    // The counters are global, so an earlier run of the test could have left them above zero.
    g_volumeEvents = 0;
    g_plainEvents = 0;
    OVELCMD_AttachCmdObserver(&CountVolumeEvent);
    Push(L"CmdSoundControl::CmdSetAudioNotification");
    // The headset is not the default endpoint, so this event proves that the callbacks are on the
    // others as well.
    audiosim::SetMuted(kHeadset, true);
    EXPECT_TRUE(Eventually([] { return g_volumeEvents.load() == 1; }));
    audiosim::SetLevel(kSpeakers, 0.75f);
    EXPECT_TRUE(Eventually([] { return g_volumeEvents.load() == 2; }));
    ovelcmd::display::ReleaseAudioControl(TheSoundControlState());
    audiosim::SetLevel(kSpeakers, 0.25f);
    // The time is the check: the stand-in looks on the change's notice,
    // well within kStandInLookMs, and would have told the change by then.
    constexpr DWORD kStandInLookMs = 200;
    ::Sleep(3 * kStandInLookMs);
    EXPECT_EQ(g_volumeEvents.load(), 2) << "no event after the audio object is gone";
    EXPECT_EQ(g_plainEvents.load(), 0);
    OVELCMD_DetachCmdObserver(&CountVolumeEvent);
}

// ---- Volume toast -------------------------------------------------------------------

struct BannerCase {
    int chassisType;
    // The levels at two checks in a row, on the whole scale.
    unsigned previous;
    unsigned now;
    bool starts;
};

// 42 percent of 65535 is 27524.7, rounded to 27525. The toast needs a slate, a last level of at
// most 27525 and a new level above it, so 27525 to 27526 starts it. 27526 to 30000 doesn't, as the
// level was above already, and neither does a fall.
const BannerCase kBannerCases[] = {
    {kSlate, 27525, 27526, true},     {kNotebook, 27525, 27526, false}, {kSlate, 27526, 30000, false},
    {kSlate, 27525, 27525, false},    {kSlate, 0, 65535, true},         {kSlate, 30000, 20000, false},
};

// Sets the level, then runs the toast check.
void BannerCheckAt(unsigned level) {
    audiosim::SetLevel(kSpeakers, ScalarOf(level));
    const OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdSoundControl::CmdVolumeBannerNotification");
    ASSERT_NE(command, 0u);
    OVELCMD_PushCommand(command, 1);
}

TEST_F(SoundTest, TheToastStartsWhenTheVolumeRisesPast42PercentOnASlate) {
    for (const BannerCase& c : kBannerCases) {
        SCOPED_TRACE(::testing::Message() << c.chassisType << ": " << c.previous << " -> " << c.now);
        SetChassisType(c.chassisType);
        // Puts the previous level into lastLevel. A toast from this check is not part of the case,
        // so the list is cleared before the one that counts.
        BannerCheckAt(c.previous);
        g_banners.clear();
        BannerCheckAt(c.now);
        EXPECT_EQ(g_banners.size(), c.starts ? 1u : 0u);
        // The level is remembered whether or not a toast started, on a notebook too.
        EXPECT_EQ(TheSoundControlState().lastLevel, c.now);
    }
}

TEST_F(SoundTest, TheToastStartsByFullPathWithTheLanguageId) {
    SetChassisType(kSlate);
    BannerCheckAt(10000);
    EXPECT_TRUE(g_banners.empty()) << "the first check after the audio object is made";
    BannerCheckAt(40000);
    ASSERT_EQ(g_banners.size(), 1u);
    EXPECT_EQ(g_banners[0].arguments, L"0409");
    const std::wstring& program = g_banners[0].program;
    // The length is looked at first because the next check reads past the drive letter. The path
    // must be a full one, such as a drive letter followed by ":\".
    EXPECT_GT(program.size(), 3u);
    EXPECT_EQ(program.substr(1, 2), L":\\") << ::testing::PrintToString(program);
    EXPECT_EQ(program.substr(program.rfind(L'\\') + 1), L"VolumeBanner.exe");
    // Falling below and rising again starts it again.
    BannerCheckAt(20000);
    BannerCheckAt(40000);
    EXPECT_EQ(g_banners.size(), 2u);
}

// The id becomes the whole argument text of the banner program, so only exactly four hexadecimal
// digits are accepted. The list has ids that are empty, too short and too long, one with a digit
// out of range, and two with extra characters; "0409 /x" would otherwise pass a second argument.
TEST_F(SoundTest, ALanguageIdOfAnotherFormStartsNoToast) {
    SetChassisType(kSlate);
    for (const wchar_t* id : {L"", L"409", L"04090", L"04G9", L"0409 /x", L"&409"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(id)));
        ovelcmd::SetUiLanguageId(id);
        // Brings the last level back below the limit, so that the id alone can be what stops the
        // toast.
        BannerCheckAt(10000);
        g_banners.clear();
        BannerCheckAt(40000);
        EXPECT_TRUE(g_banners.empty());
        // The rise is used up although no toast started: the next check at this level would not
        // make up for it.
        EXPECT_EQ(TheSoundControlState().lastLevel, 40000u);
    }
    // Letters of either case are accepted, and the id is passed on unchanged.
    ovelcmd::SetUiLanguageId(L"0c0A");
    BannerCheckAt(10000);
    BannerCheckAt(40000);
    ASSERT_EQ(g_banners.size(), 1u);
    EXPECT_EQ(g_banners[0].arguments, L"0c0A");
}

// If the failed read stored a level, the rise from 10000 to 40000 would be lost. As 10000 is kept,
// the first check that can read again sees the rise and starts the toast.
TEST_F(SoundTest, AFailedLevelReadSkipsTheToastCheckAndKeepsTheLastLevel) {
    SetChassisType(kSlate);
    BannerCheckAt(10000);
    audiosim::SetFailing({audiosim::kFailGetLevel});
    BannerCheckAt(40000);
    EXPECT_TRUE(g_banners.empty());
    EXPECT_EQ(TheSoundControlState().lastLevel, 10000u);
    audiosim::SetFailing({});
    BannerCheckAt(40000);
    EXPECT_EQ(g_banners.size(), 1u);
}

// ---- Default device and callbacks ------------------------------------------------------

TEST_F(SoundTest, CallbacksAreOnEveryEndpointAndNoneIsLeftAtUnload) {
    audiosim::SetEndpoints({kHeadset, kSpeakers, kHdmi});
    CAudioVista& audio = Audio();
    EXPECT_EQ(audio.EndpointIds(), (std::vector<std::wstring>{kSpeakers, kHeadset, kHdmi}));
    EXPECT_EQ(audio.CurrentIndex(), 0u);
    EXPECT_EQ(audiosim::VolumeCallbackCount(), 3u);
    EXPECT_EQ(audiosim::DeviceCallbackCount(), 1u);
    ovelcmd::display::ReleaseAudioControl(TheSoundControlState());
    EXPECT_FALSE(TheSoundControlState().created);
    EXPECT_EQ(audiosim::VolumeCallbackCount(), 0u);
    EXPECT_EQ(audiosim::DeviceCallbackCount(), 0u);
}

// Calls the notification handler directly, so each result can be checked at once and no other
// thread takes part. S_FALSE means the notice was ignored or the rescan failed; S_OK alone doesn't
// mean that the current endpoint changed.
TEST_F(SoundTest, SwitchingTheDefaultDeviceToAKnownANewAndAMissingDevice) {
    CAudioVista& audio = Audio();
    const std::vector<std::wstring> known = {kSpeakers, kHeadset};
    ASSERT_EQ(audio.EndpointIds(), known);

    // Only the render flow and the console role count.
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eCapture, eConsole, kHeadset), S_FALSE);
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eRender, eMultimedia, kHeadset), S_FALSE);
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eRender, eConsole, L""), S_FALSE);
    EXPECT_EQ(audio.CurrentIndex(), 0u);

    // A known device changes only the index; the list keeps its order.
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eRender, eConsole, kHeadset), S_OK);
    EXPECT_EQ(audio.CurrentIndex(), 1u);
    EXPECT_EQ(audio.EndpointIds(), known);

    // The new device must be among the endpoints before the notice, because the handler scans them
    // again for an id it doesn't know. The device goes to the end of the list as index 2 and gets
    // a volume callback of its own.
    audiosim::SetEndpoints({kSpeakers, kHeadset, kHdmi});
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eRender, eConsole, kHdmi), S_OK);
    EXPECT_EQ(audio.EndpointIds(), (std::vector<std::wstring>{kSpeakers, kHeadset, kHdmi}));
    EXPECT_EQ(audio.EndpointCount(), 3u);
    EXPECT_EQ(audio.CurrentIndex(), 2u);
    EXPECT_EQ(audiosim::VolumeCallbackCount(), 3u);

    // The rescan succeeds but doesn't find this id, so the result is S_OK and the current endpoint
    // stays.
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eRender, eConsole, L"{0.0.0.00000000}.{gone}"), S_OK);
    EXPECT_EQ(audio.CurrentIndex(), 2u);
    EXPECT_EQ(audio.EndpointIds().size(), 3u);

    // A failing rescan adds nothing.
    audiosim::SetEndpoints({kSpeakers, kHeadset, kHdmi, L"{0.0.0.00000000}.{dock}"});
    audiosim::SetFailing({audiosim::kFailGetId});
    EXPECT_EQ(audio.OnDefaultDeviceChanged(eRender, eConsole, L"{0.0.0.00000000}.{dock}"), S_FALSE);
    EXPECT_EQ(audio.EndpointIds().size(), 3u);
    EXPECT_EQ(audio.CurrentIndex(), 2u);

    ovelcmd::display::ReleaseAudioControl(TheSoundControlState());
    // The callback added by the rescan is taken off as well.
    EXPECT_EQ(audiosim::VolumeCallbackCount(), 0u);
}

// The switch reaches the handler from the stand-in's thread, and the commands
// then work on the new default endpoint.
TEST_F(SoundTest, AfterASwitchByWindowsTheCommandsWorkOnTheNewDefault) {
    // The object has to exist before the switch, or no handler would be registered to hear of it.
    CAudioVista& audio = Audio();
    audiosim::SetDefaultEndpoint(kHeadset);
    ASSERT_TRUE(Eventually([&] { return audio.CurrentIndex() == 1u; }));
    audiosim::SetLevel(kHeadset, ScalarOf(33000));
    EXPECT_EQ(Push(L"CmdSoundControl::CmdSetVolumeUP"), 9);
    // 33000 goes up to step 9, which is 39321. The speakers keep their 0.5, so the command no
    // longer works on the old default.
    EXPECT_EQ(audiosim::Level(kHeadset), ScalarOf(39321));
    EXPECT_EQ(audiosim::Level(kSpeakers), 0.5f);
}

}  // namespace
