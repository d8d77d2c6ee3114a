// The program whose window a thread's synchronous send waits on. The
// engine's sends to the suite's other windows wait for the answer and let
// sent messages in meanwhile, as that program may push a command back while
// it handles the message (the display manager, the main program opening the
// settings window); the command server serves a request that comes in during
// the wait only from that program. The engine and the server are modules of
// one process with no other storage in common: the mark is a variable of the
// process's environment, one per sending thread, which no other process can
// change.
#pragma once

#include <windows.h>

#include <cwchar>

namespace ovel {

// "OVEL_AWAITED_PROGRAM_<thread id>".
struct AwaitedProgramVariable {
    explicit AwaitedProgramVariable(DWORD thread_id) noexcept {
        std::swprintf(name, sizeof name / sizeof name[0], L"OVEL_AWAITED_PROGRAM_%lu", thread_id);
    }
    wchar_t name[40];
};

// The process whose window the thread's send waits on; 0 when none.
inline DWORD AwaitedProgram(DWORD thread_id) noexcept {
    const AwaitedProgramVariable variable(thread_id);
    wchar_t text[16] = {};
    const DWORD n = ::GetEnvironmentVariableW(variable.name, text, 16);
    return n > 0 && n < 16 ? static_cast<DWORD>(std::wcstoul(text, nullptr, 10)) : 0;
}

// Marks the program of `window` as awaited by this thread while it lives;
// a send nested in another puts the outer mark back at its end.
class AwaitingProgram {
public:
    explicit AwaitingProgram(HWND window) noexcept
        : variable_(::GetCurrentThreadId()), previous_(AwaitedProgram(::GetCurrentThreadId())) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        Set(process);
    }
    ~AwaitingProgram() { Set(previous_); }
    AwaitingProgram(const AwaitingProgram&) = delete;
    AwaitingProgram& operator=(const AwaitingProgram&) = delete;

private:
    void Set(DWORD process) noexcept {
        wchar_t text[16];
        std::swprintf(text, 16, L"%lu", process);
        ::SetEnvironmentVariableW(variable_.name, process ? text : nullptr);
    }

    AwaitedProgramVariable variable_;
    DWORD previous_;
};

}  // namespace ovel
