/*
 * Controls the sound played for a keyboard dock, with the on/off state kept in the registry and
 * the work done by helper programs. Switching on or off first checks that the dock's keyboard is
 * listed by the keyboard driver, then starts the chime tool and stores the new state. The status
 * functions read that state back, and they differ in what they answer when nothing is stored. A
 * separate function adds the chime tool to the list of programs excluded from the compatibility
 * assistant. The command classes at the end are thin wrappers, except that enabling is put off by
 * a short timer.
 */
#include <ovelcmd/display/dock_sound.h>

#include <ovelcmd/display/sound_tools.h>
#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ovelcmd::display {
namespace {

constexpr DWORD kDeviceTextBytes = 200;
// Stands for "no such value" and matches the 2 in kStatusText, so it must stay different from the
// stored 0 and 1.
constexpr DWORD kMissing = 2;

int ReadSettingOr(const wchar_t* name, int fallback) {
    DWORD value = 0;
    return ReadMachineDword32(ovel::kSettingsKey, name, value) ? static_cast<int>(value) : fallback;
}

void StartDockChime(const wchar_t* option) { ShellOpenSoundTool(kDockChimeFile, option, false); }

}  // namespace

// The tool is waited for before the read, so a state it writes during its check can be seen. With
// no stored state this reports 1, where ReadRegDockStatus reports 2.
int GetDockSoundStatus() {
    ShellOpenSoundTool(kDockChimeFile, L"/Check", true);
    ovel::Trace(L"[DockSound] Get DockSound by DockSoundPatch");
    return ReadSettingOr(L"DockSound_on", 1);
}

// Without a dock it returns 0 before anything is started or stored. With one, the tool is started
// without waiting and the new state is written at once.
int EnableDockSound() {
    if (IsDockConnected() == 0) return 0;
    StartDockChime(L"/On");
    ovel::Trace(L"[DockSound] Turn on DockSound");
    WriteMachineDword32(ovel::kSettingsKey, L"DockSound_on", 1);
    return 1;
}

int DisableDockSound() {
    if (IsDockConnected() == 0) return 0;
    StartDockChime(L"/Off");
    ovel::Trace(L"[DockSound]  Turn off DockSound");
    WriteMachineDword32(ovel::kSettingsKey, L"DockSound_on", 0);
    return 1;
}

// Walks the driver's list of devices, stored as a Count and string values named "0", "1" and so
// on, until one contains the dock's keyboard id. If the key or Count can't be read the answer is
// 0, the same as for no dock.
int IsDockConnected() {
    int found = 0;
    ovel::UniqueRegKey key;
    DWORD count = 0;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKbdHidEnumKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS &&
        ovel::ReadRegistryNumber(key.get(), L"Count", count)) {
        for (DWORD i = 0; i < count && !found; ++i) {
            std::wstring device;
            // The limit is in characters: 200 bytes are 100 wide characters, less one, so 99.
            if (!ovel::ReadRegistryString(key.get(), std::to_wstring(i), kDeviceTextBytes / sizeof(wchar_t) - 1,
                                          device))
                continue;
            if (device.find(kDockKeyboardId) != std::wstring::npos) found = 1;
        }
    }
    ovel::TraceFormat(L"GetDockConnectionStatus : %d", found);
    return found;
}

int ReadRegDockStatus() {
    const int status = ReadSettingOr(L"DockSound_on", kMissing);
    ovel::TraceFormat(L"[DockSound] GetRegDockStatus : %d", status);
    return status;
}

int ReadDockConnectionForPatch() { return ReadSettingOr(L"DockConnectionForPatch", kMissing); }
int ReadDockConnectionSoundReserved() { return ReadSettingOr(L"DockConnectionSound_Reserv", kMissing); }

// Stays idle in one case: the patch value reads 2, stored or missing, and the reserved value is 0.
// If both are missing they read 2 and 2, and the watch starts.
int StartDockWatch() {
    if (ReadDockConnectionForPatch() == static_cast<int>(kMissing) && ReadDockConnectionSoundReserved() == 0)
        return 0;
    ShellOpenSoundTool(kDockWatchFile, L"", false);
    ovel::Trace(L"[DockSound] DockWatch started");
    return 1;
}

