#include <ovelcmd/engine/engine.h>

#include <ovelcmd/engine/category_tree.h>

#include "handle_table.h"

#include <atomic>
#include <string>

namespace ovelcmd {

namespace {
HINSTANCE g_module_instance = nullptr;
std::atomic<bool> g_catalogue_built{false};
}  // namespace

bool CatalogueBuilt() noexcept { return g_catalogue_built; }
void SetCatalogueBuilt(bool built) noexcept { g_catalogue_built = built; }

HandleTable& Handles() noexcept {
    static HandleTable table;
    return table;
}

HINSTANCE ModuleInstance() noexcept { return g_module_instance; }
void SetModuleInstance(HINSTANCE instance) noexcept { g_module_instance = instance; }

Command* LookupCommand(OVELCMD_HANDLE handle) noexcept {
    auto entry = Handles().Find(handle);
    if (!entry || entry->kind == HandleKind::Category) return nullptr;
    return static_cast<Command*>(entry->object);
}

Command* LookupInstance(OVELCMD_HANDLE handle) noexcept {
    auto entry = Handles().Find(handle);
    if (!entry || entry->kind != HandleKind::Instance) return nullptr;
    return static_cast<Command*>(entry->object);
}

CategoryRecord* LookupCategory(OVELCMD_CATEGORY handle) noexcept {
    auto entry = Handles().Find(handle);
    if (!entry || entry->kind != HandleKind::Category) return nullptr;
    return static_cast<CategoryRecord*>(entry->object);
}

OVELCMD_HANDLE HandleOf(const Command* command) noexcept { return Handles().HandleOf(command); }
OVELCMD_CATEGORY HandleOf(const CategoryRecord* category) noexcept { return Handles().HandleOf(category); }

void WriteCompletionLine(const wchar_t* model) noexcept {
    try {
        std::wstring line = L"[SettingsHub] ";
        line += model ? model : L"";
        line += L" \uCD08\uAE30\uD654 \uC644\uB8CC\n";  // "initialisation complete"
        ::OutputDebugStringW(line.c_str());
    } catch (...) {
    }
}

}  // namespace ovelcmd
