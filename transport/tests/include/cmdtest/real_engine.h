// The suite's own command server with the real engine, started from the
// suite's folder on a shell desktop of the test's own, and a program that
// pushes commands to it through the public API (cmd_push.cpp lists its
// arguments). Tests that use it take the "ovel_cmdserver" lock; give the
// test a simulated machine of its own (testsupport::ScopedSimInstance)
// before the session starts, so the server inherits it.
#pragma once

#include <cmdtransport/transport.h>

#include <testsupport/desktop.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/window.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cmdtest {

class RealEngineSession {
public:
    // The server of `serverDir` (with its trailing backslash): the suite's
    // folder unless a test stages an engine build of its own.
    explicit RealEngineSession(const std::wstring& serverDir = testsupport::SuiteDir()) {
        SetSettings();
        if (!desktop_.Start() || !desktop_.JoinCurrentThread()) return;
        if (HWND old = ::FindWindowW(cmdtransport::kServerClass, nullptr)) {
            ::PostMessageW(old, WM_DESTROY, 0, 0);
            testsupport::WaitForWindowGone({}, cmdtransport::kServerClass, 30000);
        }
        // A server that an earlier test left (its test ended at its time
        // limit) lives on that test's desktop, out of FindWindow's sight, and
        // holds the user's server mutex: no new server would start.
        testsupport::EndProgramsNamed(L"OvelSettingsCmdServer.exe");
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"ovel-engine-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        testsupport::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = folder_;
        server_ = std::make_unique<testsupport::Process>();
        const std::wstring title = cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName());
        ready_ = server_->Start(serverDir + L"OvelSettingsCmdServer.exe", {}, desktop_.Options(options)) &&
                 testsupport::WaitForWindow(title, cmdtransport::kServerClass, 60000) != nullptr;
    }

    ~RealEngineSession() {
        if (server_) {
            const std::wstring title = cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName());
            if (HWND window = ::FindWindowW(cmdtransport::kServerClass, title.c_str()))
                ::PostMessageW(window, WM_DESTROY, 0, 0);
            if (!server_->Wait(30000)) server_->Kill();
        }
        ClearSettings();
    }
    RealEngineSession(const RealEngineSession&) = delete;
    RealEngineSession& operator=(const RealEngineSession&) = delete;

    // True once the server's window is up.
    [[nodiscard]] bool Ready() const { return ready_; }

    // Runs the pushing program with these arguments; its output with "\r"
    // taken out, or "timeout" / "exit <code>" appended when it failed.
    std::string Run(const std::vector<std::wstring>& args, DWORD timeout_ms = 60000) {
        testsupport::ProcessOptions options;
        options.capture_output = true;
        testsupport::Process host;
        if (!host.Start(testsupport::SuiteDir() + L"cmdpush\\ovel_cmd_push.exe", args, desktop_.Options(options)))
            return "not started (error " + std::to_string(::GetLastError()) + ")";
        const bool ended = host.Wait(timeout_ms);
        if (!ended) host.Kill();
        std::string output = host.Output();
        output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
        if (!ended) output += "timeout\n";
        else if (host.ExitCode() != 0) output += "exit " + std::to_string(host.ExitCode()) + "\n";
        return output;
    }

    // What the server printed so far (after the session ends: all of it).
    std::string ServerOutput() const { return server_ ? server_->Output() : std::string(); }
    testsupport::ShellDesktop& Desktop() { return desktop_; }

private:
    // No process of a Wine prefix runs as the local system: the server runs
    // as the prefix's user, which the client is told to accept.
    static void SetSettings() {
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerAccountValue,
                                  cmdtransport::CurrentUserName(), 0);
    }
    static void ClearSettings() {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerAccountValue,
                                    0);
    }

    testsupport::ShellDesktop desktop_{L"engine"};
    std::unique_ptr<testsupport::Process> server_;
    std::wstring folder_;
    bool ready_ = false;
};

}  // namespace cmdtest
