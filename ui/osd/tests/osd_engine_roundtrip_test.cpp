// The OSD in its host beside the real client, with the suite's command
// server: a silent-mode switch from another program reaches the OSD while the
// engine waits on it, and the OSD's own push back into that engine is served
// inside the wait; a killed server is replaced through the launcher's request
// and the OSD re-initialises the new one.
#include <cmdtest/real_engine.h>

#include <cmdtransport/transport.h>
#include <ovel/launcher_request.h>
#include <ovel/unique_handle.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kOsdTitle[] = L"-Display Manager-";
constexpr UINT kSilentModeSettingsChanged = 0x473;
constexpr char kTurboCalls[] = "\n--- turbo calls ---\n";

bool IsWindows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    return version.dwMajorVersion == 6 && version.dwMinorVersion == 2;
}

// The file as it is now. The server holds its log for one line at a time
// and shares it with no one: an open that meets a line being written waits
// for it, or the text read would miss the whole log.
std::string ReadText(const std::wstring& path) {
    ovel::UniqueHandle file;
    testsupport::WaitFor(
        [&] {
            HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
            const DWORD error = ::GetLastError();
            file.reset(opened);
            return file || error != ERROR_SHARING_VIOLATION;
        },
        30000);
    std::string text;
    if (!file) return text;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

// The server's request log beside it, switched on for the test.
class ServerLog {
public:
    ServerLog() {
        ::DeleteFileW(Path().c_str());
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 1, 0);
    }
    ~ServerLog() {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 0);
        ::DeleteFileW(Path().c_str());
    }
    ServerLog(const ServerLog&) = delete;
    ServerLog& operator=(const ServerLog&) = delete;
    static std::wstring Path() { return testsupport::SuiteDir() + L"Command.log"; }
    static std::string Text() { return ReadText(Path()); }
    static void Clear() { ::DeleteFileW(Path().c_str()); }
};

// A request to get a command of this exact name, as the server logs it.
std::string GetRequest(const std::string& name) { return "<Param>" + name + "</Param>"; }

// A window titled "Settings" on the session's desktop, on a thread of its
// own; on each 0x473 it keeps what on_message returns.
class SettingsWindow {
public:
    SettingsWindow(testsupport::ShellDesktop& desktop, std::function<std::string()> on_message)
        : on_message_(std::move(on_message)) {
        ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_ = std::thread([this, &desktop] { Run(desktop); });
        ::WaitForSingleObject(ready_.get(), 30000);
    }
    ~SettingsWindow() {
        if (window_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    [[nodiscard]] bool Ready() const { return window_ != nullptr; }
    [[nodiscard]] int Count() const { return count_; }
    std::string Seen(int index) const {
        std::lock_guard<std::mutex> guard(lock_);
        return index < static_cast<int>(seen_.size()) ? seen_[static_cast<std::size_t>(index)] : std::string();
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<SettingsWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == kSilentModeSettingsChanged && self) {
            std::string snapshot = self->on_message_();
            {
                std::lock_guard<std::mutex> guard(self->lock_);
                self->seen_.push_back(std::move(snapshot));
            }
            ++self->count_;
            return 0;
        }
        if (message == WM_CLOSE) {
            ::DestroyWindow(hwnd);
            return 0;
        }
        if (message == WM_DESTROY) {
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void Run(testsupport::ShellDesktop& desktop) {
        if (desktop.JoinCurrentThread()) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = L"OvelOsdTestSettings";
            ::RegisterClassW(&wc);
            HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"Settings", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                            nullptr, wc.hInstance, nullptr);
            if (window) ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            window_ = window;
        }
        ::SetEvent(ready_.get());
        if (!window_) return;
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
        ::UnregisterClassW(L"OvelOsdTestSettings", ::GetModuleHandleW(nullptr));
    }

    std::function<std::string()> on_message_;
    ovel::UniqueHandle ready_;
    std::thread thread_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<int> count_{0};
    mutable std::mutex lock_;
    std::vector<std::string> seen_;
};

struct OsdHost {
    testsupport::Process process;
    HWND osd = nullptr;

