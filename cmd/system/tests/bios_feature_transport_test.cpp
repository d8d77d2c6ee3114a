// The BIOS feature commands pushed from another process through the public
// API into the suite's command server with the real engine.
#include <cmdtest/real_engine.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Each row: a command pushed through the server, its parameters, what the
// client sees, and a value of the simulated notebook or machine afterwards.
TEST(BiosFeatureTransport, FastStartIsctFfsrAndTheCountFileThroughTheServer) {
    testsupport::ScopedSimInstance machine(L"bios1-transport-table");
    constexpr wchar_t kIsctKey[] = L"Software\\Intel\\Intel Smart Connect Technology";
    constexpr wchar_t kFastStartKey[] = L"Software\\Korvane\\settingshub\\FastStart";
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kIsctKey, L"Version", L"4.0");
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kFastStartKey);
    simnb::SetDword(L"Bios", L"Fn66.Keep", 1);  // the extender answers done but stays off
    const std::wstring counter = testsupport::SuiteDir() + L"conf.ini";  // beside the server's hardware library
    ::WritePrivateProfileStringW(L"BatteryLifeExtender", L"nValue", L"-1", counter.c_str());
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    auto bios = [](const wchar_t* name) {
        return [name] { return std::to_wstring(simnb::GetDword(L"Bios", name, 0)); };  // the stand-in's default
    };
    auto fastStart = [kFastStartKey] {
        const std::optional<DWORD> mode = testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kFastStartKey, L"FastStartMode");
        return L"bios " + std::to_wstring(simnb::GetDword(L"Bios", L"FastStart", 0xDEAD)) + L" mode " +
               (mode ? std::to_wstring(*mode) : L"none");
    };
    auto extenderOffCalls = [] {
        int n = 0;
        for (const std::wstring& call : simnb::GetLines(L"Bios", L"Calls")) n += call == L"66: 80" ? 1 : 0;
        return std::to_wstring(n);
    };
    const struct Row {
        const wchar_t* command;
        std::vector<std::wstring> reads;  // rint:<i>
        const char* results;              // after "push 0\n"
        std::function<std::wstring()> state;
        const wchar_t* expected;
    } rows[] = {
        {L"CmdFastStart::OnEnable", {}, "", fastStart, L"bios 1 mode 1"},
        {L"CmdFastStart::OnDisable", {}, "", fastStart, L"bios 0 mode 0"},
        {L"CmdFastStart::SetFastStartTirnCall", {}, "", fastStart, L"bios 1 mode 0"},  // only the BIOS flag
        {L"CmdISCT::OnEnable", {}, "", bios(L"Isct"), L"1"},
        {L"CmdISCT::GetStatus", {L"rint:0"}, "r0 1\n", bios(L"Isct"), L"1"},
        {L"CmdISCT::OnDisable", {}, "", bios(L"Isct"), L"0"},
        {L"CmdISCT::GetStatus", {L"rint:0"}, "r0 0\n", bios(L"Isct"), L"0"},
        // No FFSR tool on this machine: the switches change no BIOS state and
        // the status reads 2.
        {L"CmdFFSR::OnEnable", {}, "", bios(L"Ffsr"), L"0"},
        {L"CmdFFSR::GetStatus", {L"rint:0"}, "r0 2\n", bios(L"Ffsr"), L"0"},
        {L"CmdFFSR::OnDisable", {}, "", bios(L"Ffsr"), L"0"},
        // A switch-on the BIOS did not take; the prompt counter says "on"
        // (-1) while the BIOS is off, so the count file check switches it off
        // once more.
        {L"CmdBatteryLifeExtend::OnEnable", {}, "", bios(L"BatteryLifeExtender"), L"0"},
        {L"CmdBatteryLifeExtend::SetCountFile", {}, "", extenderOffCalls, L"1"},
        {L"CmdBatteryLifeExtend::GetStatus", {L"rint:0"}, "r0 0\n", extenderOffCalls, L"1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(row.command)));
        std::vector<std::wstring> ops = {std::wstring(L"get:") + row.command, L"push"};
        ops.insert(ops.end(), row.reads.begin(), row.reads.end());
        const std::string expected =
            "get " + std::string(row.command, row.command + std::wcslen(row.command)) + " 1\npush 0\n" + row.results;
        EXPECT_EQ(session.Run(ops), expected);
        EXPECT_EQ(row.state(), row.expected);
    }
    EXPECT_EQ(::GetPrivateProfileIntW(L"BatteryLifeExtender", L"nValue", 99, counter.c_str()), 0u);
    ::DeleteFileW(counter.c_str());
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kIsctKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kFastStartKey);
}

