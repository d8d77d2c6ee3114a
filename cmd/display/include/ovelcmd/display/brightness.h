// The panel brightness: the WMI back end on the suite's 8-step scale, and
// the brightness module that picks WMI, the BIOS or the power schemes.
#pragma once

#include <ovelcmd/display/wmi_brightness.h>
#include <ovelcmd/engine/tirn_interface.h>

#include <memory>
#include <string>

namespace ovelcmd::display {

// ---- WMI back end -------------------------------------------------------------------

inline constexpr int kWmiLevelUnknown = 100;  // a getter that cannot finish

// The model code of the brightness module's own BIOS wrapper (0 at start).
int& BrightnessModelCode() noexcept;

// The Level positions taken for L1 to L8 when a panel does not report
// exactly 8 levels.
struct LevelPositions {
    int at[8];
};
[[nodiscard]] LevelPositions LevelPositionsFor(int modelCode) noexcept;

// L1 to L8 from a reading: the first 8 entries when it reports 8 levels,
// else the model's positions; a position past the array's end takes its
// last entry. False for an empty array. L8 becomes 100 when forceTop.
bool BuildLevelList(const WmiBrightnessReading& reading, int modelCode, bool forceTop, int out[8]) noexcept;
// The first entry nearest to the value; 2 when none is nearer than 100.
[[nodiscard]] int FindNearestLevelValue(const int levels[8], int value) noexcept;

int IsWmiBrightnessAvailable() noexcept;
// Level 1 to 8, or kWmiLevelUnknown.
int GetWmiBrightness() noexcept;
// 1 on success; a level outside 1 to 8 changes nothing and gives 0.
int SetWmiBrightness(int level) noexcept;
// As GetWmiBrightness with the display model code, L8 as the panel reports it.
int GetWmiBrightnessLevels() noexcept;
// Full brightness ("100") whatever the model code; 1 on success.
int SetWmiBrightnessLevel() noexcept;
// Builds the module's wrapper into storage, loads it, reads its model code
// into BrightnessModelCode.
TirnInterface* InitBrightnessBios(std::unique_ptr<TirnInterface>& storage) noexcept;

// ---- Brightness module ------------------------------------------------------------

struct BrightnessModuleState {
    int lcdBrightnessAvailable = 2;  // 1 supported, 2 not
    int wmiBrightnessAvailable = 0;
    bool wmiProbed = false;
    int biosBrightnessAvailable = 0;
    int biosBrightnessMode = 0;
    int alsStatus = 2;  // 1 active, 0 not active, 2 not present
    int alsPowerSettingAc = 0;
    int alsPowerSettingDc = 0;
    bool initialised = false;
    std::unique_ptr<TirnInterface> wrapper;
};
BrightnessModuleState& TheBrightnessModule() noexcept;

// The 20-step power-setting scale: the percentage of a level 1 to 20.
inline constexpr int kPowerBrightnessPercent[20] = {0,  7,  14, 20, 25, 30, 35, 40, 45, 50,
                                                    55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
// The level whose percentage is nearest (a tie goes to the higher level).
[[nodiscard]] int PowerBrightnessLevelOf(unsigned long percent) noexcept;

void InitLCDBrightness() noexcept;
// 1 to 8 (8 for a level that cannot be read).
int GetLcdBrightnessLevel() noexcept;
// 1 when the back end took the level.
int SetLcdBrightnessLevel(int level) noexcept;
void ReadAlsPowerSetting() noexcept;
void WriteAlsPowerSetting(bool ac, int enable) noexcept;
// 1 when the level went through: every scheme written (WMI), or the BIOS
// took it; 0 for a level outside 1 to 20 or without a path.
int WriteBrightnessPowerSetting(int level, bool ac) noexcept;
// 1 to 20 on the WMI path, the BIOS level on the BIOS path, else 0.
int ReadBrightnessPowerSetting(bool ac) noexcept;
// Whether the machine runs on mains power now.
[[nodiscard]] bool OnAcPower() noexcept;

// The Vardex display status from WMI: 1 exists, 2 not.
void InitVardexDisplay() noexcept;
// Whether an OEM string marks the Vardex panel ('P' at index 10).
[[nodiscard]] bool IsVardexOemString(const std::wstring& text) noexcept;

}  // namespace ovelcmd::display
