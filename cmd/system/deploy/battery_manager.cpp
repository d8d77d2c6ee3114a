/*
 * Installs, names, looks up and removes the battery manager's power schemes and writes power
 * settings into existing schemes. A BatteryManagerModel carries the host folder and the scheme ids
 * between the steps; the ids also live in the registry key, from where removal and renaming find
 * them again. SetModuleDirectoryCurrent has to fill the host folder before the schemes are
 * imported or the setup probe is run. Windows version code 9 uses one scheme chosen by chassis,
 * while code 8 uses a main and an eco scheme. The int results are 1 for success and 0 for failure,
 * with a trace line for most failures.
 */
#include <ovelcmd/system/battery_manager.h>

#include <ovelcmd/display/vardex_display.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>

#include <hwfeat/HwFeat.h>

#include <ovel/busy_mark.h>
#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <powrprof.h>
#include <shellapi.h>

#include <cstddef>
#include <cwctype>
#include <string>

namespace ovelcmd {

namespace {

// The one shared model, handed out by TheBatteryManagerModel. The functions below take the model
// as a parameter instead of using this object directly.
BatteryManagerModel g_model;
std::atomic<int> g_battery_life_extender_status{0};

constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

// Power settings the battery manager writes, as subgroup and setting texts.
struct PowerSetting {
    const wchar_t* subgroup;
    const wchar_t* setting;
};
constexpr PowerSetting kMaxProcessorState = {L"{54533251-82be-4824-96c1-47b60b740d00}",
                                             L"{bc5038f7-23e0-4960-96da-33abaf5935ec}"};
constexpr PowerSetting kDimmedBrightness = {L"{7516b95f-f776-4464-8c53-06167f40cc99}",
                                            L"{f1fbfde2-a960-4165-9f88-50667911ce96}"};
constexpr PowerSetting kPasswordOnWake = {L"{fea3413e-7e05-4911-9a71-700331f1c294}",
                                          L"{0e796bdb-100d-47d6-a2d5-f7d2daa51f51}"};
constexpr PowerSetting kLidCloseAction = {L"{4f971e89-eebd-4455-a8de-9e59040e7347}",
                                          L"{5ca83367-6e45-459f-a27b-476b1d01c936}"};
constexpr PowerSetting kHibernateAfter = {L"{238c9fa8-0aad-41ed-83f4-97be242c8f20}",
                                          L"{9d7815a6-7ee4-497e-8888-515a05f02364}"};

// LookUpKorvaneModeScheme returns this text when no scheme could be enumerated, which differs from
// the empty text for no match.
constexpr wchar_t kNullGuid[] = L"{00000000-0000-0000-0000-000000000000}";

// One REG_SZ value of the battery manager key, read into 128 characters;
// false when the key or the value cannot be read.
bool ReadSchemeIdValue(const wchar_t* name, std::wstring& text) {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey);
    if (!key) return false;
    auto value = ovel::GetRegistryText(key.get(), nullptr, name, 128);
    if (!value) return false;
    text = std::move(*value);
    return true;
}

// Writes the plugged-in value when ac is true and the battery value otherwise, and returns the
// Windows error code. A new value in the active scheme takes effect when that scheme is activated
// again.
DWORD WriteValueIndex(bool ac, const GUID& scheme, const PowerSetting& s, DWORD value) {
    const GUID subgroup = StringToGuid(s.subgroup);
    const GUID setting = StringToGuid(s.setting);
    return ac ? ::PowerWriteACValueIndex(nullptr, &scheme, &subgroup, &setting, value)
              : ::PowerWriteDCValueIndex(nullptr, &scheme, &subgroup, &setting, value);
}

bool ActiveScheme(GUID& scheme) {
    ovel::UniqueLocal<GUID*> active;
    if (::PowerGetActiveScheme(nullptr, active.put()) != ERROR_SUCCESS || !active) return false;
    // Copied out before the guard frees the memory that Windows allocated for the id.
    scheme = *active.get();
    return true;
}

bool SchemeAt(ULONG index, GUID& scheme) {
    // PowerEnumerate uses the size for input and output, so it is set afresh for each call. A
    // false result can mean the end of the list or an error.
    DWORD size = sizeof(scheme);
    return ::PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index, reinterpret_cast<UCHAR*>(&scheme),
                            &size) == ERROR_SUCCESS;
}

