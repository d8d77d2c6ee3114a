// The Sound page in this process, the public API bound to the fake command
// module: the effect state read on showing, the preset boxes, the 3D depth
// slider and the chart worked by mouse messages, the volume boxes,
// "Default", the section height of each mode and the pixels both ways
// round.
#include "pages/Contents_Sound.h"
#include "resource.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include "display_test_support.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace testsupport;
using namespace display_test;

namespace {

using Page = CViewContents_Sound;

// The height leaves room for the tallest layout the tests expect: a 990 section plus the 15 added
// in m_nContentHeight makes 1005.
constexpr int kPageWidth = 520, kPageHeight = 1010;

// These lists are compared as whole sequences, so the order of the names matters as much as their
// presence. GetAurivoxSupport is left out because the tests join it in front as a line of its own.
const Lines kStateReads = {L"CmdAurivox::GetAurivoxExtendSupport", L"CmdAurivox::GetAurivox3DDepth",
                           L"CmdAurivox::GetAmbience",             L"CmdAurivox::GetAutoVolume",
                           L"CmdAurivox::GetAdvVolume",            L"CmdAurivox::GetPreset",
                           L"CmdAurivox::Get3DDepthLevel"};
// The refresh that follows a click on a box consists of these three reads. It has no GetPreset, so
// a test that expects this list also proves that the choice shown came from the click and not from
// a new read.
const Lines kSwitchReads = {L"CmdAurivox::GetAmbience", L"CmdAurivox::GetAutoVolume", L"CmdAurivox::GetAdvVolume"};

// Flattens the parts in the order given, so an expectation can mix a single command with a named
// list: Join({{L"A"}, kSwitchReads}) gives four lines.
Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The tests fill this by position, so the field order is part of every braced call: {0, 1, 0, 72,
// 0} means auto volume on and preset 72. The default preset 90 is the effect switched off, which
// shows box 0 and a disabled slider.
struct EffectState {
    int ambience = 0, autoVolume = 0, advVolume = 0, preset = 90, depth = 0;
};

class Hub8SoundPage : public ::testing::Test {
protected:
    // Static locals make this run once for the process. The simulated machine exists before
    // OVELAPI_Init is called, and it is held by a raw pointer that is not deleted, so it is still
    // there for whatever runs during process exit.
    static void SetUpTestSuite() {
        static GdiplusSession gdiplus;
        static ScopedSimInstance* machine = new ScopedSimInstance(L"hub8-sound");
        static const int bound = OVELAPI_Init(nullptr);
        (void)machine, (void)bound;
    }
    void SetUp() override {
        // Tests redefine or remove fake commands as they go, so the full set is defined again
        // before each test. Otherwise a test that removed SetPreset would change what the next one
        // records.
        Define({});
        for (const wchar_t* name :
             {L"CmdAurivox::GetAurivoxSupport", L"CmdAurivox::GetAurivoxExtendSupport", L"CmdAurivox::GetAurivox3DDepth"})
            FakeCmdDefine(name, {FakeResult::Value(1)});
        // These commands need no result, but they must be defined to turn up in the recorded
        // pushes. EachPresetBoxPushesItsCommand removes one and then expects no line for it.
        for (const wchar_t* setter :
             {L"CmdAurivox::SetPreset", L"CmdAurivox::SetSound3DDepth", L"CmdAurivox::SetSoundAdvence",
              L"CmdAurivox::SetAmbience", L"CmdAurivox::SetAutoVolume", L"CmdAurivox::SetAdvVolume",
              L"CmdAurivox::Set3DDepthLevel", L"CmdPageInitialization::OnAurivoxInitial",
              L"CmdProgramExecution::CmdExecuteHelp"})
            FakeCmdDefine(setter);
    }
    void TearDown() override {
        // The page goes before the host, since it is the host's child and was built with a pointer
        // to it. The null and handle checks let this run after an Open that stopped half way, and
        // a second time after PixelsBothWaysRound has called it by hand.
        if (page_ && page_->GetSafeHwnd()) page_->DestroyWindow();
        page_.reset();
        if (host_ && host_->GetSafeHwnd()) host_->DestroyWindow();
        host_.reset();
        kit8::SetRightToLeftLayout(0);
    }
    // One value answers repeated reads: the first showing asks for GetAmbience three times and
    // still gets s.ambience. Setters do not feed the getters, so a test that wants a set value
    // read back must define it here or by its own FakeCmdDefine.
    static void Define(const EffectState& s) {
        FakeCmdDefine(L"CmdAurivox::GetAmbience", {FakeResult::Value(s.ambience)});
        FakeCmdDefine(L"CmdAurivox::GetAutoVolume", {FakeResult::Value(s.autoVolume)});
        FakeCmdDefine(L"CmdAurivox::GetAdvVolume", {FakeResult::Value(s.advVolume)});
        FakeCmdDefine(L"CmdAurivox::GetPreset", {FakeResult::Value(s.preset)});
        FakeCmdDefine(L"CmdAurivox::Get3DDepthLevel", {FakeResult::Value(s.depth)});
    }
    // Made and created hidden as the frame does; shown once unless told.
    void Open(bool rightToLeft = false, bool show = true) {
        // The direction is set before a window is made, and TearDown puts it back. A second Open
        // in the same test needs a TearDown first, because the host and the model are replaced
        // while an old page would still point at them.
        kit8::SetRightToLeftLayout(rightToLeft ? 1 : 0);
        host_ = std::make_unique<CWnd>();
        // The host is visible from the start, because a child window counts as visible only when
        // its parents are. A failed ASSERT here leaves Open but not the calling test.
        ASSERT_TRUE(host_->CreateEx(0, AfxRegisterWndClass(0), L"Hub8SoundHost", WS_POPUP | WS_VISIBLE,
                                    RECT{0, 0, kPageWidth, kPageHeight}, nullptr, 0));
        model_ = std::make_unique<Model>();
        page_ = std::make_unique<Page>(host_.get(), model_.get());
        ASSERT_TRUE(page_->Create(IDD_PAGE_SOUND, host_.get()));
        page_->MoveWindow(0, 0, kPageWidth, kPageHeight);
        // A hidden page stops here, before OnActivate(true), the call that makes the page read the
        // effect state.
        if (!show) return;
        page_->ShowWindow(SW_SHOW);
        page_->OnActivate(true);
        Pump();
    }
    int Key(const char* key) const { return model_->GetValue(key); }
    int SectionHeight() const { return page_->Sections().at(0).height; }
    // Gives a null handle for a control that does not exist, so tests can check for existence.
    // Window handles also compare reliably between calls, whereas GetDlgItem may return a
    // temporary CWnd.
    HWND Item(UINT id) const {
        CWnd* item = page_->GetDlgItem(id);
        return item ? item->GetSafeHwnd() : nullptr;
    }
    // Collects every checked box instead of stopping at the first, so comparing with a one-element
    // vector also proves that no other box is checked.
    std::vector<int> CheckedPresets() const {
        std::vector<int> checked;
        for (int i = 0; i < Page::kPresetCount; ++i)
            if (page_->PresetCheck(i)->m_bChecked) checked.push_back(i);
        return checked;
    }
    // Gives -1 when no cell is selected, and the highest index if several were.
    int SelectedCell() const {
        const auto cells = page_->Chart().GetPresetButtons();
        int selected = -1;
        for (int i = 0; i < static_cast<int>(cells.size()); ++i)
            if (cells[i]->m_nState == kit8::CEvoButton::kSelected) selected = i;
        return selected;
    }
    bool SliderDisabled() const { return page_->DepthSlider()->m_nState == kit8::CArProgressBar::kDisabled; }
    // Drags from the middle of the thumb to toX, in the bar's client coordinates. The messages go
    // straight to the bar, so neither the real cursor nor hit testing plays a part. A negative toX
    // is cut to 16 bits by MAKELPARAM, and reading that word as signed gives the same number back.
    void Slide(int toX) {
        HWND bar = page_->DepthSlider()->GetSafeHwnd();
        const RECT thumb = page_->DepthSlider()->m_rcThumb;
        const int y = (thumb.top + thumb.bottom) / 2;
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((thumb.left + thumb.right) / 2, y));
        ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, y));
        Pump();
        ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(toX, y));
        Pump();
    }

    // Members are destroyed in reverse order, so the page goes first and the model it points to
    // goes last.
    std::unique_ptr<Model> model_;
    std::unique_ptr<CWnd> host_;
    std::unique_ptr<Page> page_;
};

