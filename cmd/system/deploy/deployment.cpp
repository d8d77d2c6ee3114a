/*
 * Carries out the suite's installation, first-start and removal work, with one sequence of steps
 * for Windows 7 and another for Windows 8. The installation and removal commands apply an optional
 * user name before they call their task, and the task then chooses steps by chassis kind. The
 * steps share the user context, the model singletons and flags in the machine registry; FirstOOBE
 * and FirstAudit keep once-only work from running again. Removal undoes what the other tasks
 * wrote, so value names, registry views and marks such as IME_CONFIGURE must agree on both sides.
 */
#include <ovelcmd/system/deployment.h>

#include <ovelcmd/display/colour.h>
#include <ovelcmd/display/dock_sound.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/battery_manager_commands.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_control.h>
#include <ovelcmd/system/power_scheme_values.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/startup_items.h>
#include <ovelcmd/system/system_events.h>

#include <hwfeat/HwFeat.h>

#include <ovel/account.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>
#include <ovel/user_hive.h>

#include <objbase.h>
#include <powrprof.h>
#include <propsys.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <cstdio>
#include <new>

namespace ovelcmd {

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kAmbientLightSensorKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ACPI0008";
constexpr wchar_t kSensorPermissionsKey[] =
    L"SYSTEM\\CurrentControlSet\\Enum\\ACPI\\ACPI0008\\5&15d725f4&0\\Device Parameters\\SensorPermissions";
constexpr wchar_t kAdaptiveBrightnessKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AdaptiveDisplayBrightness";
constexpr wchar_t kDockWatchWindow[] = L"_DockWatch_";

constexpr GUID kDisplaySubgroup = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kAdaptiveBrightness = {0xfbd9aa66, 0x9553, 0x4097, {0xba, 0x44, 0xed, 0x6e, 0x9d, 0x65, 0xea, 0xb8}};
// System.AppUserModel.ID.
constexpr PROPERTYKEY kAppUserModelIdKey = {{0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 5};
constexpr GUID kBalancedScheme = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
constexpr GUID kDiskSubgroup = {0x0012ee47, 0x9041, 0x4b5d, {0x9b, 0x77, 0x53, 0x5f, 0xba, 0x8b, 0x14, 0x42}};
constexpr GUID kAhciLinkPower = {0x0b2d69d7, 0xa2a1, 0x449c, {0x96, 0x80, 0xf9, 0x1c, 0x70, 0x52, 0x1c, 0x60}};

// The maker's models that keep their fast-boot shortcut (model numbers as
// they appear in the BIOS model name).
constexpr const wchar_t* kFastBootShortcutModels[] = {
    L"900X3C", L"900X4C", L"900X3D", L"900X4D", L"900X3E", L"900X4E",
    L"700Z3C", L"700Z4C", L"700Z5C", L"700Z3D", L"700Z4D", L"700Z5D",
};

bool IsNotebookOrSlate() noexcept {
    const int kind = ChassisKind();
    return kind == kChassisNotebook || kind == kChassisSlate;
}

// The number arrives as text and is parsed as decimal, and an empty text gives 0. A first-start
// flag that reads back empty therefore counts as not done yet.
int ReadMachineNumber(const wchar_t* key, const wchar_t* name) noexcept {
    const std::wstring text = ReadUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber);
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// The counterpart of ReadMachineNumber: the value is handed over as decimal text, 1 as "1",
// together with the size of the DWORD it stands for.
void WriteMachineNumber(const wchar_t* key, const wchar_t* name, long value) noexcept {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, key, name, kUserValueNumber, std::to_wstring(value), sizeof(DWORD));
}

bool SetDword(HKEY key, const wchar_t* name, DWORD value) noexcept {
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

// Opens the key when it exists and creates it, with missing parents, when it does not, so the
// tasks can run repeatedly. The registry view is part of the access flags; without a WOW64 flag
// the key lands in the process's own view.
bool CreateKey(HKEY root, const wchar_t* path, REGSAM access, ovel::UniqueRegKey& key) noexcept {
    return ::RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

// Joined paths may carry a backslash from both halves. The search resumes at the position just
// shortened, not after it, so longer runs collapse too: three in a row become two, are found again
// at the same place and end as one.
std::wstring SingleBackslashes(std::wstring path) {
    for (std::size_t at = path.find(L"\\\\"); at != std::wstring::npos; at = path.find(L"\\\\", at))
        path.erase(at, 1);
    return path;
}

// Counts scheme indexes up from 0 until EnumerateScheme refuses one, so each scheme listed gets
// the values and not just the active one. The results of the writes are ignored; a scheme that
// refuses does not stop the others.
void WriteAdaptiveBrightness(DWORD ac, DWORD dc) noexcept {
    GUID scheme;
    for (unsigned long i = 0; EnumerateScheme(i, scheme); ++i) {
        ::PowerWriteACValueIndex(nullptr, &scheme, &kDisplaySubgroup, &kAdaptiveBrightness, ac);
        ::PowerWriteDCValueIndex(nullptr, &scheme, &kDisplaySubgroup, &kAdaptiveBrightness, dc);
    }
}

void LeaveEcoMode() noexcept {
    PowerPlanModel& model = ThePowerPlanModel();
    if (OsVersionCode() >= 9) SetEcoModeForWin8(model, kPlanEcoModeRestore);
    else SetPowerPlan(model, kPlanEcoModeRestore);
}

// Applies the audit settings only in audit mode, outside the first start, and while FirstAudit is
// not 1. The mark is written after the settings, so a run cut short in between applies them again
// next time.
void ApplyAuditPowerSettingsOnce(bool firstStart) noexcept {
    if (firstStart || !CachedAuditMode() || ReadFirstAudit() == 1) return;
    ApplyDeploymentPowerSettings(1);
    MarkFirstAuditDone();
}

// ---- Dock sound --------------------------------------------------------------------

constexpr int kDockConnectionUnknown = 2;

// A failed read is reported as unknown, which makes the tasks skip the dock sound setup instead of
// acting on a guess.
int ReadDockConnectionForPatch() noexcept {
    try {
        return display::ReadDockConnectionForPatch();
    } catch (...) {
        ovel::Trace(L"ReadDockConnectionForPatch: failed (exception)\n");
        return kDockConnectionUnknown;
    }
}

// The tasks that call this are noexcept, so an exception passing through them would end the
// process. Here it is traced and the remaining steps still run; the dock chime wrapper below works
// the same way.
void SetupDockSound(int value) noexcept {
    try {
        display::SetupDockSound(value);
    } catch (...) {
        ovel::Trace(L"[Deployment] The dock sound could not be set up");
    }
}

void ExcludeDockChimeFromCompatAssistant() noexcept {
    try {
        display::ExcludeDockChimeFromCompatAssistant();
    } catch (...) {
        ovel::Trace(L"[Deployment] The dock chime could not be excluded from the compatibility assistant");
    }
}

}  // namespace

// Each entry becomes both the name and the data of a registry value in WriteStartupExemptions. A
// repeated entry such as LCDStretchMode therefore just writes the same value twice.
const std::vector<std::wstring>& StartupExemptionEntries() {
    static const std::vector<std::wstring> entries = {
        L"SynTPEnh", L"OvelStart", L"Bluetooth.lnk", L"SRS Premium Sound.lnk", L"RtHDVCpl", L"RAVCpl64", L"RtHDcpl",
        L"ETDCtrl", L"ECOMode", L"SRS Premium Sound", L"LCDStretchMode", L"SRS TheaterSound 3D.lnk", L"LCDStretchMode",
        L"BTMTrayAgent", L"AtherosBtStack", L"Shiftora", L"N-TIP.lnk", L"FFSRConfigurer", L"OvelDisplayMgr",
        L"Intel\u00AE Rapid Start Technology Manager", L"WLANStartup",
    };
    return entries;
}

const std::vector<BYTE>& ImeScancodeMap() {
    static const std::vector<BYTE> map = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                          0x00, 0x00, 0x3E, 0xE0, 0x38, 0xE0, 0x00, 0x00, 0x00, 0x00};
    return map;
}

// ---- First start and the user ------------------------------------------------------

int IsFirstOobe() noexcept {
    // The flag is tested first, so the audit state is asked for only while the first start is
    // still pending. Audit mode answers 0 without setting the flag, which leaves the real first
    // start to run later.
    if (ReadMachineNumber(kFirstStartKey, L"FirstOOBE") != 0) return 0;
    return CachedAuditMode() ? 0 : 1;
}

void MarkFirstOobeDone() noexcept { WriteMachineNumber(kFirstStartKey, L"FirstOOBE", 1); }
int ReadFirstAudit() noexcept { return ReadMachineNumber(kFirstStartKey, L"FirstAudit"); }
void MarkFirstAuditDone() noexcept { WriteMachineNumber(kFirstStartKey, L"FirstAudit", 1); }

// A refused name keeps the current user and the task still runs: it installs
// or removes the suite for the machine and takes the served session's user
// itself.
void ApplyTaskUserName(const std::wstring& name) noexcept {
    static_cast<void>(AdoptNamedUser(name, L"[Deployment] task user (the current user is kept)"));
}

// Replaces the user set from the task's parameter with the one at the served session. Each early
// return leaves the user context untouched, so the parameter's user stays in force when the
// session has no user or its name does not resolve.
void SetUserFromServedSession() noexcept {
    std::wstring name;
    try {
        name = ovel::SessionUserName(Served().id);
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"[Deployment] The served session's user was not read (out of memory): kept the current user");
        return;
    }
    if (name.empty()) {
        ovel::Trace(L"[Deployment] No user at the served session: kept the current user");
        return;
    }
    // Under the name that resolves to the session's user: a bare name finds a
    // local account of the same name before the user's domain account.
    const std::wstring account = ServedSessionAccountName(name);
    if (account.empty()) {
        ovel::Trace(L"[Deployment] The served session's user does not resolve to its account: kept the current user");
        return;
    }
    TheUserContext().SetUser(account);
}

