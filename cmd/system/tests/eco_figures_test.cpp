// The power meter figures: the CO2 count folded into the registry, the eco
// page's sampling timers and the figure commands.
#include "power_fixture.h"

#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>

#include <gmock/gmock.h>

#include <cmath>

namespace ecotest {
namespace {

using ovelcmd::ThePowerAndDisplayModel;
using ovelcmd::ThePowerPlanModel;

class EcoFiguresTest : public PowerTest {
protected:
    void SetUp() override {
        PowerTest::SetUp();
        SetOnAc(false);
        SetMeter({0, 0, 20000, 1000, 0});  // 20 W on battery
    }

    static std::optional<DWORD> StoredInteger() { return EcoValue(L"EcoMode_CO2_Integer"); }
    static std::optional<std::wstring> StoredDecimal() { return EcoText(L"EcoMode_CO2_Decimal"); }
};

TEST_F(EcoFiguresTest, ThirtyMinuteTicksFoldIntoTheStoredTotal) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Integer", 77);
    OVELCMD_HANDLE data = Push(L"CmdPowerPlan::SetEcoModeData");
    EXPECT_EQ(OVELCMD_IsCommandRunning(data), 1);
    EXPECT_EQ(StoredInteger(), 0u) << "the first reset in the process";
    EXPECT_EQ(StoredDecimal(), L"0");

    Tick(TimerOf(data), 29);
    EXPECT_EQ(StoredInteger(), 0u);
    EXPECT_NEAR(ThePowerPlanModel().co2PendingGrams, 29 * 0.153, 1e-9);
    EXPECT_EQ(ThePowerPlanModel().co2TickCount, 29);

    OVELCMD_HANDLE now = Push(L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue");  // the 30th sample
    EXPECT_EQ(StoredInteger(), 4u);
    EXPECT_EQ(StoredDecimal(), L"590");
    EXPECT_EQ(Result(now, 0), 4);
    EXPECT_EQ(Result(now, 1), 0);
    EXPECT_EQ(ThePowerPlanModel().co2TickCount, 0);

    Tick(TimerOf(data), 7);
    now = Push(L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue");
    EXPECT_EQ(Result(now, 0), 4);
    EXPECT_EQ(Result(now, 1), 1) << "8 x 0.153 g pending, cut";
}

TEST_F(EcoFiguresTest, FoldCarriesTheStoredFractionOver) {
    ovelcmd::PowerPlanModel& model = ThePowerPlanModel();
    ovelcmd::ResetEcoModeCo2(model);  // the first in the process zeroes the stored total
    EXPECT_EQ(StoredInteger(), 0u);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Integer", 12);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Decimal", L"345");
    SetMeter({0, 0, 0, 0, 0});
    model.co2TickCount = 29;
    model.co2PendingGrams = 0.5;
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 1);
    EXPECT_EQ(StoredInteger(), 12u);
    EXPECT_EQ(StoredDecimal(), L"845");
    EXPECT_EQ(model.co2PendingGrams, 0.0);

    // A later reset in the same process keeps the stored total.
    model.co2TickCount = 5;
    model.co2PendingGrams = 3.0;
    ovelcmd::ResetEcoModeCo2(model);
    EXPECT_EQ(StoredInteger(), 12u);
    EXPECT_EQ(model.co2TickCount, 0);
    EXPECT_EQ(model.co2PendingGrams, 0.0);
}

TEST_F(EcoFiguresTest, ReadingsOfAFailedCallAreNotCounted) {
    ovelcmd::PowerPlanModel& model = ThePowerPlanModel();
    model.co2TickCount = 0;
    model.co2PendingGrams = 0.0;
    SetBios(L"Fn77.Status", 5);  // the probe still answers
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 0);
    EXPECT_EQ(model.co2PendingGrams, 0.0);
    EXPECT_EQ(model.co2TickCount, 1) << "failed ticks still count";

    SetBios(L"Fn77.Status", 0);
    SetBios(L"Fn77.Supported", 0);
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 0);
    EXPECT_EQ(model.co2PendingGrams, 0.0);

    ovelcmd::PowerPlanModel unloaded;  // no BIOS-interface accessor
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(unloaded), 0);
    EXPECT_EQ(unloaded.co2TickCount, 1);
}

TEST_F(EcoFiguresTest, ZeroMeterWordOnMainsGivesNoInfiniteFigures) {
    SetOnAc(true);
    SetMeter({0, 5000, 0, 0, 0});
    ovelcmd::PowerPlanModel& model = ThePowerPlanModel();
    model.co2TickCount = 29;
    model.co2PendingGrams = 0.0;
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Integer", 3);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Decimal", L"250");
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 1);
    EXPECT_EQ(StoredInteger(), 3u);
    EXPECT_EQ(StoredDecimal(), L"250");

    OVELCMD_HANDLE timer = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    Tick(TimerOf(timer), 3);
    OVELCMD_HANDLE figures = Push(L"CmdPowerAndDisplay::GetECOModeData");
    EXPECT_EQ(ResultText(figures, 0), L"0.000000");
    EXPECT_EQ(ResultText(figures, 1), L"0.000000");
    EXPECT_EQ(Result(figures, 3), 1);
}

TEST_F(EcoFiguresTest, MainsFormula) {
    ovelcmd::PowerMeterReading reading;
    reading.r[0] = 1000;
    reading.r[1] = 19900;
    EXPECT_DOUBLE_EQ(ovelcmd::PresentPowerOf(reading, true), 19.0);
    reading.r[2] = 3200;
    reading.r[3] = 3858;
    EXPECT_DOUBLE_EQ(ovelcmd::PresentPowerOf(reading, false), 12.3456);
    EXPECT_EQ(ovelcmd::Co2Grams(20.0, 60.0), 20.0 * 459.0 / 3600.0 * 60.0 / 1000.0);
}

