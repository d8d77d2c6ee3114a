// The display page in this test program's settings window, with the public
// API bound to the fake command module: its sections from the commands, the
// display choices, the display mode guards, colour modes, brightness and the
// sensor check boxes, and the page as drawn.
#include "Controller_DPDlg.h"
#include "View_DPDlg.h"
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
#include <widgets/list_button.h>
#include <widgets/progress_bars.h>
#include <widgets/text_buttons.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testsupport;
using pagetest::Define;
using pagetest::kMissing;

namespace {

// The window is 700 pixels high while the full page comes to 876, so the page can scroll. Checks
// on the lower sections therefore have to take the scroll position into account.
constexpr RECT kMainRect = {0, 0, 900, 700};

// Values the scripted commands hand back. The defaults describe a machine with all three sections,
// two display devices and the panel as current mode, so a test sets just the fields it is about.
struct Notebook {
    int pcType = 1;
    int monitors = 2;
    int installed = 1;
    int allDevices = 2;
    int mode = 0;
    int hubUi = 4;
    int switched = 1;  // result of SetDisplayMode
    // 1 brings the brightness section and 0 leaves it out. When the command is missing the page
    // stores 2, which also leaves it out.
    int lcd = 1;
    // 1 shows the two sensor check boxes and 2 hides them, which also makes the brightness section
    // shorter.
    int sensor = 1;
    int sensorAc = 1;
    int sensorDc = 0;
    // Counted from 1, while the bar counts from 0: level 4 puts the bar at 3.
    int level = 4;
    // State of the movie colour check box: 1 shows it checked. The stored default of 2 for a
    // missing command hides it.
    int colour = 0;
    int colourMode = 1;
    int intel = 1;
};

// The thirteen commands the page reads its state from, one for each key in the defaults table of
// MissingCommandsStoreTheirDefaults. A getter added to the page belongs in both places.
const wchar_t* const kDisplayGetters[] = {
    L"CmdDisplaySetting::GetConnectMonitorCount", L"CmdDisplaySetting::GetInstalledDisplay",
    L"CmdDisplaySetting::GetAllDeviceMonitorCount", L"CmdDisplaySetting::GetDisplayMode",
    L"CmdDisplaySetting::GetDisplaySettingsHubUI", L"CmdLCDBrightness::GetStatus", L"CmdLCDBrightness::GetALSStatus",
    L"CmdLCDBrightness::GetALSACStatus", L"CmdLCDBrightness::GetALSDCStatus", L"CmdLCDBrightness::GetBrightnessLevel",
    L"CmdDisplayColor::GetStatus", L"CmdDisplayColor::GetColorMode", L"CmdDisplayColor::GetIntelSupport"};

// Defines the whole set again on each call, so a command that an earlier Open removed is back
// before the next window is made.
void ScriptNotebook(const Notebook& nb) {
    Define(L"CmdGetUserPermissionLevel", {1});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {nb.pcType});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    // These commands belong to features outside the display page and are taken away, so that they
    // do not answer while the window opens.
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdExpressCache::GetStatus", L"CmdWiredNetwork::GetStatus",
                                  L"CmdAurivox::GetAurivoxSupport", L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdDisplaySetting::GetConnectMonitorCount", {nb.monitors});
    Define(L"CmdDisplaySetting::GetInstalledDisplay", {nb.installed});
    Define(L"CmdDisplaySetting::GetAllDeviceMonitorCount", {nb.allDevices});
    Define(L"CmdDisplaySetting::GetDisplayMode", {nb.mode});
    Define(L"CmdDisplaySetting::GetDisplaySettingsHubUI", {nb.hubUi});
    Define(L"CmdDisplaySetting::SetDisplayMode", {nb.switched});
    Define(L"CmdLCDBrightness::GetStatus", {nb.lcd});
    Define(L"CmdLCDBrightness::GetALSStatus", {nb.sensor});
    Define(L"CmdLCDBrightness::GetALSACStatus", {nb.sensorAc});
    Define(L"CmdLCDBrightness::GetALSDCStatus", {nb.sensorDc});
    Define(L"CmdLCDBrightness::GetBrightnessLevel", {nb.level});
    Define(L"CmdDisplayColor::GetStatus", {nb.colour});
    Define(L"CmdDisplayColor::GetColorMode", {nb.colourMode});
    Define(L"CmdDisplayColor::GetIntelSupport", {nb.intel});
    // The setters get no scripted result. Tests judge them by the recorded push and its arguments.
    for (const wchar_t* setter :
         {L"CmdDisplaySetting::RunDisplaySettingDetail", L"CmdLCDBrightness::SetBrightnessLevel",
          L"CmdLCDBrightness::SetALSACStatus", L"CmdLCDBrightness::SetALSDCStatus", L"CmdDisplayColor::SetColorMode",
          L"CmdDisplayColor::SetAutoColorMode", L"CmdProgramExecution::CmdExecuteHelp"})
        Define(setter);
}