// ---- Power and device settings -------------------------------------------------------

int ApplyOobeAdaptiveBrightness() noexcept {
    // Mains power gets 0 and battery power 1. RestoreAdaptiveBrightness, used on removal, writes 1
    // for both.
    WriteAdaptiveBrightness(0, 1);
    return 1;
}

int RestoreAdaptiveBrightness() noexcept {
    WriteAdaptiveBrightness(1, 1);
    return 1;
}

// The sensor's ACPI key serves as the presence test: without it nothing is written and the sensor
// is not switched on. The inner block closes the test handle before the writes begin.
void ConfigureAmbientLightSensor() noexcept {
    {
        ovel::UniqueRegKey sensor;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kAmbientLightSensorKey, 0, KEY_READ, sensor.put()) != ERROR_SUCCESS)
            return;
    }
    ovel::UniqueRegKey permissions;
    // S-1-1-0 is the well-known SID of Everyone, used here as the value name.
    if (CreateKey(HKEY_LOCAL_MACHINE, kSensorPermissionsKey, KEY_SET_VALUE, permissions))
        SetDword(permissions.get(), L"S-1-1-0", 1);
    // Both values go to the 64-bit view explicitly, because a 32-bit process would otherwise be
    // redirected to its own copy of the SOFTWARE branch.
    for (const auto& [name, value] : {std::pair{L"DisplayResponseInterval", 100}, std::pair{L"IlluminanceChangeSensitivity", 50}}) {
        ovel::UniqueRegKey adaptive;
        if (CreateKey(HKEY_LOCAL_MACHINE, kAdaptiveBrightnessKey, KEY_SET_VALUE | KEY_WOW64_64KEY, adaptive))
            SetDword(adaptive.get(), name, static_cast<DWORD>(value));
    }
    // Runs even when one of the registry writes above failed; only a missing sensor prevents it.
    SetAmbientLightSensorEnable(1);
}

