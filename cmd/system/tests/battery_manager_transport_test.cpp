// Power scheme and battery manager commands pushed from another process
// through the public API into the suite's command server.
#include <cmdtest/real_engine.h>

#include <scheme_store.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <powrprof.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kBatteryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";

std::wstring ActiveText() {
    powersim::StoreAccess store;
    auto active = store.Active();
    return active ? powersim::GuidText(*active) : L"(none)";
}

class BatteryManagerTransport : public ::testing::Test {
protected:
    void SetUp() override { testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey); }
    void TearDown() override { testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey); }

    testsupport::ScopedSimInstance machine_{L"battmgr-transport"};
};

TEST_F(BatteryManagerTransport, PowerSchemePositionsAreSetAndReadInTheServer) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdPowerSchemeControl::CmdSetPowerScheme", L"int:0=2", L"push"}),
              "get CmdPowerSchemeControl::CmdSetPowerScheme 1\npush 0\n");
    EXPECT_EQ(ActiveText(), L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}");
    EXPECT_EQ(session.Run({L"get:CmdPowerSchemeControl::CmdGetPowerSchemeInfo", L"push", L"rint:0", L"rint:1"}),
              "get CmdPowerSchemeControl::CmdGetPowerSchemeInfo 1\npush 0\nr0 2\nr1 2\n");
    EXPECT_EQ(simnb::GetLines(powersim::kComponent, L"Calls"),
              (std::vector<std::wstring>{L"PowerSetActiveScheme {8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}",
                                         L"PowerReplaceDefaultPowerSchemes"}));
}

TEST_F(BatteryManagerTransport, BatteryManagerCommandsAnswerThroughTheServer) {
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::CheckOBMInstalled", L"push", L"rint:0"}),
              "get CmdBatteryMgr::CheckOBMInstalled 1\npush 0\nr0 0\n");
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode",
                                          L"11111111-2222-3333-4444-555555555555"));
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneEcoMode",
                                          L"66666666-2222-3333-4444-555555555555"));
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::CheckOBMInstalled", L"push", L"rint:0"}),
              "get CmdBatteryMgr::CheckOBMInstalled 1\npush 0\nr0 1\n");

    // A connected-standby machine keeps the Windows schemes: the install
    // only makes them the defaults.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
    simnb::SetDword(powersim::kComponent, L"AoAc", 1);
    simnb::DeleteValue(powersim::kComponent, L"Calls");
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnInstall", L"push", L"rint:0"}),
              "get CmdBatteryMgr::OnInstall 1\npush 0\nr0 1\n");
    const auto calls = simnb::GetLines(powersim::kComponent, L"Calls");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), L"PowerReplaceDefaultPowerSchemes");
    EXPECT_FALSE(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode"));
}

// Removal and the LAN wake switches, pushed through the server: what the
// client sees and what the machine shows afterwards.
TEST_F(BatteryManagerTransport, RemovalAndLanWakeThroughTheServer) {
    constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
    ASSERT_EQ(::PowerSetActiveScheme(nullptr, &kHighPerformance), static_cast<DWORD>(ERROR_SUCCESS));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    simnb::DeleteValue(powersim::kComponent, L"Calls");

    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnUnInstall", L"push"}), "get CmdBatteryMgr::OnUnInstall 1\npush 0\n");
    EXPECT_EQ(ActiveText(), L"{381b4222-f694-41f0-9685-ff5bb260df2e}") << "Balanced after the removal";
    const auto calls = simnb::GetLines(powersim::kComponent, L"Calls");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), L"PowerRestoreDefaultPowerSchemes");
    EXPECT_FALSE(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, L"KorvaneMode"));

    // No listed adapter on this machine: both switches succeed on an en-US
    // user locale and start no tool.
    const char* wake = ::GetUserDefaultLCID() == 0x0409 ? "r0 1\n" : "r0 0\n";
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnEnableWOL", L"push", L"rint:0"}),
              std::string("get CmdBatteryMgr::OnEnableWOL 1\npush 0\n") + wake);
    EXPECT_EQ(session.Run({L"get:CmdBatteryMgr::OnDisableWOL", L"push", L"rint:0"}),
              std::string("get CmdBatteryMgr::OnDisableWOL 1\npush 0\n") + wake);
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"powercfg.exe").empty());
}

}  // namespace