// A test calls Open with a Notebook, acts on the page, then compares the recorded pushes, the
// model keys and the controls. Open ends by taking a mark, so NewPushes starts out free of the
// reads made while the page came up.
class DisplayPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Function statics run once per process, even if the suite is set up again. The instance
        // is never deleted and so lives until the process ends; it is made before the API is
        // initialised.
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-display");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    void SetUp() override {
        RegisterTestPages();
        // This has to be in place before Open creates the main window and asks for the page.
        SetPageViewMaker(View_DPDlg::kPageId, &MakeDisplayPageView);
    }
    void TearDown() override { CloseTestMainWindow(); }

    // The page on show; `absent` commands are taken away first.
    void Open(const Notebook& nb, const std::vector<const wchar_t*>& absent = {}) {
        // Lets a test call Open repeatedly in a loop. Pointers to the former window, page or
        // controls must not be used after this.
        CloseTestMainWindow();
        ScriptNotebook(nb);
        // The removal has to come after ScriptNotebook, which would otherwise define the commands
        // again.
        for (const wchar_t* command : absent) FakeCmdRemove(command);
        main_ = OpenTestMainWindow(kMainRect);
        // The ASSERT macros need a function returning void, which is why Open leaves its results
        // in members instead of returning the page.
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        // Taken before the menu click, so that a test can still look at what the page read while
        // it was being shown. The mark at the end of Open is too late for that.
        openMark_ = pagetest::PushMark();
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + View_DPDlg::kPageId, 0);
        viewtest::Pump();
        page_ = dynamic_cast<View_DPDlg*>(root_->FindPage(View_DPDlg::kPageId));
        ASSERT_NE(page_, nullptr);
        ASSERT_TRUE(page_->IsWindowVisible());
        Mark();
    }
    void Mark() { mark_ = pagetest::PushMark(); }
    // Pushes since the latest Mark, in order. Each is the command name followed by its arguments,
    // v: for a number and s: for a string, as in "CmdDisplaySetting::SetDisplayMode v:3 v:1". The
    // default prefix lets all the commands through.
    std::vector<std::wstring> NewPushes(const std::wstring& prefix = L"Cmd") const {
        return pagetest::Pushes(mark_, prefix);
    }
    int Key(const char* key) const {
        // No test expects -1, so a key that leaves the variable untouched shows up as a failure
        // instead of passing for a stored 0.
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    std::vector<int> SectionIds() const {
        std::vector<int> ids;
        for (const SectionEntry& s : page_->m_Sections) ids.push_back(s.id);
        return ids;
    }
    int SectionY(int id) const {
        SectionEntry s{};
        // -1 stands for a section the page does not have; a present one gives its top in page
        // contents, without the scroll position.
        return page_->GetSectionOffset(id, s) ? s.y : -1;
    }
    // Relative to the page's client area as it is now scrolled, unlike SectionY.
    RECT Rect(CWnd& child) const { return ChildRect(page_->m_hWnd, child.m_hWnd); }
    // A press and release on a radio button, as the mouse gives them.
    void Press(UINT radioId) {
        // The messages go to the radio itself, at a point inside its 19 by 19 pixels. This differs
        // from sending BN_CLICKED to the page, which does not ask for a switch.
        HWND radio = page_->Radio(radioId)->m_hWnd;
        ::SendMessageW(radio, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(9, 9));
        ::SendMessageW(radio, WM_LBUTTONUP, 0, MAKELPARAM(9, 9));
        viewtest::Pump();
    }
    // Gives 0 when nothing is marked and the radio's id when exactly one is. Once two are found
    // the result stays 1, which matches no expected id, so a leftover mark fails the test.
    UINT MarkedRadio() {
        UINT marked = 0;
        for (UINT id : {View_DPDlg::kPanelRadio, View_DPDlg::kProjectorRadio, View_DPDlg::kCloneRadio,
                        View_DPDlg::kExtendRadio}) {
            CRadioButton* r = page_->Radio(id);
            const bool checked = r->GetCheck() == BST_CHECKED;
            // The radio holds its state twice, as the button's check and as its own flag. Code
            // that changes one without the other is caught here, whichever test is running.
            EXPECT_EQ(checked, r->m_bSelected != FALSE) << id << ": check mark and selection flag agree";
            if (checked) marked = marked ? 1 : id;  // 1: more than one
        }
        return marked;
    }
    // Returns a list and not a single id, so that two buttons selected at once fail the
    // comparison.
    std::vector<UINT> SelectedColourButtons() const {
        std::vector<UINT> ids;
        for (const auto& b : page_->ColourButtons())
            if (b->m_nState == CEvoButton::kSelected) ids.push_back(static_cast<UINT>(b->GetDlgCtrlID()));
        return ids;
    }

    // Set by Open and good until the window is closed; the fixture does not delete them.
    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_DPDlg* page_ = nullptr;
    size_t openMark_ = 0;
    size_t mark_ = 0;
};

