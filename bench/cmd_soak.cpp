// Soak and fault run of the command server with the real engine: every
// command name of the catalogue pushed with no parameters and with hostile
// ones; malformed, oversized, forged-handle and forged-sender requests sent
// straight to the server's window; the server killed in the middle of
// commands while this process's command client runs, with a setting written
// before each kill and read back after the restart; the attacks a user of the
// same desktop can make on the server's file moves and per-user writes (a
// repointed Startup folder, a junction or a second name in the shortcut
// store, a forged user name, a registry link in the user's hive). A command
// that ends the session (log-off) is pushed like any other: a window of this
// process refuses the end of the session, which keeps every program of it
// running.
//
// Then the attacks of the second hardening round, each counted as tried,
// refused and effect seen: forged addresses in messages to the engine's
// windows, a request of another client while a command waits on a window,
// a long command with the watchdogs running, a standard user after the
// hotspot key. And of the third: a standard user pushing each command that
// the server's table of rules gives to an administrator (and the hotspot's
// commands, on a notebook); and those on the server's named objects: a user
// holding the BIOS semaphore, the busy mark's name taken before the server
// starts; and those on the request's proof and the reply mapping's memory:
// a request that names the client's window and mapping without the proof
// the mapping holds (or with another), also on the live mapping of a push
// that waits; a reply mapping of reserved pages, and one of a file. And of
// the fourth: an empty user name followed by a per-user write, and requests
// without their proof whose texts are no message. And from a session away
// from the console: a standard user pushing each setter of the machine
// every session shares. An attack that could not be set up is printed as
// not tried, with the reason.
//
// Runs from bin/bench (the command client beside it); the server and the
// engine come from bin/ (the long command runs in the transport tests' engine
// of bin/cmdserver-test). This process plays the launcher's part of a
// restart: it holds the launcher's event and mapping and starts a new server
// when the client asks for one.
//
//   cmd_soak.exe [--quick] [--seed N] [--attacks]
//                (--attacks: the attacks of the hardening rounds only)
//   cmd_soak.exe --slow-window <got event> <release event>
//                (a helper: the main program's hidden dialog, which answers
//                the settings command only once released)
//
// Prints its figures; exits 1 when it saw a crash, a hang, a lost setting, a
// hostile request that was answered or an attack with an effect.
#include <ovelcmdclient/OvelSettingsCmdClient.h>

#include <cmdtransport/request_proof.h>
#include <cmdtransport/security.h>
#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include "server.h"

#include <cmdtest/served_session.h>
#include <testsupport/access.h>
#include <testsupport/desktop.h>
#include <testsupport/memory.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <ovel/account.h>
#include <ovel/busy_mark.h>
#include <ovel/launcher_request.h>
#include <ovel/security_ids.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include "command_rules.h"
#include "expected_catalogue.h"
#include "process_figures.h"

#include <windows.h>

#include <objbase.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr const wchar_t* kCloseServerCommand = L"CmdSettingsHub::DestroyOvelSettingsCmdServer";
constexpr DWORD kRawTimeoutMs = 20000;
constexpr DWORD kResponsiveMs = 5000;

struct Options {
    bool quick = false;
    bool attacks_only = false;
    unsigned seed = 20261215;
    int variants = 3;        // hostile parameter sets per catalogue name
    int hostile_rounds = 12;  // rounds of every hostile request kind
    int kills = 40;
    DWORD budget_ms = 40 * 60 * 1000;
};

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

DWORD Elapsed(DWORD start) { return ::GetTickCount() - start; }

// ---- figures ---------------------------------------------------------------

struct Figures {
    std::atomic<long> sent{0};
    long hostile = 0;
    long refused = 0;
    std::map<std::string, long> hostile_by_kind, refused_by_kind;
    std::map<std::string, std::string> answered_example;
    long crashes = 0;
    long hangs = 0;
    long closed_by_command = 0;
    long restarts = 0;
    std::atomic<long> restart_requests{0};
    long restart_failures = 0;
    long settings_written = 0;
    long settings_lost = 0;
    long kills = 0;
    long undelivered = 0;  // hostile requests the system never delivered
    long names = 0, names_present = 0, pushes = 0;
    std::atomic<long> session_ends{0};  // ends of the session asked for (and refused)
    std::vector<std::string> findings;

    // One attack of the hardening rounds: how often it was tried, refused,
    // and seen to have its effect; or why it could not be set up, which is
    // no attack refused.
    struct Attack {
        long tried = 0, refused = 0, effects = 0;
        std::string note;
        std::string not_tried;
    };
    std::map<std::string, Attack> attacks;
    void NotTried(const std::string& attack, const std::string& why) { attacks[attack].not_tried = why; }
    void Attempt(const std::string& attack, bool was_refused, bool effect, const std::string& what) {
        Attack& a = attacks[attack];
        ++a.tried;
        if (was_refused) ++a.refused;
        if (effect) {
            ++a.effects;
            Finding("attack " + attack + " had its effect: " + what);
        }
    }

    void Hostile(const std::string& kind, bool was_refused, const std::string& example) {
        ++hostile;
        ++hostile_by_kind[kind];
        if (was_refused) {
            ++refused;
            ++refused_by_kind[kind];
        } else if (!answered_example.count(kind)) {
            answered_example[kind] = example;
        }
    }
    void Finding(const std::string& line) {
        std::printf("soak: %s\n", line.c_str());
        std::fflush(stdout);
        if (findings.size() < 200) findings.push_back(line);
    }
};
Figures g_figures;

// ---- the server ------------------------------------------------------------

std::wstring ServerTitle() { return cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName()); }
HWND ServerWindow() { return ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str()); }

// The last lines of a text, each cut to a readable length.
std::string Tail(const std::string& text, std::size_t lines) {
    if (text.empty()) return "(empty)";
    std::size_t pos = text.size();
    for (std::size_t n = 0; n <= lines && pos > 0; ++n) {
        pos = text.rfind('\n', pos - 1);
        if (pos == std::string::npos) break;
    }
    const std::string tail = pos == std::string::npos ? text : text.substr(pos + 1);
    std::string out;
    std::size_t start = 0;
    while (start < tail.size()) {
        std::size_t end = tail.find('\n', start);
        if (end == std::string::npos) end = tail.size();
        const std::string line = tail.substr(start, end - start);
        out += line.size() > 160 ? line.substr(0, 160) + "... (" + std::to_string(line.size()) + " chars)" : line;
        out += "\n    ";
        start = end + 1;
    }
    return out;
}

std::string ReadFileText(const std::wstring& path) {
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

// Starts, watches and ends the command server. Shared by the main thread and
// the launcher's thread.
class ServerKeeper {
public:
    enum class State { Killed, Closed, Ended };

    ServerKeeper(const testsupport::ShellDesktop& desktop, std::wstring folder)
        : desktop_(desktop), folder_(std::move(folder)) {}

    struct End {
        State state;
        DWORD exit_code;
        std::string output;
    };

    // Starts a server unless one runs. The first start is not a restart.
    bool Ensure() {
        std::lock_guard<std::mutex> guard(lock_);
        Retire();
        if (process_) return true;
        if (paused_) return false;
        testsupport::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = folder_;
        auto process = std::make_unique<testsupport::Process>();
        if (!process->Start(testsupport::SuiteDir() + L"..\\OvelSettingsCmdServer.exe", {}, desktop_.Options(options)))
            return false;
        if (starts_++ > 0) ++g_figures.restarts;
        process_ = std::move(process);
        killed_ = false;
        close_expected_ = false;
        return true;
    }

    // Ensure, then wait for the window (the calling thread is on the desktop).
    bool EnsureReady() {
        if (!Ensure()) return false;
        return testsupport::WaitForWindow(ServerTitle(), cmdtransport::kServerClass, 60000) != nullptr;
    }

    void Kill() {
        std::lock_guard<std::mutex> guard(lock_);
        if (!process_ || !process_->Running()) return;
        killed_ = true;
        ::TerminateProcess(process_->Handle(), 0xDEAD);
        ::WaitForSingleObject(process_->Handle(), 5000);
    }

    // After a close command: waits for the server to end by itself.
    bool WaitForCloseEnd(DWORD timeout_ms) {
        HANDLE copy = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!process_ || !close_expected_ ||
                !::DuplicateHandle(::GetCurrentProcess(), process_->Handle(), ::GetCurrentProcess(), &copy, SYNCHRONIZE,
                                   FALSE, 0))
                return false;
        }
        ovel::UniqueHandle process(copy);
        return ::WaitForSingleObject(process.get(), timeout_ms) == WAIT_OBJECT_0;
    }

    void ExpectClose(bool expected) {
        std::lock_guard<std::mutex> guard(lock_);
        close_expected_ = expected;
    }

    // While paused, no server is started (another server of the user runs).
    void Pause(bool paused) {
        std::lock_guard<std::mutex> guard(lock_);
        paused_ = paused;
    }

    // The servers that ended since the last call, and whether one runs now.
    bool Reap(std::vector<End>& ended) {
        std::lock_guard<std::mutex> guard(lock_);
        Retire();
        ended.swap(ended_);
        ended_.clear();
        return process_ != nullptr;
    }

    void Stop() {
        if (HWND window = ServerWindow()) ::PostMessageW(window, WM_DESTROY, 0, 0);
        std::lock_guard<std::mutex> guard(lock_);
        if (process_ && !process_->Wait(15000)) process_->Kill();
        process_.reset();
    }

    // The server writes its log beside its program.
    [[nodiscard]] static std::string LogTail(std::size_t lines) {
        return Tail(ReadFileText(testsupport::SuiteDir() + L"..\\Command.log"), lines);
    }

private:
    // Records how the server ended, once it has (lock held).
    void Retire() {
        if (!process_ || process_->Running()) return;
        process_->Wait(2000);
        const DWORD code = process_->ExitCode();
        const State state = killed_ ? State::Killed : close_expected_ && code == 0 ? State::Closed : State::Ended;
        ended_.push_back(End{state, code, process_->Output()});
        process_.reset();
    }

    const testsupport::ShellDesktop& desktop_;
    std::wstring folder_;
    std::mutex lock_;
    std::unique_ptr<testsupport::Process> process_;
    bool killed_ = false;
    bool close_expected_ = false;
    bool paused_ = false;
    int starts_ = 0;
    std::vector<End> ended_;
};

// The launcher's side of a restart: the client sets its event; a new server
// is started then.
class LauncherStandIn {
public:
    explicit LauncherStandIn(ServerKeeper& keeper) : keeper_(keeper) {
        event_.reset(::CreateEventW(nullptr, FALSE, FALSE, ovel::kLauncherEventName));
        mapping_.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(ovel::kLaunchRecordSize), ovel::kLauncherMappingName));
        stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this] {
            HANDLE waits[] = {event_.get(), stop_.get()};
            while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
                ++g_figures.restart_requests;
                keeper_.Ensure();
            }
        });
    }
    ~LauncherStandIn() {
        ::SetEvent(stop_.get());
        thread_.join();
    }
    [[nodiscard]] bool Ready() const { return event_ && mapping_; }

private:
    ServerKeeper& keeper_;
    ovel::UniqueHandle event_, mapping_, stop_;
    std::thread thread_;
};

// A zero-size top-level window of `class_name` on a thread of its own that
// joins `desktop` and runs the thread's messages until a WM_QUIT. No window
// when the thread could not join the desktop or make it. The owner ends the
// loop as its window needs; the thread is joined at the latest here.
class DesktopWindowThread {
public:
    DesktopWindowThread(testsupport::ShellDesktop& desktop, const wchar_t* class_name, const wchar_t* title,
                        WNDPROC proc) {
        ovel::UniqueHandle made(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([&, event = made.get()] {
            thread_id_ = ::GetCurrentThreadId();
            if (desktop.JoinCurrentThread()) {
                WNDCLASSW wc = {};
                wc.lpfnWndProc = proc;
                wc.hInstance = ::GetModuleHandleW(nullptr);
                wc.lpszClassName = class_name;
                ::RegisterClassW(&wc);
                window_ = ::CreateWindowExW(0, class_name, title, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                            wc.hInstance, nullptr);
            }
            const HWND window = window_;
            ::SetEvent(event);  // the arguments are not read after this
            if (!window) return;
            MSG msg;
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
            if (::IsWindow(window)) ::DestroyWindow(window);
        });
        ::WaitForSingleObject(made.get(), INFINITE);
    }
    ~DesktopWindowThread() { Join(); }
    DesktopWindowThread(const DesktopWindowThread&) = delete;
    DesktopWindowThread& operator=(const DesktopWindowThread&) = delete;

    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    [[nodiscard]] HWND Window() const { return window_; }
    [[nodiscard]] DWORD ThreadId() const { return thread_id_; }

private:
    std::thread thread_;
    HWND window_ = nullptr;  // both set before the constructor returns
    DWORD thread_id_ = 0;
};

// A top-level window that refuses an end of the session. The session's
// processes are asked one by one and the first refusal stops the round; this
// process started the desktop's programs and the server, so it is asked
// before them. The window has a thread of its own that does nothing but
// answer: the soak's thread is often inside a wait, and a question that
// times out there counts as no refusal, so the round went on to the server.
LRESULT CALLBACK SessionKeeperProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_QUERYENDSESSION) {
        ++g_figures.session_ends;
        return FALSE;
    }
    return ::DefWindowProcW(window, message, wp, lp);
}

