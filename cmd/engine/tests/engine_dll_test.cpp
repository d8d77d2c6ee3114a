// Drives the real engine DLL only through LoadLibrary and GetProcAddress.
#include <ovelcmd/ovelcmd.h>

#include <ovelbase/Command.h>

#include <ovel/module_path.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <simnb/state.h>
#include <testsupport/import_seam.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Each name is looked up in the DLL by the export test, so a new export belongs here too. The
// array's address also serves to find the folder of the test module, from which the DLL is loaded.
const char* const kExports[] = {
    "GetOvelSettingsModuleType", "OVELCMD_Init", "OVELCMD_Release", "OVELCMD_GetRootCategory",
    "OVELCMD_GetChildCategoryCount", "OVELCMD_GetCategory", "OVELCMD_GetCategoryID", "OVELCMD_GetCategoryTitle",
    "OVELCMD_GetCategoryCommandCount", "OVELCMD_GetCategoryCommand", "OVELCMD_GetCommand", "OVELCMD_PushCommand",
    "OVELCMD_DeleteCommand", "OVELCMD_IsCommandRunning", "OVELCMD_SetCommandRunningFlag", "OVELCMD_GetCommandName",
    "OVELCMD_GetCommandDesc", "OVELCMD_GetParamCount", "OVELCMD_GetResultCount", "OVELCMD_GetEventCount",
    "OVELCMD_GetParamName", "OVELCMD_GetResultName", "OVELCMD_GetEventName", "OVELCMD_GetParamDesc",
    "OVELCMD_GetResultDesc", "OVELCMD_GetEventDesc", "OVELCMD_GetParamType", "OVELCMD_GetResultType",
    "OVELCMD_GetEventType", "OVELCMD_GetParamValue", "OVELCMD_GetResultValue", "OVELCMD_GetEventValue",
    "OVELCMD_GetParamValueArray", "OVELCMD_GetResultValueArray", "OVELCMD_GetEventValueArray",
    "OVELCMD_GetParamString", "OVELCMD_GetResultString", "OVELCMD_GetEventString", "OVELCMD_GetParamStringArray",
    "OVELCMD_GetResultStringArray", "OVELCMD_GetEventStringArray", "OVELCMD_SetParamValue",
    "OVELCMD_SetParamValueArray", "OVELCMD_SetParamString", "OVELCMD_SetParamStringArray",
    "OVELCMD_AttachCmdMonitor", "OVELCMD_DetachCmdMonitor", "OVELCMD_AttachCmdObserver",
    "OVELCMD_DetachCmdObserver", "OVELCMD_EnableXmlNotify", "OVELCMD_IsXmlNotifyEnabled", "OVELCMD_IsTrashCommand",
    "OVELCMD_IsShield", "OVELCMD_EnableShield", "OVELCMD_IsShieldEnabled", "OVELCMD_SetShield",
    "OVELCMD_IsShieldIconVisiable",
};

// Owns one load of the engine. The DLL is freed when the object goes out of scope, and the unload
// tests rely on this: they place the object in an inner block and check the effects after the
// closing brace.
class EngineDll {
public:
    EngineDll() : module_(::LoadLibraryW((ovel::ModuleFolderOf(&kExports) + L"OvelSettingsCmd.dll").c_str())) {}
    explicit operator bool() const { return module_.valid(); }
    HMODULE get() const { return module_.get(); }

    // Returns null when the export is missing, without reporting it, and the pointer is valid only
    // while this object keeps the DLL loaded. The step through void* lets the generic FARPROC be
    // cast to the exact function type.
    template <typename F>
    F* Bind(const char* name) const {
        return reinterpret_cast<F*>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
    }

private:
    ovel::UniqueModule module_;
};

// Binds an export to a local of its own name, typed from the interface header.
#define BIND(dll, fn) auto fn = (dll).Bind<decltype(::fn)>(#fn)

// One row of the flattened tree. The parent is kept by id, and the command count covers the
// category itself, not the ones below it.
struct Category {
    std::wstring id;
    std::wstring title;
    std::wstring parent;
    int commands;
};

class EngineDllTest : public ::testing::Test {
protected:
    // The DLL is loaded by the member's constructor, before SetUp, and so anew for each test
    // object. A fatal failure here keeps the test body from calling null pointers.
    void SetUp() override { ASSERT_TRUE(dll_) << "OvelSettingsCmd.dll did not load: " << ::GetLastError(); }

