// The public API's module table and its forwarders.
#include <ovelapi/ovelapi.h>

#include <ovelcmd/entries.h>

#include "os_version.h"

#include <ovelbase/OvelBase.h>

#include <ovel/module_path.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <string>

namespace {

using ModuleTypeFn = int (*)();
using CreateOwnedWindowFn = int (*)(HWND owner);
using CreateLevelWindowFn = int (*)(int level);
using DestroyWindowFn = void (*)();
using GetWindowHandleFn = HWND (*)();

// The types of the command module's entries (OVELCMD_<name>), by name.
namespace entry_type {
// The arguments column of a row goes unused here, since only the signature matters. A row with
// result int, name PushCommand and two parameters becomes an alias PushCommand for a pointer to
// such a function.
#define OVELAPI_ENTRY_TYPE(result, name, params, args) using name = result(*) params;
OVELCMD_CLIENT_ENTRIES(OVELAPI_ENTRY_TYPE)
}  // namespace entry_type

// The entries the API forwards to. The parameter description getters are the
// engine's parameter getters.
#define OVELAPI_COMMAND_ENTRIES(X)                                                                                 \
    X(GetCommand) X(PushCommand) X(DeleteCommand) X(IsCommandRunning) X(SetCommandRunningFlag)                    \
    X(GetChildCategoryCount) X(GetCategoryCommandCount) X(GetCategory) X(GetCategoryCommand) X(GetCategoryID)     \
    X(GetCategoryTitle) X(GetParamCount) X(GetCommandName) X(GetCommandDesc) X(GetParamName) X(GetParamDesc)      \
    X(SetParamValue) X(SetParamString) X(Init) X(AttachCmdObserver) X(DetachCmdObserver) X(AttachCmdMonitor)      \
    X(DetachCmdMonitor) X(AttachXMLCmdMonitor) X(DetachXMLCmdMonitor) X(GetEventCount) X(GetEventType)            \
    X(GetEventValue) X(GetEventString) X(GetResultName) X(GetResultDesc) X(GetResultType) X(GetResultValue)       \
    X(GetResultString) X(GetResultValueArray) X(GetResultStringArray)

// The command module's entries, looked up by their export names.
struct CommandEntries {
// The member takes the same name as its type, so the type is qualified. A name added to the list
// above must also be a row of the engine's client table, or this does not compile.
#define OVELAPI_ENTRY_SLOT(name) entry_type::name name = nullptr;
    OVELAPI_COMMAND_ENTRIES(OVELAPI_ENTRY_SLOT)
};

// What is bound at the moment. Each non-null module handle stands for one library reference owned
// by the table, and the entry pointers beside it are valid only while that reference is held, so
// handles and entries are replaced and cleared together. A null entry means no module of that kind
// is bound or it lacks the export.
struct ModuleTable {
    // Handed to the display and movie windows when they are created; the settings window gets a
    // level instead.
    HWND owner = nullptr;
    HMODULE command = nullptr;
    HMODULE display = nullptr;   // on-screen display
    HMODULE settings = nullptr;  // settings window
    HMODULE movie = nullptr;     // movie colour
    CreateOwnedWindowFn display_create = nullptr;
    DestroyWindowFn display_destroy = nullptr;
    CreateLevelWindowFn settings_create = nullptr;
    GetWindowHandleFn settings_handle = nullptr;
    DestroyWindowFn settings_destroy = nullptr;
    CreateOwnedWindowFn movie_create = nullptr;
    DestroyWindowFn movie_destroy = nullptr;
    CommandEntries cmd;
};

ModuleTable g_modules;
// Becomes 1 as soon as a scan finds a file matching the pattern, even if no module of it was kept.
// It therefore does not tell whether a command module is bound.
int g_init_flag = 0;

// Fills the slot with the export's address, or with null when the module lacks it, overwriting
// what an earlier module left there. The slot's type is taken on faith: a signature that differs
// from the export's is not noticed here.
template <typename T>
void Resolve(HMODULE module, T& slot, const char* name) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Calls the entry, or gives the zero of its result type when it is null: 0 for a number or handle,
// a null window for HWND. The entry's parameters and the given arguments are deduced as separate
// packs, so an argument may convert to the parameter type at the call instead of having to match
// it exactly.
template <typename R, typename... P, typename... A>
R Forward(R (*entry)(P...), A... args) noexcept {
    return entry ? entry(args...) : R{};
}

// The counterpart for entries without a result. A skipped text getter leaves the caller's buffer
// as it was, without even an end character, so callers that read it afterwards must clear it
// first.
template <typename... P, typename... A>
void ForwardVoid(void (*entry)(P...), A... args) noexcept {
    if (entry) entry(args...);
}

// Keeps `module` as the module of a kind; a module it replaces is freed.
void Keep(HMODULE& slot, HMODULE module) {
    // Takes over the old handle and frees it on return, after the slot has the new one. If both
    // are the same library, only the extra reference goes and the library stays loaded.
    const ovel::UniqueModule previous(slot);
    slot = module;
}

// Every slot is written, with null for a missing export, so entries of two modules never mix. The
// slots are refilled before Keep frees the earlier module, so none is left pointing into it.
void BindCommandModule(HMODULE module) {
    CommandEntries& c = g_modules.cmd;
// The name serves as both member and export: GetCommand fills c.GetCommand from
// "OVELCMD_GetCommand".
#define OVELAPI_RESOLVE_ENTRY(name) Resolve(module, c.name, "OVELCMD_" #name);
    OVELAPI_COMMAND_ENTRIES(OVELAPI_RESOLVE_ENTRY)
    Keep(g_modules.command, module);
}

// Window modules of types 1 and 2 come in a Windows 7 and a Windows 8 file.
bool IsFileForOs(const std::wstring& file, int os_code, const wchar_t* windows7, const wchar_t* windows8) {
    // With any code other than 8 or 9 neither file is accepted, and the display and settings
    // window calls then do nothing. Case is ignored because the name comes from the folder as it
    // is spelled there.
    if (os_code == 8) return ovel::EqualsNoCase(file, windows7);
    if (os_code == 9) return ovel::EqualsNoCase(file, windows8);
    return false;
}

// Returns true when the module was kept.
bool Consider(HMODULE module, const std::wstring& file, int os_code) {
    // True moves the caller's library reference into the table; false leaves it with the caller,
    // who must free it. Each case rejects before it writes a slot, so a refused file cannot
    // disturb a module kept earlier.
    auto type_fn =
        reinterpret_cast<ModuleTypeFn>(reinterpret_cast<void*>(::GetProcAddress(module, "GetOvelSettingsModuleType")));
    // The file pattern also matches libraries that are no settings modules, such as the command
    // wrapper, which exports no module type.
    if (!type_fn) return false;
    switch (type_fn()) {
        // For "OvelCmdD.dll" the size is 12 and the character at 12 - 5 = 7 is the D, so it is
        // refused; a lower-case d there is accepted. The size check keeps the index from going
        // below zero.
        case 0:
            // A name ending in an upper-case D before the extension is a debug build.
            if (file.size() > 4 && file[file.size() - 5] == L'D') return false;
            // A later type 0 file replaces an earlier one, so the last one enumerated wins.
            BindCommandModule(module);
            return true;
        case 1:
            if (!IsFileForOs(file, os_code, L"oveldisplaymanager.dll", L"oveldisplaymanager2.dll")) return false;
            Resolve(module, g_modules.display_create, "Ovel_CreateWindow");
            Resolve(module, g_modules.display_destroy, "Ovel_DestroyWindow");
            Keep(g_modules.display, module);
            return true;
        case 2:
            if (!IsFileForOs(file, os_code, L"ovelsettingshub.dll", L"ovelsettingshub2.dll")) return false;
            Resolve(module, g_modules.settings_create, "Ovel_CreateWindow");
            Resolve(module, g_modules.settings_handle, "Ovel_GetWindowHandle");
            Resolve(module, g_modules.settings_destroy, "Ovel_DestroyWindow");
            Keep(g_modules.settings, module);
            return true;
        // Accepted under any file name and on any system code, unlike types 1 and 2.
        case 3:
            Resolve(module, g_modules.movie_create, "Ovel_CreateWindow");
            Resolve(module, g_modules.movie_destroy, "Ovel_DestroyWindow");
            Keep(g_modules.movie, module);
            return true;
        default:
            return false;
    }
}

std::wstring HostFolder() { return ovel::ProgramFolder(); }

// Empties the table, so a second call finds nothing to release or free, as when the library is
// freed after OVELAPI_EndProcess.
void Unload() noexcept {
    if (g_modules.command) {
        // Looked up on the spot because OVELCMD_Release is not among the table's entries. It must
        // run while the module is still loaded, hence before the loop below.
        void (*release)() = nullptr;
        Resolve(g_modules.command, release, "OVELCMD_Release");
        ForwardVoid(release);
    }
    // The command module goes last, after the window modules.
    for (HMODULE module : {g_modules.display, g_modules.movie, g_modules.settings, g_modules.command}) {
        if (module) ::FreeLibrary(module);
    }
    // Clears the entry pointers too; from here on the forwarders give zero instead of calling into
    // unloaded code.
    g_modules = ModuleTable{};
}

}  // namespace

