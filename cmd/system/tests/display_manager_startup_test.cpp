// The display-manager start-up commands in this process on the simulated
// notebook: the restart's language, the desktop's eco-mode switch and the
// notebook's silent-mode switch-off with its message to the display manager.
#include "power_fixture.h"
#include <ovelcmd/engine/suite_window_commands.h>

#include <ovelcmd/display/colour.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/display_manager_startup.h>
#include <ovelcmd/system/silent_mode.h>

#include <simnb/state.h>
#include <testsupport/debug_monitor.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/ui.h>
#include <testsupport/unanswering_window.h>
#include <testsupport/window.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace ecotest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Stands for "leave the value out" in the dock-marker rows: it lies outside the 0 and 1 the rows
// store, and the loop tests only forPatch against it, so the reserved marker is written in each
// row.
constexpr DWORD kMissing = 2;

// Version code 9 picks the Windows 8 command names and tests; any other code takes the Windows 7
// ones.
bool IsWindows8() { return ovelcmd::OsVersionCode() == 9; }
const wchar_t* Startup() { return IsWindows8() ? L"CmdDisplayManager::CmdInitODMforWin8" : L"CmdDisplayManager::CmdInitODM"; }

// A window titled "-Display Manager-" of this thread that records 0x33BF.
class DisplayManagerWindow {
public:
    DisplayManagerWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OvtDisplayManager";
        ::RegisterClassW(&wc);
        // The class stays registered after the window is gone. A later instance in the same
        // process finds it there with the same procedure, so creating the window does not depend
        // on a fresh registration.
        hwnd_ = ::CreateWindowW(wc.lpszClassName, L"-Display Manager-", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                                nullptr);
        // The record outlives each window, so it is emptied here to keep a former test's messages
        // out of this one.
        Messages().clear();
    }
    ~DisplayManagerWindow() { ::DestroyWindow(hwnd_); }
    // The destructor destroys the window, so a copy would destroy the same handle twice.
    DisplayManagerWindow(const DisplayManagerWindow&) = delete;
    DisplayManagerWindow& operator=(const DisplayManagerWindow&) = delete;
    // Static because Proc gets no pointer to the object: all instances share this one list, and a
    // test must clear it between two pushes it wants to tell apart.
    static std::vector<WPARAM>& Messages() {
        static std::vector<WPARAM> messages;
        return messages;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Only wParam is kept, as it carries the mode the tests check. The message still goes on
        // to DefWindowProcW, as does WM_NCCREATE, without whose TRUE the window could not be
        // created.
        if (message == 0x33BF) Messages().push_back(wParam);
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
};

class DisplayManagerStartupTest : public PowerTest {};

TEST_F(DisplayManagerStartupTest, RestartStoresTheLanguageAndRunsTheStartup) {
    const wchar_t* restart =
        IsWindows8() ? L"CmdDisplayManager::CmdRestartInitODMforWin8" : L"CmdDisplayManager::CmdRestartInitODM";
    struct Case {
        const wchar_t* reported;
        // The first three reported languages are stored under another identifier (0404 becomes
        // 0C04), the last two unchanged, so the rows cover both the mapping and the pass-through.
        const wchar_t* stored;
    } rows[] = {{L"0404", L"0C04"}, {L"0814", L"0414"}, {L"081D", L"041D"}, {L"0809", L"0809"}, {L"0412", L"0412"}};
    for (const Case& c : rows) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(restart);
        ASSERT_NE(command, 0u);
        OVELCMD_SetParamString(command, 0, L"");
        // Parameter 1 is the reported language; parameter 0 is the account, which the next test
        // fills with a name that is refused.
        OVELCMD_SetParamString(command, 1, c.reported);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        EXPECT_EQ(ovelcmd::UiLanguageId(), c.stored) << ::testing::PrintToString(std::wstring(c.reported));
    }
}

// A start-up or restart that names an account the engine may not take
// ("Administrator": neither the console session's user nor the engine's
// own) keeps the stored user and runs none of its steps.
TEST_F(DisplayManagerStartupTest, AStartupNamingAnotherAccountRunsNothing) {
    const wchar_t* restart =
        IsWindows8() ? L"CmdDisplayManager::CmdRestartInitODMforWin8" : L"CmdDisplayManager::CmdRestartInitODM";
    ovelcmd::UserContext& context = ovelcmd::TheUserContext();
    // User and language are read before the first push, so the test needs no fixed account or
    // language and both commands are compared with the same starting state.
    const std::wstring user = context.GetUserName();
    const std::wstring language = ovelcmd::UiLanguageId();
    for (const wchar_t* name : {Startup(), restart}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(name)));
        ClearBiosCalls();
        OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        ASSERT_NE(command, 0u);
        OVELCMD_SetParamString(command, 0, L"Administrator");
        // The loop variable holds the same pointer as restart, so comparing addresses is enough
        // here. Only the restart is given a language, which must not be stored when the account is
        // refused.
        if (name == restart) OVELCMD_SetParamString(command, 1, L"0412");
        // The push returns 0 even though the account is refused; only the unchanged user and
        // language and the empty BIOS log show that no step ran.
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        EXPECT_EQ(context.GetUserName(), user);
        EXPECT_EQ(ovelcmd::UiLanguageId(), language);
        EXPECT_THAT(simnb::GetLines(L"Bios", L"Calls"), IsEmpty());
    }
}

