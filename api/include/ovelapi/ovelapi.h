// OvelSettingsAPI: the public settings API. OVELAPI_Init binds the suite's
// modules found in the host program's folder ("Ovel*.dll"): the command
// module (type 0; in the main program's folder the command client), the
// on-screen display module (1), the settings window module (2) and the movie
// colour module (3). The command functions forward to the bound command
// module's OVELCMD_* entries and return 0 (touching no buffer) while it lacks
// them; the window functions forward to the window modules.
//
// Handles are the engine's opaque 32-bit numbers; the API owns none of them.
// Text buffers are wide-character buffers whose size is given in characters.
// The export list is OvelSettingsAPI.def.
#pragma once

#include <windows.h>

#include <stdint.h>

extern "C" {

typedef uint32_t OVELAPI_HANDLE;    // a command
typedef uint32_t OVELAPI_CATEGORY;  // a category of the command tree
typedef void (*OVELAPI_CALLBACK)(OVELAPI_HANDLE command);
// An XML monitor receives each event notification (and the "RestartServer"
// notice) as the message's XML text; the text lives for the call only.
typedef void (*OVELAPI_XMLCALLBACK)(const char* xml);

// Initialisation and lifetime
int OVELAPI_Init(HWND owner) noexcept;  // 1 when the scan found at least one module file
int OVELAPI_CheckInit(void) noexcept;
void OVELAPI_Exit(void) noexcept;        // ends the base framework
void OVELAPI_EndProcess(void) noexcept;  // destroys the windows, then unloads the modules

// Windows
int OVELAPI_CreateDisplayManagerDlg(void) noexcept;  // always 1
void OVELAPI_DestroyDisplayManagerDlg(void) noexcept;
int OVELAPI_CreateSettingsHubDlg(int level) noexcept;  // always 1
void OVELAPI_DestroySettingsHubDlg(void) noexcept;
HWND OVELAPI_GetWindowHandleSettingsHubDlg(void) noexcept;
int OVELAPI_CreateMovieColorEnhancerDlg(void) noexcept;  // always 1
void OVELAPI_DestroyMovieColorEnhancerDlg(void) noexcept;

// Commands
OVELAPI_HANDLE OVELAPI_GetCommand(const wchar_t* name) noexcept;  // 0 when no command has that name
int OVELAPI_PushCommand(OVELAPI_HANDLE command) noexcept;         // pushes with flag 1
void OVELAPI_DeleteCommand(OVELAPI_HANDLE command) noexcept;
int OVELAPI_IsCommandRunning(OVELAPI_HANDLE command) noexcept;
void OVELAPI_SetCommandRunningFlag(OVELAPI_HANDLE command, int flag) noexcept;
void OVELAPI_GetCommandName(OVELAPI_HANDLE command, wchar_t* buffer, int size) noexcept;
void OVELAPI_GetCommandDesc(OVELAPI_HANDLE command, wchar_t* buffer, int size) noexcept;
int OVELAPI_GetCommandParamCount(OVELAPI_HANDLE command) noexcept;
void OVELAPI_GetCommandParamName(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELAPI_GetCommandParamDesc(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELAPI_SetParamValue(OVELAPI_HANDLE command, int index, int value) noexcept;
void OVELAPI_SetParamString(OVELAPI_HANDLE command, int index, const wchar_t* text) noexcept;

// Categories
int OVELAPI_GetChildCategoryCount(OVELAPI_CATEGORY category) noexcept;
int OVELAPI_GetCategoryCommandCount(OVELAPI_CATEGORY category) noexcept;
OVELAPI_CATEGORY OVELAPI_GetCategory(OVELAPI_CATEGORY category, int index) noexcept;
OVELAPI_HANDLE OVELAPI_GetCategoryCommand(OVELAPI_CATEGORY category, int index) noexcept;
void OVELAPI_GetCategoryID(OVELAPI_CATEGORY category, wchar_t* buffer, int size) noexcept;
void OVELAPI_GetCategoryTitle(OVELAPI_CATEGORY category, wchar_t* buffer, int size) noexcept;

// Monitors and observers (called on the thread that pumps the command
// module's window)
void OVELAPI_AttachCmdObserver(OVELAPI_CALLBACK callback) noexcept;
void OVELAPI_DetachCmdObserver(OVELAPI_CALLBACK callback) noexcept;
void OVELAPI_AttachCmdMonitor(OVELAPI_CALLBACK enter, OVELAPI_CALLBACK exit) noexcept;
void OVELAPI_DetachCmdMonitor(OVELAPI_CALLBACK enter, OVELAPI_CALLBACK exit) noexcept;
void OVELAPI_AttachXMLCmdMonitor(OVELAPI_XMLCALLBACK enter, OVELAPI_XMLCALLBACK exit) noexcept;
void OVELAPI_DetachXMLCmdMonitor(OVELAPI_XMLCALLBACK enter, OVELAPI_XMLCALLBACK exit) noexcept;

// Results and events
int OVELAPI_GetEventCount(OVELAPI_HANDLE command) noexcept;
int OVELAPI_GetEventType(OVELAPI_HANDLE command, int index) noexcept;
int OVELAPI_GetEventValue(OVELAPI_HANDLE command, int index) noexcept;
void OVELAPI_GetEventString(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELAPI_GetResultName(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
void OVELAPI_GetResultDesc(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELAPI_GetResultType(OVELAPI_HANDLE command, int index) noexcept;
int OVELAPI_GetResultValue(OVELAPI_HANDLE command, int index) noexcept;
int OVELAPI_GetResultString(OVELAPI_HANDLE command, int index, wchar_t* buffer, int size) noexcept;
int OVELAPI_GetResultValueArray(OVELAPI_HANDLE command, int index, int element) noexcept;
void OVELAPI_GetResultStringArray(OVELAPI_HANDLE command, int index, int element, wchar_t* buffer, int size) noexcept;

}  // extern "C"
