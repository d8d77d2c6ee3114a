// The PC information, IME, USB monitor, menu probe and page commands run in
// this process on a simulated notebook of the test's own and a private
// current-user hive.
#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/catalogue/startup_tables.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/colour.h>
#include <ovelcmd/network/menu_support.h>
#include <ovelcmd/network/pc_info.h>
#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/system/mui_test.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

// The touch family's SM_DIGITIZER boundary, replaced for this program.
int g_digitizer = 0;
// Takes the place of the system metric, so a test chooses the digitizer by setting g_digitizer
// before it runs a command.
int ovelcmd::ReadDigitizerMetric() noexcept { return g_digitizer; }

namespace {

constexpr wchar_t kBios[] = L"Bios";
constexpr wchar_t kElanKey[] = L"Software\\Elantech\\Othersetting";
constexpr wchar_t kTouchKey[] = L"Software\\Microsoft\\Wisp\\Touch";
// Used in the 32-bit registry view for the ExpressCache value. TearDown removes this tree from
// that view, so a test may leave its value behind.
constexpr wchar_t kCacheKey[] = L"Software\\Korvane\\settingshub";

// The touch-screen switch where the engine reads it (the logged-on user's
// hive when the engine knows that user); -1 removes it.
void SetTouchGate(int value) {
    // Written through the engine's own user-registry helper, so the value lands in the hive the
    // engine reads from, even when that is not this process's HKEY_CURRENT_USER.
    if (value >= 0) {
        ovelcmd::WriteUserRegistryValue(HKEY_CURRENT_USER, kTouchKey, L"TouchGate", ovelcmd::kUserValueNumber,
                                        std::to_wstring(value), 0);
        return;
    }
    ovel::UniqueRegKey key;
    // If the key cannot be opened there is nothing to delete, and the value already counts as
    // missing.
    if (ovelcmd::OpenUserRegistryKey(kTouchKey, KEY_SET_VALUE, key)) ::RegDeleteValueW(key.get(), L"TouchGate");
}

// Cuts wide characters down to char one by one. That is right for the ASCII names and digits used
// here and would garble other text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Runs catalogue commands through the public API against a simulated PC. SetUp and TearDown bring
// process-wide engine state back to a known point, because the tests share one process and kept
// menu answers or a changed language would otherwise leak from one test into the next.
class MenuCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ovelcmd::BuildCommandCatalogue();
        // Empties the table of kept answers, so the first request in a test runs its probe. The
        // wireless and hotspot slots lie outside this table and are not touched by the loop.
        for (int i = 0; i < static_cast<int>(ovelcmd::MenuEntry::Count); ++i)
            ovelcmd::MenuSupportEntry(static_cast<ovelcmd::MenuEntry>(i)) = {};
        // Remembered so TearDown can put it back, and also the value the language test expects
        // before it sets anything.
        language_ = ovelcmd::UiLanguageId();
        ovelcmd::MuiTestMode() = 0;
    }
    void TearDown() override {
        ovelcmd::SetUiLanguageId(language_);
        ovelcmd::MuiTestMode() = 0;
        // Done while the simulated machine and the private hive still exist, since members are
        // destroyed after TearDown.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kCacheKey, KEY_WOW64_32KEY);
        OVELCMD_Release();
    }

    // Creates a command by name, fills its parameters by position and runs it. The commands tested
    // here, except the timed dock sound one, have their results ready when this returns. The
    // handle is left for OVELCMD_Release in TearDown.
    static OVELCMD_HANDLE Push(const wchar_t* name, std::initializer_list<int> params = {}) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
        EXPECT_NE(command, 0u) << Narrow(name);
        int index = 0;
        for (int value : params) OVELCMD_SetParamValue(command, index++, value);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        return command;
    }
    // Creates and runs a new command on each call, so two calls in a row ask the engine twice.
    // That is what makes kept and re-asked answers distinguishable.
    static int Value(const wchar_t* name, int index = 0) { return OVELCMD_GetResultValue(Push(name), index); }
    static std::string Text(OVELCMD_HANDLE command, int index) {
        // Zeroed first, so a call that writes nothing yields an empty string and not leftover
        // memory.
        wchar_t text[64] = {};
        OVELCMD_GetResultString(command, index, text, 64);
        return Narrow(text);
    }
    static std::string Language() { return Text(Push(L"CmdPCInfo::GetLanguageID"), 0); }
    // The push is expected to succeed for a refused language too: the refusal shows in what
    // GetLanguageID returns afterwards and not in the return code.
    static void SetLanguage(const wchar_t* text) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdPCInfo::SetLanguageID");
        OVELCMD_SetParamString(command, 0, text);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    }

    // The order matters: hive_ is built from sim_.Name(), and members are constructed in the order
    // they are declared and destroyed in reverse.
    testsupport::ScopedSimInstance sim_{L"menu32"};
    testsupport::PrivateUserHive hive_{sim_.Name()};
    std::wstring language_;
};

// ---- PC information ------------------------------------------------------------

