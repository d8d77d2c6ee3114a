// The settings window in the main program with the suite's command server
// and the real engine: opened and closed by commands pushed from another
// process, reading the levels through the server.
#include <cmdtest/real_engine.h>

#include <simnb/state.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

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
    // The file as it is now. A writer holds it for one line at a time and
    // shares it with no one: an open that meets a line being written waits
    // for it, or the text read would miss the whole log.
    static std::string Text() {
        std::string text;
        HANDLE file = INVALID_HANDLE_VALUE;
        testsupport::WaitFor(
            [&] {
                file = ::CreateFileW(Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
                return file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_SHARING_VIOLATION;
            },
            30000);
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
    HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 90000);
    ASSERT_NE(window, nullptr) << "no settings window";
    // Titled while it is still being made; shown once made, its own reads
    // of the levels done.
    EXPECT_TRUE(testsupport::WaitFor([&] { return ::IsWindowVisible(window) != FALSE; }, 90000)) << "not shown";
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    EXPECT_EQ(owner, main.Pid()) << "the main program hosts the window";
    RECT rc = {};
    ::GetWindowRect(window, &rc);
    EXPECT_EQ(rc.right - rc.left, 778);
    EXPECT_EQ(rc.bottom - rc.top, 538);
    EXPECT_EQ(rc.left, (::GetSystemMetrics(SM_CXFULLSCREEN) - 778) / 2);
    EXPECT_EQ(rc.top, (::GetSystemMetrics(SM_CYFULLSCREEN) - 538) / 2);
    EXPECT_TRUE(testsupport::WaitForPainted(window));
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
    EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 90000)) << "the window stayed open";
    EXPECT_TRUE(::IsWindow(mainDialog)) << "the main program goes on";

    ::PostMessageW(mainDialog, WM_QUIT, 0, 0);
    if (!main.Wait(30000)) main.Kill();
    EXPECT_TRUE(Contains(TransportLog::Text().substr(opened.size()), "CmdEcoMode::GetEcoModeRunningTimer5Sec"))
        << "the close path did not ask for the eco timer";
}

