// The command server's start-up: the taskbar wait, one server per user, and
// the elevation rule for clients of users who are not administrators.
#include "server_session.h"

#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <testsupport/window.h>

#include <algorithm>
#include <thread>

using namespace transport_test;

namespace {

// Standard output of the suite's programs, without the C runtime's CRs.
std::string WithoutReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TEST(CommandServerStartup, WaitsForAVisibleTaskbarAndRunsOncePerUser) {
    MachineSettings settings;
    const std::wstring folder = MakeFolder(L"ovel-server-start");
    ::DeleteFileW(ServerLogPath().c_str());
    testsupport::ProcessOptions options;
    options.capture_output = true;
    options.working_dir = folder;

    // The default desktop has a taskbar, but not a visible one. A window of
    // this test there first, so the server finds the desktop ready.
    std::thread([&] {
        HWND here = ::CreateWindowExW(0, L"STATIC", L"here", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        testsupport::Process waiting;
        ASSERT_TRUE(waiting.Start(ServerProgram(), {}, options));
        // Past its mutex, and waiting.
        const std::wstring mutex = ServerTitle();
        EXPECT_TRUE(testsupport::PumpUntil(
            [&] { return ovel::UniqueHandle(::OpenMutexW(SYNCHRONIZE, FALSE, mutex.c_str())).valid(); }, 60000));
        // The time is the check: the server looks for a visible taskbar
        // every kTaskbarPollMs and would have made its window by then.
        constexpr DWORD kTaskbarPollMs = 1000;
        testsupport::PumpMessages(4 * kTaskbarPollMs);
        EXPECT_TRUE(waiting.Running());
        EXPECT_EQ(::FindWindowW(cmdtransport::kServerClass, nullptr), nullptr);
        EXPECT_FALSE(
            testsupport::RegGetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerStartValue, 0)
                .has_value());
        waiting.Kill();
        ::DestroyWindow(here);
    }).join();

    testsupport::ShellDesktop desktop(L"transport");
    ASSERT_TRUE(JoinTransportDesktop(desktop));
    testsupport::Process server;
    ASSERT_TRUE(server.Start(ServerProgram(), {}, desktop.Options(options)));
    HWND window = testsupport::WaitForWindow(ServerTitle(), cmdtransport::kServerClass, 60000);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(
        testsupport::RegGetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kServerStartValue, 0),
        1u);

    testsupport::RunResult second = testsupport::RunProgram(ServerProgram(), {}, 60000, desktop.Options(options));
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exit_code, 0u);
    EXPECT_EQ(WithoutReturns(second.output), "Another process already started.\n");

    ::PostMessageW(window, WM_DESTROY, 0, 0);
    ASSERT_TRUE(server.Wait(30000));
    EXPECT_EQ(server.ExitCode(), 0u);
    EXPECT_EQ(WithoutReturns(server.Output()), "OvelSettings Command Server has started...\n");
    // Beside the program, not in its current folder.
    EXPECT_EQ(::GetFileAttributesW((folder + L"\\Command.log").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string log = ReadFileText(ServerLogPath());
    EXPECT_TRUE(Contains(log, "] ======================================================================\r\n"));
    EXPECT_TRUE(Contains(log, "] |                        Server Start!!!!                            |\r\n"));
}

// Runs a program on the desktop with this process's token with the
// administrators group deny-only, as UAC runs an administrator's programs,
// and gives its standard output.
std::string RunAsFilteredAdministrator(const std::wstring& program, const std::wstring& desktop) {
    ovel::UniqueHandle token, restricted;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, token.put())) return "no token";
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    ::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size);
    SID_AND_ATTRIBUTES deny{admins, 0};
    if (!::CreateRestrictedToken(token.get(), 0, 1, &deny, 0, nullptr, 0, nullptr, restricted.put()))
        return "no restricted token";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ::CreatePipe(&read, &write, &inherit, 0);
    ovel::UniqueHandle out_read(read), out_write(write);
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    std::wstring desk = desktop;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.lpDesktop = desk.data();
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write;
    si.hStdError = write;
    std::wstring command = testsupport::QuoteArg(program);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessAsUserW(restricted.get(), program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                testsupport::SuiteDir().c_str(), &si, &pi))
        return "not started";
    ovel::UniqueHandle process(pi.hProcess), thread(pi.hThread);
    out_write.reset();
    std::string output;
    char buffer[512];
    DWORD got = 0;
    while (::ReadFile(out_read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
    ::WaitForSingleObject(process.get(), 30000);
    return WithoutReturns(output);
}

// Such a user is shown no shield icon, so is never held; a standard user is
// (gate_test.cpp, administrator_test.cpp: no such process runs under Wine).
TEST_F(ServerSession, AShieldedCommandOfAFilteredAdministratorIsNotHeld) {
    const std::wstring probe = testsupport::SuiteDir() + L"transport_client_probe.exe";
    testsupport::RunResult admin = testsupport::RunProgram(probe, {}, 30000, desktop_.Options());
    EXPECT_EQ(WithoutReturns(admin.output), "got 1 push 0 ran 1 unshielded push 0\n");
    EXPECT_EQ(RunAsFilteredAdministrator(probe, desktop_.Name()), "got 1 push 0 ran 1 unshielded push 0\n");
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Shielded"), 1);
}

}  // namespace
