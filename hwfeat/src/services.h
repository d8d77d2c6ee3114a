// Windows service control shared by the light-sensor and device-configuration
// functions. Failures are told on the debugger output.
#pragma once

namespace hwfeat {

// Sets the service to start automatically and starts it. 1 when it runs.
int StartServiceEnabled(const wchar_t* name);
// Stops the service and sets it to disabled. 1 only when both succeeded (a
// service that is not running fails at the stop and keeps its start type).
int StopServiceDisabled(const wchar_t* name);
// 1 when the service is set to start automatically and runs.
int GetServiceRunning(const wchar_t* name);

}  // namespace hwfeat