// Hidden after creation nothing is read; the first showing initialises,
// reads the effect state in order, makes the controls once; each later
// showing reads again and makes nothing new.
TEST_F(Hub8SoundPage, ShowingReadsTheStateAndBuildsTheControlsOnce) {
    // Marked before Open, so that a command sent while the page is being created would be caught
    // too.
    const size_t created = Mark();
    Open(false, false);
    EXPECT_EQ(PushesSince(created), Lines{});
    // The values the model holds before any read. Cell 12 is the middle one of the 25, numbered 0
    // to 24. The first entry spells out std::pair so that the others can be bare braces.
    for (const auto& [key, value] : {std::pair{"SND_INITIALIZE", 0}, {"SOUND_INIT", 0}, {"INITIALIZE_SOUNDMENU", 0},
                                     {"SOUND_PRESET", 1}, {"SOUND_ADVENCE_INDEX", 12}})
        EXPECT_EQ(Key(key), value) << key;
    EXPECT_TRUE(page_->SectionExists());
    EXPECT_EQ(SectionHeight(), Page::kInitialHeight);
    EXPECT_NE(Item(Page::kDepthSlider), nullptr);
    EXPECT_NE(Item(Page::kDefault), nullptr);
    EXPECT_FALSE(::IsWindowVisible(Item(Page::kHelp)));
    EXPECT_FALSE(page_->PresetControlsExist());
    page_->OnActivate(false);
    EXPECT_EQ(PushesSince(created), Lines{}) << "hiding sends nothing";

    // These values differ from the model's starting ones, so the keys checked below can hold them
    // only if the reads were stored: SOUND_PRESET goes from 1 to 75.
    Define({1, 1, 0, 75, 1});
    page_->ShowWindow(SW_SHOW);
    size_t mark = Mark();
    page_->OnActivate(true);
    Pump();
    // Support, the state, then a refresh when the controls are made and
    // one more after.
    EXPECT_EQ(PushesSince(mark),
              Join({{L"CmdAurivox::GetAurivoxSupport"}, kStateReads, kSwitchReads, kSwitchReads}));
    EXPECT_EQ(Key("SND_INITIALIZE"), 1);
    EXPECT_EQ(Key("SOUND_INIT"), 1);
    EXPECT_EQ(Key("INITIALIZE_SOUNDMENU"), 1);
    EXPECT_EQ(Key("SOUND_PRESET"), 75);
    EXPECT_EQ(Key("SOUND_AMBIENCE_ENABLE"), 1);
    EXPECT_EQ(Key("SOUND_AUTOVOLUME_ENABLE"), 1);
    EXPECT_EQ(Key("SOUND_3DDEPTH_LEVEL"), 1);
    EXPECT_EQ(CheckedPresets(), std::vector<int>{2});
    ASSERT_NE(Item(Page::kFirstPreset + 12), nullptr);
    ASSERT_NE(Item(Page::kChart), nullptr);
    EXPECT_EQ(page_->Chart().GetPresetButtons().size(), 25u);

    // Handles are kept from the first showing. Finding the same ones after the second proves that
    // the controls were reused and not made again.
    const std::vector<HWND> checks = {Item(Page::kFirstPreset), Item(Page::kAutoVolume), Item(Page::kAdvVolume)};
    Define({0, 0, 0, 78, 0});
    mark = Mark();
    page_->OnActivate(true);
    // Eleven reads against fourteen on the first showing: the refresh that goes with making the
    // controls is missing.
    EXPECT_EQ(PushesSince(mark), Join({{L"CmdAurivox::GetAurivoxSupport"}, kStateReads, kSwitchReads}));
    EXPECT_EQ((std::vector<HWND>{Item(Page::kFirstPreset), Item(Page::kAutoVolume), Item(Page::kAdvVolume)}), checks);
    EXPECT_EQ(CheckedPresets(), std::vector<int>{9});
}