    // Depth-first listing of every category below `parent`.
    void List(OVELCMD_CATEGORY parent, const std::wstring& parent_id, std::vector<Category>& out) {
        // The bound pointers have the same names as the functions in the header and hide them, so
        // the calls below go to the loaded DLL and need no import library.
        BIND(dll_, OVELCMD_GetChildCategoryCount);
        BIND(dll_, OVELCMD_GetCategory);
        BIND(dll_, OVELCMD_GetCategoryID);
        BIND(dll_, OVELCMD_GetCategoryTitle);
        BIND(dll_, OVELCMD_GetCategoryCommandCount);
        const int count = OVELCMD_GetChildCategoryCount(parent);
        for (int i = 0; i < count; ++i) {
            OVELCMD_CATEGORY child = OVELCMD_GetCategory(parent, i);
            wchar_t id[64], title[64];
            OVELCMD_GetCategoryID(child, id, 64);
            OVELCMD_GetCategoryTitle(child, title, 64);
            // Added before the recursion, so a parent's row comes ahead of its children's:
            // Department first, then Department/Graphic. The expected list depends on this order.
            out.push_back({id, title, parent_id, OVELCMD_GetCategoryCommandCount(child)});
            List(child, id, out);
        }
    }

    EngineDll dll_;
};

TEST_F(EngineDllTest, ExportsTheWholeInterfaceByName) {
    for (const char* name : kExports) EXPECT_NE(::GetProcAddress(dll_.get(), name), nullptr) << name;
    BIND(dll_, GetOvelSettingsModuleType);
    EXPECT_EQ(GetOvelSettingsModuleType(), 0);
}

TEST_F(EngineDllTest, CatalogueListsItsTwentyCategories) {
    BIND(dll_, OVELCMD_GetRootCategory);
    BIND(dll_, OVELCMD_GetCategoryID);
    BIND(dll_, OVELCMD_GetCategoryTitle);
    // OVELCMD_Init has not been called here, so the listing shows that the catalogue exists as
    // soon as the DLL is loaded.
    const OVELCMD_CATEGORY root = OVELCMD_GetRootCategory();
    ASSERT_NE(root, 0u);
    wchar_t text[16];
    OVELCMD_GetCategoryID(root, text, 16);
    EXPECT_STREQ(text, L"_root_");
    OVELCMD_GetCategoryTitle(root, text, 16);
    EXPECT_STREQ(text, L"ROOT");

    std::vector<Category> categories;
    List(root, L"_root_", categories);

    std::vector<std::wstring> rows;
    for (const Category& c : categories) rows.push_back(c.parent + L"/" + c.id + L" = " + c.title);
    EXPECT_THAT(rows, ElementsAre(L"_root_/Department = \uBD80\uC11C", L"Department/Graphic = Graphic",
                                  L"Department/Bios = Bios", L"Department/Sound = Sound",
                                  L"Department/WLan = Wireless Lan", L"Department/Lan = Lan",
                                  L"Department/OS(API) = OS(API), UAC", L"Department/OS(Shell) = OS(Shell)",
                                  L"Department/Tirn = Tirn", L"Department/Odd = Odd", L"Department/Power = Power",
                                  L"Department/FastBoot = FastBoot", L"Department/Input = Input",
                                  L"_root_/Debug = \uB514\uBC84\uAE45", L"_root_/UI = UI \uBAA8\uB4C8",
                                  L"UI/SettingsHub = SettingsHub", L"UI/DisplayManager = DisplayManager",
                                  L"UI/MovieColorEnhancer = MovieColorEnhancer", L"UI/CmdDeployment = CmdDeployment",
                                  L"UI/Settings = Settings"));
    // Department and UI have children that may hold commands, yet their own count is 0: the count
    // does not add up the subtree. PrototypeCount has to walk the tree for that reason.
    for (const wchar_t* empty : {L"Department", L"Debug", L"UI", L"Bios"}) {
        for (const Category& c : categories) {
            if (c.id == empty) {
                EXPECT_EQ(c.commands, 0) << c.id;
            }
        }
    }
}

