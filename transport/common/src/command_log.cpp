#include <cmdtransport/command_log.h>

#include <cmdtransport/transport.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/text.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cstdio>
#include <mutex>

namespace cmdtransport {

namespace {

constexpr std::size_t kMaxLineBytes = 1053;  // time stamp and text, without CR LF
constexpr const char* kMasked = "***";

// The switch as of now. The key is watched, so a change reaches the very
// next line, and a value that did not change is not read again for every
// line (a registry round trip each time). A caller that has another object
// to test may have it tested in the same wait: one system call for both.
class LogSwitch {
public:
    bool Enabled(HANDLE other = nullptr, bool* other_signalled = nullptr) noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        if (!event_) event_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!key_ && ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE | KEY_NOTIFY, key_.put()) !=
                         ERROR_SUCCESS) {
            if (other) *other_signalled = ::WaitForSingleObject(other, 0) != WAIT_TIMEOUT;
            return false;  // no key: off, and looked for again next time
        }
        if (armed_) {
            // The change event first: a wait for any object reports the
            // lowest index signalled, so the other object counts as
            // signalled only when the switch is known unchanged.
            const HANDLE objects[2] = {event_.get(), other};
            const DWORD waited = ::WaitForMultipleObjects(other ? 2 : 1, objects, FALSE, 0);
            if (waited == WAIT_TIMEOUT || (other && waited == WAIT_OBJECT_0 + 1)) {
                if (other) *other_signalled = waited != WAIT_TIMEOUT;
                return enabled_;
            }
        }
        if (other) *other_signalled = ::WaitForSingleObject(other, 0) != WAIT_TIMEOUT;
        // First use or changed: watch again, then read.
        armed_ =
            event_ && ::RegNotifyChangeKeyValue(key_.get(), FALSE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                                event_.get(), TRUE) == ERROR_SUCCESS;
        LSTATUS read = ERROR_SUCCESS;
        enabled_ = ovel::ReadRegistryDword(key_.get(), kWriteLogValue, &read) == 1u;
        if (read == ERROR_KEY_DELETED) {
            key_.reset();
            armed_ = false;
        }
        return enabled_;
    }

private:
    std::mutex lock_;
    ovel::UniqueRegKey key_;
    ovel::UniqueHandle event_;
    bool armed_ = false;
    bool enabled_ = false;
};

LogSwitch& TheLogSwitch() noexcept {
    static LogSwitch* log_switch = new LogSwitch;  // used until the process ends
    return *log_switch;
}

bool LogEnabled() noexcept { return TheLogSwitch().Enabled(); }

// Which text of a message may carry a secret: the text argument of the string
// setters, the first result of the text getters.
struct MaskRule {
    const char* name;
    int param;   // index in Param, -1 none
    int result;  // index in Result, -1 none
};
constexpr MaskRule kMaskRules[] = {
    {"OVELCMD_SetParamString", 2, -1},  {"OVELCMD_SetParamStringArray", 3, -1},
    {"OVELCMD_GetParamString", -1, 0},  {"OVELCMD_GetParamStringArray", -1, 0},
    {"OVELCMD_GetResultString", -1, 0}, {"OVELCMD_GetResultStringArray", -1, 0},
    {"OVELCMD_GetEventString", -1, 0},  {"OVELCMD_GetEventStringArray", -1, 0},
};

// Beside the program: the server's current folder is not its own (services
// start in System32) and other code of the process may change it.
const std::wstring& LogPath() {
    static const std::wstring path = [] {
        std::wstring folder = ovel::ProgramFolder();
        return folder.empty() ? folder : folder + L"Command.log";
    }();
    return path;
}

void AppendToFile(const std::string& line) noexcept {
    const std::wstring& path = LogPath();
    if (path.empty()) return;
    // No sharing: a line either goes in whole or, while another writer holds
    // the file, is lost.
    ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

std::string FormatLogLine(const SYSTEMTIME& t, std::string_view text) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    std::string line = stamp;
    line.append(text);
    if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
    line += "\r\n";
    return line;
}

namespace {
void WriteLine(std::string_view text) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    AppendToFile(FormatLogLine(now, text));
}
}  // namespace

void WriteCommandLogAnsi(std::string_view text) noexcept {
    try {
        if (LogEnabled()) WriteLine(text);
    } catch (...) {
        ovel::Trace(L"Command log: a line was not written (exception)\n");
    }
}

void WriteCommandLog(std::wstring_view text) noexcept {
    try {
        if (LogEnabled()) WriteLine(ovel::Narrow(text, CP_ACP));
    } catch (...) {
        ovel::Trace(L"Command log: a line was not written (exception)\n");
    }
}

bool CommandLogEnabled() noexcept { return LogEnabled(); }
bool CommandLogEnabled(HANDLE other, bool& other_signalled) noexcept {
    other_signalled = false;
    return TheLogSwitch().Enabled(other, &other_signalled);
}

