// The root view inside the settings window of this test program, with the
// public API bound to the fake command module and test pages standing in for
// the page views: which pages a notebook gets, the first page, routing of the
// change messages to the page on show, page requests and the layout.
#include "View_MenuBar.h"
#include "View_Root.h"
#include "hub_module.h"
#include "test_module.h"
#include "test_page.h"
#include "view_host.h"

#include <ovelapi/ovelapi.h>
#include <ovelui/deferred_render.h>
#include <ovelui/xml_notification.h>
#include <testsupport/fakecmd.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>
#include <widgets/kit.h>
#include <widgets/scroll_bar.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr RECT kMainRect = {100, 100, 1000, 700};  // root view 888 by 560
constexpr int kRootWidth = 888;
constexpr int kRootHeight = 560;

// A command result, or kMissing for no command.
constexpr int kMissing = -1;
struct Notebook {
    int userPriv = 1;
    int pcType = 1;
    int wireless = 0;
    int modem = kMissing;
    int mobileAp = kMissing;
    int expressCache = kMissing;
    int wired = kMissing;
    int aurivox = kMissing;
    int gameMode = kMissing;
};

void Script(const wchar_t* command, int result) {
    if (result == kMissing)
        FakeCmdRemove(command);
    else
        FakeCmdDefine(command, {FakeResult::Value(result)});
}

class RootView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-root");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
        RegisterTestPages();
    }
    void TearDown() override {
        CloseTestMainWindow();
        RegisterTestPages();
    }

    void Open(const Notebook& nb) {
        Script(L"CmdGetUserPermissionLevel", nb.userPriv);
        Script(L"CmdGetProgramPermissionLevel", 1);
        Script(L"CmdPCInfo::GetPCType", nb.pcType);
        Script(L"CmdPCInfo::GetPCModeID", 77);
        Script(L"CmdWirelessNetwork::GetStatus", nb.wireless);
        Script(L"CmdModem3G::GetStatus", nb.modem);
        Script(L"CmdMobileAP::GetStatus", nb.mobileAp);
        Script(L"CmdExpressCache::GetStatus", nb.expressCache);
        Script(L"CmdWiredNetwork::GetStatus", nb.wired);
        Script(L"CmdAurivox::GetAurivoxSupport", nb.aurivox);
        Script(L"CmdGameMode::GetStatus", nb.gameMode);
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
        hwnd_ = main_->m_hWnd;
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        PumpMessages();
    }

    TestPageView* Page(int page) const { return TestPage(root_, page); }
    int WindowKey(const char* key) const {
        int value = -1;
        main_->WindowModel().getValue(key, value);
        return value;
    }
    // Page ids of the menu buttons, top to bottom.
    std::vector<int> MenuPages() const {
        std::vector<int> pages;
        for (const View_MenuBar::Entry& e : root_->MenuBar()->m_Buttons) pages.push_back(e.id - 1010);
        return pages;
    }
    int SelectedMenuPage() const {
        for (const View_MenuBar::Entry& e : root_->MenuBar()->m_Buttons)
            if (e.button->m_nState == CEvoButton::kSelected) return e.id - 1010;
        return 0;
    }
    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { ::SendMessageW(hwnd_, message, wParam, lParam); }
    // A click on the page's menu button, as the button reports it.
    void ClickMenu(int page) {
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + page, 0);
    }
    void ClearPulses() {
        for (int page : {1, 2, 3, 4, 5, 6, 8, 9, 10, 14})
            if (TestPageView* p = Page(page)) p->pulses.clear();
    }
    // Page number -> the pulses its page model got.
    std::map<int, std::vector<std::string>> Pulses() const {
        std::map<int, std::vector<std::string>> all;
        for (int page : {1, 2, 3, 4, 5, 6, 8, 9, 10, 14})
            if (TestPageView* p = Page(page); p && !p->pulses.empty()) all[page] = p->pulses;
        return all;
    }

    SettingsHubDlg* main_ = nullptr;
    HWND hwnd_ = nullptr;
    View_Root* root_ = nullptr;
};