TEST_F(EngineDllTest, RefusesWhatIsNotAHandle) {
    BIND(dll_, OVELCMD_GetRootCategory);
    BIND(dll_, OVELCMD_GetCommand);
    BIND(dll_, OVELCMD_GetCommandName);
    BIND(dll_, OVELCMD_GetParamType);
    BIND(dll_, OVELCMD_PushCommand);
    BIND(dll_, OVELCMD_DeleteCommand);
    BIND(dll_, OVELCMD_GetChildCategoryCount);
    const OVELCMD_CATEGORY root = OVELCMD_GetRootCategory();

    EXPECT_EQ(OVELCMD_GetCommand(L"No::Such"), 0u);
    EXPECT_EQ(OVELCMD_GetCommand(nullptr), 0u);
    // Zero, a valid handle of the wrong kind, that handle with one bit flipped, and all bits set.
    // None may be taken for a command.
    for (OVELCMD_HANDLE h : {0u, root, root ^ 0x40000000u, 0xFFFFFFFFu}) {
        // Filled beforehand so that the empty string checked below can only come from the call,
        // which must write a terminator even when it refuses the handle.
        wchar_t name[8] = L"#######";
        OVELCMD_GetCommandName(h, name, 8);
        EXPECT_EQ(name[0], L'\0');
        EXPECT_EQ(OVELCMD_GetParamType(h, 0), -1);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        OVELCMD_DeleteCommand(h);
    }
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(root ^ 0x40000000u), 0);
}

TEST_F(EngineDllTest, InitOnceThenReleaseEmptiesTheTree) {
    BIND(dll_, OVELCMD_Init);
    BIND(dll_, OVELCMD_Release);
    BIND(dll_, OVELCMD_GetRootCategory);
    BIND(dll_, OVELCMD_GetChildCategoryCount);
    OVELCMD_Init();
    OVELCMD_Init();
    // Department, Debug and UI. A second Init that built the tree again would give 6.
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(OVELCMD_GetRootCategory()), 3);
    OVELCMD_Release();
    // The root can still be asked for after the release; it just has no children, and a second
    // release changes nothing.
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(OVELCMD_GetRootCategory()), 0);
    OVELCMD_Release();
    EXPECT_EQ(OVELCMD_GetChildCategoryCount(OVELCMD_GetRootCategory()), 0);
}

// The engine's context is built at load and its commands answer from this
// machine: the user of the process, the UAC flag, the shield marks.
TEST_F(EngineDllTest, ContextCommandsAreFoundByNameAndWork) {
    // OpenSemaphoreW opens an existing object and does not create one, so it succeeds only if the
    // semaphore is already there, before OVELCMD_Init is called.
    ovel::UniqueHandle semaphore(::OpenSemaphoreW(SYNCHRONIZE, FALSE, L"Tirn_Sema"));
    EXPECT_TRUE(semaphore) << "made when the engine loads";

    BIND(dll_, OVELCMD_Init);
    BIND(dll_, OVELCMD_GetCommand);
    BIND(dll_, OVELCMD_PushCommand);
    BIND(dll_, OVELCMD_GetResultString);
    BIND(dll_, OVELCMD_GetResultValue);
    BIND(dll_, OVELCMD_EnableShield);
    BIND(dll_, OVELCMD_IsShieldEnabled);
    OVELCMD_Init();

    OVELCMD_HANDLE name = OVELCMD_GetCommand(L"CmdGetCurrentUserName");
    ASSERT_NE(name, 0u);
    // Flag 1 passes the UAC gate, so the commands run whether or not they are shielded.
    EXPECT_EQ(OVELCMD_PushCommand(name, 1), 0);
    wchar_t text[300] = {}, own[300] = {};
    DWORD size = 300;
    ASSERT_TRUE(::GetUserNameW(own, &size));
    OVELCMD_GetResultString(name, 0, text, 300);
    EXPECT_STREQ(text, own);

    for (const wchar_t* command : {L"CmdIsUACEnabled", L"CmdIsAuditMode", L"CmdGetProgramPermissionLevel"}) {
        OVELCMD_HANDLE h = OVELCMD_GetCommand(command);
        ASSERT_NE(h, 0u) << ovel::Narrow(command);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        const int value = OVELCMD_GetResultValue(h, 0);
        // The answers depend on the machine and the account, so only their range can be checked.
        EXPECT_TRUE(value == 0 || value == 1) << ovel::Narrow(command) << " " << value;
    }
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"CmdSettingsHub::CloseDialog"), 0);
    // The mark is set by name before the command is fetched, and the instance fetched afterwards
    // carries it. That is why the push with flag 0 is held and returns -1.
    OVELCMD_EnableShield(L"CmdSettingsHub::CloseDialog", 1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"CmdSettingsHub::CloseDialog"), 1);
    OVELCMD_HANDLE shielded = OVELCMD_GetCommand(L"CmdSettingsHub::CloseDialog");
    EXPECT_EQ(OVELCMD_PushCommand(shielded, 0), -1) << "held: the UAC flag is on";
}

