// Engine-wide state shared by the engine's units and the command families.
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <windows.h>

#include <cstdint>

class Command;

namespace ovelcmd {

class CategoryRecord;
class HandleTable;

HandleTable& Handles() noexcept;

// The engine module's own instance, stored at attach; the engine's hidden
// windows register their classes with it.
HINSTANCE ModuleInstance() noexcept;
void SetModuleInstance(HINSTANCE instance) noexcept;

// Set while the catalogue is built: from the builder's start to OVELCMD_Release.
[[nodiscard]] bool CatalogueBuilt() noexcept;
void SetCatalogueBuilt(bool built) noexcept;

void EndObjectUse(std::uint32_t handle) noexcept;

// A feature model's step of OVELCMD_Release, run first there in the order
// added (a step added again is kept once; OVELCMD_Release may be called
// again, so steps are repeatable). Only the explicit OVELCMD_Release runs
// them, never the detach notice: a step may wait for another thread or free
// a library, which must not happen under the loader lock. So an engine-wide
// owner of a library, a handle of outside software or a thread is never
// destroyed at unload (ovel::NeverDestroyed, or a raw handle) and gives what
// it holds back in its step. The binder and the public API call
// OVELCMD_Release before they free the engine.
void AddReleaseStep(void (*step)() noexcept) noexcept;

// The rest of OVELCMD_Release, which only frees memory: the relays detached,
// the prototypes deleted, the kept commands swept. The detach notice runs it
// too, for an engine freed without OVELCMD_Release. Once per build.
void ReleaseCatalogue() noexcept;

// An object found by its handle. While this lives, no other thread can
// remove the object's entry, and so no owner can destroy it.
template <typename T>
class Found {
public:
    Found() noexcept = default;
    Found(std::uint32_t handle, T* object) noexcept : handle_(object ? handle : 0), object_(object) {}
    Found(Found&& other) noexcept : handle_(other.handle_), object_(other.object_) { other.object_ = nullptr; }
    Found& operator=(Found&&) = delete;
    Found(const Found&) = delete;
    ~Found() {
        if (object_) EndObjectUse(handle_);
    }

    [[nodiscard]] T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    std::uint32_t handle_ = 0;
    T* object_ = nullptr;
};

// Handle checks for the exported functions: empty for anything that is not a
// live object of the asked kind.
Found<Command> LookupCommand(OVELCMD_HANDLE handle) noexcept;   // prototype or instance
Found<Command> LookupInstance(OVELCMD_HANDLE handle) noexcept;  // instance only
Found<CategoryRecord> LookupCategory(OVELCMD_CATEGORY handle) noexcept;

OVELCMD_HANDLE HandleOf(const Command* command) noexcept;
OVELCMD_CATEGORY HandleOf(const CategoryRecord* category) noexcept;

// One line "[SettingsHub] <model> 초기화 완료" to the debugger output, written by
// each feature model when its start-up ends.
void WriteCompletionLine(const wchar_t* model) noexcept;


}  // namespace ovelcmd
