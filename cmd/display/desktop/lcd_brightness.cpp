// The brightness module: which path reaches the panel (WMI, the BIOS, or the
// power schemes' display brightness on Windows 8), and the adaptive
// brightness power setting.
#include <ovelcmd/display/brightness.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/power_schemes.h>
#include <ovelcmd/engine/power_status.h>

#include <hwfeat/HwFeat.h>

#include <objbase.h>
#include <powrprof.h>
#include <windows.h>

#include <ovel/com_ptr.h>
#include <ovel/never_destroyed.h>

#include <cstdlib>

namespace ovelcmd::display {

namespace {

constexpr GUID kVideoSubgroup = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kAdaptiveBrightness = {0xfbd9aa66, 0x9553, 0x4097, {0xba, 0x44, 0xed, 0x6e, 0x9d, 0x65, 0xea, 0xb8}};
constexpr GUID kDisplayBrightness = {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}};

// Asks about WMI once and keeps the answer. The flag is set for a negative answer too, so a
// machine without WMI brightness is not asked again. The level and power-setting functions call
// this themselves and therefore don't depend on InitLCDBrightness for the WMI answer.
void ProbeWmi(BrightnessModuleState& state) noexcept {
    if (state.wmiProbed) return;
    state.wmiBrightnessAvailable = IsWmiBrightnessAvailable();
    state.wmiProbed = true;
}

// 0 stands for a failed read. GetLcdBrightnessLevel turns it into 8, while
// ReadBrightnessPowerSetting hands it on as 0.
int BiosLevel() noexcept {
    int level = 0;
    return ::GetBrightnessMode(&level) == 1 ? level : 0;
}

// The value means something only when this returns true; callers keep their old state or answer 0
// otherwise.
bool ReadActive(bool ac, const GUID& setting, DWORD& value) noexcept {
    GUID scheme;
    if (!GetActiveScheme(scheme)) return false;
    const DWORD status = ac ? ::PowerReadACValueIndex(nullptr, &scheme, &kVideoSubgroup, &setting, &value)
                            : ::PowerReadDCValueIndex(nullptr, &scheme, &kVideoSubgroup, &setting, &value);
    return status == ERROR_SUCCESS;
}

// Writes the value into every scheme and activates the active one again;
// true when every write went through.
bool WriteEveryScheme(bool ac, const GUID& setting, DWORD value) noexcept {
    GUID active;
    const bool haveActive = GetActiveScheme(active);
    bool allWritten = true;
    int written = 0;
    GUID scheme;
    // A scheme that refuses the value doesn't end the loop; the rest are still written, and the
    // refusal shows only in the result.
    for (unsigned long index = 0; EnumerateScheme(index, scheme); ++index) {
        const DWORD status = ac ? ::PowerWriteACValueIndex(nullptr, &scheme, &kVideoSubgroup, &setting, value)
                                : ::PowerWriteDCValueIndex(nullptr, &scheme, &kVideoSubgroup, &setting, value);
        if (status == ERROR_SUCCESS)
            ++written;
        else
            allWritten = false;
    }
    // Windows applies changed scheme values when the scheme is activated, so the scheme that was
    // active is set again after the writes.
    if (haveActive) ::PowerSetActiveScheme(nullptr, &active);
    // The count makes an empty enumeration a failure, which allWritten alone would report as
    // success.
    return allWritten && written > 0;
}

}  // namespace

// Never destroyed: its BIOS object's library is freed by OVELCMD_Release.
BrightnessModuleState& TheBrightnessModule() noexcept {
    static ovel::NeverDestroyed<BrightnessModuleState> state;
    return state.get();
}

namespace {
void ReleaseBrightnessBios() noexcept { TheBrightnessModule().wrapper.reset(); }
}  // namespace

// Finds the table entry nearest to the percentage and returns its position counted from 1, so the
// result lies in 1 to 20.
int PowerBrightnessLevelOf(unsigned long percent) noexcept {
    int level = 0;
    unsigned long best = ~0ul;
    for (int n = 0; n < 20; ++n) {
        const unsigned long entry = static_cast<unsigned long>(kPowerBrightnessPercent[n]);
        // The smaller number is taken from the larger because the type is unsigned: entry 40
        // against 43 must give 3, not a wrapped huge number.
        const unsigned long distance = entry > percent ? entry - percent : percent - entry;
        // With <= a tie goes to the later entry: if entries 5 and 6 are equally far away, the
        // level is 6.
        if (distance <= best) {
            best = distance;
            level = n + 1;
        }
    }
    return level;
}

