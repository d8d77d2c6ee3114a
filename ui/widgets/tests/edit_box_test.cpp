/*
 * Checks a number box made of an edit and two arrow buttons: where its parts lie, how the arrows
 * step the number and report it to the dialog, and which pictures it draws when enabled and
 * disabled. An arrow press reads the edit's text, updates m_nValue and posts that value. The
 * caption comes from a text source shared by the whole program, so the fixture installs a
 * recording one before the box is created and removes it afterwards.
 */
#include <widgets/edit_box.h>
#include <widgets/language_text.h>

#include "kit_host.h"

#include <algorithm>
#include <vector>

namespace kittest {
namespace {

using widgets::kButtonClicked;

constexpr UINT kBoxId = 160011;

// Global because RecordingTexts is a plain function and has no fixture to write to; SetUp empties
// it for each test.
std::vector<CString> g_asked;
CString RecordingTexts(const CString& key) {
    g_asked.push_back(key);
    return L"minutes";
}

// A box 150 pixels wide: the arrows lie at x 130 to 142.
class EditBoxTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        g_asked.clear();
        widgets::SetLanguageTextSource(&RecordingTexts);
        // Set before Create, which puts the value into the edit as its first text.
        box_.m_nValue = 5;
        ASSERT_TRUE(box_.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(20, 20, 170, 44), &dlg_, kBoxId));
        Pump();
    }
    void TearDown() override {
        // The source outlives the fixture, so it is reset here; otherwise later tests would get
        // "minutes" instead of their keys.
        widgets::SetLanguageTextSource(nullptr);
        KitTest::TearDown();
    }
    // Reads what the edit shows, which can differ from m_nValue: after a down press on "0" the
    // value is 1 and the text still "0".
    CString EditText() const {
        CString text;
        box_.m_Edit.GetWindowText(text);
        return text;
    }
    void SetEditText(LPCWSTR text) { box_.m_Edit.SetWindowText(text); }
    // The note carries the id of the arrow, not kBoxId, and the value after the step.
    static Note Arrow(UINT id, int value) { return {kButtonClicked, id, value, kButtonClicked}; }

    CArBtnEditBox box_;
};

TEST_F(EditBoxTest, PartsAtTheirPlaces) {
    EXPECT_EQ(EditText(), L"5");  // the value set before creation
    // Window rectangles are in screen coordinates; they are converted so that the expected places
    // do not depend on where the dialog is.
    auto rect_of = [&](const CWnd& w) {
        CRect r;
        w.GetWindowRect(&r);
        box_.ScreenToClient(&r);
        return r;
    };
    EXPECT_EQ(rect_of(box_.m_Edit), CRect(10, 4, 27, 20));
    EXPECT_EQ(box_.m_Edit.GetDlgCtrlID(), 160014);
    EXPECT_EQ(rect_of(*box_.m_pUpButton), CRect(130, 4, 142, 11));
    EXPECT_EQ(rect_of(*box_.m_pDownButton), CRect(130, 14, 142, 21));
}