// The descendant of `window` with this control id, or null.
HWND FindControl(HWND window, int id) {
    std::pair<int, HWND> search{id, nullptr};
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<std::pair<int, HWND>*>(data);
            if (::GetDlgCtrlID(child) != s->first) return TRUE;
            s->second = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

DWORD Bios(const wchar_t* name) { return simnb::GetDword(L"Bios", name, 0xDEAD); }

// A shown framed popup (368 by 276) of the process, or null.
HWND FindPopup(DWORD pid) {
    std::pair<DWORD, HWND> search{pid, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(h, &owner);
            RECT rc;
            ::GetWindowRect(h, &rc);
            if (owner != s->first || !::IsWindowVisible(h) || rc.right - rc.left != 368 || rc.bottom - rc.top != 276)
                return TRUE;
            s->second = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The shown message popup of the process (the one with OK and Cancel), or
// null.
HWND FindMessagePopup(DWORD pid) {
    HWND popup = FindPopup(pid);
    return popup && FindControl(popup, 200029) ? popup : nullptr;
}

// The general page of the window in the main program: its switches and
// bars change the simulated notebook through the server.
TEST(SettingsWindowWithRealEngine, GeneralPageSwitchesChangeTheNotebook) {
    testsupport::ScopedSimInstance machine(L"hub7-engine-general");
    simnb::SetDword(L"Bios", L"FeatureFlags", 0);  // no feature marked unsupported
    simnb::SetDword(L"Bios", L"ChargeableUsb", 0);
    simnb::SetDword(L"Bios", L"BatteryLifeExtender", 0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    testsupport::Process main;
    testsupport::ProcessOptions options;
    options.working_dir = testsupport::SuiteDir();
    ASSERT_TRUE(main.Start(testsupport::SuiteDir() + L"OvelSettings.exe", {L"/s"}, session.Desktop().Options(options)));
    HWND mainDialog = testsupport::WaitForWindow(kMainDialog, {}, 60000);
    ASSERT_NE(mainDialog, nullptr) << "the main program did not come up";
    ASSERT_EQ(session.Run({L"get:CmdSettingsHub::ShowDialog", L"int:0=1", L"push"}),
              "get CmdSettingsHub::ShowDialog 1\npush 0\n");
    HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 90000);
    ASSERT_NE(window, nullptr) << "no settings window";

    // The general page from its menu button.
    HWND menuButton = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (menuButton = FindControl(window, 1011)) != nullptr; }, 90000))
        << "no menu button of the general page";
    // Asked again until the page is on show: the window may still be
    // building its pages when the button first appears, and it makes every
    // page before it shows one.
    HWND usb = nullptr;
    const bool shown = testsupport::WaitFor(
        [&] {
            ::SendMessageW(::GetParent(menuButton), 0x468, 1011, 0);
            usb = FindControl(window, 110004);
            return usb && ::IsWindowVisible(::GetParent(usb));
        },
        90000);
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub7_real_engine_general");
    ASSERT_TRUE(shown) << "no chargeable USB switch";
    HWND page = ::GetParent(usb);
    HWND ble = FindControl(window, 110003);
    ASSERT_NE(ble, nullptr) << "no battery life extender switch";
    EXPECT_EQ(::GetParent(ble), page);

    // Switches (0x465) and the keyboard level bar (0x467) report their
    // changes to the page as the kit does.
    const struct {
        UINT message;
        int id;
        int state;
        const wchar_t* bios;    // the BIOS value that holds the state, or null
        const wchar_t* status;  // the state is result 0 of the command, or null
    } cases[] = {
        {0x465, 110004, 1, L"ChargeableUsb", L"get:CmdChargeableUSB::GetStatus"},
        {0x465, 110003, 1, L"BatteryLifeExtender", L"get:CmdBatteryLifeExtend::GetStatus"},
        {0x465, 110004, 0, L"ChargeableUsb", L"get:CmdChargeableUSB::GetStatus"},
        {0x465, 110003, 0, L"BatteryLifeExtender", L"get:CmdBatteryLifeExtend::GetStatus"},
        {0x465, 110001, 0, L"SilentMode", nullptr},
        {0x465, 110001, 1, L"SilentMode", nullptr},
        {0x465, 110004, 1, L"ChargeableUsb", nullptr},
        {0x465, 110003, 1, L"BatteryLifeExtender", nullptr},
        // The engine keeps the keyboard level itself.
        {0x467, 110014, 5, nullptr, L"get:CmdKeyBoardBacklit::GetBrightnessCurrentLevel"},
        {0x467, 110014, 2, nullptr, L"get:CmdKeyBoardBacklit::GetBrightnessCurrentLevel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " to " << c.state);
        ::PostMessageW(page, c.message, c.id, c.state);
        if (c.bios) {
            EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(c.bios) == static_cast<DWORD>(c.state); }, 90000))
                << "BIOS value " << Bios(c.bios);
        }
        if (c.status) {
            const std::string want = "r0 " + std::to_string(c.state) + "\n";
            std::string status;
            EXPECT_TRUE(testsupport::WaitFor(
                [&] { return (status = session.Run({c.status, L"push", L"rint:0"})).find(want) != std::string::npos; },
                90000))
                << status;
        }
    }

    // Default, confirmed in its popup: everything off, the keyboard at its
    // default level for the notebook's level count.
    const std::string info = session.Run({L"get:CmdKeyBoardBacklit::GetInformation", L"push", L"rint:2"});
    const int defaultLevel = info.find("r2 5\n") != std::string::npos ? 3 : 8;
    ::PostMessageW(page, 0x468, 110011, 0);
    HWND popup = nullptr;
    const DWORD pid = main.Pid();
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            popup = FindMessagePopup(pid);
            return popup != nullptr;
        },
        90000))
        << "no confirmation popup";
    ::SendMessageW(popup, 0x468, 200028, 0);  // OK
    for (const wchar_t* value : {L"ChargeableUsb", L"BatteryLifeExtender", L"SilentMode"})
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(value) == 0; }, 90000)) << ::testing::PrintToString(value);
    const std::string want = "r0 " + std::to_string(defaultLevel) + "\n";
    std::string level;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            level = session.Run({L"get:CmdKeyBoardBacklit::GetBrightnessCurrentLevel", L"push", L"rint:0"});
            return level.find(want) != std::string::npos;
        },
        90000))
        << level << " (" << info << ")";

    // A level set with notification from another process: the engine tells
    // the window (0x8B1), and the page's level bar follows.
    HWND levelBar = FindControl(page, 110014);
    ASSERT_NE(levelBar, nullptr);
    ::SendMessageW(page, 0x46D, 400, 1);  // the keyboard section into view
    const int steps = defaultLevel == 3 ? 4 : 8;
    const auto thumbLeft = [&] {
        const testsupport::ClientPixels bar = testsupport::CaptureClient(levelBar);
        for (int x = 0; x < bar.width; ++x) {
            const COLORREF c = bar.At(x, bar.height / 2);
            if (GetRValue(c) < 0x60 && GetGValue(c) < 0x60 && GetBValue(c) < 0x60) return x;
        }
        return -1;
    };
    EXPECT_EQ(session.Run({L"get:CmdKeyBoardBacklit::OnSetBrightnessLevel", L"int:0=2", L"int:1=1", L"push"}),
              "get CmdKeyBoardBacklit::OnSetBrightnessLevel 1\npush 0\n");
    int left = -1;
    // The thumb's rounded edge leaves its first dark column a pixel in.
    EXPECT_TRUE(testsupport::WaitFor([&] { return std::abs((left = thumbLeft()) - 2 * (287 / steps)) <= 2; }, 90000))
        << "thumb at " << left;
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub7_real_engine_general_level");

    EXPECT_EQ(session.Run({L"get:CmdSettingsHub::CloseDialog", L"push"}), "get CmdSettingsHub::CloseDialog 1\npush 0\n");
    EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 90000)) << "the window stayed open";
    ::PostMessageW(mainDialog, WM_QUIT, 0, 0);
    if (!main.Wait(30000)) main.Kill();
}

