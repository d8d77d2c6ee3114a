// Wake from the wired network adapter: the adapters listed in "res\list.ini"
// (section "LAN", "ID0" to "ID99"; each an ";"-separated list of
// "ENUMERATOR\device-key-prefix" patterns) are looked up under the device
// enumeration key, and powercfg enables or disables wake for each one found.
#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/text.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace ovelcmd {

namespace {

constexpr wchar_t kEnumKey[] = L"SYSTEM\\CurrentControlSet\\Enum\\";

// Registry key names ignore case but comparing std::wstring does not, so name and pattern are both
// converted before they are compared.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

bool OpenMachineKey(const std::wstring& path, ovel::UniqueRegKey& key) {
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// The subkey names of an open key, in enumeration order.
std::vector<std::wstring> SubkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    // A key name has at most 255 characters, so it fits together with its terminator.
    wchar_t name[257];
    for (DWORD i = 0; ::RegEnumKeyW(key, i, name, 257) == ERROR_SUCCESS; ++i) names.emplace_back(name);
    return names;
}

// One text value of an HKLM key, any type, 256 characters at most.
bool ReadDeviceText(const std::wstring& path, const wchar_t* name, std::wstring& text) {
    auto value = ovel::GetRegistryText(HKEY_LOCAL_MACHINE, path.c_str(), name, 256, RRF_RT_ANY);
    if (!value) return false;
    text = std::move(*value);
    return true;
}

// Searches one pattern of an id list ("ENUMERATOR\prefix").
int SearchPattern(BatteryManagerModel& model, std::wstring part) {
    // The tail handed over by FindLanDevice can start with a separator: "A\1;;B\2" leaves ";B\2",
    // which becomes "B\2" here.
    std::wstring cleaned;
    for (wchar_t c : part)
        if (c != L';') cleaned += c;
    // Only the first backslash splits: "pci\ven_12" looks under "PCI" for names starting with
    // "VEN_12". Without a backslash the enumerator is empty and the whole text is matched against
    // the keys directly under the enumeration key.
    const std::size_t slash = cleaned.find(L'\\');
    const std::wstring enumerator = slash == std::wstring::npos ? std::wstring() : cleaned.substr(0, slash);
    const std::wstring pattern = slash == std::wstring::npos ? cleaned : cleaned.substr(slash + 1);
    return FindDeviceUnderEnumerator(model, Upper(enumerator), Upper(pattern));
}

// Switches one device per id list: FindLanDevice leaves the key path of the first device it
// reached in the model, and the name is read from there before the next list replaces it. Entries
// of ids that were not filled are empty, find nothing and are skipped.
void SwitchLanDeviceWake(BatteryManagerModel& model, const std::wstring (&ids)[kLanIdCount], const wchar_t* option) {
    const std::wstring powercfg = SystemToolPath(L"powercfg.exe");
    for (const std::wstring& idList : ids) {
        if (FindLanDevice(model, idList) != 1) continue;
        // The name comes from the registry: it goes to powercfg as one quoted
        // argument, never through a command interpreter.
        const std::wstring name = GetDeviceDisplayName(model.lanDeviceKeyPath);
        RunProgramAndWait(powercfg, std::wstring(option) + L" " + QuoteArgument(name), 0);
    }
}

}  // namespace

// Returns 1 once the lists have been gone through, even when no adapter matched, because the two
// helpers report nothing back. Returns 0 for another user locale or an exception. Any value of
// enable other than 1 turns wake off.
int SetLanDeviceWake(BatteryManagerModel& model, int enable) noexcept {
    try {
        SetModuleDirectoryCurrent(model);
        wchar_t locale[512] = {};
        ::GetUserDefaultLocaleName(locale, 512);
        if (!ovel::EqualsNoCase(locale, L"en-us")) return 0;

        const std::wstring file = model.hostFolder + L"res\\list.ini";
        std::wstring ids[kLanIdCount];
        for (int i = 0; i < kLanIdCount; ++i) {
            wchar_t buffer[260] = {};
            const std::wstring key = L"ID" + std::to_wstring(i);
            // The first missing or empty entry ends the list, so the numbers must run without a
            // gap: with ID0, ID1 and ID3 present, ID3 is not read.
            if (::GetPrivateProfileStringW(L"LAN", key.c_str(), L"", buffer, 260, file.c_str()) == 0) break;
            ids[i] = buffer;
        }
        if (enable == 1) EnableLanDeviceWake(model, ids);
        else DisableLanDeviceWake(model, ids);
        return 1;
    } catch (...) {
        ovel::Trace(L"SetLanDeviceWake: failed (exception)\n");
        return 0;
    }
}

