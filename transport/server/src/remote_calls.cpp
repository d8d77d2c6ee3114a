// The remote call table: for each remotable function, the engine call made
// with the request's Param texts and the Result texts it appends.
#include "server.h"

#include <cmdtransport/command_log.h>
#include <ovel/request_timing.h>
#include <cmdtransport/transport.h>

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/text.h>

#include <wtsapi32.h>

#include <cstring>
#include <cwchar>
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

// Who may push the commands that need more than a client of the served user:
// those that switch the gate off or move it (the engine-wide UAC flag, the
// shield marks, the program permission level the shield icon reads) and
// those that write the machine's UAC policy need an administrator; the user
// level may still be declared by anyone, as lowering one's own level gives
// nothing; the hotspot key goes to an administrator or the console's user.
enum class PushRule { Administrator, RaiseNeedsAdministrator, AdministratorOrConsoleUser };
struct GatedCommand {
    const wchar_t* name;
    PushRule rule;
};
constexpr GatedCommand kGatedCommands[] = {
    {L"CmdEnableUAC", PushRule::Administrator},
    {L"CmdEnableShield", PushRule::Administrator},
    {L"CmdSetProgramPermissionLevel", PushRule::RaiseNeedsAdministrator},
    {L"CmdUAC::SetLevel", PushRule::Administrator},
    {L"CmdPageInitialization::OnPageGENUACInitial", PushRule::Administrator},
    {L"CmdPageInitialization::OnGenUACPageInitial", PushRule::Administrator},
    {L"CmdMobileAP::GetMobileAPKey", PushRule::AdministratorOrConsoleUser},
};
// The level of a user (not an administrator): every reader takes any other
// value for more.
constexpr int kUserLevel = 0;

bool IsConsoleUser(const cmdtransport::Sid& user) {
    return !user.empty() && cmdtransport::SessionUserSid(::WTSGetActiveConsoleSessionId()) == user;
}

// True (and logged) when the peer may not push the handle's command. Only a
// peer that is no administrator has its pushes looked at.
bool PushRefused(unsigned handle, const Peer& peer) {
    if (peer.admin) return false;
    wchar_t name[256] = {};
    OVELCMD_GetCommandName(handle, name, 256);
    for (const GatedCommand& gated : kGatedCommands) {
        if (std::wcscmp(name, gated.name) != 0) continue;
        switch (gated.rule) {
            case PushRule::Administrator: break;
            case PushRule::RaiseNeedsAdministrator:
                if (OVELCMD_GetParamValue(handle, 0) == kUserLevel) return false;
                break;
            case PushRule::AdministratorOrConsoleUser:
                if (IsConsoleUser(peer.user)) return false;
                LogRefused("OVELCMD_PushCommand", name, "is only for an administrator or the console's user");
                return true;
        }
        LogGateRefused("OVELCMD_PushCommand", name);
        return true;
    }
    return false;
}

