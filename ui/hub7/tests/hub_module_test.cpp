// The module's exports, in this process and in the window harness's host
// with the public API bound to the fake command module.
#include <testsupport/debug_monitor.h>
#include <testsupport/fakecmd.h>
#include <testsupport/import_seam.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The exact window title, searched for with FindWindowW in this process and with
// WaitForProcessWindow in the host. Both lookups depend on this text, so a changed caption in the
// module must be changed here too.
constexpr wchar_t kTitle[] = L"_Korvane Settings Hub";

// Empties the calling thread's queue and returns without waiting for more. PeekMessageW with
// PM_REMOVE returns nonzero for WM_QUIT as well, so a quit message is removed like the others and
// does not end the loop.
void PumpMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Loads the module into the test process anew for each test and calls it through its exported C
// functions. The window belongs to the test's own thread, so its posted messages run only when the
// test pumps them.
class HubModuleExports : public ::testing::Test {
protected:
    using CreateFn = int (*)(int);
    using VoidFn = void (*)();
    using HandleFn = HWND (*)();
    using TypeFn = int (*)();

    void SetUp() override {
        // The file name is appended directly, so WindowTestDir() has to end in a separator. The
        // full path keeps the loader from searching other folders for a library of this name.
        module_ = ::LoadLibraryW((WindowTestDir() + L"OvelSettingsHub.dll").c_str());
        ASSERT_NE(module_, nullptr);
        create_ = Export<CreateFn>("Ovel_CreateWindow");
        destroy_ = Export<VoidFn>("Ovel_DestroyWindow");
        handle_ = Export<HandleFn>("Ovel_GetWindowHandle");
        type_ = Export<TypeFn>("GetOvelSettingsModuleType");
        // GetProcAddress gives null for a name that is not exported, so a renamed export stops the
        // test here rather than at a call through a null pointer.
        ASSERT_TRUE(create_ && destroy_ && handle_ && type_);
    }
    // Also runs after a failed assertion, when the window may still be open. The window is ended
    // before the library is freed, because its window procedure lives in the module's code. A null
    // module_ means that the load failed or that the test unloaded the module itself.
    void TearDown() override {
        if (module_) {
            destroy_();
            ::FreeLibrary(module_);
        }
    }
    template <typename Fn>
    Fn Export(const char* name) {
        // The step through void (*)() is there for GCC, which warns about casts between unlike
        // function types but accepts this one as a neutral type in between.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module_, name)));
    }

    HMODULE module_ = nullptr;
    CreateFn create_ = nullptr;
    VoidFn destroy_ = nullptr;
    HandleFn handle_ = nullptr;
    TypeFn type_ = nullptr;
};

TEST_F(HubModuleExports, OneWindowAtATimeCentredAndTitled) {
    EXPECT_EQ(type_(), 2);
    EXPECT_EQ(handle_(), nullptr);
    destroy_();  // no window: nothing happens

    // No command module bound: the level is not pushed, the window comes.
    ASSERT_EQ(create_(1), 1);
    HWND window = handle_();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), window);
    EXPECT_TRUE(::IsWindowVisible(window));
    RECT rc = {};
    ::GetWindowRect(window, &rc);
    // These are outer sizes, frame included. 538 is the height without the ExpressCache feature;
    // with it the host test below expects 585.
    EXPECT_EQ(rc.right - rc.left, 778);
    EXPECT_EQ(rc.bottom - rc.top, 538);
    // SM_CXFULLSCREEN is the client width of a maximized window on the primary monitor, so the
    // centring leaves out the taskbar. With 1920 the left edge is (1920 - 778) / 2 = 571; an odd
    // difference is rounded down by the integer division.
    EXPECT_EQ(rc.left, (::GetSystemMetrics(SM_CXFULLSCREEN) - 778) / 2);
    EXPECT_EQ(rc.top, (::GetSystemMetrics(SM_CYFULLSCREEN) - 538) / 2);

    // The result tells the two outcomes apart: 1 for a window made by this call, 0 when one was
    // already open. The handle must stay the same in the second case.
    EXPECT_EQ(create_(1), 0) << "a second call only brings the window forward";
    EXPECT_EQ(handle_(), window);

    destroy_();
    EXPECT_EQ(handle_(), nullptr);
    // A null handle shows only that the module forgot the window; IsWindow shows that the window
    // itself is gone.
    EXPECT_FALSE(::IsWindow(window));
    destroy_();

    // Again after the end: a new window and a new GDI+ session.
    ASSERT_EQ(create_(0), 1);
    EXPECT_NE(handle_(), nullptr);
}

