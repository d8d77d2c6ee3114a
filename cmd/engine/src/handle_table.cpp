/*
 * Gives engine objects their numbers and finds them again through two maps that must agree: handle
 * to slot, and object to handle. One mutex guards both. A use records the calling thread's id in
 * the slot and EndUse takes it out; removal marks the slot, waits until other threads' ids are
 * gone, then erases both entries. From the mark on, lookups treat the entry as absent. The
 * recorded holder decides what may happen to an instance: while its caller holds it, it can pass
 * to the processor or be taken for deletion.
 */
#include "handle_table.h"

#include <ovel/trace.h>

#include <windows.h>

#include <algorithm>
#include <new>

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
    // Clears the top bit and sets the lowest, giving an odd number from 1 to 0x7FFFFFFF:
    // 0x80000000 becomes 1. The result is never 0, which stands for "no handle".
    return (x & 0x7FFFFFFFu) | 1u;
}

}  // namespace

// ---- HandleTable -----------------------------------------------------------

HandleTable::HandleTable() noexcept : next_(FirstHandle()) {}

HandleTable::~HandleTable() = default;

// The caller must hold lock_. For an object already registered, kind and holder are ignored and
// the old entry stands.
std::uint32_t HandleTable::AddLocked(HandleKind kind, void* object, Holder holder) {
    auto found = by_object_.find(object);
    if (found != by_object_.end()) {
        auto slot = by_handle_.find(found->second);
        return slot != by_handle_.end() && slot->second.removing ? 0 : found->second;
    }
    // The counter may wrap past 0xFFFFFFFF; the loop then skips 0 and numbers still in use.
    std::uint32_t handle = next_++;
    while (handle == 0 || by_handle_.count(handle) != 0) handle = next_++;
    by_handle_.emplace(handle, Slot{HandleEntry{kind, object, holder}, {}, false});
    // Both maps get the entry or neither does: if the second insert throws, the first is undone.
    try {
        by_object_.emplace(object, handle);
    } catch (...) {
        by_handle_.erase(handle);
        throw;
    }
    return handle;
}

// Needs the lock held. The wait releases it, so other calls run meanwhile; if another thread
// erased the slot first, this one just returns.
void HandleTable::EraseLocked(std::unique_lock<std::mutex>& guard, std::uint32_t handle) {
    auto slot = by_handle_.find(handle);
    if (slot == by_handle_.end()) return;
    slot->second.removing = true;
    const unsigned long self = ::GetCurrentThreadId();
    // Own uses are left out, since waiting for them would never end. With users {7, 7, 9}, thread
    // 7 waits only for 9.
    use_ended_.wait(guard, [&] {
        auto it = by_handle_.find(handle);
        if (it == by_handle_.end()) return true;
        const auto& users = it->second.users;
        return std::all_of(users.begin(), users.end(), [&](unsigned long id) { return id == self; });
    });
    // Looked up again: the map may have changed while the lock was released.
    slot = by_handle_.find(handle);
    if (slot == by_handle_.end()) return;
    auto object = by_object_.find(slot->second.entry.object);
    // Erased only if it still names this handle, so a newer registration of the same address would
    // survive.
    if (object != by_object_.end() && object->second == handle) by_object_.erase(object);
    by_handle_.erase(slot);
}

// Must run on the thread that began the use, because uses are matched by thread id. One call ends
// one use; nested uses need one call each.
void HandleTable::EndUse(std::uint32_t handle) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto slot = by_handle_.find(handle);
    if (slot == by_handle_.end()) return;  // removed by the using thread itself
    auto& users = slot->second.users;
    auto mine = std::find(users.begin(), users.end(), ::GetCurrentThreadId());
    if (mine != users.end()) users.erase(mine);
    // Wakes all waiters, as threads removing different handles share this condition.
    if (slot->second.removing) use_ended_.notify_all();
}

