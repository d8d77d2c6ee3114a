// The panel backlight and the brightness menu probe pushed from another
// process into the suite's command server with the real engine, as the
// on-screen display and the settings window push them. The backlight reaches
// the BIOS only once a display-manager start-up has loaded the engine's
// display BIOS access. One simulated machine and one server per case.
#include <cmdtest/real_engine.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr wchar_t kBios[] = L"Bios";

bool Windows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExW(&version);
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

std::wstring EngineDir() { return testsupport::SuiteDir() + L"cmdserver-display\\"; }

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Pushed(const std::wstring& command) { return "get " + Narrow(command) + " 1\npush 0\n"; }

std::vector<std::wstring> BiosCalls(const wchar_t* prefix) {
    std::vector<std::wstring> calls;
    for (const std::wstring& line : simnb::GetLines(kBios, L"Calls"))
        if (line.rfind(prefix, 0) == 0) calls.push_back(line);
    return calls;
}

void SetChassis(int chassisType) {
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(chassisType));
}

class BacklightMachine {
public:
    BacklightMachine() {
        SetChassis(10);
        simnb::SetDword(kBios, L"LcdBacklight", 1);
    }
    testsupport::ScopedSimInstance sim{L"backlight-transport"};
};

// The start-up command of this prefix's display manager, or its restart.
std::vector<std::wstring> StartupPush(bool restart) {
    const bool win8 = Windows8();
    if (restart)
        return {win8 ? L"get:CmdDisplayManager::CmdRestartInitODMforWin8" : L"get:CmdDisplayManager::CmdRestartInitODM",
                L"str:0=", L"str:1=0409", L"push"};
    return {win8 ? L"get:CmdDisplayManager::CmdInitODMforWin8" : L"get:CmdDisplayManager::CmdInitODM", L"str:0=",
            L"push"};
}

std::string StartupAnswer(bool restart) {
    const std::vector<std::wstring> push = StartupPush(restart);
    return Pushed(push.front().substr(4));
}

std::string Status(cmdtest::RealEngineSession& session) {
    return session.Run({L"get:CmdLCDBacklitOnOff::GetStatus", L"push", L"rint:0"});
}

const std::string kStatusPushed = Pushed(L"CmdLCDBacklitOnOff::GetStatus");

// Off, then on: the set function's request byte, the panel's state and the
// status read back through the query function.
void CheckBacklightSwitches(bool restart) {
    BacklightMachine machine;
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    ASSERT_EQ(session.Run(StartupPush(restart)), StartupAnswer(restart));

    const struct {
        const wchar_t* command;
        const wchar_t* setCall;
        DWORD state;
    } steps[] = {
        {L"CmdLCDBacklitOnOff::OnDisable", L"2E:", 0},
        {L"CmdLCDBacklitOnOff::OnEnable", L"2E: 01", 1},
        {L"CmdLCDBacklitOnOff::OnDisable", L"2E:", 0},
    };
    for (const auto& step : steps) {
        simnb::DeleteValue(kBios, L"Calls");
        EXPECT_EQ(session.Run({std::wstring(L"get:") + step.command, L"push"}), Pushed(step.command));
        EXPECT_THAT(BiosCalls(L"2E:"), ElementsAre(step.setCall)) << Narrow(step.command);
        EXPECT_EQ(simnb::GetDword(kBios, L"LcdBacklight", 9), step.state) << Narrow(step.command);
        EXPECT_EQ(Status(session), kStatusPushed + "r0 " + std::to_string(step.state) + "\n") << Narrow(step.command);
        EXPECT_THAT(BiosCalls(L"2D:"), ElementsAre(L"2D:")) << "the query carries no request byte";
    }
}

TEST(BacklightThroughTheServer, SwitchesAfterTheDisplayManagerStartup) { CheckBacklightSwitches(false); }
TEST(BacklightThroughTheServer, SwitchesAfterTheDisplayManagerRestart) { CheckBacklightSwitches(true); }

// No start-up pushed: nothing has loaded the access, so no BIOS function is
// called and the status reads 2.
TEST(BacklightThroughTheServer, StatusIsTwoWithoutTheStartup) {
    BacklightMachine machine;
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    simnb::DeleteValue(kBios, L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdLCDBacklitOnOff::OnDisable", L"push", L"get:CmdLCDBacklitOnOff::OnEnable", L"push"}),
              Pushed(L"CmdLCDBacklitOnOff::OnDisable") + Pushed(L"CmdLCDBacklitOnOff::OnEnable"));
    EXPECT_EQ(Status(session), kStatusPushed + "r0 2\n");
    EXPECT_THAT(BiosCalls(L"2E:"), IsEmpty());
    EXPECT_THAT(BiosCalls(L"2D:"), IsEmpty());
    EXPECT_EQ(simnb::GetDword(kBios, L"LcdBacklight", 9), 1u);
}

