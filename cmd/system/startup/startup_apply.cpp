// Moving entries between their startup locations and the store.
#include <ovelcmd/system/startup_items.h>

#include "startup_internal.h"

#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/file_exists.h>
#include <ovel/impersonation.h>
#include <ovel/protected_folder.h>
#include <ovel/unique_handle.h>

namespace ovelcmd {

namespace {

bool IsMachineRun(int localType) { return localType == kMachineRun || localType == kNativeMachineRun; }
bool IsUserRun(int localType) { return localType == kUserRun || localType == kNativeUserRun; }
bool IsShortcut(int localType) { return localType == kCommonStartupFolder || localType == kUserStartupFolder; }

// Opens the key for writing values only. The native types ask for the 64-bit registry view,
// kMachineRun uses the store's view just as its reader does, and kUserRun passes no view flag.
// Reader and writer must agree on the view, or an entry would be deleted in a different key from
// the one it was read from.
bool OpenRunKey(int localType, ovel::UniqueRegKey& key) {
    const REGSAM view = localType == kNativeMachineRun || localType == kNativeUserRun ? KEY_WOW64_64KEY
                                                                                       : REGSAM{0};
    if (IsUserRun(localType)) return OpenUserRegistryKey(kRunKey, KEY_SET_VALUE | view, key);
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0,
                           KEY_SET_VALUE | (localType == kMachineRun ? kStartupStoreView : view),
                           key.put()) == ERROR_SUCCESS;
}

// The size is in bytes and includes the terminator: "abc" is written as 4 characters, 8 bytes.
bool WriteText(HKEY key, const std::wstring& name, DWORD type, const std::wstring& text) {
    return ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A value that is not there counts as deleted.
bool DeleteValue(HKEY key, const std::wstring& name) {
    const LSTATUS status = ::RegDeleteValueW(key, name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Opens the store key and creates it only if that fails, so the first disabled entry of a kind
// makes its own key.
bool WriteStoreValue(const wchar_t* backupKey, const std::wstring& name, DWORD type, const std::wstring& text) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoreSubKey(backupKey).c_str(), 0, KEY_SET_VALUE | kStartupStoreView,
                        key.put()) != ERROR_SUCCESS &&
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, StoreSubKey(backupKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_WRITE | kStartupStoreView, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    return WriteText(key.get(), name, type, text);
}

// A store key that cannot be opened counts as holding nothing, so enabling an entry that was never
// stored succeeds.
bool DeleteStoreValue(const wchar_t* backupKey, const std::wstring& name) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoreSubKey(backupKey).c_str(), 0, KEY_SET_VALUE | kStartupStoreView,
                        key.put()) != ERROR_SUCCESS)
        return true;
    return DeleteValue(key.get(), name);
}

// Meant for the two shortcut types; a different type would get the user's folder. File names are
// appended directly, so the folder text has to end with a backslash.
std::wstring SourceFolder(int localType) {
    return localType == kCommonStartupFolder ? CommonStartupFolder() : UserStartupFolder();
}

// A file of that name in the folder; never one in the current folder when
// the folder is unknown.
bool IsFileIn(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && ovel::PathExists(folder + name);
}

// The logged-on user's token for the moves in that user's folder.
ovel::UniqueHandle UserToken() {
    std::wstring why;
    // On failure the handle is empty. The callers do not test it themselves but stop when the
    // impersonation built on it is not active.
    ovel::UniqueHandle token = LoggedOnUserToken(why);
    if (!token) ::OutputDebugStringW((L"Startup shortcut not moved: " + why + L"\n").c_str());
    return token;
}

// Returns 0 so that a caller can log and fail in one statement.
int Refused(const std::wstring& path) {
    ::OutputDebugStringW((L"Startup shortcut not moved: " + path + L" is a link or not the system's\n").c_str());
    return 0;
}

