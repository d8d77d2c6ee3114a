// Fast start: the BIOS wakes the machine quickly and the power button, sleep
// button (and on non-desktops the lid) put it to sleep instead of shutting it
// down. On desktops the earlier mains values of every scheme are saved to a
// file and the changed settings are locked read-only until fast start is
// switched off again.
//
// Runs on the command thread; nothing here throws.
#pragma once

#include <ovelcmd/engine/tirn_interface.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace ovelcmd {

// HKEY_LOCAL_MACHINE key of "FastStartMode" (1 on, 0 off, 2 switch on at the
// next start).
inline constexpr wchar_t kFastStartKey[] = L"Software\\Korvane\\SettingsHub\\FastStart";
inline constexpr wchar_t kFastStartModeValue[] = L"FastStartMode";
// The logged-on user's key of "Start_PowerButtonAction".
inline constexpr wchar_t kExplorerAdvancedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
// The backup of the power-button settings: KORVANE\KorvaneSettingsHub\prePowerShceme.dat
// in the machine's program-data folder (known folder ProgramData,
// "C:\ProgramData" on a standard system).
[[nodiscard]] std::wstring PreviousSchemeFolder();
[[nodiscard]] std::wstring PreviousSchemeFilePath();

// Whether a folder or file on the backup's path may be written and read by
// the system account: no reparse point (link or junction), and owned by local
// system, the administrators or `self` (the writing process's own account,
// local system for the command server). A descriptor without an owner is
// refused. The suite's one check of its system folders
// (ovel/protected_folder.h), which also refuses a file with a second name.
[[nodiscard]] bool IsTrustedBackupObject(DWORD attributes, PSECURITY_DESCRIPTOR descriptor, PSID self) noexcept;

// Slots of FastStartModel::settingGuids.
enum FastStartSetting : int {
    kSleepSubgroup = 0,
    kButtonSubgroup = 1,
    kHibernateAfter = 2,
    kAllowHybridSleep = 3,
    kPowerButtonAction = 4,
    kSleepButtonAction = 5,
    kLidCloseAction = 6,
    kFastStartSettingCount = 7
};

struct FastStartModel {
    GUID settingGuids[kFastStartSettingCount] = {};
    int schemeCount = 0;
    TirnInterface* bios = nullptr;
};

// One scheme's saved mains values, as stored in the backup file (276 bytes,
// little-endian).
#pragma pack(push, 1)
struct PowerButtonBackupRecord {
    wchar_t schemeGuidText[128];  // braced, upper-case, NUL-ended
    DWORD reserved;
    DWORD hybridSleepAc;          // saved, never restored
    DWORD hibernateAfterAc;
    DWORD powerButtonAc;
    DWORD sleepButtonAc;
};
#pragma pack(pop)
static_assert(sizeof(PowerButtonBackupRecord) == 276, "backup record layout");

// The engine's model and status (0 off, 1 on, 2 not supported; starts at 2).
FastStartModel& EngineFastStartModel() noexcept;
std::atomic<int>& FastStartStatus() noexcept;

// Fills the seven setting slots from their texts.
void FillFastStartSettingGuids(FastStartModel& model) noexcept;

// ---- Power-button settings backup and lock -----------------------------------

void BackupSchemeButtonSettings(FastStartModel& model) noexcept;
// Writes schemeCount records of the list to the backup file. The folders
// are created with an access list for local system and administrators; a
// folder or file that is not trusted (above) is left alone, with a line to
// the debugger.
void WritePreviousSchemeFile(FastStartModel& model, std::vector<PowerButtonBackupRecord> records) noexcept;
// At most schemeCount whole records; empty when the file cannot be opened
// or is not trusted.
std::vector<PowerButtonBackupRecord> ReadPreviousSchemeFile(FastStartModel& model) noexcept;
// Run powercfg -SETSECURITYDESCRIPTOR for the five settings; return 1.
int GrantPowerSettingsWriteAccess() noexcept;
int MakePowerSettingsReadOnly() noexcept;

// ---- Fast start ----------------------------------------------------------------

// OVELCMD_Init: the status from the hardware feature library and the
// engine model's BIOS accessor.
void InitFastStart() noexcept;
void InitFastStart(FastStartModel& model) noexcept;
// Status to 1 unless it is 2, then the desktop or non-desktop flavour by PC type.
void EnableFastStart(FastStartModel& model) noexcept;
void EnableFastStartDesktop(FastStartModel& model) noexcept;
void DisableFastStartDesktop(FastStartModel& model) noexcept;
void EnableFastStartNonDesktop(FastStartModel& model) noexcept;
void DisableFastStartNonDesktop(FastStartModel& model) noexcept;
// 1 -> 16 (sleep), 0 -> 2 (shut down), any other mode as it is; written for
// the logged-on user and broadcast as WM_SETTINGCHANGE.
void SetStartMenuPowerButtonAction(int mode) noexcept;
// Brings the BIOS into line with "FastStartMode" (2 becomes 1).
void ApplyFastStartModeAtStart() noexcept;
// Reply byte 1 of BIOS function 0x6D, with 0x10 added while "FastStartMode" is 1.
unsigned char ReadFastStartState(FastStartModel& model) noexcept;
// OVELCMD_Release's step (added by InitFastStart): frees the model's BIOS
// accessor; a later InitFastStart makes a new one.
void ReleaseFastStart() noexcept;

}  // namespace ovelcmd
