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
    if (!window || !::IsWindow(window) || !IsClientClass(window)) return false;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == 0) return false;

    std::lock_guard<std::mutex> guard(g_peers_lock);
    for (auto it = g_peers.begin(); it != g_peers.end();) {
        if (::WaitForSingleObject(it->process.get(), 0) != WAIT_TIMEOUT) {
            it = g_peers.erase(it);
            continue;
        }
        if (it->peer.pid == pid) {
            peer = it->peer;
            return true;
        }
        ++it;
    }
    cmdtransport::ProcessIdentity identity;
    if (!cmdtransport::QueryProcessIdentity(pid, identity) || !Qualifies(identity)) return false;
    peer = Peer{pid, identity.user, identity.admin};
    ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (process) {
        if (g_peers.size() >= kKnownPeerLimit) g_peers.erase(g_peers.begin());
        g_peers.push_back(KnownPeer{peer, std::move(process)});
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
    const int number = static_cast<int>(data->dwData);
    const char* bytes = static_cast<const char*>(data->lpData);
    const std::string text(bytes, strnlen(bytes, data->cbData));

    // The reply mapping must exist and belong to the sender's account before
    // anything runs: a reply is never written where someone else reads.
    const std::wstring mapping_name = cmdtransport::ReplyMappingName(number);
    ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE | READ_CONTROL, FALSE, mapping_name.c_str()));
    if (!mapping || cmdtransport::ObjectOwner(mapping.get()) != peer.user) {
        Refuse("its reply mapping is missing or not the sender's");
        return;
    }

    XmlCmdMessage record;
    record.ReadRequest(text);
    const std::string request_shown = cmdtransport::MaskedText(record);
    cmdtransport::WriteCommandLogAnsi(request_shown);
    ConsoleWrite(request_shown + "\r\n");
    ConsoleWrite("CmdName : " + record.Name + "\n");

    CallEngine(record, peer.admin);

    const std::string reply = record.Write();
    const std::string reply_shown = cmdtransport::MaskedText(record);
    cmdtransport::WriteCommandLogAnsi(reply_shown);
    ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, cmdtransport::kMappingSize));
    if (!view) {
        Refuse("its reply mapping cannot be mapped");
        return;
    }
    if (xmlcmd::PlaceText(view.get(), cmdtransport::kMappingSize, reply)) {
        ConsoleWrite(reply_shown + "\r\n\r\n");
        cmdtransport::WriteCommandLogAnsi("Send Commplete");
    } else {
        const std::string line = "Reply of " + record.Name + " not sent: " + std::to_string(reply.size() + 1) +
                                 " bytes do not fit the reply mapping of " + std::to_string(cmdtransport::kMappingSize);
        cmdtransport::WriteCommandLogAnsi(line);
        ConsoleWrite(line + "\r\n");
    }
}

}  // namespace cmdserver