const RemoteCall kRemoteCalls[] = {
    {"OVELCMD_GetRootCategory",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(static_cast<int>(OVELCMD_GetRootCategory())); }},
    {"OVELCMD_GetChildCategoryCount",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetChildCategoryCount(H(m, 0))); }},
    {"OVELCMD_GetCategoryCommandCount",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetCategoryCommandCount(H(m, 0))); }},
    {"OVELCMD_GetCategory",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(static_cast<int>(OVELCMD_GetCategory(H(m, 0), V(m, 1)))); }},
    {"OVELCMD_GetCategoryID",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCategoryID(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetCategoryTitle",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCategoryTitle(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetCategoryCommand",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(static_cast<int>(OVELCMD_GetCategoryCommand(H(m, 0), V(m, 1)))); }},
    {"OVELCMD_GetCommandName",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCommandName(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetCommandDesc",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCommandDesc(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamCount", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetParamCount(H(m, 0))); }},
    {"OVELCMD_GetParamName",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamName(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamDesc",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamDesc(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamType", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetParamType(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetParamValue", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetParamValue(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetParamString",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamString(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamValueArray",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetParamValueArray(H(m, 0), V(m, 1), V(m, 2))); }},
    {"OVELCMD_GetParamStringArray",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamStringArray(H(m, 0), V(m, 1), V(m, 2), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultCount", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetResultCount(H(m, 0))); }},
    {"OVELCMD_GetResultName",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultName(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultDesc",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultDesc(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultType", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetResultType(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetResultValue", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetResultValue(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetResultString",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultString(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultValueArray",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetResultValueArray(H(m, 0), V(m, 1), V(m, 2))); }},
    {"OVELCMD_GetResultStringArray",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultStringArray(H(m, 0), V(m, 1), V(m, 2), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventCount", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetEventCount(H(m, 0))); }},
    {"OVELCMD_GetEventName",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventName(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventDesc",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventDesc(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventType", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetEventType(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetEventValue", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetEventValue(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetEventString",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventString(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventValueArray",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_GetEventValueArray(H(m, 0), V(m, 1), V(m, 2))); }},
    {"OVELCMD_GetEventStringArray",
     [](XmlCmdMessage& m, const Peer&) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventStringArray(H(m, 0), V(m, 1), V(m, 2), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_SetParamValue", [](XmlCmdMessage& m, const Peer&) { OVELCMD_SetParamValue(H(m, 0), V(m, 1), V(m, 2)); }},
    {"OVELCMD_SetParamString",
     [](XmlCmdMessage& m, const Peer&) { OVELCMD_SetParamString(H(m, 0), V(m, 1), T(m, 2).c_str()); }},
    {"OVELCMD_SetParamValueArray",
     [](XmlCmdMessage& m, const Peer&) { OVELCMD_SetParamValueArray(H(m, 0), V(m, 1), V(m, 2), V(m, 3)); }},
    {"OVELCMD_SetParamStringArray",
     [](XmlCmdMessage& m, const Peer&) { OVELCMD_SetParamStringArray(H(m, 0), V(m, 1), V(m, 2), T(m, 3).c_str()); }},
    {"OVELCMD_GetCommand",
     [](XmlCmdMessage& m, const Peer&) { m.AddResult(static_cast<int>(OVELCMD_GetCommand(T(m, 0).c_str()))); }},
    // A client of a user who is not an administrator pushes as flag 0, so the
    // engine holds a shielded command (-1) whatever flag the client chose, and
    // may not push the commands of kGatedCommands beyond what their rule lets.
    {"OVELCMD_PushCommand",
     [](XmlCmdMessage& m, const Peer& peer) {
         if (PushRefused(H(m, 0), peer)) {
             m.AddResult(-1);
             return;
         }
         m.AddResult(OVELCMD_PushCommand(H(m, 0), peer.admin ? V(m, 1) : 0));
     }},
    {"OVELCMD_DeleteCommand", [](XmlCmdMessage& m, const Peer&) { OVELCMD_DeleteCommand(H(m, 0)); }},
    {"OVELCMD_IsCommandRunning", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_IsCommandRunning(H(m, 0))); }},
    {"OVELCMD_SetCommandRunningFlag", [](XmlCmdMessage& m, const Peer&) { OVELCMD_SetCommandRunningFlag(H(m, 0), V(m, 1)); }},
    // Nor may such a client change the shield marks that hold it.
    {"OVELCMD_EnableShield",
     [](XmlCmdMessage& m, const Peer& peer) {
         if (peer.admin)
             OVELCMD_EnableShield(T(m, 0).c_str(), V(m, 1));
         else
             LogGateRefused("OVELCMD_EnableShield", T(m, 0));
     }},
    {"OVELCMD_IsShieldEnabled", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_IsShieldEnabled(T(m, 0).c_str())); }},
    {"OVELCMD_SetShield",
     [](XmlCmdMessage& m, const Peer& peer) {
         if (peer.admin)
             OVELCMD_SetShield(H(m, 0), V(m, 1));
         else
             LogGateRefused("OVELCMD_SetShield", std::to_wstring(H(m, 0)));
     }},
    {"OVELCMD_IsShield", [](XmlCmdMessage& m, const Peer&) { m.AddResult(OVELCMD_IsShield(H(m, 0))); }},
};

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