TEST_F(DisplayManagerStartupTest, DesktopSwitchesEcoModeByItsStateAndLeavesItAloneWhenUnsupported) {
    SetPc(Pc::Desktop);
    simnb::SetDword(L"EcoLibrary", L"Status", 1);
    // The library's log is dropped before each push, so the lines read afterwards belong to that
    // push alone.
    simnb::DeleteValue(L"EcoLibrary", L"Calls");
    Push(Startup());
    EXPECT_THAT(simnb::GetLines(L"EcoLibrary", L"Calls"), Contains(L"SetEcoMode"));
    EXPECT_THAT(BiosCalls(0x74), ElementsAre(L"74: 81"));

    simnb::SetDword(L"EcoLibrary", L"Status", 0);
    simnb::DeleteValue(L"EcoLibrary", L"Calls");
    ClearBiosCalls();
    Push(Startup());
    EXPECT_THAT(simnb::GetLines(L"EcoLibrary", L"Calls"), Not(Contains(L"SetEcoMode")));
    // Both directions are ruled out: with status 0 the start-up may switch neither to eco nor back
    // to normal.
    EXPECT_THAT(simnb::GetLines(L"EcoLibrary", L"Calls"), Not(Contains(L"SetNormalMode")));
    EXPECT_THAT(BiosCalls(0x74), IsEmpty());
}

TEST_F(DisplayManagerStartupTest, NotebookStartupSwitchesSilentModeOffAndTellsTheDisplayManager) {
    if (IsWindows8()) GTEST_SKIP() << "the Windows 7 start-up";
    DisplayManagerWindow window;
    // The mode is set on both in the BIOS and in the registry, so the start-up finds the two in
    // agreement and has something to switch off.
    SetBios(L"SilentMode", 1);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 1);
    Push(L"CmdDisplayManager::CmdInitODM");
    EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 9), 0u);
    // Exactly one message with wParam 0, read without pumping: it must have reached Proc by the
    // time the push returned.
    EXPECT_THAT(DisplayManagerWindow::Messages(), ElementsAre(0u));
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 0);

    // Off already: no message.
    DisplayManagerWindow::Messages().clear();
    Push(L"CmdDisplayManager::CmdInitODM");
    EXPECT_THAT(DisplayManagerWindow::Messages(), IsEmpty());
}

// Any process can make a window of the display manager's title: one that
// never answers holds the start-up only up to the send limit, and the
// debugger is told.
TEST_F(DisplayManagerStartupTest, AnUnansweringDisplayManagerHoldsTheStartupOnlyUpToTheSendLimit) {
    if (IsWindows8()) GTEST_SKIP() << "the Windows 7 start-up";
    SetBios(L"SilentMode", 1);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 1);
    // Must exist before the push, since it has to catch the debug line written while the start-up
    // runs.
    testsupport::DebugOutputMonitor debug;
    testsupport::UnansweringWindow window(L"-Display Manager-");
    // The bound is the engine's own send limit plus 30,000 ms for the remaining steps, so a
    // start-up that waited for the answer without end would fail the test.
    EXPECT_TRUE(testsupport::RunPumping([] { OVELCMD_DeleteCommand(Push(L"CmdDisplayManager::CmdInitODM")); },
                                        ovelcmd::kWindowSendTimeoutMs + 30000, [&] { window.Release(); }));
    EXPECT_TRUE(debug.Saw(L"Silent mode off: the display manager did not answer\n"));
    // The missing answer costs only the notification: silent mode is off in the BIOS and in the
    // engine's status all the same.
    EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 9), 0u);
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 0);
}

// The notebook's and the all-in-one's start-ups re-apply the stored colour
// mode (the colour library stand-in's gamma path); a desktop's leaves it.
TEST_F(DisplayManagerStartupTest, StartupReappliesTheStoredColourModeExceptOnADesktop) {
    constexpr wchar_t kHubKey[] = L"Software\\Korvane\\settingshub";
    const DWORD mode = 3;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kHubKey, L"Display_ColorMode", REG_DWORD, &mode, sizeof mode);
    // With neither the Intel nor the NVidia side ready, the mode goes through the predefined gamma
    // calls expected below.
    simnb::SetDword(L"Colour", L"IntelReady", 0);
    simnb::SetDword(L"Colour", L"NVidiaReady", 0);
    for (const Pc pc : {Pc::Notebook, Pc::AllInOne, Pc::Desktop}) {
        SCOPED_TRACE(testing::Message() << "PC " << static_cast<int>(pc));
        SetPc(pc);
        simnb::DeleteValue(L"Colour", L"Calls");
        // The library object is shared by the whole process. Resetting it lets each PC type start
        // afresh, so both initialisation calls are expected in each pass that applies a mode.
        ovelcmd::display::TheColourLibrary() = {};
        Push(Startup());
        const std::vector<std::wstring> calls = simnb::GetLines(L"Colour", L"Calls");
        if (pc == Pc::Desktop) {
            EXPECT_THAT(calls, IsEmpty());
        } else {
            // The order matters: gamma 4 comes first and the stored mode 3 last, so 3 is what
            // remains in force.
            EXPECT_THAT(calls, ElementsAre(L"DllInitIntelLibrary", L"DllInitNVidiaLibrary", L"DllSetPredefinedGamma 4",
                                           L"DllSetPredefinedGamma 3"));
        }
    }
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kHubKey, L"Display_ColorMode");
}