// With 5 levels the default is 3; for any other count it is the count itself, so 4 gives 4.
int DefaultKeyboardBacklightLevel(int levelCount) noexcept { return levelCount == 5 ? 3 : levelCount; }

// Stores the level and then applies it. The last call stands outside the registry block, so the
// level is still set when the key cannot be opened.
void SetDefaultKeyboardBacklight() noexcept {
    const int level = DefaultKeyboardBacklightLevel(KeyboardBacklightLevelCount().load());
    ovel::UniqueRegKey key;
    if (CreateKey(HKEY_LOCAL_MACHINE, kKeyboardBacklightKey, KEY_SET_VALUE, key)) {
        SetDword(key.get(), L"KBD_backlit_Level", static_cast<DWORD>(level));
        SetDword(key.get(), L"KBD_backlit_idle", 2);
        SetDword(key.get(), L"KBD_backlit_PreviousIdle", 2);
        SetDword(key.get(), L"KBD_backlit_Auto", 1);
    }
    SetKeyboardBacklightLevel(level);
}

// IME_CONFIGURE records whether this machine was given the scancode map. DeleteSuiteRegistryKeys
// reads it to decide whether the map should be removed, so the flag must be written on both
// branches.
void ConfigureImeKeys() noexcept {
    if (IsImeConfigureModel()) {
        WriteOvelSettingsDword(L"IME_CONFIGURE", 1);
        WriteImeScancodeMap();
    } else {
        WriteOvelSettingsDword(L"IME_CONFIGURE", 0);
    }
}

void WriteImeScancodeMap() noexcept {
    ovel::UniqueRegKey key;
    // Opened, not created: the keyboard layout key belongs to Windows, and when it cannot be
    // opened the map is skipped with a trace.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyboardLayoutKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) {
        ovel::Trace(L"ERROR : Cannot access to Registry");
        return;
    }
    // Windows reads this value at startup, so the new mapping works only after a restart.
    const std::vector<BYTE>& map = ImeScancodeMap();
    ::RegSetValueExW(key.get(), L"Scancode Map", 0, REG_BINARY, map.data(), static_cast<DWORD>(map.size()));
}

int SetBalancedAhciLinkPower() noexcept {
    ::PowerWriteACValueIndex(nullptr, &kBalancedScheme, &kDiskSubgroup, &kAhciLinkPower, 2);
    ::PowerWriteDCValueIndex(nullptr, &kBalancedScheme, &kDiskSubgroup, &kAhciLinkPower, 2);
    // The result does not depend on the two writes above. They touch the Balanced scheme alone,
    // with the same index for mains and battery.
    return 1;
}

