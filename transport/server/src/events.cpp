// Event forwarding: the engine's monitor callbacks become messages posted to
// the client window, preceded by an XML notification when the command asks
// for one.
#include "server.h"

#include <cmdtransport/command_log.h>
#include <ovel/request_timing.h>
#include <cmdtransport/transport.h>

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <atomic>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace cmdserver {

namespace {

enum Kind { kStart = 0, kEnd = 1, kReport = 2 };

std::mutex g_notify_lock;  // the counter and the mapping handles
int g_notify_counter = 0;
ovel::UniqueHandle g_notify_mappings[cmdtransport::kMappingCount];

struct Notice {
    HWND client;
    UINT message;
    WPARAM wp;
    LPARAM lp;
};

// The request being served; its fields are used by the serving thread only.
struct ServedRequest {
    HWND sender = nullptr;
    HWND client = nullptr;
    bool found = false;
    // Notices from the first end on, posted once the reply is out. The
    // client's window takes posted messages only after its request returns
    // anyway, so only their posting moves, out of the sender's wait; their
    // order stays. A start before any end is posted at once: a long command
    // is shown running while it runs.
    bool holding = false;
    std::vector<Notice> held;
};
std::atomic<DWORD> g_serving_thread{0};  // 0: no request is being served
ServedRequest g_request;
std::vector<ServedRequest> g_outer_requests;  // of scopes opened inside others

bool InRequest() { return g_serving_thread.load() == ::GetCurrentThreadId(); }

void PostNotice(HWND client, UINT message, WPARAM wp, LPARAM lp, bool end) {
    if (InRequest()) {
        if (end) g_request.holding = true;
        if (g_request.holding) {
            g_request.held.push_back(Notice{client, message, wp, lp});
            return;
        }
    }
    ::PostMessageW(client, message, wp, lp);
}

// The client window events go to, found by the search below and kept while
// it lives and passes the sender checks; a client window verified for the
// first time drops it, so that the next event looks again (a new window is
// the first the search finds).
std::mutex g_client_lock;
HWND g_client = nullptr;

// The kept window when it is still a client window of the checks: the
// request's sender was checked for this request; another is asked whether
// it is still a window, then checked as a sender is.
HWND KeptClientWindow(bool in_request) {
    HWND kept = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_client_lock);
        kept = g_client;
    }
    if (!kept) return nullptr;
    if (in_request && kept == g_request.sender) return kept;
    Peer peer;
    if (::IsWindow(kept) && CheckClientWindow(kept, peer)) return kept;
    return nullptr;
}

// The first client window that passes the sender checks: events never go to
// a window of another user's process.
HWND SearchClientWindow(bool in_request) {
    for (HWND window = ::FindWindowExW(nullptr, nullptr, cmdtransport::kClientClass, nullptr); window;
         window = ::FindWindowExW(nullptr, window, cmdtransport::kClientClass, nullptr)) {
        Peer peer;
        if ((in_request && window == g_request.sender) || CheckClientWindow(window, peer)) {
            std::lock_guard<std::mutex> guard(g_client_lock);
            g_client = window;
            return window;
        }
    }
    return nullptr;
}

HWND FindClientWindow() {
    const bool in_request = InRequest();
    if (in_request && g_request.found) return g_request.client;
    HWND found = KeptClientWindow(in_request);
    if (!found) found = SearchClientWindow(in_request);
    if (in_request) {
        g_request.client = found;
        g_request.found = true;
    }
    return found;
}

std::string CommandText(unsigned handle, int index, bool event) {
    std::vector<wchar_t> buffer(static_cast<std::size_t>(cmdtransport::kTextBufferChars));
    if (event)
        OVELCMD_GetEventString(handle, index, buffer.data(), cmdtransport::kTextBufferChars);
    else
        OVELCMD_GetResultString(handle, index, buffer.data(), cmdtransport::kTextBufferChars);
    return ovel::Narrow(buffer.data(), CP_ACP);
}

// Name, then the VALUE and STRING results and events; arrays and observers
// are left out.
std::string EventMessage(unsigned handle) {
    XmlCmdMessage message;
    std::vector<wchar_t> name(1024);
    OVELCMD_GetCommandName(handle, name.data(), 1024);
    message.Name = ovel::Narrow(name.data(), CP_ACP);
    for (int i = 0, n = OVELCMD_GetResultCount(handle); i < n; ++i) {
        const int type = OVELCMD_GetResultType(handle, i);
        if (type == 0)
            message.AddResult(OVELCMD_GetResultValue(handle, i));
        else if (type == 1)
            message.AddResult(CommandText(handle, i, false));
    }
    for (int i = 0, n = OVELCMD_GetEventCount(handle); i < n; ++i) {
        const int type = OVELCMD_GetEventType(handle, i);
        if (type == 0)
            message.AddEvent(OVELCMD_GetEventValue(handle, i));
        else if (type == 1)
            message.AddEvent(CommandText(handle, i, true));
    }
    return message.Write();
}

