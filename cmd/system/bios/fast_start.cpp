/*
 * Turns fast start on and off, together with the Windows power settings it depends on. On
 * desktops, enabling saves each scheme's button settings to a file, overwrites them and locks
 * them; disabling unlocks them and writes the saved values back. Other chassis change the button
 * and lid actions without backup or lock. A mode number in the registry remembers the choice for
 * the next start, and the FastStartModel carries the setting GUIDs, the scheme count and the
 * firmware accessor between the steps.
 */
#include <ovelcmd/system/fast_start.h>

#include <ovelcmd/engine/program_launch.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>

#include <hwfeat/HwFeat.h>

#include <ovel/file_exists.h>
#include <ovel/protected_folder.h>
#include <ovel/unique_handle.h>
#include <ovel/window_notice.h>

#include <objbase.h>
#include <powrprof.h>

#include <cstdio>
#include <cwchar>
#include <memory>

namespace ovelcmd {

namespace {

// The model used by the engine. Its bios pointer is owned: InitFastStart creates the object and
// ReleaseFastStart deletes it.
FastStartModel g_model;
std::atomic<int> g_status{2};

// The order must match the index constants, such as kSleepSubgroup and kHibernateAfter, by which
// settingGuids is read. The braces are required by CLSIDFromString, whereas the list for powercfg
// below has none.
const wchar_t* const kSettingGuidTexts[kFastStartSettingCount] = {
    L"{238c9fa8-0aad-41ed-83f4-97be242c8f20}",  // sleep subgroup
    L"{4f971e89-eebd-4455-a8de-9e59040e7347}",  // power buttons and lid subgroup
    L"{9d7815a6-7ee4-497e-8888-515a05f02364}",  // hibernate after
    L"{94ac6d29-73ce-41a6-809f-6363ba21b47e}",  // allow hybrid sleep
    L"{7648efa3-dd9c-4e3e-b566-50f929386280}",  // power button action
    L"{96996bc0-ad50-47ec-923b-6f41874dd9eb}",  // sleep button action
    L"{5ca83367-6e45-459f-a27b-476b1d01c936}",  // lid close action
};

// The five locked settings, in the order the descriptors are applied.
const wchar_t* const kLockedSettings[] = {
    L"9d7815a6-7ee4-497e-8888-515a05f02364",  // hibernate after
    L"5ca83367-6e45-459f-a27b-476b1d01c936",  // lid close action
    L"7648efa3-dd9c-4e3e-b566-50f929386280",  // power button action
    L"96996bc0-ad50-47ec-923b-6f41874dd9eb",  // sleep button action
    L"94ac6d29-73ce-41a6-809f-6363ba21b47e",  // allow hybrid sleep
};

// Both descriptors are protected from inheritance and give SYSTEM and the creator-owner full
// access. This one also gives Administrators full access and Users read and write.
constexpr wchar_t kWriteAccessDescriptor[] = L"O:BAG:SYD:P(A;CI;KRKW;;;BU)(A;CI;KA;;;BA)(A;CI;KA;;;SY)(A;CI;KA;;;CO)";
// Here Users and Administrators can only read, so an elevated program has to be granted write
// access again before it can change the locked settings.
constexpr wchar_t kReadOnlyDescriptor[] = L"O:BAG:SYD:P(A;CI;KR;;;BU)(A;CI;KR;;;BA)(A;CI;KA;;;SY)(A;CI;KA;;;CO)";

// The backup's folders below the program-data folder.
constexpr wchar_t kBackupMakerFolder[] = L"KORVANE";
constexpr wchar_t kBackupHubFolder[] = L"KorvaneSettingsHub";

// False at the end of the list, but also on any other error, so a loop over the schemes simply
// stops there.
bool SchemeAt(ULONG index, GUID& scheme) {
    DWORD size = sizeof scheme;
    return ::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&scheme),
                            &size) == ERROR_SUCCESS;
}