// A folder that already ends in a backslash is fine: "C:\Suite\" first gives
// "C:\Suite\\help\HelpVersion.ini", and the doubled backslash is then reduced to one.
std::wstring HelpVersionPath(const std::wstring& folder) {
    return SingleBackslashes(folder + L"\\help\\HelpVersion.ini");
}

// From the suite's own folder: the engine's current folder is its host's.
int StoreHelpVersion() noexcept {
    try {
        const std::wstring path = HelpVersionPath(SuiteProgramPath(L""));
        // The check separates a missing file, which is traced and returns 0, from a file without
        // the entry, which reads as an empty version.
        if (!FileExists(path)) {
            wchar_t line[1200] = {};
            std::swprintf(line, 1200, L"Not Find ini [%ls]\r\n", path.c_str());
            ovel::Trace(line);
            return 0;
        }
        wchar_t version[1024] = {};
        ::GetPrivateProfileStringW(L"HELP", L"VERSION", L"", version, 1023, path.c_str());
        // An empty version is stored like any other, so 1 means that the value was written and not
        // that a version was found.
        return WriteOvelSettingsString(L"HelpVersion", version);
    } catch (...) {
        ovel::Trace(L"StoreHelpVersion: failed (exception)\n");
        return 0;
    }
}

int WriteOvelSettingsString(const std::wstring& name, const std::wstring& text) noexcept {
    ovel::UniqueRegKey key;
    // An existing key is opened with the right to set values only; creation, which asks for wider
    // access, is tried only when that fails.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS &&
        !CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_READ | KEY_WRITE, key))
        return 0;
    // The byte count includes the terminating null, as REG_SZ data should: a text of 3 characters
    // is written as (3 + 1) * 2 = 8 bytes.
    return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS
               ? 1
               : 0;
}

void WriteEcoModeDefaults() noexcept {
    WriteMachineNumber(kEcoModeKey, L"ECOBTStatus", 1);
    WriteMachineNumber(kEcoModeKey, L"ECOWifiStatus", 1);
    WriteMachineNumber(kEcoModeKey, L"ecomode", 0);
}

// ---- Files and shortcuts -----------------------------------------------------------------

int CopyHiberOffCredProviderDlls() noexcept {
    try {
        wchar_t system[MAX_PATH + 1] = {};
        const DWORD n = ::ExpandEnvironmentStringsW(L"%windir%\\System32\\", system, MAX_PATH);
        // 0 means the expansion failed, and a count above the buffer size is the length that would
        // have been needed. In both cases there is no usable folder.
        if (n == 0 || n > MAX_PATH) return 0;
        // What lies in System32 is loaded by processes of the local system
        // account: the copies come from the suite's own folder only.
        const std::wstring from32 = SingleBackslashes(SuiteProgramPath(kCredentialProvider32));
        const std::wstring from64 = SingleBackslashes(SuiteProgramPath(kCredentialProvider64));
        const std::wstring to32 = SingleBackslashes(std::wstring(system) + kCredentialProvider32);
        const std::wstring to64 = SingleBackslashes(std::wstring(system) + kCredentialProvider64);
        // On 64-bit Windows a 32-bit process is redirected from System32 to SysWOW64, so
        // redirection is turned off for this thread. The paths are built beforehand, so nothing
        // that can throw stands between turning it off and turning it back on.
        PVOID redirection = nullptr;
        const bool redirectionOff = ::Wow64DisableWow64FsRedirection(&redirection) != FALSE;
        // TRUE makes the copy fail when the target exists, so a DLL already in System32 is kept
        // and the function then returns 0. The second copy is tried whatever became of the first.
        const bool copied32 = ::CopyFileW(from32.c_str(), to32.c_str(), TRUE) != FALSE;
        const bool copied64 = ::CopyFileW(from64.c_str(), to64.c_str(), TRUE) != FALSE;
        // Reverted only if it was really turned off; otherwise the saved value was not filled in,
        // as on 32-bit Windows.
        if (redirectionOff) ::Wow64RevertWow64FsRedirection(redirection);
        return copied32 && copied64 ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"CopyHiberOffCredProviderDlls: failed (exception)\n");
        return 0;
    }
}

// Matches a model number anywhere in the name, with case respected, so a longer BIOS name that
// contains "900X3C" is recognised.
bool KeepsFastBootShortcut(const std::wstring& modelName) noexcept {
    for (const wchar_t* model : kFastBootShortcutModels)
        if (modelName.find(model) != std::wstring::npos) return true;
    return false;
}

