// A few power plan and timeout commands pushed from another process into the
// suite's command server, which hosts the real engine.
#include <cmdtest/real_engine.h>

#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <powrprof.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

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

bool Windows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExW(&version);
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

// Each row: a power plan command pushed through the server, its reads, what
// the client sees after the push, and the machine afterwards.
TEST(PowerCommandsThroughTheServer, PowerPlanCommandsAsATable) {
    testsupport::ScopedSimInstance machine(L"eco-transport-plans");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", L"10");  // a notebook
    constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
    ASSERT_EQ(::PowerSetActiveScheme(nullptr, &kBalanced), static_cast<DWORD>(ERROR_SUCCESS));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    const std::wstring high = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
    const std::wstring saver = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
    auto active = [] {
        std::wstring text = simnb::GetString(L"PowerSchemes", L"Active", L"");
        for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
        return text;
    };
    auto storedCo2 = [] {
        HKEY key = nullptr;
        DWORD value = 0xDEAD, size = sizeof value;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\settingshub\\ECOMode", 0,
                            KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
            ::RegQueryValueExW(key, L"EcoMode_CO2_Integer", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            ::RegCloseKey(key);
        }
        return L"co2 " + std::to_wstring(value);
    };
    const struct Row {
        const wchar_t* command;
        std::vector<std::wstring> reads;
        const char* results;
        std::function<std::wstring()> state;
        std::wstring expected;
    } rows[] = {
        {L"CmdPowerPlan::OnHighPerfomance", {}, "", active, high},
        {L"CmdPowerPlan::GetPowerPlanStatus", {L"rint:0"}, "r0 1\n", active, high},
        {L"CmdPowerPlan::OnPowerSave", {}, "", active, saver},
        // The maker's schemes are not installed: nothing to switch to.
        {L"CmdPowerPlan::OnKorvaneOptimalMode", {}, "", active, saver},
        {L"CmdPowerPlan::GetKorvaneOptimalMode", {L"rint:0"}, "r0 0\n", active, saver},
        {L"CmdPowerPlan::GetHighPerformStatus", {L"rint:0"}, "r0 1\n", active, saver},
        {L"CmdPowerPlan::GetPowSaverStatus", {L"rint:0"}, "r0 1\n", active, saver},
        {L"CmdPowerPlan::GeBalancedStatus", {L"rint:0"}, "r0 1\n", active, saver},
        {L"CmdPowerPlan::OnHighPerfomance", {}, "", active, high},
        {L"CmdPowerPlan::OnEcoModeForWin8", {}, "", active, saver},
        {L"CmdPowerPlan::OnEcoModeRestoreForWin8", {}, "", active, high},  // the scheme before eco mode
        // Without the maker's eco scheme eco mode is not supported; Windows 7
        // switches to that scheme (absent: nothing), Windows 8 to power saver.
        {L"CmdPowerPlan::GetECOModeStatus", {L"rint:0"}, "r0 2\n", active, high},
        {L"CmdPowerPlan::OnEcoMode", {}, "", active, Windows8() ? saver : high},
        {L"CmdPowerPlan::OnEcoModeRestore", {}, "", active, high},
        {L"CmdPowerPlan::OnDefaultSetting", {}, "", active, L"{381b4222-f694-41f0-9685-ff5bb260df2e}"},
        {L"CmdPowerPlan::SetEcoModeData", {}, "", storedCo2, L"co2 0"},
        {L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue", {L"rint:0", L"rint:1"}, "r0 0\nr1 0\n", storedCo2, L"co2 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.command)));
        std::vector<std::wstring> ops = {std::wstring(L"get:") + row.command, L"push"};
        ops.insert(ops.end(), row.reads.begin(), row.reads.end());
        const std::wstring name = row.command;
        EXPECT_EQ(session.Run(ops), "get " + std::string(name.begin(), name.end()) + " 1\npush 0\n" + row.results);
        EXPECT_EQ(row.state(), row.expected);
    }
}

