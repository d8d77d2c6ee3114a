// The call that ends the Windows session for a restart (a unit of its own:
// test programs link a recording one in its place).
#pragma once

#include <windows.h>

bool ExitWindowsForRestart(UINT flags);