// A result of a command pushed through the server from this process.
int EngineValue(cmdtest::RealEngineSession& session, const wchar_t* command, int index) {
    const std::string out =
        session.Run({std::wstring(L"get:") + command, L"push", L"rint:" + std::to_wstring(index)});
    const std::string tag = "r" + std::to_string(index) + " ";
    const size_t at = out.find(tag);
    return at == std::string::npos ? -1000 : std::atoi(out.c_str() + at + tag.size());
}

void SetEngineValue(cmdtest::RealEngineSession& session, const wchar_t* command, int value) {
    session.Run({std::wstring(L"get:") + command, L"int:0=" + std::to_wstring(value), L"push"});
}

// The FFSR tool installed in a folder of its own (a recorder copy whose runs
// the simulated notebook keeps); the path is prefix-wide, so it goes however
// the test ends.
struct InstalledFfsrTool {
    static constexpr wchar_t kKey[] = L"Software\\Korvane\\FFSR";
    InstalledFfsrTool() {
        wchar_t temp[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"ffsr tool " + std::to_wstring(::GetCurrentProcessId());
        tool = folder + L"\\FFSRTool.exe";
        ::CreateDirectoryW(folder.c_str(), nullptr);
        installed = ::CopyFileW((testsupport::SuiteDir() + L"DevCon.exe").c_str(), tool.c_str(), FALSE) &&
                    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kKey, L"FFSRPath", tool);
    }
    ~InstalledFfsrTool() {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKey);
        ::DeleteFileW(tool.c_str());
        ::RemoveDirectoryW(folder.c_str());
    }
    // The switches it was run with, in order.
    static std::wstring Runs() {
        std::wstring text;
        for (const std::wstring& line : simnb::GetLines(L"Recorder", L"ffsrtool.exe")) text += line + L";";
        return text;
    }
    std::wstring folder, tool;
    bool installed = false;
};

