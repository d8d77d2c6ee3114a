// The engine's one reading of the machine's power source and battery.
//
// Product builds link power_status.cpp, which asks GetSystemPowerStatus. A
// test program links tests/doubles/seams/sim_power_status.cpp instead: it
// defines the same function and answers from the simulated notebook, since
// Wine always reports mains power and no battery. Because the linker takes a
// library unit only for a symbol that is still undefined, a program that
// defines QuerySystemPowerStatus itself never pulls the product unit in.
//
// Simulated notebook (component "Power", all DWORD, each optional):
//   ACLineStatus        0 battery, 1 mains, 255 unknown     (default 1)
//   BatteryLifePercent  0-100, 255 unknown                  (default 255)
//   BatteryFlag         Windows' battery flag bits, 128 no battery (default 128)
//   Fails               non-zero: the query fails (returns false)
// The other fields of SYSTEM_POWER_STATUS read as unknown (-1 / 255).
#pragma once

#include <windows.h>

// Fills `out` with the current power status; false when it cannot be read.
bool QuerySystemPowerStatus(SYSTEM_POWER_STATUS& out);

namespace ovelcmd {

// 1 when the power status reads and the machine runs on mains (ac_power.cpp,
// apart from power_status.cpp so that a test's own status still replaces it).
int IsOnAcPower();

}  // namespace ovelcmd