TEST(EngineDllReloadTest, EveryLoadBuildsTheCatalogueAgain) {
    for (int load = 0; load < 2; ++load) {
        EngineDll dll;
        ASSERT_TRUE(dll);
        BIND(dll, OVELCMD_GetRootCategory);
        BIND(dll, OVELCMD_GetChildCategoryCount);
        BIND(dll, OVELCMD_Release);
        // The first pass ends with an emptied tree. If any of that state survived the unload, the
        // second pass would find 0 here.
        EXPECT_EQ(OVELCMD_GetChildCategoryCount(OVELCMD_GetRootCategory()), 3) << load;
        if (load == 0) OVELCMD_Release();  // then unloaded: the detach notice finds nothing to do
    }
}

// The handles open on an object, this process's and every other's.
ULONG HandleCountOf(HANDLE object) {
    // The count is system-wide and includes the handle used for the query. A failed query gives 0;
    // if that happens before the release, the later check becomes at least 4 <= 0 and fails.
    PUBLIC_OBJECT_BASIC_INFORMATION info = {};
    if (!NT_SUCCESS(::NtQueryObject(object, ObjectBasicInformation, &info, sizeof info, nullptr))) return 0;
    return info.HandleCount;
}

// OVELCMD_Release frees the BIOS accessors of the fast-start, FFSR, iSCT and
// power-mode models (each holds a handle to "Tirn_Sema"); the next load
// initialises them again and their commands reach the BIOS.
TEST(EngineDllReleaseTest, ReleaseFreesTheBiosAccessorsAndTheNextLoadWorks) {
    testsupport::ScopedSimInstance sim(L"engine-release");
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        EngineDll dll;
        ASSERT_TRUE(dll);
        BIND(dll, OVELCMD_Init);
        BIND(dll, OVELCMD_Release);
        BIND(dll, OVELCMD_GetCommand);
        BIND(dll, OVELCMD_PushCommand);
        OVELCMD_Init();
        // OVELCMD_Init may have reached the BIOS already. Clearing the log here leaves only the
        // calls made by the three pushes.
        simnb::DeleteValue(L"Bios", L"Calls");
        for (const wchar_t* name : {L"CmdFFSR::GetStatus", L"CmdISCT::GetStatus", L"CmdFastStart::GetStatus"}) {
            const OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
            ASSERT_NE(command, 0u) << ovel::Narrow(name);
            EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        }
        bool ffsrAsked = false;
        // rfind with position 0 tests for a prefix, so only lines that begin with "7F:" count.
        for (const std::wstring& call : simnb::GetLines(L"Bios", L"Calls")) ffsrAsked |= call.rfind(L"7F:", 0) == 0;
        EXPECT_TRUE(ffsrAsked) << "the FFSR accessor reached the BIOS";

        ovel::UniqueHandle semaphore(::OpenSemaphoreW(SYNCHRONIZE, FALSE, L"Tirn_Sema"));
        ASSERT_TRUE(semaphore);
        // The test's own handle is open for both counts and cancels out.
        const ULONG before = HandleCountOf(semaphore.get());
        OVELCMD_Release();
        // With 7 handles before, at most 3 may remain. Adding 4 on the left avoids before - 4,
        // which would wrap round to a huge unsigned number if fewer than four were open.
        EXPECT_LE(HandleCountOf(semaphore.get()) + 4, before) << "four accessors closed their semaphore handles";
    }
}

// ---- What the engine loads and frees ----------------------------------------------

