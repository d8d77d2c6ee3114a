// The brightness page in this process, the public API bound to the fake
// command module: what showing reads and never writes, the refresh timer,
// an outside change, the slider and the sensor boxes worked by mouse
// messages, and the page's pixels both ways round.
#include "hub_utils.h"
#include "pages/ContentsChild_DP_Brightness.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include "display_test_support.h"

#include <algorithm>
#include <memory>

using namespace testsupport;
using namespace display_test;

namespace {

using Page = CViewContentsChild_DP_Brightness;

class Hub8BrightnessPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-brightness");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        Define(1, 1, 0, 5);
        FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(0)});
        for (const wchar_t* setter :
             {L"CmdLCDBrightness::SetBrightnessLevel", L"CmdLCDBrightness::SetALSACStatus",
              L"CmdLCDBrightness::SetALSDCStatus", L"CmdPageInitialization::OnPageDPBrightnessInitial",
              L"CmdProgramExecution::CmdExecuteHelp"})
            FakeCmdDefine(setter);
        model_.SetValue("DP_BRIGHTNESS", 1);
    }
    void TearDown() override {
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        if (host_ && host_->GetSafeHwnd()) host_->DestroyWindow();
        kit8::SetRightToLeftLayout(0);
    }
    static void Define(int sensor, int ac, int dc, int level) {
        FakeCmdDefine(L"CmdLCDBrightness::GetStatus", {FakeResult::Value(1)});
        FakeCmdDefine(L"CmdLCDBrightness::GetALSStatus", {FakeResult::Value(sensor)});
        FakeCmdDefine(L"CmdLCDBrightness::GetALSACStatus", {FakeResult::Value(ac)});
        FakeCmdDefine(L"CmdLCDBrightness::GetALSDCStatus", {FakeResult::Value(dc)});
        SetLevel(level);
    }
    static void SetLevel(int level) {
        FakeCmdDefine(L"CmdLCDBrightness::GetBrightnessLevel", {FakeResult::Value(level)});
    }
    // The page's one-second refresh timer reads the fake's fixed level back:
    // it is stopped as soon as the page starts it, so that on a slow machine
    // a tick cannot add a read or move the thumb between a step and its
    // checks, unless the test is about the timer.
    void Open(bool rightToLeft = false, bool refreshing = false) {
        kit8::SetRightToLeftLayout(rightToLeft ? 1 : 0);
        host_ = std::make_unique<CWnd>();
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8BrightnessHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, 520, 400}, nullptr, 0));
        page_ = std::make_unique<Page>(host_.get(), &model_);
        ASSERT_TRUE(page_->CreateWindowIn(host_.get()));
        page_->MoveWindow(0, 0, 520, 400);
        page_->ShowWindow(SW_SHOW);
        page_->OnActivate(true);
        if (!refreshing) ::KillTimer(page_->GetSafeHwnd(), Page::kRefreshTimer);
        Pump();
        page_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
    }
    kit8::CArProgressBar* Slider() const { return page_->Slider(); }
    int ThumbCentre() const { return (Slider()->m_rcThumb.left + Slider()->m_rcThumb.right) / 2; }

    Model model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<Page> page_;
};

