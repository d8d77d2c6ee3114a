/*
 * Starts programs for tests, gathers what they print or send to a debugger, and waits for
 * processes and threads to end. Process::Start hands the read end of a pipe to an OutputReader,
 * whose thread collects the text; Wait lets that reader catch up before Output is asked for, and
 * RunProgram goes through the whole sequence. CaptureDebugOutput runs a program as its debugger,
 * while DebugOutputMonitor listens on the shared debug buffer for this process's own strings. The
 * helpers for ending programs and awaiting threads work from toolhelp snapshots.
 */
#include "testsupport/process.h"
#include "testsupport/debug_monitor.h"

#include <ovel/module_path.h>
#include <ovel/text.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace testsupport {

// Reads a child's output pipe until its writers are gone or it is stopped.
class OutputReader {
public:
    explicit OutputReader(HANDLE pipe) : pipe_(pipe), thread_([this] { Run(); }) {}
    // The reader looks at stop_ only when the pipe is empty, so what was written before this is
    // still read out before the join returns.
    ~OutputReader() {
        stop_ = true;
        thread_.join();
    }
    std::string Text() const {
        std::lock_guard<std::mutex> guard(lock_);
        return text_;
    }
    // Once the child has ended: waits until everything it wrote has been
    // taken, at most wait_ms. That is when the writers are gone, or, when
    // grandchildren still hold the pipe, when the reader has found it empty
    // twice after this call began (the first empty look may predate it).
    void AwaitEnd(DWORD wait_ms) const {
        // Both differences are unsigned, so a counter or tick count that wraps past zero still
        // gives the right distance.
        const unsigned looked = empty_looks_;
        for (const DWORD start = ::GetTickCount();
             !ended_ && empty_looks_ - looked < 2 && ::GetTickCount() - start < wait_ms;)
            ::Sleep(5);
    }

private:
    void Run() {
        for (;;) {
            DWORD avail = 0;
            // ReadFile would block on an empty pipe and the thread would then not see stop_;
            // peeking first avoids that.
            if (!::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, &avail, nullptr)) break;  // writers gone
            if (avail == 0) {
                ++empty_looks_;
                if (stop_) break;
                ::Sleep(5);
                continue;
            }
            char buf[4096];
            DWORD got = 0;
            if (!::ReadFile(pipe_.get(), buf, sizeof buf, &got, nullptr) || got == 0) break;
            std::lock_guard<std::mutex> guard(lock_);
            text_.append(buf, got);
        }
        // Set after the last append, so a waiter that sees it finds the full text.
        ended_ = true;
    }

    ovel::UniqueHandle pipe_;
    mutable std::mutex lock_;
    std::string text_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<unsigned> empty_looks_{0};  // times the reader found nothing to read
    // Declared last: the thread starts in the constructor, and the members that Run uses must
    // exist by then.
    std::thread thread_;
};

// The function's own address picks out the module this code is linked into. Callers append names
// directly to the result.
std::wstring SuiteDir() {
    return ovel::ModuleFolderOf(reinterpret_cast<const void*>(&SuiteDir));
}

