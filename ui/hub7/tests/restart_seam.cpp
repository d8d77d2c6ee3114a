// Takes the place of the module's restart unit: ending the Wine session
// would end the test run.
#include "restart_seam.h"

#include "system_restart.h"

std::vector<UINT>& RecordedRestarts() {
    static std::vector<UINT> calls;
    return calls;
}

bool ExitWindowsForRestart(UINT flags) {
    RecordedRestarts().push_back(flags);
    return true;
}