// The walk of SetPowerSchemeGuidValues and DisableHibernateTimeoutAllSchemes:
// `write` in every scheme, each followed by an activation without a scheme,
// and the noted scheme active again at the end.
template <typename Write>
void ForEverySchemeKeepingActive(Write write) {
    // Noted before the loop, because activations take place inside it. If the active scheme cannot
    // be read, the loop still runs but nothing is activated at the end.
    GUID noted{};
    const bool haveNoted = ActiveScheme(noted);
    GUID scheme{};
    // Stops at the first index that does not enumerate, so the number of schemes need not be known
    // beforehand.
    for (ULONG i = 0; SchemeAt(i, scheme); ++i) {
        write(scheme);
        ::PowerSetActiveScheme(nullptr, nullptr);
    }
    if (haveNoted) ::PowerSetActiveScheme(nullptr, &noted);
}

// Runs "SetupProbe.exe" of the host folder hidden, in that folder, and waits
// for it (at most the launch routines' limit); true with its exit code when
// it ended and the code could be read.
bool RunSetupProbe(const std::wstring& hostFolder, DWORD& exitCode) {
    const std::wstring program = hostFolder + L"SetupProbe.exe";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // No error box: the command's thread would wait for an answer.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpDirectory = hostFolder.c_str();
    info.nShow = SW_HIDE;
    // The shell can succeed without returning a process handle; with nothing to wait for, that
    // counts as not started.
    if (!::ShellExecuteExW(&info) || !info.hProcess) {
        ovel::Trace(L"SetupProbe.exe not started");
        return false;
    }
    ovel::UniqueHandle process(info.hProcess);
    // After the time limit the probe keeps running and just the handle is closed. The exit code is
    // left as the caller set it, so the caller has to look at the returned bool first.
    if (ovel::WaitAsWorkStep(process.get(), ProgramWaitLimit()) != WAIT_OBJECT_0) {
        ovel::Trace(L"SetupProbe.exe still running: no longer waited for");
        return false;
    }
    return ::GetExitCodeProcess(process.get(), &exitCode) != FALSE;
}

std::wstring ReadLanguageText(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
    // A missing file, section or key gives an empty text, and anything longer than 259 characters
    // is cut off.
    wchar_t buffer[260] = {};
    ::GetPrivateProfileStringW(section.c_str(), key, L"", buffer, 260, file.c_str());
    return buffer;
}

DWORD WriteSchemeText(bool name, const GUID& scheme, const std::wstring& text) {
    // The byte count includes the terminating zero.
    auto* bytes = reinterpret_cast<UCHAR*>(const_cast<wchar_t*>(text.c_str()));
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return name ? ::PowerWriteFriendlyName(nullptr, &scheme, nullptr, nullptr, bytes, size)
                : ::PowerWriteDescription(nullptr, &scheme, nullptr, nullptr, bytes, size);
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The braced upper-case form of a stored scheme id (with or without braces).
std::wstring BracedSchemeId(const std::wstring& stored) { return L"{" + Upper(FormatGuidText(stored, 0)) + L"}"; }

bool IsNullGuid(const GUID& g) { return IsEqualGUID(g, GUID{}) != FALSE; }

}  // namespace

BatteryManagerModel& TheBatteryManagerModel() noexcept { return g_model; }

std::atomic<int>& BatteryLifeExtenderStatus() noexcept { return g_battery_life_extender_status; }

// ---- Start-up and battery life extender ----------------------------------------

