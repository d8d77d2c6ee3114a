// Serving one request: check the sender, run the call, place the reply.
#include "server.h"

#include <cmdtransport/command_log.h>
#include <ovel/request_timing.h>
#include <cmdtransport/reply_memory.h>
#include <cmdtransport/request_proof.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/awaited_program.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace cmdserver {

namespace {

ServedSession g_served;
// The log switch's test for the request being served (serving thread only).
cmdtransport::LogSwitchProbe g_log_probe;

// A verified client process, kept while it lives. Its entry goes when the
// process ends (a thread-pool wait on the held handle), so an entry always
// names a live process, and its window value a window verified of it.
struct KnownPeer {
    Peer peer;
    HWND window = nullptr;       // the client window last verified of it
    ovel::UniqueHandle process;  // held: the id cannot be reused meanwhile
    HANDLE ended_wait = nullptr;
};

std::mutex g_peers_lock;
std::vector<std::unique_ptr<KnownPeer>> g_peers;
constexpr std::size_t kKnownPeerLimit = 16;

// Under g_peers_lock. The wait is cancelled without waiting for a callback
// in progress: that callback takes the lock and finds the entry gone.
void DropPeer(std::vector<std::unique_ptr<KnownPeer>>::iterator it) {
    if ((*it)->ended_wait) ::UnregisterWaitEx((*it)->ended_wait, nullptr);
    g_peers.erase(it);
}

void CALLBACK PeerEnded(void* context, BOOLEAN) {
    const auto* ended = static_cast<const KnownPeer*>(context);
    std::lock_guard<std::mutex> guard(g_peers_lock);
    for (auto it = g_peers.begin(); it != g_peers.end(); ++it) {
        if (it->get() == ended) {
            DropPeer(it);
            return;
        }
    }
}

bool IsClientClass(HWND window) {
    wchar_t name[64] = {};
    return ::GetClassNameW(window, name, 64) > 0 && std::wcscmp(name, cmdtransport::kClientClass) == 0;
}

bool Qualifies(const cmdtransport::ProcessIdentity& identity) {
    if (identity.session != g_served.session) return false;
    if (identity.user != g_served.user && identity.user != cmdtransport::LocalSystemSid()) return false;
    return identity.integrity >= SECURITY_MANDATORY_MEDIUM_RID;
}

// The reply mapping's owner and level, asked beside the request's thread.
struct OwnerQuery {
    HANDLE mapping = nullptr;
    cmdtransport::ObjectOrigin origin;
    bool known = false;
};
void QueryOwner(void* context) noexcept {
    auto* query = static_cast<OwnerQuery*>(context);
    try {
        query->known = query->mapping && cmdtransport::QueryObjectOrigin(query->mapping, query->origin);
    } catch (...) {
        ovel::Trace(L"Command server: the reply mapping's owner could not be asked (exception)\n");
        query->known = false;
    }
}

bool FromAwaitedProgram(HWND sender) {
    const DWORD awaited = ovel::AwaitedProgram(::GetCurrentThreadId());
    DWORD pid = 0;
    ::GetWindowThreadProcessId(sender, &pid);
    return awaited != 0 && pid == awaited;
}

const char* MemoryRefusal(cmdtransport::ViewMemory memory) {
    switch (memory) {
        case cmdtransport::ViewMemory::kFileBacked: return "its reply mapping is not backed by the paging file";
        case cmdtransport::ViewMemory::kCommitFirst: return "its reply mapping's reserved pages cannot be committed";
        default: return "its reply mapping is not one whole view of writable memory";
    }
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
    {
        // The verified window of a live peer: a window handle names one
        // window while that window lives, and its class never changes. The
        // value of a destroyed window comes back only after its slot's use
        // count wraps, and even then the reply mapping must be the peer
        // account's before anything runs. No query for it.
        std::lock_guard<std::mutex> guard(g_peers_lock);
        for (const auto& known : g_peers) {
            if (known->window == window) {
                peer = known->peer;
                return true;
            }
        }
    }
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == 0) return false;

