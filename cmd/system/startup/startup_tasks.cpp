// Root-folder scheduled tasks and Startup-folder shortcuts.
#include <ovelcmd/system/startup_items.h>

#include "startup_internal.h"

#include <ovelcmd/engine/user_context.h>

#include <ovel/com_ptr.h>
#include <ovel/impersonation.h>
#include <ovel/protected_folder.h>
#include <ovel/task_triggers.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <knownfolders.h>
#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwchar>
#include <cwctype>

namespace ovelcmd {

namespace {

constexpr CLSID kTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};
// Size of the link text buffers in characters, terminator included. Target, arguments and working
// folder are read into a buffer of their own, so a command built from a link has at most 1023 + 1
// + 1023 characters.
constexpr DWORD kLinkTextChars = 1024;

// Owns one BSTR and frees it in the destructor. Copying is deleted because two owners would free
// the same string twice.
class Bstr {
public:
    Bstr() = default;
    // The length comes from the string's size, not from a terminator, so an empty text still
    // becomes an allocated BSTR of length 0 rather than a null one.
    explicit Bstr(const std::wstring& text) : s_(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { ::SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return s_; }
    // For out parameters. The old string is freed first, so an instance can be filled again
    // without a leak, but a pointer taken from get() earlier is dead after this call.
    BSTR* put() {
        ::SysFreeString(s_);
        s_ = nullptr;
        return &s_;
    }
    // A null BSTR reads as empty text, which lets callers ignore a failed getter and still get a
    // usable string.
    std::wstring text() const { return s_ ? std::wstring(s_, ::SysStringLen(s_)) : std::wstring(); }

private:
    BSTR s_ = nullptr;
};

// The variant borrows the BSTR without copying it. The Bstr behind it must outlive the call it is
// passed to, and VariantClear must not be run on the result, or the string would be freed twice.
VARIANT TextVariant(BSTR text) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

// VT_EMPTY stands for "not given" in the Task Scheduler calls: in Connect it means this computer
// and the caller's own account, in RegisterTaskDefinition no password.
VARIANT EmptyVariant() {
    VARIANT v;
    ::VariantInit(&v);
    return v;
}

// Steps 1 to 4 of every Task Scheduler walk: COM, the process security, the
// service, the root folder and its tasks (hidden ones too).
struct RootTasks {
    ovel::ComPtr<ITaskService> service;
    ovel::ComPtr<ITaskFolder> folder;
    ovel::ComPtr<IRegisteredTaskCollection> tasks;
};

// COM must already be initialized on the calling thread. On false the struct may be partly filled,
// so callers leave at once and use none of its pointers.
bool OpenRootTasks(RootTasks& root) {
    // COM accepts the process security once. A later walk in the same process gets an error here,
    // which is why a failure is traced and the walk goes on with the settings in force.
    HRESULT hr = ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, 0, nullptr);
    if (FAILED(hr)) ovel::TraceFormat("\nCoInitializeSecurity failed: %lx", static_cast<unsigned long>(hr));
    hr = ::CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                            root.service.put_void());
    if (FAILED(hr)) {
        ovel::TraceFormat("Failed to CoCreate an instance of the TaskService class: %lx",
                          static_cast<unsigned long>(hr));
        return false;
    }
    hr = root.service->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant());
    if (FAILED(hr)) {
        ovel::TraceFormat("ITaskService::Connect failed: %lx", static_cast<unsigned long>(hr));
        return false;
    }
    // Tasks in subfolders of the root are not looked at, since GetTasks returns the tasks of the
    // one folder it is called on.
    Bstr rootPath(L"\\");
    hr = root.service->GetFolder(rootPath.get(), root.folder.put());
    if (FAILED(hr)) {
        ovel::TraceFormat("Cannot get Root Folder pointer: %lx", static_cast<unsigned long>(hr));
        return false;
    }
    hr = root.folder->GetTasks(TASK_ENUM_HIDDEN, root.tasks.put());
    if (FAILED(hr)) {
        ovel::TraceFormat("Cannot get the registered tasks.: %lx", static_cast<unsigned long>(hr));
        return false;
    }
    return true;
}

// The index counts from 1, as Task Scheduler collections do, and travels as a VT_I4 variant. True
// means that the call succeeded and the pointer is set.
bool TaskAt(RootTasks& root, LONG index, ovel::ComPtr<IRegisteredTask>& task) {
    VARIANT position;
    ::VariantInit(&position);
    position.vt = VT_I4;
    position.lVal = index;
    return SUCCEEDED(root.tasks->get_Item(position, task.put())) && task;
}

