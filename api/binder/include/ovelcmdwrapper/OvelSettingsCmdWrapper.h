// OvelSettingsCmdWrapper: binds the first command module (type 0) of its host
// program's folder at OVELCMD_Init and forwards the command interface to it.
// Every forwarder returns 0 and does nothing while unbound or when the bound
// module lacks that export. It exports no module type, so the public API
// ignores it.
//
// Handles and types are those of the engine's interface (ovelcmd/ovelcmd.h);
// this header stands alone because OVELCMD_Init differs (it reports the bind).
// The export list is OvelSettingsCmdWrapper.def.
#pragma once

#include <stdint.h>
#include <wchar.h>

extern "C" {

typedef uint32_t OVELCMD_HANDLE;
typedef uint32_t OVELCMD_CATEGORY;
typedef void (*OVELCMD_CALLBACK)(OVELCMD_HANDLE command);

// 1 when a command module was bound (its own OVELCMD_Init was called), else 0.
int OVELCMD_Init(void) noexcept;
// Frees the bound module and clears the table; a later OVELCMD_Init binds afresh.
void OVELCMD_Exit(void) noexcept;
// Calls the bound module's OVELCMD_Init again.
void OVELCMD_ModuleInit(void) noexcept;

OVELCMD_HANDLE OVELCMD_GetCommand(const wchar_t* name) noexcept;
int OVELCMD_PushCommand(OVELCMD_HANDLE command, int flag) noexcept;
void OVELCMD_DeleteCommand(OVELCMD_HANDLE command) noexcept;
int OVELCMD_IsCommandRunning(OVELCMD_HANDLE command) noexcept;
OVELCMD_CATEGORY OVELCMD_GetRootCategory(void) noexcept;
int OVELCMD_GetChildCategoryCount(OVELCMD_CATEGORY category) noexcept;
int OVELCMD_GetCategoryCommandCount(OVELCMD_CATEGORY category) noexcept;
OVELCMD_CATEGORY OVELCMD_GetCategory(OVELCMD_CATEGORY category, int index) noexcept;
void OVELCMD_GetCategoryID(OVELCMD_CATEGORY category, wchar_t* buffer, int size) noexcept;
void OVELCMD_GetCategoryTitle(OVELCMD_CATEGORY category, wchar_t* buffer, int size) noexcept;
OVELCMD_HANDLE OVELCMD_GetCategoryCommand(OVELCMD_CATEGORY category, int index) noexcept;
void OVELCMD_GetCommandName(OVELCMD_HANDLE command, wchar_t* buffer, int size) noexcept;
void OVELCMD_GetCommandDesc(OVELCMD_HANDLE command, wchar_t* buffer, int size) noexcept;
void OVELCMD_SetCommandRunningFlag(OVELCMD_HANDLE command, int flag) noexcept;
int OVELCMD_GetParamCount(OVELCMD_HANDLE command) noexcept;
void OVELCMD_GetParamName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELCMD_GetParamDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELCMD_GetParamType(OVELCMD_HANDLE command, int index) noexcept;
int OVELCMD_GetParamValue(OVELCMD_HANDLE command, int index) noexcept;
void OVELCMD_GetParamString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELCMD_SetParamValue(OVELCMD_HANDLE command, int index, int value) noexcept;
void OVELCMD_SetParamString(OVELCMD_HANDLE command, int index, const wchar_t* text) noexcept;
int OVELCMD_GetParamValueArray(OVELCMD_HANDLE command, int index, int element) noexcept;
void OVELCMD_GetParamStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size) noexcept;
void OVELCMD_SetParamValueArray(OVELCMD_HANDLE command, int index, int element, int value) noexcept;
void OVELCMD_SetParamStringArray(OVELCMD_HANDLE command, int index, int element, const wchar_t* text) noexcept;
int OVELCMD_GetResultCount(OVELCMD_HANDLE command) noexcept;
void OVELCMD_GetResultName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELCMD_GetResultDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELCMD_GetResultType(OVELCMD_HANDLE command, int index) noexcept;
int OVELCMD_GetResultValue(OVELCMD_HANDLE command, int index) noexcept;
int OVELCMD_GetResultString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELCMD_GetResultValueArray(OVELCMD_HANDLE command, int index, int element) noexcept;
void OVELCMD_GetResultStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size) noexcept;
int OVELCMD_GetEventCount(OVELCMD_HANDLE command) noexcept;
void OVELCMD_GetEventName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELCMD_GetEventDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELCMD_GetEventType(OVELCMD_HANDLE command, int index) noexcept;
int OVELCMD_GetEventValue(OVELCMD_HANDLE command, int index) noexcept;
void OVELCMD_GetEventString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELCMD_GetEventValueArray(OVELCMD_HANDLE command, int index, int element) noexcept;
void OVELCMD_GetEventStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size) noexcept;
void OVELCMD_AttachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept;
void OVELCMD_DetachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) noexcept;
void OVELCMD_AttachCmdObserver(OVELCMD_CALLBACK callback) noexcept;
void OVELCMD_DetachCmdObserver(OVELCMD_CALLBACK callback) noexcept;
int OVELCMD_IsShield(OVELCMD_HANDLE command) noexcept;
int OVELCMD_IsShieldEnabled(const wchar_t* name) noexcept;
void OVELCMD_EnableShield(const wchar_t* name, int shield) noexcept;
void OVELCMD_SetShield(OVELCMD_HANDLE command, int value) noexcept;
void OVELCMD_EnableXmlNotify(OVELCMD_HANDLE command, int value) noexcept;
int OVELCMD_IsXmlNotifyEnabled(OVELCMD_HANDLE command) noexcept;
int OVELCMD_IsTrashCommand(OVELCMD_HANDLE command) noexcept;

}  // extern "C"
