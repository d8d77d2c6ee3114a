// The Windows 7 OSD controller against the fake command module: tables,
// start-up, messages, command events, keys and timeouts.
#include "osd_fixture.h"

#include <osdcontrol/controller7.h>
#include <osdcontrol/environment.h>
#include <osdcontrol/power_events.h>

#include <ovelapi/ovelapi.h>

#include <ovel/account.h>

#include <map>

using namespace osdtest;
using osd::ReadOr;
using Controller7 = osd7::Controller_DisplayManager;

namespace {

using Values = std::vector<std::pair<const char*, int>>;
using Scripts = std::vector<std::pair<std::wstring, std::vector<int>>>;
using Lines = std::vector<std::wstring>;

// Fixture with one model and one controller at a time. Tests that loop over rows call Renew when
// each row needs a clean model; where they do not, the rows build on each other.
class Osd7Test : public OsdTest {
protected:
    // The view comes up after the base fixture and goes down before it, so the controller lives
    // entirely within the base's setup.
    void SetUp() override {
        OsdTest::SetUp();
        view_ = std::make_unique<RecordingView<Controller7>>(&model_);
    }
    void TearDown() override {
        view_.reset();
        OsdTest::TearDown();
    }
    Controller7& controller() { return view_->controller(); }
    void Set(const Values& values) {
        for (const auto& [key, value] : values) model_.SetValue(key, value);
    }
    void ExpectValues(const Values& values, const std::string& context) {
        // The fallback -99 differs from the values expected here, so a property missing from the
        // model fails the comparison.
        for (const auto& [key, value] : values) EXPECT_EQ(ReadOr(model_, key, -99), value) << context << ": " << key;
    }
    std::vector<int> ShownCodes() const {
        std::vector<int> codes;
        for (const Shown& s : view_->shown) codes.push_back(s.map_code);
        return codes;
    }
    // WM_INITDIALOG is what starts the controller; until then it receives no command events.
    void StartUp() { controller().OnMsg(nullptr, WM_INITDIALOG, 0, 0); }
    // A new view and controller; the old controller clears the model first.
    void Renew() {
        // The old view must go first. Assigning the new one directly would construct its
        // controller before the old one is destroyed, and that destruction would then wipe the
        // tables the new one had just loaded.
        view_.reset();
        view_ = std::make_unique<RecordingView<Controller7>>(&model_);
    }