// Showing reads every value and writes none: the adaptive-brightness
// setters rewrite every power scheme.
TEST_F(Hub8BrightnessPage, ShowingReadsTheStateAndPushesNoSetter) {
    const size_t mark = Mark();
    Open();
    const Lines reads = {L"CmdLCDBrightness::GetStatus",        L"CmdLCDBrightness::GetALSStatus",
                         L"CmdLCDBrightness::GetALSACStatus",    L"CmdLCDBrightness::GetALSDCStatus",
                         L"CmdMuiTest::GetStatus",               L"CmdLCDBrightness::GetBrightnessLevel",
                         L"CmdLCDBrightness::GetBrightnessLevel"};
    Lines twice = reads;
    twice.insert(twice.end(), reads.begin(), reads.end());
    EXPECT_EQ(PushesSince(mark, false), twice) << "once at creation, once on showing";
    EXPECT_EQ(model_.GetValue("ALS_ENABLE"), 1);
    EXPECT_EQ(model_.GetValue("ALS_AC_ENABLE"), 1);
    EXPECT_EQ(model_.GetValue("ALS_DC_ENABLE"), 0);
    EXPECT_EQ(model_.GetValue("DISPLAY_BRIGHTNESS"), 5);
    EXPECT_EQ(model_.GetValue("LCD_BRIGHTNESS_ENABLE"), 1);
    EXPECT_EQ(Slider()->m_nPos, 4);
    ASSERT_NE(page_->AcSwitch(), nullptr);
    EXPECT_TRUE(page_->AcSwitch()->m_bChecked);
    EXPECT_FALSE(page_->DcSwitch()->m_bChecked);
    EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kHelp)));
    EXPECT_FALSE(Visible(page_->GetDlgItem(Page::kDefault)));

    // The test mode reads every status as 1.
    FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(1)});
    FakeCmdDefine(L"CmdLCDBrightness::GetALSDCStatus", {FakeResult::Value(0)});
    page_->OnActivate(true);
    for (const char* key : {"LCD_BRIGHTNESS_ENABLE", "ALS_ENABLE", "ALS_AC_ENABLE", "ALS_DC_ENABLE"})
        EXPECT_EQ(model_.GetValue(key), 1) << key;
    EXPECT_TRUE(page_->DcSwitch()->m_bChecked);
}

// While shown the level is read every second and the thumb follows;
// hidden, nothing is read.
TEST_F(Hub8BrightnessPage, TheTimerFollowsTheLevelWhileShown) {
    Open(false, true);
    ASSERT_EQ(Slider()->m_nPos, 4);
    SetLevel(2);
    size_t mark = Mark();
    WaitFor([&] { Pump(1); return !PushesSince(mark).empty() && Slider()->m_nPos == 1; },
            CViewContentsChild_DP_Brightness::kRefreshMs + 30000);
    Lines ticks = PushesSince(mark, false);
    EXPECT_GE(ticks.size(), 1u);
    EXPECT_TRUE(std::all_of(ticks.begin(), ticks.end(),
                            [](const std::wstring& l) { return l == L"CmdLCDBrightness::GetBrightnessLevel"; }));
    EXPECT_EQ(model_.GetValue("DISPLAY_BRIGHTNESS"), 2);
    EXPECT_EQ(Slider()->m_nPos, 1);

    page_->OnActivate(false);
    SetLevel(7);
    mark = Mark();
    // Only a whole period of the one-second timer shows that it ticks no more.
    PumpFor(CViewContentsChild_DP_Brightness::kRefreshMs + 300);
    EXPECT_EQ(PushesSince(mark), Lines{});
    EXPECT_EQ(Slider()->m_nPos, 1);
}

// The shell's pulse for a brightness change outside the window reads the
// level again; other notifications do not.
TEST_F(Hub8BrightnessPage, AnOutsideChangeReadsTheLevel) {
    Open();
    page_->OnActivate(false);
    SetLevel(8);
    size_t mark = Mark();
    model_.Notify();
    EXPECT_EQ(PushesSince(mark), Lines{});
    model_.SetValue("LCDBRIGHTNESSCHANGE", 1);
    model_.Notify();
    model_.SetValue("LCDBRIGHTNESSCHANGE", 0);
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdLCDBrightness::GetBrightnessLevel"});
    EXPECT_EQ(model_.GetValue("DISPLAY_BRIGHTNESS"), 8);
    EXPECT_EQ(Slider()->m_nPos, 7);
}

