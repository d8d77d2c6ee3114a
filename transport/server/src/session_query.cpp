// The session questions of the gate, asked of Windows (session_query.h).
#include "session_query.h"

namespace cmdserver {

// Both answers are asked of Windows afresh at each call and nothing is kept between calls.
DWORD ActiveConsoleSession() noexcept { return ::WTSGetActiveConsoleSessionId(); }

bool SessionConnectState(DWORD session, WTS_CONNECTSTATE_CLASS& state) noexcept {
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    const bool read = ::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSConnectState, &buffer,
                                                    &bytes) &&
                      buffer && bytes >= sizeof(WTS_CONNECTSTATE_CLASS);
    // Copied out before the buffer is freed; on failure the caller's value is left as it was.
    if (read) state = *reinterpret_cast<const WTS_CONNECTSTATE_CLASS*>(buffer);
    if (buffer) ::WTSFreeMemory(buffer);
    return read;
}

}  // namespace cmdserver
