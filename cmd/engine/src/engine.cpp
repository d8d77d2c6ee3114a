/*
 * Keeps the engine's process-wide state: the module instance, the catalogue flag and the one table
 * that turns handles into commands and categories. The lookups begin a use of the object in that
 * table and return it paired with its handle, and EndObjectUse ends a use by handle. A destroy
 * hook keeps the table in step with commands that are deleted elsewhere.
 */
#include <ovelcmd/engine/engine.h>

#include <ovelcmd/engine/category_tree.h>

#include "handle_table.h"

#include <ovelbase/Command.h>

#include <atomic>
#include <new>
#include <string>

namespace ovelcmd {

namespace {
HINSTANCE g_module_instance = nullptr;
std::atomic<bool> g_catalogue_built{false};
}  // namespace

bool CatalogueBuilt() noexcept { return g_catalogue_built; }
void SetCatalogueBuilt(bool built) noexcept { g_catalogue_built = built; }

// A command that dies while named (an engine object that reported, say)
// leaves the table before its memory can be given to another object.
void ForgetDestroyedCommand(Command* command) noexcept;

// The destructor body runs before the table member is destroyed, so the hook is unregistered while
// the table still exists.
struct EngineHandles {
    HandleTable table;
    EngineHandles() noexcept { Command::AddDestroyHook(&ForgetDestroyedCommand); }
    ~EngineHandles() { Command::RemoveDestroyHook(&ForgetDestroyedCommand); }
};

HandleTable& Handles() noexcept {
    static EngineHandles handles;
    return handles.table;
}

// CommandProcessor::Destroy removes a command itself before deleting it, so Remove has to accept a
// pointer that has already left the table.
void ForgetDestroyedCommand(Command* command) noexcept { Handles().Remove(command); }

void EndObjectUse(std::uint32_t handle) noexcept { Handles().EndUse(handle); }

HINSTANCE ModuleInstance() noexcept { return g_module_instance; }
void SetModuleInstance(HINSTANCE instance) noexcept { g_module_instance = instance; }

// Differs from LookupInstance in the third argument alone. The cast is unchecked, so the table
// must tell commands from categories.
Found<Command> LookupCommand(OVELCMD_HANDLE handle) noexcept {
    return {handle, static_cast<Command*>(Handles().BeginUse(handle, false, true, true))};
}

Found<Command> LookupInstance(OVELCMD_HANDLE handle) noexcept {
    return {handle, static_cast<Command*>(Handles().BeginUse(handle, false, false, true))};
}

Found<CategoryRecord> LookupCategory(OVELCMD_CATEGORY handle) noexcept {
    return {handle, static_cast<CategoryRecord*>(Handles().BeginUse(handle, true, false, false))};
}

OVELCMD_HANDLE HandleOf(const Command* command) noexcept { return Handles().HandleOf(command); }
OVELCMD_CATEGORY HandleOf(const CategoryRecord* category) noexcept { return Handles().HandleOf(category); }

void WriteCompletionLine(const wchar_t* model) noexcept {
    // The line needs memory; the fallback is a literal, so it can still be written when allocation
    // fails.
    try {
        std::wstring line = L"[SettingsHub] ";
        line += model ? model : L"";
        line += L" \uCD08\uAE30\uD654 \uC644\uB8CC\n";  // "initialisation complete"
        ::OutputDebugStringW(line.c_str());
    } catch (const std::bad_alloc&) {
        ::OutputDebugStringW(L"[SettingsHub] a completion line was not built (out of memory)\n");
    }
}

}  // namespace ovelcmd