std::wstring ModuleFile(HMODULE module) {
    // Starts zeroed, so a failed query gives an empty name. The module must still be loaded when
    // this is called.
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

// The engine's calls to the loader, seen through its import table: the
// libraries it holds (loads minus frees) and what it freed while it was being
// unloaded.
struct LoaderCalls {
    static inline std::mutex lock;  // the engine's threads load libraries too
    // Loads minus frees for each module. A count can drop below zero when the engine frees
    // something that was not counted on loading, for instance a library loaded before Hook ran.
    static inline std::map<HMODULE, int> held;
    static inline std::vector<std::wstring> freedInUnload;
    static inline std::atomic<bool> unloading{false};
    // The three pointers keep what the import slots held before, and the replacements call through
    // them. If the engine does not import one of the functions, no slot is found and its
    // replacement is not installed.
    static inline decltype(&::LoadLibraryW) loadW = nullptr;
    static inline decltype(&::LoadLibraryExW) loadExW = nullptr;
    static inline decltype(&::FreeLibrary) free = nullptr;

    static HMODULE WINAPI LoadW(LPCWSTR file) {
        // The real call comes before the mutex is taken, so a slow load does not keep other
        // threads waiting for the counts.
        const HMODULE module = loadW(file);
        std::lock_guard<std::mutex> hold(lock);
        if (module) ++held[module];
        return module;
    }
    static HMODULE WINAPI LoadExW(LPCWSTR file, HANDLE reserved, DWORD flags) {
        const HMODULE module = loadExW(file, reserved, flags);
        std::lock_guard<std::mutex> hold(lock);
        // Files mapped only as data or resources are left out, as they are not loaded as code.
        // Freeing such a handle still lowers its entry, to -1, and Held skips that.
        if (module && !(flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))) ++held[module];
        return module;
    }
    static BOOL WINAPI Free(HMODULE module) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // The name has to be read before the real free below, after which the handle may no
            // longer belong to a module.
            if (unloading) freedInUnload.push_back(ModuleFile(module));
            --held[module];
        }
        return free(module);
    }

    // Replaces the engine's entries of the three in its import table.
    static void Hook(HMODULE engine) {
        // Call this once for each load of the engine. On a second call for the same load the slots
        // would already hold the replacements, which would then be stored as the originals and
        // call themselves without end.
        held.clear();
        freedInUnload.clear();
        unloading = false;
        Replace(engine, "LoadLibraryW", loadW, &LoadW);
        Replace(engine, "LoadLibraryExW", loadExW, &LoadExW);
        Replace(engine, "FreeLibrary", free, &Free);
    }

    template <typename Fn>
    static void Replace(HMODULE engine, const char* name, Fn& original, Fn replacement) {
        if (IMAGE_THUNK_DATA* slot = testsupport::FindImportSlot(engine, "kernel32.dll", name))
            original = reinterpret_cast<Fn>(testsupport::WriteImportSlot(slot, reinterpret_cast<ULONG_PTR>(replacement)));
    }

    static std::vector<std::wstring> Held() {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::wstring> names;
        // Only positive counts are listed. Two loads and one free of a library give its file name
        // followed by " x1".
        for (const auto& [module, count] : held)
            if (count > 0) names.push_back(ModuleFile(module) + L" x" + std::to_wstring(count));
        return names;
    }
};

// Commands destroyed anywhere in the process (the base library's hook).
std::atomic<int> g_destroyed{0};
// Command calls this whenever a command is destroyed, which can happen on any thread, hence the
// atomic counter.
void CountDestroyed(Command*) noexcept { ++g_destroyed; }

// Adds up the whole subtree, since the engine's count covers one category only. It calls into the
// DLL, so it must run before the unload.
int PrototypeCount(EngineDll& dll, OVELCMD_CATEGORY category) {
    BIND(dll, OVELCMD_GetChildCategoryCount);
    BIND(dll, OVELCMD_GetCategory);
    BIND(dll, OVELCMD_GetCategoryCommandCount);
    int count = OVELCMD_GetCategoryCommandCount(category);
    for (int i = 0; i < OVELCMD_GetChildCategoryCount(category); ++i)
        count += PrototypeCount(dll, OVELCMD_GetCategory(category, i));
    return count;
}

// Libraries that only the engine's models load, from the suite's folder.
const wchar_t* const kModelLibraries[] = {L"QVDNetworkDll.dll", L"HotspotCore.dll"};

// The engine brought up as a host does, and commands that load the display
// side's BIOS access, the engine's own BIOS object and a display changer.
void BringUp(EngineDll& dll) {
    BIND(dll, OVELCMD_Init);
    BIND(dll, OVELCMD_GetCommand);
    BIND(dll, OVELCMD_PushCommand);
    OVELCMD_Init();
    for (const wchar_t* name : {L"Cmd3DOnOffControl::Cmd3DOnOff", L"CmdDisplaySetting::GetDisplayMode"}) {
        const OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        // A fatal assertion in a helper leaves only the helper; the calling test goes on, so its
        // own checks must still catch an engine that was not fully brought up.
        ASSERT_NE(command, 0u) << ovel::Narrow(name);
        // The result is not checked because the push matters here only for the libraries it makes
        // the engine load.
        OVELCMD_PushCommand(command, 1);
    }
}

