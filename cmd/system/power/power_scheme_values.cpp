/*
 * Reads and writes the timeouts of the active power scheme, turns its stored brightness into a
 * level from 0 to 10, and turns power meter figures into watts and grams of CO2. InitPowerScheme
 * loads the meter that the power functions read through the shared model. GetEcomodeData takes a
 * sample into currentPower, and CountEcomodeCo2 multiplies that by the time since the last counted
 * sample. StopEcomodeCo2 closes the count once neither timer runs. A separate function writes wake
 * and lid settings into the installed schemes.
 */
#include <ovelcmd/system/power_scheme_values.h>

#include <ovelcmd/display/wmi_brightness.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/engine/power_status.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>

#include "power_seams.h"

#include <ovel/never_destroyed.h>

#include <windows.h>

#include <powrprof.h>

#include <cmath>
#include <vector>

namespace ovelcmd {

namespace {

// A value in a scheme is addressed by a subgroup GUID and a setting GUID together, so a setting
// must be used with its own subgroup.
constexpr GUID kVideoSubgroup = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kVideoPowerDown = {0x3c0bc021, 0xc8a8, 0x4e07, {0xa9, 0x73, 0x6b, 0x14, 0xcb, 0xcb, 0x2b, 0x7e}};
constexpr GUID kVideoDim = {0x17aaa29b, 0x8b43, 0x4b94, {0xaa, 0xfe, 0x35, 0xf6, 0x4d, 0xaa, 0xf1, 0xee}};
constexpr GUID kVideoBrightness = {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}};
constexpr GUID kSleepSubgroup = {0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
constexpr GUID kStandbyTimeout = {0x29f6c1db, 0x86da, 0x48c5, {0x9f, 0xdb, 0xf2, 0xb6, 0x7b, 0x1f, 0x44, 0xda}};
constexpr GUID kNoSubgroup = {0xfea3413e, 0x7e05, 0x4911, {0x9a, 0x71, 0x70, 0x03, 0x31, 0xf1, 0xc2, 0x94}};
constexpr GUID kLockConsoleOnWake = {0x0e796bdb, 0x100d, 0x47d6, {0xa2, 0xd5, 0xf7, 0xd2, 0xda, 0xa5, 0x1f, 0x51}};
constexpr GUID kButtonSubgroup = {0x4f971e89, 0xeebd, 0x4455, {0xa8, 0xde, 0x9e, 0x59, 0x04, 0x0e, 0x73, 0x47}};
constexpr GUID kLidCloseAction = {0x5ca83367, 0x6e45, 0x459f, {0xa2, 0x7b, 0x47, 0x6b, 0x1d, 0x01, 0xc9, 0x36}};

// -1 until the WMI brightness probe has answered in this process.
int g_wmi_brightness = -1;

ULONGLONG SystemClockMs() noexcept { return ::GetTickCount64(); }
ULONGLONG (*g_eco_clock)() noexcept = SystemClockMs;

// Reads one value index of the active scheme; false when it cannot be read.
bool ReadActiveValue(bool ac, const GUID& subgroup, const GUID& setting, DWORD& value) {
    GUID scheme;
    if (!GetActiveScheme(scheme)) return false;
    const DWORD status = ac ? ::PowerReadACValueIndex(nullptr, &scheme, &subgroup, &setting, &value)
                            : ::PowerReadDCValueIndex(nullptr, &scheme, &subgroup, &setting, &value);
    return status == ERROR_SUCCESS;
}

unsigned long ActiveValueOrZero(bool ac, const GUID& subgroup, const GUID& setting) {
    // 0 stands both for a stored 0 and for a value that could not be read; callers cannot tell
    // them apart.
    DWORD value = 0;
    return ReadActiveValue(ac, subgroup, setting, value) ? value : 0;
}

DWORD WriteValue(const GUID& scheme, bool ac, const GUID& subgroup, const GUID& setting, DWORD value) {
    return ac ? ::PowerWriteACValueIndex(nullptr, &scheme, &subgroup, &setting, value)
              : ::PowerWriteDCValueIndex(nullptr, &scheme, &subgroup, &setting, value);
}

// Writing alone changes the stored scheme; setting the same scheme active again makes Windows use
// the new value. Without an active scheme nothing is written.
void WriteActiveValue(bool ac, const GUID& subgroup, const GUID& setting, unsigned long value) {
    GUID scheme;
    if (!GetActiveScheme(scheme)) return;
    WriteValue(scheme, ac, subgroup, setting, value);
    ::PowerSetActiveScheme(nullptr, &scheme);
}

bool ReadMeter(PowerAndDisplayModel& model, PowerMeterReading& reading) {
    // The meter is empty before InitPowerScheme and after the release step; callers then see a
    // failed reading.
    return model.meter && model.meter->ReadPowerMeter(reading.r) == 1;
}

}  // namespace

namespace seams {
void ForgetWmiBrightnessSupport() noexcept { g_wmi_brightness = -1; }
void SetEcoClock(ULONGLONG (*clock)() noexcept) noexcept { g_eco_clock = clock ? clock : SystemClockMs; }
}  // namespace seams

// Never destroyed: OVELCMD_Release frees its meter's library.
PowerAndDisplayModel& ThePowerAndDisplayModel() noexcept {
    static ovel::NeverDestroyed<PowerAndDisplayModel> model;
    return model.get();
}

namespace {
void ReleasePowerMeter() noexcept { ThePowerAndDisplayModel().meter.reset(); }
}  // namespace

EcoDataTimers& TheEcoDataTimers() noexcept {
    static EcoDataTimers timers;
    return timers;
}

void InitPowerScheme(PowerAndDisplayModel& model) {
    model.meter = std::make_unique<TirnInterface>();
    model.meter->Load();
    // The first figure picks the maximum: 0x21 gives 40, 0x14 gives 90 and anything else 200. A
    // maximum of 0 marks that the meter gave no reading.
    PowerMeterReading reading;
    if (ReadMeter(model, reading))
        model.maxPower = reading.r[0] == 0x21 ? 40 : reading.r[0] == 0x14 ? 90 : 200;
    else
        model.maxPower = 0;
    WriteCompletionLine(L"PowerScheme");
}

void InitPowerScheme() {
    AddReleaseStep(&ReleasePowerMeter);
    InitPowerScheme(ThePowerAndDisplayModel());
}

double PresentPowerOf(const PowerMeterReading& reading, bool onAc) {
    const double r1 = reading.r[0], r2 = reading.r[1], r3 = reading.r[2], r4 = reading.r[3];
    double watts = 0.0;
    if (onAc) {
        if (reading.r[0] == 0) return 0.0;
        // With r1 = 20 and r2 = 1000 this is 1.0 / (0.02 * 19.9) * 19.0, about 47.7. r1 is the
        // divisor, hence the test for 0 above.
        watts = (r2 / 1000.0) / ((r1 / 1000.0) * 19.9) * 19.0;
    } else {
        // The figures are doubles by now, so the product cannot overflow an integer: 12000 and
        // 1500 give 18.
        watts = r3 * r4 / 1000000.0;
    }
    return std::isfinite(watts) ? watts : 0.0;
}

// Works out to 459 g per kilowatt-hour: 100 W for 3600 s is 0.1 kWh and gives 45.9 g.
double Co2Grams(double watts, double seconds) { return watts * 459.0 / 3600.0 * seconds / 1000.0; }

ULONGLONG EcoClockMs() noexcept { return g_eco_clock(); }

// ---- Timeouts ------------------------------------------------------------------------

unsigned long GetAcDisplayOffTimeout() { return ActiveValueOrZero(true, kVideoSubgroup, kVideoPowerDown); }
unsigned long GetAcSleepTimeout() { return ActiveValueOrZero(true, kSleepSubgroup, kStandbyTimeout); }
unsigned long GetAcDimTimeout() { return ActiveValueOrZero(true, kVideoSubgroup, kVideoDim); }
unsigned long GetDcDisplayOffTimeout() { return ActiveValueOrZero(false, kVideoSubgroup, kVideoPowerDown); }
unsigned long GetDcSleepTimeout() { return ActiveValueOrZero(false, kSleepSubgroup, kStandbyTimeout); }
unsigned long GetDcDimTimeout() { return ActiveValueOrZero(false, kVideoSubgroup, kVideoDim); }

void SetAcDisplayOffTimeout(unsigned long s) { WriteActiveValue(true, kVideoSubgroup, kVideoPowerDown, s); }
void SetAcSleepTimeout(unsigned long s) { WriteActiveValue(true, kSleepSubgroup, kStandbyTimeout, s); }
void SetAcDimTimeout(unsigned long s) { WriteActiveValue(true, kVideoSubgroup, kVideoDim, s); }
void SetDcDisplayOffTimeout(unsigned long s) { WriteActiveValue(false, kVideoSubgroup, kVideoPowerDown, s); }
void SetDcSleepTimeout(unsigned long s) { WriteActiveValue(false, kSleepSubgroup, kStandbyTimeout, s); }
void SetDcDimTimeout(unsigned long s) { WriteActiveValue(false, kVideoSubgroup, kVideoDim, s); }

// ---- Brightness ------------------------------------------------------------------------

int GetBrightnessControllable(PowerAndDisplayModel& model) {
    // Probes WMI once per process. A no is kept as well, so support that appears later goes
    // unnoticed until the value is put back to -1.
    if (g_wmi_brightness < 0) g_wmi_brightness = QueryWmiBrightnessSupported() ? 1 : 0;
    model.brightnessControllable = g_wmi_brightness;
    return model.brightnessControllable;
}

// Cuts the percentage into steps of ten whose upper end belongs to the step: 11 to 20 give 2, and
// 90 gives (90 - 1) / 10 + 1 = 9. 0 percent still gives 1; level 0 is kept for negative values.
int BrightnessLevelOf(long percent) {
    if (percent < 0) return 0;
    if (percent <= 10) return 1;
    if (percent > 90) return 10;
    return static_cast<int>((percent - 1) / 10) + 1;
}

int GetDisplayBrightnessLevel(PowerAndDisplayModel& model) {
    // Notebooks and slates read the value for the present power source and skip the WMI probe.
    // Other chassis use the AC value, and only if WMI can control brightness. 0 also means that no
    // level could be read.
    const int pcType = ChassisKind();
    bool ac = true;
    if (pcType == kChassisNotebook || pcType == kChassisSlate) {
        ac = IsOnAcPower() == 1;
    } else if (GetBrightnessControllable(model) == 0) {
        return 0;
    }
    DWORD value = 0;
    if (!ReadActiveValue(ac, kVideoSubgroup, kVideoBrightness, value)) return 0;
    return BrightnessLevelOf(static_cast<long>(static_cast<LONG>(value)));
}

// ---- Power meter ---------------------------------------------------------------------

// Both timers and the figure commands sample the same stretch of time: each
// counts only the time since the last counted sample, so the total does not
// depend on how often anyone asks.
void GetEcomodeData(PowerAndDisplayModel& model, const EcoDataTimers& timers) {
    ::OutputDebugStringW(L"GetEcomodeData");
    if (timers.running1Min != 1 && timers.running5Sec != 1) return;
    const bool onAc = IsOnAcPower() == 1;
    PowerMeterReading reading;
    // A failed reading counts as 0 W, so its stretch of time adds nothing instead of repeating the
    // last power.
    model.currentPower = ReadMeter(model, reading) ? PresentPowerOf(reading, onAc) : 0.0;
    // 0 means that counting is not under way. The first sample sets the start, so time before it
    // is not counted.
    if (model.co2LastSampleMs == 0) model.co2LastSampleMs = EcoClockMs();
    CountEcomodeCo2(model);
}

double CountEcomodeCo2(PowerAndDisplayModel& model) {
    if (model.co2LastSampleMs == 0) return model.totalCo2;
    const ULONGLONG now = EcoClockMs();
    // The present power is applied to the whole stretch since the last sample: 100 W over 60000 ms
    // adds 0.765 g.
    model.totalCo2 += Co2Grams(model.currentPower, static_cast<double>(now - model.co2LastSampleMs) / 1000.0);
    // Must move together with the total, or the next call would count the same stretch again.
    model.co2LastSampleMs = now;
    return model.totalCo2;
}

void StopEcomodeCo2(PowerAndDisplayModel& model, const EcoDataTimers& timers) {
    // The caller has to clear its own timer flag first; while the other timer still runs, counting
    // goes on.
    if (timers.running1Min == 1 || timers.running5Sec == 1) return;
    // The last stretch is counted before the mark is cleared, because CountEcomodeCo2 adds nothing
    // once the mark is 0.
    CountEcomodeCo2(model);
    model.co2LastSampleMs = 0;
}

double GetSolarPower(PowerAndDisplayModel& model) {
    PowerMeterReading reading;
    if (!ReadMeter(model, reading)) return 0.0;
    // With r[4] = 7500 and r[3] = 500 this is 1.0 * 500 / 1000 = 0.5. Results under 0.05 are
    // reported as 0.
    const double watts = reading.r[4] / 7500.0 * reading.r[3] / 1000.0;
    return watts < 0.05 ? 0.0 : watts;
}

// ---- Installation settings -------------------------------------------------------------

void ApplyDeploymentPowerSettings(int flag) {
    if (flag == 0) {
        ::PowerRestoreDefaultPowerSchemes();
        return;
    }
    GUID active;
    // Remembered so that it can be set active again at the end, which puts the values written to
    // it into use. Other schemes take theirs up when they are activated.
    const bool haveActive = GetActiveScheme(active);
    GUID scheme;
    for (unsigned long index = 0; EnumerateScheme(index, scheme); ++index) {
        WriteValue(scheme, true, kNoSubgroup, kLockConsoleOnWake, 0);
        WriteValue(scheme, false, kNoSubgroup, kLockConsoleOnWake, 0);
        SYSTEM_POWER_CAPABILITIES capabilities = {};
        // After a failed query the structure is zeroed, so AoAc reads as absent and the lid action
        // is written.
        if (!::GetPwrCapabilities(&capabilities)) capabilities = {};
        // AoAc (connected standby) is byte 20 of the structure.
        if (reinterpret_cast<const BYTE*>(&capabilities)[20] == 0) {
            // Index 0 of the lid close action is "do nothing"; systems with connected standby keep
            // their own setting.
            WriteValue(scheme, true, kButtonSubgroup, kLidCloseAction, 0);
            WriteValue(scheme, false, kButtonSubgroup, kLidCloseAction, 0);
        }
    }
    if (haveActive) ::PowerSetActiveScheme(nullptr, &active);
}

}  // namespace ovelcmd