extern "C" {

int OVELAPI_Init(HWND owner) noexcept {
    // Modules bound by an earlier call are unbound now; one that the scan
    // binds again is freed once, so a kind holds one reference.
    const ModuleTable previous = g_modules;
    // Emptied before the scan so that Keep does not free the earlier modules while the scan is
    // still running.
    g_modules = ModuleTable{};
    g_modules.owner = owner;
    // Stands if GetOsVersionCode leaves it unchanged, which selects the first file name of each
    // pair.
    int os_code = 8;
    ovelapi::GetOsVersionCode(os_code);

    // Building the strings can throw, and an exception leaving this noexcept function would end
    // the process. Modules kept before the exception stay bound.
    try {
        const std::wstring folder = HostFolder();
        WIN32_FIND_DATAW found = {};
        ovel::UniqueFindHandle search(::FindFirstFileW((folder + L"Ovel*.dll").c_str(), &found));
        if (search) {
            do {
                const std::wstring file = found.cFileName;
                // By full path: the file enumerated, nothing the search order finds first.
                ovel::UniqueModule module(::LoadLibraryW((folder + file).c_str()));
                // A file that does not load is passed over; continue in a do-while goes to the
                // condition, so the search still moves on.
                if (!module) continue;
                if (Consider(module.get(), file, os_code)) module.release();  // the table holds it now
            } while (::FindNextFileW(search.get(), &found));
            // Reached only when the search found a file, and only if no exception cut the scan
            // short.
            g_init_flag = 1;
        }
    } catch (...) {
        ovel::Trace(L"OVELAPI_Init: the modules were not all looked for (exception)\n");
    }
    // Runs after the scan so that a module bound again is never unloaded in between: its count
    // goes from 1 to 2 at LoadLibraryW and back to 1 here.
    for (auto [now, before] :
         {std::pair{g_modules.command, previous.command}, std::pair{g_modules.display, previous.display},
          std::pair{g_modules.settings, previous.settings}, std::pair{g_modules.movie, previous.movie}}) {
        if (now && before) ::FreeLibrary(before);
    }

    // The base framework starts before the command module's own initialisation. Both run on every
    // call, also when the same module was bound again.
    OVELBASE_Init();
    ForwardVoid(g_modules.cmd.Init);
    return g_init_flag;
}

int OVELAPI_CheckInit(void) noexcept { return g_init_flag; }

// The modules stay bound and loaded; unloading them is left to OVELAPI_EndProcess.
void OVELAPI_Exit(void) noexcept { OVELBASE_Exit(); }

// The windows go first because their code lives in the modules that Unload frees. The destroy
// entries are called whether or not a window was created through this API.
void OVELAPI_EndProcess(void) noexcept {
    ForwardVoid(g_modules.display_destroy);
    ForwardVoid(g_modules.movie_destroy);
    ForwardVoid(g_modules.settings_destroy);
    Unload();
}

// The module's own result is dropped, so the 1 does not tell whether a window exists.
int OVELAPI_CreateDisplayManagerDlg(void) noexcept {
    if (g_modules.display_create) g_modules.display_create(g_modules.owner);
    return 1;
}
void OVELAPI_DestroyDisplayManagerDlg(void) noexcept { ForwardVoid(g_modules.display_destroy); }
int OVELAPI_CreateSettingsHubDlg(int level) noexcept {
    if (g_modules.settings_create) g_modules.settings_create(level);
    return 1;
}
void OVELAPI_DestroySettingsHubDlg(void) noexcept { ForwardVoid(g_modules.settings_destroy); }
HWND OVELAPI_GetWindowHandleSettingsHubDlg(void) noexcept { return Forward(g_modules.settings_handle); }
int OVELAPI_CreateMovieColorEnhancerDlg(void) noexcept {
    if (g_modules.movie_create) g_modules.movie_create(g_modules.owner);
    return 1;
}
void OVELAPI_DestroyMovieColorEnhancerDlg(void) noexcept { ForwardVoid(g_modules.movie_destroy); }

OVELAPI_HANDLE OVELAPI_GetCommand(const wchar_t* name) noexcept { return Forward(g_modules.cmd.GetCommand, name); }
// The engine's push takes a flag that this API does not offer to its callers.
int OVELAPI_PushCommand(OVELAPI_HANDLE command) noexcept { return Forward(g_modules.cmd.PushCommand, command, 1); }
void OVELAPI_DeleteCommand(OVELAPI_HANDLE command) noexcept { ForwardVoid(g_modules.cmd.DeleteCommand, command); }
int OVELAPI_IsCommandRunning(OVELAPI_HANDLE command) noexcept {
    return Forward(g_modules.cmd.IsCommandRunning, command);
}
void OVELAPI_SetCommandRunningFlag(OVELAPI_HANDLE command, int flag) noexcept {
    ForwardVoid(g_modules.cmd.SetCommandRunningFlag, command, flag);
}
void OVELAPI_GetCommandName(OVELAPI_HANDLE command, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetCommandName, command, buffer, size);
}
void OVELAPI_GetCommandDesc(OVELAPI_HANDLE command, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetCommandDesc, command, buffer, size);
}
// Here and in the two functions below the public name has "Command" in it while the engine's entry
// does not.
int OVELAPI_GetCommandParamCount(OVELAPI_HANDLE command) noexcept {
    return Forward(g_modules.cmd.GetParamCount, command);
}
void OVELAPI_GetCommandParamName(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetParamName, command, index, buffer, size);
}
void OVELAPI_GetCommandParamDesc(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetParamDesc, command, index, buffer, size);
}
void OVELAPI_SetParamValue(OVELAPI_HANDLE command, int index, int value) noexcept {
    ForwardVoid(g_modules.cmd.SetParamValue, command, index, value);
}
void OVELAPI_SetParamString(OVELAPI_HANDLE command, int index, const wchar_t* text) noexcept {
    ForwardVoid(g_modules.cmd.SetParamString, command, index, text);
}

