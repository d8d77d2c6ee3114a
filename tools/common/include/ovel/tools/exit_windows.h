// Ending the session or shutting down, for the tool programs. A function of
// its own so that a test build links a recorder in its place: the real call
// would end every process of the test machine.
#pragma once

#include <windows.h>

namespace ovel::tools {

// ExitWindowsEx(flags, reason).
BOOL EndSession(UINT flags, DWORD reason) noexcept;

}  // namespace ovel::tools
