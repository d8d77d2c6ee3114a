// A command server of the test engine running on a shell desktop of the
// test's own, and this process's command client talking to it.
#pragma once

#include <ovelcmdclient/OvelSettingsCmdClient.h>

#include <cmdtransport/transport.h>

#include <ovel/module_path.h>
#include <ovel/unique_handle.h>

#include <testsupport/desktop.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace transport_test {

// The test engine and a copy of the server live in their own folder.
inline std::wstring ServerProgram() { return testsupport::SuiteDir() + L"cmdserver-test\\OvelSettingsCmdServer.exe"; }
inline std::wstring ServerTitle() { return cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName()); }

// Each program's Command.log is beside the program, whatever its current folder.
inline std::wstring ClientLogPath() { return ovel::ProgramFolder() + L"Command.log"; }
inline std::wstring ServerLogPath() { return testsupport::SuiteDir() + L"cmdserver-test\\Command.log"; }

inline std::string ReadFileText(const std::wstring& path) {
    ovel::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (file && ::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    return text;
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::wstring MakeFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// What the client's callbacks saw, in order.
struct Seen {
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<std::string> xml;

    void Add(std::string event, const char* text = nullptr) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(event));
        if (text) xml.emplace_back(text);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock);
        events.clear();
        xml.clear();
    }
};
inline Seen& Callbacks() {
    static Seen seen;
    return seen;
}
inline std::string XmlName(const char* text) {
    const std::string t = text;
    const std::size_t a = t.find("<Name>"), b = t.find("</Name>");
    return a == std::string::npos || b == std::string::npos ? std::string() : t.substr(a + 6, b - a - 6);
}
inline void OnEnter(OVELCMD_HANDLE h) { Callbacks().Add("enter " + std::to_string(h)); }
inline void OnExit(OVELCMD_HANDLE h) { Callbacks().Add("exit " + std::to_string(h)); }
inline void OnXmlEnter(const char* xml) { Callbacks().Add("xml-enter " + XmlName(xml), xml); }
inline void OnXmlExit(const char* xml) { Callbacks().Add("xml-exit " + XmlName(xml), xml); }

// The desktop the transport's tests share (under their lock), without a
// command server left over from an earlier test.
inline bool JoinTransportDesktop(testsupport::ShellDesktop& desktop) {
    if (!desktop.Start() || !desktop.JoinCurrentThread()) return false;
    if (HWND old = ::FindWindowW(cmdtransport::kServerClass, nullptr)) {
        ::PostMessageW(old, WM_DESTROY, 0, 0);
        testsupport::WaitForWindowGone({}, cmdtransport::kServerClass, 30000);
    }
    // One left by a test that ended at its time limit, on that test's
    // desktop, holds the user's server mutex.
    testsupport::EndProgramsNamed(L"OvelSettingsCmdServer.exe");
    return true;
}

// Machine settings of the transport, put back afterwards.
class MachineSettings {
public:
    MachineSettings() {
        Clear();
        // No process of a Wine prefix runs as the local system: the server
        // runs as the prefix's user, which the client is told to accept.
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerAccountValue,
                                  cmdtransport::CurrentUserName(), 0);
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 1, 0);
    }
    ~MachineSettings() { Clear(); }

private:
    static void Clear() {
        for (const wchar_t* value :
             {cmdtransport::kServerAccountValue, cmdtransport::kWriteLogValue, cmdtransport::kServerStartValue})
            testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, value, 0);
    }
};

class ServerSession : public ::testing::Test {
protected:
    void SetUp() override {
        client_folder_ = MakeFolder(L"ovel-client");
        server_folder_ = MakeFolder(L"ovel-server");
        ::DeleteFileW(ClientLogPath().c_str());
        ::DeleteFileW(ServerLogPath().c_str());
        wchar_t previous[MAX_PATH];
        ::GetCurrentDirectoryW(MAX_PATH, previous);
        previous_dir_ = previous;
        ::SetCurrentDirectoryW(client_folder_.c_str());
        Callbacks().Clear();

        ASSERT_TRUE(JoinTransportDesktop(desktop_)) << "no shell desktop with a visible taskbar";
        ASSERT_TRUE(StartServer());
        OVELCMD_Init();
        OVELCMD_AttachCmdMonitor(&OnEnter, &OnExit);
        OVELCMD_AttachXMLCmdMonitor(&OnXmlEnter, &OnXmlExit);
    }

    void TearDown() override {
        OVELCMD_DetachCmdMonitor(&OnEnter, &OnExit);
        OVELCMD_DetachXMLCmdMonitor(&OnXmlEnter, &OnXmlExit);
        OVELCMD_Release();
        StopServer();
        ::SetCurrentDirectoryW(previous_dir_.c_str());
    }

    bool StartServer() {
        std::lock_guard<std::mutex> guard(server_lock_);
        testsupport::ProcessOptions options;
        options.capture_output = true;
        options.working_dir = server_folder_;
        server_ = std::make_unique<testsupport::Process>();
        if (!server_->Start(ServerProgram(), {}, desktop_.Options(options))) return false;
        return testsupport::WaitForWindow(ServerTitle(), cmdtransport::kServerClass, 60000) != nullptr;
    }

    // Ends the server the way the engine's close command does; its output
    // is then in ServerOutput().
    void StopServer() {
        std::lock_guard<std::mutex> guard(server_lock_);
        if (!server_) return;
        if (HWND window = ::FindWindowW(cmdtransport::kServerClass, ServerTitle().c_str()))
            ::PostMessageW(window, WM_DESTROY, 0, 0);
        if (!server_->Wait(30000)) server_->Kill();
        output_ += server_->Output();
        server_.reset();
    }

    void KillServer() {
        std::lock_guard<std::mutex> guard(server_lock_);
        server_->Kill();
        server_->Wait(30000);
        output_ += server_->Output();
        server_.reset();
        testsupport::WaitForWindowGone(ServerTitle(), cmdtransport::kServerClass, 30000);
    }

    template <typename Pred>
    bool PumpUntil(Pred pred, DWORD timeout_ms = 30000) {
        return testsupport::PumpUntil(pred, timeout_ms);
    }
    bool PumpUntilSeen(const std::string& event, DWORD timeout_ms = 30000) {
        return PumpUntil(
            [&] {
                for (const std::string& e : Callbacks().Events())
                    if (e == event) return true;
                return false;
            },
            timeout_ms);
    }

    // The server and this process run in other folders than their programs'.
    std::string ClientLog() const { return ReadFileText(ClientLogPath()); }
    std::string ServerLog() const { return ReadFileText(ServerLogPath()); }
    const std::string& ServerOutput() const { return output_; }

    MachineSettings settings_;
    testsupport::ShellDesktop desktop_{L"transport"};
    std::mutex server_lock_;
    std::unique_ptr<testsupport::Process> server_;
    std::string output_;
    std::wstring client_folder_;
    std::wstring server_folder_;
    std::wstring previous_dir_;
};

}  // namespace transport_test
