// Run keys, the store of disabled entries, the exempt list and the
// command-line rules every reader uses.
#include <ovelcmd/system/startup_items.h>

#include "startup_internal.h"

#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovel/text.h>
#include <ovel/registry.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace ovelcmd {

namespace {

// 16383 characters is the registry's limit for a value name. The data limit is in bytes, so it
// holds 8191 whole characters.
constexpr DWORD kNameChars = 16383;
constexpr DWORD kDataBytes = 16383;

// Names of the suite's own entries, which the store reader passes over.
constexpr const wchar_t* kSuiteEntryNames[] = {L"OvelSpeedUpManager", L"OvelSpeedUpManager2", L"", L"QVDSpeedBoot"};

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// The C runtime's search: the current folder, then each PATH folder.
bool FoundOnPath(const std::wstring& name) {
    if (name.empty()) return false;
    wchar_t found[MAX_PATH] = {};
    ::_wsearchenv(name.c_str(), L"PATH", found);
    return found[0] != L'\0';
}

// Returns the text unexpanded when expansion fails or the result does not fit into `chars`
// characters including the terminator.
std::wstring ExpandVariables(const std::wstring& text, DWORD chars) {
    std::vector<wchar_t> buffer(chars + 1, L'\0');
    const DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), buffer.data(), chars);
    if (n == 0 || n > chars) return text;
    return buffer.data();
}

struct RawValue {
    std::wstring name;
    DWORD type = 0;
    std::wstring data;
};

// Copies every readable value first, so callers work on a snapshot and not on the open key. Data
// is taken as text whatever its type; the type is kept so that the value can be written back with
// it.
std::vector<RawValue> ReadValues(HKEY key) {
    std::vector<RawValue> values;
    DWORD count = 0;
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS ||
        count == 0)
        return values;
    ovel::TraceFormat("\nNumber of values: %lu\n", static_cast<unsigned long>(count));
    std::vector<wchar_t> name(kNameChars + 1);
    std::vector<BYTE> data(kDataBytes + sizeof(wchar_t));
    for (DWORD i = 0; i < count; ++i) {
        // Both lengths go in as capacity and come out as actual size, so they must be reset for
        // each value, or a short value would shrink the room for the next.
        DWORD nameChars = kNameChars;
        DWORD dataBytes = kDataBytes;
        DWORD type = 0;
        // A value that cannot be read, such as one with more data than the buffer holds, is
        // skipped and the rest are still read.
        if (::RegEnumValueW(key, i, name.data(), &nameChars, nullptr, &type, data.data(), &dataBytes) != ERROR_SUCCESS)
            continue;
        RawValue value;
        value.name.assign(name.data(), nameChars);
        value.type = type;
        const wchar_t* text = reinterpret_cast<const wchar_t*>(data.data());
        // Stored text may or may not end in terminators. "AB" with one takes 6 bytes, which is 3
        // characters, and is trimmed to 2.
        std::size_t chars = dataBytes / sizeof(wchar_t);
        while (chars > 0 && text[chars - 1] == L'\0') --chars;
        value.data.assign(text, chars);
        values.push_back(std::move(value));
    }
    return values;
}

StartupItem EntryFromValue(const RawValue& value, int localType, int checked) {
    StartupItem item;
    item.ItemName = value.name;
    // This text, with quotes where they were added, is what the list shows and what is written
    // when the entry is moved.
    item.ItemValue = QuoteProgramFiles(value.data);
    item.Type = static_cast<int>(value.type);
    item.LocalType = localType;
    item.bChecked = checked;
    item.ProcessName = GetProcessName(item.ItemValue);
    item.workingFolder = ReadStoredWorkingFolder(item.ItemName);
    return item;
}

}  // namespace

// ---- Redirection and architecture -------------------------------------------

bool Is64BitWindows() noexcept {
    // Asks for the machine's architecture, not the process's, so a 32-bit process on 64-bit
    // Windows gets true. Only x64 counts.
    SYSTEM_INFO info = {};
    ::GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

FileSystemRedirectionOff::FileSystemRedirectionOff() noexcept {
    BOOL wow64 = FALSE;
    if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
        // The switch applies to the calling thread, so the object must be destroyed on the thread
        // that made it; old_ is needed to switch back.
        switched_ = ::Wow64DisableWow64FsRedirection(&old_) != FALSE;
        off_ = switched_;
    } else {
        // A 64-bit process sees the native folders already.
        off_ = Is64BitWindows();
    }
}

FileSystemRedirectionOff::~FileSystemRedirectionOff() {
    // Reverts only what the constructor switched; in a 64-bit process there is nothing to undo.
    if (switched_) ::Wow64RevertWow64FsRedirection(old_);
}

// ---- Store access ---------------------------------------------------------------

std::wstring StoreSubKey(const wchar_t* backupKey) { return std::wstring(kStartupStoreKey) + L"\\" + backupKey; }