// A window whose GDI+ did not start makes none of its pictures and says so:
// the frame's band is not drawn over its white. The next open, with GDI+,
// draws them.
TEST_F(HubModuleExports, AWindowWhoseGdiplusDidNotStartMakesNoPicture) {
    // Has to exist before the first create_, since the message it looks for is written while that
    // window is in use.
    const DebugOutputMonitor debug;
    // The band's middle, above the title.
    auto bandAt = [&](const wchar_t* screenshot) {
        // Lets the pending paint messages run first, as the capture would otherwise show a window
        // that has not drawn itself yet.
        PumpMessages();
        const ClientPixels shot = CaptureOwnClient(handle_());
        SavePixelsPng(shot, screenshot);
        // An empty capture gives CLR_INVALID, which fails both checks below: it differs from
        // RGB(255, 255, 255) in its top byte, and its red part of 0xFF is not under 0x40.
        return shot.width > 0 ? shot.At(shot.width / 2, 3) : CLR_INVALID;
    };
    {
        // The failing start must last for this block only, because the second open below needs a
        // GDI+ that starts.
        const FailedGdiplusStart failing(module_);
        // Without this check a replacement that did not take hold would show up only as a puzzling
        // wrong colour further down.
        ASSERT_TRUE(failing.Replaced());
        ASSERT_EQ(create_(1), 1);
        EXPECT_EQ(bandAt(L"hub7-gdiplus-failed"), RGB(255, 255, 255));
        EXPECT_TRUE(debug.Saw(L"pictures: picture 7008 of a window without GDI+: none made\n"));
        // Must come before the second create_: with this window still open that call would return
        // 0 and bring forward the window without pictures.
        destroy_();
    }
    ASSERT_EQ(create_(1), 1);
    const COLORREF band = bandAt(L"hub7-gdiplus-started");
    // Limits are used instead of one exact shade. A COLORREF is laid out as 0x00BBGGRR, so
    // 0xC87A10 would pass with blue 0xC8 and red 0x10, while plain white fails on its red of 0xFF.
    EXPECT_TRUE(GetBValue(band) > 0x80 && GetRValue(band) < 0x40) << std::hex << band << ": the band's blue";
}

// Close requests: the close button's system command, and the engine's
// posted WM_DESTROY, which by itself destroys nothing. The window goes
// once the request's message has returned.
TEST_F(HubModuleExports, CloseRequestsEndTheWindowAfterTheirMessage) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {{"close command", WM_SYSCOMMAND, SC_CLOSE}, {"posted WM_DESTROY", WM_DESTROY, 0}};
    for (const Case& c : cases) {
        // A result of 1 in the second round also shows that the first request left the module
        // ready to open a new window.
        ASSERT_EQ(create_(1), 1) << c.name;
        HWND window = handle_();
        ::PostMessageW(window, c.message, c.wParam, 0);
        PumpMessages();
        // The first pass ends as soon as the queue is empty; this one takes whatever reached the
        // queue after that.
        PumpMessages();
        EXPECT_EQ(handle_(), nullptr) << c.name;
        EXPECT_FALSE(::IsWindow(window)) << c.name;
    }
}

TEST_F(HubModuleExports, UnloadingWithTheWindowOpenEndsIt) {
    ASSERT_EQ(create_(1), 1);
    HWND window = handle_();
    ASSERT_TRUE(::FreeLibrary(module_));
    // Keeps TearDown from calling destroy_ in unmapped code and from freeing the library twice.
    // For the same reason handle_ can no longer be asked, and only the window handle is checked.
    module_ = nullptr;
    EXPECT_FALSE(::IsWindow(window));
}

