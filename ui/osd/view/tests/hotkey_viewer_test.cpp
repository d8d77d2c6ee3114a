// The hot-key OSDs as the screen shows them: battery digits, level bars,
// keyboard levels and icons at their pages and positions, and where the
// window sits.
#include "osd_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Adds nothing to the base fixture. Each test calls MakeView itself, which lets the corner test
// change the work area before the view exists.
class HotkeyViewerTest : public osdtest::OsdViewTest {};
using osdtest::Page;
using osdtest::PageAbsentAt;
using osdtest::PageShowsAt;
using osdtest::ReadPage;

// Widens the name one char at a time, which is right for plain ASCII only. Name("battery", 40)
// gives L"osd-battery-40".
std::wstring Name(const char* what, int value) { return L"osd-" + std::wstring(what, what + strlen(what)) + L"-" + std::to_wstring(value); }

// Apart from the level, these are page numbers in ofxHK.dll. Digit d is page 6 + d: level 39 needs
// pages 9 and 15. The levels sit on both sides of each change of background: 15 and 16, 39 and 40,
// 59 and 60, 89 and 90.
struct BatteryCase {
    int level;
    int background;
    int tens;
    int units;
};

TEST_F(HotkeyViewerTest, BatteryLevelShowsBackgroundByLevelAndDigitsAtTheirPlaces) {
    MakeView();
    const BatteryCase cases[] = {
        {100, 3, 6, 6}, {5, 2, 6, 11}, {15, 2, 7, 11}, {16, 4, 7, 12}, {39, 4, 9, 15},
        {40, 40, 10, 6}, {59, 40, 11, 15}, {60, 5, 12, 6}, {89, 5, 14, 15}, {90, 3, 15, 6},
    };
    const Page hundred = ReadPage(L"ofxHK.dll", 7);
    const Page percent = ReadPage(L"ofxHK.dll", 41);
    for (const BatteryCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Show(4, c.level);
        const Page background = ReadPage(L"ofxHK.dll", c.background);
        const Page tens = ReadPage(L"ofxHK.dll", c.tens);
        const Page units = ReadPage(L"ofxHK.dll", c.units);
        // Digits are drawn over the background from x 172 on, so only the part left of them can be
        // compared with the bare page.
        const RECT left_of_digits = {0, 0, 172, 140};
        const testsupport::ClientPixels shot =
            Shot(Name("battery", c.level), [&](const testsupport::ClientPixels& p) {
                return PageShowsAt(p, background, 0, 0, &left_of_digits) && PageShowsAt(p, tens, 187, 92) &&
                       PageShowsAt(p, units, 203, 92);
            });
        ASSERT_EQ(shot.width, 260);  // the size of icon page 5
        ASSERT_EQ(shot.height, 140);
        EXPECT_TRUE(PageShowsAt(shot, background, 0, 0, &left_of_digits));
        EXPECT_TRUE(PageShowsAt(shot, tens, 187, 92));
        EXPECT_TRUE(PageShowsAt(shot, units, 203, 92));
        EXPECT_TRUE(PageShowsAt(shot, percent, 219, 92));
        if (c.level == 100) {
            EXPECT_TRUE(PageShowsAt(shot, hundred, 172, 92));
        } else {
            // Below 100 the hundreds place must show bare background, not a zero. The tens place
            // has no such rule: level 5 is drawn as 05, with page 6 in the tens.
            const RECT hundreds_place = {172, 92, 186, 116};
            EXPECT_TRUE(PageShowsAt(shot, background, 0, 0, &hundreds_place));
        }
    }
}

struct BarCase {
    int map_code;
    int level;
    int bar_page;
    int bar_x;
    // For map code 16 this is 9 pixels a level: 5 gives 45 and 20 gives 180. For map code 13,
    // level 8 keeps 87 pixels, about 8/15 of the 163 kept at level 15.
    int visible;  // pixels of the bar from its left end
};