int OVELAPI_GetChildCategoryCount(OVELAPI_CATEGORY category) noexcept {
    return Forward(g_modules.cmd.GetChildCategoryCount, category);
}
int OVELAPI_GetCategoryCommandCount(OVELAPI_CATEGORY category) noexcept {
    return Forward(g_modules.cmd.GetCategoryCommandCount, category);
}
OVELAPI_CATEGORY OVELAPI_GetCategory(OVELAPI_CATEGORY category, int index) noexcept {
    return Forward(g_modules.cmd.GetCategory, category, index);
}
OVELAPI_HANDLE OVELAPI_GetCategoryCommand(OVELAPI_CATEGORY category, int index) noexcept {
    return Forward(g_modules.cmd.GetCategoryCommand, category, index);
}
void OVELAPI_GetCategoryID(OVELAPI_CATEGORY category, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetCategoryID, category, buffer, size);
}
void OVELAPI_GetCategoryTitle(OVELAPI_CATEGORY category, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetCategoryTitle, category, buffer, size);
}

// Nothing is remembered while no command module is bound: a callback attached before OVELAPI_Init
// is dropped and must be attached again afterwards. The same holds for the monitors below.
void OVELAPI_AttachCmdObserver(OVELAPI_CALLBACK callback) noexcept {
    ForwardVoid(g_modules.cmd.AttachCmdObserver, callback);
}
void OVELAPI_DetachCmdObserver(OVELAPI_CALLBACK callback) noexcept {
    ForwardVoid(g_modules.cmd.DetachCmdObserver, callback);
}
void OVELAPI_AttachCmdMonitor(OVELAPI_CALLBACK enter, OVELAPI_CALLBACK exit) noexcept {
    ForwardVoid(g_modules.cmd.AttachCmdMonitor, enter, exit);
}
void OVELAPI_DetachCmdMonitor(OVELAPI_CALLBACK enter, OVELAPI_CALLBACK exit) noexcept {
    ForwardVoid(g_modules.cmd.DetachCmdMonitor, enter, exit);
}
void OVELAPI_AttachXMLCmdMonitor(OVELAPI_XMLCALLBACK enter, OVELAPI_XMLCALLBACK exit) noexcept {
    ForwardVoid(g_modules.cmd.AttachXMLCmdMonitor, enter, exit);
}
void OVELAPI_DetachXMLCmdMonitor(OVELAPI_XMLCALLBACK enter, OVELAPI_XMLCALLBACK exit) noexcept {
    ForwardVoid(g_modules.cmd.DetachXMLCmdMonitor, enter, exit);
}

