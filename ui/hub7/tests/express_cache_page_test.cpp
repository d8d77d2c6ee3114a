// The ExpressCache page in this test program's settings window, with the
// public API bound to the fake command module: sections, the switch, the
// usage texts and gauge, and the clear with its wait popup and delayed
// refresh. Timers are delivered as WM_TIMER, never waited for.
#include "PopupWait2Dlg.h"
#include "View_ECDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "fake_page_support.h"
#include "hub_utils.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <widgets/kit.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;
using pagetest::kMissing;

namespace {

// Drives the cache page through window messages against scripted commands, then checks the model
// keys, the controls, the recorded pushes and the drawn pixels. A test that needs the window calls
// Open, which scripts the commands first, because the page reads them while it is being shown.
// Open ends by marking the push log, so later checks see what the test itself caused. Clear runs
// in stages: the confirmation popup is answered, OnClear is pushed, and the sizes are read on a
// later timer tick. One test calls the static text functions without opening a window.
constexpr RECT kMainRect = {0, 0, 900, 700};

// What the scripted cache commands report. The info holds the total and then the used size in MB,
// so the defaults 2048 and 512 stand for a cache that is 25 % used. Setting the first value of
// info to kMissing removes the command instead of scripting it.
struct Cache {
    int status = 1;
    std::vector<int> info = {2048, 512};
};

// Sets up the commands anew on each Open, so a command that one test removed or changed, as
// OnDisable and GetCacheInfo are below, is back for the next. It must run before the main window
// is made.
void ScriptNotebook(const Cache& c) {
    Define(L"CmdGetUserPermissionLevel", {1});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {1});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // Removed by name, so that these commands are missing whatever was defined earlier in the same
    // process.
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdWiredNetwork::GetStatus", L"CmdAurivox::GetAurivoxSupport",
                                  L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdExpressCache::GetStatus", {c.status});
    Define(L"CmdExpressCache::GetCacheInfo", c.info);
    // Defined without results: the command exists, and a call to it shows up in the push log. A
    // removed command leaves no push, which the switch test relies on.
    for (const wchar_t* setter : {L"CmdExpressCache::OnEnable", L"CmdExpressCache::OnDisable",
                                  L"CmdExpressCache::OnClear", L"CmdProgramExecution::CmdExecuteHelp"})
        Define(setter);
}

// Holds one open window at a time. The three window pointers are set by Open and must not be used
// after CloseTestMainWindow.
class ExpressCachePage : public ::testing::Test {
protected:
    // The function statics run once per process and in this order, so the simulated machine exists
    // before the API is initialised. The instance is deliberately not deleted and stays for the
    // later tests.
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-cache");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(View_ECDlg::kPageId, &MakeExpressCachePageView);
    }
    void TearDown() override { CloseTestMainWindow(); }

    // Can be called again within a test, since it closes the previous window first. The page is
    // reached as a user reaches it, by a menu button click whose id is 1010 plus the page id.
    void Open(const Cache& c, RECT rect = kMainRect) {
        CloseTestMainWindow();
        ScriptNotebook(c);
        main_ = OpenTestMainWindow(rect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + View_ECDlg::kPageId, 0);
        viewtest::Pump();
        page_ = dynamic_cast<View_ECDlg*>(root_->FindPage(View_ECDlg::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        // Taken last, so the commands read while the page opened do not count in NewPushes.
        Mark();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    int Key(const char* key) const {
        // No test expects -1, so a key that getValue does not fill in fails its comparison.
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    // Gives -1 for a section that is not laid out, which no real position equals.
    int SectionY(int id) const {
        SectionEntry s{};
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }
    // The clear button's click answered on the confirmation popup.
    bool ClickClear(UINT answer) {
        // The click is sent, so it returns after the modal popup has closed. AnswerPopup sets its
        // timer beforehand, and the popup's own message loop delivers it and presses `answer`. The
        // result tells whether a popup came up, not whether the cache was cleared.
        return pagetest::AnswerPopup(
            [&] { ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_ECDlg::kClearButton, 0); }, answer);
    }
    // A sent WM_TIMER arrives even when no such timer is set, so a test can also show that a tick
    // without a pending refresh does nothing.
    void Tick(UINT_PTR id) {
        ::SendMessageW(page_->m_hWnd, WM_TIMER, id, 0);
        viewtest::Pump();
    }

    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_ECDlg* page_ = nullptr;
    // Length of the push log at the last Mark, and so the index of the first push that NewPushes
    // looks at.
    size_t mark_ = 0;
};

TEST_F(ExpressCachePage, SectionsGaugeAndSwitchFromTheCommands) {
    Open(Cache{});
    std::vector<int> ids;
    for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<int>{27, 28, 29}));
    // The steps are 166 and 130: 39 + 166 = 205 and 205 + 130 = 335. With the last 163 pixels the
    // contents end at 498.
    EXPECT_EQ(SectionY(27), 39);
    EXPECT_EQ(SectionY(28), 205);
    EXPECT_EQ(SectionY(29), 335);
    // 515 with the taller usage section of the 0x0422 user language.
    EXPECT_EQ(page_->m_nVContentsSize, ::GetUserDefaultUILanguage() == 0x0422 ? 515 : 498);
    EXPECT_EQ(Key("EC_INITIALIZE"), 1);
    EXPECT_EQ(Key("EXPRESSCACHE_ENABLE"), 1);
    EXPECT_EQ(Key("EXPRESSCACHE_TOTALSIZE"), 2048);
    EXPECT_EQ(Key("EXPRESSCACHE_USESIZE"), 512);
    ASSERT_NE(page_->CacheSwitch(), nullptr);
    EXPECT_EQ(page_->CacheSwitch()->m_nCheck, 1);
    ASSERT_NE(page_->Gauge(), nullptr);
    EXPECT_EQ(page_->Gauge()->m_nMode, CProgressUICtrl::kWithBar);
    // 512 of 2048 MB is 25 %.
    EXPECT_EQ(page_->Gauge()->m_nPos, 25);
}