TEST_F(HotkeyViewerTest, LevelBarIsCutAtTheLevel) {
    MakeView();
    const BarCase cases[] = {
        {13, 0, 1, 153, 0}, {13, 8, 1, 153, 87}, {13, 15, 1, 153, 163},
        {16, 0, 3, 121, 0}, {16, 5, 3, 121, 45}, {16, 20, 3, 121, 180},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE("map code " + std::to_string(c.map_code) + " level " + std::to_string(c.level));
        Show(c.map_code, c.level);
        const Page background = ReadPage(L"ofxHKLevel.dll", c.map_code == 13 ? 0 : 2);
        const Page bar = ReadPage(L"ofxHKLevel.dll", c.bar_page);
        const RECT shown = {c.bar_x, 0, c.bar_x + c.visible, 140};
        const int cut = c.bar_x + c.visible;
        // A strip of up to 12 pixels just past the cut, kept inside the 340 pixel window. For map
        // code 13 at level 8 the cut is 153 + 87 = 240, so columns 240 to 251 must show the
        // background again.
        const RECT beyond = {cut, 79, std::min(cut + 12, 340), 79 + bar.height};
        // If the cut reaches the end of the bar page, nothing of the bar was held back and there
        // is no strip to check.
        const bool cut_short = cut < c.bar_x + bar.width;
        const testsupport::ClientPixels shot =
            Shot(Name(c.map_code == 13 ? "brightness" : "volume", c.level), [&](const testsupport::ClientPixels& p) {
                // At level 0 the visible part is an empty rectangle, which has nothing to compare,
                // so only the background past the cut decides.
                return (c.visible == 0 || PageShowsAt(p, bar, c.bar_x, 79, &shown)) &&
                       (!cut_short || PageShowsAt(p, background, 0, 0, &beyond));
            });
        ASSERT_EQ(shot.width, 340);
        if (c.visible > 0) {
            EXPECT_TRUE(PageShowsAt(shot, bar, c.bar_x, 79, &shown));
        }
        if (cut_short) {
            EXPECT_TRUE(PageShowsAt(shot, background, 0, 0, &beyond));
        }
    }
}

struct KeyboardCase {
    int level;
    int highest;
    int model;
    // The page is a first page plus the level modulo (highest + 1). With highest 8 the first page
    // is 4 on model 0 and 18 on model 23; with highest 4 it is 13 on both. Level 9 of 8 wraps to 4
    // + 0, level 7 of 4 gives 13 + 2 = 15, and level 10 of 8 on model 23 gives 18 + 1 = 19.
    int page;
};

TEST_F(HotkeyViewerTest, KeyboardLevelPageWrapsByHighestLevelAndModel) {
    MakeView();
    const KeyboardCase cases[] = {
        {0, 8, 0, 4}, {8, 8, 0, 12}, {9, 8, 0, 4}, {7, 4, 0, 15}, {4, 4, 23, 17}, {3, 8, 23, 21}, {10, 8, 23, 19},
    };
    for (const KeyboardCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " of " + std::to_string(c.highest) + ", model " +
                     std::to_string(c.model));
        // Both values choose the page, so they must be in the model before Show.
        model_.SetValue("MAXKBDLEVEL", c.highest);
        model_.SetValue("MODELNAME", c.model);
        Show(41, c.level);
        const Page page = ReadPage(L"ofxHKLevel.dll", c.page);
        EXPECT_TRUE(PageShowsAt(ShotShowing(Name("keyboard", c.page), page), page, 0, 0));
    }
}