// The mapping of the next number, created on first use and kept open; a
// name that someone else made first is never used.
HANDLE TakeNotifyMapping(int& number) {
    std::lock_guard<std::mutex> guard(g_notify_lock);
    for (int attempt = 0; attempt < cmdtransport::kMappingCount; ++attempt) {
        number = g_notify_counter;
        g_notify_counter = (g_notify_counter + 1) % cmdtransport::kMappingCount;
        ovel::UniqueHandle& mapping = g_notify_mappings[number];
        if (!mapping) {
            DWORD error = 0;
            mapping = cmdtransport::CreateFreshMapping(cmdtransport::NotifyMappingName(number), Served().user,
                                                       cmdtransport::kMappingSize, error);
            if (!mapping) {
                cmdtransport::WriteCommandLog(cmdtransport::NotifyMappingName(number) +
                                              L" refused: it exists already or cannot be created (error " +
                                              std::to_wstring(error) + L")");
                continue;
            }
        }
        return mapping.get();
    }
    return nullptr;
}

void Publish(HWND client, const std::string& text, Kind kind) {
    int number = 0;
    HANDLE mapping = TakeNotifyMapping(number);
    if (!mapping) return;
    ovel::UniqueMapView view(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, cmdtransport::kMappingSize));
    if (!view) return;
    if (!xmlcmd::PlaceText(view.get(), cmdtransport::kMappingSize, text)) {
        cmdtransport::WriteCommandLogAnsi("XML notification not sent: " + std::to_string(text.size() + 1) +
                                          " bytes do not fit the notification mapping of " +
                                          std::to_string(cmdtransport::kMappingSize));
        return;
    }
    PostNotice(client, cmdtransport::WM_CMD_ENTER + kind, 1, number, kind != kStart);
}

void Forward(unsigned handle, Kind kind) {
    OVEL_TIMED_SECTION(forward, 15, "server: event forward");
    OVEL_TIMED_SECTION(find, 16, "server: event window");
    HWND client = FindClientWindow();
    OVEL_END_SECTION(find);
    if (!client) return;
    OVEL_TIMED_SECTION(notify, 17, "server: event xml check");
    if (OVELCMD_IsXmlNotifyEnabled(handle) == 1) Publish(client, EventMessage(handle), kind);
    OVEL_END_SECTION(notify);
    OVEL_TIMED_SECTION(post, 18, "server: event post");
    PostNotice(client, cmdtransport::WM_CMD_ENTER + kind, 0, static_cast<LPARAM>(handle), kind != kStart);
}

}  // namespace

void ForgetClientWindow() noexcept {
    std::lock_guard<std::mutex> guard(g_client_lock);
    g_client = nullptr;
}

// A scope opened inside another (the server refuses such a request, but a
// scope never takes the outer one's state) keeps the outer request aside and
// gives it back when it closes.
RequestScope::RequestScope(HWND sender) noexcept {
    if (g_serving_thread.load() != 0) {
        try {
            g_outer_requests.push_back(std::move(g_request));
        } catch (const std::bad_alloc&) {
            cmdtransport::WriteCommandLogAnsi("An outer request's notices could not be kept aside");
        }
        g_request = ServedRequest{};
    }
    g_request.sender = sender;
    g_request.client = nullptr;
    g_request.found = false;
    g_request.holding = false;
    g_request.held.clear();
    g_serving_thread = ::GetCurrentThreadId();
}
RequestScope::~RequestScope() {
    for (const Notice& n : g_request.held) ::PostMessageW(n.client, n.message, n.wp, n.lp);
    g_request.held.clear();
    if (g_outer_requests.empty()) {
        g_serving_thread = 0;
        return;
    }
    g_request = std::move(g_outer_requests.back());
    g_outer_requests.pop_back();
}

void OnCommandEnter(unsigned handle) noexcept {
    if (handle == 0) return;
    RefreshBusyMark();  // a command pushed by another is a step of its work
    try {
        Forward(handle, kStart);
    } catch (...) {
        ovel::Trace(L"Command server: a command start was not forwarded (exception)\n");
    }
}

void OnCommandExit(unsigned handle) noexcept {
    if (handle == 0) return;
    try {
        OVEL_TIMED_SECTION(exitcheck, 19, "server: exit running check");
        if (OVELCMD_IsCommandRunning(handle) == 1) {
            Forward(handle, kReport);
        } else if (OVELCMD_IsTrashCommand(handle) == 1) {
            if (HWND client = FindClientWindow())
                PostNotice(client, cmdtransport::WM_CMD_TRASH, 0, static_cast<LPARAM>(handle), true);
        } else {
            Forward(handle, kEnd);
        }
    } catch (...) {
        ovel::Trace(L"Command server: a command end was not forwarded (exception)\n");
    }
}

}  // namespace cmdserver