TEST_F(ExpressCachePage, NotSupportedLeavesTheSwitchAndNoSizesGiveAnEmptyGauge) {
    Cache c;
    c.status = 0;
    // Without GetCacheInfo both sizes become 0, and the gauge has to cope with a total of 0.
    c.info = {kMissing};
    Open(c);
    EXPECT_EQ(page_->CacheSwitch()->m_nCheck, 0);
    EXPECT_EQ(Key("EXPRESSCACHE_TOTALSIZE"), 0);
    EXPECT_EQ(Key("EXPRESSCACHE_USESIZE"), 0);
    EXPECT_EQ(page_->Gauge()->m_nPos, 0);
    EXPECT_EQ(page_->Gauge()->m_nMode, CProgressUICtrl::kWithBar);

    // Switched on by hand, then the command reports 2: the switch stays.
    page_->CacheSwitch()->SetCheck(1);
    Define(L"CmdExpressCache::GetStatus", {2});
    page_->OnActivate(true);
    // The key takes the reported 2 as it is. The switch was off before it was set by hand, so a
    // check of 1 shows that 2 is not treated as off.
    EXPECT_EQ(Key("EXPRESSCACHE_ENABLE"), 2);
    EXPECT_EQ(page_->CacheSwitch()->m_nCheck, 1);
}

// The cases sit on the edges of the formats. 999 is still shown in MB while 1000 turns to GB, as
// 1000 / 1024 = 0.98, and a short number is padded to three places.
TEST_F(ExpressCachePage, UsageTexts) {
    const struct {
        int mb;
        const wchar_t* text;
    } sizes[] = {{2048, L": 2.00 GB"}, {512, L": 512 MB"}, {999, L": 999 MB"}, {1000, L": 0.98 GB"}, {7, L":   7 MB"}};
    for (const auto& s : sizes) EXPECT_STREQ(View_ECDlg::SizeText(s.mb).GetString(), s.text) << s.mb;
    const struct {
        int total, used;
        const wchar_t* text;
        int position;
    } shares[] = {{2048, 512, L": 25.00 %", 25}, {3, 1, L": 33.33 %", 33}, {0, 5, L":   0 %", 0},
                  {1000, 1000, L": 100.00 %", 100}};
    // 1 of 3 gives 33.33 in the text but the whole number 33 for the gauge. A total of 0 gives 0
    // in both, whatever the used size is, so nothing is divided by it.
    for (const auto& s : shares) {
        EXPECT_STREQ(View_ECDlg::PercentText(s.total, s.used).GetString(), s.text) << s.total << "/" << s.used;
        EXPECT_EQ(View_ECDlg::PercentPosition(s.total, s.used), s.position);
    }
}

