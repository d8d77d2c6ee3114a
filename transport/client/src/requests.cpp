// The request path: one request message per remote call, sent to the server
// window with the proof that this process made its reply mapping, the reply
// read back from that mapping.
#include "client.h"

#include <cmdtransport/command_log.h>
#include <ovel/request_timing.h>
#include <cmdtransport/request_proof.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/text.h>

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

namespace cmdclient {

struct MadeReplyMapping {
    int number = 0;
    cmdtransport::Sid server;
    ovel::UniqueHandle mapping;
    ovel::UniqueMapView view;  // unmapped before the mapping is closed
};

namespace {

// A command may take long (it can start and wait for tools); a server that
// never answers must not hold the caller for ever.
constexpr UINT kSendTimeoutMs = 60000;

// A failure the caller sees only as a failure value: logged and told to the debugger.
void Report(const std::wstring& text) {
    cmdtransport::WriteCommandLog(text);
    ::OutputDebugStringW((text + L"\n").c_str());
}

// A fresh reply mapping: numbers 0..40 in turn; a number whose name someone
// else holds is passed over.
ovel::UniqueHandle CreateReplyMapping(ClientState& state, const cmdtransport::Sid& server_sid, int& number) {
    for (int attempt = 0; attempt < cmdtransport::kMappingCount; ++attempt) {
        number = state.reply_counter;
        state.reply_counter = (state.reply_counter + 1) % cmdtransport::kMappingCount;
        DWORD error = 0;
        ovel::UniqueHandle mapping = cmdtransport::CreateFreshMapping(cmdtransport::ReplyMappingName(number),
                                                                      server_sid, cmdtransport::kMappingSize, error);
        if (mapping) return mapping;
        Report(cmdtransport::ReplyMappingName(number) + L" refused: it exists already or cannot be created (error " +
               std::to_wstring(error) + L")");
    }
    return {};
}

// The whole of a reply mapping, for reading and writing.
ovel::UniqueMapView MapReplyView(HANDLE mapping) noexcept {
    return ovel::UniqueMapView(mapping ? ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, cmdtransport::kMappingSize)
                                       : nullptr);
}

void ReleaseReplyMapping(void* context) noexcept { FreeMadeReplyMapping(static_cast<MadeReplyMapping*>(context)); }

// A request's reply mapping once its reply is read: unmapped and closed by
// the probe's thread while the caller goes on.
void ReleaseAside(ClientState& state, ovel::UniqueMapView& view, ovel::UniqueHandle& mapping) noexcept {
    auto* used = new (std::nothrow) MadeReplyMapping{0, {}, std::move(mapping), std::move(view)};
    if (used) state.probe.RunAside(&ReleaseReplyMapping, used);
}

// The next request's reply mapping, made while this one is out.
struct SpareJob {
    SpareReplyMapping* spare;
    int number;
    cmdtransport::Sid server;
};

void MakeSpareReplyMapping(void* context) noexcept {
    const std::unique_ptr<SpareJob> job(static_cast<SpareJob*>(context));
    DWORD error = 0;
    ovel::UniqueHandle mapping = cmdtransport::CreateFreshMapping(cmdtransport::ReplyMappingName(job->number),
                                                                  job->server, cmdtransport::kMappingSize, error);
    ovel::UniqueMapView view = MapReplyView(mapping.get());
    MadeReplyMapping* made = nullptr;
    if (view) {
        // The pages a request writes first (its text's start and its proof),
        // in place before it is sent.
        auto* bytes = static_cast<volatile char*>(view.get());
        bytes[0] = '\0';
        bytes[cmdtransport::kRequestProofOffset] = '\0';
        made = new (std::nothrow) MadeReplyMapping{job->number, std::move(job->server), std::move(mapping),
                                                   std::move(view)};
    } else if (!mapping) {
        // Taken by someone else, or not made: the next request makes its own,
        // past this number.
        try {
            Report(cmdtransport::ReplyMappingName(job->number) +
                   L" refused: it exists already or cannot be created (error " + std::to_wstring(error) + L")");
        } catch (...) {
        }
    }
    job->spare->Put(made);
}

// Reserves the next number for a spare made on the probe's thread while the
// request is out. Not when the spare cannot be handed over.
void QueueSpareReplyMapping(ClientState& state, const cmdtransport::Sid& server) noexcept {
    SpareJob* job = nullptr;
    try {
        job = new SpareJob{&state.spare, state.reply_counter, server};
    } catch (...) {
        return;
    }
    state.reply_counter = (state.reply_counter + 1) % cmdtransport::kMappingCount;
    state.spare.Expect();
    state.probe.RunAside(&MakeSpareReplyMapping, job);
}

}  // namespace

void FreeMadeReplyMapping(MadeReplyMapping* made) noexcept { delete made; }

SpareReplyMapping::~SpareReplyMapping() { FreeMadeReplyMapping(made_); }

void SpareReplyMapping::Expect() noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    expected_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
}

MadeReplyMapping* SpareReplyMapping::Take(const cmdtransport::Sid& server) noexcept {
    // The probe's thread makes it right after it is asked for; the wait ends
    // at the latest with a spare that is not coming, and the request then
    // makes its own.
    constexpr DWORD kWaitMs = 5000;
    ::AcquireSRWLockExclusive(&lock_);
    const DWORD start = ::GetTickCount();
    while (expected_ && !closed_) {
        const DWORD waited = ::GetTickCount() - start;
        if (waited >= kWaitMs || !::SleepConditionVariableSRW(&put_, &lock_, kWaitMs - waited, 0)) break;
    }
    MadeReplyMapping* made = made_;
    made_ = nullptr;
    ::ReleaseSRWLockExclusive(&lock_);
    if (made && made->server != server) {
        FreeMadeReplyMapping(made);
        made = nullptr;
    }
    return made;
}

