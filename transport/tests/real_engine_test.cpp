// The real engine in the suite's command server, reached from another
// process through the public API only.
#include <cmdtest/real_engine.h>

#include <cmdtransport/transport.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <thread>

namespace {

TEST(RealEngine, CommandsOfTheEngineRunInTheServerProcess) {
    testsupport::ScopedSimInstance machine(L"real-engine");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    const std::wstring user = cmdtransport::CurrentUserName();
    EXPECT_EQ(session.Run({L"get:CmdSetCurrentUserName", L"str:0=" + user, L"push", L"rint:0"}),
              "get CmdSetCurrentUserName 1\npush 0\nr0 1\n");
    // The user name lives in the server's engine: a second program sees it.
    const std::string name(user.begin(), user.end());
    EXPECT_EQ(session.Run({L"get:CmdGetCurrentUserName", L"push", L"rstr:0"}),
              "get CmdGetCurrentUserName 1\npush 0\nr0 " + name + "\n");
    EXPECT_EQ(session.Run({L"get:NoSuchCommand"}), "get NoSuchCommand 0\n");
}

// The engine asks WMI for the chassis at its start, as on Windows; the
// machine's WMI answers from the simulated notebook. Each server runs on a
// thread of its own: a thread joins one shell desktop only.
TEST(RealEngine, PcTypeIsTheChassisThatWmiReports) {
    const struct {
        const wchar_t* chassisType;
        const char* pcType;
    } cases[] = {{L"10", "1"}, {L"9", "1"}, {L"13", "2"}, {L"3", "3"}, {L"8", "4"}, {L"2", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chassis type " << std::wstring(c.chassisType).c_str());
        testsupport::ScopedSimInstance machine(L"real-engine-chassis");
        simnb::SetLines(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", {c.chassisType});
        std::string answer = "no command server window";
        std::thread([&] {
            cmdtest::RealEngineSession session;
            if (session.Ready()) answer = session.Run({L"get:CmdPCInfo::GetPCType", L"push", L"rint:0"});
        }).join();
        EXPECT_EQ(answer, std::string("get CmdPCInfo::GetPCType 1\npush 0\nr0 ") + c.pcType + "\n");
    }
}

// The default notebook as the settings windows' probes see it through the
// real engine: a notebook whose user is an administrator, with wireless LAN,
// a wired adapter and the BIOS features of the Windows 8 window's
// categories. (The disk cache, the audio effect, the FFSR tool, the hotspot
// library and the module lists that name the Bluetooth module and the 3G
// modem are files the run command installs.)
TEST(RealEngine, TheDefaultNotebookAnswersTheSettingsWindowsProbes) {
    testsupport::ScopedSimInstance machine(L"real-engine-notebook");
    const testsupport::RunResult loaded = testsupport::RunProgram(L"simctl.exe", {L"load", L"notebook"});
    ASSERT_EQ(loaded.exit_code, 0u) << loaded.output;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const struct {
        const wchar_t* command;
        const char* result;
    } probes[] = {
        {L"CmdPCInfo::GetPCType", "r0 1"},
        {L"CmdGetUserPermissionLevel", "r0 2"},
        {L"CmdWirelessNetwork::GetStatus", "r0 1"},
        {L"CmdWiredNetwork::GetStatus", "r0 0"},
        {L"CmdSupportKbdBacklitMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportSilentMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportBLEMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportChargeableUSBMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportWiFiMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportWiredMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportColorMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportTouchpadMenu::GetMenuExistStatus", "r0 1"},
    };
    const std::wstring user = cmdtransport::CurrentUserName();
    session.Run({L"get:CmdSetCurrentUserName", L"str:0=" + user, L"push"});
    for (const auto& p : probes) {
        const std::string name(p.command, p.command + std::wcslen(p.command));
        EXPECT_EQ(session.Run({std::wstring(L"get:") + p.command, L"push", L"rint:0"}),
                  "get " + name + " 1\npush 0\n" + p.result + "\n");
    }
}

}  // namespace
