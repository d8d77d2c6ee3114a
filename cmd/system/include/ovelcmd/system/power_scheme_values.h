// Display-off, sleep and dim times of the active power scheme, the display
// brightness level, the BIOS power meter (maximum power, present power, CO2
// and solar figures) and the power settings of the installation.
#pragma once

#include <ovelcmd/engine/power_status.h>  // IsOnAcPower
#include <ovelcmd/engine/tirn_interface.h>

#include <windows.h>

#include <memory>

namespace ovelcmd {

struct PowerAndDisplayModel {
    std::unique_ptr<TirnInterface> meter;
    int maxPower = 0;           // 40, 90 or 200 W; 0 when the meter was unreadable
    double currentPower = 0.0;  // watts, the last sample
    double totalCo2 = 0.0;      // grams, in memory only
    ULONGLONG co2LastSampleMs = 0;  // EcoClockMs of the last counted sample; 0 while no eco timer runs
    int brightnessControllable = 0;
};

// The eco-data timers of the eco page: running flags (1 running) and the
// generation of the newest start of each.
struct EcoDataTimers {
    int running5Sec = 0;
    int running1Min = 0;
    int generation5Sec = 0;
    int generation1Min = 0;
};

PowerAndDisplayModel& ThePowerAndDisplayModel() noexcept;
EcoDataTimers& TheEcoDataTimers() noexcept;

// Start-up: the meter accessor (loaded) and the maximum power.
void InitPowerScheme(PowerAndDisplayModel& model);
void InitPowerScheme();  // on the engine's record

// Power-meter words R1 to R5 of one reading.
struct PowerMeterReading {
    unsigned short r[5] = {};
};
// The present power in watts of a reading: on mains from R1 and R2, on
// battery from R3 and R4. A reading that gives no finite figure (R1 of 0 on
// mains) counts as 0 W.
double PresentPowerOf(const PowerMeterReading& reading, bool onAc);
// CO2 grams of a consumption at 459 g per kWh.
double Co2Grams(double watts, double seconds);
// The clock both CO2 counts measure their stretches with, in milliseconds.
ULONGLONG EcoClockMs() noexcept;

// Timeouts of the active scheme in seconds (0 never; 0 when unreadable).
unsigned long GetAcDisplayOffTimeout();
unsigned long GetAcSleepTimeout();
unsigned long GetAcDimTimeout();
unsigned long GetDcDisplayOffTimeout();
unsigned long GetDcSleepTimeout();
unsigned long GetDcDimTimeout();
// Write into the active scheme and activate it again so Windows applies it.
void SetAcDisplayOffTimeout(unsigned long seconds);
void SetAcSleepTimeout(unsigned long seconds);
void SetAcDimTimeout(unsigned long seconds);
void SetDcDisplayOffTimeout(unsigned long seconds);
void SetDcSleepTimeout(unsigned long seconds);
void SetDcDimTimeout(unsigned long seconds);

// Whether the monitor brightness can be reached through WMI (asked once per
// process); kept in the model too.
int GetBrightnessControllable(PowerAndDisplayModel& model);
// The active scheme's display brightness as a level 1 to 10; 0 when it
// cannot be read (or, off notebooks and slates, cannot be controlled).
int GetDisplayBrightnessLevel(PowerAndDisplayModel& model);
// The level of a brightness percentage as read (negative: 0).
int BrightnessLevelOf(long percent);

// One sample of the eco page while one of its timers runs: the present power
// and the CO2 of the time since the last counted sample at that power (none
// for the sample that starts the count). Nothing while no timer runs.
void GetEcomodeData(PowerAndDisplayModel& model, const EcoDataTimers& timers);
// Adds the CO2 of the time since the last counted sample at the present power
// (nothing while no timer runs) and returns the total.
double CountEcomodeCo2(PowerAndDisplayModel& model);
// Counts the last stretch and stops the count, once no eco timer runs.
void StopEcomodeCo2(PowerAndDisplayModel& model, const EcoDataTimers& timers);
// The solar figure in watts: 0 below 0.05 and when the meter is unreadable.
double GetSolarPower(PowerAndDisplayModel& model);

// flag 0: the Windows default schemes; else in every scheme no password on
// wake-up and, without connected standby, lid close does nothing.
void ApplyDeploymentPowerSettings(int flag);

}  // namespace ovelcmd