// Sections stack from y 39. Section 19 takes 255 pixels, section 20 takes 227 or 172 without the
// sensor, and section 21 takes 355 or 285 without Intel graphics. The full page is thus 39 + 255 +
// 227 + 355 = 876.
TEST_F(DisplayPage, SectionsAndHeightsFollowTheCommands) {
    Notebook all;
    Notebook noBrightness;
    // Section 21 moves up into the free place at 294, giving a height of 294 + 355 = 649.
    noBrightness.lcd = 0;
    Notebook noSensor;
    noSensor.sensor = 2;
    noSensor.intel = 0;
    Notebook desktop;
    desktop.pcType = 3;
    Notebook tablet;
    tablet.pcType = 4;
    // Without Intel graphics the colour section is 285 high, which separates this case from the
    // first; PC type 4 by itself keeps all the sections.
    tablet.intel = 0;
    const struct {
        const char* name;
        Notebook nb;
        std::vector<int> sections;
        std::vector<int> ys;
        int height;
    } cases[] = {
        {"everything, Intel graphics", all, {19, 20, 21}, {39, 294, 521}, 876},
        {"no brightness control", noBrightness, {19, 21}, {39, 294}, 649},
        {"no light sensor, other graphics", noSensor, {19, 20, 21}, {39, 294, 466}, 39 + 255 + 172 + 285},
        {"PC type 3: no colour section", desktop, {19, 20}, {39, 294}, 39 + 255 + 227},
        {"PC type 4", tablet, {19, 20, 21}, {39, 294, 521}, 39 + 255 + 227 + 285},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.nb);
        EXPECT_EQ(SectionIds(), c.sections);
        for (size_t i = 0; i < c.ys.size(); ++i) EXPECT_EQ(SectionY(c.sections[i]), c.ys[i]);
        EXPECT_EQ(page_->m_nVContentsSize, c.height);
        EXPECT_EQ(Key("DP_INITIALIZE"), 1);
        EXPECT_EQ(page_->BrightnessBar() != nullptr, c.nb.lcd == 1);
        // Intel graphics add the no-effect button to the four mode buttons. PC type 3 has no
        // colour section and so no buttons at all, even though its intel value is 1.
        EXPECT_EQ(page_->ColourButtons().size(), c.nb.pcType == 3 ? 0u : (c.nb.intel == 1 ? 5u : 4u));
        // A later showing reads the groups once more and keeps the sections.
        Mark();
        // Showing the page again must refresh the values without adding the sections a second
        // time.
        page_->OnActivate(true);
        EXPECT_EQ(NewPushes(L"CmdDisplaySetting::GetDisplayMode").size(), 1u);
        EXPECT_EQ(NewPushes(L"CmdDisplayColor::GetIntelSupport").size(), 1u);
        EXPECT_EQ(SectionIds(), c.sections);
    }
}

