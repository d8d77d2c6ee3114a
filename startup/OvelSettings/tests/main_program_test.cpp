// The main program under Wine (Windows 7 prefix): start-up with "/s", the
// wait for the command server, and what a second start forwards.
#include "main_program_fixture.h"

#include <forward.h>

#include <testsupport/icons.h>

#include <cwchar>

using namespace mainprogram;
using testsupport::FakeCmdPushes;

namespace {

std::vector<std::wstring> PushLines() {
    std::vector<std::wstring> lines;
    for (const testsupport::FakePush& p : FakeCmdPushes()) {
        std::wstring line = p.command;
        for (const std::wstring& param : p.params) line += L" " + param;
        lines.push_back(line);
    }
    return lines;
}

std::wstring LanguageText() {
    wchar_t text[8] = {};
    std::swprintf(text, 8, L"%04X", static_cast<unsigned>(::GetUserDefaultUILanguage()));
    return text;
}

TEST_F(MainProgramTest, StartsUpHiddenPushesUserAndLanguageAndEndsOnQuit) {
    HWND dialog = StartPrimary();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(::IsWindowVisible(dialog));
    ovel::UniqueHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, (L"OvelSettingsClientMutex_" + UserName()).c_str()));
    EXPECT_TRUE(mutex);

    EXPECT_EQ(PushLines(), (std::vector<std::wstring>{L"CmdSetCurrentUserName s:" + UserName(),
                                                      L"CmdPCInfo::SetLanguageID s:" + LanguageText()}));
    // The display and movie colour windows are owned by the hidden dialog.
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"OvelDisplayManager.dll|create|" + HandleText(dialog),
                                                  L"OvelMovieFake.dll|create|" + HandleText(dialog)}));

    ClearCalls();
    ASSERT_TRUE(::PostMessageW(dialog, WM_QUIT, 0, 0));
    ASSERT_TRUE(main_.WaitPumping(60000));
    // The windows go before the modules are freed.
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"OvelDisplayManager.dll|destroy", L"OvelMovieFake.dll|destroy",
                                                  L"OvelSettingsHub.dll|destroy"}));
}

TEST_F(MainProgramTest, WaitsForServerStartOneAndTheServerWindow) {
    // The time is the check: the program looks for the server every
    // kServerPollMs, and would have found it wrongly within that.
    constexpr DWORD kServerPollMs = 2000;
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"ServerStart", 2));
    ASSERT_TRUE(main_.Start(L"OvelSettings.exe", L"/s"));
    ::Sleep(kServerPollMs + 1000);  // more than one poll
    EXPECT_EQ(::FindWindowW(nullptr, kMainDialog), nullptr);

    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"ServerStart", 1));
    ::Sleep(kServerPollMs + 1000);
    EXPECT_EQ(::FindWindowW(nullptr, kMainDialog), nullptr) << "started without the server's window";
    EXPECT_TRUE(FakeCmdPushes().empty());

    TestWindow server(L"", L"OvelSettingsCmdServer");
    HWND dialog = testsupport::WaitForWindow(kMainDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitForCall(L"OvelMovieFake.dll|create|" + HandleText(dialog)));
    EXPECT_EQ(FakeCmdPushes().size(), 2u);

    // Button 1000 ends the program too.
    ASSERT_TRUE(testsupport::Send(dialog, WM_COMMAND, MAKEWPARAM(1000, BN_CLICKED), 0));
    EXPECT_TRUE(main_.WaitPumping(60000));
}

TEST_F(MainProgramTest, MissingCommandsAreSkipped) {
    testsupport::FakeCmdRemove(L"CmdSetCurrentUserName");
    testsupport::FakeCmdRemove(L"CmdPCInfo::SetLanguageID");
    ASSERT_NE(StartPrimary(), nullptr);
    EXPECT_TRUE(FakeCmdPushes().empty());
}

