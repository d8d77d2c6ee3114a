// Registry values of the library: the current user's own values and the
// machine values it shares with the rest of the suite.
#pragma once

#include <ovel/registry.h>

#include <windows.h>

#include <optional>
#include <string>

namespace hwfeat {

// Per-user keys of the library (the user's hive: see ReadUserDword). The
// engine keeps machine-wide values of some of the same names; this library
// never writes those.
inline constexpr wchar_t kPdlCoreKey[] = L"Software\\Korvane\\pdlcore";
inline constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";
inline constexpr wchar_t kKeyboardKey[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";
inline constexpr wchar_t kFastStartKey[] = L"Software\\Korvane\\settingshub\\FastStart";
inline constexpr wchar_t kElanKey[] = L"Software\\Elantech\\Othersetting";
inline constexpr wchar_t kMovieColorKey[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";
// Machine keys (HKEY_LOCAL_MACHINE).
inline constexpr wchar_t kSynapticsKey[] = L"SOFTWARE\\Synaptics\\SynTPEnh";
using ovel::kSettingsKey;
inline constexpr wchar_t kBatteryManagerKey[] = L"Software\\Korvane\\OvelBatteryManager";
inline constexpr wchar_t kLightSensorKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ACPI0008";

// A DWORD value; nullopt when the key or the value is missing or not a DWORD.
// create: the key is created when missing.
std::optional<DWORD> ReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, REGSAM view = 0,
                               bool create = false);
// Writes a DWORD, creating the key when missing.
bool WriteDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value, REGSAM view = 0);
// A text value (REG_SZ or REG_EXPAND_SZ, not expanded) of at most max_bytes bytes.
std::optional<std::wstring> ReadText(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD max_bytes,
                                     REGSAM view = 0);
// Whether the key opens for reading.
bool KeyExists(HKEY root, const wchar_t* subkey, REGSAM view = 0);

// Value kinds of ReadUserRegistryText.
inline constexpr int kUserValueGuid = -1;
inline constexpr int kUserValueText = 1;
inline constexpr int kUserValueByte = 3;
inline constexpr int kUserValueDword = 4;

// One value of the logged-on user as text (numbers as "%d", a GUID braced);
// 1 when the text is not empty. A process of the local system reads the
// served user's hive under HKEY_USERS (as ReadUserDword below).
int ReadUserRegistryText(const wchar_t* subkey, const wchar_t* name, int type, std::wstring* text);

// The library's per-user values. In a process of the local system
// HKEY_CURRENT_USER is that account's own hive (the logon desktop's
// settings): the values are then the user's whom the process serves, under
// HKEY_USERS\<SID> (opened as ovel::OpenUserHiveKey opens it, never through
// a registry link), and with no such user known nothing is read or written.
// In any other process they are under HKEY_CURRENT_USER.
std::optional<DWORD> ReadUserDword(const wchar_t* subkey, const wchar_t* name, REGSAM view = 0, bool create = false);
bool WriteUserDword(const wchar_t* subkey, const wchar_t* name, DWORD value, REGSAM view = 0);
bool UserKeyExists(const wchar_t* subkey, REGSAM view = 0);

// Seams for the library's own tests; not part of its interface. They stand
// in for the process's account check and for the served user's SID text;
// null restores the library's own.
namespace seams {
using RunsAsSystemFn = bool (*)();
using UserSidFn = std::wstring (*)();
void SetUserHiveSources(RunsAsSystemFn runsAsSystem, UserSidFn userSid) noexcept;
}  // namespace seams

}  // namespace hwfeat
