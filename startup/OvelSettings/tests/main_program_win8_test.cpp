// The main program in the Windows 8 prefix: the settings window gets the
// primary instance's administrator flag, and mode switches reach it.
#include "main_program_fixture.h"

using namespace mainprogram;

namespace {

TEST_F(MainProgramTest, OnWindows8TheSettingsWindowGetsTheAdministratorFlag) {
    HWND dialog = StartPrimary();
    ASSERT_NE(dialog, nullptr);
    ClearCalls();
    // wParam does not count: the prefix's user is an administrator.
    ASSERT_TRUE(testsupport::Send(dialog, kShowSettings, 0, 0, nullptr, 60000));
    EXPECT_EQ(Calls(), std::vector<std::wstring>{L"OvelSettingsHub2.dll|create|1"});
}

TEST_F(MainProgramTest, ModeSwitchesReachTheOpenWindows8SettingsWindow) {
    ASSERT_NE(StartPrimary(), nullptr);
    const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
        {L"LibraryMode", {L"OvelSettingsHub2.dll|create|1", L"Settings|message|0x52C|1"}},
        {L"GreenMode", {L"OvelSettingsHub2.dll|create|1", L"Settings|message|0x52C|2"}},
        {L"SilentModeChange", {L"Settings|message|0x473|1"}},
    };
    for (const auto& [tail, calls] : cases) {
        SCOPED_TRACE(ovel::Narrow(tail));
        ClearCalls();
        ASSERT_TRUE(RunSecond(tail));
        EXPECT_EQ(Calls(), calls);
    }
}

}  // namespace
