/*
 * Implements the library's waits by blocking the calling thread.
 */
#include "hotspot_log.h"

namespace hotspot {

void Wait(DWORD milliseconds) noexcept { ::Sleep(milliseconds); }

}  // namespace hotspot
