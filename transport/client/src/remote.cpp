// The remote command functions: each call is one request; the reply's
// results give the caller's result.
#include "client.h"

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/open_trace.h>
#include <ovel/text.h>
#include <ovel/trace.h>

#include <ovel/request_timing.h>

#include <cwchar>
#include <tuple>
#include <type_traits>

namespace cmdclient {
namespace {

void AddArg(XmlCmdMessage& m, int value) { m.AddParam(value); }
void AddArg(XmlCmdMessage& m, unsigned value) { m.AddParam(static_cast<int>(value)); }  // a handle
void AddArg(XmlCmdMessage& m, const wchar_t* text) { m.AddParam(ovel::Narrow(text ? text : L"", CP_ACP)); }
void AddArg(XmlCmdMessage& m, const char* text) { m.AddParam(std::string(text)); }  // "0" for a buffer
struct NoParam {};
void AddArg(XmlCmdMessage&, NoParam) {}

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
    // With the open trace on: the request's name, first parameter and first
    // result, and its time.
    struct Traced {
        explicit Traced(const XmlCmdMessage& message) : m(message) {
            if (!ovel::OpenTrace::Enabled()) return;
            name = m.Name;
            if (!m.Params.empty()) param = m.Params.front();
            ::QueryPerformanceCounter(&start);
        }
        ~Traced() {
            if (!start.QuadPart) return;
            LARGE_INTEGER end, frequency;
            ::QueryPerformanceCounter(&end);
            ::QueryPerformanceFrequency(&frequency);
            char text[200];
            std::snprintf(text, sizeof text, "request %s %.0f us %.60s -> %.20s", name.c_str(),
                          static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart),
                          param.c_str(), m.Results.empty() ? "" : m.Results.front().c_str());
            ovel::OpenTrace::Mark(text);
        }
        const XmlCmdMessage& m;
        LARGE_INTEGER start = {};
        std::string name, param;
    } traced(m);
    try {
        OVEL_TIMED_SECTION(total, 0, "client: exchange");
        OVEL_TIMED_SECTION(write, 1, "client: write request");
        const std::string request = m.Write();
        OVEL_END_SECTION(write);
        if (!SendServerRequest(request, reply)) {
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
        Exchange(m);
    } catch (...) {
        ovel::TraceFormat("%s: the request failed (exception)\n", name);
    }
}

void CopyOut(const std::string& text, wchar_t* buffer, int size) {
    if (!buffer || size <= 0) return;
    const std::wstring wide = ovel::Widen(text, CP_ACP);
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
        const bool got = Exchange(m) && !m.Results.empty();
        CopyOut(got ? m.Results.front() : std::string(), buffer, size);
        return got;
    } catch (...) {
        ovel::TraceFormat("%s: the request failed (exception)\n", name);
        CopyOut(std::string(), buffer, size);
        return false;
    }
}

bool Checked(OVELCMD_HANDLE handle) noexcept {
    try {
        OVEL_TIMED_SECTION(check, 9, "client: handle check");
        return State().records.Check(handle);
    } catch (...) {
        ovel::Trace(L"Command client: the handle was not checked (exception)\n");
        return false;
    }
}

// How the remote functions differ from the plain request (every argument
// in order, a text buffer as the placeholder "0" before its size). The
// results are asked for known handles only:
template <auto Entry>
constexpr bool kKnownHandleOnly = false;
template <>
constexpr bool kKnownHandleOnly<&OVELCMD_GetResultValue> = true;
template <>
constexpr bool kKnownHandleOnly<&OVELCMD_GetResultString> = true;
template <>
constexpr bool kKnownHandleOnly<&OVELCMD_GetResultValueArray> = true;
template <>
constexpr bool kKnownHandleOnly<&OVELCMD_GetResultStringArray> = true;
// and the descriptors' names and descriptions send the buffer's size alone.
template <auto Entry>
constexpr bool kSizeOnlyBuffer = false;
template <>
constexpr bool kSizeOnlyBuffer<&OVELCMD_GetParamName> = true;
template <>
constexpr bool kSizeOnlyBuffer<&OVELCMD_GetResultName> = true;
template <>
constexpr bool kSizeOnlyBuffer<&OVELCMD_GetEventName> = true;
template <>
constexpr bool kSizeOnlyBuffer<&OVELCMD_GetParamDesc> = true;
template <>
constexpr bool kSizeOnlyBuffer<&OVELCMD_GetResultDesc> = true;
template <>
constexpr bool kSizeOnlyBuffer<&OVELCMD_GetEventDesc> = true;

// An argument as the request carries it.
template <auto Entry, typename T>
auto Wire(T arg) {
    if constexpr (!std::is_same_v<T, wchar_t*>)
        return arg;
    else if constexpr (kSizeOnlyBuffer<Entry>)
        return NoParam{};
    else
        return "0";
}

// The remote function of an entry: one request; the first result is the
// number returned, or, when the entry fills a text buffer (its last two
// parameters), the text (and 1 when one came back).
template <auto Entry>
struct Remote {
    const char* name;

    template <typename... A>
    auto operator()(A... args) const noexcept {
        using R = decltype(Entry(args...));
        if constexpr (kKnownHandleOnly<Entry>) {
            if (!Checked(std::get<0>(std::tie(args...)))) return R();
        }
        if constexpr ((std::is_same_v<A, wchar_t*> || ...)) {
            const auto all = std::tie(args...);
            const bool got = Text(std::get<sizeof...(A) - 2>(all), std::get<sizeof...(A) - 1>(all), name,
                                  Wire<Entry>(args)...);
            if constexpr (!std::is_void_v<R>) return R(got ? 1 : 0);
        } else if constexpr (std::is_void_v<R>) {
            Setter(name, args...);
        } else {
            return static_cast<R>(Number(name, args...));
        }
    }
};

// A command handle is recorded with its name, for the handle checks and the
// diagnostic lines.
template <>
struct Remote<&OVELCMD_GetCommand> {
    const char* name;

    OVELCMD_HANDLE operator()(const wchar_t* command) const noexcept {
        try {
            XmlCmdMessage m = Request(name, command);
            if (!Exchange(m)) return 0;
            const auto handle = static_cast<OVELCMD_HANDLE>(m.FirstResultValue());
            if (handle != 0) State().records.Add(handle, command ? command : L"");
            return handle;
        } catch (...) {
            ovel::Trace(L"OVELCMD_GetCommand: the command was not got (exception)\n");
            return 0;
        }
    }
};

// A push goes out for a known handle only and is kept as the latest push.
template <>
struct Remote<&OVELCMD_PushCommand> {
    const char* name;

    int operator()(OVELCMD_HANDLE h, int flag) const noexcept {
        if (!Checked(h)) return 0;
        try {
            State().records.SetLastPushed(h);
        } catch (...) {
            ovel::Trace(L"OVELCMD_PushCommand: the last pushed command was not recorded (exception)\n");
        }
        return Number(name, h, flag);
    }
};

}  // namespace
}  // namespace cmdclient

using namespace cmdclient;

extern "C" {

int GetOvelSettingsModuleType(void) noexcept { return 0; }

#define OVELCMDCLIENT_REMOTE(result, name, params, args) \
    result OVELCMD_##name params noexcept { return Remote<&OVELCMD_##name>{"OVELCMD_" #name} args; }
OVELCMD_REMOTE_ENTRIES(OVELCMDCLIENT_REMOTE)

}  // extern "C"
