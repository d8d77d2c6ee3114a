/*
 * Exposes power, display and eco figures as commands. Constructors declare the parameters and
 * results, and Run reads or fills them by index, so the order of the AddResult calls and the
 * SetResult numbers must stay in step. The timeout commands hand their parameter to a setter. The
 * two eco timer commands share EcoDataTimerCommand, which refreshes the eco data periodically;
 * their running flags and generation counters live in TheEcoDataTimers, where the status commands
 * read them too.
 */
#include <ovelcmd/system/power_display_commands.h>

#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>
#include <ovelcmd/engine/params.h>
#include <ovelcmd/engine/power_status.h>

#include <ovelcmd/ovelcmd.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace ovelcmd;

namespace {

PowerAndDisplayModel& Model() { return ThePowerAndDisplayModel(); }

// Six decimals, so 1.5 becomes "1.500000". NaN and infinity are reported as "0.000000".
std::string Fixed(double value) {
    char text[64] = {};
    std::snprintf(text, sizeof(text), "%f", std::isfinite(value) ? value : 0.0);
    return text;
}

// A figure in thousandths, cut toward zero and kept inside the 32-bit range.
int Thousandths(double value) {
    const double scaled = std::trunc(value * 1000.0);
    // The checks come before the cast because converting a NaN or an out-of-range double to int is
    // undefined. A value of 12.3456 gives 12345; 10,000,000 would need 10,000,000,000 and is held
    // at 2147483647.
    if (!std::isfinite(scaled)) return 0;
    if (scaled >= 2147483647.0) return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 on its own does not fit an
    // int.
    if (scaled <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(scaled);
}

// Shared constructor body of the six timeout commands. It adds the single parameter that TimeParam
// later reads at index 0.
void DeclareTime(Command& command, const wchar_t* description) {
    command.SetDesc(description);
    command.AddParam("VALUE", OVELCMD_TYPE_VALUE, L"Time");
}

// The number goes to the setter as given; no unit is converted here.
unsigned long TimeParam(const Command& command) { return static_cast<unsigned long>(RequiredParam(command, 0)); }

}  // namespace

// ---- CmdPowerAndDisplay -----------------------------------------------------------------

CmdPowerAndDisplay::GetECOModeData::GetECOModeData() {
    SetDesc(L"Get Ecomode information. Get Current Power, total amount of CO2 emission, Get SolarPower, Get AC "
            L"connection status");
    AddResult("GETCURRENTPOWER", OVELCMD_TYPE_STRING, L"Current Power");
    AddResult("GETCO2TOTAL", OVELCMD_TYPE_STRING, L"total amount of CO2");
    AddResult("GETSOLARPOWER", OVELCMD_TYPE_STRING, L"SolarPower");
    AddResult("GETACONLINE", OVELCMD_TYPE_VALUE, L"AC connection status");
}
void CmdPowerAndDisplay::GetECOModeData::Run() {
    // This is the power value already held in the model; no new measurement is requested here.
    SetResult(0, Fixed(Model().currentPower));
    SetResult(1, Fixed(CountEcomodeCo2(Model())));
    SetResult(2, Fixed(GetSolarPower(Model())));
    SetResult(3, IsOnAcPower());
}

CmdPowerAndDisplay::GetMaxPower::GetMaxPower() {
    SetDesc(L"Get Max Power watt");
    AddResult("GETMAXPOWER", OVELCMD_TYPE_VALUE, L"Result : Power Watt");
}
void CmdPowerAndDisplay::GetMaxPower::Run() { SetResult(0, Model().maxPower); }

CmdPowerAndDisplay::GetInformation::GetInformation() {
    SetDesc(L"Get Information. Whether it control brightness, Display brightness, AC status, DC status, Dim time, "
            L"Display Off Time, Enter to Sleep time");
    AddResult("GETBRIGHTNESSMODE", OVELCMD_TYPE_VALUE, L"Can control Brightness Level, result : 1.Passible 0.Impassible");
    AddResult("GETBRIGHTNESSLEVEL", OVELCMD_TYPE_VALUE, L"Display Brightness");
    AddResult("GETACSTATUS", OVELCMD_TYPE_VALUE, L"AC Connected : 1.Connected 0.Not connected");
    AddResult("GETBATTERYSTATUS", OVELCMD_TYPE_VALUE, L"Battery Status");
    AddResult("GETACTURNOFFVALUE", OVELCMD_TYPE_VALUE, L"Display Off Time of AC");
    AddResult("GETACPUTSLEEPVALUE", OVELCMD_TYPE_VALUE, L"Sleep entering time of AC");
    AddResult("GETACDIMGETVALUE", OVELCMD_TYPE_VALUE, L"Dimming time of AC");
    AddResult("GETDCTURNOFFVALUE", OVELCMD_TYPE_VALUE, L"Display Off Time of DC");
    AddResult("GETDCPUTSLEEPVALUE", OVELCMD_TYPE_VALUE, L"Sleep Entering time of DC");
    AddResult("GETDCDIMGETVALUE", OVELCMD_TYPE_VALUE, L"Dimming time of DC");
}
void CmdPowerAndDisplay::GetInformation::Run() {
    SetResult(0, GetBrightnessControllable(Model()));
    SetResult(1, GetDisplayBrightnessLevel(Model()));
    SYSTEM_POWER_STATUS status;
    // One query serves both the AC and the battery result, so the two describe the same moment. If
    // it fails, both are 0.
    const bool read = QuerySystemPowerStatus(status);
    // Only line status 1 counts as connected. Windows reports 255 for an unknown state, which
    // becomes 0 here.
    SetResult(2, read && status.ACLineStatus == 1 ? 1 : 0);
    // The charge in percent; Windows uses 255 when it is unknown, and that number is passed on
    // unchanged.
    SetResult(3, read ? static_cast<int>(status.BatteryLifePercent) : 0);
    SetResult(4, static_cast<int>(GetAcDisplayOffTimeout()));
    SetResult(5, static_cast<int>(GetAcSleepTimeout()));
    SetResult(6, static_cast<int>(GetAcDimTimeout()));
    SetResult(7, static_cast<int>(GetDcDisplayOffTimeout()));
    SetResult(8, static_cast<int>(GetDcSleepTimeout()));
    SetResult(9, static_cast<int>(GetDcDimTimeout()));
}

// Despite the "Get" in its name, this command sets the dimming time, as does its DC counterpart.
CmdPowerAndDisplay::OnACDimGet::OnACDimGet() { DeclareTime(*this, L"Set Dimming time of AC"); }
void CmdPowerAndDisplay::OnACDimGet::Run() { SetAcDimTimeout(TimeParam(*this)); }

CmdPowerAndDisplay::OnACPutSleep::OnACPutSleep() { DeclareTime(*this, L"Set Sleep time of AC"); }
void CmdPowerAndDisplay::OnACPutSleep::Run() { SetAcSleepTimeout(TimeParam(*this)); }

CmdPowerAndDisplay::OnACTurnOff::OnACTurnOff() { DeclareTime(*this, L"Set Display Off Time of AC"); }
void CmdPowerAndDisplay::OnACTurnOff::Run() { SetAcDisplayOffTimeout(TimeParam(*this)); }

CmdPowerAndDisplay::OnDCDimGet::OnDCDimGet() { DeclareTime(*this, L"Set Dimming time of DC"); }
void CmdPowerAndDisplay::OnDCDimGet::Run() { SetDcDimTimeout(TimeParam(*this)); }

CmdPowerAndDisplay::OnDCPutSleep::OnDCPutSleep() { DeclareTime(*this, L"Set Sleep Time of DC"); }
void CmdPowerAndDisplay::OnDCPutSleep::Run() { SetDcSleepTimeout(TimeParam(*this)); }

CmdPowerAndDisplay::OnDCTurnOff::OnDCTurnOff() { DeclareTime(*this, L"Set Display Off time of DC"); }
void CmdPowerAndDisplay::OnDCTurnOff::Run() { SetDcDisplayOffTimeout(TimeParam(*this)); }

// ---- CmdEcoMode -----------------------------------------------------------------------

namespace ovelcmd {

// The two pointers are borrowed, not owned, and must stay valid as long as the command and its
// timer.
EcoDataTimerCommand::EcoDataTimerCommand(int* running, int* generation, DWORD periodMs)
    : running_(running), generation_(generation), periodMs_(periodMs) {}

// A parameter of 0 stops and any other number starts. Without a BIOS that supports function 0x77
// neither happens, and the running flag keeps its value.
void EcoDataTimerCommand::Run() {
    PowerPlanModel& plan = ThePowerPlanModel();
    if (!plan.bios || plan.bios->IsFunctionSupported(0x77) != 1) return;
    int start = 0;
    GetParam(0, start);
    if (start == 0) {
        *running_ = 0;
        // The command that owns the timer may be another instance, so this branch stops no timer
        // itself. The cleared flag makes that timer end at its next tick.
        StopEcomodeCo2(Model(), TheEcoDataTimers());
        return;
    }
    *generation_ = *generation_ >= 2147483647 ? 1 : *generation_ + 1;
    // The copy ties this timer to the present start. A later start raises the shared counter, and
    // a command still holding the older number stops itself in OnTimer. After 2147483647 the
    // counter goes on at 1, which avoids signed overflow.
    myGeneration_ = *generation_;
    // A start of either timer clears the grams not yet folded into the stored total. The registry
    // total is zeroed only by the first reset in the process.
    ResetEcoModeCo2(plan);
    // Run returns while the timer goes on, so the flag stays set until OnTimer finds the run
    // ended.
    SetRunFlag(true);
    *running_ = 1;
    // The first refresh happens at once; otherwise the data would stay old for a full period.
    GetEcomodeData(Model(), TheEcoDataTimers());
    StartTimer(periodMs_);
}

// Ends the timer when the flag was cleared or a newer start has taken over. Testing the flag alone
// would miss a stop followed quickly by a new start, and two timers would run on.
void EcoDataTimerCommand::OnTimer() {
    if (*running_ == 0 || *generation_ != myGeneration_) {
        StopTimer();
        SetRunFlag(false);
        return;
    }
    GetEcomodeData(Model(), TheEcoDataTimers());
}

void EcoDataTimerCommand::Cancel() {
    StopTimer();
    Command::Cancel();
}

}  // namespace ovelcmd

// Has its own flag and counter, apart from those of the one-minute command, so starting or
// stopping one does not end the other's timer.
CmdEcoMode::CallEcomodeKeepGoing_5secs::CallEcomodeKeepGoing_5secs()
    : EcoDataTimerCommand(&TheEcoDataTimers().running5Sec, &TheEcoDataTimers().generation5Sec, 5000) {
    SetDesc(L"Call Eco Mode");
    AddParam("Timer", OVELCMD_TYPE_VALUE, L"1: Start, 0:Stop ");
}

CmdEcoMode::CallEcomodeKeepGoing_1min::CallEcomodeKeepGoing_1min()
    : EcoDataTimerCommand(&TheEcoDataTimers().running1Min, &TheEcoDataTimers().generation1Min, 60000) {
    SetDesc(L"Call Eco Mode");
    AddParam("Timer", OVELCMD_TYPE_VALUE, L"1: Start, 0:Stop ");
}

CmdEcoMode::GetEcoModeRunningTimer5Sec::GetEcoModeRunningTimer5Sec() {
    SetDesc(L"Get Eco Mode 5Sec Timer is Running");
    AddResult("GETECOMODE_5SEC_STATUS", OVELCMD_TYPE_VALUE, L"Result : 1 : Running, 0 : Stop");
}
// Reports the shared flag, not the timer itself: after a stop it gives 0 at once, although the
// timer lasts until its next tick.
void CmdEcoMode::GetEcoModeRunningTimer5Sec::Run() { SetResult(0, TheEcoDataTimers().running5Sec); }

CmdEcoMode::GetEcoModeRunningTimer1min::GetEcoModeRunningTimer1min() {
    SetDesc(L"Get Eco Mode 1min Timer is Running");
    AddResult("GETECOMODE_1MIN_STATUS", OVELCMD_TYPE_VALUE, L"Result : 1 : Running, 0 : Stop");
}
void CmdEcoMode::GetEcoModeRunningTimer1min::Run() { SetResult(0, TheEcoDataTimers().running1Min); }

CmdEcoMode::GetECOModeData::GetECOModeData() {
    SetDesc(L"Get Ecomode information. Get Current Power, total amount of CO2 emission, Get SolarPower, Get AC "
            L"connection status");
    AddResult("GETINTCURRENTPOWER", OVELCMD_TYPE_VALUE, L"Current DBPower");
    AddResult("GETDEMICALCURRENTPOWER", OVELCMD_TYPE_VALUE, L"Current DBPower");
    AddResult("GETINTCO2TOTAL", OVELCMD_TYPE_VALUE, L"total amount of CO2 int");
    AddResult("GETDEMICALCO2TOTAL", OVELCMD_TYPE_VALUE, L"total amount of CO2 Demical");
    AddResult("GETACONLINE", OVELCMD_TYPE_VALUE, L"AC connection status");
}
void CmdEcoMode::GetECOModeData::Run() {
    // The figure is split into a whole part and thousandths: 12.0456 becomes 12045, reported as 12
    // and 45. The second number has no leading zero, so a reader must pad it to three digits to
    // get 12.045.
    const int power = Thousandths(Model().currentPower);
    SetResult(0, power / 1000);
    SetResult(1, power - 1000 * (power / 1000));
    // The total is fetched once and kept, so that both parts come from the same figure.
    const int co2 = Thousandths(CountEcomodeCo2(Model()));
    SetResult(2, co2 / 1000);
    SetResult(3, co2 - 1000 * (co2 / 1000));
    SetResult(4, IsOnAcPower());
}
