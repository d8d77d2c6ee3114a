// Power plan schemes and the CmdPowerPlan scheme commands.
#include "power_fixture.h"

#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/power_plan.h>

#include <gmock/gmock.h>

namespace ecotest {
namespace {

using ::testing::ElementsAre;

class PowerPlanTest : public PowerTest {};

TEST_F(PowerPlanTest, StatusNamesTheActiveKnownScheme) {
    InstallKorvaneSchemes();
    // Replaces the list just installed, to add the user's scheme; InstallKorvaneSchemes is still
    // needed for the registry values that InitModels reads.
    SetSchemes({kBalanced, kHighPerformance, kPowerSaver, Braced(kKorvaneMode), Braced(kKorvaneEco), kUserScheme});
    InitModels();
    const ovelcmd::PowerPlanModel& model = ovelcmd::ThePowerPlanModel();
    EXPECT_EQ(model.highPerformanceText, kHighPerformance);
    EXPECT_EQ(model.powerSaverText, kPowerSaver);
    EXPECT_EQ(model.balancedText, kBalanced);
    EXPECT_EQ(Lower(model.korvaneModeText), Braced(kKorvaneMode));
    // The mode text differs from the registry's lower case while the eco text keeps it, so code
    // that compares the mode text has to ignore case.
    EXPECT_NE(model.korvaneModeText, Braced(kKorvaneMode)) << "as StringFromGUID2 writes it (upper case)";
    EXPECT_EQ(model.korvaneEcoModeText, Braced(kKorvaneEco));

    const struct {
        std::wstring scheme;
        int plan;
    } cases[] = {{kHighPerformance, 1}, {kPowerSaver, 2},  {Braced(kKorvaneMode), 3},
                 {Braced(kKorvaneEco), 4}, {kBalanced, 5}, {kUserScheme, 0}};
    // A scheme the model has no text for, here kUserScheme, reports plan 0.
    for (const auto& c : cases) {
        SetActiveScheme(c.scheme);
        EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetPowerPlanStatus"), 0), c.plan) << c.scheme;
    }
}

TEST_F(PowerPlanTest, ActivationCommandsSwitchTheActiveScheme) {
    InstallKorvaneSchemes();
    InitModels();
    SetActiveScheme(kBalanced);
    const struct {
        const wchar_t* command;
        std::wstring scheme;
    } cases[] = {{L"CmdPowerPlan::OnHighPerfomance", kHighPerformance},
                 {L"CmdPowerPlan::OnPowerSave", kPowerSaver},
                 {L"CmdPowerPlan::OnKorvaneOptimalMode", Braced(kKorvaneMode)},
                 {L"CmdPowerPlan::OnBalanced", kBalanced}};
    // Each case starts from the scheme of the one before, and Balanced comes last so that its
    // command has a different scheme to leave.
    for (const auto& c : cases) {
        Push(c.command);
        EXPECT_EQ(ActiveScheme(), c.scheme) << c.command;
    }
}

TEST_F(PowerPlanTest, SchemesMissingAtStartUpStayMissingUntilTheEngineRestarts) {
    // High performance is the ninth scheme: only indexes 0 to 7 are looked at.
    std::vector<std::wstring> schemes = {kBalanced, kPowerSaver};
    // Balanced and Power saver take indexes 0 and 1 and the six fillers 2 to 7, which puts High
    // performance at index 8.
    for (int i = 0; i < 6; ++i) schemes.push_back(L"{11111111-2222-4333-8444-00000000000" + std::to_wstring(i) + L"}");
    schemes.push_back(kHighPerformance);
    SetSchemes(schemes);
    InitModels();
    SetActiveScheme(kBalanced);
    EXPECT_EQ(ovelcmd::ThePowerPlanModel().highPerformanceText, ovelcmd::kNullGuidText);
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetHighPerformStatus"), 0), 0);
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetPowSaverStatus"), 0), 1);
    Push(L"CmdPowerPlan::OnHighPerfomance");
    EXPECT_EQ(ActiveScheme(), kBalanced);
    // Neither the maker's optimised scheme: activating it does nothing.
    Push(L"CmdPowerPlan::OnKorvaneOptimalMode");
    EXPECT_EQ(ActiveScheme(), kBalanced);

    // High performance is now within reach, but InitModels is not run again, so the model keeps
    // its null text and the status stays 0.
    SetSchemes({kBalanced, kHighPerformance, kPowerSaver});
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetHighPerformStatus"), 0), 0) << "resolved at start-up only";
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GeBalancedStatus"), 0), 1);
    SetSchemes({kHighPerformance, kPowerSaver, kUserScheme});
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GeBalancedStatus"), 0), 0) << "Balanced is looked up now";
}

// InitModels is not called after the install: the status command itself has to find the scheme and
// store its text, or the activation after it would do nothing.
TEST_F(PowerPlanTest, OptimisedSchemeIsLookedUpAgainByItsStatusCommand) {
    InitModels();
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetKorvaneOptimalMode"), 0), 0);
    InstallKorvaneSchemes();
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetKorvaneOptimalMode"), 0), 1);
    Push(L"CmdPowerPlan::OnKorvaneOptimalMode");
    EXPECT_EQ(ActiveScheme(), Braced(kKorvaneMode)) << "the new text is kept";
}

TEST_F(PowerPlanTest, OptimisedSchemeStoredAsAWindowsSchemeIsPassedOver) {
    // High performance without braces and in upper case. It is an installed scheme, yet the model
    // ends up with the null text and not with a second name for it.
    SetBatteryManagerValue(L"KorvaneMode", L"8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C");
    InitModels();
    EXPECT_EQ(ovelcmd::ThePowerPlanModel().korvaneModeText, ovelcmd::kNullGuidText);
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetKorvaneOptimalMode"), 0), 0);
    // Stored with braces already: a second pair never matches.
    InstallKorvaneSchemes();
    // The scheme is installed by now, so the 0 comes from the text alone: with braces added it
    // starts with two of them.
    SetBatteryManagerValue(L"KorvaneMode", Braced(kKorvaneMode));
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetKorvaneOptimalMode"), 0), 0);
}

// High performance fits both plan 1 and plan 4 here, and the lower number is expected.
TEST_F(PowerPlanTest, FirstMatchWinsWhenTheEcoTextIsAWindowsScheme) {
    SetBatteryManagerValue(L"KorvaneEcoMode", L"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c");
    InitModels();
    SetActiveScheme(kHighPerformance);
    EXPECT_EQ(Result(Push(L"CmdPowerPlan::GetPowerPlanStatus"), 0), 1);
}

TEST_F(PowerPlanTest, DefaultSettingRestoresTheDefaultsAndReappliesTheActiveScheme) {
    SetActiveScheme(kPowerSaver);
    Push(L"CmdPowerPlan::OnDefaultSetting");
    // SetActiveScheme emptied the log, so the first entry is the command's own. Restoring the
    // defaults comes before the activation, which then applies the restored values.
    const std::vector<std::wstring> calls = PowerCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), L"PowerRestoreDefaultPowerSchemes");
    EXPECT_EQ(Lower(calls.back()), L"powersetactivescheme " + ActiveScheme());
}