// The mode follows the preset read: its box, the chart cell, the section
// height, which volume box shows, the slider.
TEST_F(Hub8SoundPage, ThePresetReadChoosesTheMode) {
    Open();
    const struct {
        bool defined;
        int preset;
        // A cell of -1 means there is no chart cell to check. Where there is one, the preset is
        // not the cell index: 0 stands for the centre cell 12, 12 for cell 11, while 13 and 24
        // stand for themselves.
        int check, cell, height;
        bool chart, autoVolume, advVolume, slider;
    } cases[] = {
        {true, 90, 0, -1, 490, false, false, false, false},  // effect off
        {true, 12, 12, 11, 990, true, false, true, false},
        {true, 13, 12, 13, 990, true, false, true, false},
        {true, 0, 12, 12, 990, true, false, true, false},
        {true, 24, 12, 24, 990, true, false, true, false},
        {true, 55, 11, -1, 490, false, true, false, true},
        {true, 50, 1, -1, 490, false, true, false, false},
        {true, 51, 10, -1, 490, false, true, false, false},
        {true, 76, 8, -1, 490, false, true, false, false},
        {true, 77, 0, -1, 490, false, true, false, false},  // unknown: Normal's box, auto volume shown
        {true, 25, 0, -1, 490, false, true, false, false},
        {false, 0, 12, 12, 990, true, false, true, false},  // no GetPreset: the centre cell
    };
    // One page serves all the cases, so each row also tests the change from the mode before it,
    // such as the chart being hidden again between 24 and 55.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.defined << " " << c.preset);
        // Both volume switches read as on in every case, so which box shows can depend only on the
        // preset. Depth 1 lets the slider check tell a stored position from a plain zero.
        Define({0, 1, 1, c.preset, 1});
        // This has to follow Define, which has just defined GetPreset again.
        if (!c.defined) FakeCmdRemove(L"CmdAurivox::GetPreset");
        page_->OnActivate(true);
        EXPECT_EQ(CheckedPresets(), std::vector<int>{c.check});
        EXPECT_EQ(page_->SelectedCheck(), c.check);
        if (c.cell >= 0) {
            EXPECT_EQ(Key("SOUND_ADVENCE_INDEX"), c.cell);
            EXPECT_EQ(SelectedCell(), c.cell);
        }
        EXPECT_EQ(SectionHeight(), c.height);
        // The content is the section plus 15: 505 without the chart and 1005 with it.
        EXPECT_EQ(page_->m_nContentHeight, c.height + 15);
        EXPECT_EQ(page_->AdvancedMode(), c.chart);
        EXPECT_EQ(Visible(&page_->Chart()), c.chart);
        EXPECT_EQ(Visible(page_->AutoVolumeCheck()), c.autoVolume);
        EXPECT_EQ(Visible(page_->AdvVolumeCheck()), c.advVolume);
        EXPECT_EQ(!SliderDisabled(), c.slider);
        if (c.slider) {
            EXPECT_EQ(page_->DepthSlider()->m_nPos, 1);
        }
    }
}