// The system event commands load the access too, all but the power change.
TEST(BacklightThroughTheServer, AnEventCommandOtherThanThePowerChangeLoadsTheAccess) {
    BacklightMachine machine;
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::CmdOnPowerChange", L"int:0=1", L"push"}),
              Pushed(L"CmdSystemEventHander::CmdOnPowerChange"));
    EXPECT_EQ(Status(session), kStatusPushed + "r0 2\n");
    EXPECT_EQ(session.Run({L"get:CmdSystemEventHander::CmdOnSessionChange", L"int:0=1", L"push"}),
              Pushed(L"CmdSystemEventHander::CmdOnSessionChange"));
    EXPECT_EQ(Status(session), kStatusPushed + "r0 1\n");
}

// The access loaded, but the BIOS answers the call with an error code or
// does not offer the function: the status reads 2 and a failed set leaves
// the panel as it was.
TEST(BacklightThroughTheServer, StatusIsTwoWhenTheCallFails) {
    BacklightMachine machine;
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    ASSERT_EQ(session.Run(StartupPush(false)), StartupAnswer(false));

    const struct {
        const wchar_t* control;
        DWORD value;
    } failures[] = {{L"Status", 3}, {L"Status", 8}, {L"Status", 7}, {L"Supported", 0}};
    for (const auto& failure : failures) {
        const std::wstring query = std::wstring(L"Fn2D.") + failure.control;
        const std::wstring set = std::wstring(L"Fn2E.") + failure.control;
        simnb::SetDword(kBios, query.c_str(), failure.value);
        simnb::SetDword(kBios, set.c_str(), failure.value);
        simnb::DeleteValue(kBios, L"Calls");
        EXPECT_EQ(Status(session), kStatusPushed + "r0 2\n") << Narrow(query) << "=" << failure.value;
        EXPECT_THAT(BiosCalls(L"2D:"), ElementsAre(L"2D:")) << "the call reached the BIOS";
        EXPECT_EQ(session.Run({L"get:CmdLCDBacklitOnOff::OnDisable", L"push"}), Pushed(L"CmdLCDBacklitOnOff::OnDisable"));
        EXPECT_THAT(BiosCalls(L"2E:"), ElementsAre(L"2E:"));
        EXPECT_EQ(simnb::GetDword(kBios, L"LcdBacklight", 9), 1u) << Narrow(set) << "=" << failure.value;
        simnb::DeleteValue(kBios, query.c_str());
        simnb::DeleteValue(kBios, set.c_str());
    }
    // The BIOS answering again: the same server reads the panel.
    EXPECT_EQ(Status(session), kStatusPushed + "r0 1\n");
}

// The brightness menu is offered only where the brightness model found no
// WMI brightness control and the BIOS reports a brightness mode, which it
// reads at start-up for machines other than notebooks and slates.
struct BrightnessMenuCase {
    int chassis;
    DWORD wmiBrightness;
    DWORD biosMode;
    const char* answer;
};

void CheckBrightnessMenu(const BrightnessMenuCase& c) {
    testsupport::ScopedSimInstance sim(L"brightness-menu");
    SetChassis(c.chassis);
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", c.wmiBrightness);
    simnb::SetDword(kBios, L"BrightnessLevel", c.biosMode);
    cmdtest::RealEngineSession session(EngineDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::wstring probe = L"CmdSupportBrightnessMenu::GetMenuExistStatus";
    EXPECT_EQ(session.Run({L"get:" + probe, L"push", L"rint:0"}), Pushed(probe) + "r0 " + c.answer + "\n");
    // The answer is kept: the BIOS mode gone later changes nothing.
    simnb::SetDword(kBios, L"BrightnessLevel", 0);
    EXPECT_EQ(session.Run({L"get:" + probe, L"push", L"rint:0"}), Pushed(probe) + "r0 " + c.answer + "\n");
}

TEST(BrightnessMenuThroughTheServer, DesktopInBiosMode) { CheckBrightnessMenu({3, 0, 5, "1"}); }
TEST(BrightnessMenuThroughTheServer, AllInOneInBiosMode) { CheckBrightnessMenu({13, 0, 3, "1"}); }
TEST(BrightnessMenuThroughTheServer, DesktopInWmiMode) { CheckBrightnessMenu({3, 1, 5, "0"}); }
TEST(BrightnessMenuThroughTheServer, DesktopWithoutABiosMode) { CheckBrightnessMenu({3, 0, 0, "0"}); }
TEST(BrightnessMenuThroughTheServer, NotebookWithoutWmi) { CheckBrightnessMenu({10, 0, 5, "0"}); }

}  // namespace
