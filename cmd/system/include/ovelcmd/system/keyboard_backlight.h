// The keyboard-backlight model: the backlight level and idle time-out chosen
// in the settings, passed to HwFeat and to the maker's outside program, the
// idle watch that darkens the backlight and brings it back on input, and the
// level restore of the display-manager start-up.
//
// Values (DWORD) under HKEY_LOCAL_MACHINE
// "Software\Korvane\pdlcore\VynKeyboardBacklit": "KBD_backlit_Level",
// "KBD_backlit_Auto" (0 when the level is 0, else 1), "KBD_backlit_idle" (idle
// index 0-5), "KBD_backlit_PreviousIdle" (the index saved while idling is
// disabled). A missing value reads as 0. HwFeat keeps its own values of the
// same names under the current user's key.
#pragma once

#include <windows.h>

#include <atomic>

namespace ovelcmd {

class TirnInterface;

inline constexpr wchar_t kKeyboardBacklightKey[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";
inline constexpr wchar_t kKeyboardLightSensorKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ACPI0008";
// The maker's outside program, told about level and idle changes.
inline constexpr wchar_t kKeyboardProgramTitle[] = L"Restivo_VYN";
inline constexpr unsigned kWmKeyboardLevel = 0x4C9;     // lParam: the level
inline constexpr unsigned kWmKeyboardIdle = 0x4CA;      // lParam: the idle index
inline constexpr WPARAM kKeyboardProgramTag = 9997;     // wParam of both

inline constexpr int kIdleLevelCount = 6;
inline constexpr DWORD kIdleWakeMs = 3000;     // input this recent brings a dark backlight back
inline constexpr DWORD kIdleWatchTickMs = 500;

struct KeyboardBacklightModel {
    TirnInterface* wrapper = nullptr;         // created by InitKeyboardBacklight
    DWORD idleTimeout = 0;                    // ms; 0 never dims
    DWORD idleTable[kIdleLevelCount] = {};    // ms per idle index, filled at start-up
    int dimmed = 0;                           // 1 while dark because of idleness
    int last7AState = 0;                      // function 0x7A state recorded when dimming
};

// The engine's one record.
KeyboardBacklightModel& EngineKeyboardBacklightModel() noexcept;

// Automatic-mode status: 0 off, 1 on, 2 unknown (2 when the engine loads).
std::atomic<int>& KeyboardBacklitStatus() noexcept;
// 1 when the light-sensor key exists (1 when the engine loads).
std::atomic<int>& AlsPresent() noexcept;
// The number of levels is KeyboardBacklightLevelCount() of tirn_interface.h.

void InitKeyboardBacklight(KeyboardBacklightModel& model) noexcept;
void InitKeyboardBacklight() noexcept;  // the engine's record (OVELCMD_Init)

// Stores the level (and the automatic flag), applies it through HwFeat and
// tells the outside program; false, with a line for the debugger, when a
// value was not stored. A level HwFeat's copy of which was not stored is
// neither applied nor told.
bool SetKeyboardBacklightLevel(int level) noexcept;
// Stores the idle index, tells the outside program of a stored one and sets
// the model's time-out from the index read back (0 for an index outside 0-5).
void SetKeyboardBacklightIdle(KeyboardBacklightModel& model, int index) noexcept;
// The time-out of an idle index; 0 outside 0-5.
DWORD IdleTimeoutFor(const KeyboardBacklightModel& model, int index) noexcept;

int ReadKeyboardBacklightLevel() noexcept;
void WriteKeyboardBacklightLevel(int level) noexcept;
int ReadKeyboardBacklightIdleIndex() noexcept;
int ReadPreviousIdleIndex() noexcept;
void SavePreviousIdleIndex() noexcept;

// BIOS function 0x78: the level (sub-command 0x81, reply byte 0; 0 on
// failure) and setting it (0x82 with the level).
int ReadKeyboardBacklightLevelBios(KeyboardBacklightModel& model) noexcept;
void SetKeyboardBacklightLevelBios(KeyboardBacklightModel& model, int level) noexcept;
// BIOS function 0x7A's state as 0 to 3 (0 when unsupported or failing).
int QueryBiosFunction7AState(KeyboardBacklightModel& model) noexcept;

// One tick of the idle watch.
void OnKeyboardIdleTick(KeyboardBacklightModel& model) noexcept;
// The display-manager start-up's restore; 0 when HwFeat's status read
// failed, else 1.
int RestoreKeyboardBacklight(KeyboardBacklightModel& model) noexcept;

// Menu-support probe: refreshes KeyboardBacklitStatus; 1 unless the read
// fails or the status is 2 (OVELCMD_Init stores the answer in the cache).
int IsKbdBacklitMenuSupported() noexcept;

// The user's last input time and the current tick (GetLastInputInfo and
// GetTickCount); a test puts its own source in, null restores Windows'.
using LastInputSource = bool (*)(DWORD* lastInputTick, DWORD* nowTick);
void SetLastInputSource(LastInputSource source) noexcept;

}  // namespace ovelcmd