// The active scheme, noted so that it can be activated again afterwards.
struct NotedScheme {
    GUID scheme{};
    bool noted = false;
    NotedScheme() {
        // PowerGetActiveScheme allocates the GUID with LocalAlloc; the wrapper frees it once the
        // copy is made.
        ovel::UniqueLocal<GUID*> active;
        if (::PowerGetActiveScheme(nullptr, active.put()) == ERROR_SUCCESS && active) {
            scheme = *active.get();
            noted = true;
        }
    }
    // Values written to the active scheme take effect only when it is activated again, so call
    // this after the last write. It does nothing if no scheme could be noted.
    void Activate() const {
        if (noted) ::PowerSetActiveScheme(nullptr, &scheme);
    }
};

// A setting that cannot be read counts as 0.
DWORD ReadAc(const GUID& scheme, const GUID& subgroup, const GUID& setting) {
    DWORD value = 0;
    if (::PowerReadACValueIndex(nullptr, &scheme, &subgroup, &setting, &value) != ERROR_SUCCESS) value = 0;
    return value;
}

void WriteAc(const GUID& scheme, const GUID& subgroup, const GUID& setting, DWORD value) {
    ::PowerWriteACValueIndex(nullptr, &scheme, &subgroup, &setting, value);
}

void WriteDc(const GUID& scheme, const GUID& subgroup, const GUID& setting, DWORD value) {
    ::PowerWriteDCValueIndex(nullptr, &scheme, &subgroup, &setting, value);
}

void WriteFastStartMode(int mode) {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kFastStartKey, kFastStartModeValue, kUserValueNumber,
                           std::to_wstring(mode), sizeof(DWORD));
}

// A missing or empty value gives mode 0, the same as fast start switched off.
int ReadFastStartMode() {
    const std::wstring text =
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kFastStartKey, kFastStartModeValue, kUserValueNumber);
    return text.empty() ? 0 : static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// powercfg from the system folder, called directly with its arguments.
void SetPowerSettingsDescriptor(const wchar_t* descriptor) {
    const std::wstring powercfg = SystemToolPath(L"powercfg.exe");
    for (const wchar_t* setting : kLockedSettings)
        RunProgramAndWait(powercfg, std::wstring(L"-SETSECURITYDESCRIPTOR ") + setting + L" " + descriptor, 0);
}

// The backup file opened for writing (emptied) or reading, after every folder
// on its way below the program-data folder and the file itself are checked.
ovel::UniqueHandle OpenBackupFile(bool write) {
    if (ovel::SystemDataFolder({kBackupMakerFolder, kBackupHubFolder}, write).empty()) return {};
    const std::wstring path = PreviousSchemeFilePath();
    // OPEN_ALWAYS keeps the contents of an existing file, so nothing is emptied before the check
    // below has passed. READ_CONTROL is needed to read the owner and access list through the
    // handle.
    ovel::UniqueHandle file =
        write ? ovel::OpenItself(path, GENERIC_WRITE | READ_CONTROL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL)
              : ovel::OpenItself(path, GENERIC_READ | READ_CONTROL, OPEN_EXISTING, 0);
    if (!file) return {};
    // The check uses the open handle, not the path, so it applies to the very object that is read
    // or written afterwards.
    if (!ovel::IsTrustedHandle(file.get())) {
        ::OutputDebugStringW((L"Fast-start backup: " + path + L" is a link or not the system's: not used\n").c_str());
        return {};
    }
    // The file pointer is still at 0, so this cuts the file to zero length and no old records
    // remain behind shorter new data.
    if (write && !::SetEndOfFile(file.get())) return {};
    return file;
}

}  // namespace

FastStartModel& EngineFastStartModel() noexcept { return g_model; }
std::atomic<int>& FastStartStatus() noexcept { return g_status; }

// Callers repeat this before they use settingGuids, so none of them relies on another having run
// first.
void FillFastStartSettingGuids(FastStartModel& model) noexcept {
    for (int i = 0; i < kFastStartSettingCount; ++i)
        ::CLSIDFromString(const_cast<LPOLESTR>(kSettingGuidTexts[i]), &model.settingGuids[i]);
}

// ---- Power-button settings backup and lock -----------------------------------

