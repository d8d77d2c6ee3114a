// The remote command functions: each call is one request; the reply's
// results give the caller's result.
#include "client.h"

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/text.h>
#include <ovel/trace.h>

#include <ovel/request_timing.h>

#include <cwchar>

namespace cmdclient {
namespace {

// Turns each exported C function into one named request to the server and its reply into a plain
// return value or a filled buffer. Request packs the arguments in order, Exchange sends them and
// reads the reply into the same message, and Number, Text and Setter reduce that to an int, a text
// or nothing. Failures and exceptions end here as 0, false or an empty text, because the exported
// functions are noexcept. Pushing a command and reading its results first check the handle against
// the local records, which OVELCMD_GetCommand fills.
void AddArg(XmlCmdMessage& m, int value) { m.AddParam(value); }
// Handles travel as signed numbers: 3000000000 is sent as -1294967296, and a handle that comes
// back as an int is cast to the handle type again.
void AddArg(XmlCmdMessage& m, unsigned value) { m.AddParam(static_cast<int>(value)); }  // a handle
// A null text is sent as an empty one, so the later parameters keep their positions.
void AddArg(XmlCmdMessage& m, const wchar_t* text) { m.AddParam(ovel::Narrow(text ? text : L"", CP_ACP)); }
void AddArg(XmlCmdMessage& m, const char* text) { m.AddParam(std::string(text)); }  // "0" for a buffer

// Parameters are added strictly from left to right, and their position is all that identifies
// them. The arguments are taken by value, so a literal such as "0" arrives as a const char* and
// picks the text overload.
template <typename... A>
XmlCmdMessage Request(const char* name, A... args) {
    XmlCmdMessage m;
    m.Name = name;
    (AddArg(m, args), ...);
    return m;
}

// Sends the request and reads the reply into the same record; false (lists
// empty) when no readable reply came back.
bool Exchange(XmlCmdMessage& m) {
    std::string reply;
    try {
        OVEL_TIMED_SECTION(total, 0, "client: exchange");
        OVEL_TIMED_SECTION(write, 1, "client: write request");
        const std::string request = m.Write();
        // Ended here so that the time of the send is not counted as time spent writing the
        // request.
        OVEL_END_SECTION(write);
        if (!SendServerRequest(request, reply)) {
            // The message still holds the request; clearing it keeps its contents from being taken
            // for a reply.
            m.Clear();
            return false;
        }
        OVEL_TIMED_SECTION(read, 8, "client: read reply");
        return m.Read(reply);
    } catch (...) {
        ovel::Trace(L"Command client: the request exchange failed (exception)\n");
        m.Clear();
        return false;
    }
}

// A failed request gives 0, which the caller cannot tell from a real result of 0. The catch is
// needed because an exception leaving a noexcept function ends the process.
template <typename... A>
int Number(const char* name, A... args) noexcept {
    try {
        XmlCmdMessage m = Request(name, args...);
        return Exchange(m) ? m.FirstResultValue() : 0;
    } catch (...) {
        ovel::TraceFormat("%s: the request failed (exception)\n", name);
        return 0;
    }
}

template <typename... A>
void Setter(const char* name, A... args) noexcept {
    try {
        XmlCmdMessage m = Request(name, args...);
        // The outcome is dropped: the exported setters return nothing, so their callers do not
        // learn of a failure.
        Exchange(m);
    } catch (...) {
        ovel::TraceFormat("%s: the request failed (exception)\n", name);
    }
}

void CopyOut(const std::string& text, wchar_t* buffer, int size) {
    // Must come before size - 1 is used: as an unsigned count, a size of 0 would become a huge
    // limit.
    if (!buffer || size <= 0) return;
    const std::wstring wide = ovel::Widen(text, CP_ACP);
    // The size counts characters including the terminator. "ABCDE" into a buffer of 4 copies 3 and
    // gives "ABC"; a size of 1 gives the empty text.
    const std::size_t n =
        wide.size() < static_cast<std::size_t>(size - 1) ? wide.size() : static_cast<std::size_t>(size - 1);
    std::wmemcpy(buffer, wide.data(), n);
    buffer[n] = L'\0';
}

// True when a text came back; the buffer gets it, or the empty text.
template <typename... A>
bool Text(wchar_t* buffer, int size, const char* name, A... args) noexcept {
    try {
        XmlCmdMessage m = Request(name, args...);
        // Only the first result is used, and front() needs a non-empty list. An empty text that
        // did come back still counts as got.
        const bool got = Exchange(m) && !m.Results.empty();
        CopyOut(got ? m.Results.front() : std::string(), buffer, size);
        return got;
    } catch (...) {
        ovel::TraceFormat("%s: the request failed (exception)\n", name);
        // Also after an exception, so the caller does not read whatever the buffer held before.
        CopyOut(std::string(), buffer, size);
        return false;
    }
}

// Answered from the local records without a request. An unknown or retired handle gives false and
// a log line; an exception counts as false too.
bool Checked(OVELCMD_HANDLE handle) noexcept {
    try {
        OVEL_TIMED_SECTION(check, 9, "client: handle check");
        return State().records.Check(handle);
    } catch (...) {
        ovel::Trace(L"Command client: the handle was not checked (exception)\n");
        return false;
    }
}

}  // namespace
}  // namespace cmdclient

