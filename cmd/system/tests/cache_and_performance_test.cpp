// The disk-cache accelerator's values and runner, the maximum-performance
// switch and its gate, and the mode-shift program's installation answer.
#include "bios_feature_fixture.h"

#include <ovelcmd/system/express_cache.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/shiftora_mode.h>
#include <ovelcmd/system/silent_mode.h>

#include <ovel/registry.h>

#include <testsupport/process.h>
#include <testsupport/ui.h>

#include <hwfeat/HwFeat.h>
#include <simnb/state.h>

#include <gtest/gtest.h>

#include <optional>

using namespace bios1test;

namespace {

// The cache tests go through the 32-bit registry view unless they name another, because the same
// path under Software reaches a different key in the 64-bit view.
constexpr REGSAM k32 = KEY_WOW64_32KEY;
constexpr wchar_t kCacheKey[] = L"Software\\Korvane\\settingshub";
// These two identifiers address the one power-scheme setting through which the performance tests
// see whether the mode was really applied: 5 is the seeded value, 100 the value while the mode is
// on.
constexpr wchar_t kProcessor[] = L"{54533251-82be-4824-96c1-47b60b740d00}";
constexpr wchar_t kProcessorMinimum[] = L"{893dee8e-2bef-41e0-89c6-b55d0929964c}";

// An empty optional deletes the value, so a table row can tell a value that is absent from one
// stored as 0.
void SetCacheValue(const wchar_t* name, std::optional<DWORD> value) {
    if (value) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, name, *value, k32);
    else testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kCacheKey, name, k32);
}

std::optional<DWORD> CacheValue(const wchar_t* name, REGSAM view = k32) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kCacheKey, name, view);
}

// The recorder logs each start under the name of its own file, so a copy named ECCmd.exe shows up
// as "eccmd.exe.Line". FALSE lets a copy replace an existing file. A failed ASSERT leaves only
// this helper, not the calling test.
void CopyRecorder(const std::wstring& to) {
    ASSERT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"DevCon.exe").c_str(), to.c_str(), FALSE));
}

// Both registry views are emptied before a test, as one of the tests plants values in the 64-bit
// view that must stay without effect.
class ExpressCacheTest : public BiosFeatureTest {
protected:
    void SetUp() override {
        BiosFeatureTest::SetUp();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kCacheKey, k32);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kCacheKey, KEY_WOW64_64KEY);
    }
    void TearDown() override {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kCacheKey, k32);
        BiosFeatureTest::TearDown();
    }
    TempFolder folder_;
};

TEST_F(ExpressCacheTest, StatusIsDecidedByTheFirstSupportValueFound) {
    struct Case {
        std::optional<DWORD> supportNew, support, cacheOn;
        int status;
    };
    // The newer support value decides alone when it exists: {0, 1, 1} gives 2 although the older
    // value says 1. A deciding value other than 1 gives 2, as {2, 1, 1} shows. When supported, the
    // stored state is passed through unchanged, so 7 gives 7, and a missing state counts as 0.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1, 2}, {0, 1, 1, 2},        {1, std::nullopt, 1, 1},
        {1, 0, 0, 0},                       {1, 1, std::nullopt, 0}, {std::nullopt, 1, 1, 1},
        {std::nullopt, 0, 1, 2},            {2, 1, 1, 2},        {std::nullopt, 1, 7, 7},
    };
    for (const Case& c : cases) {
        SetCacheValue(L"ExpressCache_Support_New", c.supportNew);
        SetCacheValue(L"ExpressCache_Support", c.support);
        SetCacheValue(L"ExpressCache_CacheON", c.cacheOn);
        OVELCMD_HANDLE command = Push(L"CmdExpressCache::GetStatus");
        EXPECT_EQ(Result(command), c.status) << testing::PrintToString(c.supportNew) << " "
                                             << testing::PrintToString(c.support);
        OVELCMD_DeleteCommand(command);
    }
}

// With values in the 64-bit view only, the answers must be those for missing values: 2 for the
// support and 0 for the size.
TEST_F(ExpressCacheTest, ValuesOfTheOtherRegistryViewAreNotRead) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_Support", 1, KEY_WOW64_64KEY);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_PartitionSizeMB", 9, KEY_WOW64_64KEY);
    EXPECT_EQ(ovelcmd::GetExpressCacheSupport(), 2);
    EXPECT_EQ(ovelcmd::ReadExpressCachePartitionSize(), 0);
}