TEST_F(MenuCommandsTest, LanguageIdTakesFourHexDigitsWithTheThreeAliases) {
    EXPECT_EQ(Language(), Narrow(language_)) << "the engine's own id before any set";
    const struct {
        const wchar_t* set;
        const char* stored;
    } cases[] = {
        {L"0404", "0C04"}, {L"0814", "0414"}, {L"081D", "041D"}, {L"0809", "0809"},
        {L"0c04", "0c04"},  // aliases compare case-sensitively
        {L"081d", "081d"},
        // Refused: the id set before stays.
        {L"404", "081d"}, {L"04040", "081d"}, {L"04G4", "081d"}, {L"", "081d"}, {L"..\\x", "081d"},
        {L"0412", "0412"},
    };
    // The rows build on one another and cannot be reordered freely. The refused texts expect
    // "081d" because that was the last id accepted before them, and the closing "0412" shows that
    // a valid id is still taken after the refusals.
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.set));
        SetLanguage(c.set);
        EXPECT_EQ(Language(), c.stored);
    }
}

TEST_F(MenuCommandsTest, BatteryCapacityIsTheChargeWindowsReports) {
    const struct {
        DWORD percent;
        DWORD fails;
        int result;
    } cases[] = {{57, 0, 57}, {100, 0, 100}, {0, 0, 0}, {255, 0, 255}, {57, 1, 0}};
    // The last row gives a charge of 57 but makes the power query fail, so its answer of 0 can
    // only come from the failure path. The 255 row checks that an unknown charge is passed on and
    // not clamped to 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " fails " << c.fails);
        simnb::SetDword(L"Power", L"BatteryLifePercent", c.percent);
        simnb::SetDword(L"Power", L"Fails", c.fails);
        EXPECT_EQ(Value(L"CmdBatteryCapacity::CmdGetBatteryCapacity"), c.result);
    }
}

TEST_F(MenuCommandsTest, WindowsVersionAndWow64) {
    int code = 0;
    // The expected code comes from the same helper the command uses, so this checks the command's
    // wiring; the lower bound of 8 then rules out the 0 of an unknown version.
    ovelcmd::GetOsVersionCode(code);
    EXPECT_EQ(Value(L"CmdPCInfo::GetWindowsVersion"), code);
    EXPECT_GE(code, 8);
    EXPECT_EQ(Value(L"CmdPCInfo::GetIsSystemWow64"), 1) << "a 64-bit engine runs on 64-bit Windows";
}

// ---- IME change ------------------------------------------------------------------

// A focused window of another thread, the foreground window, recording the
// language change requests it gets.
class FocusedWindow {
public:
    // The event is waited for because the window handles are filled in by the new thread. Without
    // the wait Edit() could return null while that thread is still starting.
    FocusedWindow() {
        ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        thread_.reset(::CreateThread(nullptr, 0, &FocusedWindow::Main, this, 0, &threadId_));
        ::WaitForSingleObject(ready_.get(), 30000);
    }
    // WM_QUIT ends the message loop, after which the thread destroys its own windows, as Windows
    // allows only the creating thread to do. Waiting for it keeps the object alive while the
    // thread still uses it.
    ~FocusedWindow() {
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        ::WaitForSingleObject(thread_.get(), 30000);
    }
    [[nodiscard]] HWND Edit() const { return edit_; }
    [[nodiscard]] DWORD ThreadId() const { return threadId_; }
    // The requests so far, once the window's thread has handled a mark
    // posted behind them: a request posted before has arrived then.
    int Requests() {
        // A new number for each call, so a mark handled for an earlier call cannot end this wait.
        // If the post fails, the count so far is returned without waiting.
        const LPARAM mark = ++marks_;
        if (::PostMessageW(edit_, kMark, 0, mark))
            testsupport::WaitFor([&] { return handled_.load() == mark; }, 30000);
        return requests_.load();
    }

private:
    static constexpr UINT kMark = WM_APP + 7;

    // Replaces the edit control's procedure. The language request is counted and swallowed,
    // because default handling would go on to change the input language of the thread; other
    // messages go to the original procedure.
    static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INPUTLANGCHANGEREQUEST) {
            ++self_->requests_;
            return 0;
        }
        if (message == kMark) {
            // Set from the window's thread and polled from the test's thread, which is why
            // handled_ is atomic.
            self_->handled_ = lParam;
            return 0;
        }
        return ::CallWindowProcW(self_->editProc_, hwnd, message, wParam, lParam);
    }
    // The windows are created here and not in the constructor because a window belongs to the
    // thread that creates it, and the test needs a focus owned by a thread other than its own.
    static DWORD WINAPI Main(void* param) {
        auto* self = static_cast<FocusedWindow*>(param);
        self_ = self;
        self->frame_ = ::CreateWindowExW(0, L"STATIC", L"ime test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                         nullptr, nullptr, nullptr, nullptr);
        self->edit_ = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, self->frame_, nullptr,
                                        nullptr, nullptr);
        // The old procedure is kept for EditProc to call. Both steps take place on the window's
        // own thread, which does not dispatch messages between them.
        self->editProc_ = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(self->edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FocusedWindow::EditProc)));
        ::SetForegroundWindow(self->frame_);
        ::SetFocus(self->edit_);
        // The peek below makes sure the thread has a message queue before ready_ is signalled, so
        // a WM_QUIT posted by the destructor has somewhere to go.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::SetEvent(self->ready_.get());
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
        ::DestroyWindow(self->frame_);
        return 0;
    }

    // A window procedure gets no object pointer, so it reaches its object through this. It holds a
    // single object, which means one FocusedWindow at a time.
    static inline FocusedWindow* self_ = nullptr;
    ovel::UniqueHandle ready_;
    ovel::UniqueHandle thread_;
    DWORD threadId_ = 0;
    HWND frame_ = nullptr;
    HWND edit_ = nullptr;
    WNDPROC editProc_ = nullptr;
    std::atomic<int> requests_{0};
    LPARAM marks_ = 0;
    std::atomic<LPARAM> handled_{0};
};

