// The toggle-key commands of silent mode and the turbo mode, and the binding
// of the turbo-mode library.
#include "bios_feature_fixture.h"
#include <ovelcmd/engine/suite_window_commands.h>

#include <ovelcmd/system/hotkey_toggles.h>
#include <ovelcmd/system/silent_mode.h>

#include <simnb/state.h>
#include <testsupport/debug_monitor.h>
#include <testsupport/unanswering_window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bios1test;

namespace {

// Windows of this thread titled as the display manager and the settings
// window, recording the messages of interest in one list.
class MessageWindows {
public:
    // Both windows belong to the calling thread and share one list, so the list also shows the
    // order in which they were told. The title of the second can be chosen, because the commands
    // look for their targets under several titles.
    explicit MessageWindows(const wchar_t* settingsTitle = L"_Korvane Settings Hub") {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        // Every object uses the same class name. Registering it again fails and leaves the first
        // registration, with the same procedure, in use.
        wc.lpszClassName = L"OvelToggleTestWindow";
        ::RegisterClassW(&wc);
        for (const wchar_t* title : {L"-Display Manager-", settingsTitle}) {
            HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          wc.hInstance, nullptr);
            windows_.push_back(hwnd);
        }
        // Emptied last, so that a test sees only messages that came after its windows were made.
        g_seen.clear();
    }
    // Windows left open would still be found by title in later tests and take their messages.
    ~MessageWindows() {
        for (HWND hwnd : windows_) ::DestroyWindow(hwnd);
    }
    static std::vector<std::wstring> Seen() { return g_seen; }
    static void Clear() { g_seen.clear(); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Only these three messages are recorded, each as title, message number and wParam parted
        // by spaces. Everything else gets the default handling.
        if (message == ovelcmd::kWmSilentModeChanged || message == ovelcmd::kWmSilentModeSettingsChanged ||
            message == ovelcmd::kWmOpenWirelessPage) {
            wchar_t title[64] = {};
            ::GetWindowTextW(hwnd, title, 64);
            g_seen.push_back(std::wstring(title) + L" " + std::to_wstring(message) + L" " + std::to_wstring(wParam));
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Static because a window procedure has no object to write to. All objects therefore share the
    // list, and creating one clears it for the others.
    static inline std::vector<std::wstring> g_seen;
    std::vector<HWND> windows_;
};

class HotkeyToggleTest : public BiosFeatureTest {
protected:
    void SetUp() override {
        // The base class prepares the simulated machine first; the keys and the status that these
        // tests depend on are then reset on top of it.
        BiosFeatureTest::SetUp();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Shiftora");
        ovelcmd::SilentModeStatus() = 0;
    }
    void TearDown() override {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey);
        BiosFeatureTest::TearDown();
    }
    // Runs the set command with its one parameter and returns its result. The result is read
    // before the handle is deleted, as it belongs to the command.
    static int SetSilent(int onOff) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdSilentModeControl::CmdSetSilentMode");
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and this function
        // returns an int.
        EXPECT_NE(command, 0u);
        OVELCMD_SetParamValue(command, 0, onOff);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        const int result = Result(command);
        OVELCMD_DeleteCommand(command);
        return result;
    }
    // For commands that take no parameter. Push hands back the command's handle, which has to be
    // deleted here after the result is read.
    static int Get(const wchar_t* name) {
        OVELCMD_HANDLE command = Push(name);
        const int result = Result(command);
        OVELCMD_DeleteCommand(command);
        return result;
    }
    // Empty when the value does not exist, which differs from a stored 0.
    static std::optional<DWORD> Speedup(const wchar_t* name) { return MachineDword(ovelcmd::kSilentModeKey, name); }
};

