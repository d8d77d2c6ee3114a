// The Windows 8 brightness commands pushed from another process into the
// suite's command server, whose engine answers WMI brightness from the
// simulated notebook: the level is the power schemes' display brightness.
#include <cmdtest/real_engine.h>

#include <scheme_store.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The subgroup and the setting under which EveryScheme looks up the brightness in each power
// scheme.
constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kDisplayBrightness = {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}};

// Gives one entry per scheme, in the store's order, for mains or battery. A failed read becomes
// nullopt rather than 0, so a value that appears or vanishes shows when two lists are compared.
std::vector<std::optional<DWORD>> EveryScheme(bool ac) {
    powersim::StoreAccess store;
    std::vector<std::optional<DWORD>> out;
    for (const GUID& scheme : store.Schemes()) {
        DWORD value = 0;
        out.push_back(store.ReadIndex(scheme, &kVideo, kDisplayBrightness, ac, &value) == ERROR_SUCCESS
                          ? std::optional<DWORD>(value)
                          : std::nullopt);
    }
    return out;
}

TEST(PanelWmiCommandsThroughTheServer, BrightnessIsThePowerSchemesSettingOnWindows8) {
    testsupport::ScopedSimInstance machine(L"panel-wmi-transport");
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", 1);
    simnb::SetDword(L"Power", L"ACLineStatus", 0);  // on battery
    // Taken before the session starts, so a change to the mains values at any later point, the
    // engine's start included, fails the comparison below.
    const std::vector<std::optional<DWORD>> acBefore = EveryScheme(true);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::GetBrightnessSupportMode", L"push", L"rint:0"}),
              "get CmdLCDBrightness::GetBrightnessSupportMode 1\npush 0\nr0 0\n");
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::CmdSetLCDBrightness", L"int:0=4", L"push", L"rint:0"}),
              "get CmdLCDBrightness::CmdSetLCDBrightness 1\npush 0\nr0 1\n");
    const std::vector<std::optional<DWORD>> dc = EveryScheme(false);
    // Without a scheme the loop below would pass having checked nothing.
    ASSERT_FALSE(dc.empty());
    // Level 4 is stored as 20 in each scheme's battery value, and the read further down turns that
    // 20 back into level 4.
    for (const std::optional<DWORD>& value : dc) EXPECT_EQ(value, std::optional<DWORD>(20));
    EXPECT_EQ(EveryScheme(true), acBefore);  // the other source is left alone
    EXPECT_EQ(session.Run({L"get:CmdLCDBrightness::GetBrightnessLevel", L"push", L"rint:0"}),
              "get CmdLCDBrightness::GetBrightnessLevel 1\npush 0\nr0 4\n");
    // The set above went through the schemes alone, without a WMI brightness call.
    EXPECT_TRUE(simnb::GetLines(L"Wmi", L"WmiSetBrightness").empty());
}

}  // namespace
