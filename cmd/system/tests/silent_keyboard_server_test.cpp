// Silent mode and the keyboard backlight pushed from another process through
// the public API into the suite's command server with the real engine.
#include <cmdtest/real_engine.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Spelled out here because this test reaches the engine only through the public API and the
// simulated machine, not through the engine's own constants.
constexpr wchar_t kSilentKey[] = L"Software\\Korvane\\OvelSpeedUpManager";
// The same path is used in two hives: the engine's results are read under HKEY_LOCAL_MACHINE,
// while HwFeat's own level sits under HKEY_CURRENT_USER.
constexpr wchar_t kKeyboardKey[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";
// Both scheme texts are in lower case because ActiveScheme() lowers what it reads before the
// comparison.
constexpr wchar_t kPowerSaver[] = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
constexpr wchar_t kBalanced[] = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";

// Windows with the suite's titles on the session's desktop, owned by a
// thread of their own that keeps pumping while the server sends to them.
class SuiteWindows {
public:
    // The thread starts in the body, after every member has been constructed, so Main can use the
    // lock and the log at once. The wait returns when Main has made its windows and set the event.
    // The desktop is kept by reference and must outlive this object.
    SuiteWindows(testsupport::ShellDesktop& desktop, std::vector<std::wstring> titles)
        : desktop_(desktop), titles_(std::move(titles)) {
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = ::CreateThread(nullptr, 0, &SuiteWindows::Main, this, 0, &threadId_);
        ::WaitForSingleObject(ready_, 30000);
    }
    // WM_QUIT ends the GetMessageW loop in Main, which then destroys the windows. The thread is
    // waited for before the handles are closed, since it works on this object until it returns.
    ~SuiteWindows() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        ::WaitForSingleObject(thread_, 30000);
        ::CloseHandle(thread_);
        ::CloseHandle(ready_);
    }
    // Every window holds a raw pointer to this object, so a copy would not receive anything.
    SuiteWindows(const SuiteWindows&) = delete;
    SuiteWindows& operator=(const SuiteWindows&) = delete;

    // False when the thread could not join the desktop or when a single window could not be
    // created.
    [[nodiscard]] bool Ready() const { return ok_; }

    // Waits until the window titled `title` has got this message.
    bool WaitFor(const std::wstring& title, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout_ms = 30000) {
        // The whole log is searched, including what came before this call, and a match is not
        // removed. Waiting twice for the same message therefore finds the first one again. For
        // title "-Display Manager-", message 0x33BF, parameters 1 and 0, the line is "-Display
        // Manager- 13247 1 0".
        const std::wstring line = Line(title, message, wParam, lParam);
        const DWORD start = ::GetTickCount();
        for (;;) {
            {
                // The lock ends with this inner block, so the window thread can add to the log
                // during the sleep.
                std::lock_guard<std::mutex> hold(lock_);
                if (std::find(received_.begin(), received_.end(), line) != received_.end()) return true;
            }
            // The unsigned difference stays right when the tick count wraps round to zero.
            if (::GetTickCount() - start > timeout_ms) return false;
            ::Sleep(10);
        }
    }
    std::vector<std::wstring> Received() {
        // Returns a copy made under the lock, as the window thread may append at any time.
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

private:
    // Builds the text for both the recorded and the expected message, so the two can be compared
    // as plain strings. Numbers are in decimal.
    static std::wstring Line(const std::wstring& title, UINT message, WPARAM wParam, LPARAM lParam) {
        return title + L" " + std::to_wstring(message) + L" " + std::to_wstring(wParam) + L" " +
               std::to_wstring(lParam);
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // The object arrives as the creation parameter and is stored in the window here. Messages
        // that come earlier find a null pointer below and go to the default procedure.
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<SuiteWindows*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Takes private messages only. From 0xC000 up are the registered messages, which other
        // programs may broadcast and which would clutter the log.
        if (self && message >= WM_USER && message < 0xC000) {
            // The title tells the windows apart, since all share one procedure and one log. It is
            // cut at 63 characters, so a longer title would not match in WaitFor.
            wchar_t title[64] = {};
            ::GetWindowTextW(hwnd, title, 64);
            std::lock_guard<std::mutex> hold(self->lock_);
            self->received_.push_back(Line(title, message, wParam, lParam));
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    static DWORD WINAPI Main(void* param) {
        auto* self = static_cast<SuiteWindows*>(param);
        // A window belongs to the desktop of the thread that creates it, so joining has to come
        // before the first CreateWindowExW.
        self->ok_ = self->desktop_.JoinCurrentThread();
        // The class stays registered after the thread ends. When a second test in this process
        // registers it again, that call fails and the existing class, with the same procedure,
        // serves.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &SuiteWindows::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Bios2SuiteWindow";
        ::RegisterClassW(&wc);
        std::vector<HWND> windows;
        for (const std::wstring& title : self->titles_) {
            // Top-level but without WS_VISIBLE, so it can be found by title and never shows.
            HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPED, 0, 0, 50, 50, nullptr,
                                          nullptr, wc.hInstance, self);
            self->ok_ = self->ok_ && hwnd != nullptr;
            windows.push_back(hwnd);
        }
        // Messages sent from another thread reach Proc inside GetMessageW, without passing through
        // DispatchMessageW, so the loop must keep running while the server sends.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before "ready"
        ::SetEvent(self->ready_);
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
        // Only the thread that created a window can destroy it, so this is done here and not in
        // the destructor.
        for (HWND hwnd : windows)
            if (hwnd) ::DestroyWindow(hwnd);
        return 0;
    }

    testsupport::ShellDesktop& desktop_;
    std::vector<std::wstring> titles_;
    HANDLE ready_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    // Written only before ready_ is set, which is why Ready() reads it without the lock.
    bool ok_ = false;
    std::mutex lock_;
    std::vector<std::wstring> received_;
};

std::wstring ActiveScheme() {
    std::wstring text = simnb::GetString(L"PowerSchemes", L"Active", L"");
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// A current-user value of the prefix, put back as it was when the test ends.
class KeptUserValue {
public:
    // Reads the old value at once, so the object must be created before the test writes that
    // value. The key and name pointers are kept, not copied.
    KeptUserValue(const wchar_t* key, const wchar_t* name)
        : key_(key), name_(name), before_(testsupport::RegGetDword(HKEY_CURRENT_USER, key, name)) {}
    ~KeptUserValue() {
        // An empty optional means there was no value before, so it is deleted rather than set to
        // zero.
        if (before_)
            testsupport::RegSetDword(HKEY_CURRENT_USER, key_, name_, *before_);
        else
            testsupport::RegDeleteValue(HKEY_CURRENT_USER, key_, name_);
    }

private:
    const wchar_t* key_;
    const wchar_t* name_;
    std::optional<DWORD> before_;
};

// Called first so that values left by an earlier run cannot pass for results of this one.
void ClearEngineKeys() {
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kSilentKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKeyboardKey);
}

TEST(SilentKeyboardServerTest, PushedCommandsSwitchTheNotebookAndTellTheSuiteWindows) {
    testsupport::ScopedSimInstance machine(L"bios2-server");
    ClearEngineKeys();
    KeptUserValue userAuto(kKeyboardKey, L"KBD_backlit_Auto");
    KeptUserValue userLevel(kKeyboardKey, L"KBD_backlit_Level");
    // Differs from the level 3 asked for below, so an engine that used this value would be
    // noticed.
    testsupport::RegSetDword(HKEY_CURRENT_USER, kKeyboardKey, L"KBD_backlit_Level", 5);  // HwFeat's level
    {
        // The inner block ends the windows and then the session before the engine's keys are
        // cleared.
        cmdtest::RealEngineSession session;
        ASSERT_TRUE(session.Ready()) << "no command server window";
        SuiteWindows windows(session.Desktop(), {L"-Display Manager-", L"Settings", L"Restivo_VYN"});
        ASSERT_TRUE(windows.Ready());

        EXPECT_EQ(session.Run({L"get:CmdSilentMode::OnEnable", L"push"}), "get CmdSilentMode::OnEnable 1\npush 0\n");
        EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 0), 1u);
        EXPECT_EQ(ActiveScheme(), kPowerSaver);
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSilentKey, L"Mode"), 1u);
        // The window records on its own thread, so the test waits for the message instead of
        // checking once.
        EXPECT_TRUE(windows.WaitFor(L"-Display Manager-", 0x33BF, 1, 0));
        // Result 0 is the mode, result 1 is 1 while the BIOS functions are supported, and result 4
        // is 0 as the mode-shift program's executable is not installed.
        EXPECT_EQ(session.Run({L"get:CmdSilentMode::GetInformation", L"push", L"rint:0", L"rint:1", L"rint:4"}),
                  "get CmdSilentMode::GetInformation 1\npush 0\nr0 1\nr1 1\nr4 0\n");

        EXPECT_EQ(session.Run({L"get:CmdKeyBoardBacklit::OnSetBrightnessLevel", L"int:0=3", L"int:1=1", L"push"}),
                  "get CmdKeyBoardBacklit::OnSetBrightnessLevel 1\npush 0\n");
        EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKeyboardKey, L"KBD_backlit_Level"), 3u);
        // The level asked for, not HwFeat's stale one.
        EXPECT_EQ(simnb::GetDword(L"Bios", L"KeyboardBacklightLevel", 0), 3u);
        EXPECT_TRUE(windows.WaitFor(L"Settings", 0x8B1, 0x4B, 1));
        // The last parameter carries the new level, 3.
        EXPECT_TRUE(windows.WaitFor(L"Restivo_VYN", 0x4C9, 9997, 3));
        EXPECT_EQ(session.Run({L"get:CmdKeyBoardBacklit::GetInformation", L"push", L"rint:0", L"rint:1", L"rint:2"}),
                  "get CmdKeyBoardBacklit::GetInformation 1\npush 0\nr0 1\nr1 3\nr2 8\n");

        EXPECT_EQ(session.Run({L"get:CmdSilentMode::OnDisable", L"push"}), "get CmdSilentMode::OnDisable 1\npush 0\n");
        EXPECT_EQ(simnb::GetDword(L"Bios", L"SilentMode", 0), 0u);
        // The scheme that was active before the enable comes back.
        EXPECT_EQ(ActiveScheme(), kBalanced);
        EXPECT_TRUE(windows.WaitFor(L"-Display Manager-", 0x33BF, 0, 0));
    }
    ClearEngineKeys();
}