void BackupSchemeButtonSettings(FastStartModel& model) noexcept {
    try {
        model.schemeCount = 0;
        FillFastStartSettingGuids(model);
        const GUID* g = model.settingGuids;
        std::vector<PowerButtonBackupRecord> records;
        GUID scheme{};
        for (ULONG i = 0; SchemeAt(i, scheme); ++i) {
            PowerButtonBackupRecord record{};
            ::StringFromGUID2(scheme, record.schemeGuidText, 128);
            record.hibernateAfterAc = ReadAc(scheme, g[kSleepSubgroup], g[kHibernateAfter]);
            record.hybridSleepAc = ReadAc(scheme, g[kSleepSubgroup], g[kAllowHybridSleep]);
            record.powerButtonAc = ReadAc(scheme, g[kButtonSubgroup], g[kPowerButtonAction]);
            record.sleepButtonAc = ReadAc(scheme, g[kButtonSubgroup], g[kSleepButtonAction]);
            ++model.schemeCount;
            records.push_back(record);
        }
        WritePreviousSchemeFile(model, std::move(records));
    } catch (...) {
        ::OutputDebugStringW(L"Fast-start backup: the settings could not be read\n");
    }
}

std::wstring PreviousSchemeFolder() {
    const std::wstring data = ovel::ProgramDataFolder();
    return data.empty() ? data : data + L"\\" + kBackupMakerFolder + L"\\" + kBackupHubFolder;
}

// Empty when the program-data folder is unknown. The file name is spelled as it is on disk;
// another spelling would no longer find existing backups.
std::wstring PreviousSchemeFilePath() {
    const std::wstring folder = PreviousSchemeFolder();
    return folder.empty() ? folder : folder + L"\\prePowerShceme.dat";
}

bool IsTrustedBackupObject(DWORD attributes, PSECURITY_DESCRIPTOR descriptor, PSID self) noexcept {
    return ovel::IsTrustedSystemObject(attributes, 1, descriptor, self);
}

// Writes the records as raw structures with no header or count, so a change to the layout of
// PowerButtonBackupRecord makes existing backups unreadable. The smaller of schemeCount and the
// list size limits the loop, and a negative count is taken as 0.
void WritePreviousSchemeFile(FastStartModel& model, std::vector<PowerButtonBackupRecord> records) noexcept {
    try {
        ovel::UniqueHandle file = OpenBackupFile(true);
        if (!file) return;
        const std::size_t count = model.schemeCount < 0 ? 0 : static_cast<std::size_t>(model.schemeCount);
        for (std::size_t i = 0; i < count && i < records.size(); ++i) {
            DWORD written = 0;
            if (!::WriteFile(file.get(), &records[i], sizeof(PowerButtonBackupRecord), &written, nullptr)) break;
        }
    } catch (...) {
        ::OutputDebugStringW(L"Fast-start backup: not written\n");
    }
}

// The caller sets schemeCount first, as the file does not say how many records it has. With a
// count of 4 and three records on disk, the fourth read returns 0 bytes and ends the loop with
// three results.
std::vector<PowerButtonBackupRecord> ReadPreviousSchemeFile(FastStartModel& model) noexcept {
    std::vector<PowerButtonBackupRecord> records;
    try {
        ovel::UniqueHandle file = OpenBackupFile(false);
        if (!file) return records;
        for (int i = 0; i < model.schemeCount; ++i) {
            PowerButtonBackupRecord record{};
            DWORD read = 0;
            if (!::ReadFile(file.get(), &record, sizeof record, &read, nullptr) || read != sizeof record) break;
            // The text comes from disk and may lack a terminator; without this, CLSIDFromString
            // could read past the array.
            record.schemeGuidText[127] = L'\0';
            records.push_back(record);
        }
    } catch (...) {
        ::OutputDebugStringW(L"Fast-start backup: not read\n");
    }
    return records;
}

// Needed before saved values are written back, because enabling on a desktop leaves the settings
// read-only for Administrators too.
int GrantPowerSettingsWriteAccess() noexcept {
    try {
        SetPowerSettingsDescriptor(kWriteAccessDescriptor);
    } catch (...) {
        ::OutputDebugStringW(L"Fast start: the power settings' write access was not granted\n");
    }
    ::OutputDebugStringW(L"[QVD] Write Permisson to Power Option");
    return 1;
}

