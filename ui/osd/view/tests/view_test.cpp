// The OSD window's own behaviour: its window, the viewer choice, hiding,
// the key-blocking timer, its controller's first look at messages, and the
// two builds' placements.
#include "osd_fixture.h"

#include <ovelbase/Controller.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class OsdWindowTest : public osdtest::OsdViewTest {};
using osdtest::PageShowsAt;
using osdtest::ReadPage;

// Notes the id of each message it is handed, in order of arrival, in a list the test reads.
class RecordingController : public Controller {
public:
    RecordingController(View* view, std::vector<UINT>* seen) : Controller(view), seen_(seen) {}
    LRESULT OnMsg(HWND, UINT message, WPARAM, LPARAM) override {
        seen_->push_back(message);
        return 0;
    }

private:
    std::vector<UINT>* seen_;
};

// Lies in the range Windows leaves to applications, so no system message can be mistaken for it.
constexpr UINT kProbeMessage = WM_APP + 0x21;

TEST_F(OsdWindowTest, WindowIsHiddenLayeredAndTitledAndItsControllerSeesMessagesFirst) {
    std::vector<UINT> seen;
    int made = 0;
    // The lambda captures the counter and the list by reference; the count checked below shows
    // that making the window calls the factory exactly once.
    MakeView(osdview::OsdBuild::kWindows7, [&](View_DisplayManager* view) -> Controller* {
        ++made;
        return new RecordingController(view, &seen);
    });
    EXPECT_EQ(made, 1);
    wchar_t title[64] = {};
    ::GetWindowTextW(Window(), title, 64);
    EXPECT_STREQ(title, L"-Display Manager-");
    EXPECT_FALSE(::IsWindowVisible(Window()));
    const LONG ex_style = ::GetWindowLongW(Window(), GWL_EXSTYLE);
    EXPECT_TRUE(ex_style & WS_EX_LAYERED);
    EXPECT_TRUE(ex_style & WS_EX_TOPMOST);
    EXPECT_EQ(::FindWindowW(nullptr, L"-Display Manager-"), Window());
    ::SendMessageW(Window(), kProbeMessage, 0, 0);
    // Other messages may be in the list already, so the test asks only whether the probe is among
    // them.
    EXPECT_NE(std::find(seen.begin(), seen.end(), kProbeMessage), seen.end());
}

TEST_F(OsdWindowTest, NoOsdHidesAndANextIconDrawsAgain) {
    MakeView();
    Show(-1);  // before any OSD: the dummy viewer is reset, nothing shows
    EXPECT_FALSE(::IsWindowVisible(Window()));
    Show(8);  // backlight off: icon page 0
    EXPECT_TRUE(::IsWindowVisible(Window()));
    Show(-1);
    EXPECT_FALSE(::IsWindowVisible(Window()));
    // Hiding must not change the viewer choice: the hot-key viewer that drew code 8 stays current.
    EXPECT_EQ(view_->CurrentViewer(), &view_->Hotkey());
    Show(8);
    EXPECT_TRUE(::IsWindowVisible(Window()));
    const osdtest::Page icon = ReadPage(L"ofxHK.dll", 0);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-again", icon), icon, 0, 0));
}

// The states written to slots 0, 1 and 2 of "WIRELESSSTATUS", and the icon page expected for them.
struct RadioCase {
    int lan;
    int bluetooth;
    int wan;
    int icon_page;  // 0: not the hot-key icon
};

TEST_F(OsdWindowTest, AirplaneResultWithOnlyWirelessLanShowsItsIcon) {
    MakeView();
    // The icon is expected when the first state is 1 or 0 and the other two are 2: (1, 2, 2) gives
    // page 37 and (0, 2, 2) gives page 36. With all three at 2, or with the second at 1 as well,
    // code 30 must not turn into either icon.
    const RadioCase cases[] = {{1, 2, 2, 37}, {0, 2, 2, 36}, {2, 2, 2, 0}, {1, 1, 2, 0}};
    model_.SetValue("MAXINDEX", 3);
    for (const RadioCase& c : cases) {
        SCOPED_TRACE("wireless " + std::to_string(c.lan) + std::to_string(c.bluetooth) + std::to_string(c.wan));
        // The second row leaves code 71 in the hot-key viewer. Without another code in between,
        // the third row could read that old value and fail.
        Show(7);  // something else first
        model_.SetValue("WIRELESSSTATUS", 0, c.lan);
        model_.SetValue("WIRELESSSTATUS", 1, c.bluetooth);
        model_.SetValue("WIRELESSSTATUS", 2, c.wan);
        model_.SetValue("WIRELESSSTATUS", 3, 0);
        model_.SetValue("WIRELESSSTATUS", 4, 0);
        Show(30);
        if (c.icon_page == 0) {
            EXPECT_NE(view_->Hotkey().GetValue("MAPCODE"), 70);
            EXPECT_NE(view_->Hotkey().GetValue("MAPCODE"), 71);
            continue;
        }
        EXPECT_EQ(view_->CurrentViewer(), &view_->Hotkey());
        // Reads the viewer's own code, not the model's, which Show set to 30. FillModel maps 70 to
        // page 37 and 71 to page 36.
        EXPECT_EQ(view_->Hotkey().GetValue("MAPCODE"), c.lan ? 70 : 71);
        const osdtest::Page icon = ReadPage(L"ofxHK.dll", c.icon_page);
        EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-radio-" + std::to_wstring(c.icon_page), icon), icon, 0, 0));
    }
}

