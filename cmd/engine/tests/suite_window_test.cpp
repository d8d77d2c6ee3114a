// The suite window commands against real windows of another process
// (suite_window_peer), found by title or class as the commands find them.
#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/catalogue/catalogue.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include "context_test_util.h"
#include <ovelcmd/engine/suite_window_commands.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <string>
#include <vector>

using testsupport::Process;
using testsupport::PumpUntil;
using testsupport::ScopedSimInstance;
using testsupport::WaitForWindow;
using Lines = std::vector<std::wstring>;

namespace {

// Titles the tests give their peers. The peer puts its title before each message it records, so
// the lines also tell which window got what.
constexpr wchar_t kMainDialog[] = L"OvelSettingsMainDlg";
constexpr wchar_t kWindows8[] = L"Settings";
constexpr wchar_t kWindows7[] = L"_Korvane Settings Hub";

Lines Messages() { return simnb::GetLines(L"Windows", L"Messages"); }

// Mirrors the peer's format "%ls: %X %llX %llX": rest holds message, wParam and lParam in
// upper-case hex without leading zeros, so "52C 1 0" is message 0x52C with wParam 1 and lParam 0.
std::wstring Line(const wchar_t* title, const wchar_t* rest) { return std::wstring(title) + L": " + rest; }

// Static storage, because Observe is a plain function without access to the fixture. It outlives a
// test, which is why SetUp empties it.
std::vector<std::wstring>& Observed() {
    static std::vector<std::wstring> observed;
    return observed;
}

void Observe(OVELCMD_HANDLE h) {
    wchar_t name[128];
    OVELCMD_GetCommandName(h, name, 128);
    Observed().push_back(std::wstring(OVELCMD_IsCommandRunning(h) ? L"running:" : L"ended:") + name);
}

// Titles like "Settings" are the suite's own: one test of this prefix at a
// time owns them.
class SuiteWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ovelcmd::BuildCommandCatalogue();
        Observed().clear();
    }
    // Detaches even where the test attached no observer. The peers are killed rather than closed,
    // since a peer started with "hang" never handles a message.
    void TearDown() override {
        OVELCMD_DetachCmdObserver(&Observe);
        OVELCMD_Release();
        // The next test of the prefix must not find these windows.
        for (Process& peer : peers_) peer.Kill();
        for (const std::wstring& title : titles_) EXPECT_TRUE(testsupport::WaitForWindowGone(title, L"", 30000));
    }

    // A peer window; null when it did not come up.
    HWND StartPeer(const std::wstring& title, const std::wstring& window_class = L"", bool hang = false) {
        // A window left with this title could be found by the command, or by WaitForPeerHandled,
        // in place of the new peer.
        EXPECT_TRUE(testsupport::WaitForWindowGone(title, L"", 30000)) << "left over: " << testing::PrintToString(title);
        titles_.push_back(title);
        peers_.emplace_back();
        // The class is passed even when empty, so that "hang" stays the peer's third argument; the
        // peer then takes SuiteWindowPeer, the class awaited below.
        std::vector<std::wstring> args = {title, window_class.empty() ? L"" : window_class};
        if (hang) args.push_back(L"hang");
        if (!peers_.back().Start(L"suite_window_peer.exe", args)) return nullptr;
        return WaitForWindow(title, window_class.empty() ? L"SuiteWindowPeer" : window_class);
    }

    static int Push(const wchar_t* name, const int* param = nullptr) {
        OVELCMD_HANDLE h = OVELCMD_GetCommand(name);
        EXPECT_NE(h, 0u) << testing::PrintToString(std::wstring(name));
        if (param) OVELCMD_SetParamValue(h, 0, *param);
        return OVELCMD_PushCommand(h, 1);
    }

    static bool WaitForMessages(std::size_t count) {
        return PumpUntil([count] { return Messages().size() >= count; }, 30000);
    }

    // Posts a mark to the peer window and waits until the peer has handled
    // it: every message posted to that window before has been handled then.
    static bool WaitForPeerHandled(const std::wstring& title) {
        // Must equal the peer's own kPeerMark; otherwise the peer passes the message to
        // DefWindowProcW and the wait times out.
        constexpr UINT kPeerMark = WM_APP + 1;
        // Counts on over the tests, from 1, so neither a mark of an earlier call nor the default 0
        // read below can pass for the current one.
        static DWORD marks = 0;
        const DWORD mark = ++marks;
        HWND peer = ::FindWindowW(nullptr, title.c_str());
        if (!peer || !::PostMessageW(peer, kPeerMark, 0, mark)) return false;
        return PumpUntil([&] { return simnb::GetDword(L"Windows", L"Handled:" + title, 0) == mark; }, 30000);
    }

    // Declared first, so it is destroyed last: the titles stay reserved until the peers and the
    // simulated instance are gone.
    MachineStateLock lock_{L"suite_window_titles"};
    ScopedSimInstance sim_{L"suite-windows"};
    std::vector<Process> peers_;
    std::vector<std::wstring> titles_;
};