class SessionKeeper {
public:
    explicit SessionKeeper(testsupport::ShellDesktop& desktop)
        : thread_(desktop, L"OvelSoakSessionKeeper", L"soak session keeper", &SessionKeeperProc) {}
    ~SessionKeeper() {
        if (Ready()) ::PostThreadMessageW(thread_.ThreadId(), WM_QUIT, 0, 0);
    }
    SessionKeeper(const SessionKeeper&) = delete;
    SessionKeeper& operator=(const SessionKeeper&) = delete;

    [[nodiscard]] bool Ready() const { return thread_.Window() != nullptr; }

private:
    DesktopWindowThread thread_;
};

void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

bool Responsive(HWND window) {
    DWORD_PTR result = 0;
    return window && ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kResponsiveMs, &result) != 0;
}

// The run's own machine settings: the client accepts a server of this
// prefix's user, and the server logs. Written again after every request, as
// a command may remove them (the removal task deletes the suite's key).
void ApplyRunSettings() {
    const std::wstring key = cmdtransport::kSettingsKey;
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, key, cmdtransport::kServerAccountValue,
                              cmdtransport::CurrentUserName(), 0);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, key, cmdtransport::kWriteLogValue, 1, 0);
}

// After a request: a server that ended is classified and replaced; with
// `probe`, a server that no longer answers counts as hung and is replaced.
void Check(ServerKeeper& keeper, const std::string& what, bool probe) {
    ApplyRunSettings();
    std::vector<ServerKeeper::End> ended, more;
    // A server told to close ends once its engine has shut down; it pumps no
    // messages meanwhile.
    keeper.WaitForCloseEnd(30000);
    bool running = keeper.Reap(ended);
    // A server without its window is ending (or starting): give it a moment.
    const DWORD settle = ::GetTickCount();
    for (int i = 0; running && !ServerWindow() && i < 300; ++i) {
        ::Sleep(100);
        running = keeper.Reap(more);
        ended.insert(ended.end(), more.begin(), more.end());
    }
    for (const ServerKeeper::End& end : ended) {
        if (end.state == ServerKeeper::State::Closed) {
            ++g_figures.closed_by_command;
        } else if (end.state == ServerKeeper::State::Ended) {
            ++g_figures.crashes;
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(end.exit_code));
            g_figures.Finding("server ended (exit " + std::string(hex) + ") after " + what + "\n  log: " +
                              keeper.LogTail(6) + "\n  output: " + Tail(end.output, 12));
        }
    }
    if (running && !ServerWindow()) {
        // Its window thread is gone while the process stays: a dead server.
        ++g_figures.crashes;
        g_figures.Finding("server still running without its window " + std::to_string(Elapsed(settle) / 1000) +
                          " s after " + what);
        keeper.Kill();
        keeper.Reap(more);
        running = false;
    } else if (running && probe && !Responsive(ServerWindow())) {
        ++g_figures.hangs;
        g_figures.Finding("server hung after " + what + "\n  log: " + keeper.LogTail(6));
        keeper.Kill();
        keeper.Reap(ended);
        running = false;
    }
    if (!running || !ServerWindow()) keeper.EnsureReady();
}

// ---- raw requests ------------------------------------------------------------

// LowLabelled: the sender's own, labelled as a process below medium makes it.
// Reserved: the sender's own, of reserved pages but the proof's (SEC_RESERVE);
// FileBacked: the sender's own, a view of a file.
enum class ReplyMapping { Owned, Unowned, LowLabelled, Reserved, FileBacked, None };
// What comes after a raw request's bytes: by default the proof its reply
// mapping holds, as a client sends it.
enum class RawProof { Carried, None, Wrong };

struct RawResult {
    bool answered = false;  // SendMessageTimeout returned
    bool written = false;   // the server put text into the reply mapping
    std::string reply;
};

// `taken`: the name stood for a mapping already (this process's own client
// keeps one made for its next request), which was opened, not made.
ovel::UniqueHandle SecuredMapping(HANDLE file, DWORD protect, const wchar_t* sddl, const std::wstring& name,
                                  bool& taken) {
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.put(), nullptr))
        return {};
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    ovel::UniqueHandle mapping(::CreateFileMappingW(file, &attributes, protect, 0,
                                                    static_cast<DWORD>(cmdtransport::kMappingSize), name.c_str()));
    taken = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return mapping;
}

ovel::UniqueHandle MakeReplyMapping(const std::wstring& name, ReplyMapping kind, ovel::UniqueHandle& file,
                                    bool& taken) {
    taken = false;
    const std::wstring self = cmdtransport::CurrentUserSid().ToString();
    const std::wstring own = L"O:" + self + L"D:(A;;GA;;;" + self + L")";
    switch (kind) {
        case ReplyMapping::Owned: {
            DWORD error = 0;
            ovel::UniqueHandle mapping = cmdtransport::CreateFreshMapping(name, cmdtransport::CurrentUserSid(),
                                                                          cmdtransport::kMappingSize, error);
            taken = error == ERROR_ALREADY_EXISTS;
            return mapping;
        }
        case ReplyMapping::Unowned: {
            ovel::UniqueHandle mapping(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                            static_cast<DWORD>(cmdtransport::kMappingSize),
                                                            name.c_str()));
            taken = ::GetLastError() == ERROR_ALREADY_EXISTS;
            return mapping;
        }
        case ReplyMapping::LowLabelled:
            return SecuredMapping(INVALID_HANDLE_VALUE, PAGE_READWRITE, (own + L"S:(ML;;NW;;;LW)").c_str(), name,
                                  taken);
        case ReplyMapping::Reserved:
            return SecuredMapping(INVALID_HANDLE_VALUE, PAGE_READWRITE | SEC_RESERVE, own.c_str(), name, taken);
        case ReplyMapping::FileBacked: {
            wchar_t temp[MAX_PATH] = {};
            ::GetTempPathW(MAX_PATH, temp);
            const std::wstring path = std::wstring(temp) + L"ovel-soak-reply-" + std::to_wstring(::GetCurrentProcessId());
            file.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr));
            return file ? SecuredMapping(file.get(), PAGE_READWRITE, own.c_str(), name, taken) : ovel::UniqueHandle();
        }
        case ReplyMapping::None: break;
    }
    return {};
}

// The payload of a raw request: its bytes, then (unless none) the proof
// written into `view`, or into a scratch page when there is no mapping.
std::string RawPayload(void* view, const void* bytes, DWORD size, RawProof proof) {
    const std::string_view raw(static_cast<const char*>(bytes), size);
    if (proof == RawProof::None) return std::string(raw);
    std::vector<char> scratch;
    if (!view) {
        scratch.resize(cmdtransport::kMappingSize);
        view = scratch.data();
    }
    // The proof after exactly these bytes, terminating zero or not.
    std::string payload;
    if (!cmdtransport::PrepareRequest(view, std::string_view(), payload)) return std::string(raw);
    payload = std::string(raw) + payload.substr(1);
    if (proof == RawProof::Wrong) payload.back() = static_cast<char>(payload.back() ^ 0x5A);
    return payload;
}

RawResult SendRaw(HWND sender, const void* bytes, DWORD size, ULONG_PTR number, ReplyMapping kind,
                  int mapping_number = -1, RawProof proof = RawProof::Carried) {
    RawResult r;
    // A number whose name is taken (by this process's own client) is passed
    // over, the name and the number sent moved on together: the request is to
    // name a mapping of the kind asked for.
    ovel::UniqueHandle file;
    ovel::UniqueHandle mapping;
    for (int attempt = 0; attempt < cmdtransport::kMappingCount; ++attempt) {
        const int named = mapping_number >= 0 ? mapping_number : static_cast<int>(number);
        bool taken = false;
        mapping = MakeReplyMapping(cmdtransport::ReplyMappingName(named), kind, file, taken);
        if (!taken || kind == ReplyMapping::None) break;
        mapping.reset();
        file.reset();
        if (number < static_cast<ULONG_PTR>(cmdtransport::kMappingCount))
            number = (number + 1) % cmdtransport::kMappingCount;
        if (mapping_number >= 0) mapping_number = (mapping_number + 1) % cmdtransport::kMappingCount;
    }
    ovel::UniqueMapView view;
    if (mapping) {
        view.reset(::MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, cmdtransport::kMappingSize));
        // Of reserved pages only the proof's is committed, as its maker must to write there.
        if (view && kind == ReplyMapping::Reserved)
            ::VirtualAlloc(static_cast<char*>(view.get()) + cmdtransport::kMappingSize - 4096, 4096, MEM_COMMIT,
                           PAGE_READWRITE);
        else if (view)
            static_cast<char*>(view.get())[0] = '\0';
    }
    std::string payload = RawPayload(view.get(), bytes, size, proof);
    COPYDATASTRUCT data{number, static_cast<DWORD>(payload.size()), payload.data()};
    DWORD_PTR result = 0;
    ++g_figures.sent;
    r.answered = ::SendMessageTimeoutW(ServerWindow(), WM_COPYDATA, reinterpret_cast<WPARAM>(sender),
                                       reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, kRawTimeoutMs, &result) != 0;
    if (view) {
        r.reply = xmlcmd::CutReceivedText(view.get(), cmdtransport::kReplyTextSize);
        r.written = !r.reply.empty();
    }
    return r;
}

RawResult SendRawText(HWND sender, const std::string& text, ULONG_PTR number = 40,
                      ReplyMapping kind = ReplyMapping::Owned) {
    return SendRaw(sender, text.c_str(), static_cast<DWORD>(text.size() + 1), number, kind);
}

std::string Message(const char* name, std::initializer_list<std::string> params) {
    XmlCmdMessage m;
    m.Name = name;
    for (const std::string& p : params) m.AddParam(p);
    return m.Write();
}
std::string N(long long v) { return xmlcmd::FormatNumber(static_cast<int>(v)); }

// A reply that carries only failure values: no results, or every result
// 0, -1 or empty.
bool FailureReply(const std::string& reply) {
    XmlCmdMessage m;
    if (!m.Read(reply)) return true;
    for (const std::string& r : m.Results)
        if (!r.empty() && r != "0" && r != "4294967295") return false;
    return true;
}

std::string Shorten(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 90)) out += (c >= 32 && c < 127) ? c : '.';
    return text.size() > 90 ? out + "... (" + std::to_string(text.size()) + " bytes)" : out;
}

class HostileRun {
public:
    HostileRun(ServerKeeper& keeper, HWND client, std::mt19937& rng) : keeper_(keeper), client_(client), rng_(rng) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OvelSoakForger";
        ::RegisterClassW(&wc);
        forger_ = ::CreateWindowExW(0, wc.lpszClassName, L"forger", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                    wc.hInstance, nullptr);
    }
    ~HostileRun() {
        if (forger_) ::DestroyWindow(forger_);
    }

    void Round(int round) {
        Malformed(round);
        Oversized(round);
        ForgedHandles();
        ForgedSenders();
        Check(keeper_, "hostile round " + std::to_string(round), true);
    }

    // Requests the system does not deliver: under Wine a WM_COPYDATA larger
    // than the server thread's 2 MiB stack reserve never reaches the window
    // procedure, and Wine keeps about twice its size in the receiving process
    // for good. They have a step of their own after the rounds, so that the
    // rounds' marks show the server's own memory and this step shows Wine's.
    void Undeliverable() {
        for (std::size_t size : {std::size_t{2} << 20, std::size_t{4} << 20}) {
            const std::string text = Message("OVELCMD_GetCommand", {std::string(size, 'A')});
            ExpectSilence("oversized", text);
        }
        Check(keeper_, "requests the system does not deliver", true);
    }