// The network records' operations, bound by name as the network pages'
// callers do; each copies its whole record.
TEST_F(HubModuleExports, NetworkRecordOperationsCopyWholeRecords) {
    // The names follow the Itanium C++ mangling: the number is the length of the class name, aS
    // stands for operator= and RKS_ for a const reference to the same class. The sizes are in
    // bytes and fix each record's layout, so a field added to a record breaks its row.
    const struct {
        const char* name;
        size_t size;
    } copies[] = {{"_ZN9IPInfoStraSERKS_", 510},
                  {"_ZN10ProfileStraSERKS_", 720},
                  {"_ZN14AdapterInfoStraSERKS_", 1280},
                  {"_ZN14WifiNetworkStraSERKS_", 84}};
    // The object is the first argument of a member function here (x86_64).
    using CopyFn = void* (*)(void*, const void*);
    using ClearFn = void (*)(void*);
    for (const auto& c : copies) {
        auto copy = Export<CopyFn>(c.name);
        ASSERT_NE(copy, nullptr) << c.name;
        std::vector<unsigned char> source(c.size + 4), target(c.size + 4, 0xEE);
        // The step of 7 makes the bytes repeat only after 256, so a shifted or shortened copy is
        // noticed. The four extra bytes catch a copy that runs over: for 510 the next source byte
        // is 510 * 7 + 1 = 3571, low byte 0xF3, which differs from the 0xEE filled into the
        // target.
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + 1);
        // The assignment returns a reference to its object, which arrives here as the address of
        // the target.
        EXPECT_EQ(copy(target.data(), source.data()), target.data()) << c.name;
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + c.size, target.begin())) << c.name;
        EXPECT_EQ(target[c.size], 0xEE) << c.name << ": nothing beyond the record";
    }
    auto clear = Export<ClearFn>("_ZN9IPInfoStr5ClearEv");
    ASSERT_NE(clear, nullptr);
    // Filled with a value other than zero, so that the zeros counted below can come only from the
    // call. The last two bytes lie beyond the record and have to keep 0x55.
    std::vector<unsigned char> record(512, 0x55);
    clear(record.data());
    EXPECT_EQ(std::count(record.begin(), record.begin() + 510, 0), 510);
    EXPECT_EQ(record[510], 0x55);
}

