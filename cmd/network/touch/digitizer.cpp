// The digitizer metric, in a unit of its own so that a test program can put
// its own ReadDigitizerMetric in place of this one.
#include <ovelcmd/network/touch.h>

namespace ovelcmd {

int ReadDigitizerMetric() noexcept { return ::GetSystemMetrics(SM_DIGITIZER); }

}  // namespace ovelcmd
