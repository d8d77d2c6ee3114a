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
#include <ovel/trace.h>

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

// Says that reply mapping `number` was not made (someone else holds its
// name, or it could not be made), also when there is no memory for the text.
void ReportRefused(int number, DWORD error) noexcept {
    try {
        Report(cmdtransport::ReplyMappingName(number) + L" refused: it exists already or cannot be created (error " +
               std::to_wstring(error) + L")");
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"Command client: a reply mapping was refused (no memory for the log line)\n");
    }
}

ovel::UniqueHandle TryReplyMapping(int number, const cmdtransport::Sid& server_sid) {
    DWORD error = 0;
    ovel::UniqueHandle mapping = cmdtransport::CreateFreshMapping(cmdtransport::ReplyMappingName(number), server_sid,
                                                                  cmdtransport::kMappingSize, error);
    if (!mapping) ReportRefused(number, error);
    return mapping;
}

// A fresh reply mapping: `reserved` first when there is one (the spare's
// number, whose making had not begun), then numbers 0..40 in turn; a number
// whose name someone else holds is passed over.
ovel::UniqueHandle CreateReplyMapping(ClientState& state, const cmdtransport::Sid& server_sid, int& number,
                                      int reserved) {
    if (reserved >= 0) {
        number = reserved;
        if (ovel::UniqueHandle mapping = TryReplyMapping(number, server_sid)) return mapping;
    }
    for (int attempt = 0; attempt < cmdtransport::kMappingCount; ++attempt) {
        number = state.reply_counter;
        state.reply_counter = (state.reply_counter + 1) % cmdtransport::kMappingCount;
        if (ovel::UniqueHandle mapping = TryReplyMapping(number, server_sid)) return mapping;
    }
    return {};
}

// The whole of a reply mapping, for reading and writing.
ovel::UniqueMapView MapReplyView(HANDLE mapping) noexcept {
    return ovel::UniqueMapView(mapping ? ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, cmdtransport::kMappingSize)
                                       : nullptr);
}

// The next request's reply mapping, made while this one is out.
struct SpareJob {
    SpareReplyMapping* spare;
    int number;
    cmdtransport::Sid server;
    std::uint64_t ticket = 0;
};

// Null when it was not made: the next request then makes its own, past this
// number. Each way it is not made is told.
MadeReplyMapping* MakeReplyMappingFor(SpareJob& job) noexcept {
    try {
        ovel::UniqueHandle mapping = TryReplyMapping(job.number, job.server);
        if (!mapping) return nullptr;
        ovel::UniqueMapView view = MapReplyView(mapping.get());
        if (!view) {
            Report(cmdtransport::ReplyMappingName(job.number) + L" made but not mapped (error " +
                   std::to_wstring(::GetLastError()) + L"): the next request makes its own");
            return nullptr;
        }
        // The pages a request writes first (its text's start and its proof),
        // in place before it is sent.
        auto* bytes = static_cast<volatile char*>(view.get());
        bytes[0] = '\0';
        bytes[cmdtransport::kRequestProofOffset] = '\0';
        return new MadeReplyMapping{job.number, std::move(job.server), std::move(mapping), std::move(view)};
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"Command client: the next request's reply mapping was not made (no memory)\n");
        return nullptr;
    }
}

void MakeSpareReplyMapping(void* context) noexcept {
    const std::unique_ptr<SpareJob> job(static_cast<SpareJob*>(context));
    // Not when a request has made it itself meanwhile, or the client is let go.
    if (job->spare->Begin(job->ticket)) job->spare->Put(MakeReplyMappingFor(*job));
}

// Reserves the next number for a spare made on the probe's thread while the
// request is out. Not when the spare cannot be handed over.
void QueueSpareReplyMapping(ClientState& state, const cmdtransport::Sid& server) noexcept {
    SpareJob* job = nullptr;
    try {
        job = new SpareJob{&state.spare, state.reply_counter, server};
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"Command client: no reply mapping made ahead for the next request (no memory)\n");
        return;
    }
    state.reply_counter = (state.reply_counter + 1) % cmdtransport::kMappingCount;
    job->ticket = state.spare.Expect(job->number);
    state.probe.RunAside(&MakeSpareReplyMapping, job);
}

}  // namespace

void FreeMadeReplyMapping(MadeReplyMapping* made) noexcept { delete made; }

SpareReplyMapping::~SpareReplyMapping() { FreeMadeReplyMapping(made_); }

std::uint64_t SpareReplyMapping::Expect(int number) noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    making_ = Making::kExpected;
    number_ = number;
    const std::uint64_t ticket = ++ticket_;
    ::ReleaseSRWLockExclusive(&lock_);
    return ticket;
}

bool SpareReplyMapping::Begin(std::uint64_t ticket) noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    const bool wanted = making_ == Making::kExpected && ticket == ticket_ && !closed_;
    if (wanted) making_ = Making::kBegun;
    else if (ticket == ticket_) making_ = Making::kNone;
    ::ReleaseSRWLockExclusive(&lock_);
    return wanted;
}

MadeReplyMapping* SpareReplyMapping::Take(const cmdtransport::Sid& server, int& reserved) noexcept {
    // A making that has begun ends within a few system calls; the bound is
    // for a thread held by something else (a debugger, say), after which the
    // request makes its own past that number.
    constexpr DWORD kWaitMs = 5000;
    reserved = -1;
    ::AcquireSRWLockExclusive(&lock_);
    if (making_ == Making::kExpected) {
        // Its thread has not got to it (not begun yet, or held): the request
        // makes it itself rather than wait for a thread that may not come.
        making_ = Making::kNone;
        reserved = number_;
    }
    const DWORD start = ::GetTickCount();
    while (making_ == Making::kBegun && !closed_) {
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
    making_ = Making::kNone;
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
        int reserved = -1;
        if (MadeReplyMapping* made = state.spare.Take(server_sid, reserved)) {
            number = made->number;
            mapping = std::move(made->mapping);
            view = std::move(made->view);
            FreeMadeReplyMapping(made);
        } else {
            OVEL_TIMED_SECTION(create, 4, "client: create mapping");
            mapping = CreateReplyMapping(state, server_sid, number, reserved);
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
        // "the shared memory cannot be opened"; no message box either.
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
    view.reset();
    mapping.reset();
    if (log) cmdtransport::WriteMessageLog(reply);
    if (!xmlcmd::HasClosingTag(reply)) {
        Report(L"Command reply missing or too large for the reply mapping: no results");
        return false;
    }
    return true;
}

}  // namespace cmdclient
