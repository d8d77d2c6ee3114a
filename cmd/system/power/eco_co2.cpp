// The eco page's CO2 count: power-meter readings, each counting the time since
// the last counted one, folded into the total kept in the registry once thirty
// minutes are counted.
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>

#include <ovelcmd/engine/user_context.h>

#include <ovel/tirn/probe.h>

#include "power_seams.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace ovelcmd {

namespace {

constexpr wchar_t kCo2Integer[] = L"EcoMode_CO2_Integer";
constexpr wchar_t kCo2Decimal[] = L"EcoMode_CO2_Decimal";
// 1,800,000 milliseconds of counted time.
constexpr ULONGLONG kFoldMs = 30 * 60 * 1000;

// Set once the stored total has been zeroed in this process. Later resets then clear only the
// counters in the model and leave the registry total standing.
bool g_co2_reset_in_process = false;

}  // namespace

namespace seams {
void ForgetEcoCo2Reset() noexcept { g_co2_reset_in_process = false; }
}  // namespace seams

int ResetEcoModeCo2(PowerPlanModel& model) {
    if (!g_co2_reset_in_process) {
        WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, kCo2Integer, kUserValueNumber, L"0", 0);
        WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, kCo2Decimal, kUserValueText, L"0", 0);
        g_co2_reset_in_process = true;
    }
    model.co2CountedMs = 0;
    model.co2PendingGrams = 0.0;
    model.co2LastSampleMs = EcoClockMs();
    return 1;
}

// The fraction stays text because its leading zeros count: "046" means 0.046, while the number 46
// would lose that.
void LoadEcoModeCo2(PowerPlanModel& model) {
    const std::wstring integer = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, kCo2Integer, kUserValueNumber);
    model.co2StoredInteger = integer.empty() ? 0 : static_cast<int>(std::wcstol(integer.c_str(), nullptr, 10));
    model.co2StoredFraction = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, kCo2Decimal, kUserValueText);
}

// Splits the total into two registry values: 12.0457 is formatted as "12.046" and stored as "12"
// and "046". A negative or non-finite total is dropped, and the stored values stay as they were.
void StoreEcoModeCo2(double totalGrams) {
    if (!std::isfinite(totalGrams) || totalGrams < 0.0) return;
    wchar_t text[64] = {};
    std::swprintf(text, 64, L"%4.3f", totalGrams);
    const std::wstring formatted(text);
    const std::size_t point = formatted.find(L'.');
    const std::wstring integer = formatted.substr(0, point);
    const std::wstring decimals = point == std::wstring::npos ? std::wstring(L"0") : formatted.substr(point + 1);
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, kCo2Integer, kUserValueNumber, integer, 0);
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kEcoModeKey, kCo2Decimal, kUserValueText, decimals, 0);
}

// Returns 1 when a reading was counted and 0 when there was none. The 0 paths leave the sample
// time untouched, so the next good reading covers the whole gap.
int AccumulateEcoModeCo2(PowerPlanModel& model) {
    TirnInterface* bios = model.bios.get();
    if (!bios || !bios->IsLoaded()) return 0;

    unsigned char buffer[kTirnBufferSize] = {};
    tirn::WriteProbeRequest(buffer);
    bios->Call(0x77, buffer);
    if (!tirn::IsProbeAnswer(buffer)) return 0;
    // The answered probe buffer is reused: these two bytes turn it into the request for the
    // reading.
    buffer[0] = 0x80;
    buffer[1] = 0;
    // A failed call leaves the buffer as the probe left it: no reading.
    if ((bios->Call(0x77, buffer) & 0xFF) != 0) return 0;

    PowerMeterReading reading;
    // Each reading is two bytes, low byte first: 0x34, 0x12 gives 0x1234.
    for (int i = 0; i < 4; ++i)
        reading.r[i] = static_cast<unsigned short>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
    const ULONGLONG now = EcoClockMs();
    // Without an earlier sample there is no span to count, so the first reading adds nothing and
    // only starts the clock.
    const ULONGLONG elapsed = model.co2LastSampleMs == 0 ? 0 : now - model.co2LastSampleMs;
    model.co2LastSampleMs = now;
    model.co2CountedMs += elapsed;
    const double grams =
        Co2Grams(PresentPowerOf(reading, IsOnAcPower() == 1), static_cast<double>(elapsed) / 1000.0);

    // Below the threshold the grams wait in the model and the registry is not written.
    if (model.co2CountedMs < kFoldMs) {
        model.co2PendingGrams += grams;
        return 1;
    }
    model.co2CountedMs = 0;
    LoadEcoModeCo2(model);
    const std::wstring fraction = L"0." + model.co2StoredFraction;
    // With "12" and "346" stored, 1.5 g pending and 0.1 g from this reading, the new total is
    // 13.946. The pending grams are cleared afterwards, or the next fold would add them twice.
    const double total = model.co2StoredInteger + std::wcstod(fraction.c_str(), nullptr) + grams +
                         model.co2PendingGrams;
    model.co2PendingGrams = 0.0;
    StoreEcoModeCo2(total);
    return 1;
}

}  // namespace ovelcmd