TEST_F(DisplayPage, MissingCommandsStoreTheirDefaults) {
    // Every getter is gone while the setters stay, so each key has to come from the page's own
    // default.
    Open(Notebook{}, std::vector<const wchar_t*>(std::begin(kDisplayGetters), std::end(kDisplayGetters)));
    const struct {
        const char* key;
        int value;
    } defaults[] = {{"DISPLAYSETTING_MONITOR_COUNT", 1}, {"DISPLAYSETTING_INSTALLED_DISPLAY_COUNT", 1},
                    {"DISPLAYSETTING_ALLDEVICE_COUNT", 1}, {"DISPLAYSETTING_SETTINGSHUB_UI", 0},
                    {"DISPLAYSETTING_MODE", 0}, {"LCD_BRIGHTNESS_ENABLE", 2}, {"ALS_ENABLE", 2},
                    {"ALS_AC_ENABLE", 0}, {"ALS_DC_ENABLE", 0}, {"DISPLAY_BRIGHTNESS", 0},
                    {"DISPLAYCOLOR_ENABLE", 2}, {"DISPLAYCOLOR_MODE", 0}, {"DISPLAYCOLOR_INTEL_ENABLE", 0}};
    for (const auto& d : defaults) EXPECT_EQ(Key(d.key), d.value) << d.key;
    // Switching only, and colour without Intel graphics: 39 + 255 + 285.
    EXPECT_EQ(SectionIds(), (std::vector<int>{19, 21}));
    EXPECT_EQ(page_->m_nVContentsSize, 579);
    // The layout value falls back to 0, which like other unknown values offers the panel alone.
    EXPECT_EQ(page_->OfferedChoices(), (std::vector<UINT>{View_DPDlg::kPanelRadio}));
    EXPECT_FALSE(page_->Check(View_DPDlg::kMovieColourCheck)->IsWindowVisible()) << "movie colour not supported";
}

// The layout value picks the set of choices, and two things change it: PC type 3 drops the
// projector from layout 4, and the starter edition swaps extend for the projector in layout 3. An
// unknown value such as 7 leaves the panel.
TEST_F(DisplayPage, ChoicesFollowTheLayoutValueWithRadiosEvery112Pixels) {
    using V = View_DPDlg;
    Notebook nb;
    const struct {
        int hubUi;
        int pcType;
        int starter;
        std::vector<UINT> choices;
    } cases[] = {
        {2, 1, 0, {V::kPanelRadio, V::kExtendRadio}},
        {3, 1, 0, {V::kPanelRadio, V::kCloneRadio, V::kExtendRadio}},
        {3, 1, 1, {V::kPanelRadio, V::kProjectorRadio, V::kCloneRadio}},
        {4, 3, 0, {V::kPanelRadio, V::kCloneRadio, V::kExtendRadio}},
        {4, 1, 0, {V::kPanelRadio, V::kProjectorRadio, V::kCloneRadio, V::kExtendRadio}},
        {7, 1, 0, {V::kPanelRadio}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.hubUi) + ", PC type " + std::to_string(c.pcType) + ", starter " +
                     std::to_string(c.starter));
        nb.hubUi = c.hubUi;
        nb.pcType = c.pcType;
        Open(nb);
        // The starter edition comes from the system; the view reads the key.
        page_->GetModel()->SetValue("XP_START_EDITION", c.starter);
        // Open has already laid out the choices with the system's own edition, so they are laid
        // out again now that the key is changed.
        page_->ShowDisplayChoices(2);
        EXPECT_EQ(page_->OfferedChoices(), c.choices);
        for (UINT id : {V::kPanelRadio, V::kProjectorRadio, V::kCloneRadio, V::kExtendRadio}) {
            CRadioButton* radio = page_->Radio(id);
            const auto at = std::find(c.choices.begin(), c.choices.end(), id);
            ASSERT_EQ(radio->IsWindowVisible() != FALSE, at != c.choices.end()) << id;
            // A hidden radio has no place in the row, so its rectangle is not checked.
            if (at == c.choices.end()) continue;
            // The place counts offered choices, not a fixed slot per radio. In layout 2 extend is
            // second, so k is 1 and its left edge is 65 + 112 = 177; in layout 4 it is fourth, at
            // 401.
            const int k = static_cast<int>(at - c.choices.begin());
            const RECT rc = Rect(*radio);
            EXPECT_EQ(rc.left, 65 + 112 * k) << id;
            EXPECT_EQ(rc.top, 39 + 135) << id;
            EXPECT_EQ(rc.right - rc.left, 19);
            EXPECT_EQ(rc.bottom - rc.top, 19);
        }
    }
}

