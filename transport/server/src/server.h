// The command server's parts: start-up and window (main.cpp), serving
// requests (serve.cpp), the remote call table (remote_calls.cpp), event
// forwarding (events.cpp), the busy mark (busy.cpp) and its standard output
// (console.cpp).
#pragma once

#include <cmdtransport/security.h>

#include <windows.h>
#include <wtsapi32.h>

#include <cstddef>
#include <string>
#include <string_view>

class XmlCmdMessage;

namespace cmdserver {

// Who the server serves: its own session and the user logged on there,
// fixed at start (ovel::ServedSessionId, as the engine takes it).
struct ServedSession {
    DWORD session = 0;
    cmdtransport::Sid user;
};
void SetServedSession(ServedSession session);
const ServedSession& Served();

// A client window whose process may talk to the server.
struct Peer {
    DWORD pid = 0;
    cmdtransport::Sid user;
    bool admin = false;
};
// The checks on a client window: its class, and a process of the served
// session running as its user or as the local system, at medium integrity or
// higher. Results are kept per process while the process lives.
bool CheckClientWindow(HWND window, Peer& peer);
// The client processes whose results are kept.
std::size_t KnownPeerCount();

// Serves one WM_COPYDATA request from `sender`.
void ServeRequest(HWND sender, const COPYDATASTRUCT* data);

// Makes the call named by the request's Name for `peer` and appends its
// results. False when the table holds no such name (the record is echoed
// unchanged). A peer that is no administrator pushes with flag 0, so a
// shielded command is held, and may not push the commands that need an
// administrator (result -1).
bool CallEngine(XmlCmdMessage& request, const Peer& peer);
// The same for a peer of no known account.
bool CallEngine(XmlCmdMessage& request, bool admin);
// True (and logged) when `peer` may not push the command of `handle`, by the
// rule of its name in kCommandRules (command_rules.h) or among the engine's
// own commands; a name of neither is refused. Pushes nothing of it.
bool PushRefused(unsigned handle, const Peer& peer);

constexpr DWORD kNoSession = 0xFFFFFFFF;
// Where the served session is, as the gate reads it for each push that
// depends on it: the session of this process (ovel::ServedSessionId, never
// the console's), the session at the console and the served one's connect
// state (session_query.h).
struct SessionPlace {
    DWORD served = kNoSession;
    DWORD console = kNoSession;
    bool stateRead = false;
    WTS_CONNECTSTATE_CLASS state = WTSDown;
};
SessionPlace ReadSessionPlace() noexcept;
// True when the served session is the one at the console and connected
// there; a state that could not be read is not.
bool AtTheConsole(const SessionPlace& place) noexcept;

// While one request is served: its sender, checked for this request, and the
// client window its events go to, found once (a push reports its start and
// its end to the same window). On the serving thread only; other threads
// find the window for each event. From the first end on, the notices are
// held and posted when the scope closes, after the reply.
class RequestScope {
public:
    explicit RequestScope(HWND sender) noexcept;
    ~RequestScope();
    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;
};

// The busy mark of ovel/busy_mark.h, made once at start-up under a name
// nobody knows before; `reader` (the served user) may read it. False when it
// could not be made (logged).
bool CreateBusyMark(const cmdtransport::Sid& reader);
// Puts the mark's number into the server window's bytes, where watchdogs
// read it.
void PublishBusyMark(HWND window) noexcept;
// A new step of the work under way: its time starts again. Nothing outside work.
void RefreshBusyMark() noexcept;
// Marks the window thread busy while the outermost scope lives.
class BusyScope {
public:
    BusyScope() noexcept;
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};
// True while a BusyScope lives: the window thread is in the middle of a
// request or of a message of the engine's windows and timers.
bool InWork() noexcept;

// Makes the next event look for the client window afresh (a client window
// was verified for the first time).
void ForgetClientWindow() noexcept;

// The monitor attached to the engine.
void OnCommandEnter(unsigned handle) noexcept;
void OnCommandExit(unsigned handle) noexcept;

// Standard output, written by a thread of its own: a reader that does not
// read never stops the server's thread (lines are dropped instead).
void ConsoleWrite(std::string_view text);
void ConsoleStop();

}  // namespace cmdserver