// Goes by the last four characters of WINEPREFIX, so a prefix ending in "-win8" gives "win8". A
// variable that is unset or does not fit the buffer counts as no tag.
std::wstring PrefixTag() {
    wchar_t prefix[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
    const std::wstring p(prefix, n < MAX_PATH ? n : 0);
    for (const wchar_t* tag : {L"win7", L"win8"})
        if (p.size() >= 4 && p.compare(p.size() - 4, 4, tag) == 0) return tag;
    return {};
}

std::wstring SystemDir() {
    wchar_t buf[MAX_PATH] = {};
    UINT n = ::GetSystemDirectoryW(buf, MAX_PATH);
    std::wstring s(buf, n);
    if (!s.empty() && s.back() != L'\\') s += L'\\';
    return s;
}

// Quotes an argument so that the usual Windows command-line parsing gives it back unchanged.
// Backslashes are special there only in front of a quote, so a run of them is held back until the
// next character shows whether it must be doubled. An empty argument becomes a pair of quotes, as
// it would otherwise vanish.
std::wstring QuoteArg(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Twice the run, plus one for the quote itself: two backslashes and a quote become five
        // backslashes and a quote.
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote comes next, so a trailing run is doubled; otherwise its last backslash
    // would escape that quote.
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

namespace {

// Only a bare name is looked for in the suite's folder; one with a separator or a colon is used as
// given.
std::wstring ResolveProgram(const std::wstring& program) {
    if (program.find_first_of(L"\\/:") != std::wstring::npos) return program;
    return SuiteDir() + program;
}

std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::wstring cmd = QuoteArg(program);
    for (const auto& a : args) {
        cmd += L' ';
        cmd += QuoteArg(a);
    }
    return cmd;
}

// The name of an open file without its folder; empty when it cannot be read.
std::wstring FileNameOf(HANDLE file) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ::GetFinalPathNameByHandleW(file, path, static_cast<DWORD>(std::size(path)), FILE_NAME_NORMALIZED);
    // A result as large as the buffer or larger is the length needed, not the length of a name.
    if (n == 0 || n >= std::size(path)) return {};
    const std::wstring full(path, n);
    const std::size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

}  // namespace

// Defined here and not in the class, because destroying or moving reader_ needs the complete
// OutputReader type.
Process::Process() = default;
Process::Process(Process&&) noexcept = default;
Process& Process::operator=(Process&&) noexcept = default;
Process::~Process() { Kill(); }

std::string Process::Output() const { return reader_ ? reader_->Text() : std::string(); }

bool Process::Start(const std::wstring& program, const std::vector<std::wstring>& args,
                    const ProcessOptions& options) {
    std::wstring path = ResolveProgram(program);
    // CreateProcessW may write into the command line, so it needs a buffer of its own and not a
    // constant.
    std::wstring cmd = BuildCommandLine(path, args);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    std::wstring desktop = options.desktop;
    if (!desktop.empty()) si.lpDesktop = desktop.data();
    if (options.hidden) {
        si.dwFlags |= STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }
    ovel::UniqueHandle out_read, out_write;
    // Joins the reader of an earlier run and drops its text, so the two outputs cannot mix. If
    // this start fails, Output is empty.
    reader_.reset();
    if (options.capture_output) {
        // Both ends are created inheritable; the read end has that taken off again below, so the
        // child gets only the end it writes to.
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE r = nullptr, w = nullptr;
        if (!::CreatePipe(&r, &w, &sa, 0)) return false;
        out_read.reset(r);
        out_write.reset(w);
        ::SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdOutput = w;
        si.hStdError = w;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    }
    std::wstring dir = options.working_dir.empty() ? SuiteDir() : options.working_dir;
    PROCESS_INFORMATION pi = {};
    // Under full load Wine now and then fails a start it makes at the next
    // try; a missing or broken program fails every try.
    for (int tries = 0;; ++tries) {
        if (::CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, options.capture_output, 0, nullptr,
                             dir.c_str(), &si, &pi))
            break;
        // Kept at once, before another call can change it: RunProgram reads it back as its exit
        // code.
        const DWORD error = ::GetLastError();
        // At most three tries (0, 1 and 2). The errors listed speak of the program or folder
        // itself, which another try would not change.
        if (tries == 2 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_BAD_EXE_FORMAT || error == ERROR_DIRECTORY) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(50);
    }
    ::CloseHandle(pi.hThread);
    out_write.reset();  // the child holds its own copy: the pipe ends with it
    // From here the reader owns the read end and closes it when it is destroyed.
    if (out_read) reader_ = std::make_unique<OutputReader>(out_read.release());
    process_.reset(pi.hProcess);
    pid_ = pi.dwProcessId;
    // Stays so until a Wait succeeds; Kill does not fetch a code.
    exit_code_ = STILL_ACTIVE;
    return true;
}

