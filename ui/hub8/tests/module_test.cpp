// The module in the window harness's host, the public API bound to the fake
// command module: real messages from this process, pixels off the screen.
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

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

size_t Count(const std::vector<std::wstring>& lines, const std::wstring& line) {
    size_t n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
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
            if (!host_.Wait(10000)) host_.Kill();
        }
    }
    // The categories that exist, by their menu-existence commands.
    void Enable(std::initializer_list<const wchar_t*> classes) {
        for (const wchar_t* name : classes)
            FakeCmdDefine(std::wstring(name) + L"::GetMenuExistStatus", {FakeResult::Value(1)});
    }
    void Start() {
        ProcessOptions options;
        options.hidden = false;
        options.working_dir = HostDir();
        ASSERT_TRUE(host_.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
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
    SaveScreenshot(window_, L"hub8-window");
}

TEST_F(Hub8Window, MenuClicksSwitchTheSelectedCategory) {
    Enable({L"CmdSupportBrightnessMenu", L"CmdSupportWiFiMenu", L"CmdSupportKbdBacklitMenu"});
    Start();
    ASSERT_NE(MenuButton(kGeneral), nullptr);
    EXPECT_TRUE(Selected(kGeneral));
    ClickAt(MenuButton(kDisplay), 50, 30);
    EXPECT_TRUE(WaitFor([&] { return Selected(kDisplay); }, 5000));
    EXPECT_FALSE(Selected(kGeneral));
    EXPECT_FALSE(Selected(kNetwork));
    ClickAt(MenuButton(kNetwork), 50, 30);
    EXPECT_TRUE(WaitFor([&] { return Selected(kNetwork); }, 5000));
    EXPECT_FALSE(Selected(kDisplay));
}

}  // namespace