    // A held process handle keeps its id from being reused, so a live window
    // of a known id is a window of that same process.
    {
        std::lock_guard<std::mutex> guard(g_peers_lock);
        for (const auto& known : g_peers) {
            if (known->peer.pid != pid) continue;
            if (!IsClientClass(window)) return false;
            known->window = window;
            peer = known->peer;
            ForgetClientWindow();
            return true;
        }
    }
    if (!IsClientClass(window)) return false;
    cmdtransport::ProcessIdentity identity;
    if (!cmdtransport::QueryProcessIdentity(pid, identity) || !Qualifies(identity)) return false;
    peer = Peer{pid, identity.user, identity.admin};
    ForgetClientWindow();
    ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!process) return true;
    auto known = std::make_unique<KnownPeer>();
    known->peer = peer;
    known->window = window;
    known->process = std::move(process);
    std::lock_guard<std::mutex> guard(g_peers_lock);
    // Not kept when its end cannot be watched: it is verified afresh each time.
    if (!::RegisterWaitForSingleObject(&known->ended_wait, known->process.get(), &PeerEnded, known.get(), INFINITE,
                                       WT_EXECUTEONLYONCE))
        return true;
    if (g_peers.size() >= kKnownPeerLimit) DropPeer(g_peers.begin());
    g_peers.push_back(std::move(known));
    return true;
}

std::size_t KnownPeerCount() {
    std::lock_guard<std::mutex> guard(g_peers_lock);
    return g_peers.size();
}

