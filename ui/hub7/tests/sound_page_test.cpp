// The sound page in this test program's settings window, with the public
// API bound to the fake command module: the preset lists and their pushes,
// the chart, the 3D effect with its depth switch, the option boxes, the
// defaults, the layout of the three display states and the page as drawn.
#include "Controller_SNDDlg.h"
#include "View_MenuBar.h"
#include "View_Root.h"
#include "View_SNDDlg.h"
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

// The usual window is large enough that the header buttons follow the client's right edge and the
// option texts below the list are in view. Tests that compare positions or pixels assert the sizes
// they need instead of assuming them.
constexpr RECT kMainRect = {0, 0, 900, 1000};

// Holds what the simulated notebook reports, one field per getter. The defaults give the longest
// list: extended presets plus the 3D entry, with entry 170001 chosen.
struct Notebook {
    int extended = 1;
    int threeD = 1;
    // The code decides the display state on opening: 0 to 24 shows the chart, 55 the depth switch,
    // and other codes neither. Code 90 additionally disables the auto volume box.
    int preset = 90;
    // The read level is 2 for on and 0 for off, while the page pushes 1 and 0 for the same states.
    // A level of 1 matches no position of the switch.
    int depthLevel = 2;
    int ambience = 1;
    int autoVolume = 1;
    int advVolume = 0;
};

// These commands are defined without a value because the tests look at the pushes, not at an
// answer. The help command lacks the CmdAurivox::Set prefix, so NewPushes does not return it.
const wchar_t* const kSetters[] = {L"CmdAurivox::SetPreset",       L"CmdAurivox::SetSoundAdvence",
                                   L"CmdAurivox::SetSound3DDepth", L"CmdAurivox::Set3DDepthLevel",
                                   L"CmdAurivox::SetAmbience",     L"CmdAurivox::SetAutoVolume",
                                   L"CmdAurivox::SetAdvVolume",    L"CmdProgramExecution::CmdExecuteHelp"};

// Defines the getters from the notebook and removes the status commands of other features. It has
// to run before the window opens, and a test that wants a getter missing must remove it after this
// call, which would otherwise define it again.
void ScriptNotebook(const Notebook& nb) {
    Define(L"CmdGetUserPermissionLevel", {1});
    Define(L"CmdGetProgramPermissionLevel", {1});
    Define(L"CmdPCInfo::GetPCType", {1});
    Define(L"CmdPCInfo::GetPCModeID", {77});
    for (const wchar_t* absent : {L"CmdWirelessNetwork::GetStatus", L"CmdModem3G::GetStatus", L"CmdMobileAP::GetStatus",
                                  L"CmdWiredNetwork::GetStatus", L"CmdExpressCache::GetStatus",
                                  L"CmdGameMode::GetStatus"})
        FakeCmdRemove(absent);
    Define(L"CmdAurivox::GetAurivoxSupport", {1});
    Define(L"CmdAurivox::GetAurivoxExtendSupport", {nb.extended});
    Define(L"CmdAurivox::GetAurivox3DDepth", {nb.threeD});
    Define(L"CmdAurivox::GetPreset", {nb.preset});
    Define(L"CmdAurivox::Get3DDepthLevel", {nb.depthLevel});
    Define(L"CmdAurivox::GetAmbience", {nb.ambience});
    Define(L"CmdAurivox::GetAutoVolume", {nb.autoVolume});
    Define(L"CmdAurivox::GetAdvVolume", {nb.advVolume});
    for (const wchar_t* setter : kSetters) Define(setter);
}

// Builds the text a push with one integer is compared to: V(L"CmdAurivox::SetPreset", 190) gives
// "CmdAurivox::SetPreset v:190". A push without an argument is the bare command name.
std::wstring V(const wchar_t* command, int value) { return std::wstring(command) + L" v:" + std::to_wstring(value); }

class SoundPage : public ::testing::Test {
protected:
    // The function statics make both steps run once per process, even when the suite is repeated.
    // The simulator instance is created before the API is initialised, and it is never deleted, so
    // it stays in place for the tests that follow.
    static void SetUpTestSuite() {
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub7-sound");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine;
        (void)bound;
    }
    // The maker must give a View_SNDDlg for this page id, because OpenScripted finds the page with
    // a dynamic_cast and fails on another type.
    void SetUp() override {
        RegisterTestPages();
        SetPageViewMaker(View_SNDDlg::kPageId, &MakeSoundPageView);
    }
    void TearDown() override { CloseTestMainWindow(); }