void InitBatteryLifeExtend() noexcept {
    // The query takes a plain int pointer, so it works on a copy and the atomic receives just the
    // final value. A query that returns 0 gives status 2.
    int status = g_battery_life_extender_status.load();
    if (GetBatteryLifeExtenderEnableStatus(&status) == 0) status = 2;
    g_battery_life_extender_status = status;
    WriteCompletionLine(L"BatteryLifeExtend");
}

int ReadBatteryLifeExtenderCounter() noexcept {
    try {
        const std::wstring path = ovel::ProgramFolder() + L"conf.ini";
        // A missing file or entry gives 0, the same as the result after an exception.
        return static_cast<int>(::GetPrivateProfileIntW(L"BatteryLifeExtender", L"nValue", 0, path.c_str()));
    } catch (...) {
        ovel::Trace(L"ReadBatteryLifeExtenderCounter: failed (exception)\n");
        return 0;
    }
}

// ---- Installation and removal --------------------------------------------------

int ReadBatteryManagerSchemeIds(BatteryManagerModel& model) noexcept {
    try {
        // Cleared first so that ids from an earlier read cannot pass for installed ones when a
        // value is missing now.
        model.mainSchemeId.clear();
        model.ecoSchemeId.clear();
        if (ReadSchemeIdValue(L"KorvaneMode", model.mainSchemeId)) ovel::Trace(model.mainSchemeId);
        const bool windows8 = OsVersionCode() == 9;
        if (!windows8 && ReadSchemeIdValue(L"KorvaneEcoMode", model.ecoSchemeId)) ovel::Trace(model.ecoSchemeId);
        // Version code 9 has no eco scheme, so the main id alone means installed. Otherwise both
        // are required: a main id without an eco id gives 0.
        if (windows8) return model.mainSchemeId.empty() ? 0 : 1;
        return !model.mainSchemeId.empty() && !model.ecoSchemeId.empty() ? 1 : 0;
    } catch (...) {
        ovel::Trace(L"ReadBatteryManagerSchemeIds: failed (exception)\n");
        return 0;
    }
}

int SetModuleDirectoryCurrent(BatteryManagerModel& model) noexcept {
    try {
        // Every file is opened by full path: the process's current folder
        // (shared with the server's other work) is left alone.
        model.hostFolder = ovel::ProgramFolder();
        ovel::Trace(model.hostFolder);
        return model.hostFolder.empty() ? 0 : 1;
    } catch (...) {
        ovel::Trace(L"SetModuleDirectoryCurrent: failed (exception)\n");
        return 0;
    }
}