TEST_F(HotkeyToggleTest, SilentModeOnFollowsTheStoredOption) {
    const std::wstring on = std::to_wstring(ovelcmd::kWmSilentModeChanged);
    const std::wstring hub = std::to_wstring(ovelcmd::kWmSilentModeSettingsChanged);
    struct Case {
        std::optional<DWORD> option;
        bool switched;
        DWORD storedOption;
    };
    // A missing option counts as 0 and is then stored as 0. Options 0 and 1 switch and stay as
    // they are. Option 7 is unknown: it is left in the registry, and silent mode stays off.
    const Case cases[] = {{std::nullopt, true, 0}, {0, true, 0}, {1, true, 1}, {7, false, 7}};
    for (const Case& c : cases) {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey);
        if (c.option) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Option", *c.option);
        // The status belongs to the process, not to the test round, so the "on" of the row before
        // must be cleared.
        ovelcmd::SilentModeStatus() = 0;
        MessageWindows windows;
        // The command reports 1 even for option 7, where nothing is switched. The result therefore
        // does not tell whether the mode changed.
        EXPECT_EQ(SetSilent(1), 1);
        EXPECT_EQ(ovelcmd::SilentModeStatus().load(), c.switched ? 1 : 0);
        EXPECT_EQ(Speedup(L"Mode").value_or(0), c.switched ? 1u : 0u);
        if (c.switched) {
            EXPECT_EQ(Speedup(L"Option"), c.storedOption);
        }
        std::vector<std::wstring> expected;
        // The display manager is told first, with the new state in wParam, and only after a real
        // switch. The settings window is told in each case, with wParam 0.
        if (c.switched) expected.push_back(L"-Display Manager- " + on + L" 1");
        expected.push_back(L"_Korvane Settings Hub " + hub + L" 0");
        EXPECT_EQ(MessageWindows::Seen(), expected) << testing::PrintToString(c.option);
        EXPECT_EQ(Get(L"CmdSilentModeControl::CmdGetSilentMode"), c.switched ? 1 : 0);
    }
}

TEST_F(HotkeyToggleTest, SilentModeOffTellsTheDisplayManagerThenTheSettingsWindow) {
    // Uses the other title under which the settings window is found.
    MessageWindows windows(L"Settings");
    SetSilent(1);
    ASSERT_EQ(ovelcmd::SilentModeStatus().load(), 1);
    // Drops the messages of the switch-on, so that the list holds those of the switch-off alone.
    MessageWindows::Clear();
    EXPECT_EQ(SetSilent(0), 1);
    EXPECT_EQ(ovelcmd::SilentModeStatus().load(), 0);
    EXPECT_EQ(Speedup(L"Mode"), 0u);
    const std::wstring changed = std::to_wstring(ovelcmd::kWmSilentModeChanged);
    const std::wstring hub = std::to_wstring(ovelcmd::kWmSilentModeSettingsChanged);
    const std::vector<std::wstring> expected = {L"-Display Manager- " + changed + L" 0", L"Settings " + hub + L" 0"};
    EXPECT_EQ(MessageWindows::Seen(), expected);
}

// A window of these titles that never answers (any process can make one)
// holds the command only up to the send limit, and the debugger is told; a
// window that answers has its message before the command returns.
TEST_F(HotkeyToggleTest, AnUnansweringWindowHoldsTheCommandsOnlyUpToTheSendLimit) {
    // The send limit plus 30 seconds of slack, so that a slow machine does not fail the test while
    // a send without a limit still does.
    constexpr DWORD kSendBoundMs = ovelcmd::kWindowSendTimeoutMs + 30000;
    // Created before the commands run, because the messages it looks for are written while they
    // run.
    testsupport::DebugOutputMonitor debug;
    const auto wireless = [] { OVELCMD_DeleteCommand(Push(L"CmdWirelessControl::CmdWirelessDeviceOnOff")); };
    const std::wstring page = L" " + std::to_wstring(ovelcmd::kWmOpenWirelessPage);
    {
        testsupport::UnansweringWindow hub(L"_Korvane Settings Hub");
        EXPECT_TRUE(testsupport::RunPumping([] { EXPECT_EQ(SetSilent(0), 1); }, kSendBoundMs, [&] { hub.Release(); }));
        EXPECT_TRUE(debug.Saw(L"Silent mode: the settings window did not answer\n"));
    }
    simnb::SetDword(L"Bios", L"Wlan", 1);
    {
        // The main window answers and the hub does not. The main window must have its message,
        // with wParam 1, although the command then runs into the send limit at the hub.
        MessageWindows main(L"OvelSettingsMainDlg");
        testsupport::UnansweringWindow hub(L"_Korvane Settings Hub");
        EXPECT_TRUE(testsupport::RunPumping(wireless, kSendBoundMs, [&] { hub.Release(); }));
        EXPECT_EQ(MessageWindows::Seen(), std::vector<std::wstring>{L"OvelSettingsMainDlg" + page + L" 1"});
        EXPECT_TRUE(debug.Saw(L"Wireless page: the settings hub did not answer\n"));
    }
    {
        // Then the settings hub is still told.
        testsupport::UnansweringWindow main(L"OvelSettingsMainDlg");
        // The roles are swapped: the silent main window uses up its limit first, and the hub still
        // gets its own message, with wParam 2.
        MessageWindows hub;
        EXPECT_TRUE(testsupport::RunPumping(wireless, kSendBoundMs, [&] { main.Release(); }));
        EXPECT_EQ(MessageWindows::Seen(), std::vector<std::wstring>{L"_Korvane Settings Hub" + page + L" 2"});
        EXPECT_TRUE(debug.Saw(L"Wireless page: the main window did not answer\n"));
    }
}