// With one display device every choice but the panel is grey, with its
// disabled picture and a disabled radio; with two they are live.
TEST_F(DisplayPage, OneDisplayDeviceGreysTheOtherChoices) {
    // Top of section 19; the offsets below are counted from it.
    const int y = 39;
    for (int devices : {1, 2}) {
        SCOPED_TRACE(std::to_string(devices) + " display devices");
        Notebook nb;
        nb.allDevices = devices;
        Open(nb);
        const testsupport::ClientPixels p =
            viewtest::Capture(*page_, L"hub7_display_choices_" + std::to_wstring(devices));
        ASSERT_GT(p.width, 0);
        EXPECT_TRUE(page_->Radio(View_DPDlg::kPanelRadio)->IsWindowEnabled());
        const unsigned enabled[] = {7348, 7351, 7342, 7344};
        // The first number is the same in both lists because the panel's picture does not change
        // with the number of devices.
        const unsigned disabled[] = {7348, 7352, 7343, 7345};
        const UINT radios[] = {View_DPDlg::kPanelRadio, View_DPDlg::kProjectorRadio, View_DPDlg::kCloneRadio,
                               View_DPDlg::kExtendRadio};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const unsigned picture = devices == 1 ? disabled[k] : enabled[k];
            // A probe is one point of a picture with its colour. Added to the place where the
            // picture is drawn, it tells which of the two pictures is on the screen.
            const ArtProbe probe = pagetest::Probe(picture);
            EXPECT_NEAR_COLOUR(p, 30 + 112 * k + probe.x, y + 75 + probe.y, static_cast<COLORREF>(probe.colour));
            EXPECT_EQ(page_->Radio(radios[k])->IsWindowEnabled() != FALSE, k == 0 || devices > 1);
            // The label's ink: 0x747474 when live; 0xBABABA on white never
            // gets darker than itself.
            const bool live = k == 0 || devices > 1;
            const RECT label = {20 + 112 * k, y + 155, 20 + 112 * k + 112, y + 195};
            // The inks are greys with equal channels, so green alone is enough. 0x90 lies between
            // 0x74 and 0xBA and separates live from grey ink.
            const int dark = p.Count(label, [](COLORREF c) { return GetGValue(c) < 0x90; });
            const int grey = p.Count(label, [](COLORREF c) { return viewtest::Near(c, RGB(0xBA, 0xBA, 0xBA), 8); });
            if (live) {
                EXPECT_GT(dark, 10) << "live label ink";
            } else {
                EXPECT_EQ(dark, 0) << "grey label ink only";
                EXPECT_GT(grey, 10);
            }
        }
    }
}

// The projector needs exactly two monitors: 1 and 3 both bring the warning. With two installed
// panels, clone goes through with three devices but not with four. The mode numbers are 0 panel, 1
// projector, 2 extend and 3 clone, which is not the order of the radios on the page.
TEST_F(DisplayPage, DisplayModeGuardsAndFailedSwitchesPutTheChoiceBack) {
    using V = View_DPDlg;
    const struct {
        const char* name;
        int mode;        // current
        int monitors;
        int installed;
        int allDevices;
        int switched;    // SetDisplayMode's result
        UINT press;
        bool warning;
        std::vector<std::wstring> pushes;
        int modeAfter;
        UINT markedAfter;
    } cases[] = {
        {"projector with one monitor", 0, 1, 1, 2, 1, V::kProjectorRadio, true, {}, 0, V::kPanelRadio},
        {"projector with three monitors", 0, 3, 1, 3, 1, V::kProjectorRadio, true, {}, 0, V::kPanelRadio},
        {"clone with two panels and four devices", 0, 2, 2, 4, 1, V::kCloneRadio, true, {}, 0, V::kPanelRadio},
        {"clone with two panels and three devices", 0, 2, 2, 3, 1, V::kCloneRadio, false,
         {L"CmdDisplaySetting::SetDisplayMode v:3 v:1"}, 3, V::kCloneRadio},
        {"projector with two monitors", 0, 2, 1, 2, 1, V::kProjectorRadio, false,
         {L"CmdDisplaySetting::SetDisplayMode v:1 v:1"}, 1, V::kProjectorRadio},
        {"extend that fails", 0, 2, 1, 2, 0, V::kExtendRadio, false, {L"CmdDisplaySetting::SetDisplayMode v:2 v:1"}, 0,
         V::kPanelRadio},
        {"back to the panel", 2, 2, 1, 2, 1, V::kPanelRadio, false, {L"CmdDisplaySetting::SetDisplayMode v:0 v:1"}, 0,
         V::kPanelRadio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Notebook nb;
        nb.mode = c.mode;
        nb.monitors = c.monitors;
        nb.installed = c.installed;
        nb.allDevices = c.allDevices;
        nb.switched = c.switched;
        Open(nb);
        // The press runs inside the helper because the warning may open during it; the helper
        // answers with OK and reports whether a popup came.
        const bool popup = pagetest::AnswerPopup([&] { Press(c.press); }, kConfirmOkButton);
        EXPECT_EQ(popup, c.warning);
        // An empty list for the guarded cases shows that they stop before the command is sent. The
        // failing extend does send it, and only the result 0 puts things back.
        EXPECT_EQ(NewPushes(L"CmdDisplaySetting::Set"), c.pushes);
        // The key and the mark are both checked, since a refused or failed switch must leave the
        // two on the old mode.
        EXPECT_EQ(Key("DISPLAYSETTING_MODE"), c.modeAfter);
        EXPECT_EQ(MarkedRadio(), c.markedAfter);
    }
}

TEST_F(DisplayPage, OnlyAPressOnAnUnmarkedRadioAsksForASwitch) {
    Notebook nb;
    nb.mode = 2;
    Open(nb);
    // The next press only means something if extend is already marked, so the test stops here
    // otherwise.
    ASSERT_EQ(MarkedRadio(), View_DPDlg::kExtendRadio);
    Press(View_DPDlg::kExtendRadio);  // already marked
    // A click the program makes, not the mouse.
    CRadioButton* clone = page_->Radio(View_DPDlg::kCloneRadio);
    ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(View_DPDlg::kCloneRadio, BN_CLICKED),
                   reinterpret_cast<LPARAM>(clone->m_hWnd));
    viewtest::Pump();
    // The mark from Open still stands, so this covers both the press on the marked radio and the
    // click made by the program.
    EXPECT_TRUE(NewPushes(L"CmdDisplaySetting::Set").empty());

    // To the panel through the controller, then extend again: mode 2.
    Press(View_DPDlg::kPanelRadio);
    ASSERT_EQ(MarkedRadio(), View_DPDlg::kPanelRadio);
    Press(View_DPDlg::kExtendRadio);
    // No new mark was taken, so exactly these two pushes over the whole test also confirm that the
    // earlier steps sent nothing.
    EXPECT_EQ(NewPushes(L"CmdDisplaySetting::Set"),
              (std::vector<std::wstring>{L"CmdDisplaySetting::SetDisplayMode v:0 v:1",
                                         L"CmdDisplaySetting::SetDisplayMode v:2 v:1"}));
    EXPECT_EQ(MarkedRadio(), View_DPDlg::kExtendRadio);
}

