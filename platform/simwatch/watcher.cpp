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

bool Arm(const ovel::UniqueRegKey& key, BOOL subtree, DWORD filter, HANDLE event) {
    return key && ::RegNotifyChangeKeyValue(key.get(), subtree, filter, event, TRUE) == ERROR_SUCCESS;
}

// A key whose handle still works (a deleted key's fails every call).
bool Alive(const ovel::UniqueRegKey& key) {
    return key && ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

void ComponentWatcher::Run() {
    const std::wstring path = simnb::ComponentKeyPath(component_);
    const std::wstring instance = simnb::ComponentKeyPath(L"");
    const std::wstring root = instance.substr(0, instance.rfind(L'\\'));
    ovel::UniqueHandle value_changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ovel::UniqueHandle key_made_or_gone(::CreateEventW(nullptr, FALSE, FALSE, nullptr));

    // The root of the simulated notebook is never deleted; a clear deletes
    // an instance's or a component's key, a store makes it again.
    ovel::UniqueRegKey tree, key;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, nullptr, 0, KEY_NOTIFY | kView, nullptr, tree.put(),
                      nullptr);
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_NOTIFY | KEY_QUERY_VALUE | kView, nullptr,
                      key.put(), nullptr);
    Arm(tree, TRUE, REG_NOTIFY_CHANGE_NAME, key_made_or_gone.get());
    Arm(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, value_changed.get());
    on_change_();  // what changed before the watch was armed

    for (;;) {
        HANDLE waits[] = {stop_, value_changed.get(), key_made_or_gone.get()};
        const DWORD r = ::WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
        // Armed again before the look: a change made during it wakes again.
        if (r == WAIT_OBJECT_0 + 2) {
            Arm(tree, TRUE, REG_NOTIFY_CHANGE_NAME, key_made_or_gone.get());
            if (!Alive(key)) {
                key.reset();
                ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_NOTIFY | KEY_QUERY_VALUE | kView, key.put());
                Arm(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, value_changed.get());
            }
        } else if (!Arm(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, value_changed.get())) {
            key.reset();
        }
        on_change_();
    }
}

}  // namespace simwatch