// False on a timeout and also when nothing was started. Only a true result means that the exit
// code was fetched and the reader given its time to finish.
bool Process::Wait(DWORD timeout_ms) {
    if (!process_) return false;
    if (::WaitForSingleObject(process_.get(), timeout_ms) != WAIT_OBJECT_0) return false;
    ::GetExitCodeProcess(process_.get(), &exit_code_);
    // Everything the child wrote is in the pipe now: take it all (the bound
    // only matters for a reader that cannot keep up).
    if (reader_) reader_->AwaitEnd(30000);
    return true;
}

// TerminateProcess returns before the process is gone, hence the wait after it. A child that has
// already ended is left alone.
void Process::Kill() {
    if (process_ && Running()) {
        ::TerminateProcess(process_.get(), 0xDEAD);
        ::WaitForSingleObject(process_.get(), 30000);
    }
}

// A zero wait only polls: the handle is signalled once the process has ended, so a timeout means
// that it still runs.
bool Process::Running() const {
    return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

// If the program cannot be started, exit_code is the Windows error and not a code of the
// program's. On a timeout the program is killed, and the output gathered until then is still
// returned.
RunResult RunProgram(const std::wstring& program, const std::vector<std::wstring>& args, DWORD timeout_ms,
              ProcessOptions options) {
    options.capture_output = true;
    RunResult r;
    Process p;
    if (!p.Start(program, args, options)) {
        r.exit_code = ::GetLastError();
        return r;
    }
    r.finished = p.Wait(timeout_ms);
    if (!r.finished) p.Kill();
    r.exit_code = p.ExitCode();
    r.output = p.Output();
    return r;
}

// Each debug event halts the program until ContinueDebugEvent, so every event the loop takes must
// reach that call. Text comes by two routes, the debug string event and the wide print exception,
// and both end up in cap.strings in order of arrival.
DebugCapture CaptureDebugOutput(const std::wstring& program, const std::vector<std::wstring>& args,
                                DWORD timeout_ms) {
    DebugCapture cap;
    std::wstring path = ResolveProgram(program);
    std::wstring cmd = BuildCommandLine(path, args);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring dir = SuiteDir();
    if (!::CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                          dir.c_str(), &si, &pi))
        return cap;
    ovel::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    DWORD start = ::GetTickCount();
    bool done = false;
    while (!done) {
        DEBUG_EVENT ev = {};
        if (!::WaitForDebugEvent(&ev, 100)) {
            if (::GetTickCount() - start >= timeout_ms) break;
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (ev.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT: {
            const auto& info = ev.u.DebugString;
            size_t chars = info.nDebugStringLength;
            if (info.fUnicode) {
                std::wstring s(chars, L'\0');
                SIZE_T got = 0;
                ::ReadProcessMemory(process.get(), info.lpDebugStringData, s.data(), chars * sizeof(wchar_t), &got);
                // Cut to what was really read from the program; the terminating null that the
                // length counts is then taken off.
                s.resize(got / sizeof(wchar_t));
                while (!s.empty() && s.back() == L'\0') s.pop_back();
                cap.strings.push_back(s);
            } else {
                std::string s(chars, '\0');
                SIZE_T got = 0;
                ::ReadProcessMemory(process.get(), info.lpDebugStringData, s.data(), chars, &got);
                s.resize(got);
                while (!s.empty() && s.back() == '\0') s.pop_back();
                cap.strings.push_back(ovel::Widen(s, CP_ACP));
            }
            break;
        }
        case CREATE_PROCESS_DEBUG_EVENT:
            // The file handle in this event, as in the DLL load event, is the debugger's to close.
            if (ev.u.CreateProcessInfo.hFile) ::CloseHandle(ev.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (ev.u.LoadDll.hFile) {
                // The name is taken from the handle, so this comes before the close. A name that
                // cannot be read leaves an empty entry.
                cap.modules.push_back(FileNameOf(ev.u.LoadDll.hFile));
                ::CloseHandle(ev.u.LoadDll.hFile);
            }
            break;
        case EXCEPTION_DEBUG_EVENT: {
            const EXCEPTION_RECORD& rec = ev.u.Exception.ExceptionRecord;
            constexpr DWORD kWidePrint = 0x4001000A;  // OutputDebugStringW's own event
            // The two parameters are the length in characters and the text's address in the
            // program's memory. With status left at DBG_CONTINUE the exception counts as handled,
            // so the program looks for no handler of its own.
            if (rec.ExceptionCode == kWidePrint && rec.NumberParameters >= 2) {
                size_t chars = static_cast<size_t>(rec.ExceptionInformation[0]);
                std::wstring s(chars, L'\0');
                SIZE_T got = 0;
                ::ReadProcessMemory(process.get(), reinterpret_cast<const void*>(rec.ExceptionInformation[1]),
                                    s.data(), chars * sizeof(wchar_t), &got);
                s.resize(got / sizeof(wchar_t));
                while (!s.empty() && s.back() == L'\0') s.pop_back();
                cap.strings.push_back(s);
            } else if (rec.ExceptionCode != EXCEPTION_BREAKPOINT) {
                // Breakpoints are ours to swallow; everything else goes to the program.
                status = DBG_EXCEPTION_NOT_HANDLED;
            }
            break;
        }
        case EXIT_PROCESS_DEBUG_EVENT:
            cap.exit_code = ev.u.ExitProcess.dwExitCode;
            cap.finished = true;
            // A flag and not a return, so that this last event is still continued below and the
            // process can finish exiting.
            done = true;
            break;
        default:
            break;
        }
        ::ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    }
    // Reached with done unset only on a timeout. The program is ended before the debugger
    // detaches, so that it does not run on without one.
    if (!done) {
        ::TerminateProcess(process.get(), 0xDEAD);
        ::DebugActiveProcessStop(pi.dwProcessId);
    }
    return cap;
}

// The buffer's layout: the writer's process id, then its text.
struct DebugOutputMonitor::State {
    // OutputDebugString looks for these three names, so they cannot be changed. If an object of
    // that name exists already, the call opens it.
    ovel::UniqueHandle mapping{::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                                    L"DBWIN_BUFFER")};
    ovel::UniqueHandle buffer_ready{::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY")};
    ovel::UniqueHandle data_ready{::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY")};
    // Manual-reset: once set, it stays set for the reader's next wait.
    ovel::UniqueHandle stop{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ovel::UniqueMapView view{::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0)};
    mutable std::mutex lock;
    std::vector<std::wstring> strings;
    std::thread reader;

    // Each pass marks the buffer free, waits for a writer and copies the text out. The copy must
    // be finished before the next pass frees the buffer, since another writer may then fill it.
    void Read() {
        const DWORD self = ::GetCurrentProcessId();
        // When both are signalled the wait reports the lower index, so stop comes first and wins
        // over waiting data.
        const HANDLE waits[] = {stop.get(), data_ready.get()};
        for (;;) {
            ::SetEvent(buffer_ready.get());
            if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) return;
            const auto* bytes = static_cast<const char*>(view.get());
            DWORD pid = 0;
            std::memcpy(&pid, bytes, sizeof pid);
            // Other processes write to the same buffer; their strings are dropped, and the next
            // pass frees it for the next writer.
            if (pid != self) continue;
            // The text has at most 4092 bytes after the process id, and the bound holds even
            // without a terminating null.
            const std::string text(bytes + sizeof pid, strnlen(bytes + sizeof pid, 4096 - sizeof pid));
            std::lock_guard<std::mutex> guard(lock);
            strings.push_back(ovel::WidenAnsi(text));
        }
    }
};

DebugOutputMonitor::DebugOutputMonitor() : state_(std::make_unique<State>()) {
    // Without a view there is no reader, and Strings stays empty. The thread holds a plain pointer
    // to the State, which stays valid because the destructor joins before state_ goes.
    if (state_->view) state_->reader = std::thread([state = state_.get()] { state->Read(); });
}

DebugOutputMonitor::~DebugOutputMonitor() {
    ::SetEvent(state_->stop.get());
    if (state_->reader.joinable()) state_->reader.join();
}

std::vector<std::wstring> DebugOutputMonitor::Strings() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->strings;
}

// The text must equal a whole entry, not a part of one. It looks at least once, even with a
// timeout of 0.
bool DebugOutputMonitor::Saw(const std::wstring& text, DWORD timeout_ms) const {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const std::vector<std::wstring> seen = Strings();
        if (std::find(seen.begin(), seen.end(), text) != seen.end()) return true;
        if (::GetTickCount() - start >= timeout_ms) return false;
        ::Sleep(20);
    }
}

