// A few power plan and timeout commands pushed from another process into the
// suite's command server, which hosts the real engine.
#include <cmdtest/real_engine.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <powrprof.h>

namespace {

constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};
constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kDisplayOff = {0x3c0bc021, 0xc8a8, 0x4e07, {0xa9, 0x73, 0x6b, 0x14, 0xcb, 0xcb, 0x2b, 0x7e}};

TEST(PowerCommandsThroughTheServer, PlanStatusTimeoutsAndMaximumPower) {
    testsupport::ScopedSimInstance machine(L"eco-transport");
    ASSERT_EQ(::PowerSetActiveScheme(nullptr, &kPowerSaver), static_cast<DWORD>(ERROR_SUCCESS));
    simnb::SetDword(L"Bios", L"PowerMeter1", 0x14);  // a 90 W adapter
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdPowerPlan::GetPowerPlanStatus", L"push", L"rint:0"}),
              "get CmdPowerPlan::GetPowerPlanStatus 1\npush 0\nr0 2\n");
    EXPECT_EQ(session.Run({L"get:CmdPowerAndDisplay::GetMaxPower", L"push", L"rint:0"}),
              "get CmdPowerAndDisplay::GetMaxPower 1\npush 0\nr0 90\n");

    EXPECT_EQ(session.Run({L"get:CmdPowerAndDisplay::OnACTurnOff", L"int:0=900", L"push"}),
              "get CmdPowerAndDisplay::OnACTurnOff 1\npush 0\n");
    DWORD value = 0;
    ASSERT_EQ(::PowerReadACValueIndex(nullptr, &kPowerSaver, &kVideo, &kDisplayOff, &value),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 900u);
    EXPECT_EQ(session.Run({L"get:CmdPowerAndDisplay::GetInformation", L"push", L"rint:4"}),
              "get CmdPowerAndDisplay::GetInformation 1\npush 0\nr4 900\n");

    EXPECT_EQ(session.Run({L"get:CmdPowerPlan::OnBalanced", L"push"}), "get CmdPowerPlan::OnBalanced 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdPowerPlan::GetPowerPlanStatus", L"push", L"rint:0"}),
              "get CmdPowerPlan::GetPowerPlanStatus 1\npush 0\nr0 5\n");
}

}  // namespace
