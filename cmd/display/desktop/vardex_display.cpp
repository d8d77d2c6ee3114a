#include <ovelcmd/display/vardex_display.h>

namespace ovelcmd {

std::atomic<int>& VardexDisplayPresent() noexcept {
    static std::atomic<int> present{2};
    return present;
}

}  // namespace ovelcmd
