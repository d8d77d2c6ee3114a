// The power meter figures: the CO2 count folded into the registry, the eco
// page's sampling timers and the figure commands.
#include "power_fixture.h"

#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>

#include "power_seams.h"

#include <gmock/gmock.h>

#include <cmath>

namespace ecotest {
namespace {

using ovelcmd::ThePowerAndDisplayModel;
using ovelcmd::ThePowerPlanModel;

// 20 W for one minute is 1200 J, 1/3000 kWh: at 459 g per kWh, 0.153 g.
constexpr double kGramsPerMinuteAt20W = 0.153;

// The clock of the CO2 counts; it moves only when a test says so.
ULONGLONG g_now = 0;
// Handed to the model code as a plain function pointer, so it can't capture state and reads g_now
// instead. Values are milliseconds, as Wait shows.
ULONGLONG TestClock() noexcept { return g_now; }

// Each case starts from the same state: simulated clock at 1000000, the next CO2 reset treated as
// the first, and a battery meter reading of 20 W. A case that needs mains or another load changes
// the meter before it pushes commands.
class EcoFiguresTest : public PowerTest {
protected:
    void SetUp() override {
        PowerTest::SetUp();
        g_now = 1000000;
        ovelcmd::seams::SetEcoClock(TestClock);
        // Every case is the process's first count: the stored total is zeroed
        // again at the first reset.
        ovelcmd::seams::ForgetEcoCo2Reset();
        SetOnAc(false);
        SetMeter({0, 0, 20000, 1000, 0});  // 20 W on battery
    }
    void TearDown() override {
        // TestClock is withdrawn before the base class tears down, otherwise it would stay
        // installed after this suite.
        ovelcmd::seams::SetEcoClock(nullptr);
        PowerTest::TearDown();
    }