// Runs the module in a separate host process and looks at it from outside, through its windows and
// the commands recorded by the fake module. A test defines the commands it needs before Start(),
// because the window already pushes some of them while it opens.
class HubModuleInHost : public ::testing::Test {
protected:
    void SetUp() override { FakeCmdDefine(L"CmdSetProgramPermissionLevel"); }
    void TearDown() override {
        // Gives a host that is still running 30 seconds to end by itself and then kills it, so
        // that no window is left for the next test to find.
        if (host_.Running() && !host_.Wait(30000)) host_.Kill();
    }
    // Returns nothing because gtest's ASSERT macros can be used only in void functions.
    void Start() {
        ProcessOptions options;
        options.hidden = false;
        options.working_dir = WindowTestDir();
        ASSERT_TRUE(host_.Start(WindowTestDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub.dll", L"/api"}, options));
        // The search is tied to the host's process id as well as the title, so a window with the
        // same title in another process is not taken.
        window_ = WaitForProcessWindow(host_.Pid(), kTitle);
        ASSERT_NE(window_, nullptr);
    }
    // Declared before host_ and therefore destroyed after it: the simulated state outlives the
    // process object that works with it. It is also ready before SetUp defines the first command.
    ScopedSimInstance sim_{L"hub7"};
    Process host_;
    HWND window_ = nullptr;
};

TEST_F(HubModuleInHost, PushesThePermissionLevelAndClosesOnTheEnginesRequest) {
    Start();
    std::vector<FakePush> pushes = FakeCmdPushes();
    // Opening makes this one push here, as the fixture defines no other command. The tests below,
    // which define more, see further pushes.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].command, L"CmdSetProgramPermissionLevel");
    EXPECT_EQ(pushes[0].params, (std::vector<std::wstring>{L"v:1"}));
    // The push has to come from the thread that owns the window, not from a worker thread.
    EXPECT_EQ(pushes[0].thread_id, ::GetWindowThreadProcessId(window_, nullptr));

    // As CmdSettingsHub::CloseDialog asks: a posted WM_DESTROY.
    ::PostMessageW(window_, WM_DESTROY, 0, 0);
    ASSERT_TRUE(host_.Wait(30000)) << "the window did not close";
    EXPECT_EQ(host_.ExitCode(), 0u);
}

// The window is taller when the ExpressCache probe reports the feature.
TEST_F(HubModuleInHost, ExpressCacheProbeDecidesTheWindowHeight) {
    // A missing command and status 2 both count as no feature; status 0 adds 47 pixels, 585
    // instead of 538.
    const struct {
        const char* name;
        bool present;
        int status;
        int height;
    } cases[] = {{"command missing", false, 0, 538}, {"status 2", true, 2, 538}, {"status 0", true, 0, 585}};
    // Definitions stay in place between rounds, so each round sets or removes the command itself.
    // host_ and window_ are used again once the previous host has ended.
    for (const auto& c : cases) {
        if (c.present)
            FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(c.status)});
        else
            FakeCmdRemove(L"CmdExpressCache::GetStatus");
        Start();
        RECT rc = {};
        ::GetWindowRect(window_, &rc);
        EXPECT_EQ(rc.right - rc.left, 778) << c.name;
        EXPECT_EQ(rc.bottom - rc.top, c.height) << c.name;
        // The top edge is worked out from the height actually chosen: with a full-screen height of
        // 1017 it is 216 for 585 and 239 for 538.
        EXPECT_EQ(rc.top, (::GetSystemMetrics(SM_CYFULLSCREEN) - c.height) / 2) << c.name;
        ::PostMessageW(window_, WM_DESTROY, 0, 0);
        ASSERT_TRUE(host_.Wait(30000)) << c.name;
    }
}