// Looks at trigger 1 alone, so a task is judged by its first trigger even if it has more. A task
// without triggers fails at get_Item. The type is valid only when the result is true.
bool FirstTrigger(ITaskDefinition* definition, ovel::ComPtr<ITrigger>& trigger, TASK_TRIGGER_TYPE2& type) {
    ovel::ComPtr<ITriggerCollection> triggers;
    if (FAILED(definition->get_Triggers(triggers.put())) || !triggers) return false;
    if (FAILED(triggers->get_Item(1, trigger.put())) || !trigger) return false;
    return SUCCEEDED(trigger->get_Type(&type));
}

// ITrigger has no delay; it sits on the logon and boot interfaces, hence the query by type. Any
// type but logon is treated as boot, so callers filter the type first. The viewed flag separates
// "no delay set" from "interface not available", which both return empty text.
std::wstring TriggerDelay(ITrigger* trigger, int type, bool& viewed) {
    Bstr delay;
    viewed = false;
    if (type == TASK_TRIGGER_LOGON) {
        ovel::ComPtr<ILogonTrigger> logon;
        if (FAILED(trigger->QueryInterface(__uuidof(ILogonTrigger), logon.put_void()))) return {};
        viewed = true;
        logon->get_Delay(delay.put());
    } else {
        ovel::ComPtr<IBootTrigger> boot;
        if (FAILED(trigger->QueryInterface(__uuidof(IBootTrigger), boot.put_void()))) return {};
        viewed = true;
        boot->get_Delay(delay.put());
    }
    return delay.text();
}

// Changes the definition in memory. The task itself keeps its old delay until the caller registers
// the definition again.
void PutTriggerDelay(ITrigger* trigger, int type, const std::wstring& delay) {
    Bstr text(delay);
    if (type == TASK_TRIGGER_LOGON) {
        ovel::ComPtr<ILogonTrigger> logon;
        if (SUCCEEDED(trigger->QueryInterface(__uuidof(ILogonTrigger), logon.put_void()))) logon->put_Delay(text.get());
    } else {
        ovel::ComPtr<IBootTrigger> boot;
        if (SUCCEEDED(trigger->QueryInterface(__uuidof(IBootTrigger), boot.put_void()))) boot->put_Delay(text.get());
    }
}

bool IsBootOrLogon(TASK_TRIGGER_TYPE2 type) { return type == TASK_TRIGGER_BOOT || type == TASK_TRIGGER_LOGON; }

// A shell link of the path loaded for reading, under COM for the thread.
class LoadedShortcut {
public:
    // On the engine's multithreaded thread the COM scope reports the changed
    // mode and the thread keeps its apartment.
    explicit LoadedShortcut(std::wstring path) : com_(COINIT_APARTMENTTHREADED) {
        // The lower-case copy serves the search alone, and the path keeps its spelling: "Tool"
        // becomes "Tool.lnk", while "TOOL.LNK" stays as it is.
        std::wstring lower = path;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        if (lower.find(L".lnk") == std::wstring::npos) path += L".lnk";
        ovel::ComPtr<IPersistFile> file;
        // The steps run left to right and stop at the first failure. The link is then dropped, so
        // a null Link() is the one sign that creating or loading failed.
        if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link_.put_void())) ||
            !link_.As(file) || FAILED(file->Load(path.c_str(), STGM_READ)))
            link_.reset();
    }
    ~LoadedShortcut() {
        link_.reset();
    }
    LoadedShortcut(const LoadedShortcut&) = delete;
    LoadedShortcut& operator=(const LoadedShortcut&) = delete;
    // Borrowed pointer, valid as long as this object lives. Null when the shortcut could not be
    // loaded, so test it before use.
    IShellLinkW* Link() const { return link_.get(); }

private:
    ovel::ComScope com_;  // first: outlives the link
    ovel::ComPtr<IShellLinkW> link_;
};

// Share mode 0 refuses a file that is open elsewhere as well as one that is missing or denied, so
// false does not prove that the file is absent. The handle is closed again on return.
bool CanOpenExclusively(const std::wstring& path) {
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.valid();
}

// An empty folder stays empty instead of becoming "\", because callers take empty as "no folder".
std::wstring WithBackslash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

std::wstring Expand(const wchar_t* text) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = ::ExpandEnvironmentStringsW(text, buffer, MAX_PATH);
    // The count includes the terminator. 0 is a failure and more than MAX_PATH a buffer too small;
    // in both cases the text comes back unexpanded rather than cut.
    return n == 0 || n > MAX_PATH ? std::wstring(text) : std::wstring(buffer);
}