    // Declared before view_ and so destroyed after it; the view was given a pointer to this model.
    Model_DisplayManager model_;
    std::unique_ptr<RecordingView<Controller7>> view_;
};

TEST_F(Osd7Test, FreshModelHoldsTheTablesAndTheStartValuesOnly) {
    EXPECT_EQ(model_.GetSubjectNameW(), L"Model_DisplayManager");
    // 33 icon entries, 10 UI types and the three start values make 46 properties; one stray or
    // missing write changes the count.
    EXPECT_EQ(model_.getCount(), 33 + 10 + 3);
    ExpectValues({{"MAPCODE", -1}, {"VOLUMECHANGING", 0}, {"VOLUMECHANGING_HID", 0}}, "fresh");
    // Written out again instead of reading kIconTable7, so that a changed table entry fails here.
    const std::map<int, int> icons = {{2, 26},  {4, 5},   {5, 22},  {7, 1},   {8, 0},   {13, 0},  {16, 2},
                                      {18, 31}, {19, 30}, {20, 33}, {21, 32}, {22, 21}, {23, 20}, {24, 19},
                                      {25, 18}, {27, 38}, {36, 48}, {37, 47}, {38, 49}, {41, 4},  {50, 44},
                                      {51, 43}, {52, 50}, {54, 46}, {55, 45}, {62, 24}, {63, 23}, {65, 29},
                                      {66, 28}, {68, 17}, {69, 16}, {70, 37}, {71, 36}};
    const std::map<int, int> types = {{1, 1},  {3, 1},  {26, 2}, {29, 4}, {30, 4},
                                      {32, 1}, {34, 1}, {48, 3}, {52, 3}, {53, 1}};
    // The range runs past both ends of the tables, so codes without an entry are checked to be
    // absent as well as the others to be right.
    for (int code = -1; code <= 80; ++code) {
        auto icon = icons.find(code);
        auto type = types.find(code);
        EXPECT_EQ(ReadOr(model_, "MAPCODE_ICON", code, -99), icon == icons.end() ? -99 : icon->second) << code;
        EXPECT_EQ(ReadOr(model_, "MAPCODE_UITYPE", code, -99), type == types.end() ? -99 : type->second) << code;
    }
    EXPECT_TRUE(view_->shown.empty());
}

TEST_F(Osd7Test, DestructionClearsTheModelAndANewControllerReloadsIt) {
    view_.reset();
    // The controller clears the whole model on destruction, tables included, and Current() goes
    // back to null.
    EXPECT_EQ(model_.getCount(), 0);
    EXPECT_EQ(Controller7::Current(), nullptr);
    Renew();
    EXPECT_EQ(model_.getCount(), 33 + 10 + 3);
    EXPECT_EQ(Controller7::Current(), &controller());
}

TEST(OsdGroups, OnlyTheListedPairsKeepTheOsd) {
    // Each pair is previous, then current. Level codes work in one direction, 13 to 11, while on
    // and off codes such as 62 and 63 keep the OSD both ways.
    const std::vector<std::pair<int, int>> same = {{1, 3},  {3, 1},  {13, 11}, {13, 12}, {16, 14}, {16, 15},
                                                   {16, 74}, {16, 75}, {18, 19}, {19, 18}, {41, 39}, {41, 40},
                                                   {62, 63}, {63, 62}, {65, 66}, {66, 65}, {68, 69}, {69, 68}};
    for (const auto& [previous, current] : same) EXPECT_FALSE(osd::IsOtherOsdGroup(previous, current)) << previous << "->" << current;
    // The reversed pair 11 to 13 and equal codes such as 13 to 13 count as another group;
    // ApplyEraseRule handles equality before it asks. USB mute, 76, is not among the volume keys
    // that 16 accepts.
    const std::vector<std::pair<int, int>> other = {{1, 1},   {13, 13}, {13, 14}, {16, 76}, {16, 17}, {11, 13},
                                                    {14, 16}, {62, 62}, {62, 65}, {41, 41}, {32, 32}, {4, 6}};
    for (const auto& [previous, current] : other) EXPECT_TRUE(osd::IsOtherOsdGroup(previous, current)) << previous << "->" << current;
}

// Start-up by PC type: what follows CmdPCInfo::GetPCType.
TEST_F(Osd7Test, StartUpPushesTheSequenceOfThePcType) {
    // Pushed in this order before the PC type is asked for, whatever the type turns out to be.
    const Lines common = {L"CmdDeployment::CmdOOBEtask", L"CmdSoundControl::CmdSetAudioNotification",
                          L"CmdKeyhook::CmdStart", L"CmdSpeedBoot::BootOptimize",
                          L"CmdDisplayManager::CmdInitODM s:" + ovel::CurrentUserName()};
    const Lines portable = {L"CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup",
                            L"CmdBatteryLifeExtend::SetCountFile",
                            L"CmdProgramExecution::CmdExecuteExpressCacheRun",
                            L"CmdEcoMode::CallEcomodeKeepGoing_1min v:1",
                            L"CmdKeyBoardBacklit::OnIdle",
                            L"CmdUSBMonitor::USBMonitorStart",
                            L"CmdSoundControl::CmdSetMuteLED"};
    auto join = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The type decides what follows: 1 and 4 ask for the permission level, push CmdExecuteHotlane
    // only for level 1, and go on with the portable list. Types 2 and 3 push CmdExecuteHotlane
    // without asking for the level, then CmdSilentMode::OnDisable. Type 0, like a missing command,
    // adds nothing.
    const struct {
        const char* name;
        bool has_type;
        int type;
        int permission;
        Lines after;  // pushes after the PC type query
    } cases[] = {
        {"notebook, user", true, 1, 0, join({L"CmdGetProgramPermissionLevel"}, portable)},
        {"notebook, administrator", true, 1, 1,
         join({L"CmdGetProgramPermissionLevel", L"CmdProgramExecution::CmdExecuteHotlane"}, portable)},
        {"slate, user", true, 4, 0, join({L"CmdGetProgramPermissionLevel"}, portable)},
        {"all-in-one", true, 2, 1, {L"CmdProgramExecution::CmdExecuteHotlane", L"CmdSilentMode::OnDisable"}},
        {"desktop", true, 3, 0, {L"CmdProgramExecution::CmdExecuteHotlane", L"CmdSilentMode::OnDisable"}},
        {"undetermined", true, 0, 1, {}},
        {"no PC type command", false, 0, 1, {}},
    };
    // Scripts the commands of the expected sequences, since an unscripted one would leave no push.
    // CmdInitODM answers {1, 77, 5}, which must come out as IS_STARTER, MODELNAME and MAXKBDLEVEL.
    Scripts all = {{L"CmdDeployment::CmdOOBEtask", {}},
                   {L"CmdSoundControl::CmdSetAudioNotification", {}},
                   {L"CmdKeyhook::CmdStart", {}},
                   {L"CmdSpeedBoot::BootOptimize", {}},
                   {L"CmdDisplayManager::CmdInitODM", {1, 77, 5}},
                   {L"CmdProgramExecution::CmdExecuteHotlane", {}},
                   {L"CmdProgramExecution::CmdExecuteBatteryLifeExtenderPopup", {}},
                   {L"CmdBatteryLifeExtend::SetCountFile", {}},
                   {L"CmdProgramExecution::CmdExecuteExpressCacheRun", {}},
                   {L"CmdEcoMode::CallEcomodeKeepGoing_1min", {}},
                   {L"CmdKeyBoardBacklit::OnIdle", {}},
                   {L"CmdUSBMonitor::USBMonitorStart", {}},
                   {L"CmdSoundControl::CmdSetMuteLED", {}},
                   {L"CmdSilentMode::OnDisable", {}}};
    for (const auto& c : cases) {
        Renew();
        Scripts scripts = all;
        scripts.push_back({L"CmdGetProgramPermissionLevel", {c.permission}});
        // Without a script the query leaves no push and PCTYPE reads 0, the same as undetermined.
        if (c.has_type) scripts.push_back({L"CmdPCInfo::GetPCType", {c.type}});
        Commands(scripts);
        const size_t mark = PushCount();
        StartUp();
        Lines expected = common;
        if (c.has_type) expected.push_back(L"CmdPCInfo::GetPCType");
        expected = join(expected, c.after);
        EXPECT_EQ(PushesSince(mark), expected) << c.name;
        ExpectValues({{"IS_STARTER", 1}, {"MODELNAME", 77}, {"MAXKBDLEVEL", 5}, {"PCTYPE", c.type}, {"MAPCODE", -1}},
                     c.name);
        // The monitor is attached: a key event reaches the controller.
        Commands({{L"CmdOddControl::CmdOddEject", {}}});
        // 27 is the eject key and is sent as the second result, after the message number 0. It
        // would change nothing if start-up had not attached the monitor.
        ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "0", "0"})));
        EXPECT_EQ(ReadOr(model_, "MAPCODE", -99), 27) << c.name;
    }
}