// Opens the page of this menu button in the shown settings window; the
// control `id` of the page once it is there, or null.
HWND OpenPageFromMenu(HWND window, int menuId, int id) {
    HWND menuButton = nullptr;
    if (!testsupport::WaitFor([&] { return (menuButton = FindControl(window, menuId)) != nullptr; }, 90000))
        return nullptr;
    HWND control = nullptr;
    testsupport::WaitFor(
        [&] {
            ::SendMessageW(::GetParent(menuButton), 0x468, menuId, 0);
            control = FindControl(window, id);
            return control && ::IsWindowVisible(::GetParent(control));
        },
        90000);
    return control;
}

// An administrator's window: the fast boot page's fast start rows and the
// general page's FFSR switch change the simulated notebook through the
// server; the restart question after FFSR is answered Cancel.
TEST(SettingsWindowWithRealEngine, AdministratorsFastStartAndFfsrChangeTheNotebook) {
    testsupport::ScopedSimInstance machine(L"hub7-engine-fast");
    simnb::SetDword(L"Accounts", cmdtransport::CurrentUserName() + L".Privilege", 2);
    simnb::SetDword(L"Bios", L"FeatureFlags", 0);
    simnb::SetDword(L"Bios", L"FastStart", 0);
    simnb::SetDword(L"Bios", L"FfsrAvailable", 1);
    simnb::SetDword(L"Bios", L"Ffsr", 0);
    constexpr wchar_t kFastStartKey[] = L"Software\\Korvane\\SettingsHub\\FastStart";
    constexpr wchar_t kExplorerKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
    // The machine's fast start choice and the user's Start menu button go
    // back as they were.
    struct FastStartCleanup {
        const wchar_t* key;
        const wchar_t* explorer;
        std::optional<DWORD> button;
        ~FastStartCleanup() {
            testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, key);
            if (button) testsupport::RegSetDword(HKEY_CURRENT_USER, explorer, L"Start_PowerButtonAction", *button);
            else testsupport::RegDeleteValue(HKEY_CURRENT_USER, explorer, L"Start_PowerButtonAction");
        }
    } fastStart{kFastStartKey, kExplorerKey,
                testsupport::RegGetDword(HKEY_CURRENT_USER, kExplorerKey, L"Start_PowerButtonAction")};
    InstalledFfsrTool ffsr;
    ASSERT_TRUE(ffsr.installed);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    ASSERT_EQ(EngineValue(session, L"CmdGetUserPermissionLevel", 0), 2) << "the account's privilege";

    testsupport::Process main;
    testsupport::ProcessOptions options;
    options.working_dir = testsupport::SuiteDir();
    ASSERT_TRUE(main.Start(testsupport::SuiteDir() + L"OvelSettings.exe", {L"/s"}, session.Desktop().Options(options)));
    HWND mainDialog = testsupport::WaitForWindow(kMainDialog, {}, 60000);
    ASSERT_NE(mainDialog, nullptr) << "the main program did not come up";
    ASSERT_EQ(session.Run({L"get:CmdSettingsHub::ShowDialog", L"int:0=1", L"push"}),
              "get CmdSettingsHub::ShowDialog 1\npush 0\n");
    HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 90000);
    ASSERT_NE(window, nullptr) << "no settings window";

    // The fast boot page from its menu button (offered to administrators).
    HWND fastStartOn = OpenPageFromMenu(window, 1024, 210024);
    ASSERT_NE(fastStartOn, nullptr) << "no fast start row";
    HWND page = ::GetParent(fastStartOn);
    const struct {
        int row;
        int state;
    } rows[] = {{210024, 1}, {210025, 0}, {210024, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        ::SendMessageW(page, 0x468, r.row, 0);
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"FastStart") == static_cast<DWORD>(r.state); }, 90000))
            << "BIOS value " << Bios(L"FastStart");
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kFastStartKey, L"FastStartMode"),
                  std::optional<DWORD>(static_cast<DWORD>(r.state)));
        EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, kExplorerKey, L"Start_PowerButtonAction"),
                  std::optional<DWORD>(r.state == 1 ? 16u : 2u))
            << "the Start menu's power button: sleep or shut down";
    }
    // The page as drawn: the fast boot section's advanced bar.
    const auto barDrawn = [](const testsupport::ClientPixels& shot) {
        const COLORREF c = shot.At(200, 39 + 236 + 20);
        return std::abs(GetRValue(c) - 0xEB) <= 8 && std::abs(GetGValue(c) - 0xEB) <= 8 &&
               std::abs(GetBValue(c) - 0xEB) <= 8;
    };
    EXPECT_TRUE(barDrawn(testsupport::CaptureClientWhen(page, barDrawn, 90000))) << "the fast boot page not drawn";
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub7_real_engine_fast_boot");

    // FFSR on and off from the general page: the server runs the tool; the
    // restart question that follows is cancelled.
    HWND ffsrSwitch = OpenPageFromMenu(window, 1011, 300017);
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub7_real_engine_general_admin");
    ASSERT_NE(ffsrSwitch, nullptr) << "no FFSR switch";
    page = ::GetParent(ffsrSwitch);
    const DWORD pid = main.Pid();
    const struct {
        int state;
        const wchar_t* runs;
    } switches[] = {{1, L"/on;"}, {0, L"/on;/off;"}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.state);
        ::PostMessageW(page, 0x465, 300017, s.state);
        EXPECT_TRUE(testsupport::WaitFor([&] { return InstalledFfsrTool::Runs() == s.runs; }, 90000))
            << "runs " << testing::PrintToString(InstalledFfsrTool::Runs());
        HWND question = nullptr;
        ASSERT_TRUE(testsupport::WaitFor([&] { return (question = FindMessagePopup(pid)) != nullptr; }, 90000))
            << "no restart question";
        ::SendMessageW(question, 0x468, 200029, 0);  // Cancel
        EXPECT_TRUE(testsupport::WaitFor([&] { return FindMessagePopup(pid) == nullptr; }, 90000));
    }
    EXPECT_TRUE(::IsWindow(mainDialog)) << "the main program goes on";

    EXPECT_EQ(session.Run({L"get:CmdSettingsHub::CloseDialog", L"push"}), "get CmdSettingsHub::CloseDialog 1\npush 0\n");
    EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 90000)) << "the window stayed open";
    ::PostMessageW(mainDialog, WM_QUIT, 0, 0);
    if (!main.Wait(30000)) main.Kill();
}

