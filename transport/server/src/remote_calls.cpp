// The remote call table: for each remotable function, the engine call made
// with the request's Param texts and the Result texts it appends.
#include "server.h"

#include <cmdtransport/command_log.h>
#include <cmdtransport/request_timing.h>
#include <cmdtransport/transport.h>

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/text.h>

#include <cstring>
#include <cwchar>
#include <vector>

namespace cmdserver {

namespace {

using Call = void (*)(XmlCmdMessage& m, bool admin);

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

void LogGateRefused(const char* call, const std::wstring& what) {
    const std::string line = std::string("Request refused: ") + call + " " + ovel::Narrow(what, CP_ACP) +
                             " changes the elevation gate and the sender is not an administrator";
    cmdtransport::WriteCommandLogAnsi(line);
    ConsoleWrite(line + "\r\n");
}

// The commands that switch the gate off or move it: the engine-wide UAC flag,
// the shield marks and the program permission level the shield icon reads.
constexpr const wchar_t* kGateCommands[] = {L"CmdEnableUAC", L"CmdEnableShield", L"CmdSetProgramPermissionLevel"};

// True (and logged) when the handle's command is one of them.
bool ChangesGate(unsigned handle) {
    wchar_t name[256] = {};
    OVELCMD_GetCommandName(handle, name, 256);
    for (const wchar_t* gate : kGateCommands) {
        if (std::wcscmp(name, gate) != 0) continue;
        LogGateRefused("OVELCMD_PushCommand", name);
        return true;
    }
    return false;
}

const RemoteCall kRemoteCalls[] = {
    {"OVELCMD_GetRootCategory",
     [](XmlCmdMessage& m, bool) { m.AddResult(static_cast<int>(OVELCMD_GetRootCategory())); }},
    {"OVELCMD_GetChildCategoryCount",
     [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetChildCategoryCount(H(m, 0))); }},
    {"OVELCMD_GetCategoryCommandCount",
     [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetCategoryCommandCount(H(m, 0))); }},
    {"OVELCMD_GetCategory",
     [](XmlCmdMessage& m, bool) { m.AddResult(static_cast<int>(OVELCMD_GetCategory(H(m, 0), V(m, 1)))); }},
    {"OVELCMD_GetCategoryID",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCategoryID(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetCategoryTitle",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCategoryTitle(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetCategoryCommand",
     [](XmlCmdMessage& m, bool) { m.AddResult(static_cast<int>(OVELCMD_GetCategoryCommand(H(m, 0), V(m, 1)))); }},
    {"OVELCMD_GetCommandName",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCommandName(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetCommandDesc",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetCommandDesc(H(m, 0), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamCount", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetParamCount(H(m, 0))); }},
    {"OVELCMD_GetParamName",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamName(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamDesc",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamDesc(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamType", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetParamType(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetParamValue", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetParamValue(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetParamString",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamString(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetParamValueArray",
     [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetParamValueArray(H(m, 0), V(m, 1), V(m, 2))); }},
    {"OVELCMD_GetParamStringArray",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetParamStringArray(H(m, 0), V(m, 1), V(m, 2), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultCount", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetResultCount(H(m, 0))); }},
    {"OVELCMD_GetResultName",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultName(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultDesc",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultDesc(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultType", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetResultType(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetResultValue", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetResultValue(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetResultString",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultString(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetResultValueArray",
     [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetResultValueArray(H(m, 0), V(m, 1), V(m, 2))); }},
    {"OVELCMD_GetResultStringArray",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetResultStringArray(H(m, 0), V(m, 1), V(m, 2), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventCount", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetEventCount(H(m, 0))); }},
    {"OVELCMD_GetEventName",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventName(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventDesc",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventDesc(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventType", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetEventType(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetEventValue", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetEventValue(H(m, 0), V(m, 1))); }},
    {"OVELCMD_GetEventString",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventString(H(m, 0), V(m, 1), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_GetEventValueArray",
     [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_GetEventValueArray(H(m, 0), V(m, 1), V(m, 2))); }},
    {"OVELCMD_GetEventStringArray",
     [](XmlCmdMessage& m, bool) {
         wchar_t* b = TextBuffer();
         OVELCMD_GetEventStringArray(H(m, 0), V(m, 1), V(m, 2), b, kTextSize);
         AddText(m, b);
     }},
    {"OVELCMD_SetParamValue", [](XmlCmdMessage& m, bool) { OVELCMD_SetParamValue(H(m, 0), V(m, 1), V(m, 2)); }},
    {"OVELCMD_SetParamString",
     [](XmlCmdMessage& m, bool) { OVELCMD_SetParamString(H(m, 0), V(m, 1), T(m, 2).c_str()); }},
    {"OVELCMD_SetParamValueArray",
     [](XmlCmdMessage& m, bool) { OVELCMD_SetParamValueArray(H(m, 0), V(m, 1), V(m, 2), V(m, 3)); }},
    {"OVELCMD_SetParamStringArray",
     [](XmlCmdMessage& m, bool) { OVELCMD_SetParamStringArray(H(m, 0), V(m, 1), V(m, 2), T(m, 3).c_str()); }},
    {"OVELCMD_GetCommand",
     [](XmlCmdMessage& m, bool) { m.AddResult(static_cast<int>(OVELCMD_GetCommand(T(m, 0).c_str()))); }},
    // A client of a user who is not an administrator pushes as flag 0, so the
    // engine holds a shielded command (-1) whatever flag the client chose, and
    // may not push the commands that change the gate itself.
    {"OVELCMD_PushCommand",
     [](XmlCmdMessage& m, bool admin) {
         if (!admin && ChangesGate(H(m, 0))) {
             m.AddResult(-1);
             return;
         }
         m.AddResult(OVELCMD_PushCommand(H(m, 0), admin ? V(m, 1) : 0));
     }},
    {"OVELCMD_DeleteCommand", [](XmlCmdMessage& m, bool) { OVELCMD_DeleteCommand(H(m, 0)); }},
    {"OVELCMD_IsCommandRunning", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_IsCommandRunning(H(m, 0))); }},
    {"OVELCMD_SetCommandRunningFlag", [](XmlCmdMessage& m, bool) { OVELCMD_SetCommandRunningFlag(H(m, 0), V(m, 1)); }},
    // Nor may such a client change the shield marks that hold it.
    {"OVELCMD_EnableShield",
     [](XmlCmdMessage& m, bool admin) {
         if (admin)
             OVELCMD_EnableShield(T(m, 0).c_str(), V(m, 1));
         else
             LogGateRefused("OVELCMD_EnableShield", T(m, 0));
     }},
    {"OVELCMD_IsShieldEnabled", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_IsShieldEnabled(T(m, 0).c_str())); }},
    {"OVELCMD_SetShield",
     [](XmlCmdMessage& m, bool admin) {
         if (admin)
             OVELCMD_SetShield(H(m, 0), V(m, 1));
         else
             LogGateRefused("OVELCMD_SetShield", std::to_wstring(H(m, 0)));
     }},
    {"OVELCMD_IsShield", [](XmlCmdMessage& m, bool) { m.AddResult(OVELCMD_IsShield(H(m, 0))); }},
};

}  // namespace

bool CallEngine(XmlCmdMessage& request, bool admin) {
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
        entry.call(request, admin);
        return true;
    }
    return false;
}

}  // namespace cmdserver
