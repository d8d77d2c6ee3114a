// The Windows 8 settings window in the main program with the suite's
// command server and the real engine on the simulated notebook: opened and
// closed by commands pushed from another process, its categories and tabs
// following the engine's menu probes, its switches changing the notebook.
#include <cmdtest/real_engine.h>

#include <simnb/state.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kMainDialog[] = L"OvelSettingsMainDlg";
constexpr wchar_t kSettingsWindow[] = L"Settings";
constexpr int kGeneral = 104, kBoot = 105, kPower = 106, kNetwork = 107, kDisplay = 108, kSound = 109, kInput = 110;
constexpr int kCategories[] = {kGeneral, kBoot, kPower, kNetwork, kDisplay, kSound, kInput};
constexpr int kPowerTabs[] = {133, 134, 135, 136};  // plan, eco, battery life extender, USB charging
constexpr int kSilentTab = 126, kSilentSwitch = 170, kSilentAuto = 167, kSilentLow = 168, kSilentOff = 169;
constexpr int kUsbTab = 136, kUsbSwitch = 155;
constexpr int kBatteryTab = 135, kBatterySwitch = 228;

// The visible descendant of `top` with this control id, or null.
HWND Descendant(HWND top, int id) {
    std::pair<int, HWND> search{id, nullptr};
    ::EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<std::pair<int, HWND>*>(data);
            if (::GetDlgCtrlID(child) != s->first || !::IsWindowVisible(child)) return TRUE;
            s->second = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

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

DWORD Bios(const wchar_t* name) { return simnb::GetDword(L"Bios", name, 0xDEAD); }

bool Blue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; }
bool GreyUpTo(COLORREF c, int darkest) {
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return r <= darkest && std::abs(r - g) < 0x18 && std::abs(r - b) < 0x18;
}

// 1 on, 0 off, -1 neither, as the switch shows now (the blue knob at the
// right end is on).
int Shown(HWND sw) {
    const testsupport::ClientPixels shot = testsupport::CaptureClient(sw);
    if (shot.width < 40) return -1;
    if (Blue(shot.At(shot.width - 13, 13))) return 1;
    if (GreyUpTo(shot.At(13, 13), 0x9A) && !Blue(shot.At(13, 13))) return 0;
    return -1;
}

// The main program on the session's desktop, with the server behind it.
class Hub8WithRealEngine : public ::testing::Test {
protected:
    void TearDown() override {
        if (main_.Running()) {
            if (mainDialog_) ::PostMessageW(mainDialog_, WM_QUIT, 0, 0);
            if (!main_.Wait(20000)) main_.Kill();
        }
    }
    // Starts the main program and asks the engine for the window (on
    // Windows 8 the main program passes its own administrator flag, not the
    // command's); the window, or null.
    HWND Open(cmdtest::RealEngineSession& session) {
        testsupport::ProcessOptions options;
        options.working_dir = testsupport::SuiteDir();
        if (!main_.Start(testsupport::SuiteDir() + L"OvelSettings.exe", {L"/s"}, session.Desktop().Options(options)))
            return nullptr;
        mainDialog_ = testsupport::WaitForWindow(kMainDialog, {}, 60000);
        if (!mainDialog_) return nullptr;
        EXPECT_EQ(::FindWindowW(nullptr, kSettingsWindow), nullptr);
        EXPECT_EQ(session.Run({L"get:CmdSettingsHub::ShowDialog", L"int:0=1", L"push"}),
                  "get CmdSettingsHub::ShowDialog 1\npush 0\n");
        HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 30000);
        if (!window) return nullptr;
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        EXPECT_EQ(owner, main_.Pid()) << "the main program hosts the window";
        // The menu bar is filled while the frame initialises; wait for the
        // first button to be drawn before reading anything.
        testsupport::WaitFor([&] { return Buttons(window).size() > 0; }, 20000);
        return window;
    }
    // The menu buttons shown, in table order, with their tops in the bar.
    static std::vector<std::pair<int, int>> Buttons(HWND window) {
        std::vector<std::pair<int, int>> shown;
        for (int id : kCategories)
            if (HWND button = Descendant(window, id))
                shown.emplace_back(id, testsupport::ChildRect(::GetParent(button), button).top);
        return shown;
    }
    // Shows a category by a click on its menu button, then a tab of it; the
    // control with `id` once it is visible, or null.
    static HWND ShowTab(HWND window, int category, int tab, int id) {
        HWND menu = Descendant(window, category);
        if (!menu) return nullptr;
        testsupport::ClickAt(menu, 50, 30);
        HWND tabButton = nullptr;
        if (!testsupport::WaitFor([&] { return (tabButton = Descendant(window, tab)) != nullptr; }, 10000))
            return nullptr;
        testsupport::ClickAt(tabButton, 50, 40);
        HWND control = nullptr;
        testsupport::WaitFor([&] { return (control = Descendant(window, id)) != nullptr; }, 10000);
        return control;
    }
    // The engine's close command from another process ends the window, not
    // the main program.
    void CloseByEngine(cmdtest::RealEngineSession& session) {
        EXPECT_EQ(session.Run({L"get:CmdSettingsHub::CloseDialog", L"push"}),
                  "get CmdSettingsHub::CloseDialog 1\npush 0\n");
        EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 30000)) << "the window stayed open";
        EXPECT_TRUE(main_.Running()) << "the main program outlives its settings window";
        EXPECT_TRUE(::IsWindow(mainDialog_));
    }

    testsupport::Process main_;
    HWND mainDialog_ = nullptr;
};

// A standard user: the main program passes its administrator flag, which is
// always set under this prefix's one user, so a host beside the suite opens
// the window through the public API with the flag cleared. The engine's
// probes decide the other categories; General, Boot and Power are not
// offered.
TEST_F(Hub8WithRealEngine, AStandardUserGetsNoGeneralBootOrPower) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-user");
    simnb::SetDword(L"Bios", L"FeatureFlags", 0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    testsupport::Process host;
    testsupport::ProcessOptions options;
    options.working_dir = testsupport::SuiteDir();
    ASSERT_TRUE(host.Start(testsupport::SuiteDir() + L"ovel_hub8_user_host.exe", {L"0"},
                           session.Desktop().Options(options)));
    HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 60000);
    ASSERT_NE(window, nullptr) << "no settings window";
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Buttons(window).empty(); }, 20000));
    testsupport::SaveScreenshot(window, L"hub8_real_engine_user");

    const auto buttons = Buttons(window);
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(buttons[i].first);
        EXPECT_GE(buttons[i].first, kNetwork);
        EXPECT_EQ(buttons[i].second, static_cast<int>(60 * i));
    }
    // The level the window gave the engine, read back as the window reads it.
    EXPECT_EQ(session.Run({L"get:CmdGetProgramPermissionLevel", L"push", L"rint:0"}),
              "get CmdGetProgramPermissionLevel 1\npush 0\nr0 0\n");

    EXPECT_EQ(session.Run({L"get:CmdSettingsHub::CloseDialog", L"push"}), "get CmdSettingsHub::CloseDialog 1\npush 0\n");
    EXPECT_TRUE(testsupport::WaitForWindowGone(kSettingsWindow, {}, 30000)) << "the window stayed open";
    EXPECT_TRUE(host.Wait(20000)) << "the host did not see the window go";
    if (host.Running()) host.Kill();
    EXPECT_EQ(host.ExitCode(), 0u);
}

