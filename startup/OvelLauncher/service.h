// The service "Ovel Launcher": keeps the command server running in the
// console session.
#pragma once

#include <windows.h>

namespace launcher {

void WINAPI LauncherServiceMain(DWORD argc, LPWSTR* argv);

}  // namespace launcher
