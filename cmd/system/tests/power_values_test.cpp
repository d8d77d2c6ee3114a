// Timeouts of the active scheme, the brightness level and the installation's
// power settings, through CmdPowerAndDisplay and the model.
#include "power_fixture.h"

#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>

#include "power_seams.h"

#include <gmock/gmock.h>

namespace ecotest {
namespace {

using ::testing::ElementsAre;

// The GUID strings go in pairs to SchemeValue and SetSchemeValue, subgroup first and setting
// second: kVideo holds kDisplayOff, kDim and kBrightness, kSleep holds kSleepAfter, kNoSubgroup
// holds kWakePassword and kButtons holds kLidClose. They are kept in lower case because the tests
// compare them with call records passed through Lower.
constexpr wchar_t kVideo[] = L"{7516b95f-f776-4464-8c53-06167f40cc99}";
constexpr wchar_t kDisplayOff[] = L"{3c0bc021-c8a8-4e07-a973-6b14cbcb2b7e}";
constexpr wchar_t kDim[] = L"{17aaa29b-8b43-4b94-aafe-35f64daaf1ee}";
constexpr wchar_t kBrightness[] = L"{aded5e82-b909-4619-9949-f5d71dac0bcb}";
constexpr wchar_t kSleep[] = L"{238c9fa8-0aad-41ed-83f4-97be242c8f20}";
constexpr wchar_t kSleepAfter[] = L"{29f6c1db-86da-48c5-9fdb-f2b67b1f44da}";
constexpr wchar_t kNoSubgroup[] = L"{fea3413e-7e05-4911-9a71-700331f1c294}";
constexpr wchar_t kWakePassword[] = L"{0e796bdb-100d-47d6-a2d5-f7d2daa51f51}";
constexpr wchar_t kButtons[] = L"{4f971e89-eebd-4455-a8de-9e59040e7347}";
constexpr wchar_t kLidClose[] = L"{5ca83367-6e45-459f-a27b-476b1d01c936}";

// Ties a setter command to the scheme value it must write and to the GetInformation result that
// must read the same value back, so one table drives both the reading and the writing test.
struct TimeSetting {
    const wchar_t* setter;
    const wchar_t* subgroup;
    const wchar_t* setting;
    bool ac;
    // Results 4 to 6 are the AC times and 7 to 9 the DC times; 0 to 3 carry the WMI brightness
    // flag, the brightness level, the power source and the battery percentage.
    int informationResult;
};
// The two DimGet commands are setters like the rest, whatever their names say: the writing test
// pushes 600 to them and expects it stored.
constexpr TimeSetting kTimes[] = {
    {L"CmdPowerAndDisplay::OnACTurnOff", kVideo, kDisplayOff, true, 4},
    {L"CmdPowerAndDisplay::OnACPutSleep", kSleep, kSleepAfter, true, 5},
    {L"CmdPowerAndDisplay::OnACDimGet", kVideo, kDim, true, 6},
    {L"CmdPowerAndDisplay::OnDCTurnOff", kVideo, kDisplayOff, false, 7},
    {L"CmdPowerAndDisplay::OnDCPutSleep", kSleep, kSleepAfter, false, 8},
    {L"CmdPowerAndDisplay::OnDCDimGet", kVideo, kDim, false, 9},
};

class PowerValuesTest : public PowerTest {};

TEST_F(PowerValuesTest, InformationReadsTheSixTimesOfTheActiveScheme) {
    SetActiveScheme(kPowerSaver);
    // The rows get 60, 120 and so on up to 360, so two swapped results cannot match. The other
    // scheme gets 7 more (67, 127, ...), which is no multiple of 60, so a read from the wrong
    // scheme shows too.
    DWORD value = 60;
    for (const TimeSetting& t : kTimes) {
        SetSchemeValue(kPowerSaver, t.subgroup, t.setting, t.ac, value);
        SetSchemeValue(kBalanced, t.subgroup, t.setting, t.ac, value + 7);
        value += 60;
    }
    OVELCMD_HANDLE info = Push(L"CmdPowerAndDisplay::GetInformation");
    value = 60;
    for (const TimeSetting& t : kTimes) {
        EXPECT_EQ(Result(info, t.informationResult), static_cast<int>(value)) << t.setter;
        value += 60;
    }
}

TEST_F(PowerValuesTest, EachSetterWritesOneTimeOfTheActiveSchemeAndReappliesIt) {
    SetActiveScheme(kBalanced);
    for (const TimeSetting& t : kTimes) {
        SCOPED_TRACE(t.setter);
        // Both neighbours are noted before the push, because the test asks only that they stay as
        // they were, not that they hold a certain value.
        const auto otherScheme = SchemeValue(kHighPerformance, t.subgroup, t.setting, t.ac);
        const auto otherSource = SchemeValue(kBalanced, t.subgroup, t.setting, !t.ac);
        Push(t.setter, {600});
        EXPECT_EQ(SchemeValue(kBalanced, t.subgroup, t.setting, t.ac), 600u);
        EXPECT_EQ(SchemeValue(kBalanced, t.subgroup, t.setting, !t.ac), otherSource);
        EXPECT_EQ(SchemeValue(kHighPerformance, t.subgroup, t.setting, t.ac), otherScheme);
        ASSERT_FALSE(PowerCalls().empty());
        // Windows puts changed values of the current scheme into effect when the scheme is
        // activated again, so the activation has to be the last call, after the write.
        EXPECT_EQ(Lower(PowerCalls().back()), std::wstring(L"powersetactivescheme ") + kBalanced);
        // Left in the list, this activation would satisfy the check of the next row even if that
        // setter made no call.
        ClearPowerCalls();
        // The DC rows compare against the AC values that the first three rows wrote. Were those
        // still 600, a DC setter that wrote both sources would go unnoticed; with 0 there it
        // fails.
        SetSchemeValue(kBalanced, t.subgroup, t.setting, t.ac, 0);
    }
    Push(L"CmdPowerAndDisplay::OnDCPutSleep", {0});
    EXPECT_EQ(SchemeValue(kBalanced, kSleep, kSleepAfter, false), 0u) << "0: never";
}

TEST_F(PowerValuesTest, UnreadableTimesReadAsZero) {
    // Both read functions are made to fail, since results 4 to 6 come from the AC one and 7 to 9
    // from the DC one. The brightness level depends on them as well, and its 0 lies outside the
    // real levels 1 to 10.
    simnb::SetDword(L"PowerSchemes", L"Fail.PowerReadACValueIndex", ERROR_ACCESS_DENIED);
    simnb::SetDword(L"PowerSchemes", L"Fail.PowerReadDCValueIndex", ERROR_ACCESS_DENIED);
    OVELCMD_HANDLE info = Push(L"CmdPowerAndDisplay::GetInformation");
    for (int i = 4; i <= 9; ++i) EXPECT_EQ(Result(info, i), 0) << i;
    EXPECT_EQ(Result(info, 1), 0) << "no brightness either";
}

TEST_F(PowerValuesTest, InformationReportsPowerSourceAndBattery) {
    simnb::SetDword(L"Power", L"ACLineStatus", 0);
    simnb::SetDword(L"Power", L"BatteryLifePercent", 64);
    OVELCMD_HANDLE info = Push(L"CmdPowerAndDisplay::GetInformation");
    EXPECT_EQ(Result(info, 2), 0);
    EXPECT_EQ(Result(info, 3), 64);
    simnb::SetDword(L"Power", L"ACLineStatus", 1);
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetInformation"), 2), 1);
    // The simulated state still says mains and 64 percent, so the two zeros below show that a
    // failed query falls back to 0 and does not keep earlier figures.
    simnb::SetDword(L"Power", L"Fails", 1);
    info = Push(L"CmdPowerAndDisplay::GetInformation");
    EXPECT_EQ(Result(info, 2), 0);
    EXPECT_EQ(Result(info, 3), 0);
}

TEST_F(PowerValuesTest, BrightnessLevelFollowsThePowerSourceOnNotebooks) {
    SetActiveScheme(kBalanced);
    // The two sources get percentages with different levels, 55 giving 6 and 5 giving 1, so taking
    // the wrong source is visible.
    SetSchemeValue(kBalanced, kVideo, kBrightness, true, 55);
    SetSchemeValue(kBalanced, kVideo, kBrightness, false, 5);
    SetOnAc(true);
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetInformation"), 1), 6);
    SetOnAc(false);
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetInformation"), 1), 1);
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetInformation"), 0), 0) << "no WMI brightness here";
}

TEST_F(PowerValuesTest, OffNotebooksTheLevelNeedsWmiBrightness) {
    SetPc(Pc::Desktop);
    SetActiveScheme(kBalanced);
    SetSchemeValue(kBalanced, kVideo, kBrightness, true, 100);
    ClearPowerCalls();
    OVELCMD_HANDLE info = Push(L"CmdPowerAndDisplay::GetInformation");
    EXPECT_EQ(Result(info, 0), 0);
    EXPECT_EQ(Result(info, 1), 0);

    // Support is switched on only after the first push has stored the answer "no", so the next
    // push must still report 0. Only forgetting the stored answer lets the new state through.
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", 1);
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetInformation"), 0), 0) << "asked once per process";
    ovelcmd::seams::ForgetWmiBrightnessSupport();
    SetOnAc(false);  // the AC value all the same
    info = Push(L"CmdPowerAndDisplay::GetInformation");
    EXPECT_EQ(Result(info, 0), 1);
    EXPECT_EQ(Result(info, 1), 10);
}

TEST_F(PowerValuesTest, BrightnessPercentToLevel) {
    // A level is a tenth of the percentage rounded up, with 0 raised to 1: 10 gives 1, 11 gives 2
    // and 91 gives 10. A negative percentage gives 0, which is no level.
    const struct {
        long percent;
        int level;
    } cases[] = {{0, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}, {50, 5}, {90, 9}, {91, 10}, {100, 10}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ovelcmd::BrightnessLevelOf(c.percent), c.level) << c.percent;
}

TEST_F(PowerValuesTest, DeploymentSettingsPerFlagAndStandbyKind) {
    // Flag 0 restores the default schemes and makes no other recorded call, which is why the whole
    // list is matched and not just its end.
    ovelcmd::ApplyDeploymentPowerSettings(0);
    EXPECT_THAT(PowerCalls(), ElementsAre(L"PowerRestoreDefaultPowerSchemes"));

    SetActiveScheme(kHighPerformance);
    // The lid action starts at 1 in every scheme so that a value left alone can be told from one
    // written as 0.
    for (const std::wstring& scheme : Schemes()) SetSchemeValue(scheme, kButtons, kLidClose, true, 1);
    // With this value set, the wake password is still dropped for both sources, but the lid action
    // must keep its 1.
    simnb::SetDword(L"PowerSchemes", L"AoAc", 1);
    ovelcmd::ApplyDeploymentPowerSettings(1);
    for (const std::wstring& scheme : Schemes()) {
        EXPECT_EQ(SchemeValue(scheme, kNoSubgroup, kWakePassword, true), 0u) << scheme;
        EXPECT_EQ(SchemeValue(scheme, kNoSubgroup, kWakePassword, false), 0u) << scheme;
        EXPECT_EQ(SchemeValue(scheme, kButtons, kLidClose, true), 1u) << "connected standby: " << scheme;
    }
    // Although all schemes are edited, the one that was active before is the one activated at the
    // end.
    EXPECT_EQ(Lower(PowerCalls().back()), std::wstring(L"powersetactivescheme ") + kHighPerformance);

    // Unlike the WMI answer, the standby kind is looked at on each call, so the same process now
    // gets the lid action cleared.
    simnb::SetDword(L"PowerSchemes", L"AoAc", 0);
    ovelcmd::ApplyDeploymentPowerSettings(1);
    for (const std::wstring& scheme : Schemes()) {
        EXPECT_EQ(SchemeValue(scheme, kButtons, kLidClose, true), 0u) << scheme;
        EXPECT_EQ(SchemeValue(scheme, kButtons, kLidClose, false), 0u) << scheme;
    }
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
}

}  // namespace
}  // namespace ecotest
