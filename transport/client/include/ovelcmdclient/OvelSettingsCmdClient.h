// OvelSettingsCmdClient: the command module of the main program. It offers the
// engine's command interface (ovelcmd/ovelcmd.h) and runs every call in the
// command server: one request message per call by WM_COPYDATA, the reply
// through a named mapping. Monitors, observers and XML monitors stay in this
// process and are called on the thread that called OVELCMD_Init, which must
// pump messages. The export list is OvelSettingsCmdClient.def.
#pragma once

#include <ovelcmd/ovelcmd.h>

// Beside the engine's interface, the monitors of the XML notifications
// (OVELCMD_CLIENT_ONLY_ENTRIES of ovelcmd/entries.h).
extern "C" {
OVELCMD_CLIENT_ONLY_ENTRIES(OVELCMD_DECLARE_ENTRY)
}  // extern "C"

// The module's exported class. It holds nothing; its assignment, the one
// member the module exports, copies nothing and gives the object back.
class COvelSettingsCmdClient {
public:
    COvelSettingsCmdClient& operator=(const COvelSettingsCmdClient& other) noexcept;
};
