/*
 * Asks Windows to end the session; true means only that it began.
 */
#include "system_restart.h"

bool ExitWindowsForRestart(UINT flags) {
    return ::ExitWindowsEx(flags, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED) !=
           FALSE;
}