    void Open(const Notebook& nb, RECT rect = kMainRect) { OpenScripted([&] { ScriptNotebook(nb); }, rect); }
    // Closes the previous window, runs the script, opens a new window and clicks the page's menu
    // button. The script comes before the window so that the page reads the scripted values while
    // opening. The mark is set last, which keeps pushes made during opening out of NewPushes. A
    // test may call this repeatedly, but must fetch rectangles and control references anew each
    // time.
    template <typename Script>
    void OpenScripted(Script script, RECT rect = kMainRect) {
        CloseTestMainWindow();
        script();
        main_ = OpenTestMainWindow(rect);
        ASSERT_NE(main_, nullptr);
        root_ = dynamic_cast<View_Root*>(main_->RootView());
        ASSERT_NE(root_, nullptr);
        page_ = dynamic_cast<View_SNDDlg*>(root_->FindPage(View_SNDDlg::kPageId));
        ASSERT_NE(page_, nullptr);
        ::SendMessageW(root_->MenuBar()->m_hWnd, widgets::kButtonClicked, 1010 + View_SNDDlg::kPageId, 0);
        // The click's posted messages have to be handled before the page can be expected to be
        // visible.
        viewtest::Pump();
        ASSERT_TRUE(page_->IsWindowVisible());
        Mark();
    }
    // Remembers the current place in the push log. NewPushes does not move it, so without a new
    // mark a second check sees the earlier pushes again.
    void Mark() { mark_ = pagetest::PushMark(); }
    // The prefix covers the sound setters alone, so reads and other commands do not disturb the
    // exact comparisons.
    std::vector<std::wstring> NewPushes() const { return pagetest::Pushes(mark_, L"CmdAurivox::Set"); }
    // The start value of -1 keeps a key that was not written from passing as the 0 that several
    // tests expect.
    int Key(const char* key) const {
        int value = -1;
        page_->GetModel()->getValue(key, value);
        return value;
    }
    // Sends the notification straight to the page with the id as its parameter, so a test can also
    // send ids for which the page has no entry. Pumping lets posted follow-up messages arrive
    // before the caller checks the result.
    void Click(UINT id) {
        ::SendMessageW(page_->m_hWnd, widgets::kButtonClicked, id, 0);
        viewtest::Pump();
    }
    // Keeps the list's own order, since the tests compare order as well as content.
    std::vector<UINT> EntryIds() const {
        std::vector<UINT> ids;
        for (const auto& e : page_->PresetList()) ids.push_back(static_cast<UINT>(e->GetDlgCtrlID()));
        return ids;
    }
    // The ids of the selected entries.
    std::vector<UINT> Selected() const {
        std::vector<UINT> ids;
        for (const auto& e : page_->PresetList())
            if (e->m_nState == CEvoButton::kSelected) ids.push_back(static_cast<UINT>(e->GetDlgCtrlID()));
        return ids;
    }
    // Returns the selected cell's index, -1 for none and -2 for more than one. With cells 3 and 7
    // selected, found becomes 3, then -2, and further selected cells leave it at -2, so a double
    // selection cannot match an expected index.
    int SelectedCell() const {
        const auto cells = page_->Chart().GetLevels();
        int found = -1;
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i]->m_nState == CEvoButton::kSelected) found = found == -1 ? static_cast<int>(i) : -2;
        return found;
    }
    RECT Rect(CWnd& w) const { return ChildRect(page_->m_hWnd, w.m_hWnd); }
    // Reads the window's own style bit, which does not depend on whether its parents are shown. A
    // control without a window counts as hidden; the depth window is such a case on a notebook
    // without 3D support.
    static bool Visible(CWnd& w) { return w.m_hWnd && (w.GetStyle() & WS_VISIBLE) != 0; }

    // These point into the window opened last and are set again by each OpenScripted call. The
    // fixture does not delete them; the window is closed through CloseTestMainWindow.
    SettingsHubDlg* main_ = nullptr;
    View_Root* root_ = nullptr;
    View_SNDDlg* page_ = nullptr;
    size_t mark_ = 0;
};

// An id has no fixed meaning across the lists: 170006 is the advanced entry of the basic list but
// an ordinary preset in the extended one, and 170007 is the 3D entry only in the basic list. The
// advanced entry comes last in each list, with the 3D entry, if there is one, just before it.
TEST_F(SoundPage, ListsByNotebook) {
    const struct {
        int extended, threeD;
        std::vector<UINT> ids;
    } cases[] = {
        {0, 0, {170001, 170002, 170003, 170004, 170005, 170006}},
        {0, 1, {170001, 170002, 170003, 170004, 170005, 170007, 170006}},
        {1, 1, {170001, 170002, 170003, 170004, 170005, 170006, 170007, 170008, 170009, 170010, 170011, 170013, 170012}},
        {1, 0, {170001, 170002, 170003, 170004, 170005, 170006, 170007, 170008, 170009, 170010, 170011, 170012}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "extended " << c.extended << ", 3D " << c.threeD);
        Notebook nb;
        nb.extended = c.extended;
        nb.threeD = c.threeD;
        Open(nb);
        EXPECT_EQ(EntryIds(), c.ids);
        // The offset is the height of one entry row, 35, and is 0 when there is no 3D entry to
        // make room for.
        EXPECT_EQ(page_->RowOffset3D(), c.threeD ? 35 : 0);
        EXPECT_EQ(page_->ThreeDEntry() != nullptr, c.threeD == 1);
        EXPECT_EQ(page_->DepthWindow().m_hWnd != nullptr, c.threeD == 1);
        EXPECT_EQ(Key("SND_INITIALIZE"), 1);
        EXPECT_TRUE(page_->m_Sections.empty());
        // Entries from 141 down, one row each; the last one is the advanced entry.
        const size_t regular = c.ids.size() - 1 - (c.threeD ? 1 : 0);
        for (size_t i = 0; i < regular; ++i)
            EXPECT_EQ(Rect(*page_->PresetList()[i]).top, 141 + 35 * static_cast<int>(i)) << i;
        // For the basic list with 3D there are 7 ids, so regular is 7 - 1 - 1 = 5 and this is 141
        // + 175 = 316. The 3D entry takes that row, the advanced entry moves to 351 and the chart
        // starts at 316 + 35 + 35 = 386.
        const int plainAdvancedTop = 141 + 35 * static_cast<int>(regular);
        if (c.threeD) {
            EXPECT_EQ(Rect(*page_->ThreeDEntry()).top, plainAdvancedTop);
            EXPECT_EQ(Rect(*page_->AdvancedEntry()).top, plainAdvancedTop + 35) << "moved one row down";
        } else {
            EXPECT_EQ(Rect(*page_->AdvancedEntry()).top, plainAdvancedTop);
        }
        // The chart starts below the advanced entry's own row.
        EXPECT_EQ(Rect(page_->Chart()).top, plainAdvancedTop + 35 + page_->RowOffset3D());
        EXPECT_EQ(Selected(), (std::vector<UINT>{170001}));
    }
}

