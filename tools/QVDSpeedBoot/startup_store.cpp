/*
 * Keeps parked start-up entries in a registry store and moves them between there and their
 * original places. ParkItem takes an entry out of the Run key, disables its task or moves its
 * shortcut file, and records its command under a subkey for its kind; LoadStoredItems reads these
 * records back for the log-on run and for RestoreAllItems, which reverses the parking. Working
 * folders sit in a separate subkey under the entry's name, and entries to be left alone under
 * another. The order of steps matters in both directions, so that a failure does not lose an
 * entry. A marker file tells the log-on run whether anything was parked.
 */
#include "startup_store.h"

#include "task_scheduler.h"

#include <ovel/protected_folder.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace qvd {

namespace {

// The longest value name the registry allows, without its terminator.
constexpr DWORD kNameChars = 16383;
// Values with more data than this are passed over by ReadTextValues.
constexpr DWORD kDataBytes = 16383;
constexpr DWORD kWorkingFolderBytes = 520;
constexpr wchar_t kWorkingFolderKey[] = L"WORKINGFOLDER";
constexpr wchar_t kExemptKey[] = L"Exempt";

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring StorePath(const wchar_t* subKey) { return std::wstring(kStoreKey) + L"\\" + subKey; }

bool OpenStore(const wchar_t* subKey, REGSAM access, ovel::UniqueRegKey& key) {
    // The view flag is added in this one place for opening, and again for creating, so that reads
    // and writes reach the same store whatever the bitness of the process.
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StorePath(subKey).c_str(), 0, access | kStoreView, key.put()) ==
           ERROR_SUCCESS;
}

// Open for writing, created when it cannot be opened.
bool OpenStoreForWriting(const wchar_t* subKey, ovel::UniqueRegKey& key) {
    if (OpenStore(subKey, KEY_SET_VALUE, key)) return true;
    // RegCreateKeyExW also creates missing parent keys, so a first run needs no preparation.
    return ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, StorePath(subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_WRITE | kStoreView, nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

bool WriteText(HKEY key, const std::wstring& name, DWORD type, const std::wstring& text) {
    // The size is in bytes and includes the terminator: "ab" is written as (2 + 1) * 2 = 6 bytes.
    return ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteStoreValue(const wchar_t* subKey, const std::wstring& name, DWORD type, const std::wstring& text) {
    ovel::UniqueRegKey key;
    return OpenStoreForWriting(subKey, key) && WriteText(key.get(), name, type, text);
}

void DeleteStoreValue(const wchar_t* subKey, const std::wstring& name) {
    ovel::UniqueRegKey key;
    // A missing key or value is not an error, as the aim of having no such value is already met.
    if (OpenStore(subKey, KEY_SET_VALUE, key)) ::RegDeleteValueW(key.get(), name.c_str());
}

void WriteWorkingFolder(const StartupItem& item) {
    // The subkey is shared by the kinds and keyed by entry name alone. An entry without a folder
    // writes nothing, and ReadWorkingFolder then returns an empty text for it.
    if (!item.workingFolder.empty()) WriteStoreValue(kWorkingFolderKey, item.ItemName, REG_SZ, item.workingFolder);
}

std::wstring ReadWorkingFolder(const std::wstring& name) {
    ovel::UniqueRegKey key;
    if (!OpenStore(kWorkingFolderKey, KEY_READ, key)) return {};
    return ovel::ReadRegistryText(key.get(), name.c_str(), kWorkingFolderBytes, ovel::RegistryTextType::kSz)
        .value_or(std::wstring());
}

bool OpenRunKeyForWriting(int localType, ovel::UniqueRegKey& key) {
    return ::RegOpenKeyExW(RunKeyRoot(localType), kRunKey, 0, KEY_SET_VALUE | RunKeyView(localType), key.put()) ==
           ERROR_SUCCESS;
}

std::wstring Expand(const wchar_t* text) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = ::ExpandEnvironmentStringsW(text, buffer, MAX_PATH);
    // The count includes the terminator. A path that does not fit gives an empty text, which
    // callers take as no folder, and not a shortened path that could name another place.
    return n == 0 || n > MAX_PATH ? std::wstring() : std::wstring(buffer);
}

// The parking folder below the program-data folder.
constexpr wchar_t kParkingMaker[] = L"Korvane";
constexpr wchar_t kParkingName[] = L"OvelSpeedUpManager";

bool Refused(const std::wstring& path) {
    ::OutputDebugStringW((L"[QVD] Shortcut not moved: " + path + L" is a link or not the system's\n").c_str());
    // The fixed false lets a caller log and fail in a single return statement.
    return false;
}

}  // namespace

// ---- Records -------------------------------------------------------------------

bool StartupItemList::Remove(const StartupItem& item) {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const StartupItem& present) {
        return ovel::EqualsNoCase(present.ItemName, item.ItemName) && present.ItemValue == item.ItemValue;
    });
    if (found == items_.end()) return false;
    items_.erase(found);
    return true;
}