// The known folder of the user's token, never a value of the user's hive
// read here: the folder is where the user's own rights apply.
std::wstring StartupFolderOf(HANDLE userToken) {
    PWSTR known = nullptr;
    std::wstring folder;
    // The folder is not checked for existence here, so the path returned may be missing on disk; a
    // search in it then finds nothing. The buffer is freed after success and failure alike, and
    // freeing null does nothing.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_DONT_VERIFY, userToken, &known)) && known)
        folder = known;
    ::CoTaskMemFree(known);
    return WithBackslash(folder);
}

}  // namespace

// ---- Tasks -------------------------------------------------------------------------

int IsTriggerDelayShort(ITrigger* trigger, int type) {
    if (type != TASK_TRIGGER_LOGON && type != TASK_TRIGGER_BOOT) return 1;
    bool viewed = false;
    const std::wstring delay = TriggerDelay(trigger, type, viewed);
    // A delay that could not be looked at counts as long, so the task stays out of the list.
    if (!viewed) return 0;
    if (delay.empty()) return 1;
    // In a duration such as "PT25S" the T follows the P directly when there is no day part.
    // "P1DT5S" has "1" in that place and counts as long.
    if (delay.size() < 2 || delay[1] != L'T') return 0;
    // An hour or minute part makes the delay long whatever its number, so the code below has to
    // deal with seconds alone.
    if (delay.find(L'H') != std::wstring::npos || delay.find(L'M') != std::wstring::npos) return 0;
    const std::size_t t = delay.find(L'T');
    std::wstring seconds = delay.substr(t + 1);
    // Drops the unit letter: "25S" becomes "25". With nothing after the T the number reads as 0,
    // which is short.
    if (!seconds.empty()) seconds.pop_back();
    return std::wcstol(seconds.c_str(), nullptr, 10) < 30 ? 1 : 0;
}

// Returns 0 on every path, so the outcome is in the list and the trace, not in the result. A task
// that cannot be read is skipped and does not end the walk.
int EnumScheduledTasks(StartupItemList& list) {
    // Declared before the task pointers, so that they are released while COM is still initialized.
    ovel::ComScope com(COINIT_MULTITHREADED);
    if (FAILED(com.Result())) {
        ovel::TraceFormat("\nCoInitializeEx failed: %lx", static_cast<unsigned long>(com.Result()));
        return 0;
    }
    RootTasks root;
    if (!OpenRootTasks(root)) return 0;
    LONG count = 0;
    if (FAILED(root.tasks->get_Count(&count)) || count == 0) {
        ovel::TraceFormat("\nNo Tasks are currently running");
        return 0;
    }
    ovel::TraceFormat("\nNumber of Tasks : %ld", static_cast<long>(count));
    for (LONG i = 1; i <= count; ++i) {
        ovel::ComPtr<IRegisteredTask> task;
        if (!TaskAt(root, i, task)) continue;
        Bstr name;
        if (FAILED(task->get_Name(name.put())) || !name.get()) continue;
        // Tasks with these two names are left out whatever their state or trigger.
        if (ovel::EqualsNoCase(name.text(), L"OvelSpeedUpManager") || ovel::EqualsNoCase(name.text(), L"QVDSpeedBoot"))
            continue;
        TASK_STATE state = TASK_STATE_UNKNOWN;
        // Disabled and queued tasks are not listed, nor is one whose state cannot be read.
        if (FAILED(task->get_State(&state)) || (state != TASK_STATE_READY && state != TASK_STATE_RUNNING)) continue;
        ovel::ComPtr<ITaskDefinition> definition;
        if (FAILED(task->get_Definition(definition.put())) || !definition) continue;
        ovel::ComPtr<ITrigger> trigger;
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        if (!FirstTrigger(definition.get(), trigger, type) || !IsBootOrLogon(type)) continue;
        ovel::ComPtr<IActionCollection> actions;
        ovel::ComPtr<IAction> action;
        ovel::ComPtr<IExecAction> exec;
        // The first action decides, and it must start a program. The query for IExecAction fails
        // for the other kinds of action, and the task is skipped.
        if (FAILED(definition->get_Actions(actions.put())) || !actions || FAILED(actions->get_Item(1, action.put())) ||
            !action || !action.As(exec))
            continue;
        Bstr path, arguments, folder;
        exec->get_Path(path.put());
        exec->get_Arguments(arguments.put());
        exec->get_WorkingDirectory(folder.put());
        StartupItem item;
        item.ItemName = name.text();
        item.ItemValue = arguments.text().empty() ? path.text() : path.text() + L" " + arguments.text();
        // Quoting comes before GetProcessName below, which therefore works on the same text that
        // the list shows.
        item.ItemValue = QuoteProgramFiles(item.ItemValue);
        item.workingFolder = folder.text();
        // For a task, Type holds its position in this collection, counted from 1. Skipped tasks
        // leave gaps: if task 2 is passed over, the items carry 1, 3 and so on.
        item.Type = static_cast<int>(i);
        item.LocalType = kScheduledTask;
        item.ProcessName = GetProcessName(item.ItemValue);
        // A task delayed by 30 seconds or more is missing from the list, so one that
        // SetTaskBootDelay gave "PT1M" no longer appears at the next enumeration.
        if (IsTriggerDelayShort(trigger.get(), type) == 1) list.Add(item);
    }
    return 0;
}