bool OnAcPower() noexcept { return IsOnAcPower() == 1; }

void InitLCDBrightness() noexcept {
    BrightnessModuleState& state = TheBrightnessModule();
    // A second call must not register the release step again or write another completion line.
    if (state.initialised) return;
    InitBrightnessBios(state.wrapper);
    AddReleaseStep(&ReleaseBrightnessBios);
    ProbeWmi(state);
    const int pcType = ChassisKind();
    // Notebooks and slates count as having an adjustable panel without a BIOS query, so the BIOS
    // fields keep their earlier values there. Other chassis need a working BIOS or WMI path.
    if (pcType == kChassisNotebook || pcType == kChassisSlate) {
        state.lcdBrightnessAvailable = 1;
    } else {
        int mode = 0;
        state.biosBrightnessAvailable = ::GetBrightnessMode(&mode) == 1 ? 1 : 0;
        state.biosBrightnessMode = state.biosBrightnessAvailable ? mode : 0;
        if (state.biosBrightnessAvailable == 1 || state.wmiBrightnessAvailable == 1) state.lcdBrightnessAvailable = 1;
    }
    WriteCompletionLine(L"LCDBrightness");
    state.initialised = true;
}

// Answers on a scale of 1 to 8. Anything outside it, including the 0 of a failed BIOS read, is
// reported as 8.
int GetLcdBrightnessLevel() noexcept {
    BrightnessModuleState& state = TheBrightnessModule();
    ProbeWmi(state);
    ovel::ComScope com;
    // An all-in-one takes the WMI path whatever the probe said. SetLcdBrightnessLevel makes the
    // same choice, so reads and writes reach the panel the same way.
    const int level = ChassisKind() == kChassisAllInOne || state.wmiBrightnessAvailable == 1 ? GetWmiBrightness()
                                                                                              : BiosLevel();
    return level < 1 || level > 8 ? 8 : level;
}

int SetLcdBrightnessLevel(int level) noexcept {
    BrightnessModuleState& state = TheBrightnessModule();
    ProbeWmi(state);
    ovel::ComScope com;
    if (ChassisKind() == kChassisAllInOne || state.wmiBrightnessAvailable == 1) return SetWmiBrightness(level);
    return ::SetBrightnessMode(level) == 1 ? 1 : 0;
}

// A failed read leaves that power source's stored setting as it was; mains and battery are handled
// independently.
void ReadAlsPowerSetting() noexcept {
    BrightnessModuleState& state = TheBrightnessModule();
    DWORD value = 0;
    if (ReadActive(true, kAdaptiveBrightness, value)) state.alsPowerSettingAc = static_cast<int>(value);
    value = 0;
    if (ReadActive(false, kAdaptiveBrightness, value)) state.alsPowerSettingDc = static_cast<int>(value);
}

void WriteAlsPowerSetting(bool ac, int enable) noexcept {
    WriteEveryScheme(ac, kAdaptiveBrightness, enable != 0 ? 1 : 0);
}

// Returns 1 on success and 0 otherwise. The ac flag matters only on the WMI path, where the value
// goes into the power schemes; the BIOS path sets the panel directly.
int WriteBrightnessPowerSetting(int level, bool ac) noexcept {
    BrightnessModuleState& state = TheBrightnessModule();
    ProbeWmi(state);
    if (state.wmiBrightnessAvailable == 1) {
        // Levels count from 1 and the table from 0: level 1 uses entry 0 and level 20 entry 19,
        // while 0 and 21 are refused before anything is written.
        if (level < 1 || level > 20) return 0;
        return WriteEveryScheme(ac, kDisplayBrightness, static_cast<DWORD>(kPowerBrightnessPercent[level - 1])) ? 1
                                                                                                               : 0;
    }
    if (state.biosBrightnessAvailable == 1) return ::SetBrightnessMode(level) == 1 ? 1 : 0;
    return 0;
}

// Mirrors the path choice of WriteBrightnessPowerSetting. Since valid levels start at 1, 0 tells
// the caller that there was no reading.
int ReadBrightnessPowerSetting(bool ac) noexcept {
    BrightnessModuleState& state = TheBrightnessModule();
    ProbeWmi(state);
    if (state.wmiBrightnessAvailable == 1) {
        DWORD percent = 0;
        return ReadActive(ac, kDisplayBrightness, percent) ? PowerBrightnessLevelOf(percent) : 0;
    }
    if (state.biosBrightnessAvailable == 1) return BiosLevel();
    return 0;
}

}  // namespace ovelcmd::display
