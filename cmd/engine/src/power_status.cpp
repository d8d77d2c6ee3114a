// Product side of the power-status seam: kept in a unit of its own so that a
// test program's replacement is taken instead of it.
#include <ovelcmd/engine/power_status.h>

bool QuerySystemPowerStatus(SYSTEM_POWER_STATUS& out) {
    return ::GetSystemPowerStatus(&out) != FALSE;
}