// Closing hands the eco collection back to its slow timer, only when the
// fast one runs; help pushes the help command with the help file's path.
TEST_F(HubModuleInHost, CloseSwitchesTheEcoTimerBackAndHelpPushesTheHelpCommand) {
    FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_5secs");
    FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_1min");
    FakeCmdDefine(L"CmdProgramExecution::CmdExecuteHelp");
    // The rows are compared in order: the fast timer is switched off before the slow one is
    // switched on. With 0 from the query neither command may be pushed.
    const struct {
        int running;
        std::vector<std::wstring> after;  // pushes after the running-timer query
    } cases[] = {{1, {L"CmdEcoMode::CallEcomodeKeepGoing_5secs v:0", L"CmdEcoMode::CallEcomodeKeepGoing_1min v:1"}},
                 {0, {}}};
    for (const auto& c : cases) {
        FakeCmdDefine(L"CmdEcoMode::GetEcoModeRunningTimer5Sec", {FakeResult::Value(c.running)});
        // The record of pushes keeps growing over both rounds, so only entries from this index on
        // belong to the host started next.
        const size_t before = FakeCmdPushes().size();
        Start();
        // The structure lies in this process while the window is in another. That works because
        // the system marshals the pointers of messages below WM_USER, WM_HELP among them. Sending
        // rather than posting puts the help push ahead of those made by the close.
        HELPINFO help = {};
        help.cbSize = sizeof help;
        help.iContextType = HELPINFO_WINDOW;
        help.hItemHandle = window_;
        ::SendMessageW(window_, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
        ::PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(host_.Wait(30000)) << "running " << c.running;
        std::vector<FakePush> pushes = FakeCmdPushes();
        std::vector<std::wstring> seen;
        for (size_t i = before; i < pushes.size(); ++i) {
            // Joins the command and its parameters with spaces, so command X with the single
            // parameter v:0 becomes "X v:0" and can be compared as one string.
            std::wstring line = pushes[i].command;
            for (const std::wstring& param : pushes[i].params) line += L" " + param;
            seen.push_back(line);
        }
        // Three pushes come in both rounds: the permission level at the start, the help command,
        // and the timer query at the close. The assertion also protects the indexing and the
        // seen.begin() + 3 below.
        ASSERT_EQ(seen.size(), 3 + c.after.size()) << "running " << c.running << ": " << ::testing::PrintToString(seen);
        EXPECT_EQ(seen[0], L"CmdSetProgramPermissionLevel v:1");
        // rfind with position 0 tests only the start of the string. The path after "s:" differs
        // between machines, so the next check asks only that something follows.
        EXPECT_EQ(seen[1].rfind(L"CmdProgramExecution::CmdExecuteHelp s:", 0), 0u) << seen[1];
        EXPECT_GT(seen[1].size(), std::wstring(L"CmdProgramExecution::CmdExecuteHelp s:").size());
        EXPECT_EQ(seen[2], L"CmdEcoMode::GetEcoModeRunningTimer5Sec");
        EXPECT_EQ(std::vector<std::wstring>(seen.begin() + 3, seen.end()), c.after);
    }
}

// The display and ExpressCache pages open from the module's own menu and
// read their features.
TEST_F(HubModuleInHost, DisplayAndExpressCachePagesOpenFromTheMenu) {
    FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdExpressCache::GetCacheInfo", {FakeResult::Value(2048), FakeResult::Value(512)});
    FakeCmdDefine(L"CmdDisplaySetting::GetDisplayMode", {FakeResult::Value(0)});
    Start();
    const struct {
        int page;
        const wchar_t* read;  // pushed only by that page
    } pages[] = {{2, L"CmdExpressCache::GetCacheInfo"}, {6, L"CmdDisplaySetting::GetDisplayMode"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        struct Find {
            int id;
            HWND found;
        } find = {1010 + p.page, nullptr};
        ::EnumChildWindows(
            window_,
            [](HWND h, LPARAM data) -> BOOL {
                // The callback must convert to a plain function pointer and so cannot capture; the
                // search data travels through the LPARAM. EnumChildWindows also visits nested
                // children, and FALSE ends it at the first match.
                auto* f = reinterpret_cast<Find*>(data);
                if (::GetDlgCtrlID(h) != f->id) return TRUE;
                f->found = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&find));
        ASSERT_NE(find.found, nullptr) << "menu button";
        // Taken just before the button's message is sent to its parent, so that reads made while
        // the window opened do not count for the page.
        const size_t before = FakeCmdPushes().size();
        ::SendMessageW(::GetParent(find.found), 0x468, static_cast<WPARAM>(find.id), 0);
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::vector<FakePush> pushes = FakeCmdPushes();
                // The smaller of the two numbers keeps the start inside the vector even if the
                // list read now were shorter than before.
                return std::any_of(pushes.begin() + static_cast<long>(std::min(before, pushes.size())), pushes.end(),
                                   [&](const FakePush& push) { return push.command == p.read; });
            },
            30000));
    }
    ::PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(host_.Wait(30000));
}

