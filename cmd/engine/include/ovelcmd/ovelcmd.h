// The command module interface: plain C functions offered alike by the engine,
// the command client and the binder. Bind them by name (GetProcAddress) or
// link the engine's import library. The functions and their signatures are
// listed in the entry table, ovelcmd/entries.h.
//
// Handles are opaque 32-bit numbers issued by the engine; 0 is never a handle.
// Every function checks the handles it is given: an unknown, stale or
// wrong-kind handle gets the function's failure value (0, -1 for the type
// queries, a null handle, an empty text) and changes nothing.
// Text out: `buffer` receives at most size - 1 characters and a terminating 0;
// a null buffer or a size <= 0 receives nothing.
#pragma once

#include <ovelcmd/entries.h>

#ifdef __cplusplus
extern "C" {
#endif

// Type codes of parameters, results and events.
enum {
    OVELCMD_TYPE_VALUE = 0,
    OVELCMD_TYPE_STRING = 1,
    OVELCMD_TYPE_VALUE_ARRAY = 2,
    OVELCMD_TYPE_STRING_ARRAY = 3,
    OVELCMD_TYPE_OBSERVER = 4
};

// Results of OVELCMD_PushCommand.
enum { OVELCMD_PUSH_HANDLED = 0, OVELCMD_PUSH_HELD_FOR_ELEVATION = -1 };

int GetOvelSettingsModuleType(void) OVELCMD_NOEXCEPT;  // 0: a command module
OVELCMD_ENGINE_ENTRIES(OVELCMD_DECLARE_ENTRY)

#ifdef __cplusplus
}  // extern "C"
#endif