// Only a recognised model returns early. If reading the model name throws, control passes the
// handler and the shortcut is deleted as for an unlisted model.
void RemoveFastBootShortcut() noexcept {
    try {
        if (KeepsFastBootShortcut(GetPcModelName())) {
            ovel::Trace(L"Quessa / Quessa R / Tivor2 / Tivor2 CRV found");
            return;
        }
    } catch (...) {
        ovel::Trace(L"RemoveFastBootShortcut: failed (exception)\n");
    }
    ::DeleteFileW(kFastBootShortcut);
}

// The list goes into a subkey of the start-up store, in the store's own view. Removal deletes the
// store key with everything below it, so these values need no cleanup of their own.
void WriteStartupExemptions() noexcept {
    ovel::UniqueRegKey key;
    const std::wstring path = std::wstring(kStartupStoreKey) + L"\\Exempt";
    if (!CreateKey(HKEY_LOCAL_MACHINE, path.c_str(), KEY_SET_VALUE | kStartupStoreView, key)) return;
    for (const std::wstring& entry : StartupExemptionEntries())
        ::RegSetValueExW(key.get(), entry.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.c_str()),
                         static_cast<DWORD>((entry.size() + 1) * sizeof(wchar_t)));
}

// The quotes are part of the value, since the path contains spaces. Version code 9 on 64-bit
// Windows gives "C:\Program Files (x86)\Korvane\Settings\kSettings.exe"; codes below 9 use the
// "Ovel Settings" folder instead.
std::wstring CurrentPathProgram(int osVersionCode, bool is64BitWindows) {
    const std::wstring programs = is64BitWindows ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
    const std::wstring folder = osVersionCode >= 9 ? L"\\Korvane\\Settings" : L"\\Korvane\\Ovel Settings";
    return L"\"" + programs + folder + L"\\kSettings.exe\"";
}

// UnregisterCurrentPath deletes the same two value names in the same 64-bit view. A change to a
// name or to the view has to be made in both functions, or the values stay behind after removal.
void RegisterCurrentPath() noexcept {
    try {
        const std::wstring program = CurrentPathProgram(OsVersionCode(), Is64BitWindows());
        const std::wstring parameter = L"\"/s\"";
        ovel::UniqueRegKey key;
        if (!CreateKey(HKEY_LOCAL_MACHINE, kCurrentPathKey, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key)) return;
        // The pairs hold pointers to the two strings above, which avoids copying them and needs
        // them to outlive the loop.
        for (const auto& [name, text] : {std::pair{L"60000", &program}, std::pair{L"60000_Parameter", &parameter}})
            ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                             static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    } catch (...) {
        ovel::Trace(L"RegisterCurrentPath: failed (exception)\n");
    }
}

void UnregisterCurrentPath() noexcept {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentPathKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.put()) !=
        ERROR_SUCCESS)
        return;
    ::RegDeleteValueW(key.get(), L"60000");
    ::RegDeleteValueW(key.get(), L"60000_Parameter");
}

void TagSettingsShortcut() noexcept {
    try {
        wchar_t data[MAX_PATH + 1] = {};
        const DWORD n = ::GetEnvironmentVariableW(L"PROGRAMDATA", data, MAX_PATH);
        // 0 means that the variable is missing or empty, and a result above the limit means that
        // its value did not fit. The shortcut is left alone in both cases.
        if (n == 0 || n > MAX_PATH) return;
        const std::wstring path = std::wstring(data) + kSettingsShortcutTail;
        if (FileExists(path)) SetShortcutAppUserModelId(path);
    } catch (...) {
        ovel::Trace(L"TagSettingsShortcut: failed (exception)\n");
    }
}

// Loads the shortcut, sets the property on the link object and saves it back to the same file. COM
// must already be initialised on the calling thread, or creating the link fails. The first failing
// step decides the HRESULT returned, and each interface obtained is released on the way out.
HRESULT SetShortcutAppUserModelId(const std::wstring& shortcutPath) noexcept {
    IShellLinkW* link = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkW),
                                    reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return hr;
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(__uuidof(IPersistFile), reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
        hr = file->Load(shortcutPath.c_str(), STGM_READWRITE);
        IPropertyStore* store = nullptr;
        if (SUCCEEDED(hr)) hr = link->QueryInterface(__uuidof(IPropertyStore), reinterpret_cast<void**>(&store));
        if (SUCCEEDED(hr)) {
            PROPVARIANT value;
            ::PropVariantInit(&value);
            // The variant only borrows the constant string. It must not be passed to
            // PropVariantClear, which would try to free that memory.
            value.vt = VT_LPWSTR;
            value.pwszVal = const_cast<wchar_t*>(kVolumeBannerAppId);
            hr = store->SetValue(kAppUserModelIdKey, value);
            // The order counts: Commit puts the property into the link object, and only Save then
            // writes the object to disk.
            if (SUCCEEDED(hr)) hr = store->Commit();
            if (SUCCEEDED(hr)) hr = file->Save(shortcutPath.c_str(), TRUE);
            store->Release();
        }
        file->Release();
    }
    link->Release();
    return hr;
}

