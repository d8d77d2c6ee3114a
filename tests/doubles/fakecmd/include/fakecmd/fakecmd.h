// The fake command module OvelFakeCmd.dll: a type-0 module with the
// OVELCMD_* exports, for testing window modules without the engine.
//
// Tests script it and read its log through the simulated notebook of the
// test (component kComponent):
//   "Cmd:<command name>"  text  the command exists; its results, separated
//                               by tabs, each "v:<number>" or "s:<text>",
//                               are set when it is pushed (read at push time)
//   "Delay:<command name>" dword a push of the command takes this many ms
//   "Hold:<command name>"  text  a push waits (at most 2 minutes) until the
//                               named event is set
//   "Pushes"              lines one per push, tab-separated:
//                               <thread id> <command name> <param 0> ...,
//                               each parameter "v:<number>" or "s:<text>"
//   "ObserverAttaches"    lines one per OVELCMD_AttachCmdObserver call
// Commands without a "Cmd:" value do not exist (OVELCMD_GetCommand gives 0).
//
// OVELCMD_Init creates a hidden window of class kWindowClass, titled
// kWindowTitlePrefix + the simulated notebook's instance, on the calling
// thread. A WM_COPYDATA to it calls the XML monitors on that thread:
//   kCopyXmlEnter / kCopyXmlExit   data = XML text: enter / exit callbacks
//   kCopyEvent                     data = "<name>\t<result>\t...": an event
//                                  notice of that command to both callbacks
//   kCopyRestartServer             no data: the "RestartServer" notice to
//                                  the enter callbacks
#pragma once

#include <fakecmd/protocol.h>
#include <ovelcmd/ovelcmd.h>

#ifdef __cplusplus
extern "C" {
#endif

// An XML command monitor callback: the notification's XML text (narrow).
typedef void (*OVELCMD_XML_CALLBACK)(const char* xml);

void OVELCMD_AttachXMLCmdMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) OVELCMD_NOEXCEPT;
void OVELCMD_DetachXMLCmdMonitor(OVELCMD_XML_CALLBACK enter, OVELCMD_XML_CALLBACK exit) OVELCMD_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"
#endif