TEST_F(ExpressCachePage, SwitchPushesEnableOrDisable) {
    Open(Cache{});
    // The last argument is the new state of the switch, 0 for off and 1 for on. The message is
    // queued, so the key changes during the Pump that follows.
    viewtest::Post(page_->m_hWnd, widgets::kSlideSwitchChanged, View_ECDlg::kCacheSwitch, 0);
    viewtest::Pump();
    EXPECT_EQ(Key("EXPRESSCACHE_ENABLE"), 0);
    viewtest::Post(page_->m_hWnd, widgets::kSlideSwitchChanged, View_ECDlg::kCacheSwitch, 1);
    viewtest::Pump();
    EXPECT_EQ(Key("EXPRESSCACHE_ENABLE"), 1);
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_ECDlg::kLogo, 0);  // no effect
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_ECDlg::kHelpButton, 0);
    // The whole list is compared in order, which also proves that the logo click pushed nothing
    // and that no command ran twice.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{
                               L"CmdExpressCache::OnDisable", L"CmdExpressCache::OnEnable",
                               L"CmdProgramExecution::CmdExecuteHelp s:" + std::wstring(BuildHelpPath(2).GetString())}));
    // Missing commands: the key still follows the switch.
    FakeCmdRemove(L"CmdExpressCache::OnDisable");
    // Drops the three pushes above, so that an empty list speaks for the removed command alone.
    Mark();
    viewtest::Post(page_->m_hWnd, widgets::kSlideSwitchChanged, View_ECDlg::kCacheSwitch, 0);
    viewtest::Pump();
    EXPECT_TRUE(NewPushes().empty());
    EXPECT_EQ(Key("EXPRESSCACHE_ENABLE"), 0);
}

TEST_F(ExpressCachePage, CancelledClearDoesNothing) {
    Open(Cache{});
    // True means that the popup was shown and answered. The checks below show that cancelling it
    // had no effect.
    EXPECT_TRUE(ClickClear(kMessageCancelButton));
    EXPECT_TRUE(NewPushes().empty());
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    Tick(View_ECDlg::kFirstRefreshTimer);  // no refresh was started
    EXPECT_TRUE(NewPushes().empty());
}

