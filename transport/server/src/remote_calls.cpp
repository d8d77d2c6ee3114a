// The remote call table: for each remotable function, the engine call made
// with the request's Param texts and the Result texts it appends.
#include "server.h"

#include "command_rules.h"
#include "session_query.h"

#include <cmdtransport/command_log.h>
#include <ovel/request_timing.h>
#include <cmdtransport/transport.h>

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/account.h>
#include <ovel/text.h>

#include <wtsapi32.h>

#include <cstring>
#include <cwchar>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace cmdserver {

namespace {

using Call = void (*)(XmlCmdMessage& m, const Peer& peer);

struct RemoteCall {
    const char* name;
    Call call;
};

// Param by position: a number, or a text converted to wide text.
unsigned H(const XmlCmdMessage& m, std::size_t i) { return static_cast<unsigned>(m.ParamValue(i)); }
int V(const XmlCmdMessage& m, std::size_t i) { return m.ParamValue(i); }
std::wstring T(const XmlCmdMessage& m, std::size_t i) { return ovel::Widen(m.ParamText(i), CP_ACP); }

// The engine writes texts into this buffer; it holds as many characters as a
// reply mapping has bytes, so the mapping, not the buffer, bounds a text.
wchar_t* TextBuffer() {
    thread_local std::vector<wchar_t> buffer(static_cast<std::size_t>(cmdtransport::kTextBufferChars));
    buffer[0] = L'\0';
    return buffer.data();
}
constexpr int kTextSize = cmdtransport::kTextBufferChars;

void AddText(XmlCmdMessage& m, const wchar_t* text) { m.AddResult(ovel::Narrow(text, CP_ACP)); }

void LogRefused(const char* call, const std::wstring& what, const char* why) {
    const std::string line = std::string("Request refused: ") + call + " " + ovel::Narrow(what, CP_ACP) + " " + why;
    cmdtransport::WriteCommandLogAnsi(line);
    ConsoleWrite(line + "\r\n");
}

void LogGateRefused(const char* call, const std::wstring& what) {
    LogRefused(call, what, "changes the elevation gate and the sender is not an administrator");
}

// The level of a user (not an administrator): every reader takes any other
// value for more.
constexpr int kUserLevel = 0;
// PCTYPE of a desktop.
constexpr int kDesktopPcType = 3;
// The engine's Windows version for which the Windows 7 window is loaded.
constexpr int kWindows7Window = 8;

// The user of the session this server serves, whoever is at the console
// now (the console's user when the server started).
bool IsServedUser(const cmdtransport::Sid& user) {
    return !user.empty() && cmdtransport::SessionUserSid(ovel::ServedSessionId()) == user;
}

// A value as the pages have it: result 0 of an engine command of no
// parameters (CmdPCInfo::GetPCType, CmdPCInfo::GetWindowsVersion).
int EngineValue(const wchar_t* command) {
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
    if (handle == 0) return 0;
    OVELCMD_PushCommand(handle, 1);
    const int value = OVELCMD_GetResultValue(handle, 0);
    OVELCMD_DeleteCommand(handle);
    return value;
}

// The rule of a name of the catalogue, or of the engine's own commands.
const CommandRule* FindPushRule(const wchar_t* name) noexcept {
    if (const CommandRule* entry = FindCommandRule(name)) return entry;
    const CommandRuleList own = EngineOwnCommandRules();
    for (std::size_t i = 0; i < own.count; ++i)
        if (std::wcscmp(name, own.rules[i].name) == 0) return &own.rules[i];
    return nullptr;
}

}  // namespace

SessionPlace ReadSessionPlace() noexcept {
    SessionPlace place;
    place.served = ovel::ServedSessionId();
    place.console = ActiveConsoleSession();
    place.stateRead = SessionConnectState(place.served, place.state);
    return place;
}

bool AtTheConsole(const SessionPlace& place) noexcept {
    return place.served != kNoSession && place.served == place.console && place.stateRead &&
           place.state == WTSActive;
}

// Only a peer that is no administrator has its pushes looked at.
bool PushRefused(unsigned handle, const Peer& peer) {
    if (peer.admin) return false;
    wchar_t name[256] = {};
    OVELCMD_GetCommandName(handle, name, 256);
    const CommandRule* entry = FindPushRule(name);
    if (!entry) {
        LogRefused("OVELCMD_PushCommand", name, "has no rule and the sender is not an administrator");
        return true;
    }
    switch (entry->rule) {
        case PushRule::Anyone:
            return false;
        case PushRule::Administrator:
            LogRefused("OVELCMD_PushCommand", name,
                       "changes the elevation gate or the machine and the sender is not an administrator");
            return true;
        case PushRule::RaiseNeedsAdministrator:
            if (OVELCMD_GetParamValue(handle, 0) == kUserLevel) return false;
            LogGateRefused("OVELCMD_PushCommand", name);
            return true;
        case PushRule::AdministratorOrDesktopConsoleUser:
            if (IsServedUser(peer.user) && AtTheConsole(ReadSessionPlace()) &&
                EngineValue(L"CmdPCInfo::GetPCType") == kDesktopPcType &&
                EngineValue(L"CmdPCInfo::GetWindowsVersion") == kWindows7Window)
                return false;
            LogRefused("OVELCMD_PushCommand", name,
                       "is only for an administrator, or the served user at the console on a desktop of the "
                       "Windows 7 window");
            return true;
        case PushRule::SharedMachine:
            if (AtTheConsole(ReadSessionPlace())) return false;
            LogRefused("OVELCMD_PushCommand", name,
                       "changes the machine every session shares, the served session is not the one at the "
                       "console, and the sender is not an administrator");
            return true;
    }
    return true;
}

