#include <ovelcmd/display/vga.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

namespace ovelcmd::display {

CVGA::CVGA() noexcept {
    ClearDisplayDeviceNames();
    g_bDisplayNamesVolatile = false;
}

int CDisplayConfigVGA::ChangeDisplayCombination(int target) {
    const DisplayApi& api = DisplayFunctions();
    if (!api.SetDisplayConfig) return 0;
    UINT32 topology = 0;
    if (target == 1) {
        topology = SDC_TOPOLOGY_INTERNAL;
    } else if (target & 0x300) {
        topology = SDC_TOPOLOGY_EXTEND;
    } else if (target & 1) {
        topology = SDC_TOPOLOGY_CLONE;
    } else if (target > 0) {
        topology = SDC_TOPOLOGY_EXTERNAL;
    } else {
        return 0;
    }
    return api.SetDisplayConfig(0, nullptr, 0, nullptr, SDC_APPLY | topology) == ERROR_SUCCESS ? 1 : 0;
}

int CDisplayConfigVGA::GetActiveDisplays() { return IsDesktopExtended(); }

}  // namespace ovelcmd::display
