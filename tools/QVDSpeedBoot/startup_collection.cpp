/*
 * Gathers the start-up entries of this machine and user into one candidate list and parks them.
 * RunOptimisation fixes the order: Run values, scheduled tasks and shortcuts are appended, exempt
 * names are taken out, the list is sorted, and then each entry goes to ParkItem. Every collector
 * fills the same StartupItem record, but the Type field differs by source: a registry type for Run
 * values, a task's index for tasks. Sources that cannot be opened add nothing and do not stop the
 * run.
 */
#include "startup_collection.h"

#include "task_scheduler.h"

#include <ovel/com_ptr.h>
#include <ovel/task_triggers.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace qvd {

namespace {

constexpr DWORD kLinkChars = 1024;

// A shell link loaded for reading, under COM for the call.
class LoadedShortcut {
public:
    // Any failure, from creating the link object to loading the file, leaves the link empty, so a
    // null Link() is the one sign of failure callers must test.
    explicit LoadedShortcut(std::wstring path) : com_(COINIT_APARTMENTTHREADED) {
        std::wstring lower = path;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        if (lower.find(L".lnk") == std::wstring::npos) path += L".lnk";
        ovel::ComPtr<IPersistFile> file;
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      link_.put_void())) ||
            !link_.As(file) || FAILED(file->Load(path.c_str(), STGM_READ)))
            link_.reset();
    }
    ~LoadedShortcut() {
        link_.reset();
    }
    LoadedShortcut(const LoadedShortcut&) = delete;
    LoadedShortcut& operator=(const LoadedShortcut&) = delete;
    // Borrowed pointer: it is valid only while this object lives and must not be released by the
    // caller.
    IShellLinkW* Link() const { return link_.get(); }

private:
    ovel::ComScope com_;  // first: outlives the link
    ovel::ComPtr<IShellLinkW> link_;
};

void CollectRunKey(StartupItemList& candidates, int kind) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(RunKeyRoot(kind), kRunKey, 0, KEY_READ | RunKeyView(kind), key.put()) != ERROR_SUCCESS)
        return;
    const std::vector<RegistryText> values = ReadTextValues(key.get());
    std::printf("\nNumber of values: %u\n", static_cast<unsigned>(values.size()));
    std::fflush(stdout);
    for (const RegistryText& value : values) {
        // Reserved names stay in the Run key; LoadStoredItems skips them, so a parked one would be
        // neither started nor restored.
        if (IsReservedName(value.name)) continue;
        StartupItem item;
        item.ItemName = value.name;
        item.ItemValue = QuoteProgramFilesCommand(value.data);
        // The registry type travels with the entry, so a REG_EXPAND_SZ value is stored and later
        // written back as one.
        item.Type = value.type;
        item.LocalType = kind;
        item.ProcessName = GetProcessNameFromCommand(item.ItemValue);
        if (kind == kNativeUserRun) {
            // The user's Run key is one key in both views: its values are
            // the kind 2 candidates already.
            bool seen = false;
            // The comparison uses the command after quoting, as the earlier candidates hold it in
            // that form. It relies on CollectRunValues reading kUserRun first.
            for (const StartupItem& present : candidates.Items())
                seen = seen || (present.LocalType == kUserRun && present.ItemName == item.ItemName &&
                                present.ItemValue == item.ItemValue);
            if (seen) continue;
        }
        candidates.Append(item);
    }
}

bool FirstTrigger(ITaskDefinition* definition, ovel::ComPtr<ITrigger>& trigger, TASK_TRIGGER_TYPE2& type) {
    ovel::ComPtr<ITriggerCollection> triggers;
    if (FAILED(definition->get_Triggers(triggers.put())) || !triggers) return false;
    // Task Scheduler collections count from 1. Only the first trigger is looked at, so a task
    // whose log-on trigger comes second is not a candidate.
    if (FAILED(triggers->get_Item(1, trigger.put())) || !trigger) return false;
    return SUCCEEDED(trigger->get_Type(&type));
}

bool FirstExecAction(ITaskDefinition* definition, ovel::ComPtr<IExecAction>& exec) {
    ovel::ComPtr<IActionCollection> actions;
    ovel::ComPtr<IAction> action;
    TASK_ACTION_TYPE type = TASK_ACTION_EXEC;
    // The chain stops at the first failure, so no null pointer is used further along. Just the
    // first action counts, and it must start a program.
    return SUCCEEDED(definition->get_Actions(actions.put())) && actions &&
           SUCCEEDED(actions->get_Item(1, action.put())) && action && SUCCEEDED(action->get_Type(&type)) &&
           type == TASK_ACTION_EXEC && action.As(exec);
}

}  // namespace

