// The power-mode scheme table: the maker's schemes from the battery manager
// key, the two Windows schemes, and the BIOS accessor holder.
#include "battery_manager_fixture.h"

#include <ovelcmd/system/power_mode_table.h>

#include <testsupport/registry.h>

using namespace bmtest;

namespace {

class PowerModeTable : public BatteryManagerTest {
protected:
    // The record as the engine fills it when it loads.
    static const ovelcmd::PowerModeSchemeTable& Refill() {
        ovelcmd::ReleasePowerModeGlobals();
        ovelcmd::InitPowerModeGlobals();
        return ovelcmd::ThePowerModeSchemeTable();
    }
};

constexpr GUID kMaker = {0x1b2c3d4e, 0x5f60, 0x4172, {0x83, 0x94, 0xa5, 0xb6, 0xc7, 0xd8, 0xe9, 0xf0}};
constexpr GUID kMakerEco = {0x2b2c3d4e, 0x5f60, 0x4172, {0x83, 0x94, 0xa5, 0xb6, 0xc7, 0xd8, 0xe9, 0xf0}};

}  // namespace

TEST_F(PowerModeTable, HoldsTheMakerSchemesAndTheWindowsOnes) {
    SetBatteryValue(L"KorvaneMode", IdText(kMaker));
    SetBatteryValue(L"KorvaneEcoMode", IdText(kMakerEco));
    const auto& table = Refill();
    EXPECT_EQ(Text(table.korvaneModeScheme), Text(kMaker));
    EXPECT_EQ(Text(table.korvaneEcoModeScheme), Text(kMakerEco));
    EXPECT_EQ(Text(table.highPerformanceScheme), Text(kHighPerformance));
    EXPECT_EQ(Text(table.powerSaverScheme), Text(kPowerSaver));
    ASSERT_NE(table.bios, nullptr);
    ASSERT_NE(table.bios->accessor, nullptr);
    EXPECT_FALSE(table.bios->accessor->IsLoaded());  // the silent switch loads it

    // Filled once: a later change of the key is not seen until the next load.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
    ovelcmd::InitPowerModeGlobals();
    EXPECT_EQ(Text(ovelcmd::ThePowerModeSchemeTable().korvaneModeScheme), Text(kMaker));
}

TEST_F(PowerModeTable, MissingOrMalformedValuesGiveTheNullScheme) {
    const auto& table = Refill();  // no battery manager key
    EXPECT_EQ(Text(table.korvaneModeScheme), Text(GUID{}));
    EXPECT_EQ(Text(table.korvaneEcoModeScheme), Text(GUID{}));
    EXPECT_EQ(Text(table.highPerformanceScheme), Text(kHighPerformance));

    // Braces already in place get a second pair and do not parse.
    SetBatteryValue(L"KorvaneMode", L"{" + IdText(kMaker) + L"}");
    SetBatteryValue(L"KorvaneEcoMode", L"not a scheme");
    const auto& again = Refill();
    EXPECT_EQ(Text(again.korvaneModeScheme), Text(GUID{}));
    EXPECT_EQ(Text(again.korvaneEcoModeScheme), Text(GUID{}));
}

TEST_F(PowerModeTable, ReleaseFreesTheHolderAndLeavesNoPointerToIt) {
    Refill();
    ovelcmd::ReleasePowerModeGlobals();
    EXPECT_EQ(ovelcmd::ThePowerModeSchemeTable().bios, nullptr);
    ovelcmd::ReleasePowerModeGlobals();  // a second release has nothing to free
    ovelcmd::InitPowerModeGlobals();
    EXPECT_NE(ovelcmd::ThePowerModeSchemeTable().bios, nullptr);
}
