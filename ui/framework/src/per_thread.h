// One object per thread, kept in ordinary static storage. A thread_local
// with a destructor would register it through the runtime's thread-exit
// list, which holds a reference on the module: a window module using it
// could then never be unloaded. Objects live until the module goes.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace ovelmfc::detail {

template <typename T>
T& PerThread() {
    static std::mutex lock;
    static std::unordered_map<DWORD, std::unique_ptr<T>> objects;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<T>& object = objects[::GetCurrentThreadId()];
    if (!object) object = std::make_unique<T>();
    return *object;
}

}  // namespace ovelmfc::detail