// The names are part of the stored layout: changing one would orphan entries already disabled
// under it. StoreSubKey cannot take the null result, so callers pass only types listed here.
const wchar_t* BackupKeyOf(int localType) noexcept {
    switch (localType) {
        case kMachineRun: return L"HKLM";
        case kUserRun: return L"HKCU";
        case kScheduledTask: return L"SCHEDULE";
        case kCommonStartupFolder: return L"StartUp\\Public";
        case kNativeMachineRun: return L"Native\\HKLM";
        case kNativeUserRun: return L"Native\\HKCU";
        case kUserStartupFolder: return L"StartUp\\User";
        default: return nullptr;
    }
}

std::wstring ReadStoredWorkingFolder(const std::wstring& name) {
    const ovel::UniqueRegKey key =
        ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, StoreSubKey(L"WORKINGFOLDER").c_str(), kStartupStoreView);
    if (!key) return {};
    // The limit is in bytes, room for 259 characters. A missing value gives an empty text.
    return ovel::ReadRegistryText(key.get(), name.c_str(), 259 * sizeof(wchar_t), ovel::RegistryTextType::kAny)
        .value_or(std::wstring());
}

// ---- Command-line rules -----------------------------------------------------------

std::wstring QuoteProgramFiles(const std::wstring& commandLine) {
    // %ProgramFiles% usually expands to a path with a space, so a line such as
    // %ProgramFiles%\A\B.EXE is put in quotes. A line that already starts with a quote is left as
    // it is.
    if (commandLine.find(L"%ProgramFiles%") == std::wstring::npos || (!commandLine.empty() && commandLine[0] == L'"'))
        return commandLine;
    return L"\"" + commandLine + L"\"";
}

// Gives the file name in upper case, so callers compare without regard to case. Without ".EXE"
// only the first three characters are looked at: "NOTEPAD" gives "NOT", and "C:\A.CMD" gives an
// empty text because its third character is the backslash.
std::wstring GetProcessName(const std::wstring& commandLine) {
    const std::wstring upper = Upper(commandLine);
    const std::size_t exe = upper.find(L".EXE");
    const long p = exe == std::wstring::npos ? -1 : static_cast<long>(exe);
    const std::wstring cut = upper.substr(0, p < 0 ? 3 : static_cast<std::size_t>(p) + 4);
    const std::size_t slash = cut.rfind(L'\\');
    if (slash == std::wstring::npos) return cut;
    // The number of characters after the last backslash. In "C:\A\B.EXE" /X with its opening
    // quote, ".EXE" is at 7 and the backslash at 5, so 7 - 5 + 3 = 5 characters remain: B.EXE.
    const long count = p - static_cast<long>(slash) + 3;
    if (count <= 0) return {};
    if (static_cast<std::size_t>(count) >= cut.size()) return cut;
    return cut.substr(cut.size() - static_cast<std::size_t>(count));
}

// A line that starts with a quote gives the text up to the next quote, or an empty text if there
// is none. A quote further on gives the whole line. Without quotes the line is cut after ".EXE",
// so C:\A\B.EXE /X gives C:\A\B.EXE. The result is in upper case.
std::wstring GetProgramPath(const std::wstring& commandLine) {
    const std::wstring upper = Upper(commandLine);
    const std::size_t quote = upper.find(L'"');
    if (quote != std::wstring::npos) {
        if (quote != 0) return upper;
        const std::size_t end = upper.find(L'"', 1);
        return end == std::wstring::npos ? std::wstring() : upper.substr(1, end - 1);
    }
    const std::size_t exe = upper.find(L".EXE");
    return upper.substr(0, exe == std::wstring::npos ? 3 : exe + 4);
}

int IsRundllTargetPresent(const std::wstring& commandLine) {
    std::wstring text = Upper(commandLine);
    const std::size_t rundll = text.find(L"RUNDLL32.EXE");
    // 13 is the 12 characters of RUNDLL32.EXE and the one separator after it.
    if (rundll != std::wstring::npos) text.erase(0, rundll + 13);
    const std::size_t dll = text.find(L".DLL");
    // Cuts off the entry point and arguments after the DLL: "C:\A\B.DLL",RUN keeps its opening
    // quote and ends at .DLL. The loop below then drops the quote, leaving C:\A\B.DLL.
    text = text.substr(0, dll == std::wstring::npos ? 3 : dll + 4);
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t quote = text.rfind(L'"');
        if (quote == std::wstring::npos) break;
        text.erase(0, quote + 1);
    }
    // Tried as a path first, with and without redirection, then by a search of PATH in the same
    // two ways, since a 32-bit process sees different system folders in each.
    if (FileExists(text)) return 1;
    {
        FileSystemRedirectionOff native;
        if (native.Off() && FileExists(text)) return 1;
    }
    if (FoundOnPath(text)) return 1;
    if (Is64BitWindows()) {
        FileSystemRedirectionOff native;
        if (native.Off() && FoundOnPath(text)) return 1;
    }
    return 0;
}

// ---- Run keys ---------------------------------------------------------------------

