// The game mode page in this test program's settings window, with the
// public API bound to the fake command module: its sections by user, the
// switch and the game mode pushes, the option button's message to the
// mode-switching program, and the page as drawn.
#include "View_MSDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "fake_page_support.h"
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

// Wide enough that the option button follows the right edge of the page; the narrow-window test
// passes 600 by 500 instead.
constexpr RECT kMainRect = {0, 0, 900, 700};

// The defaults give the fullest page: PC type 3 with game mode status 0 makes the page exist, and
// user level 2 adds the option section.
struct Notebook {
    int userPriv = 2;
    int pcType = 3;
    std::vector<int> gameMode = {0};
};

// Has to run before the window opens, because whether the page exists is already settled when Open
// looks it up right after creating the window.
void ScriptNotebook(const Notebook& nb) {
    Define(L"CmdGetUserPermissionLevel", {nb.userPriv});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {nb.pcType});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdWiredNetwork::GetStatus", L"CmdAurivox::GetAurivoxSupport",
                                  L"CmdExpressCache::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdGameMode::GetStatus", nb.gameMode);
    // Both setters are defined again for each window, so a test may remove one, as the switch test
    // does with OnDisable, without affecting the next.
    Define(L"CmdGameMode::OnEnable");
    Define(L"CmdGameMode::OnDisable");
}

// A window of the mode-switching program's class that records 0x408.
class ShiftoraWindow {
public:
    // The class stays registered after the first instance is gone, so a later registration fails
    // harmlessly and the window is made from the existing class.
    ShiftoraWindow() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = View_MSDlg::kShiftoraClass;
        ::RegisterClassW(&wc);
        // Without WS_VISIBLE this top-level window never appears on screen, yet it can still be
        // sent messages.
        hwnd_ = ::CreateWindowExW(0, View_MSDlg::kShiftoraClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        // The record is static and outlives the instance, so whatever an earlier window received
        // is dropped here.
        received().clear();
    }
    ~ShiftoraWindow() { ::DestroyWindow(hwnd_); }
    HWND hwnd() const { return hwnd_; }
    // Static because the window procedure gets no instance pointer and must reach the same list as
    // the tests.
    static std::vector<std::pair<WPARAM, LPARAM>>& received() {
        static std::vector<std::pair<WPARAM, LPARAM>> r;
        return r;
    }

private:
    // Runs only when this thread dispatches messages, so a posted message shows in the record
    // after a pump. Everything still goes on to DefWindowProcW, without which the window could not
    // even be created.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == View_MSDlg::kShowOptionsMessage) received().emplace_back(w, l);
        return ::DefWindowProcW(h, m, w, l);
    }
    HWND hwnd_ = nullptr;
};

class GameModePage : public ::testing::Test {
protected:
    // The function statics set this up once per process, the simulated machine before the API. The
    // machine is never deleted, so it stays in place until the process ends.
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-gamemode");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(View_MSDlg::kPageId, &MakeGameModePageView);
    }
    void TearDown() override { CloseTestMainWindow(); }

    // Opens the window; the page is shown from the menu when it exists.
    void Open(const Notebook& nb, RECT rect = kMainRect) {
        // Closing first lets a test call Open once per table row, with the commands scripted
        // afresh between two windows.
        CloseTestMainWindow();
        ScriptNotebook(nb);
        main_ = OpenTestMainWindow(rect);
        // A failed ASSERT leaves only this helper, not the test that called it, which is why the
        // tests check page_ again after Open.
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        page_ = dynamic_cast<View_MSDlg*>(root_->FindPage(View_MSDlg::kPageId));
        // No page is a valid outcome here, the one NoPageWithoutGameModeSupport looks for, so the
        // menu click and the checks on the page are skipped.
        if (!page_) return;
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + View_MSDlg::kPageId, 0);
        viewtest::Pump();
        ASSERT_TRUE(page_->IsWindowVisible());
        // Pushes made while opening and showing the page fall before this mark, leaving NewPushes
        // with what the test itself causes.
        Mark();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    // This prefix takes in OnEnable and OnDisable but not GetStatus, so status reads don't count
    // as switching.
    std::vector<std::wstring> NewPushes() const { return pagetest::Pushes(mark_, L"CmdGameMode::On"); }
    int Key(const char* key) const {
        // No test expects -1, so a lookup that leaves the value untouched fails the comparison.
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::vector<int> SectionIds() const {
        std::vector<int> ids;
        for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
        return ids;
    }
    // Sends the page the notice of a changed switch without touching the control. The control's
    // own check mark has to be brought in line by ShowAgain or SetCheck.
    void Switch(int state) {
        viewtest::Post(page_->m_hWnd, widgets::kSlideSwitchChanged, View_MSDlg::kGameModeSwitch, state);
    }
    // Activation is when the page puts its switch at the stored state, so going off and on again
    // refreshes the control.
    void ShowAgain() {
        page_->OnActivate(false);
        page_->OnActivate(true);
        viewtest::Pump();
    }

    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_MSDlg* page_ = nullptr;
    size_t mark_ = 0;
};

