// The suite's main program with this module beside it, in the Windows 8
// prefix: a settings request opens the window titled "Settings".
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

using namespace testsupport;

namespace {

std::wstring HostDir() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((SuiteDir() + L"..\\hub8window\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

TEST(Hub8MainProgram, ASettingsRequestOpensTheWindowAndTheEnginesCloseEndsIt) {
    ScopedSimInstance sim(L"hub8main");
    // No command server here: a "ServerStart" another test's server left
    // behind would hold the main program waiting for one.
    RegDeleteValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\OvelSettings", L"ServerStart");
    FakeCmdDefine(L"CmdSetProgramPermissionLevel");
    FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportKbdBacklitMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportWiFiMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    Process main;
    ProcessOptions options;
    options.hidden = false;
    options.working_dir = HostDir();
    ASSERT_TRUE(main.Start(HostDir() + L"OvelSettings.exe", {L"/s"}, options));
    HWND dialog = WaitForWindow(L"OvelSettingsMainDlg");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(::FindWindowW(nullptr, L"Settings"), nullptr);

    ASSERT_TRUE(Send(dialog, 0x52C, 1, 0, nullptr, 60000));
    HWND window = WaitForProcessWindow(main.Pid(), L"Settings", 60000);
    ASSERT_NE(window, nullptr);
    const std::vector<FakePush> pushes = FakeCmdPushes();
    EXPECT_TRUE(std::any_of(pushes.begin(), pushes.end(), [](const FakePush& p) {
        return p.command == L"CmdSetProgramPermissionLevel" && p.params == std::vector<std::wstring>{L"v:1"};
    }));
    SaveScreenshot(window, L"hub8-main-program");

    // A second request only brings the window forward.
    ASSERT_TRUE(Send(dialog, 0x52C, 1, 0, nullptr, 60000));
    EXPECT_EQ(::FindWindowW(nullptr, L"Settings"), window);

    // As CmdSettingsHub::CloseDialog sends it.
    EXPECT_TRUE(Send(window, WM_DESTROY, static_cast<WPARAM>(-1), 0));
    EXPECT_TRUE(WaitForWindowGone(L"Settings"));
    EXPECT_TRUE(main.Running()) << "the main program outlives its settings window";

    // And again: a new window.
    ASSERT_TRUE(Send(dialog, 0x52C, 1, 0, nullptr, 60000));
    EXPECT_NE(WaitForProcessWindow(main.Pid(), L"Settings", 60000), nullptr);
    main.Kill();
}

}  // namespace
