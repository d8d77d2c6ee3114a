// Handle records, the running list and the verified server window.
#include "client.h"

#include <cmdtransport/command_log.h>
#include <cmdtransport/transport.h>

#include <ovel/text.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace cmdclient {

namespace {

// Keeps the client's own state about commands and the server: the handles it was given, the
// commands listed as running, and the window whose process passed the account check. A handle is
// added, checked, possibly noted as last pushed, and later retired; a retired record is kept for a
// time so that a late use is logged with its dates. Diagnostics empty the running list and the
// last pushed record together. The window lookups try the held window first and fall back to
// Verify. Each class guards its state with its own lock.
SYSTEMTIME LocalTimeOf(std::int64_t seconds) {
    // Seconds since 1970 to a FILETIME (100 ns since 1601).
    const unsigned long long ticks = static_cast<unsigned long long>(seconds) * 10000000ull + 116444736000000000ull;
    // A FILETIME holds the count as two 32-bit halves. For seconds = 0 the count is
    // 116444736000000000, the start of 1970 in UTC, which is then shifted to local time.
    FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}, local{};
    SYSTEMTIME out{};
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &out);
    return out;
}

// A null record stands for an unknown handle: empty name, both dates at the start of 1970, gap 0.
// A record added at 100 and retired at 160 gives a gap of 60.
void WriteNotFoundLine(OVELCMD_HANDLE handle, const HandleRecord* record) {
    const SYSTEMTIME added = LocalTimeOf(record ? record->added : 0);
    const SYSTEMTIME retired = LocalTimeOf(record ? record->retired_at : 0);
    const std::string name = record ? ovel::Narrow(record->name, CP_ACP) : std::string();
    const long long gap = record ? record->retired_at - record->added : 0;
    char line[1024];
    std::snprintf(line, sizeof line,
                  "not find Command Handle : %u CommandName : %s AddTime [%d-%d-%d %d:%d:%d] "
                  "DeleteTime [%d-%d-%d %d:%d:%d] Gap : %lld sec",
                  handle, name.c_str(), added.wYear, added.wMonth, added.wDay, added.wHour, added.wMinute,
                  added.wSecond, retired.wYear, retired.wMonth, retired.wDay, retired.wHour, retired.wMinute,
                  retired.wSecond, gap);
    cmdtransport::WriteCommandLogAnsi(line);
}

// A handle's record, looked for from the newest: a command is checked,
// pushed and read soon after it was got, while the records of a long session
// run to thousands. The engine gives every command it makes a handle of its
// own, so the newest record of a handle is its first and only one.
template <typename Records, typename Pred>
auto NewestRecord(Records& records, OVELCMD_HANDLE handle, Pred also) {
    // The search runs backwards, so a miss is rend(), not end(). The caller holds the lock for as
    // long as it uses the iterator.
    return std::find_if(records.rbegin(), records.rend(),
                        [&](const HandleRecord& record) { return record.handle == handle && also(record); });
}
template <typename Records>
auto NewestRecord(Records& records, OVELCMD_HANDLE handle) {
    return NewestRecord(records, handle, [](const HandleRecord&) { return true; });
}

}  // namespace

std::int64_t SecondsNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

void HandleRecords::Add(OVELCMD_HANDLE handle, const std::wstring& name) {
    const std::int64_t now = SecondsNow();
    std::lock_guard<std::mutex> guard(lock_);
    // Past the limit, an add drops the oldest retired record, one at most: with a limit of 100, a
    // list of 101 stays at 101. Live records are not dropped here, so the list grows while none is
    // retired.
    if (records_.size() > kRetiredKeepLimit) {
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (it->retired) {
                records_.erase(it);
                break;
            }
        }
    }
    records_.push_back(HandleRecord{handle, name, false, now, now});
}

bool HandleRecords::Check(OVELCMD_HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto record = NewestRecord(records_, handle);
    if (record == records_.rend()) {
        WriteNotFoundLine(handle, nullptr);
        return false;
    }
    if (!record->retired) return true;
    // Logged under the lock, because the pointer leads into records_.
    WriteNotFoundLine(handle, &*record);
    return false;
}

void HandleRecords::Retire(OVELCMD_HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    // Records already retired are skipped, so a second call for the same handle changes nothing
    // and the first retire time stands.
    const auto record = NewestRecord(records_, handle, [](const HandleRecord& r) { return !r.retired; });
    if (record == records_.rend()) return;
    record->retired = true;
    record->retired_at = SecondsNow();
}

// Retired records are found too. The result is a copy, so it stays usable after the lock is
// released.
std::optional<HandleRecord> HandleRecords::Find(OVELCMD_HANDLE handle) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto record = NewestRecord(records_, handle);
    if (record == records_.rend()) return std::nullopt;
    return *record;
}

void HandleRecords::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    records_.clear();
}