// Every box pushes its own command (the preset plus 100), then the volume
// switches are read again and the box of the choice shows.
TEST_F(Hub8SoundPage, EachPresetBoxPushesItsCommand) {
    Open();
    // Box 0 stores preset 90 and pushes 190. The last two boxes differ: 11 has a command of its
    // own without a value and stores 55, while 12 pushes a chart cell, here 12, and stores preset
    // 0.
    const struct {
        int index;
        Lines push;
        int preset;
    } cases[] = {
        {0, {L"CmdAurivox::SetPreset v:190"}, 90},  {1, {L"CmdAurivox::SetPreset v:150"}, 50},
        {2, {L"CmdAurivox::SetPreset v:175"}, 75},  {3, {L"CmdAurivox::SetPreset v:170"}, 70},
        {4, {L"CmdAurivox::SetPreset v:171"}, 71},  {5, {L"CmdAurivox::SetPreset v:172"}, 72},
        {6, {L"CmdAurivox::SetPreset v:173"}, 73},  {7, {L"CmdAurivox::SetPreset v:174"}, 74},
        {8, {L"CmdAurivox::SetPreset v:176"}, 76},  {9, {L"CmdAurivox::SetPreset v:178"}, 78},
        {10, {L"CmdAurivox::SetPreset v:151"}, 51}, {11, {L"CmdAurivox::SetSound3DDepth"}, 55},
        {12, {L"CmdAurivox::SetSoundAdvence v:12"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const size_t mark = Mark();
        Click(Item(Page::kFirstPreset + c.index));
        EXPECT_EQ(PushesSince(mark), Join({c.push, kSwitchReads}));
        EXPECT_EQ(Key("SOUND_PRESET"), c.preset);
        EXPECT_EQ(CheckedPresets(), std::vector<int>{c.index});
        EXPECT_EQ(SectionHeight(), c.index == 12 ? 990 : 490);
    }

    // Without the setter the choice is still shown.
    FakeCmdRemove(L"CmdAurivox::SetPreset");
    const size_t mark = Mark();
    // The loop ended on box 12, so this click is a real change of choice and of mode, even though
    // no setter receives it.
    Click(Item(Page::kFirstPreset + 1));
    EXPECT_EQ(PushesSince(mark), kSwitchReads);
    EXPECT_EQ(Key("SOUND_PRESET"), 50);
    EXPECT_EQ(CheckedPresets(), std::vector<int>{1});
}

// A chart cell selects itself and advanced mode; the 3D box makes the
// slider usable at the stored depth; the slider pushes the depth and no
// refresh follows.
TEST_F(Hub8SoundPage, TheChartAndTheDepthSlider) {
    // Preset 90 leaves the slider disabled, which the first drag relies on.
    Define({0, 0, 0, 90, 0});
    Open();
    ASSERT_TRUE(SliderDisabled());
    size_t mark = Mark();
    Slide(130);
    EXPECT_EQ(PushesSince(mark), Lines{}) << "a disabled slider";

    // Advanced mode comes first so that the chart is on show, and the mark is taken afterwards to
    // keep this click's pushes out of the comparison.
    Click(Item(Page::kFirstPreset + 12));
    mark = Mark();
    Click(page_->Chart().GetPresetButtons()[0]->GetSafeHwnd());
    Pump();
    // The command carries the plain cell index, 0 for the first cell, and not the numbering in
    // which preset 0 means the centre.
    EXPECT_EQ(PushesSince(mark), Join({{L"CmdAurivox::SetSoundAdvence v:0"}, kSwitchReads}));
    EXPECT_EQ(Key("SOUND_PRESET"), 0);
    EXPECT_EQ(Key("SOUND_ADVENCE_INDEX"), 0);
    EXPECT_EQ(CheckedPresets(), std::vector<int>{12});
    EXPECT_EQ(SelectedCell(), 0);
    EXPECT_EQ(SectionHeight(), 990);

    // Written straight to the model, without a command. The 3D box must take the slider position
    // from this key, and starting at 0 makes the next drag a real change.
    model_->SetValue("SOUND_3DDEPTH_LEVEL", 0);
    mark = Mark();
    Click(Item(Page::kThreeD));
    EXPECT_EQ(PushesSince(mark), Join({{L"CmdAurivox::SetSound3DDepth"}, kSwitchReads}));
    EXPECT_FALSE(SliderDisabled());
    EXPECT_EQ(page_->DepthSlider()->m_nPos, 0);
    EXPECT_EQ(SectionHeight(), 490);
    EXPECT_FALSE(Visible(&page_->Chart()));

    mark = Mark();
    Slide(200);
    // Press, move and release together give a single push, sent for the change from 0 to 1.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdAurivox::Set3DDepthLevel v:1"});
    EXPECT_EQ(Key("SOUND_3DDEPTH_LEVEL"), 1);
    EXPECT_EQ(page_->DepthSlider()->m_nPos, 1);
    mark = Mark();
    // A point left of the bar counts as its lowest position, 0.
    Slide(-40);
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdAurivox::Set3DDepthLevel v:0"});
    EXPECT_EQ(Key("SOUND_3DDEPTH_LEVEL"), 0);
}

// The ambience box in the chart flips itself and the page records it; the
// volume boxes ask for the other state and show what is read back.
TEST_F(Hub8SoundPage, TheVolumeBoxes) {
    // Preset 3 is an advanced one, so the chart with its ambience box and the advanced volume box
    // are on show.
    Define({0, 0, 0, 3, 0});
    Open();
    kit8::CEvoCheckButton* ambience = page_->Chart().m_ambienceButton.get();
    ASSERT_NE(ambience, nullptr);
    ASSERT_TRUE(Visible(ambience));
    size_t mark = Mark();
    Click(ambience->GetSafeHwnd());
    Pump();
    // Unlike the volume boxes, this one is not followed by the switch reads, so its checked state
    // is its own and not a value read back.
    EXPECT_EQ(PushesSince(mark), Lines{L"CmdAurivox::SetAmbience v:1"});
    EXPECT_EQ(Key("SOUND_AMBIENCE_ENABLE"), 1);
    EXPECT_TRUE(ambience->m_bChecked);

    // The engine keeps it off: unchecked, and the next click asks again;
    // the engine agrees: checked.
    const struct {
        int readBack;
        bool shown;
    } cases[] = {{0, false}, {1, true}};
    // Both passes expect v:1. The first reads back 0, which leaves the box unchecked, so the
    // second click asks for "on" again instead of "off".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readBack);
        FakeCmdDefine(L"CmdAurivox::GetAdvVolume", {FakeResult::Value(c.readBack)});
        // The refresh reads ambience as well, so the fake is brought into line with the box that
        // has just been switched on.
        FakeCmdDefine(L"CmdAurivox::GetAmbience", {FakeResult::Value(1)});
        mark = Mark();
        Click(Item(Page::kAdvVolume));
        EXPECT_EQ(PushesSince(mark), Join({{L"CmdAurivox::SetAdvVolume v:1"}, kSwitchReads}));
        EXPECT_EQ(Key("SOUND_ADVVOLUME_ENABLE"), c.readBack);
        EXPECT_EQ(page_->AdvVolumeCheck()->m_bChecked != 0, c.shown);
    }

    // A preset outside advanced mode swaps the advanced volume box for the auto volume box, which
    // the rest of the test clicks.
    Click(Item(Page::kFirstPreset + 1));
    ASSERT_TRUE(Visible(page_->AutoVolumeCheck()));
    // The answer must be in place before the click, because the read back happens while the click
    // is handled.
    FakeCmdDefine(L"CmdAurivox::GetAutoVolume", {FakeResult::Value(1)});
    mark = Mark();
    Click(Item(Page::kAutoVolume));
    EXPECT_EQ(PushesSince(mark), Join({{L"CmdAurivox::SetAutoVolume v:1"}, kSwitchReads}));
    EXPECT_TRUE(page_->AutoVolumeCheck()->m_bChecked);
    mark = Mark();
    FakeCmdDefine(L"CmdAurivox::GetAutoVolume", {FakeResult::Value(0)});
    Click(Item(Page::kAutoVolume));
    EXPECT_EQ(PushesSince(mark), Join({{L"CmdAurivox::SetAutoVolume v:0"}, kSwitchReads}));
    EXPECT_FALSE(page_->AutoVolumeCheck()->m_bChecked);
}

// "Default" resets the effect and shows Normal without reading the preset;
// help opens the page's topic.
TEST_F(Hub8SoundPage, DefaultShowsNormalAndHelpOpensItsTopic) {
    Define({0, 1, 0, 72, 0});
    Open();
    ASSERT_EQ(CheckedPresets(), std::vector<int>{5});
    size_t mark = Mark();
    Click(Item(Page::kDefault));
    EXPECT_EQ(PushesSince(mark), Join({{L"CmdPageInitialization::OnAurivoxInitial"}, kSwitchReads}));
    // The fake would still answer 72 to GetPreset, so 90 here can only come from the button's own
    // handling.
    EXPECT_EQ(Key("SOUND_PRESET"), 90);
    EXPECT_EQ(CheckedPresets(), std::vector<int>{0});
    // Auto volume still reads as 1. The box is hidden because preset 90 means the effect is off.
    EXPECT_FALSE(Visible(page_->AutoVolumeCheck()));

    // The help button is hidden, so its click notification is sent straight to the page.
    mark = Mark();
    ::SendMessageW(page_->GetSafeHwnd(), kit8::kButtonClicked, Page::kHelp, 0);
    const Lines help = PushesSince(mark);
    ASSERT_EQ(help.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix. The folder of the help file is left open, and the next check looks for the topic
    // alone.
    EXPECT_EQ(help[0].rfind(L"CmdProgramExecution::CmdExecuteHelp s:", 0), 0u) << help[0];
    EXPECT_NE(help[0].find(L"::/Aurivox_page.htm"), std::wstring::npos) << help[0];
}

// Repaints keep thirteen labels and lay the controls out again only when
// the mode changes.
TEST_F(Hub8SoundPage, RepaintsDoNotGrowTheLabelsOrMoveTheControls) {
    Define({0, 0, 0, 70, 0});
    Open();
    ASSERT_EQ(page_->PresetLabels().size(), 13u);
    EXPECT_EQ(page_->PresetLabels()[9], L"Live") << "the key ending in a blank";
    // The baseline is taken after opening, so the layouts done while the page was first shown do
    // not count.
    const int laidOut = page_->LayoutCount();
    for (int i = 0; i < 3; ++i) {
        page_->UpdateLayout();
        page_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
    }
    EXPECT_EQ(page_->PresetLabels().size(), 13u);
    EXPECT_EQ(page_->LayoutCount(), laidOut);
    Click(Item(Page::kFirstPreset + 12));
    // Checks only that the count rose, leaving open how many layouts a change of mode takes.
    EXPECT_GT(page_->LayoutCount(), laidOut);
}

// Section pixels at the documented places: the icon, the preset boxes at x
// 40, the chart at (35, Y0 + 501) in advanced mode and the advanced volume
// box below it; mirrored too.
TEST_F(Hub8SoundPage, PixelsBothWaysRound) {
    // Each direction gets a page of its own, opened and torn down inside the loop, because the
    // layout direction is set before the windows are made.
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        // Preset 7 selects advanced mode, so the chart and the advanced volume box are there to be
        // measured.
        Define({1, 0, 1, 7, 0});
        Open(rtl);
        page_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        RECT client;
        page_->GetClientRect(&client);
        const int w = client.right;
        // Turns a left edge from the normal layout into the mirrored one. With a client width of
        // 520, a box at x 40 and 17 wide moves to 520 - 57 = 463.
        auto place = [&](int x, int width) { return rtl ? w - (x + width) : x; };
        const RECT first = ScreenPlace(page_->GetSafeHwnd(), Item(Page::kFirstPreset));
        // The section origin is worked back from the first box, so the other controls are checked
        // relative to it. Box 12, for example, is due at y0 + 30 + 37 * 12 = y0 + 474, which is 27
        // above the chart.
        const int y0 = first.top - 30;
        EXPECT_GT(y0, 58) << "below the description";
        for (int i = 0; i < Page::kPresetCount; ++i) {
            const RECT box = ScreenPlace(page_->GetSafeHwnd(), Item(Page::kFirstPreset + i));
            EXPECT_EQ(box.left, place(40, 17)) << i;
            EXPECT_EQ(box.top, y0 + 30 + 37 * i) << i;
        }
        const RECT chart = ScreenPlace(page_->GetSafeHwnd(), Item(Page::kChart));
        EXPECT_EQ(chart.left, place(35, 449));
        EXPECT_EQ(chart.top, y0 + 501);
        EXPECT_EQ(chart.right - chart.left, 449);
        const RECT adv = ScreenPlace(page_->GetSafeHwnd(), Item(Page::kAdvVolume));
        EXPECT_EQ(adv.left, place(40, 19));
        EXPECT_EQ(adv.top, y0 + 855);

        auto cream = [](COLORREF c) { return c == RGB(0xFF, 0xF7, 0xEA); };
        // The probe covers 30 by 7 pixels, 210 in all, so more than 100 cream ones means about
        // half of it must be painted.
        const RECT chartProbe = {chart.left + 10, chart.top + 5, chart.left + 40, chart.top + 12};
        ::SetForegroundWindow(host_->GetSafeHwnd());
        // The capture is given the same condition that is asserted below, so a shot in which the
        // chart was not yet painted fails there with its own message.
        ClientPixels shot = CaptureShownOwnWindowWhen(
            page_->GetSafeHwnd(), [&](const ClientPixels& s) { return s.Count(chartProbe, cream) > 100; });
        SavePixelsPng(shot, rtl ? L"hub8-page-sound-mirrored" : L"hub8-page-sound");
        ASSERT_GT(shot.width, 0);
        EXPECT_GT(shot.Count(chartProbe, cream), 100) << "chart picture";
        // Blue must exceed red by more than 64, which white and grey pixels cannot do.
        auto blue = [](COLORREF c) { return GetBValue(c) > GetRValue(c) + 0x40; };
        const RECT icon = {place(15, 38), 13, place(15, 38) + 38, 43};
        EXPECT_GT(shot.Count(icon, blue), 30) << "section icon";
        // The side picture at W - 89: on the left when mirrored.
        const RECT picture = {place(w - 89, 69), 57, place(w - 89, 69) + 69, 100};
        // At a width of 520 the picture spans x 431 to 500, and 20 to 89 when mirrored. Any pixel
        // that is not pure white counts.
        EXPECT_GT(shot.Count(picture, [](COLORREF c) { return c != RGB(255, 255, 255); }), 100) << "picture";
        // The label of the first box starts at x 65 (ends there mirrored).
        int from = w, to = -1;
        // Finds the leftmost and rightmost dark pixels in the rows beside the first box. Leaving
        // out 60 pixels at both sides keeps the box itself out of the scan, at 40 to 57 or
        // mirrored at 463 to 480. With no dark pixel, from stays at w and to at -1, which the next
        // assertion catches.
        for (int y = first.top - 1; y < first.top + 16; ++y)
            for (int x = 60; x < w - 60; ++x)
                if (GetRValue(shot.At(x, y)) < 0xC0) from = std::min(from, x), to = std::max(to, x);
        ASSERT_GT(to, from) << "first label";
        // Mirrored text is measured from the right edge: at a width of 520 the last dark pixel is
        // expected near x 454, since 519 - 454 = 65. Both directions allow four pixels of slack.
        if (rtl)
            EXPECT_NEAR(w - 1 - to, 65, 4);
        else
            EXPECT_NEAR(from, 65, 4);
        // Destroys this pass's windows so that the next Open starts afresh. The fixture calls
        // TearDown once more at the end and finds null pointers.
        TearDown();
    }
}

}  // namespace
