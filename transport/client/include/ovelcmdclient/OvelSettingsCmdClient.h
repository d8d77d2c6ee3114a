// OvelSettingsCmdClient: the command module of the main program. It offers the
// engine's command interface (ovelcmd/ovelcmd.h) and runs every call in the
// command server: one request message per call by WM_COPYDATA, the reply
// through a named mapping. Monitors, observers and XML monitors stay in this
// process and are called on the thread that called OVELCMD_Init, which must
// pump messages. The export list is OvelSettingsCmdClient.def.
#pragma once

#include <ovelcmd/ovelcmd.h>

extern "C" {

// Receives each XML event notification (and the "RestartServer" notice) as
// the message's text, valid for the call only.
typedef void (*OVELCMD_XMLCALLBACK)(const char* xml);

void OVELCMD_AttachXMLCmdMonitor(OVELCMD_XMLCALLBACK enter, OVELCMD_XMLCALLBACK exit) noexcept;
void OVELCMD_DetachXMLCmdMonitor(OVELCMD_XMLCALLBACK enter, OVELCMD_XMLCALLBACK exit) noexcept;

}  // extern "C"