void HandleRecords::SetLastPushed(OVELCMD_HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto record = NewestRecord(records_, handle);
    // A copy, so it outlives the record's removal from the list. An unknown handle leaves the
    // earlier one in place.
    if (record != records_.rend()) last_pushed_ = *record;
}

HandleRecord HandleRecords::TakeLastPushed() {
    std::lock_guard<std::mutex> guard(lock_);
    HandleRecord last = last_pushed_;
    // Emptied as it is handed over, so one push is reported once.
    last_pushed_ = HandleRecord{};
    return last;
}

void RunningList::Add(const HandleRecord& record) {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(record);
}

void RunningList::Remove(OVELCMD_HANDLE handle) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // One entry goes per call, the oldest with this handle; the return matters because the
        // erase invalidates the iterator.
        if (it->handle == handle) {
            entries_.erase(it);
            return;
        }
    }
}

void RunningList::WriteDiagnostics(HandleRecords& records) {
    std::lock_guard<std::mutex> guard(lock_);
    char line[1200];
    for (const HandleRecord& entry : entries_) {
        std::snprintf(line, sizeof line, "OnEnter OnExit Log Handle : %u / CommandName : %s", entry.handle,
                      ovel::Narrow(entry.name, CP_ACP).c_str());
        cmdtransport::WriteCommandLogAnsi(line);
    }
    entries_.clear();
    // Takes the records' lock while this list's lock is held. Code that needs both must keep that
    // order, or two threads can deadlock.
    const HandleRecord last = records.TakeLastPushed();
    if (last.handle >= 1) {
        std::snprintf(line, sizeof line, "Last PushCommand Log Handle : %u / CommandName : %s", last.handle,
                      ovel::Narrow(last.name, CP_ACP).c_str());
        cmdtransport::WriteCommandLogAnsi(line);
    }
}

void RunningList::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

HWND ServerLink::Find() {
    // The verified window while it lives: its process is held, so its id is
    // not reused, and a window still owned by that id is still the server's.
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (window_ && process_) {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(window_, &pid);
            // A window that is gone leaves pid at 0, which matches no verified id.
            if (pid == pid_) return window_;
        }
    }
    // Called after the block has released lock_: Verify takes the same lock, which is not
    // recursive.
    return Verify();
}

HWND ServerLink::FindForRequest(bool& log) {
    bool read = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (window_ && process_) {
            bool ended = false;
            // One call gives both the log switch and whether the process has ended. If it has
            // ended, the switch is already read and only the window is looked for again.
            log = cmdtransport::CommandLogEnabled(process_->get(), ended);
            read = true;
            if (!ended) return window_;
        }
    }
    HWND window = Verify();
    if (!read) log = cmdtransport::CommandLogEnabled();
    return window;
}

HWND ServerLink::Verified(std::shared_ptr<ovel::UniqueHandle>& process) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!window_ || !process_) return nullptr;
    // Sharing the handle keeps it open for the caller's wait even if Verify replaces process_
    // meanwhile. Whether the process still runs is left to the caller to test.
    process = process_;
    return window_;
}

void ServerLink::Forget() {
    std::lock_guard<std::mutex> guard(lock_);
    // The process and its id stay, so Verify can take a window of the same live process without
    // repeating the account check.
    window_ = nullptr;
}

HWND ServerLink::Verify() {
    static const std::wstring title = cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName());
    HWND window = ::FindWindowW(cmdtransport::kServerClass, title.c_str());
    if (!window) return nullptr;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == 0) return nullptr;

    std::lock_guard<std::mutex> guard(lock_);
    // WAIT_TIMEOUT from a zero wait means the process still runs. Its held handle keeps the id
    // from being reused, so the earlier account check still holds.
    if (pid == pid_ && process_ && ::WaitForSingleObject(process_->get(), 0) == WAIT_TIMEOUT) {
        window_ = window;
        return window;
    }

    // Cleared before the check, so a refusal leaves no window or process of the earlier server
    // behind.
    pid_ = 0;
    window_ = nullptr;
    process_.reset();
    const cmdtransport::Sid expected = cmdtransport::ExpectedServerSid();
    cmdtransport::ProcessIdentity identity;
    // Any process can use this class and title, so the account decides. An unknown expected
    // account counts as a refusal.
    if (expected.empty() || !cmdtransport::QueryProcessIdentity(pid, identity) || identity.user != expected) {
        cmdtransport::WriteCommandLog(L"Server window refused: its process does not run as the server account " +
                                      cmdtransport::ServerAccountName());
        return nullptr;
    }
    ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    // Without a process handle the window is still returned, but the next lookup verifies again in
    // full.
    if (process) process_ = std::make_shared<ovel::UniqueHandle>(std::move(process));
    pid_ = pid;
    window_ = window;
    server_sid_ = expected;
    return window;
}

DWORD ServerLink::VerifiedPid() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pid_;
}

cmdtransport::Sid ServerLink::ServerSid() const {
    std::lock_guard<std::mutex> guard(lock_);
    return server_sid_;
}

}  // namespace cmdclient
