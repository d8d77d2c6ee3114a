/*
 * Checks the shield mark, which makes a push return -1. The mark sits on a command's prototype, is
 * set by class name and is copied into instances made afterwards; an instance's own flag can also
 * be set by handle. The icon query combines the prototype's mark with the program's permission
 * level.
 */
#include "engine_fixture.h"

#include <gmock/gmock.h>

namespace {

using ShieldTest = EngineTest;

TEST_F(ShieldTest, NoPrototypeIsShieldedAtStart) {
    for (const wchar_t* name : {L"TestCmd::Probe", L"TestCmd::Disabled", L"TestCmd::Twice"})
        EXPECT_EQ(OVELCMD_IsShieldEnabled(name), 0) << name;
}

TEST_F(ShieldTest, MarkSetByNameReachesNewInstancesAndTheGate) {
    // Made before the mark is set, so its own flag stays clear even though OVELCMD_IsShield
    // reports 1 for it.
    OVELCMD_HANDLE before = OVELCMD_GetCommand(L"TestCmd::Probe");
    OVELCMD_EnableShield(L"TestCmd::Probe", 1);

    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Probe"), 1);
    EXPECT_EQ(OVELCMD_IsShield(before), 1);  // reads the prototype's mark
    OVELCMD_HANDLE after = OVELCMD_GetCommand(L"TestCmd::Probe");
    EXPECT_EQ(OVELCMD_PushCommand(after, 0), -1);  // carries the mark
    EXPECT_EQ(OVELCMD_PushCommand(before, 0), 0);  // kept its own copy: not shielded
}

TEST_F(ShieldTest, OnlyOneAndZeroChangeTheMark) {
    OVELCMD_EnableShield(L"TestCmd::Probe", 1);
    // Values other than 0 and 1 are ignored here, so the mark from the line above survives.
    OVELCMD_EnableShield(L"TestCmd::Probe", 2);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Probe"), 1);
    OVELCMD_EnableShield(L"TestCmd::Probe", -1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Probe"), 1);
    OVELCMD_EnableShield(L"TestCmd::Probe", 0);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Probe"), 0);
}

TEST_F(ShieldTest, ByNameOperationsReportUnknownNames) {
    EXPECT_EQ(ovelcmd::EnableShieldByName(L"No::Such", 1), -1);
    EXPECT_EQ(ovelcmd::IsShieldEnabledByName(L"No::Such"), -1);
    // On success the result is the mark now in force; -1 means the name was not found. The
    // exported query below gives 0 for an unknown name instead.
    EXPECT_EQ(ovelcmd::EnableShieldByName(L"TestCmd::Probe", 1), 1);
    EXPECT_EQ(ovelcmd::EnableShieldByName(L"TestCmd::Probe", 0), 0);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"No::Such"), 0);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(nullptr), 0);
    OVELCMD_EnableShield(nullptr, 1);
    EXPECT_EQ(OVELCMD_IsShieldIconVisiable(nullptr), 0);
}

TEST_F(ShieldTest, MarkOfAClassRegisteredTwiceLandsOnTheFirstPrototype) {
    OVELCMD_EnableShield(L"TestCmd::Twice", 1);
    ovelcmd::CategoryRecord* settings = ovelcmd::FindCategoryById(L"Settings");
    ovelcmd::CategoryRecord* debug = ovelcmd::FindCategoryById(L"Debug");
    // The class is registered in both categories, and the lookup by name reaches the Debug
    // prototype first; the one in Settings stays unmarked.
    EXPECT_TRUE(debug->CommandAt(4)->IsShield());
    EXPECT_FALSE(settings->CommandAt(settings->CommandCount() - 1)->IsShield());
}

TEST_F(ShieldTest, InstanceFlagIsSetOnlyByOne) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    OVELCMD_SetShield(h, 1);
    // Unlike the mark set by name, where 2 changes nothing, any value but 1 tried here turns the
    // instance's flag off, so the push goes through.
    OVELCMD_SetShield(h, 2);  // clears
    EXPECT_EQ(OVELCMD_PushCommand(h, 0), 0);
}

// Permission level: this process runs as an administrator until a level is
// declared (the declaration lasts for the load, so both halves are here).
TEST_F(ShieldTest, IconIsHiddenForAdministratorsAndFollowsTheMarkOtherwise) {
    OVELCMD_EnableShield(L"TestCmd::Probe", 1);
    // Skipped when the process does not start at level 1, since the icon would then follow the
    // mark.
    if (ovelcmd::ProgramPermissionLevel() == 1) {
        EXPECT_EQ(OVELCMD_IsShieldIconVisiable(L"TestCmd::Probe"), 0);
    }
    ovelcmd::DeclareProgramPermissionLevel(0);
    EXPECT_EQ(OVELCMD_IsShieldIconVisiable(L"TestCmd::Probe"), 1);
    EXPECT_EQ(OVELCMD_IsShieldIconVisiable(L"TestCmd::Disabled"), 0);
    EXPECT_EQ(OVELCMD_IsShieldIconVisiable(L"No::Such"), 0);
    // The mark is still set, so the level alone hides the icon again.
    ovelcmd::DeclareProgramPermissionLevel(1);
    EXPECT_EQ(OVELCMD_IsShieldIconVisiable(L"TestCmd::Probe"), 0);
}

}  // namespace