std::wstring QuoteProgramFilesCommand(const std::wstring& command) {
    if (command.find(L"%ProgramFiles%") == std::wstring::npos || (!command.empty() && command[0] == L'"'))
        return command;
    return L"\"" + command + L"\"";
}

void CollectRunValues(StartupItemList& candidates, BOOL noNativeView) {
    CollectRunKey(candidates, kMachineRun);
    CollectRunKey(candidates, kUserRun);
    // 32-bit Windows has one view, and reading the native kinds there would list the same values
    // twice.
    if (noNativeView) return;
    CollectRunKey(candidates, kNativeMachineRun);
    CollectRunKey(candidates, kNativeUserRun);
}

bool IsShortDelayText(const std::wstring& delay) {
    if (delay.empty()) return true;
    // The text is an ISO 8601 duration. "PT15S" has T in second place, no H or M, and 15 between
    // "PT" and "S", so it is short; "PT30S" is not, since the limit is below 30. "PT1M" fails on
    // the M and "P1D" on the missing T.
    if (delay.size() < 2 || delay[1] != L'T') return false;
    if (delay.find_first_of(L"HM", 1) != std::wstring::npos) return false;
    const std::wstring seconds = delay.substr(2, delay.size() - 3);
    return std::wcstol(seconds.c_str(), nullptr, 10) < 30;
}

bool IsShortTriggerDelay(int triggerType, ITrigger* trigger) {
    Bstr delay;
    // The delay is not part of the general ITrigger interface, so the type selects which specific
    // interface is asked for. A trigger that does not offer it is treated as not short, and the
    // task is left alone.
    if (triggerType == TASK_TRIGGER_LOGON) {
        ovel::ComPtr<ILogonTrigger> logon;
        if (FAILED(trigger->QueryInterface(__uuidof(ILogonTrigger), logon.put_void())) || !logon) return false;
        logon->get_Delay(delay.put());
    } else {
        ovel::ComPtr<IBootTrigger> boot;
        if (FAILED(trigger->QueryInterface(__uuidof(IBootTrigger), boot.put_void())) || !boot) return false;
        boot->get_Delay(delay.put());
    }
    return IsShortDelayText(delay.text());
}

void CollectScheduledTasks(StartupItemList& candidates) {
    RootTasks root;
    if (!root.Ready()) return;
    const LONG count = root.Count();
    if (count > 0) {
        std::printf("\nNumber of Tasks : %ld", static_cast<long>(count));
        std::fflush(stdout);
    }
    for (LONG i = 1; i <= count; ++i) {
        ovel::ComPtr<IRegisteredTask> task;
        if (!root.At(i, task)) continue;
        Bstr name;
        if (FAILED(task->get_Name(name.put())) || name.empty()) continue;
        // Both names are reserved ones, which LoadStoredItems passes over; a task parked under
        // them would stay disabled.
        if (ovel::EqualsNoCase(name.text(), L"OvelSpeedUpManager") || ovel::EqualsNoCase(name.text(), L"QVDSpeedBoot"))
            continue;
        TASK_STATE state = TASK_STATE_UNKNOWN;
        // A task that is already disabled is not collected, so a choice made earlier by the user
        // does not enter the store and is not undone by a restore.
        if (FAILED(task->get_State(&state)) || (state != TASK_STATE_READY && state != TASK_STATE_RUNNING)) continue;
        ovel::ComPtr<ITaskDefinition> definition;
        if (FAILED(task->get_Definition(definition.put())) || !definition) continue;
        ovel::ComPtr<ITrigger> trigger;
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        if (!FirstTrigger(definition.get(), trigger, type)) continue;
        if (type != TASK_TRIGGER_LOGON && type != TASK_TRIGGER_BOOT) continue;
        if (!IsShortTriggerDelay(type, trigger.get())) continue;
        ovel::ComPtr<IExecAction> exec;
        if (!FirstExecAction(definition.get(), exec)) continue;
        Bstr path, arguments, folder;
        // The results are not checked: arguments and working folder are optional, and empty
        // arguments add no blank to the command.
        exec->get_Path(path.put());
        exec->get_Arguments(arguments.put());
        exec->get_WorkingDirectory(folder.put());
        StartupItem item;
        item.ItemName = name.text();
        item.ItemValue =
            QuoteProgramFilesCommand(arguments.empty() ? path.text() : path.text() + L" " + arguments.text());
        item.workingFolder = folder.text();
        // Not a registry type here but the task's 1-based index, which ParkItem uses to disable
        // it. The root folder must therefore not gain or lose tasks between collecting and
        // parking; sorting the list does no harm, because the index moves with its entry.
        item.Type = static_cast<DWORD>(i);
        item.LocalType = kScheduledTask;
        item.ProcessName = GetProcessNameFromCommand(item.ItemValue);
        candidates.Append(item);
    }
}