TEST_F(DisplayPage, ColourButtonsPushTheirModeAndShowTheChosenOne) {
    // Colour mode commands carry the user name as a string argument, on reading as well as on
    // setting.
    const std::wstring user = L"s:" + std::wstring(GetCurrentUserName().GetString());
    Notebook nb;
    nb.colourMode = 2;
    Open(nb);
    EXPECT_EQ(SelectedColourButtons(), (std::vector<UINT>{View_DPDlg::kColourMode1 + 2}));
    // Read from openMark_, because the page asks for the mode while Open is still running, before
    // mark_ is taken.
    const std::vector<std::wstring> colourReads = pagetest::Pushes(openMark_, L"CmdDisplayColor::GetColorMode");
    ASSERT_FALSE(colourReads.empty());
    EXPECT_EQ(colourReads[0], L"CmdDisplayColor::GetColorMode " + user);

    const struct {
        UINT button;
        // The no-effect button has mode 11; the others count from 0, so the button kColourMode1 +
        // 3 sends 3. Unlike a marked radio, a selected colour button sends its mode again when
        // clicked.
        int mode;
    } clicks[] = {{View_DPDlg::kNoEffectButton, 11}, {View_DPDlg::kColourMode1, 0}, {View_DPDlg::kColourMode1 + 3, 3},
                  {View_DPDlg::kColourMode1 + 3, 3}};  // the selected one again
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.button);
        Mark();
        ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, c.button, 0);
        EXPECT_EQ(NewPushes(L"CmdDisplayColor::Set"),
                  (std::vector<std::wstring>{L"CmdDisplayColor::SetColorMode v:" + std::to_wstring(c.mode) + L" " + user}));
        EXPECT_EQ(Key("DISPLAYCOLOR_MODE"), c.mode);
        EXPECT_EQ(SelectedColourButtons(), (std::vector<UINT>{c.button}));
    }

    // The no-effect row on the screen: its selected face.
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_DPDlg::kNoEffectButton, 0);
    int scrolled = 0;
    page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, 480);
    // The page may stop short of 480, so the position it reached is used for the drawing checks.
    scrolled = page_->m_nVPos;
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_display_colour_selected");
    // Section 21 begins at 521 in page contents, so the row is at 521 + 89 = 610, less the
    // scrolled distance.
    const int top = SectionY(21) + 89 - scrolled;
    const ArtProbe selected = pagetest::Probe(7313);
    const ArtProbe middle = pagetest::Probe(7314);
    EXPECT_NEAR_COLOUR(p, 35 + selected.x, top + selected.y, static_cast<COLORREF>(selected.colour));
    EXPECT_NEAR_COLOUR(p, 35 + middle.x, top + 30 + middle.y, static_cast<COLORREF>(middle.colour));

    // The detailed settings button and the help button.
    Mark();
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_DPDlg::kDetailButton, 0);
    ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, View_DPDlg::kHelpButton, 0);
    // Taken with the default prefix, so the size of 2 also rules out any further command from the
    // two buttons.
    const std::vector<std::wstring> pushes = NewPushes();
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0], L"CmdDisplaySetting::RunDisplaySettingDetail");
    EXPECT_EQ(pushes[1], L"CmdProgramExecution::CmdExecuteHelp s:" + std::wstring(BuildHelpPath(6).GetString()));
}

// Mode 11 belongs to the no-effect button, which is not there without Intel graphics. It must not
// fall back to the first mode as other unknown values do.
TEST_F(DisplayPage, WithoutIntelGraphicsModeElevenSelectsNothing) {
    Notebook nb;
    nb.intel = 0;
    nb.colourMode = 11;
    Open(nb);
    EXPECT_TRUE(SelectedColourButtons().empty());
    page_->ShowColorMode(9);  // any other value: the first mode
    EXPECT_EQ(SelectedColourButtons(), (std::vector<UINT>{View_DPDlg::kColourMode1}));
}

TEST_F(DisplayPage, MovieColourCheckSitsThirtyPixelsLowerWithIntelGraphics) {
    for (int intel : {0, 1}) {
        Notebook nb;
        nb.intel = intel;
        nb.colour = 1;
        Open(nb);
        CCheckButton* box = page_->Check(View_DPDlg::kMovieColourCheck);
        ASSERT_TRUE(box->IsWindowVisible());
        EXPECT_EQ(box->GetCheck(), BST_CHECKED);
        // Section 21 starts at 521 in both runs, as Intel graphics change only its height. The box
        // is then at 741 without and 771 with them, less the scroll position.
        EXPECT_EQ(Rect(*box).top, SectionY(21) + 220 + 30 * intel - page_->m_nVPos);
        Mark();
        // SetCheck does not notify the parent, so the test sends BN_CLICKED itself. The box must
        // have its new state first, because that is what the page is to push.
        box->SetCheck(BST_UNCHECKED);
        ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(View_DPDlg::kMovieColourCheck, BN_CLICKED),
                       reinterpret_cast<LPARAM>(box->m_hWnd));
        EXPECT_EQ(NewPushes(L"CmdDisplayColor::Set"),
                  (std::vector<std::wstring>{L"CmdDisplayColor::SetAutoColorMode v:0"}));
        EXPECT_EQ(Key("DISPLAYCOLOR_ENABLE"), 0);
    }
}

