#include "simwatch/watcher.h"

#include <simnb/state.h>

#include <ovel/unique_handle.h>

#include <utility>

namespace simwatch {

ComponentWatcher::ComponentWatcher(std::wstring component, std::function<void()> on_change, DWORD poll_ms)
    : component_(std::move(component)), on_change_(std::move(on_change)), poll_ms_(poll_ms) {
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

void ComponentWatcher::Run() {
    ovel::UniqueRegKey key;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, simnb::ComponentKeyPath(component_).c_str(), 0, nullptr, 0,
                      KEY_NOTIFY | KEY_WOW64_64KEY, nullptr, key.put(), nullptr);
    ovel::UniqueHandle changed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    for (;;) {
        if (key) ::RegNotifyChangeKeyValue(key.get(), FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed.get(), TRUE);
        HANDLE waits[] = {stop_, changed.get()};
        DWORD r = ::WaitForMultipleObjects(2, waits, FALSE, poll_ms_);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
        on_change_();
    }
}

}  // namespace simwatch