namespace {

// One argument read from the request's Param at the same position: a
// number, or a text converted to wide text. A text buffer is the server's
// own, and its size (the parameter after it) that buffer's.
template <typename P>
struct Arg;
template <>
struct Arg<unsigned> {
    unsigned value;
    Arg(const XmlCmdMessage& m, std::size_t i, bool) : value(H(m, i)) {}
    unsigned get() const { return value; }
};
template <>
struct Arg<int> {
    int value;
    Arg(const XmlCmdMessage& m, std::size_t i, bool buffer_size) : value(buffer_size ? kTextSize : V(m, i)) {}
    int get() const { return value; }
};
template <>
struct Arg<const wchar_t*> {
    std::wstring text;
    Arg(const XmlCmdMessage& m, std::size_t i, bool) : text(T(m, i)) {}
    const wchar_t* get() const { return text.c_str(); }
};
template <>
struct Arg<wchar_t*> {
    wchar_t* buffer;
    Arg(const XmlCmdMessage&, std::size_t, bool) : buffer(TextBuffer()) {}
    wchar_t* get() const { return buffer; }
};

// The engine call with the request's Params; its Result is the text the
// call wrote (a buffer is always the last but one parameter), else the
// number it returned.
template <typename R, typename... P, std::size_t... I>
void CallWithParams(R (*entry)(P...) noexcept, XmlCmdMessage& m, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr bool after_buffer[] = {false, std::is_same_v<P, wchar_t*>...};
    std::tuple<Arg<P>...> args{Arg<P>(m, I, after_buffer[I])...};
    if constexpr ((std::is_same_v<P, wchar_t*> || ...)) {
        entry(std::get<I>(args).get()...);
        AddText(m, std::get<sizeof...(P) - 2>(args).get());
    } else if constexpr (std::is_void_v<R>) {
        entry(std::get<I>(args).get()...);
    } else {
        m.AddResult(static_cast<int>(entry(std::get<I>(args).get()...)));
    }
}

template <typename R, typename... P>
void CallWithParams(R (*entry)(P...) noexcept, XmlCmdMessage& m) {
    CallWithParams(entry, m, std::index_sequence_for<P...>{});
}

// The remote call of an entry; the entries below check the peer first.
template <auto Entry>
void Serve(XmlCmdMessage& m, const Peer&) {
    CallWithParams(Entry, m);
}

// A client of a user who is not an administrator pushes as flag 0, so the
// engine holds a shielded command (-1) whatever flag the client chose, and
// may push a command only as far as its rule in kCommandRules lets.
template <>
void Serve<&OVELCMD_PushCommand>(XmlCmdMessage& m, const Peer& peer) {
    if (PushRefused(H(m, 0), peer)) {
        m.AddResult(-1);
        return;
    }
    m.AddResult(OVELCMD_PushCommand(H(m, 0), peer.admin ? V(m, 1) : 0));
}

// Nor may such a client change the shield marks that hold it.
template <>
void Serve<&OVELCMD_EnableShield>(XmlCmdMessage& m, const Peer& peer) {
    if (peer.admin)
        OVELCMD_EnableShield(T(m, 0).c_str(), V(m, 1));
    else
        LogGateRefused("OVELCMD_EnableShield", T(m, 0));
}
template <>
void Serve<&OVELCMD_SetShield>(XmlCmdMessage& m, const Peer& peer) {
    if (peer.admin)
        OVELCMD_SetShield(H(m, 0), V(m, 1));
    else
        LogGateRefused("OVELCMD_SetShield", std::to_wstring(H(m, 0)));
}

const RemoteCall kRemoteCalls[] = {
#define OVELCMDSERVER_REMOTE_CALL(result, name, params, args) {"OVELCMD_" #name, &Serve<&OVELCMD_##name>},
    OVELCMD_REMOTE_ENTRIES(OVELCMDSERVER_REMOTE_CALL)};

}  // namespace

bool CallEngine(XmlCmdMessage& request, bool admin) {
    Peer peer;
    peer.admin = admin;
    return CallEngine(request, peer);
}

bool CallEngine(XmlCmdMessage& request, const Peer& peer) {
    for (const RemoteCall& entry : kRemoteCalls) {
        if (!ovel::EqualsNoCase(std::string_view(request.Name), entry.name)) continue;
#ifdef OVEL_REQUEST_TIMING
        // The benchmark's four calls apart, the rest together.
        int section = 24;
        const char* title = "server: other calls";
        const char* timed[] = {"OVELCMD_GetCommand", "OVELCMD_SetParamValue", "OVELCMD_PushCommand",
                               "OVELCMD_GetResultValue"};
        for (int i = 0; i < 4; ++i) {
            if (std::strcmp(entry.name, timed[i]) == 0) section = 20 + i, title = timed[i];
        }
        OVEL_TIMED_SECTION(call, section, title);
#endif
        entry.call(request, peer);
        return true;
    }
    return false;
}

}  // namespace cmdserver
