/*
 * Constructing the object clears the shared display names, so the next use resolves them afresh.
 */
#include <ovelcmd/display/vga.h>

#include <ovelcmd/display/display_mode.h>

namespace ovelcmd::display {

CVGA::CVGA() noexcept {
    ClearDisplayDeviceNames();
    g_bDisplayNamesVolatile = false;
}

}  // namespace ovelcmd::display