TEST_F(ExpressCacheTest, CacheInfoGivesPartitionAndUsedSize) {
    // The first command runs with neither size stored, so both results are 0. Result 0 is the
    // partition size and result 1 the used size; the two different numbers stored later would show
    // them swapped.
    OVELCMD_HANDLE command = Push(L"CmdExpressCache::GetCacheInfo");
    EXPECT_EQ(Result(command, 0), 0);
    EXPECT_EQ(Result(command, 1), 0);
    OVELCMD_DeleteCommand(command);
    SetCacheValue(L"ExpressCache_PartitionSizeMB", 16384);
    SetCacheValue(L"ExpressCache_CacheSizeMB", 5120);
    command = Push(L"CmdExpressCache::GetCacheInfo");
    EXPECT_EQ(Result(command, 0), 16384);
    EXPECT_EQ(Result(command, 1), 5120);
    OVELCMD_DeleteCommand(command);
}

TEST_F(ExpressCacheTest, SwitchingStoresTheStateAndStartsTheRunner) {
    const std::wstring runner = folder_.AddRecorder(L"Cache Runner.exe");
    // The runner is started, not waited for: each start is awaited before
    // the next, or a loaded machine may run the second copy first.
    const auto recorded = [](std::size_t count) {
        std::vector<std::wstring> lines;
        // The condition stores the lines it reads, so the lambda returns the last state seen. When
        // the 60 seconds run out the list is shorter than asked for, and the size checks of the
        // caller report it.
        testsupport::WaitFor(
            [&] { return (lines = simnb::GetLines(L"Recorder", L"cache runner.exe.Line")).size() >= count; }, 60000);
        return lines;
    };
    ASSERT_TRUE(ovelcmd::EnableExpressCache(runner));
    EXPECT_EQ(CacheValue(L"ExpressCache_CacheON"), 1u);
    // Waiting for one line before switching off fixes the order of the log, which lets lines[0]
    // and lines[1] be matched to the two switches below.
    ASSERT_EQ(recorded(1).size(), 1u);
    ASSERT_TRUE(ovelcmd::DisableExpressCache(runner));
    EXPECT_EQ(CacheValue(L"ExpressCache_CacheON"), 0u);
    const std::vector<std::wstring> lines = recorded(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(L"/enable"), std::wstring::npos) << lines[0];
    EXPECT_NE(lines[1].find(L"/disable"), std::wstring::npos) << lines[1];
    // The stored state alone never moves a status that says "not supported".
    EXPECT_EQ(ovelcmd::ExpressCacheStatus().load(), 2);
}

// A runner that does not start leaves the stored state as it was.
TEST_F(ExpressCacheTest, ARunnerThatDoesNotStartChangesNothing) {
    // The folder exists but the program does not, so the start itself fails. The checks cover a
    // state that was absent, a stored 1 that must not become 0, and an empty runner path.
    const std::wstring missing = folder_.Path() + L"\\absent.exe";
    EXPECT_FALSE(ovelcmd::EnableExpressCache(missing));
    EXPECT_EQ(CacheValue(L"ExpressCache_CacheON"), std::nullopt);
    SetCacheValue(L"ExpressCache_CacheON", 1);
    EXPECT_FALSE(ovelcmd::DisableExpressCache(missing));
    EXPECT_EQ(CacheValue(L"ExpressCache_CacheON"), 1u);
    EXPECT_FALSE(ovelcmd::EnableExpressCache(L""));
    EXPECT_EQ(CacheValue(L"ExpressCache_CacheON"), 1u);
}

TEST_F(ExpressCacheTest, RunnerIsTheSuitesOwn) {
    EXPECT_EQ(ovelcmd::ExpressCacheRunnerName(), ovelcmd::SuiteProgramPath(L"HwCallHost64.exe"));
}