TEST_F(ExpressCachePage, ClearShowsTheWaitPopupAndReadsTheSizesOnTheTick) {
    Open(Cache{});
    ASSERT_TRUE(ClickClear(kMessageOkButton));
    // GetCacheInfo is not among the pushes yet: the sizes are left for the timer.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdExpressCache::OnClear"}));
    ASSERT_NE(main_->WaitPopup(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(main_->WaitPopup()->m_hWnd));

    // A second clear before the first refresh: one wait popup, two refreshes.
    ASSERT_TRUE(ClickClear(kMessageOkButton));
    // Changed after the clicks, so finding 4096 and 1024 in the keys proves that the read happened
    // on the tick.
    Define(L"CmdExpressCache::GetCacheInfo", {4096, 1024});
    Mark();
    // The page's first refresh tick reads the sizes once and lays out.
    Tick(View_ECDlg::kFirstRefreshTimer);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdExpressCache::GetCacheInfo"}));
    EXPECT_EQ(Key("EXPRESSCACHE_TOTALSIZE"), 4096);
    EXPECT_EQ(Key("EXPRESSCACHE_USESIZE"), 1024);
    // 1024 of 4096 is again 25 %, the same as before the clear, so here the keys and not the gauge
    // show the new read.
    EXPECT_EQ(page_->Gauge()->m_nPos, 25);
    EXPECT_EQ(Key("EXPRESSCACHE_INIT"), 0) << "the layout after a clear took it back";
    Tick(View_ECDlg::kFirstRefreshTimer);  // one-shot
    EXPECT_EQ(NewPushes().size(), 1u);
    Define(L"CmdExpressCache::GetCacheInfo", {4096, 2048});
    // The second clear got the next timer id. Its tick makes the second read, and 2048 of 4096
    // moves the gauge to 50.
    Tick(View_ECDlg::kFirstRefreshTimer + 1);
    EXPECT_EQ(NewPushes().size(), 2u);
    EXPECT_EQ(page_->Gauge()->m_nPos, 50);
    EXPECT_NE(main_->WaitPopup(), nullptr) << "the wait popup waits for the main dialog's timer";

    // The main dialog's timer 1 ends the wait.
    ::SendMessageW(main_->m_hWnd, WM_TIMER, SettingsHubDlg::kWaitTimer, 0);
    viewtest::Pump();
    EXPECT_EQ(main_->WaitPopup(), nullptr);
}

TEST_F(ExpressCachePage, PendingRefreshGoesWithThePage) {
    Open(Cache{});
    ASSERT_TRUE(ClickClear(kMessageOkButton));
    // Copied while the page exists, so that the last check does not need page_ after the window
    // has closed.
    HWND window = page_->m_hWnd;
    // The refresh is a timer of the page window: it ends with the window
    // (KillTimer of a timer that still exists succeeds).
    EXPECT_TRUE(::KillTimer(window, View_ECDlg::kFirstRefreshTimer));
    CloseTestMainWindow();
    EXPECT_FALSE(::IsWindow(window));
}

TEST_F(ExpressCachePage, PageAsDrawn) {
    Open(Cache{});
    RECT client = {};
    page_->GetClientRect(&client);
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_express_cache_page");
    ASSERT_GT(p.width, 0);
    // The section tops checked in the first test. The vertical positions below are offsets from
    // them.
    const int y27 = 39, y28 = 205, y29 = 335;
    // "OFF" grey and "ON" green beside the switch.
    EXPECT_GT(p.Count(RECT{35, y27 + 130, 70, y27 + 150}, [](COLORREF c) { return viewtest::Near(c, RGB(0x74, 0x74, 0x74), 12); }), 5);
    EXPECT_GT(p.Count(RECT{155, y27 + 130, 190, y27 + 150}, [](COLORREF c) { return viewtest::Near(c, RGB(0x82, 0xE1, 0x00), 30); }), 5);
    // The switch stands at x 72, between the two words looked for from x 35 and from x 155.
    const RECT sw = ChildRect(page_->m_hWnd, page_->CacheSwitch()->m_hWnd);
    EXPECT_EQ(sw.left, 72);
    EXPECT_EQ(sw.top, y27 + 124);
    // Clear button at the right on its plate; help button and logo in the
    // title band.
    const RECT clear = ChildRect(page_->m_hWnd, page_->ClearButton()->m_hWnd);
    // Measured from the right edge of the client area, so these controls move with the width of
    // the window.
    EXPECT_EQ(clear.left, client.right - 125);
    EXPECT_EQ(clear.top, y28 + 85);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd).left, client.right - 40);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->Logo()->m_hWnd).left, client.right - 195);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->Logo()->m_hWnd).top, 13);
    EXPECT_NEAR_COLOUR(p, clear.left + 5, clear.top + 19, pagetest::ProbeColour(7236));
    // The gauge at 25 %: bar over the first quarter, ground after it.
    const RECT gauge = ChildRect(page_->m_hWnd, page_->Gauge()->m_hWnd);
    EXPECT_EQ(gauge.left, 35);
    EXPECT_EQ(gauge.top, y29 + 106);
    // The two samples lie 40 and 150 pixels into the gauge, on either side of the end of the bar
    // at 25 %.
    EXPECT_NEAR_COLOUR(p, 35 + 40, y29 + 106 + 9, pagetest::ProbeColour(7240));
    EXPECT_NEAR_COLOUR(p, 35 + 150, y29 + 106 + 9, pagetest::ProbeColour(7239));
    // The size table: labels at x 330 and values at x 416, one row every
    // 15 pixels, in grey ink on white.
    auto ink = [](COLORREF c) { return GetRValue(c) == GetGValue(c) && GetGValue(c) < 0xC0; };
    // Ink is a pixel with equal red and green below 0xC0, which leaves out the white ground.
    for (int row = 0; row < 3; ++row) {
        // The rows start at 415, 430 and 445, so the third ends at 460 and the empty strip checked
        // last begins at 461.
        const int top = y29 + 80 + 15 * row;
        EXPECT_GT(p.Count(RECT{330, top, 415, top + 15}, ink), 3) << "label of row " << row;
        EXPECT_GT(p.Count(RECT{416, top, 480, top + 15}, ink), 3) << "value of row " << row;
    }
    EXPECT_EQ(p.Count(RECT{330, y29 + 126, 480, y29 + 140}, ink), 0) << "nothing below the third row";
}

TEST_F(ExpressCachePage, NarrowWindowKeepsTheControlsAtTheirPagePositions) {
    Open(Cache{}, RECT{0, 0, 700, 600});
    RECT client = {};
    page_->GetClientRect(&client);
    // Below a width of 486 the controls stop following the right edge. The positions then come
    // from 486 itself: 486 - 40 = 446, 486 - 195 = 291 and 486 - 125 = 361.
    ASSERT_LT(client.right, 486);
    page_->ScrollTo(CViewContents_BaseDlg::kHorizontalBar, 20);
    // Read back rather than taken as 20, since the page decides how far it can scroll.
    const int h = page_->m_nHPos;
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd).left, 446 - h);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->Logo()->m_hWnd).left, 291 - h);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->Logo()->m_hWnd).top, 12 - page_->m_nVPos);
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->ClearButton()->m_hWnd).left, 361 - h);
}

}  // namespace
