/*
 * Builds the sound chart, a five by five grid of preset buttons plus an ambience button, on a test
 * page and checks its pictures, ids, captions, selection and text placement. Build repeats the
 * creation order the chart needs, and ClickCell and Clicks drive the buttons and collect what the
 * page received. Layout direction and language texts are kit-wide settings: SetUp and the tests
 * change them before a chart is built, and TearDown puts them back so that later tests are
 * unaffected.
 */
#include <kit8/module_look.h>
#include <kit8/sound_chart.h>

#include <gtest/gtest.h>

#include "kit_host.h"

namespace {

using kit8::CArAdvancedSoundWnd;
using kit8::CEvoButton;
using kit8test::Capture;
using kit8test::Click;
using kit8test::Mouse;
using kit8test::Note;
using kit8test::Probe;
using kit8test::Pump;

class SoundChartTest : public kit8test::KitTest {
protected:
    void SetUp() override {
        kit8test::KitTest::SetUp();
        // Any key but the ambience title yields the description, so both texts are known without
        // language files.
        kit8::SetLanguageTextSource([](const std::wstring& key) {
            return key == L"S_SOUND_AMBIENCE" ? std::wstring(L"Ambience") : std::wstring(L"Room sound for films");
        });
        // The chart reaches x 459 and y 347 on the page, so the page must be larger for a capture
        // to hold all of it.
        page_.SetWindowPos(nullptr, 0, 0, 520, 380, SWP_NOMOVE | SWP_NOZORDER);
    }
    void TearDown() override {
        kit8::SetRightToLeftLayout(0);
        kit8::SetLanguageTextSource(nullptr);
        kit8test::KitTest::TearDown();
    }
    // As the sound page builds it, at (10, 10) of the page.
    void Build(CArAdvancedSoundWnd& chart) {
        ASSERT_TRUE(chart.Create(nullptr, L"AdvancedSoundButtonWnd", WS_CHILD | WS_VISIBLE, RECT{10, 10, 459, 347},
                                 &page_, 6013));
        // WS_EX_LAYOUTRTL makes the chart's x axis run from its right edge; WS_EX_NOINHERITLAYOUT
        // keeps its children unmirrored. A child takes its layout at creation, so this has to come
        // before the buttons are made.
        if (kit8::RightToLeftLayout() == 1) chart.ModifyStyleEx(0, WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT);
        chart.ShowWindow(SW_HIDE);
        chart.BuildLevelTables();
        chart.CreatePresetButtons();
        chart.ShowWindow(SW_SHOW);
        Pump();
    }
    std::vector<Note> Clicks() const {
        std::vector<Note> out;
        for (const Note& n : page_.notes)
            if (n.message == kit8::kButtonClicked) out.push_back(n);
        return out;
    }
    // The move puts the pointer over the button before the press, as a real mouse would. (24, 24)
    // is the middle of a 48 by 48 cell.
    static void ClickCell(CArAdvancedSoundWnd& chart, int cell) {
        HWND button = *chart.GetPresetButtons()[static_cast<size_t>(cell)];
        Mouse(button, WM_MOUSEMOVE, 24, 24);
        Click(button, 24, 24);
    }
};

TEST_F(SoundChartTest, CellsTakeTheirPicturesIdsAndPlaces) {
    CArAdvancedSoundWnd chart;
    Build(chart);
    ASSERT_EQ(chart.m_normalIds.size(), 25u);
    // The ids do not follow one formula: cells 0 to 5 advance by 20, four a cell, but 5 to 6
    // advances by 5. The samples stand on both sides of that jump.
    const struct {
        int cell;
        UINT normal;
    } ids[] = {{0, 7402}, {5, 7422}, {6, 7427}, {12, 7451}, {24, 7499}};
    for (const auto& c : ids) {
        EXPECT_EQ(chart.m_normalIds[c.cell], c.normal) << c.cell;
        EXPECT_EQ(chart.m_hoverIds[c.cell], c.normal + 1) << c.cell;
        EXPECT_EQ(chart.m_pressedIds[c.cell], c.normal + 2) << c.cell;
    }
    const auto buttons = chart.GetPresetButtons();
    ASSERT_EQ(buttons.size(), 25u);
    // Cells run row by row: cell 7 is column 2 of row 1, so it sits at 103 + 96 = 199 and 15 + 48
    // = 63, with id 6021.
    for (int cell : {0, 7, 12, 24}) {
        const RECT r = testsupport::ChildRect(chart, *buttons[cell]);
        EXPECT_EQ(r.left, 103 + 48 * (cell % 5)) << cell;
        EXPECT_EQ(r.top, 15 + 48 * (cell / 5)) << cell;
        EXPECT_EQ(r.right - r.left, 48);
        EXPECT_EQ(buttons[cell]->GetDlgCtrlID(), 6014 + cell);
    }
    wchar_t caption[16];
    buttons[12]->GetWindowText(caption, 16);
    EXPECT_STREQ(caption, L"Normal");
    buttons[22]->GetWindowText(caption, 16);
    EXPECT_STREQ(caption, L"Bass");
    auto pixels = Capture(page_.m_hWnd, L"sound-chart");
    EXPECT_PIXEL(pixels, InPage(*buttons[12], 24, 4), Probe(7451).colour);
    EXPECT_PIXEL(pixels, InPage(*buttons[0], 24, 4), Probe(7402).colour);
    EXPECT_PIXEL(pixels, InPage(chart, 20, 20), Probe(8353).colour);
    EXPECT_PIXEL(pixels, InPage(*chart.m_ambienceButton, 9, 9), Probe(8372).colour);  // unchecked
    // The centre caption in white on its picture.
    const RECT centre = testsupport::ChildRect(page_, *buttons[12]);
    // Smoothed glyph edges are not pure white, hence a tolerance and a minimum count.
    EXPECT_GT(pixels.Count(centre, [](COLORREF c) { return kit8test::Near(c, RGB(255, 255, 255), 40); }), 10);
}

TEST_F(SoundChartTest, AClickSelectsItsCellAlone) {
    CArAdvancedSoundWnd chart;
    Build(chart);
    const auto buttons = chart.GetPresetButtons();
    // Gives the first click a selection to clear: one set from code must give way just as a
    // clicked one does.
    buttons[12]->SetSelected(TRUE);  // as the controller does from the model
    ClickCell(chart, 7);
    ClickCell(chart, 7);  // the selected cell ignores presses
    ClickCell(chart, 24);
    Pump();
    for (int cell = 0; cell < 25; ++cell)
        EXPECT_EQ(buttons[cell]->m_nState == CEvoButton::kSelected, cell == 24) << cell;
    const UINT posted = kit8::kButtonClicked;
    // Three clicks, two messages: the repeat on cell 7 posts none. wParam is the button's id.
    EXPECT_EQ(Clicks(), (std::vector<Note>{{kit8::kButtonClicked, 6014 + 7, 0, posted},
                                           {kit8::kButtonClicked, 6014 + 24, 0, posted}}));
    auto pixels = Capture(page_.m_hWnd, L"sound-chart-selected");
    EXPECT_PIXEL(pixels, InPage(*buttons[24], 24, 4), Probe(7499 + 2).colour);  // the pressed picture
    EXPECT_PIXEL(pixels, InPage(*buttons[12], 24, 4), Probe(7451).colour);
}

TEST_F(SoundChartTest, TheAmbienceButtonFlipsOnEveryClick) {
    CArAdvancedSoundWnd chart;
    Build(chart);
    HWND check = *chart.m_ambienceButton;
    for (BOOL expected : {TRUE, FALSE, TRUE}) {
        Mouse(check, WM_MOUSEMOVE, 9, 9);
        Click(check, 9, 9);
        Pump();
        EXPECT_EQ(chart.m_ambienceButton->m_bChecked, expected);
    }
    // Takes the pointer off the button, so that the capture shows its normal picture and not the
    // hover one.
    Mouse(check, WM_MOUSEMOVE, 300, 300);
    auto pixels = Capture(page_.m_hWnd, L"sound-chart-ambience");
    EXPECT_PIXEL(pixels, InPage(check, 9, 9), Probe(8376).colour);  // checked, normal
    // 6039 follows the 25 cell ids, 6014 to 6038. The message does not carry the new checked
    // state, so all three notes are equal.
    const Note note{kit8::kButtonClicked, 6039, 0, kit8::kButtonClicked};
    EXPECT_EQ(Clicks(), (std::vector<Note>{note, note, note}));
}

// The columns holding ink of this colour in a band of the page.
std::pair<int, int> InkColumns(const testsupport::ClientPixels& pixels, RECT band, COLORREF ink) {
    // Starting with first past last makes a band without ink return an inverted pair, {459, 9} for
    // columns 10 to 459; callers must test for that. Otherwise both columns are inclusive.
    int first = band.right, last = band.left - 1;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if (kit8test::Near(pixels.At(x, y), ink, 60)) {
                // The explicit <int> also keeps function-like min and max macros from Windows
                // headers from expanding here.
                first = std::min<int>(first, x);
                last = std::max<int>(last, x);
            }
    return {first, last};
}

TEST_F(SoundChartTest, TitleAndDescriptionKeep87PixelsFromTheirEdge) {
    for (int rtl : {0, 1}) {
        kit8::SetRightToLeftLayout(rtl);
        CArAdvancedSoundWnd chart;
        Build(chart);
        auto pixels = Capture(page_.m_hWnd, rtl ? L"sound-chart-rtl" : L"sound-chart-ltr");
        const RECT box = testsupport::ChildRect(page_, chart);
        // The two bands do not overlap, so title and description are measured separately.
        const auto title = InkColumns(pixels, RECT{box.left, box.top + 271, box.right, box.top + 290}, RGB(0x22, 0x22, 0x22));
        const auto desc = InkColumns(pixels, RECT{box.left, box.top + 297, box.right, box.top + 316}, RGB(0x66, 0x66, 0x66));
        ASSERT_LE(title.first, title.second) << rtl << ": no title";
        ASSERT_LE(desc.first, desc.second) << rtl << ": no description";
        if (rtl) {
            // box.right is one past the last column while title.second is a column with ink, hence
            // the - 1: with the edge at 459, ink ending at 371 leaves 87.
            EXPECT_NEAR(box.right - 1 - title.second, 87, 4);
            // The description's box is measured with the larger font; Wine's
            // GDI+ keeps right-to-left text at the box's left, short of its end.
            EXPECT_GE(box.right - 1 - desc.second, 87 - 4);
            // The two limits allow a gap of 83 to 103.
            EXPECT_LE(box.right - 1 - desc.second, 87 + 16);
        } else {
            EXPECT_NEAR(title.first - box.left, 87, 3);
            EXPECT_NEAR(desc.first - box.left, 87, 3);
        }
        // The next pass builds another chart in the same place with the same id, so this one goes
        // first.
        chart.DestroyWindow();
    }
}

}  // namespace
