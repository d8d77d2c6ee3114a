// Entry of a DLL built on the layer (taken when the DLL has no DllMain of
// its own): the application object of the DLL starts and ends with it.
#include <ovelmfc/app.h>

#include "module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    CWinApp* app = AfxGetApp();
    if (reason == DLL_PROCESS_ATTACH) {
        if (app) {
            app->m_hInstance = instance;
            if (!app->InitInstance()) {
                app->ExitInstance();
                return FALSE;
            }
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        // At process exit the other threads are gone and windows go with the
        // process: no tear-down then.
        if (app && !reserved) app->ExitInstance();
        ovelmfc::detail::RemoveMessageHooks();
    }
    return TRUE;
}
