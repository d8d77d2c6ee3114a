// The menu bar hosted in a test window on its own menu model, with a
// stand-in root view that records the page changes it is told of.
#include "View_MenuBar.h"
#include "resource.h"
#include "view_host.h"

#include <widgets/kit.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::Pump;

constexpr int kBarWidth = 242;
// Chosen against the 60 pixel entries: ten of them need 600, which leaves exactly 100 to scroll.
constexpr int kBarHeight = 500;

int Key(Property& p, const char* key) {
    // The -1 remains if getValue writes nothing, so a missing key is not mistaken for one that
    // holds zero.
    int value = -1;
    p.getValue(key, value);
    return value;
}

// The root view as the menu bar sees it: a view whose model gets
// "ACTIVE_VIEW" pulses.
struct RootModel {
    Model model;
};
// RootModel comes first in the base list because bases are constructed in that order. The model
// must exist before View receives its address, which an ordinary member of this class would not.
class RootStub : public RootModel, public View {
public:
    RootStub() : View(&model) {}
    void OnModelUpdate(Subject*) override { seen.push_back(Key(model, "ACTIVE_VIEW")); }
    Controller* CreateController() override { return nullptr; }
    std::vector<int> seen;
};

// Records "ACTIVE_MENU" at each notification of the menu model.
class MenuRecorder : public Observer {
public:
    // Does not attach itself. A test attaches it once the menu is built, so the pulse that builds
    // the menu is not recorded.
    explicit MenuRecorder(Model& m) : model(m) {}
    void Update(Subject*) override { seen.push_back(Key(model, "ACTIVE_MENU")); }
    Model& model;
    std::vector<int> seen;
};

bool StarterEdition() { return true; }
bool NotStarterEdition() { return false; }

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe is a global function pointer. It is set here and again in TearDown, so the
        // edition chosen by one test does not reach the next.
        g_pfnIsStarterEdition = NotStarterEdition;
        ASSERT_TRUE(host_.Open(kBarWidth + 60, kBarHeight + 60));
        // The cast to View* has to come first: View is the second base, so its address can differ
        // from that of the stub. The reinterpret_cast makes no such adjustment, and whoever reads
        // the key back gets a bare pointer.
        model_.setValue("ROOT", reinterpret_cast<int*>(static_cast<View*>(&root_)));
    }
    void TearDown() override {
        model_.Detach(&recorder_);
        // The window is destroyed before its view object is deleted, and the host goes after its
        // child. A test may have destroyed the bar's window already or never opened a bar, hence
        // both conditions.
        if (bar_ && bar_->m_hWnd) bar_->DestroyWindow();
        bar_.reset();
        host_.DestroyWindow();
        Pump();
        g_pfnIsStarterEdition = NotStarterEdition;
    }
    void Open() {
        // The new view is constructed before the assignment deletes the previous one, so for a
        // moment both exist on the same model. Tests that open the bar repeatedly destroy the old
        // window first.
        bar_ = std::make_unique<View_MenuBar>(&model_);
        bar_->Initialize();
        ASSERT_TRUE(bar_->Create(IDD_MENUBAR, &host_));
        bar_->SetWindowPos(nullptr, 0, 0, kBarWidth, kBarHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
        Pump();
    }
    // The root controller's part: the button keys, then one pulse.
    void MakeMenu(std::initializer_list<const char*> keys) {
        for (const char* key : keys) model_.setValue(key, 1);
        // MAKE_MENU is set after the button keys and followed by a single Notify, so the view
        // finds the whole set in one update. It then returns to zero without a notification, while
        // the button keys stay at 1.
        model_.setValue("MAKE_MENU", 1);
        model_.Notify();
        model_.setValue("MAKE_MENU", 0);
        Pump();
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& e : bar_->m_Buttons) ids.push_back(e.id);
        return ids;
    }
    RECT ButtonRect(size_t i) const { return testsupport::ChildRect(bar_->m_hWnd, bar_->m_Buttons[i].button->m_hWnd); }
    std::wstring Caption(size_t i) const { return testsupport::WindowText(bar_->m_Buttons[i].button->m_hWnd); }

    viewtest::HostDialog host_;
    // Declared before `recorder_` and `bar_`, which refer to it, and so destroyed after them.
    Model model_;
    RootStub root_;
    MenuRecorder recorder_{model_};
    std::unique_ptr<View_MenuBar> bar_;
};

TEST_F(MenuBar, ControllerStartsWithEveryKeyAtZero) {
    // The 7s make sure that the zeros found afterwards were written while the bar was opened and
    // are not just unset keys.
    for (const auto& row : View_MenuBar::kButtons) model_.setValue(row.key, 7);
    model_.setValue("MAKE_MENU", 7);
    model_.setValue("ACTIVE_MENU", 7);
    Open();
    EXPECT_EQ(Key(model_, "MAKE_MENU"), 0);
    EXPECT_EQ(Key(model_, "ACTIVE_MENU"), 0);
    for (const auto& row : View_MenuBar::kButtons) EXPECT_EQ(Key(model_, row.key), 0) << row.key;
    EXPECT_TRUE(bar_->m_Buttons.empty());  // nothing at the view's own initialisation
}

TEST_F(MenuBar, ButtonsFollowTheTableOrderSixtyPixelsApart) {
    struct Case {
        std::vector<const char*> keys;
        std::vector<int> ids;
        std::vector<std::wstring> captions;
    };
    // The keys are given out of order on purpose. The result is not in order of id either: 1024
    // comes before 1011.
    const std::vector<Case> cases = {
        {{"MAKE_BUTTON_SND", "MAKE_BUTTON_GEN", "MAKE_BUTTON_PM"}, {1011, 1013, 1019}, {L"General", L"Power", L"Sound"}},
        {{"MAKE_BUTTON_GEN", "MAKE_BUTTON_FB"}, {1024, 1011}, {L"Fast Boot", L"General"}},
        {{"MAKE_BUTTON_MS", "MAKE_BUTTON_WP", "MAKE_BUTTON_DP", "MAKE_BUTTON_WNET", "MAKE_BUTTON_WLNET",
          "MAKE_BUTTON_EC"},
         {1012, 1014, 1015, 1016, 1018, 1020},
         {L"ExpressCache", L"Wireless", L"Wired Network", L"Display", L"Wallpaper and Screen Saver", L"Game Mode"}},
    };
    for (const Case& c : cases) {
        Open();
        // The same steps as MakeMenu, written out because a vector cannot be passed as an
        // initializer_list.
        for (const char* key : c.keys) model_.setValue(key, 1);
        model_.setValue("MAKE_MENU", 1);
        model_.Notify();
        model_.setValue("MAKE_MENU", 0);
        Pump();
        // Fatal on a mismatch, since the loop below indexes the buttons by the expected count.
        ASSERT_EQ(Ids(), c.ids);
        for (size_t i = 0; i < c.ids.size(); ++i) {
            const RECT rc = ButtonRect(i);
            EXPECT_EQ(rc.top, static_cast<LONG>(60 * i)) << c.ids[i];
            EXPECT_EQ(rc.bottom - rc.top, 60) << c.ids[i];
            EXPECT_EQ(rc.left, 0);
            EXPECT_EQ(rc.right, kBarWidth);
            EXPECT_EQ(Caption(i), c.captions[i]) << c.ids[i];
            EXPECT_EQ(::GetDlgCtrlID(bar_->m_Buttons[i].button->m_hWnd), c.ids[i]);
        }
        EXPECT_EQ(bar_->m_nTotalHeight, 60 * static_cast<int>(c.ids.size()));
        bar_->DestroyWindow();
        // Clears the button keys, so that the next case does not build this one's entries too.
        for (const auto& row : View_MenuBar::kButtons) model_.setValue(row.key, 0);
    }
}

TEST_F(MenuBar, IdsWithoutARowMakeNoButton) {
    Open();
    // These ids lie just outside 1011 to 1020, in the gap at 1017 and on both sides of 1024. Each
    // must be refused without leaving an entry behind.
    for (int id : {1010, 1017, 1021, 1022, 1023, 1025}) EXPECT_FALSE(bar_->AddMenuButton(id)) << id;
    EXPECT_TRUE(bar_->m_Buttons.empty());
    EXPECT_TRUE(bar_->AddMenuButton(1013));
    EXPECT_EQ(Ids(), std::vector<int>{1013});
}

TEST_F(MenuBar, StarterEditionNamesTheWallpaperPageOtherwise) {
    struct Case {
        StarterEditionProbe probe;
        std::wstring caption;
    };
    const Case cases[] = {{StarterEdition, L"Screen Saver"}, {NotStarterEdition, L"Wallpaper and Screen Saver"}};
    for (const Case& c : cases) {
        // Set before the bar is opened and the button added, so the caption is made with this
        // probe in place.
        g_pfnIsStarterEdition = c.probe;
        Open();
        ASSERT_TRUE(bar_->AddMenuButton(1018));
        EXPECT_EQ(Caption(0), c.caption);
        // The other buttons keep their captions.
        ASSERT_TRUE(bar_->AddMenuButton(1019));
        EXPECT_EQ(Caption(1), L"Sound");
        bar_->DestroyWindow();
    }
}

TEST_F(MenuBar, ClickPulsesTheMenuAndTheRootView) {
    Open();
    MakeMenu({"MAKE_BUTTON_GEN", "MAKE_BUTTON_PM", "MAKE_BUTTON_SND"});
    // Attached after MakeMenu, so the click's notification is the first one recorded.
    model_.Attach(&recorder_);
    HWND power = bar_->m_Buttons[1].button->m_hWnd;
    viewtest::Post(power, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 30));
    viewtest::Post(power, WM_LBUTTONUP, 0, MAKELPARAM(100, 30));

    // Entry 1 is the button with id 1013, and the page number is 3. Later 1019 gives 9, so the
    // number is the id less 1010. A single entry also shows that setting the key back to zero
    // sends no second notification.
    EXPECT_EQ(recorder_.seen, std::vector<int>{3});
    EXPECT_EQ(Key(model_, "ACTIVE_MENU"), 0);
    EXPECT_EQ(root_.seen, std::vector<int>{3});
    EXPECT_EQ(Key(root_.model, "ACTIVE_VIEW"), 0);
    EXPECT_EQ(bar_->m_Buttons[0].button->m_nState, CEvoButton::kNormal);
    EXPECT_EQ(bar_->m_Buttons[1].button->m_nState, CEvoButton::kSelected);
    EXPECT_EQ(bar_->m_Buttons[2].button->m_nState, CEvoButton::kNormal);

    // A click on the page on show is passed on again (the selected button
    // itself ignores the mouse, so the report comes as the view gets it).
    ::SendMessageW(bar_->m_hWnd, widgets::kButtonClicked, 1013, 0);
    EXPECT_EQ(root_.seen, (std::vector<int>{3, 3}));

    // Another page: the selection moves.
    ::SendMessageW(bar_->m_hWnd, widgets::kButtonClicked, 1019, 0);
    EXPECT_EQ(root_.seen, (std::vector<int>{3, 3, 9}));
    EXPECT_EQ(bar_->m_Buttons[1].button->m_nState, CEvoButton::kNormal);
    EXPECT_EQ(bar_->m_Buttons[2].button->m_nState, CEvoButton::kSelected);
}