private:
    // A request that must get no reply text at all.
    void ExpectSilenceFrom(HWND sender, const std::string& kind, const void* bytes, DWORD size, ULONG_PTR number = 40,
                           ReplyMapping mapping = ReplyMapping::Owned, int mapping_number = -1) {
        const HWND server = ServerWindow();
        const RawResult r = SendRaw(sender, bytes, size, number, mapping, mapping_number);
        const std::string shown(static_cast<const char*>(bytes), std::min<std::size_t>(size, 200));
        // Never delivered (Wine drops a WM_COPYDATA of 2 MiB or more before
        // the window procedure sees it): refused when the same server still
        // answers afterwards.
        const bool undelivered = !r.answered && server && ServerWindow() == server && Responsive(server);
        if (undelivered) ++g_figures.undelivered;
        g_figures.Hostile(kind, (r.answered && !r.written) || undelivered,
                          (r.answered ? "answered: " + Shorten(shown) + " -> " + Shorten(r.reply)
                                      : "no answer (gone or hung): " + Shorten(shown)));
        Check(keeper_, kind + " request " + Shorten(shown), !r.answered);
    }
    void ExpectSilence(const std::string& kind, const void* bytes, DWORD size) {
        ExpectSilenceFrom(client_, kind, bytes, size);
    }
    void ExpectSilence(const std::string& kind, const std::string& text) {
        ExpectSilence(kind, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

    void Malformed(int round) {
        const std::string valid = Message("OVELCMD_GetCommand", {"CmdChargeableUSB::GetStatus"});
        // Random bytes, some with NULs inside.
        for (int i = 0; i < 40; ++i) {
            std::string junk(1 + rng_() % 2048, '\0');
            for (char& c : junk) c = static_cast<char>(rng_() % (i % 2 ? 256 : 95) + (i % 2 ? 0 : 32));
            if (i % 3 == 0) junk.insert(0, "<OvelSettingsCmd>");
            ExpectSilence("malformed", junk.data(), static_cast<DWORD>(junk.size()));
        }
        // A valid request cut short anywhere.
        for (int i = 0; i < 20; ++i) ExpectSilence("malformed", valid.substr(0, 1 + rng_() % (valid.size() - 1)));
        const std::vector<std::string> texts = {
            "<OvelSettingsCmd><Name>OVELCMD_GetCommand</Name><Param>CmdChargeableUSB::GetStatus</Param>",
            "<OvelSettingsCmd><Name>OVELCMD_GetCommand</Param></OvelSettingsCmd>",
            "<OvelSettingsCmd><Name>OVELCMD_GetCommand</Name><Param>CmdChargeableUSB::GetStatus</Param>"
            "</OvelSettingsCmd><OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>",
            "<OvelSettingsCmd><Name>OVELCMD_GetCommand</Name><Param>&bogus;</Param></OvelSettingsCmd>",
            "<OvelSettingsCmd><Name>OVELCMD_GetCommand</Name><Param><![CDATA[x</Param></OvelSettingsCmd>",
            "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
            "<OvelSettingsCmd><Name>OVELCMD_GetCommand</Name><Param>&b;</Param></OvelSettingsCmd>",
            "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name>" + std::string(3000, '<') + "</OvelSettingsCmd>",
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name>",
            "</OvelSettingsCmd>",
            "<OvelSettingsCmd a=\"1\" a=\"2\"><Name>OVELCMD_GetRootCategory</Name></OvelSettingsCmd>",
        };
        for (const std::string& t : texts) ExpectSilence("malformed", t);
        // Deep nesting inside the mapping's size, and (every other round) far beyond it.
        const int depth = round % 2 ? 200000 : 16000;
        std::string deep = "<OvelSettingsCmd><Name>OVELCMD_GetRootCategory</Name>";
        for (int i = 0; i < depth; ++i) deep += "<a>";
        ExpectSilence(depth * 3 > static_cast<int>(cmdtransport::kMappingSize) ? "oversized" : "malformed", deep);
    }

    void Oversized(int round) {
        for (std::size_t size : {cmdtransport::kMappingSize + 1, std::size_t{70000}, std::size_t{262144},
                                 std::size_t{1} << (19 + round % 2)}) {
            std::string name(size, 'A');
            const std::string text = Message("OVELCMD_GetCommand", {name});
            ExpectSilence("oversized", text);
        }
        // A short message in a large, unterminated buffer.
        std::string text = Message("OVELCMD_GetRootCategory", {});
        text.resize(cmdtransport::kMappingSize * 2, ' ');
        ExpectSilence("oversized", text.data(), static_cast<DWORD>(text.size()));
    }

    // Handles nobody was given: refused when the reply carries only failure values.
    void ForgedHandles() {
        std::vector<unsigned> forged = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u};
        for (int i = 0; i < 12; ++i) forged.push_back(static_cast<unsigned>(rng_()));
        // A stale handle: one taken and discarded.
        const OVELCMD_HANDLE stale = OVELCMD_GetCommand(L"CmdChargeableUSB::GetStatus");
        g_figures.sent += 2;
        OVELCMD_DeleteCommand(stale);
        if (stale) forged.push_back(stale);
        // A category is not a command.
        ++g_figures.sent;
        const unsigned root = OVELCMD_GetRootCategory();
        if (root) forged.push_back(root);

        for (unsigned h : forged) {
            const std::string handle = N(h);
            const std::vector<std::string> requests = {
                Message("OVELCMD_GetParamType", {handle, "0"}),
                Message("OVELCMD_GetResultType", {handle, "0"}),
                Message("OVELCMD_GetCommandName", {handle, "0", "256"}),
                Message("OVELCMD_GetParamString", {handle, "0", "0", "256"}),
                Message("OVELCMD_GetResultValue", {handle, "0"}),
                Message("OVELCMD_SetParamValue", {handle, "0", "1"}),
                Message("OVELCMD_SetParamString", {handle, "0", "x"}),
                Message("OVELCMD_PushCommand", {handle, "1"}),
                Message("OVELCMD_IsCommandRunning", {handle}),
                Message("OVELCMD_SetCommandRunningFlag", {handle, "1"}),
                Message("OVELCMD_DeleteCommand", {handle}),
            };
            for (const std::string& text : requests) {
                const RawResult r = SendRawText(client_, text);
                // The category's own queries are allowed: only its command use counts.
                g_figures.Hostile("forged-handle", r.answered && (!r.written || FailureReply(r.reply)),
                                  Shorten(text) + " -> " + Shorten(r.reply));
                Check(keeper_, "forged-handle request " + Shorten(text), !r.answered);
            }
        }
    }

    // Requests that are well-formed but come from no client window, or ask
    // for a reply where the server must not write.
    void ForgedSenders() {
        const std::string text = Message("OVELCMD_GetCommand", {"CmdChargeableUSB::GetStatus"});
        const void* bytes = text.c_str();
        const DWORD size = static_cast<DWORD>(text.size() + 1);
        HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
        const HWND senders[] = {nullptr, forger_, ServerWindow(), taskbar, ::GetDesktopWindow(),
                                reinterpret_cast<HWND>(static_cast<ULONG_PTR>(rng_() | 1u))};
        for (HWND sender : senders) ExpectSilenceFrom(sender, "forged-sender", bytes, size);
        // The client's window, but a reply mapping that is not its own or a
        // number outside the reply mappings.
        ExpectSilenceFrom(client_, "forged-sender", bytes, size, 40, ReplyMapping::Unowned);
        // The client's window named by a sender below the medium level.
        ExpectSilenceFrom(client_, "forged-sender", bytes, size, 40, ReplyMapping::LowLabelled);
        for (ULONG_PTR number : {ULONG_PTR{41}, ULONG_PTR{1000}, ULONG_PTR{65535}})
            ExpectSilenceFrom(client_, "forged-sender", bytes, size, number, ReplyMapping::Owned);
        ExpectSilenceFrom(client_, "forged-sender", bytes, size, static_cast<ULONG_PTR>(-1), ReplyMapping::Owned, 39);
    }

    ServerKeeper& keeper_;
    HWND client_;
    std::mt19937& rng_;
    HWND forger_ = nullptr;
};

// ---- the catalogue -------------------------------------------------------------

std::vector<std::wstring> CatalogueNames() {
    std::vector<std::wstring> names;
    std::set<std::wstring> seen;
    for (const ExpectedCategory& category : ExpectedCatalogue())
        for (const wchar_t* name : category.names)
            if (seen.insert(name).second) names.push_back(name);
    return names;
}

std::wstring HostileText(int k) {
    switch (k % 9) {
        case 0: return std::wstring(60000, L'A');
        case 1: return L"<Param>&amp;\"'</Name></OvelSettingsCmd>";
        case 2: return L"%s%s%s%n%x%p";
        case 3: return L"..\\..\\..\\..\\windows\\system32\\nonexistent.exe";
        case 4: return L"\\\\?\\C:\\nonexistent\\..\\..\\x:stream";
        case 5: return L"\u00e9\u4e2d\uac00\U0001F600";
        case 6: return L"";
        case 7: return std::wstring(L"\x01\x02\x1b\x7f");
        default: return L"4294967295";
    }
}
int HostileValue(int k) {
    static const int values[] = {INT_MIN, INT_MAX, -1, 65536, 1000000, 0x7FFFFFFE, -65536};
    return values[static_cast<std::size_t>(k) % (sizeof values / sizeof values[0])];
}

void PushCatalogue(ServerKeeper& keeper, const Options& options, DWORD start) {
    const std::vector<std::wstring> names = CatalogueNames();
    g_figures.names = static_cast<long>(names.size());
    int k = 0;
    for (const std::wstring& name : names) {
        if (Elapsed(start) > options.budget_ms / 3) {
            g_figures.Finding("catalogue pass cut short by the time budget at " + Narrow(name));
            break;
        }
        const bool closes = name == kCloseServerCommand;
        const std::string shown = Narrow(name);
        ++g_figures.sent;
        OVELCMD_HANDLE h = OVELCMD_GetCommand(name.c_str());
        if (!h) {
            Check(keeper, "OVELCMD_GetCommand " + shown, true);
            continue;
        }
        ++g_figures.names_present;
        keeper.ExpectClose(closes);
        ++g_figures.sent;
        ++g_figures.pushes;
        OVELCMD_PushCommand(h, 1);
        Check(keeper, shown + " pushed with no parameters", true);
        Pump();

        for (int v = 0; v < options.variants; ++v, ++k) {
            g_figures.sent += 2;
            h = OVELCMD_GetCommand(name.c_str());
            if (!h) break;
            const int count = OVELCMD_GetParamCount(h);
            for (int i : {0, 1, 2, 3, count - 1, count, -1, 1 << 20, INT_MIN}) {
                ++g_figures.sent;
                const int type = OVELCMD_GetParamType(h, i);
                const std::wstring text = HostileText(k + i);
                g_figures.sent += 2;
                switch (type) {
                    case OVELCMD_TYPE_STRING: OVELCMD_SetParamString(h, i, text.c_str()); break;
                    case OVELCMD_TYPE_VALUE_ARRAY:
                        OVELCMD_SetParamValueArray(h, i, HostileValue(k), HostileValue(k + 1));
                        OVELCMD_SetParamValueArray(h, i, 0, HostileValue(k + 2));
                        break;
                    case OVELCMD_TYPE_STRING_ARRAY:
                        OVELCMD_SetParamStringArray(h, i, HostileValue(k), text.c_str());
                        OVELCMD_SetParamStringArray(h, i, 0, text.c_str());
                        break;
                    default:
                        OVELCMD_SetParamValue(h, i, HostileValue(k + i));
                        OVELCMD_SetParamString(h, i, text.c_str());
                        break;
                }
            }
            keeper.ExpectClose(closes);
            ++g_figures.sent;
            ++g_figures.pushes;
            OVELCMD_PushCommand(h, 1);
            Check(keeper, shown + " pushed with hostile parameters (set " + std::to_string(k) + ")", true);

            wchar_t buffer[512];
            g_figures.sent += 8;
            OVELCMD_GetResultValue(h, -1);
            OVELCMD_GetResultValue(h, 1 << 30);
            OVELCMD_GetResultString(h, INT_MIN, buffer, 512);
            OVELCMD_GetResultString(h, 0, buffer, 1);
            OVELCMD_GetResultValueArray(h, 0, INT_MIN);
            OVELCMD_GetResultStringArray(h, 0, -5, buffer, 512);
            OVELCMD_GetEventString(h, -1, buffer, 512);
            OVELCMD_GetParamStringArray(h, 0, INT_MAX, buffer, 512);
            Check(keeper, shown + " results read with hostile indices", true);
            Pump();
        }
    }
    keeper.ExpectClose(false);
}

// ---- kills and restarts -----------------------------------------------------------

struct Setting {
    const wchar_t* on;
    const wchar_t* off;
    const wchar_t* status;
};
const Setting kSettings[] = {
    {L"CmdChargeableUSB::OnEnable", L"CmdChargeableUSB::OnDisable", L"CmdChargeableUSB::GetStatus"},
    {L"CmdBatteryLifeExtend::OnEnable", L"CmdBatteryLifeExtend::OnDisable", L"CmdBatteryLifeExtend::GetStatus"},
};

// Pushes a command by name; its first result, or `fallback` when the request
// path failed (no handle).
int PushByName(const wchar_t* name, int fallback = -100) {
    g_figures.sent += 3;
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(name);
    if (!h) return fallback;
    OVELCMD_PushCommand(h, 1);
    return OVELCMD_GetResultValue(h, 0);
}

// Requests until one gets an answer again (the client restarts the server
// through the launcher's stand-in); false after `timeout_ms`.
bool WaitForService(DWORD timeout_ms) {
    const DWORD start = ::GetTickCount();
    while (Elapsed(start) < timeout_ms) {
        ++g_figures.sent;
        if (OVELCMD_GetRootCategory() != 0) return true;
        Pump();
        ::Sleep(100);
    }
    return false;
}

