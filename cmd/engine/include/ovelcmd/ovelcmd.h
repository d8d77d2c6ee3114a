// The command module interface: plain C functions offered alike by the engine,
// the command client and the binder. Bind them by name (GetProcAddress) or
// link the engine's import library.
//
// Handles are opaque 32-bit numbers issued by the engine; 0 is never a handle.
// Every function checks the handles it is given: an unknown, stale or
// wrong-kind handle gets the function's failure value (0, -1 for the type
// queries, a null handle, an empty text) and changes nothing.
// Text out: `buffer` receives at most size - 1 characters and a terminating 0;
// a null buffer or a size <= 0 receives nothing.
#pragma once

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
#define OVELCMD_NOEXCEPT noexcept
extern "C" {
#else
#define OVELCMD_NOEXCEPT
#endif

typedef uint32_t OVELCMD_HANDLE;    // a command: prototype or instance
typedef uint32_t OVELCMD_CATEGORY;  // a category of the command tree
typedef void (*OVELCMD_CALLBACK)(OVELCMD_HANDLE command);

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

// Module
int GetOvelSettingsModuleType(void) OVELCMD_NOEXCEPT;  // 0: a command module
void OVELCMD_Init(void) OVELCMD_NOEXCEPT;
void OVELCMD_Release(void) OVELCMD_NOEXCEPT;

// Categories
OVELCMD_CATEGORY OVELCMD_GetRootCategory(void) OVELCMD_NOEXCEPT;
int OVELCMD_GetChildCategoryCount(OVELCMD_CATEGORY category) OVELCMD_NOEXCEPT;
OVELCMD_CATEGORY OVELCMD_GetCategory(OVELCMD_CATEGORY category, int index) OVELCMD_NOEXCEPT;
void OVELCMD_GetCategoryID(OVELCMD_CATEGORY category, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetCategoryTitle(OVELCMD_CATEGORY category, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
int OVELCMD_GetCategoryCommandCount(OVELCMD_CATEGORY category) OVELCMD_NOEXCEPT;
OVELCMD_HANDLE OVELCMD_GetCategoryCommand(OVELCMD_CATEGORY category, int index) OVELCMD_NOEXCEPT;

// Commands
OVELCMD_HANDLE OVELCMD_GetCommand(const wchar_t* name) OVELCMD_NOEXCEPT;
int OVELCMD_PushCommand(OVELCMD_HANDLE command, int flag) OVELCMD_NOEXCEPT;
void OVELCMD_DeleteCommand(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
int OVELCMD_IsCommandRunning(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
void OVELCMD_SetCommandRunningFlag(OVELCMD_HANDLE command, int flag) OVELCMD_NOEXCEPT;
void OVELCMD_GetCommandName(OVELCMD_HANDLE command, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetCommandDesc(OVELCMD_HANDLE command, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;

// Descriptions of parameters, results and events
int OVELCMD_GetParamCount(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
int OVELCMD_GetResultCount(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
int OVELCMD_GetEventCount(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
void OVELCMD_GetParamName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetResultName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetEventName(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetParamDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetResultDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetEventDesc(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
int OVELCMD_GetParamType(OVELCMD_HANDLE command, int index) OVELCMD_NOEXCEPT;
int OVELCMD_GetResultType(OVELCMD_HANDLE command, int index) OVELCMD_NOEXCEPT;
int OVELCMD_GetEventType(OVELCMD_HANDLE command, int index) OVELCMD_NOEXCEPT;

// Values
int OVELCMD_GetParamValue(OVELCMD_HANDLE command, int index) OVELCMD_NOEXCEPT;
int OVELCMD_GetResultValue(OVELCMD_HANDLE command, int index) OVELCMD_NOEXCEPT;
int OVELCMD_GetEventValue(OVELCMD_HANDLE command, int index) OVELCMD_NOEXCEPT;
int OVELCMD_GetParamValueArray(OVELCMD_HANDLE command, int index, int element) OVELCMD_NOEXCEPT;
int OVELCMD_GetResultValueArray(OVELCMD_HANDLE command, int index, int element) OVELCMD_NOEXCEPT;
int OVELCMD_GetEventValueArray(OVELCMD_HANDLE command, int index, int element) OVELCMD_NOEXCEPT;
void OVELCMD_GetParamString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
int OVELCMD_GetResultString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetEventString(OVELCMD_HANDLE command, int index, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetParamStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetResultStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_GetEventStringArray(OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size) OVELCMD_NOEXCEPT;
void OVELCMD_SetParamValue(OVELCMD_HANDLE command, int index, int value) OVELCMD_NOEXCEPT;
void OVELCMD_SetParamValueArray(OVELCMD_HANDLE command, int index, int element, int value) OVELCMD_NOEXCEPT;
void OVELCMD_SetParamString(OVELCMD_HANDLE command, int index, const wchar_t* text) OVELCMD_NOEXCEPT;
void OVELCMD_SetParamStringArray(OVELCMD_HANDLE command, int index, int element, const wchar_t* text) OVELCMD_NOEXCEPT;

// Monitors, observers and notification flags
void OVELCMD_AttachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) OVELCMD_NOEXCEPT;
void OVELCMD_DetachCmdMonitor(OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit) OVELCMD_NOEXCEPT;
void OVELCMD_AttachCmdObserver(OVELCMD_CALLBACK callback) OVELCMD_NOEXCEPT;
void OVELCMD_DetachCmdObserver(OVELCMD_CALLBACK callback) OVELCMD_NOEXCEPT;
void OVELCMD_EnableXmlNotify(OVELCMD_HANDLE command, int value) OVELCMD_NOEXCEPT;
int OVELCMD_IsXmlNotifyEnabled(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
int OVELCMD_IsTrashCommand(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;

// Shield (elevation mark)
int OVELCMD_IsShield(OVELCMD_HANDLE command) OVELCMD_NOEXCEPT;
void OVELCMD_EnableShield(const wchar_t* name, int shield) OVELCMD_NOEXCEPT;
int OVELCMD_IsShieldEnabled(const wchar_t* name) OVELCMD_NOEXCEPT;
void OVELCMD_SetShield(OVELCMD_HANDLE command, int value) OVELCMD_NOEXCEPT;
int OVELCMD_IsShieldIconVisiable(const wchar_t* name) OVELCMD_NOEXCEPT;

#ifdef __cplusplus
}  // extern "C"
#endif