// Content starts at 39 and each section takes 143 rows: 39 + 143 = 182 with one section, 182 + 143
// = 325 with two. Section 26 therefore starts at 182.
TEST_F(GameModePage, SectionsByUser) {
    const struct {
        int userPriv;
        std::vector<int> sections;
        int height;
    } cases[] = {{2, {25, 26}, 325}, {1, {25}, 182}, {0, {25}, 182}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userPriv);
        Notebook nb;
        nb.userPriv = c.userPriv;
        Open(nb);
        ASSERT_NE(page_, nullptr);
        EXPECT_EQ(SectionIds(), c.sections);
        EXPECT_EQ(page_->m_nVContentsSize, c.height);
        EXPECT_EQ(Key("MS_INITIALIZE"), 1);
        EXPECT_EQ(Key("MS_GAMEMODE"), 1);
        EXPECT_EQ(Key("MS_GAMEOPTION"), c.userPriv == 2 ? 1 : 0);
        EXPECT_NE(page_->GameModeSwitch(), nullptr);
        EXPECT_EQ(page_->OptionButton() != nullptr, c.userPriv == 2);
        SectionEntry s{};
        if (c.userPriv == 2) {
            ASSERT_TRUE(page_->GetSectionOffset(26, s));
            EXPECT_EQ(s.y, 39 + 143);
        }
    }
}

TEST_F(GameModePage, NoPageWithoutGameModeSupport) {
    // The last row keeps the working status 0, so PC type 1 alone is what removes the page.
    const struct {
        std::vector<int> status;
        int pcType;
    } cases[] = {{{kMissing}, 3}, {{2}, 3}, {{0}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pcType);
        Notebook nb;
        nb.gameMode = c.status;
        nb.pcType = c.pcType;
        Open(nb);
        EXPECT_EQ(page_, nullptr);
    }
}

TEST_F(GameModePage, SwitchStartsOffAndSwitchesGameMode) {
    Open(Notebook{});
    ASSERT_NE(page_, nullptr);
    // The scripted status 0 ends up as 2 in the model, distinct from the 0 and 1 that a switch
    // change stores.
    EXPECT_EQ(Key("GAMEMODE_ENABLE"), 2);
    EXPECT_EQ(page_->GameModeSwitch()->m_nCheck, 0) << "the unknown state shows off";
    EXPECT_TRUE(NewPushes().empty()) << "showing the page pushes no switch";

    Switch(1);
    EXPECT_EQ(Key("GAMEMODE_ENABLE"), 1);
    Switch(0);
    EXPECT_EQ(Key("GAMEMODE_ENABLE"), 0);
    Switch(1);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdGameMode::OnEnable", L"CmdGameMode::OnDisable",
                                                      L"CmdGameMode::OnEnable"}));
    // Another showing puts the switch at the stored state.
    page_->GameModeSwitch()->SetCheck(0);
    // The control was just set to 0 by hand while the model holds 1, so a 1 afterwards can only
    // come from the model.
    ShowAgain();
    EXPECT_EQ(page_->GameModeSwitch()->m_nCheck, 1);

    // Other ids change nothing; a missing command still stores the state.
    Mark();
    // The state 0 differs from the stored 1, so a page that ignored the id would be caught by the
    // next check.
    viewtest::Post(page_->m_hWnd, widgets::kSlideSwitchChanged, View_MSDlg::kGameModeSwitch + 5, 0);
    EXPECT_EQ(Key("GAMEMODE_ENABLE"), 1);
    FakeCmdRemove(L"CmdGameMode::OnDisable");
    Switch(0);
    EXPECT_EQ(Key("GAMEMODE_ENABLE"), 0);
    EXPECT_TRUE(NewPushes().empty());
}

TEST_F(GameModePage, OptionButtonPostsToTheModeSwitchingProgram) {
    Open(Notebook{});
    ASSERT_NE(page_, nullptr);
    ASSERT_NE(page_->OptionButton(), nullptr);
    // No such window: nothing happens.
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_MSDlg::kOptionButton, 0);
    viewtest::Pump();
    {
        // Created only after the first click, and destroyed at the end of the block, so that first
        // click had no window to reach.
        ShiftoraWindow shiftora;
        ASSERT_NE(shiftora.hwnd(), nullptr);
        ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_MSDlg::kGameModeSwitch, 0);
        ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, 190000, 0);
        viewtest::Pump();
        EXPECT_TRUE(ShiftoraWindow::received().empty()) << "other buttons post nothing";
        ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_MSDlg::kOptionButton, 0);
        viewtest::Pump();
        // One entry exactly: the click made before this window existed must not turn up late.
        EXPECT_EQ(ShiftoraWindow::received(), (std::vector<std::pair<WPARAM, LPARAM>>{{0, 0}}));
    }
    EXPECT_EQ(Key("GAMEMODE_ENABLE"), 2) << "the controller heard nothing";
    // The bare prefix is wider than the one in NewPushes and would also catch a status read or
    // another feature's command.
    EXPECT_TRUE(pagetest::Pushes(mark_, L"Cmd").empty());
}