// Each row: a command pushed through the server, its parameters and reads,
// what the client sees after the push, and the state afterwards.
TEST(SilentKeyboardServerTest, OptionIdleAndLevelCommandsThroughTheServer) {
    testsupport::ScopedSimInstance machine(L"bios2-server-table");
    ClearEngineKeys();
    KeptUserValue userAuto(kKeyboardKey, L"KBD_backlit_Auto");
    KeptUserValue userLevel(kKeyboardKey, L"KBD_backlit_Level");
    {
        cmdtest::RealEngineSession session;
        ASSERT_TRUE(session.Ready()) << "no command server window";
        SuiteWindows windows(session.Desktop(), {L"-Display Manager-", L"Settings", L"Restivo_VYN"});
        ASSERT_TRUE(windows.Ready());

        // A missing BIOS value would show as 57005, the fallback 0xDEAD, and so cannot be taken
        // for a zero.
        auto silent = [] {
            return L"mode " + std::to_wstring(simnb::GetDword(L"Bios", L"SilentMode", 0xDEAD)) + L" option " +
                   std::to_wstring(simnb::GetDword(L"Bios", L"SilentOption", 0xDEAD));
        };
        // An absent value reads "none", which keeps "never stored" apart from a stored 0.
        auto keyboard = [] {
            auto value = [](const wchar_t* name) {
                const std::optional<DWORD> v = testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKeyboardKey, name);
                return v ? std::to_wstring(*v) : std::wstring(L"none");
            };
            return L"level " + value(L"KBD_backlit_Level") + L" idle " + value(L"KBD_backlit_idle") + L" previous " +
                   value(L"KBD_backlit_PreviousIdle");
        };
        // The rows share one session and each starts from the state the row before it left, so
        // their order matters. Setting idle 3 and then disabling gives idle 0 with previous 3;
        // enabling brings idle 3 back from there.
        const struct Row {
            std::vector<std::wstring> ops;  // after get:
            const char* results;           // after "push 0\n"
            bool keyboard;                 // else silent mode
            const wchar_t* state;
        } rows[] = {
            // The option goes to the BIOS as a request byte: 0x80 low, 0x81 automatic.
            {{L"get:CmdSilentMode::onRadioButton", L"int:0=2", L"push"}, "", false, L"mode 1 option 128"},
            {{L"get:CmdSilentMode::onRadioButton", L"int:0=1", L"push"}, "", false, L"mode 1 option 129"},
            {{L"get:CmdKeyBoardBacklit::OnSetBrightnessLevel", L"int:0=6", L"int:1=0", L"push"}, "", true,
             L"level 6 idle none previous none"},
            {{L"get:CmdKeyBoardBacklit::GetBrightnessCurrentLevel", L"push", L"rint:0"}, "r0 6\n", true,
             L"level 6 idle none previous none"},
            {{L"get:CmdKeyBoardBacklit::onSetIdleLevel", L"int:0=3", L"push"}, "", true, L"level 6 idle 3 previous none"},
            {{L"get:CmdKeyBoardBacklit::OnIdleDisable", L"push"}, "", true, L"level 6 idle 0 previous 3"},
            {{L"get:CmdKeyBoardBacklit::OnIdleEnable", L"push", L"rint:0"}, "r0 3\n", true, L"level 6 idle 3 previous 3"},
            {{L"get:CmdKeyBoardBacklit::OnIdle", L"push"}, "", true, L"level 6 idle 3 previous 3"},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::PrintToString(row.ops[0]));
            // Drops the four characters of "get:", leaving the command name that the client
            // prints. Copying it character by character to a narrow string works because the names
            // are plain ASCII.
            const std::wstring name = row.ops[0].substr(4);
            const std::string expected = "get " + std::string(name.begin(), name.end()) + " 1\npush 0\n" + row.results;
            EXPECT_EQ(session.Run(row.ops), expected);
            EXPECT_EQ(row.keyboard ? keyboard() : silent(), row.state);
        }
        EXPECT_TRUE(windows.WaitFor(L"Restivo_VYN", 0x4CA, 9997, 3)) << "the idle index told to the maker's program";
    }
    ClearEngineKeys();
}

}  // namespace