TEST_F(SuiteWindowTest, ShowDialogSendsTheAdministratorFlagAndWaitsForTheAnswer) {
    const int admin = 1;
    EXPECT_EQ(Push(L"CmdSettingsHub::ShowDialog", &admin), 0) << "no window: nothing to do";
    ASSERT_NE(StartPeer(kMainDialog), nullptr);
    EXPECT_EQ(Push(L"CmdSettingsHub::ShowDialog", &admin), 0);
    // Sent: handled before the push returned (the peer writes nothing else).
    EXPECT_EQ(Messages(), Lines{Line(kMainDialog, L"52C 1 0")});
    const int user = 0;
    EXPECT_EQ(Push(L"CmdSettingsHub::ShowDialog", &user), 0);
    EXPECT_EQ(Messages(), (Lines{Line(kMainDialog, L"52C 1 0"), Line(kMainDialog, L"52C 0 0")}));
}

TEST_F(SuiteWindowTest, AHungWindowDoesNotHoldTheEngine) {
    // The window exists but its thread sleeps for ever, so a plain SendMessage would never return.
    // The push has to come back with 0 all the same.
    ASSERT_NE(StartPeer(kMainDialog, L"", true), nullptr);
    const int admin = 1;
    EXPECT_EQ(Push(L"CmdSettingsHub::ShowDialog", &admin), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SuiteWindowTest, CloseDialogSendsToWindows8AndPostsToWindows7) {
    ASSERT_NE(StartPeer(kWindows8), nullptr);
    ASSERT_NE(StartPeer(kWindows7), nullptr);
    EXPECT_EQ(Push(L"CmdSettingsHub::CloseDialog"), 0);
    // The peer widens wParam to unsigned long long without sign, so -1 prints as sixteen F digits
    // in a 64-bit build and as eight in a 32-bit one. Message 2 is WM_DESTROY.
    const std::wstring minus_one = sizeof(WPARAM) == 8 ? L"2 FFFFFFFFFFFFFFFF 0" : L"2 FFFFFFFF 0";
    // The post follows the send's answer, so the Windows 8 window comes first.
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(Messages(), (Lines{Line(kWindows8, minus_one.c_str()), Line(kWindows7, L"2 0 0")}));
}

TEST_F(SuiteWindowTest, CloseDialogWithOnlyTheWindows7Window) {
    ASSERT_NE(StartPeer(kWindows7), nullptr);
    EXPECT_EQ(Push(L"CmdSettingsHub::CloseDialog"), 0);
    ASSERT_TRUE(WaitForMessages(1));
    // The mark is queued behind whatever the command posted, so a second WM_DESTROY would be in
    // the list by now.
    ASSERT_TRUE(WaitForPeerHandled(kWindows7));
    EXPECT_EQ(Messages(), Lines{Line(kWindows7, L"2 0 0")});
}

TEST_F(SuiteWindowTest, DestroyKSettingsEndsTheMainProgramsLoop) {
    ASSERT_NE(StartPeer(kMainDialog), nullptr);
    EXPECT_EQ(Push(L"CmdSettingsHub::DestroyKSettings"), 0);
    // WM_QUIT (0x12) makes GetMessageW return 0; with g_closed still false the peer records it and
    // returns 7. The line is written before the process ends, so no further wait is needed.
    ASSERT_TRUE(peers_.back().Wait(30000));
    EXPECT_EQ(peers_.back().ExitCode(), 7u) << "ended by WM_QUIT";
    EXPECT_EQ(Messages(), Lines{Line(kMainDialog, L"12 0 0")});
}

TEST_F(SuiteWindowTest, DestroyServerPostsToTheServerWindowFoundByClass) {
    EXPECT_EQ(Push(L"CmdSettingsHub::DestroyOvelSettingsCmdServer"), 0) << "no server: a debug line only";
    // The command is not given this title, so finding the peer has to rest on the class.
    const std::wstring title = Unique(L"OvelSettingsCmdServerMutex_");
    ASSERT_NE(StartPeer(title, L"OvelSettingsCmdServer"), nullptr);
    EXPECT_EQ(Push(L"CmdSettingsHub::DestroyOvelSettingsCmdServer"), 0);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(Messages(), Lines{title + L": 2 0 0"});
}

TEST_F(SuiteWindowTest, CloseIn3SecondsRunsUntilItsTimerClosesTheWindows) {
    ASSERT_NE(StartPeer(kWindows8), nullptr);
    OVELCMD_AttachCmdObserver(&Observe);
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"CmdSettingsHub::CloseDialogIn3Seconds");
    ASSERT_EQ(OVELCMD_PushCommand(h, 1), 0);
    EXPECT_EQ(OVELCMD_IsCommandRunning(h), 1);
    EXPECT_TRUE(Messages().empty()) << "nothing closed at once";
    // The push has returned with the command still running; this pumps until its timer ends it.
    // The limit is the quiet time plus 30 seconds of slack.
    ASSERT_TRUE(PumpUntil([h] { return OVELCMD_IsCommandRunning(h) == 0; }, ovelcmd::kCloseQuietMs + 30000));
    // The peer records what it got on its own thread.
    EXPECT_TRUE(WaitForMessages(1));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_THAT(Observed(), ::testing::ElementsAre(L"running:CmdSettingsHub::CloseDialogIn3Seconds",
                                                   L"ended:CmdSettingsHub::CloseDialogIn3Seconds"));
}

TEST_F(SuiteWindowTest, CloseIn3SecondsClosesNothingWhileTheUserGivesInput) {
    ASSERT_NE(StartPeer(kWindows8), nullptr);
    ASSERT_NE(StartPeer(kWindows7), nullptr);
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"CmdSettingsHub::CloseDialogIn3Seconds");
    ASSERT_EQ(OVELCMD_PushCommand(h, 1), 0);
    int step = 1;
    // Input is sent from the polled condition, so it goes on as long as the command runs. dx
    // alternates 1, -1, 1, so the pointer stays about where it was. The command has to end within
    // the limit even so.
    ASSERT_TRUE(PumpUntil(
        [&] {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            input.mi.dx = step;
            input.mi.dwFlags = MOUSEEVENTF_MOVE;
            step = -step;
            ::SendInput(1, &input, sizeof(input));
            return OVELCMD_IsCommandRunning(h) == 0;
        },
        ovelcmd::kCloseQuietMs + 30000));
    // An empty list proves something only once both peers have worked through what was posted to
    // them before.
    ASSERT_TRUE(WaitForPeerHandled(kWindows8));
    ASSERT_TRUE(WaitForPeerHandled(kWindows7));
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
