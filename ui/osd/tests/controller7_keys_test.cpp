// The Windows 7 map-code handler and the OSD timeout, as tables of the
// commands each key pushes, what it leaves in the model, how long its OSD
// stays, and what the view was shown.
#include "osd_fixture.h"

#include <osdcontrol/controller7.h>

using namespace osdtest;
using osd::ReadOr;
using Controller7 = osd7::Controller_DisplayManager;

namespace {

using Values = std::vector<std::pair<const char*, int>>;
using Scripts = std::vector<std::pair<std::wstring, std::vector<int>>>;
using Lines = std::vector<std::wstring>;

// One row of the tables: the scripted command answers, the model before the key, and what must
// hold afterwards. A command left out of commands stands for one that is missing, and such a
// command leaves no line in pushes.
struct KeyCase {
    const char* name;
    Scripts commands;
    Values before;  // PREV_MAPCODE among them: the OSD up before the key
    int code;
    // Passed to HandleMapCode as its second argument; the row with Alt uses -128, the others 0.
    int alt;
    Lines pushes;
    // Only the listed keys are compared; a property not named here may hold anything.
    Values after;
    DWORD period;              // 0: the OSD timer is not running
    std::vector<int> shown;    // map codes of the model's notifications
};

class Osd7Keys : public OsdTest {
protected:
    // Builds a fresh model and controller for the row, so no OSD, timer or index carries over from
    // the row before. The before values go in after the view exists, because creating the
    // controller writes its own start values such as MAPCODE -1.
    void Run(const KeyCase& c) {
        Model_DisplayManager model;
        RecordingView<Controller7> view(&model);
        Commands(c.commands);
        for (const auto& [key, value] : c.before) model.SetValue(key, value);
        const size_t mark = PushCount();
        view.controller().HandleMapCode(c.code, c.alt);
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
        // -99 stands for a property the model does not hold, which keeps a missing value apart
        // from a real 0 or -1.
        for (const auto& [key, value] : c.after) EXPECT_EQ(ReadOr(model, key, -99), value) << c.name << ": " << key;
        EXPECT_EQ(view.controller().IsTimerOn(), c.period != 0) << c.name;
        if (c.period) {
            EXPECT_EQ(view.controller().OsdPeriod(), c.period) << c.name;
        }
        std::vector<int> shown;
        for (const Shown& s : view.shown) shown.push_back(s.map_code);
        EXPECT_EQ(shown, c.shown) << c.name;
    }
};

const wchar_t kConnected[] = L"CmdDisplayControl::GetConnectedDisplayMode";
const wchar_t kBrightness[] = L"CmdLCDBrightness::CmdGetLCDBrightness";
const wchar_t kSetBrightness[] = L"CmdLCDBrightness::CmdSetLCDBrightness";
const wchar_t kExternal[] = L"CmdDisplayControl::CmdGetIsTopologyExternal";
const wchar_t kVolume[] = L"CmdSoundControl::CmdGetVolumeLevel";
const wchar_t kKbdInfo[] = L"CmdKeyBoardBacklit::GetInformation";
const wchar_t kKbdSet[] = L"CmdKeyBoardBacklit::OnSetBrightnessLevel";

// The first press asks for the displays and starts at index 0. Pressing again on the same OSD must
// not ask again, although the command is scripted, and only advances the index.
TEST_F(Osd7Keys, DisplaySwitchQueriesOnceThenAdvances) {
    // The answer {1, 6, 2, 1, 1, 4} gives map code 1 and MAXINDEX 4, its last value; with 3 as the
    // first value the map code is 3 and MAXINDEX is 3, not 4. Pressing again goes from 3 to (3 +
    // 1) % 4 = 0, and without a MAXINDEX the index stays 0. After the OSD of code 13 the view is
    // shown -1 before 1, which is the clearing step of ApplyEraseRule.
    const KeyCase cases[] = {
        {"first press, one display", {{kConnected, {1, 6, 2, 1, 1, 4}}}, {{"INDEX", 3}}, 1, 0,
         {kConnected},
         {{"MAPCODE", 1}, {"INDEX", 0}, {"CONNECTEDDISPLAY", 6}, {"CURRENTMODE", 2}, {"EXISTPROFILE", 1}, {"MAXINDEX", 4}, {"ERASE", 1}},
         2000, {1}},
        {"first press, three displays", {{kConnected, {3, 6, 2, 1, 3, 4}}}, {}, 1, 0,
         {kConnected}, {{"MAPCODE", 3}, {"INDEX", 0}, {"MAXINDEX", 3}, {"ALLDISPLAYDEVICENUMBER", 3}}, 2000, {3}},
        {"command missing", {}, {}, 1, 0, {}, {{"MAPCODE", 1}, {"MAXINDEX", 0}, {"CONNECTEDDISPLAY", 0}}, 2000, {1}},
        {"again", {{kConnected, {1}}}, {{"PREV_MAPCODE", 1}, {"INDEX", 3}, {"MAXINDEX", 4}}, 1, 0,
         {}, {{"MAPCODE", 1}, {"INDEX", 0}, {"ERASE", 0}}, 2000, {1}},
        {"again on the multi-display OSD", {}, {{"PREV_MAPCODE", 3}, {"INDEX", 0}, {"MAXINDEX", 2}}, 1, 0,
         {}, {{"MAPCODE", 3}, {"INDEX", 1}, {"ERASE", 0}}, 2000, {3}},
        {"again without a count", {}, {{"PREV_MAPCODE", 1}, {"INDEX", 0}}, 1, 0, {}, {{"INDEX", 0}}, 2000, {1}},
        {"with Alt", {{L"CmdDisplayControl::CmdResetDisplay", {}}, {kConnected, {1}}}, {}, 1, -128,
         {L"CmdDisplayControl::CmdResetDisplay"}, {{"MAPCODE", 2}}, 1500, {2}},
        {"after another OSD", {{kConnected, {1, 0, 0, 0, 1, 2}}}, {{"PREV_MAPCODE", 13}}, 1, 0,
         {kConnected}, {{"MAPCODE", 1}, {"ERASE", 1}}, 2000, {-1, 1}},
    };
    for (const KeyCase& c : cases) Run(c);
}

// Keys whose OSD shows a level. Brightness moves by one between 1 and 8 and sets nothing at either
// end, while the keyboard level is pushed even when clamping leaves it unchanged, as in down at 0.
TEST_F(Osd7Keys, LevelKeys) {
    // Battery answer 255 means no battery, so code 5 is shown and LEVEL stays 0. In 3D or on an
    // external display the key ends after the topology query with no OSD. Keyboard answer {1, 4,
    // 5, ...} going up gives min(4 + 1, 4) = 4. A fifth value of 1 turns the key into the notice
    // 48 with nothing set, and a seventh value of 2 on top of that shows nothing.
    const KeyCase cases[] = {
        {"battery", {{L"CmdBatteryCapacity::CmdGetBatteryCapacity", {57}}}, {}, 4, 0,
         {L"CmdBatteryCapacity::CmdGetBatteryCapacity"}, {{"MAPCODE", 4}, {"LEVEL", 57}}, 1500, {4}},
        {"no battery", {{L"CmdBatteryCapacity::CmdGetBatteryCapacity", {255}}}, {}, 4, 0,
         {L"CmdBatteryCapacity::CmdGetBatteryCapacity"}, {{"MAPCODE", 5}, {"LEVEL", 0}}, 1500, {5}},
        {"battery command missing", {}, {}, 4, 0, {}, {{"MAPCODE", 5}}, 1500, {5}},
        {"brightness up", {{kExternal, {0}}, {kBrightness, {5}}, {kSetBrightness, {}}}, {}, 11, 0,
         {kExternal, kBrightness, std::wstring(kSetBrightness) + L" v:6"}, {{"MAPCODE", 13}, {"LEVEL", 6}}, 1500, {13}},
        {"brightness up at 8", {{kExternal, {0}}, {kBrightness, {8}}, {kSetBrightness, {}}}, {}, 11, 0,
         {kExternal, kBrightness}, {{"MAPCODE", 13}, {"LEVEL", 8}}, 1500, {13}},
        {"brightness down at 1", {{kExternal, {0}}, {kBrightness, {1}}, {kSetBrightness, {}}}, {}, 12, 0,
         {kExternal, kBrightness}, {{"MAPCODE", 13}, {"LEVEL", 1}}, 1500, {13}},
        {"brightness down on its OSD", {{kExternal, {0}}, {kBrightness, {4}}, {kSetBrightness, {}}},
         {{"PREV_MAPCODE", 13}}, 12, 0,
         {kExternal, kBrightness, std::wstring(kSetBrightness) + L" v:3"}, {{"LEVEL", 3}, {"ERASE", 0}}, 1500, {13}},
        {"brightness in 3D", {{kExternal, {0}}, {kBrightness, {4}}}, {{"3DENABLED", 1}}, 11, 0,
         {kExternal}, {{"MAPCODE", -1}}, 0, {}},
        {"brightness on an external display", {{kExternal, {1}}, {kBrightness, {4}}}, {}, 12, 0,
         {kExternal}, {{"MAPCODE", -1}}, 0, {}},
        {"brightness OSD", {{kBrightness, {6}}}, {}, 13, 0, {kBrightness}, {{"MAPCODE", 13}, {"LEVEL", 6}}, 1500, {13}},
        {"brightness OSD, command missing", {}, {}, 13, 0, {}, {{"LEVEL", 8}}, 1500, {13}},
        {"keyboard up", {{kKbdInfo, {1, 2, 3, 0, 0, 0, 0}}, {kKbdSet, {}}}, {}, 39, 0,
         {kKbdInfo, std::wstring(kKbdSet) + L" v:3 v:1"}, {{"MAPCODE", 41}, {"LEVEL", 3}}, 1500, {41}},
        {"keyboard up, maximum 5", {{kKbdInfo, {1, 4, 5, 0, 0, 0, 0}}, {kKbdSet, {}}}, {}, 39, 0,
         {kKbdInfo, std::wstring(kKbdSet) + L" v:4 v:1"}, {{"LEVEL", 4}}, 1500, {41}},
        {"keyboard down at 0", {{kKbdInfo, {1, 0, 3, 0, 0, 0, 0}}, {kKbdSet, {}}}, {}, 40, 0,
         {kKbdInfo, std::wstring(kKbdSet) + L" v:0 v:1"}, {{"LEVEL", 0}}, 1500, {41}},
        {"keyboard with the light sensor", {{kKbdInfo, {1, 2, 3, 0, 1, 0, 0}}, {kKbdSet, {}}}, {}, 39, 0,
         {kKbdInfo}, {{"MAPCODE", 48}}, 1500, {48}},
        {"keyboard mode unreadable", {{kKbdInfo, {1, 2, 3, 0, 1, 0, 2}}, {kKbdSet, {}}}, {}, 39, 0,
         {kKbdInfo}, {{"MAPCODE", -1}}, 0, {}},
    };
    for (const KeyCase& c : cases) Run(c);
}

// The built-in volume keys wait for the mixer-change event unless the level
// is already at the end; the USB keys apply at once.
TEST_F(Osd7Keys, VolumeKeys) {
    const wchar_t kUp[] = L"CmdSoundControl::CmdSetVolumeUP";
    const wchar_t kMute[] = L"CmdSoundControl::CmdGetMuteStatus";
    const wchar_t kLed[] = L"CmdSoundControl::CmdSetMuteLED";
    // Volume 5 lies inside 0 to 13, so code 14 only records VOLUMECHANGING 2 (3 for down, 1 for
    // mute), with no OSD or timer. At 13 the OSD appears at once, and a level that cannot be read
    // counts as 13. The USB keys read the volume first: from 5 the up command runs and its answer
    // 6 becomes LEVEL, while at 13 the command is scripted but must not be pushed.
    const KeyCase cases[] = {
        {"up", {{kVolume, {5}}}, {}, 14, 0, {kVolume}, {{"MAPCODE", 14}, {"VOLUMECHANGING", 2}}, 0, {}},
        {"up at 13", {{kVolume, {13}}}, {}, 14, 0, {kVolume},
         {{"MAPCODE", 16}, {"LEVEL", 13}, {"VOLUMECHANGING", 0}}, 1500, {16}},
        {"up, level missing", {}, {}, 14, 0, {}, {{"MAPCODE", 16}, {"LEVEL", 13}}, 1500, {16}},
        {"down at 0", {{kVolume, {0}}}, {}, 15, 0, {kVolume}, {{"MAPCODE", 16}, {"LEVEL", 0}}, 1500, {16}},
        {"down", {{kVolume, {3}}}, {}, 15, 0, {kVolume}, {{"VOLUMECHANGING", 3}}, 0, {}},
        {"mute", {}, {}, 17, 0, {}, {{"MAPCODE", 17}, {"VOLUMECHANGING", 1}}, 0, {}},
        {"USB up", {{kVolume, {5}}, {kUp, {6}}}, {}, 74, 0, {kVolume, kUp},
         {{"MAPCODE", 16}, {"LEVEL", 6}, {"VOLUMECHANGING_HID", 0}}, 1500, {16}},
        {"USB up at 13", {{kVolume, {13}}, {kUp, {6}}}, {}, 74, 0, {kVolume},
         {{"MAPCODE", 16}, {"LEVEL", 13}, {"VOLUMECHANGING_HID", 0}}, 1500, {16}},
        {"USB down, command missing", {{kVolume, {5}}}, {}, 75, 0, {kVolume}, {{"MAPCODE", 16}, {"LEVEL", 13}}, 1500, {16}},
        {"USB mute", {{kMute, {1}}, {kLed, {}}}, {}, 76, 0, {kMute, kLed},
         {{"MAPCODE", 19}, {"VOLUMECHANGING_HID", 0}}, 1500, {19}},
        {"USB up on the volume OSD", {{kVolume, {5}}, {kUp, {6}}}, {{"PREV_MAPCODE", 16}}, 74, 0, {kVolume, kUp},
         {{"ERASE", 0}}, 1500, {16}},
    };
    for (const KeyCase& c : cases) Run(c);
}

// Keys that flip a state or show a plain icon. The rows with a missing command pin the defaults:
// the backlight counts as on, the webcam microphone is shown as on, and silent mode ends up off.
TEST_F(Osd7Keys, SwitchKeys) {
    const wchar_t kStatus[] = L"CmdLCDBacklitOnOff::GetStatus";
    const wchar_t kOff[] = L"CmdLCDBacklitOnOff::OnDisable";
    const wchar_t kOn[] = L"CmdLCDBacklitOnOff::OnEnable";
    const wchar_t kCam[] = L"CmdWebCamMicControl::CmdWebCamMicToggle";
    const wchar_t kDisabled[] = L"CmdSilentModeControl::GetSilentModeDisableStatus";
    const wchar_t kSilent[] = L"CmdSilentModeControl::CmdGetSilentMode";
    const wchar_t kSetSilent[] = L"CmdSilentModeControl::CmdSetSilentMode";
    // Silent mode 0 gives (0 + 1) % 2 = 1 and code 50, 1 gives 0 and code 51; with disable status
    // 1 neither the query nor the change is pushed. The lock key OSDs stay 600 ms, but Scroll Lock
    // with PCTYPE 3 writes its code without a notification or timer. Codes 111 and 20 end as -1,
    // with one notification and a 1500 ms timer.
    const KeyCase cases[] = {
        {"backlight on", {{kStatus, {1}}, {kOff, {}}, {kOn, {}}}, {}, 6, 0, {kStatus, kOff}, {{"MAPCODE", 8}}, 1500, {8}},
        {"backlight off", {{kStatus, {0}}, {kOff, {}}, {kOn, {}}}, {}, 6, 0, {kStatus, kOn}, {{"MAPCODE", 7}}, 1500, {7}},
        {"backlight status missing", {{kOff, {}}, {kOn, {}}}, {}, 6, 0, {kOff}, {{"MAPCODE", 8}}, 1500, {8}},
        {"webcam on", {{kCam, {1}}}, {}, 35, 0, {kCam}, {{"MAPCODE", 36}}, 1500, {36}},
        {"webcam off", {{kCam, {0}}}, {}, 35, 0, {kCam}, {{"MAPCODE", 37}}, 1500, {37}},
        {"webcam command missing", {}, {}, 35, 0, {}, {{"MAPCODE", 36}}, 1500, {36}},
        {"silent on", {{kDisabled, {0}}, {kSilent, {0}}, {kSetSilent, {1}}}, {}, 49, 0,
         {kDisabled, kSilent, std::wstring(kSetSilent) + L" v:1"}, {{"MAPCODE", 50}}, 1500, {50}},
        {"silent off", {{kDisabled, {0}}, {kSilent, {1}}, {kSetSilent, {1}}}, {}, 49, 0,
         {kDisabled, kSilent, std::wstring(kSetSilent) + L" v:0"}, {{"MAPCODE", 51}}, 1500, {51}},
        {"silent state missing", {{kDisabled, {0}}, {kSetSilent, {1}}}, {}, 49, 0,
         {kDisabled, std::wstring(kSetSilent) + L" v:0"}, {{"MAPCODE", 51}}, 1500, {51}},
        {"silent cannot change", {{kDisabled, {1}}, {kSilent, {0}}, {kSetSilent, {1}}}, {}, 49, 0,
         {kDisabled}, {{"MAPCODE", 52}}, 1500, {52}},
        {"eject", {{L"CmdOddControl::CmdOddEject", {}}}, {}, 27, 0, {L"CmdOddControl::CmdOddEject"},
         {{"MAPCODE", 27}}, 1500, {27}},
        {"notice", {}, {}, 26, 0, {}, {{"MAPCODE", 26}, {"INDEX", 2}}, 2500, {26}},
        {"Num Lock on", {}, {{"PCTYPE", 1}}, 63, 0, {}, {{"MAPCODE", 63}}, 600, {63}},
        {"Caps Lock off after on", {}, {{"PCTYPE", 1}, {"PREV_MAPCODE", 69}}, 68, 0, {}, {{"ERASE", 0}}, 600, {68}},
        {"Scroll Lock on a desktop", {}, {{"PCTYPE", 3}}, 66, 0, {}, {{"MAPCODE", 66}}, 0, {}},
        {"unknown code", {}, {}, 11 + 100, 0, {}, {{"MAPCODE", -1}}, 1500, {-1}},
        {"icon without producer", {}, {}, 20, 0, {}, {{"MAPCODE", -1}}, 1500, {-1}},
    };
    for (const KeyCase& c : cases) Run(c);
}

// These keys push a query at most; the command that applies the choice belongs to the timeout,
// which is tested further down.
TEST_F(Osd7Keys, SelectionKeysOnlyMoveTheIndex) {
    const wchar_t kScheme[] = L"CmdPowerSchemeControl::CmdGetPowerSchemeInfo";
    const wchar_t kTurbo[] = L"CmdTurboMode::CmdGetTurboModeStatus";
    // Scheme answer {3, 4} means index 4 of 3, which wraps to 1; {0, 4} gives 0 for the empty
    // list. On the same OSD index 2 becomes (2 + 1) % 3 = 0 with no new query. The touchpad key
    // starts at 0 whatever INDEX held, then steps with the fixed count 3.
    const KeyCase cases[] = {
        {"power scheme", {{kScheme, {3, 4}}}, {}, 32, 0, {kScheme}, {{"MAXINDEX", 3}, {"INDEX", 1}}, 2000, {32}},
        {"power scheme, none", {{kScheme, {0, 4}}}, {}, 32, 0, {kScheme}, {{"MAXINDEX", 0}, {"INDEX", 0}}, 2000, {32}},
        {"power scheme again", {{kScheme, {3, 0}}}, {{"PREV_MAPCODE", 32}, {"MAXINDEX", 3}, {"INDEX", 2}}, 32, 0,
         {}, {{"INDEX", 0}, {"ERASE", 0}}, 2000, {32}},
        {"power scheme again, no count", {}, {{"PREV_MAPCODE", 32}, {"INDEX", 2}}, 32, 0, {}, {{"INDEX", 0}}, 2000, {32}},
        {"touchpad", {}, {{"INDEX", 2}}, 34, 0, {}, {{"INDEX", 0}}, 2000, {34}},
        {"touchpad again", {}, {{"PREV_MAPCODE", 34}, {"INDEX", 2}}, 34, 0, {}, {{"INDEX", 0}}, 2000, {34}},
        {"touchpad again from 0", {}, {{"PREV_MAPCODE", 34}, {"INDEX", 0}}, 34, 0, {}, {{"INDEX", 1}}, 2000, {34}},
        {"turbo", {{kTurbo, {2}}}, {}, 53, 0, {kTurbo}, {{"INDEX", 2}}, 2000, {53}},
        {"turbo again", {{kTurbo, {2}}}, {{"PREV_MAPCODE", 53}, {"INDEX", 2}}, 53, 0, {}, {{"INDEX", 0}}, 2000, {53}},
        {"turbo after the power scheme", {{kTurbo, {1}}}, {{"PREV_MAPCODE", 32}}, 53, 0, {kTurbo},
         {{"INDEX", 1}, {"ERASE", 1}}, 2000, {-1, 53}},
    };
    for (const KeyCase& c : cases) Run(c);
}

TEST_F(Osd7Keys, KeysThatOnlyStartSomething) {
    // Each of these codes pushes just its own command and brings up no OSD, so both runs expect
    // MAPCODE -1 and a stopped timer.
    const struct {
        int code;
        const wchar_t* command;
    } starters[] = {{9, L"CmdWirelessControl::CmdWirelessDeviceOnOff"},
                    {10, L"CmdProgramExecution::CmdExecuteSPDIFOnOff"},
                    {28, L"CmdProgramExecution::CmdExecuteBatteryReplace"},
                    {33, L"CmdProgramExecution::CmdExecuteProtectionCenter"},
                    {56, L"CmdProgramExecution::CmdExecuteOvelFileShare"},
                    {57, L"CmdProgramExecution::CmdExecuteDozeguard"},
                    {58, L"CmdOnImeChange::CmdOnImeChange"},
                    {72, L"CmdProgramExecution::CmdExecuteHiberOff"},
                    {73, L"CmdProgramExecution::CmdExecuteCarepoint"}};
    for (const auto& s : starters) {
        Run({"starter", {{s.command, {}}}, {}, s.code, 0, {s.command}, {{"MAPCODE", -1}}, 0, {}});
        // Over a visible OSD: the erase rule clears it and stops its timer.
        Run({"starter over an OSD", {{s.command, {}}}, {{"PREV_MAPCODE", 13}}, s.code, 0, {s.command},
             {{"MAPCODE", -1}, {"ERASE", 1}}, 0, {-1}});
    }
    // Unlike the starters, the settings key notifies the view even when no OSD was up, so -1 is
    // expected once.
    Run({"settings window", {{L"CmdSettingsHub::ShowDialog", {}}}, {}, 31, 0, {L"CmdSettingsHub::ShowDialog v:1"},
         {{"MAPCODE", -1}, {"LEVEL", 0}}, 0, {-1}});
    // The 3D keys only record the flag that holds back the brightness keys; nothing is pushed or
    // shown.
    Run({"3D on", {}, {}, 59, 0, {}, {{"3DENABLED", 1}, {"MAPCODE", -1}}, 0, {}});
    Run({"3D off", {}, {{"3DENABLED", 1}}, 60, 0, {}, {{"3DENABLED", 0}, {"MAPCODE", -1}}, 0, {}});
}

// Timeouts through the base timer window: selection commits, plain clears.
TEST_F(Osd7Keys, TimeoutCommitsTheSelectionAndClears) {
    // Codes 1, 3, 32, 34 and 53 have UI type 1 in the Windows 7 table and push their index on
    // timeout. Brightness, 13, has no entry there, so the scripted power scheme command must stay
    // unpushed.
    const struct {
        const char* name;
        int map_code;
        int index;
        Scripts commands;
        Lines pushes;
    } cases[] = {
        {"display switch", 1, 2, {{L"CmdDisplayControl::ChangeDisplayConfiguration", {}}},
         {L"CmdDisplayControl::ChangeDisplayConfiguration v:2"}},
        {"multi-display", 3, 1, {{L"CmdDisplayControl::ChangeMultiDisplayConfiguration", {}}},
         {L"CmdDisplayControl::ChangeMultiDisplayConfiguration v:1"}},
        {"power scheme", 32, 0, {{L"CmdPowerSchemeControl::CmdSetPowerScheme", {}}},
         {L"CmdPowerSchemeControl::CmdSetPowerScheme v:0"}},
        {"touchpad", 34, 2, {{L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus", {}}},
         {L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus v:2"}},
        {"turbo", 53, 1, {{L"CmdTurboMode::CmdSetTurboModeStatus", {}}}, {L"CmdTurboMode::CmdSetTurboModeStatus v:1"}},
        {"selection, command missing", 32, 2, {}, {}},
        {"brightness", 13, 2, {{L"CmdPowerSchemeControl::CmdSetPowerScheme", {}}}, {}},
    };
    for (const auto& c : cases) {
        Model_DisplayManager model;
        RecordingView<Controller7> view(&model);
        Commands(c.commands);
        model.SetValue("MAPCODE", c.map_code);
        model.SetValue("INDEX", c.index);
        model.SetValue("LEVEL", 5);
        view.controller().StartTimer(2000);
        const size_t mark = PushCount();
        Tick(view.controller());
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
        // One notification with code -1 and level 0. The third value is the index: a selection
        // resets it to 0 even when its command is missing, while code 13 leaves it at 2.
        EXPECT_EQ(view.shown, (std::vector<Shown>{{-1, 0, c.map_code == 13 ? 2 : 0, -99}})) << c.name;
        EXPECT_FALSE(view.controller().IsTimerOn()) << c.name;
    }
}

TEST_F(Osd7Keys, VolumeTimeoutEndsTheWaitForTheMixer) {
    // VOLUMECHANGING 2 is a volume key still waiting for its mixer change. The codes other than 16
    // drop it on timeout, so a late change is not taken for that key; 16 keeps the 2, though its
    // OSD is cleared as well.
    for (int code : {14, 15, 18, 19, 74, 75, 16}) {
        Model_DisplayManager model;
        RecordingView<Controller7> view(&model);
        model.SetValue("MAPCODE", code);
        model.SetValue("VOLUMECHANGING", 2);
        view.controller().StartTimer(1500);
        Tick(view.controller());
        EXPECT_EQ(ReadOr(model, "VOLUMECHANGING", -99), code == 16 ? 2 : 0) << code;
        EXPECT_EQ(ReadOr(model, "MAPCODE", -99), -1) << code;
    }
}

// The airplane key: a blocked animation stepped by the timer, its result,
// then keys again. Korean starts the frames at 3.
TEST_F(Osd7Keys, AirplaneSequenceStepsFramesThenShowsTheResult) {
    // MAXLEVEL is two above the first stepped level, so 3 for English and 6 for Korean. The -1 in
    // levels belongs to the result OSD and the final 0 to the cleared model.
    const struct {
        const char* name;
        LANGID ui;
        std::vector<int> levels;  // "LEVEL" at each notification
    } cases[] = {{"English", 0x0409, {0, 1, 2, -1, 0}}, {"Korean", 0x0412, {0, 4, 5, -1, 0}}};
    for (const auto& c : cases) {
        SetLanguages(c.ui, 0x0409);
        Model_DisplayManager model;
        RecordingView<Controller7> view(&model);
        // The first answer, 5, is the count for MAXINDEX, and the five after it fill
        // WIRELESSSTATUS 0 to 4. The eject command is scripted so that a key getting through the
        // block would leave a push.
        Commands({{L"CmdWirelessControl::CmdAirplaneModeToggle", {5, 1, 0, 2, 1, 0}}, {L"CmdOddControl::CmdOddEject", {}}});
        Controller7& controller = view.controller();
        const size_t mark = PushCount();
        controller.HandleMapCode(29, 0);
        EXPECT_EQ(PushesSince(mark), Lines{L"CmdWirelessControl::CmdAirplaneModeToggle"}) << c.name;
        EXPECT_EQ(ReadOr(model, "KEYEVENT_BLOCKING", -99), 1) << c.name;
        EXPECT_EQ(ReadOr(model, "MAXINDEX", -99), 5) << c.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ReadOr(model, "WIRELESSSTATUS", i, -99), std::vector<int>({1, 0, 2, 1, 0})[i]) << c.name << i;
        EXPECT_EQ(ReadOr(model, "MAXLEVEL", -99), c.levels[1] + 2) << c.name;
        EXPECT_EQ(controller.OsdPeriod(), 1000u) << c.name;
        // A key meanwhile is dropped.
        controller.HandleMapCode(27, 0);
        std::vector<DWORD> periods;
        // Two ticks step the frames at 1000 ms, the third switches to code 30 for 2000 ms, and the
        // fourth clears the OSD and stops the timer, recorded as 0. With the notification from the
        // key press that makes five.
        for (int i = 0; i < 4; ++i) {
            Tick(controller);
            periods.push_back(controller.IsTimerOn() ? controller.OsdPeriod() : 0);
        }
        EXPECT_EQ(periods, (std::vector<DWORD>{1000, 1000, 2000, 0})) << c.name;
        std::vector<int> levels, codes;
        for (const Shown& s : view.shown) {
            levels.push_back(s.level);
            codes.push_back(s.map_code);
        }
        EXPECT_EQ(levels, c.levels) << c.name;
        EXPECT_EQ(codes, (std::vector<int>{29, 29, 29, 30, -1})) << c.name;
        EXPECT_EQ(ReadOr(model, "KEYEVENT_BLOCKING", -99), 0) << c.name;
        // Still the one toggle command: the eject key pressed during the animation was neither run
        // nor kept for later.
        EXPECT_EQ(PushesSince(mark).size(), 1u) << c.name;
    }
}

}  // namespace
