// Engine-wide state shared by the engine's units and the command families.
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <windows.h>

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

// Handle checks for the exported functions: null for anything that is not a
// live object of the asked kind.
Command* LookupCommand(OVELCMD_HANDLE handle) noexcept;   // prototype or instance
Command* LookupInstance(OVELCMD_HANDLE handle) noexcept;  // instance only
CategoryRecord* LookupCategory(OVELCMD_CATEGORY handle) noexcept;

OVELCMD_HANDLE HandleOf(const Command* command) noexcept;
OVELCMD_CATEGORY HandleOf(const CategoryRecord* category) noexcept;

// One line "[SettingsHub] <model> 초기화 완료" to the debugger output, written by
// each feature model when its start-up ends.
void WriteCompletionLine(const wchar_t* model) noexcept;

}  // namespace ovelcmd
