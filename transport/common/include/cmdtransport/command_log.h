// "Command.log": the transport's diagnostic log in the folder of the
// process's program (never the current folder, which may change), written
// only while HKLM\SOFTWARE\Korvane\OvelSettings\WriteLog is 1 (watched, so a
// change reaches the very next line). Request and reply texts are masked.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

class XmlCmdMessage;

namespace cmdtransport {

// One line; the text is converted to the ANSI code page.
void WriteCommandLog(std::wstring_view text) noexcept;
// One line of text already in the ANSI code page.
void WriteCommandLogAnsi(std::string_view text) noexcept;
// One request or reply message, masked (MaskMessage).
void WriteMessageLog(std::string_view xml) noexcept;

// The copy of a request or reply that may be shown: the texts of the string
// setters' text arguments and the text getters' results become "***". A text
// that does not read as a message is not shown at all.
std::string MaskMessage(std::string_view xml);
// The same for a record in hand; `plain`, when given, is message.Write()
// already made, returned as it is when nothing needs masking.
std::string MaskedText(const XmlCmdMessage& message);
std::string MaskedText(const XmlCmdMessage& message, const std::string& plain);

// Whether lines are written now (the WriteLog switch).
bool CommandLogEnabled() noexcept;
// The same, with `other` (a handle that can be waited for) tested in the same
// system call: `other_signalled` tells whether it was signalled. For a request
// path that checks a held process handle and the switch on every request.
bool CommandLogEnabled(HANDLE other, bool& other_signalled) noexcept;

// The switch tested by a thread of its own, for a request path with other
// system calls to make meanwhile. Start asks for a test made from then on
// (with `other` tested in the same wait, as above), and for `job` (when
// given) to run after it on the same thread; Finish waits for both and
// gives the switch. The test is as exact as one made in place at Finish,
// and its round trip to the system runs beside the caller's own. One
// caller at a time: Start and Finish in pairs. Stop lets the thread end (it
// holds its module while it runs) and makes no new one until Resume: in
// between, whatever thread calls, the work is done in place. Without a
// thread, or when the thread has not begun by Finish (a busy machine),
// Finish makes the test and the job in place.
//
// RunAside hands the thread work nobody waits for (the making of a request's
// next reply mapping), run after a test asked for meanwhile and before the
// thread ends; in place when there is no thread or kAsideLimit jobs are
// waiting already.
class LogSwitchProbe {
public:
    LogSwitchProbe() = default;
    LogSwitchProbe(const LogSwitchProbe&) = delete;
    LogSwitchProbe& operator=(const LogSwitchProbe&) = delete;

    static constexpr int kAsideLimit = 4;

    using Job = void (*)(void* context) noexcept;
    void Start(HANDLE other = nullptr, Job job = nullptr, void* context = nullptr) noexcept;
    bool Finish(bool& other_signalled) noexcept;
    bool Finish() noexcept {
        bool ignored = false;
        return Finish(ignored);
    }
    void RunAside(Job job, void* context) noexcept;
    void Stop() noexcept;
    void Resume() noexcept;

private:
    enum class State { kIdle, kAsked, kRunning, kDone };
    struct Aside {
        Job job;
        void* context;
    };
    static DWORD WINAPI ThreadMain(void* self);
    // Under the lock: the thread, made when none runs and the probe is not
    // stopped. False without one.
    bool EnsureThread() noexcept;
    void Run() noexcept;

    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    State state_ = State::kIdle;
    bool running_ = false;
    bool stop_ = false;
    bool in_place_ = false;  // no thread: Finish tests in place
    HANDLE other_ = nullptr;
    Job job_ = nullptr;
    void* context_ = nullptr;
    bool enabled_ = false;
    bool other_signalled_ = false;
    Aside asides_[kAsideLimit] = {};
    int aside_first_ = 0;
    int aside_count_ = 0;
};

// The line as written: time stamp and text cut to 1,053 bytes, then CR LF.
std::string FormatLogLine(const SYSTEMTIME& time, std::string_view text);

}  // namespace cmdtransport