TEST_F(HotkeyViewerTest, IconIsCentredBelowTheMiddleTopmostAndNotActivated) {
    // The window's template asks for the foreground when it is made; what
    // counts is that showing an OSD leaves the foreground where it is.
    MakeView();
    // A visible window of the test's own takes the foreground, so that there is a known holder to
    // compare with after the OSD appears.
    HWND focus_owner = ::CreateWindowExW(0, L"STATIC", L"osd focus owner", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40,
                                         nullptr, nullptr, nullptr, nullptr);
    ::SetForegroundWindow(focus_owner);
    Show(7);  // backlight on: icon page 1
    const Page icon = ReadPage(L"ofxHK.dll", 1);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-icon-7", icon), icon, 0, 0));

    const int base_w = view_->Hotkey().BaseWidth(), base_h = view_->Hotkey().BaseHeight();
    const int screen_w = ::GetSystemMetrics(SM_CXSCREEN), screen_h = ::GetSystemMetrics(SM_CYSCREEN);
    const int left = screen_w / 2 - base_w / 2;
    const RECT rect = WindowRect();
    // The two halves of base_w cancel out, which leaves screen_w / 2 - 130: 830 on a screen 1920
    // wide. The icon is thus centred by its own width of 260, not by the base window's.
    EXPECT_EQ(rect.left, base_w / 2 + left - 260 / 2);
    EXPECT_EQ(rect.top, screen_h / 2 - base_h / 2 + 70);
    EXPECT_EQ(rect.right - rect.left, 260);
    EXPECT_EQ(rect.bottom - rect.top, 140);
    // On a screen of odd width the halving drops a pixel, hence the tolerance of 1.
    EXPECT_LE(std::abs((rect.left + rect.right) / 2 - screen_w / 2), 1);
    EXPECT_TRUE(::IsWindowVisible(Window()));
    EXPECT_TRUE(::GetWindowLongW(Window(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(::GetForegroundWindow(), focus_owner);
    // The foreground window is system-wide and the active window belongs to the calling thread, so
    // both are checked.
    EXPECT_NE(::GetActiveWindow(), Window());
    ::DestroyWindow(focus_owner);
}

struct CornerCase {
    const char* machine;
    int model;
    int pc_type;
    int map_code;
    int icon_page;
    // Neither value decides alone: with PCTYPE 2, map code 69 goes to the corner but 7 does not,
    // and map code 63 with model 0 and PCTYPE 1 does not either.
    bool corner;
};

TEST_F(HotkeyViewerTest, IndicatorsOfCornerMachinesSitAtTheWorkAreaCorner) {
    RECT saved = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0);
    // A work area that does not start at the screen's origin (a taskbar on
    // the left and top).
    RECT work = {90, 30, saved.right, saved.bottom - 20};
    // Remembers whether the system took the change, for restoring and skipping at the end. The
    // area is then read back, because the checks must use what is in force and not what was asked
    // for.
    const bool moved = ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &work, 0) != FALSE;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    MakeView();
    const CornerCase cases[] = {
        {"model 15", 15, 1, 62, 24, true},
        {"all-in-one", 0, 2, 69, 16, true},
        {"all-in-one, not an indicator", 0, 2, 7, 1, false},
        {"notebook", 0, 1, 63, 23, false},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.machine);
        model_.SetValue("MODELNAME", c.model);
        model_.SetValue("PCTYPE", c.pc_type);
        Show(c.map_code);
        const Page icon = ReadPage(L"ofxHK.dll", c.icon_page);
        EXPECT_TRUE(PageShowsAt(ShotShowing(Name("corner", c.map_code), icon), icon, 0, 0));
        const RECT rect = WindowRect();
        if (c.corner) {
            EXPECT_EQ(rect.right, work.right);
            EXPECT_EQ(rect.bottom, work.bottom);
        } else {
            EXPECT_NE(rect.right, work.right);
        }
    }
    // The work area is a setting of the whole desktop, so it is put back before the skip below,
    // which returns from the test at once.
    if (moved) ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
    // With the origin at 0 the right edge equals the width of the work area, so the checks could
    // not tell a position that ignores the origin from a correct one.
    if (!moved || work.left == 0) GTEST_SKIP() << "the work area could not be moved off the origin";
}

TEST_F(HotkeyViewerTest, RedrawWithoutEraseKeepsThePlaceAndReplacesThePicture) {
    MakeView();
    Show(7);
    const RECT before = WindowRect();
    model_.SetValue("ERASE", 0);
    Show(63);  // a smaller icon, page 23
    const RECT after = WindowRect();
    // The new icon is 200 wide instead of 260. Centring it again would move the left edge 30
    // pixels to the right, so an equal left edge shows that the old place was kept.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    const Page icon = ReadPage(L"ofxHK.dll", 23);
    const testsupport::ClientPixels shot = ShotShowing(L"osd-no-erase", icon);
    EXPECT_EQ(shot.width, 200);
    EXPECT_TRUE(PageShowsAt(shot, icon, 0, 0));
}

TEST_F(HotkeyViewerTest, IconWithoutTableEntryFailsPrepareAndKeepsThePreviousPage) {
    MakeView();
    Show(7);
    HotkeyImageViewer& viewer = view_->Hotkey();
    // The code is set on the viewer itself and Prepare is called directly, so its return value can
    // be seen without going through Show.
    viewer.SetValue("MAPCODE", 99);
    EXPECT_EQ(viewer.Prepare(), 0);
    // Must be an ASSERT, since the next line indexes the first report.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0], "fail: InitHotKeyIcon()");
    // The failed Prepare left page 1 from Show(7) in place, and Draw paints that page again.
    viewer.Draw();
    const Page previous = ReadPage(L"ofxHK.dll", 1);
    EXPECT_TRUE(PageShowsAt(ShotShowing(L"osd-icon-missing", previous), previous, 0, 0));
}

}  // namespace