TEST_F(OsdWindowTest, KeyBlockingTimerEndsBlockingOnItsFirstTick) {
    MakeView();
    model_.SetValue("KEYEVENT_BLOCKING", 1);
    Show(29);
    // Another timer's tick changes nothing.
    ::SendMessageW(Window(), WM_TIMER, 7, 0);
    // SendMessage returns once the window has handled the tick, so the value can be read at once,
    // without waiting for a real timer.
    EXPECT_EQ(model_.GetValue("KEYEVENT_BLOCKING"), 1);
    ::SendMessageW(Window(), WM_TIMER, View_DisplayManager::kKeyBlockTimer, 0);
    EXPECT_EQ(model_.GetValue("KEYEVENT_BLOCKING"), 0);
    // Killed on that tick: nothing left to kill.
    EXPECT_FALSE(::KillTimer(Window(), View_DisplayManager::kKeyBlockTimer));
    // Without blocking a tick leaves the value as it is.
    model_.SetValue("KEYEVENT_BLOCKING", 2);
    ::SendMessageW(Window(), WM_TIMER, View_DisplayManager::kKeyBlockTimer, 0);
    // The value 2 shows that a tick does not simply write 0 whatever it finds.
    EXPECT_EQ(model_.GetValue("KEYEVENT_BLOCKING"), 2);
}

TEST_F(OsdWindowTest, OsdStaysTopmostWithTheSettingsWindowOpen) {
    MakeView();
    HWND hub = ::CreateWindowExW(0, L"STATIC", L"_Korvane Settings Hub", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
    ::SetForegroundWindow(hub);
    Show(7);
    EXPECT_TRUE(::GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Showing the OSD must not take the foreground from the window in use.
    EXPECT_EQ(::GetForegroundWindow(), hub);
    const osdtest::Page icon = ReadPage(L"ofxHK.dll", 1);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-over-hub", icon), icon, 0, 0));
    ::DestroyWindow(hub);
}

// The expected top is the screen's middle plus the offset, less half the base height where the
// flag is set. With a screen height of 1080 and a base height of 140, kind 1 gives 540 + 70 - 70 =
// 540, and kind 11 on kWindows7 gives 540 - 30 = 510.
struct PlacementCase {
    osdview::OsdBuild build;
    int kind;
    int top_from_middle;  // top - screen height / 2, base height hb
    bool uses_base_height;
};

TEST_F(OsdWindowTest, CentredPlacementByKindAndBuild) {
    const PlacementCase cases[] = {
        {osdview::OsdBuild::kWindows7, 1, 70, true},   {osdview::OsdBuild::kWindows7, 2, 63, true},
        {osdview::OsdBuild::kWindows7, 11, -30, false}, {osdview::OsdBuild::kWindows8, 2, 70, true},
        {osdview::OsdBuild::kWindows8, 11, 70, true},
    };
    const int screen_w = ::GetSystemMetrics(SM_CXSCREEN), screen_h = ::GetSystemMetrics(SM_CYSCREEN);
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        MakeView(c.build);
        HotkeyImageViewer& viewer = view_->Hotkey();
        viewer.SetValue("ERASE", 1);
        EXPECT_EQ(viewer.PlaceCentered(c.kind), 1);
        const RECT rect = WindowRect();
        const int base_w = viewer.BaseWidth(), base_h = viewer.BaseHeight();
        EXPECT_EQ(rect.left, screen_w / 2 - base_w / 2);
        EXPECT_EQ(rect.top, screen_h / 2 + c.top_from_middle - (c.uses_base_height ? base_h / 2 : 0));
        EXPECT_EQ(rect.right - rect.left, base_w);
        EXPECT_EQ(rect.bottom - rect.top, base_h);
        // Unreadable "ERASE" places as non-zero; zero leaves the window be.
        viewer.Erase("ERASE");
        ::MoveWindow(Window(), 5, 5, 10, 10, FALSE);
        viewer.PlaceCentered(c.kind);
        // The window was parked at (5, 5) just before, so this left edge proves that the call
        // moved it; with "ERASE" at 0 it must still be at 5.
        EXPECT_EQ(WindowRect().left, screen_w / 2 - base_w / 2);
        viewer.SetValue("ERASE", 0);
        ::MoveWindow(Window(), 5, 5, 10, 10, FALSE);
        viewer.PlaceCentered(c.kind);
        EXPECT_EQ(WindowRect().left, 5);
        // TearDown handles only the view held at the end, so each case removes its own before the
        // next MakeView.
        view_->DestroyWindow();
        view_.reset();
    }
}

TEST_F(OsdWindowTest, Windows8BuildStartsWithTheHotkeyViewerAndIgnoresSelections) {
    MakeView(osdview::OsdBuild::kWindows8);
    EXPECT_EQ(view_->CurrentViewer(), &view_->Hotkey());
    EXPECT_TRUE(::GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // In this build the window is not topmost when made; the last check of the test finds the
    // style set once an OSD has been shown.
    EXPECT_FALSE(::GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    model_.Erase("IS_STARTER");  // never written by that build
    Show(5);                     // no battery: icon page 22
    const osdtest::Page icon = ReadPage(L"ofxHK.dll", 22);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-win8-icon", icon), icon, 0, 0));
    EXPECT_TRUE(::GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

}  // namespace