TEST_F(GameModePage, PageAsDrawn) {
    Open(Notebook{});
    ASSERT_NE(page_, nullptr);
    Switch(1);
    ShowAgain();  // the switch shows the stored state
    RECT client = {};
    page_->GetClientRect(&client);
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_game_mode_page");
    ASSERT_GT(p.width, 0);
    const int y25 = 39, y26 = 182;
    // Smoothed letters blend into the background, so the checks match within a tolerance and ask
    // for a handful of pixels rather than an exact count.
    auto inkOf = [](COLORREF want, int tolerance) {
        return [=](COLORREF c) { return viewtest::Near(c, want, tolerance); };
    };
    EXPECT_GT(p.Count(RECT{35, y25 + 90, 70, y25 + 124}, inkOf(RGB(0x74, 0x74, 0x74), 12)), 5) << "grey OFF";
    EXPECT_GT(p.Count(RECT{155, y25 + 90, 190, y25 + 124}, inkOf(RGB(0x82, 0xE1, 0x00), 30)), 5) << "green ON";
    const RECT sw = ChildRect(page_->m_hWnd, page_->GameModeSwitch()->m_hWnd);
    EXPECT_EQ(sw.left, 72);
    EXPECT_EQ(sw.top, y25 + 84);
    EXPECT_EQ(sw.right - sw.left, 80);
    // The switch covers x 72 to 152; the probe is 17 in from its right edge, at x 135.
    EXPECT_NEAR_COLOUR(p, 152 - 17, sw.top + 17, RGB(0x2B, 0x7C, 0xD3));  // thumb on the right: on
    const RECT option = ChildRect(page_->m_hWnd, page_->OptionButton()->m_hWnd);
    EXPECT_EQ(option.left, client.right - 125);
    EXPECT_EQ(option.top, y26 + 99);
    EXPECT_EQ(option.right - option.left, 110);
    EXPECT_EQ(option.bottom - option.top, 38);
    EXPECT_NEAR_COLOUR(p, option.left + 5, option.top + 19, pagetest::ProbeColour(7236));
    // Both sections carry their titles; the option section has no OFF/ON.
    auto titleInk = [](COLORREF c) { return viewtest::Near(c, RGB(80, 80, 80), 20); };
    EXPECT_GT(p.Count(RECT{73, y25 + 15, 300, y25 + 42}, titleInk), 10);
    EXPECT_GT(p.Count(RECT{73, y26 + 15, 300, y26 + 42}, titleInk), 10);
    EXPECT_EQ(p.Count(RECT{155, y26 + 90, 190, y26 + 124}, inkOf(RGB(0x82, 0xE1, 0x00), 30)), 0);

    // Switched off again: the thumb moves to the left.
    Switch(0);
    // Switch only tells the page, so the control is moved by hand before the second picture.
    page_->GameModeSwitch()->SetCheck(0);
    const ClientPixels off = viewtest::Capture(*page_, L"hub7_game_mode_page_off");
    EXPECT_NEAR_COLOUR(off, 72 + 16, sw.top + 17, RGB(0x8A, 0x8A, 0x8A));
}

TEST_F(GameModePage, NarrowWindowKeepsTheOptionButtonAtItsPagePosition) {
    Open(Notebook{}, RECT{0, 0, 600, 500});
    ASSERT_NE(page_, nullptr);
    RECT client = {};
    page_->GetClientRect(&client);
    // From 486 on, the button sits 125 left of the client's right edge; in a narrower window it
    // stays at 486 - 125 = 361 in page coordinates and may lie partly out of view.
    ASSERT_LT(client.right, 486);
    page_->ScrollTo(CViewContents_BaseDlg::kHorizontalBar, 20);
    page_->UpdateLayout();
    const RECT option = ChildRect(page_->m_hWnd, page_->OptionButton()->m_hWnd);
    // Uses the position the page really scrolled to, which need not be the 20 asked for.
    EXPECT_EQ(option.left, 361 - page_->m_nHPos);
    EXPECT_EQ(option.top, 182 + 99 - page_->m_nVPos);
}

}  // namespace