// The push carries the code plus 100 while the model keeps the plain code: 170003 on the extended
// list pushes 175 and stores 75. The same button stands for 51 on the basic list, so the code
// depends on the list as well as the id.
TEST_F(SoundPage, PresetEntriesPushTheirCodePlus100) {
    const struct {
        int extended;
        UINT id;
        int code;
    } cases[] = {{1, 170003, 75}, {1, 170002, 50}, {1, 170004, 70}, {1, 170008, 74}, {1, 170009, 76},
                 {1, 170010, 78}, {1, 170011, 51}, {1, 170001, 90}, {0, 170003, 51}, {0, 170002, 50},
                 {0, 170004, 52}, {0, 170005, 53}, {0, 170001, 90}};
    // The window is reopened only when the list changes, so the cases of one list must stay
    // together. Within a group each click starts from the state the previous one left, which is
    // what the check of SOUND_BEFORE_PRESET needs.
    int openFor = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "extended " << c.extended << ", button " << c.id);
        if (openFor != c.extended) {
            Notebook nb;
            nb.extended = c.extended;
            // Preset 0 opens with the chart shown, so the first click of each group also proves
            // that choosing a preset hides it.
            nb.preset = 0;
            Open(nb);
            openFor = c.extended;
        }
        const int before = Key("SOUND_PRESET");
        Mark();
        Click(c.id);
        EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::SetPreset", c.code + 100)}));
        EXPECT_EQ(Key("SOUND_PRESET"), c.code);
        EXPECT_EQ(Key("SOUND_BEFORE_PRESET"), before);
        EXPECT_EQ(Selected(), (std::vector<UINT>{c.id}));
        EXPECT_FALSE(Visible(page_->Chart()));
        EXPECT_TRUE(Visible(page_->AutoVolumeBox()));
        EXPECT_EQ(page_->AutoVolumeBox().IsWindowEnabled() != FALSE, c.code != 90);
    }
    // Buttons of no entry push nothing.
    Mark();
    // The basic list with 3D is still open from the last case and ends at 170007, so 170008 has no
    // entry here. On the extended list the same id would push 174, so this check relies on the
    // order of the cases above.
    for (UINT id : {170100u, 170101u, 170008u, 170017u + 1})
        Click(id);
    EXPECT_TRUE(NewPushes().empty());
}