// Gives 0 without a command module, so a loop over the events simply does not run.
int OVELAPI_GetEventCount(OVELAPI_HANDLE command) noexcept { return Forward(g_modules.cmd.GetEventCount, command); }
int OVELAPI_GetEventType(OVELAPI_HANDLE command, int index) noexcept {
    return Forward(g_modules.cmd.GetEventType, command, index);
}
int OVELAPI_GetEventValue(OVELAPI_HANDLE command, int index) noexcept {
    return Forward(g_modules.cmd.GetEventValue, command, index);
}
void OVELAPI_GetEventString(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetEventString, command, index, buffer, size);
}
void OVELAPI_GetResultName(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetResultName, command, index, buffer, size);
}
void OVELAPI_GetResultDesc(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetResultDesc, command, index, buffer, size);
}
int OVELAPI_GetResultType(OVELAPI_HANDLE command, int index) noexcept {
    return Forward(g_modules.cmd.GetResultType, command, index);
}
int OVELAPI_GetResultValue(OVELAPI_HANDLE command, int index) noexcept {
    return Forward(g_modules.cmd.GetResultValue, command, index);
}
// A 0 can also mean that nothing was forwarded and the buffer is untouched; ReadResultText fills
// its buffer with zeros beforehand and so reads an empty text then.
int OVELAPI_GetResultString(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept {
    return Forward(g_modules.cmd.GetResultString, command, index, buffer, size);
}
int OVELAPI_GetResultValueArray(OVELAPI_HANDLE command, int index, int element) noexcept {
    return Forward(g_modules.cmd.GetResultValueArray, command, index, element);
}
void OVELAPI_GetResultStringArray(OVELAPI_HANDLE command, int index, int element, wchar_t* buffer, int size) noexcept {
    ForwardVoid(g_modules.cmd.GetResultStringArray, command, index, element, buffer, size);
}

}  // extern "C"

// Unloads the modules when the library itself is freed. At process end
// (reserved non-null) the modules may already be gone: nothing is called.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // Only the command module's release and the freeing happen here; the windows' destroy entries
    // are called by OVELAPI_EndProcess alone, which a host should call first.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) Unload();
    return TRUE;
}
