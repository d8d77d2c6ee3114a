// The binder's table of command module entries, in the table's order (after
// GetOvelSettingsModuleType). FN: entries with a result, PROC: without.
//   FN(result, name, (parameters), (arguments))
#define OVELCMDWRAPPER_ENTRIES(FN, PROC)                                                                            \
    FN(OVELCMD_HANDLE, OVELCMD_GetCommand, (const wchar_t* name), (name))                                          \
    FN(int, OVELCMD_PushCommand, (OVELCMD_HANDLE h, int flag), (h, flag))                                           \
    PROC(OVELCMD_DeleteCommand, (OVELCMD_HANDLE h), (h))                                                            \
    FN(int, OVELCMD_IsCommandRunning, (OVELCMD_HANDLE h), (h))                                                      \
    FN(OVELCMD_CATEGORY, OVELCMD_GetRootCategory, (void), ())                                                       \
    FN(int, OVELCMD_GetChildCategoryCount, (OVELCMD_CATEGORY c), (c))                                               \
    FN(int, OVELCMD_GetCategoryCommandCount, (OVELCMD_CATEGORY c), (c))                                             \
    FN(OVELCMD_CATEGORY, OVELCMD_GetCategory, (OVELCMD_CATEGORY c, int i), (c, i))                                  \
    PROC(OVELCMD_GetCategoryID, (OVELCMD_CATEGORY c, wchar_t* b, int n), (c, b, n))                                 \
    PROC(OVELCMD_GetCategoryTitle, (OVELCMD_CATEGORY c, wchar_t* b, int n), (c, b, n))                              \
    FN(OVELCMD_HANDLE, OVELCMD_GetCategoryCommand, (OVELCMD_CATEGORY c, int i), (c, i))                             \
    PROC(OVELCMD_GetCommandName, (OVELCMD_HANDLE h, wchar_t* b, int n), (h, b, n))                                  \
    PROC(OVELCMD_GetCommandDesc, (OVELCMD_HANDLE h, wchar_t* b, int n), (h, b, n))                                  \
    PROC(OVELCMD_SetCommandRunningFlag, (OVELCMD_HANDLE h, int f), (h, f))                                          \
    FN(int, OVELCMD_GetParamCount, (OVELCMD_HANDLE h), (h))                                                         \
    PROC(OVELCMD_GetParamName, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                          \
    PROC(OVELCMD_GetParamDesc, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                          \
    FN(int, OVELCMD_GetParamType, (OVELCMD_HANDLE h, int i), (h, i))                                                \
    FN(int, OVELCMD_GetParamValue, (OVELCMD_HANDLE h, int i), (h, i))                                               \
    PROC(OVELCMD_GetParamString, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                        \
    PROC(OVELCMD_SetParamValue, (OVELCMD_HANDLE h, int i, int v), (h, i, v))                                        \
    PROC(OVELCMD_SetParamString, (OVELCMD_HANDLE h, int i, const wchar_t* t), (h, i, t))                            \
    FN(int, OVELCMD_GetParamValueArray, (OVELCMD_HANDLE h, int i, int j), (h, i, j))                                \
    PROC(OVELCMD_GetParamStringArray, (OVELCMD_HANDLE h, int i, int j, wchar_t* b, int n), (h, i, j, b, n))         \
    PROC(OVELCMD_SetParamValueArray, (OVELCMD_HANDLE h, int i, int j, int v), (h, i, j, v))                         \
    PROC(OVELCMD_SetParamStringArray, (OVELCMD_HANDLE h, int i, int j, const wchar_t* t), (h, i, j, t))             \
    FN(int, OVELCMD_GetResultCount, (OVELCMD_HANDLE h), (h))                                                        \
    PROC(OVELCMD_GetResultName, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                         \
    PROC(OVELCMD_GetResultDesc, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                         \
    FN(int, OVELCMD_GetResultType, (OVELCMD_HANDLE h, int i), (h, i))                                               \
    FN(int, OVELCMD_GetResultValue, (OVELCMD_HANDLE h, int i), (h, i))                                              \
    FN(int, OVELCMD_GetResultString, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                    \
    FN(int, OVELCMD_GetResultValueArray, (OVELCMD_HANDLE h, int i, int j), (h, i, j))                               \
    PROC(OVELCMD_GetResultStringArray, (OVELCMD_HANDLE h, int i, int j, wchar_t* b, int n), (h, i, j, b, n))        \
    FN(int, OVELCMD_GetEventCount, (OVELCMD_HANDLE h), (h))                                                         \
    PROC(OVELCMD_GetEventName, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                          \
    PROC(OVELCMD_GetEventDesc, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                          \
    FN(int, OVELCMD_GetEventType, (OVELCMD_HANDLE h, int i), (h, i))                                                \
    FN(int, OVELCMD_GetEventValue, (OVELCMD_HANDLE h, int i), (h, i))                                               \
    PROC(OVELCMD_GetEventString, (OVELCMD_HANDLE h, int i, wchar_t* b, int n), (h, i, b, n))                        \
    FN(int, OVELCMD_GetEventValueArray, (OVELCMD_HANDLE h, int i, int j), (h, i, j))                                \
    PROC(OVELCMD_GetEventStringArray, (OVELCMD_HANDLE h, int i, int j, wchar_t* b, int n), (h, i, j, b, n))         \
    PROC(OVELCMD_AttachCmdMonitor, (OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit), (enter, exit))                  \
    PROC(OVELCMD_DetachCmdMonitor, (OVELCMD_CALLBACK enter, OVELCMD_CALLBACK exit), (enter, exit))                  \
    PROC(OVELCMD_AttachCmdObserver, (OVELCMD_CALLBACK callback), (callback))                                        \
    PROC(OVELCMD_DetachCmdObserver, (OVELCMD_CALLBACK callback), (callback))                                        \
    FN(int, OVELCMD_IsShield, (OVELCMD_HANDLE h), (h))                                                              \
    FN(int, OVELCMD_IsShieldEnabled, (const wchar_t* name), (name))                                                 \
    PROC(OVELCMD_EnableShield, (const wchar_t* name, int shield), (name, shield))                                   \
    PROC(OVELCMD_SetShield, (OVELCMD_HANDLE h, int v), (h, v))                                                      \
    PROC(OVELCMD_EnableXmlNotify, (OVELCMD_HANDLE h, int v), (h, v))                                                \
    FN(int, OVELCMD_IsXmlNotifyEnabled, (OVELCMD_HANDLE h), (h))                                                    \
    FN(int, OVELCMD_IsTrashCommand, (OVELCMD_HANDLE h), (h))
