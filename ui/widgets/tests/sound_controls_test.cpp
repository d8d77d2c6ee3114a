/*
 * Runs the sound pad and the 3D sound window as live children of the test dialog dlg_. The
 * fixtures create the control in SetUp; the tests then send mouse messages to its inner windows
 * and compare state fields, the notes collected in dlg_, and pixels of a captured picture against
 * Probe colours. The 3D window's captions come through a replaceable text source, which its
 * fixture points at a recorder.
 */
#include <widgets/language_text.h>
#include <widgets/sound_controls.h>

#include "kit_host.h"

#include <algorithm>
#include <vector>

namespace kittest {
namespace {

using widgets::kButtonClicked;

constexpr UINT kPadId = 170016;
constexpr UINT k3DId = 170104;

class SoundPadTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(pad_.Create(nullptr, L"AdvancedSoundButtonWnd", WS_CHILD | WS_VISIBLE, CRect(10, 10, 426, 280),
                                &dlg_, kPadId));
        pad_.BuildLevelTables();
        pad_.CreatePresetButtons();
        Pump();
    }
    CEvoTextButton& Cell(int i) { return *pad_.GetLevels().at(static_cast<size_t>(i)); }
    // Leaves exactly the given cell selected by setting all of them, and posts no note: the click
    // test calls it first and still finds a single note afterwards.
    void Select(int cell) {
        for (int i = 0; i < CArAdvancedSoundWnd::kCells; ++i) Cell(i).SetSelected(i == cell);
    }

    CArAdvancedSoundWnd pad_;
};

TEST_F(SoundPadTest, CellsInAFiveByFiveGrid) {
    const auto levels = pad_.GetLevels();
    ASSERT_EQ(levels.size(), 25u);
    struct Case {
        int cell;
        CRect rect;
        UINT normal;
        LPCWSTR caption;
    };
    // Cells are numbered row by row in steps of 48 pixels: cell 14 is column 4 of row 2, so its
    // left is 83 + 4 * 48 = 275 and its top 15 + 2 * 48 = 111. Picture ids are 7402 + 4 * cell up
    // to cell 5 and 7403 + 4 * cell after it, so cell 12 has 7451.
    const Case cases[] = {
        {0, CRect(83, 15, 131, 63), 7402, L""},
        {2, CRect(179, 15, 227, 63), 7410, L"Treble"},
        {5, CRect(83, 63, 131, 111), 7422, L""},   // the last id of the first rule
        {6, CRect(131, 63, 179, 111), 7427, L""},  // the second rule skips an id
        {10, CRect(83, 111, 131, 159), 7443, L"Scene"},
        {12, CRect(179, 111, 227, 159), 7451, L"Normal"},
        {14, CRect(275, 111, 323, 159), 7459, L"Voice"},
        {22, CRect(179, 207, 227, 255), 7491, L"Bass"},
        {24, CRect(275, 207, 323, 255), 7499, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell);
        CEvoTextButton& cell = *levels[static_cast<size_t>(c.cell)];
        CRect rect;
        cell.GetWindowRect(&rect);
        pad_.ScreenToClient(&rect);
        EXPECT_EQ(rect, c.rect);
        EXPECT_EQ(cell.GetDlgCtrlID(), static_cast<int>(170020 + c.cell));
        EXPECT_EQ(pad_.m_NormalIds[static_cast<size_t>(c.cell)], c.normal);
        EXPECT_EQ(pad_.m_HoverIds[static_cast<size_t>(c.cell)], c.normal + 1);
        EXPECT_EQ(pad_.m_PressedIds[static_cast<size_t>(c.cell)], c.normal + 2);
        CString caption;
        cell.GetWindowText(caption);
        EXPECT_EQ(caption, c.caption);
    }
}

TEST_F(SoundPadTest, ClickSelectsTheCellAndPostsItsId) {
    Select(12);
    Click(Cell(7), 20, 30);
    // One note only, under 170020 + 7; cell 12 loses its selection without a note of its own.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kButtonClicked, 170027, 0, kButtonClicked}}));
    for (int i = 0; i < CArAdvancedSoundWnd::kCells; ++i)
        EXPECT_EQ(Cell(i).m_nState, i == 7 ? CEvoButton::kSelected : CEvoButton::kNormal) << i;

    // The selected cell ignores the mouse.
    dlg_.notes.clear();
    Click(Cell(7), 20, 30);
    EXPECT_TRUE(dlg_.notes.empty());
    EXPECT_EQ(Cell(7).m_nState, CEvoButton::kSelected);

    // A click reported under an id no cell has changes nothing.
    pad_.SendMessage(kButtonClicked, 170099, 0);
    // Notes are posted, so the queue is emptied first; otherwise the check for none could pass too
    // early.
    Pump();
    EXPECT_TRUE(dlg_.notes.empty());
    EXPECT_EQ(Cell(7).m_nState, CEvoButton::kSelected);
}