TEST_F(Osd7Test, StartUpWithoutCommandsSkipsThemAndStillAttachesTheMonitor) {
    const size_t mark = PushCount();
    // Not attached before start-up: the event changes nothing.
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "50", "0", "0"})));
    EXPECT_EQ(ReadOr(model_, "MAPCODE", -99), -1);
    StartUp();
    EXPECT_TRUE(PushesSince(mark).empty());
    ExpectValues({{"IS_STARTER", 0}, {"MODELNAME", 0}, {"MAXKBDLEVEL", 0}, {"PCTYPE", 0}}, "no commands");
    // The same event that was ignored before start-up now reaches the controller. 50 is a result
    // icon, not a key, so it ends as -1 with one clearing notification.
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "50", "0", "0"})));
    EXPECT_EQ(ReadOr(model_, "MAPCODE", -99), -1) << "an unknown code clears";
    EXPECT_EQ(ReadOr(model_, "PREV_MAPCODE", -99), -1);
    EXPECT_EQ(ShownCodes(), std::vector<int>{-1});
    // Destroyed: detached again.
    view_.reset();
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "50", "0", "0"})));
    // The destroyed controller emptied the model, and the event must not write into it again; a
    // monitor still attached would have left properties behind.
    EXPECT_EQ(model_.getCount(), 0);
}