TEST_F(DisplayPage, BrightnessBarSensorBoxesAndTheHotKey) {
    Notebook nb;
    nb.level = 4;
    nb.sensorAc = 1;
    nb.sensorDc = 0;
    Open(nb);
    CArProgressBar* bar = page_->BrightnessBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_nValue, 3) << "level minus one";
    const RECT barRect = ChildRect(page_->m_hWnd, bar->m_hWnd);
    EXPECT_EQ(barRect.left, 120);
    // 294 is the top of section 20, below the 255 pixels of section 19.
    EXPECT_EQ(barRect.top, 294 + 86);
    CCheckButton* ac = page_->Check(View_DPDlg::kSensorAcCheck);
    CCheckButton* dc = page_->Check(View_DPDlg::kSensorDcCheck);
    ASSERT_TRUE(ac->IsWindowVisible());
    ASSERT_TRUE(dc->IsWindowVisible());
    EXPECT_EQ(Rect(*ac).top, 294 + 166);
    EXPECT_EQ(Rect(*dc).top, 294 + 191);
    EXPECT_EQ(ac->GetCheck(), BST_CHECKED);
    EXPECT_EQ(dc->GetCheck(), BST_UNCHECKED);

    // Bar position 0 is level 1; the boxes push their own setters.
    ::SendMessageW(page_->m_hWnd, widgets::kHorizontalBarChanged, View_DPDlg::kBrightnessBar, 0);
    // As with a real click, the box changes before the notification is sent.
    dc->SetCheck(BST_CHECKED);
    ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(View_DPDlg::kSensorDcCheck, BN_CLICKED),
                   reinterpret_cast<LPARAM>(dc->m_hWnd));
    ac->SetCheck(BST_UNCHECKED);
    ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(View_DPDlg::kSensorAcCheck, BN_CLICKED),
                   reinterpret_cast<LPARAM>(ac->m_hWnd));
    // The list is in the order of the actions above, bar, then DC, then AC, and so also shows that
    // each control sends one command only.
    EXPECT_EQ(NewPushes(L"CmdLCDBrightness::Set"),
              (std::vector<std::wstring>{L"CmdLCDBrightness::SetBrightnessLevel v:1",
                                         L"CmdLCDBrightness::SetALSDCStatus v:1",
                                         L"CmdLCDBrightness::SetALSACStatus v:0"}));
    EXPECT_EQ(Key("DISPLAY_BRIGHTNESS"), 1);
    EXPECT_EQ(Key("ALS_DC_ENABLE"), 1);
    EXPECT_EQ(Key("ALS_AC_ENABLE"), 0);

    // The brightness hot key: the main dialog's 0x471 moves the bar.
    Define(L"CmdLCDBrightness::GetBrightnessLevel", {7});
    // Marked just before the message, so that the pushes counted next come from the hot key alone.
    Mark();
    ::SendMessageW(main_->m_hWnd, 0x471, 0, 0);
    viewtest::Pump();
    // The prefix takes in the setters too, so this also shows that moving the bar does not write
    // the level back.
    EXPECT_EQ(NewPushes(L"CmdLCDBrightness::"), (std::vector<std::wstring>{L"CmdLCDBrightness::GetBrightnessLevel"}));
    EXPECT_EQ(Key("DISPLAY_BRIGHTNESS"), 7);
    EXPECT_EQ(bar->m_nValue, 6);
}

TEST_F(DisplayPage, WithoutTheSensorTheBoxesStayHidden) {
    Notebook nb;
    nb.sensor = 2;
    Open(nb);
    EXPECT_FALSE(page_->Check(View_DPDlg::kSensorAcCheck)->IsWindowVisible());
    EXPECT_FALSE(page_->Check(View_DPDlg::kSensorDcCheck)->IsWindowVisible());
    SectionEntry s{};
    ASSERT_TRUE(page_->GetSectionOffset(20, s));
    // The height is 170 although the next section starts 172 lower, at 466: the two pixels between
    // sections are not part of the height.
    EXPECT_EQ(s.height, 170);
}

TEST_F(DisplayPage, PageAsDrawn) {
    Notebook nb;
    Open(nb);
    RECT client = {};
    // The help button is placed from the right edge, so its expected position depends on the real
    // client width.
    page_->GetClientRect(&client);
    const testsupport::ClientPixels p = viewtest::Capture(*page_, L"hub7_display_page");
    ASSERT_GT(p.width, 0);
    // Help button at the right of a wide page; the detail button on its
    // strip.
    EXPECT_EQ(ChildRect(page_->m_hWnd, page_->HelpButton()->m_hWnd).left, client.right - 40);
    const RECT detail = ChildRect(page_->m_hWnd, page_->DetailButton()->m_hWnd);
    EXPECT_EQ(detail.left, 15);
    EXPECT_EQ(detail.top, 39 + 210);
    EXPECT_NEAR_COLOUR(p, 15 + 5, 39 + 210 + 19, pagetest::ProbeColour(7150));
    // The marked radio shows its checked picture, the others not.
    const ArtProbe checked = pagetest::Probe(7149);
    EXPECT_NEAR_COLOUR(p, 65 + checked.x, 39 + 135 + checked.y, static_cast<COLORREF>(checked.colour));
    // 177 is 65 + 112, the second radio. The same point is compared there, so a picture drawn
    // checked for both would fail.
    EXPECT_FALSE(viewtest::Near(p.At(177 + checked.x, 39 + 135 + checked.y), static_cast<COLORREF>(checked.colour)));
    // The brightness ends: dark grey on the left, blue on the right.
    const int y = 294;
    // Counting near matches in a box beside each end of the bar allows for smoothed edges, where a
    // single fixed pixel would not.
    EXPECT_GT(p.Count(RECT{35, y + 90, 125, y + 114}, [](COLORREF c) { return viewtest::Near(c, RGB(0x71, 0x71, 0x71), 10); }), 6);
    EXPECT_GT(p.Count(RECT{292, y + 90, 382, y + 114}, [](COLORREF c) { return viewtest::Near(c, RGB(0x38, 0xB0, 0xFF), 14); }), 6);
}

}  // namespace