// OVELCMD_Release gives back every library the models and commands loaded
// (the BIOS-interface library of each accessor, the model name's and the
// display side's, the colour, hotspot and wired-network libraries).
TEST(EngineDllReleaseTest, ReleaseFreesEveryLibraryTheEngineLoaded) {
    testsupport::ScopedSimInstance sim(L"engine-release-libraries");
    EngineDll dll;
    ASSERT_TRUE(dll);
    // Must come before BringUp, or the loads made there would not be counted and the check after
    // the release would have nothing to find.
    LoaderCalls::Hook(dll.get());
    BringUp(dll);
    const std::vector<std::wstring> held = LoaderCalls::Held();
    bool biosHeld = false;
    // Shows that something was held before the release; otherwise the empty list expected
    // afterwards would prove nothing.
    for (const std::wstring& name : held) biosHeld |= name.find(L"TIRN") != std::wstring::npos;
    EXPECT_TRUE(biosHeld) << ::testing::PrintToString(held);
    for (const wchar_t* library : kModelLibraries) ASSERT_NE(::GetModuleHandleW(library), nullptr);

    BIND(dll, OVELCMD_Release);
    OVELCMD_Release();
    EXPECT_THAT(LoaderCalls::Held(), ::testing::IsEmpty());
    // GetModuleHandleW adds no reference, so asking does not keep a library loaded. Null means
    // that the last reference in the process is gone, not just the engine's counted ones.
    for (const wchar_t* library : kModelLibraries) EXPECT_EQ(::GetModuleHandleW(library), nullptr);
}

// The detach notice runs under the loader lock and does nothing: an engine
// freed without OVELCMD_Release has freed none of the libraries its models
// loaded (the wired-network library here); released first, it has.
TEST(EngineDllReleaseTest, TheDetachLeavesTheReleaseToTheExport) {
    constexpr wchar_t kWiredLibrary[] = L"QVDNetworkDll.dll";
    {
        // This block has to come first. The second one leaves the library loaded in the process,
        // and the null expected here after the release would then fail.
        EngineDll dll;
        ASSERT_TRUE(dll);
        BIND(dll, OVELCMD_Init);
        BIND(dll, OVELCMD_Release);
        OVELCMD_Init();
        ASSERT_NE(::GetModuleHandleW(kWiredLibrary), nullptr) << "loaded by the wired-network model";
        OVELCMD_Release();
        EXPECT_EQ(::GetModuleHandleW(kWiredLibrary), nullptr) << "freed by the release";
    }
    {
        EngineDll dll;
        ASSERT_TRUE(dll);
        BIND(dll, OVELCMD_Init);
        OVELCMD_Init();
    }
    EXPECT_NE(::GetModuleHandleW(kWiredLibrary), nullptr) << "the unload freed nothing under the loader lock";
}

// The detach notice runs under the loader lock: an engine freed without
// OVELCMD_Release frees no library there (what it holds stays loaded), but
// it does free the catalogue's prototypes, which is only memory. A suite of
// its own, so a process of its own: what it leaves loaded is no other test's.
TEST(EngineDllUnloadTest, TheUnloadFreesPrototypesButNoLibrary) {
    testsupport::ScopedSimInstance sim(L"engine-release-unload");
    // The hook is registered with Command and not with the engine, so it still counts while the
    // engine is being unloaded.
    ASSERT_TRUE(Command::AddDestroyHook(&CountDestroyed));
    int prototypes = 0;
    {
        EngineDll dll;
        ASSERT_TRUE(dll);
        LoaderCalls::Hook(dll.get());
        BringUp(dll);
        BIND(dll, OVELCMD_GetRootCategory);
        prototypes = PrototypeCount(dll, OVELCMD_GetRootCategory());
        // A tree that was empty or half built would make the final comparison pass with hardly
        // anything destroyed.
        ASSERT_GT(prototypes, 100);
        // Reset after BringUp, which may have destroyed commands itself, so that only the unload
        // is counted.
        g_destroyed = 0;
        // Set last, so that frees made while the engine was in use are not recorded. The closing
        // brace below then unloads the DLL.
        LoaderCalls::unloading = true;
    }
    LoaderCalls::unloading = false;
    Command::RemoveDestroyHook(&CountDestroyed);
    EXPECT_THAT(LoaderCalls::freedInUnload, ::testing::IsEmpty());
    for (const wchar_t* library : kModelLibraries) EXPECT_NE(::GetModuleHandleW(library), nullptr);
    // At least as many, not exactly as many: commands other than prototypes, such as the two
    // pushed in BringUp, may be destroyed in the unload too.
    EXPECT_GE(g_destroyed.load(), prototypes) << "the prototypes were deleted";
}

}  // namespace
