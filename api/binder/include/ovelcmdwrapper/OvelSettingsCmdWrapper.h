// OvelSettingsCmdWrapper: binds the first command module (type 0) of its host
// program's folder at OVELCMD_Init and forwards the command interface to it.
// Every forwarder returns 0 and does nothing while unbound or when the bound
// module lacks that export. It exports no module type, so the public API
// ignores it.
//
// Handles, types and the forwarded entries are those of the engine's
// interface (ovelcmd/entries.h); its OVELCMD_Init differs (it reports the
// bind), so this header does not include the engine's ovelcmd/ovelcmd.h.
// The export list is OvelSettingsCmdWrapper.def.
#pragma once

#include <ovelcmd/entries.h>

extern "C" {

// 1 when a command module was bound (its own OVELCMD_Init was called), else 0.
int OVELCMD_Init(void) noexcept;
// Frees the bound module and clears the table; a later OVELCMD_Init binds afresh.
void OVELCMD_Exit(void) noexcept;
// Calls the bound module's OVELCMD_Init again.
void OVELCMD_ModuleInit(void) noexcept;

OVELCMD_BINDER_ENTRIES(OVELCMD_DECLARE_ENTRY)

}  // extern "C"
