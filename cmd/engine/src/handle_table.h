// Opaque 32-bit handles for the objects the engine hands out.
//
// Every category, prototype and command instance that leaves the engine is
// named by a number from this table, never by its address: the number fits a
// 32-bit field in both builds and a number that is stale, made up or of the
// wrong kind is simply not found.
//
// Calls may come from several threads. An object found through BeginUse() is
// kept from removal until the use ends: removing an entry waits for the uses
// of other threads (the removing thread's own uses cannot hold it up).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ovelcmd {

enum class HandleKind : std::uint8_t { Category, Prototype, Instance };

// Who owns a command instance, and so who may destroy it.
enum class Holder : std::uint8_t {
    None,       // categories and prototypes: the category tree
    Caller,     // made by OVELCMD_GetCommand and not pushed yet
    Processor,  // pushed: kept by the command processor until discarded
    Engine,     // a long-lived engine object that reported through the processor
};

struct HandleEntry {
    HandleKind kind;
    void* object;
    Holder holder;
};

class HandleTable {
public:
    HandleTable() noexcept;
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // Registers the object and returns its new handle; an object already
    // registered keeps its handle and entry. 0 when memory runs out or the
    // object is being removed.
    std::uint32_t Add(HandleKind kind, void* object, Holder holder) noexcept;
    // Drops the object's entry once no other thread uses it.
    void Remove(const void* object) noexcept;
    // Drops every entry held by `holder`.
    void RemoveHeldBy(Holder holder) noexcept;

    [[nodiscard]] std::optional<HandleEntry> Find(std::uint32_t handle) const noexcept;
    // The live object of one of the given kinds, kept from removal by other
    // threads until the calling thread's EndUse of the handle; null (and no
    // use begun) for anything else.
    [[nodiscard]] void* BeginUse(std::uint32_t handle, bool category, bool prototype, bool instance) noexcept;
    void EndUse(std::uint32_t handle) noexcept;
    [[nodiscard]] std::uint32_t HandleOf(const void* object) const noexcept;

    // Hands an instance to the processor: an unregistered object or one held
    // by its caller becomes held by the processor. False for prototypes,
    // categories, instances that someone else already holds and objects
    // being removed.
    bool TakeForProcessor(void* object) noexcept;
    // Removes a caller-held instance (once no other thread uses it) and
    // returns it; null for anything else.
    void* TakeForDeletion(std::uint32_t handle) noexcept;
    // The handle under which a notifying command is reported; an object that
    // was never registered gets an engine-held instance handle.
    std::uint32_t HandleForReport(void* object) noexcept;

    [[nodiscard]] std::size_t Size() const noexcept;

private:
    struct Slot {
        HandleEntry entry;
        std::vector<unsigned long> users;  // thread ids, one per use
        bool removing = false;
    };

    std::uint32_t AddLocked(HandleKind kind, void* object, Holder holder);
    // Marks the slot as going, waits for other threads' uses, then erases it.
    void EraseLocked(std::unique_lock<std::mutex>& guard, std::uint32_t handle);

    mutable std::mutex lock_;
    std::condition_variable use_ended_;
    std::uint32_t next_;
    std::unordered_map<std::uint32_t, Slot> by_handle_;
    std::unordered_map<const void*, std::uint32_t> by_object_;
};

}  // namespace ovelcmd