// Compares names without regard to case. The wait holds for each program in turn: three matches
// with wait_ms at 1000 can take up to three seconds.
void EndProgramsNamed(const wchar_t* exe_name, DWORD wait_ms) {
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE and not with null, so both are
    // tested.
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (::lstrcmpiW(entry.szExeFile, exe_name) != 0) continue;
        ovel::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), wait_ms);
    }
}

// The snapshot is taken once, so programs of that name started later are not waited for.
bool WaitForProgramsNamedToEnd(const wchar_t* exe_name, DWORD timeout_ms) {
    const DWORD start = ::GetTickCount();
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (::lstrcmpiW(entry.szExeFile, exe_name) != 0) continue;
        ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        // All the waits share one limit: with a timeout of 1000 and 700 ms spent, the next program
        // gets 300.
        const DWORD waited = ::GetTickCount() - start;
        if (waited >= timeout_ms || ::WaitForSingleObject(process.get(), timeout_ms - waited) != WAIT_OBJECT_0)
            return false;
    }
    return true;
}

std::vector<DWORD> ProcessThreads() {
    std::vector<DWORD> ids;
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    // A thread snapshot covers the whole system, hence the check of the owner.
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry))
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
    return ids;
}

// The ids in before should come from ProcessThreads, called ahead of the work; those threads are
// not waited for. The caller's own thread must be among them, or it would wait for itself.
bool WaitForThreadsEndedSince(const std::vector<DWORD>& before, DWORD timeout_ms) {
    const DWORD start = ::GetTickCount();
    std::vector<DWORD> seen = before;
    // Again until a look finds none: a worker may have started another.
    for (bool waited = true; waited;) {
        waited = false;
        for (DWORD id : ProcessThreads()) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
            // Noted before the open, so that a later look passes over this thread whether or not
            // it could be opened.
            seen.push_back(id);
            // A thread that is gone already cannot be opened.
            ovel::UniqueHandle thread(::OpenThread(SYNCHRONIZE, FALSE, id));
            if (!thread) continue;
            waited = true;
            // Messages sent to this thread's windows are answered meanwhile: a
            // worker may wait on one.
            for (;;) {
                const DWORD spent = ::GetTickCount() - start;
                if (spent >= timeout_ms) return false;
                HANDLE handle = thread.get();
                const DWORD woke = ::MsgWaitForMultipleObjects(1, &handle, FALSE, timeout_ms - spent, QS_SENDMESSAGE);
                if (woke == WAIT_OBJECT_0) break;
                if (woke != WAIT_OBJECT_0 + 1) return false;
                // The peek itself runs the window procedures for sent messages; posted ones stay
                // in the queue.
                MSG msg;
                ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
        }
    }
    return true;
}

}  // namespace testsupport
