// The entry table of the command module interface: every OVELCMD_* function,
// once, grouped by where it runs. Each list calls
//   X(result, name, (parameters), (arguments))
// with the name after its "OVELCMD_" prefix. From these lists come the
// engine's and the binder's declarations, the binder's forwarders, the
// command client's remote functions, the command server's remote-call table
// and the public API's module entries. Types and signatures are the exported
// ones: change an entry only together with its exports and .def files.
//
// A new engine export goes to OVELCMD_REMOTE_ENTRIES (forwarded by the
// binder, sent by the client, served by the server) unless it must run in
// the caller's process; its .def lines go to the engine, the binder and the
// client. GetOvelSettingsModuleType is each module's own and is declared
// beside this table, not in it.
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
// Receives an XML event notification (or the client's "RestartServer"
// notice) as the message's text, valid for the call only.
typedef void (*OVELCMD_XMLCALLBACK)(const char* xml);

#ifdef __cplusplus
}  // extern "C"
#endif

// Start and end of a command module: each module has its own (the binder's
// OVELCMD_Init differs: it reports the bind).
#define OVELCMD_MODULE_ENTRIES(X) \
    X(void, Init, (void), ())     \
    X(void, Release, (void), ())

// Monitors and observers: kept in the caller's process, called on the thread
// that pumps the command module's window; never sent to the server.
#define OVELCMD_LOCAL_ENTRIES(X)                                                              \
    X(void, AttachCmdMonitor, (OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit), (enter, exit)) \
    X(void, DetachCmdMonitor, (OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit), (enter, exit)) \
    X(void, AttachCmdObserver, (OVELCMD_CALLBACK callback), (callback))                       \
    X(void, DetachCmdObserver, (OVELCMD_CALLBACK callback), (callback))

// The calls a client runs in the server's engine, one request each.
#define OVELCMD_REMOTE_ENTRIES(X)                                                                                   \
    /* Categories */                                                                                                \
    X(OVELCMD_CATEGORY, GetRootCategory, (void), ())                                                                \
    X(int, GetChildCategoryCount, (OVELCMD_CATEGORY category), (category))                                          \
    X(OVELCMD_CATEGORY, GetCategory, (OVELCMD_CATEGORY category, int index), (category, index))                     \
    X(void, GetCategoryID, (OVELCMD_CATEGORY category, wchar_t* buffer, int size), (category, buffer, size))        \
    X(void, GetCategoryTitle, (OVELCMD_CATEGORY category, wchar_t* buffer, int size), (category, buffer, size))     \
    X(int, GetCategoryCommandCount, (OVELCMD_CATEGORY category), (category))                                        \
    X(OVELCMD_HANDLE, GetCategoryCommand, (OVELCMD_CATEGORY category, int index), (category, index))                \
    /* Commands */                                                                                                  \
    X(OVELCMD_HANDLE, GetCommand, (const wchar_t* name), (name))                                                    \
    X(int, PushCommand, (OVELCMD_HANDLE command, int flag), (command, flag))                                        \
    X(void, DeleteCommand, (OVELCMD_HANDLE command), (command))                                                     \
    X(int, IsCommandRunning, (OVELCMD_HANDLE command), (command))                                                   \
    X(void, SetCommandRunningFlag, (OVELCMD_HANDLE command, int flag), (command, flag))                             \
    X(void, GetCommandName, (OVELCMD_HANDLE command, wchar_t* buffer, int size), (command, buffer, size))           \
    X(void, GetCommandDesc, (OVELCMD_HANDLE command, wchar_t* buffer, int size), (command, buffer, size))           \
    /* Descriptions of parameters, results and events */                                                            \
    X(int, GetParamCount, (OVELCMD_HANDLE command), (command))                                                      \
    X(int, GetResultCount, (OVELCMD_HANDLE command), (command))                                                     \
    X(int, GetEventCount, (OVELCMD_HANDLE command), (command))                                                      \
    X(void, GetParamName, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                           \
      (command, index, buffer, size))                                                                               \
    X(void, GetResultName, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                          \
      (command, index, buffer, size))                                                                               \
    X(void, GetEventName, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                           \
      (command, index, buffer, size))                                                                               \
    X(void, GetParamDesc, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                           \
      (command, index, buffer, size))                                                                               \
    X(void, GetResultDesc, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                          \
      (command, index, buffer, size))                                                                               \
    X(void, GetEventDesc, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                           \
      (command, index, buffer, size))                                                                               \
    X(int, GetParamType, (OVELCMD_HANDLE command, int index), (command, index))                                     \
    X(int, GetResultType, (OVELCMD_HANDLE command, int index), (command, index))                                    \
    X(int, GetEventType, (OVELCMD_HANDLE command, int index), (command, index))                                     \
    /* Values */                                                                                                    \
    X(int, GetParamValue, (OVELCMD_HANDLE command, int index), (command, index))                                    \
    X(int, GetResultValue, (OVELCMD_HANDLE command, int index), (command, index))                                   \
    X(int, GetEventValue, (OVELCMD_HANDLE command, int index), (command, index))                                    \
    X(int, GetParamValueArray, (OVELCMD_HANDLE command, int index, int element), (command, index, element))         \
    X(int, GetResultValueArray, (OVELCMD_HANDLE command, int index, int element), (command, index, element))        \
    X(int, GetEventValueArray, (OVELCMD_HANDLE command, int index, int element), (command, index, element))         \
    X(void, GetParamString, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                         \
      (command, index, buffer, size))                                                                               \
    X(int, GetResultString, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                         \
      (command, index, buffer, size))                                                                               \
    X(void, GetEventString, (OVELCMD_HANDLE command, int index, wchar_t* buffer, int size),                         \
      (command, index, buffer, size))                                                                               \
    X(void, GetParamStringArray, (OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size),       \
      (command, index, element, buffer, size))                                                                      \
    X(void, GetResultStringArray, (OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size),      \
      (command, index, element, buffer, size))                                                                      \
    X(void, GetEventStringArray, (OVELCMD_HANDLE command, int index, int element, wchar_t* buffer, int size),       \
      (command, index, element, buffer, size))                                                                      \
    X(void, SetParamValue, (OVELCMD_HANDLE command, int index, int value), (command, index, value))                 \
    X(void, SetParamValueArray, (OVELCMD_HANDLE command, int index, int element, int value),                        \
      (command, index, element, value))                                                                             \
    X(void, SetParamString, (OVELCMD_HANDLE command, int index, const wchar_t* text), (command, index, text))       \
    X(void, SetParamStringArray, (OVELCMD_HANDLE command, int index, int element, const wchar_t* text),             \
      (command, index, element, text))                                                                              \
    /* Shield (elevation mark) */                                                                                   \
    X(int, IsShield, (OVELCMD_HANDLE command), (command))                                                           \
    X(void, EnableShield, (const wchar_t* name, int shield), (name, shield))                                        \
    X(int, IsShieldEnabled, (const wchar_t* name), (name))                                                          \
    X(void, SetShield, (OVELCMD_HANDLE command, int value), (command, value))

