// The command module binder: the first type-0 module of the host program's
// folder, bound by name, with every entry looked up once.
#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <ovel/module_path.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <string>

namespace {

using ModuleTypeFn = int (*)();
using InitFn = void (*)();

struct CommandModuleTable {
    bool bound = false;
    HMODULE module = nullptr;
    ModuleTypeFn GetOvelSettingsModuleType = nullptr;
#define OVELCMDWRAPPER_SLOT(result, name, params, args) result(*name) params = nullptr;
    OVELCMD_BINDER_ENTRIES(OVELCMDWRAPPER_SLOT)
    InitFn Init = nullptr;
    InitFn Release = nullptr;
};

CommandModuleTable g_table;

template <typename T>
void Resolve(HMODULE module, T& slot, const char* name) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

void Bind(ovel::UniqueModule owned) {
    // Already bound: the earlier module stays; the extra reference goes with `owned`.
    if (g_table.bound) return;
    g_table.bound = true;
    const HMODULE module = owned.release();
    g_table.module = module;
    Resolve(module, g_table.GetOvelSettingsModuleType, "GetOvelSettingsModuleType");
#define OVELCMDWRAPPER_RESOLVE(result, name, params, args) Resolve(module, g_table.name, "OVELCMD_" #name);
    OVELCMD_BINDER_ENTRIES(OVELCMDWRAPPER_RESOLVE)
    Resolve(module, g_table.Init, "OVELCMD_Init");
    Resolve(module, g_table.Release, "OVELCMD_Release");
}

std::wstring HostFolder() { return ovel::ProgramFolder(); }

// A module whose name ends in an upper-case D before its extension is a
// debug build and is never bound.
bool IsDebugBuildName(const std::wstring& file) { return file.size() > 4 && file[file.size() - 5] == L'D'; }

bool FindAndBind() {
    const std::wstring folder = HostFolder();
    WIN32_FIND_DATAW found = {};
    ovel::UniqueFindHandle search(::FindFirstFileW((folder + L"Ovel*.dll").c_str(), &found));
    if (!search) return false;
    do {
        const std::wstring file = found.cFileName;
        ovel::UniqueModule module(::LoadLibraryW((folder + file).c_str()));
        if (!module) continue;
        auto type = reinterpret_cast<ModuleTypeFn>(
            reinterpret_cast<void*>(::GetProcAddress(module.get(), "GetOvelSettingsModuleType")));
        if (type && type() == 0 && !IsDebugBuildName(file)) {
            Bind(std::move(module));
            return true;
        }
    } while (::FindNextFileW(search.get(), &found));
    return false;
}

}  // namespace

extern "C" {

int OVELCMD_Init(void) noexcept {
    if (!FindAndBind()) return 0;
    if (g_table.Init) g_table.Init();
    return 1;
}

void OVELCMD_Exit(void) noexcept {
    // The engine's release waits for its notification threads, which must
    // not happen under the loader lock of FreeLibrary.
    if (g_table.Release) g_table.Release();
    const ovel::UniqueModule module(g_table.module);
    g_table = CommandModuleTable{};
}

void OVELCMD_ModuleInit(void) noexcept {
    if (g_table.Init) g_table.Init();
}

// A missing entry gives the result type's zero (nothing for void).
#define OVELCMDWRAPPER_FORWARD(result, name, params, args) \
    result OVELCMD_##name params noexcept { return g_table.name ? g_table.name args : result(); }
OVELCMD_BINDER_ENTRIES(OVELCMDWRAPPER_FORWARD)

}  // extern "C"

// Process attach and detach only; the bound module stays bound at detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