void EnumRunKeyValues(HKEY key, StartupItemList& list, int localType) {
    for (const RawValue& value : ReadValues(key)) {
        const StartupItem item = EntryFromValue(value, localType, 0);
        const bool rundll = ovel::EqualsNoCase(item.ProcessName, L"rundll32.exe");
        bool keep = false;
        // A command with a folder has a program path that differs from its process name and is
        // kept without looking for the file. For a bare name such as B.EXE the two are equal, so
        // it must be found on PATH. A rundll32 entry is judged by its DLL.
        if (!item.ItemName.empty() && !rundll && !ovel::EqualsNoCase(item.ProcessName, GetProgramPath(item.ItemValue)))
            keep = true;
        else if (rundll)
            keep = IsRundllTargetPresent(item.ItemValue) == 1;
        else
            keep = FoundOnPath(item.ProcessName);
        if (keep) list.Add(item);
    }
}

int EnumRunKeyItems(StartupItemList& list) {
    ovel::UniqueRegKey key;
    // The order decides the type: when the same name and value turn up in two views, the list
    // keeps the first, so kMachineRun wins over kNativeMachineRun.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | kStartupStoreView, key.put()) == ERROR_SUCCESS)
        EnumRunKeyValues(key.get(), list, kMachineRun);
    key.reset();
    if (OpenUserRegistryKey(kRunKey, KEY_READ, key)) EnumRunKeyValues(key.get(), list, kUserRun);
    key.reset();
    // The native views exist apart from the others only on 64-bit Windows.
    if (!Is64BitWindows()) return 0;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | KEY_WOW64_64KEY, key.put()) == ERROR_SUCCESS)
        EnumRunKeyValues(key.get(), list, kNativeMachineRun);
    key.reset();
    if (OpenUserRegistryKey(kRunKey, KEY_READ | KEY_WOW64_64KEY, key)) EnumRunKeyValues(key.get(), list, kNativeUserRun);
    return 0;
}

// ---- The store ----------------------------------------------------------------------

int EnumBackupValues(HKEY key, StartupItemList& list, int localType) {
    for (const RawValue& value : ReadValues(key)) {
        bool suite = false;
        for (const wchar_t* name : kSuiteEntryNames) suite = suite || ovel::EqualsNoCase(value.name, name);
        if (suite) continue;
        const StartupItem item = EntryFromValue(value, localType, 1);
        // Expanded for the file check only; the entry keeps its variables, so that restoring
        // writes them back as they were stored.
        const std::wstring path = GetProgramPath(ExpandVariables(item.ItemValue, 255));
        bool keep = false;
        // An entry stays listed only while its program can still be found, so what was uninstalled
        // since is passed over. A rundll32 entry is again judged by its DLL.
        if (FileExists(path)) {
            keep = true;
        } else if (ovel::EqualsNoCase(item.ProcessName, L"RUNDLL32.EXE")) {
            keep = IsRundllTargetPresent(item.ItemValue) == 1;
        } else {
            FileSystemRedirectionOff native;
            // Second try in the native folders. A path equal to the process name has no folder to
            // check and is accepted as it is.
            keep = native.Off() && (FileExists(path) || ovel::EqualsNoCase(path, item.ProcessName));
        }
        if (keep) list.Add(item);
    }
    return 1;
}

int EnumDisabledItems(StartupItemList& list) {
    static constexpr int kOrder[] = {kMachineRun, kUserRun, kScheduledTask, kCommonStartupFolder, kUserStartupFolder,
                                     kNativeMachineRun, kNativeUserRun};
    const bool native = Is64BitWindows();
    for (int localType : kOrder) {
        // On 32-bit Windows the two native types are skipped, just as the Run key reader skips
        // them.
        if (!native && (localType == kNativeMachineRun || localType == kNativeUserRun)) continue;
        ovel::UniqueRegKey key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoreSubKey(BackupKeyOf(localType)).c_str(), 0,
                            KEY_READ | kStartupStoreView, key.put()) == ERROR_SUCCESS)
            EnumBackupValues(key.get(), list, localType);
    }
    return 0;
}

int EnumExemptItems(StartupItemList& list) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, StoreSubKey(L"Exempt").c_str(), 0, KEY_READ | kStartupStoreView,
                        key.put()) != ERROR_SUCCESS)
        return 0;
    for (const RawValue& value : ReadValues(key.get())) {
        for (const StartupItem& item : list.Items()) {
            if (ovel::EqualsNoCase(item.ItemName, value.name)) {
                // A copy, so that Remove is not handed a reference into the list it is changing.
                const StartupItem exempt = item;
                list.Remove(exempt);
                // Removing ends the validity of the loop's iterators, so the loop has to stop
                // here. Each exempt name therefore takes out the first entry that matches it.
                break;
            }
        }
    }
    return 1;
}

// Live Run entries and tasks come before the store, so one found in both with the same value stays
// unchecked, since the later duplicate is dropped. Exempt entries can only be taken out once all
// readers have added theirs. Sorting comes last and fixes the positions that ApplyCheckStatusText
// relies on.
void BuildStartupList(StartupItemList& list, bool withStore) {
    list.Clear();
    EnumRunKeyItems(list);
    EnumScheduledTasks(list);
    if (withStore) EnumDisabledItems(list);
    EnumStartupFolderItems(list);
    EnumExemptItems(list);
    list.SortByName();
}

}  // namespace ovelcmd