std::uint32_t HandleTable::Add(HandleKind kind, void* object, Holder holder) noexcept {
    if (object == nullptr) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    try {
        return AddLocked(kind, object, holder);
    } catch (...) {
        ovel::Trace(L"HandleTable: no handle was made (exception)\n");
        return 0;
    }
}

void HandleTable::Remove(const void* object) noexcept {
    std::unique_lock<std::mutex> guard(lock_);
    auto found = by_object_.find(object);
    if (found == by_object_.end()) return;
    EraseLocked(guard, found->second);
}

// Handles are collected first, because EraseLocked changes the map and may release the lock, which
// would break the loop. If memory runs out, nothing is removed.
void HandleTable::RemoveHeldBy(Holder holder) noexcept {
    std::unique_lock<std::mutex> guard(lock_);
    std::vector<std::uint32_t> handles;
    try {
        for (const auto& [handle, slot] : by_handle_) {
            if (slot.entry.holder == holder) handles.push_back(handle);
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::uint32_t handle : handles) EraseLocked(guard, handle);
}

// Returns a copy and begins no use, so the object may be removed right afterwards.
std::optional<HandleEntry> HandleTable::Find(std::uint32_t handle) const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_handle_.find(handle);
    if (found == by_handle_.end() || found->second.removing) return std::nullopt;
    return found->second.entry;
}

void* HandleTable::BeginUse(std::uint32_t handle, bool category, bool prototype, bool instance) noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_handle_.find(handle);
    if (found == by_handle_.end() || found->second.removing) return nullptr;
    Slot& slot = found->second;
    switch (slot.entry.kind) {
        case HandleKind::Category:
            if (!category) return nullptr;
            break;
        case HandleKind::Prototype:
            if (!prototype) return nullptr;
            break;
        case HandleKind::Instance:
            if (!instance) return nullptr;
            break;
    }
    try {
        // This entry is what holds up removal. Without a matching EndUse, another thread removing
        // the handle would wait forever.
        slot.users.push_back(::GetCurrentThreadId());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return slot.entry.object;
}

std::uint32_t HandleTable::HandleOf(const void* object) const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_object_.find(object);
    if (found == by_object_.end()) return 0;
    auto slot = by_handle_.find(found->second);
    return slot == by_handle_.end() || slot->second.removing ? 0 : found->second;
}

bool HandleTable::TakeForProcessor(void* object) noexcept {
    if (object == nullptr) return false;
    std::lock_guard<std::mutex> guard(lock_);
    auto found = by_object_.find(object);
    if (found == by_object_.end()) {
        try {
            AddLocked(HandleKind::Instance, object, Holder::Processor);
        } catch (...) {
            ovel::Trace(L"HandleTable: a command was kept without a handle (exception)\n");
            // Kept without a handle: callbacks then report it as 0.
        }
        return true;
    }
    auto it = by_handle_.find(found->second);
    if (it == by_handle_.end() || it->second.removing) return false;
    HandleEntry& entry = it->second.entry;
    // A second push of the same instance fails here, as its holder is then Processor.
    if (entry.kind != HandleKind::Instance || entry.holder != Holder::Caller) return false;
    entry.holder = Holder::Processor;
    return true;
}

void* HandleTable::TakeForDeletion(std::uint32_t handle) noexcept {
    std::unique_lock<std::mutex> guard(lock_);
    auto found = by_handle_.find(handle);
    if (found == by_handle_.end() || found->second.removing) return nullptr;
    // Copied, because EraseLocked destroys the slot.
    const HandleEntry entry = found->second.entry;
    if (entry.kind != HandleKind::Instance || entry.holder != Holder::Caller) return nullptr;
    EraseLocked(guard, handle);
    return entry.object;
}

std::uint32_t HandleTable::HandleForReport(void* object) noexcept {
    return Add(HandleKind::Instance, object, Holder::Engine);
}

std::size_t HandleTable::Size() const noexcept {
    std::lock_guard<std::mutex> guard(lock_);
    return by_handle_.size();
}

}  // namespace ovelcmd
