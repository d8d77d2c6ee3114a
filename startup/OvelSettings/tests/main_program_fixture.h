// Running the main program from its test folder: raw command lines, the
// fake modules' logs, a window of the test titled as a settings window.
#pragma once

#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <ovel/text.h>
#include <ovel/unique_handle.h>
#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mainprogram {

// The dialog title and the two message numbers here are written out, not taken from messages.h, so
// a change there has to be made here too.
inline constexpr wchar_t kMainDialog[] = L"OvelSettingsMainDlg";
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";
inline constexpr UINT kShowSettings = 0x52C;
inline constexpr UINT kSilentModeChange = 0x473;

inline std::wstring SuiteTestDir() {
    // GetFullPathNameW resolves the ".." and keeps the final backslash, so callers can append a
    // file name directly.
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((testsupport::SuiteDir() + L"..\\startuptest\\suite\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

inline std::wstring UserName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    ::GetUserNameW(name, &size);
    return name;
}

// A program started with exactly this text behind its name.
class RawProcess {
public:
    bool Start(const std::wstring& program, const std::wstring& tail) {
        std::wstring path = SuiteTestDir() + program;
        // The tail goes in unquoted and unchanged: "/s " keeps its trailing blank, and an empty
        // tail adds no blank after the quoted path. CreateProcessW may write to the command line,
        // so it gets the string's own writable buffer.
        std::wstring cmd = L"\"" + path + L"\"" + (tail.empty() ? L"" : L" " + tail);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!::CreateProcessW(path.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, SuiteTestDir().c_str(),
                              &si, &pi))
            return false;
        ::CloseHandle(pi.hThread);
        process_.reset(pi.hProcess);
        return true;
    }
    // Ends a program that a failed assertion left running; its dialog would otherwise make the
    // next test's SetUp fail.
    ~RawProcess() {
        if (Running()) ::TerminateProcess(process_.get(), 1);
    }
    // A zero timeout only polls. False covers both an ended program and one that never started, so
    // WaitPumping's condition holds at once after a failed Start.
    [[nodiscard]] bool Running() const { return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // Waits while pumping this thread's windows (a second instance sends to them).
    bool WaitPumping(DWORD timeout_ms) {
        return testsupport::PumpUntil([this] { return !Running(); }, timeout_ms);
    }

private:
    ovel::UniqueHandle process_;
};

// A top-level window of the test that logs the messages it gets.
class TestWindow {
public:
    // The window holds a raw pointer to this object, so the object must stay at its address as
    // long as the window exists. A second window with the same class name uses the class
    // registered first.
    explicit TestWindow(const wchar_t* title, const wchar_t* window_class = L"StartupTestWindow") {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &TestWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = window_class;
        ::RegisterClassW(&wc);
        hwnd_ = ::CreateWindowExW(0, window_class, title, WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TestWindow() { ::DestroyWindow(hwnd_); }
    struct Received {
        UINT message;
        WPARAM wparam;
        bool operator==(const Received& o) const { return message == o.message && wparam == o.wparam; }
    };
    // Filled by Proc, which runs only while the creating thread handles messages, so a test has to
    // pump while it waits for entries.
    std::vector<Received> received;
    [[nodiscard]] HWND hwnd() const { return hwnd_; }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // Null while CreateWindowExW is still running, because the pointer is stored only after it
        // returns; messages sent during creation go to DefWindowProcW.
        auto* self = reinterpret_cast<TestWindow*>(::GetWindowLongPtrW(h, GWLP_USERDATA));
        if (self && (m == kShowSettings || m == kSilentModeChange)) {
            self->received.push_back({m, w});
            return 0;
        }
        return ::DefWindowProcW(h, m, w, l);
    }
    HWND hwnd_ = nullptr;
};

class MainProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::FindWindowW(nullptr, kMainDialog), nullptr) << "a main program of an earlier run still runs";
        // No ServerStart value: no wait for the server.
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"ServerStart");
        testsupport::FakeCmdDefine(L"CmdSetCurrentUserName");
        testsupport::FakeCmdDefine(L"CmdPCInfo::SetLanguageID");
    }
    void TearDown() override {
        // The posted WM_QUIT ends the program's message loop. If the program still runs after 30
        // seconds, main_'s destructor terminates it.
        if (HWND dialog = ::FindWindowW(nullptr, kMainDialog)) ::PostMessageW(dialog, WM_QUIT, 0, 0);
        if (main_.Running()) main_.WaitPumping(30000);
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"ServerStart");
    }

    // Starts the first instance with "/s" and waits for its hidden dialog.
    HWND StartPrimary() {
        if (!main_.Start(L"OvelSettings.exe", L"/s")) return nullptr;
        HWND dialog = testsupport::WaitForWindow(kMainDialog);
        // Start-up ends with the movie colour window.
        if (dialog) WaitForCall(L"OvelMovieFake.dll|create|" + HandleText(dialog));
        return dialog;
    }
    // Runs a second instance to its end.
    bool RunSecond(const std::wstring& tail) {
        RawProcess second;
        // When the wait runs out, leaving this scope terminates the second instance.
        return second.Start(L"OvelSettings.exe", tail) && second.WaitPumping(60000);
    }

    // Decimal, as the fake module logs its create argument: handle 0x10052 becomes "65618".
    static std::wstring HandleText(HWND hwnd) { return std::to_wstring(reinterpret_cast<INT_PTR>(hwnd)); }
    static std::vector<std::wstring> Calls() { return simnb::GetLines(L"StartupFakeWindows", L"Calls"); }
    static void ClearCalls() { simnb::DeleteValue(L"StartupFakeWindows", L"Calls"); }
    // Matches a whole line anywhere in the log, so one left from an earlier step satisfies it at
    // once; call ClearCalls before waiting for a repeat.
    static bool WaitForCall(const std::wstring& line, DWORD timeout_ms = 60000) {
        return testsupport::PumpUntil(
            [&] {
                auto calls = Calls();
                return std::find(calls.begin(), calls.end(), line) != calls.end();
            },
            timeout_ms);
    }

    // Declared before main_ and so destroyed after it: the program is ended before its simulated
    // instance goes.
    testsupport::ScopedSimInstance sim_{L"main"};
    RawProcess main_;
};

}  // namespace mainprogram