// No working folder means nothing to record, which counts as success.
bool RecordWorkingFolder(const StartupItem& item) {
    return item.workingFolder.empty() || WriteStoreValue(L"WORKINGFOLDER", item.ItemName, REG_SZ, item.workingFolder);
}

// True when the entry is recorded in the store and no longer starts from its own place. A
// LocalType outside the three kinds changes nothing and counts as done.
bool DisableEntry(const StartupItem& item) {
    const int type = item.LocalType;
    if (IsMachineRun(type) || IsUserRun(type)) {
        ovel::UniqueRegKey run;
        if (!OpenRunKey(type, run)) return false;
        // Stored before it is deleted from the Run key: a failure in between leaves the entry in
        // both places instead of losing it.
        if (!WriteStoreValue(BackupKeyOf(type), item.ItemName, static_cast<DWORD>(item.Type), item.ItemValue))
            return false;
        return DeleteValue(run.get(), item.ItemName);
    }
    if (type == kScheduledTask) {
        // Recorded as delayed only when the delay is set.
        bool registered = true;
        if (SetTaskBootDelay(item.ItemName, kDisabledTaskDelay, &registered) != 1 || !registered) return false;
        const bool stored = WriteStoreValue(L"SCHEDULE", item.ItemName, REG_SZ, item.ItemValue);
        // The working folder is written even when the record above failed; both results then
        // decide the outcome.
        return RecordWorkingFolder(item) && stored;
    }
    if (IsShortcut(type)) {
        if (!MoveShortcutToStore(item.ItemName, type)) {
            // Already in the store (listed from there) is where it should be.
            return !IsFileIn(SourceFolder(type), item.ItemName) && IsFileIn(ShortcutStoreFolder(), item.ItemName);
        }
        // EnumDisabledItems finds shortcuts by their registry record, so a file in the store
        // without one would not be restored. The move is therefore undone.
        if (!WriteStoreValue(BackupKeyOf(type), item.ItemName, REG_SZ, item.ItemValue)) {
            RestoreShortcutFromStore(item.ItemName, type);
            return false;
        }
        return RecordWorkingFolder(item);
    }
    return true;
}

// The reverse of DisableEntry. With keepWorkingFolder the stored folder text stays for tasks and
// shortcuts; RestoreAllStartupItems asks for that, ApplyItemCheckStates does not.
bool EnableEntry(const StartupItem& item, bool keepWorkingFolder) {
    const int type = item.LocalType;
    if (IsMachineRun(type) || IsUserRun(type)) {
        ovel::UniqueRegKey run;
        if (!OpenRunKey(type, run)) return false;
        // The Run value is written before the store record goes, so a failed write leaves the
        // record for another try.
        if (!WriteText(run.get(), item.ItemName, static_cast<DWORD>(item.Type), item.ItemValue)) return false;
        return DeleteStoreValue(BackupKeyOf(type), item.ItemName);
    }
    if (type == kScheduledTask) {
        bool registered = true;
        // Only 0 stops here. If the task turns out not to be registered, its store records are
        // still removed, but the result is false.
        if (SetTaskBootDelay(item.ItemName, L"", &registered) == 0) return false;
        const bool stored = DeleteStoreValue(L"SCHEDULE", item.ItemName);
        const bool folder = keepWorkingFolder || DeleteStoreValue(L"WORKINGFOLDER", item.ItemName);
        return registered && stored && folder;
    }
    if (IsShortcut(type)) {
        if (!RestoreShortcutFromStore(item.ItemName, type)) {
            // A live shortcut that was never moved is where it should be.
            return IsFileIn(SourceFolder(type), item.ItemName) && !IsFileIn(ShortcutStoreFolder(), item.ItemName);
        }
        // Removed only once the file is back; until then the record is what leads to the stored
        // shortcut.
        const bool stored = DeleteStoreValue(BackupKeyOf(type), item.ItemName);
        const bool folder = keepWorkingFolder || DeleteStoreValue(L"WORKINGFOLDER", item.ItemName);
        return stored && folder;
    }
    return true;
}

}  // namespace

