// A switch page in a right-to-left UI language: this program runs with
// Arabic as the user's language (the test's locale, from which Wine derives
// it), and so does the host it starts; the texts fall back to English.
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

using namespace testsupport;

namespace {

// The step up from the suite's directory is resolved to a full path that keeps its trailing
// backslash, since the tests append the host program's name straight to it and also pass it as the
// working directory.
std::wstring HostDir() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((SuiteDir() + L"..\\hub8window\\").c_str(), MAX_PATH, full, nullptr);
    return full;
}

// EnumChildWindows goes down through nested children too, so one call from the top window reaches
// a control on a sub-page. The callback has no captures and gets its state through lParam; it
// stops at the first id that matches. Hidden controls match as well, which is why the callers test
// IsWindowVisible themselves. Null when no window has the id.
HWND Descendant(HWND top, int id) {
    struct Search {
        int id;
        HWND found;
    } s = {id, nullptr};
    ::EnumChildWindows(
        top,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* search = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hwnd) != search->id) return TRUE;
            search->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The margin of 0x40 over red keeps out white and greys, whose channels are equal: white would
// need 255 > 319. The sum is an int, so it does not wrap at 255.
bool Blue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; }
bool Green(COLORREF c) { return GetGValue(c) > GetRValue(c) + 0x40 && GetGValue(c) > GetBValue(c) + 0x40; }
bool Dark(COLORREF c) {
    // Dark is near neutral with red at most 0x50: (0x30, 0x30, 0x30) passes, while (0, 0, 0x40)
    // has blue 64 away from red and fails, so coloured text does not count as dark.
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    return r <= 0x50 && std::abs(r - g) < 0x18 && std::abs(r - b) < 0x18;
}