// "RestartServer" re-initialises the engine's OSD support, also while key
// input is blocked (the restart command restarts the key hook too).
TEST_F(Osd7Test, RestartServerPushesOnlyTheRestartCommandEvenWhileBlocked) {
    Commands({{L"CmdDisplayManager::CmdRestartInitODM", {}}});
    StartUp();
    // The UI language 0x0412 comes back as the text 0412 in the push; the system language 0x0409
    // must not appear there.
    SetLanguages(0x0412, 0x0409);
    for (int blocking : {0, 1}) {
        // 13 stands for an OSD on screen, which the restart must leave alone in both rounds.
        Set({{"KEYEVENT_BLOCKING", blocking}, {"MAPCODE", 13}});
        const size_t mark = PushCount();
        ASSERT_TRUE(testsupport::FakeCmdSendRestartServer());
        EXPECT_EQ(PushesSince(mark), Lines{L"CmdDisplayManager::CmdRestartInitODM s:" + ovel::CurrentUserName() +
                                           L" s:0412"})
            << "blocking " << blocking;
        ExpectValues({{"MAPCODE", 13}, {"KEYEVENT_BLOCKING", blocking}}, "restart");
    }
    EXPECT_TRUE(view_->shown.empty());
}

// What each event writes into the model, and where it goes.
TEST_F(Osd7Test, EventsWriteTheirPropertiesAndDispatch) {
    Commands({{L"CmdTurboMode::CmdSetTurboModeStatus", {}}, {L"CmdSoundControl::CmdSetMuteLED", {}},
              {L"CmdOddControl::CmdOddEject", {}}});
    StartUp();
    // The rows share one model and must keep their order: a checked PREV_MAPCODE is the MAPCODE
    // the row before left, so the USB key sees -1 only because the fourth row wrote it. 4294967295
    // becomes -1 in 32 bits, and 13247 is 0x33BF, a message that takes precedence over the map
    // code 27 beside it. Missing results read as 0. The last two rows find MESSAGE still at 50
    // from the mixer row.
    const struct {
        const char* name;
        std::string xml;
        Values after;
        Lines pushes;
    } cases[] = {
        {"key", EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "1", "4294967295"}),
         {{"PREV_MAPCODE", -1}, {"MESSAGE", 0}, {"MAPCODE", 27}, {"VKSHIFT", 1}, {"VKMENU", -1}},
         {L"CmdOddControl::CmdOddEject"}},
        {"key with two results", EventXml("CmdKeyhook::CmdGetInput", {"0", "27"}),
         {{"PREV_MAPCODE", 27}, {"MAPCODE", 27}, {"VKSHIFT", 0}, {"VKMENU", 0}},
         {L"CmdOddControl::CmdOddEject"}},
        {"key with a message is a message", EventXml("CmdKeyhook::CmdGetInput", {"13247", "27", "0", "0"}),
         {{"MESSAGE", 0x33BF}, {"MAPCODE", 27}},
         {L"CmdTurboMode::CmdSetTurboModeStatus v:1"}},
        {"no key, no message", EventXml("CmdKeyhook::CmdGetInput", {"0", "-1", "0", "0"}),
         {{"PREV_MAPCODE", 27}, {"MESSAGE", 0}, {"MAPCODE", -1}},
         {}},
        {"USB key", EventXml("CmdKeyhook::CmdGetHIDInput", {" +0", "27", "12", "233"}),
         {{"PREV_MAPCODE", -1}, {"MESSAGE", 0}, {"MAPCODE", 27}, {"VKSHIFT", 0}},
         {L"CmdOddControl::CmdOddEject"}},
        {"forwarded message", EventXml("CmdKeyhook::CmdGetNotify", {"13247", "1", "7"}),
         {{"MESSAGE", 0x33BF}, {"WPARAM", 1}, {"LPARAM", 7}},
         {L"CmdTurboMode::CmdSetTurboModeStatus v:2"}},
        {"mixer change", EventXml("CmdSoundControl::CmdGetEvent", {"50"}),
         {{"MESSAGE", 50}, {"WPARAM", 0}, {"LPARAM", 0}},
         {L"CmdSoundControl::CmdSetMuteLED"}},
        {"name in other case", EventXml("cmdkeyhook::cmdgetinput", {"0", "4", "0", "0"}), {{"MESSAGE", 50}}, {}},
        {"not a command message", "<Other><Name>CmdKeyhook::CmdGetInput</Name></Other>", {{"MESSAGE", 50}}, {}},
    };
    for (const auto& c : cases) {
        const size_t mark = PushCount();
        ASSERT_TRUE(testsupport::FakeCmdSendXml(true, c.xml)) << c.name;
        ExpectValues(c.after, c.name);
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
    }
    // The end of a command is not acted on.
    const size_t mark = PushCount();
    // false marks the end of the command; sent with true, key 27 ejects, as the first row shows.
    ASSERT_TRUE(testsupport::FakeCmdSendXml(false, EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "0", "0"})));
    EXPECT_EQ(PushesSince(mark), Lines{});
}