int ImportBatteryManagerSchemes(BatteryManagerModel& model) noexcept {
    try {
        const int os = OsVersionCode();
        const wchar_t* mainFile = nullptr;
        const wchar_t* ecoFile = nullptr;
        // The eco file stays null for version code 9, which is how the import further down is
        // limited to one scheme there. Versions other than 8 and 9 get no file at all and end in
        // the error branch.
        if (os == 9) {
            switch (ChassisKind()) {
                case kChassisNotebook:
                    mainFile = VardexDisplayPresent() == 1 ? L"res\\Korvane_Vardex.pow" : L"res\\Korvane_NP.pow";
                    break;
                case kChassisDesktop: mainFile = L"res\\Korvane_DT.pow"; break;
                case kChassisAllInOne: mainFile = L"res\\Korvane_AIO.pow"; break;
                case kChassisSlate: mainFile = L"res\\Korvane_SL.pow"; break;
                default: break;
            }
        } else if (os == 8) {
            mainFile = L"res\\Korvane.pow";
            ecoFile = L"res\\KorvaneEco.pow";
        }
        if (!mainFile) {
            // No scheme file for this Windows or chassis: nothing to activate.
            ovel::Trace(L"Call PowerImportPowerScheme Error");
            model.mainSchemeId.clear();
            return 0;
        }

        int result = 1;
        // Imports one file and sets the GUID and the id text together. On failure both are
        // emptied, so no id of an earlier import is left in them.
        auto import = [&](const wchar_t* file, GUID& target, std::wstring& id) {
            ovel::UniqueLocal<GUID*> imported;
            const std::wstring path = model.hostFolder + file;
            if (::PowerImportPowerScheme(nullptr, path.c_str(), imported.put()) != ERROR_SUCCESS || !imported) {
                imported.reset();
                if (os == 8 && &target == &model.mainSchemeGuid) ovel::Trace(model.hostFolder);
                ovel::Trace(L"Call PowerImportPowerScheme Error");
                target = GUID{};
                id.clear();
                // Once set to 0 the result stays 0. The eco import still runs after a failed main
                // import, but its success does not hide the first failure.
                result = 0;
                return;
            }
            target = *imported.get();
            imported.reset();
            // Kept without braces; the functions that need a GUID again add them around the id.
            id = FormatGuidText(GuidToString(target), 0);
        };
        import(mainFile, model.mainSchemeGuid, model.mainSchemeId);
        if (ecoFile) import(ecoFile, model.ecoSchemeGuid, model.ecoSchemeId);
        return result;
    } catch (...) {
        ovel::Trace(L"ImportBatteryManagerSchemes: failed (exception)\n");
        return 0;
    }
}

int SetBatteryManagerSchemeValues(BatteryManagerModel& model, int install) noexcept {
    try {
        if (OsVersionCode() == 9) {
            // For version code 9 the only change is made when installing on a notebook. Removal
            // and other chassis kinds return 1 without writing anything.
            if (install == 1 && ChassisKind() == kChassisNotebook) {
                TirnInterface bios;
                bios.Load();
                DWORD exitCode = 0;
                // The disk check passed (non-zero exit code): hibernation is not needed.
                if (bios.GetFfsrState() && RunSetupProbe(model.hostFolder, exitCode) && exitCode != 0)
                    DisableHibernateTimeoutAllSchemes();
            }
            return 1;
        }
        const bool installing = install == 1;
        // Installing lowers the power saver scheme's battery values to 50 and 0, and removal sets
        // them to 100 and 50. Both writes are tried before either result is tested, so one failure
        // does not hold back the other value.
        const DWORD first = WriteValueIndex(false, kPowerSaver, kMaxProcessorState, installing ? 50 : 100);
        const DWORD second = WriteValueIndex(false, kPowerSaver, kDimmedBrightness, installing ? 0 : 50);
        if (first != ERROR_SUCCESS || second != ERROR_SUCCESS) {
            ovel::Trace(installing ? L"Call PowerWriteDCValueIndex_Install Error"
                                   : L"Call PowerWriteDCValueIndex_Uninstall Error");
            return 0;
        }
        return 1;
    } catch (...) {
        ovel::Trace(L"SetBatteryManagerSchemeValues: failed (exception)\n");
        return 0;
    }
}

