/*
 * Reports mains power as 1; a failed query or unknown line status gives 0.
 */
#include <ovelcmd/engine/power_status.h>

namespace ovelcmd {

int IsOnAcPower() {
    SYSTEM_POWER_STATUS status;
    return QuerySystemPowerStatus(status) && status.ACLineStatus == 1 ? 1 : 0;
}

}  // namespace ovelcmd