// In the 32-bit view, where the dock sound, its tools and the dock monitor
// keep these values.
void WriteSlateDockDefaults() noexcept {
    if (ChassisKind() != kChassisSlate) return;
    ovel::UniqueRegKey key;
    // The 32-bit view is named explicitly, so this is a different key from the 64-bit OvelSettings
    // key on 64-bit Windows. DeleteSuiteRegistryKeys clears both views for that reason.
    if (!CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_SET_VALUE | KEY_WOW64_32KEY, key)) return;
    SetDword(key.get(), L"DockConnectionForPatch", 0xFFFFFFFFu);
    SetDword(key.get(), L"DockConnectionSound_Reserv", 0);
    SetDword(key.get(), L"DockSound_on", 1);
}

namespace {

// Deletes a key with everything below it in one registry view.
void DeleteKeyTree(HKEY root, const std::wstring& path, REGSAM view) {
    // Splits at the last backslash, so the path must contain one: "Software\Korvane\pdlcore" gives
    // the parent "Software\Korvane" and the leaf "pdlcore".
    const std::size_t slash = path.find_last_of(L'\\');
    ovel::UniqueRegKey parent;
    if (::RegOpenKeyExW(root, path.substr(0, slash).c_str(), 0, KEY_ALL_ACCESS | view, parent.put()) != ERROR_SUCCESS)
        return;
    const std::wstring leaf = path.substr(slash + 1);
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(parent.get(), leaf.c_str(), 0, KEY_ALL_ACCESS | view, key.put()) != ERROR_SUCCESS) return;
    ::RegDeleteTreeW(key.get(), nullptr);
    // RegDeleteTreeW with a null subkey empties the key but leaves the key itself. Its handle is
    // closed first, and the empty key is then deleted through its parent, in the same view.
    key.reset();
    ::RegDeleteKeyExW(parent.get(), leaf.c_str(), view, 0);
}

}  // namespace

void DeleteSuiteRegistryKeys() noexcept {
    try {
        // Asked before the rows below delete the suite's settings. The map is removed only where
        // the flag is set, so a mapping on other machines stays. Registry value names ignore case,
        // so this spelling matches the one WriteImeScancodeMap uses.
        if (ReadOvelSettingsDword(L"IME_CONFIGURE") != 0) {
            ovel::UniqueRegKey layout;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyboardLayoutKey, 0, KEY_SET_VALUE, layout.put()) == ERROR_SUCCESS)
                ::RegDeleteValueW(layout.get(), L"ScanCode Map");
        }
        // An empty SID would name HKEY_USERS itself: the user rows are skipped.
        const std::wstring sid = TheUserContext().GetUserSid();
        struct Row {
            bool userHive;
            const wchar_t* path;
        };
        const Row rows[] = {
            {true, L"Software\\Korvane\\SettingsHub"},
            {true, L"Software\\Korvane\\pdlcore"},
            {false, L"Software\\Korvane\\OvelBatteryManager"},
            {false, kStartupStoreKey},
            {true, L"Software\\Korvane\\OvelSpeedUpManager"},
            {true, L"Software\\Korvane\\MovieColorEnhancer"},
            {false, L"Software\\Korvane\\OvelSettings"},
            {false, L"Software\\Korvane\\SettingsHub"},
            {false, L"Software\\Korvane\\pdlcore"},
            {false, L"Software\\Korvane\\OvelSpeedUpManager"},
        };
        // Machine keys go in both registry views: the 32-bit tools keep
        // their settings in the 32-bit one. The user's keys have one view.
        for (const Row& row : rows) {
            if (!row.userHive) {
                for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
                    DeleteKeyTree(HKEY_LOCAL_MACHINE, row.path, view);
            } else if (!sid.empty()) {
                // Each key deleted as itself: a link among them goes, what it names stays.
                (void)ovel::DeleteUserHiveKey(sid, row.path, true);
            }
        }
        ovel::UniqueRegKey korvane;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                            korvane.put()) == ERROR_SUCCESS)
            ::RegDeleteKeyExW(korvane.get(), L"OvelSettings", KEY_WOW64_64KEY, 0);
    } catch (...) {
        ovel::Trace(L"[Deployment] The suite's keys could not all be deleted");
    }
}

// ---- Tasks -------------------------------------------------------------------------------

