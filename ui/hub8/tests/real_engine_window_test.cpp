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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kMainDialog[] = L"OvelSettingsMainDlg";
constexpr wchar_t kSettingsWindow[] = L"Settings";
constexpr int kGeneral = 104, kBoot = 105, kPower = 106, kNetwork = 107, kDisplay = 108, kSound = 109, kInput = 110;
constexpr int kCategories[] = {kGeneral, kBoot, kPower, kNetwork, kDisplay, kSound, kInput};
constexpr int kHotspotTab = 141, kHotspotSwitch = 194, kHotspotNameEdit = 8003;
constexpr int kPowerTabs[] = {133, 134, 135, 136};  // plan, eco, battery life extender, USB charging
constexpr int kSilentTab = 126, kSilentSwitch = 170, kSilentAuto = 167, kSilentLow = 168, kSilentOff = 169;
constexpr int kUsbTab = 136, kUsbSwitch = 155;
constexpr int kBatteryTab = 135, kBatterySwitch = 228;
constexpr int kKeyboardTab = 125, kKeyboardLevel = 164;
constexpr int kExpressCacheTab = 130, kExpressCacheSwitch = 156, kRapidStartTab = 131, kRapidStartSwitch = 157;
constexpr int kTouchpadTab = 147, kTouchpadSwitch = 176;
constexpr int kPopupCancel = 154;
constexpr wchar_t kKeyboardKey[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";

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

// A visible top-level window of process `pid` other than the settings
// window holding a visible control `id`: that control, or null.
HWND PopupControl(DWORD pid, int id) {
    struct Walk {
        DWORD pid;
        int id;
        HWND found;
    } walk{pid, id, nullptr};
    ::EnumWindows(
        [](HWND top, LPARAM data) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(top, &owner);
            if (owner != w->pid || !::IsWindowVisible(top) || top == ::FindWindowW(nullptr, kSettingsWindow))
                return TRUE;
            w->found = Descendant(top, w->id);
            return w->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.found;
}

// The BIOS calls recorded since the last clearing.
std::vector<std::wstring> BiosCalls() { return simnb::GetLines(L"Bios", L"Calls"); }
bool Called(const std::wstring& call) {
    for (const std::wstring& line : BiosCalls())
        if (line == call) return true;
    return false;
}

// The centre of a slider's thumb as drawn: above the track only the thumb
// has ink (-1: none seen).
int ThumbCentre(HWND slider) {
    const testsupport::ClientPixels shot = testsupport::CaptureClient(slider);
    int first = -1, last = -1;
    for (int x = 0; x < shot.width; ++x)
        if (shot.At(x, 4) != RGB(0xFF, 0xFF, 0xFF)) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? -1 : (first + last) / 2;
}

// A drag by mouse messages: pointer over the control, pressed at `fromX`,
// moved to `toX`, released.
void Drag(HWND control, int fromX, int toX, int y) {
    ::PostMessageW(control, WM_MOUSEMOVE, 0, MAKELPARAM(fromX, y));
    ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, y));
    ::PostMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
    ::PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
}

// A registry value of the prefix set for one test and put back after it.
class ScopedDword {
public:
    ScopedDword(HKEY root, std::wstring key, std::wstring name, DWORD value, REGSAM view = KEY_WOW64_64KEY)
        : root_(root), key_(std::move(key)), name_(std::move(name)), view_(view),
          before_(testsupport::RegGetDword(root_, key_, name_, view_)) {
        testsupport::RegSetDword(root_, key_, name_, value, view_);
    }
    ~ScopedDword() {
        if (before_)
            testsupport::RegSetDword(root_, key_, name_, *before_, view_);
        else
            testsupport::RegDeleteValue(root_, key_, name_, view_);
    }
    ScopedDword(const ScopedDword&) = delete;
    ScopedDword& operator=(const ScopedDword&) = delete;

private:
    HKEY root_;
    std::wstring key_, name_;
    REGSAM view_;
    std::optional<DWORD> before_;
};

// The main program on the session's desktop, with the server behind it.
class Hub8WithRealEngine : public ::testing::Test {
protected:
    void TearDown() override {
        if (main_.Running()) {
            if (mainDialog_) ::PostMessageW(mainDialog_, WM_QUIT, 0, 0);
            if (!main_.Wait(30000)) main_.Kill();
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
        HWND window = testsupport::WaitForWindow(kSettingsWindow, {}, 60000);
        if (!window) return nullptr;
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        EXPECT_EQ(owner, main_.Pid()) << "the main program hosts the window";
        // The menu bar is filled while the frame initialises; wait for the
        // first button to be drawn before reading anything.
        testsupport::WaitFor([&] { return Buttons(window).size() > 0; }, 60000);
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
        if (!testsupport::WaitFor([&] { return (tabButton = Descendant(window, tab)) != nullptr; }, 30000))
            return nullptr;
        testsupport::ClickAt(tabButton, 50, 40);
        HWND control = nullptr;
        testsupport::WaitFor([&] { return (control = Descendant(window, id)) != nullptr; }, 30000);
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
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Buttons(window).empty(); }, 60000));
    EXPECT_TRUE(testsupport::WaitForPainted(window));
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
    EXPECT_TRUE(host.Wait(30000)) << "the host did not see the window go";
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
    EXPECT_TRUE(testsupport::WaitForPainted(window));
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
    EXPECT_TRUE(testsupport::WaitForPainted(window));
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
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(usb) == 0; }, 30000)) << "shown " << Shown(usb);
    for (int state : {1, 0}) {
        SCOPED_TRACE(state);
        testsupport::ClickAt(usb, state ? 40 : 10, 13);
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"ChargeableUsb") == static_cast<DWORD>(state); }, 60000))
            << "BIOS value " << Bios(L"ChargeableUsb");
        EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(usb) == state; }, 30000)) << "shown " << Shown(usb);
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
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"SilentMode") == c.mode; }, 60000))
            << "BIOS value " << Bios(L"SilentMode");
        // The chosen option drawn checked (its blue dot), the others not.
        for (int other : {kSilentAuto, kSilentLow, kSilentOff}) {
            HWND box = Descendant(page, other);
            const bool checked = other == c.option;
            EXPECT_TRUE(testsupport::WaitFor(
                [&] { return Blue(testsupport::CaptureClient(box).At(8, 8)) == checked; }, 30000))
                << other;
        }
        if (c.option == kSilentAuto) autoOption = Bios(L"SilentOption");
        if (c.option == kSilentLow) {
            EXPECT_NE(Bios(L"SilentOption"), autoOption) << "low and automatic alike";
        }
    }
    EXPECT_TRUE(testsupport::WaitForPainted(window));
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
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(battery) == 0; }, 30000)) << "shown " << Shown(battery);
    for (int state : {1, 0}) {
        SCOPED_TRACE(state);
        testsupport::ClickAt(battery, state ? 40 : 10, 13);
        EXPECT_TRUE(
            testsupport::WaitFor([&] { return Bios(L"BatteryLifeExtender") == static_cast<DWORD>(state); }, 60000))
            << "BIOS value " << Bios(L"BatteryLifeExtender");
        EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(battery) == state; }, 30000)) << "shown " << Shown(battery);
    }

    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub8_real_engine_battery");
    CloseByEngine(session);
}

// A BIOS with the keyboard backlight (highest level 8, so nine slider
// positions): levels chosen by dragging the slider's thumb reach the BIOS.
TEST_F(Hub8WithRealEngine, KeyboardLevelsChosenOnTheSliderReachTheBios) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-keyboard");
    simnb::SetDword(L"Bios", L"FeatureFlags", 0);
    simnb::SetDword(L"Bios", L"KeyboardBacklightState", 1);
    simnb::SetDword(L"Bios", L"KeyboardBacklightMaxLevel", 8);
    simnb::SetDword(L"Bios", L"KeyboardBacklightLevel", 5);
    // The engine's stored level 5, no idle turn-off; the backlight on.
    const ScopedDword level(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_Level", 5);
    const ScopedDword idle(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_idle", 0);
    const ScopedDword automatic(HKEY_CURRENT_USER, kKeyboardKey, L"KBD_backlit_Auto", 1);
    // The hardware library's own stored level, left from an earlier day.
    const ScopedDword userLevel(HKEY_CURRENT_USER, kKeyboardKey, L"KBD_backlit_Level", 0);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";

    // Nine positions over the track of 278 from x 10: 34 apart, the last
    // taking the remainder too.
    HWND slider = ShowTab(window, kGeneral, kKeyboardTab, kKeyboardLevel);
    ASSERT_NE(slider, nullptr) << "no keyboard level slider";
    int centre = -1;
    EXPECT_TRUE(testsupport::WaitFor([&] { return std::abs((centre = ThumbCentre(slider)) - (10 + 5 * 34)) <= 2; },
                                     30000))
        << "thumb at " << centre;
    simnb::DeleteValue(L"Bios", L"Calls");
    const struct {
        int toX;
        DWORD level;
        int shownAt;
    } drags[] = {{297, 8, 10 + 8 * 34 + 6}, {10 + 3 * 34, 3, 10 + 3 * 34}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.level);
        centre = ThumbCentre(slider);
        Drag(slider, centre, d.toX, 13);
        wchar_t request[16];
        std::swprintf(request, std::size(request), L"78: 82 %02X", static_cast<unsigned>(d.level));
        // The engine's idle dimming sends levels of its own: the request is
        // looked for among the calls, not read from the level.
        EXPECT_TRUE(testsupport::WaitFor([&] { return Called(request); }, 60000))
            << "no BIOS request for the level; calls " << ::testing::PrintToString(BiosCalls());
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"KeyboardBacklightLevel") == d.level; }, 30000))
            << "BIOS level " << Bios(L"KeyboardBacklightLevel");
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_Level"), d.level);
        EXPECT_TRUE(testsupport::WaitFor([&] { return std::abs((centre = ThumbCentre(slider)) - d.shownAt) <= 2; },
                                         30000))
            << "thumb at " << centre;
    }
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    testsupport::SaveScreenshot(window, L"hub8_real_engine_keyboard");
    CloseByEngine(session);
}

// Boot on Windows 8 with the disk cache installed and the FFSR tool (a
// recorder, with the model file that marks an SSD cache) on a BIOS that has
// FFSR: the Express Cache switch stores its choice; Rapid Start switched on
// runs the tool and asks for a restart, which Cancel declines.
TEST_F(Hub8WithRealEngine, ExpressCacheAndRapidStartChangeTheNotebook) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-boot");
    constexpr wchar_t kCacheKey[] = L"Software\\Korvane\\settingshub";
    constexpr wchar_t kFfsrKey[] = L"Software\\Korvane\\FFSR";
    const ScopedDword support(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_Support", 1, KEY_WOW64_32KEY);
    const ScopedDword cacheOn(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_CacheON", 0, KEY_WOW64_32KEY);
    simnb::SetDword(L"Bios", L"FfsrAvailable", 1);
    simnb::SetDword(L"Bios", L"Ffsr", 0);
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"hub8 ffsr " + std::to_wstring(::GetCurrentProcessId());
    // The tool and its path are prefix-wide: they go however the test ends.
    struct Tool {
        std::wstring folder, tool, ini;
        ~Tool() {
            testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\FFSR");
            ::DeleteFileW(tool.c_str());
            ::DeleteFileW(ini.c_str());
            ::RemoveDirectoryW(folder.c_str());
        }
    } tool{folder, folder + L"\\FFSRTool.exe", folder + L"\\ModelEnvironment.ini"};
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"DevCon.exe").c_str(), tool.tool.c_str(), FALSE));
    ASSERT_TRUE(::WritePrivateProfileStringW(L"ModelEnvironment", L"IsECSSD", L"1", tool.ini.c_str()));
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kFfsrKey, L"FFSRPath", tool.tool));
    TransportLog log;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";

    // Express Cache on and off by clicks at the switch's halves.
    HWND cache = ShowTab(window, kBoot, kExpressCacheTab, kExpressCacheSwitch);
    ASSERT_NE(cache, nullptr) << "no Express Cache switch";
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(cache) == 0; }, 30000)) << "shown " << Shown(cache);
    for (DWORD state : {1u, 0u}) {
        SCOPED_TRACE(state);
        testsupport::ClickAt(cache, state ? 40 : 10, 13);
        EXPECT_TRUE(testsupport::WaitFor(
            [&] {
                return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_CacheON",
                                                KEY_WOW64_32KEY) == state;
            },
            60000));
        EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(cache) == static_cast<int>(state); }, 30000))
            << "shown " << Shown(cache);
    }

    // Rapid Start: on runs the tool; the restart question, declined, pushes
    // no reboot and leaves the switch on.
    HWND rapid = ShowTab(window, kBoot, kRapidStartTab, kRapidStartSwitch);
    ASSERT_NE(rapid, nullptr) << "no Rapid Start switch";
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(rapid) == 0; }, 30000)) << "shown " << Shown(rapid);
    testsupport::ClickAt(rapid, 40, 13);
    HWND cancel = nullptr;
    ASSERT_TRUE(testsupport::WaitFor([&] { return (cancel = PopupControl(main_.Pid(), kPopupCancel)) != nullptr; },
                                     30000))
        << "no restart question";
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"ffsrtool.exe"), std::vector<std::wstring>{L"/on"});
    EXPECT_TRUE(testsupport::WaitForPainted(::GetAncestor(cancel, GA_ROOT)));
    testsupport::SaveScreenshot(::GetAncestor(cancel, GA_ROOT), L"hub8_real_engine_rapid_start_question");
    testsupport::ClickAt(cancel, 20, 10);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !::IsWindow(cancel) || !::IsWindowVisible(cancel); }, 30000));
    // The window's thread has left the handler that asked: a reboot it
    // pushed would be in the log by then.
    testsupport::Send(window, WM_NULL, 0, 0);
    EXPECT_EQ(TransportLog::Text().find("CmdSystemEventHander::SystemReboot"), std::string::npos)
        << "a reboot pushed";
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"shutdown.exe").empty());
    EXPECT_EQ(Shown(rapid), 1);
    CloseByEngine(session);
}