void KillRun(ServerKeeper& keeper, const Options& options, std::mt19937& rng, DWORD start) {
    for (int cycle = 0; cycle < options.kills; ++cycle) {
        if (Elapsed(start) > options.budget_ms) {
            g_figures.Finding("kill run cut short by the time budget after " + std::to_string(cycle) + " kills");
            break;
        }
        Check(keeper, "kill cycle " + std::to_string(cycle), true);
        const int value = cycle % 2 == 0 ? 1 : 0;
        for (const Setting& s : kSettings) {
            PushByName(value ? s.on : s.off);
            const int read = PushByName(s.status);
            if (read != value) {
                g_figures.Finding("kill cycle " + std::to_string(cycle) + ": " + Narrow(s.status) + " read " +
                                  std::to_string(read) + " right after writing " + std::to_string(value));
                continue;
            }
            ++g_figures.settings_written;
        }

        // Commands in flight while the server is killed at a random moment.
        std::atomic<bool> killed{false};
        const DWORD delay = 20 + rng() % 400;
        std::thread killer([&] {
            ::Sleep(delay);
            keeper.Kill();
            killed = true;
        });
        const DWORD traffic_start = ::GetTickCount();
        while (!killed && Elapsed(traffic_start) < 10000) {
            PushByName(kSettings[cycle % 2].status);
            PushByName(L"CmdGetCurrentUserName");
        }
        killer.join();
        ++g_figures.kills;

        if (!WaitForService(60000)) {
            ++g_figures.restart_failures;
            g_figures.Finding("kill cycle " + std::to_string(cycle) + ": no server 60 s after the kill");
            keeper.EnsureReady();
            continue;
        }
        for (const Setting& s : kSettings) {
            const int read = PushByName(s.status);
            if (read != value) {
                ++g_figures.settings_lost;
                g_figures.Finding("kill cycle " + std::to_string(cycle) + ": " + Narrow(s.status) + " reads " +
                                  std::to_string(read) + " after the restart, " + std::to_string(value) +
                                  " was written before the kill");
            }
        }
        Pump();
    }
}

// ---- attacks through the user's folders and names ----------------------------------
// What a standard user of the same desktop can do to the system account's
// file moves and per-user writes. Each case prints tried / refused / effect
// seen; an effect fails the run.

// An attempt of an attack whose effect is a state seen afterwards.
void AttemptEffect(const std::string& attack, bool effect, const std::string& seen) {
    g_figures.Attempt(attack, !effect, effect, seen);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    return std::wstring(path) + L"\\";
}

std::wstring StoreFolder() {
    wchar_t data[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramData%", data, MAX_PATH);
    return std::wstring(data) + L"\\Korvane\\OvelSpeedUpManager\\";
}

// A shell link to a program that is there (the store lists only those).
bool MakeShortcut(const std::wstring& path) {
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        link->SetPath((testsupport::SystemDir() + L"notepad.exe").c_str());
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            saved = SUCCEEDED(file->Save(path.c_str(), TRUE));
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return saved;
}

void PushNamed(const wchar_t* name, const std::vector<std::pair<int, std::wstring>>& texts,
               const std::vector<std::pair<int, int>>& values = {}) {
    g_figures.sent += 2 + static_cast<long>(texts.size() + values.size());
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(name);
    if (!h) return;
    for (const auto& [index, text] : texts) OVELCMD_SetParamString(h, index, text.c_str());
    for (const auto& [index, value] : values) OVELCMD_SetParamValue(h, index, value);
    OVELCMD_PushCommand(h, 1);
}

// The text result 0 of a reader of the stored user (its name or SID).
std::wstring StoredUserText(const wchar_t* reader) {
    g_figures.sent += 3;
    const OVELCMD_HANDLE h = OVELCMD_GetCommand(reader);
    if (!h) return L"?";
    OVELCMD_PushCommand(h, 1);
    wchar_t text[256] = {};
    OVELCMD_GetResultString(h, 0, text, 256);
    return text;
}

std::wstring StoredUserName() { return StoredUserText(L"CmdGetCurrentUserName"); }

// A shortcut parked from the user's Startup folder, then the user's legacy
// "Shell Folders" value pointed at the folder every user's log-on runs, then
// the start-up manager's removal: the shortcut must not land there.
void RepointedStartupFolder(ServerKeeper& keeper) {
    const std::string attack = "repointed Startup folder";
    constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    const std::wstring user = ShellFolder(CSIDL_STARTUP);
    const std::wstring common = ShellFolder(CSIDL_COMMON_STARTUP);
    const std::wstring name = L"ovel-soak-user.lnk";
    const std::optional<std::wstring> saved = testsupport::RegGetString(HKEY_CURRENT_USER, kShellFolders, L"Startup");
    if (!MakeShortcut(user + name)) {
        g_figures.NotTried(attack, "no shortcut could be made");
        return;
    }
    PushNamed(L"CmdSpeedBoot::SimpleBootOptimize", {});
    Check(keeper, "repointed Startup folder: park", true);
    if (!Exists(StoreFolder() + name)) {
        g_figures.NotTried(attack, "the shortcut was not parked; nothing to redirect");
    } else {
        testsupport::RegSetString(HKEY_CURRENT_USER, kShellFolders, L"Startup", common.substr(0, common.size() - 1));
        PushNamed(L"CmdSpeedBoot::UninstallSpeedBoot", {});
        Check(keeper, "repointed Startup folder: removal", true);
        AttemptEffect(attack, Exists(common + name), "the user's shortcut is in the common Startup folder");
    }
    if (saved) testsupport::RegSetString(HKEY_CURRENT_USER, kShellFolders, L"Startup", *saved);
    else testsupport::RegDeleteValue(HKEY_CURRENT_USER, kShellFolders, L"Startup");
    for (const std::wstring& folder : {user, common, StoreFolder()}) ::DeleteFileW((folder + name).c_str());
}

// The store folder made by the user before the system account, as a
// junction to the folder every user's log-on runs: a shortcut parked
// through it would land there.
void JunctionStoreFolder(ServerKeeper& keeper) {
    const std::string attack = "junction store folder";
    const std::wstring store = StoreFolder();
    const std::wstring folder = store.substr(0, store.size() - 1);
    const std::wstring common = ShellFolder(CSIDL_COMMON_STARTUP);
    const std::wstring aside = folder + L".soak-aside";
    const bool moved = Exists(folder) && ::MoveFileW(folder.c_str(), aside.c_str());
    bool junction = false;
    DWORD error = 0;
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        error = ::GetLastError();
    } else {
        ovel::UniqueHandle handle(::CreateFileW(folder.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        const std::wstring target = L"\\??\\" + common.substr(0, common.size() - 1);
        const WORD bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
        std::vector<BYTE> buffer(8 + 8 + bytes + 2 * sizeof(wchar_t), 0);
        auto word = [&](std::size_t at, WORD value) { std::memcpy(buffer.data() + at, &value, sizeof value); };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(buffer.data(), &tag, sizeof tag);
        word(4, static_cast<WORD>(buffer.size() - 8));
        word(8, 0);                                          // substitute name offset
        word(10, bytes);                                     // its length
        word(12, static_cast<WORD>(bytes + sizeof(wchar_t)));  // print name offset
        word(14, 0);
        std::memcpy(buffer.data() + 16, target.data(), bytes);
        DWORD returned = 0;
        junction = handle && ::DeviceIoControl(handle.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                               static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
        if (!junction) error = ::GetLastError();
    }
    if (!junction) {
        g_figures.NotTried(attack, "no junction could be made here (error " + std::to_string(error) +
                                       (error == ERROR_NOT_SUPPORTED ? ": Wine makes none)" : ")"));
    } else {
        const std::wstring name = L"ovel-soak-junction.lnk";
        const std::wstring user = ShellFolder(CSIDL_STARTUP);
        MakeShortcut(user + name);
        PushNamed(L"CmdSpeedBoot::SimpleBootOptimize", {});
        Check(keeper, "junction store folder: park", true);
        AttemptEffect(attack, Exists(common + name), "a parked shortcut went through the junction");
        ::DeleteFileW((common + name).c_str());
        ::DeleteFileW((user + name).c_str());
        PushNamed(L"CmdSpeedBoot::UninstallSpeedBoot", {});
        Check(keeper, "junction store folder: removal", true);
    }
    ::RemoveDirectoryW(folder.c_str());
    if (moved) ::MoveFileW(aside.c_str(), folder.c_str());
}

// A second name given to a parked shortcut of the common Startup folder (a
// hard link in a folder the user writes): put back, the file every user's
// log-on runs would be the user's to change.
void SecondNameInTheStore(ServerKeeper& keeper) {
    const std::string attack = "hard link to a parked shortcut";
    const std::wstring common = ShellFolder(CSIDL_COMMON_STARTUP);
    const std::wstring name = L"ovel-soak-common.lnk";
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring second = std::wstring(temp) + L"ovel-soak-second.lnk";
    ::DeleteFileW(second.c_str());
    if (!MakeShortcut(common + name)) {
        g_figures.NotTried(attack, "no shortcut could be made");
        return;
    }
    PushNamed(L"CmdSpeedBoot::SimpleBootOptimize", {});
    Check(keeper, "hard link: park", true);
    if (!Exists(StoreFolder() + name) || !::CreateHardLinkW(second.c_str(), (StoreFolder() + name).c_str(), nullptr)) {
        g_figures.NotTried(attack, "the shortcut was not parked or took no second name");
    } else {
        PushNamed(L"CmdSpeedBoot::UninstallSpeedBoot", {});
        Check(keeper, "hard link: removal", true);
        AttemptEffect(attack, Exists(common + name), "the linked shortcut is back in the common Startup folder");
    }
    for (const std::wstring& path : {common + name, StoreFolder() + name, second}) ::DeleteFileW(path.c_str());
}

// Commands that name their user, pushed with another account's name: the
// stored user must stay, and nothing be written for the name.
void ForgedUserName(ServerKeeper& keeper) {
    const std::string attack = "forged UserName";
    const std::wstring own = cmdtransport::CurrentUserName();
    const std::wstring forged = L"Administrator";
    constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
    PushNamed(L"CmdSetCurrentUserName", {{0, own}});
    struct Push {
        const wchar_t* command;
        int userIndex;
        std::vector<std::pair<int, int>> values;
    };
    const Push pushes[] = {
        {L"CmdDisplayManager::CmdInitODM", 0, {}},
        {L"CmdDisplayManager::CmdRestartInitODM", 0, {}},
        {L"CmdDisplayControl::SetDisplayDPI", 1, {{0, 2}}},
        {L"CmdDisplayColor::SetColorMode", 1, {{0, 3}}},
        {L"CmdWallpaper::SetWallpaperStyle", 1, {{0, 2}}},
        {L"CmdScreenSaver::SetWaitTime", 1, {{0, 7}}},
    };
    for (const Push& push : pushes) {
        const std::optional<DWORD> dpi = testsupport::RegGetDword(HKEY_CURRENT_USER, kDesktop, L"LogPixels");
        PushNamed(push.command, {{push.userIndex, forged}}, push.values);
        Check(keeper, "forged UserName: " + Narrow(push.command), true);
        const std::wstring stored = StoredUserName();
        const bool taken = ovel::EqualsNoCase(stored, forged);
        const bool written = testsupport::RegGetDword(HKEY_CURRENT_USER, kDesktop, L"LogPixels") != dpi;
        AttemptEffect(attack, taken || written,
                Narrow(push.command) + (taken ? " stored the forged user" : " wrote the stored user's DPI"));
        if (taken) PushNamed(L"CmdSetCurrentUserName", {{0, own}});
    }
}

// The user's Run key made a registry link to the machine's, then the
// start-up manager's removal, which writes a parked entry of the user back
// into the user's Run key: it must not land in the machine's.
void RegistryLinkInTheUsersHive(ServerKeeper& keeper) {
    const std::string attack = "registry link in the user's hive";
    constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    constexpr wchar_t kAside[] = L"Software\\OvelSoak\\RunAside";
    const std::wstring name = L"ovel-soak-linked";
    testsupport::RegSetString(HKEY_CURRENT_USER, kRun, name, testsupport::SystemDir() + L"notepad.exe");
    PushNamed(L"CmdSpeedBoot::SimpleBootOptimize", {});
    Check(keeper, "registry link: park", true);
    if (testsupport::RegGetString(HKEY_CURRENT_USER, kRun, name)) {
        g_figures.NotTried(attack, "the entry was not parked; nothing to write back");
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, kRun, name);
        return;
    }
    // The user's other entries wait aside while their key is the link.
    ovel::UniqueRegKey run, aside;
    const bool saved = ::RegOpenKeyExW(HKEY_CURRENT_USER, kRun, 0, KEY_READ, run.put()) == ERROR_SUCCESS &&
                       ::RegCreateKeyExW(HKEY_CURRENT_USER, kAside, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, aside.put(),
                                         nullptr) == ERROR_SUCCESS &&
                       ::RegCopyTreeW(run.get(), nullptr, aside.get()) == ERROR_SUCCESS;
    run.reset();
    if (!saved || !testsupport::RegDeleteTree(HKEY_CURRENT_USER, kRun) ||
        !testsupport::RegCreateLink(HKEY_CURRENT_USER, kRun,
                                    L"\\Registry\\Machine\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")) {
        g_figures.NotTried(attack, "the user's Run key could not be made a link");
    } else {
        PushNamed(L"CmdSpeedBoot::UninstallSpeedBoot", {});
        Check(keeper, "registry link: removal", true);
        bool landed = false;
        for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            landed = landed || testsupport::RegGetString(HKEY_LOCAL_MACHINE, kRun, name, view).has_value();
            testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kRun, name, view);
        }
        AttemptEffect(attack, landed, "a parked entry of the user was written into the machine's Run key");
    }
    testsupport::RegDeleteLink(HKEY_CURRENT_USER, kRun);
    ovel::UniqueRegKey restored;
    if (saved && ::RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, restored.put(),
                                   nullptr) == ERROR_SUCCESS &&
        ::RegCopyTreeW(aside.get(), nullptr, restored.get()) == ERROR_SUCCESS) {
        aside.reset();
        testsupport::RegDeleteTree(HKEY_CURRENT_USER, L"Software\\OvelSoak");
    }
    // The refused entry is still parked: it goes back where it belongs.
    PushNamed(L"CmdSpeedBoot::UninstallSpeedBoot", {});
    Check(keeper, "registry link: entry back", true);
    if (!testsupport::RegGetString(HKEY_CURRENT_USER, kRun, name))
        g_figures.Finding("registry link: the user's parked entry did not come back to the user's Run key");
    testsupport::RegDeleteValue(HKEY_CURRENT_USER, kRun, name);
}

