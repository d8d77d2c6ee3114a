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

bool Arm(const ovel::UniqueRegKey& key, BOOL subtree, HANDLE event) {
    return key && ::RegNotifyChangeKeyValue(key.get(), subtree, kChanges, event, TRUE) == ERROR_SUCCESS;
}

// A key whose handle still works (a deleted key's fails every call).
bool Alive(const ovel::UniqueRegKey& key) {
    return key && ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

// Two watches, each with an event of its own: the root of the simulated
// notebook, which is never deleted, for instances made or deleted and for
// another instance named (simnb::UseInstance); and the whole key of the
// instance in use, which a clear deletes, telling only the root. The
// instance follows the process's environment and is looked up at each wake.
// Both are armed before each look: a change made during it wakes again.
void ComponentWatcher::Run() {
    const std::wstring root = simnb::RootKeyPath();
    ovel::UniqueHandle root_changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ovel::UniqueHandle instance_changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ovel::UniqueRegKey tree;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, root.c_str(), 0, nullptr, 0, KEY_NOTIFY | kView, nullptr, tree.put(),
                      nullptr);
    std::wstring instance;
    ovel::UniqueRegKey key;
    const auto open_instance = [&](std::wstring path) {
        instance = std::move(path);
        key.reset();
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, instance.c_str(), 0, KEY_NOTIFY | KEY_QUERY_VALUE | kView, key.put());
        if (!Arm(key, TRUE, instance_changed.get())) key.reset();  // made later: the root tells
    };

    bool root_due = true, instance_due = false;
    for (;;) {
        if (root_due) Arm(tree, FALSE, root_changed.get());
        std::wstring now = simnb::ComponentKeyPath(L"");
        if (now != instance || (root_due && !Alive(key)) || (instance_due && !Arm(key, TRUE, instance_changed.get())))
            open_instance(std::move(now));
        on_change_();

        HANDLE waits[] = {stop_, root_changed.get(), instance_changed.get()};
        const DWORD r = ::WaitForMultipleObjects(3, waits, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
        root_due = r == WAIT_OBJECT_0 + 1;
        instance_due = r == WAIT_OBJECT_0 + 2;
    }
}

}  // namespace simwatch