TEST_F(RootView, ProbesDecideThePagesTheMenuAndTheFirstPage) {
    Notebook admin;
    admin.userPriv = 2;
    Notebook user;
    Notebook modemOnly;
    modemOnly.wireless = 2;
    modemOnly.modem = 1;
    Notebook noRadio = modemOnly;
    noRadio.modem = 2;
    Notebook desktop;
    desktop.pcType = 3;
    desktop.mobileAp = 0;
    desktop.gameMode = 0;
    Notebook desktopWithoutHotspot = desktop;
    desktopWithoutHotspot.mobileAp = kMissing;
    Notebook gameModeOffDesktop = user;
    gameModeOffDesktop.gameMode = 0;  // game mode needs PC type 3
    Notebook extras;
    extras.expressCache = 0;
    extras.wired = 0;
    extras.aurivox = 1;
    Notebook extrasUnsupported;
    extrasUnsupported.expressCache = 2;
    extrasUnsupported.wired = 1;
    extrasUnsupported.aurivox = 0;
    Notebook otherType;
    otherType.pcType = 5;
    const struct {
        const char* name;
        Notebook nb;
        std::vector<int> menu;
        int wirelessPage;  // the page number behind the wireless button, 0 none
        int first;
    } cases[] = {
        {"administrator", admin, {14, 1, 3, 4, 6, 8}, 4, 14},
        {"user", user, {1, 3, 4, 6, 8}, 4, 1},
        {"3G only", modemOnly, {1, 3, 4, 6, 8}, 15, 1},
        {"no radio", noRadio, {1, 3, 6, 8}, 0, 1},
        {"desktop", desktop, {1, 3, 4, 6, 8, 10}, 13, 1},
        {"desktop, no hotspot command", desktopWithoutHotspot, {1, 3, 6, 8, 10}, 0, 1},
        {"game mode off type 3", gameModeOffDesktop, {1, 3, 4, 6, 8}, 4, 1},
        {"cache, wired, sound", extras, {1, 2, 3, 4, 5, 6, 8, 9}, 4, 1},
        {"cache, wired, sound unsupported", extrasUnsupported, {1, 3, 4, 6, 8}, 4, 1},
        {"other PC type", otherType, {1, 3, 6, 8}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.nb);
        EXPECT_EQ(MenuPages(), c.menu);
        TestPageView* wireless = Page(4);
        if (c.wirelessPage == 0) {
            EXPECT_EQ(wireless, nullptr);
        } else {
            ASSERT_NE(wireless, nullptr);
            EXPECT_EQ(std::string(wireless->InitialiseKey()), "WLNET_INITIALIZE");
            EXPECT_EQ(wireless->m_nPageId, 4);
            EXPECT_TRUE(wireless->m_nVContentsSize == 718);
            EXPECT_EQ(::GetWindowLongW(wireless->m_hWnd, GWL_STYLE) & WS_CHILD, WS_CHILD);
            EXPECT_EQ(wireless->GetModel(), root_->PageModel(c.wirelessPage));
        }
        EXPECT_EQ(root_->ShownPage(), c.first);
        EXPECT_EQ(WindowKey("SHOW_VIEW"), c.first);
        EXPECT_EQ(WindowKey("ACTIVE_VIEW"), 0) << "no request left pending";
        EXPECT_EQ(SelectedMenuPage(), c.first);
        for (int page : c.menu) {
            TestPageView* p = Page(page);
            ASSERT_NE(p, nullptr) << page;
            EXPECT_EQ(p->IsWindowVisible() != FALSE, page == c.first) << page;
        }
        CloseTestMainWindow();
    }
}

TEST_F(RootView, PagesGetTheWindowsLevelsAndOnlyTheirPcKeys) {
    Notebook nb;
    nb.userPriv = 2;
    nb.aurivox = 1;
    Open(nb);
    EXPECT_EQ(WindowKey("USERPRIV"), 2);
    EXPECT_EQ(WindowKey("PROGRAMPRIV"), 1);
    EXPECT_EQ(WindowKey("PCTYPE"), 1);
    EXPECT_EQ(WindowKey("PCMODELID"), 77);
    for (int page : {14, 1, 3, 4, 6, 8, 9}) {
        SCOPED_TRACE(page);
        Model* model = root_->PageModel(page);
        int value = -1;
        EXPECT_TRUE(model->getValue("USERPRIV", value) && value == 2);
        EXPECT_TRUE(model->getValue("PROGRAMPRIV", value) && value == 1);
        const bool pcKeys = page != 8 && page != 9;
        value = -1;
        EXPECT_EQ(model->getValue("PCMODELID", value), pcKeys);
        if (pcKeys) {
            EXPECT_EQ(value, 77);
        }
    }
}