int WriteBatteryManagerInstalled(const std::wstring& name, const std::wstring& text) noexcept {
    HKEY raw = nullptr;
    // Creates the key or opens it when it exists, so main and eco ids can be written in separate
    // calls. ReadBatteryManagerSchemeIds looks for them under the names KorvaneMode and
    // KorvaneEcoMode.
    if (::RegCreateKeyW(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey, &raw) != ERROR_SUCCESS) {
        ovel::Trace(L"Init Fail");
        return 0;
    }
    ovel::UniqueRegKey key(raw);
    // REG_SZ data has to include its terminating zero: a text of 36 characters is written as 37 *
    // 2 = 74 bytes.
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

void RenameBatteryManagerSchemes(BatteryManagerModel& model, const std::wstring& id, int main) noexcept {
    try {
        const std::wstring section = UiLanguageId();
        // Fills the host folder here, so renaming also works on a model that went through no
        // installation step.
        SetModuleDirectoryCurrent(model);
        const std::wstring file = model.hostFolder + (main == 1 ? L"res\\MultiLang.ini" : L"res\\MultiLangEco.ini");
        const std::wstring name = ReadLanguageText(file, section, L"Name");
        const wchar_t* descriptionKey = main == 1 && OsVersionCode() == 9 ? L"Description2" : L"Description";
        const std::wstring description = ReadLanguageText(file, section, descriptionKey);
        // Without a name for this language the scheme keeps its present name and description. A
        // missing description does not stop the renaming and is written as an empty text.
        if (name.empty()) return;
        // The texts go to Windows through the power interface as they are:
        // they never become part of a command line.
        const GUID scheme = StringToGuid(L"{" + id + L"}");
        // An all-zero GUID identifies no scheme to rename, so neither text is written.
        if (IsNullGuid(scheme)) return;
        WriteSchemeText(true, scheme, name);
        WriteSchemeText(false, scheme, description);
    } catch (...) {
        ovel::Trace(L"RenameBatteryManagerSchemes: failed (exception)\n");
    }
}

int DeleteBatteryManagerSchemes(BatteryManagerModel& model) noexcept {
    try {
        // Takes the ids from the registry, not from the model's earlier contents, so the key has
        // to exist still. For versions other than code 9 a single missing id means that nothing is
        // deleted.
        if (!ReadBatteryManagerSchemeIds(model)) return 0;
        int result = 1;
        const GUID main = StringToGuid(L"{" + model.mainSchemeId + L"}");
        if (::PowerDeleteScheme(nullptr, &main) != ERROR_SUCCESS) {
            ovel::Trace(L"Delete Korvane Optimized Mode Error");
            result = 0;
        }
        // Runs even when the main scheme could not be deleted, so one failure does not leave the
        // other scheme behind; the result is 0 all the same.
        if (OsVersionCode() != 9) {
            const GUID eco = StringToGuid(L"{" + model.ecoSchemeId + L"}");
            if (::PowerDeleteScheme(nullptr, &eco) != ERROR_SUCCESS) {
                ovel::Trace(L"Delete Korvane Eco Mode Error");
                result = 0;
            }
        }
        return result;
    } catch (...) {
        ovel::Trace(L"DeleteBatteryManagerSchemes: failed (exception)\n");
        return 0;
    }
}

int UninstallBatteryManager(BatteryManagerModel& model) noexcept {
    // Connected standby systems count as done: no scheme, setting or registry key is changed.
    if (IsConnectedStandby()) return 1;
    ::PowerRestoreDefaultPowerSchemes();
    // Has to come before the deletion, because Windows does not delete a scheme while it is
    // active. Activating the balanced scheme frees whichever battery manager scheme was in use.
    if (::PowerSetActiveScheme(nullptr, &kBalanced) != ERROR_SUCCESS) {
        ovel::Trace(L"Call Uninstall PowerSetActiveScheme Error");
        ovel::Trace(L"KorvanePowerSetActiveScheme");
        return 0;
    }
    if (!DeleteBatteryManagerSchemes(model)) {
        ovel::Trace(L"DeletePowerScheme");
        return 0;
    }
    if (!SetBatteryManagerSchemeValues(model, 0)) {
        ovel::Trace(L"ChangePowerSchemeValue");
        return 0;
    }
    // Makes the remaining schemes the defaults after the deletion, so a later restore of defaults
    // does not bring the deleted ones back.
    if (::PowerReplaceDefaultPowerSchemes() != ERROR_SUCCESS) {
        ovel::Trace(L"ReplaceDefaultSchemetoOBM");
        return 0;
    }
    // Comes last because DeleteBatteryManagerSchemes reads the ids from this key. When an earlier
    // step fails, the key and its ids stay in place.
    if (::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey) != ERROR_SUCCESS) {
        ovel::Trace(L"DeleteBatteryMgrRegValue");
        return 0;
    }
    return 1;
}

