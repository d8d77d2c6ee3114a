/*
 * Fills a table of function pointers from a library loaded at run time, all or nothing.
 * LoadApiFunctions loads the library, has Find resolve one export after another into a local
 * table, and copies that table to the caller once every lookup has succeeded.
 */
#include "api_functions.h"

#include <ovel/library_loader.h>
#include <ovel/trace.h>

namespace ovelsettings {

namespace {

constexpr wchar_t kApiLibrary[] = L"OvelSettingsAPI.dll";

// The pointer type is deduced from the field passed in, so the field and the export name in a call
// must belong together: the cast accepts any pair.
template <typename Function>
bool Find(HMODULE library, const char* name, Function& function) noexcept {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
    if (!function) ovel::TraceFormat(L"OvelSettings: %ls lacks %hs: start-up ends\n", kApiLibrary, name);
    return function != nullptr;
}

}  // namespace

bool LoadApiFunctions(ApiFunctions& api) noexcept {
    api = {};
    HMODULE library = ovel::LoadSuiteLibrary(kApiLibrary);
    if (!library) {
        ovel::TraceFormat(L"OvelSettings: %ls not loaded (error %lu): start-up ends\n", kApiLibrary,
                          ::GetLastError());
        return false;
    }
    ApiFunctions found;
    // Each is looked for, so that the trace names every one that is missing.
    bool all = Find(library, "OVELAPI_Init", found.Init);
    // &= evaluates its right side even when `all` is already false; && would stop at the first
    // missing name.
    all &= Find(library, "OVELAPI_GetCommand", found.GetCommand);
    all &= Find(library, "OVELAPI_SetParamString", found.SetParamString);
    all &= Find(library, "OVELAPI_PushCommand", found.PushCommand);
    all &= Find(library, "OVELAPI_CreateDisplayManagerDlg", found.CreateDisplayManagerDlg);
    all &= Find(library, "OVELAPI_CreateMovieColorEnhancerDlg", found.CreateMovieColorEnhancerDlg);
    all &= Find(library, "OVELAPI_CreateSettingsHubDlg", found.CreateSettingsHubDlg);
    all &= Find(library, "OVELAPI_EndProcess", found.EndProcess);
    all &= Find(library, "OVELAPI_Exit", found.Exit);
    if (!all) {
        ::FreeLibrary(library);
        return false;
    }
    // The handle is not kept. The pointers stay valid because this path never frees the library.
    api = found;
    return true;
}

}  // namespace ovelsettings