void ServeRequest(HWND sender, const COPYDATASTRUCT* data) {
    OVEL_TIMED_SECTION(total, 0, "server: whole request");
    // Only a wait that takes sent messages brings a request here in the
    // middle of other work: the engine's sends to the suite's windows. The
    // program of the awaited window may push a command back while it handles
    // the message; another client's request is refused, as it would run in
    // the middle of the command and take its notices. The window only names
    // that program: its request, as any, runs only once its proof holds.
    if (InWork() && !FromAwaitedProgram(sender)) {
        Refuse("it arrived while a command runs");
        return;
    }
    const BusyScope busy;
    Peer peer;
    OVEL_TIMED_SECTION(check, 1, "server: sender check");
    const bool checked = CheckClientWindow(sender, peer);
    OVEL_END_SECTION(check);
    if (!checked) {
        Refuse("the sender is not a client window of the session's user");
        return;
    }
    if (!data || !data->lpData || data->cbData == 0) return;
    if (data->dwData >= static_cast<ULONG_PTR>(cmdtransport::kMappingCount)) {
        Refuse("no such reply mapping number");
        return;
    }
    // A request longer than a reply mapping could never be answered: its
    // text and zero have the room of a reply, its proof the rest.
    if (data->cbData > cmdtransport::kMappingSize) {
        Refuse("the request is larger than a reply mapping");
        return;
    }
    cmdtransport::RequestParts parts;
    if (!cmdtransport::SplitRequest(data->lpData, data->cbData, parts)) {
        Refuse("it carries no proof of its reply mapping");
        return;
    }
    const int number = static_cast<int>(data->dwData);

    // The reply mapping must exist and belong to the sender's account before
    // anything runs: a reply is never written where someone else reads. It
    // is made by whoever really sent the request, while the sender window
    // only names a client: a mapping made below the medium level is refused
    // as a sender below it would be, and a request without the proof its
    // mapping holds is refused as one that did not make it.
    OVEL_TIMED_SECTION(open, 3, "server: open mapping");
    const std::wstring mapping_name = cmdtransport::ReplyMappingName(number);
    ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_WRITE | READ_CONTROL, FALSE, mapping_name.c_str()));
    OVEL_END_SECTION(open);
    // The switch as of this request, before it runs (a change made before
    // the request was sent is seen; the value is read again only after a
    // change), and the mapping's owner and level: asked by the probe's
    // thread while this one maps the whole mapping and asks how its memory
    // is backed; nothing writes in it before the checks below have passed.
    OwnerQuery query;
    query.mapping = mapping.get();
    g_log_probe.Start(nullptr, &QueryOwner, &query);
    OVEL_TIMED_SECTION(premap, 4, "server: map whole mapping");
    ovel::UniqueMapView whole;
    if (mapping) whole.reset(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, cmdtransport::kMappingSize));
    OVEL_END_SECTION(premap);
    // Its maker chose that, and a write that faults would end the server.
    OVEL_TIMED_SECTION(memory_query, 10, "server: mapping memory");
    cmdtransport::ViewMemory memory = whole ? cmdtransport::QueryReplyView(whole.get(), cmdtransport::kMappingSize)
                                            : cmdtransport::ViewMemory::kNotOneView;
    OVEL_END_SECTION(memory_query);
    OVEL_TIMED_SECTION(logread, 5, "server: log switch and owner");
    const bool log = g_log_probe.Finish();
    OVEL_END_SECTION(logread);
    const cmdtransport::ObjectOrigin& origin = query.origin;
    const bool owned = query.known && origin.owner == peer.user;
    if (!owned) {
        Refuse("its reply mapping is missing or not the sender's");
        return;
    }
    if (origin.level < SECURITY_MANDATORY_MEDIUM_RID) {
        Refuse("its reply mapping was made below the medium level");
        return;
    }
    // Reserved pages are committed once the mapping is known to be the
    // sender's; the proof is read only from a usable view.
    if (memory == cmdtransport::ViewMemory::kCommitFirst)
        memory = cmdtransport::CommitReplyView(whole.get(), cmdtransport::kMappingSize);
    if (memory != cmdtransport::ViewMemory::kUsable) {
        Refuse(MemoryRefusal(memory));
        return;
    }
    if (!cmdtransport::TakeRequestProof(whole.get(), parts.proof)) {
        Refuse("its proof is not the one in its reply mapping");
        return;
    }

    // Only a proven request's text is read. Not one well-formed message:
    // nothing runs and nothing is answered.
    XmlCmdMessage record;
    OVEL_TIMED_SECTION(parse, 2, "server: parse");
    const bool parsed = record.ReadRequest(parts.text);
    OVEL_END_SECTION(parse);
    if (!parsed) {
        Refuse("the request is not one well-formed message");
        return;
    }

    OVEL_TIMED_SECTION(mask1, 6, "server: mask request");
    const std::string request_shown = cmdtransport::MaskedText(record);
    if (log) cmdtransport::WriteCommandLogAnsi(request_shown);
    std::string console = request_shown + "\r\nCmdName : " + record.Name + "\n";
    OVEL_END_SECTION(mask1);

    // Until the reply is out: the scope holds the notices from the first end
    // on and posts them when it closes.
    const RequestScope scope(sender);
    {
        OVEL_TIMED_SECTION(engine, 7, "server: engine call");
        CallEngine(record, peer);
    }

    OVEL_TIMED_SECTION(write, 8, "server: write reply");
    const std::string reply = record.Write();
    OVEL_END_SECTION(write);
    OVEL_TIMED_SECTION(mask2, 9, "server: mask reply");
    const std::string reply_shown = cmdtransport::MaskedText(record, reply);
    OVEL_END_SECTION(mask2);
    if (log) cmdtransport::WriteCommandLogAnsi(reply_shown);
    // Before the proof's place; one that does not fit leaves an empty text,
    // which tells the client there is no reply.
    const std::size_t needed = reply.size() + 1;
    OVEL_TIMED_SECTION(place, 11, "server: place");
    const bool placed = xmlcmd::PlaceText(whole.get(), cmdtransport::kReplyTextSize, reply);
    OVEL_END_SECTION(place);
    if (placed) {
        console += reply_shown + "\r\n\r\n";
        if (log) cmdtransport::WriteCommandLogAnsi("Send Commplete");
    } else {
        const std::string line = "Reply of " + record.Name + " not sent: " + std::to_string(needed) +
                                 " bytes do not fit the reply mapping's " +
                                 std::to_string(cmdtransport::kReplyTextSize);
        cmdtransport::WriteCommandLogAnsi(line);
        console += line + "\r\n";
    }
    // The reply is in place. The mapping's handle is closed before the
    // sender goes on: it may create a fresh mapping of the same name for its
    // next request at once, and a name goes with the last handle to its
    // object (a view keeps the memory, not the name). The view is unmapped,
    // and the console line queued, once the sender has gone on.
    OVEL_TIMED_SECTION(close, 12, "server: close");
    mapping.reset();
    OVEL_END_SECTION(close);
    OVEL_TIMED_SECTION(replymsg, 13, "server: ReplyMessage");
    ::ReplyMessage(0);
    OVEL_END_SECTION(replymsg);
    OVEL_TIMED_SECTION(after, 14, "server: after the reply");
    whole.reset();
    ConsoleWrite(console);
}

}  // namespace cmdserver
