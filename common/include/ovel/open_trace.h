// Time-stamped marks of a window's open, for finding where the open spends
// its time. Off unless the environment variable OVEL_OPEN_TRACE names a
// file: each mark then appends "<ms> <pid> <what>" to it (ms from the
// performance counter, which all processes of the machine share). Every
// module that includes this keeps its own switch and file handle.
#pragma once

#include <windows.h>

#include <cstdio>

namespace ovel {

class OpenTrace {
public:
    static bool Enabled() noexcept { return Instance().file_ != INVALID_HANDLE_VALUE; }

    static void Mark(const char* what) noexcept {
        OpenTrace& t = Instance();
        if (t.file_ == INVALID_HANDLE_VALUE) return;
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        char line[256];
        const int n = std::snprintf(line, sizeof line, "%.3f %lu %s\r\n",
                                    static_cast<double>(now.QuadPart) * 1000.0 / t.frequency_,
                                    ::GetCurrentProcessId(), what);
        if (n <= 0) return;
        DWORD written = 0;
        ::WriteFile(t.file_, line, static_cast<DWORD>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1),
                    &written, nullptr);
    }

private:
    OpenTrace() noexcept {
        wchar_t path[MAX_PATH] = {};
        const DWORD n = ::GetEnvironmentVariableW(L"OVEL_OPEN_TRACE", path, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return;
        file_ = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        frequency_ = static_cast<double>(f.QuadPart);
    }
    static OpenTrace& Instance() noexcept {
        static OpenTrace* trace = new OpenTrace;  // kept until the process ends
        return *trace;
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    double frequency_ = 1;
};

// Marks the start and the end of a scope ("<what> {" and "<what> }").
class OpenTraceScope {
public:
    explicit OpenTraceScope(const char* what) noexcept : what_(what) {
        if (!OpenTrace::Enabled()) return;
        char text[160];
        std::snprintf(text, sizeof text, "%s {", what_);
        OpenTrace::Mark(text);
    }
    ~OpenTraceScope() {
        if (!OpenTrace::Enabled()) return;
        char text[160];
        std::snprintf(text, sizeof text, "%s }", what_);
        OpenTrace::Mark(text);
    }
    OpenTraceScope(const OpenTraceScope&) = delete;
    OpenTraceScope& operator=(const OpenTraceScope&) = delete;

private:
    const char* what_;
};

}  // namespace ovel