TEST_F(ExpressCacheTest, BootOptimisationRunsTheProductsTools) {
    struct Case {
        std::optional<DWORD> supportNew, support;
        bool runs;
    };
    // The tools need both support values present, with a 1 in at least one of them: {1, absent}
    // does not run them although the status command calls that pair supported, and {0, 1} runs
    // them although the status is 2.
    const Case cases[] = {
        {0, 1, true}, {1, 0, true}, {1, std::nullopt, false}, {0, 0, false}, {std::nullopt, std::nullopt, false},
    };
    // The call is given only the root folder and finds both tools below it by these fixed folder
    // names, so the copies must lie exactly here.
    const std::wstring product = folder_.Path() + L"\\Diskeeper Corporation";
    ASSERT_TRUE(::CreateDirectoryW(product.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((product + L"\\ExpressCache").c_str(), nullptr));
    CopyRecorder(product + L"\\ExpressCache\\ExpressCache.exe");
    CopyRecorder(product + L"\\ExpressCache\\ECCmd.exe");
    // The recorder's lines pile up over the rows, so this is a running total: 1, 2, 2, 2, 2 for
    // the five rows. A row that must not run shows as a count that stays the same.
    int expected = 0;
    for (const Case& c : cases) {
        SetCacheValue(L"ExpressCache_Support_New", c.supportNew);
        SetCacheValue(L"ExpressCache_Support", c.support);
        ovelcmd::RunExpressCacheTool(folder_.Path());
        if (c.runs) ++expected;
        // The tools are started, not waited for: once every copy that runs
        // has ended, each tool the call started has recorded its line.
        testsupport::WaitForProgramsNamedToEnd(L"ExpressCache.exe", 60000);
        testsupport::WaitForProgramsNamedToEnd(L"ECCmd.exe", 60000);
        const std::vector<std::wstring> tools = simnb::GetLines(L"Recorder", L"expresscache.exe.Line");
        const std::vector<std::wstring> format = simnb::GetLines(L"Recorder", L"eccmd.exe.Line");
        ASSERT_EQ(tools.size(), static_cast<std::size_t>(expected));
        ASSERT_EQ(format.size(), static_cast<std::size_t>(expected));
    }
    // Guards the index 0 used on both lists below, which would be out of range had no row started
    // a tool.
    ASSERT_GT(expected, 0);
    EXPECT_NE(simnb::GetLines(L"Recorder", L"expresscache.exe.Line")[0].find(L"C:\\ engine manual bootopt"),
              std::wstring::npos);
    EXPECT_NE(simnb::GetLines(L"Recorder", L"eccmd.exe.Line")[0].find(L"-format"), std::wstring::npos);
}

class MaxPerformanceTest : public BiosFeatureTest {
protected:
    void SetUp() override {
        BiosFeatureTest::SetUp();
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, L"MaxPerformance");
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings\\MaxPerformanceBackup");
        // Silent mode off and mains power on leave the gate open, so a test closes it only by
        // changing one of the two itself. The scheme minimum starts from 5 for both values of the
        // flag.
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 0);
        simnb::SetDword(L"Power", L"ACLineStatus", 1);
        SetSchemeValue(ActiveScheme(), kProcessor, kProcessorMinimum, true, 5);
        SetSchemeValue(ActiveScheme(), kProcessor, kProcessorMinimum, false, 5);
    }
    void TearDown() override {
        ::SetMaxPerformanceStatus(0);
        // The status and the applied scheme outlive a test within the process. The mode is
        // switched off and released first, and only then is the status set back to 2, the answer
        // of a machine without the mode.
        ovelcmd::ReleaseMaxPerformance();
        ovelcmd::MaxPerformanceStatus() = 2;
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, L"MaxPerformance");
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode");
        SetChassisType(10);
        BiosFeatureTest::TearDown();
    }
    // The chassis must be set before the initialisation, which decides from it whether the mode
    // exists: status 0 for this type, 2 for type 10.
    static void Slate() {
        SetChassisType(8);
        ovelcmd::InitMaxPerformance();
    }
    // Parameter 0 carries the choice. The tests read registry and scheme directly after this
    // returns, so they rely on the pushed command having finished by then.
    static void Save(int value) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdMaxPerformance::SaveAndCallMaxPerformanceMode");
        ASSERT_NE(command, 0u);
        OVELCMD_SetParamValue(command, 0, value);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        OVELCMD_DeleteCommand(command);
    }
    static int Status() {
        OVELCMD_HANDLE command = Push(L"CmdMaxPerformance::GetStatus");
        const int status = Result(command);
        OVELCMD_DeleteCommand(command);
        return status;
    }
    // Reads the setting with the same flag as the first seeding in SetUp, from whichever scheme is
    // active at the time of the call.
    std::optional<DWORD> Minimum() { return SchemeValue(ActiveScheme(), kProcessor, kProcessorMinimum, true); }
};

TEST_F(MaxPerformanceTest, NotASlateHasNoMode) {
    SetChassisType(10);
    ovelcmd::InitMaxPerformance();
    EXPECT_EQ(ovelcmd::MaxPerformanceStatus().load(), 2);
    EXPECT_EQ(ovelcmd::MaxPerformanceTirnInterface(), nullptr);
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(ovelcmd::IsMaxPerformanceMenuSupported(), 0);
    // A saved choice of 1 must not be enough: without the mode on this chassis the enable command
    // leaves the minimum at 5.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovel::kSettingsKey, L"MaxPerformance", 1);
    OVELCMD_DeleteCommand(Push(L"CmdMaxPerformance::OnEnable"));
    EXPECT_EQ(Minimum(), 5u);
}