// Returns 1 when a boot or logon task of that name was found, even if registering it failed; that
// failure shows only in allRegistered. As allRegistered starts true and stays so when nothing was
// found, the two must be read together. The state is not tested, so a disabled task is changed
// too.
int SetTaskBootDelay(const std::wstring& taskName, const std::wstring& delay, bool* allRegistered) {
    if (allRegistered) *allRegistered = true;
    ovel::ComScope com(COINIT_MULTITHREADED);
    if (FAILED(com.Result())) {
        ovel::TraceFormat("\nCoInitializeEx failed: %lx", static_cast<unsigned long>(com.Result()));
        return 0;
    }
    RootTasks root;
    if (!OpenRootTasks(root)) return 0;
    LONG count = 0;
    if (FAILED(root.tasks->get_Count(&count)) || count == 0) {
        ovel::TraceFormat("\nNo Tasks are currently running");
        return 0;
    }
    bool found = false;
    for (LONG i = 1; i <= count; ++i) {
        ovel::ComPtr<IRegisteredTask> task;
        if (!TaskAt(root, i, task)) continue;
        Bstr name;
        if (FAILED(task->get_Name(name.put())) || !ovel::EqualsNoCase(name.text(), taskName)) continue;
        ovel::ComPtr<ITaskDefinition> definition;
        if (FAILED(task->get_Definition(definition.put())) || !definition) continue;
        ovel::ComPtr<ITrigger> trigger;
        TASK_TRIGGER_TYPE2 type = TASK_TRIGGER_EVENT;
        if (!FirstTrigger(definition.get(), trigger, type) || !IsBootOrLogon(type)) continue;
        found = true;
        PutTriggerDelay(trigger.get(), type, delay);
        ovel::ComPtr<IPrincipal> principal;
        Bstr user;
        TASK_LOGON_TYPE logon = TASK_LOGON_NONE;
        // Registration takes the account and logon type as arguments of their own, so they are
        // read back from the definition to keep the task running as the same user.
        if (SUCCEEDED(definition->get_Principal(principal.put())) && principal) {
            principal->get_UserId(user.put());
            principal->get_LogonType(&logon);
        }
        Bstr sddl(L"");
        ovel::ComPtr<IRegisteredTask> registered;
        // Writes the changed definition back. TASK_UPDATE changes a task that exists and does not
        // create one.
        const HRESULT hr = root.folder->RegisterTaskDefinition(name.get(), definition.get(), TASK_UPDATE,
                                                               TextVariant(user.get()), EmptyVariant(), logon,
                                                               TextVariant(sddl.get()), registered.put());
        if (FAILED(hr) && allRegistered) *allRegistered = false;
    }
    // Nothing delayed is no success: the caller would record a delay that
    // no task has.
    if (!found) ovel::TraceFormat("\nNo boot or logon task of that name");
    return found ? 1 : 0;
}

// ---- Shortcuts ----------------------------------------------------------------------