    bool Start(cmdtest::RealEngineSession& session) {
        if (!process.Start(testsupport::SuiteDir() + L"osd-host\\ovel_osd_host.exe", {}, session.Desktop().Options()))
            return false;
        osd = testsupport::WaitForWindow(kOsdTitle, {}, 60000);
        return osd != nullptr;
    }
    bool Close() {
        ::PostMessageW(::FindWindowW(L"OvelOsdHost", nullptr), WM_CLOSE, 0, 0);
        return process.Wait(30000);
    }
};

// Silent mode off, then on (option automatic): the engine sends 0x33BF with
// wParam 0, then 1, to the OSD and waits; the OSD pushes the turbo-mode index
// (1, then 2) into that engine meanwhile. The engine reports the change to
// "Settings" (0x473) only once the send has returned, so what the log and the
// turbo-mode library hold at that moment is what the OSD pushed inside the
// wait. The turbo-mode library is not used on Windows 8: there only the
// requests show.
TEST(OsdWithTheEngine, SilentModeSwitchIsAnsweredInsideTheEnginesWait) {
    testsupport::ScopedSimInstance machine(L"osd-engine-silent");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", L"10");
    ServerLog log;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    OsdHost host;
    ASSERT_TRUE(host.Start(session)) << "no OSD window";

    const std::string set_turbo = GetRequest("CmdTurboMode::CmdSetTurboModeStatus");
    SettingsWindow settings(session.Desktop(), [] {
        std::string text = ServerLog::Text() + kTurboCalls;
        for (const std::wstring& line : simnb::GetLines(L"TurboMode", L"Calls")) {
            for (wchar_t c : line) text += static_cast<char>(c);
            text += '\n';
        }
        return text;
    });
    ASSERT_TRUE(settings.Ready());

    struct Case {
        int on_off;
        const char* turbo_call;
    };
    const Case cases[] = {{0, "DllSwitchToMode 1"}, {1, "DllSwitchToMode 2"}};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("OnOff " + std::to_string(c.on_off));
        const std::string logged_before = ServerLog::Text();
        const std::string output =
            session.Run({L"get:CmdSilentModeControl::CmdSetSilentMode", L"int:0=" + std::to_wstring(c.on_off), L"push",
                         L"rint:0"});
        EXPECT_NE(output.find("push 0\nr0 1\n"), std::string::npos) << output;
        ASSERT_TRUE(testsupport::PumpUntil([&] { return settings.Count() > i; }, 30000)) << "no 0x473";

        const std::string seen = settings.Seen(i);
        const std::string turbo = seen.substr(seen.find(kTurboCalls));
        const std::string requests = seen.substr(0, seen.find(kTurboCalls));
        // The OSD's get and push of this round, before the report to "Settings".
        const std::size_t get = requests.find(set_turbo, logged_before.size());
        ASSERT_NE(get, std::string::npos) << requests.substr(logged_before.size());
        EXPECT_NE(requests.find("OVELCMD_PushCommand", get), std::string::npos);
        if (IsWindows8())
            EXPECT_EQ(turbo.find("DllSwitchToMode"), std::string::npos) << turbo;
        else
            EXPECT_NE(turbo.find(c.turbo_call), std::string::npos) << turbo;
    }

    ASSERT_TRUE(host.Close()) << "the host did not end";
}

// The launcher's side of a restart request: a new server on the session's
// desktop for each request.
class Launcher {
public:
    explicit Launcher(cmdtest::RealEngineSession& session) : session_(session) {
        event_.reset(::CreateEventW(nullptr, FALSE, FALSE, ovel::kLauncherEventName));
        mapping_.reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(ovel::kLaunchRecordSize), ovel::kLauncherMappingName));
        stop_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ovel-engine-restart-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        thread_ = std::thread([this] { Run(); });
    }
    ~Launcher() {
        ::SetEvent(stop_.get());
        thread_.join();
        StopServer();
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    [[nodiscard]] bool Ready() const { return event_ && mapping_; }
    [[nodiscard]] int Requests() const { return requests_; }
    // What the server started last printed so far: every request it got.
    std::string ServerOutput() {
        std::lock_guard<std::mutex> guard(lock_);
        return server_ ? server_->Output() : std::string();
    }

    // Ends the server this launcher started, as the session ends its own.
    void StopServer() {
        std::lock_guard<std::mutex> guard(lock_);
        if (!server_) return;
        if (HWND window = ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str()))
            ::PostMessageW(window, WM_DESTROY, 0, 0);
        if (!server_->Wait(30000)) server_->Kill();
        server_.reset();
    }

    static std::wstring ServerTitle() { return cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName()); }