TEST_F(Osd7Test, KeyEventsAreDroppedWhileBlocked) {
    Commands({{L"CmdOddControl::CmdOddEject", {}}});
    StartUp();
    // 29 is the code of the running airplane animation, and it must still be in the model at the
    // end.
    Set({{"KEYEVENT_BLOCKING", 1}, {"MAPCODE", 29}});
    const size_t mark = PushCount();
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "0", "0"})));
    ASSERT_TRUE(testsupport::FakeCmdSendEvent(L"CmdSoundControl::CmdGetEvent", {L"50"}));
    EXPECT_TRUE(PushesSince(mark).empty());
    // Absent, not just unchanged: the events are dropped before they write either property.
    EXPECT_FALSE(osd::Has(model_, "PREV_MAPCODE"));
    EXPECT_FALSE(osd::Has(model_, "MESSAGE"));
    // The handler itself writes nothing either.
    controller().HandleMapCode(27, 0);
    ExpectValues({{"MAPCODE", 29}}, "blocked");
    EXPECT_FALSE(osd::Has(model_, "LEVEL"));
    EXPECT_FALSE(osd::Has(model_, "ERASE"));
}

// Window messages and system events, as the dialog passes them on.
TEST_F(Osd7Test, WindowMessagesPushTheirCommands) {
    // CmdMaxPerformance::OnEnable is scripted although no row expects it, so a push of it for the
    // Windows 8 message 0x4C8 would show up.
    Commands({{L"CmdDisplayControl::ChangeDisplayConfigurationByMessage", {}},
              {L"CmdSystemEventHander::CmdOnSuspend", {}},
              {L"CmdSystemEventHander::CmdOnResume", {}},
              {L"CmdDisplayColor::RecoverColorMode", {}},
              {L"CmdSystemEventHander::CmdOnSessionChange", {}},
              {L"CmdSystemEventHander::CmdOnQueryEndSession", {}},
              {L"CmdTurboMode::CmdSetTurboModeStatus", {}},
              {L"CmdMaxPerformance::OnEnable", {}}});
    // POWERBROADCAST_SETTING ends in a one-byte data array; rest adds room so that writing a whole
    // DWORD there stays inside the object.
    struct Setting {
        POWERBROADCAST_SETTING head;
        DWORD rest;
    };
    // Returns an owning raw pointer, which the callers below put into a unique_ptr at once. The
    // structures must outlive the loop, as the rows carry only their addresses.
    auto setting = [](const GUID& guid, DWORD length, DWORD data) {
        auto* s = new Setting{};
        s->head.PowerSetting = guid;
        s->head.DataLength = length;
        *reinterpret_cast<DWORD*>(s->head.Data) = data;
        return s;
    };
    std::unique_ptr<Setting> monitor_on(setting(osd::kMonitorPowerOn, 4, 1));
    std::unique_ptr<Setting> monitor_off(setting(osd::kMonitorPowerOn, 4, 0));
    // Claims one byte of data, too little for a DWORD, so it must be ignored although the value is
    // 1 as in monitor_on.
    std::unique_ptr<Setting> monitor_short(setting(osd::kMonitorPowerOn, 1, 1));
    std::unique_ptr<Setting> source(setting(osd::kAcDcPowerSource, 4, 0));
    auto lp = [](const std::unique_ptr<Setting>& s) { return reinterpret_cast<LPARAM>(s.get()); };
    // Session codes 5 and 8 (logon, unlock) push 1, 6 and 7 (logoff, lock) push 0, and the other
    // session codes listed push nothing. For 0x33BF, wParam 0 gives 1, 1 gives 2, and 2 goes back
    // to 1.
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        Lines pushes;
    } cases[] = {
        {"display request", 0x978, 3, 5, {L"CmdDisplayControl::ChangeDisplayConfigurationByMessage v:3 v:5"}},
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, {L"CmdSystemEventHander::CmdOnSuspend"}},
        {"resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, {L"CmdSystemEventHander::CmdOnResume"}},
        {"other power event", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, {}},
        {"monitor on", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, lp(monitor_on), {L"CmdDisplayColor::RecoverColorMode"}},
        {"monitor off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, lp(monitor_off), {}},
        {"monitor, short data", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, lp(monitor_short), {}},
        {"power source", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, lp(source), {}},
        {"logon", WM_WTSSESSION_CHANGE, 5, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:1"}},
        {"unlock", WM_WTSSESSION_CHANGE, 8, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:1"}},
        {"logoff", WM_WTSSESSION_CHANGE, 6, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:0"}},
        {"lock", WM_WTSSESSION_CHANGE, 7, 0, {L"CmdSystemEventHander::CmdOnSessionChange v:0"}},
        {"console connect", WM_WTSSESSION_CHANGE, 1, 0, {}},
        {"remote disconnect", WM_WTSSESSION_CHANGE, 4, 0, {}},
        {"remote control", WM_WTSSESSION_CHANGE, 9, 0, {}},
        {"query end session", WM_QUERYENDSESSION, 0, 0, {L"CmdSystemEventHander::CmdOnQueryEndSession"}},
        {"end session", WM_ENDSESSION, 1, 0, {}},
        {"display change", WM_DISPLAYCHANGE, 32, 0, {}},
        {"turbo 0", 0x33BF, 0, 0, {L"CmdTurboMode::CmdSetTurboModeStatus v:1"}},
        {"turbo 1", 0x33BF, 1, 0, {L"CmdTurboMode::CmdSetTurboModeStatus v:2"}},
        {"turbo 2", 0x33BF, 2, 0, {L"CmdTurboMode::CmdSetTurboModeStatus v:1"}},
        {"rotation lock", 0x8B1, 0x94E1, 1, {}},
        {"power mode (Windows 8 only)", 0x4C8, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const size_t mark = PushCount();
        // The result must be 0 for each row, whether or not the message pushes a command.
        EXPECT_EQ(controller().OnMsg(nullptr, c.message, c.wParam, c.lParam), 0) << c.name;
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
    }
    // None of these messages may bring up or clear an OSD.
    EXPECT_EQ(ReadOr(model_, "MAPCODE", -99), -1);
    EXPECT_TRUE(view_->shown.empty());
}

// 0x8B1 with 73: the result of an airplane switch made elsewhere; keys are
// blocked until the OSD timer ends it.
TEST_F(Osd7Test, OutsideAirplaneSwitchBlocksKeysUntilTheTimeout) {
    Commands({{L"CmdOddControl::CmdOddEject", {}}});
    StartUp();
    // wParam 73 picks this case; the rotation lock row above uses the same message with 0x94E1.
    // Code 30 is written without a notification, so the view has been shown nothing yet although
    // the 5000 ms timer runs.
    controller().OnMsg(nullptr, 0x8B1, 73, 0);
    ExpectValues({{"KEYEVENT_BLOCKING", 1}, {"MAPCODE", 30}}, "after 0x8B1");
    EXPECT_TRUE(controller().IsTimerOn());
    EXPECT_EQ(controller().OsdPeriod(), 5000u);
    EXPECT_TRUE(view_->shown.empty());
    const size_t mark = PushCount();
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "0", "0"})));
    EXPECT_TRUE(PushesSince(mark).empty());
    Tick(controller());
    ExpectValues({{"KEYEVENT_BLOCKING", 0}, {"MAPCODE", -1}, {"LEVEL", 0}}, "after the timeout");
    EXPECT_EQ(ShownCodes(), std::vector<int>{-1});
    EXPECT_FALSE(controller().IsTimerOn());
    ASSERT_TRUE(testsupport::FakeCmdSendXml(true, EventXml("CmdKeyhook::CmdGetInput", {"0", "27", "0", "0"})));
    // Counted from before the dropped key: exactly one eject shows that the first press was not
    // kept and replayed after the timeout.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdOddControl::CmdOddEject"});
}

