// OvelSpeedupManager's stored state: the quiet-mode flag and the scheme to
// restore under HKEY_CURRENT_USER "Software\Korvane\OvelSpeedUpManager", the
// settings hub's eco-mode flag, the battery manager's eco scheme, and the
// power schemes themselves.
#pragma once

#include <windows.h>

#include <optional>

namespace speedup {

inline constexpr wchar_t kQuietModeKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
inline constexpr wchar_t kSettingsHubKey[] = L"Software\\Korvane\\settingshub";
inline constexpr wchar_t kBatteryManagerKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";
// Windows' power saver scheme {a1841308-3541-4fab-bc81-f71556f20b4a}.
inline constexpr GUID kPowerSaverScheme = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

// "Mode": 1 quiet mode on, 0 off. A missing key is created with 0.
unsigned char ReadQuietMode() noexcept;
void WriteQuietMode(unsigned char mode) noexcept;

// "PowerScheme", braced GUID text.
void SaveSchemeGuid(const GUID& scheme) noexcept;
// ERROR_SUCCESS, or ERROR_INVALID_DATA when the value is missing or malformed.
DWORD ReadSchemeGuid(GUID& scheme) noexcept;
// The scheme saved, or the active one (then saved) when none is; nothing
// when the key can neither be opened nor created.
std::optional<GUID> RestoreSchemeGuid() noexcept;

// The settings hub's "ecomode" (the key is created when missing).
DWORD ReadEcoModeFlag() noexcept;
// The battery manager's scheme under `name` (GUID text without braces); the
// null GUID when the key or value is missing.
GUID ReadBatteryManagerScheme(const wchar_t* name) noexcept;

std::optional<GUID> ActiveScheme() noexcept;
void SetActiveScheme(const GUID& scheme) noexcept;

// "%ProgramFiles%\Korvane\Shiftora\Shiftora.exe" exists.
bool FindShiftoraProgram() noexcept;

}  // namespace speedup