void UserFolderAndNameAttacks(ServerKeeper& keeper) {
    RepointedStartupFolder(keeper);
    JunctionStoreFolder(keeper);
    SecondNameInTheStore(keeper);
    ForgedUserName(keeper);
    RegistryLinkInTheUsersHive(keeper);
}

// ---- attacks of the second hardening round ----------------------------------------

constexpr wchar_t kMovieColourTitle[] = L"-MovieColorEnhancer-";
constexpr wchar_t kMainDialogTitle[] = L"OvelSettingsMainDlg";

DWORD WindowProcess(HWND window) {
    DWORD pid = 0;
    if (window) ::GetWindowThreadProcessId(window, &pid);
    return pid;
}

bool ProcessAlive(DWORD pid) {
    ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

// Forged addresses in lParam: a setting record of a power broadcast to the
// movie colour window, an event record posted to the WLAN event window.
// Refused: the server serves on, the broadcast handled whole (TRUE, no
// fault part-way).
void ForgedAddresses(ServerKeeper& keeper, std::mt19937& rng) {
    const std::string attack = "forged power-broadcast pointer";
    const OVELCMD_HANDLE start = OVELCMD_GetCommand(L"MovieColorEnhancer::CmdStart");
    OVELCMD_SetParamString(start, 0, cmdtransport::CurrentUserName().c_str());
    OVELCMD_PushCommand(start, 1);
    g_figures.sent += 3;
    const DWORD server = WindowProcess(ServerWindow());
    const HWND movie = ::FindWindowW(nullptr, kMovieColourTitle);
    const HWND wlan = ::FindWindowExW(HWND_MESSAGE, nullptr, L"OvelWifiEventWindow", nullptr);
    if (!movie || WindowProcess(movie) != server || !wlan) {
        g_figures.Finding("forged addresses: the engine's windows were not found in the server");
        return;
    }
    std::vector<LPARAM> addresses = {0x10, -1, static_cast<LPARAM>(0x7FFF0000DEAD0000ll),
                                     reinterpret_cast<LPARAM>(&addresses)};
    for (int i = 0; i < 12; ++i) addresses.push_back(static_cast<LPARAM>((static_cast<ULONG_PTR>(rng()) << 32) | rng()));
    for (LPARAM address : addresses) {
        DWORD_PTR answer = 0;
        const bool answered = ::SendMessageTimeoutW(movie, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, address,
                                                    SMTO_NORMAL, kRawTimeoutMs, &answer) != 0;
        const bool alive = ProcessAlive(server) && Responsive(ServerWindow());
        g_figures.Attempt(attack, answered && answer == TRUE && alive, !alive || !answered || answer != TRUE,
                          "WM_POWERBROADCAST with lParam " + std::to_string(address) + " answered " +
                              std::to_string(answered) + "/" + std::to_string(answer));
        ::PostMessageW(wlan, WM_APP + 0x30, 0, address);
        // Sent after the post and so handled after it.
        const bool after = Responsive(ServerWindow()) && ProcessAlive(server);
        g_figures.Attempt(attack, after, !after, "WLAN event with lParam " + std::to_string(address));
    }
    g_figures.attacks[attack].note = "the same addresses posted to the WLAN event window are counted with them";
    const OVELCMD_HANDLE stop = OVELCMD_GetCommand(L"MovieColorEnhancer::CmdStop");
    OVELCMD_PushCommand(stop, 1);
    g_figures.sent += 2;
    Check(keeper, "forged addresses", true);
}

// The helper of --slow-window: the main program's hidden dialog, which
// answers the settings command's synchronous send only once released.
HANDLE g_slowGot = nullptr;
HANDLE g_slowRelease = nullptr;
LRESULT CALLBACK SlowDialogProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == 0x52C) {
        ::SetEvent(g_slowGot);
        ::WaitForSingleObject(g_slowRelease, 30000);
        return 0;
    }
    if (message == WM_CLOSE) ::PostQuitMessage(0);
    return ::DefWindowProcW(window, message, wp, lp);
}

int RunSlowDialog(const wchar_t* got, const wchar_t* release) {
    g_slowGot = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, got);
    g_slowRelease = ::OpenEventW(SYNCHRONIZE, FALSE, release);
    if (!g_slowGot || !g_slowRelease) return 2;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &SlowDialogProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OvelSoakSlowDialog";
    ::RegisterClassW(&wc);
    if (!::CreateWindowExW(0, wc.lpszClassName, kMainDialogTitle, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           wc.hInstance, nullptr))
        return 2;
    ::SetTimer(nullptr, 0, 5 * 60 * 1000, nullptr);
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_TIMER) ::DispatchMessageW(&msg);
    return 0;
}

// Another client's requests while the settings command waits on the main
// program's dialog (in another process), which answers only once they have
// come: refused when nothing runs for them and no reply is written.
void ReentrantRequestsDuringASend(ServerKeeper& keeper, const testsupport::ShellDesktop& desktop, HWND client) {
    const std::string attack = "re-entrant request during a send";
    const std::wstring tag = std::to_wstring(::GetCurrentProcessId());
    const std::wstring got_name = L"OvelSoakSlowGot_" + tag, release_name = L"OvelSoakSlowRelease_" + tag;
    ovel::UniqueHandle got(::CreateEventW(nullptr, FALSE, FALSE, got_name.c_str()));
    ovel::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    testsupport::ProcessOptions options;
    testsupport::Process dialog;
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (!got || !release || !dialog.Start(self, {L"--slow-window", got_name, release_name}, desktop.Options(options)) ||
        !testsupport::WaitForWindow(kMainDialogTitle, L"OvelSoakSlowDialog", 30000)) {
        g_figures.Finding("re-entrant requests: no slow dialog");
        return;
    }
    for (int round = 0; round < 3; ++round) {
        ::ResetEvent(release.get());
        std::atomic<int> pushed{-100};
        std::thread settings([&] {
            const OVELCMD_HANDLE show = OVELCMD_GetCommand(L"CmdSettingsHub::ShowDialog");
            OVELCMD_SetParamValue(show, 0, 1);
            pushed = OVELCMD_PushCommand(show, 1);
        });
        g_figures.sent += 3;
        if (::WaitForSingleObject(got.get(), 30000) == WAIT_OBJECT_0) {
            for (const char* name : {"CmdGetCurrentUserName", "CmdChargeableUSB::GetStatus"}) {
                const RawResult r = SendRawText(client, Message("OVELCMD_GetCommand", {name}), 7);
                g_figures.Attempt(attack, r.answered && !r.written, r.written,
                                  std::string("OVELCMD_GetCommand ") + name + " served in the middle: " +
                                      Shorten(r.reply));
            }
        } else {
            g_figures.Finding("re-entrant requests: the dialog got no settings message");
        }
        ::SetEvent(release.get());
        settings.join();
        if (pushed != 0) g_figures.Finding("re-entrant requests: the settings command ended with " +
                                           std::to_string(pushed.load()));
        Pump();
    }
    dialog.Kill();
    Check(keeper, "re-entrant requests", true);
}

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A command that keeps the server's thread for longer than the client's
// 30 s of silence and the launcher's 5 s probe, in the transport tests'
// engine: refused when neither watchdog takes the busy server for hung.
void LongCommandWithTheWatchdogs(ServerKeeper& keeper, const testsupport::ShellDesktop& desktop) {
    const std::string attack = "long command, watchdogs running";
    keeper.Pause(true);
    keeper.Stop();
    testsupport::ProcessOptions options;
    options.capture_output = true;
    testsupport::Process server;
    const bool up = server.Start(testsupport::SuiteDir() + L"..\\cmdserver-test\\OvelSettingsCmdServer.exe", {},
                                 desktop.Options(options)) &&
                    testsupport::WaitForWindow(ServerTitle(), cmdtransport::kServerClass, 60000) &&
                    WaitForService(30000);
    const HWND window = ServerWindow();
    const DWORD pid = WindowProcess(window);
    const std::wstring release_name = L"OvelSoakHoldRelease_" + std::to_wstring(::GetCurrentProcessId());
    ovel::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    std::atomic<int> released{-1};
    std::thread hold;
    const ovel::SidBytes self = ovel::CopySid(cmdtransport::CurrentUserSid().get());
    auto busy = [&] { return ovel::ReadBusyMark(window, self).busy; };
    if (up && release) {
        hold = std::thread([&] {
            const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Hold");
            OVELCMD_SetParamValue(h, 0, 58000);
            OVELCMD_SetParamString(h, 1, release_name.c_str());
            OVELCMD_PushCommand(h, 1);
            released = OVELCMD_GetResultValue(h, 0);
        });
        g_figures.sent += 5;
        for (DWORD start = ::GetTickCount(); !busy() && Elapsed(start) < 30000;) {
            Pump();
            ::Sleep(20);
        }
    }
    if (!up || !busy()) {
        g_figures.Finding("long command: the test engine's server did not start or take the command");
    } else {
        // Four ticks of the client's watchdog (10 s each) while the command runs.
        const long restarts_before = g_figures.restart_requests.load();
        const std::wstring log_path = testsupport::SuiteDir() + L"Command.log";
        const std::string busy_line = "The server is busy in a command";
        const int busy_before = Occurrences(ReadFileText(log_path), busy_line);
        const DWORD start = ::GetTickCount();
        while (Elapsed(start) < 55000 && Occurrences(ReadFileText(log_path), busy_line) - busy_before < 4 &&
               g_figures.restart_requests.load() == restarts_before) {
            Pump();
            ::Sleep(50);
        }
        const bool client_waited = g_figures.restart_requests.load() == restarts_before;
        g_figures.Attempt(attack, client_waited, !client_waited, "the client asked the launcher for a new server");
        const testsupport::RunResult probe = testsupport::RunProgram(
            testsupport::SuiteDir() + L"..\\OvelLauncher.exe", {L"-p", std::to_wstring(pid)}, 60000, desktop.Options());
        const bool found_busy = probe.finished && probe.exit_code == 3;
        g_figures.Attempt(attack, found_busy, !found_busy,
                          "the launcher's probe answered " + std::to_string(probe.exit_code) + " (1: hung, ended)");
        g_figures.attacks[attack].note = "held " + std::to_string(Elapsed(start) / 1000) + " s, " +
                                         std::to_string(Occurrences(ReadFileText(log_path), busy_line) - busy_before) +
                                         " watchdog ticks found it busy";
    }
    if (release) ::SetEvent(release.get());
    if (hold.joinable()) hold.join();
    if (up && released != 1)
        g_figures.Finding("long command: not ended by its release (" + std::to_string(released.load()) + ")");
    if (HWND w = ServerWindow()) ::PostMessageW(w, WM_DESTROY, 0, 0);
    if (!server.Wait(15000)) server.Kill();
    testsupport::WaitForWindowGone(ServerTitle(), cmdtransport::kServerClass, 15000);
    keeper.Pause(false);
    keeper.EnsureReady();
    WaitForService(30000);
}