// Each change message pulses its key once on the page that is on show and
// on no other page; a page not on show drops it.
TEST_F(RootView, ChangeMessagesReachOnlyThePageOnShow) {
    Notebook nb;
    nb.userPriv = 2;
    Open(nb);
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        int page;  // the page that takes it, 0 none
        const char* key;
    } cases[] = {
        {"brightness", 0x471, 0, 0, 6, "LCDBRIGHTNESSCHANGE"},
        {"silent mode", 0x473, 0, 0, 1, "SILENTMODECHANGE"},
        {"airplane key", 0x8B1, 73, 0, 4, "WIRELESSCHANGE"},
        {"keyboard backlight", 0x8B1, 75, 0, 1, "KBDBACKLITCHANGE"},
        {"other hot key", 0x8B1, 12, 0, 0, nullptr},
        {"Wi-Fi", 0x450, 0, 9, 4, "WIFICHANGE"},
        {"hotspot", 0x460, 6, 0, 4, "MOBILEAPCHANGE"},
        {"resume", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, 4, "RESCANWIFI"},
        {"mode switch", 0x4C8, 0, 0, 0, nullptr},
        {"fast boot", 0x4D2, 0, 0, 0, nullptr},
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        for (int shown : {14, 1, 3, 4, 6, 8}) {
            SCOPED_TRACE(std::string(c.name) + " with page " + std::to_string(shown) + " on show");
            ClickMenu(shown);
            ASSERT_EQ(WindowKey("SHOW_VIEW"), shown);
            ClearPulses();
            Send(c.message, c.wParam, c.lParam);
            std::map<int, std::vector<std::string>> want;
            if (c.page == shown) want[shown] = {c.key};
            EXPECT_EQ(Pulses(), want);
        }
    }
    Model* wireless = root_->PageModel(4);
    EXPECT_EQ(wireless->GetValue("WIFICHANGEMESSAGE"), 9);
    EXPECT_EQ(wireless->GetValue("MOBILEAPCHANGEMESSAGE"), 6);
}

TEST_F(RootView, PageRequestOpensFastBootAdvancedOptionsAndDropsANestedRequest) {
    Notebook nb;
    nb.userPriv = 2;
    Open(nb);
    ClickMenu(6);
    TestPageView* fastBoot = Page(14);
    ASSERT_NE(fastBoot, nullptr);
    ClearPulses();
    // The fast boot page asks for the wireless page while it reacts.
    fastBoot->onShown = [](TestPageView* page) { ::SendMessageW(::GetParent(::GetParent(page->m_hWnd)), 0x52C, 2, 0); };
    Send(0x52C, 1);
    fastBoot->onShown = nullptr;
    EXPECT_EQ(root_->ShownPage(), 14);
    EXPECT_EQ(WindowKey("SHOW_VIEW"), 14);
    EXPECT_EQ(SelectedMenuPage(), 14);
    EXPECT_TRUE(fastBoot->IsWindowVisible());
    EXPECT_FALSE(Page(6)->IsWindowVisible());
    EXPECT_FALSE(Page(4)->IsWindowVisible()) << "the nested request was dropped";
    const std::map<int, std::vector<std::string>> advanced = {{14, {"FB_ADVANCED"}}};
    EXPECT_EQ(Pulses(), advanced);

    ClearPulses();
    Send(0x52C, 2);
    EXPECT_EQ(root_->ShownPage(), 4);
    EXPECT_EQ(WindowKey("SHOW_VIEW"), 4);
    EXPECT_EQ(SelectedMenuPage(), 4);
    EXPECT_TRUE(Pulses().empty());
}

