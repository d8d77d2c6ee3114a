// The idle cost and memory of the suite as brought up by scripts/run-suite.sh
// (the launcher service, the command server it starts, the main program with
// its hidden dialog) and left alone: for each, the CPU ticks (100 a second,
// user and system) over the idle window, given per minute, and the resident
// set, next to a bare Wine program with a window started by this benchmark in
// the same prefix and run.
//
//   idle_bench.exe [--seconds N] [--settle N] [--bare PROGRAM] [--threads]
//                  [--after-window PROGRAM TITLE [--tour SIMSHOT] [--sessions N]]
//     --seconds  the idle window (default 60; the figures are per minute)
//     --settle   time left to the programs before the window (default 10)
//     --bare     the bare program (default notepad.exe)
//     --threads  also each thread of the suite's programs that used CPU
//     --after-window  first a second start of the main program (PROGRAM)
//                opens the settings window TITLE, which is closed again
//                once shown: the figures of the main program hidden again
//     --tour     while the window is open, SIMSHOT (the run command's
//                simshot.exe) shows each of its pages, sub-pages and popups
//     --sessions that open (and tour) and close N times (default 1)
//
// Runs in the suite's prefix; exits 1 when a program of the suite is missing.
#include "process_figures.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Options {
    DWORD seconds = 60;
    DWORD settle = 10;
    std::wstring bare = L"notepad.exe";
    bool threads = false;
    std::wstring window_program, window_title;
    std::wstring tour;  // simshot.exe, or none
    int sessions = 1;
};

struct Program {
    const char* label;
    std::wstring exe;
    std::vector<unsigned long> pids;
    std::vector<long long> start_ticks;
    std::vector<std::vector<benchproc::ThreadTicks>> start_threads;
};

struct FindWindowOf {
    DWORD pid;
    bool found;
};

BOOL CALLBACK VisibleWindowOf(HWND hwnd, LPARAM param) {
    auto* job = reinterpret_cast<FindWindowOf*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(hwnd, &owner);
    if (owner == job->pid && ::IsWindowVisible(hwnd)) {
        job->found = true;
        return FALSE;
    }
    return TRUE;
}

// Starts the bare program and waits until a window of it is visible.
bool StartBare(const std::wstring& program, PROCESS_INFORMATION& started) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    std::wstring command = program;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &started))
        return false;
    ::WaitForInputIdle(started.hProcess, 30000);
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 30000) {
        FindWindowOf job{started.dwProcessId, false};
        ::EnumWindows(&VisibleWindowOf, reinterpret_cast<LPARAM>(&job));
        if (job.found) return true;
        ::Sleep(50);
    }
    return false;
}

HWND WaitForTitle(const std::wstring& title, bool visible, DWORD timeout_ms) {
    const DWORD start = ::GetTickCount();
    do {
        HWND window = ::FindWindowW(nullptr, title.c_str());
        if (window && (!visible || ::IsWindowVisible(window))) return window;
        ::Sleep(50);
    } while (::GetTickCount() - start < timeout_ms);
    return nullptr;
}

// Runs the command line to its end (at most `limit_ms`), its output shown
// or, when `quiet`, dropped; its exit code, or -1 when it did not start or
// end.
long RunToEnd(const std::wstring& application, std::wstring command, DWORD limit_ms, bool quiet = false) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE nothing = quiet ? ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                           OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
    if (nothing != INVALID_HANDLE_VALUE) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = nothing;
        si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    const BOOL started = ::CreateProcessW(application.empty() ? nullptr : application.c_str(), command.data(), nullptr,
                                          nullptr, nothing != INVALID_HANDLE_VALUE, 0, nullptr, nullptr, &si, &pi);
    if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
    if (!started) return -1;
    ::CloseHandle(pi.hThread);
    DWORD code = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(pi.hProcess, limit_ms) != WAIT_OBJECT_0 || !::GetExitCodeProcess(pi.hProcess, &code)) {
        ::TerminateProcess(pi.hProcess, 1);
        code = static_cast<DWORD>(-1);
    }
    ::CloseHandle(pi.hProcess);
    return static_cast<long>(code);
}

// A second start of the main program opens the settings window; once it
// shows (and, with a tour, once the tour has shown all of it, saying what
// it showed unless `quiet`), it is closed as its close box would, and gone
// or hidden again.
bool OpenAndCloseWindow(const std::wstring& program, const std::wstring& title, const std::wstring& tour,
                        bool quiet) {
    RunToEnd(program, L"\"" + program + L"\"", 60000);
    HWND window = WaitForTitle(title, true, 60000);
    if (!window) return false;
    if (!tour.empty()) {
        const long toured = RunToEnd({}, L"\"" + tour + L"\" tour \"" + title + L"\"", 600000, quiet);
        if (toured != 0) {
            std::fprintf(stderr, "idle: the tour of the settings window ended with %ld\n", toured);
            return false;
        }
    }
    ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 30000) {
        if (!::IsWindow(window) || !::IsWindowVisible(window)) return true;
        ::Sleep(50);
    }
    return false;
}

const benchproc::ThreadTicks* ThreadIn(const std::vector<benchproc::ThreadTicks>& threads, unsigned long tid) {
    for (const auto& t : threads)
        if (t.tid == tid) return &t;
    return nullptr;
}

