// The Windows power scheme of each power mode (normal, game, eco, silent),
// and the BIOS-interface accessor the silent mode needs: one record filled
// when the engine module loads and read-only until OVELCMD_Release.
#pragma once

#include <ovelcmd/engine/tirn_interface.h>

#include <windows.h>

#include <memory>

namespace ovelcmd {

// Owns the accessor of the silent switch; the record never loads it.
struct PowerModeBiosHolder {
    std::unique_ptr<TirnInterface> accessor;
};

struct PowerModeSchemeTable {
    PowerModeBiosHolder* bios = nullptr;  // null when not filled (or released)
    GUID korvaneModeScheme{};             // normal; the all-zero GUID when not installed
    GUID highPerformanceScheme{};         // game
    GUID korvaneEcoModeScheme{};          // eco; the all-zero GUID when not installed
    GUID powerSaverScheme{};              // silent
};

// The engine's record.
PowerModeSchemeTable& ThePowerModeSchemeTable() noexcept;

// Once per process (later calls do nothing until a release): the holder and
// its accessor, the two Windows schemes and the two maker schemes.
void InitPowerModeGlobals() noexcept;
// Destroys the accessor and the holder and clears the guard; OVELCMD_Release's
// step (added by InitPowerModeGlobals).
void ReleasePowerModeGlobals() noexcept;

// The maker's schemes as the battery manager recorded them ("KorvaneMode",
// "KorvaneEcoMode" under HKLM "SOFTWARE\Korvane\OvelBatteryManager", put
// between braces); the all-zero GUID for a value that is missing or not a GUID.
void ReadBatteryManagerSchemeGuids(GUID& korvaneMode, GUID& korvaneEcoMode) noexcept;

}  // namespace ovelcmd
