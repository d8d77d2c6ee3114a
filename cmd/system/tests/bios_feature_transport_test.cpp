// The BIOS feature commands pushed from another process through the public
// API into the suite's command server with the real engine.
#include <cmdtest/real_engine.h>

#include <simnb/state.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

namespace {

TEST(BiosFeatureTransport, PushedCommandsSwitchAndReadTheSimulatedBios) {
    testsupport::ScopedSimInstance machine(L"bios1-transport");
    // The BIOS knows no fast start; no iSCT software is installed.
    simnb::SetDword(L"Bios", L"FeatureFlags", 0x20);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Intel\\Intel Smart Connect Technology");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdBatteryLifeExtend::OnEnable", L"push", L"get:CmdBatteryLifeExtend::GetStatus",
                           L"push", L"rint:0"}),
              "get CmdBatteryLifeExtend::OnEnable 1\npush 0\nget CmdBatteryLifeExtend::GetStatus 1\npush 0\nr0 1\n");
    EXPECT_EQ(simnb::GetDword(L"Bios", L"BatteryLifeExtender", 0), 1u);

    EXPECT_EQ(session.Run({L"get:CmdChargeableUSB::OnEnable", L"push"}), "get CmdChargeableUSB::OnEnable 1\npush 0\n");
    EXPECT_EQ(simnb::GetDword(L"Bios", L"ChargeableUsb", 0), 1u);
    EXPECT_EQ(session.Run({L"get:CmdChargeableUSB::OnDisable", L"push", L"get:CmdChargeableUSB::GetStatus", L"push",
                           L"rint:0"}),
              "get CmdChargeableUSB::OnDisable 1\npush 0\nget CmdChargeableUSB::GetStatus 1\npush 0\nr0 0\n");
    EXPECT_EQ(simnb::GetDword(L"Bios", L"ChargeableUsb", 1), 0u);

    // The "not supported" answers.
    EXPECT_EQ(session.Run({L"get:CmdFastStart::GetStatus", L"push", L"rint:0"}),
              "get CmdFastStart::GetStatus 1\npush 0\nr0 2\n");
    EXPECT_EQ(session.Run({L"get:CmdISCT::GetStatus", L"push", L"rint:0"}), "get CmdISCT::GetStatus 1\npush 0\nr0 2\n");
}

}  // namespace
