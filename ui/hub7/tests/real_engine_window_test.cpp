// The settings window in the main program with the suite's command server
// and the real engine: opened and closed by commands pushed from another
// process, reading the levels through the server.
#include <cmdtest/real_engine.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kMainDialog[] = L"OvelSettingsMainDlg";
constexpr wchar_t kSettingsWindow[] = L"_Korvane Settings Hub";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The transport's log beside the server and the main program, written while
// the test runs.
struct TransportLog {
    TransportLog() {
        ::DeleteFileW(Path().c_str());
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 1, 0);
    }
    ~TransportLog() {
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, cmdtransport::kSettingsKey, cmdtransport::kWriteLogValue, 0);
    }
    static std::wstring Path() { return testsupport::SuiteDir() + L"Command.log"; }
    static std::string Text() {
        std::string text;
        HANDLE file = ::CreateFileW(Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return text;
        char buffer[4096];
        DWORD read = 0;
        while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
        ::CloseHandle(file);
        return text;
    }
};

TEST(SettingsWindowWithRealEngine, OpensAndClosesOnCommandsFromAnotherProcess) {
    testsupport::ScopedSimInstance machine(L"hub7-engine");
    TransportLog log;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    testsupport::Process main;
    testsupport::ProcessOptions options;
    options.working_dir = testsupport::SuiteDir();
    ASSERT_TRUE(main.Start(testsupport::SuiteDir() + L"OvelSettings.exe", {L"/s"}, session.Desktop().Options(options)));
    HWND mainDialog = testsupport::WaitForWindow(kMainDialog, {}, 60000);
    ASSERT_NE(mainDialog, nullptr) << "the main program did not come up";
    ASSERT_EQ(::FindWindowW(nullptr, kSettingsWindow), nullptr);

    // ISADMIN 1: the window runs with program level 1.
    EXPECT_EQ(session.Run({L"get:CmdSettingsHub::ShowDialog", L"int:0=1", L"push"}),
              "get CmdSettingsHub::ShowDialog 1\npush 0\n");
    HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 30000);
    ASSERT_NE(window, nullptr) << "no settings window";
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, main.Pid()) << "the main program hosts the window";
    RECT rc = {};
    ::GetWindowRect(window, &rc);
    EXPECT_EQ(rc.right - rc.left, 778);
    EXPECT_EQ(rc.bottom - rc.top, 538);
    EXPECT_EQ(rc.left, (::GetSystemMetrics(SM_CXFULLSCREEN) - 778) / 2);
    EXPECT_EQ(rc.top, (::GetSystemMetrics(SM_CYFULLSCREEN) - 538) / 2);
    testsupport::SaveScreenshot(window, L"hub7_real_engine_window");
    // Before anything else asks: the window's own reads of the levels.
    const std::string opened = TransportLog::Text();
    for (const char* command : {"CmdSetProgramPermissionLevel", "CmdGetProgramPermissionLevel",
                                "CmdGetUserPermissionLevel"})
        EXPECT_TRUE(Contains(opened, command)) << command << " not asked for by the window";

    // The level the window gave the engine, read back as the window reads it.
    EXPECT_EQ(session.Run({L"get:CmdGetProgramPermissionLevel", L"push", L"rint:0"}),
              "get CmdGetProgramPermissionLevel 1\npush 0\nr0 1\n");

    EXPECT_EQ(session.Run({L"get:CmdSettingsHub::CloseDialog", L"push"}), "get CmdSettingsHub::CloseDialog 1\npush 0\n");
    EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 30000)) << "the window stayed open";
    EXPECT_TRUE(::IsWindow(mainDialog)) << "the main program goes on";

    ::PostMessageW(mainDialog, WM_QUIT, 0, 0);
    if (!main.Wait(20000)) main.Kill();
    EXPECT_TRUE(Contains(TransportLog::Text().substr(opened.size()), "CmdEcoMode::GetEcoModeRunningTimer5Sec"))
        << "the close path did not ask for the eco timer";
}

}  // namespace
