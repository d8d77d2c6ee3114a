// Stand-in of Windows' Task Scheduler 2.0 server (taskschd.dll) for the
// simulated notebook: CLSID_TaskScheduler's service with the root folder's
// tasks of the task store (task_store.h). Only the members the suite calls
// do anything; the others answer E_NOTIMPL. A definition is a copy of its
// task; registering it with TASK_UPDATE writes the copy back.
#include "task_store.h"

#include <ovel/class_factory.h>
#include <ovel/task_triggers.h>

#include <simnb/state.h>

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using tasksim::SimTask;

namespace {

constexpr CLSID kTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

// Live objects of this server, counted by Object's constructor and destructor. DllCanUnloadNow
// reads it, so a class that does not derive from Object would not hold the DLL in memory through
// this count.
LONG g_objects = 0;
// Handed to the class factory in Factory() and read beside g_objects in DllCanUnloadNow.
LONG g_locks = 0;

// Copies the text into a new BSTR, which the caller owns and frees. Empty text gives an empty but
// non-null BSTR, so a null result here means that the allocation failed; ExecAction::Optional
// exists for the members that must answer null instead.
HRESULT Text(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Yields text for a string variant only. VT_EMPTY, VT_NULL, a number or a null BSTR all give an
// empty string, which leaves the user field of a registration line empty.
std::wstring FromVariant(const VARIANT& v) {
    if (v.vt == VT_BSTR && v.bstrVal) return v.bstrVal;
    return {};
}

// IUnknown and IDispatch of one interface I (and the interfaces it derives
// from, listed in Bases).
template <typename I, typename... Bases>
class Object : public I {
public:
    Object() { ::InterlockedIncrement(&g_objects); }
    // Virtual because Release deletes through this base: the derived class's members, such as its
    // share of the task, must be destroyed as well.
    virtual ~Object() { ::InterlockedDecrement(&g_objects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, __uuidof(I)) ||
            ((IsEqualIID(iid, __uuidof(Bases))) || ...)) {
            *out = static_cast<I*>(this);
            // The caller gets a reference of its own and must release it apart from the one it
            // asked through.
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        // Acting on the interlocked result also makes sure that just one thread sees 0 and
        // deletes.
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    // Calls work through the interface's vtable alone. QueryInterface grants IDispatch, since the
    // interfaces derive from it, but type information and late-bound calls by name answer
    // E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

private:
    // Starts at 1, the creator's reference. A getter that stores a new object in its out parameter
    // passes that reference on, so it must not call AddRef as well, or the object would never be
    // freed.
    LONG refs_ = 1;
};

// Gives the new object's first reference to the caller. With a null out pointer it releases the
// object instead, which deletes it, so getters can create first and leave the check to this.
// Storing through void** relies on the object and its interface having the same address, which
// single inheritance gives here.
template <typename T>
HRESULT HandOut(T* object, void** out) {
    if (!out) {
        object->Release();
        return E_POINTER;
    }
    *out = object;
    return S_OK;
}

using TaskData = std::shared_ptr<SimTask>;

// ---- Triggers --------------------------------------------------------------

template <typename I>
class TriggerBase : public Object<I, ITrigger> {
public:
    explicit TriggerBase(TaskData task) : task_(std::move(task)) {}
    // The stored number is passed on unchanged. A negative one does not get this far, because
    // TriggerCollection hands out no trigger for it.
    HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* type) override {
        if (!type) return E_POINTER;
        *type = static_cast<TASK_TRIGGER_TYPE2>(task_->trigger);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override { return Text(L"", id); }
    HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Repetition(IRepetitionPattern**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Repetition(IRepetitionPattern*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ExecutionTimeLimit(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ExecutionTimeLimit(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StartBoundary(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StartBoundary(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_EndBoundary(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_EndBoundary(BSTR) override { return E_NOTIMPL; }
    // The store has no flag for a single trigger, so each one counts as enabled; whether the task
    // itself is enabled is answered by RegisteredTask.
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override {
        if (!enabled) return E_POINTER;
        *enabled = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL) override { return E_NOTIMPL; }

protected:
    // Shared with the definition that the trigger came from. A delay put here is therefore in the
    // definition when it is registered, and the task stays valid if the client releases the
    // definition before the trigger.
    TaskData task_;
};

// IBootTrigger and ILogonTrigger each declare the delay members on their own, not in ITrigger, so
// this template implements them once for both. The base depends on I, which is why task_ has to be
// reached through this->.
template <typename I>
class DelayTrigger : public TriggerBase<I> {
public:
    using TriggerBase<I>::TriggerBase;
    HRESULT STDMETHODCALLTYPE get_Delay(BSTR* delay) override { return Text(this->task_->delay, delay); }
    // Changes the definition's copy only; the store gets the delay when the definition goes to
    // RegisterTaskDefinition. A null text clears the delay. The text is not checked, so a test can
    // read back exactly what was put.
    HRESULT STDMETHODCALLTYPE put_Delay(BSTR delay) override {
        this->task_->delay = delay ? delay : L"";
        return S_OK;
    }
};

// The delay is all that IBootTrigger adds to ITrigger, so nothing is left to implement here.
class BootTrigger final : public DelayTrigger<IBootTrigger> {
public:
    using DelayTrigger::DelayTrigger;
};

// Adds the user id that a logon trigger has and a boot trigger lacks. It is empty for every task;
// the stored user belongs to the principal.
class LogonTrigger final : public DelayTrigger<ILogonTrigger> {
public:
    using DelayTrigger::DelayTrigger;
    HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) override { return Text(L"", user); }
    HRESULT STDMETHODCALLTYPE put_UserId(BSTR) override { return E_NOTIMPL; }
};

// Any other trigger type: only its type is known.
class OtherTrigger final : public TriggerBase<ITrigger> {
public:
    using TriggerBase::TriggerBase;
};

// Shows the task's one stored trigger as a collection of one item, or of none when the number is
// negative. The members that would add or remove triggers are not implemented, so the count stays
// as the task was loaded.
class TriggerCollection final : public Object<ITriggerCollection> {
public:
    explicit TriggerCollection(TaskData task) : task_(std::move(task)) {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = task_->trigger < 0 ? 0 : 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Item(LONG index, ITrigger** trigger) override {
        if (!trigger) return E_POINTER;
        *trigger = nullptr;
        // The index counts from 1, as in the real collection. With a trigger stored only 1 is
        // valid, and with -1 stored no index is.
        if (index != 1 || task_->trigger < 0) return E_INVALIDARG;
        // The class chosen decides which interfaces the client can ask for. A task with
        // TASK_TRIGGER_LOGON answers to ILogonTrigger and so has a delay; a daily one becomes an
        // OtherTrigger, where asking for ILogonTrigger gives E_NOINTERFACE.
        if (task_->trigger == TASK_TRIGGER_BOOT) *trigger = new BootTrigger(task_);
        else if (task_->trigger == TASK_TRIGGER_LOGON) *trigger = new LogonTrigger(task_);
        else *trigger = new OtherTrigger(task_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Create(TASK_TRIGGER_TYPE2, ITrigger**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Remove(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }

private:
    TaskData task_;
};

// ---- Actions and principal -------------------------------------------------

class ExecAction final : public Object<IExecAction, IAction> {
public:
    explicit ExecAction(TaskData task) : task_(std::move(task)) {}
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override { return Text(L"", id); }
    HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override {
        if (!type) return E_POINTER;
        *type = TASK_ACTION_EXEC;
        return S_OK;
    }
    // An empty path comes back as an empty text, not as null: unlike the arguments and the working
    // directory it does not go through Optional.
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override { return Text(task_->path, path); }
    HRESULT STDMETHODCALLTYPE put_Path(BSTR) override { return E_NOTIMPL; }
    // Windows answers a null text for a missing part.
    HRESULT STDMETHODCALLTYPE get_Arguments(BSTR* arguments) override { return Optional(task_->arguments, arguments); }
    HRESULT STDMETHODCALLTYPE put_Arguments(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WorkingDirectory(BSTR* folder) override { return Optional(task_->folder, folder); }
    HRESULT STDMETHODCALLTYPE put_WorkingDirectory(BSTR) override { return E_NOTIMPL; }

private:
    // Answers S_OK with a null BSTR for empty text, where Text would allocate an empty one. A
    // client therefore has to test for null before it reads the arguments or the folder.
    static HRESULT Optional(const std::wstring& text, BSTR* out) {
        if (!out) return E_POINTER;
        if (text.empty()) {
            *out = nullptr;
            return S_OK;
        }
        return Text(text, out);
    }
    TaskData task_;
};

// Stands for an action of any type but exec. It keeps just the type number, by value, as it
// answers nothing else about the task.
class OtherAction final : public Object<IAction> {
public:
    explicit OtherAction(int type) : type_(type) {}
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override { return Text(L"", id); }
    HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* type) override {
        if (!type) return E_POINTER;
        *type = static_cast<TASK_ACTION_TYPE>(type_);
        return S_OK;
    }

private:
    int type_;
};

// Shows the task's one stored action in the way TriggerCollection shows its trigger: one item, or
// none for a negative number.
class ActionCollection final : public Object<IActionCollection> {
public:
    explicit ActionCollection(TaskData task) : task_(std::move(task)) {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = task_->action < 0 ? 0 : 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Item(LONG index, IAction** action) override {
        if (!action) return E_POINTER;
        *action = nullptr;
        if (index != 1 || task_->action < 0) return E_INVALIDARG;
        // Only an exec action gets the class that answers to IExecAction. For other types that
        // query fails, so a client cannot read a path from them.
        if (task_->action == TASK_ACTION_EXEC) *action = new ExecAction(task_);
        else *action = new OtherAction(task_->action);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_XmlText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_XmlText(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Create(TASK_ACTION_TYPE, IAction**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Remove(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Context(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Context(BSTR) override { return E_NOTIMPL; }

private:
    TaskData task_;
};

// Read-only view of the stored user and logon type. It shares the definition's task, but its put
// members answer E_NOTIMPL, so registering cannot change either through it.
class Principal final : public Object<IPrincipal> {
public:
    explicit Principal(TaskData task) : task_(std::move(task)) {}
    HRESULT STDMETHODCALLTYPE get_Id(BSTR* id) override { return Text(L"Author", id); }
    HRESULT STDMETHODCALLTYPE put_Id(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DisplayName(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DisplayName(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_UserId(BSTR* user) override { return Text(task_->user, user); }
    HRESULT STDMETHODCALLTYPE put_UserId(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LogonType(TASK_LOGON_TYPE* logon) override {
        if (!logon) return E_POINTER;
        *logon = static_cast<TASK_LOGON_TYPE>(task_->logon);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_LogonType(TASK_LOGON_TYPE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_GroupId(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_GroupId(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RunLevel(TASK_RUNLEVEL_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RunLevel(TASK_RUNLEVEL_TYPE) override { return E_NOTIMPL; }

private:
    TaskData task_;
};

// ---- Definition and registered task ----------------------------------------

class Definition final : public Object<ITaskDefinition> {
public:
    // Makes a copy of its own, which all objects handed out from here then share. Edits stay out
    // of the RegisteredTask and the store, and each get_Definition starts again from the task as
    // that RegisteredTask holds it.
    explicit Definition(const SimTask& task) : task_(std::make_shared<SimTask>(task)) {}
    // Lets RegisterTaskDefinition read the edited copy without going through the COM getters.
    const SimTask& Task() const { return *task_; }

    HRESULT STDMETHODCALLTYPE get_RegistrationInfo(IRegistrationInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RegistrationInfo(IRegistrationInfo*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Triggers(ITriggerCollection** triggers) override {
        // Each call makes a new collection, but over the same task, so a delay put through one
        // collection's trigger is read through another's.
        return HandOut(new TriggerCollection(task_), reinterpret_cast<void**>(triggers));
    }
    HRESULT STDMETHODCALLTYPE put_Triggers(ITriggerCollection*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Settings(ITaskSettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Settings(ITaskSettings*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Data(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Data(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Principal(IPrincipal** principal) override {
        return HandOut(new Principal(task_), reinterpret_cast<void**>(principal));
    }
    HRESULT STDMETHODCALLTYPE put_Principal(IPrincipal*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Actions(IActionCollection** actions) override {
        return HandOut(new ActionCollection(task_), reinterpret_cast<void**>(actions));
    }
    HRESULT STDMETHODCALLTYPE put_Actions(IActionCollection*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_XmlText(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_XmlText(BSTR) override { return E_NOTIMPL; }

private:
    TaskData task_;
};

// A snapshot of one task, taken when it was listed or registered. Later changes of the store do
// not show in it, except the enabled flag set through its own put_Enabled. A client that wants the
// current state has to call GetTasks again.
class RegisteredTask final : public Object<IRegisteredTask> {
public:
    explicit RegisteredTask(SimTask task) : task_(std::move(task)) {}
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return Text(task_.name, name); }
    // The store holds root-folder tasks only, so the path is a backslash and the name: "Sync"
    // gives "\Sync".
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override { return Text(L"\\" + task_.name, path); }
    // The enabled flag comes before the stored state: a disabled task with state 3 reports
    // TASK_STATE_DISABLED, and 3 again once it is enabled.
    HRESULT STDMETHODCALLTYPE get_State(TASK_STATE* state) override {
        if (!state) return E_POINTER;
        *state = task_.enabled ? static_cast<TASK_STATE>(task_.state) : TASK_STATE_DISABLED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override {
        if (!enabled) return E_POINTER;
        *enabled = task_.enabled ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Switches the stored task of this name.
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override {
        // Loads the list afresh instead of writing back the snapshot, so changes made to the store
        // since the task was listed are kept.
        std::vector<SimTask> tasks = tasksim::LoadTasks();
        for (SimTask& task : tasks) {
            // Names are compared without regard to case, and the first match is the one switched.
            if (::lstrcmpiW(task.name.c_str(), task_.name.c_str()) != 0) continue;
            task.enabled = enabled != VARIANT_FALSE;
            // Keeps the snapshot in step, so that get_Enabled and get_State of this same object
            // show the switch.
            task_.enabled = task.enabled;
            return tasksim::SaveTasks(tasks) ? S_OK : E_FAIL;
        }
        // The task has gone from the store since it was listed; it is not made anew.
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE Run(VARIANT, IRunningTask**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RunEx(VARIANT, LONG, LONG, BSTR, IRunningTask**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetInstances(LONG, IRunningTaskCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LastRunTime(DATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LastTaskResult(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NumberOfMissedRuns(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NextRunTime(DATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Definition(ITaskDefinition** definition) override {
        return HandOut(new Definition(task_), reinterpret_cast<void**>(definition));
    }
    HRESULT STDMETHODCALLTYPE get_Xml(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRunTimes(const LPSYSTEMTIME, const LPSYSTEMTIME, DWORD*, LPSYSTEMTIME*) override {
        return E_NOTIMPL;
    }

private:
    SimTask task_;
};

// Holds the list as GetTasks loaded it, so the count and the indexes stay the same while a client
// walks through it, even if the store changes meanwhile.
class TaskCollection final : public Object<IRegisteredTaskCollection> {
public:
    explicit TaskCollection(std::vector<SimTask> tasks) : tasks_(std::move(tasks)) {}
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = static_cast<LONG>(tasks_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IRegisteredTask** task) override {
        if (!task) return E_POINTER;
        *task = nullptr;
        VARIANT number;
        ::VariantInit(&number);
        // Takes any variant that converts to a LONG, so the number 2 and the text "2" pick the
        // same task. The converted value is a plain number and needs no VariantClear.
        if (FAILED(::VariantChangeType(&number, &index, 0, VT_I4))) return E_INVALIDARG;
        const LONG i = number.lVal;
        // Valid indexes run from 1 to the count: with three tasks 1 reads tasks_[0], 3 reads
        // tasks_[2], and 0 or 4 is refused.
        if (i < 1 || i > static_cast<LONG>(tasks_.size())) return E_INVALIDARG;
        *task = new RegisteredTask(tasks_[static_cast<std::size_t>(i - 1)]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }

private:
    std::vector<SimTask> tasks_;
};

// ---- Root folder and service -----------------------------------------------

class RootFolder final : public Object<ITaskFolder> {
public:
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return Text(L"\\", name); }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override { return Text(L"\\", path); }
    HRESULT STDMETHODCALLTYPE GetFolder(BSTR, ITaskFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolders(LONG, ITaskFolderCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateFolder(BSTR, VARIANT, ITaskFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteFolder(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTask(BSTR, IRegisteredTask**) override { return E_NOTIMPL; }
    // Reads the store at each call, so a test can change the tasks or the injected failure between
    // two calls of one folder object. The flags are ignored, and an empty store gives a collection
    // with count 0, not an error.
    HRESULT STDMETHODCALLTYPE GetTasks(LONG, IRegisteredTaskCollection** tasks) override {
        if (!tasks) return E_POINTER;
        *tasks = nullptr;
        if (HRESULT hr = tasksim::InjectedFailure(L"GetTasks")) return hr;
        *tasks = new TaskCollection(tasksim::LoadTasks());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeleteTask(BSTR, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterTask(BSTR, BSTR, LONG, VARIANT, VARIANT, TASK_LOGON_TYPE, VARIANT,
                                           IRegisteredTask**) override {
        return E_NOTIMPL;
    }
    // Records the call; an update of an existing task takes the definition's
    // trigger delay.
    HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR path, ITaskDefinition* definition, LONG flags, VARIANT user,
                                                     VARIANT, TASK_LOGON_TYPE logon, VARIANT,
                                                     IRegisteredTask** registered) override {
        // Cleared before any check, so that no failure below leaves a stale pointer with the
        // caller. The out parameter may be null.
        if (registered) *registered = nullptr;
        if (!path || !definition) return E_INVALIDARG;
        // The cast is unchecked: the definition must be one of this server's own Definition
        // objects, as RegisteredTask::get_Definition makes them. NewTask answers E_NOTIMPL, so a
        // client cannot get an empty one here.
        const SimTask& changed = static_cast<Definition*>(definition)->Task();
        // Written before the injected failure and the lookup, so attempts that then fail are on
        // record as well. Updating "Sync" with flags 4, no user, logon type 3 and delay "PT30S"
        // adds "Sync|4||3|PT30S".
        simnb::AppendLine(tasksim::kComponent, L"Registrations",
                          std::wstring(path) + L"|" + std::to_wstring(flags) + L"|" + FromVariant(user) + L"|" +
                              std::to_wstring(static_cast<int>(logon)) + L"|" + changed.delay);
        if (HRESULT hr = tasksim::InjectedFailure(L"Register")) return hr;
        std::vector<SimTask> tasks = tasksim::LoadTasks();
        for (SimTask& task : tasks) {
            // The path must be the bare name, in any case, without the backslash that get_Path
            // puts before it.
            if (::lstrcmpiW(task.name.c_str(), path) != 0) continue;
            // Name, state, action and the rest stay as stored. The user and logon type passed in
            // go into the registration line only.
            task.delay = changed.delay;
            tasksim::SaveTasks(tasks);
            if (registered) *registered = new RegisteredTask(task);
            return S_OK;
        }
        // Reached when no stored task has the name. Nothing is created, whatever the flags ask
        // for.
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }
};

// Entry object of the server, made by the class factory. A client has to call Connect first, then
// GetFolder for the root, and from there GetTasks for the tasks and their definitions.
class TaskService final : public Object<ITaskService> {
public:
    HRESULT STDMETHODCALLTYPE GetFolder(BSTR path, ITaskFolder** folder) override {
        if (!folder) return E_POINTER;
        *folder = nullptr;
        // Holds clients to the order that the real service demands: without a successful Connect
        // on this same object there is no folder.
        if (!connected_) return HRESULT_FROM_WIN32(ERROR_ONLY_IF_CONNECTED);
        // Only the root, written as a single backslash, exists. A null or empty path or any
        // subfolder is answered as not found.
        if (!path || std::wstring(path) != L"\\") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        *folder = new RootFolder;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRunningTasks(LONG, IRunningTaskCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewTask(DWORD, ITaskDefinition**) override { return E_NOTIMPL; }
    // The server, user, domain and password are ignored. An injected failure returns before
    // connected_ is set, so a first Connect that fails leaves GetFolder refusing.
    HRESULT STDMETHODCALLTYPE Connect(VARIANT, VARIANT, VARIANT, VARIANT) override {
        if (HRESULT hr = tasksim::InjectedFailure(L"Connect")) return hr;
        connected_ = true;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* connected) override {
        if (!connected) return E_POINTER;
        *connected = connected_ ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetServer(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectedUser(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectedDomain(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD* version) override {
        if (!version) return E_POINTER;
        *version = 0x10002;
        return S_OK;
    }

private:
    // Kept for each service object: connecting one does not connect another.
    bool connected_ = false;
};

// One factory for the whole DLL, built at the first call. It is a function-local static, so no
// constructor of it runs while the DLL is being loaded.
ovel::ClassFactory<TaskService>& Factory() {
    static ovel::ClassFactory<TaskService> factory(g_locks, nullptr);
    return factory;
}

}  // namespace

// COM calls this export to reach the class. Both the id asked for and the one id served here are
// passed on, and the factory's answer is returned as it is.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return Factory().GetClassObject(clsid, kTaskScheduler, iid, out);
}

// S_OK allows COM to unload the DLL. A single object still held by a client, even just a trigger,
// makes it S_FALSE, since unloading would take the object's code away.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }
