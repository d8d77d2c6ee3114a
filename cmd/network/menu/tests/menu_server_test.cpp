// PC information, the USB mouse monitor, menu texts and page commands pushed
// from another process into the suite's command server with the real engine.
#include <cmdtest/real_engine.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs command scripts against a live command server and compares the transcript text with what
// the simulated machine should give. Each test creates a simulated machine first, sets up the BIOS
// or registry values it needs, and then opens a session, whose Run takes a list of operations and
// returns their output. Where a command should notify another window, a peer window on the
// session's desktop records the messages that arrive. Registry values live outside the test
// objects, so tests put them back or delete them, after the session has closed.
constexpr wchar_t kMouseKey[] = L"SYSTEM\\CurrentControlSet\\services\\mouhid\\Enum";
constexpr wchar_t kElanKey[] = L"Software\\Elantech\\Othersetting";
constexpr wchar_t kKeyboardKey[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";
constexpr wchar_t kSilentKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
constexpr wchar_t kMuiTestFile[] = L"C:\\SettingsMuiTest.txt";
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";

// A window titled "-Display Manager-" on the session's desktop, on a thread
// of its own, recording the private messages it gets.
class DisplayManagerPeer {
public:
    // The wait makes construction synchronous: by the time the peer is used, its window exists and
    // can be found by title. The event is manual-reset and signalled once by Main.
    explicit DisplayManagerPeer(testsupport::ShellDesktop& desktop) : desktop_(desktop) {
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = ::CreateThread(nullptr, 0, &DisplayManagerPeer::Main, this, 0, &threadId_);
        ::WaitForSingleObject(ready_, 30000);
    }
    // WM_QUIT goes to the thread, not the window, so shutdown works even when the window was not
    // created. The thread must end before the members go, since Proc and Main use them through a
    // raw pointer.
    ~DisplayManagerPeer() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        ::WaitForSingleObject(thread_, 30000);
        ::CloseHandle(thread_);
        ::CloseHandle(ready_);
    }
    // Not copyable: the window and its thread hold the address of this object.
    DisplayManagerPeer(const DisplayManagerPeer&) = delete;
    DisplayManagerPeer& operator=(const DisplayManagerPeer&) = delete;

    // The flag needs no lock, because Main writes it for the last time before signalling the event
    // the constructor waits on.
    [[nodiscard]] bool Ready() const { return ok_; }
    // "message wParam lParam" lines received within `wait_ms`: for what must
    // not come, the time is the check.
    std::vector<std::string> Received(DWORD wait_ms) {
        ::Sleep(wait_ms);
        std::lock_guard<std::mutex> hold(lock_);
        // A copy, taken under the lock, lets the caller compare the list while the window thread
        // goes on recording.
        return received_;
    }
    // Searches the whole history, so a line that came before the call succeeds at once, and a
    // repeated message cannot be told from its first arrival. The match is exact, on all three
    // numbers.
    bool WaitFor(const std::string& line, DWORD timeout_ms = 30000) {
        const DWORD start = ::GetTickCount();
        for (;;) {
            {
                // Held for the search alone; keeping it through the sleep would block Proc from
                // recording the awaited message.
                std::lock_guard<std::mutex> hold(lock_);
                if (std::find(received_.begin(), received_.end(), line) != received_.end()) return true;
            }
            // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 it
            // gives 32 ms.
            if (::GetTickCount() - start > timeout_ms) return false;
            ::Sleep(10);
        }
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // The object's address arrives as the creation parameter and is stored for later messages.
        // The message then falls through to DefWindowProcW, whose TRUE lets creation go on.
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        // Null for messages sent before WM_NCCREATE; those get default handling.
        auto* self = reinterpret_cast<DisplayManagerPeer*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Takes the private ranges from WM_USER up to 0xBFFF. Ids from 0xC000 on belong to
        // registered messages, which other programs may broadcast and which would upset exact
        // comparisons.
        if (self && message >= WM_USER && message < 0xC000) {
            std::lock_guard<std::mutex> hold(self->lock_);
            // Numbers are written in decimal, wParam unsigned and lParam signed, so expected lines
            // must be decimal too, such as "2225 74 0".
            self->received_.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " +
                                      std::to_string(lParam));
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    static DWORD WINAPI Main(void* param) {
        auto* self = static_cast<DisplayManagerPeer*>(param);
        // The desktop is joined before the window is created, because Windows refuses to move a
        // thread that already owns windows.
        self->ok_ = self->desktop_.JoinCurrentThread();
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &DisplayManagerPeer::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        // The class outlives the peer. A later peer in the same process fails to register it
        // again, which is harmless: the window is created from the class already there.
        wc.lpszClassName = L"MenuServerPeer";
        ::RegisterClassW(&wc);
        // The title matters, since the USB monitor looks the window up by it with no class name.
        // The window is never shown, which does not hide it from that lookup.
        HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"-Display Manager-", WS_OVERLAPPED, 0, 0, 50, 50,
                                      nullptr, nullptr, wc.hInstance, self);
        self->ok_ = self->ok_ && hwnd != nullptr;
        // The peek forces the thread's message queue into being before the ready event is set.
        // Without a queue, the destructor's WM_QUIT could not be posted and the loop would not
        // end.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::SetEvent(self->ready_);
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
        // Done here because a window can be destroyed only by the thread that created it.
        if (hwnd) ::DestroyWindow(hwnd);
        return 0;
    }

    // Must outlive the peer, so the peer is declared after the session that supplies it.
    testsupport::ShellDesktop& desktop_;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    bool ok_ = false;
    // Guards received_, which the window thread fills and the test thread reads.
    std::mutex lock_;
    std::vector<std::string> received_;
};