void StartupItemList::SortByName() {
    // The sort is stable, so entries whose names differ only in case, or not at all, stay in the
    // order they were collected.
    std::stable_sort(items_.begin(), items_.end(), [](const StartupItem& a, const StartupItem& b) {
        return Upper(a.ItemName) < Upper(b.ItemName);
    });
}

// Names kept out of collecting, loading and learning alike, so values under them are neither
// parked nor started from here.
bool IsReservedName(const std::wstring& name) {
    for (const wchar_t* reserved : {L"OvelSpeedUpManager", L"OvelSpeedUpManager2", L"QVDSpeedBoot"})
        if (ovel::EqualsNoCase(name, reserved)) return true;
    return false;
}

bool IsRunKind(int localType) noexcept {
    return localType == kMachineRun || localType == kUserRun || localType == kNativeMachineRun ||
           localType == kNativeUserRun;
}

const wchar_t* StoreSubKeyOf(int localType) noexcept {
    switch (localType) {
        case kMachineRun: return L"HKLM";
        case kUserRun: return L"HKCU";
        case kScheduledTask: return L"SCHEDULE";
        case kCommonStartup: return L"StartUp\\Public";
        case kNativeMachineRun: return L"Native\\HKLM";
        case kNativeUserRun: return L"Native\\HKCU";
        case kUserStartup: return L"StartUp\\User";
        // No subkey for an unknown kind. StorePath builds a string from the pointer, so callers
        // must rule out null before opening the store with it.
        default: return nullptr;
    }
}

