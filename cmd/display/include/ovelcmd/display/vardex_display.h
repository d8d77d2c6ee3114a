// Whether the notebook has the Vardex display: 1 yes, 2 no (2 until the
// display start-up asks WMI). The battery manager chooses the Windows 8
// notebook scheme file by it.
#pragma once

#include <atomic>

namespace ovelcmd {

std::atomic<int>& VardexDisplayPresent() noexcept;

}  // namespace ovelcmd