    // Moves the clock but fires no timer. A case must call Tick as well, and can therefore place a
    // page request between two ticks.
    static void Wait(ULONGLONG seconds) { g_now += seconds * 1000; }
    // The result is optional, so a missing registry value fails a comparison with 0u instead of
    // passing as zero.
    static std::optional<DWORD> StoredInteger() { return EcoValue(L"EcoMode_CO2_Integer"); }
    static std::optional<std::wstring> StoredDecimal() { return EcoText(L"EcoMode_CO2_Decimal"); }
};

TEST_F(EcoFiguresTest, ThirtyMinutesFoldIntoTheStoredTotal) {
    // Stands for a total left by an earlier session; the push below has to replace it with zero.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Integer", 77);
    OVELCMD_HANDLE data = Push(L"CmdPowerPlan::SetEcoModeData");
    EXPECT_EQ(OVELCMD_IsCommandRunning(data), 1);
    EXPECT_EQ(StoredInteger(), 0u) << "the first reset in the process";
    EXPECT_EQ(StoredDecimal(), L"0");

    // Stops one minute short of the fold: 29 x 0.153 g = 4.437 g must still be pending, with
    // nothing written to the registry.
    for (int minute = 0; minute < 29; ++minute) {
        Wait(60);
        Tick(TimerOf(data));
    }
    EXPECT_EQ(StoredInteger(), 0u);
    EXPECT_NEAR(ThePowerPlanModel().co2PendingGrams, 4.437, 1e-9);  // 29 minutes

    // The page asking in between counts no time of its own.
    for (int ask = 0; ask < 5; ++ask) {
        // The clock stands still here, so each request adds zero seconds. Result 0 is the stored
        // whole number and result 1 the pending grams cut to a whole number: 4.437 gives 4.
        OVELCMD_HANDLE now = Push(L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue");
        EXPECT_EQ(Result(now, 0), 0);
        EXPECT_EQ(Result(now, 1), 4);
    }
    EXPECT_EQ(StoredInteger(), 0u) << "not a 30th sample";

    // A request halfway through the minute counts the 30 s since the last sample, 0.0765 g. The
    // tick that follows may then add only the other 30 s.
    Wait(30);
    OVELCMD_HANDLE now = Push(L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue");
    EXPECT_NEAR(ThePowerPlanModel().co2PendingGrams, 4.437 + 0.0765, 1e-9) << "half a minute";
    Wait(30);
    // 30 x 0.153 g = 4.590 g, which is stored as the number 4 and the text "590", in thousandths.
    Tick(TimerOf(data));  // thirty minutes: 10 Wh
    EXPECT_EQ(StoredInteger(), 4u);
    EXPECT_EQ(StoredDecimal(), L"590");
    EXPECT_EQ(ThePowerPlanModel().co2PendingGrams, 0.0);

    // Eight minutes are too few for another fold, so the stored 4 stays, and the new pending
    // amount is reported beside it rather than added to it.
    Wait(8 * 60);
    now = Push(L"CmdPowerPlan::GetCurrentPowerCO2ConsumeValue");
    EXPECT_EQ(Result(now, 0), 4);
    EXPECT_EQ(Result(now, 1), 1) << "8 minutes, 1.224 g pending, cut";
}

TEST_F(EcoFiguresTest, FoldCarriesTheStoredFractionOver) {
    ovelcmd::PowerPlanModel& model = ThePowerPlanModel();
    // Has to run before the registry values are seeded, because this first reset would wipe them.
    ovelcmd::ResetEcoModeCo2(model);  // the first in the process zeroes the stored total
    EXPECT_EQ(StoredInteger(), 0u);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Integer", 12);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Decimal", L"345");
    // With a zero reading the last minute adds no grams, so the fold works on exactly the 0.5 g
    // set below.
    SetMeter({0, 0, 0, 0, 0});
    // 1740000 ms already counted; the 60 s wait brings it to the 1800000 ms at which the total is
    // folded. Then 12.345 + 0.5 = 12.845, stored as 12 and "845".
    model.co2CountedMs = 29 * 60 * 1000;
    model.co2PendingGrams = 0.5;
    Wait(60);
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 1);
    EXPECT_EQ(StoredInteger(), 12u);
    EXPECT_EQ(StoredDecimal(), L"845");
    EXPECT_EQ(model.co2PendingGrams, 0.0);

    // A later reset in the same process keeps the stored total.
    model.co2CountedMs = 5 * 60 * 1000;
    // These 3 g are dropped by the reset, not folded: the stored whole number stays 12 instead of
    // becoming 15.
    model.co2PendingGrams = 3.0;
    ovelcmd::ResetEcoModeCo2(model);
    EXPECT_EQ(StoredInteger(), 12u);
    EXPECT_EQ(model.co2CountedMs, 0u);
    EXPECT_EQ(model.co2PendingGrams, 0.0);
}

TEST_F(EcoFiguresTest, AFailedReadingLeavesItsStretchToTheNextOne) {
    ovelcmd::PowerPlanModel& model = ThePowerPlanModel();
    ovelcmd::ResetEcoModeCo2(model);
    SetBios(L"Fn77.Status", 5);  // the probe still answers
    Wait(60);
    // A failed reading returns 0 and must not move the time of the last sample, or this minute
    // would be lost.
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 0);
    EXPECT_EQ(model.co2PendingGrams, 0.0);

    SetBios(L"Fn77.Status", 0);
    // The second way to fail: the call would succeed again, but the meter is reported as
    // unsupported. The pending amount must stay untouched here too.
    SetBios(L"Fn77.Supported", 0);
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 0);
    EXPECT_EQ(model.co2PendingGrams, 0.0);

    SetBios(L"Fn77.Supported", 1);
    Wait(60);
    // The first good reading covers the whole 120 s since the reset, 2 x 0.153 g = 0.306 g.
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 1);
    EXPECT_NEAR(model.co2PendingGrams, 2 * kGramsPerMinuteAt20W, 1e-9) << "both minutes, once";

    ovelcmd::PowerPlanModel unloaded;  // no BIOS-interface accessor
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(unloaded), 0);
    EXPECT_EQ(unloaded.co2PendingGrams, 0.0);
}

TEST_F(EcoFiguresTest, ZeroMeterWordOnMainsGivesNoInfiniteFigures) {
    SetOnAc(true);
    // The first word is zero while the second is not, on mains, where a figure derived from them
    // must still come out finite.
    SetMeter({0, 5000, 0, 0, 0});
    ovelcmd::PowerPlanModel& model = ThePowerPlanModel();
    ovelcmd::ResetEcoModeCo2(model);
    // Puts the next sample on the fold threshold, so a figure that was not finite would reach the
    // registry. The stored 3.250 has to come through unchanged.
    model.co2CountedMs = 29 * 60 * 1000;
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Integer", 3);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEcoKey, L"EcoMode_CO2_Decimal", L"250");
    Wait(60);
    EXPECT_EQ(ovelcmd::AccumulateEcoModeCo2(model), 1);
    EXPECT_EQ(StoredInteger(), 3u);
    EXPECT_EQ(StoredDecimal(), L"250");

    OVELCMD_HANDLE timer = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    for (int tick = 0; tick < 3; ++tick) {
        Wait(5);
        Tick(TimerOf(timer));
    }
    OVELCMD_HANDLE figures = Push(L"CmdPowerAndDisplay::GetECOModeData");
    EXPECT_EQ(ResultText(figures, 0), L"0.000000");
    EXPECT_EQ(ResultText(figures, 1), L"0.000000");
    // Result 3 is 1 on mains; the battery case further down expects 0.
    EXPECT_EQ(Result(figures, 3), 1);
}