// The model list is beside the suite, which every prefix shares; the engine
// tests write it under the same lock.
class ImeModelList {
public:
    // The named mutex is held from here until the destructor, so two test programs cannot write or
    // delete the shared file at the same moment. The wait is bounded at 60 seconds.
    ImeModelList() : mutex_(::CreateMutexW(nullptr, FALSE, L"OvelEngineTest_ime_model_list")) {
        if (mutex_) ::WaitForSingleObject(mutex_.get(), 60000);
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        // Four languages get the same list, so the different outcomes in the test below come from
        // the language and not from a missing section.
        for (const wchar_t* language : {L"0804", L"0419", L"0422", L"0805"})
            ::WritePrivateProfileStringW((std::wstring(L"IME_CONFIGURE_") + language).c_str(), L"ModelNameList",
                                         L"KN200A,KN300E", file_.c_str());
    }
    // Writes an empty list and keeps the section, which is the case of a language that is
    // configured but names no model.
    void Empty(const wchar_t* language) {
        ::WritePrivateProfileStringW((std::wstring(L"IME_CONFIGURE_") + language).c_str(), L"ModelNameList", L"",
                                     file_.c_str());
    }
    // RemoveDirectoryW succeeds only on an empty folder, so a res folder that holds other files
    // stays. The mutex is released last, when the file is gone, and by the thread that took it.
    ~ImeModelList() {
        ::DeleteFileW(file_.c_str());
        ::RemoveDirectoryW(folder_.c_str());
        if (mutex_) ::ReleaseMutex(mutex_.get());
    }

private:
    ovel::UniqueHandle mutex_;
    // Declared before file_, which is built from it.
    std::wstring folder_ = testsupport::SuiteDir() + L"res";
    std::wstring file_ = folder_ + L"\\IME_ModelList.ini";
};

TEST_F(MenuCommandsTest, ImeChangePostsToTheFocusedWindowAndDetachesAfter) {
    simnb::SetString(kBios, L"ModelName", L"KN900X3C");  // not in the list: the model takes part
    ImeModelList list;
    FocusedWindow window;
    ASSERT_NE(window.Edit(), nullptr);
    // The request counts are running totals: 0422 and 0805 add none, 0804 brings the count to 1
    // and 0419 to 2. A post made for one of the first two would therefore upset the later rows as
    // well.
    const struct {
        const wchar_t* language;
        bool posts;
        int requests;  // in total so far
    } cases[] = {{L"0422", false, 0}, {L"0805", false, 0}, {L"0804", true, 1}, {L"0419", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.language));
        ovelcmd::SetUiLanguageId(c.language);
        // The function returns the window it posted to, or null when the language takes no part.
        EXPECT_EQ(ovelcmd::ChangeImeOfForegroundWindow(), c.posts ? window.Edit() : nullptr);
        EXPECT_EQ(window.Requests(), c.requests);
        // Detached again: this thread no longer shares the window's focus.
        EXPECT_EQ(::GetFocus(), nullptr);
        // Detaching fails when the two threads are not attached, so FALSE here shows that the
        // engine had already detached them. A leftover attachment would let this thread share the
        // window's focus state.
        EXPECT_FALSE(::AttachThreadInput(::GetCurrentThreadId(), window.ThreadId(), FALSE))
            << "the input was still attached";
    }
    // Through the command; a language whose model list is empty takes no part.
    Push(L"CmdOnImeChange::CmdOnImeChange");
    // The language is still 0419 from the last row, so the command adds the third request.
    // Emptying the list of that same language then keeps the count at 3.
    EXPECT_EQ(window.Requests(), 3);
    list.Empty(L"0419");
    Push(L"CmdOnImeChange::CmdOnImeChange");
    EXPECT_EQ(window.Requests(), 3);
}

// ---- USB mouse monitor ------------------------------------------------------------

// The display manager's window on this thread, recording 0x8B1 posts.
class DisplayManagerWindow {
public:
    // Created on the test's thread, so posts to it wait in this thread's queue until Posts takes
    // them out.
    DisplayManagerWindow() {
        hwnd_ = ::CreateWindowExW(0, L"STATIC", L"-Display Manager-", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    }
    ~DisplayManagerWindow() { ::DestroyWindow(hwnd_); }
    // The lParams of the mouse posts so far, once there are `count`. When
    // that many are there already, those that came within kQuietMs: the
    // time is the check (the watch posts as soon as it sees a change, and
    // tells nothing of the changes it passes over).
    std::vector<LPARAM> Posts(std::size_t count) {
        constexpr DWORD kQuietMs = 400;
        // Decided from what was collected by earlier calls. With one post held and two asked for,
        // the loop ends as soon as the second arrives; with one held and one asked for, it watches
        // for the full 400 ms to catch an unwanted extra.
        const bool more = count > posts_.size();
        const DWORD start = ::GetTickCount();
        do {
            MSG msg;
            // The filter takes message 0x8B1 alone and leaves others queued. One whose wParam is
            // not 74 is removed but not counted.
            while (::PeekMessageW(&msg, hwnd_, 0x8B1, 0x8B1, PM_REMOVE))
                if (msg.wParam == 74) posts_.push_back(msg.lParam);
            if (more && posts_.size() >= count) break;
            ::Sleep(10);
        } while (::GetTickCount() - start < (more ? 30000 : kQuietMs));
        return posts_;
    }

private:
    HWND hwnd_ = nullptr;
    std::vector<LPARAM> posts_;
};

// Sets the mouse count the monitor reads and puts it back at the end. The constructor starts from
// 0, no mouse, so the first change in a test is a real one even on a PC with a mouse attached.
class MouseKey {
public:
    MouseKey() {
        const std::optional<DWORD> count =
            testsupport::RegGetDword(HKEY_LOCAL_MACHINE, ovelcmd::kMouseEnumKey, L"Count");
        before_ = count;
        Set(0);
    }
    ~MouseKey() {
        // With no Count before, the whole key is deleted, not just the value, because Set has
        // created it.
        if (before_) Set(*before_);
        else testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kMouseEnumKey);
    }
    // Changing the value is what the watch reacts to, so this stands in for plugging a mouse in or
    // out.
    static void Set(DWORD count) {
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kMouseEnumKey, L"Count", count);
    }

private:
    std::optional<DWORD> before_;
};

// Polls until the watch reaches the wanted state and returns false after the time limit. The
// unsigned subtraction of tick counts stays right when the counter wraps round to zero.
bool WaitWatching(bool watching, DWORD timeout_ms = 30000) {
    const DWORD start = ::GetTickCount();
    while (ovelcmd::TheUsbMonitor().IsWatching() != watching) {
        if (::GetTickCount() - start > timeout_ms) return false;
        ::Sleep(10);
    }
    return true;
}

TEST_F(MenuCommandsTest, UsbMonitorTellsFirstMouseInAndLastOutWhileTheFeatureIsOn) {
    MouseKey mice;
    DisplayManagerWindow manager;
    testsupport::RegSetDword(HKEY_CURRENT_USER, kElanKey, L"DisableWhenDetectUSBMouse", 1);
    Push(L"CmdUSBMonitor::USBMonitorStart");
    Push(L"CmdUSBMonitor::USBMonitorStart");  // ignored while watching
    ASSERT_TRUE(ovelcmd::TheUsbMonitor().IsWatching());
    // The watch thread arms its registry notice unseen from outside: it is
    // given this long before the first change.
    ::Sleep(200);

    // The lParam is 0 for the first mouse in and 1 for the last one out. Going from 0 to 1 posts
    // 0, the steps to 2 and back to 1 post nothing, and the step to 0 posts 1. In the last row the
    // count goes from 0 to 2 and still gives a single post.
    const struct {
        DWORD count;
        DWORD feature;
        std::vector<LPARAM> posts;  // in total so far
    } steps[] = {
        {1, 1, {0}},        // first mouse in
        {2, 1, {0}},        // a second mouse
        {1, 1, {0}},        // one of two out
        {0, 1, {0, 1}},     // the last out
        {1, 0, {0, 1}},     // feature off: followed, not told
        {0, 0, {0, 1}},
        {2, 1, {0, 1, 0}},  // on again: no old change replayed
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "count " << step.count << " feature " << step.feature);
        // The feature switch is written before the count, so it is in place when the count change
        // wakes the watch. In the other order a step could be judged by the previous row's
        // setting.
        testsupport::RegSetDword(HKEY_CURRENT_USER, kElanKey, L"DisableWhenDetectUSBMouse", step.feature);
        MouseKey::Set(step.count);
        EXPECT_EQ(manager.Posts(step.posts.size()), step.posts);
    }
    Push(L"CmdUSBMonitor::USBMonitorStop");
    EXPECT_FALSE(ovelcmd::TheUsbMonitor().IsWatching());
    MouseKey::Set(0);
    // Three posts are held by now, so Posts(3) takes its quiet path: it waits 400 ms and would
    // return a fourth if the change to 0 had still been told.
    EXPECT_EQ(manager.Posts(3).size(), 3u) << "nothing after the stop";
}

TEST_F(MenuCommandsTest, UsbMonitorEndsWithoutTheMouseKeyAndStopsAtRelease) {
    {
        // The inner scope lets this object's destructor restore the registry before the second
        // half begins with a MouseKey of its own.
        MouseKey mice;
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kMouseEnumKey);
        ovelcmd::TheUsbMonitor().Start();
        EXPECT_TRUE(WaitWatching(false)) << "arming fails and the watch ends";
    }
    // Brings the key back with a count of 0, so the second start has something to watch.
    MouseKey mice;
    ovelcmd::TheUsbMonitor().Start();
    ASSERT_TRUE(ovelcmd::TheUsbMonitor().IsWatching()) << "a watch that ended starts again";
    // Released here to show that it stops the watch without a stop command. TearDown releases once
    // more, so a second release has to be harmless.
    OVELCMD_Release();
    EXPECT_FALSE(ovelcmd::TheUsbMonitor().IsWatching());
}

// ---- Menu probes and menu texts -------------------------------------------------------

TEST(ShowSubMenu, DecisionTableThroughItsThreeParameters) {
    // This test does not use the fixture, so it builds the catalogue and releases the engine
    // itself.
    ovelcmd::BuildCommandCatalogue();
    OVELCMD_HANDLE probe = OVELCMD_GetCommand(L"CmdMenuInitalize::ShowSubMenu");
    ASSERT_NE(probe, 0u);
    // The first parameter name is fixed, and the other two need only differ from it and from each
    // other, so parameters can be told apart by name.
    wchar_t names[3][32] = {};
    for (int i = 0; i < 3; ++i) OVELCMD_GetParamName(probe, i, names[i], 32);
    EXPECT_STREQ(names[0], L"SHOWSUBMENU");
    EXPECT_STRNE(names[1], names[0]);
    EXPECT_STRNE(names[2], names[0]);
    EXPECT_STRNE(names[2], names[1]);
    OVELCMD_DeleteCommand(probe);

    // With user 2 the answer is 1, except when subMenu is 1 and program is not 1, which gives 2.
    // With user 0 or 1 the answer is 1 when program is 1 and subMenu is not 1, and otherwise 0. So
    // {2, 3, 1} gives 2 and {1, 2, 1} gives 0.
    const struct {
        int user, program, subMenu, result;
    } cases[] = {
        {2, 1, 0, 1}, {2, 1, 1, 1}, {2, 0, 1, 2}, {2, 3, 1, 2}, {2, 0, 0, 1}, {2, 0, 2, 1},
        {1, 1, 0, 1}, {0, 1, 2, 1}, {1, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 0},
        {1, 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " " << c.program << " " << c.subMenu);
        // A new command for each row, so no parameter or result is carried over from the row
        // before.
        OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdMenuInitalize::ShowSubMenu");
        OVELCMD_SetParamValue(command, 0, c.user);
        OVELCMD_SetParamValue(command, 1, c.program);
        OVELCMD_SetParamValue(command, 2, c.subMenu);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
        EXPECT_EQ(OVELCMD_GetResultValue(command, 0), c.result);
    }
    OVELCMD_Release();
}

TEST_F(MenuCommandsTest, KeptAnswersStayWhileReAskedOnesFollowTheMachine) {
    simnb::SetDword(kBios, L"FeatureFlags", 0);  // no feature marked absent
    simnb::SetDword(kBios, L"BatteryLifeExtender", 1);
    // Written to the 32-bit view and later removed from the same view. A mismatch would leave the
    // value in place and the second answer at 1.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_Support", 1, KEY_WOW64_32KEY);
    const wchar_t* kBle = L"CmdSupportBLEMenu::GetMenuExistStatus";
    const wchar_t* kCache = L"CmdSupportExpressCacheMenu::GetMenuExistStatus";
    const wchar_t* kWiFi = L"CmdSupportWiFiMenu::GetMenuExistStatus";
    simnb::SetDword(kBios, L"Wlan", 1);
    EXPECT_EQ(Value(kBle), 1);
    EXPECT_EQ(Value(kCache), 1);
    EXPECT_EQ(Value(kWiFi), 1);

    // The machine changes.
    simnb::SetDword(kBios, L"FeatureFlags", 0x18);  // battery life extender and chargeable USB absent
    simnb::SetDword(kBios, L"Wlan", 2);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kCacheKey, L"ExpressCache_Support", KEY_WOW64_32KEY);
    // The simulated BIOS now marks this feature absent, so a new query would give 0. The 1 can
    // only be the stored first answer.
    EXPECT_EQ(Value(kBle), 1) << "kept";
    EXPECT_EQ(Value(kCache), 0) << "asked again";
    EXPECT_EQ(Value(kWiFi), 0) << "asked again";
    // A constant in the command, independent of the simulated machine.
    EXPECT_EQ(Value(L"CmdSupportDockChimeMenu::GetMenuExistStatus"), 0);
}

TEST_F(MenuCommandsTest, StartUpFillsTheKeptAnswersAndAsksWiFiInAnyCase) {
    simnb::SetDword(kBios, L"FeatureFlags", 0x08);  // no battery life extender
    simnb::SetDword(kBios, L"Wlan", 1);
    using ovelcmd::MenuEntry;
    // Both entries are filled with 0 in advance although the machine has wireless LAN and does not
    // mark chargeable USB absent. Whether the 0 survives the loop shows which of the two was asked
    // again.
    ovelcmd::SetMenuSupport(MenuEntry::WiFi, 0);
    ovelcmd::SetMenuSupport(MenuEntry::ChargeableUsb, 0);
    const ovelcmd::StartupTables tables = ovelcmd::Startup();
    // Applies the start-up table: an entry without a probe is skipped, an empty slot is filled,
    // and a filled one is asked again only when its row is marked always.
    for (std::size_t i = 0; i < tables.probe_count; ++i) {
        const ovelcmd::MenuProbe& probe = tables.probes[i];
        ovelcmd::MenuSupport& entry = ovelcmd::MenuSupportEntry(probe.entry);
        if (probe.probe && (!entry.filled || probe.always)) ovelcmd::SetMenuSupport(probe.entry, probe.probe());
    }
    EXPECT_EQ(ovelcmd::MenuSupportEntry(MenuEntry::WiFi).supported, 1) << "asked in any case";
    EXPECT_EQ(ovelcmd::MenuSupportEntry(MenuEntry::ChargeableUsb).supported, 0) << "kept";
    EXPECT_EQ(ovelcmd::MenuSupportEntry(MenuEntry::BatteryLifeExtender).supported, 0);
    EXPECT_EQ(ovelcmd::MenuSupportEntry(MenuEntry::WiredNetwork).supported, 0) << "no wired library";
    EXPECT_EQ(ovelcmd::MenuSupportEntry(MenuEntry::Touchpad).supported, 0) << "no touchpad module";
    EXPECT_EQ(ovelcmd::MenuSupportEntry(MenuEntry::SoundEffects).supported, 0) << "no audio-effect runner";
    // Just the filled flag is checked here; the answer itself depends on g_digitizer and has a
    // test of its own.
    EXPECT_TRUE(ovelcmd::MenuSupportEntry(MenuEntry::TouchScreen).filled);
}


TEST_F(MenuCommandsTest, TouchScreenNeedsATouchDigitizerAndReadsTouchGate) {
    // The digitizer values are SM_DIGITIZER bits: 0x04 and 0x08 are pens, 0x01 is built-in touch,
    // and 0x40 and 0x80 alone also count as touch here. With touch present, TouchGate 1 or missing
    // reads as 1, and 0 or 5 reads as 0. The probe still answers 1 for a screen that is switched
    // off, since only status 2 means absent.
    const struct {
        int digitizer;
        int touchGate;  // -1 missing
        const char* menuType;  // touchpad 2, then the touch screen
        int probe;
    } cases[] = {
        {0x00, 1, "22", 0}, {0x04, 1, "22", 0}, {0x08, 1, "22", 0},  // pen only
        {0x01, 1, "21", 1}, {0x40, 0, "20", 1}, {0x80, -1, "21", 1}, {0xC1, 5, "20", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "digitizer " << c.digitizer << " TouchGate " << c.touchGate);
        g_digitizer = c.digitizer;
        SetTouchGate(c.touchGate);
        OVELCMD_HANDLE input = Push(L"CmdMenuInitalize::SupportInputMenu");
        EXPECT_EQ(Text(input, 1), c.menuType);
        // The first digit is the touchpad, absent in this process, and the second says whether the
        // touch screen exists. For menu type "20" the text is "01": present, though switched off.
        EXPECT_EQ(Text(input, 0), std::string("0") + (c.menuType[1] == '2' ? "0" : "1"));
        // Without this the command would repeat the first row's kept answer and the probe would
        // not run, leaving TouchScreenStatus stale for the check below.
        ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::TouchScreen) = {};
        EXPECT_EQ(Value(L"CmdSupportTouchScreenMenu::GetMenuExistStatus"), c.probe);
        EXPECT_EQ(ovelcmd::TouchScreenStatus(), c.menuType[1] - '0');
    }
}

TEST_F(MenuCommandsTest, BrightnessMenuOnlyForABiosModeWithoutWmi) {
    // A reference to the state shared by the whole process, so both fields changed here are saved
    // first and restored at the end.
    ovelcmd::display::BrightnessModuleState& state = ovelcmd::display::TheBrightnessModule();
    const int savedWmi = state.wmiBrightnessAvailable;
    const int savedMode = state.biosBrightnessMode;
    // The second row shows that WMI control rules the menu out even with a BIOS mode, and the
    // third that lacking WMI is not enough without one.
    const struct {
        int wmi, mode, answer;
    } cases[] = {{0, 3, 1}, {1, 3, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        state.wmiBrightnessAvailable = c.wmi;
        state.biosBrightnessMode = c.mode;
        // The answer is kept after the first row, so the slot is emptied to make the probe look at
        // the new state.
        ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::Brightness) = {};
        EXPECT_EQ(Value(L"CmdSupportBrightnessMenu::GetMenuExistStatus"), c.answer) << c.wmi << " " << c.mode;
    }
    state.wmiBrightnessAvailable = savedWmi;
    state.biosBrightnessMode = savedMode;
}

