/*
 * Forwards flags and reason to ExitWindowsEx and hands back its result unchanged.
 */
#include <ovel/tools/exit_windows.h>

namespace ovel::tools {

BOOL EndSession(UINT flags, DWORD reason) noexcept { return ::ExitWindowsEx(flags, reason); }

}  // namespace ovel::tools