void EnableLanDeviceWake(BatteryManagerModel& model, const std::wstring (&ids)[kLanIdCount]) noexcept {
    try {
        SwitchLanDeviceWake(model, ids, L"-deviceenablewake");
    } catch (...) {
        ovel::Trace(L"EnableLanDeviceWake: failed (exception)\n");
    }
}

void DisableLanDeviceWake(BatteryManagerModel& model, const std::wstring (&ids)[kLanIdCount]) noexcept {
    try {
        SwitchLanDeviceWake(model, ids, L"-DEVICEDISABLEWAKE");
    } catch (...) {
        ovel::Trace(L"DisableLanDeviceWake: failed (exception)\n");
    }
}

// Returns 1 if a pattern of the list matched. The search goes on after a hit, but only the first
// device reached is recorded. After a 0 the model may still hold the path of an earlier list.
int FindLanDevice(BatteryManagerModel& model, const std::wstring& idList) noexcept {
    try {
        // Each search records the device it finds itself.
        model.lanDeviceKeyPathRecorded = false;
        int found = 0;
        std::wstring rest = idList;
        std::size_t pos;
        while ((pos = rest.find(L';')) != std::wstring::npos && pos > 0) {
            const std::wstring part = rest.substr(0, pos);
            rest = rest.substr(pos + 1);
            if (SearchPattern(model, part) == 1) found = 1;
        }
        if (!rest.empty() && SearchPattern(model, rest) == 1) found = 1;
        return found;
    } catch (...) {
        ovel::Trace(L"FindLanDevice: failed (exception)\n");
        return 0;
    }
}

// pattern must already be in upper case, since only the key names are converted here. An empty
// pattern matches every name. Matches beyond kLanCandidateCount are dropped.
int FindDeviceUnderEnumerator(BatteryManagerModel& model, const std::wstring& enumerator,
                              const std::wstring& pattern) noexcept {
    try {
        std::vector<std::wstring> candidates;
        {
            ovel::UniqueRegKey key;
            if (!OpenMachineKey(kEnumKey + enumerator, key)) return 0;
            for (const std::wstring& name : SubkeyNames(key.get())) {
                // Prefix test: the name "VEN_12&DEV_3" matches the pattern "VEN_12", while the
                // shorter "VEN_1" does not.
                if (Upper(name).compare(0, pattern.size(), pattern) != 0) continue;
                if (candidates.size() < static_cast<std::size_t>(kLanCandidateCount))
                    candidates.push_back(kEnumKey + enumerator + L"\\" + name);
            }
        }
        int found = 0;
        for (const std::wstring& candidate : candidates)
            if (FindDeviceControlKey(model, candidate) == 1) found = 1;
        return found;
    } catch (...) {
        ovel::Trace(L"FindDeviceUnderEnumerator: failed (exception)\n");
        return 0;
    }
}

// Walks the tree below path depth first and returns 1 if a "Control" key lies anywhere in it. A
// key that cannot be opened counts as 0, and its siblings are still visited.
int FindDeviceControlKey(BatteryManagerModel& model, const std::wstring& path) noexcept {
    try {
        ovel::UniqueRegKey key;
        if (!OpenMachineKey(path, key)) return 0;
        int result = 0;
        for (const std::wstring& name : SubkeyNames(key.get())) {
            const std::wstring child = path + L"\\" + name;
            if (::lstrcmpW(name.c_str(), L"Control") == 0) {
                result = 1;
                // A "Control" key marks a present device instance: the key
                // that holds it carries the device's names.
                if (!model.lanDeviceKeyPathRecorded) {
                    // The path is stored before the flag: if the copy throws, a later hit can
                    // still be recorded. For "X\3\Control" the recorded path is "X\3".
                    model.lanDeviceKeyPath = path;
                    model.lanDeviceKeyPathRecorded = true;
                }
            }
            if (FindDeviceControlKey(model, child) == 1) result = 1;
        }
        return result;
    } catch (...) {
        ovel::Trace(L"FindDeviceControlKey: failed (exception)\n");
        return 0;
    }
}

// "FriendlyName" wins over "DeviceDesc"; with neither value the result is empty.
std::wstring GetDeviceDisplayName(const std::wstring& path) {
    std::wstring text;
    if (ReadDeviceText(path, L"FriendlyName", text)) return text;
    if (ReadDeviceText(path, L"DeviceDesc", text)) {
        // "@file.inf,%name.devicedesc%;Adapter name": the name follows the reference.
        const std::size_t at = text.find(L"sc%;");
        // The 4 skips the marker itself; a description without the marker is returned whole.
        return at == std::wstring::npos ? text : text.substr(at + 4);
    }
    return std::wstring();
}

}  // namespace ovelcmd