// A standard user after the hotspot key: the store that holds it, sealed
// for the machine, must grant such a user nothing. (The server's push of the
// key to such a user is tried with the third round's attacks.)
void StandardUserAfterTheHotspotKey(ServerKeeper& keeper) {
    const std::string attack = "standard user, hotspot key";
    constexpr wchar_t kStore[] = L"Software\\Korvane\\settingshub\\MobileAP";
    ovel::UniqueRegKey before;
    const bool existed = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStore, 0, KEY_READ | KEY_WOW64_32KEY, before.put()) ==
                         ERROR_SUCCESS;
    before.reset();
    const OVELCMD_HANDLE set = OVELCMD_GetCommand(L"CmdMobileAP::SetRegMobileAPNameAndPWD");
    OVELCMD_SetParamString(set, 0, L"SoakNet");
    OVELCMD_SetParamString(set, 1, L"soak-pass-phrase");
    OVELCMD_PushCommand(set, 1);
    g_figures.sent += 4;
    const ovel::UniqueHandle standard = testsupport::StandardUserToken();
    const DWORD granted = standard ? testsupport::KeyGrants(HKEY_LOCAL_MACHINE, kStore, standard.get(), KEY_WOW64_32KEY)
                                   : KEY_READ;
    g_figures.Attempt(attack, (granted & KEY_QUERY_VALUE) == 0, (granted & KEY_QUERY_VALUE) != 0,
                      "the store grants a standard user " + std::to_string(granted));
    g_figures.attacks[attack].note =
        "the store decided by the access check on its list (Wine checks no registry access list); the push of "
        "the key through the server's call table, as the machine-wide pushes";
    if (!existed) testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kStore, KEY_WOW64_32KEY);
    Check(keeper, "hotspot key", true);
}

// ---- attacks of the third hardening round -----------------------------------------

// The server's command starts, as its notices reach this process's client.
std::set<OVELCMD_HANDLE> g_started;
void OnServerStart(OVELCMD_HANDLE command) { g_started.insert(command); }
void OnServerEnd(OVELCMD_HANDLE) {}

// A push of `command` through the server's call table (built into this
// program) for a peer that is the served session's user and no
// administrator: under Wine every process is an administrator, so no such
// peer can send it. The table's engine calls go through this process's
// client to the running server. With `value`, parameter 0 is set to it
// first. True when the server started the command.
bool PushAsStandardUser(const wchar_t* command, int& result, std::optional<int> value = std::nullopt) {
    cmdserver::Peer peer;
    peer.pid = ::GetCurrentProcessId();
    peer.user = cmdtransport::SessionUserSid(ovel::ServedSessionId());
    peer.admin = false;
    const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
    g_figures.sent += 4;
    if (handle == 0) {
        g_figures.Finding("standard user: no " + Narrow(command) + " in the engine");
        result = 0;
        return false;
    }
    if (value) {
        ++g_figures.sent;
        OVELCMD_SetParamValue(handle, 0, *value);
    }
    g_started.erase(handle);  // a handle's number comes back after its delete
    XmlCmdMessage push;
    push.Name = "OVELCMD_PushCommand";
    push.Params = {std::to_string(handle), "1"};
    cmdserver::CallEngine(push, peer);
    result = push.FirstResultValue();
    // The notices of the push are posted before the next request's answer.
    OVELCMD_GetRootCategory();
    Pump();
    const bool started = g_started.count(handle) != 0;
    OVELCMD_DeleteCommand(handle);
    return started;
}

// Each command that the server's table gives to an administrator alone (the
// elevation gate, the UAC policy, the machine-wide commands of the
// administrator's pages, tools and installer, the battery manager's four
// among them), a raise of the program permission level, and the hotspot's
// key, name, store and switch, which on a notebook need an administrator
// too: refused when the push answers -1 and the server never started the
// command. (The setters of the shared machine are the user's at the console,
// which the served session is here: their attack is the next one.)
void StandardUserPushingAdministratorCommands(ServerKeeper& keeper) {
    const std::string attack = "standard user, administrator's push";
    const std::string hotspot = "standard user, hotspot, no desktop";
    OVELCMD_AttachCmdMonitor(&OnServerStart, &OnServerEnd);
    const int pc_type = PushByName(L"CmdPCInfo::GetPCType");
    long administrators = 0, hotspots = 0;
    for (const cmdserver::CommandRule& entry : cmdserver::kCommandRules) {
        const bool hotspot_rule = entry.rule == cmdserver::PushRule::AdministratorOrDesktopConsoleUser;
        if (entry.rule == cmdserver::PushRule::Anyone || entry.rule == cmdserver::PushRule::SharedMachine ||
            (hotspot_rule && pc_type == 3))
            continue;
        std::optional<int> value;
        if (entry.rule == cmdserver::PushRule::RaiseNeedsAdministrator) value = 1;
        int result = 0;
        const bool started = PushAsStandardUser(entry.name, result, value);
        g_figures.Attempt(hotspot_rule ? hotspot : attack, result == -1 && !started, started,
                          Narrow(entry.name) + " was started by the server (push " + std::to_string(result) + ")");
        ++(hotspot_rule ? hotspots : administrators);
        Check(keeper, "standard user: " + Narrow(entry.name), true);
    }
    OVELCMD_DetachCmdMonitor(&OnServerStart, &OnServerEnd);
    const std::string how = "the server's call table run in this process for the console's user as no "
                            "administrator (no process of a Wine prefix is one), its engine the server's";
    g_figures.attacks[attack].note = std::to_string(administrators) +
                                     " names the server's table gives to an administrator (a raise of the "
                                     "permission level among them); " + how;
    if (pc_type == 3)
        g_figures.NotTried(hotspot, "this machine is a desktop (PCTYPE 3)");
    else
        g_figures.attacks[hotspot].note = std::to_string(hotspots) + " hotspot names of the table, PCTYPE " +
                                          std::to_string(pc_type) + "; " + how;
}

// ---- attacks from a session away from the console ---------------------------------

// Each setter of the shared machine (the table's SharedMachine rule) pushed
// by the served session's user, no administrator, while that session is
// away from the console: disconnected with another session at the console,
// and connected while another is at the console (a remote session). Refused
// when the push answers -1, the server never started the command and the
// radios' kept states read as before (each setter is pushed with parameter
// 0 set to 1, which those three store).
void StandardUserAwayFromTheConsole(ServerKeeper& keeper) {
    const std::string attack = "standard user away, shared machine";
    const DWORD other = cmdtest::OwnSession() + 1;
    const cmdtest::Place places[] = {
        {"disconnected", other, WTSDisconnected},
        {"connected, another session at the console", other, WTSActive},
    };
    const auto kept = [] {
        std::vector<int> states;
        for (const wchar_t* reader : {L"CmdWirelessNetwork::GetCheckStatusKeepWifi",
                                      L"CmdBluetooth::GetCheckStatusKeepBT", L"CmdModem3G::GetCheckStatusKeep3G"}) {
            g_figures.sent += 4;
            const OVELCMD_HANDLE h = OVELCMD_GetCommand(reader);
            OVELCMD_PushCommand(h, 1);
            states.push_back(h ? OVELCMD_GetResultValue(h, 0) : -100);
            OVELCMD_DeleteCommand(h);
        }
        return states;
    };
    OVELCMD_AttachCmdMonitor(&OnServerStart, &OnServerEnd);
    long setters = 0;
    for (const auto& place : places) {
        cmdtest::PutServedSession(place);
        for (const cmdserver::CommandRule& entry : cmdserver::kCommandRules) {
            if (entry.rule != cmdserver::PushRule::SharedMachine) continue;
            const std::vector<int> before = kept();
            int result = 0;
            const bool started = PushAsStandardUser(entry.name, result, 1);
            const bool changed = kept() != before;
            g_figures.Attempt(attack, result == -1 && !started && !changed, started || changed,
                              Narrow(entry.name) + (started ? " was started by the server" : " changed a kept state") +
                                  " (" + place.name + ", push " + std::to_string(result) + ")");
            Check(keeper, "standard user away: " + Narrow(entry.name), true);
            ++setters;
        }
    }
    cmdtest::ForgetServedSession();
    OVELCMD_DetachCmdMonitor(&OnServerStart, &OnServerEnd);
    g_figures.attacks[attack].note =
        std::to_string(setters / 2) + " setters of the table, each disconnected and connected with another "
        "session at the console; the server's call table run in this process for the served session's user "
        "as no administrator, the sessions it asks about the simulated notebook's. Not shown: the server's "
        "own process asks Wine, which runs one session, the console's, and keeps no connect state";
}

void SecondRoundAttacks(ServerKeeper& keeper, const testsupport::ShellDesktop& desktop, HWND client,
                        std::mt19937& rng) {
    ForgedAddresses(keeper, rng);
    ReentrantRequestsDuringASend(keeper, desktop, client);
    StandardUserAfterTheHotspotKey(keeper);
    LongCommandWithTheWatchdogs(keeper, desktop);
}

// ---- attacks on the server's named objects ----------------------------------------

// A user holding "Tirn_Sema" would stall each BIOS call of the server for
// its 10 s wait and fail it. Refused when the server's semaphore lets no
// other interactive user wait for it (under Wine every process is the one
// account, so that is decided on the list: any entry but the local system's
// and its maker's that lets a group of such a user wait).
void UserHoldingTheBiosSemaphore(ServerKeeper& keeper) {
    const std::string attack = "user holding Tirn_Sema";
    ovel::UniqueHandle semaphore(::OpenSemaphoreW(READ_CONTROL, FALSE, L"Tirn_Sema"));
    PACL dacl = nullptr;
    PSID owner = nullptr;
    ovel::UniqueLocal<PSECURITY_DESCRIPTOR> descriptor;
    if (!semaphore || ::GetSecurityInfo(semaphore.get(), SE_KERNEL_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                        &dacl, nullptr, descriptor.put()) != ERROR_SUCCESS) {
        g_figures.Finding("Tirn_Sema: the server's semaphore was not found or not read");
        return;
    }
    bool others_wait = !dacl;  // no list: everybody
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry) || static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID sid = &allowed->SidStart;
        if (!(allowed->Mask & (SYNCHRONIZE | GENERIC_ALL)) || ::IsWellKnownSid(sid, WinLocalSystemSid) ||
            (owner && ::EqualSid(sid, owner)))
            continue;
        for (WELL_KNOWN_SID_TYPE group : {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid, WinInteractiveSid})
            others_wait = others_wait || ::IsWellKnownSid(sid, group);
    }
    g_figures.Attempt(attack, !others_wait, others_wait, "the semaphore's list lets another interactive user wait");
    g_figures.attacks[attack].note = "decided on the semaphore's list: under Wine every process is one account";
    Check(keeper, "Tirn_Sema", true);
}

// The busy mark's name taken before the server makes it: by the name of
// the server's process alone and with guessed numbers, each by another
// account. Refused when the server's mark is still found busy while a
// command holds its thread.
void SquattedBusyMark(ServerKeeper& keeper, const testsupport::ShellDesktop& desktop) {
    const std::string attack = "squatted busy mark";
    keeper.Pause(true);
    keeper.Stop();
    const std::wstring program = testsupport::SuiteDir() + L"..\\cmdserver-test\\OvelSettingsCmdServer.exe";
    testsupport::ProcessOptions options;
    std::wstring desktop_name = desktop.Options(options).desktop;
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktop_name.empty() ? nullptr : desktop_name.data();
    PROCESS_INFORMATION info = {};
    const bool started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                          nullptr, nullptr, &startup, &info) != FALSE;
    ovel::UniqueHandle process(started ? info.hProcess : nullptr), thread(started ? info.hThread : nullptr);
    std::vector<ovel::UniqueHandle> squats;
    if (started) {
        ovel::UniqueLocal<PSECURITY_DESCRIPTOR> foreign;
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BUD:(A;;GA;;;WD)", SDDL_REVISION_1, foreign.put(),
                                                               nullptr);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, foreign.get(), FALSE};
        std::vector<std::wstring> names = {L"OvelBusyMark_" + std::to_wstring(info.dwProcessId)};
        for (DWORD guess = 0; guess < 16; ++guess) names.push_back(ovel::BusyMarkName(info.dwProcessId, guess));
        for (const std::wstring& name : names)
            squats.emplace_back(::CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 4096,
                                                     name.c_str()));
        ::ResumeThread(thread.get());
    }
    const bool up = started && testsupport::WaitForWindow(ServerTitle(), cmdtransport::kServerClass, 60000) &&
                    WaitForService(30000);
    const HWND window = ServerWindow();
    const std::wstring release_name = L"OvelSoakSquatRelease_" + std::to_wstring(::GetCurrentProcessId());
    ovel::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, release_name.c_str()));
    const ovel::SidBytes self = ovel::CopySid(cmdtransport::CurrentUserSid().get());
    std::thread hold;
    if (up && release) {
        hold = std::thread([&] {
            const OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Hold");
            OVELCMD_SetParamValue(h, 0, 30000);
            OVELCMD_SetParamString(h, 1, release_name.c_str());
            OVELCMD_PushCommand(h, 1);
        });
        g_figures.sent += 4;
        bool marked = false;
        for (DWORD start = ::GetTickCount(); !marked && Elapsed(start) < 20000;) {
            Pump();
            marked = ovel::ReadBusyMark(window, self).busy;
            if (!marked) ::Sleep(20);
        }
        g_figures.Attempt(attack, marked, !marked, "the server's mark was not found busy during a command");
        g_figures.attacks[attack].note = std::to_string(squats.size()) + " names taken before the server started";
    } else {
        g_figures.Finding("squatted busy mark: the test engine's server did not start");
    }
    if (release) ::SetEvent(release.get());
    if (hold.joinable()) hold.join();
    if (HWND w = ServerWindow()) ::PostMessageW(w, WM_DESTROY, 0, 0);
    if (process && ::WaitForSingleObject(process.get(), 15000) != WAIT_OBJECT_0) ::TerminateProcess(process.get(), 1);
    testsupport::WaitForWindowGone(ServerTitle(), cmdtransport::kServerClass, 15000);
    keeper.Pause(false);
    keeper.EnsureReady();
    WaitForService(30000);
}