// Level 1 on a notebook whose BIOS marks the battery life extender as not
// supported: its tab is missing from Power, the other features are there,
// and switching them changes the notebook.
TEST_F(Hub8WithRealEngine, ProbesChooseCategoriesAndTabsAndSwitchesChangeTheNotebook) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-admin");
    simnb::SetDword(L"Bios", L"FeatureFlags", 0x08);
    simnb::SetDword(L"Bios", L"ChargeableUsb", 0);
    simnb::SetDword(L"Bios", L"SilentMode", 0);
    TransportLog log;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";
    testsupport::SaveScreenshot(window, L"hub8_real_engine_admin");

    // Every probe the shell asks is one the engine answers by that name,
    // whether or not this notebook has the feature.
    const std::string opened = TransportLog::Text();
    for (const char* family :
         {"CmdSupportKbdBacklitMenu", "CmdSupportSilentMenu", "CmdSupportMaxPerformanceMenu", "CmdSupportDockChimeMenu",
          "CmdSupportExpressCacheMenu", "CmdSupportIRSTMenu", "CmdSupportEcomodeMenu", "CmdSupportBLEMenu",
          "CmdSupportChargeableUSBMenu", "CmdSupportWiFiMenu", "CmdSupportWirelessMenu", "CmdSupportWiredMenu",
          "CmdSupportMobileAPMenu", "CmdSupportBrightnessMenu", "CmdSupportColorMenu", "CmdSupportAurivoxMenu",
          "CmdSupportTouchpadMenu", "CmdSupportTouchScreenMenu"})
        EXPECT_NE(opened.find(std::string(family) + "::GetMenuExistStatus"), std::string::npos)
            << family << " not asked for by the window";

    // The administrator's categories are offered when the engine has their
    // features (this notebook has no Boot feature); the buttons stack 60
    // pixels apart in table order.
    const auto buttons = Buttons(window);
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].first, kGeneral);
    EXPECT_EQ(buttons[1].first, kPower);
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i].second, static_cast<int>(60 * i)) << buttons[i].first;

    // Power: no battery life extender tab; the others placed 103 apart.
    HWND usb = ShowTab(window, kPower, kUsbTab, kUsbSwitch);
    testsupport::SaveScreenshot(window, L"hub8_real_engine_power");
    ASSERT_NE(usb, nullptr) << "no chargeable USB switch";
    // The selected button: white caption on its blue picture; the others
    // dark ink on white.
    for (const auto& [id, top] : buttons) {
        SCOPED_TRACE(id);
        const testsupport::ClientPixels shot = testsupport::CaptureClient(Descendant(window, id));
        const RECT caption = {60, 20, 140, 42};
        const int white = shot.Count(caption, [](COLORREF c) { return c == RGB(0xFF, 0xFF, 0xFF); });
        const int blue = shot.Count(caption, Blue);
        const int ink = shot.Count(caption, [](COLORREF c) { return GreyUpTo(c, 0x60); });
        if (id == kPower) {
            EXPECT_GT(blue, 1000);
            EXPECT_GT(white, 40);
        } else {
            EXPECT_EQ(blue, 0);
            EXPECT_GT(ink, 40);
        }
    }
    EXPECT_EQ(Descendant(window, kPowerTabs[2]), nullptr) << "a battery life extender tab although the BIOS has none";
    int expectedLeft = 0;
    for (int tab : kPowerTabs) {
        HWND button = Descendant(window, tab);
        if (!button) continue;
        EXPECT_EQ(testsupport::ChildRect(::GetParent(button), button).left, expectedLeft) << tab;
        expectedLeft += 103;
    }

    // The USB switch by real mouse messages at its halves; the BIOS and the
    // switch's look follow.
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(usb) == 0; }, 10000)) << "shown " << Shown(usb);
    for (int state : {1, 0}) {
        SCOPED_TRACE(state);
        testsupport::ClickAt(usb, state ? 40 : 10, 13);
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"ChargeableUsb") == static_cast<DWORD>(state); }, 20000))
            << "BIOS value " << Bios(L"ChargeableUsb");
        EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(usb) == state; }, 10000)) << "shown " << Shown(usb);
    }

    // Silent mode: this BIOS has the option choice, so the page shows its
    // three options; each click reaches the BIOS.
    HWND off = ShowTab(window, kGeneral, kSilentTab, kSilentOff);
    ASSERT_NE(off, nullptr) << "no silent mode options";
    EXPECT_EQ(Descendant(window, kSilentSwitch), nullptr);
    HWND page = ::GetParent(off);
    const struct {
        int option;
        DWORD mode;
    } clicks[] = {{kSilentAuto, 1}, {kSilentOff, 0}, {kSilentLow, 1}, {kSilentOff, 0}};
    DWORD autoOption = 0xDEAD;
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.option);
        HWND option = Descendant(page, c.option);
        ASSERT_NE(option, nullptr);
        testsupport::ClickAt(option, 8, 8);
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"SilentMode") == c.mode; }, 20000))
            << "BIOS value " << Bios(L"SilentMode");
        // The chosen option drawn checked (its blue dot), the others not.
        for (int other : {kSilentAuto, kSilentLow, kSilentOff}) {
            HWND box = Descendant(page, other);
            const bool checked = other == c.option;
            EXPECT_TRUE(testsupport::WaitFor(
                [&] { return Blue(testsupport::CaptureClient(box).At(8, 8)) == checked; }, 10000))
                << other;
        }
        if (c.option == kSilentAuto) autoOption = Bios(L"SilentOption");
        if (c.option == kSilentLow) {
            EXPECT_NE(Bios(L"SilentOption"), autoOption) << "low and automatic alike";
        }
    }
    testsupport::SaveScreenshot(window, L"hub8_real_engine_silent");
    CloseByEngine(session);
}