int MakePowerSettingsReadOnly() noexcept {
    try {
        SetPowerSettingsDescriptor(kReadOnlyDescriptor);
    } catch (...) {
        ::OutputDebugStringW(L"Fast start: the power settings were not made read-only\n");
    }
    ::OutputDebugStringW(L"[QVD] Read only function adapted");
    return 1;
}

// ---- Fast start ----------------------------------------------------------------

// The accessor is freed by OVELCMD_Release, never at unload: the detach
// notice runs under the loader lock.
void InitFastStart() noexcept {
    // Registered first, so the release is arranged before the accessor exists.
    AddReleaseStep(&ReleaseFastStart);
    InitFastStart(g_model);
}

void InitFastStart(FastStartModel& model) noexcept {
    int status = g_status.load();
    if (GetFastStartEnableStatus(&status) == 0) status = 2;
    g_status = status;
    // An accessor from an earlier call is reused, not leaked. If the allocation fails the pointer
    // stays null, and ReadFastStartState copes with that.
    if (!model.bios) model.bios = new (std::nothrow) TirnInterface;
    if (model.bios) model.bios->Load();
    WriteCompletionLine(L"FastStart");
}

// The cached status turns to 1 unless it is 2, which is kept. The chassis then picks the route,
// and disabling must pick the same one for the backup to be used.
void EnableFastStart(FastStartModel& model) noexcept {
    if (g_status.load() != 2) g_status = 1;
    if (ChassisKind() == kChassisDesktop) EnableFastStartDesktop(model);
    else EnableFastStartNonDesktop(model);
}

void EnableFastStartDesktop(FastStartModel& model) noexcept {
    const NotedScheme noted;
    // Switched on already: the backup holds the user's settings, which a
    // second backup would replace with the fast-start values.
    if (ReadFastStartMode() != 1 || !ovel::PathExists(PreviousSchemeFilePath()))
        BackupSchemeButtonSettings(model);
    // Repeated here because the backup, which also fills the GUIDs, may have been skipped.
    FillFastStartSettingGuids(model);
    const GUID* g = model.settingGuids;
    GUID scheme{};
    for (ULONG i = 0; SchemeAt(i, scheme); ++i) {
        // Hibernate after 0 means never, and button action 1 means sleep: the buttons then put the
        // machine to sleep, and the idle timer does not move it on to hibernation.
        WriteAc(scheme, g[kSleepSubgroup], g[kHibernateAfter], 0);
        WriteAc(scheme, g[kButtonSubgroup], g[kPowerButtonAction], 1);
        WriteAc(scheme, g[kButtonSubgroup], g[kSleepButtonAction], 1);
    }
    SetStartMenuPowerButtonAction(1);
    // Comes after the writes above, which the read-only descriptor would otherwise block.
    MakePowerSettingsReadOnly();
    SetFastStartEnable(1);
    // Once mode 1 is stored and the backup file exists, a second enable skips the backup.
    WriteFastStartMode(1);
    noted.Activate();
}

// Reverses the desktop route in order: unlock, restore, switch off, store the mode, activate.
// Without a usable backup the restore loop has nothing to do, and the remaining steps still run.
void DisableFastStartDesktop(FastStartModel& model) noexcept {
    GrantPowerSettingsWriteAccess();
    const NotedScheme noted;
    int count = 0;
    GUID scheme{};
    while (SchemeAt(static_cast<ULONG>(count), scheme)) ++count;
    // ReadPreviousSchemeFile reads at most this many records, so the schemes are counted again
    // instead of relying on a count left from enabling.
    model.schemeCount = count;
    const std::vector<PowerButtonBackupRecord> records = ReadPreviousSchemeFile(model);
    FillFastStartSettingGuids(model);
    const GUID* g = model.settingGuids;
    for (const PowerButtonBackupRecord& record : records) {
        GUID saved{};
        // Each record names its scheme by GUID, so the order of schemes may have changed since the
        // backup. Text that does not parse skips that record only.
        if (FAILED(::CLSIDFromString(const_cast<LPOLESTR>(record.schemeGuidText), &saved))) continue;
        WriteAc(saved, g[kSleepSubgroup], g[kHibernateAfter], record.hibernateAfterAc);
        WriteAc(saved, g[kButtonSubgroup], g[kPowerButtonAction], record.powerButtonAc);
        WriteAc(saved, g[kButtonSubgroup], g[kSleepButtonAction], record.sleepButtonAc);
    }
    SetStartMenuPowerButtonAction(0);
    SetFastStartEnable(0);
    // With mode 0 stored, the next enable takes a fresh backup of whatever the user has set by
    // then.
    WriteFastStartMode(0);
    noted.Activate();
}

