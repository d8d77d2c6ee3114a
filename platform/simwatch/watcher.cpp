#include "simwatch/watcher.h"

#include <simnb/state.h>

#include <ovel/unique_handle.h>

#include <utility>

namespace simwatch {

ComponentWatcher::ComponentWatcher(std::wstring component, std::function<void()> on_change)
    : component_(std::move(component)), on_change_(std::move(on_change)) {
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = ::CreateThread(nullptr, 0, &ComponentWatcher::ThreadMain, this, 0, nullptr);
}

ComponentWatcher::~ComponentWatcher() {
    if (stop_) ::SetEvent(stop_);
    if (thread_) {
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
    }
    if (stop_) ::CloseHandle(stop_);
}

DWORD WINAPI ComponentWatcher::ThreadMain(void* self) {
    static_cast<ComponentWatcher*>(self)->Run();
    return 0;
}

namespace {

constexpr REGSAM kView = KEY_WOW64_64KEY;
constexpr DWORD kChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
// Only where the simulated notebook's key cannot be watched.
constexpr DWORD kLookWithoutNoticeMs = 200;

bool Arm(const ovel::UniqueRegKey& key, HANDLE event) {
    return key && ::RegNotifyChangeKeyValue(key.get(), TRUE, kChanges, event, TRUE) == ERROR_SUCCESS;
}

}  // namespace

// The whole simulated notebook is watched, not the component's key alone:
// the instance a look reads follows the process's environment, which can
// name another instance at any time, and a cleared machine deletes keys of
// which Wine tells only the parent.
void ComponentWatcher::Run() {
    const std::wstring instance = simnb::ComponentKeyPath(L"");
    const std::wstring root = instance.substr(0, instance.rfind(L'\\'));
    ovel::UniqueHandle changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ovel::UniqueRegKey tree;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, nullptr, 0, KEY_NOTIFY | kView, nullptr, tree.put(),
                      nullptr);
    bool armed = Arm(tree, changed.get());
    on_change_();  // what changed before the watch was armed

    for (;;) {
        HANDLE waits[] = {stop_, changed.get()};
        const DWORD r = ::WaitForMultipleObjects(2, waits, FALSE, armed ? INFINITE : kLookWithoutNoticeMs);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
        // Armed again before the look: a change made during it wakes again.
        armed = Arm(tree, changed.get());
        on_change_();
    }
}

}  // namespace simwatch
