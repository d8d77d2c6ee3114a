// Module entry of the engine. Both notices run under the loader lock: the
// catalogue build waits for no other thread and shows nothing, and the
// detach frees only memory. The release that stops the engine's threads and
// frees its libraries is OVELCMD_Release's, which the binder and the public
// API call before they free the engine; a process that ends without it
// leaves the rest to Windows.
#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/engine.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ovelcmd::SetModuleInstance(instance);
        ovelcmd::BuildCommandCatalogue();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Freed by FreeLibrary. When the process ends (reserved set) its
        // other threads are gone, perhaps holding the tree's lock, and the
        // memory goes with the process.
        ovelcmd::ReleaseCatalogue();
    }
    return TRUE;
}