void RunOobeTaskWindows7() noexcept {
    // Returns at once when the first start is already done or the machine is in audit mode, which
    // lets the command be called at each program start.
    if (IsFirstOobe() == 0) return;
    switch (ChassisKind()) {
        case kChassisNotebook:
        case kChassisSlate:
            ConfigureAmbientLightSensor();
            SetDefaultKeyboardBacklight();
            // A status of 2 is left as it is; any other becomes 1 before fast start is enabled.
            if (FastStartStatus().load() != 2) FastStartStatus() = 1;
            EnableFastStartNonDesktop(EngineFastStartModel());
            ApplyOobeAdaptiveBrightness();
            SetDelayedDeviceExecutionEnable(1);
            ConfigureImeKeys();
            SetBalancedAhciLinkPower();
            StoreHelpVersion();
            display::ClearColorEngineOn();
            SetLanDeviceWake(TheBatteryManagerModel(), 1);
            WriteEcoModeDefaults();
            display::ApplyDisplayColorMode(0);
            RelocalizeBatteryManagerSchemeNames(TheBatteryManagerModel());
            break;
        case kChassisAllInOne:
            SetDelayedDeviceExecutionEnable(1);
            ConfigureImeKeys();
            EnableFastStart(EngineFastStartModel());
            display::ApplyDisplayColorMode(0);
            break;
        case kChassisDesktop:
            SetDelayedDeviceExecutionEnable(1);
            ConfigureImeKeys();
            display::ApplyDisplayColorMode(0);
            break;
        default: break;
    }
    // Set last and for each chassis kind, including those without steps. A run cut short before
    // this line starts over at the next call.
    MarkFirstOobeDone();
}

void RunOobeTaskWindows8() noexcept {
    static_cast<void>(CachedAuditMode());  // the audit state is kept from this first ask
    // IsFirstOobe can return on the flag alone without asking for the audit state, so it could not
    // stand in for the call above.
    const int first = IsFirstOobe();
    if (first != 1) {
        // Reached after the first start is done or in audit mode. In the first case the helper
        // finds no audit mode and does nothing.
        ApplyAuditPowerSettingsOnce(false);
        return;
    }
    const int kind = ChassisKind();
    if (kind == kChassisNotebook || kind == kChassisSlate) {
        SetDefaultKeyboardBacklight();
        ConfigureImeKeys();
        StoreHelpVersion();
        display::ClearColorEngineOn();
        SetLanDeviceWake(TheBatteryManagerModel(), 1);
        WriteEcoModeDefaults();
        display::ApplyDisplayColorMode(0);
        // Slates only, and only with a known connection. This task passes 1, while the
        // installation task passes 0.
        if (kind == kChassisSlate && ReadDockConnectionForPatch() != kDockConnectionUnknown) SetupDockSound(1);
    } else if (kind == kChassisAllInOne || kind == kChassisDesktop) {
        ConfigureImeKeys();
        display::ApplyDisplayColorMode(0);
    }
    ::PowerRestoreDefaultPowerSchemes();
    // Follows the reset of the default schemes, so that the names are set on the list as the reset
    // leaves it. Both steps run for each chassis kind.
    RelocalizeBatteryManagerSchemeNames(TheBatteryManagerModel());
    MarkFirstOobeDone();
}

void RunInstallationTaskWindows7() noexcept {
    // Comes first so that the steps after it work with the session's user where one resolves.
    SetUserFromServedSession();
    if (IsNotebookOrSlate()) {
        // Limited to notebooks and slates here, while the Windows 8 task installs the battery
        // manager on each chassis kind. The result is not checked, so the later steps run even
        // when it returns 0.
        InstallBatteryManager();
        CopyHiberOffCredProviderDlls();
    }
    RemoveFastBootShortcut();
    WriteStartupExemptions();
    RegisterCurrentPath();
}

void RunInstallationTaskWindows8() noexcept {
    SetUserFromServedSession();
    InstallBatteryManager();
    RegisterCurrentPath();
    TagSettingsShortcut();
    WriteSlateDockDefaults();
    if (ChassisKind() == kChassisSlate) {
        ExcludeDockChimeFromCompatAssistant();
        if (ReadDockConnectionForPatch() != kDockConnectionUnknown) SetupDockSound(0);
    }
    static_cast<void>(CachedAuditMode());  // the audit state is kept from this first ask
    // In audit mode IsFirstOobe gives 0, so the settings are applied once. Outside it, with
    // FirstOOBE still 0, it gives 1 and the helper returns without doing anything.
    ApplyAuditPowerSettingsOnce(IsFirstOobe() != 0);
}

void RunUninstallTaskWindows7() noexcept {
    RestoreAllStartupItems(EngineStartupList());
    SetUserFromServedSession();
    // The status is cleared before the matching disable call, except that 2 is kept, just as in
    // the first-start task.
    if (FastStartStatus().load() != 2) FastStartStatus() = 0;
    if (ChassisKind() == kChassisDesktop) DisableFastStartDesktop(EngineFastStartModel());
    else DisableFastStartNonDesktop(EngineFastStartModel());
    // Eco mode is left while the battery manager's schemes are still installed; they are removed
    // only afterwards.
    LeaveEcoMode();
    if (IsNotebookOrSlate()) {
        UninstallBatteryManager(TheBatteryManagerModel());
        RestoreAdaptiveBrightness();
    }
    // Has to come after RestoreAllStartupItems, because the start-up store is among the keys
    // deleted here. The user rows use the SID of the user chosen above.
    DeleteSuiteRegistryKeys();
    RestoreStandardBootAnimation();
    UnregisterCurrentPath();
}