// FFSR with its tool installed (in a folder whose name holds a blank) on
// Windows 7: the server runs the tool with each switch and tells the BIOS
// nothing; the status reads the BIOS.
TEST(BiosFeatureTransport, FfsrSwitchesRunTheInstalledToolFromTheServer) {
    testsupport::ScopedSimInstance machine(L"bios1-transport-ffsr");
    constexpr wchar_t kFfsrKey[] = L"Software\\Korvane\\FFSR";
    simnb::SetDword(L"Bios", L"FfsrAvailable", 1);
    simnb::SetDword(L"Bios", L"Ffsr", 1);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ffsr tool " + std::to_wstring(::GetCurrentProcessId());
    const std::wstring tool = folder + L"\\FFSRTool.exe";
    // The path is prefix-wide: it goes however the test ends.
    struct Cleanup {
        const wchar_t* key;
        std::wstring tool, folder;
        ~Cleanup() {
            testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, key);
            ::DeleteFileW(tool.c_str());
            ::RemoveDirectoryW(folder.c_str());
        }
    } cleanup{kFfsrKey, tool, folder};
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"DevCon.exe").c_str(), tool.c_str(), FALSE));
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kFfsrKey, L"FFSRPath", tool));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    simnb::DeleteValue(L"Bios", L"Calls");

    auto runs = [] {
        std::wstring text;
        for (const std::wstring& line : simnb::GetLines(L"Recorder", L"ffsrtool.exe")) text += line + L";";
        return text;
    };
    EXPECT_EQ(session.Run({L"get:CmdFFSR::GetStatus", L"push", L"rint:0"}), "get CmdFFSR::GetStatus 1\npush 0\nr0 1\n");
    EXPECT_EQ(session.Run({L"get:CmdFFSR::OnEnable", L"push"}), "get CmdFFSR::OnEnable 1\npush 0\n");
    EXPECT_EQ(runs(), L"/on;");
    EXPECT_EQ(session.Run({L"get:CmdFFSR::OnDisable", L"push"}), "get CmdFFSR::OnDisable 1\npush 0\n");
    EXPECT_EQ(runs(), L"/on;/off;");
    for (const std::wstring& call : simnb::GetLines(L"Bios", L"Calls"))
        EXPECT_NE(call.rfind(L"7F: 82", 0), 0u) << "the BIOS switch-off of Windows 8";

    simnb::SetDword(L"Bios", L"Ffsr", 0);
    EXPECT_EQ(session.Run({L"get:CmdFFSR::GetStatus", L"push", L"rint:0"}), "get CmdFFSR::GetStatus 1\npush 0\nr0 0\n");
}

}  // namespace

namespace {

// The disk-cache, maximum-performance and mode-shift commands by name through
// the server: values of the 32-bit registry view, no runner in the suite's
// folder (the stored state stays), a notebook without the mode; game mode,
// the language test switch and the turbo mode.
TEST(BiosFeatureTransport, CacheAndPerformanceCommandsThroughTheServer) {
    testsupport::ScopedSimInstance machine(L"bios1-transport-cache");
    constexpr wchar_t kCacheKey[] = L"Software\\Korvane\\settingshub";
    constexpr REGSAM k32 = KEY_WOW64_32KEY;
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kCacheKey, k32);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_Support", 1, k32);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_CacheON", 0, k32);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_PartitionSizeMB", 8192, k32);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_CacheSizeMB", 300, k32);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdExpressCache::GetStatus", L"push", L"rint:0"}),
              "get CmdExpressCache::GetStatus 1\npush 0\nr0 0\n");
    EXPECT_EQ(session.Run({L"get:CmdExpressCache::GetCacheInfo", L"push", L"rint:0", L"rint:1"}),
              "get CmdExpressCache::GetCacheInfo 1\npush 0\nr0 8192\nr1 300\n");
    const bool runner = ::GetFileAttributesW((testsupport::SuiteDir() + L"HwCallHost64.exe").c_str()) !=
                        INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(session.Run({L"get:CmdExpressCache::OnEnable", L"push"}), "get CmdExpressCache::OnEnable 1\npush 0\n");
    if (!runner) {
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_CacheON", k32), 0u);
    }
    EXPECT_EQ(session.Run({L"get:CmdMaxPerformance::GetStatus", L"push", L"rint:0"}),
              "get CmdMaxPerformance::GetStatus 1\npush 0\nr0 2\n");
    EXPECT_EQ(session.Run({L"get:CmdShiftora::HasShiftoraStatus", L"push", L"rint:0"}),
              "get CmdShiftora::HasShiftoraStatus 1\npush 0\nr0 0\n");
    // Game mode without the mode-shift program's window; the language test
    // switch held by the server.
    EXPECT_EQ(session.Run({L"get:CmdGameMode::OnEnable", L"push", L"get:CmdGameMode::GetStatus", L"push", L"rint:0"}),
              "get CmdGameMode::OnEnable 1\npush 0\nget CmdGameMode::GetStatus 1\npush 0\nr0 2\n");
    EXPECT_EQ(session.Run({L"get:CmdMuiTest::OnEnable", L"push", L"get:CmdMuiTest::GetStatus", L"push", L"rint:0"}),
              "get CmdMuiTest::OnEnable 1\npush 0\nget CmdMuiTest::GetStatus 1\npush 0\nr0 1\n");
    EXPECT_EQ(session.Run({L"get:CmdMuiTest::OnDisable", L"push", L"get:CmdMuiTest::GetStatus", L"push", L"rint:0"}),
              "get CmdMuiTest::OnDisable 1\npush 0\nget CmdMuiTest::GetStatus 1\npush 0\nr0 0\n");
    EXPECT_EQ(session.Run({L"get:CmdTurboMode::CmdGetTurboModeStatus", L"push", L"rint:0"}),
              "get CmdTurboMode::CmdGetTurboModeStatus 1\npush 0\nr0 0\n");
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kCacheKey, k32);
}

}  // namespace