std::wstring ResolveShortcutCommand(const std::wstring& path) {
    LoadedShortcut shortcut(path);
    if (!shortcut.Link()) return {};
    wchar_t target[kLinkChars] = {};
    shortcut.Link()->GetPath(target, kLinkChars, nullptr, SLGP_UNCPRIORITY);
    std::wstring command = target;
    // The link may name the x86 folder for a program installed in the 64-bit one. "C:\Program
    // Files (x86)\A\a.exe" that cannot be read is tried as "C:\Program Files\A\a.exe", and that
    // form is kept only if it can be read; otherwise the link's own target stands.
    if (!IsFileReadable(command)) {
        constexpr wchar_t kX86[] = L"Program Files (x86)";
        constexpr wchar_t kNative[] = L"Program Files";
        std::wstring native = command;
        bool replaced = false;
        for (std::size_t at = native.find(kX86); at != std::wstring::npos; at = native.find(kX86, at)) {
            // The array sizes include the terminators, hence the minus one, both for the length
            // replaced and for the step past the new text.
            native.replace(at, std::size(kX86) - 1, kNative);
            at += std::size(kNative) - 1;
            replaced = true;
        }
        if (!replaced)
            ::OutputDebugStringW(L"[QVD] Error : Replace Program Files Folder from x86 to x64");
        else if (!IsFileReadable(native))
            ::OutputDebugStringW(L"[QVD] Error : Can't find Program Files in x86 Folder");
        else
            command = native;
    }
    wchar_t arguments[kLinkChars] = {};
    shortcut.Link()->GetArguments(arguments, kLinkChars);
    // The blank is added even when the link has no arguments, so such a command ends in a space.
    return command + L" " + arguments;
}

std::wstring GetShortcutWorkingFolder(const std::wstring& path) {
    LoadedShortcut shortcut(path);
    if (!shortcut.Link()) return {};
    wchar_t folder[kLinkChars] = {};
    shortcut.Link()->GetWorkingDirectory(folder, kLinkChars);
    ::OutputDebugStringW(folder);
    return folder;
}

void CollectStartupShortcuts(StartupItemList& candidates) {
    for (int kind : {static_cast<int>(kCommonStartup), static_cast<int>(kUserStartup)}) {
        const std::wstring folder = StartupFolderOf(kind);
        // An empty folder would turn the pattern into a bare "*.lnk" and search the current folder
        // instead.
        if (folder.empty()) continue;
        WIN32_FIND_DATAW found = {};
        ovel::UniqueFindHandle search(::FindFirstFileW((folder + L"*.lnk").c_str(), &found));
        if (!search) continue;
        do {
            const std::wstring path = folder + found.cFileName;
            StartupItem item;
            // The file name with its extension, since ParkShortcutFile and UnparkShortcutFile find
            // the file by it.
            item.ItemName = found.cFileName;
            item.ItemValue = QuoteProgramFilesCommand(ResolveShortcutCommand(path));
            item.workingFolder = GetShortcutWorkingFolder(path);
            item.Type = 1;
            item.LocalType = kind;
            item.ProcessName = GetProcessNameFromCommand(item.ItemValue);
            candidates.Append(item);
        } while (::FindNextFileW(search.get(), &found));
    }
}

void RemoveExemptCandidates(StartupItemList& candidates) {
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kStoreKey) + L"\\Exempt").c_str(), 0, KEY_READ | kStoreView,
                        key.put()) != ERROR_SUCCESS)
        return;
    auto& items = candidates.Items();
    for (const RegistryText& exempt : ReadTextValues(key.get())) {
        for (auto it = items.begin(); it != items.end(); ++it) {
            // Only the name is compared, whatever the kind or command. Erasing invalidates the
            // iterators, so the inner loop stops at once, and each exempt value takes out at most
            // one candidate.
            if (ovel::EqualsNoCase(it->ItemName, exempt.name)) {
                items.erase(it);
                break;
            }
        }
    }
}

void ParkCandidateItems(const StartupItemList& candidates) {
    // One entry that cannot be parked does not keep the others from being parked; ParkItem's
    // answer is not used.
    for (const StartupItem& item : candidates.Items()) ParkItem(item);
}

void RunOptimisation(StartupItemList& candidates, BOOL noNativeView) {
    candidates.Clear();
    CollectRunValues(candidates, noNativeView);
    CollectScheduledTasks(candidates);
    CollectStartupShortcuts(candidates);
    RemoveExemptCandidates(candidates);
    candidates.SortByName();
    ParkCandidateItems(candidates);
    // Written last, once the store has been filled, and also when no candidate was found, because
    // entries parked by earlier runs may still be there to start.
    WriteBootMarker(kMarkerParked);
}

}  // namespace qvd
