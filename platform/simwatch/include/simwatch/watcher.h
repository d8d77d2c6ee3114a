// Calls a function on a thread of its own whenever a component of the
// simulated notebook may have changed: once the watch is armed, then on each
// registry change notice of the instance the process works on (a value
// written, a key made or deleted) and of the instances themselves (one made
// or deleted, or the process naming another with simnb::UseInstance).
// Between changes the thread sleeps: a watcher costs an idle process nothing.
//
// Stand-ins create one watcher on first use and keep it until the process
// ends (they are never unloaded while it runs).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace simwatch {

class ComponentWatcher {
public:
    ComponentWatcher(std::wstring component, std::function<void()> on_change);
    // Stops the thread and waits for it; not to be run under the loader lock.
    ~ComponentWatcher();
    ComponentWatcher(const ComponentWatcher&) = delete;
    ComponentWatcher& operator=(const ComponentWatcher&) = delete;

private:
    static DWORD WINAPI ThreadMain(void* self);
    void Run();

    std::wstring component_;
    std::function<void()> on_change_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

}  // namespace simwatch