void SpareReplyMapping::Put(MadeReplyMapping* made) noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    expected_ = false;
    const bool kept = made && !closed_ && !made_;
    if (kept) made_ = made;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeAllConditionVariable(&put_);
    if (!kept) FreeMadeReplyMapping(made);
}

void SpareReplyMapping::Close() noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    closed_ = true;
    MadeReplyMapping* made = made_;
    made_ = nullptr;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeAllConditionVariable(&put_);
    FreeMadeReplyMapping(made);
}

void SpareReplyMapping::Open() noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    closed_ = false;
    ::ReleaseSRWLockExclusive(&lock_);
}

bool SendServerRequest(const std::string& request, std::string& reply) {
    OVEL_TIMED_SECTION(total, 2, "client: send request");
    OVEL_TIMED_SECTION(find, 3, "client: lock and server check");
    ClientState& state = State();
    std::lock_guard<std::recursive_mutex> guard(state.request_lock);
    if (!state.window) {
        Report(L"Command request without the client window (OVELCMD_Init was not called on a window thread)");
        return false;
    }

    // The server verified before is taken at once, and the test of its
    // process and of the log switch (one wait) made by the probe's thread
    // while this one makes the reply mapping; both results are in before
    // anything is sent or logged. A server that ended since is looked for
    // afresh, as when none was verified, and the mapping made again for it.
    bool log = false;
    std::shared_ptr<ovel::UniqueHandle> process;
    HWND server = state.server.Verified(process);
    if (server) state.probe.Start(process->get());
    int number = 0;
    cmdtransport::Sid server_sid;
    ovel::UniqueHandle mapping;
    ovel::UniqueMapView view;
    for (;;) {
        if (!server) {
            server = state.server.FindForRequest(log);
            if (!server) {
                state.running.WriteDiagnostics(state.records);
                RequestServerRestart();
                return false;
            }
        }
        OVEL_END_SECTION(find);
        server_sid = state.server.ServerSid();
        if (MadeReplyMapping* made = state.spare.Take(server_sid)) {
            number = made->number;
            mapping = std::move(made->mapping);
            view = std::move(made->view);
            FreeMadeReplyMapping(made);
        } else {
            OVEL_TIMED_SECTION(create, 4, "client: create mapping");
            mapping = CreateReplyMapping(state, server_sid, number);
            OVEL_END_SECTION(create);
            OVEL_TIMED_SECTION(map, 5, "client: map view");
            view = MapReplyView(mapping.get());
            OVEL_END_SECTION(map);
        }
        if (!process) break;
        OVEL_TIMED_SECTION(probe, 10, "client: probe result");
        bool ended = false;
        log = state.probe.Finish(ended);
        process.reset();
        if (!ended) break;
        view.reset();
        mapping.reset();
        server = nullptr;
    }
    if (!mapping) {
        // "shared memory could not be created"; no message box: it would hold
        // the caller's thread until someone answers it.
        Report(L"\uACF5\uC720 \uBA54\uBAA8\uB9AC \uC0DD\uC131 \uC2E4\uD328");
        std::fputs((ovel::Narrow(L"\uACF5\uC720\uBA54\uBAA8\uB9AC \uC0DD\uC131 \uC2E4\uD328", CP_ACP) + "\n").c_str(),
                   stdout);
        std::fflush(stdout);
        return false;
    }
    if (!view) {
        // "the shared memory cannot be opened"
        Report(L"\uACF5\uC720\uBA54\uBAA8\uB9AC\uB97C \uC5F4\uC218 \uC5C6\uC2B5\uB2C8\uB2E4");
        return false;
    }
    // Written before the send, though a fresh mapping reads as zeros: the
    // page is then in place before the server writes it (measured: leaving
    // it to the server's write and this side's read costs more).
    static_cast<char*>(view.get())[0] = '\0';
    std::string payload;
    if (!cmdtransport::PrepareRequest(view.get(), request, payload)) {
        Report(L"Command request not sent: no random bytes for its proof");
        return false;
    }
    if (log) cmdtransport::WriteMessageLog(request);
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(number);
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.data();
    DWORD_PTR result = 0;
    QueueSpareReplyMapping(state, server_sid);
    OVEL_TIMED_SECTION(send, 6, "client: SendMessage");
    const BOOL sent = ::SendMessageTimeoutW(server, WM_COPYDATA, reinterpret_cast<WPARAM>(state.window),
                                            reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kSendTimeoutMs, &result);
    OVEL_END_SECTION(send);
    if (!sent) {
        state.server.Forget();
        // A window gone since it was verified, its process still there: as a
        // request that found no server.
        if (!::IsWindow(server)) {
            state.running.WriteDiagnostics(state.records);
            RequestServerRestart();
            return false;
        }
        Report(L"Command request not answered by the server (gone or timed out)");
        return false;
    }
    OVEL_TIMED_SECTION(cut, 7, "client: cut reply");
    reply = xmlcmd::CutReceivedText(view.get(), cmdtransport::kReplyTextSize);
    OVEL_END_SECTION(cut);
    ReleaseAside(state, view, mapping);
    if (log) cmdtransport::WriteMessageLog(reply);
    if (!xmlcmd::HasClosingTag(reply)) {
        Report(L"Command reply missing or too large for the reply mapping: no results");
        return false;
    }
    return true;
}

}  // namespace cmdclient