// The Windows 8 start-up of a slate starts the dock monitor (the suite's
// DockWatch, beside this program) unless the dock markers say that no dock
// set-up was made; a notebook never does.
TEST_F(DisplayManagerStartupTest, Windows8SlateStartsTheDockMonitorUnlessNoDockSetUpWasMade) {
    if (!IsWindows8()) GTEST_SKIP() << "the Windows 8 start-up";
    constexpr wchar_t kTitle[] = L"_DockWatch_";
    // Closes monitors one at a time until no window has the title. The limit of 50 rounds keeps a
    // window that will not close from holding the test for ever.
    const auto closeMonitors = [&] {
        for (int i = 0; i < 50; ++i) {
            HWND monitor = ::FindWindowW(nullptr, kTitle);
            if (!monitor) return;
            ::PostMessageW(monitor, WM_CLOSE, 0, 0);
            // Waits for this window to go before searching again; otherwise the next round would
            // find the same one.
            testsupport::WaitFor([monitor] { return !::IsWindow(monitor); }, 30000);
        }
    };
    const auto monitorAppears = [&] { return testsupport::WaitForWindow(kTitle) != nullptr; };
    struct Case {
        const char* name;
        Pc pc;
        // A present value counts even when it is 0: the first row starts the monitor with both
        // markers 0, while the third, with this one missing and the other 0, does not.
        DWORD forPatch;  // kMissing: no value
        DWORD reserved;
        bool starts;
    } rows[] = {
        {"slate, set up", Pc::Slate, 0, 0, true},
        {"slate, markers missing, sound reserved", Pc::Slate, kMissing, 1, true},
        {"slate, no set-up made", Pc::Slate, kMissing, 0, false},
        {"notebook", Pc::Notebook, 0, 0, false},
    };
    // Deletes in the 32-bit registry view, the same one the rows write to. Each row needs this:
    // the second expects DockConnectionForPatch to be missing just after the first has stored it.
    const auto clearMarkers = [] {
        for (const wchar_t* name : {L"DockConnectionForPatch", L"DockConnectionSound_Reserv"})
            testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, KEY_WOW64_32KEY);
    };
    // A monitor already running would satisfy the rows that expect a start and spoil those that
    // expect none.
    closeMonitors();
    for (const Case& c : rows) {
        SetPc(c.pc);
        clearMarkers();
        if (c.forPatch != kMissing)
            testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockConnectionForPatch", c.forPatch,
                                     KEY_WOW64_32KEY);
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockConnectionSound_Reserv", c.reserved,
                                 KEY_WOW64_32KEY);
        Push(L"CmdDisplayManager::CmdInitODMforWin8");
        if (c.starts) {
            EXPECT_TRUE(monitorAppears()) << c.name;
        } else {
            // A monitor started by the push would run by now, and not end by
            // itself: its window would be up once the wait gives up.
            testsupport::WaitForProgramsNamedToEnd(L"DockWatch.exe");
            EXPECT_EQ(::FindWindowW(nullptr, kTitle), nullptr) << c.name;
        }
        // Also needed between rows, or the monitor started for a set-up slate would still be found
        // in the rows that expect none.
        closeMonitors();
    }
    // The markers live in the machine's registry and would otherwise outlast the test.
    clearMarkers();
}

TEST_F(DisplayManagerStartupTest, KeyboardLevelsAndRotationProgramPath) {
    EXPECT_EQ(ovelcmd::KeyboardBacklightLevelsFor(5), 4);
    // Only 5 gives four levels; the neighbours 0 and 7 and the extreme 255 all fall back to eight.
    for (int other : {0, 7, 8, 255}) EXPECT_EQ(ovelcmd::KeyboardBacklightLevelsFor(other), 8) << other;
    // The path is built from the host's by dropping the file name and its folder:
    // C:\Suite\bin\host.exe leads to C:\Suite, where the rotation program lies.
    EXPECT_EQ(ovelcmd::RotationProgramPath(L"C:\\Suite\\bin\\host.exe"), L"C:\\Suite\\AutoTurn.exe");
}

}  // namespace
}  // namespace ecotest
