#include "handle_table.h"

#include <windows.h>

namespace ovelcmd {

namespace {

// Numbering starts somewhere different in every load, so that a handle kept
// from an earlier load of the engine is unlikely to name a new object.
std::uint32_t FirstHandle() noexcept {
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    std::uint32_t x = static_cast<std::uint32_t>(counter.QuadPart) ^ (::GetCurrentProcessId() << 16);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return (x & 0x7FFFFFFFu) | 1u;
}

}  // namespace

HandleTable::HandleTable() noexcept : next_(FirstHandle()) {}

std::uint32_t HandleTable::AddLocked(HandleKind kind, void* object, Holder holder) {
    auto found = by_object_.find(object);
    if (found != by_object_.end()) return found->second;
    std::uint32_t handle = next_++;
    while (handle == 0 || by_handle_.count(handle) != 0) handle = next_++;
    by_handle_.emplace(handle, HandleEntry{kind, object, holder});
    try {
        by_object_.emplace(object, handle);
    } catch (...) {
        by_handle_.erase(handle);
        throw;
    }
    return handle;
}

std::uint32_t HandleTable::Add(HandleKind kind, void* object, Holder holder) noexcept {
    if (object == nullptr) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    try {
        return AddLocked(kind, object, holder);
    } catch (...) {
        return 0;
    }
}

void HandleTable::Remove(const void* object) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_object_.find(object);
    if (found == by_object_.end()) return;
    by_handle_.erase(found->second);
    by_object_.erase(found);
}

void HandleTable::RemoveHeldBy(Holder holder) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = by_handle_.begin(); it != by_handle_.end();) {
        if (it->second.holder == holder) {
            by_object_.erase(it->second.object);
            it = by_handle_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<HandleEntry> HandleTable::Find(std::uint32_t handle) const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_handle_.find(handle);
    if (found == by_handle_.end()) return std::nullopt;
    return found->second;
}

std::uint32_t HandleTable::HandleOf(const void* object) const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_object_.find(object);
    return found == by_object_.end() ? 0 : found->second;
}

bool HandleTable::TakeForProcessor(void* object) noexcept {
    if (object == nullptr) return false;
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_object_.find(object);
    if (found == by_object_.end()) {
        try {
            AddLocked(HandleKind::Instance, object, Holder::Processor);
        } catch (...) {
            // Kept without a handle: callbacks then report it as 0.
        }
        return true;
    }
    auto it = by_handle_.find(found->second);
    if (it == by_handle_.end()) return false;
    HandleEntry& entry = it->second;
    if (entry.kind != HandleKind::Instance || entry.holder != Holder::Caller) return false;
    entry.holder = Holder::Processor;
    return true;
}

void* HandleTable::TakeForDeletion(std::uint32_t handle) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_handle_.find(handle);
    if (found == by_handle_.end()) return nullptr;
    if (found->second.kind != HandleKind::Instance || found->second.holder != Holder::Caller) return nullptr;
    void* object = found->second.object;
    by_object_.erase(object);
    by_handle_.erase(found);
    return object;
}

std::uint32_t HandleTable::HandleForReport(void* object) noexcept {
    return Add(HandleKind::Instance, object, Holder::Engine);
}

std::size_t HandleTable::Size() const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    return by_handle_.size();
}

}  // namespace ovelcmd
