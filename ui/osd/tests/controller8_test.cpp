// The Windows 8 OSD controller against the fake command module.
#include "osd_fixture.h"

#include <osdcontrol/controller8.h>
#include <osdcontrol/power_events.h>

#include <ovel/account.h>

#include <map>

using namespace osdtest;
using osd::ReadOr;
using Controller8 = osd8::Controller_DisplayManager;

namespace {

using Values = std::vector<std::pair<const char*, int>>;
using Scripts = std::vector<std::pair<std::wstring, std::vector<int>>>;
using Lines = std::vector<std::wstring>;

// A hidden top-level window titled "Settings" that counts what it is posted.
class SettingsWindow {
public:
    // Registering the same class name a second time in one process fails. The result is ignored
    // because the first registration stays valid, so CreateWindowExW still finds the class. The
    // window has no size and no WS_VISIBLE, so it never appears on screen.
    SettingsWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OsdTestSettings";
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, L"Settings", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    }
    // Destroying the window keeps a later fixture from running beside a leftover window with the
    // same title. Windows requires this on the thread that created it.
    ~SettingsWindow() { ::DestroyWindow(hwnd_); }
    // The messages posted to it since the last call.
    std::vector<UINT> Posted() {
        // The filter starts at WM_USER (0x400) and stops below WM_APP (0x8000), so ordinary system
        // messages are not counted. PM_REMOVE empties the queue, which is why a second call
        // returns only newer messages. Only posted messages are returned here; sent ones go
        // straight to the window procedure.
        std::vector<UINT> messages;
        MSG msg;
        while (::PeekMessageW(&msg, hwnd_, 0x400, 0x7FFF, PM_REMOVE)) messages.push_back(msg.message);
        return messages;
    }

private:
    HWND hwnd_ = nullptr;
};

// Holds one model and one controller that live through a whole test, so state carries over from
// message to message. Tests that need a clean start call Renew.
class Osd8Test : public OsdTest {
protected:
    void SetUp() override {
        OsdTest::SetUp();
        Renew();
    }
    // The controller goes first, while whatever the base fixture set up is still there.
    void TearDown() override {
        view_.reset();
        OsdTest::TearDown();
    }
    // The old controller must be gone before the new one is built, because its destruction empties
    // the model they share. A plain assignment would construct the new one first and then let the
    // old one wipe its start values.
    void Renew() {
        view_.reset();
        view_ = std::make_unique<RecordingView<Controller8>>(&model_);
    }
    Controller8& controller() { return view_->controller(); }
    // Writes straight into the model, so the controller does not react to the change.
    void Set(const Values& values) {
        for (const auto& [key, value] : values) model_.SetValue(key, value);
    }
    // A key that is missing reads as -99, so it fails against any other expected value instead of
    // passing as 0.
    void ExpectValues(const Values& values, const std::string& context) {
        for (const auto& [key, value] : values) EXPECT_EQ(ReadOr(model_, key, -99), value) << context << ": " << key;
    }
    // Reduces each recorded notification to its map code, in order. A code of -1 is a notification
    // that clears the OSD.
    std::vector<int> ShownCodes() const {
        std::vector<int> codes;
        for (const Shown& s : view_->shown) codes.push_back(s.map_code);
        return codes;
    }

    // Declared before view_, so it is destroyed after the view whose controller holds a pointer to
    // it.
    Model model_;
    std::unique_ptr<RecordingView<Controller8>> view_;
};

TEST_F(Osd8Test, FreshModelHoldsItsTablesAndStartValues) {
    // Six icon entries, two UI type entries and the three start values checked on the next line.
    EXPECT_EQ(model_.getCount(), 6 + 2 + 3);
    ExpectValues({{"MAPCODE", -1}, {"KEYHOOK", 0}, {"SYSTEMWOW64", 1}}, "fresh");
    const std::map<int, int> icons = {{4, 5}, {5, 22}, {7, 1}, {8, 0}, {36, 48}, {37, 47}};
    // The sweep also covers codes that must have no entry. Code 4 has to give icon 5, while code 6
    // has to give the fallback -99, so a stray table row fails as well as a missing one.
    for (int code = -1; code <= 80; ++code) {
        auto icon = icons.find(code);
        EXPECT_EQ(ReadOr(model_, "MAPCODE_ICON", code, -99), icon == icons.end() ? -99 : icon->second) << code;
        EXPECT_EQ(ReadOr(model_, "MAPCODE_UITYPE", code, -99), code == 32 || code == 34 ? 1 : -99) << code;
    }
    // The controller removes its tables and values when it is destroyed; Renew depends on this.
    view_.reset();
    EXPECT_EQ(model_.getCount(), 0);
}