TEST_F(EcoFiguresTest, MainsFormula) {
    ovelcmd::PowerMeterReading reading;
    reading.r[0] = 1000;
    reading.r[1] = 19900;
    EXPECT_DOUBLE_EQ(ovelcmd::PresentPowerOf(reading, true), 19.0);
    // The first two words keep their mains values, so this also shows that they play no part on
    // battery: 3200 x 3858 / 1000000 = 12.3456.
    reading.r[2] = 3200;
    reading.r[3] = 3858;
    EXPECT_DOUBLE_EQ(ovelcmd::PresentPowerOf(reading, false), 12.3456);
    EXPECT_NEAR(ovelcmd::Co2Grams(20.0, 60.0), kGramsPerMinuteAt20W, 1e-12);
    EXPECT_NEAR(ovelcmd::Co2Grams(1000.0, 3600.0), 459.0, 1e-9) << "one kWh";
}

TEST_F(EcoFiguresTest, TimersAndPagePushesCountEachStretchOnce) {
    OVELCMD_HANDLE fast = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    // The two timers have separate running flags; starting the 5-second one must not raise the
    // 1-minute one.
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec"), 0), 1);
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer1min"), 0), 0);
    EXPECT_DOUBLE_EQ(ThePowerAndDisplayModel().currentPower, 20.0) << "sampled at once";
    EXPECT_EQ(ThePowerAndDisplayModel().totalCo2, 0.0);

    OVELCMD_HANDLE slow = Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1});
    // Each round lasts 2 + 2 + 1 = 5 s, so twelve rounds make 60 s. All the samplers share one
    // total, and a sampler that kept its own start time would count the same seconds again.
    for (int tick = 0; tick < 12; ++tick) {  // one minute, both timers and the page asking every 2 s
        Wait(2);
        Push(L"CmdEcoMode::GetECOModeData");
        Wait(2);
        Push(L"CmdPowerAndDisplay::GetECOModeData");
        Wait(1);
        Tick(TimerOf(fast));
    }
    // Fires at the same clock value as the last fast tick, so it adds nothing and the total stays
    // at one minute's 0.153 g.
    Tick(TimerOf(slow));
    EXPECT_NEAR(ThePowerAndDisplayModel().totalCo2, kGramsPerMinuteAt20W, 1e-9);

    // Parameter 0 stops the timer. The flag drops during this push, while the earlier command
    // object only finishes when its own timer next fires.
    Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {0});
    EXPECT_EQ(Result(Push(L"CmdEcoMode::GetEcoModeRunningTimer5Sec"), 0), 0) << "at once";
    EXPECT_EQ(OVELCMD_IsCommandRunning(fast), 1) << "until its next tick";
    Tick(TimerOf(fast));
    EXPECT_EQ(OVELCMD_IsCommandRunning(fast), 0);
    // The slow timer alone now covers the time: two more minutes bring the total to 0.459 g.
    Wait(120);
    Tick(TimerOf(slow));
    EXPECT_NEAR(ThePowerAndDisplayModel().totalCo2, 3 * kGramsPerMinuteAt20W, 1e-9);
    EXPECT_EQ(OVELCMD_IsCommandRunning(slow), 1);

    // With both stopped, time passes uncounted.
    Wait(30);
    // Stopping the last timer takes a final sample first, so the 30 s since the last tick are
    // kept.
    Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {0});
    EXPECT_NEAR(ThePowerAndDisplayModel().totalCo2, 3.5 * kGramsPerMinuteAt20W, 1e-9) << "the last half minute";
    Wait(600);
    Push(L"CmdEcoMode::GetECOModeData");
    EXPECT_NEAR(ThePowerAndDisplayModel().totalCo2, 3.5 * kGramsPerMinuteAt20W, 1e-9);
}