// The power page of the window in the main program on the simulated power
// schemes: plan buttons and timeouts change the active scheme, showing and
// hiding switch the engine's eco collection, and a plan set by another
// process shows after the page's next poll.
TEST(SettingsWindowWithRealEngine, PowerPageChangesTheSchemes) {
    testsupport::ScopedSimInstance machine(L"hub7-engine-power");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Mains: dimming after 20 minutes, sleep after 10.
    SetEngineValue(session, L"CmdPowerAndDisplay::OnACDimGet", 1200);
    SetEngineValue(session, L"CmdPowerAndDisplay::OnACPutSleep", 600);
    SetEngineValue(session, L"CmdPowerAndDisplay::OnACTurnOff", 300);
    const int dimmable = EngineValue(session, L"CmdPowerAndDisplay::GetInformation", 0);

    testsupport::Process main;
    testsupport::ProcessOptions options;
    options.working_dir = testsupport::SuiteDir();
    ASSERT_TRUE(main.Start(testsupport::SuiteDir() + L"OvelSettings.exe", {L"/s"}, session.Desktop().Options(options)));
    HWND mainDialog = testsupport::WaitForWindow(kMainDialog, {}, 60000);
    ASSERT_NE(mainDialog, nullptr) << "the main program did not come up";
    ASSERT_EQ(session.Run({L"get:CmdSettingsHub::ShowDialog", L"int:0=1", L"push"}),
              "get CmdSettingsHub::ShowDialog 1\npush 0\n");
    HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 90000);
    ASSERT_NE(window, nullptr) << "no settings window";

    HWND menuButton = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (menuButton = FindControl(window, 1013)) != nullptr; }, 90000))
        << "no menu button of the power page";
    HWND saver = nullptr;
    const bool shown = testsupport::WaitFor(
        [&] {
            ::SendMessageW(::GetParent(menuButton), 0x468, 1013, 0);
            saver = FindControl(window, 120002);
            return saver && ::IsWindowVisible(::GetParent(saver));
        },
        90000);
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub7_real_engine_power");
    ASSERT_TRUE(shown) << "no power saver button";
    HWND page = ::GetParent(saver);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return EngineValue(session, L"CmdEcoMode::GetEcoModeRunningTimer5Sec", 0) == 1; }, 90000))
        << "showing the page starts the five-second collection";

    // Display off on mains 15 minutes (balanced scheme): dimming, when the
    // page keeps it, and sleep move up to it.
    ::PostMessageW(page, 0x46A, 120006, 5);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return EngineValue(session, L"CmdPowerAndDisplay::GetInformation", 4) == 900; }, 90000));
    EXPECT_EQ(EngineValue(session, L"CmdPowerAndDisplay::GetInformation", 5), 900);
    EXPECT_EQ(EngineValue(session, L"CmdPowerAndDisplay::GetInformation", 6), dimmable == 1 ? 900 : 1200)
        << "dimming settable: " << dimmable;

    // Plan buttons, clicked with the mouse: the active scheme follows.
    const struct {
        int id;
        int plan;
        const wchar_t* scheme;
    } plans[] = {{120002, 2, L"{a1841308-3541-4fab-bc81-f71556f20b4a}"},
                 {120001, 1, L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}"}};
    for (const auto& p : plans) {
        SCOPED_TRACE(p.id);
        HWND button = FindControl(page, p.id);
        ASSERT_NE(button, nullptr);
        ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 27));
        ::PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(200, 27));
        EXPECT_TRUE(testsupport::WaitFor(
            [&] { return simnb::GetString(L"PowerSchemes", L"Active", L"") == p.scheme; }, 90000))
            << "active " << testing::PrintToString(simnb::GetString(L"PowerSchemes", L"Active", L""));
        EXPECT_EQ(EngineValue(session, L"CmdPowerPlan::GetPowerPlanStatus", 0), p.plan);
    }

    // Another process switches to power saver: the next poll marks it.
    SetEngineValue(session, L"CmdPowerPlan::OnPowerSave", 0);
    const auto selectedFace = [&](HWND button) {
        const testsupport::ClientPixels face = testsupport::CaptureClient(button);
        if (face.width < 406) return false;
        const COLORREF c = face.At(405, 45);
        // The selected faces are tinted; the others white.
        return !(GetRValue(c) > 0xF8 && GetGValue(c) > 0xF8 && GetBValue(c) > 0xF8);
    };
    EXPECT_TRUE(testsupport::WaitFor([&] { return selectedFace(saver); }, 90000)) << "power saver not marked";
    EXPECT_FALSE(selectedFace(FindControl(page, 120001)));
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub7_real_engine_power_saver");

    // Another page shown: back to the one-minute collection.
    ::SendMessageW(::GetParent(menuButton), 0x468, 1011, 0);
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return EngineValue(session, L"CmdEcoMode::GetEcoModeRunningTimer5Sec", 0) == 0; }, 90000));
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return EngineValue(session, L"CmdEcoMode::GetEcoModeRunningTimer1min", 0) == 1; }, 90000));

    EXPECT_EQ(session.Run({L"get:CmdSettingsHub::CloseDialog", L"push"}), "get CmdSettingsHub::CloseDialog 1\npush 0\n");
    EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 90000)) << "the window stayed open";
    ::PostMessageW(mainDialog, WM_QUIT, 0, 0);
    if (!main.Wait(30000)) main.Kill();
}

}  // namespace
