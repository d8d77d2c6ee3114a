// The window in a right-to-left UI language: this program runs with Hebrew
// as the user's language (the test's locale, from which Wine derives it),
// and so does the host it starts.
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace testsupport;

namespace {

std::wstring HostDir() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((SuiteDir() + L"..\\hub8window\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

HWND ChildWithText(HWND top, const std::wstring& text) {
    struct Search {
        std::wstring text;
        HWND found;
    } search = {text, nullptr};
    ::EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (WindowText(hwnd) != s->text) return TRUE;
            s->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Mirrored(HWND hwnd) { return (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0; }

TEST(Hub8Mirrored, HebrewMirrorsEveryWindowAndReadsItsOwnLanguageFile) {
    ASSERT_EQ(::GetUserDefaultUILanguage(), 0x040D) << "the test's locale did not reach Wine";
    ScopedSimInstance sim(L"hub8rtl");
    FakeCmdDefine(L"CmdSetProgramPermissionLevel");
    FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportWiFiMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportBrightnessMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    Process host;
    ProcessOptions options;
    options.hidden = false;
    options.working_dir = HostDir();
    ASSERT_TRUE(host.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
    HWND window = WaitForProcessWindow(host.Pid(), L"Settings");
    ASSERT_NE(window, nullptr);

    // Menu texts from "UI_QVD2_040D.ini".
    HWND network = ChildWithText(window, L"\x05E8\x05E9\x05EA");
    HWND display = ChildWithText(window, L"\x05EA\x05E6\x05D5\x05D2\x05D4");
    ASSERT_TRUE(network && display);
    HWND bar = ::GetParent(network);
    HWND frame = ::GetParent(bar);
    for (HWND hwnd : {window, frame, bar}) EXPECT_TRUE(Mirrored(hwnd)) << std::hex << hwnd;

    // The menu bar on the right, the page on the left, by the layout alone.
    RECT frameRect = {}, barRect = {};
    ::GetWindowRect(frame, &frameRect);
    ::GetWindowRect(bar, &barRect);
    EXPECT_EQ(frameRect.right - barRect.right, 1);
    // Read off the screen, whose coordinates are never mirrored.
    ::SetForegroundWindow(window);
    auto screen = [&](int fromRight, int y) {
        HDC dc = ::GetDC(nullptr);
        const COLORREF c = ::GetPixel(dc, frameRect.right - 1 - fromRight, frameRect.top + y);
        ::ReleaseDC(nullptr, dc);
        return c;
    };
    EXPECT_TRUE(WaitFor([&] { return screen(0, 300) == RGB(0, 0, 0); }, 30000)) << "black line at the right edge";
    EXPECT_TRUE(testsupport::WaitForPainted(window));
    SaveScreenshot(window, L"hub8-mirrored");
    const COLORREF selected = screen(30, 30);
    EXPECT_TRUE(GetBValue(selected) > 0x90 && GetRValue(selected) < 0x60) << std::hex << selected;
    EXPECT_NE(screen(frameRect.right - frameRect.left - 100, 300), RGB(0, 0, 0)) << "the page on the left";
    EXPECT_EQ(screen(frameRect.right - frameRect.left - 1, 300), RGB(0, 0, 0)) << "black line at the left edge";
    // The top band from (1, 1) of the mirrored frame; the buttons 60 pixels
    // each from the bar's top, the selected Network one first.
    auto darkBlue = [](COLORREF c) { return GetBValue(c) > 0xA0 && GetRValue(c) < 0x60; };
    auto light = [](COLORREF c) { return GetRValue(c) > 0xD8 && GetGValue(c) > 0xD8 && GetBValue(c) > 0xD8; };
    for (int fromRight : {3, 300})
        for (int y : {1, 3}) EXPECT_TRUE(darkBlue(screen(fromRight, y))) << "band " << fromRight << "," << y;
    EXPECT_EQ(screen(300, 0), RGB(0, 0, 0)) << "black above the band";
    for (int y : {0, 30, 58}) EXPECT_TRUE(darkBlue(screen(1 + 200, 4 + y))) << y;
    for (int y : {61, 90, 118}) EXPECT_TRUE(light(screen(1 + 200, 4 + y))) << y;

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000));
    EXPECT_EQ(host.ExitCode(), 0u);
}

}  // namespace