// The chart cell follows from the code read: 0 is the centre cell 12, codes up to 12 lie one cell
// lower (1 gives 0, 12 gives 11), and 13 and 24 are their own cells. Codes outside the chart leave
// the index at 12. Code 52 selects nothing here because it belongs to the basic list.
TEST_F(SoundPage, ReadStateShowsItsMode) {
    const struct {
        int preset;
        int cell;
        bool chart, depth;
        std::vector<UINT> selected;
    } cases[] = {{0, 12, true, false, {170012}},   {13, 13, true, false, {170012}}, {12, 11, true, false, {170012}},
                 {1, 0, true, false, {170012}},    {24, 24, true, false, {170012}}, {30, 12, false, false, {}},
                 {55, 12, false, true, {170013}},  {78, 12, false, false, {170010}}, {52, 12, false, false, {}},
                 {-3, 12, false, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        Notebook nb;
        nb.preset = c.preset;
        Open(nb);
        EXPECT_EQ(Key("SOUND_PRESET"), c.preset);
        // On opening there is no earlier choice, so the previous preset starts equal to the one
        // read.
        EXPECT_EQ(Key("SOUND_BEFORE_PRESET"), c.preset);
        EXPECT_EQ(Key("SOUND_ADVENCE_INDEX"), c.cell);
        EXPECT_EQ(Visible(page_->Chart()), c.chart);
        EXPECT_EQ(Visible(page_->DepthWindow()), c.depth);
        // The auto volume box and the chart's two boxes exclude each other: the first belongs to
        // the states without the chart, the other two to the chart.
        EXPECT_EQ(Visible(page_->AutoVolumeBox()), !c.chart);
        EXPECT_EQ(Visible(page_->AdvVolumeBox()), c.chart);
        EXPECT_EQ(Visible(page_->AmbienceBox()), c.chart);
        if (c.chart) {
            EXPECT_EQ(SelectedCell(), c.cell);
        }
        EXPECT_EQ(Selected(), c.selected);
    }
}

// Calls the view directly on one open window, so each code must also clear the selection of the
// code before it. Codes 55 and 75 have no entry on this list: 55 follows 24 and has to take the
// selection off 170006.
TEST_F(SoundPage, SelectPresetOnTheBasicListWithout3D) {
    Notebook nb;
    nb.extended = 0;
    nb.threeD = 0;
    Open(nb);
    const struct {
        int code;
        std::vector<UINT> selected;
    } cases[] = {{90, {170001}}, {50, {170002}}, {51, {170003}}, {52, {170004}}, {53, {170005}},
                 {0, {170006}},  {24, {170006}}, {55, {}},       {75, {}},       {-1, {}}};
    for (const auto& c : cases) {
        page_->SelectPreset(c.code);
        EXPECT_EQ(Selected(), c.selected) << c.code;
    }
}

TEST_F(SoundPage, MissingCommandsGiveZeros) {
    OpenScripted([] {
        ScriptNotebook(Notebook{});
        for (const wchar_t* getter :
             {L"CmdAurivox::GetAurivoxExtendSupport", L"CmdAurivox::GetAurivox3DDepth", L"CmdAurivox::GetPreset",
              L"CmdAurivox::Get3DDepthLevel", L"CmdAurivox::GetAmbience", L"CmdAurivox::GetAutoVolume",
              L"CmdAurivox::GetAdvVolume"})
            FakeCmdRemove(getter);
    });
    for (const char* key : {"SOUND_EXTEND_SUPPORT", "SOUND_3D_SUPPORT", "SOUND_PRESET", "SOUND_BEFORE_PRESET",
                            "SOUND_3DDEPTH_LEVEL", "SOUND_AMBIENCE_ENABLE", "SOUND_AUTOVOLUME_ENABLE",
                            "SOUND_ADVVOLUME_ENABLE"})
        EXPECT_EQ(Key(key), 0) << key;
    // This is not a zero: a preset read as 0 is translated to the centre cell, 12.
    EXPECT_EQ(Key("SOUND_ADVENCE_INDEX"), 12);
    EXPECT_EQ(EntryIds().size(), 6u) << "basic list without the 3D entry";
    EXPECT_TRUE(Visible(page_->Chart())) << "preset 0 is the chart's centre";
    EXPECT_EQ(SelectedCell(), 12);
}

// A cell is pushed as its plain index, without the 100 that presets get. The model then stores
// preset 0 for whichever cell was clicked and keeps the cell itself in SOUND_ADVENCE_INDEX, so the
// cell survives a change to a preset and back.
TEST_F(SoundPage, ChartCellsAndTheAdvancedEntry) {
    Open(Notebook{});
    Click(Controller_SNDDlg::kFirstCell + 7);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::SetSoundAdvence", 7)}));
    EXPECT_EQ(Key("SOUND_ADVENCE_INDEX"), 7);
    EXPECT_EQ(Key("SOUND_PRESET"), 0);
    EXPECT_EQ(Key("SOUND_BEFORE_PRESET"), 90);
    EXPECT_TRUE(Visible(page_->Chart()));
    EXPECT_EQ(SelectedCell(), 7);
    EXPECT_EQ(Selected(), (std::vector<UINT>{170012}));
    // Back to a preset, then the advanced entry takes the stored cell.
    Click(170002);
    // Leaves out the push of preset 50, so that the comparison sees the advanced entry's push
    // alone.
    Mark();
    Click(170012);
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::SetSoundAdvence", 7)}));
    EXPECT_EQ(Key("SOUND_BEFORE_PRESET"), 50);
    // The chart's own click reaches the page as a posted notification.
    Mark();
    ::SendMessageW(page_->Chart().m_hWnd, widgets::kButtonClicked, Controller_SNDDlg::kFirstCell + 24, 0);
    // The chart posts its notification on to the page, so the push exists only after the queue has
    // been worked off.
    viewtest::Pump();
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::SetSoundAdvence", 24)}));
    EXPECT_EQ(SelectedCell(), 24);
}

// Three numberings meet here. On is slider position 1, pushed as 1 and stored as 2; off is
// position 2, pushed as 0 and stored as 0. Choosing the effect pushes the effect command first and
// then the level shown by the switch.
TEST_F(SoundPage, ThreeDEffectEchoesItsDepthOnce) {
    Open(Notebook{});
    Click(170013);
    // The page shows the stored level and reports it back as the user's move.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{L"CmdAurivox::SetSound3DDepth", V(L"CmdAurivox::Set3DDepthLevel", 1)}));
    EXPECT_EQ(Key("SOUND_PRESET"), 55);
    EXPECT_EQ(Key("SOUND_3DDEPTH_LEVEL"), 2);
    EXPECT_EQ(page_->DepthWindow().m_pSlider->m_nValue, 1);
    EXPECT_TRUE(Visible(page_->DepthWindow()));
    EXPECT_EQ(Selected(), (std::vector<UINT>{170013}));

    // The user's moves: the top is on (level 1, stored as 2), the bottom off.
    Mark();
    viewtest::Post(page_->m_hWnd, widgets::kVerticalBarChanged, View_SNDDlg::k3DDepthWindow, 2);
    EXPECT_EQ(Key("SOUND_3DDEPTH_LEVEL"), 0);
    viewtest::Post(page_->m_hWnd, widgets::kVerticalBarChanged, View_SNDDlg::k3DDepthWindow, 1);
    EXPECT_EQ(Key("SOUND_3DDEPTH_LEVEL"), 2);
    // Two moves must give exactly two pushes; if handling a move set off another echo, the list
    // would be longer.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::Set3DDepthLevel", 0),
                                                      V(L"CmdAurivox::Set3DDepthLevel", 1)}));
    // A move of the bar inside the depth window arrives the same way.
    Mark();
    ::PostMessageW(page_->DepthWindow().m_hWnd, widgets::kVerticalBarChanged, CArSound3DWnd::kSliderId, 2);
    viewtest::Pump();
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::Set3DDepthLevel", 0)}));
}