// A user has no fast boot page: the request shows nothing, and the page on
// show keeps its pulses.
TEST_F(RootView, ARequestForAMissingPageLeavesRoutingIntact) {
    Open(Notebook{});
    ASSERT_EQ(Page(14), nullptr);
    ASSERT_EQ(root_->ShownPage(), 1);
    Send(0x52C, 1);
    EXPECT_EQ(root_->ShownPage(), 1);
    EXPECT_EQ(WindowKey("SHOW_VIEW"), 1);
    EXPECT_EQ(SelectedMenuPage(), 1);
    EXPECT_TRUE(Page(1)->IsWindowVisible());
    ClearPulses();
    Send(0x473);
    const std::map<int, std::vector<std::string>> silent = {{1, {"SILENTMODECHANGE"}}};
    EXPECT_EQ(Pulses(), silent);
}

// Without a view for the first page nothing is on show; the menu still
// selects the pages that exist, and they get their pulses.
TEST_F(RootView, AFirstPageWithoutAViewShowsNothingAndTheMenuStillWorks) {
    SetPageViewMaker(1, nullptr);
    Open(Notebook{});
    EXPECT_EQ(Page(1), nullptr);
    EXPECT_EQ(MenuPages(), (std::vector<int>{3, 4, 6, 8}));
    EXPECT_EQ(root_->ShownPage(), 0);
    EXPECT_EQ(WindowKey("SHOW_VIEW"), 0);
    EXPECT_EQ(WindowKey("ACTIVE_VIEW"), 0);
    EXPECT_EQ(SelectedMenuPage(), 0);

    ClickMenu(4);
    EXPECT_EQ(root_->ShownPage(), 4);
    EXPECT_EQ(WindowKey("SHOW_VIEW"), 4);
    EXPECT_EQ(SelectedMenuPage(), 4);
    ClearPulses();
    Send(0x8B1, 73);
    const std::map<int, std::vector<std::string>> airplane = {{4, {"WIRELESSCHANGE"}}};
    EXPECT_EQ(Pulses(), airplane);
}