bool LogSwitchProbe::EnsureThread() noexcept {
    if (stop_) return false;
    if (running_) return true;
    // The thread keeps its module loaded while it runs, and lets go of it
    // as it ends.
    ovel::UniqueModule module;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&LogSwitchProbe::ThreadMain),
                         module.put());
    ovel::UniqueHandle thread(module ? ::CreateThread(nullptr, 64 * 1024, &LogSwitchProbe::ThreadMain, this,
                                                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                                     : nullptr);
    if (!thread) return false;
    module.release();  // the thread lets go of it as it ends
    running_ = true;
    return true;
}

void LogSwitchProbe::Start(HANDLE other, Job job, void* context) noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    other_ = other;
    job_ = job;
    context_ = context;
    in_place_ = !EnsureThread();
    state_ = in_place_ ? State::kIdle : State::kAsked;
    ::ReleaseSRWLockExclusive(&lock_);
    if (!in_place_) ::WakeAllConditionVariable(&changed_);
}

void LogSwitchProbe::RunAside(Job job, void* context) noexcept {
    if (!job) return;
    ::AcquireSRWLockExclusive(&lock_);
    const bool queued = aside_count_ < kAsideLimit && EnsureThread();
    if (queued) asides_[(aside_first_ + aside_count_++) % kAsideLimit] = Aside{job, context};
    ::ReleaseSRWLockExclusive(&lock_);
    if (!queued) {
        job(context);
        return;
    }
    ::WakeAllConditionVariable(&changed_);
}

bool LogSwitchProbe::Finish(bool& other_signalled) noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    if (in_place_ || state_ == State::kIdle || state_ == State::kAsked) {
        state_ = State::kIdle;
        HANDLE other = other_;
        const Job job = job_;
        void* context = context_;
        in_place_ = false;
        job_ = nullptr;
        ::ReleaseSRWLockExclusive(&lock_);
        other_signalled = false;
        const bool enabled = other ? TheLogSwitch().Enabled(other, &other_signalled) : TheLogSwitch().Enabled();
        if (job) job(context);
        return enabled;
    }
    while (state_ != State::kDone) ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    state_ = State::kIdle;
    other_signalled = other_signalled_;
    const bool enabled = enabled_;
    ::ReleaseSRWLockExclusive(&lock_);
    return enabled;
}

void LogSwitchProbe::Stop() noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    stop_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeAllConditionVariable(&changed_);
}

void LogSwitchProbe::Resume() noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    stop_ = false;
    ::ReleaseSRWLockExclusive(&lock_);
}

DWORD WINAPI LogSwitchProbe::ThreadMain(void* self) {
    static_cast<LogSwitchProbe*>(self)->Run();
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&LogSwitchProbe::ThreadMain), &module);
    ::FreeLibraryAndExitThread(module, 0);
    return 0;
}

void LogSwitchProbe::Run() noexcept {
    ::AcquireSRWLockExclusive(&lock_);
    for (;;) {
        while (state_ != State::kAsked && aside_count_ == 0 && !stop_)
            ::SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
        // A test has its caller waiting: before the work set aside.
        if (state_ != State::kAsked) {
            if (aside_count_ == 0) break;
            const Aside aside = asides_[aside_first_];
            aside_first_ = (aside_first_ + 1) % kAsideLimit;
            --aside_count_;
            ::ReleaseSRWLockExclusive(&lock_);
            aside.job(aside.context);
            ::AcquireSRWLockExclusive(&lock_);
            continue;
        }
        state_ = State::kRunning;
        HANDLE other = other_;
        const Job job = job_;
        void* context = context_;
        ::ReleaseSRWLockExclusive(&lock_);
        bool signalled = false;
        const bool enabled = other ? TheLogSwitch().Enabled(other, &signalled) : TheLogSwitch().Enabled();
        if (job) job(context);
        ::AcquireSRWLockExclusive(&lock_);
        enabled_ = enabled;
        other_signalled_ = signalled;
        state_ = State::kDone;
        ::WakeAllConditionVariable(&changed_);
    }
    running_ = false;
    ::ReleaseSRWLockExclusive(&lock_);
}

std::string MaskedText(const XmlCmdMessage& message) { return MaskedText(message, message.Write()); }

std::string MaskedText(const XmlCmdMessage& message, const std::string& plain) {
    for (const MaskRule& rule : kMaskRules) {
        if (!ovel::EqualsNoCase(std::string_view(message.Name), rule.name)) continue;
        XmlCmdMessage copy = message;
        if (rule.param >= 0 && static_cast<std::size_t>(rule.param) < copy.Params.size())
            copy.Params[static_cast<std::size_t>(rule.param)] = kMasked;
        if (rule.result >= 0 && static_cast<std::size_t>(rule.result) < copy.Results.size())
            copy.Results[static_cast<std::size_t>(rule.result)] = kMasked;
        return copy.Write();
    }
    return plain;
}

std::string MaskMessage(std::string_view xml) {
    XmlCmdMessage message;
    if (!message.Read(xml)) return "[unreadable message of " + std::to_string(xml.size()) + " bytes]";
    return MaskedText(message);
}

void WriteMessageLog(std::string_view xml) noexcept {
    try {
        if (LogEnabled()) WriteLine(MaskMessage(xml));
    } catch (...) {
        ovel::Trace(L"Command log: a message was not written (exception)\n");
    }
}

}  // namespace cmdtransport