// Covers the effect as the state read on opening. Level 1 has no switch position, so nothing may
// be pushed for it, and the slider value -1 marks that its position is not checked.
TEST_F(SoundPage, ShowingThe3DEffectEchoesOnlyLevelsTheSwitchHas) {
    const struct {
        int level;
        std::vector<std::wstring> pushes;
        int slider;
    } cases[] = {{2, {V(L"CmdAurivox::Set3DDepthLevel", 1)}, 1}, {0, {V(L"CmdAurivox::Set3DDepthLevel", 0)}, 2},
                 {1, {}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Notebook nb;
        nb.preset = 55;
        nb.depthLevel = c.level;
        // Open sets its own mark at the end, so a separate one taken beforehand is needed to see
        // the pushes made while opening. Each of them is compared on its own, which means that for
        // level 1 a single push already fails the test.
        size_t before = pagetest::PushMark();
        Open(nb);
        // The window's activation may show the page twice: the same echo
        // for each showing.
        for (const std::wstring& push : pagetest::Pushes(before, L"CmdAurivox::Set"))
            EXPECT_EQ(std::vector<std::wstring>{push}, c.pushes);
        if (c.slider > 0) {
            EXPECT_EQ(page_->DepthWindow().m_pSlider->m_nValue, c.slider);
        }
        // Each showing echoes once more, and the echo itself echoes nothing.
        Mark();
        // Hands the controller one showing directly, without the window's activation, so the
        // number of pushes can be checked exactly.
        page_->GetController()->OnMsg(page_->m_hWnd, PageViewFrame::kShown, 1, 0);
        viewtest::Pump();
        EXPECT_EQ(NewPushes(), c.pushes);
    }
}

TEST_F(SoundPage, ThreeDEntryWithout3DSupportDoesNothing) {
    Notebook nb;
    nb.threeD = 0;
    Open(nb);
    // With 3D support, showing the depth switch moves the advanced entry and the auto volume box
    // down. The positions are taken first to prove that the direct calls below leave them alone
    // here.
    const RECT advanced = Rect(*page_->AdvancedEntry());
    const RECT autoBox = Rect(page_->AutoVolumeBox());
    Click(170013);
    EXPECT_TRUE(NewPushes().empty());
    EXPECT_EQ(Key("SOUND_PRESET"), 90);
    // The view has nothing to show for the 3D effect and moves nothing.
    page_->Show3DDepth(1);
    page_->Set3DDepthLevel(2);
    viewtest::Pump();
    EXPECT_EQ(Rect(*page_->AdvancedEntry()).top, advanced.top);
    EXPECT_EQ(Rect(page_->AutoVolumeBox()).top, autoBox.top);
    EXPECT_TRUE(NewPushes().empty());
    // Nothing on the page started the flash tool's timer.
    EXPECT_FALSE(::KillTimer(page_->m_hWnd, View_SNDDlg::kFlashToolTimer));
}

// BM_SETCHECK changes the box without telling its parent, so the test sends the BN_CLICKED command
// itself. The page has to take the new state from the box, push it and store it.
TEST_F(SoundPage, OptionBoxesPushTheirState) {
    Notebook nb;
    nb.preset = 3;  // the chart shows the advanced volume and ambience boxes
    Open(nb);
    const struct {
        UINT box;
        const wchar_t* command;
        const char* key;
    } cases[] = {{View_SNDDlg::kAutoVolumeBox, L"CmdAurivox::SetAutoVolume", "SOUND_AUTOVOLUME_ENABLE"},
                 {View_SNDDlg::kAdvVolumeBox, L"CmdAurivox::SetAdvVolume", "SOUND_ADVVOLUME_ENABLE"},
                 {View_SNDDlg::kAmbienceBox, L"CmdAurivox::SetAmbience", "SOUND_AMBIENCE_ENABLE"}};
    for (const auto& c : cases) {
        // Auto volume and ambience are already on when the page opens, so for them the first round
        // also shows that an unchanged state is still pushed.
        for (int state : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.key << " " << state);
            HWND box = ::GetDlgItem(page_->m_hWnd, static_cast<int>(c.box));
            ::SendMessageW(box, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
            Mark();
            ::SendMessageW(page_->m_hWnd, WM_COMMAND, MAKEWPARAM(c.box, BN_CLICKED), reinterpret_cast<LPARAM>(box));
            viewtest::Pump();
            EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(c.command, state)}));
            EXPECT_EQ(Key(c.key), state);
            EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), state ? BST_CHECKED : BST_UNCHECKED)
                << "the page leaves the box as it is";
        }
    }
    // The read states are shown: ambience on, advanced volume off.
    Open(nb);
    // The clicks above ended with all three options off. A checked ambience box can therefore come
    // only from the value that the reopened page read.
    EXPECT_EQ(page_->AmbienceBox().SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(page_->AdvVolumeBox().SendMessage(BM_GETCHECK), BST_UNCHECKED);
}

