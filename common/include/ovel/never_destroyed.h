// Static storage for an object whose destructor must never run: a module-wide
// owner of libraries, outside software's handles or threads, destroyed at
// unload under the loader lock otherwise. Its owner releases what it holds
// explicitly; a module unloaded without that leaves it to Windows.
#pragma once

#include <new>
#include <utility>

namespace ovel {

template <typename T>
class NeverDestroyed {
public:
    template <typename... Args>
    explicit NeverDestroyed(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    ~NeverDestroyed() = default;

    [[nodiscard]] T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace ovel
