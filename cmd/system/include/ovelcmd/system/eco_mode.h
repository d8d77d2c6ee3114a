// Eco mode: whether the machine supports it, whether it is on, switching it
// on and off per PC type and Windows version, and the switch of the power
// plan by plan number.
//
// Desktops hand eco mode to the desktop eco-mode library "Verdance.dll" and
// tell the BIOS (function 0x74). Other PC types switch the power scheme and
// record the state under HKLM "Software\Korvane\settingshub\ECOMode":
// Windows 8 to Power saver (Wi-Fi off when "ECOWifiStatus" is 1), Windows 7 to
// the maker's eco scheme with the radios off through the BIOS. Switching off
// brings back the scheme saved as "PowerScheme" under
// "Software\Korvane\SettingsHub".
#pragma once

#include <ovelcmd/system/power_plan.h>

#include <windows.h>

#include <string>

namespace ovelcmd {

inline constexpr wchar_t kEcoModeLibrary[] = L"Verdance.dll";
inline constexpr wchar_t kPreviousSchemeKey[] = L"Software\\Korvane\\SettingsHub";

int IsEcoModeSupported(PowerPlanModel& model);   // 1 supported
int GetEcoModeState(PowerPlanModel& model);      // 0 off, 1 on, 2 not supported
int GetEcoModeStatusFromLibrary();               // 0 without the library
// 0 when the key does not open, the value when it reads, else 2.
int ReadEcoModeRegistry();
int IsKorvaneEcoSchemeInstalled();

void EcoModeOnWin8(PowerPlanModel& model);
void EcoModeRestoreWin8(PowerPlanModel& model);
void EcoModeOnWin7(PowerPlanModel& model);
void EcoModeRestoreWin7(PowerPlanModel& model);

void SetPowerPlan(PowerPlanModel& model, int plan);
// 2 eco mode on, 6 off (Windows 8 flavour); other numbers nothing.
void SetEcoModeForWin8(PowerPlanModel& model, int number);

void SavePowerSchemeBeforeEco(const GUID& scheme);
GUID ReadPowerSchemeBeforeEco();

// Menu-support probe of the eco page: 1 supported, 0 not.
int IsEcoModeMenuSupported();

// Records a Wi-Fi switch as the wireless module does (its Wi-Fi state and
// "Status_WIFI"). That module's library is outside this one's links, so the
// engine hands the call over when it builds its catalogue; until then eco
// mode writes "Status_WIFI" itself.
using WifiSwitchRecorder = void (*)(int on);
void SetWifiSwitchRecorder(WifiSwitchRecorder recorder) noexcept;

}  // namespace ovelcmd
