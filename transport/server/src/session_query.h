// What the gate asks the system about sessions. The server links
// session_query.cpp, which asks Windows; a test program links
// tests/doubles/seams/sim_session_query.cpp in its place, which answers from
// the simulated notebook: Wine runs one session, the console's, and keeps no
// connect state.
#pragma once

#include <windows.h>
#include <wtsapi32.h>

namespace cmdserver {

// The session attached to the physical console; 0xFFFFFFFF while none is.
DWORD ActiveConsoleSession() noexcept;
// A session's connect state; false when it could not be read.
bool SessionConnectState(DWORD session, WTS_CONNECTSTATE_CLASS& state) noexcept;

}  // namespace cmdserver