// The eco page's timers run inside the server: a started 5-second timer
// samples the meter while the client is gone, and a stop ends it.
TEST(PowerCommandsThroughTheServer, EcoTimersTickInsideTheServer) {
    constexpr DWORD kFastTimerMs = 5000;  // CallEcomodeKeepGoing_5secs's period
    testsupport::ScopedSimInstance machine(L"eco-transport-timers");
    // The server reads the power source from Windows: on mains, R1 and R2
    // give (19.9 / 19.9) x 19 = 19 W.
    simnb::SetDword(L"Bios", L"PowerMeter1", 1000);
    simnb::SetDword(L"Bios", L"PowerMeter2", 19900);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdEcoMode::CallEcomodeKeepGoing_5secs", L"int:0=1", L"push"}),
              "get CmdEcoMode::CallEcomodeKeepGoing_5secs 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdEcoMode::GetEcoModeRunningTimer5Sec", L"push", L"rint:0"}),
              "get CmdEcoMode::GetEcoModeRunningTimer5Sec 1\npush 0\nr0 1\n");
    EXPECT_EQ(session.Run({L"get:CmdEcoMode::CallEcomodeKeepGoing_1min", L"int:0=1", L"push"}),
              "get CmdEcoMode::CallEcomodeKeepGoing_1min 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdEcoMode::GetEcoModeRunningTimer1min", L"push", L"rint:0"}),
              "get CmdEcoMode::GetEcoModeRunningTimer1min 1\npush 0\nr0 1\n");

    // Two ticks of the 5-second timer: each reads the meter once (function
    // 0x77 with 0x80; its support probe is a call of its own).
    const auto meterReads = [] {
        const std::vector<std::wstring> calls = simnb::GetLines(L"Bios", L"Calls");
        return std::count(calls.begin(), calls.end(), L"77: 80");
    };
    const std::size_t callsBefore = simnb::GetLines(L"Bios", L"Calls").size();
    const auto readsBefore = meterReads();
    EXPECT_TRUE(testsupport::WaitFor([&] { return meterReads() >= readsBefore + 2; }, 2 * kFastTimerMs + 30000))
        << "two ticks";
    EXPECT_GE(simnb::GetLines(L"Bios", L"Calls").size(), callsBefore + 2) << "the timer read no meter";
    const std::string figures = session.Run({L"get:CmdEcoMode::GetECOModeData", L"push", L"rint:0", L"rint:1",
                                             L"rint:2", L"rint:4"});
    EXPECT_EQ(figures, "get CmdEcoMode::GetECOModeData 1\npush 0\nr0 19\nr1 0\nr2 0\nr4 1\n");
    // At 19 W for the time since the start, some ten to eighty seconds: 0.024 to 0.194 g.
    const std::string co2 = session.Run({L"get:CmdEcoMode::GetECOModeData", L"push", L"rint:3"});
    const int thousandths = std::atoi(co2.substr(co2.rfind(' ') + 1).c_str());
    EXPECT_GE(thousandths, 20) << co2;
    EXPECT_LE(thousandths, 200) << co2;

    EXPECT_EQ(session.Run({L"get:CmdEcoMode::CallEcomodeKeepGoing_5secs", L"int:0=0", L"push"}),
              "get CmdEcoMode::CallEcomodeKeepGoing_5secs 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdEcoMode::GetEcoModeRunningTimer5Sec", L"push", L"rint:0"}),
              "get CmdEcoMode::GetEcoModeRunningTimer5Sec 1\npush 0\nr0 0\n");
    EXPECT_EQ(session.Run({L"get:CmdEcoMode::CallEcomodeKeepGoing_1min", L"int:0=0", L"push"}),
              "get CmdEcoMode::CallEcomodeKeepGoing_1min 1\npush 0\n");
    EXPECT_EQ(session.Run({L"get:CmdEcoMode::GetEcoModeRunningTimer1min", L"push", L"rint:0"}),
              "get CmdEcoMode::GetEcoModeRunningTimer1min 1\npush 0\nr0 0\n");
    // Ticks run on the server's thread, which has served the stops: every
    // tick from here on finds its timer stopped. Nothing shows a tick that
    // reads nothing, so this waits out one period (and a margin) for it.
    const std::size_t callsAfterStop = simnb::GetLines(L"Bios", L"Calls").size();
    ::Sleep(kFastTimerMs + 1000);
    EXPECT_EQ(simnb::GetLines(L"Bios", L"Calls").size(), callsAfterStop) << "a timer still reads the meter";
}

}  // namespace