TEST(Hub8FeaturePageMirrored, HeaderMirroredWithOffAndOnKeepingTheirOrder) {
    // Checked before the host starts, since the places below are counted from the right edge and
    // mean nothing in a left-to-right window.
    ASSERT_EQ(::GetUserDefaultUILanguage(), 0x0401) << "the test's locale did not reach Wine";
    ScopedSimInstance sim(L"hub8pagertl");
    FakeCmdDefine(L"CmdSetProgramPermissionLevel");
    FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportExpressCacheMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdExpressCache::GetStatus", {FakeResult::Value(1)});
    Process host;
    ProcessOptions options;
    // The checks read the window's pixels as the screen shows them, so the host must not start
    // hidden.
    options.hidden = false;
    options.working_dir = HostDir();
    ASSERT_TRUE(host.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
    HWND window = WaitForProcessWindow(host.Pid(), L"Settings");
    ASSERT_NE(window, nullptr);
    HWND sw = nullptr;
    // The handle is looked up again on each try and kept in sw once the wait succeeds. Finding it
    // is not enough: a control can exist while its page is still hidden.
    ASSERT_TRUE(WaitFor([&] { return (sw = Descendant(window, 156)) && ::IsWindowVisible(sw); }, 30000));
    HWND page = ::GetParent(sw);
    ASSERT_TRUE(WaitForPainted(page));
    EXPECT_TRUE((::GetWindowLongPtrW(page, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0);

    // Screen coordinates, which are never mirrored.
    RECT pageRect = {}, swRect = {};
    ::GetClientRect(page, &pageRect);
    // Taken before the next call overwrites pageRect with screen coordinates. A client rectangle
    // starts at 0, so its right side is the width.
    const int w = pageRect.right;
    ::GetWindowRect(page, &pageRect);
    ::GetWindowRect(sw, &swRect);
    // The unmirrored page has its switch at x 71. Mirrored, the same 71 counts from the right
    // edge, so the 50 wide switch covers W - 121 to W - 71.
    EXPECT_EQ(pageRect.right - swRect.right, 71);
    EXPECT_EQ(swRect.right - swRect.left, 50);
    // The switch's top is 30 below the description's bottom d. The label rows are measured from d,
    // so they follow a description of another height.
    const int d = swRect.top - pageRect.top - 30;

    // The window's rectangle off the screen: a mirrored client's origin is
    // its right edge.
    ::SetForegroundWindow(window);
    // The capture waits for the icon, which an unmirrored page has at x 15 to 53, at its mirrored
    // place W - 53 to W - 15. The same count is checked again after the picture is saved, so a
    // failure leaves an image to look at.
    ClientPixels shot = CaptureShownWindowWhen(
        page, [&](const ClientPixels& s) { return s.Count({w - 53, 13, w - 15, 43}, Blue) > 30; });
    SavePixelsPng(shot, L"hub8-page-express-cache-mirrored");
    EXPECT_GT(shot.Count({w - 53, 13, w - 15, 43}, Blue), 30) << "icon at W - (15 + 38)";
    // The icon's unmirrored place must be empty, or it was drawn there too.
    EXPECT_EQ(shot.Count({0, 0, 60, 48}, Blue), 0);
    EXPECT_GT(shot.Count({w - 250, 13, w - 54, 38}, Dark), 30) << "title ending at W - 54";
    EXPECT_EQ(shot.Count({w - 54, 13, w - 1, 48}, Dark), 0);
    // ON at W - (w + 41), OFF at W - (w + 132): OFF still left of ON.
    EXPECT_GT(shot.Count({w - 41 - 25, d + 32, w - 41, d + 48}, Green), 10) << "ON";
    // From left to right the row reads OFF up to W - 132, the switch from W - 121 to W - 71 and ON
    // up to W - 41. Mirroring alone would put OFF on the right. Green is the colour of ON, so the
    // check for no green at OFF's place catches swapped labels.
    EXPECT_GT(shot.Count({w - 132 - 30, d + 32, w - 132, d + 48}, Dark), 10) << "OFF";
    EXPECT_EQ(shot.Count({w - 132 - 30, d + 32, w - 132, d + 48}, Green), 0);
    // The switch itself reads left to right: on is the knob at its right.
    ClientPixels knob = CaptureShownWindow(sw);
    // The switch is 50 wide, so this looks at x 37, y 13, the knob's place when on. A mirrored
    // switch would have its knob at the left end here.
    EXPECT_TRUE(Blue(knob.At(knob.width - 13, 13)));

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000));
    EXPECT_EQ(host.ExitCode(), 0u);
}

TEST(Hub8FeaturePageMirrored, SilentOptionsAndTheirLabelsMirrored) {
    ASSERT_EQ(::GetUserDefaultUILanguage(), 0x0401);
    ScopedSimInstance sim(L"hub8pagertl");
    FakeCmdDefine(L"CmdSetProgramPermissionLevel");
    FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportSilentMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    // The results are state, BIOS function, option, current mode and a last 0: on, with the option
    // boxes, and option 0 chosen, which is the low one.
    FakeCmdDefine(L"CmdSilentMode::GetInformation", {FakeResult::Value(1), FakeResult::Value(1), FakeResult::Value(0),
                                                     FakeResult::Value(0), FakeResult::Value(0)});
    Process host;
    ProcessOptions options;
    options.hidden = false;
    options.working_dir = HostDir();
    ASSERT_TRUE(host.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
    HWND window = WaitForProcessWindow(host.Pid(), L"Settings");
    ASSERT_NE(window, nullptr);
    HWND low = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (low = Descendant(window, 168)) && ::IsWindowVisible(low); }, 30000));
    HWND page = ::GetParent(low);
    // The options take their places below the labels as the page paints.
    ASSERT_TRUE(WaitForPainted(page));
    RECT pageRect = {}, lowRect = {};
    ::GetClientRect(page, &pageRect);
    const int w = pageRect.right;
    ::GetWindowRect(page, &pageRect);
    ::GetWindowRect(low, &lowRect);
    // An option box is 17 wide at x 40 in the unmirrored page, its label starting at x 67.
    // Mirrored, the box covers W - 57 to W - 40 and the label ends at W - 67.
    EXPECT_EQ(pageRect.right - lowRect.right, 40);
    const int top = lowRect.top - pageRect.top;

    // The screenshot waits for the "Default" button's face too (where the
    // screen shows it, from the page's left as captured).
    HWND defaultButton = ::FindWindowExW(page, nullptr, nullptr, L"Default");
    // Stays empty when the button is not found; the wait below then leaves the button out of its
    // condition.
    RECT face = {};
    if (defaultButton) {
        RECT button = {};
        ::GetWindowRect(defaultButton, &button);
        // Plain subtraction of screen coordinates gives the place in the captured picture, which
        // runs left to right from the page's left edge. ScreenToClient would count from the right
        // in a mirrored page.
        face = {button.left - pageRect.left, button.top - pageRect.top, button.right - pageRect.left,
                button.bottom - pageRect.top};
    }
    auto drawn = [](COLORREF c) { return c != RGB(255, 255, 255); };
    ::SetForegroundWindow(window);
    ClientPixels shot = CaptureShownWindowWhen(page, [&](const ClientPixels& s) {
        return s.Count({w - 240, top, w - 67, top + 16}, Dark) > 5 && s.Count({w - 57, top, w - 40, top + 17}, Blue) > 5 &&
               (!defaultButton || s.Count(face, drawn) > 20);
    });
    SavePixelsPng(shot, L"hub8-page-silent-options-mirrored");
    EXPECT_GT(shot.Count({w - 240, top, w - 67, top + 16}, Dark), 5) << "label ending at W - 67";
    EXPECT_EQ(shot.Count({0, top, 120, top + 16}, Dark), 0);
    EXPECT_GT(shot.Count({w - 57, top, w - 40, top + 17}, Blue), 5) << "the low option checked";

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000));
    EXPECT_EQ(host.ExitCode(), 0u);
}