// Eight positions for DP_BRIGHTNESS 1, twenty for 0; a level the engine
// counts past the slider's last position keeps the thumb on the track.
TEST_F(Hub8BrightnessPage, LevelsMapToPositionsOnTheTrack) {
    for (const int dp : {1, 0}) {
        SCOPED_TRACE(dp);
        model_.SetValue("DP_BRIGHTNESS", dp);
        Open();
        const int count = dp == 1 ? 8 : 20;
        ASSERT_EQ(Slider()->m_nLevels, count);
        const int track = Slider()->m_rcTrack.right - Slider()->m_rcTrack.left;
        EXPECT_EQ(Slider()->m_nStep, track / (count - 1));
        EXPECT_EQ(Slider()->m_nExtra, track % (count - 1));
        const struct {
            int level, position;
        } cases[] = {{0, -1}, {-3, -1}, {1, 0}, {count, count - 1}, {count + 1, count - 1}, {20, std::min(19, count - 1)}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.level);
            SetLevel(c.level);
            page_->OnActivate(true);
            EXPECT_EQ(Slider()->m_nPos, c.position);
            if (c.position >= 0) {
                EXPECT_GE(ThumbCentre(), Slider()->m_rcTrack.left - 1);
                EXPECT_LE(ThumbCentre(), Slider()->m_rcTrack.right + 1);
            }
        }
        TearDown();
    }
    EXPECT_EQ(Page::LevelCountFor(2), 0);
    EXPECT_EQ(Page::PositionOf(3, 0), -1);
}

// Dragging to the ends sends levels 1 and N; a click beside the thumb one
// step toward it.
TEST_F(Hub8BrightnessPage, TheSliderSendsLevelsOneToEight) {
    Open();
    HWND bar = Slider()->GetSafeHwnd();
    const int y = (Slider()->m_rcThumb.top + Slider()->m_rcThumb.bottom) / 2;
    size_t mark = Mark();
    ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ThumbCentre(), y));
    ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, y));
    Pump();
    ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(400, y));
    Pump();
    Lines pushes = PushesSince(mark);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.back(), L"CmdLCDBrightness::SetBrightnessLevel v:8");
    EXPECT_EQ(model_.GetValue("DISPLAY_BRIGHTNESS"), 8);
    EXPECT_EQ(Slider()->m_nPos, 7);

    mark = Mark();
    ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ThumbCentre(), y));
    ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-50, y));
    Pump();
    ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(-50, y));
    Pump();
    pushes = PushesSince(mark);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(pushes.back(), L"CmdLCDBrightness::SetBrightnessLevel v:1");
    EXPECT_EQ(Slider()->m_nPos, 0);

    // Without the setter the level is still taken as asked.
    FakeCmdRemove(L"CmdLCDBrightness::SetBrightnessLevel");
    mark = Mark();
    const int right = Slider()->m_rcTrack.right - 2;
    ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(Slider()->m_rcTrack.left + Slider()->m_nStep / 2, y));
    ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(right, y));
    Pump();
    EXPECT_EQ(PushesSince(mark), Lines{});
    EXPECT_EQ(model_.GetValue("DISPLAY_BRIGHTNESS"), 2);
}

// The slider spans the engine's levels (20 through the power scheme, the
// BIOS's 8) whatever its own positions (8 or 20): the thumb shows the
// engine's level, a drag to the end sets the highest level and one to the
// start level 1.
TEST_F(Hub8BrightnessPage, TheSliderSpansTheEnginesLevels) {
    const struct {
        const char* name;
        int supportMode, dp, engineLevels, positions;
    } cases[] = {
        {"20 levels on 8 positions", 0, 1, 20, 8},
        {"20 levels on 20 positions", 0, 0, 20, 20},
        {"8 BIOS levels on 8 positions", 1, 1, 8, 8},
        {"8 BIOS levels on 20 positions", 1, 0, 8, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCmdDefine(L"CmdLCDBrightness::GetBrightnessSupportMode", {FakeResult::Value(c.supportMode)});
        model_.SetValue("DP_BRIGHTNESS", c.dp);
        SetLevel(c.engineLevels);
        Open();
        ASSERT_EQ(Slider()->m_nLevels, c.positions);
        EXPECT_EQ(Slider()->m_nPos, c.positions - 1) << "the highest level at the end";
        SetLevel(1);
        page_->OnActivate(true);
        EXPECT_EQ(Slider()->m_nPos, 0);

        HWND bar = Slider()->GetSafeHwnd();
        const int y = (Slider()->m_rcThumb.top + Slider()->m_rcThumb.bottom) / 2;
        for (const bool toEnd : {true, false}) {
            const size_t mark = Mark();
            ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ThumbCentre(), y));
            ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toEnd ? 400 : -50, y));
            Pump();
            ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(toEnd ? 400 : -50, y));
            Pump();
            const Lines pushes = PushesSince(mark);
            ASSERT_FALSE(pushes.empty());
            const int level = toEnd ? c.engineLevels : 1;
            EXPECT_EQ(pushes.back(), L"CmdLCDBrightness::SetBrightnessLevel v:" + std::to_wstring(level));
            EXPECT_EQ(model_.GetValue("DISPLAY_BRIGHTNESS"), level);
            EXPECT_EQ(Slider()->m_nPos, toEnd ? c.positions - 1 : 0);
        }
        TearDown();
    }
    FakeCmdRemove(L"CmdLCDBrightness::GetBrightnessSupportMode");
    // Between the ends the nearest position and back: 20 levels on 8.
    const struct {
        int level, position, back;
    } spread[] = {{1, 0, 1}, {4, 1, 4}, {10, 3, 9}, {11, 4, 12}, {19, 7, 20}, {20, 7, 20}, {21, 7, 20}};
    for (const auto& c : spread) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(Page::PositionOf(c.level, 8, 20), c.position);
        EXPECT_EQ(Page::LevelOf(c.position, 8, 20), c.back);
    }
    EXPECT_EQ(Page::EngineLevelCountFor(2), 0) << "no brightness control: one level per position";
    EXPECT_EQ(Page::LevelOf(4, 8), 5);
}