// An administrator's window opens on the fast boot page, which its menu
// button shows again.
TEST_F(HubModuleInHost, FastBootPageOpensFromTheMenu) {
    FakeCmdDefine(L"CmdGetUserPermissionLevel", {FakeResult::Value(2)});
    FakeCmdDefine(L"CmdFastStart::GetStatus", {FakeResult::Value(0)});
    Start();
    // Finds a control by id anywhere below the window and gives null while it does not exist,
    // which lets the wait below call it again and again.
    const auto control = [&](int id) {
        struct Find {
            int id;
            HWND found;
        } find = {id, nullptr};
        ::EnumChildWindows(
            window_,
            [](HWND h, LPARAM data) -> BOOL {
                auto* f = reinterpret_cast<Find*>(data);
                if (::GetDlgCtrlID(h) != f->id) return TRUE;
                f->found = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&find));
        return find.found;
    };
    HWND row = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (row = control(210024)) != nullptr; }, 30000)) << "no fast start row";
    // The row's parent is asked because the question is whether the page is shown. IsWindowVisible
    // also takes the parents further up into account.
    EXPECT_TRUE(::IsWindowVisible(::GetParent(row))) << "the first page of an administrator";
    EXPECT_NE(control(210026), nullptr);
    // 1024 is 1010 + 14, the button of page 14.
    HWND button = control(1024);
    ASSERT_NE(button, nullptr) << "menu button";
    // The page is already open and may have read its status by now, so only a read after this
    // point counts as a refresh.
    const size_t before = FakeCmdPushes().size();
    ::SendMessageW(::GetParent(button), 0x468, 1024, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::vector<FakePush> pushes = FakeCmdPushes();
            return std::any_of(pushes.begin() + static_cast<long>(std::min(before, pushes.size())), pushes.end(),
                               [](const FakePush& push) { return push.command == L"CmdFastStart::GetStatus"; });
        },
        30000))
        << "no refresh of the shown page";
    ::PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(host_.Wait(30000));
}


// The sound and game mode pages open from the module's own menu: the sound
// page reads the effect, the game mode page shows its switch.
TEST_F(HubModuleInHost, SoundAndGameModePagesOpenFromTheMenu) {
    FakeCmdDefine(L"CmdPCInfo::GetPCType", {FakeResult::Value(3)});
    FakeCmdDefine(L"CmdAurivox::GetAurivoxSupport", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdAurivox::GetPreset", {FakeResult::Value(90)});
    FakeCmdDefine(L"CmdGameMode::GetStatus", {FakeResult::Value(0)});
    Start();
    // Looks up the page's menu button, 1019 for the sound page and 1020 for the game mode page,
    // and sends its parent the click message. It returns false without sending anything when there
    // is no such button.
    auto click = [&](int page) {
        HWND button = nullptr;
        struct Find {
            int id;
            HWND* found;
        } find = {1010 + page, &button};
        ::EnumChildWindows(
            window_,
            [](HWND h, LPARAM data) -> BOOL {
                auto* f = reinterpret_cast<Find*>(data);
                if (::GetDlgCtrlID(h) != f->id) return TRUE;
                *f->found = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&find));
        if (button) ::SendMessageW(::GetParent(button), 0x468, static_cast<WPARAM>(find.id), 0);
        return button != nullptr;
    };
    const size_t before = FakeCmdPushes().size();
    ASSERT_TRUE(click(9)) << "sound menu button";
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::vector<FakePush> pushes = FakeCmdPushes();
            return std::any_of(pushes.begin() + static_cast<long>(std::min(before, pushes.size())), pushes.end(),
                               [](const FakePush& push) { return push.command == L"CmdAurivox::GetPreset"; });
        },
        30000));
    ASSERT_TRUE(click(10)) << "game mode menu button";
    // The game mode page is recognised by its visible switch and not by a push, unlike the sound
    // page.
    EXPECT_TRUE(WaitFor(
        [&] {
            HWND shown = nullptr;
            ::EnumChildWindows(
                window_,
                [](HWND h, LPARAM out) -> BOOL {
                    // Holds 15 characters and the terminating null. A longer caption is cut to 15
                    // characters and so cannot be mistaken for the 8 characters looked for.
                    wchar_t text[16] = {};
                    ::GetWindowTextW(h, text, 16);
                    // The text alone is not enough, because a control can exist while its page is
                    // hidden; the search then goes on to the next window.
                    if (std::wstring(text) != L"Shiftora" || !::IsWindowVisible(h)) return TRUE;
                    *reinterpret_cast<HWND*>(out) = h;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&shown));
            return shown != nullptr;
        },
        30000))
        << "the game mode switch is shown";
    ::PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(host_.Wait(30000));
}

}  // namespace