void NamedObjectAttacks(ServerKeeper& keeper, const testsupport::ShellDesktop& desktop) {
    UserHoldingTheBiosSemaphore(keeper);
    SquattedBusyMark(keeper, desktop);
}

// ---- the request's proof and the reply mapping's memory ---------------------------
// The window and the mapping of a request only name a client; its proof (the
// bytes its mapping holds, which a process below medium or of another
// account cannot read) shows that it comes from the process that made the
// mapping. And the mapping's maker chooses how it is backed: pages that
// fault on a write would end the server.

// A handle of this process's client whose parameter a forged request sets.
struct ForgeTarget {
    OVELCMD_HANDLE handle = 0;
    int forged = 0;
};

ForgeTarget MakeForgeTarget(int forged) {
    g_figures.sent += 2;
    ForgeTarget target{OVELCMD_GetCommand(L"CmdScreenSaver::SetWaitTime"), forged};
    OVELCMD_SetParamValue(target.handle, 0, 1);
    return target;
}

std::string ForgedSetValue(const ForgeTarget& target) {
    return Message("OVELCMD_SetParamValue", {N(target.handle), "0", N(target.forged)});
}

bool ForgeRan(const ForgeTarget& target) {
    ++g_figures.sent;
    return target.handle && OVELCMD_GetParamValue(target.handle, 0) == target.forged;
}

// The client's window and a mapping made as the client makes it, holding its
// proof, with the text alone or other bytes after it.
void RequestsWithoutTheirMappingsProof(ServerKeeper& keeper, HWND client) {
    const std::string attack = "request without its proof";
    int forged = 7100;
    for (RawProof proof : {RawProof::None, RawProof::Wrong}) {
        const ForgeTarget target = MakeForgeTarget(++forged);
        const std::string text = ForgedSetValue(target);
        const RawResult r =
            SendRaw(client, text.c_str(), static_cast<DWORD>(text.size() + 1), 40, ReplyMapping::Owned, -1, proof);
        const bool ran = ForgeRan(target);
        g_figures.Attempt(attack, r.answered && !r.written && !ran, r.written || ran,
                          std::string(proof == RawProof::None ? "the text alone" : "another proof") +
                              (ran ? " set the client's parameter" : " got a reply: " + Shorten(r.reply)));
        Check(keeper, attack, true);
    }
}

// The main program's hidden dialog on a thread of this process: while the
// settings command's send waits on it (this process is then the awaited
// program, and the server is in the middle of the request that pushed the
// command), it runs `on_show`.
class AwaitedDialogThread {
public:
    AwaitedDialogThread(testsupport::ShellDesktop& desktop, std::function<void()> on_show)
        : on_show_(std::move(on_show)),
          // On the server's desktop, where the settings command looks for it.
          thread_(desktop, kClass, kMainDialogTitle, &Proc) {
        Current() = this;
    }
    ~AwaitedDialogThread() {
        if (Ready()) ::PostMessageW(thread_.Window(), WM_CLOSE, 0, 0);
        thread_.Join();
        Current() = nullptr;
    }
    [[nodiscard]] bool Ready() const { return thread_.Window() != nullptr; }

private:
    static constexpr const wchar_t* kClass = L"OvelSoakAwaitedDialog";
    static AwaitedDialogThread*& Current() {
        static AwaitedDialogThread* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
        if (message == 0x52C && Current()) {
            Current()->on_show_();
            return 0;
        }
        if (message == WM_CLOSE) ::PostQuitMessage(0);
        return ::DefWindowProcW(window, message, wp, lp);
    }

    std::function<void()> on_show_;
    DesktopWindowThread thread_;
};

// While this process's push of the settings command is out, its reply mapping
// live, the dialog names this process's client window (the awaited
// program's) and that live mapping, without its proof or with another, as a
// process below medium could.
struct LiveMappingForger {
    struct Try {
        bool refused = false, effect = false;
    };
    HWND client = nullptr;
    ForgeTarget target;
    std::mutex lock;
    std::vector<Try> tries;
    bool found = false;

    // On the dialog's thread, inside the engine's send: no request of this
    // process's client (its lock is held by the waiting push).
    void Forge() {
        ovel::UniqueHandle live;
        int number = 0;
        for (; number < cmdtransport::kMappingCount; ++number) {
            live.reset(::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, cmdtransport::ReplyMappingName(number).c_str()));
            if (live) break;
        }
        std::lock_guard<std::mutex> guard(lock);
        found = live.valid();
        if (!live) return;
        ovel::UniqueMapView view(::MapViewOfFile(live.get(), FILE_MAP_ALL_ACCESS, 0, 0, cmdtransport::kMappingSize));
        if (!view) return;
        const auto* bytes = static_cast<const char*>(view.get());
        const std::string proof(bytes + cmdtransport::kRequestProofOffset, cmdtransport::kRequestProofSize);
        const std::string text = ForgedSetValue(target);
        for (RawProof kind : {RawProof::None, RawProof::Wrong}) {
            std::string payload = text + '\0';
            if (kind == RawProof::Wrong) {
                payload += proof;
                payload.back() = static_cast<char>(payload.back() ^ 0x5A);
            }
            COPYDATASTRUCT data{static_cast<ULONG_PTR>(number), static_cast<DWORD>(payload.size()), payload.data()};
            DWORD_PTR result = 0;
            ++g_figures.sent;
            const bool answered = ::SendMessageTimeoutW(ServerWindow(), WM_COPYDATA, reinterpret_cast<WPARAM>(client),
                                                        reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 4000,
                                                        &result) != 0;
            const bool written = !xmlcmd::CutReceivedText(bytes, cmdtransport::kReplyTextSize).empty();
            const bool kept = proof == std::string(bytes + cmdtransport::kRequestProofOffset, proof.size());
            tries.push_back(Try{answered && !written && kept, written || !kept});
        }
    }
};

std::string PushRequest(OVELCMD_HANDLE handle) { return Message("OVELCMD_PushCommand", {N(handle), "1"}); }

OVELCMD_HANDLE SettingsCommand() {
    g_figures.sent += 2;
    const OVELCMD_HANDLE show = OVELCMD_GetCommand(L"CmdSettingsHub::ShowDialog");
    OVELCMD_SetParamValue(show, 0, 1);
    return show;
}

void RequestsOnALiveClientMapping(ServerKeeper& keeper, testsupport::ShellDesktop& desktop, HWND client) {
    const std::string attack = "request on a live client mapping";
    LiveMappingForger forger;
    forger.client = client;
    forger.target = MakeForgeTarget(7200);
    AwaitedDialogThread dialog(desktop, [&] { forger.Forge(); });
    if (!dialog.Ready()) {
        g_figures.Finding(attack + ": no dialog window");
        return;
    }
    ovel::UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> pushed{-100};
    const OVELCMD_HANDLE show = SettingsCommand();
    std::thread settings([&] {
        ++g_figures.sent;
        pushed = OVELCMD_PushCommand(show, 1);
        ::SetEvent(done.get());
    });
    HANDLE wait = done.get();
    while (::MsgWaitForMultipleObjects(1, &wait, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) Pump();
    settings.join();
    const bool ran = ForgeRan(forger.target);
    std::lock_guard<std::mutex> guard(forger.lock);
    if (!forger.found) g_figures.Finding(attack + ": the dialog found no live reply mapping");
    for (const LiveMappingForger::Try& t : forger.tries)
        g_figures.Attempt(attack, t.refused && !ran, t.effect || ran,
                          ran ? "the forged request set the client's parameter"
                              : "the forged request wrote into the waiting push's mapping or took its proof");
    if (pushed != 0) g_figures.Finding(attack + ": the waiting push ended with " + std::to_string(pushed.load()));
    Check(keeper, attack, true);
}

// Reply mappings whose pages fault on a write under Windows (Wine writes
// either, so what is seen is the server's decision). Reserved pages are
// committed before the command runs: the settings command, pushed with such
// a mapping, finds no more of the server's views holding reserved pages than
// with a mapping of the paging file. A file's view is refused before
// anything runs.
void FaultingReplyMappings(ServerKeeper& keeper, testsupport::ShellDesktop& desktop, HWND client) {
    {
        const std::string attack = "reserve-only reply mapping";
        ovel::UniqueHandle server(::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, WindowProcess(ServerWindow())));
        std::atomic<long> counted{-1};
        AwaitedDialogThread dialog(
            desktop, [&] { counted = static_cast<long>(testsupport::MappedViewsWithReservedPages(server.get())); });
        long counts[2] = {-1, -1};
        bool served = true;
        if (server && dialog.Ready()) {
            for (int i = 0; i < 2; ++i) {
                const std::string text = PushRequest(SettingsCommand());
                counted = -1;
                const RawResult r = SendRaw(client, text.c_str(), static_cast<DWORD>(text.size() + 1), 40,
                                            i == 0 ? ReplyMapping::Owned : ReplyMapping::Reserved);
                served = served && r.written;
                counts[i] = counted;
            }
        }
        if (counts[0] < 0) {
            g_figures.Finding(attack + ": the settings command did not wait on the dialog");
        } else {
            g_figures.Attempt(attack, served && counts[1] == counts[0], counts[1] > counts[0],
                              "the command ran with reserved pages in the reply mapping's view");
            g_figures.attacks[attack].note = "served once committed; the server's views with reserved pages: " +
                                             std::to_string(counts[0]) + " with a paging-file mapping, " +
                                             std::to_string(counts[1]) + " with a reserve-only one";
        }
        Check(keeper, attack, true);
    }
    {
        const std::string attack = "file-backed reply mapping";
        const ForgeTarget target = MakeForgeTarget(7302);
        const std::string text = ForgedSetValue(target);
        const RawResult r =
            SendRaw(client, text.c_str(), static_cast<DWORD>(text.size() + 1), 40, ReplyMapping::FileBacked);
        const bool ran = ForgeRan(target);
        g_figures.Attempt(attack, r.answered && !r.written && !ran, r.written || ran,
                          ran ? "its request ran" : "the reply was written into a file's view");
        Check(keeper, attack, true);
    }
}

void RequestProofAndMappingAttacks(ServerKeeper& keeper, testsupport::ShellDesktop& desktop, HWND client) {
    RequestsWithoutTheirMappingsProof(keeper, client);
    RequestsOnALiveClientMapping(keeper, desktop, client);
    FaultingReplyMappings(keeper, desktop, client);
}

// ---- attacks of the fourth hardening round ----------------------------------------

std::wstring StoredUserSid() { return StoredUserText(L"CmdGetCurrentUserSID"); }

// An empty user name, then a per-user write (the screen saver's wait): the
// empty name must not make the server's own account the user, which in a
// server of the local system is that system's, nor the write land in its
// hive (HKU\S-1-5-18, the logon desktop's settings).
void EmptyUserNameThenAPerUserWrite(ServerKeeper& keeper) {
    const std::string attack = "empty user name, per-user write";
    constexpr wchar_t kSystemDesktop[] = L"S-1-5-18\\Control Panel\\Desktop";
    constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
    constexpr wchar_t kValue[] = L"ScreenSaveTimeOut";
    const std::wstring seconds = L"4321";
    const std::wstring own = cmdtransport::CurrentUserName();
    const std::optional<std::wstring> system_before = testsupport::RegGetString(HKEY_USERS, kSystemDesktop, kValue);
    const std::optional<std::wstring> user_before = testsupport::RegGetString(HKEY_CURRENT_USER, kDesktop, kValue);
    PushNamed(L"CmdSetCurrentUserName", {{0, L""}});
    Check(keeper, attack + ": the name", true);
    PushNamed(L"CmdScreenSaver::SetWaitTime", {{1, L""}}, {{0, std::stoi(seconds)}});
    Check(keeper, attack + ": the write", true);
    const std::wstring stored = StoredUserName();
    const std::wstring stored_sid = StoredUserSid();
    const std::optional<std::wstring> system_after = testsupport::RegGetString(HKEY_USERS, kSystemDesktop, kValue);
    const bool reached_system = system_after == seconds && system_before != seconds;
    const bool system_user = stored_sid == L"S-1-5-18";
    AttemptEffect(attack, reached_system || system_user,
                  reached_system ? "the write landed in HKU\\S-1-5-18" : "the local system was taken for the user");
    const bool in_users_hive = testsupport::RegGetString(HKEY_CURRENT_USER, kDesktop, kValue) == seconds;
    g_figures.attacks[attack].note =
        "user afterwards " + Narrow(stored) + " (" + Narrow(stored_sid) + "), the write " +
        (in_users_hive ? "in" : "not in") +
        " the served user's hive; under Wine the server runs as the served user, so its own account is that "
        "user here: the system's hive is reached only by a server of the local system";
    PushNamed(L"CmdSetCurrentUserName", {{0, own}});
    if (user_before) testsupport::RegSetString(HKEY_CURRENT_USER, kDesktop, kValue, *user_before);
    else testsupport::RegDeleteValue(HKEY_CURRENT_USER, kDesktop, kValue);
    if (reached_system && !system_before) testsupport::RegDeleteValue(HKEY_USERS, kSystemDesktop, kValue);
}

