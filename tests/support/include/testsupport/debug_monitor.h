// This process's own debugger output, read while the test runs.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// While it lives, collects this process's own OutputDebugString texts from
// the desktop's debug-output buffer, where a process with no debugger writes
// them. One at a time in a prefix: two would take each other's texts.
class DebugOutputMonitor {
public:
    DebugOutputMonitor();
    ~DebugOutputMonitor();
    DebugOutputMonitor(const DebugOutputMonitor&) = delete;
    DebugOutputMonitor& operator=(const DebugOutputMonitor&) = delete;
    // The texts so far, in order (through the ANSI code page).
    std::vector<std::wstring> Strings() const;
    // Whether this text has come, waiting up to timeout_ms for it: the
    // buffer is read on a thread of its own.
    bool Saw(const std::wstring& text, DWORD timeout_ms = 30000) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace testsupport
