// The public API's functions the main program calls. Only the primary start
// loads the library, from the program's folder, and finds every one of them
// before the first is called: a second start, which forwards and ends, loads
// no library of the suite, and a missing or older library ends the start
// instead of the process at its first call.
#pragma once

#include <ovelapi/ovelapi.h>

namespace ovelsettings {

struct ApiFunctions {
    decltype(&OVELAPI_Init) Init = nullptr;
    decltype(&OVELAPI_GetCommand) GetCommand = nullptr;
    decltype(&OVELAPI_SetParamString) SetParamString = nullptr;
    decltype(&OVELAPI_PushCommand) PushCommand = nullptr;
    decltype(&OVELAPI_CreateDisplayManagerDlg) CreateDisplayManagerDlg = nullptr;
    decltype(&OVELAPI_CreateMovieColorEnhancerDlg) CreateMovieColorEnhancerDlg = nullptr;
    decltype(&OVELAPI_CreateSettingsHubDlg) CreateSettingsHubDlg = nullptr;
    decltype(&OVELAPI_EndProcess) EndProcess = nullptr;
    decltype(&OVELAPI_Exit) Exit = nullptr;
};

// Loads OvelSettingsAPI.dll (kept until the process ends) and finds each
// function. False, with a trace line for the library or for each function
// it lacks, when any is missing; `api` is then left empty.
bool LoadApiFunctions(ApiFunctions& api) noexcept;

}  // namespace ovelsettings
