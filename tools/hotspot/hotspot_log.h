// Debugger output and the fixed waits of the hotspot library.
#pragma once

#include <windows.h>

namespace hotspot {

// "[MOBILEAP]", the message and CR LF, as one debugger line.
void WriteHotspotLog(const wchar_t* message) noexcept;

// Every fixed wait of the library's sequences (hotspot_wait.cpp; the unit
// tests link a recording one).
void Wait(DWORD milliseconds) noexcept;

}  // namespace hotspot