// A DWORD of the prefix put back as it was when the test ends.
class KeptValue {
public:
    // Remembers the value at construction; an empty optional means there was none, and the
    // destructor then deletes the value instead of writing one. Key and name are kept as pointers,
    // so they must outlive the object, as literals and the constants above do.
    KeptValue(HKEY root, const wchar_t* key, const wchar_t* name)
        : root_(root), key_(key), name_(name), before_(testsupport::RegGetDword(root, key, name)) {}
    ~KeptValue() {
        if (before_) testsupport::RegSetDword(root_, key_, name_, *before_);
        else testsupport::RegDeleteValue(root_, key_, name_);
    }
    // May be called repeatedly; the value to restore stays the one read at construction.
    void Set(DWORD value) { testsupport::RegSetDword(root_, key_, name_, value); }

private:
    HKEY root_;
    const wchar_t* key_;
    const wchar_t* name_;
    std::optional<DWORD> before_;
};

// The Windows 8 prefix: Bluetooth is asked through the Bluetooth switch
// program, not through the BIOS.
bool IsWindows8() {
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&version);
#pragma GCC diagnostic pop
    // True for 6.2 and 6.3, false for 6.1 and for 10.0.
    return version.dwMajorVersion == 6 && version.dwMinorVersion >= 2;
}

// Builds the start of the transcript expected from a command that was found and pushed with result
// 0. For CmdMuiTest::OnEnable it is "get CmdMuiTest::OnEnable 1", then "push 0" on the next line.
// Characters are narrowed one by one, so names must be ASCII.
std::string Get(const std::wstring& name) { return "get " + std::string(name.begin(), name.end()) + " 1\npush 0\n"; }

TEST(MenuServerTest, PcInformationLanguageAndBattery) {
    testsupport::ScopedSimInstance machine(L"menu32-pcinfo");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Rows run in order on one server, so a refused id is expected to read back as the row before
    // left it. Some accepted ids are stored as another, as 0814 becomes 0414, while 0c04 keeps its
    // lower case.
    const struct {
        const wchar_t* set;
        const char* stored;
    } cases[] = {{L"0404", "0C04"}, {L"0809", "0809"}, {L"0814", "0414"}, {L"0c04", "0c04"},
                 {L"12345", "0c04"},  // refused: the id in use stays
                 {L"x&y!", "0c04"},   {L"081D", "041D"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.set)));
        // A refused id gives the same transcript as an accepted one, so the refusal shows only in
        // the read-back that follows.
        EXPECT_EQ(session.Run({L"get:CmdPCInfo::SetLanguageID", std::wstring(L"str:0=") + c.set, L"push"}),
                  Get(L"CmdPCInfo::SetLanguageID"));
        EXPECT_EQ(session.Run({L"get:CmdPCInfo::GetLanguageID", L"push", L"rstr:0"}),
                  Get(L"CmdPCInfo::GetLanguageID") + "r0 " + c.stored + "\n");
    }
    // Wine knows no battery.
    EXPECT_EQ(session.Run({L"get:CmdBatteryCapacity::CmdGetBatteryCapacity", L"push", L"rint:0"}),
              Get(L"CmdBatteryCapacity::CmdGetBatteryCapacity") + "r0 255\n");
    // The server's engine is 64-bit: 64-bit Windows.
    EXPECT_EQ(session.Run({L"get:CmdPCInfo::GetIsSystemWow64", L"push", L"rint:0"}),
              Get(L"CmdPCInfo::GetIsSystemWow64") + "r0 1\n");
}

TEST(MenuServerTest, UsbMonitorPostsToTheDisplayManager) {
    testsupport::ScopedSimInstance machine(L"menu32-usb");
    KeptValue mice(HKEY_LOCAL_MACHINE, kMouseKey, L"Count");
    KeptValue feature(HKEY_CURRENT_USER, kElanKey, L"DisableWhenDetectUSBMouse");
    // Both values are in place before the monitor starts: its first read then finds no mouse, and
    // the later 1 counts as an insertion.
    mice.Set(0);
    feature.Set(1);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // On the session's desktop because FindWindowW sees only windows of the caller's own desktop.
    DisplayManagerPeer manager(session.Desktop());
    ASSERT_TRUE(manager.Ready());
    EXPECT_EQ(session.Run({L"get:CmdUSBMonitor::USBMonitorStart", L"push"}), Get(L"CmdUSBMonitor::USBMonitorStart"));
    EXPECT_EQ(session.Run({L"get:CmdUSBMonitor::USBMonitorStart", L"push"}), Get(L"CmdUSBMonitor::USBMonitorStart"));
    // The server's watch thread arms its registry notice unseen from
    // outside: it is given this long before the first change.
    ::Sleep(300);

    mice.Set(1);
    // This wait must come before the count changes again. If the watch first read the key after it
    // had gone back to 0, it would see no change and post nothing.
    EXPECT_TRUE(manager.WaitFor("2225 74 0")) << "the first mouse in";
    // Going from one mouse to two posts nothing. Whether the watch sees 2 or goes straight from 1
    // to 0, the outcome is the same single removal.
    mice.Set(2);
    mice.Set(0);
    EXPECT_TRUE(manager.WaitFor("2225 74 1")) << "the last mouse out";
    // The monitor checks the feature at the moment of a change, not at its start, so the removal
    // must have been received before this is switched off.
    feature.Set(0);
    mice.Set(1);
    mice.Set(0);
    EXPECT_EQ(manager.Received(500), (std::vector<std::string>{"2225 74 0", "2225 74 1"}))
        << "one post per change, none with the feature off, a second start watching nothing twice";
}

// The machine's features as the BIOS reports them, the menu texts of each
// category, and every flag "1" in MUI test mode.
TEST(MenuServerTest, MenuTextsOfTheMachineAndInMuiTestMode) {
    testsupport::ScopedSimInstance machine(L"menu32-menus");
    simnb::SetDword(L"Bios", L"FeatureFlags", 0x10);  // battery life extender, no chargeable USB
    simnb::SetDword(L"Bios", L"BatteryLifeExtender", 1);
    simnb::SetDword(L"Bios", L"Wlan", 1);
    // 2 stands for hardware that is not fitted, 0 for fitted but off: Bluetooth at 0 is still
    // reported as present below, and at 2 it is not.
    simnb::SetDword(L"Bios", L"Wwan", 2);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);
    simnb::SetDword(L"Bios", L"Fn31.Supported", 0);  // no silent mode
    KeptValue bluetooth(HKEY_CURRENT_USER, kWifiManagerKey, L"BT");  // a Bluetooth module fitted
    bluetooth.Set(1);
    ::DeleteFileW(kMuiTestFile);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    // Pushes one menu command and returns just its result lines: for SupportSoundMenu with count 2
    // it reads strings 0 and 1 and gives "r0 0" and "r1 0". If the head differs, the whole
    // transcript comes back, so the failed comparison shows what went wrong.
    auto texts = [&](const wchar_t* name, int count) {
        std::vector<std::wstring> ops = {std::wstring(L"get:CmdMenuInitalize::") + name, L"push"};
        for (int i = 0; i < count; ++i) ops.push_back(L"rstr:" + std::to_wstring(i));
        std::string out = session.Run(ops);
        const std::string head = Get(std::wstring(L"CmdMenuInitalize::") + name);
        return out.compare(0, head.size(), head) == 0 ? out.substr(head.size()) : out;
    };
    const std::string power = texts(L"SupportPowerMenu", 2);
    EXPECT_NE(power.find("r0 ") , std::string::npos);
    // Offset 4 skips "r0 " and the first flag, which is left unchecked. In "r0 110" the two
    // characters taken are "10".
    EXPECT_EQ(power.substr(power.find("r0 ") + 4, 2), "10") << power << "battery life extender, no USB charge";
    const std::string general = texts(L"SupportGeneralMenu", 2);
    EXPECT_EQ(general.substr(general.find("r0 ") + 4, 1), "0") << general << "no silent mode";
    EXPECT_EQ(texts(L"SupportSoundMenu", 2), "r0 0\nr1 0\n");
    EXPECT_EQ(texts(L"SupportInputMenu", 2), "r0 10\nr1 12\n") << "the simulated touchpad on, no digitizer";
    const std::string network = texts(L"SupportNetworkMenu", 3);
    const std::string bluetooth_state = IsWindows8() ? "1" : "0";  // the switch program's answer: on
    // The second digit of the second text is the Bluetooth state, giving 11212 on Windows 8 and
    // 10212 elsewhere.
    EXPECT_EQ(network, "r0 1100\nr1 1" + bluetooth_state + "212\nr2 11000\n")
        << "Wi-Fi and Bluetooth, no 3G, wired or hotspot";
    EXPECT_EQ(session.Run({L"get:CmdSupportDockChimeMenu::GetMenuExistStatus", L"push", L"rint:0"}),
              Get(L"CmdSupportDockChimeMenu::GetMenuExistStatus") + "r0 0\n");
    EXPECT_EQ(session.Run({L"get:CmdSupportBLEMenu::GetMenuExistStatus", L"push", L"rint:0"}),
              Get(L"CmdSupportBLEMenu::GetMenuExistStatus") + "r0 1\n");

    // Bluetooth taken out: asked again by the pair probe, kept by the menu probe.
    const std::vector<std::wstring> wireless = {L"get:CmdSupportWirelessMenu::GetMenuExistStatus", L"push", L"rint:0"};
    const std::vector<std::wstring> pair = {L"get:CmdSupportWirelessMenu::GetBT3GExistStatus", L"push", L"rint:0",
                                            L"rint:1"};
    EXPECT_EQ(session.Run(wireless), Get(L"CmdSupportWirelessMenu::GetMenuExistStatus") + "r0 1\n");
    EXPECT_EQ(session.Run(pair), Get(L"CmdSupportWirelessMenu::GetBT3GExistStatus") + "r0 1\nr1 0\n");
    // Left out on Windows 8, where Bluetooth is not asked through the BIOS and this change would
    // not show.
    if (!IsWindows8()) {
        simnb::SetDword(L"Bios", L"Bluetooth", 2);
        EXPECT_EQ(session.Run(pair), Get(L"CmdSupportWirelessMenu::GetBT3GExistStatus") + "r0 0\nr1 0\n");
        EXPECT_EQ(session.Run(wireless), Get(L"CmdSupportWirelessMenu::GetMenuExistStatus") + "r0 1\n");
        simnb::SetDword(L"Bios", L"Bluetooth", 0);
    }

    EXPECT_EQ(session.Run({L"get:CmdMuiTest::OnEnable", L"push"}), Get(L"CmdMuiTest::OnEnable"));
    // Same server, no restart: the mode replaces texts already read above. The second network text
    // still has a 0 in its fourth place.
    EXPECT_EQ(texts(L"SupportNetworkMenu", 3), "r0 1111\nr1 11101\nr2 11111\n");
    EXPECT_EQ(texts(L"SupportPowerMenu", 2), "r0 111\nr1 111\n");
    EXPECT_EQ(texts(L"SupportGeneralMenu", 2), "r0 111\nr1 111\n");
    EXPECT_EQ(texts(L"SupportBootMenu", 2), "r0 11\nr1 11\n");
    EXPECT_EQ(texts(L"SupportInputMenu", 2), "r0 11\nr1 11\n");
    EXPECT_EQ(texts(L"SupportSoundMenu", 2), "r0 1\nr1 1\n");
    EXPECT_EQ(texts(L"SupportDisplayMenu", 2), "r0 1\nr1 1\n");
    EXPECT_EQ(session.Run({L"get:CmdMuiTest::OnDisable", L"push"}), Get(L"CmdMuiTest::OnDisable"));
}

