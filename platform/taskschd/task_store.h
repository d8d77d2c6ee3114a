// Root-folder scheduled tasks of the simulated notebook, behind the
// taskschd.dll stand-in (Wine's Task Scheduler has no boot or logon
// triggers).
//
// Simulated notebook component "TaskScheduler":
//   Tasks          lines, one per root-folder task in collection order:
//                  "name|state|enabled|trigger|delay|action|path|arguments|folder|user|logon"
//                  state: TASK_STATE_* number; trigger: the first trigger's
//                  TASK_TRIGGER_* type (-1 none); delay: its ISO 8601 delay;
//                  action: the first action's TASK_ACTION_* type (-1 none);
//                  user and logon: the principal's user id and logon type
//   Fail.Connect   DWORD HRESULT that ITaskService::Connect answers
//   Fail.GetTasks  DWORD HRESULT that ITaskFolder::GetTasks answers
//   Fail.Register  DWORD HRESULT that RegisterTaskDefinition answers
//   Registrations  lines "name|flags|user|logon|delay" of every registration
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tasksim {

inline constexpr wchar_t kComponent[] = L"TaskScheduler";

struct SimTask {
    std::wstring name;
    int state = 3;          // TASK_STATE_READY
    bool enabled = true;
    int trigger = 9;        // TASK_TRIGGER_LOGON
    std::wstring delay;
    int action = 0;         // TASK_ACTION_EXEC
    std::wstring path;
    std::wstring arguments;
    std::wstring folder;
    std::wstring user;
    int logon = 3;          // TASK_LOGON_INTERACTIVE_TOKEN

    bool operator==(const SimTask& o) const;
};

std::vector<SimTask> LoadTasks();
bool SaveTasks(const std::vector<SimTask>& tasks);

std::wstring FormatTask(const SimTask& task);
SimTask ParseTask(const std::wstring& line);

// The injected failure of one member ("Connect", "GetTasks", "Register"), 0
// when none.
HRESULT InjectedFailure(const wchar_t* member);

}  // namespace tasksim