REGSAM RunKeyView(int localType) noexcept {
    // One of the two flags is given for either case, so a kind means the same key in a 32-bit and
    // a 64-bit process.
    return localType == kNativeMachineRun || localType == kNativeUserRun ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

HKEY RunKeyRoot(int localType) noexcept {
    return localType == kUserRun || localType == kNativeUserRun ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::vector<RegistryText> ReadTextValues(HKEY key) {
    // The values are copied out before any caller acts on them, so deleting or writing values
    // afterwards does not disturb the enumeration.
    std::vector<RegistryText> values;
    DWORD count = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    std::vector<wchar_t> name(kNameChars + 1);
    std::vector<BYTE> data(kDataBytes + sizeof(wchar_t));
    for (DWORD i = 0; i < count; ++i) {
        // RegEnumValueW overwrites both sizes with the lengths it found, so they must be set to
        // the full buffer again for each value.
        DWORD nameChars = kNameChars + 1;
        DWORD dataBytes = kDataBytes;
        DWORD type = 0;
        if (::RegEnumValueW(key, i, name.data(), &nameChars, nullptr, &type, data.data(), &dataBytes) !=
            ERROR_SUCCESS)
            continue;
        RegistryText value;
        value.name.assign(name.data(), nameChars);
        value.type = type;
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        // The division drops an odd last byte, and the length bounds the text even if it was
        // stored without a terminator. Eight bytes holding "ab" and two terminators give 4
        // characters, then 2.
        std::size_t chars = dataBytes / sizeof(wchar_t);
        while (chars > 0 && text[chars - 1] == L'\0') --chars;
        value.data.assign(text, chars);
        values.push_back(std::move(value));
    }
    return values;
}

std::wstring GetProcessNameFromCommand(const std::wstring& command) {
    // Upper case makes the .EXE search independent of case, and the result stays upper case.
    // "C:\Tools\app.exe" /q gives APP.EXE, with the opening quote cut off along with the folder.
    const std::wstring upper = Upper(command);
    const std::size_t exe = upper.find(L".EXE");
    const std::wstring kept = exe == std::wstring::npos ? upper.substr(0, 3) : upper.substr(0, exe + 4);
    const std::size_t slash = kept.rfind(L'\\');
    return slash == std::wstring::npos ? kept : kept.substr(slash + 1);
}

bool IsFileReadable(const std::wstring& path) {
    // The file must exist and open for reading with no sharing allowed. A folder does not pass,
    // because opening one needs a flag that is not given here.
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.valid();
}

// ---- Reading back ------------------------------------------------------------------

void LoadStoredItems(StartupItemList& list, BOOL noNativeView) {
    // This is also the starting order at log-on: the list is launched from front to back, and each
    // kind's values come in the order the registry enumerates them. Entries are appended, so the
    // caller provides an empty list.
    static constexpr int kOrder[] = {kMachineRun,   kUserRun,          kScheduledTask, kCommonStartup,
                                     kUserStartup, kNativeMachineRun, kNativeUserRun};
    for (int kind : kOrder) {
        if (noNativeView && (kind == kNativeMachineRun || kind == kNativeUserRun)) continue;
        ovel::UniqueRegKey key;
        if (!OpenStore(StoreSubKeyOf(kind), KEY_READ, key)) continue;
        for (const RegistryText& value : ReadTextValues(key.get())) {
            if (IsReservedName(value.name)) continue;
            StartupItem item;
            item.ItemName = value.name;
            item.ItemValue = value.data;
            // For tasks and shortcuts this is the stored registry type, no longer the index or
            // constant from collecting, which is why a restore looks up a task by name.
            item.Type = value.type;
            item.LocalType = kind;
            item.ProcessName = GetProcessNameFromCommand(item.ItemValue);
            item.workingFolder = ReadWorkingFolder(item.ItemName);
            list.Append(item);
        }
    }
}

// ---- Parking and forgetting -----------------------------------------------------------

bool ParkItem(const StartupItem& item) {
    const int kind = item.LocalType;
    if (IsRunKind(kind)) {
        ovel::UniqueRegKey run;
        // The Run key is opened for writing before the store is touched, so a caller without that
        // right leaves both unchanged.
        if (!OpenRunKeyForWriting(kind, run)) return false;
        // The store first: a run without the right to write it keeps the
        // entry where it was.
        if (!WriteStoreValue(StoreSubKeyOf(kind), item.ItemName, item.Type, item.ItemValue)) return false;
        ::RegDeleteValueW(run.get(), item.ItemName.c_str());
        return true;
    }
    if (kind == kScheduledTask) {
        DisableTaskByIndex(static_cast<LONG>(item.Type));
        // Stored as REG_SZ because Type holds the task's index here, not a registry type.
        const bool stored = WriteStoreValue(StoreSubKeyOf(kind), item.ItemName, REG_SZ, item.ItemValue);
        WriteWorkingFolder(item);
        return stored;
    }
    if (kind == kCommonStartup || kind == kUserStartup) {
        // The file moves first and is recorded only if that worked. A record for a shortcut still
        // in the start-up folder would have it started twice at log-on, once by Windows and once
        // from the store.
        if (!ParkShortcutFile(item.ItemName, kind)) return false;
        ovel::UniqueRegKey key;
        if (!OpenStore(StoreSubKeyOf(kind), KEY_SET_VALUE, key)) {
            ovel::UniqueRegKey parent;
            OpenStoreForWriting(L"StartUp", parent);
            // The parent's result is not checked above; whether this key can be opened or created
            // decides.
            if (!OpenStoreForWriting(StoreSubKeyOf(kind), key)) return false;
        }
        const bool stored = WriteText(key.get(), item.ItemName, REG_SZ, item.ItemValue);
        WriteWorkingFolder(item);
        return stored;
    }
    return false;
}

void ForgetStoredItem(const StartupItem& item) {
    const wchar_t* subKey = StoreSubKeyOf(item.LocalType);
    // An unknown kind has no record, so there is nothing to remove.
    if (!subKey) return;
    // A shortcut's kind value stays, so the next read offers it again.
    if (item.LocalType != kCommonStartup && item.LocalType != kUserStartup) DeleteStoreValue(subKey, item.ItemName);
    DeleteStoreValue(kWorkingFolderKey, item.ItemName);
}

bool WriteExemptItem(const StartupItem& item) {
    // RemoveExemptCandidates goes by the value's name; the command and type are stored with it but
    // not compared there.
    return WriteStoreValue(kExemptKey, item.ItemName, item.Type, item.ItemValue);
}

// ---- Restoring -------------------------------------------------------------------------

void RestoreAllItems(BOOL noNativeView) {
    // Each entry is put back on its own, and one that fails keeps its store value, so running the
    // restore again can retry it. The marker file is deleted at the end in any case, after which a
    // log-on run finds no marker and closes at once.
    StartupItemList list;
    LoadStoredItems(list, noNativeView);
    for (const StartupItem& item : list.Items()) {
        const int kind = item.LocalType;
        if (IsRunKind(kind)) {
            // The store value goes only once the Run value is back.
            ovel::UniqueRegKey run;
            if (OpenRunKeyForWriting(kind, run) && WriteText(run.get(), item.ItemName, item.Type, item.ItemValue))
                DeleteStoreValue(StoreSubKeyOf(kind), item.ItemName);
        } else if (kind == kScheduledTask) {
            // The answer 1 means the task list could be gone through, not that the name was found,
            // so the record of a task that has since been deleted is cleared as well.
            if (EnableTaskByName(item.ItemName) == 1) DeleteStoreValue(StoreSubKeyOf(kind), item.ItemName);
        } else if (kind == kCommonStartup || kind == kUserStartup) {
            if (UnparkShortcutFile(item.ItemName, kind)) DeleteStoreValue(StoreSubKeyOf(kind), item.ItemName);
        }
    }
    ::DeleteFileW(kMarkerFile);
}

// ---- Shortcut files ----------------------------------------------------------------------

std::wstring StartupFolderOf(int localType) {
    // Both texts end in a backslash, so callers append a file name directly. Any kind other than
    // kCommonStartup gets the current user's folder.
    return Expand(localType == kCommonStartup ? L"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\startup\\"
                                              : L"%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs\\startup\\");
}

std::wstring ParkingFolder() {
    const std::wstring data = ovel::ProgramDataFolder();
    return data.empty() ? data : data + L"\\" + kParkingMaker + L"\\" + kParkingName + L"\\";
}

bool ParkShortcutFile(const std::wstring& name, int localType) {
    const std::wstring folder = StartupFolderOf(localType);
    const std::wstring parking = ovel::SystemDataFolder({kParkingMaker, kParkingName}, true);
    if (folder.empty() || parking.empty()) return false;
    const std::wstring from = folder + name;
    // The check and the move below use this one open handle, so the file that is moved is the file
    // that was checked, even if its name is given to another file in between.
    ovel::UniqueHandle file = ovel::OpenForMove(from);
    if (!file) return false;
    if (!ovel::IsPlainSingleFile(file.get())) return Refused(from);
    // Unlike the start-up folder, the parking path has no closing backslash, so one is added here.
    // The file keeps its name, by which UnparkShortcutFile finds it again.
    return ovel::MoveOpenedFile(file.get(), parking + L"\\" + name);
}

bool UnparkShortcutFile(const std::wstring& name, int localType) {
    const std::wstring folder = StartupFolderOf(localType);
    const std::wstring parking = ovel::SystemDataFolder({kParkingMaker, kParkingName}, false);
    if (folder.empty() || parking.empty()) return false;
    const std::wstring path = parking + L"\\" + name;
    ovel::UniqueHandle file = ovel::OpenForMove(path);
    // A file missing from the parking folder also ends here, and RestoreAllItems then keeps its
    // record.
    if (!file) return false;
    // Into the folder every user's log-on runs only what the system owns.
    const bool trusted =
        localType == kCommonStartup ? ovel::IsTrustedHandle(file.get()) : ovel::IsPlainSingleFile(file.get());
    if (!trusted) return Refused(path);
    return ovel::MoveOpenedFile(file.get(), folder + name);
}

// ---- Tasks -------------------------------------------------------------------------------

int DisableTaskByIndex(LONG index) {
    RootTasks root;
    if (!root.Ready()) return 0;
    ovel::ComPtr<IRegisteredTask> task;
    // The index is the 1-based one noted while collecting. The return value tells only whether the
    // scheduler was reached, not whether a task was disabled.
    if (root.At(index, task)) task->put_Enabled(VARIANT_FALSE);
    return 1;
}

int EnableTaskByName(const std::wstring& name) {
    RootTasks root;
    if (!root.Ready()) return 0;
    const LONG count = root.Count();
    if (count == 0) {
        std::printf("\nNo Tasks are currently running");
        std::fflush(stdout);
        // Returning 0 makes RestoreAllItems keep the record, as an empty list does not count as
        // having gone through the tasks.
        return 0;
    }
    for (LONG i = 1; i <= count; ++i) {
        ovel::ComPtr<IRegisteredTask> task;
        if (!root.At(i, task)) continue;
        Bstr taskName;
        // Names are compared without regard to case, and the loop goes on to the end of the list
        // after a match.
        if (SUCCEEDED(task->get_Name(taskName.put())) && ovel::EqualsNoCase(taskName.text(), name))
            task->put_Enabled(VARIANT_TRUE);
    }
    return 1;
}

// ---- Marker --------------------------------------------------------------------------------

std::wstring ReadBootMarker() {
    // A missing file, section or key gives the empty default, which StartLogonRun takes as nothing
    // parked.
    wchar_t value[256] = {};
    ::GetPrivateProfileStringW(kMarkerSection, kMarkerKey, L"", value, 255, kMarkerFile);
    return value;
}

bool WriteBootMarker(const wchar_t* value) {
    // The call creates the marker file if it does not exist yet.
    return ::WritePrivateProfileStringW(kMarkerSection, kMarkerKey, value, kMarkerFile) != FALSE;
}

}  // namespace qvd
