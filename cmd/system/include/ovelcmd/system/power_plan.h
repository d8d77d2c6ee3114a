// The power plans the settings pages offer (the maker's optimised scheme,
// High performance, Power saver, the maker's eco scheme and Balanced): which
// of them are installed, which one is active, activating one; and the
// eco-mode CO2 count kept in the same record.
#pragma once

#include <ovelcmd/engine/power_schemes.h>  // the scheme helpers
#include <ovelcmd/engine/tirn_interface.h>

#include <windows.h>

#include <memory>
#include <string>

namespace ovelcmd {

// The all-zero GUID text: a scheme that is not installed.
inline constexpr wchar_t kNullGuidText[] = L"{00000000-0000-0000-0000-000000000000}";
inline constexpr wchar_t kHighPerformanceText[] = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
inline constexpr wchar_t kPowerSaverText[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
inline constexpr wchar_t kBalancedText[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";

// HKEY_LOCAL_MACHINE keys.
inline constexpr wchar_t kBatteryManagerKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";
inline constexpr wchar_t kEcoModeKey[] = L"Software\\Korvane\\settingshub\\ECOMode";

// Plan numbers of the plan status and the plan switch.
enum PowerPlanNumber : int {
    kPlanNone = 0,             // none of the known schemes is active
    kPlanHighPerformance = 1,
    kPlanPowerSaver = 2,
    kPlanKorvaneMode = 3,      // the maker's optimised scheme
    kPlanEcoMode = 4,          // the maker's eco scheme / eco mode on
    kPlanBalanced = 5,
    kPlanEcoModeRestore = 6,   // eco mode off (switch only)
    kPlanRestoreDefaults = 7,  // the Windows default schemes (switch only)
};

struct PowerPlanModel {
    // Braced GUID texts, kNullGuidText when not installed.
    std::wstring korvaneModeText;     // as StringFromGUID2 writes it
    std::wstring highPerformanceText; // lower case
    std::wstring powerSaverText;      // lower case
    std::wstring korvaneEcoModeText;  // "{" + stored value + "}", not checked
    std::wstring balancedText;
    std::unique_ptr<TirnInterface> bios;  // eco mode and the CO2 count

    // CO2 count: the clock of the last counted sample (0 before the first),
    // the time counted since the last fold into the stored total, the stored
    // total as last loaded, and the grams counted since the last fold.
    ULONGLONG co2LastSampleMs = 0;
    ULONGLONG co2CountedMs = 0;
    int co2StoredInteger = 0;
    std::wstring co2StoredFraction;
    double co2PendingGrams = 0.0;
};

// The engine's record.
PowerPlanModel& ThePowerPlanModel() noexcept;

// Start-up: the accessor (loaded), then the five texts.
void InitPowerPlan(PowerPlanModel& model);
void InitPowerPlan();  // on the engine's record

// kHighPerformanceText / kPowerSaverText when one of the schemes at indexes
// 0 to 7 has that GUID, else kNullGuidText.
std::wstring FindHighPerformanceScheme();
std::wstring FindPowerSaverScheme();
// The scheme (indexes 0 to 14, High performance and Power saver passed over)
// whose GUID is the stored "KorvaneMode", as StringFromGUID2 writes it.
std::wstring FindKorvaneModeScheme(const PowerPlanModel& model);
std::wstring ReadKorvaneEcoModeScheme();
std::wstring BalancedSchemeText();

int GetActivePowerPlan(const PowerPlanModel& model);  // 0 to 5
// Looks the optimised scheme up again and keeps the new text.
int IsKorvaneModeSchemeInstalled(PowerPlanModel& model);
int IsBalancedSchemeInstalled();

void ActivateHighPerformanceScheme(const PowerPlanModel& model);
void ActivatePowerSaverScheme(const PowerPlanModel& model);
void ActivateKorvaneModeScheme(const PowerPlanModel& model);
void ActivateBalancedScheme();

// ---- CO2 count -----------------------------------------------------------------

// The first call in the process zeroes the stored total; every call clears
// the counted time and the pending grams and starts the count now. Returns 1.
int ResetEcoModeCo2(PowerPlanModel& model);
void LoadEcoModeCo2(PowerPlanModel& model);
// Writes a total as "EcoMode_CO2_Integer" and three decimals as
// "EcoMode_CO2_Decimal"; a total that is negative or not finite is not stored.
void StoreEcoModeCo2(double totalGrams);
// The consumption since the last counted sample at the power the meter reads
// now; once thirty minutes are counted the pending grams fold into the stored
// total. 1 when a reading was taken, else 0 (and the stretch is left for the
// next reading).
int AccumulateEcoModeCo2(PowerPlanModel& model);

}  // namespace ovelcmd