// The boxes ask for the other state; they show it only while the sensor is
// active (1). Without a sensor (2) there are none.
TEST_F(Hub8BrightnessPage, SensorBoxesPushOnlyOnAClick) {
    const struct {
        int sensor;
        bool exist, refreshed;
    } cases[] = {{1, true, true}, {0, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        Define(c.sensor, 0, 1, 3);
        Open();
        ASSERT_EQ(page_->AcSwitch() != nullptr, c.exist);
        if (!c.exist) {
            EXPECT_EQ(page_->GetDlgItem(Page::kAcSwitch), nullptr);
            TearDown();
            continue;
        }
        EXPECT_FALSE(page_->AcSwitch()->m_bChecked);
        EXPECT_TRUE(page_->DcSwitch()->m_bChecked);
        size_t mark = Mark();
        Click(page_->AcSwitch()->GetSafeHwnd());
        EXPECT_EQ(PushesSince(mark), Lines{L"CmdLCDBrightness::SetALSACStatus v:1"});
        EXPECT_EQ(model_.GetValue("ALS_AC_ENABLE"), 1);
        EXPECT_EQ(page_->AcSwitch()->m_bChecked != 0, c.refreshed);
        mark = Mark();
        Click(page_->DcSwitch()->GetSafeHwnd());
        EXPECT_EQ(PushesSince(mark), Lines{L"CmdLCDBrightness::SetALSDCStatus v:0"});
        EXPECT_EQ(model_.GetValue("ALS_DC_ENABLE"), 0);
        EXPECT_EQ(page_->DcSwitch()->m_bChecked == 0, c.refreshed);
        TearDown();
    }
}

// "Default": the default command, the level read back and, in the test
// mode, AC off and DC on.
TEST_F(Hub8BrightnessPage, DefaultReadsBackAndTheTestModeShowsAcOffDcOn) {
    FakeCmdDefine(L"CmdMuiTest::GetStatus", {FakeResult::Value(1)});
    Open();
    SetLevel(6);
    const size_t mark = Mark();
    ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, Page::kDefault, 0);
    Pump();
    EXPECT_EQ(PushesSince(mark, false),
              (Lines{L"CmdPageInitialization::OnPageDPBrightnessInitial", L"CmdLCDBrightness::GetBrightnessLevel",
                     L"CmdLCDBrightness::GetALSACStatus", L"CmdMuiTest::GetStatus",
                     L"CmdLCDBrightness::GetALSDCStatus", L"CmdMuiTest::GetStatus"}));
    EXPECT_EQ(Slider()->m_nPos, 5);
    EXPECT_FALSE(page_->AcSwitch()->m_bChecked);
    EXPECT_TRUE(page_->DcSwitch()->m_bChecked);
}