// Stores the given number unchanged under the name that ReadDockConnectionForPatch reads, so it
// takes part in the decision of StartDockWatch.
int SetupDockSound(int value) {
    StartDockChime(L"/Setup");
    WriteMachineDword32(ovel::kSettingsKey, L"DockConnectionForPatch", static_cast<DWORD>(value));
    return 1;
}

// Rewrites the whole multi-string value with the old entries in their order and the tool's path at
// the end. It can run repeatedly, because an entry that already names the tool ends it before the
// write.
void ExcludeDockChimeFromCompatAssistant() {
    const std::wstring path = SuiteProgramPath(kDockChimeFile);
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCompatAssistantKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.put()) !=
        ERROR_SUCCESS)
        return;
    std::vector<wchar_t> list;
    const ovel::RegistryValueShape shape = ovel::QueryRegistryValueShape(key.get(), L"ExecutablesToExclude");
    if (shape.Present() && shape.type == REG_MULTI_SZ && shape.bytes > 0) {
        const auto data = ovel::ReadRegistryBinary(key.get(), L"ExecutablesToExclude", shape.bytes);
        // A list that exists but can't be read must end the work here; going on would replace its
        // entries with the single new one.
        if (!data) return;
        // The characters read, and a null the list may lack.
        list.assign(data->size() / sizeof(wchar_t) + 1, L'\0');
        // Copies whole characters only: 7 bytes give 3 characters, 6 bytes copied, in a list of 4
        // whose last null stays in place.
        std::memcpy(list.data(), data->data(), data->size() / sizeof(wchar_t) * sizeof(wchar_t));
    }
    std::vector<std::wstring> entries;
    // Entries lie one after another, each closed by a null, and an empty one ends the list. For
    // "a", "bc" the index goes 0, 2, 5 and finds the empty entry there.
    for (std::size_t i = 0; i < list.size();) {
        std::wstring entry(list.data() + i);
        if (entry.empty()) break;
        // Compares by file name within the entry, so the tool listed under another folder also
        // counts as present.
        if (entry.find(kDockChimeFile) != std::wstring::npos) return;
        i += entry.size() + 1;
        entries.push_back(std::move(entry));
    }
    entries.push_back(path);
    std::vector<wchar_t> out;
    for (const std::wstring& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(L'\0');
    }
    // This second null in a row closes the list as REG_MULTI_SZ requires.
    out.push_back(L'\0');
    ::RegSetValueExW(key.get(), L"ExecutablesToExclude", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(out.data()),
                     static_cast<DWORD>(out.size() * sizeof(wchar_t)));
}

}  // namespace ovelcmd::display

using namespace ovelcmd::display;

namespace {
constexpr wchar_t kStatusText[] = L"result : 1. enable 0. disable 2. not support";
constexpr DWORD kEnableDelayMs = 100;
}  // namespace

CmdDockSound::OnEnable::OnEnable() { SetDesc(L"Enable Dock sound control."); }
// Returns at once. The run flag stays set until OnTimer has enabled the sound, 100 ms later, and
// cleared it.
void CmdDockSound::OnEnable::Run() {
    SetRunFlag(true);
    StartTimer(kEnableDelayMs);
}
void CmdDockSound::OnEnable::OnTimer() {
    EnableDockSound();
    StopTimer();
    SetRunFlag(false);
}

CmdDockSound::OnDisable::OnDisable() { SetDesc(L"Disable dock sound control."); }
void CmdDockSound::OnDisable::Run() { DisableDockSound(); }

CmdDockSound::GetStatus::GetStatus() {
    SetDesc(L"Get status of dock sound control.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
void CmdDockSound::GetStatus::Run() { SetResult(0, GetDockSoundStatus()); }

CmdDockSound::OnBooting::OnBooting() { SetDesc(L"Enable/disable Dock sound control on booting."); }
// The status is dropped on purpose; what counts is that reading it runs the tool with /Check.
void CmdDockSound::OnBooting::Run() { (void)GetDockSoundStatus(); }

CmdDockSound::GetDockConnectedStatus::GetDockConnectedStatus() {
    SetDesc(L"Get status of dock connected.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
void CmdDockSound::GetDockConnectedStatus::Run() { SetResult(0, IsDockConnected()); }

CmdDockSound::GetRegDockStatus::GetRegDockStatus() {
    SetDesc(L"Get REG status of dock sound control.");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, kStatusText);
}
void CmdDockSound::GetRegDockStatus::Run() { SetResult(0, ReadRegDockStatus()); }
