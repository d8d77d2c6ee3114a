// The battery manager: the maker's own power schemes ("KorvaneMode", and
// before Windows 8 also "KorvaneEcoMode") imported from the suite's "res"
// folder, named in the user's language, tuned and removed again; the
// battery-life-extender status and prompt counter; and wake from the wired
// network adapter for the adapters that "res\list.ini" lists.
//
// Free functions over one process-wide record, called on the command thread.
// Failures are results and debugger lines; nothing here throws.
#pragma once

#include <ovelcmd/engine/account_text.h>  // FormatGuidText

#include <windows.h>

#include <atomic>
#include <string>

namespace ovelcmd {

// HKEY_LOCAL_MACHINE key of the installed scheme ids (REG_SZ, GUID text
// without braces); its presence marks the battery manager installed.
inline constexpr wchar_t kBatteryManagerRegistryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";

struct BatteryManagerModel {
    std::wstring mainSchemeId;      // installed "KorvaneMode", without braces
    std::wstring ecoSchemeId;       // installed "KorvaneEcoMode" (stays empty on Windows 8)
    std::wstring hostFolder;        // the host program's folder, ending in a backslash
    std::wstring lanDeviceKeyPath;  // HKLM path of the LAN device instance last found
    GUID mainSchemeGuid{};          // identifiers of the last import
    GUID ecoSchemeGuid{};
    bool lanDeviceKeyPathRecorded = false;
};

// The engine's record.
BatteryManagerModel& TheBatteryManagerModel() noexcept;

// 0 off, 1 on, 2 not supported (also when the start-up read failed).
std::atomic<int>& BatteryLifeExtenderStatus() noexcept;

// ---- Start-up and battery life extender ----------------------------------------

// OVELCMD_Init: the battery-life-extender status from the hardware library.
void InitBatteryLifeExtend() noexcept;
// "nValue" of section "BatteryLifeExtender" of "conf.ini" beside the host
// program (0 when missing).
int ReadBatteryLifeExtenderCounter() noexcept;

// ---- Installation and removal --------------------------------------------------

// Reads both scheme ids; 1 when installed (on Windows 8 the main id alone
// counts, before it both).
int ReadBatteryManagerSchemeIds(BatteryManagerModel& model) noexcept;
// The host folder becomes the process's current directory; 1 when not empty.
int SetModuleDirectoryCurrent(BatteryManagerModel& model) noexcept;
// Imports the scheme files of this Windows and chassis; 1 unless an import failed.
int ImportBatteryManagerSchemes(BatteryManagerModel& model) noexcept;
// install 1 install, 0 uninstall; 1 unless a value write failed.
int SetBatteryManagerSchemeValues(BatteryManagerModel& model, int install) noexcept;
// Creates the battery manager key and writes one REG_SZ value; 1 when written.
int WriteBatteryManagerInstalled(const std::wstring& name, const std::wstring& text) noexcept;
// Names the scheme `id` (GUID text without braces) from "res\MultiLang.ini"
// (main 1) or "res\MultiLangEco.ini" (main 0) in the user's language.
void RenameBatteryManagerSchemes(BatteryManagerModel& model, const std::wstring& id, int main) noexcept;
// 1 when every delete succeeded; 0 when not installed.
int DeleteBatteryManagerSchemes(BatteryManagerModel& model) noexcept;
// 1 when done (or nothing to do), 0 at the first failing step.
int UninstallBatteryManager(BatteryManagerModel& model) noexcept;
// First start of a new user: names the installed schemes in that user's
// language and makes the set the Windows defaults.
void RelocalizeBatteryManagerSchemeNames(BatteryManagerModel& model) noexcept;
// Windows 8 installation: in every scheme a password on wake-up and, without
// connected standby, sleep on lid close; the active scheme is kept.
void SetPowerSchemeGuidValues() noexcept;
// Hibernate after = never in every scheme; the active scheme is kept.
void DisableHibernateTimeoutAllSchemes() noexcept;

// Braced upper-case text of the installed "KorvaneMode" scheme when it is
// among the first 15 schemes; empty when it is not; the all-zero GUID text
// when no scheme enumerates.
std::wstring LookUpKorvaneModeScheme();
// The stored "KorvaneEcoMode" text between its braces, or empty.
std::wstring LookUpKorvaneEcoModeScheme();
// Whether Windows reports connected standby (the AoAc capability).
bool IsConnectedStandby() noexcept;

// ---- LAN device wake -----------------------------------------------------------

inline constexpr int kLanIdCount = 100;
inline constexpr int kLanCandidateCount = 10;

// enable 1 enables, 0 disables wake for every listed adapter found. 0 when
// the user's default locale is not "en-us" (nothing is read), else 1.
int SetLanDeviceWake(BatteryManagerModel& model, int enable) noexcept;
void EnableLanDeviceWake(BatteryManagerModel& model, const std::wstring (&ids)[kLanIdCount]) noexcept;
void DisableLanDeviceWake(BatteryManagerModel& model, const std::wstring (&ids)[kLanIdCount]) noexcept;
// 1 when any pattern of the ";"-separated id list found a present device.
int FindLanDevice(BatteryManagerModel& model, const std::wstring& idList) noexcept;
// Both arguments upper case; 1 when any matching device key has a "Control" key below it.
int FindDeviceUnderEnumerator(BatteryManagerModel& model, const std::wstring& enumerator,
                              const std::wstring& pattern) noexcept;
// 1 when a subkey named "Control" exists anywhere below the HKLM key `path`.
int FindDeviceControlKey(BatteryManagerModel& model, const std::wstring& path) noexcept;
// "FriendlyName", else the text after "sc%;" of "DeviceDesc" (the whole
// value when it holds none), else empty.
std::wstring GetDeviceDisplayName(const std::wstring& path);

}  // namespace ovelcmd