TEST_F(HotkeyToggleTest, SilentModeChangeIsBlockedWhileTheModeProgramHoldsAMode) {
    EXPECT_EQ(Get(L"CmdSilentModeControl::GetSilentModeDisableStatus"), 0);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Shiftora", L"CurrentMode", 0);
    // A stored mode of 0 means the same as no value: the change is not blocked. Mode 3 below
    // blocks it.
    EXPECT_EQ(Get(L"CmdSilentModeControl::GetSilentModeDisableStatus"), 0);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Shiftora", L"CurrentMode", 3);
    EXPECT_EQ(Get(L"CmdSilentModeControl::GetSilentModeDisableStatus"), 1);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane\\Shiftora");
}

TEST_F(HotkeyToggleTest, TurboLibraryIsNotUsedOnWindows8OrWhenItSaysNo) {
    ovelcmd::TurboModeLibrary record;
    // With 9 the library is not loaded at all: the module stays null and the library has recorded
    // no call.
    ovelcmd::LoadTurboModeLibrary(record, 9);
    EXPECT_EQ(record.availability, 0);
    EXPECT_EQ(record.module, nullptr);
    EXPECT_TRUE(simnb::GetLines(L"TurboMode", L"Calls").empty());

    // Here the library is loaded and asked, but answers 0, which also makes it unavailable.
    simnb::SetDword(L"TurboMode", L"Init", 0);
    ovelcmd::LoadTurboModeLibrary(record, 8);
    EXPECT_EQ(record.availability, 0);
    // Released before the same record is loaded again, so that the first load's module is not left
    // behind.
    ovelcmd::ReleaseTurboModeLibrary(record);

    simnb::SetDword(L"TurboMode", L"Init", 3);
    ovelcmd::LoadTurboModeLibrary(record, 8);
    // Holds the library's own answer, 3, and not just a yes or no.
    EXPECT_EQ(record.availability, 3);
    ASSERT_NE(record.DllGetCurrentMode, nullptr);
    ovelcmd::ReleaseTurboModeLibrary(record);
}

TEST_F(HotkeyToggleTest, TurboModeCommandsPassTheIndexThrough) {
    simnb::SetDword(L"TurboMode", L"Mode", 2);
    // The commands work through this shared library record, so without it the checks below would
    // say nothing about passing the index.
    ASSERT_NE(ovelcmd::TheTurboModeLibrary().availability, 0);
    EXPECT_EQ(Get(L"CmdTurboMode::CmdGetTurboModeStatus"), 2);
    OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdTurboMode::CmdSetTurboModeStatus");
    ASSERT_NE(command, 0u);
    // Far from the stored 2 and from a plain on or off, so the value can come back as 41 only if
    // it is passed on unchanged.
    OVELCMD_SetParamValue(command, 0, 41);
    EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    OVELCMD_DeleteCommand(command);
    EXPECT_EQ(simnb::GetDword(L"TurboMode", L"Mode", 0), 41u);
    EXPECT_EQ(Get(L"CmdTurboMode::CmdGetTurboModeStatus"), 41);
}

}  // namespace