// The battery life extender page on a notebook whose BIOS has the feature:
// each change by the mouse reaches the BIOS through the engine, and the
// switch shows what the BIOS holds.
TEST_F(Hub8WithRealEngine, BatteryLifeExtenderPageChangesTheNotebook) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-pages");
    simnb::SetDword(L"Bios", L"FeatureFlags", 0);
    simnb::SetDword(L"Bios", L"BatteryLifeExtender", 0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";

    // On and off again by clicks at the switch's halves.
    HWND battery = ShowTab(window, kPower, kBatteryTab, kBatterySwitch);
    ASSERT_NE(battery, nullptr) << "no battery life extender switch";
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(battery) == 0; }, 10000)) << "shown " << Shown(battery);
    for (int state : {1, 0}) {
        SCOPED_TRACE(state);
        testsupport::ClickAt(battery, state ? 40 : 10, 13);
        EXPECT_TRUE(
            testsupport::WaitFor([&] { return Bios(L"BatteryLifeExtender") == static_cast<DWORD>(state); }, 20000))
            << "BIOS value " << Bios(L"BatteryLifeExtender");
        EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(battery) == state; }, 10000)) << "shown " << Shown(battery);
    }

    testsupport::SaveScreenshot(window, L"hub8_real_engine_battery");
    CloseByEngine(session);
}

// The Wi-Fi page on the wlanapi stand-in's networks: the engine's list
// reaches the page's rows (a signal picture in each row of a network).
TEST_F(Hub8WithRealEngine, WifiPageListsTheNetworksInRange) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-wifi");
    const struct {
        const char* ssid;
        DWORD signal, auth, cipher;
    } networks[] = {{"Harbour", 90, 4, 4}, {"Library", 45, 1, 0}};
    simnb::SetDword(L"Wlan", L"If0.Networks", static_cast<DWORD>(std::size(networks)));
    for (size_t k = 0; k < std::size(networks); ++k) {
        const std::wstring net = L"If0.Net" + std::to_wstring(k) + L".";
        simnb::SetBinary(L"Wlan", net + L"Ssid", networks[k].ssid, std::strlen(networks[k].ssid));
        simnb::SetDword(L"Wlan", net + L"Signal", networks[k].signal);
        simnb::SetDword(L"Wlan", net + L"Auth", networks[k].auth);
        simnb::SetDword(L"Wlan", net + L"Cipher", networks[k].cipher);
    }
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";
    HWND list = ShowTab(window, kNetwork, 138, 189);
    ASSERT_NE(list, nullptr) << "no Wi-Fi network list";
    // Rows of 35 pixels; the signal column from x 42, 32 wide.
    auto bars = [&](int row) {
        const testsupport::ClientPixels shot = testsupport::CaptureClient(list);
        return shot.Count(RECT{42, row * 35, 74, row * 35 + 35}, Blue);
    };
    EXPECT_TRUE(testsupport::WaitFor([&] { return bars(0) > 10 && bars(1) > 10; }, 10000));
    testsupport::SavePixelsPng(testsupport::CaptureClient(list), L"hub8_real_engine_wifi_list");
    EXPECT_GT(bars(0), bars(1)) << "four bars at 90, two at 45";
    EXPECT_EQ(bars(2), 0) << "a row beyond the networks";
    CloseByEngine(session);
}

}  // namespace