// AnswerPopup runs the click and answers the question it raises. Cancel must leave both pushes and
// model untouched, which is why no new mark is needed before the OK round.
TEST_F(SoundPage, DefaultsAfterConfirmation) {
    Notebook nb;
    nb.preset = 75;
    Open(nb);
    EXPECT_EQ(page_->AutoVolumeBox().SendMessage(BM_GETCHECK), BST_CHECKED);
    EXPECT_TRUE(pagetest::AnswerPopup([&] { Click(View_SNDDlg::kDefaultButton); }, kMessageCancelButton));
    EXPECT_TRUE(NewPushes().empty());
    EXPECT_EQ(Key("SOUND_PRESET"), 75);

    Define(L"CmdAurivox::GetAutoVolume", {0});  // as the engine reports after the defaults
    EXPECT_TRUE(pagetest::AnswerPopup([&] { Click(View_SNDDlg::kDefaultButton); }, kMessageOkButton));
    // The preset goes first, as 90 + 100 = 190. The 0 after it shows that the auto volume state
    // was read again after the confirmation, since the page had opened with 1.
    EXPECT_EQ(NewPushes(), (std::vector<std::wstring>{V(L"CmdAurivox::SetPreset", 190),
                                                      V(L"CmdAurivox::SetAutoVolume", 0)}));
    EXPECT_EQ(Key("SOUND_PRESET"), 90);
    EXPECT_EQ(Selected(), (std::vector<UINT>{170001}));
    // Off disables the auto volume box; a 1 cannot check it then.
    EXPECT_FALSE(page_->AutoVolumeBox().IsWindowEnabled());
    EXPECT_EQ(Key("SOUND_AUTOVOLUME_ENABLE"), 0);
    EXPECT_EQ(page_->AutoVolumeBox().SendMessage(BM_GETCHECK), BST_UNCHECKED);
    page_->SetAutoVolume(1);
    EXPECT_EQ(page_->AutoVolumeBox().SendMessage(BM_GETCHECK), BST_UNCHECKED);

    // Help asks for the sound topic.
    Mark();
    Click(View_SNDDlg::kHelpButton);
    // The wide prefix is needed to catch the help command, and it also shows that asking for help
    // pushes no other command. The topic path is a string argument, marked s: instead of v:.
    EXPECT_EQ(pagetest::Pushes(mark_, L"Cmd"),
              (std::vector<std::wstring>{L"CmdProgramExecution::CmdExecuteHelp s:" +
                                         std::wstring(BuildHelpPath(9).GetString())}));
}

// Opening the depth window moves the advanced entry from 561 to 696, and the auto volume box from
// 612 to 749. With the chart shown, the two boxes below it lie 66 apart, at 881 and 947.
TEST_F(SoundPage, LayoutOfTheThreeDisplayStates) {
    const int r = 35;  // the 3D row offset
    struct Case {
        int preset;
        int advancedTop;
        int autoBox, advBox, ambienceBox;  // -1: hidden
    };
    const Case extended[] = {{90, 561, r + 577, -1, -1}, {0, 561, -1, r + 846, r + 912}, {55, 696, r + 714, -1, -1}};
    for (const Case& c : extended) {
        SCOPED_TRACE(c.preset);
        Notebook nb;
        nb.preset = c.preset;
        Open(nb);
        EXPECT_EQ(Rect(*page_->AdvancedEntry()).top, c.advancedTop);
        // The references are taken inside the loop because each Open creates a new page with new
        // boxes.
        const struct {
            CCheckButton& box;
            int top;
        } boxes[] = {{page_->AutoVolumeBox(), c.autoBox},
                     {page_->AdvVolumeBox(), c.advBox},
                     {page_->AmbienceBox(), c.ambienceBox}};
        for (const auto& b : boxes) {
            EXPECT_EQ(Visible(b.box), b.top >= 0);
            if (b.top < 0) continue;
            const RECT rc = Rect(b.box);
            EXPECT_EQ(rc.left, 35);
            EXPECT_EQ(rc.top, b.top);
            EXPECT_EQ(rc.right - rc.left, 20);
        }
    }
    // From the 3D effect back to a preset: the auto volume box goes below
    // where the depth window was; the advanced entry moves up again.
    Click(170002);
    // The last case left the 3D effect showing, and this step depends on that. The entry must
    // return to the same 561 that the page has when it opens with a plain preset.
    EXPECT_EQ(Rect(*page_->AdvancedEntry()).top, 561);
    EXPECT_EQ(Rect(page_->AutoVolumeBox()).top, r + 577);
    EXPECT_FALSE(Visible(page_->DepthWindow()));

    // The basic list without 3D.
    Notebook basic;
    basic.extended = 0;
    basic.threeD = 0;
    basic.preset = 0;
    Open(basic);
    EXPECT_EQ(Rect(*page_->AdvancedEntry()).top, 316);
    EXPECT_EQ(Rect(page_->Chart()).top, 351);
    // Without the row offset the box keeps its distance from the chart: 351 + 285 = 636 here, as
    // 596 + 285 = 881 on the extended list with 3D.
    EXPECT_EQ(Rect(page_->AdvVolumeBox()).top, 636);
    EXPECT_EQ(Rect(page_->AmbienceBox()).top, 702);
}