TEST(Hub8FeaturePageMirrored, TouchpadHeaderMirroredWithOffLeftOfOn) {
    ASSERT_EQ(::GetUserDefaultUILanguage(), 0x0401);
    ScopedSimInstance sim(L"hub8pagertl");
    FakeCmdDefine(L"CmdSetProgramPermissionLevel");
    FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportTouchpadMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdTouchpad::GetStatus", {FakeResult::Value(1)});
    Process host;
    ProcessOptions options;
    options.hidden = false;
    options.working_dir = HostDir();
    ASSERT_TRUE(host.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
    HWND window = WaitForProcessWindow(host.Pid(), L"Settings");
    ASSERT_NE(window, nullptr);
    HWND sw = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (sw = Descendant(window, 176)) && ::IsWindowVisible(sw); }, 30000));
    HWND page = ::GetParent(sw);
    ASSERT_TRUE(WaitForPainted(page));
    RECT pageRect = {}, swRect = {};
    ::GetClientRect(page, &pageRect);
    const int w = pageRect.right;
    ::GetWindowRect(page, &pageRect);
    ::GetWindowRect(sw, &swRect);
    EXPECT_EQ(pageRect.right - swRect.right, 71);
    EXPECT_EQ(swRect.right - swRect.left, 50);
    const int d = swRect.top - pageRect.top - 30;
    // The description starts at y 58 and its lines are 16 apart, so one line alone would not reach
    // 26. The switch has to move down with the second line.
    EXPECT_GE(d - 58, 26) << "two lines of description";

    ::SetForegroundWindow(window);
    ClientPixels shot = CaptureShownWindowWhen(
        page, [&](const ClientPixels& s) { return s.Count({w - 53, 13, w - 15, 43}, Blue) > 30; });
    SavePixelsPng(shot, L"hub8-page-touchpad-mirrored");
    EXPECT_GT(shot.Count({w - 53, 13, w - 15, 43}, Blue), 30) << "icon at W - (15 + 38)";
    EXPECT_EQ(shot.Count({0, 0, 60, 48}, Blue), 0);
    EXPECT_GT(shot.Count({w - 250, 13, w - 54, 38}, Dark), 30) << "title ending at W - 54";
    EXPECT_EQ(shot.Count({w - 54, 13, w - 1, 48}, Dark), 0);
    EXPECT_GT(shot.Count({w - 41 - 25, d + 32, w - 41, d + 48}, Green), 10) << "ON";
    EXPECT_GT(shot.Count({w - 132 - 30, d + 32, w - 132, d + 48}, Dark), 10) << "OFF";
    EXPECT_EQ(shot.Count({w - 132 - 30, d + 32, w - 132, d + 48}, Green), 0);
    EXPECT_EQ(shot.Count({0, d + 32, 60, d + 48}, Dark), 0) << "nothing left unmirrored";
    ClientPixels knob = CaptureShownWindow(sw);
    EXPECT_TRUE(Blue(knob.At(knob.width - 13, 13))) << "on reads left to right";

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000));
    EXPECT_EQ(host.ExitCode(), 0u);
}