TEST_F(MenuBar, TenButtonsInFiveHundredPixelsScrollToOneHundred) {
    Open();
    MakeMenu({"MAKE_BUTTON_FB", "MAKE_BUTTON_GEN", "MAKE_BUTTON_EC", "MAKE_BUTTON_PM", "MAKE_BUTTON_WLNET",
              "MAKE_BUTTON_WNET", "MAKE_BUTTON_DP", "MAKE_BUTTON_WP", "MAKE_BUTTON_SND", "MAKE_BUTTON_MS"});
    ASSERT_EQ(bar_->m_Buttons.size(), 10u);
    bar_->LayoutButtons();
    EXPECT_EQ(bar_->m_nTotalHeight, 600);
    // 600 pixels of entries less the 500 of the bar.
    EXPECT_EQ(bar_->m_nMaxScrollPos, 100);

    struct Case {
        WPARAM position;
        LPARAM vertical;
        int expected;
    };
    // Through the scroll bar's report; a horizontal one moves nothing.
    const Case cases[] = {{250, 1, 100}, {40, 0, 100}, {40, 1, 40}, {41, 1, 41}, {0, 1, 0}};
    for (const Case& c : cases) {
        ::SendMessageW(bar_->m_hWnd, widgets::kScrollBarMoved, c.position, c.vertical);
        Pump();
        EXPECT_EQ(bar_->m_nScrollPos, c.expected) << c.position << ", " << c.vertical;
        EXPECT_EQ(ButtonRect(0).top, -c.expected) << c.position << ", " << c.vertical;
        // The tenth entry starts at 9 * 60 = 540. At position 100 it begins at 440 and ends at
        // 500, flush with the bottom of the bar.
        EXPECT_EQ(ButtonRect(9).top, 540 - c.expected) << c.position << ", " << c.vertical;
    }
}

TEST_F(MenuBar, PictureMarksTheSelectedEntry) {
    Open();
    MakeMenu({"MAKE_BUTTON_GEN", "MAKE_BUTTON_PM", "MAKE_BUTTON_SND"});
    // Selects directly, without a click, so the picture does not depend on the mouse handling.
    bar_->SelectButton(1013);
    const testsupport::ClientPixels shot = viewtest::Capture(*bar_, L"hub7-menu-bar");
    ASSERT_EQ(shot.width, kBarWidth);
    // Faces: normal, selected (the focus picture), normal; white below.
    EXPECT_NEAR_COLOUR(shot, 200, 30, RGB(0xF7, 0xF7, 0xF7));
    EXPECT_NEAR_COLOUR(shot, 200, 90, RGB(0x24, 0x5A, 0x9C));
    EXPECT_NEAR_COLOUR(shot, 200, 150, RGB(0xF7, 0xF7, 0xF7));
    EXPECT_NEAR_COLOUR(shot, 100, 300, RGB(255, 255, 255));
    EXPECT_NEAR_COLOUR(shot, 200, 59, RGB(0xE3, 0xE3, 0xE3));  // separator
    // Captions in (69, 12, 185, 36) of each entry: grey, white, grey.
    auto ink = [&](int top, COLORREF colour) {
        // For the entry at 60 this covers y 72 to 107. Only pixels within 10 of the full text
        // colour count, so blended glyph edges are left out and a small minimum is enough.
        const RECT area = {69, top + 12, 69 + 150, top + 48};
        return shot.Count(area, [&](COLORREF c) { return viewtest::Near(c, colour, 10); });
    };
    EXPECT_GT(ink(0, RGB(0x74, 0x74, 0x74)), 10);
    EXPECT_GT(ink(60, RGB(255, 255, 255)), 10);
    // The selected caption must have changed colour completely, with no grey text left under the
    // white.
    EXPECT_EQ(ink(60, RGB(0x74, 0x74, 0x74)), 0);
    EXPECT_GT(ink(120, RGB(0x74, 0x74, 0x74)), 10);
    // Icons at (9, 6), 48 by 48: something other than the face there.
    const RECT icon = {9, 6, 57, 54};
    // The icon's area holds 48 * 48 = 2304 pixels. More than 50 of them must differ from the plain
    // face, which shows that a picture is drawn without tying the test to its design.
    EXPECT_GT(shot.Count(icon, [](COLORREF c) { return !viewtest::Near(c, RGB(0xF7, 0xF7, 0xF7), 10); }), 50);
}

}  // namespace