// This process's hardware library knows no Bluetooth or 3G module (the
// server tests fit one).
TEST_F(MenuCommandsTest, NetworkMenuTextsWithoutWirelessLanAndInMuiTestMode) {
    simnb::SetDword(kBios, L"Wlan", 2);
    OVELCMD_HANDLE network = Push(L"CmdMenuInitalize::SupportNetworkMenu");
    EXPECT_EQ(Text(network, 0), "0000");
    EXPECT_EQ(Text(network, 1), "22212") << "no wired library: 1";
    EXPECT_EQ(Text(network, 2), "00000");
    // A status of 0 means present but off. The first digit of text 0 becomes 1, and the first
    // digit of text 1 goes from 2 to 0; the other digits stay, as nothing else has changed.
    simnb::SetDword(kBios, L"Wlan", 0);
    network = Push(L"CmdMenuInitalize::SupportNetworkMenu");
    EXPECT_EQ(Text(network, 0), "1000");
    EXPECT_EQ(Text(network, 1), "02212");
    // In this mode the texts no longer follow the machine: wireless LAN is still off and there is
    // still no wired library, yet both are reported as present.
    ovelcmd::MuiTestMode() = 1;
    network = Push(L"CmdMenuInitalize::SupportNetworkMenu");
    EXPECT_EQ(Text(network, 0), "1111");
    EXPECT_EQ(Text(network, 1), "11101");
    EXPECT_EQ(Text(network, 2), "11111");
}

// ---- Page initialisation ---------------------------------------------------------------

// Windows 7: the panel's level directly, 8 on mains and 3 on battery (also
// when the power source cannot be read).
TEST_F(MenuCommandsTest, BrightnessPageSetsTheLevelOfThePowerSource) {
    ASSERT_NE(ovelcmd::OsVersionCode(), 9) << "the Windows 7 prefix";
    ovelcmd::display::BrightnessModuleState& state = ovelcmd::display::TheBrightnessModule();
    const int savedWmi = state.wmiBrightnessAvailable;
    // With WMI control marked absent, the level is expected in the simulated BIOS value that the
    // loop reads back.
    state.wmiBrightnessAvailable = 0;
    // Besides mains and battery, this covers an unknown AC line (255) and a failed query. The last
    // row has the AC line at 1, so its level 3 shows that a failed query outweighs the value
    // behind it.
    const struct {
        DWORD acLine;
        DWORD fails;
        DWORD level;
    } cases[] = {{1, 0, 8}, {0, 0, 3}, {255, 0, 3}, {1, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "AC line " << c.acLine << " fails " << c.fails);
        simnb::SetDword(L"Power", L"ACLineStatus", c.acLine);
        simnb::SetDword(L"Power", L"Fails", c.fails);
        // Set to 5, which is neither of the two expected levels, so a command that wrote nothing
        // would fail in each row.
        simnb::SetDword(kBios, L"BrightnessLevel", 5);
        Push(L"CmdPageInitialization::OnPageDPBrightnessInitial");
        EXPECT_EQ(simnb::GetDword(kBios, L"BrightnessLevel", 0), c.level);
    }
    state.wmiBrightnessAvailable = savedWmi;
}

// A number of the logged-on user where the engine keeps it; empty when
// missing. -1 removes it.
std::wstring UserNumber(const wchar_t* key, const wchar_t* name) {
    // Reads through the engine's helper, so the test looks in the same hive the engine writes to.
    // The number comes back as text, which is why the expectations below are strings.
    return ovelcmd::ReadUserRegistryValue(HKEY_CURRENT_USER, key, name, ovelcmd::kUserValueNumber);
}

void SetUserNumber(const wchar_t* key, const wchar_t* name, int value) {
    if (value >= 0) {
        ovelcmd::WriteUserRegistryValue(HKEY_CURRENT_USER, key, name, ovelcmd::kUserValueNumber,
                                        std::to_wstring(value), 0);
        return;
    }
    ovel::UniqueRegKey opened;
    if (ovelcmd::OpenUserRegistryKey(key, KEY_SET_VALUE, opened)) ::RegDeleteValueW(opened.get(), name);
}

void SetChassis(const wchar_t* type) {
    // The old value is deleted first because AppendLine adds to what is there. InitPcModelInfo
    // then reads the enclosure again, without which the engine would go on using the chassis it
    // learned earlier.
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", type);
    ovelcmd::InitPcModelInfo();
}