TEST_F(EcoFiguresTest, EachTimerSampleCountsForItsOwnPeriod) {
    OVELCMD_HANDLE fast = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec"), 0), 1);
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer1min"), 0), 0);
    EXPECT_DOUBLE_EQ(ThePowerAndDisplayModel().currentPower, 20.0) << "sampled at once";
    const double start = ThePowerAndDisplayModel().totalCo2;

    Tick(TimerOf(fast), 12);  // one minute
    EXPECT_NEAR(ThePowerAndDisplayModel().totalCo2 - start, 0.153, 1e-9);

    Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {0});
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec"), 0), 0) << "at once";
    EXPECT_EQ(OVELCMD_IsCommandRunning(fast), 1) << "until its next tick";

    OVELCMD_HANDLE slow = Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1});
    Tick(TimerOf(fast));
    EXPECT_EQ(OVELCMD_IsCommandRunning(fast), 0);
    const double before = ThePowerAndDisplayModel().totalCo2;
    Tick(TimerOf(slow), 2);
    EXPECT_NEAR(ThePowerAndDisplayModel().totalCo2 - before, 2 * 0.153, 1e-9);
    EXPECT_EQ(OVELCMD_IsCommandRunning(slow), 1);
}

TEST_F(EcoFiguresTest, ANewStartTakesOverFromTheRunningTimer) {
    OVELCMD_HANDLE first = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    OVELCMD_HANDLE second = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    Tick(TimerOf(first));
    EXPECT_EQ(OVELCMD_IsCommandRunning(first), 0);
    EXPECT_FALSE(TimerOf(first).IsTimerOn());
    EXPECT_EQ(OVELCMD_IsCommandRunning(second), 1);
    EXPECT_TRUE(TimerOf(second).IsTimerOn());

    // A stop of one timer leaves the other alone.
    OVELCMD_HANDLE slow = Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1});
    Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {0});
    Tick(TimerOf(second));
    Tick(TimerOf(slow));
    EXPECT_EQ(OVELCMD_IsCommandRunning(second), 0);
    EXPECT_EQ(OVELCMD_IsCommandRunning(slow), 1);
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer1min"), 0), 1);
}

TEST_F(EcoFiguresTest, WithoutThePowerMeterTheTimersIgnoreEveryPush) {
    SetBios(L"Fn77.Supported", 0);
    OVELCMD_HANDLE timer = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    EXPECT_EQ(OVELCMD_IsCommandRunning(timer), 0);
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec"), 0), 0);
    EXPECT_EQ(ThePowerAndDisplayModel().currentPower, 0.0);

    // SetEcoModeData still ticks; its ticks change nothing but the count.
    ThePowerPlanModel().co2TickCount = 0;
    OVELCMD_HANDLE data = Push(L"CmdPowerPlan::SetEcoModeData");
    Tick(TimerOf(data), 30);
    EXPECT_EQ(ThePowerPlanModel().co2TickCount, 30);
    EXPECT_EQ(ThePowerPlanModel().co2PendingGrams, 0.0);
}

TEST_F(EcoFiguresTest, FigureCommandsSplitThePresentPowerIntoThousandths) {
    SetMeter({0, 0, 3200, 3858, 0});  // 12.3456 W
    OVELCMD_HANDLE timer = Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1});
    ASSERT_EQ(OVELCMD_IsCommandRunning(timer), 1);
    ThePowerAndDisplayModel().totalCo2 = 0.0;

    OVELCMD_HANDLE figures = Push(L"CmdEcoMode::GetECOModeData");
    EXPECT_EQ(Result(figures, 0), 12);
    EXPECT_EQ(Result(figures, 1), 345);
    const double co2 = 12.3456 * 459.0 / 3600.0 * 2.0 / 1000.0;  // the page's two seconds
    EXPECT_EQ(Result(figures, 2), 0);
    EXPECT_EQ(Result(figures, 3), static_cast<int>(std::trunc(co2 * 1000.0)));
    EXPECT_EQ(Result(figures, 4), 0);

    OVELCMD_HANDLE text = Push(L"CmdPowerAndDisplay::GetECOModeData");
    EXPECT_EQ(ResultText(text, 0), L"12.345600");
    EXPECT_NEAR(std::stod(ResultText(text, 1)), 2 * co2, 1e-6);
    EXPECT_EQ(ResultText(text, 2), L"0.000000");
    EXPECT_EQ(Result(text, 3), 0);
}

TEST_F(EcoFiguresTest, SolarFigureAndMaximumPower) {
    ovelcmd::PowerAndDisplayModel& model = ThePowerAndDisplayModel();
    SetMeter({0x21, 0, 0, 1000, 375});
    EXPECT_DOUBLE_EQ(ovelcmd::GetSolarPower(model), 0.05);
    SetMeter({0x21, 0, 0, 1000, 374});
    EXPECT_EQ(ovelcmd::GetSolarPower(model), 0.0);

    const struct {
        DWORD r1;
        int watts;
    } cases[] = {{0x21, 40}, {0x14, 90}, {0x00, 200}};
    for (const auto& c : cases) {
        SetMeter({c.r1});
        ovelcmd::InitPowerScheme();
        EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetMaxPower"), 0), c.watts) << c.r1;
    }
    SetBios(L"Fn77.Supported", 0);
    ovelcmd::InitPowerScheme();
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetMaxPower"), 0), 0);
    EXPECT_EQ(ovelcmd::GetSolarPower(model), 0.0);
}

}  // namespace
}  // namespace ecotest