using namespace cmdclient;

extern "C" {

// A fixed answer; the server is not asked.
int GetOvelSettingsModuleType(void) noexcept { return 0; }

OVELCMD_CATEGORY OVELCMD_GetRootCategory(void) noexcept {
    return static_cast<OVELCMD_CATEGORY>(Number("OVELCMD_GetRootCategory"));
}
int OVELCMD_GetChildCategoryCount(OVELCMD_CATEGORY c) noexcept { return Number("OVELCMD_GetChildCategoryCount", c); }
int OVELCMD_GetCategoryCommandCount(OVELCMD_CATEGORY c) noexcept {
    return Number("OVELCMD_GetCategoryCommandCount", c);
}
OVELCMD_CATEGORY OVELCMD_GetCategory(OVELCMD_CATEGORY c, int i) noexcept {
    return static_cast<OVELCMD_CATEGORY>(Number("OVELCMD_GetCategory", c, i));
}
// The caller's pointer would mean nothing in another process, so "0" holds the buffer's place and
// the text returns as a result. For c = 5 and n = 64 the parameters are 5, "0", 64.
void OVELCMD_GetCategoryID(OVELCMD_CATEGORY c, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetCategoryID", c, "0", n);
}
void OVELCMD_GetCategoryTitle(OVELCMD_CATEGORY c, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetCategoryTitle", c, "0", n);
}
// Unlike OVELCMD_GetCommand, this adds no record for the handle it returns.
OVELCMD_HANDLE OVELCMD_GetCategoryCommand(OVELCMD_CATEGORY c, int i) noexcept {
    return static_cast<OVELCMD_HANDLE>(Number("OVELCMD_GetCategoryCommand", c, i));
}
void OVELCMD_GetCommandName(OVELCMD_HANDLE h, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetCommandName", h, "0", n);
}
void OVELCMD_GetCommandDesc(OVELCMD_HANDLE h, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetCommandDesc", h, "0", n);
}

int OVELCMD_GetParamCount(OVELCMD_HANDLE h) noexcept { return Number("OVELCMD_GetParamCount", h); }
// Sent without the "0" that OVELCMD_GetParamString puts before the size: h = 7, i = 2, n = 64 goes
// as 7, 2, 64. The name and description getters for results and events do the same, so a wrapper
// copied from another kind changes the message.
void OVELCMD_GetParamName(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetParamName", h, i, n);
}
void OVELCMD_GetParamDesc(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetParamDesc", h, i, n);
}
int OVELCMD_GetParamType(OVELCMD_HANDLE h, int i) noexcept { return Number("OVELCMD_GetParamType", h, i); }
int OVELCMD_GetParamValue(OVELCMD_HANDLE h, int i) noexcept { return Number("OVELCMD_GetParamValue", h, i); }
void OVELCMD_GetParamString(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetParamString", h, i, "0", n);
}
int OVELCMD_GetParamValueArray(OVELCMD_HANDLE h, int i, int j) noexcept {
    return Number("OVELCMD_GetParamValueArray", h, i, j);
}
// Both indexes come before the placeholder: handle, i, j, "0", size.
void OVELCMD_GetParamStringArray(OVELCMD_HANDLE h, int i, int j, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetParamStringArray", h, i, j, "0", n);
}

int OVELCMD_GetResultCount(OVELCMD_HANDLE h) noexcept { return Number("OVELCMD_GetResultCount", h); }
void OVELCMD_GetResultName(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetResultName", h, i, n);
}
void OVELCMD_GetResultDesc(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetResultDesc", h, i, n);
}
int OVELCMD_GetResultType(OVELCMD_HANDLE h, int i) noexcept { return Number("OVELCMD_GetResultType", h, i); }
// Result reads are checked first, so a handle that is unknown or retired costs no request and
// gives 0.
int OVELCMD_GetResultValue(OVELCMD_HANDLE h, int i) noexcept {
    return Checked(h) ? Number("OVELCMD_GetResultValue", h, i) : 0;
}
int OVELCMD_GetResultString(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    // The buffer is left untouched here, while a request that fails later sets it to the empty
    // text. The returned 0 covers both cases.
    if (!Checked(h)) return 0;
    return Text(b, n, "OVELCMD_GetResultString", h, i, "0", n) ? 1 : 0;
}
int OVELCMD_GetResultValueArray(OVELCMD_HANDLE h, int i, int j) noexcept {
    return Checked(h) ? Number("OVELCMD_GetResultValueArray", h, i, j) : 0;
}
void OVELCMD_GetResultStringArray(OVELCMD_HANDLE h, int i, int j, wchar_t* b, int n) noexcept {
    if (Checked(h)) Text(b, n, "OVELCMD_GetResultStringArray", h, i, j, "0", n);
}

// Event reads go straight to the server, without the local check that result reads have.
int OVELCMD_GetEventCount(OVELCMD_HANDLE h) noexcept { return Number("OVELCMD_GetEventCount", h); }
void OVELCMD_GetEventName(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetEventName", h, i, n);
}
void OVELCMD_GetEventDesc(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetEventDesc", h, i, n);
}
int OVELCMD_GetEventType(OVELCMD_HANDLE h, int i) noexcept { return Number("OVELCMD_GetEventType", h, i); }
int OVELCMD_GetEventValue(OVELCMD_HANDLE h, int i) noexcept { return Number("OVELCMD_GetEventValue", h, i); }
void OVELCMD_GetEventString(OVELCMD_HANDLE h, int i, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetEventString", h, i, "0", n);
}
int OVELCMD_GetEventValueArray(OVELCMD_HANDLE h, int i, int j) noexcept {
    return Number("OVELCMD_GetEventValueArray", h, i, j);
}
void OVELCMD_GetEventStringArray(OVELCMD_HANDLE h, int i, int j, wchar_t* b, int n) noexcept {
    Text(b, n, "OVELCMD_GetEventStringArray", h, i, j, "0", n);
}

void OVELCMD_SetParamValue(OVELCMD_HANDLE h, int i, int v) noexcept { Setter("OVELCMD_SetParamValue", h, i, v); }
// A null text reaches the server as an empty one, so it cannot be told from a deliberate empty
// value.
void OVELCMD_SetParamString(OVELCMD_HANDLE h, int i, const wchar_t* t) noexcept {
    Setter("OVELCMD_SetParamString", h, i, t);
}
void OVELCMD_SetParamValueArray(OVELCMD_HANDLE h, int i, int j, int v) noexcept {
    Setter("OVELCMD_SetParamValueArray", h, i, j, v);
}
void OVELCMD_SetParamStringArray(OVELCMD_HANDLE h, int i, int j, const wchar_t* t) noexcept {
    Setter("OVELCMD_SetParamStringArray", h, i, j, t);
}

OVELCMD_HANDLE OVELCMD_GetCommand(const wchar_t* name) noexcept {
    try {
        XmlCmdMessage m = Request("OVELCMD_GetCommand", name);
        if (!Exchange(m)) return 0;
        const auto handle = static_cast<OVELCMD_HANDLE>(m.FirstResultValue());
        // Without this record, Checked would refuse the handle for pushes and result reads. A
        // handle of 0 means no command and is not recorded.
        if (handle != 0) State().records.Add(handle, name ? name : L"");
        return handle;
    } catch (...) {
        ovel::Trace(L"OVELCMD_GetCommand: the command was not got (exception)\n");
        return 0;
    }
}

int OVELCMD_PushCommand(OVELCMD_HANDLE h, int flag) noexcept {
    if (!Checked(h)) return 0;
    try {
        // Noted before the send: if the server is not found during this very push, the diagnostics
        // written then name this command. Failing to note it does not stop the push.
        State().records.SetLastPushed(h);
    } catch (...) {
        ovel::Trace(L"OVELCMD_PushCommand: the last pushed command was not recorded (exception)\n");
    }
    return Number("OVELCMD_PushCommand", h, flag);
}

void OVELCMD_DeleteCommand(OVELCMD_HANDLE h) noexcept { Setter("OVELCMD_DeleteCommand", h); }
int OVELCMD_IsCommandRunning(OVELCMD_HANDLE h) noexcept { return Number("OVELCMD_IsCommandRunning", h); }
void OVELCMD_SetCommandRunningFlag(OVELCMD_HANDLE h, int f) noexcept { Setter("OVELCMD_SetCommandRunningFlag", h, f); }
// Works by command name, not by handle, so there is no record to check; a null name is sent as an
// empty text.
void OVELCMD_EnableShield(const wchar_t* name, int f) noexcept { Setter("OVELCMD_EnableShield", name, f); }
int OVELCMD_IsShieldEnabled(const wchar_t* name) noexcept { return Number("OVELCMD_IsShieldEnabled", name); }
void OVELCMD_SetShield(OVELCMD_HANDLE h, int f) noexcept { Setter("OVELCMD_SetShield", h, f); }
int OVELCMD_IsShield(OVELCMD_HANDLE h) noexcept { return Number("OVELCMD_IsShield", h); }

}  // extern "C"