void PrintThreads(const Program& p, std::size_t i, double per_minute) {
    for (const auto& now : benchproc::Threads(p.pids[i])) {
        const auto* before = ThreadIn(p.start_threads[i], now.tid);
        const long long used = now.ticks - (before ? before->ticks : 0);
        if (used <= 0) continue;
        std::printf("idle:     thread %lu (%s): %.1f ticks/min%s\n", now.tid, now.name.c_str(), used * per_minute,
                    before ? "" : " (started in the window)");
    }
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--seconds" && i + 1 < argc) {
            options.seconds = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
        } else if (arg == L"--settle" && i + 1 < argc) {
            options.settle = static_cast<DWORD>(std::wcstoul(argv[++i], nullptr, 10));
        } else if (arg == L"--bare" && i + 1 < argc) {
            options.bare = argv[++i];
        } else if (arg == L"--threads") {
            options.threads = true;
        } else if (arg == L"--after-window" && i + 2 < argc) {
            options.window_program = argv[++i];
            options.window_title = argv[++i];
        } else if (arg == L"--tour" && i + 1 < argc) {
            options.tour = argv[++i];
        } else if (arg == L"--sessions" && i + 1 < argc) {
            options.sessions = _wtoi(argv[++i]);
        } else {
            return false;
        }
    }
    return options.seconds > 0 && options.sessions > 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: idle_bench [--seconds N] [--settle N] [--bare PROGRAM] [--threads] "
                             "[--after-window PROGRAM TITLE [--tour SIMSHOT] [--sessions N]]\n");
        return 2;
    }
    if (!options.window_program.empty()) {
        for (int session = 1; session <= options.sessions; ++session) {
            if (!OpenAndCloseWindow(options.window_program, options.window_title, options.tour, session > 1)) {
                std::fprintf(stderr, "idle: the settings window \"%ls\" did not open and close (session %d)\n",
                             options.window_title.c_str(), session);
                return 2;
            }
        }
        std::printf("idle: the settings window was opened%s and closed again, %d time(s)\n",
                    options.tour.empty() ? "" : ", every page, sub-page and popup shown,", options.sessions);
    }
    const std::wstring bare_exe = options.bare.substr(options.bare.find_last_of(L"\\/") + 1);
    const std::vector<unsigned long> bare_before = benchproc::FindPrograms(bare_exe);
    PROCESS_INFORMATION bare = {};
    if (!StartBare(options.bare, bare)) {
        std::fprintf(stderr, "idle: the bare program %ls did not show a window\n", options.bare.c_str());
        return 2;
    }

    std::vector<Program> programs = {
        {"launcher", L"OvelLauncher.exe", {}, {}, {}},
        {"command server", L"OvelSettingsCmdServer.exe", {}, {}, {}},
        {"main program", L"OvelSettings.exe", {}, {}, {}},
        {"bare program", bare_exe, {}, {}, {}},
    };
    bool missing = false;
    for (Program& p : programs) {
        for (unsigned long pid : benchproc::FindPrograms(p.exe)) {
            bool earlier_bare = &p == &programs.back();
            for (unsigned long old : bare_before) earlier_bare = earlier_bare && old != pid;
            if (&p == &programs.back() && !earlier_bare) continue;  // not the one started here
            p.pids.push_back(pid);
        }
        if (p.pids.empty()) {
            std::printf("idle: %s (%ls) is not running in this prefix\n", p.label, p.exe.c_str());
            missing = true;
        }
    }

    std::printf("idle: %lu s to settle, then an idle window of %lu s\n", options.settle, options.seconds);
    std::fflush(stdout);
    ::Sleep(options.settle * 1000);
    for (Program& p : programs)
        for (unsigned long pid : p.pids) {
            p.start_ticks.push_back(benchproc::Ticks(pid));
            p.start_threads.push_back(benchproc::Threads(pid));
        }
    ::Sleep(options.seconds * 1000);

    const double per_minute = 60.0 / options.seconds;
    double bare_mb = -1;
    for (unsigned long pid : programs.back().pids) bare_mb = benchproc::ResidentMb(pid);
    std::printf("idle: %-16s %8s %10s %12s %8s\n", "program", "pid", "ticks/min", "resident MB", "x bare");
    for (const Program& p : programs) {
        for (std::size_t i = 0; i < p.pids.size(); ++i) {
            const long long now = benchproc::Ticks(p.pids[i]);
            const double mb = benchproc::ResidentMb(p.pids[i]);
            const double ticks = now >= 0 && p.start_ticks[i] >= 0 ? (now - p.start_ticks[i]) * per_minute : -1;
            std::printf("idle: %-16s %8lu %10.1f %12.1f %8.2f\n", p.label, p.pids[i], ticks, mb,
                        bare_mb > 0 ? mb / bare_mb : 0.0);
            if (options.threads && &p != &programs.back()) PrintThreads(p, i, per_minute);
        }
    }
    std::fflush(stdout);

    ::TerminateProcess(bare.hProcess, 0);
    ::CloseHandle(bare.hThread);
    ::CloseHandle(bare.hProcess);
    return missing ? 1 : 0;
}
