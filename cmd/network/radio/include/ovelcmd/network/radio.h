// The engine's radios beside the wireless LAN: presence of a supported
// Bluetooth module or 3G modem, the Bluetooth and 3G modules (cached state,
// switching, kept choices), and airplane mode (the indicator monitor and the
// toggle's timed power sequence).
#pragma once

#include <ovelcmd/system/hotkey_toggles.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace ovelcmd {

// ---- Module presence --------------------------------------------------------------

inline constexpr wchar_t kBluetoothModuleList[] = L"btModules.dat";
inline constexpr wchar_t kModem3GModuleList[] = L"hsdpaModules.dat";
inline constexpr int kModuleIdMaxChars = 127;
inline constexpr std::size_t kUsbPairChars = 17;  // "VID_xxxx&PID_xxxx"

// The ids of a list file: a decimal count, then ids separated by white
// space. The file is only read; reading stops at the count or at the end of
// the file, whichever comes first, and ids over 127 characters are skipped.
// Empty when the file cannot be opened or the count is not positive.
std::vector<std::wstring> ReadModuleList(const std::wstring& path);
// The list file beside the engine (or in the folder a test sets).
std::wstring ModuleListPath(const wchar_t* fileName);
void SetModuleListFolder(const std::wstring& folder);

// A device id matches when it holds a list id (case-sensitive); ids with
// "VEN_8086" or "ROOT_HUB" never match.
bool DeviceIdMatches(const std::wstring& deviceId, const std::vector<std::wstring>& ids);

bool DetectBluetoothModuleWmi();
bool DetectBluetoothModuleRegistry();
bool DetectModem3GModule();

// ---- Waits ----------------------------------------------------------------------------

// The waits of the radio modules (Bluetooth's services); null restores Sleep.
using RadioSleep = void (*)(DWORD ms);
void SetRadioSleep(RadioSleep sleep) noexcept;

// ---- Bluetooth --------------------------------------------------------------------------

inline constexpr const wchar_t* kBluetoothServices[] = {L"Bluetooth Device Monitor", L"Bluetooth Media Service",
                                                        L"Bluetooth OBEX Service"};
inline constexpr DWORD kBluetoothServiceWaitMs = 2000;

// 0 off, 1 on, 2 absent or unknown (2 at load).
std::atomic<int>& BluetoothState() noexcept;
void InitBluetooth();
// The status refresh: Windows 8 through the switch program, else the BIOS
// device status; a failed read keeps the cached state.
int RefreshBluetoothState() noexcept;
int ReadBTKeepStatus();
void WriteBTKeepStatus(int value);
int ReadBluetoothStatus();
void WriteBluetoothStatus(int value);
int ReadFirstOOBE();
int ReadBluetoothPresence();
bool WriteBluetoothPresence(int value);
void RestoreBluetoothState();
// Both matchers, then the FirstOOBE rule; writes BT; true when written.
bool DetectBluetoothModule();
// Start order, after the 2000 ms wait; true when one of them was started.
bool StartBluetoothServices();
// Stop order; the 2000 ms wait only after a stop; true when one was stopped.
bool StopBluetoothServices();
void SwitchBluetooth(int on);

// ---- 3G modem ---------------------------------------------------------------------------

std::atomic<int>& Modem3GState() noexcept;
void InitModem3G();
// 0 off, 1 on, 2 absent or unreadable; a failed Windows 7 read keeps the
// cached state.
int GetModem3GStatus() noexcept;
int Read3GKeepStatus();
void Write3GKeepStatus(int value);
int ReadModem3GStatus();
void WriteModem3GStatus(int value);
void RestoreModem3GState();
bool WriteModem3GPresence(int value);
void SwitchModem3G(int on);

// ---- Airplane mode ------------------------------------------------------------------------

inline constexpr wchar_t kSystemRadioStateKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\RadioManagement\\SystemRadioState";
inline constexpr wchar_t kWirelessStatusKey[] = L"Software\\Korvane\\pdlcore";

// The indicator's BIOS access, loaded, and the indicator set once from the
// system radio state.
void InitAirplaneMonitor();
// Indicator 1 when the state is 0 (radios on), else 0; nothing when the
// value cannot be read.
void ReadSystemRadioState();
// A second start while the watch runs is ignored.
void StartAirplaneMonitor();
// Signals the watch to end and waits for it. Also an OVELCMD_Release step.
void StopAirplaneMonitor() noexcept;
[[nodiscard]] bool AirplaneMonitorRunning() noexcept;
// The watch's passes so far, over every start: each arms the change notice
// and then reads the state (the start's first read included). `read` counts
// the passes whose read, and any indicator call it made, is done.
struct AirplaneWatchPasses {
    unsigned armed = 0;
    unsigned read = 0;
};
[[nodiscard]] AirplaneWatchPasses AirplaneMonitorPasses() noexcept;

bool StoreWirelessStatus(const wchar_t* valueName, int code);
int LoadWirelessStatus(const wchar_t* valueName);
// The three radio bytes as WirelessStatus digits: 1 on, 0 off, 2 otherwise.
int WirelessStatusCode(const unsigned char radios[3]) noexcept;

// 2 when all three radios are absent, 0 when one is on, else 1.
int GetAirplaneStatus();
void EnterAirplaneMode();
void LeaveAirplaneMode();

// The toggle's body: 1 when it switched, 0 when it ended at once; and the
// step table of its timer ticks. The catalogue hands both to the toggle.
int ToggleAirplaneMode(CmdWirelessControl::CmdAirplaneModeToggle& command);
void AirplaneToggleTick(CmdWirelessControl::CmdAirplaneModeToggle& command);

}  // namespace ovelcmd
