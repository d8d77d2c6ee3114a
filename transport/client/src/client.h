// State of the command client, one per process.
#pragma once

#include <ovelcmdclient/OvelSettingsCmdClient.h>

#include <cmdtransport/command_log.h>
#include <cmdtransport/security.h>

#include <ovel/unique_handle.h>

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cmdclient {

// A command handle the server gave this process, with the name it was asked
// for. Times are seconds since 1970; the retire time equals the add time
// until the engine discards the command.
struct HandleRecord {
    OVELCMD_HANDLE handle = 0;
    std::wstring name;
    bool retired = false;
    std::int64_t added = 0;
    std::int64_t retired_at = 0;
};

class HandleRecords {
public:
    static constexpr std::size_t kRetiredKeepLimit = 10000;

    void Add(OVELCMD_HANDLE handle, const std::wstring& name);
    // Passes for a known handle the engine has not discarded; otherwise
    // writes the "not find Command Handle" line.
    bool Check(OVELCMD_HANDLE handle);
    void Retire(OVELCMD_HANDLE handle);
    std::optional<HandleRecord> Find(OVELCMD_HANDLE handle) const;
    void Clear();

    // The latest push that passed the check; handle 0 when none.
    void SetLastPushed(OVELCMD_HANDLE handle);
    HandleRecord TakeLastPushed();

private:
    mutable std::mutex lock_;
    std::deque<HandleRecord> records_;
    HandleRecord last_pushed_;
};

// Commands that started and have not ended, for the diagnostic lines.
class RunningList {
public:
    void Add(const HandleRecord& record);
    void Remove(OVELCMD_HANDLE handle);
    // Writes one line per entry and empties the list; then the last-push line.
    void WriteDiagnostics(HandleRecords& records);
    void Clear();

private:
    std::mutex lock_;
    std::vector<HandleRecord> entries_;
};

// The server's window, accepted only when its process runs as the account
// the machine names for the server.
class ServerLink {
public:
    // The verified server window, or null. A window verified before is
    // asked again, on every call, whether its process is still the one
    // verified.
    HWND Find();
    // The same for the request path, reading the log switch (`log`) in the
    // same system call that checks the verified server: the server keeps its
    // window for the life of its process, and the held process handle keeps
    // the id from reuse, so a verified window is the server's until that
    // process ends. A request the window did not take calls Forget.
    HWND FindForRequest(bool& log);
    // The window verified before, with no system call, and a hold on its
    // process's handle for the request's probe to test (the handle stays
    // open while held, whatever verifies afresh meanwhile); null when none
    // is verified. A request tests the process before it sends.
    HWND Verified(std::shared_ptr<ovel::UniqueHandle>& process);
    // Drops the verified window: the next call verifies afresh.
    void Forget();
    // The process id of the server last verified (0 when none).
    DWORD VerifiedPid() const;
    // The server's account, as verified.
    cmdtransport::Sid ServerSid() const;

private:
    // Finds the server's window by its title and verifies its process.
    HWND Verify();

    mutable std::mutex lock_;
    DWORD pid_ = 0;
    HWND window_ = nullptr;
    // Kept open: the id cannot be reused while held.
    std::shared_ptr<ovel::UniqueHandle> process_;
    cmdtransport::Sid server_sid_;
};

template <typename Callback>
class CallbackList {
public:
    void Add(Callback callback) {
        if (!callback) return;
        std::lock_guard<std::mutex> guard(lock_);
        for (Callback c : list_)
            if (c == callback) return;
        list_.push_back(callback);
    }
    void Remove(Callback callback) {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = list_.begin(); it != list_.end(); ++it) {
            if (*it == callback) {
                list_.erase(it);
                return;
            }
        }
    }
    // Callbacks may attach or detach while they run: the call uses a copy.
    std::vector<Callback> Snapshot() const {
        std::lock_guard<std::mutex> guard(lock_);
        return list_;
    }

private:
    mutable std::mutex lock_;
    std::vector<Callback> list_;
};

// The next request's reply mapping, made and mapped by the probe's thread
// while a request is out (requests.cpp), so the next request finds it made.
struct MadeReplyMapping;

class SpareReplyMapping {
public:
    SpareReplyMapping() = default;
    SpareReplyMapping(const SpareReplyMapping&) = delete;
    SpareReplyMapping& operator=(const SpareReplyMapping&) = delete;
    ~SpareReplyMapping();

    // One is to be made under this number; the ticket names its making.
    std::uint64_t Expect(int number) noexcept;
    // The making of that ticket begins: false when it is no longer wanted
    // (a request took its number over, or the spare is closed).
    bool Begin(std::uint64_t ticket) noexcept;
    // The one kept when it was made for this server, else null (and one made
    // for another server is let go). Waits for one whose making has begun,
    // so the numbers stay in turn; one whose making has not begun is not
    // waited for: `reserved` is then its number, which the caller makes
    // itself, else -1.
    MadeReplyMapping* Take(const cmdtransport::Sid& server, int& reserved) noexcept;
    // The one whose making began, or null when it could not be made; kept
    // unless one is kept already or the spare is closed.
    void Put(MadeReplyMapping* made) noexcept;
    // Lets go of the one kept; none is kept again until Open.
    void Close() noexcept;
    void Open() noexcept;

private:
    enum class Making { kNone, kExpected, kBegun };

    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE put_ = CONDITION_VARIABLE_INIT;
    MadeReplyMapping* made_ = nullptr;
    Making making_ = Making::kNone;
    int number_ = 0;
    std::uint64_t ticket_ = 0;
    bool closed_ = false;
};

void FreeMadeReplyMapping(MadeReplyMapping* made) noexcept;

struct ClientState {
    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    bool initialised = false;

    // Held for the whole of each request. Recursive: a request that finds no
    // server tells the XML monitors "RestartServer" while it holds the lock,
    // and a monitor may answer that with a request of its own.
    std::recursive_mutex request_lock;
    int reply_counter = 0;
    // Tests the log switch and the server's process while a request makes
    // its reply mapping (under request_lock).
    cmdtransport::LogSwitchProbe probe;
    SpareReplyMapping spare;

    HandleRecords records;
    RunningList running;
    ServerLink server;

    CallbackList<OVELCMD_CALLBACK> enter;
    CallbackList<OVELCMD_CALLBACK> exit;  // monitor exits and observers
    CallbackList<OVELCMD_XMLCALLBACK> xml_enter;
    CallbackList<OVELCMD_XMLCALLBACK> xml_exit;
};

ClientState& State();

// Sends one request text and gives the reply text. False when there was no
// server, no reply mapping, no answer, or no readable reply.
bool SendServerRequest(const std::string& request, std::string& reply);

// Asks the launcher for a new server, waits for it, and tells the XML
// monitors "RestartServer". A hung server's window, still there until the
// launcher ends it, is not taken for the new one.
void RequestServerRestart(HWND hung = nullptr);

bool CreateClientWindow();
void DestroyClientWindow();

std::int64_t SecondsNow();

}  // namespace cmdclient