TEST_F(Osd8Test, StartUpPushesTheSequenceOfThePcType) {
    // These run on every start, whatever the PC type. GetPCType comes last because its answer
    // decides what follows.
    const Lines common = {L"CmdDeployment::CmdOOBEtaskForWin8", L"CmdSoundControl::CmdSetAudioNotification",
                          L"CmdKeyhook::CmdStart",
                          L"CmdDisplayManager::CmdInitODMforWin8 s:" + ovel::CurrentUserName(),
                          L"CmdPCInfo::GetPCType"};
    // Pushed for types 1 and 4 only. The final query returns the silent mode, and a result of 1
    // makes the controller set it again.
    const Lines portable = {L"CmdTouchpad::SyncLED",
                            L"CmdProgramExecution::CmdExecuteExpressCacheRun",
                            L"CmdEcoMode::CallEcomodeKeepGoing_1min v:1",
                            L"CmdKeyBoardBacklit::OnIdle",
                            L"CmdUSBMonitor::USBMonitorStart",
                            L"CmdAirplane::AirplaneMonitorStart",
                            L"CmdSoundControl::CmdSetMuteLED",
                            L"CmdSilentModeControl::CmdGetSilentMode"};
    auto join = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The field "after" holds what follows the common lines. Permission 1 adds CmdExecuteHotlane.
    // Only the portable types ask GetIsSystemWow64, which is scripted to answer 0, so they end
    // with 0 while the others keep the start value 1. Type 0 stops right after the common part,
    // even with permission 1.
    const struct {
        const char* name;
        int type;
        int permission;
        int silent;
        Lines after;
        int wow64;
    } cases[] = {
        {"notebook, user, silent off", 1, 0, 0,
         join(join({L"CmdGetProgramPermissionLevel"}, portable), {L"CmdPCInfo::GetIsSystemWow64"}), 0},
        {"slate, administrator, silent on", 4, 1, 1,
         join(join({L"CmdGetProgramPermissionLevel", L"CmdProgramExecution::CmdExecuteHotlane"}, portable),
              {L"CmdSilentModeControl::CmdSetSilentMode v:1", L"CmdPCInfo::GetIsSystemWow64"}),
         0},
        {"all-in-one, user", 2, 0, 1,
         {L"CmdGetProgramPermissionLevel", L"CmdProgramExecution::CmdExecuteExpressCacheRun"}, 1},
        {"desktop, administrator", 3, 1, 1,
         {L"CmdGetProgramPermissionLevel", L"CmdProgramExecution::CmdExecuteHotlane",
          L"CmdProgramExecution::CmdExecuteExpressCacheRun"},
         1},
        {"undetermined", 0, 1, 1, {}, 1},
    };
    // Commands that are merely pushed here get an empty result list; those whose answers the
    // controller uses get values below.
    Scripts all;
    for (const wchar_t* name :
         {L"CmdDeployment::CmdOOBEtaskForWin8", L"CmdSoundControl::CmdSetAudioNotification", L"CmdKeyhook::CmdStart",
          L"CmdProgramExecution::CmdExecuteHotlane", L"CmdTouchpad::SyncLED",
          L"CmdProgramExecution::CmdExecuteExpressCacheRun", L"CmdEcoMode::CallEcomodeKeepGoing_1min",
          L"CmdKeyBoardBacklit::OnIdle", L"CmdUSBMonitor::USBMonitorStart", L"CmdAirplane::AirplaneMonitorStart",
          L"CmdSoundControl::CmdSetMuteLED", L"CmdSilentModeControl::CmdSetSilentMode"})
        all.push_back({name, {}});
    // The two results arrive in the model as MODELNAME 42 and MAXKBDLEVEL 3. They differ from the
    // defaults 0 and 8, so a default cannot pass for an answer.
    all.push_back({L"CmdDisplayManager::CmdInitODMforWin8", {42, 3}});
    all.push_back({L"CmdPCInfo::GetIsSystemWow64", {0}});
    for (const auto& c : cases) {
        // A new controller for each case, so that the PCTYPE and SYSTEMWOW64 of the previous case
        // cannot satisfy this one.
        Renew();
        Scripts scripts = all;
        scripts.push_back({L"CmdGetProgramPermissionLevel", {c.permission}});
        scripts.push_back({L"CmdPCInfo::GetPCType", {c.type}});
        scripts.push_back({L"CmdSilentModeControl::CmdGetSilentMode", {c.silent}});
        Commands(scripts);
        // Taken after the setup, so only pushes caused by the message are compared.
        const size_t mark = PushCount();
        controller().OnMsg(nullptr, WM_INITDIALOG, 0, 0);
        EXPECT_EQ(PushesSince(mark), join(common, c.after)) << c.name;
        ExpectValues({{"MODELNAME", 42}, {"MAXKBDLEVEL", 3}, {"PCTYPE", c.type}, {"SYSTEMWOW64", c.wow64}}, c.name);
        EXPECT_FALSE(osd::Has(model_, "IS_STARTER")) << c.name;
    }
    // Without the initialisation command: model 0, keyboard maximum 8.
    Renew();
    Commands({});
    controller().OnMsg(nullptr, WM_INITDIALOG, 0, 0);
    ExpectValues({{"MODELNAME", 0}, {"MAXKBDLEVEL", 8}, {"PCTYPE", 0}, {"SYSTEMWOW64", 1}}, "no commands");
    // The monitor is attached: events reach the controller.
    Commands({{L"CmdOddControl::CmdOddEject", {}}});
    // The second field of the event is the map code. Key 27 shows no OSD, so no notification
    // follows and KEYHOOK is still 1 afterwards.
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "0", "0"})));
    ExpectValues({{"MAPCODE", 27}, {"KEYHOOK", 1}}, "key after start-up");
}