TEST_F(SoundPadTest, CellPicturesOfEachState) {
    Select(12);
    auto at = [&](int cell, int x, int y) { return InDialog(Cell(cell).m_hWnd, x, y); };
    // Cell 3 must still be in its hover state once cell 4 is pressed, so that one capture shows
    // all four states.
    Mouse(Cell(3), WM_MOUSEMOVE, 20, 30);
    ASSERT_EQ(Cell(3).m_nState, CEvoButton::kHover);
    Mouse(Cell(4), WM_LBUTTONDOWN, 20, 30, MK_LBUTTON);
    ASSERT_EQ(Cell(4).m_nState, CEvoButton::kPressed);
    auto shot = Capture(dlg_, L"sound_pad");
    EXPECT_PIXEL(shot, at(0, 24, 6), Probe(7402).colour);
    EXPECT_PIXEL(shot, at(3, 24, 6), Probe(7414 + 1).colour);   // hover
    EXPECT_PIXEL(shot, at(4, 24, 6), Probe(7418 + 2).colour);   // pressed
    EXPECT_PIXEL(shot, at(12, 24, 6), Probe(7451 + 2).colour);  // selected: the pressed picture
    EXPECT_PIXEL(shot, at(24, 24, 6), Probe(7499).colour);
    EXPECT_PIXEL(shot, InDialog(pad_.m_hWnd, 40, 135), Probe(7400).colour);  // background beside the grid
    Mouse(Cell(4), WM_LBUTTONUP, 20, 30);
}

// RecordingTexts is installed as a plain function pointer and carries no state, so the keys land
// here, in order of asking and with repeats.
std::vector<CString> g_asked;
CString RecordingTexts(const CString& key) {
    g_asked.push_back(key);
    return L"Depth";
}

class Sound3DTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        g_asked.clear();
        // Installed before Create so that keys asked for while the window is being built are
        // recorded too.
        widgets::SetLanguageTextSource(&RecordingTexts);
        ASSERT_TRUE(wnd_.Create(nullptr, L"3DProgress", WS_CHILD | WS_VISIBLE, CRect(35, 151, 451, 286), &dlg_, k3DId));
        Pump();
    }
    void TearDown() override {
        // The source is set outside the fixture, so it is reset here, or later tests would go on
        // recording.
        widgets::SetLanguageTextSource(nullptr);
        KitTest::TearDown();
    }
    CArVerticalProgressBar& Slider() { return *wnd_.m_pSlider; }

    CArSound3DWnd wnd_;
};

TEST_F(Sound3DTest, SliderMovesArePostedUnderTheWindowsId) {
    CRect rect;
    Slider().GetWindowRect(&rect);
    wnd_.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(60, 7, 103, 107));
    EXPECT_EQ(Slider().GetDlgCtrlID(), static_cast<int>(CArSound3DWnd::kSliderId));
    EXPECT_TRUE(Slider().m_bTwoPosition);

    Slider().m_nValue = 1;
    Slider().SetPos();
    // Dragged to the bottom half and released there.
    Mouse(Slider(), WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
    Mouse(Slider(), WM_MOUSEMOVE, 20, 95, MK_LBUTTON);
    Mouse(Slider(), WM_LBUTTONUP, 20, 95);
    EXPECT_EQ(Slider().m_nValue, 2);
    // A click outside the thumb alternates; the first gives 2, the next 1.
    Click(Slider(), 20, 10);
    Click(Slider(), 20, 40);
    const UINT m = widgets::kVerticalBarChanged;
    // The drag gives one note for its move and release together. The second note repeats the 2
    // that was already stored, so a click reports even when the value stays the same.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{m, k3DId, 2, m}, {m, k3DId, 2, m}, {m, k3DId, 1, m}}));
}

TEST_F(Sound3DTest, PictureAndCaptions) {
    Slider().m_nValue = 2;
    Slider().SetPos();
    auto shot = Capture(dlg_, L"sound_3d");
    EXPECT_PIXEL(shot, InDialog(wnd_.m_hWnd, 300, 120), Probe(7397).colour);
    EXPECT_PIXEL(shot, InDialog(Slider().m_hWnd, 2, 50), Probe(7398).colour);  // track
    EXPECT_PIXEL(shot, InDialog(Slider().m_hWnd, 7 + 14, 78 + 11), Probe(7232).colour);
    for (LPCWSTR key : {L"S_SOUND_3D_MODE3", L"S_SOUND_3D_MODE1"})
        EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), CString(key)), g_asked.end()) << key;
}

}  // namespace
}  // namespace kittest