TEST_F(EcoFiguresTest, ANewStartTakesOverFromTheRunningTimer) {
    OVELCMD_HANDLE first = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    OVELCMD_HANDLE second = Push(L"CmdEcoMode::CallEcomodeKeepGoing_5secs", {1});
    // The replaced command notices at its next tick that a newer start exists and ends itself,
    // without stopping the newer one.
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

    // SetEcoModeData still ticks; its ticks change nothing.
    OVELCMD_HANDLE data = Push(L"CmdPowerPlan::SetEcoModeData");
    // Thirty minutes would be enough for a fold. Without a meter, neither the grams nor the
    // counted time may move.
    for (int minute = 0; minute < 30; ++minute) {
        Wait(60);
        Tick(TimerOf(data));
    }
    EXPECT_EQ(ThePowerPlanModel().co2PendingGrams, 0.0);
    EXPECT_EQ(ThePowerPlanModel().co2CountedMs, 0u);
}

TEST_F(EcoFiguresTest, FigureCommandsSplitThePresentPowerIntoThousandths) {
    SetMeter({0, 0, 3200, 3858, 0});  // 12.3456 W
    // A sampling timer has to be running, since page requests count time only while one is.
    OVELCMD_HANDLE timer = Push(L"CmdEcoMode::CallEcomodeKeepGoing_1min", {1});
    ASSERT_EQ(OVELCMD_IsCommandRunning(timer), 1);

    OVELCMD_HANDLE figures = Push(L"CmdEcoMode::GetECOModeData");
    // 12.3456 becomes 12 and 345: the digits past the thousandths are cut, not rounded to 346.
    EXPECT_EQ(Result(figures, 0), 12);
    EXPECT_EQ(Result(figures, 1), 345);
    EXPECT_EQ(Result(figures, 2), 0);
    EXPECT_EQ(Result(figures, 3), 0) << "no time has passed";
    EXPECT_EQ(Result(figures, 4), 0);

    // 12.3456 W for 10 s: 123.456 J, 3.4293e-5 kWh, 0.0157406 g.
    Wait(10);
    figures = Push(L"CmdEcoMode::GetECOModeData");
    EXPECT_EQ(Result(figures, 2), 0);
    // 0.0157406 g is cut to 15 thousandths, whereas the text command below rounds the same amount
    // to 0.015741. No time passes between the two pushes.
    EXPECT_EQ(Result(figures, 3), 15);

    OVELCMD_HANDLE text = Push(L"CmdPowerAndDisplay::GetECOModeData");
    EXPECT_EQ(ResultText(text, 0), L"12.345600");
    EXPECT_EQ(ResultText(text, 1), L"0.015741");
    EXPECT_EQ(ResultText(text, 2), L"0.000000");
    EXPECT_EQ(Result(text, 3), 0);
}

TEST_F(EcoFiguresTest, SolarFigureAndMaximumPower) {
    ovelcmd::PowerAndDisplayModel& model = ThePowerAndDisplayModel();
    // 375 in the last word is the smallest value tried that gives a figure; one less, 374, must
    // give exactly zero.
    SetMeter({0x21, 0, 0, 1000, 375});
    EXPECT_DOUBLE_EQ(ovelcmd::GetSolarPower(model), 0.05);
    SetMeter({0x21, 0, 0, 1000, 374});
    EXPECT_EQ(ovelcmd::GetSolarPower(model), 0.0);

    const struct {
        DWORD r1;
        int watts;
    } cases[] = {{0x21, 40}, {0x14, 90}, {0x00, 200}};
    // The failure message prints the word in decimal, so 0x21 shows up as 33 and 0x14 as 20.
    for (const auto& c : cases) {
        SetMeter({c.r1});
        ovelcmd::InitPowerScheme();
        EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetMaxPower"), 0), c.watts) << c.r1;
    }
    // The initialisation runs again after the meter is withdrawn, and the maximum must then be 0,
    // not the 200 W of the last case.
    SetBios(L"Fn77.Supported", 0);
    ovelcmd::InitPowerScheme();
    EXPECT_EQ(Result(Push(L"CmdPowerAndDisplay::GetMaxPower"), 0), 0);
    EXPECT_EQ(ovelcmd::GetSolarPower(model), 0.0);
}

}  // namespace
}  // namespace ecotest