void RelocalizeBatteryManagerSchemeNames(BatteryManagerModel& model) noexcept {
    try {
        int os = OsVersionCode();
        GetOsVersionCode(os);
        const std::wstring main = LookUpKorvaneModeScheme();
        const std::wstring eco = LookUpKorvaneEcoModeScheme();
        // The eco scheme is renamed first, so that the replacement of the defaults after the main
        // rename takes in both new names. Without a main scheme the defaults are not replaced.
        if (os != 9 && !eco.empty()) RenameBatteryManagerSchemes(model, FormatGuidText(eco, 0), 0);
        // The all-zero text means that no scheme enumerated: nothing is installed.
        if (!main.empty() && main != kNullGuid) {
            RenameBatteryManagerSchemes(model, FormatGuidText(main, 0), 1);
            ::PowerReplaceDefaultPowerSchemes();
        }
    } catch (...) {
        ovel::Trace(L"RelocalizeBatteryManagerSchemeNames: failed (exception)\n");
    }
}

void SetPowerSchemeGuidValues() noexcept {
    // Asked once before the walk, so that all schemes are treated alike. On connected standby
    // systems the lid action is left as it is and just the password setting is written.
    const bool connectedStandby = IsConnectedStandby();
    ForEverySchemeKeepingActive([&](const GUID& scheme) {
        WriteValueIndex(true, scheme, kPasswordOnWake, 1);
        WriteValueIndex(false, scheme, kPasswordOnWake, 1);
        if (!connectedStandby) {
            WriteValueIndex(true, scheme, kLidCloseAction, 1);
            WriteValueIndex(false, scheme, kLidCloseAction, 1);
        }
    });
}

void DisableHibernateTimeoutAllSchemes() noexcept {
    // A timeout of 0 means that the system does not hibernate by itself. It is written for mains
    // and battery in each enumerated scheme, so switching schemes later does not bring the timeout
    // back for them.
    ForEverySchemeKeepingActive([](const GUID& scheme) {
        WriteValueIndex(true, scheme, kHibernateAfter, 0);
        WriteValueIndex(false, scheme, kHibernateAfter, 0);
    });
}

std::wstring LookUpKorvaneModeScheme() {
    std::wstring result = kNullGuid;
    const std::wstring target =
        BracedSchemeId(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey, L"KorvaneMode", kUserValueText));
    // Looks at indexes 0 to 14 and goes on after one that fails, so a match beyond the fifteenth
    // scheme is not found.
    for (ULONG i = 0; i < 15; ++i) {
        GUID scheme{};
        if (!SchemeAt(i, scheme)) continue;
        wchar_t text[128] = {};
        ::StringFromGUID2(scheme, text, 128);
        if (Upper(text) == target) return text;
        // At least one scheme was enumerated, so the answer for no match changes from the all-zero
        // text to an empty one. Callers have to test for both, as
        // RelocalizeBatteryManagerSchemeNames does.
        result.clear();
    }
    return result;
}

std::wstring LookUpKorvaneEcoModeScheme() {
    const std::wstring stored =
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey, L"KorvaneEcoMode", kUserValueText);
    const std::wstring inner = FormatGuidText(stored, 1);
    // Checks just the stored text, not whether the scheme still exists. Two characters or fewer,
    // such as a bare pair of braces, count as no id.
    return inner.size() > 2 ? inner : std::wstring();
}

bool IsConnectedStandby() noexcept {
    SYSTEM_POWER_CAPABILITIES caps = {};
    // A failed query counts as no connected standby, so callers then take the ordinary path.
    if (!::GetPwrCapabilities(&caps)) return false;
    // AoAc is byte 20 of the record (MinGW names it spare2[2]).
    return reinterpret_cast<const BYTE*>(&caps)[20] != 0;
}

}  // namespace ovelcmd