TEST_F(PowerPlanTest, PlanSwitchByNumber) {
    InstallKorvaneSchemes();
    InitModels();
    ovelcmd::PowerPlanModel& model = ovelcmd::ThePowerPlanModel();
    const struct {
        int plan;
        std::wstring scheme;
    } cases[] = {{1, kHighPerformance}, {2, kPowerSaver}, {3, Braced(kKorvaneMode)}, {5, kBalanced}};
    for (const auto& c : cases) {
        ovelcmd::SetPowerPlan(model, c.plan);
        EXPECT_EQ(ActiveScheme(), c.scheme) << c.plan;
    }
    // Drops the loop's activations, so that an empty log shows that 0 and 8 make no power call.
    ClearPowerCalls();
    ovelcmd::SetPowerPlan(model, 0);
    ovelcmd::SetPowerPlan(model, 8);
    EXPECT_TRUE(PowerCalls().empty());
    // Plan 7 restores the defaults and makes one further call. The size is asserted first because
    // indexing past the end would be undefined.
    ovelcmd::SetPowerPlan(model, 7);
    ASSERT_EQ(PowerCalls().size(), 2u);
    EXPECT_EQ(PowerCalls()[0], L"PowerRestoreDefaultPowerSchemes");
}

}  // namespace
}  // namespace ecotest
