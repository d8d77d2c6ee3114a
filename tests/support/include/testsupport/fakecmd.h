// Scripting the fake command module (OvelFakeCmd.dll) of window-module
// tests and reading its log. Works on the test's simulated notebook, which
// the programs it starts inherit (take a ScopedSimInstance first).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// One scripted result: a number or a text.
struct FakeResult {
    static FakeResult Value(int v) { return {false, v, {}}; }
    static FakeResult Text(std::wstring t) { return {true, 0, std::move(t)}; }
    bool is_text;
    int value;
    std::wstring text;
};

// The command exists and its pushes give these results.
void FakeCmdDefine(const std::wstring& command, const std::vector<FakeResult>& results = {});
// The command no longer exists.
void FakeCmdRemove(const std::wstring& command);
// Each push of the command takes this long.
void FakeCmdSetDelay(const std::wstring& command, DWORD ms);
// While one lives, each push of the command waits (at most 2 minutes) until
// Release() or the end of its life: a test sees the state while the command
// runs for as long as it needs.
class FakeCmdHold {
public:
    explicit FakeCmdHold(const std::wstring& command);
    ~FakeCmdHold();
    FakeCmdHold(const FakeCmdHold&) = delete;
    FakeCmdHold& operator=(const FakeCmdHold&) = delete;
    void Release();

private:
    std::wstring command_;
    HANDLE release_;
};

struct FakePush {
    DWORD thread_id;
    std::wstring command;
    // Parameters by index, as "v:<number>" or "s:<text>".
    std::vector<std::wstring> params;
};
std::vector<FakePush> FakeCmdPushes();
// How often a command observer was attached (duplicates included).
size_t FakeCmdObserverAttaches();

// The fake module's notice window in a process of this test (it exists once
// the module's OVELCMD_Init ran). Null on time-out.
HWND FakeCmdWindow(DWORD timeout_ms = 30000);
// Notices to the XML monitors of the process holding the fake module; each
// returns false when the window is missing or did not answer.
bool FakeCmdSendXml(bool enter, const std::string& xml);
bool FakeCmdSendEvent(const std::wstring& command, const std::vector<std::wstring>& results = {});
bool FakeCmdSendRestartServer();

// Folder of the window harness (fake module, test window module and host):
// "windowtest" beside the suite's folder, with a trailing backslash.
std::wstring WindowTestDir();

}  // namespace testsupport