// The buttons keep a fixed distance from the right edge as long as the client is at least 486
// wide. Below that they stay where a width of 486 puts them, at 486 - 162 = 324 and 486 - 40 =
// 446, and move with the horizontal scrolling.
TEST_F(SoundPage, HeaderButtonsFollowTheWidth) {
    Open(Notebook{});
    RECT client = {};
    page_->GetClientRect(&client);
    ASSERT_GE(client.right, 486);
    EXPECT_EQ(Rect(*page_->DefaultButton()).left, client.right - 162);
    EXPECT_EQ(Rect(*page_->HelpButton()).left, client.right - 40);
    EXPECT_EQ(Rect(*page_->DefaultButton()).top, 6);
    EXPECT_EQ(Rect(*page_->HelpButton()).top, 7);

    Open(Notebook{}, RECT{0, 0, 600, 600});
    page_->GetClientRect(&client);
    ASSERT_LT(client.right, 486);
    page_->ScrollTo(CViewContents_BaseDlg::kHorizontalBar, 20);
    page_->UpdateLayout();
    // Uses the position the page actually reached, which need not be the 20 asked for if the
    // scroll range is shorter.
    EXPECT_EQ(Rect(*page_->DefaultButton()).left, 324 - page_->m_nHPos);
    EXPECT_EQ(Rect(*page_->HelpButton()).left, 446 - page_->m_nHPos);
}

// The probes sit 5 pixels into an entry and 17 below its top, about the middle of a 35 pixel row.
// The third row starts at 141 + 2 * 35 = 211 and is the entry for preset 75, so that one must show
// the selected face.
TEST_F(SoundPage, PageAsDrawn) {
    Notebook nb;
    nb.preset = 75;
    Open(nb);
    RECT client = {};
    page_->GetClientRect(&client);
    ASSERT_GE(client.bottom, 35 + 574 + 60) << "the option texts are in view";
    // The page is laid out for at least 486 pixels, so the logo is looked up from this width and
    // not from a narrower client.
    const int width = std::max<int>(client.right, 486);
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_sound_page");
    ASSERT_GT(p.width, 0);
    // The selected entry in the middle skin's selected face, the first
    // entry in its normal face, the 3D entry in the last skin.
    EXPECT_NEAR_COLOUR(p, 35 + 5, 211 + 17, pagetest::ProbeColour(7390));
    EXPECT_NEAR_COLOUR(p, 35 + 5, 141 + 17, pagetest::ProbeColour(7383));
    EXPECT_NEAR_COLOUR(p, 35 + 5, 246 + 17, pagetest::ProbeColour(7387));
    EXPECT_NEAR_COLOUR(p, 35 + 5, 526 + 17, pagetest::ProbeColour(7391));
    // The entry's title from x 49 in its grey.
    auto titleInk = [](COLORREF c) { return viewtest::Near(c, RGB(90, 90, 90), 40); };
    EXPECT_GT(p.Count(RECT{35 + 49, 211 + 8, 35 + 200, 211 + 27}, titleInk), 5);
    // The logo with 3D support, and the auto volume texts under the list.
    EXPECT_NEAR_COLOUR(p, width - 104 + 34, 89 + 21, pagetest::ProbeColour(7381));
    // The texts begin 13 pixels below the advanced entry's row: 561 + 35 + 13 = 609. The heading
    // takes 20 pixels and the description 40.
    const int y1 = 35 + 574;
    // Text is checked by counting pixels near its colour, as the exact shape of the letters
    // depends on font rendering. The narrow tolerance keeps the heading's grey apart from the
    // lighter description.
    auto headingInk = [](COLORREF c) { return viewtest::Near(c, RGB(0x74, 0x74, 0x74), 16); };
    auto descriptionInk = [](COLORREF c) { return viewtest::Near(c, RGB(0xA8, 0xA8, 0xA8), 16); };
    EXPECT_GT(p.Count(RECT{65, y1, 451, y1 + 20}, headingInk), 5);
    EXPECT_GT(p.Count(RECT{65, y1 + 20, 451, y1 + 60}, descriptionInk), 5);
    EXPECT_EQ(p.Count(RECT{65, y1 + 66, 451, y1 + 86}, headingInk), 0) << "no ambience heading";

    // The chart: the advanced entry's chart face, the chart and its two
    // option headings below it.
    Click(Controller_SNDDlg::kFirstCell + 12);
    const ClientPixels chart = viewtest::Capture(*page_, L"hub7_sound_page_chart");
    EXPECT_NEAR_COLOUR(chart, 35 + 5, 561 + 17, pagetest::ProbeColour(7396));
    EXPECT_NEAR_COLOUR(chart, 35 + 40, 596 + 135, pagetest::ProbeColour(7400));
    // The option texts lie inside the chart's window, below its pad: scrolled
    // into view, headings and descriptions show, not covered by the window.
    // A window that fits the smallest test screen, as the capture is read
    // from the screen.
    const int y0 = 35 + 844;
    ASSERT_GE(Rect(page_->Chart()).bottom, y0 + 86) << "the texts are inside the chart's rectangle";
    Open(nb, RECT{0, 0, 800, 600});
    Click(Controller_SNDDlg::kFirstCell + 12);
    // Aims to bring the first heading to y 160. At that scroll position, 719, the probe on the pad
    // at 596 + 135 = 731 is still visible at y 12.
    page_->ScrollTo(CViewContents_BaseDlg::kVerticalBar, y0 - 160);
    page_->UpdateLayout();
    const int scrolled = page_->m_nVPos;
    ASSERT_GT(scrolled, 0);
    const ClientPixels options = viewtest::Capture(*page_, L"hub7_sound_page_chart_options");
    // Computed from the position reached, so the areas stay right if the page stops short of the
    // requested scroll.
    const int v0 = y0 - scrolled;
    RECT shown = {};
    page_->GetClientRect(&shown);
    ASSERT_GE(shown.bottom, v0 + 126) << "the texts are in the window";
    EXPECT_GT(options.Count(RECT{90, v0, 451, v0 + 20}, headingInk), 5);
    EXPECT_GT(options.Count(RECT{90, v0 + 20, 451, v0 + 60}, descriptionInk), 5);
    EXPECT_GT(options.Count(RECT{90, v0 + 66, 451, v0 + 86}, headingInk), 5);
    EXPECT_GT(options.Count(RECT{90, v0 + 86, 451, v0 + 126}, descriptionInk), 5);
    // The pad itself still shows above them.
    EXPECT_NEAR_COLOUR(options, 35 + 40, 596 + 135 - scrolled, pagetest::ProbeColour(7400));
}

