// The gate's session questions answered by the simulated notebook (component
// "Session", see transport/server/src/session_query.h). Linked into a test
// program in place of the server's own unit. Values, each optional:
//   Console            DWORD: the session at the console (default: what
//                      Wine answers, the one session there is)
//   ConnectState.<id>  DWORD: session <id>'s WTS_CONNECTSTATE_CLASS
//                      (default WTSActive: Wine's one session is active, but
//                      Wine keeps no connect state to read)
//   ConnectStateFails  non-zero: the connect state cannot be read
#include "session_query.h"

#include <simnb/state.h>

#include <string>

namespace cmdserver {

namespace {
constexpr wchar_t kComponent[] = L"Session";
}

DWORD ActiveConsoleSession() noexcept {
    return simnb::GetDword(kComponent, L"Console", ::WTSGetActiveConsoleSessionId());
}

bool SessionConnectState(DWORD session, WTS_CONNECTSTATE_CLASS& state) noexcept {
    if (simnb::GetDword(kComponent, L"ConnectStateFails", 0) != 0) return false;
    state = static_cast<WTS_CONNECTSTATE_CLASS>(
        simnb::GetDword(kComponent, L"ConnectState." + std::to_wstring(session), WTSActive));
    return true;
}

}  // namespace cmdserver