// Portable machines get the sleep action on mains and on battery, for the lid as well as both
// buttons. Nothing is saved or locked on this route.
void EnableFastStartNonDesktop(FastStartModel& model) noexcept {
    FillFastStartSettingGuids(model);
    const NotedScheme noted;
    const GUID* g = model.settingGuids;
    GUID scheme{};
    for (ULONG i = 0; SchemeAt(i, scheme); ++i) {
        for (int setting : {kPowerButtonAction, kSleepButtonAction, kLidCloseAction}) {
            WriteAc(scheme, g[kButtonSubgroup], g[setting], 1);
            WriteDc(scheme, g[kButtonSubgroup], g[setting], 1);
        }
    }
    SetStartMenuPowerButtonAction(1);
    SetFastStartEnable(1);
    WriteFastStartMode(1);
    noted.Activate();
}

// Needs nothing from the model, since enabling on this route left no backup to restore.
void DisableFastStartNonDesktop(FastStartModel&) noexcept {
    const NotedScheme noted;
    SetStartMenuPowerButtonAction(0);
    SetFastStartEnable(0);
    WriteFastStartMode(0);
    noted.Activate();
}

void SetStartMenuPowerButtonAction(int mode) noexcept {
    // Mode 1 becomes 16 and mode 0 becomes 2; any other number is stored unchanged, so 4 stays 4.
    const int value = mode == 1 ? 16 : mode == 0 ? 2 : mode;
    try {
        // If the value cannot be written, the windows are not notified, as there is no change to
        // announce.
        if (!WriteUserRegistryValue(HKEY_CURRENT_USER, kExplorerAdvancedKey, L"Start_PowerButtonAction",
                                    kUserValueNumber, std::to_wstring(value), sizeof(DWORD)))
            return;
    } catch (...) {
        ::OutputDebugStringW(L"Fast start: the power button action could not be written\n");
        return;
    }
    // 100 ms for each window that is slow to answer, 1 s for all of them.
    if (!ovel::NotifyTopLevelWindows({WM_SETTINGCHANGE, 0, 0, 100, 1000}))
        ::OutputDebugStringW(L"Start_PowerButtonAction: not every window was told of the change\n");
}

// Mode 2 is a one-time request: it is stored as 1 and fast start is enabled, so later starts take
// the mode 1 branch. Mode 0 or a missing value changes nothing.
void ApplyFastStartModeAtStart() noexcept {
    try {
        const int mode = ReadFastStartMode();
        if (mode == 2) {
            WriteFastStartMode(1);
            SetFastStartEnable(1);
        } else if (mode == 1) {
            SetFastStartEnable(1);
        }
    } catch (...) {
        ::OutputDebugStringW(L"Fast start: the stored mode could not be applied\n");
    }
}

unsigned char ReadFastStartState(FastStartModel& model) noexcept {
    // Only the first byte is 0x80; the rest of the array starts at zero. The reply is taken from
    // the second byte.
    unsigned char buffer[kTirnBufferSize] = {0x80};
    unsigned char state = 0;
    if (model.bios && model.bios->IsLoaded()) {
        model.bios->Call(0x6D, buffer);
        state = buffer[1];
    }
    try {
        // Bit 0x10 reports the stored mode on top of the firmware's byte: 0x01 with mode 1 gives
        // 0x11. Without a loaded accessor the result is just 0x10 or 0.
        if (ReadFastStartMode() == 1) state |= 0x10;
    } catch (...) {
        ::OutputDebugStringW(L"Fast start: the stored mode could not be read\n");
    }
    return state;
}

// Clearing the pointer makes a second call do nothing, lets InitFastStart create a new accessor
// and keeps ReadFastStartState from using the deleted one.
void ReleaseFastStart() noexcept {
    delete g_model.bios;
    g_model.bios = nullptr;
}

}  // namespace ovelcmd