// Input on a BIOS touchpad (no toggle program): the switch reads and sets
// the BIOS state.
TEST_F(Hub8WithRealEngine, TouchpadPageSwitchesTheBiosTouchpad) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-touchpad");
    simnb::SetDword(L"Bios", L"Touchpad", 1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";
    HWND touchpad = ShowTab(window, kInput, kTouchpadTab, kTouchpadSwitch);
    ASSERT_NE(touchpad, nullptr) << "no touchpad switch";
    EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(touchpad) == 1; }, 30000)) << "shown " << Shown(touchpad);
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        simnb::DeleteValue(L"Bios", L"Calls");
        testsupport::ClickAt(touchpad, state ? 40 : 10, 13);
        EXPECT_TRUE(testsupport::WaitFor([&] { return Bios(L"Touchpad") == static_cast<DWORD>(state); }, 60000))
            << "BIOS value " << Bios(L"Touchpad");
        EXPECT_TRUE(Called(state ? L"30: 01" : L"30:")) << ::testing::PrintToString(BiosCalls());
        EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(touchpad) == state; }, 30000))
            << "shown " << Shown(touchpad);
    }
    testsupport::SaveScreenshot(window, L"hub8_real_engine_touchpad");
    CloseByEngine(session);
}

// The suite's folder holds the hotspot library: the Network category offers
// the mobile hotspot page, with the network's name and key to edit.
TEST_F(Hub8WithRealEngine, TheSuitesFolderOffersTheHotspotPage) {
    testsupport::ScopedSimInstance machine(L"hub8-engine-hotspot");
    // A hosted network and a connection to share.
    simnb::SetBinary(L"Wlan", L"Hosted.Ssid", "Harbour", 7);
    simnb::SetDword(L"Sharing", L"Connections", 2);
    simnb::SetString(L"Sharing", L"Conn0.Guid", L"{8a000000-0000-4000-8000-000000000001}");
    simnb::SetString(L"Sharing", L"Conn1.Guid", L"{5d1c0a77-0b6e-4f1e-9c3a-0000000000a0}");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    HWND window = Open(session);
    ASSERT_NE(window, nullptr) << "no settings window";
    HWND name = ShowTab(window, kNetwork, kHotspotTab, kHotspotNameEdit);
    testsupport::SaveScreenshot(window, L"hub8_real_engine_hotspot");
    ASSERT_NE(name, nullptr) << "no hotspot page";
    EXPECT_TRUE(testsupport::WaitFor([&] { return ::IsWindowVisible(name) != FALSE; }, 10000));
    EXPECT_NE(Descendant(window, kHotspotSwitch), nullptr) << "no hotspot switch";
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
    EXPECT_TRUE(testsupport::WaitFor([&] { return bars(0) > 10 && bars(1) > 10; }, 30000));
    testsupport::SavePixelsPng(testsupport::CaptureClient(list), L"hub8_real_engine_wifi_list");
    EXPECT_GT(bars(0), bars(1)) << "four bars at 90, two at 45";
    EXPECT_EQ(bars(2), 0) << "a row beyond the networks";
    CloseByEngine(session);
}

}  // namespace