// Message 50 applies what the built-in volume keys asked for.
TEST_F(Osd7Test, MixerChangeAppliesTheRecordedVolumeKey) {
    // VOLUMECHANGING tells what the key wanted: 1 mute, 2 up, 3 down. The level is the volume
    // command's own answer, or 13 if it is missing; mute status 1 shows 19, while 0 or no answer
    // shows 18. With 0 the change came from elsewhere and only the mute LED command is pushed; 4
    // fits no case and pushes nothing.
    const struct {
        const char* name;
        int changing;
        Scripts commands;
        Lines pushes;
        int map_code;  // -99: no OSD
        int level;
    } cases[] = {
        {"up", 2, {{L"CmdSoundControl::CmdSetVolumeUP", {9}}}, {L"CmdSoundControl::CmdSetVolumeUP"}, 16, 9},
        {"up, command missing", 2, {}, {}, 16, 13},
        {"down", 3, {{L"CmdSoundControl::CmdSetVolumeDOWN", {4}}}, {L"CmdSoundControl::CmdSetVolumeDOWN"}, 16, 4},
        {"mute, now muted", 1,
         {{L"CmdSoundControl::CmdGetMuteStatus", {1}}, {L"CmdSoundControl::CmdSetMuteLED", {}}},
         {L"CmdSoundControl::CmdGetMuteStatus", L"CmdSoundControl::CmdSetMuteLED"}, 19, 0},
        {"mute, now on", 1,
         {{L"CmdSoundControl::CmdGetMuteStatus", {0}}, {L"CmdSoundControl::CmdSetMuteLED", {}}},
         {L"CmdSoundControl::CmdGetMuteStatus", L"CmdSoundControl::CmdSetMuteLED"}, 18, 0},
        {"mute, status missing", 1, {{L"CmdSoundControl::CmdSetMuteLED", {}}}, {L"CmdSoundControl::CmdSetMuteLED"}, 18, 0},
        {"not from the keys", 0, {{L"CmdSoundControl::CmdSetMuteLED", {}}}, {L"CmdSoundControl::CmdSetMuteLED"}, -99, 0},
        {"unknown intent", 4, {{L"CmdSoundControl::CmdSetMuteLED", {}}}, {}, -99, 0},
    };
    for (const auto& c : cases) {
        Renew();
        Commands(c.commands);
        Set({{"VOLUMECHANGING", c.changing}, {"LEVEL", 0}});
        const size_t mark = PushCount();
        controller().OnMsg(nullptr, 50, 0, 0);
        EXPECT_EQ(PushesSince(mark), c.pushes) << c.name;
        // Without an OSD the recorded value stays as it was, 0 or 4.
        if (c.map_code == -99) {
            EXPECT_TRUE(view_->shown.empty()) << c.name;
            EXPECT_FALSE(controller().IsTimerOn()) << c.name;
            EXPECT_EQ(ReadOr(model_, "VOLUMECHANGING", -99), c.changing) << c.name;
            continue;
        }
        EXPECT_EQ(view_->shown, (std::vector<Shown>{{c.map_code, c.level, -99, -99}})) << c.name;
        // Back to 0, so the next mixer change is not taken for the same key press.
        EXPECT_EQ(ReadOr(model_, "VOLUMECHANGING", -99), 0) << c.name;
        EXPECT_TRUE(controller().IsTimerOn()) << c.name;
        EXPECT_EQ(controller().OsdPeriod(), 1500u) << c.name;
    }
}

}  // namespace