private:
    void Run() {
        HANDLE waits[] = {event_.get(), stop_.get()};
        while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
            ++requests_;
            testsupport::ProcessOptions options;
            options.capture_output = true;
            options.working_dir = folder_;
            std::lock_guard<std::mutex> guard(lock_);
            server_ = std::make_unique<testsupport::Process>();
            server_->Start(testsupport::SuiteDir() + L"OvelSettingsCmdServer.exe", {},
                           session_.Desktop().Options(options));
        }
    }

    cmdtest::RealEngineSession& session_;
    ovel::UniqueHandle event_, mapping_, stop_;
    std::wstring folder_;
    std::thread thread_;
    std::mutex lock_;
    std::unique_ptr<testsupport::Process> server_;
    std::atomic<int> requests_{0};
};

HWND ClientWindowOf(DWORD pid) {
    for (HWND w = ::FindWindowExW(nullptr, nullptr, cmdtransport::kClientClass, nullptr); w;
         w = ::FindWindowExW(nullptr, w, cmdtransport::kClientClass, nullptr)) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner == pid) return w;
    }
    return nullptr;
}

bool KillSessionServer() {
    HWND window = ::FindWindowW(cmdtransport::kServerClass, Launcher::ServerTitle().c_str());
    if (!window) return false;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    ovel::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process || !::TerminateProcess(process.get(), 1)) return false;
    ::WaitForSingleObject(process.get(), 30000);
    return testsupport::WaitForWindowGone(Launcher::ServerTitle(), cmdtransport::kServerClass, 30000);
}

// The server dies; the client's watch tick (delivered here) finds none, asks
// the launcher, and hands "RestartServer" to the OSD, which gets its build's
// re-initialisation command from the new server. The rest of the start-up is
// not repeated there. What each server got is read from its console, where
// every request shows: the command log loses a line whenever the test holds
// the file open for reading at that moment.
TEST(OsdWithTheEngine, AServerRestartIsFollowedByTheReinitialisationCommand) {
    testsupport::ScopedSimInstance machine(L"osd-engine-restart");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", L"10");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    Launcher launcher(session);
    ASSERT_TRUE(launcher.Ready());
    OsdHost host;
    ASSERT_TRUE(host.Start(session)) << "no OSD window";
    const std::string start_up_done = GetRequest("CmdKeyhook::CmdStart");
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return session.ServerOutput().find(start_up_done) != std::string::npos; }, 60000))
        << "the start-up did not reach the engine";
    HWND client = ClientWindowOf(host.process.Pid());
    ASSERT_NE(client, nullptr);

    ASSERT_TRUE(KillSessionServer());
    ASSERT_TRUE(::PostMessageW(client, WM_TIMER, 1, 0));
    const std::string reinit =
        GetRequest(IsWindows8() ? "CmdDisplayManager::CmdRestartInitODMforWin8" : "CmdDisplayManager::CmdRestartInitODM");
    EXPECT_TRUE(testsupport::PumpUntil(
        [&] { return launcher.ServerOutput().find(reinit) != std::string::npos; }, 90000))
        << launcher.ServerOutput();
    EXPECT_EQ(launcher.Requests(), 1);
    const std::string after = launcher.ServerOutput();
    EXPECT_EQ(after.find(start_up_done), std::string::npos) << after;
    EXPECT_EQ(after.find(GetRequest(IsWindows8() ? "CmdDisplayManager::CmdInitODMforWin8" : "CmdDisplayManager::CmdInitODM")),
              std::string::npos)
        << after;

    EXPECT_TRUE(host.Close()) << "the host did not end";
    launcher.StopServer();
}

}  // namespace
