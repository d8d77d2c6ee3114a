/*
 * Checks a CEvoListButton used as a row with a title, a description and a check mark. The fixture
 * gives the two texts different inks, so a captured picture tells them apart by counting pixels
 * near one ink, while faces and check marks are compared at single probe points. The tests change
 * selection, tracking, title rectangle and enabled state, then compare the picture with the row's
 * own state fields.
 */
#include <widgets/list_button.h>

#include "kit_host.h"

namespace kittest {
namespace {

using widgets::kButtonClicked;

constexpr UINT kRowId = 2101;
constexpr COLORREF kTitleInk = RGB(200, 0, 0), kDescriptionInk = RGB(0, 160, 0);
constexpr COLORREF kDisabledInk = RGB(0xC8, 0xC8, 0xC8);

// A row 300 by 40 at (20, 100) on the test faces (normal blue, selected
// orange, disabled grey), its check mark at (15, 12).
class ListButtonTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(row_.Create(nullptr, L"Title", WS_CHILD | WS_VISIBLE, CRect(20, 100, 320, 140), &dlg_, kRowId));
        row_.SetImages(9310, 9311, 9312, 9313, 9314);
        // CheckProbe repeats this offset, so the two have to change together.
        row_.m_ptCheck = {15, 12};
        row_.SetTitleFont(L"Segoe UI", 16, TRUE);
        row_.m_title.colour = kTitleInk;
        // SetUp gives no rectangle here; the centring test relies on that until it calls
        // SetTextRect.
        row_.m_title.placement = CEvoListButton::kInRectangle;
        row_.SetDescription(L"Description");
        row_.SetDescriptionFont(L"Segoe UI", 12, FALSE);
        row_.m_description.colour = kDescriptionInk;
        row_.m_description.point = {200, 12};
        Pump();
    }
    // The grey disabled face lies 40 from the disabled ink in each channel.
    int Count(const testsupport::ClientPixels& p, RECT area, COLORREF ink) const {
        ::MapWindowPoints(row_, dlg_, reinterpret_cast<POINT*>(&area), 2);
        // A tolerance of 20 takes in slightly blended glyph pixels and still leaves out a face 40
        // away.
        return p.Count(area, [&](COLORREF c) { return Near(c, ink, 20); });
    }
    POINT CheckProbe(unsigned picture) const {
        const ArtProbe& p = Probe(picture);
        return InDialog(row_, 15 + p.x, 12 + p.y);
    }

    CEvoListButton row_;
};

TEST_F(ListButtonTest, TheChosenRowIgnoresTheMouse) {
    Click(row_, 100, 20);
    // The note carries the control id, and its last field shows that it was sent while the button
    // release was handled, not the press.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kButtonClicked, kRowId, 0, WM_LBUTTONUP}}));
    row_.SetSelected(TRUE);
    // Drops the first click's note, so an empty list below speaks for the selected row alone.
    dlg_.notes.clear();
    Mouse(row_, WM_MOUSEMOVE, 100, 20);
    Click(row_, 100, 20);
    EXPECT_TRUE(dlg_.notes.empty());
    EXPECT_EQ(row_.m_nState, CEvoButton::kSelected);
}

TEST_F(ListButtonTest, SelectionMovesTheCheckMarkWhileTrackingIsOn) {
    auto plain = Capture(dlg_, L"list_button_normal");
    EXPECT_PIXEL(plain, CheckProbe(7283), Probe(7283).colour);
    // (290, 5) lies clear of the mark and both texts, so it shows the bare face.
    EXPECT_PIXEL(plain, InDialog(row_, 290, 5), Probe(9310).colour);

    row_.SetSelected(TRUE);
    EXPECT_TRUE(row_.m_bChecked);
    auto chosen = Capture(dlg_, L"list_button_selected");
    EXPECT_PIXEL(chosen, CheckProbe(7194), Probe(7194).colour);
    EXPECT_PIXEL(chosen, InDialog(row_, 290, 5), Probe(9314).colour);

    // Tracking off: the highlight follows, the check mark stays.
    row_.m_bCheckTracking = FALSE;
    row_.SetSelected(FALSE);
    EXPECT_EQ(row_.m_nState, CEvoButton::kNormal);
    auto kept = Capture(dlg_, L"list_button_untracked");
    // The mark is still the checked picture 7194 although the face is back to 9310.
    EXPECT_PIXEL(kept, CheckProbe(7194), Probe(7194).colour);
    EXPECT_PIXEL(kept, InDialog(row_, 290, 5), Probe(9310).colour);
}

TEST_F(ListButtonTest, TitleWithoutARectangleIsCentredInTheButton) {
    auto centred = Capture(dlg_, L"list_button_title_centred");
    // The row is 300 wide with its middle at 150, so a centred title falls between 120 and 180.
    EXPECT_GT(Count(centred, {120, 0, 180, 40}, kTitleInk), 5);
    EXPECT_EQ(Count(centred, {0, 0, 100, 40}, kTitleInk), 0);
    EXPECT_GT(Count(centred, {200, 0, 300, 40}, kDescriptionInk), 5);

    row_.SetTextRect(40, 0, 100, 40);  // aligned near from x 40
    // Setting a rectangle also switches the alignment from centred to near.
    EXPECT_EQ(row_.m_title.alignment, Gdiplus::StringAlignmentNear);
    auto placed = Capture(dlg_, L"list_button_title_placed");
    EXPECT_GT(Count(placed, {40, 0, 80, 40}, kTitleInk), 5);
    EXPECT_EQ(Count(placed, {110, 0, 300, 40}, kTitleInk), 0);
}

TEST_F(ListButtonTest, DisablingACheckedRowKeepsTheMarkAndGreysBothTexts) {
    row_.SetSelected(TRUE);
    row_.EnableWindow(FALSE);
    auto disabled = Capture(dlg_, L"list_button_disabled");
    EXPECT_EQ(row_.m_nState, CEvoButton::kDisabled);
    EXPECT_PIXEL(disabled, CheckProbe(7194), Probe(7194).colour);
    EXPECT_PIXEL(disabled, InDialog(row_, 290, 5), Probe(9313).colour);
    EXPECT_GT(Count(disabled, {120, 0, 180, 40}, kDisabledInk), 5);
    EXPECT_GT(Count(disabled, {200, 0, 300, 40}, kDisabledInk), 5);
    // None of the original inks may remain, which rules out a text drawn twice or only partly
    // greyed.
    EXPECT_EQ(Count(disabled, {0, 0, 300, 40}, kTitleInk), 0);
    EXPECT_EQ(Count(disabled, {0, 0, 300, 40}, kDescriptionInk), 0);
    // SetSelected leaves a disabled row's state, and still moves the mark.
    row_.SetSelected(FALSE);
    EXPECT_EQ(row_.m_nState, CEvoButton::kDisabled);
    EXPECT_PIXEL(Capture(dlg_, L"list_button_disabled_unchecked"), CheckProbe(7283), Probe(7283).colour);
}

}  // namespace
}  // namespace kittest