std::wstring ResolveShortcutCommand(const std::wstring& shortcutPath) {
    LoadedShortcut shortcut(shortcutPath);
    if (!shortcut.Link()) return {};
    wchar_t target[kLinkTextChars] = {};
    shortcut.Link()->GetPath(target, kLinkTextChars, nullptr, SLGP_UNCPRIORITY);
    std::wstring path = target;
    // A target that cannot be opened is tried again under the other program folder. The changed
    // path is taken only if it opens; otherwise the link's own target is returned.
    if (!CanOpenExclusively(path)) {
        constexpr wchar_t kX86[] = L"Program Files (x86)";
        std::wstring native = path;
        bool replaced = false;
        for (std::size_t at = native.find(kX86); at != std::wstring::npos; at = native.find(kX86, at)) {
            // The size counts the terminator, hence the minus 1. "C:\Program Files (x86)\A\a.exe"
            // is matched at 3 and becomes "C:\Program Files\A\a.exe"; the search goes on at 16,
            // behind the 13 characters put in.
            native.replace(at, std::size(kX86) - 1, L"Program Files");
            at += 13;
            replaced = true;
        }
        if (!replaced)
            ::OutputDebugStringW(L"[QVD] Error : Replace Program Files Folder from x86 to x64");
        else if (!CanOpenExclusively(native))
            ::OutputDebugStringW(L"[QVD] Error : Can't find Program Files in x86 Folder");
        else
            path = native;
    }
    wchar_t arguments[kLinkTextChars] = {};
    shortcut.Link()->GetArguments(arguments, kLinkTextChars);
    return path + L" " + arguments;
}

// Loads the shortcut anew, independently of ResolveShortcutCommand. Empty text means either a link
// that cannot be loaded or one without a working folder.
std::wstring GetShortcutWorkingFolder(const std::wstring& shortcutPath) {
    LoadedShortcut shortcut(shortcutPath);
    if (!shortcut.Link()) return {};
    wchar_t folder[kLinkTextChars] = {};
    shortcut.Link()->GetWorkingDirectory(folder, kLinkTextChars);
    return folder;
}

namespace {

// The folder must end in a backslash, because the pattern and the file names are appended to it
// directly.
void ListShortcutsIn(const std::wstring& folder, int localType, StartupItemList& list) {
    // With an empty folder the pattern would be a bare "*.lnk" and would list the process's
    // current directory.
    if (folder.empty()) return;
    WIN32_FIND_DATAW found = {};
    ovel::UniqueFindHandle search(::FindFirstFileW((folder + L"*.lnk").c_str(), &found));
    // A missing folder and one without shortcuts both end here and leave the list as it was.
    if (!search) return;
    do {
        const std::wstring path = folder + found.cFileName;
        StartupItem item;
        item.ItemName = found.cFileName;
        item.ItemValue = QuoteProgramFiles(ResolveShortcutCommand(path));
        item.workingFolder = GetShortcutWorkingFolder(path);
        // The same for all shortcuts, unlike for tasks, where Type is a position. LocalType tells
        // the two startup folders apart.
        item.Type = 1;
        item.LocalType = localType;
        item.ProcessName = GetProcessName(item.ItemValue);
        list.Add(item);
    } while (::FindNextFileW(search.get(), &found));
}

}  // namespace

// Taken from the environment of this process. Should the expansion fail, the path still holds the
// variable's name and a search in it finds nothing.
std::wstring CommonStartupFolder() {
    return WithBackslash(Expand(L"%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs\\startup"));
}

// Empty when there is no token of a logged-on user; the reason goes to the debug output.
std::wstring UserStartupFolder() {
    std::wstring why;
    const ovel::UniqueHandle token = LoggedOnUserToken(why);
    if (!token) {
        ::OutputDebugStringW((L"Startup folder of the user: " + why + L"\n").c_str());
        return {};
    }
    return StartupFolderOf(token.get());
}

// Ends in a backslash like the other folders, or is empty when the store folder cannot be had.
std::wstring ShortcutStoreFolder() {
    const std::wstring store = ovel::SystemDataFolder({kShortcutStoreMaker, kShortcutStoreName}, false);
    return store.empty() ? store : store + L"\\";
}

// Reads the common folder with the process's own rights first, then the user's. Returns 0 on both
// paths; without a logged-on user the list holds the common items alone.
int EnumStartupFolderItems(StartupItemList& list) {
    ListShortcutsIn(CommonStartupFolder(), kCommonStartupFolder, list);
    // The user's folder is read as the user: a link there leads only where
    // the user may read anyway.
    std::wstring why;
    const ovel::UniqueHandle token = LoggedOnUserToken(why);
    if (!token) {
        ::OutputDebugStringW((L"Startup folder of the user not read: " + why + L"\n").c_str());
        return 0;
    }
    const std::wstring folder = StartupFolderOf(token.get());
    // Lasts until the function returns and ends before the token is closed, as it is declared
    // after it. The folder was looked up before, with the token passed explicitly.
    const ovel::Impersonation asUser(token.get());
    // If impersonation did not take hold, the user's folder is left out rather than read with the
    // process's rights.
    if (asUser.Active()) ListShortcutsIn(folder, kUserStartupFolder, list);
    return 0;
}

}  // namespace ovelcmd