// The sliders keep reading left to right; the labels at their ends keep
// their order, dark left of bright and the idle labels from 30 s up.
TEST(Hub8FeaturePageMirrored, KeyboardLabelsKeepTheirOrderAroundMirroredSliders) {
    ASSERT_EQ(::GetUserDefaultUILanguage(), 0x0401);
    ScopedSimInstance sim(L"hub8pagertl");
    FakeCmdDefine(L"CmdSetProgramPermissionLevel");
    FakeCmdDefine(L"CmdGetProgramPermissionLevel", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdSupportKbdBacklitMenu::GetMenuExistStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdKeyBoardBacklit::GetInformation", {FakeResult::Value(1), FakeResult::Value(2),
                                                          FakeResult::Value(8), FakeResult::Value(2),
                                                          FakeResult::Value(0), FakeResult::Value(2)});
    Process host;
    ProcessOptions options;
    options.hidden = false;
    options.working_dir = HostDir();
    ASSERT_TRUE(host.Start(HostDir() + L"ovelwindowhost.exe", {L"OvelSettingsHub2.dll", L"/api"}, options));
    HWND window = WaitForProcessWindow(host.Pid(), L"Settings");
    ASSERT_NE(window, nullptr);
    HWND slider = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (slider = Descendant(window, 164)) && ::IsWindowVisible(slider); }, 30000));
    HWND page = ::GetParent(slider);
    // The sliders take their places as the page paints.
    ASSERT_TRUE(WaitForPainted(page));
    RECT pageRect = {}, sliderRect = {};
    ::GetClientRect(page, &pageRect);
    const int w = pageRect.right;
    ::GetWindowRect(page, &pageRect);
    ::GetWindowRect(slider, &sliderRect);
    EXPECT_EQ(pageRect.right - sliderRect.right, 69);
    // The level slider's top is y0 + 85. The labels at its ends (y0 + 64), the idle labels (y0 +
    // 183) and the idle scale (y0 + 200) are measured from the same y0.
    const int y0 = sliderRect.top - pageRect.top - 85;

    ::SetForegroundWindow(window);
    // A band of middle greys: black text falls below 0x40 and the white ground above 0x90, so the
    // count takes the grey labels alone.
    auto grey = [](COLORREF c) {
        const int r = GetRValue(c);
        return r >= 0x40 && r <= 0x90 && std::abs(r - GetGValue(c)) < 0x18 && std::abs(r - GetBValue(c)) < 0x18;
    };
    ClientPixels shot = CaptureShownWindowWhen(
        page, [&](const ClientPixels& s) { return s.Count({w - 53, 13, w - 15, 43}, Blue) > 30; });
    SavePixelsPng(shot, L"hub8-page-keyboard-backlight-mirrored");
    // Bright ends at W - 60, dark at W - 332: dark still on the left.
    EXPECT_GT(shot.Count({w - 110, y0 + 64, w - 60, y0 + 80}, Blue), 10) << "bright";
    EXPECT_GT(shot.Count({w - 372, y0 + 64, w - 332, y0 + 80}, grey), 10) << "dark";
    // Blue is the colour of "bright"; finding it here would mean that the two labels changed
    // sides.
    EXPECT_EQ(shot.Count({w - 372, y0 + 64, w - 332, y0 + 80}, Blue), 0);
    // "10 mins", the widest idle label, ends at W - 60: on the right.
    const int tenEnd = w - 60;
    EXPECT_GT(shot.Count({tenEnd - 60, y0 + 183, tenEnd, y0 + 197}, grey), 5);
    EXPECT_EQ(shot.Count({tenEnd, y0 + 183, w, y0 + 197}, grey), 0);
    // The idle scale mirrored with its width: W - (79 + 279) to W - 79.
    auto scale = [](COLORREF c) { return GetRValue(c) < 0xE0 && GetRValue(c) > 0x90; };
    EXPECT_TRUE(scale(shot.At(w - 81, y0 + 200)));
    EXPECT_TRUE(scale(shot.At(w - 79 - 278, y0 + 200)));
    EXPECT_FALSE(scale(shot.At(w - 76, y0 + 200)));
    // The level slider reads left to right: its thumb at level 2 on the left.
    ClientPixels bar = CaptureShownWindow(slider);
    // Row 4 lies above the track, where the thumb alone is drawn. Nine positions over 278 give a
    // step of 34, so level 2 has its centre at 10 + 68 and its left edge near 68. With no thumb
    // seen, first stays -1 and the check fails.
    int first = -1;
    for (int x = 0; x < bar.width && first < 0; ++x)
        if (Dark(bar.At(x, 4))) first = x;
    EXPECT_NEAR(first, 2 * 34, 3);

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(host.Wait(30000));
    EXPECT_EQ(host.ExitCode(), 0u);
}

}  // namespace