int ApplyItemCheckStates(StartupItemList& list) {
    bool all = true;
    for (const StartupItem& item : list.Items()) {
        // A checked entry is a delayed one, so 1 disables and another value enables. The call is
        // made before the results are combined, so that one failure does not keep the remaining
        // entries from being handled. An empty list counts as success.
        const bool done = item.bChecked == 1 ? DisableEntry(item) : EnableEntry(item, false);
        all = all && done;
    }
    return all ? 1 : 0;
}

int MoveShortcutToStore(const std::wstring& fileName, int localType) {
    const std::wstring store = ovel::SystemDataFolder({kShortcutStoreMaker, kShortcutStoreName}, true);
    const std::wstring from = SourceFolder(localType);
    if (store.empty() || from.empty()) return 0;
    ovel::UniqueHandle file;
    if (localType == kCommonStartupFolder) {
        file = ovel::OpenForMove(from + fileName);
    } else {
        // Opened as the user: the shortcut must be one the user may move.
        ovel::UniqueHandle user = UserToken();
        // Covers only this block: the file is opened with the user's rights, while the move into
        // the store below runs with the process's own.
        const ovel::Impersonation asUser(user.get());
        if (!asUser.Active()) return 0;
        file = ovel::OpenForMove(from + fileName);
    }
    if (!file) return 0;
    // The check and the move use the same open handle, so the file that was checked is the one
    // that moves, even if the name has come to mean another file.
    if (!ovel::IsPlainSingleFile(file.get())) return Refused(from + fileName);
    return ovel::MoveOpenedFile(file.get(), store + L"\\" + fileName) ? 1 : 0;
}

// The stored file is opened with the process's own rights for both folders; the check before the
// move depends on where the file goes.
int RestoreShortcutFromStore(const std::wstring& fileName, int localType) {
    const std::wstring store = ovel::SystemDataFolder({kShortcutStoreMaker, kShortcutStoreName}, false);
    const std::wstring to = SourceFolder(localType);
    if (store.empty() || to.empty()) return 0;
    const std::wstring path = store + L"\\" + fileName;
    ovel::UniqueHandle file = ovel::OpenForMove(path);
    if (!file) return 0;
    if (localType == kCommonStartupFolder) {
        // Into a folder that every user's log-on runs: only the system's own.
        if (!ovel::IsTrustedHandle(file.get())) return Refused(path);
        return ovel::MoveOpenedFile(file.get(), to + fileName) ? 1 : 0;
    }
    if (!ovel::IsPlainSingleFile(file.get())) return Refused(path);
    ovel::UniqueHandle user = UserToken();
    // Unlike in MoveShortcutToStore, this lasts through the move, so the file is placed in the
    // user's folder with the user's rights.
    const ovel::Impersonation asUser(user.get());
    if (!asUser.Active()) return 0;
    return ovel::MoveOpenedFile(file.get(), to + fileName) ? 1 : 0;
}

int RestoreAllStartupItems(StartupItemList& list) {
    list.Clear();
    // Reads only the store, so live entries are left alone. The exempt list is not applied either,
    // so exempt entries are restored too.
    EnumDisabledItems(list);
    // Results are ignored so that one entry that fails does not hold up the others. With the
    // marker deleted next, BootOptimize would begin again from its first run.
    for (const StartupItem& item : list.Items()) EnableEntry(item, true);
    ::DeleteFileW(BootMarkerPath().c_str());
    return 0;
}

int DelayAllStartupItems(StartupItemList& list) {
    // Leaves out the store's records, since those entries are already disabled.
    BuildStartupList(list, false);
    for (StartupItem& item : list.Items()) item.bChecked = 1;
    return ApplyItemCheckStates(list);
}

}  // namespace ovelcmd
