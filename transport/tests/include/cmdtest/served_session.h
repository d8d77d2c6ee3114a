// The session a test process serves and where the tests put it: another
// session at the console as a module's import table answers it (Wine runs
// one session, the console's), or the console and connect state the
// simulated notebook answers the server's session questions with (component
// "Session").
#pragma once

#include <testsupport/import_seam.h>

#include <simnb/state.h>

#include <windows.h>

#include <wtsapi32.h>

#include <string>
#include <vector>

namespace cmdtest {

// The session this process serves (under Wine the console's, the only one).
inline DWORD OwnSession() {
    DWORD session = 0xFFFFFFFF;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return session;
}

// While this lives, `module`'s import of WTSGetActiveConsoleSessionId (if it
// has one) answers another session than this process's, as after a switch
// of user.
class OtherSessionAtTheConsole {
public:
    explicit OtherSessionAtTheConsole(HMODULE module)
        : seam_(module, nullptr, "WTSGetActiveConsoleSessionId", reinterpret_cast<const void*>(&Other)) {}
    [[nodiscard]] bool Applied() const { return seam_.Replaced(); }

private:
    static DWORD WINAPI Other() { return OwnSession() + 1; }
    testsupport::ImportSeam seam_;
};

// The served session's place as the simulated notebook answers the server:
// the console's session and the served one's connect state.
struct Place {
    const char* name;
    DWORD console;
    WTS_CONNECTSTATE_CLASS state;
};
inline void PutServedSession(const Place& place) {
    simnb::SetDword(L"Session", L"Console", place.console);
    simnb::SetDword(L"Session", L"ConnectState." + std::to_wstring(OwnSession()), place.state);
}
inline void ForgetServedSession() { simnb::Clear(L"Session"); }
// At the console; switched away from it (disconnected, another user's
// session at the console); connected, but another session at the console
// (a remote session).
inline std::vector<Place> Places() {
    return {{"at the console", OwnSession(), WTSActive},
            {"disconnected", OwnSession() + 1, WTSDisconnected},
            {"with another session at the console", OwnSession() + 1, WTSActive}};
}

}  // namespace cmdtest