// The Standard mode goes the vendor's way (the colour library stand-in's
// calls); a desktop's panel is left alone; the movie colour engine is off
// on every PC.
TEST_F(MenuCommandsTest, ColourPageSetsStandardAndSwitchesTheMovieColourEngineOff) {
    constexpr wchar_t kHubKey[] = L"Software\\Korvane\\settingshub";
    constexpr wchar_t kMovieKey[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";
    // Chassis type 10 is a notebook and 3 a desktop. On the notebook, without a ready nVidia
    // library the gamma is set to 4 and then 0; with one, its colour mode is set to 0 directly.
    // The desktop row expects no library calls and the stored mode still at 5.
    const struct {
        const wchar_t* chassis;
        DWORD nvidiaReady;
        std::vector<std::wstring> calls;
        const wchar_t* storedMode;
    } cases[] = {
        {L"10", 0,
         {L"DllInitIntelLibrary", L"DllInitNVidiaLibrary", L"DllSetPredefinedGamma 4", L"DllSetPredefinedGamma 0"}, L"0"},
        {L"10", 1, {L"DllInitIntelLibrary", L"DllInitNVidiaLibrary", L"DllSetNVidiaColorMode 0"}, L"0"},
        {L"3", 0, {}, L"5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chassis " << Narrow(c.chassis) << " nVidia " << c.nvidiaReady);
        SetChassis(c.chassis);
        simnb::SetDword(L"Colour", L"IntelReady", 0);
        simnb::SetDword(L"Colour", L"NVidiaReady", c.nvidiaReady);
        simnb::DeleteValue(L"Colour", L"Calls");
        // Resets the loaded library, so each notebook row goes through the two init calls again.
        // Otherwise the second row's call list would start later than expected.
        ovelcmd::display::TheColourLibrary() = {};
        // The starting values differ from the expected ones: mode 5 against 0, engine value 0
        // against 1, cached state true against false. A result that matches was therefore written
        // by the command.
        SetUserNumber(kHubKey, L"Display_ColorMode", 5);
        SetUserNumber(kMovieKey, L"ColorEngineOnOff", 0);
        ovelcmd::display::SetColorEngineOnCached(true);

        Push(L"CmdPageInitialization::OnPageDPColorInitial");
        EXPECT_EQ(simnb::GetLines(L"Colour", L"Calls"), c.calls);
        EXPECT_EQ(UserNumber(kHubKey, L"Display_ColorMode"), c.storedMode);
        // The stored number runs opposite to the cached flag: 1 goes with the engine being off, as
        // the next check shows.
        EXPECT_EQ(UserNumber(kMovieKey, L"ColorEngineOnOff"), L"1");
        EXPECT_FALSE(ovelcmd::display::IsColorEngineOnCached());
    }
    // Removes the values and the chassis, then loads the model information again, so later tests
    // see the simulated notebook as it was.
    SetUserNumber(kHubKey, L"Display_ColorMode", -1);
    SetUserNumber(kMovieKey, L"ColorEngineOnOff", -1);
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    ovelcmd::InitPcModelInfo();
}

TEST_F(MenuCommandsTest, WifiPageTurnsTheRadioOnAndRecordsItInTheWirelessModule) {
    // A reference into the wireless module, so the command's change is visible through it. It is
    // set to 2 first and the registry value removed, which makes both checks depend on this run.
    int& state = ovelcmd::WirelessNetwork().WifiState;
    const int saved = state;
    state = 2;
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings", L"Status_WIFI");
    Push(L"CmdPageInitialization::OnNetworkWifiInitial");
    EXPECT_EQ(state, 1);
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings", L"Status_WIFI"),
              std::optional<DWORD>(1u));
    // Put back because the module outlives the test.
    state = saved;
}

// With the dock keyboard listed, the tick switches the dock sound on.
TEST_F(MenuCommandsTest, DockSoundPageEndsOnItsFirstTick) {
    constexpr wchar_t kEnumKey[] = L"SYSTEM\\CurrentControlSet\\Services\\kbdhid\\Enum";
    constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";
    // The list of HID keyboards is replaced by a single device: Count is 1 and the value named "0"
    // holds its id. Deleting the tree first keeps real keyboards of the PC out of the list.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEnumKey);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEnumKey, L"Count", 1);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEnumKey, L"0", L"HID\\VID_04F3&PID_0740&MI_00\\7&1&0&0000");
    // Removed beforehand, so its absence after the push shows that Run itself has not switched the
    // sound on.
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", KEY_WOW64_32KEY);

    OVELCMD_HANDLE command = Push(L"CmdPageInitialization::OnDockSoundInitial");
    EXPECT_EQ(OVELCMD_IsCommandRunning(command), 1) << "still running when the run returns";
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", KEY_WOW64_32KEY));
    const DWORD start = ::GetTickCount();
    // The tick arrives through this thread's message queue, so the loop has to dispatch messages;
    // sleeping alone would leave the command running until the 30-second limit.
    while (OVELCMD_IsCommandRunning(command) == 1 && ::GetTickCount() - start < 30000) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        ::Sleep(5);
    }
    EXPECT_EQ(OVELCMD_IsCommandRunning(command), 0) << "finished by the tick";
    // Read in the 32-bit view, the same view in which the value was removed above.
    EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", KEY_WOW64_32KEY),
              std::optional<DWORD>(1u));

    // Both keys are outside the private user hive, so they are cleaned up by hand here.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEnumKey);
    testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"DockSound_on", KEY_WOW64_32KEY);
}

}  // namespace