TEST_F(MaxPerformanceTest, SavingOnSwitchesOnOnMainsOnly) {
    Slate();
    ASSERT_EQ(ovelcmd::MaxPerformanceStatus().load(), 0);
    EXPECT_EQ(ovelcmd::IsMaxPerformanceMenuSupported(), 1);
    // On battery the choice is still stored and the status becomes 1, but the scheme keeps its 5.
    // Status therefore tells the saved choice, not whether the scheme is switched.
    simnb::SetDword(L"Power", L"ACLineStatus", 0);
    Save(1);
    EXPECT_EQ(ovelcmd::MaxPerformanceStatus().load(), 1);
    EXPECT_EQ(MachineDword(ovel::kSettingsKey, L"MaxPerformance"), 1u);
    EXPECT_EQ(Minimum(), 5u) << "switched on battery";
    EXPECT_EQ(Status(), 1);

    simnb::SetDword(L"Power", L"ACLineStatus", 1);
    // With mains power back, the enable command applies the choice saved earlier without a new
    // save, taking the minimum from 5 to 100.
    OVELCMD_DeleteCommand(Push(L"CmdMaxPerformance::OnEnable"));
    EXPECT_EQ(Minimum(), 100u);
    // Off keeps the saved choice.
    OVELCMD_DeleteCommand(Push(L"CmdMaxPerformance::OnDisable"));
    EXPECT_EQ(Minimum(), 5u);
    EXPECT_EQ(Status(), 1);

    // Saving 1 again, with 1 already stored, must still switch the scheme on after the disable
    // command took it back to 5.
    Save(1);
    EXPECT_EQ(Minimum(), 100u);
    // Off applies on battery too.
    simnb::SetDword(L"Power", L"ACLineStatus", 0);
    Save(0);
    EXPECT_EQ(Minimum(), 5u);
    EXPECT_EQ(Status(), 0);
}

// The enable command does nothing while the saved choice is 0. The direct call then raises the
// minimum to 100 behind the saved choice, and the disable command must leave it there for the same
// reason.
TEST_F(MaxPerformanceTest, CommandsActOnlyWhenTheSavedChoiceIsOn) {
    Slate();
    Save(0);
    simnb::SetDword(L"Power", L"ACLineStatus", 1);
    OVELCMD_DeleteCommand(Push(L"CmdMaxPerformance::OnEnable"));
    EXPECT_EQ(Minimum(), 5u);
    ::SetMaxPerformanceStatus(1);
    OVELCMD_DeleteCommand(Push(L"CmdMaxPerformance::OnDisable"));
    EXPECT_EQ(Minimum(), 100u) << "switched off with the choice off";
}

TEST_F(MaxPerformanceTest, SilentModeBlocksBothDirections) {
    Slate();
    Save(1);
    ASSERT_EQ(Minimum(), 100u);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 1);
    EXPECT_FALSE(ovelcmd::MaxPerformanceGateOpen());
    // While silent mode closes the gate, the save reaches the registry as 0 but not the scheme,
    // which stays at 100. Saving the same 0 once the gate is open brings it down to 5.
    Save(0);
    EXPECT_EQ(Minimum(), 100u);
    EXPECT_EQ(MachineDword(ovel::kSettingsKey, L"MaxPerformance"), 0u);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 0);
    EXPECT_TRUE(ovelcmd::MaxPerformanceGateOpen());
    Save(0);
    EXPECT_EQ(Minimum(), 5u);
}

// The answer is kept from the first probe: a later change on disk is not seen.
TEST_F(BiosFeatureTest, ShiftoraInstallationIsProbedOnce) {
    // The kept answer is dropped first so that this test does its own probe, and again at the end
    // so that none is left for a later test. The expected value is the probe's own, as it depends
    // on the machine.
    ovelcmd::ResetShiftoraCache();
    const int probed = ovelcmd::IsShiftoraInstalled();
    OVELCMD_HANDLE command = Push(L"CmdShiftora::HasShiftoraStatus");
    EXPECT_EQ(Result(command), probed);
    OVELCMD_DeleteCommand(command);
    ovelcmd::ResetShiftoraCache();
}

}  // namespace