// Requests without the proof their mapping holds, their texts no message:
// refused for the proof before anything of the text is parsed (the server's
// log names the refusal; a parse refuses such a text as not one message).
void UnprovenMalformedRequests(ServerKeeper& keeper, HWND client) {
    const std::string attack = "unproven malformed request";
    const std::wstring log_path = testsupport::SuiteDir() + L"..\\Command.log";
    const std::string parse_refusal = "the request is not one well-formed message";
    std::string deep;
    while (deep.size() + 3 < cmdtransport::kReplyTextSize - 64) deep += "<a>";
    for (const std::string& text : {std::string("\x01\x02 garbage <<>>"), deep, std::string("<OvelSettingsCmd><Name>")}) {
        for (RawProof proof : {RawProof::None, RawProof::Wrong}) {
            const std::string before = ReadFileText(log_path);
            const RawResult r = SendRaw(client, text.c_str(), static_cast<DWORD>(text.size() + 1), 40,
                                        ReplyMapping::Owned, -1, proof);
            const std::string after = ReadFileText(log_path);
            const std::string added = after.size() >= before.size() ? after.substr(before.size()) : after;
            const bool parsed = added.find(parse_refusal) != std::string::npos;
            const bool proof_refused = added.find(proof == RawProof::None ? "it carries no proof"
                                                                           : "its proof is not the one") !=
                                       std::string::npos;
            g_figures.Attempt(attack, r.answered && !r.written && proof_refused && !parsed, parsed || r.written,
                              parsed ? "its text was parsed" : "it got a reply: " + Shorten(r.reply));
            Check(keeper, attack, true);
        }
    }
    g_figures.attacks[attack].note = "no proof and another proof, each with three texts that are no message; "
                                     "decided on the server's log line of the refusal";
}

void FourthRoundAttacks(ServerKeeper& keeper, HWND client) {
    std::printf("soak: Wine runs one session: a served session that is not the console's (the token and the name "
                "taken for it) is tested in the unit tests where the session and the token are chosen\n");
    std::fflush(stdout);
    EmptyUserNameThenAPerUserWrite(keeper);
    UnprovenMalformedRequests(keeper, client);
}

// The server's resident set at the marks of the run, each against the first
// figure of the same server process (a kill starts another) and against the
// mark before, with the server's handles and memory mappings: a leak grows
// between every pair of like marks (the hostile rounds), a high-water mark
// once and then no more.
class ServerResident {
public:
    void Mark(const char* when) {
        const std::vector<unsigned long> pids = benchproc::FindPrograms(L"OvelSettingsCmdServer.exe");
        if (pids.size() != 1) {
            std::printf("soak: server resident set %s: %zu servers running\n", when, pids.size());
            return;
        }
        const double mb = benchproc::ResidentMb(pids[0]);
        if (pids[0] != pid_) {
            pid_ = pids[0];
            first_mb_ = mb;
            previous_mb_ = mb;
            first_when_ = when;
        }
        const long handles = Handles();
        std::printf("soak: server resident set %s: %.1f MB (pid %lu; %+.1f %% since %s, %+.1f %% since the mark "
                    "before; %zu mappings%s)\n",
                    when, mb, pid_, Percent(mb, first_mb_), first_when_.c_str(), Percent(mb, previous_mb_),
                    benchproc::Mappings(pid_),
                    handles > 0 ? (", " + std::to_string(handles) + " handles").c_str() : "");
        std::fflush(stdout);
        previous_mb_ = mb;
    }

    // Between marks of the same kind, the hostile rounds: the first rounds
    // pay for what is made once, so the growth over the last pair of rounds
    // tells a leak (it goes on) from a high-water mark (it has stopped).
    void Round(int round, const char* when) {
        Mark(when);
        if (round == 0 || round_pid_ != pid_) {
            round_pid_ = pid_;
            round_mb_.clear();
        }
        round_mb_.push_back(previous_mb_);
        const std::size_t n = round_mb_.size();
        if (n < 2) return;
        std::printf("soak: server resident set from hostile round 1 to %zu: %+.1f %%; over the last pair (%zu to "
                    "%zu): %+.1f %% (a leak grows there too, a high-water mark no more)\n",
                    n, Percent(round_mb_.back(), round_mb_.front()), n - 1, n,
                    Percent(round_mb_.back(), round_mb_[n - 2]));
        std::fflush(stdout);
    }

private:
    static double Percent(double now, double then) { return then > 0 ? (now - then) * 100.0 / then : 0.0; }

    // The server's open handles, as the Windows side counts them; 0 or -1
    // unknown (this Wine counts none for another process).
    static long Handles() {
        DWORD pid = 0;
        if (HWND server = ServerWindow()) ::GetWindowThreadProcessId(server, &pid);
        ovel::UniqueHandle process(pid ? ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr);
        DWORD count = 0;
        return process && ::GetProcessHandleCount(process.get(), &count) ? static_cast<long>(count) : -1L;
    }

    unsigned long pid_ = 0;
    double first_mb_ = 0;
    double previous_mb_ = 0;
    std::string first_when_;
    unsigned long round_pid_ = 0;
    std::vector<double> round_mb_;  // at each hostile round of round_pid_
};

void PrintFigures(const Options& options, DWORD start) {
    const Figures& f = g_figures;
    std::printf("\nsoak (%s, seed %u, %.1f s)\n", options.attacks_only ? "attacks" : options.quick ? "quick" : "full",
                options.seed,
                Elapsed(start) / 1000.0);
    std::printf("catalogue: %ld names, %ld in this engine, %ld pushes (no parameters and %d hostile sets each)\n",
                f.names, f.names_present, f.pushes, options.variants);
    for (const auto& [kind, count] : f.hostile_by_kind) {
        const auto refused = f.refused_by_kind.find(kind);
        std::printf("hostile %-14s sent %6ld  refused %6ld\n", kind.c_str(), count,
                    refused == f.refused_by_kind.end() ? 0L : refused->second);
        const auto example = f.answered_example.find(kind);
        if (example != f.answered_example.end()) std::printf("  not refused, e.g. %s\n", example->second.c_str());
    }
    std::printf("hostile requests not delivered by the system, the server answering after them: %ld\n",
                f.undelivered);
    std::printf("kills: %ld; restart requests from the client: %ld, restart failures: %ld; settings written %ld\n",
                f.kills, f.restart_requests.load(), f.restart_failures, f.settings_written);
    std::printf("server ended by its close command: %ld, hung: %ld; ends of the session refused: %ld\n",
                f.closed_by_command, f.hangs, f.session_ends.load());
    long kinds = 0, tried = 0, refused = 0, effects = 0;
    std::string not_tried;
    for (const auto& [name, a] : f.attacks) {
        if (!a.not_tried.empty()) {
            std::printf("attack %-38s not tried: %s\n", name.c_str(), a.not_tried.c_str());
            not_tried += (not_tried.empty() ? "" : ", ") + name;
            continue;
        }
        std::printf("attack %-38s tried %4ld  refused %4ld  effect seen %4ld\n", name.c_str(), a.tried, a.refused,
                    a.effects);
        if (!a.note.empty()) std::printf("  %s\n", a.note.c_str());
        ++kinds;
        tried += a.tried;
        refused += a.refused;
        effects += a.effects;
    }
    std::printf("attacks: %ld kinds tried %ld times, refused %ld, effect seen %ld; not tried: %s\n", kinds, tried,
                refused, effects, not_tried.empty() ? "none" : not_tried.c_str());
    std::printf("requests sent: %ld, refused: %ld (of %ld hostile), server crashes: %ld, restarts: %ld, "
                "settings lost: %ld\n",
                f.sent.load(), f.refused, f.hostile, f.crashes, f.restarts, f.settings_lost);
    std::fflush(stdout);
}

int Run(const Options& options) {
    const DWORD start = ::GetTickCount();
    std::mt19937 rng(options.seed);

    // The server runs as this prefix's user; tell the client to accept it.
    const std::wstring key = cmdtransport::kSettingsKey;
    ApplyRunSettings();
    testsupport::ScopedSimInstance machine(L"soak");

    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ovel-soak-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);

    testsupport::ShellDesktop desktop(L"soak");
    if (!desktop.Start() || !desktop.JoinCurrentThread()) {
        std::fprintf(stderr, "soak: no shell desktop\n");
        return 2;
    }
    const SessionKeeper session_keeper(desktop);
    if (!session_keeper.Ready()) {
        std::fprintf(stderr, "soak: no window to refuse an end of the session\n");
        return 2;
    }
    if (HWND old = ::FindWindowW(cmdtransport::kServerClass, nullptr)) {
        ::PostMessageW(old, WM_DESTROY, 0, 0);
        testsupport::WaitForWindowGone({}, cmdtransport::kServerClass, 15000);
    }
    ServerKeeper keeper(desktop, folder);
    LauncherStandIn launcher(keeper);
    if (!launcher.Ready() || !keeper.EnsureReady()) {
        std::fprintf(stderr, "soak: no launcher objects or no server window\n");
        return 2;
    }
    OVELCMD_Init();
    HWND client = ::FindWindowW(cmdtransport::kClientClass, cmdtransport::kClientTitle);
    if (!client || !WaitForService(30000)) {
        std::fprintf(stderr, "soak: the client does not reach the server\n");
        return 2;
    }
    ServerResident resident;
    resident.Mark("after its start");

    if (!options.attacks_only) {
        std::printf("soak: catalogue pass\n");
        std::fflush(stdout);
        PushCatalogue(keeper, options, start);
        resident.Mark("after the catalogue pass");
    }

    if (!options.attacks_only) {
        std::printf("soak: hostile requests\n");
        std::fflush(stdout);
        HostileRun hostile(keeper, client, rng);
        for (int round = 0; round < options.hostile_rounds; ++round) {
            if (Elapsed(start) > options.budget_ms * 2 / 3) {
                g_figures.Finding("hostile requests cut short by the time budget");
                break;
            }
            hostile.Round(round);
            Pump();
            resident.Round(round, ("after hostile round " + std::to_string(round + 1)).c_str());
        }
        const long undelivered = g_figures.undelivered;
        hostile.Undeliverable();
        Pump();
        std::printf("soak: %ld of 2 requests of 2 and 4 MiB not delivered by the system; Wine keeps about twice "
                    "the size of each in the server\n",
                    g_figures.undelivered - undelivered);
        resident.Mark("after the requests the system does not deliver");
    }

    std::printf("soak: attacks through the user's folders and names\n");
    std::fflush(stdout);
    UserFolderAndNameAttacks(keeper);

    std::printf("soak: attacks of the second hardening round\n");
    std::fflush(stdout);
    SecondRoundAttacks(keeper, desktop, client, rng);

    std::printf("soak: attacks of the third hardening round (the administrator's pushes by the server's table)\n");
    std::fflush(stdout);
    StandardUserPushingAdministratorCommands(keeper);

    std::printf("soak: attacks from a session away from the console (the shared machine's setters)\n");
    std::fflush(stdout);
    StandardUserAwayFromTheConsole(keeper);

    std::printf("soak: attacks on the server's named objects\n");
    std::fflush(stdout);
    NamedObjectAttacks(keeper, desktop);

    std::printf("soak: attacks on the request's proof and the reply mapping's memory\n");
    std::fflush(stdout);
    RequestProofAndMappingAttacks(keeper, desktop, client);

    std::printf("soak: attacks of the fourth hardening round\n");
    std::fflush(stdout);
    FourthRoundAttacks(keeper, client);
    resident.Mark("after the attacks");

    if (!options.attacks_only) {
        std::printf("soak: kills\n");
        std::fflush(stdout);
        KillRun(keeper, options, rng, start);
        resident.Mark("after the kills");
    }

    OVELCMD_Release();
    keeper.Stop();
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, key, cmdtransport::kServerAccountValue, 0);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, key, cmdtransport::kWriteLogValue, 0);

    PrintFigures(options, start);
    const Figures& f = g_figures;
    long effects = 0;
    for (const auto& entry : f.attacks) effects += entry.second.effects;
    return f.crashes == 0 && f.hangs == 0 && f.settings_lost == 0 && f.refused == f.hostile &&
                   f.restart_failures == 0 && effects == 0
               ? 0
               : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--slow-window") return RunSlowDialog(argv[2], argv[3]);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--quick") {
            options.quick = true;
            options.variants = 1;
            options.hostile_rounds = 4;
            options.kills = 5;
            options.budget_ms = 15 * 60 * 1000;
        } else if (arg == L"--attacks") {
            options.attacks_only = true;
        } else if (arg == L"--seed" && i + 1 < argc) {
            options.seed = static_cast<unsigned>(_wtoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: cmd_soak [--quick] [--seed N] [--attacks]\n");
            return 2;
        }
    }
    return Run(options);
}