void RunUninstallTaskWindows8() noexcept {
    // The parked start-up entries go back before their store is deleted.
    RestoreAllStartupItems(EngineStartupList());
    if (IsNotebookOrSlate()) SwitchTouchpadOn();
    // Also decides whose hive DeleteSuiteRegistryKeys cleans later, since that function takes the
    // SID from the user context.
    SetUserFromServedSession();
    LeaveEcoMode();
    SetMaxPerformanceStatus(0);
    ovel::Trace(L"[Settings] Set MaxPerformanceStatus Disable");
    // Finds the window by its title alone. The message is posted and not sent, so the task goes on
    // without waiting, and the window may still be open during the next steps.
    if (HWND dockWatch = ::FindWindowW(nullptr, kDockWatchWindow)) ::PostMessageW(dockWatch, WM_CLOSE, 0, 0);
    UninstallBatteryManager(TheBatteryManagerModel());
    DeleteSuiteRegistryKeys();
    UnregisterCurrentPath();
}

}  // namespace ovelcmd

// ---- Commands --------------------------------------------------------------------------------

namespace {

// Parameter 0 of an installation or removal task; a task pushed without it
// leaves the user alone.
void ApplyUserParameter(Command& command) {
    // GetParam reports a missing parameter by throwing CommandDescException, which is a normal
    // case here and is not traced. Other exceptions are traced, and the user is left alone then
    // too.
    std::string name;
    try {
        command.GetParam(0, name);
    } catch (const CommandDescException&) {
        return;  // no user parameter
    } catch (...) {
        ovel::Trace(L"ApplyUserParameter: failed (exception)\n");
        return;
    }
    ovelcmd::ApplyTaskUserName(ovel::WidenAnsi(name));
}

}  // namespace

CmdDeployment::CmdOOBEtask::CmdOOBEtask() {
    SetDesc(L"Execute commands for first OOBE. This command check first OOBE status internally, so just call this "
            L"command when program starts.");
}
// No result is declared or set, so a caller cannot tell from this command whether the steps ran.
void CmdDeployment::CmdOOBEtask::Run() { ovelcmd::RunOobeTaskWindows7(); }

CmdDeployment::CmdOOBEtaskForWin8::CmdOOBEtaskForWin8() {
    SetDesc(L"Execute commands for first OOBE (win8). This command check first OOBE status internally, so just call "
            L"this command when program starts.");
}
void CmdDeployment::CmdOOBEtaskForWin8::Run() { ovelcmd::RunOobeTaskWindows8(); }

CmdDeployment::CmdInstallationTask::CmdInstallationTask() {
    SetDesc(L"Execute the command list for program installation");
    // Declared first, which makes it parameter 0, the index that ApplyUserParameter reads.
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDeployment::CmdInstallationTask::Run() {
    // Must precede the task: the task then tries the served session's user, and this name remains
    // only as the fallback.
    ApplyUserParameter(*this);
    ovelcmd::RunInstallationTaskWindows7();
}

CmdDeployment::CmdInstallationTaskForWin8::CmdInstallationTaskForWin8() {
    SetDesc(L"Execute the command list for program installation(win8)");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDeployment::CmdInstallationTaskForWin8::Run() {
    ApplyUserParameter(*this);
    ovelcmd::RunInstallationTaskWindows8();
}

CmdDeployment::CmdUninstallTask::CmdUninstallTask() {
    SetDesc(L"Execute the command for program UnInstall");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDeployment::CmdUninstallTask::Run() {
    // The start-up items are restored before the task turns to the session's user, so the name
    // applied here is the current user during that step.
    ApplyUserParameter(*this);
    ovelcmd::RunUninstallTaskWindows7();
}

CmdDeployment::CmdUninstallTaskForWin8::CmdUninstallTaskForWin8() {
    SetDesc(L"Execute the command for program UnInstall(win8)");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdDeployment::CmdUninstallTaskForWin8::Run() {
    ApplyUserParameter(*this);
    ovelcmd::RunUninstallTaskWindows8();
}

CmdDeployment::CmdCopyHiberOffCredProviderDll::CmdCopyHiberOffCredProviderDll() {
    SetDesc(L"Execute the command for program UnInstall");
}
// The 1 or 0 from the copy is dropped, in keeping with a constructor that declares no result.
void CmdDeployment::CmdCopyHiberOffCredProviderDll::Run() { ovelcmd::CopyHiberOffCredProviderDlls(); }
