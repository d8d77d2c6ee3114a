// Serving one request: check the sender, run the call, place the reply.
#include "server.h"

#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/unique_handle.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace cmdserver {

namespace {

ServedSession g_served;

struct KnownPeer {
    Peer peer;
    mutable HWND window;         // the client window last seen of it
    ovel::UniqueHandle process;  // held: the id cannot be reused meanwhile
};

std::mutex g_peers_lock;
std::vector<KnownPeer> g_peers;
constexpr std::size_t kKnownPeerLimit = 16;

bool IsClientClass(HWND window) {
    wchar_t name[64] = {};
    return ::GetClassNameW(window, name, 64) > 0 && std::wcscmp(name, cmdtransport::kClientClass) == 0;
}

bool Qualifies(const cmdtransport::ProcessIdentity& identity) {
    if (identity.session != g_served.session) return false;
    if (identity.user != g_served.user && identity.user != cmdtransport::LocalSystemSid()) return false;
    return identity.integrity >= SECURITY_MANDATORY_MEDIUM_RID;
}

void Refuse(const char* why) {
    std::string line = "Request refused: ";
    line += why;
    cmdtransport::WriteCommandLogAnsi(line);
    ConsoleWrite(line + "\r\n");
}

}  // namespace

void SetServedSession(ServedSession session) { g_served = std::move(session); }
const ServedSession& Served() { return g_served; }

bool CheckClientWindow(HWND window, Peer& peer) {
    if (!window) return false;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == 0) return false;

    // A held process handle keeps its id from being reused, so a live window
    // of a known id is a window of that same process, and a window's class
    // never changes: a window seen before needs no further query.
    std::lock_guard<std::mutex> guard(g_peers_lock);
    for (const KnownPeer& known : g_peers) {
        if (known.peer.pid != pid) continue;
        if (known.window != window) {
            if (!IsClientClass(window)) return false;
            known.window = window;
        }
        peer = known.peer;
        return true;
    }
    if (!IsClientClass(window)) return false;
    cmdtransport::ProcessIdentity identity;
    if (!cmdtransport::QueryProcessIdentity(pid, identity) || !Qualifies(identity)) return false;
    peer = Peer{pid, identity.user, identity.admin};
    ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (process) {
        for (auto it = g_peers.begin(); it != g_peers.end();) {
            if (::WaitForSingleObject(it->process.get(), 0) != WAIT_TIMEOUT)
                it = g_peers.erase(it);
            else
                ++it;
        }
        if (g_peers.size() >= kKnownPeerLimit) g_peers.erase(g_peers.begin());
        g_peers.push_back(KnownPeer{peer, window, std::move(process)});
    }
    return true;
}

void ServeRequest(HWND sender, const COPYDATASTRUCT* data) {
    Peer peer;
    if (!CheckClientWindow(sender, peer)) {
        Refuse("the sender is not a client window of the session's user");
        return;
    }
    if (!data || !data->lpData || data->cbData == 0) return;
    if (data->dwData >= static_cast<ULONG_PTR>(cmdtransport::kMappingCount)) {
        Refuse("no such reply mapping number");
        return;
    }
    // A request longer than a reply mapping could never be answered.
    if (data->cbData > cmdtransport::kMappingSize) {
        Refuse("the request is larger than a reply mapping");
        return;
    }
    const int number = static_cast<int>(data->dwData);
    const char* bytes = static_cast<const char*>(data->lpData);
    const std::string_view text(bytes, strnlen(bytes, data->cbData));

    // Not one well-formed message: nothing runs and nothing is answered.
    XmlCmdMessage record;
    if (!record.ReadRequest(text)) {
        Refuse("the request is not one well-formed message");
        return;
    }

    // The reply mapping must exist and belong to the sender's account before
    // anything runs: a reply is never written where someone else reads.
    const std::wstring mapping_name = cmdtransport::ReplyMappingName(number);
    ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE | READ_CONTROL, FALSE, mapping_name.c_str()));
    if (!mapping || cmdtransport::ObjectOwner(mapping.get()) != peer.user) {
        Refuse("its reply mapping is missing or not the sender's");
        return;
    }

    // With logging on as last read, the switch is read again now and the
    // lines go out before the reply. Off, it is read after the reply, out of
    // the sender's time; a request that finds it switched on meanwhile is
    // logged then.
    const bool log = cmdtransport::CommandLogLastRead() && cmdtransport::CommandLogEnabled();
    const std::string request_shown = cmdtransport::MaskedText(record);
    if (log) cmdtransport::WriteCommandLogAnsi(request_shown);
    std::string console = request_shown + "\r\nCmdName : " + record.Name + "\n";

    {
        const RequestScope scope(sender);
        CallEngine(record, peer.admin);
    }

    const std::string reply = record.Write();
    const std::string reply_shown = cmdtransport::MaskedText(record, reply);
    if (log) cmdtransport::WriteCommandLogAnsi(reply_shown);
    // Only the bytes the reply needs are mapped.
    const std::size_t needed = reply.size() + 1;
    ovel::UniqueMapView view;
    if (needed <= cmdtransport::kMappingSize) {
        view.reset(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, needed));
        if (!view) {
            ConsoleWrite(console);
            Refuse("its reply mapping cannot be mapped");
            return;
        }
    }
    const bool placed = view && xmlcmd::PlaceText(view.get(), needed, reply);
    if (placed) {
        console += reply_shown + "\r\n\r\n";
        if (log) cmdtransport::WriteCommandLogAnsi("Send Commplete");
    } else {
        if (!view) {
            // An empty text tells the client there is no reply.
            ovel::UniqueMapView first(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 1));
            if (first) static_cast<char*>(first.get())[0] = '\0';
        }
        const std::string line = "Reply of " + record.Name + " not sent: " + std::to_string(needed) +
                                 " bytes do not fit the reply mapping of " + std::to_string(cmdtransport::kMappingSize);
        cmdtransport::WriteCommandLogAnsi(line);
        console += line + "\r\n";
    }
    // The reply is in place. The view and the mapping are closed before the
    // sender goes on: it may create a fresh mapping of the same name for its
    // next request at once. The console line is queued afterwards.
    view.reset();
    mapping.reset();
    ::ReplyMessage(0);
    if (!log && cmdtransport::CommandLogEnabled()) {
        cmdtransport::WriteCommandLogAnsi(request_shown);
        cmdtransport::WriteCommandLogAnsi(reply_shown);
        if (placed) cmdtransport::WriteCommandLogAnsi("Send Commplete");
    }
    ConsoleWrite(console);
}

}  // namespace cmdserver