TEST_F(Osd8Test, RestartServerIsHandledEvenWhileBlocked) {
    Commands({{L"CmdDisplayManager::CmdRestartInitODMforWin8", {}}});
    controller().OnMsg(nullptr, WM_INITDIALOG, 0, 0);
    // Two different languages show which one is passed on: the command receives the first, written
    // as four hex digits, "0804".
    SetLanguages(0x0804, 0x0409);
    // KEYEVENT_BLOCKING suppresses keys, but a server restart has to get through with either
    // value.
    for (int blocking : {0, 1}) {
        Set({{"KEYEVENT_BLOCKING", blocking}});
        const size_t mark = PushCount();
        ASSERT_TRUE(testsupport::FakeCmdSendRestartServer());
        EXPECT_EQ(PushesSince(mark), Lines{L"CmdDisplayManager::CmdRestartInitODMforWin8 s:" +
                                           ovel::CurrentUserName() + L" s:0804"})
            << "blocking " << blocking;
    }
    // A restart is not a key event, so it neither sets a map code nor marks the hook.
    ExpectValues({{"MAPCODE", -1}, {"KEYHOOK", 0}}, "restart");
}

TEST_F(Osd8Test, EventsMarkTheKeyHookUntilTheNextNotification) {
    Commands({{L"CmdBatteryCapacity::CmdGetBatteryCapacity", {40}}, {L"CmdOddControl::CmdOddEject", {}},
              {L"CmdSoundControl::CmdOnVolumeChangeMutLED", {}},
              {L"CmdSoundControl::CmdVolumeBannerNotification", {}}});
    // The start-up message attaches the controller to the monitor; without it the events below
    // would not arrive.
    controller().OnMsg(nullptr, WM_INITDIALOG, 0, 0);
    // Differs from both keys used below, so an unwanted or missing update of this value shows up.
    Set({{"PREV_MAPCODE", 9}});
    // A USB key leaves "PREV_MAPCODE" alone: the erase rule clears the OSD it
    // names, and that notification ends the mark.
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetHIDInput", {"0", "27", "12", "9"})));
    ExpectValues({{"PREV_MAPCODE", 9}, {"MAPCODE", 27}, {"KEYHOOK", 0}}, "USB key");
    EXPECT_EQ(ShownCodes(), std::vector<int>{-1});
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "4", "0", "0"})));
    // Unlike the USB key, this event moves the old MAPCODE 27 into PREV_MAPCODE. As 27 is not 4, a
    // clearing -1 is sent before the battery OSD, and the last notification resets KEYHOOK to 0.
    ExpectValues({{"PREV_MAPCODE", 27}, {"MAPCODE", 4}, {"LEVEL", 40}, {"KEYHOOK", 0}}, "battery key");
    EXPECT_EQ(ShownCodes(), (std::vector<int>{-1, -1, 4}));
    // The audio event: two commands every time, no OSD.
    for (int i = 0; i < 2; ++i) {
        const size_t mark = PushCount();
        ASSERT_TRUE(testsupport::FakeCmdSendEvent(L"CmdSoundControl::CmdGetEvent", {L"50"}));
        EXPECT_EQ(PushesSince(mark), (Lines{L"CmdSoundControl::CmdOnVolumeChangeMutLED",
                                            L"CmdSoundControl::CmdVolumeBannerNotification"}));
    }
    // KEYHOOK stays 1 because the audio event sends no notification that could end the mark.
    ExpectValues({{"MESSAGE", 50}, {"KEYHOOK", 1}}, "audio event");
}