TEST_F(EditBoxTest, ArrowsStepTheNumberAndPostIt) {
    // Up adds 1 with no lower limit. Down subtracts 1 from 2 or more; below 2 it sets the value to
    // 1 and leaves the text alone, so "abc", read as 0, gives the value 1 and stays "abc".
    struct Case {
        LPCWSTR text;
        UINT arrow;
        int value;
        LPCWSTR after;
    };
    const Case cases[] = {
        {L"5", CArBtnEditBox::kUpId, 6, L"6"},
        {L"5", CArBtnEditBox::kDownId, 4, L"4"},
        {L"2", CArBtnEditBox::kDownId, 1, L"1"},
        {L"1", CArBtnEditBox::kDownId, 1, L"1"},     // stays at 1, still reported
        {L"0", CArBtnEditBox::kDownId, 1, L"0"},     // below 2: the edit keeps its text
        {L"-4", CArBtnEditBox::kUpId, -3, L"-3"},    // signed
        {L"abc", CArBtnEditBox::kUpId, 1, L"1"},     // a non-number reads as 0
        {L"abc", CArBtnEditBox::kDownId, 1, L"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" arrow " << c.arrow);
        SetEditText(c.text);
        dlg_.notes.clear();
        CEvoButton& arrow = c.arrow == CArBtnEditBox::kUpId ? *box_.m_pUpButton : *box_.m_pDownButton;
        // The middle of an arrow, which is 12 pixels wide and 7 high.
        Click(arrow, 6, 3);
        EXPECT_EQ(box_.m_nValue, c.value);
        EXPECT_EQ(EditText(), c.after);
        EXPECT_EQ(dlg_.notes, std::vector<Note>{Arrow(c.arrow, c.value)});
        // The box itself takes the focus after a press, so it stays neither on the arrow nor in
        // the edit.
        EXPECT_EQ(::GetFocus(), box_.m_hWnd);
    }
}

TEST_F(EditBoxTest, EnabledAndDisabledPictures) {
    auto at = [&](const CWnd& w, int x, int y) { return InDialog(w.m_hWnd, x, y); };
    auto enabled = Capture(dlg_, L"edit_box_enabled");
    EXPECT_PIXEL(enabled, at(box_, 1, 12), Probe(7328).colour);
    EXPECT_PIXEL(enabled, at(box_, 120, 12), Probe(7327).colour);
    // x 144 is to the right of the arrows, which end at 142, so the box's own right-hand picture
    // is seen and not a button's.
    EXPECT_PIXEL(enabled, at(box_, 150 - 12 + 6, 22), Probe(7329).colour);
    EXPECT_PIXEL(enabled, at(*box_.m_pUpButton, 1, 3), Probe(7334).colour);
    EXPECT_PIXEL(enabled, at(*box_.m_pDownButton, 1, 3), Probe(7338).colour);
    EXPECT_PIXEL(enabled, at(box_.m_Edit, 15, 1), CArBtnEditBox::kFill);
    // The caption is the language text of its key.
    EXPECT_NE(std::find(g_asked.begin(), g_asked.end(), CString(L"S_SCREEN_SS_MIN")), g_asked.end());

    // Only the box is disabled here; it has to pass the state on to its arrows and change the
    // edit's fill itself.
    box_.EnableWindow(FALSE);
    Pump();
    EXPECT_EQ(box_.m_bDisabled, 1);
    EXPECT_FALSE(box_.m_pUpButton->IsWindowEnabled());
    EXPECT_FALSE(box_.m_pDownButton->IsWindowEnabled());
    auto disabled = Capture(dlg_, L"edit_box_disabled");
    EXPECT_PIXEL(disabled, at(box_, 1, 12), Probe(7331).colour);
    EXPECT_PIXEL(disabled, at(box_, 120, 12), Probe(7330).colour);
    EXPECT_PIXEL(disabled, at(box_, 150 - 12 + 6, 22), Probe(7332).colour);
    EXPECT_PIXEL(disabled, at(*box_.m_pUpButton, 1, 3), Probe(7333).colour);
    EXPECT_PIXEL(disabled, at(*box_.m_pDownButton, 1, 3), Probe(7337).colour);
    EXPECT_PIXEL(disabled, at(box_.m_Edit, 15, 1), CArBtnEditBox::kDisabledFill);

    box_.EnableWindow(TRUE);
    Pump();
    EXPECT_EQ(box_.m_bDisabled, 0);
    EXPECT_TRUE(box_.m_pDownButton->IsWindowEnabled());
}

// Needs no window, but does need the source to be unset at the start, which the fixture's TearDown
// ensures after each of its tests.
TEST(LanguageTextTest, KeysReadAsThemselvesUntilTheProgramGivesItsTexts) {
    EXPECT_EQ(widgets::LanguageText(L"S_SCREEN_SS_MIN"), L"S_SCREEN_SS_MIN");
    widgets::SetLanguageTextSource(&RecordingTexts);
    EXPECT_EQ(widgets::LanguageText(L"S_SCREEN_SS_MIN"), L"minutes");
    widgets::SetLanguageTextSource(nullptr);
    EXPECT_EQ(widgets::LanguageText(L"X"), L"X");
}

}  // namespace
}  // namespace kittest