TEST_F(MainProgramTest, WithoutAFirstInstanceOnlyExactSlashSStarts) {
    for (const wchar_t* tail : {L"/S", L"/s ", L"s", L"", L"FB_Advanced", L"SilentModeChange"}) {
        SCOPED_TRACE(testing::Message() << "\"" << ovel::Narrow(tail) << "\"");
        RawProcess p;
        ASSERT_TRUE(p.Start(L"OvelSettings.exe", tail));
        EXPECT_TRUE(p.WaitPumping(60000));
        EXPECT_EQ(::FindWindowW(nullptr, kMainDialog), nullptr);
    }
    EXPECT_TRUE(FakeCmdPushes().empty());
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MainProgramTest, ASecondPrimaryEndsWhenTheClientMutexIsTaken) {
    ovel::UniqueHandle taken(::CreateMutexW(nullptr, FALSE, (L"OvelSettingsClientMutex_" + UserName()).c_str()));
    ASSERT_TRUE(taken);
    ASSERT_TRUE(main_.Start(L"OvelSettings.exe", L"/s"));
    EXPECT_TRUE(main_.WaitPumping(60000));
    EXPECT_EQ(::FindWindowW(nullptr, kMainDialog), nullptr);
    EXPECT_TRUE(FakeCmdPushes().empty());
}

TEST_F(MainProgramTest, SecondStartsForwardToTheFirst) {
    ASSERT_NE(StartPrimary(), nullptr);
    TestWindow settings8(L"Settings");  // stands in for the Windows 8 window
    using Got = TestWindow::Received;
    struct Case {
        const wchar_t* tail;
        std::vector<std::wstring> calls;  // of the first instance's modules
        std::vector<Got> to_settings8;
    };
    // The administrator flag of the second instance: the prefix's user is one.
    const Case cases[] = {
        // The first send opens the Windows 7 window, which then gets the page request.
        {L"FB_Advanced",
         {L"OvelSettingsHub.dll|create|1", L"_Korvane Settings Hub|message|0x52C|1"},
         {}},
        {L"LibraryMode", {L"OvelSettingsHub.dll|create|1"}, {{kShowSettings, 1}}},
        {L"GreenMode", {L"OvelSettingsHub.dll|create|1"}, {{kShowSettings, 2}}},
        {L"SilentModeChange", {}, {{kSilentModeChange, 1}}},
        {L"anything else", {L"OvelSettingsHub.dll|create|1"}, {}},
        {L"", {L"OvelSettingsHub.dll|create|1"}, {}},
        {L"/s", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << ovel::Narrow(c.tail) << "\"");
        ClearCalls();
        settings8.received.clear();
        ASSERT_TRUE(RunSecond(c.tail));
        // The second instance's sends were answered before it ended; what
        // they set off is awaited up to the expected count.
        testsupport::PumpUntil(
            [&] { return Calls().size() >= c.calls.size() && settings8.received.size() >= c.to_settings8.size(); },
            30000);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(settings8.received, c.to_settings8);
    }
    EXPECT_EQ(FakeCmdPushes().size(), 2u) << "a second instance pushed commands";
}

// A start that is not the primary one never calls the public API, and loads
// neither it nor the base framework it imports; the common controls of the
// first step it does load.
TEST_F(MainProgramTest, OnlyThePrimaryStartLoadsTheSuitesLibraries) {
    const auto loaded = [](const testsupport::DebugCapture& run, const wchar_t* dll) {
        return std::any_of(run.modules.begin(), run.modules.end(),
                           [&](const std::wstring& m) { return ovel::EqualsNoCase(m, dll); });
    };
    const std::wstring program = SuiteTestDir() + L"OvelSettings.exe";
    const testsupport::DebugCapture alone = testsupport::CaptureDebugOutput(program, {L"FB_Advanced"});
    ASSERT_NE(StartPrimary(), nullptr);
    ClearCalls();
    const testsupport::DebugCapture second = testsupport::CaptureDebugOutput(program, {});
    EXPECT_TRUE(WaitForCall(L"OvelSettingsHub.dll|create|1")) << "the second start did not forward";
    for (const testsupport::DebugCapture* run : {&alone, &second}) {
        SCOPED_TRACE(run == &alone ? "without a first instance" : "second start");
        ASSERT_TRUE(run->finished);
        EXPECT_TRUE(loaded(*run, L"comctl32.dll"));
        EXPECT_FALSE(loaded(*run, L"OvelSettingsAPI.dll"));
        EXPECT_FALSE(loaded(*run, L"OvelSettingsBase.dll"));
    }
}