TEST_F(Osd8Test, WindowMessagesPushTheirCommands) {
    // A command that is not scripted leaves no entry in the push list, as the "command missing"
    // key cases show. Each command expected below therefore has to be listed here, and a new case
    // may need a new name.
    Scripts scripts;
    for (const wchar_t* name :
         {L"CmdDisplayControl::ChangeDisplayConfigurationByMessage", L"CmdSystemEventHander::CmdOnSuspend",
          L"CmdSystemEventHander::CmdOnResume", L"CmdMaxPerformance::OnEnable", L"CmdMaxPerformance::OnDisable",
          L"CmdSystemEventHander::CmdOnSessionChange", L"CmdSystemEventHander::CmdOnQueryEndSession",
          L"CmdTurboMode::CmdSetTurboModeStatus", L"CmdPowerPlan::OnEcoModeRestoreForWin8",
          L"CmdSilentMode::OnDisable", L"CmdPowerPlan::OnHighPerfomance", L"CmdPowerPlan::OnKorvaneOptimalMode",
          L"CmdSilentModeControl::CmdSetSilentMode", L"CmdPowerPlan::OnEcoModeForWin8",
          L"CmdKeyBoardBacklit::onSetIdleLevel", L"CmdDisplayColor::RecoverColorMode"})
        scripts.push_back({name, {}});
    Commands(scripts);
    // The header declares its data as a single byte. The extra DWORD makes sure that writing a
    // four-byte value there stays inside the object.
    struct Setting {
        POWERBROADCAST_SETTING head;
        DWORD rest;
    };
    // The table stores the addresses of these objects as LPARAM values. Separate allocations keep
    // the addresses valid when the vector grows, and the vector has to outlive the loop over the
    // cases.
    std::vector<std::unique_ptr<Setting>> settings;
    // All four data bytes are written whatever the length says. The "short data" case differs only
    // in its DataLength of 2, which is enough for the controller to ignore the setting.
    auto setting = [&settings](const GUID& guid, DWORD length, DWORD data) {
        settings.push_back(std::make_unique<Setting>());
        Setting& s = *settings.back();
        s.head.PowerSetting = guid;
        s.head.DataLength = length;
        *reinterpret_cast<DWORD*>(s.head.Data) = data;
        return reinterpret_cast<LPARAM>(&s);
    };
    // An empty push list means the message must be ignored. For the power source, 0 enables
    // maximum performance and both 1 and 2 disable it. Turbo passes its wParam on plus one, so 1
    // becomes v:2 and 0 becomes v:1. Message 0x4C8 picks the power mode by wParam: modes 0 to 2
    // restore from eco mode first, mode 3 enters it, and mode 4 does nothing.
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        Lines pushes;
    } cases[] = {
        {"display request", 0x978, 1, 2, {L"CmdDisplayControl::ChangeDisplayConfigurationByMessage v:1 v:2"}},
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, {L"CmdSystemEventHander::CmdOnSuspend"}},
        {"resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, {L"CmdSystemEventHander::CmdOnResume"}},
        {"on mains", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, setting(osd::kAcDcPowerSource, 4, 0),
         {L"CmdMaxPerformance::OnEnable"}},
        {"on battery", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, setting(osd::kAcDcPowerSource, 4, 1),
         {L"CmdMaxPerformance::OnDisable"}},
        {"short-term source", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, setting(osd::kAcDcPowerSource, 4, 2),
         {L"CmdMaxPerformance::OnDisable"}},
        {"source, short data", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, setting(osd::kAcDcPowerSource, 2, 0), {}},
        {"monitor", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, setting(osd::kMonitorPowerOn, 4, 1), {}},
        {"logon", WM_WTSSESSION_CHANGE, 5, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:1"}},
        {"unlock", WM_WTSSESSION_CHANGE, 8, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:1"}},
        {"lock", WM_WTSSESSION_CHANGE, 7, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:0"}},
        {"logoff", WM_WTSSESSION_CHANGE, 6, 0, {}},
        {"remote connect", WM_WTSSESSION_CHANGE, 3, 0, {}},
        {"query end session", WM_QUERYENDSESSION, 0, 0, {L"CmdSystemEventHander::CmdOnQueryEndSession"}},
        {"turbo 1", 0x33BF, 1, 0, {L"CmdTurboMode::CmdSetTurboModeStatus v:2"}},
        {"turbo 0", 0x33BF, 0, 0, {L"CmdTurboMode::CmdSetTurboModeStatus v:1"}},
        {"airplane switched elsewhere", 0x8B1, 73, 0, {}},
        {"high performance", 0x4C8, 0, 0,
         {L"CmdPowerPlan::OnEcoModeRestoreForWin8", L"CmdSilentMode::OnDisable", L"CmdPowerPlan::OnHighPerfomance"}},
        {"optimised", 0x4C8, 1, 0,
         {L"CmdPowerPlan::OnEcoModeRestoreForWin8", L"CmdSilentMode::OnDisable",
          L"CmdPowerPlan::OnKorvaneOptimalMode"}},
        {"silent", 0x4C8, 2, 0,
         {L"CmdPowerPlan::OnEcoModeRestoreForWin8", L"CmdSilentModeControl::CmdSetSilentMode v:1"}},
        {"eco", 0x4C8, 3, 0, {L"CmdSilentMode::OnDisable", L"CmdPowerPlan::OnEcoModeForWin8"}},
        {"power mode 4", 0x4C8, 4, 0, {}},
        {"keyboard idle", 0x4CA, 0, 3, {L"CmdKeyBoardBacklit::onSetIdleLevel v:3"}},
    };
    // All cases run on the same controller, so none of them may depend on a fresh state.
    for (const auto& c : cases) {
        const size_t mark = PushCount();
        EXPECT_EQ(controller().OnMsg(nullptr, c.message, c.wParam, c.lParam), 0) << c.name;
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
    }
    // After the whole table, no message may have acted as a key, created the blocking value or
    // started the OSD timer.
    ExpectValues({{"MAPCODE", -1}}, "messages");
    EXPECT_FALSE(osd::Has(model_, "KEYEVENT_BLOCKING"));
    EXPECT_FALSE(controller().IsTimerOn());
}

// One key press: the scripted commands and model values it starts from, and everything it must
// cause. Only the keys listed in "after" are checked, while the pushes, shown codes and posted
// messages have to match completely, including their order.
struct KeyCase {
    const char* name;
    Scripts commands;
    Values before;
    int code;
    Lines pushes;
    Values after;
    DWORD period;  // 0: no OSD timer
    std::vector<int> shown;
    std::vector<UINT> posted;  // to "Settings"
};

// Builds a new model and controller for each case, so the rows of a table are independent of each
// other.
class Osd8Keys : public OsdTest {
protected:
    // Calls HandleMapCode directly rather than sending an event, so the event handling that marks
    // KEYHOOK and moves PREV_MAPCODE is left out. Cases that need a previous key put PREV_MAPCODE
    // in "before".
    void Run(const KeyCase& c) {
        Model model;
        RecordingView<Controller8> view(&model);
        Commands(c.commands);
        for (const auto& [key, value] : c.before) model.SetValue(key, value);
        // Drops messages left from an earlier case; the window is shared by all cases of a test.
        settings_.Posted();
        const size_t mark = PushCount();
        view.controller().HandleMapCode(c.code);
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
        for (const auto& [key, value] : c.after) EXPECT_EQ(ReadOr(model, key, -99), value) << c.name << ": " << key;
        EXPECT_EQ(view.controller().IsTimerOn(), c.period != 0) << c.name;
        // The period is compared only when a timer is expected, since 0 in the table means that
        // none runs.
        if (c.period) {
            EXPECT_EQ(view.controller().OsdPeriod(), c.period) << c.name;
        }
        std::vector<int> shown;
        for (const Shown& s : view.shown) shown.push_back(s.map_code);
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(settings_.Posted(), c.posted) << c.name;
    }
    SettingsWindow settings_;
};

TEST_F(Osd8Keys, ShownKeys) {
    const wchar_t kBattery[] = L"CmdBatteryCapacity::CmdGetBatteryCapacity";
    const wchar_t kScheme[] = L"CmdPowerSchemeControl::CmdGetPowerSchemeInfo";
    const wchar_t kCam[] = L"CmdWebCamMicControl::CmdWebCamMicToggle";
    // Some keys are replaced by the code that is shown. Key 4 becomes 5 when the capacity is 255
    // or unavailable, key 6 becomes 8 or 7 after switching the backlight, and key 35 becomes 37 or
    // 36. Selections (32 and 34) stay for 2000 ms instead of 1500. Pressing 32 again asks nothing
    // and moves the index on: 2 + 1 reaches MAXINDEX 3 and wraps to 0.
    const KeyCase cases[] = {
        {"battery", {{kBattery, {80}}}, {}, 4, {kBattery}, {{"LEVEL", 80}, {"IS_SHOW_OSD", 1}}, 1500, {4}, {}},
        {"no battery", {{kBattery, {255}}}, {}, 4, {kBattery}, {{"MAPCODE", 5}}, 1500, {5}, {}},
        {"battery command missing", {}, {}, 4, {}, {{"MAPCODE", 5}}, 1500, {5}, {}},
        {"backlight on", {{L"CmdLCDBacklitOnOff::GetStatus", {1}}, {L"CmdLCDBacklitOnOff::OnDisable", {}}}, {}, 6,
         {L"CmdLCDBacklitOnOff::GetStatus", L"CmdLCDBacklitOnOff::OnDisable"}, {{"MAPCODE", 8}}, 1500, {8}, {}},
        {"backlight off", {{L"CmdLCDBacklitOnOff::GetStatus", {2}}, {L"CmdLCDBacklitOnOff::OnEnable", {}}}, {}, 6,
         {L"CmdLCDBacklitOnOff::GetStatus", L"CmdLCDBacklitOnOff::OnEnable"}, {{"MAPCODE", 7}}, 1500, {7}, {}},
        {"power scheme", {{kScheme, {3, 2}}}, {}, 32, {kScheme}, {{"MAXINDEX", 3}, {"INDEX", 2}}, 2000, {32}, {}},
        {"power scheme again", {{kScheme, {3, 2}}}, {{"PREV_MAPCODE", 32}, {"MAXINDEX", 3}, {"INDEX", 2}}, 32, {},
         {{"INDEX", 0}, {"ERASE", 0}}, 2000, {32}, {}},
        {"touchpad selection", {}, {{"INDEX", 1}}, 34, {}, {{"INDEX", 0}}, 2000, {34}, {}},
        {"touchpad selection again", {}, {{"PREV_MAPCODE", 34}, {"INDEX", 1}}, 34, {}, {{"INDEX", 2}}, 2000, {34}, {}},
        {"webcam off", {{kCam, {0}}}, {}, 35, {kCam}, {{"MAPCODE", 37}}, 1500, {37}, {}},
        {"webcam on", {{kCam, {1}}}, {}, 35, {kCam}, {{"MAPCODE", 36}}, 1500, {36}, {}},
    };
    for (const KeyCase& c : cases) Run(c);
}

TEST_F(Osd8Keys, KeysWithoutAnOsd) {
    // The second result is the current level and the third the number of levels. At level 4 of 5,
    // "up" stays at 4, because the highest level is one below the maximum; "down" stays at 0. Both
    // keys end as code 41, and the level is set even when it has not changed.
    const wchar_t kKbdInfo[] = L"CmdKeyBoardBacklit::GetInformation";
    const wchar_t kKbdSet[] = L"CmdKeyBoardBacklit::OnSetBrightnessLevel";
    // This is asked first. If it answers 1, the key ends as code 52 and the current mode is
    // neither read nor changed. Otherwise the mode is flipped: 0 gives v:1 and code 50, 1 gives
    // v:0 and code 51. The settings window is told in all three cases.
    const wchar_t kDisabled[] = L"CmdSilentModeControl::GetSilentModeDisableStatus";
    const wchar_t kSilent[] = L"CmdSilentModeControl::CmdGetSilentMode";
    const wchar_t kSetSilent[] = L"CmdSilentModeControl::CmdSetSilentMode";
    // No row may start a timer. Keys 31 and 9 run their command and leave MAPCODE at -1, while
    // eject keeps its code. An unknown code shows nothing itself but still clears the OSD of a
    // different previous key. A blocked key pushes nothing, even though its command is available.
    const KeyCase cases[] = {
        {"keyboard up, maximum 5", {{kKbdInfo, {1, 4, 5, 0, 1, 0, 2}}, {kKbdSet, {}}}, {}, 39,
         {kKbdInfo, std::wstring(kKbdSet) + L" v:4 v:1"}, {{"MAPCODE", 41}, {"LEVEL", 4}, {"IS_SHOW_OSD", 0}}, 0, {}, {}},
        {"keyboard down at 0", {{kKbdInfo, {1, 0, 3}}, {kKbdSet, {}}}, {}, 40,
         {kKbdInfo, std::wstring(kKbdSet) + L" v:0 v:1"}, {{"MAPCODE", 41}, {"LEVEL", 0}}, 0, {}, {}},
        {"silent on", {{kDisabled, {0}}, {kSilent, {0}}, {kSetSilent, {1}}}, {}, 49,
         {kDisabled, kSilent, std::wstring(kSetSilent) + L" v:1"}, {{"MAPCODE", 50}}, 0, {}, {0x473}},
        {"second silent key, off", {{kDisabled, {0}}, {kSilent, {1}}, {kSetSilent, {1}}}, {}, 53,
         {kDisabled, kSilent, std::wstring(kSetSilent) + L" v:0"}, {{"MAPCODE", 51}}, 0, {}, {0x473}},
        {"silent cannot change", {{kDisabled, {1}}, {kSilent, {1}}, {kSetSilent, {1}}}, {}, 49, {kDisabled},
         {{"MAPCODE", 52}}, 0, {}, {0x473}},
        {"eject", {{L"CmdOddControl::CmdOddEject", {}}}, {}, 27, {L"CmdOddControl::CmdOddEject"}, {{"MAPCODE", 27}}, 0, {}, {}},
        {"settings window", {{L"CmdSettingsHub::ShowDialog", {}}}, {}, 31, {L"CmdSettingsHub::ShowDialog v:1"},
         {{"MAPCODE", -1}}, 0, {}, {}},
        {"wireless", {{L"CmdWirelessControl::CmdWirelessDeviceOnOff", {}}}, {}, 9,
         {L"CmdWirelessControl::CmdWirelessDeviceOnOff"}, {{"MAPCODE", -1}}, 0, {}, {}},
        {"unknown code", {}, {}, 11, {}, {{"MAPCODE", 11}, {"LEVEL", 0}, {"IS_SHOW_OSD", 0}, {"ERASE", 1}}, 0, {}, {}},
        {"unknown code over the battery OSD", {}, {{"PREV_MAPCODE", 4}}, 11, {}, {{"MAPCODE", 11}, {"ERASE", 1}}, 0,
         {-1}, {}},
        {"blocked", {{L"CmdOddControl::CmdOddEject", {}}}, {{"KEYEVENT_BLOCKING", 1}}, 27, {}, {{"MAPCODE", -1}}, 0,
         {}, {}},
    };
    for (const KeyCase& c : cases) Run(c);
}

TEST_F(Osd8Keys, TouchpadKeysByTouchpadType) {
    const wchar_t kType[] = L"CmdTouchpad::GetType";
    const wchar_t kStatus[] = L"CmdTouchpad::GetStatus";
    const wchar_t kOn[] = L"CmdTouchpad::OnEnable";
    const wchar_t kOff[] = L"CmdTouchpad::OnDisable";
    // Both switching commands are available in every case, so a row that expects neither shows a
    // decision of the controller and not a missing command.
    const Scripts all = {{kOn, {}}, {kOff, {}}};
    auto with = [&all](Scripts more) {
        more.insert(more.end(), all.begin(), all.end());
        return more;
    };
    // Type 0 reads the status before switching, and status 2 switches nothing. Type 1 never asks
    // for the status, although it is scripted, and follows the key: 21 turns off, 20 turns on.
    // Type 2, also assumed when the type command is missing, switches nothing. The settings window
    // gets 0x474 every time. A TOUCHPAD_TYPE already in the model is used without asking.
    const KeyCase cases[] = {
        {"off, SMBus, on", with({{kType, {0}}, {kStatus, {1}}}), {}, 21, {kType, kStatus, kOff},
         {{"TOUCHPAD_TYPE", 0}, {"TOUCHPAD_STATUS", 0}, {"MAPCODE", 21}}, 0, {}, {0x474}},
        {"on, SMBus, off", with({{kType, {0}}, {kStatus, {0}}}), {}, 20, {kType, kStatus, kOn},
         {{"TOUCHPAD_STATUS", 1}}, 0, {}, {0x474}},
        {"SMBus, status unknown", with({{kType, {0}}, {kStatus, {2}}}), {}, 20, {kType, kStatus},
         {{"TOUCHPAD_STATUS", 2}}, 0, {}, {0x474}},
        {"off, BIOS", with({{kType, {1}}, {kStatus, {0}}}), {}, 21, {kType, kOff}, {{"TOUCHPAD_STATUS", 0}}, 0, {},
         {0x474}},
        {"on, BIOS", with({{kType, {1}}, {kStatus, {0}}}), {}, 20, {kType, kOn}, {{"TOUCHPAD_STATUS", 1}}, 0, {},
         {0x474}},
        {"not supported", with({{kType, {2}}, {kStatus, {1}}}), {}, 21, {kType}, {{"TOUCHPAD_TYPE", 2}}, 0, {},
         {0x474}},
        {"type command missing", with({{kStatus, {1}}}), {}, 21, {}, {{"TOUCHPAD_TYPE", 2}}, 0, {}, {0x474}},
        {"type known", with({{kType, {0}}, {kStatus, {1}}}), {{"TOUCHPAD_TYPE", 1}}, 21, {kOff},
         {{"TOUCHPAD_STATUS", 0}}, 0, {}, {0x474}},
    };
    for (const KeyCase& c : cases) Run(c);
}

TEST_F(Osd8Keys, TouchpadTypeIsAskedOncePerController) {
    // Run would make a new model for each key, so this test keeps one pair through all three
    // presses.
    Model model;
    RecordingView<Controller8> view(&model);
    Commands({{L"CmdTouchpad::GetType", {1}}, {L"CmdTouchpad::OnEnable", {}}, {L"CmdTouchpad::OnDisable", {}}});
    const size_t mark = PushCount();
    // GetType appears once, before the first switch; the later keys take the type stored in the
    // model.
    for (int code : {21, 20, 21}) view.controller().HandleMapCode(code);
    EXPECT_EQ(PushesSince(mark),
              (Lines{L"CmdTouchpad::GetType", L"CmdTouchpad::OnDisable", L"CmdTouchpad::OnEnable", L"CmdTouchpad::OnDisable"}));
    EXPECT_EQ(settings_.Posted(), (std::vector<UINT>{0x474, 0x474, 0x474}));
}

// Every timeout starts the key hook again (a running hook only records its
// values), commits a selection and clears.
TEST_F(Osd8Keys, TimeoutRestartsTheKeyHookCommitsAndClears) {
    // The index is the selection to commit. The battery row has an index and an available scheme
    // command as well, yet must not push it, because code 4 is not a selection.
    const struct {
        const char* name;
        int map_code;
        int index;
        Scripts commands;
        Lines pushes;
    } cases[] = {
        {"power scheme", 32, 2, {{L"CmdPowerSchemeControl::CmdSetPowerScheme", {}}},
         {L"CmdKeyhook::CmdStart", L"CmdPowerSchemeControl::CmdSetPowerScheme v:2"}},
        {"touchpad", 34, 1, {{L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus", {}}},
         {L"CmdKeyhook::CmdStart", L"CmdTouchPadPointingStickControl::CmdSetTouchPadPointingStickStatus v:1"}},
        {"power scheme, command missing", 32, 2, {}, {L"CmdKeyhook::CmdStart"}},
        {"battery", 4, 2, {{L"CmdPowerSchemeControl::CmdSetPowerScheme", {}}}, {L"CmdKeyhook::CmdStart"}},
    };
    for (const auto& c : cases) {
        Model model;
        RecordingView<Controller8> view(&model);
        Commands(c.commands);
        // Defined apart from the case scripts, so it is also there for the row whose script list
        // is empty.
        testsupport::FakeCmdDefine(L"CmdKeyhook::CmdStart");
        model.SetValue("MAPCODE", c.map_code);
        model.SetValue("INDEX", c.index);
        model.SetValue("LEVEL", 7);
        // Starts marked, so the 0 expected below proves that the timeout's notification ended the
        // mark.
        model.SetValue("KEYHOOK", 1);
        view.controller().StartTimer(1500);
        const size_t mark = PushCount();
        Tick(view.controller());
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
        // The third field is the index. It is back at 0 after a selection but remains 2 for the
        // battery. The command still received the old index, so the commit has to come before the
        // reset. This also holds for the row whose commit command is missing.
        EXPECT_EQ(view.shown, (std::vector<Shown>{{-1, 0, c.map_code == 4 ? 2 : 0, -99}})) << c.name;
        EXPECT_EQ(ReadOr(model, "KEYHOOK", -99), 0) << c.name;
        EXPECT_FALSE(view.controller().IsTimerOn()) << c.name;
    }
    // Takes the definition away again, so that later tests do not find a key hook command they did
    // not ask for.
    testsupport::FakeCmdRemove(L"CmdKeyhook::CmdStart");
}

TEST_F(Osd8Keys, TimeoutLeavesTheKeyHookWhenAnotherProgramOwnsTheDisplayManagerClass) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    // The controller recognises the other program by this window class, so a plain window made by
    // the test itself is enough to stand in for it.
    wc.lpszClassName = L"-Display Manager-";
    ::RegisterClassW(&wc);
    HWND other = ::CreateWindowExW(0, wc.lpszClassName, L"-Display Manager-", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   wc.hInstance, nullptr);
    // Stops here if the window could not be made, since the rest would then test the ordinary
    // timeout.
    ASSERT_NE(other, nullptr);
    Model model;
    RecordingView<Controller8> view(&model);
    // The command is available, so an empty push list can only mean that the controller chose not
    // to start the hook.
    Commands({{L"CmdKeyhook::CmdStart", {}}});
    view.controller().StartTimer(1500);
    const size_t mark = PushCount();
    Tick(view.controller());
    EXPECT_TRUE(PushesSince(mark).empty());
    ::DestroyWindow(other);
}

}  // namespace
