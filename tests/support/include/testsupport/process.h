// Starting and watching processes from tests.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class OutputReader;

// Folder of the running test program, with a trailing backslash: the suite's
// folder, where the programs under test are built.
std::wstring SuiteDir();
// "win7" or "win8": the suite's Wine prefix this test runs in (from
// WINEPREFIX; empty elsewhere). Files in the suite's folder, which both
// prefixes share, take it into their names: process ids repeat across them.
std::wstring PrefixTag();
// Windows' system folder of the prefix ("C:\windows\system32\").
std::wstring SystemDir();
// Quotes one argument by the rules of CommandLineToArgvW.
std::wstring QuoteArg(const std::wstring& arg);

// Ends every running process of this program file name ("AutoTurn.exe"),
// each awaited up to `wait_ms`: one started by an earlier test and left running.
void EndProgramsNamed(const wchar_t* exe_name, DWORD wait_ms = 30000);

struct ProcessOptions {
    bool capture_output = false;  // standard output and error into Output()
    bool hidden = true;
    std::wstring working_dir;     // empty: the suite's folder
    std::wstring desktop;         // empty: the parent's desktop
};

class Process {
public:
    Process();
    ~Process();  // kills the process if it still runs
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;

    // program: a path; a bare name is taken from the suite's folder.
    bool Start(const std::wstring& program, const std::vector<std::wstring>& args,
               const ProcessOptions& options = {});
    // Waits; false on time-out. The exit code is then in ExitCode().
    bool Wait(DWORD timeout_ms);
    void Kill();
    [[nodiscard]] bool Running() const;
    [[nodiscard]] DWORD ExitCode() const { return exit_code_; }
    [[nodiscard]] DWORD Pid() const { return pid_; }
    [[nodiscard]] HANDLE Handle() const { return process_.get(); }
    // Captured output so far (UTF-8 or the console code page, as the child
    // wrote it). A thread of its own reads the pipe while the child runs, so
    // a child writing much is never held on a full pipe.
    [[nodiscard]] std::string Output() const;

private:
    ovel::UniqueHandle process_;
    std::unique_ptr<OutputReader> reader_;
    DWORD pid_ = 0;
    DWORD exit_code_ = STILL_ACTIVE;
};

struct RunResult {
    bool finished = false;  // false: timed out and killed
    DWORD exit_code = 0;
    std::string output;
};

// Runs a program to its end (or kills it after timeout_ms).
RunResult RunProgram(const std::wstring& program, const std::vector<std::wstring>& args,
              DWORD timeout_ms = 60000, ProcessOptions options = {});

struct DebugCapture {
    bool finished = false;
    DWORD exit_code = 0;
    // OutputDebugString texts, in order. As on Windows 7, wide texts reach the
    // debugger through the ANSI code page.
    std::vector<std::wstring> strings;
    // The file names (no folder) of the DLLs it loaded, in order.
    std::vector<std::wstring> modules;
};

// Runs a program under a small debug loop and collects its debugger output
// and the DLLs it loads.
DebugCapture CaptureDebugOutput(const std::wstring& program, const std::vector<std::wstring>& args,
                                DWORD timeout_ms = 60000);

// Waits until every process of this program file name that runs now has
// ended by itself; false when one still runs after timeout_ms.
bool WaitForProgramsNamedToEnd(const wchar_t* exe_name, DWORD timeout_ms = 30000);

// The threads this process runs now: a mark from which to await the workers
// a step starts.
std::vector<DWORD> ProcessThreads();
// Waits until every thread of this process that `before` does not list has
// ended: the workers started since the mark have done their work, and any
// result they had has been handed over (posted ones wait in the queue; sent
// ones are answered meanwhile). False on time-out.
bool WaitForThreadsEndedSince(const std::vector<DWORD>& before, DWORD timeout_ms = 30000);

}  // namespace testsupport