// Without the public API, or beside an older one that lacks a function the
// program calls, a start ends as a failed start-up does and says why, before
// it takes the per-user mutex or registers its restart (so also while the
// mutex is held), instead of dying at its first call of the missing one.
TEST_F(MainProgramTest, AMissingOrOlderApiEndsTheStartUpBeforeTheMutex) {
    const struct {
        const wchar_t* folder;
        bool mutex_held;
        const wchar_t* trace;
    } cases[] = {
        {L"noapi", false, L"OvelSettings: OvelSettingsAPI.dll not loaded (error "},
        {L"olderapi", false, L"OvelSettings: OvelSettingsAPI.dll lacks OVELAPI_CreateSettingsHubDlg: start-up ends\n"},
        {L"olderapi", true, L"OvelSettings: OvelSettingsAPI.dll lacks OVELAPI_CreateSettingsHubDlg: start-up ends\n"},
    };
    const std::wstring mutex_name = L"OvelSettingsClientMutex_" + UserName();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << ovel::Narrow(c.folder) << (c.mutex_held ? ", mutex held" : ""));
        ovel::UniqueHandle held(c.mutex_held ? ::CreateMutexW(nullptr, FALSE, mutex_name.c_str()) : nullptr);
        const std::wstring program = SuiteTestDir() + L"..\\" + c.folder + L"\\OvelSettings.exe";
        const testsupport::DebugCapture run = testsupport::CaptureDebugOutput(program, {L"/s"});
        ASSERT_TRUE(run.finished) << "the start did not end";
        EXPECT_EQ(run.exit_code, 0u) << "ended by exception 0x" << std::hex << run.exit_code;
        EXPECT_TRUE(std::any_of(run.strings.begin(), run.strings.end(),
                                [&](const std::wstring& s) { return s.rfind(c.trace, 0) == 0; }))
            << "no trace line of the failed start";
        EXPECT_EQ(::FindWindowW(nullptr, kMainDialog), nullptr);
    }
    EXPECT_TRUE(Calls().empty());
    // Nothing of those starts holds the next one back.
    EXPECT_NE(StartPrimary(), nullptr);
}

TEST_F(MainProgramTest, OnWindows7TheSettingsWindowGetsTheRequestedLevel) {
    HWND dialog = StartPrimary();
    ASSERT_NE(dialog, nullptr);
    ClearCalls();
    for (WPARAM level : {0, 1}) ASSERT_TRUE(testsupport::Send(dialog, kShowSettings, level, 0, nullptr, 60000));
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{L"OvelSettingsHub.dll|create|0", L"OvelSettingsHub.dll|create|1"}));
}

// Icon 128 in both sizes, the big and the small one the hidden dialog's own.
TEST_F(MainProgramTest, DialogCarriesIcon128InBothSizes) {
    const std::wstring program = SuiteTestDir() + L"OvelSettings.exe";
    HWND dialog = StartPrimary();
    ASSERT_NE(dialog, nullptr);
    const auto icons = testsupport::ReadWindowIcons(dialog);
    EXPECT_EQ(testsupport::IconDifference(icons, program, 128), "");
}

TEST(MainProgramForwarding, EachSwitchHasItsTarget) {
    using ovelsettings::ForwardingFor;
    EXPECT_FALSE(ForwardingFor(L"/s").to_main_dialog);
    EXPECT_EQ(ForwardingFor(L"/s").window_title, nullptr);
    EXPECT_TRUE(ForwardingFor(L"/S").to_main_dialog);
    EXPECT_EQ(ForwardingFor(L"/S").window_title, nullptr);
    EXPECT_FALSE(ForwardingFor(L"SilentModeChange").to_main_dialog);
    EXPECT_STREQ(ForwardingFor(L"FB_Advanced").window_title, L"_Korvane Settings Hub");
    EXPECT_STREQ(ForwardingFor(L"GreenMode").window_title, L"Settings");
    EXPECT_EQ(ForwardingFor(L"GreenMode").wparam, 2u);
    EXPECT_EQ(ForwardingFor(L"greenmode").window_title, nullptr);
}

}  // namespace