// Each entry's check mark where the kit puts it, at the entry's top left
// corner: checked on the chosen entry, unchecked on the others.
TEST_F(SoundPage, EntriesShowTheirCheckMarkAtTheKitsPlace) {
    Notebook nb;
    nb.preset = 75;
    Open(nb);
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_sound_page_marks");
    ASSERT_GT(p.width, 0);
    // The probe gives a point inside the checked mark's picture and the colour expected there; the
    // point is added to each entry's top left corner below.
    const ArtProbe checked = pagetest::Probe(7194);
    ASSERT_NE(checked.id, 0u);
    // The mark's ring, 15 x 15: grey round an unchecked mark, blue round a
    // checked one; read on its sides, below the entry's top line.
    auto grey = [](COLORREF c) { return viewtest::Near(c, RGB(0x8A, 0x8A, 0x8A), 48); };
    auto blue = [](COLORREF c) { return viewtest::Near(c, RGB(0x2B, 0x7C, 0xD3), 48); };
    // Counting the selected entries stops the test from passing when none is selected and only the
    // unchecked branch has run.
    int chosen = 0;
    for (const auto& entry : page_->PresetList()) {
        SCOPED_TRACE(entry->GetDlgCtrlID());
        const RECT r = Rect(*entry);
        const RECT ring = {r.left, r.top + 4, r.left + 15, r.top + 11};
        if (entry->m_nState == CEvoButton::kSelected) {
            ++chosen;
            EXPECT_NEAR_COLOUR(p, r.left + checked.x, r.top + checked.y, static_cast<COLORREF>(checked.colour));
            EXPECT_GT(p.Count(ring, blue), 4);
        } else {
            EXPECT_GT(p.Count(ring, grey), 4);
        }
    }
    EXPECT_EQ(chosen, 1);
}

TEST_F(SoundPage, BasicListWithout3DDrawsNoLogo) {
    Notebook nb;
    nb.extended = 0;
    nb.threeD = 0;
    Open(nb);
    RECT client = {};
    page_->GetClientRect(&client);
    const int width = std::max<int>(client.right, 486);
    const ClientPixels p = viewtest::Capture(*page_, L"hub7_sound_page_basic");
    // This is the point where PageAsDrawn finds the logo, so here its colour must be absent.
    EXPECT_FALSE(viewtest::Near(p.At(width - 104 + 34, 89 + 21), pagetest::ProbeColour(7381)));
    EXPECT_NEAR_COLOUR(p, 35 + 5, 141 + 17, pagetest::ProbeColour(7386));  // "Off" selected
    EXPECT_NEAR_COLOUR(p, 35 + 5, 316 + 17, pagetest::ProbeColour(7391));  // the advanced entry, last skin
    // The same 13 pixel gap as on the longer list, now below an advanced entry at 316: 316 + 35 +
    // 13 = 364.
    const int y1 = 364;
    EXPECT_GT(p.Count(RECT{65, y1, 451, y1 + 20},
                      [](COLORREF c) { return viewtest::Near(c, RGB(0x74, 0x74, 0x74), 16); }),
              5);
}

}  // namespace
