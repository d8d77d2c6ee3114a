// Module entry of the engine. Both notices run under the loader lock: the
// catalogue build waits for no other thread and shows nothing.
#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/catalogue.h>
#include <ovelcmd/engine/engine.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            ovelcmd::SetModuleInstance(instance);
            ovelcmd::BuildCommandCatalogue();
            break;
        case DLL_PROCESS_DETACH:
            OVELCMD_Release();
            break;
        default:
            break;
    }
    return TRUE;
}
