// The module in the window harness's host, the public API bound to the fake
// command module: real messages from this process, pixels off the screen.
#include <testsupport/fakecmd.h>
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

constexpr wchar_t kTitle[] = L"Settings";
constexpr int kGeneral = 104, kPower = 106, kNetwork = 107, kDisplay = 108;

std::wstring HostDir() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((SuiteDir() + L"..\\hub8window\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

struct Found {
    int id;
    HWND hwnd;
};
BOOL CALLBACK FindById(HWND hwnd, LPARAM lParam) {
    auto* found = reinterpret_cast<Found*>(lParam);
    if (::GetDlgCtrlID(hwnd) == found->id && ::GetWindowTextLengthW(hwnd) > 0) {
        found->hwnd = hwnd;
        return FALSE;
    }
    return TRUE;
}
// A captioned descendant with that control id (menu buttons, tabs).
HWND ControlById(HWND top, int id) {
    Found found = {id, nullptr};
    ::EnumChildWindows(top, &FindById, reinterpret_cast<LPARAM>(&found));
    return found.hwnd;
}

// Pushes after `from`, as "command param param ...".
std::vector<std::wstring> PushLines(size_t from) {
    std::vector<std::wstring> lines;
    std::vector<FakePush> pushes = FakeCmdPushes();
    for (size_t i = from; i < pushes.size(); ++i) {
        std::wstring line = pushes[i].command;
        for (const std::wstring& param : pushes[i].params) line += L" " + param;
        lines.push_back(line);
    }
    return lines;
}


class Hub8Window : public ::testing::Test {
protected:
    void SetUp() override {
        FakeCmdDefine(L"CmdSetProgramPermissionLevel");
        FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    }
    void TearDown() override {
        if (host_.Running()) {
            if (window_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
            if (!host_.Wait(30000)) host_.Kill();
        }
    }
    // The categories that exist, by their menu-existence commands.
    void Enable(std::initializer_list<const wchar_t*> classes) {
        for (const wchar_t* name : classes)
            FakeCmdDefine(std::wstring(name) + L"::GetMenuExistStatus", {FakeResult::Value(1)});
    }
    // The module's GDI+ start fails unless `gdiplusStarts`.
    void Start(bool gdiplusStarts = true) {
        ProcessOptions options;
        options.hidden = false;
        options.working_dir = HostDir();
        std::vector<std::wstring> args = {L"OvelSettingsHub2.dll", L"/api"};
        if (!gdiplusStarts) args.push_back(L"/nogdiplus");
        ASSERT_TRUE(host_.Start(HostDir() + L"ovelwindowhost.exe", args, options));
        window_ = WaitForProcessWindow(host_.Pid(), kTitle);
        ASSERT_NE(window_, nullptr);
    }
    HWND MenuButton(int id) { return ControlById(window_, id); }
    bool Selected(int id) {
        // The selected face is the dark one.
        HWND button = MenuButton(id);
        ClientPixels shot = CaptureClient(button);
        COLORREF c = shot.At(shot.width - 8, shot.height / 2);
        return GetBValue(c) > 0x90 && GetRValue(c) < 0x60;
    }
    ScopedSimInstance sim_{L"hub8"};
    Process host_;
    HWND window_ = nullptr;
};

TEST_F(Hub8Window, OpensTitledAtItsMinimumSizeWithTheEnabledCategoriesInOrder) {
    Enable({L"CmdSupportBrightnessMenu", L"CmdSupportWiFiMenu"});
    Start();
    RECT rc = {};
    ::GetWindowRect(window_, &rc);
    EXPECT_EQ(rc.right - rc.left, 768);
    EXPECT_EQ(rc.bottom - rc.top, 700);
    const int w = ::GetSystemMetrics(SM_CXFULLSCREEN), h = ::GetSystemMetrics(SM_CYFULLSCREEN);
    EXPECT_EQ(rc.left, (w - 768) / 2);
    EXPECT_EQ(rc.top, w >= h && h <= 700 ? 0 : (h - 700) / 2);

    // Network before Display whatever the order of the answers; no page
    // for the categories whose commands are missing.
    HWND network = MenuButton(kNetwork), display = MenuButton(kDisplay);
    ASSERT_TRUE(network && display);
    EXPECT_EQ(MenuButton(kGeneral), nullptr);
    HWND bar = ::GetParent(network);
    EXPECT_EQ(ChildRect(bar, network).top, 0);
    EXPECT_EQ(ChildRect(bar, display).top, 60);
    EXPECT_EQ(ChildRect(bar, display).bottom - ChildRect(bar, display).top, 60);
    EXPECT_TRUE(Selected(kNetwork));
    EXPECT_FALSE(Selected(kDisplay));
    EXPECT_TRUE(testsupport::WaitForPainted(window_));
    SaveScreenshot(window_, L"hub8-window");
}

TEST_F(Hub8Window, MenuClicksSwitchTheSelectedCategory) {
    Enable({L"CmdSupportBrightnessMenu", L"CmdSupportWiFiMenu", L"CmdSupportKbdBacklitMenu"});
    Start();
    ASSERT_NE(MenuButton(kGeneral), nullptr);
    EXPECT_TRUE(Selected(kGeneral));
    ClickAt(MenuButton(kDisplay), 50, 30);
    EXPECT_TRUE(WaitFor([&] { return Selected(kDisplay); }, 30000));
    EXPECT_FALSE(Selected(kGeneral));
    EXPECT_FALSE(Selected(kNetwork));
    ClickAt(MenuButton(kNetwork), 50, 30);
    EXPECT_TRUE(WaitFor([&] { return Selected(kNetwork); }, 30000));
    EXPECT_FALSE(Selected(kDisplay));
}

}  // namespace

namespace {

// The close box runs the controller's close request: the eco collection
// goes back to its one-minute timer only when the five-second one runs,
// and the host sees its window gone.
TEST_F(Hub8Window, CloseBoxTearsDownWithTheEcoTimerPushes) {
    Enable({L"CmdSupportWiFiMenu"});
    FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_5secs");
    FakeCmdDefine(L"CmdEcoMode::CallEcomodeKeepGoing_1min");
    const struct {
        int running;
        std::vector<std::wstring> after;
    } cases[] = {{1, {L"CmdEcoMode::CallEcomodeKeepGoing_5secs v:0", L"CmdEcoMode::CallEcomodeKeepGoing_1min v:1"}},
                 {0, {}}};
    for (const auto& c : cases) {
        FakeCmdDefine(L"CmdEcoMode::GetEcoModeRunningTimer5Sec", {FakeResult::Value(c.running)});
        Start();
        const size_t before = FakeCmdPushes().size();
        ::PostMessageW(window_, WM_SYSCOMMAND, SC_CLOSE, 0);
        ASSERT_TRUE(host_.Wait(30000)) << "running " << c.running;
        EXPECT_EQ(host_.ExitCode(), 0u);
        std::vector<std::wstring> seen = PushLines(before);
        std::vector<std::wstring> expected = {L"CmdEcoMode::GetEcoModeRunningTimer5Sec"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(seen, expected) << "running " << c.running;
        window_ = nullptr;
    }
}

// The engine's close command: message 2 with wParam -1, sent.
TEST_F(Hub8Window, TheEnginesCloseRequestEndsTheWindowAtOnce) {
    Enable({L"CmdSupportWiFiMenu"});
    Start();
    EXPECT_TRUE(Send(window_, WM_DESTROY, static_cast<WPARAM>(-1), 0));
    EXPECT_FALSE(::IsWindow(window_));
    ASSERT_TRUE(host_.Wait(30000));
    EXPECT_EQ(host_.ExitCode(), 0u);
    window_ = nullptr;
}

TEST_F(Hub8Window, EnterEscapeAndAPlainDestroyMessageLeaveItOpen) {
    Enable({L"CmdSupportWiFiMenu"});
    Start();
    HWND network = MenuButton(kNetwork);
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        PressKey(window_, key);
        PressKey(network, key);
    }
    EXPECT_TRUE(Send(window_, WM_DESTROY, 0, 0)) << "only wParam -1 asks to close";
    Send(window_, WM_NULL, 0, 0);
    EXPECT_TRUE(::IsWindow(window_));
    EXPECT_TRUE(::IsWindowVisible(window_));
}

TEST_F(Hub8Window, CannotBeMadeSmallerThanItsMinimum) {
    Enable({L"CmdSupportWiFiMenu"});
    Start();
    const struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{400, 300, 768, 700}, {900, 650, 900, 700}, {900, 760, 900, 760}};
    for (const auto& c : cases) {
        ::SetWindowPos(window_, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT rc = {};
        ::GetWindowRect(window_, &rc);
        EXPECT_EQ(rc.right - rc.left, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(rc.bottom - rc.top, c.expectedHeight) << c.width << "x" << c.height;
    }
    // The frame follows the client area.
    HWND frame = ::GetWindow(window_, GW_CHILD);
    RECT client = {}, frameRect = ChildRect(window_, frame);
    ::GetClientRect(window_, &client);
    EXPECT_EQ(frameRect.right, client.right);
    EXPECT_EQ(frameRect.bottom, client.bottom);
}

// A mode switch of the main program: to General (1) or Power (2), and in
// every case the close-in-3-seconds request. (0xFFFFFB38, above the 16-bit
// message range, does not cross processes under Wine: the controller tests
// send it in-process.)
TEST_F(Hub8Window, ModeSwitchesShowTheirCategoryAndAskForTheDelayedClose) {
    Enable({L"CmdSupportKbdBacklitMenu", L"CmdSupportEcomodeMenu", L"CmdSupportWiFiMenu"});
    FakeCmdDefine(L"CmdSettingsHub::CloseDialogIn3Seconds");
    Start();
    ClickAt(MenuButton(kNetwork), 50, 30);
    ASSERT_TRUE(WaitFor([&] { return Selected(kNetwork); }, 30000));
    const struct {
        const char* name;
        UINT message;
        WPARAM type;
        int selected;
    } cases[] = {{"library", 0x52C, 1, kGeneral}, {"green", 0x52C, 2, kPower}, {"other", 0x52C, 3, kPower}};
    for (const auto& c : cases) {
        const size_t before = FakeCmdPushes().size();
        ASSERT_TRUE(Send(window_, c.message, c.type, 0)) << c.name;
        EXPECT_EQ(PushLines(before), std::vector<std::wstring>{L"CmdSettingsHub::CloseDialogIn3Seconds"}) << c.name;
        EXPECT_TRUE(Selected(c.selected)) << c.name;
    }
}

// The frame's black shows as one-pixel lines around the menu bar and the
// page, under the top band at (1, 1); the selected button's caption is
// white on its dark face.
TEST_F(Hub8Window, FrameLinesTopBandAndTheSelectedCaption) {
    Enable({L"CmdSupportBrightnessMenu", L"CmdSupportWiFiMenu"});
    Start();
    HWND frame = ::GetWindow(window_, GW_CHILD);
    ASSERT_NE(frame, nullptr);
    ClientPixels shot = CaptureClientWhen(frame, [](const ClientPixels& s) { return s.At(0, 300) == RGB(0, 0, 0); });
    EXPECT_TRUE(testsupport::WaitForPainted(window_));
    SaveScreenshot(window_, L"hub8-frame");
    ASSERT_GT(shot.width, 0);
    const int w = shot.width, h = shot.height;
    const POINT black[] = {{0, 0}, {0, h / 2}, {0, h - 1}, {w / 2, h - 1}, {w - 1, h / 2}, {w - 1, 10}, {w / 2, 0}};
    for (POINT p : black) EXPECT_EQ(shot.At(p.x, p.y), RGB(0, 0, 0)) << p.x << "," << p.y;
    // The band: three rows from (1, 1) across the frame (its ends soften
    // where the smoothing meets the black).
    for (int x : {3, w / 2, w - 4})
        for (int y : {1, 2, 3}) {
            const COLORREF c = shot.At(x, y);
            EXPECT_TRUE(GetBValue(c) > 0xA0 && GetRValue(c) < 0x60) << x << "," << y << " " << std::hex << c;
        }
    // The page's content fits: both bars hidden, the page 1 pixel short of
    // the right and bottom edges, at (241, 4).
    for (int id : {101, 102}) {
        HWND bar = ::GetDlgItem(frame, id);
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_FALSE(::IsWindowVisible(bar)) << id;
    }
    HWND page = nullptr;
    for (HWND child = ::GetWindow(frame, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (::IsWindowVisible(child) && ChildRect(frame, child).left == 241) page = child;
    ASSERT_NE(page, nullptr);
    const RECT pageRect = ChildRect(frame, page);
    EXPECT_EQ(pageRect.top, 4);
    EXPECT_EQ(pageRect.right, w - 1);
    EXPECT_EQ(pageRect.bottom, h - 1);
    // Menu bar at (1, 4) and the page at (241, 4): white, not black.
    EXPECT_NE(shot.At(1, 4 + 200), RGB(0, 0, 0));
    EXPECT_NE(shot.At(241, 4 + 200), RGB(0, 0, 0));
    // The buttons from the bar's top, 60 pixels each: the selected
    // Network face dark down to y 60, Display's light from there.
    auto darkBlue = [](COLORREF c) { return GetBValue(c) > 0xA0 && GetRValue(c) < 0x60; };
    auto light = [](COLORREF c) { return GetRValue(c) > 0xD8 && GetGValue(c) > 0xD8 && GetBValue(c) > 0xD8; };
    for (int y : {0, 30, 58}) EXPECT_TRUE(darkBlue(shot.At(1 + 200, 4 + y))) << y;
    for (int y : {61, 90, 118}) EXPECT_TRUE(light(shot.At(1 + 200, 4 + y))) << y;

    HWND network = MenuButton(kNetwork), display = MenuButton(kDisplay);
    ClientPixels selected = CaptureClient(network), plain = CaptureClient(display);
    const RECT caption = {40, 10, selected.width - 10, 50};
    auto white = [](COLORREF c) { return GetRValue(c) > 0xE0 && GetGValue(c) > 0xE0 && GetBValue(c) > 0xE0; };
    auto dark = [](COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; };
    EXPECT_GT(selected.Count(caption, white), 20) << "white text on the selected face";
    EXPECT_GT(plain.Count(caption, dark), 20) << "dark text on a plain face";
}

// A window whose GDI+ did not start makes none of its pictures: the top
// band is not drawn over the frame's black; the window shows its categories
// all the same.
TEST_F(Hub8Window, AWindowWhoseGdiplusDidNotStartMakesNoPicture) {
    Enable({L"CmdSupportBrightnessMenu", L"CmdSupportWiFiMenu"});
    Start(false);
    HWND frame = ::GetWindow(window_, GW_CHILD);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(MenuButton(kNetwork), nullptr);
    EXPECT_NE(MenuButton(kDisplay), nullptr);
    ASSERT_TRUE(testsupport::WaitForPainted(window_));
    const ClientPixels shot = CaptureClient(frame);
    SavePixelsPng(shot, L"hub8-gdiplus-failed");
    ASSERT_GT(shot.width, 0);
    for (int x : {3, shot.width / 2, shot.width - 4})
        for (int y : {1, 2, 3}) EXPECT_EQ(shot.At(x, y), RGB(0, 0, 0)) << x << "," << y;
}

}  // namespace

namespace {

// The exports in this process, no command module bound.
TEST(Hub8Exports, ModuleTypeWindowHandleAndTheWiredRecords) {
    HMODULE module = ::LoadLibraryW((HostDir() + L"OvelSettingsHub2.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto fn = [&](const char* name) { return reinterpret_cast<void (*)()>(::GetProcAddress(module, name)); };
    auto type = reinterpret_cast<int (*)()>(fn("GetOvelSettingsModuleType"));
    auto create = reinterpret_cast<int (*)(int)>(fn("Ovel_CreateWindow"));
    auto destroy = reinterpret_cast<void (*)()>(fn("Ovel_DestroyWindow"));
    auto handle = reinterpret_cast<HWND (*)()>(fn("Ovel_GetWindowHandle"));
    ASSERT_TRUE(type && create && destroy && handle);
    EXPECT_EQ(type(), 2);
    EXPECT_EQ(handle(), nullptr);
    destroy();  // no window: nothing happens
    // Without the engine no category exists: no window.
    EXPECT_EQ(create(1), 0);
    EXPECT_EQ(handle(), nullptr);
    EXPECT_EQ(::FindWindowW(nullptr, kTitle), nullptr);

    // Member functions: the record is the first argument on x86_64.
    auto clear = reinterpret_cast<void (*)(void*)>(fn("_ZN9IPInfoStr5ClearEv"));
    using Assign = void* (*)(void*, const void*);
    const struct {
        const char* name;
        size_t size;
    } records[] = {{"_ZN9IPInfoStraSERKS_", 510}, {"_ZN10ProfileStraSERKS_", 720}, {"_ZN14AdapterInfoStraSERKS_", 1280}};
    ASSERT_NE(clear, nullptr);
    for (const auto& r : records) {
        auto assign = reinterpret_cast<Assign>(fn(r.name));
        ASSERT_NE(assign, nullptr) << r.name;
        std::vector<unsigned char> from(r.size + 2, 0), to(r.size + 2, 0xEE);
        for (size_t i = 0; i < r.size; ++i) from[i] = static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(assign(to.data(), from.data()), to.data()) << r.name;
        EXPECT_TRUE(std::equal(from.begin(), from.begin() + static_cast<long>(r.size), to.begin())) << r.name;
        EXPECT_EQ(to[r.size], 0xEE) << r.name << ": no byte past the record";
    }
    std::vector<unsigned char> ip(512, 0x41);
    clear(ip.data());
    EXPECT_TRUE(std::all_of(ip.begin(), ip.begin() + 510, [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(ip[510], 0x41);
    ::FreeLibrary(module);
}

}  // namespace

namespace {

// What the window asks the engine while it opens, in order: the level
// before the dialog exists, the dialog's keys, the UI language, the menus,
// and the display's DPI mode (for the current user) once it is shown.
TEST_F(Hub8Window, AsksTheEngineInTheOrderOfItsCreation) {
    Enable({L"CmdSupportWiFiMenu"});
    FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(0)});
    FakeCmdDefine(L"CmdShiftora::HasShiftoraStatus", {FakeResult::Value(0)});
    FakeCmdDefine(L"CmdPCInfo::GetLanguageID", {FakeResult::Text(L"0412")});
    FakeCmdDefine(L"CmdDisplayControl::GetDisplayDPI", {FakeResult::Value(1)});
    const size_t before = FakeCmdPushes().size();
    Start();
    wchar_t user[256] = {};
    DWORD size = 256;
    ::GetUserNameW(user, &size);
    EXPECT_EQ(PushLines(before), (std::vector<std::wstring>{
                                     L"CmdSetProgramPermissionLevel v:1",
                                     L"CmdGetProgramPermissionLevel",
                                     L"CmdMuiTest::GetStatus",
                                     L"CmdShiftora::HasShiftoraStatus",
                                     L"CmdPCInfo::GetLanguageID",
                                     L"CmdSupportWiFiMenu::GetMenuExistStatus",
                                     std::wstring(L"CmdDisplayControl::GetDisplayDPI s:") + user,
                                 }));
}

}  // namespace