// Notification flags: read and set by the engine's own process (the
// families, the server's event path); the binder forwards them, the client
// does not offer them.
#define OVELCMD_HOST_ENTRIES(X)                                                     \
    X(void, EnableXmlNotify, (OVELCMD_HANDLE command, int value), (command, value)) \
    X(int, IsXmlNotifyEnabled, (OVELCMD_HANDLE command), (command))                 \
    X(int, IsTrashCommand, (OVELCMD_HANDLE command), (command))

// The engine's alone: not forwarded by the binder.
#define OVELCMD_ENGINE_ONLY_ENTRIES(X) X(int, IsShieldIconVisiable, (const wchar_t* name), (name))

// The command client's alone: monitors of the XML notifications.
#define OVELCMD_CLIENT_ONLY_ENTRIES(X)                                                                  \
    X(void, AttachXMLCmdMonitor, (OVELCMD_XMLCALLBACK enter, OVELCMD_XMLCALLBACK exit), (enter, exit)) \
    X(void, DetachXMLCmdMonitor, (OVELCMD_XMLCALLBACK enter, OVELCMD_XMLCALLBACK exit), (enter, exit))

// What each module exports of the table.
#define OVELCMD_ENGINE_ENTRIES(X) \
    OVELCMD_MODULE_ENTRIES(X)     \
    OVELCMD_LOCAL_ENTRIES(X)      \
    OVELCMD_REMOTE_ENTRIES(X)     \
    OVELCMD_HOST_ENTRIES(X)       \
    OVELCMD_ENGINE_ONLY_ENTRIES(X)
#define OVELCMD_BINDER_ENTRIES(X) \
    OVELCMD_LOCAL_ENTRIES(X)      \
    OVELCMD_REMOTE_ENTRIES(X)     \
    OVELCMD_HOST_ENTRIES(X)
#define OVELCMD_CLIENT_ENTRIES(X) \
    OVELCMD_MODULE_ENTRIES(X)     \
    OVELCMD_LOCAL_ENTRIES(X)      \
    OVELCMD_REMOTE_ENTRIES(X)     \
    OVELCMD_CLIENT_ONLY_ENTRIES(X)

// An entry's declaration (inside extern "C").
#define OVELCMD_DECLARE_ENTRY(result, name, params, args) result OVELCMD_##name params OVELCMD_NOEXCEPT;
