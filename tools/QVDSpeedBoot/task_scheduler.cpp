/*
 * Connects to the Task Scheduler service, opens its root folder and hands out the tasks there by
 * index. The constructor does the whole chain, and each step needs the one before it; a failure
 * other than that of the process security ends it with tasks_ null. Count then answers 0 and At
 * false, so a caller can loop over the tasks without checking for errors first.
 */
#include "task_scheduler.h"

#include <oleauto.h>

#include <cstdio>

namespace qvd {

namespace {

constexpr CLSID kTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};

VARIANT EmptyVariant() {
    VARIANT v;
    ::VariantInit(&v);
    return v;
}

void Report(const char* format, HRESULT hr) {
    std::printf(format, static_cast<unsigned>(hr));
    std::fflush(stdout);
}

}  // namespace

Bstr::~Bstr() { ::SysFreeString(s_); }

// Frees the string held so far, so one Bstr can serve several out-parameters in turn without
// leaking.
BSTR* Bstr::put() {
    ::SysFreeString(s_);
    s_ = nullptr;
    return &s_;
}

std::wstring Bstr::text() const { return s_ ? std::wstring(s_, ::SysStringLen(s_)) : std::wstring(); }

bool Bstr::empty() const { return !s_ || ::SysStringLen(s_) == 0; }

RootTasks::RootTasks() {
    // RPC_E_CHANGED_MODE means the thread already runs COM in another apartment model; COM is
    // usable then, so the chain goes on.
    if (FAILED(com_.Result()) && com_.Result() != RPC_E_CHANGED_MODE) {
        Report("\nCoInitializeEx failed: %x", com_.Result());
        return;
    }
    HRESULT hr = ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, 0, nullptr);
    // COM takes the process security once per process, so a second RootTasks gets an error here.
    // It is reported and the chain continues under the settings in force.
    if (FAILED(hr)) Report("\nCoInitializeSecurity failed: %x", hr);
    hr = ::CoCreateInstance(kTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                            service_.put_void());
    if (FAILED(hr)) {
        Report("Failed to CoCreate an instance of the TaskService class: %x", hr);
        return;
    }
    hr = service_->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant());
    if (FAILED(hr)) {
        Report("ITaskService::Connect failed: %x", hr);
        return;
    }
    BSTR root = ::SysAllocString(L"\\");
    hr = service_->GetFolder(root, folder_.put());
    ::SysFreeString(root);
    if (FAILED(hr) || !folder_) {
        Report("Cannot get Root Folder pointer: %x", hr);
        return;
    }
    hr = folder_->GetTasks(TASK_ENUM_HIDDEN, tasks_.put());
    if (FAILED(hr)) {
        tasks_.reset();
        Report("Cannot get the registered tasks.: %x", hr);
    }
}

RootTasks::~RootTasks() {
    tasks_.reset();
    folder_.reset();
    service_.reset();
}

LONG RootTasks::Count() const {
    LONG count = 0;
    if (!tasks_ || FAILED(tasks_->get_Count(&count))) return 0;
    return count;
}

bool RootTasks::At(LONG index, ovel::ComPtr<IRegisteredTask>& task) const {
    if (!tasks_) return false;
    VARIANT position;
    ::VariantInit(&position);
    position.vt = VT_I4;
    position.lVal = index;
    return SUCCEEDED(tasks_->get_Item(position, task.put())) && task;
}

}  // namespace qvd