// Missing commands: no sensor controls, no thumb position, nothing pushed.
TEST_F(Hub8BrightnessPage, MissingCommandsLeaveTheDefaults) {
    for (const wchar_t* name : {L"CmdLCDBrightness::GetStatus", L"CmdLCDBrightness::GetALSStatus",
                                L"CmdLCDBrightness::GetALSACStatus", L"CmdLCDBrightness::GetALSDCStatus",
                                L"CmdLCDBrightness::GetBrightnessLevel", L"CmdMuiTest::GetStatus"})
        FakeCmdRemove(name);
    const size_t mark = Mark();
    Open();
    EXPECT_EQ(PushesSince(mark), Lines{});
    EXPECT_EQ(model_.GetValue("LCD_BRIGHTNESS_ENABLE"), 2);
    EXPECT_EQ(model_.GetValue("ALS_ENABLE"), 2);
    EXPECT_EQ(page_->AcSwitch(), nullptr);
    EXPECT_EQ(Slider()->m_nPos, -1);
}

bool Blue(COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40 && GetBValue(c) > 0x80; }
bool MidGrey(COLORREF c) {
    const int r = GetRValue(c);
    return r >= 0x50 && r <= 0xA0 && std::abs(r - GetGValue(c)) < 0x10 && std::abs(r - GetBValue(c)) < 0x10;
}

// Dark label at x 40, bright label at x 307 in blue, the slider from x 50
// under them, the boxes at x 40; mirrored, the labels keep their order and
// everything is placed from the right edge.
TEST_F(Hub8BrightnessPage, LabelsSliderAndBoxesAtTheirPlacesBothWays) {
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "mirrored" : "left to right");
        Open(rtl);
        RECT page;
        ::GetWindowRect(page_->GetSafeHwnd(), &page);
        const int w = page.right - page.left;
        RECT slider, ac;
        ::GetWindowRect(Slider()->GetSafeHwnd(), &slider);
        ::GetWindowRect(page_->AcSwitch()->GetSafeHwnd(), &ac);
        ::OffsetRect(&slider, -page.left, -page.top);
        ::OffsetRect(&ac, -page.left, -page.top);
        EXPECT_EQ(slider.right - slider.left, 298);
        EXPECT_EQ(slider.bottom - slider.top, 26);
        EXPECT_EQ(rtl ? w - slider.right : slider.left, 50);
        EXPECT_EQ(rtl ? w - ac.right : ac.left, 40);
        EXPECT_GT(ac.top, slider.bottom);

        ::SetForegroundWindow(host_->GetSafeHwnd());
        const RECT labels = {0, slider.top - 22, w, slider.top - 2};
        ClientPixels shot = CaptureShownOwnWindowWhen(
            page_->GetSafeHwnd(), [&](const ClientPixels& s) { return s.Count(labels, Blue) > 20; });
        SavePixelsPng(shot, rtl ? L"hub8-page-brightness-mirrored" : L"hub8-page-brightness");
        ASSERT_GT(shot.width, 0);
        // As the viewer sees it, dark on the left in LTR and on the right
        // mirrored: each label near its own end.
        auto span = [&](auto pred) {
            int from = w, to = -1;
            for (int y = labels.top; y < labels.bottom; ++y)
                for (int x = 0; x < w; ++x)
                    if (pred(shot.At(x, y))) from = std::min(from, x), to = std::max(to, x);
            return std::make_pair(from, to);
        };
        const auto bright = span(Blue);
        ASSERT_GT(bright.second, bright.first) << "bright label";
        if (rtl)
            EXPECT_NEAR(w - bright.second, 40, 6);
        else
            EXPECT_NEAR(bright.first, 307, 3);
        const auto dark = span(MidGrey);
        ASSERT_GT(dark.second, dark.first) << "dark label";
        if (rtl)
            EXPECT_NEAR(w - dark.second, 307, 6);
        else
            EXPECT_NEAR(dark.first, 40, 3);
        // The track runs across the slider.
        const int trackY = (slider.top + slider.bottom) / 2;
        int nonWhite = 0;
        for (int x = slider.left + 12; x < slider.right - 12; ++x) nonWhite += shot.At(x, trackY) != RGB(255, 255, 255);
        EXPECT_GT(nonWhite, 200) << "track";
        TearDown();
    }
}

}  // namespace
