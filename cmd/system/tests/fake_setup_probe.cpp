// Stand-in of the suite's disk checker for the battery manager tests: records
// its own path (component "SetupProbe", lines "Runs") and ends with the exit
// code the test chose ("ExitCode", default 0).
#include <simnb/state.h>

#include <windows.h>

int wmain() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    simnb::AppendLine(L"SetupProbe", L"Runs", path);
    return static_cast<int>(simnb::GetDword(L"SetupProbe", L"ExitCode", 0));
}