TEST_F(RootView, LaysOutMenuPageAndBarsForTheWindowSize) {
    Notebook nb;
    nb.userPriv = 2;
    nb.expressCache = 0;
    nb.wired = 0;
    nb.aurivox = 1;  // nine buttons: 540 pixels
    Open(nb);
    RECT client = {};
    root_->GetClientRect(&client);
    ASSERT_EQ(client.right, kRootWidth);
    ASSERT_EQ(client.bottom, kRootHeight);
    HWND root = root_->m_hWnd;
    const RECT menuBar = ChildRect(root, root_->MenuBar()->m_hWnd);
    EXPECT_EQ(menuBar.left, 0);
    EXPECT_EQ(menuBar.right, 261) << "the buttons fit: no menu bar";
    EXPECT_EQ(menuBar.bottom, kRootHeight);
    EXPECT_FALSE(root_->MenuScrollBar()->IsWindowVisible());

    // Fast boot page: 700 high in 560, 486 wide in 608.
    ClickMenu(14);
    TestPageView* page = Page(14);
    EXPECT_EQ(ChildRect(root, page->m_hWnd).left, 261);
    EXPECT_EQ(ChildRect(root, page->m_hWnd).right, kRootWidth - 19);
    EXPECT_EQ(ChildRect(root, page->m_hWnd).bottom, kRootHeight);
    ASSERT_TRUE(root_->PageVScrollBar()->IsWindowVisible());
    EXPECT_FALSE(root_->PageHScrollBar()->IsWindowVisible());
    const RECT vbar = ChildRect(root, root_->PageVScrollBar()->m_hWnd);
    EXPECT_EQ(vbar.left, kRootWidth - 19);
    EXPECT_EQ(vbar.top, 0);
    EXPECT_EQ(vbar.bottom, kRootHeight);
    EXPECT_EQ(root_->PageVScrollBar()->m_pOwner, page);
    EXPECT_EQ(root_->PageVScrollBar()->m_nMaxPos, 700 - kRootHeight);
    EXPECT_EQ(page->m_pVScrollBar, root_->PageVScrollBar());

    // Narrower and lower than the menu: its bar shows and the menu narrows;
    // a page wider than its room gets both bars and the grey corner.
    ::SetWindowPos(hwnd_, nullptr, 0, 0, 588, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    const int w = 588 - 12, h = 500 - 40;
    EXPECT_EQ(ChildRect(root, root_->MenuBar()->m_hWnd).right, 242);
    ASSERT_TRUE(root_->MenuScrollBar()->IsWindowVisible());
    const RECT menuScroll = ChildRect(root, root_->MenuScrollBar()->m_hWnd);
    EXPECT_EQ(menuScroll.left, 242);
    EXPECT_EQ(menuScroll.top, 0);
    EXPECT_EQ(menuScroll.bottom, h);
    EXPECT_EQ(root_->MenuScrollBar()->m_nMaxPos, 540 - h);
    ASSERT_TRUE(root_->PageHScrollBar()->IsWindowVisible()) << "486 in " << w - 261 - 19;
    const RECT hbar = ChildRect(root, root_->PageHScrollBar()->m_hWnd);
    EXPECT_EQ(hbar.left, 261);
    EXPECT_EQ(hbar.top, h - 19);
    EXPECT_EQ(hbar.right, w - 19);
    EXPECT_EQ(ChildRect(root, root_->PageVScrollBar()->m_hWnd).bottom, h - 19);
    EXPECT_EQ(ChildRect(root, page->m_hWnd).bottom, h - 19);

    ClientPixels p = CaptureOwnClient(root);
    viewtest::Capture(*root_, L"hub7_root_view_small");
    ASSERT_EQ(p.width, w);
    EXPECT_NEAR_COLOUR(p, w - 10, h - 10, RGB(110, 110, 110));
    EXPECT_NEAR_COLOUR(p, w - 1, h - 1, RGB(110, 110, 110));

    // Back to full size: the menu is whole again.
    ::SetWindowPos(hwnd_, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    EXPECT_EQ(ChildRect(root, root_->MenuBar()->m_hWnd).right, 261);
    EXPECT_FALSE(root_->MenuScrollBar()->IsWindowVisible());
    EXPECT_EQ(root_->MenuBar()->m_nScrollPos, 0);
}

TEST_F(RootView, ClosingTheWindowEndsMenuBarsAndPages) {
    Open(Notebook{});
    // Created hidden; the menu's bar belongs to the menu bar.
    CEvoScrollBar* bars[] = {root_->PageVScrollBar(), root_->PageHScrollBar(), root_->MenuScrollBar()};
    const wchar_t* names[] = {L"Scroll Bar", L"HScroll Bar", L"VScroll Bar"};
    std::vector<HWND> windows = {root_->m_hWnd, root_->MenuBar()->m_hWnd};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(bars[i], nullptr);
        wchar_t name[32] = {};
        ::GetWindowTextW(bars[i]->m_hWnd, name, 32);
        EXPECT_STREQ(name, names[i]);
        windows.push_back(bars[i]->m_hWnd);
    }
    EXPECT_EQ(root_->MenuBar()->m_pVScrollBar, root_->MenuScrollBar());
    for (int page : {1, 3, 4, 6, 8}) windows.push_back(Page(page)->m_hWnd);
    CloseTestMainWindow();
    for (HWND window : windows) EXPECT_FALSE(::IsWindow(window));
}

// ---------------------------------------------------------------- page frame

// The shared page frame as the root view shows and hides its pages: one
// WM_INITDIALOG on the first showing, 1000 on every showing, and 1000 with 0
// on hiding only where the page asks for it.
class PageFrame : public RootView {
protected:
    void ClearCodes() {
        for (int page : {1, 2, 3, 4, 5, 6, 8, 9, 10, 14})
            if (TestPageView* p = Page(page)) p->codes.clear();
    }
    // Opens the window and, while the caller holds renders, hides page 1 and
    // narrows it, so that its page image waits; null when it does not.
    TestPageView* OpenWithThePageImageWaiting() {
        Open(Notebook{});
        TestPageView* general = Page(1);
        if (!general) return nullptr;
        general->ShowWindow(SW_HIDE);
        general->renders.clear();
        CRect frame;
        general->GetWindowRect(&frame);
        general->SetWindowPos(nullptr, 0, 0, frame.Width() - 20, frame.Height(),
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return general->PageImageWaiting() ? general : nullptr;
    }
};

constexpr ViewCode kInit = {WM_INITDIALOG, 0, 0};
constexpr ViewCode kShownNotice = {1000, 1, 0};
constexpr ViewCode kHiddenNotice = {1000, 0, 0};

TEST_F(PageFrame, ActivationTable) {
    Notebook nb;
    nb.userPriv = 2;
    Open(nb);  // fast boot on show; general (layout after init), power
               // (always told of hiding) and wireless (once initialised) not yet
    const struct {
        int show;
        std::vector<ViewCode> general, power, wireless;
    } steps[] = {
        {1, {kInit, kShownNotice}, {kHiddenNotice}, {}},
        {1, {kShownNotice}, {kHiddenNotice}, {}},
        {4, {}, {kHiddenNotice}, {kInit, kShownNotice}},
        {3, {}, {kInit, kShownNotice}, {kHiddenNotice}},
        {6, {}, {kHiddenNotice}, {kHiddenNotice}},
        {4, {}, {kHiddenNotice}, {kShownNotice}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": page " + std::to_string(steps[i].show));
        ClearCodes();
        ASSERT_TRUE(root_->ShowPage(steps[i].show));
        EXPECT_EQ(Page(1)->codes, steps[i].general);
        EXPECT_EQ(Page(3)->codes, steps[i].power);
        EXPECT_EQ(Page(4)->codes, steps[i].wireless);
    }
    EXPECT_EQ(Page(1)->created, (std::vector<int>{1, 2})) << "sections made once";
    EXPECT_EQ(root_->PageModel(1)->GetValue("GEN_INITIALIZE"), 1);
    EXPECT_EQ(root_->PageModel(4)->GetValue("WLNET_INITIALIZE"), 1);
}

// Each way of choosing a page activates it once: the start-up's first page,
// a menu click (also on the page on show) and a page request of the main
// window (the controller's selection).
TEST_F(PageFrame, OneSelectionActivatesItsPageOnce) {
    auto shownNotices = [](TestPageView* page) {
        return std::count(page->codes.begin(), page->codes.end(), kShownNotice);
    };
    Notebook nb;
    nb.userPriv = 2;
    Open(nb);
    EXPECT_EQ(shownNotices(Page(14)), 1) << "the first page at start-up";
    const struct {
        const char* name;
        int page;
        std::function<void()> select;
    } cases[] = {
        {"menu click", 4, [&] { ClickMenu(4); }},
        {"menu click on the page on show", 4, [&] { ClickMenu(4); }},
        {"page request for the fast boot page", 14, [&] { Send(0x52C, 1); }},
        {"page request for the wireless page", 4, [&] { Send(0x52C, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCodes();
        c.select();
        EXPECT_EQ(root_->ShownPage(), c.page);
        EXPECT_EQ(shownNotices(Page(c.page)), 1);
        for (int other : {14, 1, 3, 4, 6, 8}) {
            if (other != c.page) {
                EXPECT_EQ(shownNotices(Page(other)), 0) << other;
            }
        }
    }
}

// The desktop wireless page tells its first showing only by WM_INITDIALOG.
TEST_F(PageFrame, DesktopWirelessPageSkipsTheFirstNotice) {
    Notebook nb;
    nb.pcType = 3;
    nb.mobileAp = 0;
    Open(nb);
    TestPageView* page = Page(13);
    ASSERT_NE(page, nullptr);
    const struct {
        int show;
        std::vector<ViewCode> codes;
    } steps[] = {{4, {kInit}}, {1, {}}, {4, {kShownNotice}}, {3, {}}};
    for (const auto& step : steps) {
        page->codes.clear();
        ASSERT_TRUE(root_->ShowPage(step.show));
        EXPECT_EQ(page->codes, step.codes) << "page " << step.show;
    }
}

// Size of the bitmap selected into a device context.
SIZE ImageSize(CDC* dc) {
    BITMAP bm = {};
    ::GetObjectW(::GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP), sizeof bm, &bm);
    return {bm.bmWidth, bm.bmHeight};
}

TEST_F(PageFrame, PageImageCoversTheLargerOfWindowAndContents) {
    Open(Notebook{});
    TestPageView* general = Page(1);
    TestPageView* power = Page(3);
    ASSERT_NE(general->PageImage(), nullptr) << "laid out after its first showing";
    EXPECT_EQ(power->PageImage(), nullptr) << "not initialised: no image";

    RECT client = {};
    general->GetClientRect(&client);
    ASSERT_EQ(client.right, kRootWidth - 261 - 19);
    SIZE size = ImageSize(general->PageImage());
    EXPECT_EQ(size.cx, client.right) << "wider window than the 486 of the contents";
    EXPECT_EQ(size.cy, 1418);

    ClientPixels shot = viewtest::Capture(*general, L"hub7_page_frame");
    ASSERT_EQ(shot.width, client.right);
    // Title of the page, the first section's frame at y 39 spanning the
    // window's width, its icon, title and description inks.
    auto white = [](COLORREF c) { return viewtest::Near(c, RGB(255, 255, 255), 8); };
    EXPECT_GT(shot.Count({9, 7, 200, 37}, white), 20) << "page title";
    EXPECT_NEAR_COLOUR(shot, 300, 39, RGB(0xB4, 0xB4, 0xB4));
    EXPECT_NEAR_COLOUR(shot, client.right - 40, 39, RGB(0xB4, 0xB4, 0xB4));
    EXPECT_NEAR_COLOUR(shot, 300, 39 + 100, RGB(255, 255, 255));
    auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 60; };
    EXPECT_GT(shot.Count({28, 52, 66, 76}, blue), 60) << "the section icon at (28, 52)";
    EXPECT_EQ(shot.Count({14, 58, 27, 76}, blue), 0) << "nothing left of the icon";
    EXPECT_GT(shot.Count({73, 54, 300, 81}, [](COLORREF c) { return viewtest::Near(c, RGB(80, 80, 80), 16); }), 10);
    EXPECT_GT(shot.Count({30, 86, 300, 110}, [](COLORREF c) { return viewtest::Near(c, RGB(150, 150, 150), 20); }),
              10);
}

// Made while renders are held, as the module makes the window: the page on
// show renders its image once, at the size it shows at.
TEST_F(PageFrame, AWindowMadeWithRendersHeldRendersItsPageOnceAtItsShownSize) {
    {
        const ovelui::RenderHold held;
        Open(Notebook{});
    }
    TestPageView* general = Page(1);
    ASSERT_NE(general, nullptr);
    RECT client = {};
    general->GetClientRect(&client);
    EXPECT_EQ(general->renders, (std::vector<std::pair<int, int>>{{client.right, client.bottom}}));
    EXPECT_FALSE(general->PageImageWaiting());
    ClientPixels shot = viewtest::Capture(*general, L"hub7_page_held");
    EXPECT_GT(shot.Count({9, 7, 200, 37}, [](COLORREF c) { return viewtest::Near(c, RGB(255, 255, 255), 8); }), 20)
        << "page title";
    EXPECT_NEAR_COLOUR(shot, client.right - 40, 39, RGB(0xB4, 0xB4, 0xB4));
}

// The page's render throws when the hold ends, in the hold's destructor
// (the page resized while hidden, shown again before the end): the window
// stays, the page image waits, and its next read renders it.
TEST_F(PageFrame, APageRenderThatThrowsWhenTheHoldEndsRunsAtTheNextRead) {
    TestPageView* general = nullptr;
    {
        const ovelui::RenderHold held;
        general = OpenWithThePageImageWaiting();
        ASSERT_NE(general, nullptr) << "no page image waits";
        general->failingRenders = 1;
        general->ShowWindow(SW_SHOW);
    }
    EXPECT_EQ(general->failingRenders, 0) << "the hold's end rendered";
    EXPECT_TRUE(general->PageImageWaiting());
    EXPECT_TRUE(general->renders.empty());
    CDC* image = general->PageImage();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(general->PageImageWaiting());
    RECT client = {};
    general->GetClientRect(&client);
    EXPECT_EQ(general->renders, (std::vector<std::pair<int, int>>{{client.right, client.bottom}}));
    EXPECT_EQ(ImageSize(image).cx, client.right);
}

// The page image read while its render waits (renders held, the page
// resized while hidden): the render runs then, once, at the
// page's new size, and the image holds the page; the end of the hold renders
// nothing more.
TEST_F(PageFrame, ThePageImageReadWhileItsRenderWaitsIsRenderedFirst) {
    TestPageView* general = nullptr;
    {
        const ovelui::RenderHold held;
        general = OpenWithThePageImageWaiting();
        ASSERT_NE(general, nullptr) << "no page image waits";
        ASSERT_TRUE(general->renders.empty());

        CDC* image = general->PageImage();
        ASSERT_NE(image, nullptr) << "rendered on being read";
        EXPECT_FALSE(general->PageImageWaiting());
        RECT client = {};
        general->GetClientRect(&client);
        EXPECT_EQ(general->renders, (std::vector<std::pair<int, int>>{{client.right, client.bottom}}));
        EXPECT_EQ(ImageSize(image).cx, client.right);
        EXPECT_TRUE(viewtest::Near(::GetPixel(image->GetSafeHdc(), 300, 39), RGB(0xB4, 0xB4, 0xB4), 8))
            << "the first section's frame";
        EXPECT_EQ(general->PageImage(), image) << "read again: the same image";
        general->ShowWindow(SW_SHOW);
    }
    EXPECT_EQ(general->renders.size(), 1u) << "nothing waits for the end of the hold";
}

TEST_F(PageFrame, KitNotificationsReachTheControllerUnchanged) {
    Open(Notebook{});
    TestPageView* page = Page(1);
    const struct {
        UINT notification;
        UINT code;
    } cases[] = {{0x468, 100000}, {0x465, 100001}, {0x46A, 100002}};
    for (const auto& c : cases) {
        page->codes.clear();
        ::SendMessageW(page->m_hWnd, c.notification, 110023, 1);
        const std::vector<ViewCode> want = {{c.code, 110023, 1}};
        EXPECT_EQ(page->codes, want) << std::hex << c.notification;
    }
    // Enter and Escape do not close a page.
    ::SendMessageW(page->m_hWnd, WM_COMMAND, IDOK, 0);
    ::SendMessageW(page->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(::IsWindow(page->m_hWnd));
    EXPECT_TRUE(page->IsWindowVisible());
}

// ---------------------------------------------------------------- notifications

// What an XML monitor of the window gets from the command module, read back
// into one reused record.
XmlCmdMessage g_monitored;
int g_monitorCalls = 0;
void OnXmlNotice(const char* xml) {
    ++g_monitorCalls;
    XmlCmdMessageParser(g_monitored, xml);
}

TEST_F(RootView, XmlNotificationsAreReadIntoTheRecord) {
    ASSERT_NE(FakeCmdWindow(), nullptr);
    OVELAPI_AttachXMLCmdMonitor(OnXmlNotice, nullptr);
    const struct {
        const char* name;
        std::string xml;
        std::string commandName, pid;
        std::vector<std::string> params, events;
    } cases[] = {
        {"lower case, an empty param", "<ovelsettingscmd><name>X</name><param>1</param><param/></ovelsettingscmd>",
         "X", "", {"1", ""}, {}},
        {"events in order, a declaration first",
         "<?xml version=\"1.0\"?><OvelSettingsCmd><Name>CmdWifi::Scan</Name><PID>12</PID><Event>a</Event>"
         "<Event>b</Event><Event>c</Event></OvelSettingsCmd>",
         "CmdWifi::Scan", "12", {}, {"a", "b", "c"}},
        {"another first element: lists emptied, name kept",
         "<Other/><OvelSettingsCmd><Name>Y</Name><Param>2</Param></OvelSettingsCmd>", "CmdWifi::Scan", "12", {}, {}},
        {"not XML", "<OvelSettingsCmd><Name>Z", "CmdWifi::Scan", "12", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = g_monitorCalls;
        ASSERT_TRUE(FakeCmdSendXml(true, c.xml));
        PumpMessages();
        ASSERT_EQ(g_monitorCalls, before + 1);
        EXPECT_EQ(g_monitored.Name, c.commandName);
        EXPECT_EQ(g_monitored.PID, c.pid);
        EXPECT_EQ(g_monitored.Params, c.params);
        EXPECT_TRUE(g_monitored.Results.empty());
        EXPECT_EQ(g_monitored.Events, c.events);
    }
    OVELAPI_DetachXMLCmdMonitor(OnXmlNotice, nullptr);
}

}  // namespace
