// The power-status seam answered by the simulated notebook (component
// "Power", see ovelcmd/system/power_status.h). Linked into a test program,
// it takes the place of the engine's own unit.
#include <ovelcmd/engine/power_status.h>

#include <simnb/state.h>

bool QuerySystemPowerStatus(SYSTEM_POWER_STATUS& out) {
    if (simnb::GetDword(L"Power", L"Fails", 0) != 0) return false;
    out = {};
    out.ACLineStatus = static_cast<BYTE>(simnb::GetDword(L"Power", L"ACLineStatus", 1));
    out.BatteryFlag = static_cast<BYTE>(simnb::GetDword(L"Power", L"BatteryFlag", 128));
    out.BatteryLifePercent = static_cast<BYTE>(simnb::GetDword(L"Power", L"BatteryLifePercent", 255));
    out.BatteryLifeTime = static_cast<DWORD>(-1);
    out.BatteryFullLifeTime = static_cast<DWORD>(-1);
    return true;
}