// With the audio effect's server registered, the engine's start-up finds it
// supported through the runner; the sound page's default switches it off.
TEST(MenuServerTest, AudioEffectMenuAndPageGoThroughTheRunner) {
    constexpr wchar_t kEffectClass[] = L"Software\\Classes\\CLSID\\{38361248-B055-4EA8-A373-940464FB318E}";
    constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";
    testsupport::ScopedSimInstance machine(L"menu32-sound");
    simnb::SetDword(L"AudioEffect", L"Enable", 1);
    // The flag selects the 32-bit registry view. The key is cleared before the session as well as
    // after, so nothing from an earlier run is found at start-up.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, KEY_WOW64_32KEY);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, std::wstring(kEffectClass) + L"\\InprocServer32", L"",
                              testsupport::SuiteDir() + L"..\\platform-bin\\AurivoxFx.dll");
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, std::wstring(kEffectClass) + L"\\InprocServer32",
                              L"ThreadingModel", L"Both");
    {
        // The inner scope closes the session before the registration is deleted.
        cmdtest::RealEngineSession session;
        ASSERT_TRUE(session.Ready()) << "no command server window";
        EXPECT_EQ(session.Run({L"get:CmdSupportAurivoxMenu::GetMenuExistStatus", L"push", L"rint:0"}),
                  Get(L"CmdSupportAurivoxMenu::GetMenuExistStatus") + "r0 1\n");
        EXPECT_EQ(session.Run({L"get:CmdPageInitialization::OnAurivoxInitial", L"push"}),
                  Get(L"CmdPageInitialization::OnAurivoxInitial"));
        // The fallback of 9 keeps a missing value from passing as 0; since the test set 1
        // beforehand, a 0 must have been written by the page command.
        EXPECT_EQ(simnb::GetDword(L"AudioEffect", L"Enable", 9), 0u);
    }
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEffectClass);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, KEY_WOW64_32KEY);
}

TEST(MenuServerTest, PageDefaultsSilentModeOffAndKeyboardBacklight) {
    testsupport::ScopedSimInstance machine(L"menu32-pages");
    simnb::SetDword(L"Bios", L"KeyboardBacklightMaxLevel", 5);
    // Cleared first, so the values checked below can only come from this session.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKeyboardKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSilentKey);
    {
        cmdtest::RealEngineSession session;
        ASSERT_TRUE(session.Ready()) << "no command server window";
        DisplayManagerPeer manager(session.Desktop());
        ASSERT_TRUE(manager.Ready());

        EXPECT_EQ(session.Run({L"get:CmdSilentMode::OnEnable", L"push"}), Get(L"CmdSilentMode::OnEnable"));
        // An assertion that stops the test, because the later check for 0 proves nothing unless
        // the mode was really on.
        ASSERT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 0), 1u);
        EXPECT_EQ(session.Run({L"get:CmdPageInitialization::OnPageGENSlientInitial", L"push"}),
                  Get(L"CmdPageInitialization::OnPageGENSlientInitial"));
        EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 0xDEAD), 0u);
        // Converted because the peer records decimal: 0x33BF is matched as "13247 0 0".
        EXPECT_TRUE(manager.WaitFor(std::to_string(0x33BF) + " 0 0")) << "silent mode off told";

        EXPECT_EQ(session.Run({L"get:CmdPageInitialization::OnPageGENKBDbacklitInitial", L"push"}),
                  Get(L"CmdPageInitialization::OnPageGENKBDbacklitInitial"));
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_Level"), 3u)
            << "five levels: level 3";
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_idle"), 2u);

        // The dock-sound page ends on its tick in the server's window thread.
        EXPECT_EQ(session.Run({L"get:CmdPageInitialization::OnDockSoundInitial", L"push", L"idle:60000", L"events"}),
                  Get(L"CmdPageInitialization::OnDockSoundInitial") + "events 0\n");
    }
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKeyboardKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSilentKey);
}

}  // namespace
