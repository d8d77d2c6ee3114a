/*
 * Drives the buttons and the tooltip with simulated mouse and timer messages and checks what a
 * user or parent would notice. Three kinds of evidence are used: the notes the parent dialog
 * records, the state members of the control, and pixels captured from the painted window. The
 * fixtures create or subclass their control in SetUp, while the menu and text button tests build
 * their own. InDialog turns a point in a control into a point in the dialog's capture, and Probe
 * gives the colour expected from a picture.
 */
#include <widgets/buttons.h>
#include <widgets/text_buttons.h>

#include <cstring>
#include <ios>
#include <memory>

#include "kit_host.h"
#include "kit_resource.h"

namespace kittest {
namespace {

using widgets::kButtonClicked;
using widgets::kButtonDoubleClicked;
using widgets::kCheckBoxChanged;

constexpr UINT kButtonId = 2001;
// Five different colours, so that where no picture covers the face a single pixel tells which
// state was painted.
constexpr COLORREF kNormalBg = RGB(250, 240, 230), kPressedBg = RGB(240, 230, 250), kHoverBg = RGB(230, 250, 240),
                   kDisabledBg = RGB(200, 200, 200), kSelectedBg = RGB(255, 255, 200);

// Gives each test a fresh button of 200 by 24 pixels, which the coordinates in the tests rely on.
class EvoButtonTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(button_.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(20, 100, 220, 124), &dlg_, kButtonId));
        // The order is normal, pressed, hover, disabled, selected, as the table in
        // EachStateShowsItsPicture expects.
        button_.SetImages(9310, 9311, 9312, 9313, 9314);
        button_.m_crNormal = kNormalBg;
        button_.m_crPressed = kPressedBg;
        button_.m_crHover = kHoverBg;
        button_.m_crDisabled = kDisabledBg;
        button_.m_crSelected = kSelectedBg;
    }
    // The last field is the message being handled when the notification arrived. It tells a click
    // sent by the release from one sent by a repeat tick.
    Note Clicked(UINT during = WM_LBUTTONUP) const { return {kButtonClicked, kButtonId, 0, during}; }

    CEvoButton button_;
};

// What is done to the button before the mouse touches it.
enum class Before { kNothing, kSelected, kDisabled };

struct ClickCase {
    const char* name;
    Before before;
    // In the button's own client coordinates, so x 230 lies beyond its right edge and y 30 below
    // its bottom.
    POINT release;
    bool notified;
    // For the selected and disabled cases this state must also hold during hover and press.
    int state_after;
};

// Runs hover, press, move and release against one button, changing only the starting state and the
// release point.
TEST_F(EvoButtonTest, ClickReportsOnlyAReleaseInsideAnActiveButton) {
    const ClickCase cases[] = {
        {"inside", Before::kNothing, {150, 12}, true, CEvoButton::kNormal},
        {"released outside", Before::kNothing, {230, 12}, false, CEvoButton::kNormal},
        {"released below", Before::kNothing, {10, 30}, false, CEvoButton::kNormal},
        {"selected", Before::kSelected, {10, 12}, false, CEvoButton::kSelected},
        {"disabled", Before::kDisabled, {10, 12}, false, CEvoButton::kDisabled},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Enabling comes first because SetSelected has no effect on a disabled button, and the
        // previous case may have left it disabled.
        button_.EnableWindow(TRUE);
        button_.SetSelected(FALSE);
        if (c.before == Before::kSelected) button_.SetSelected(TRUE);
        if (c.before == Before::kDisabled) button_.EnableWindow(FALSE);
        // Cleared after the setup steps, so only notifications caused by the mouse are compared.
        dlg_.notes.clear();
        Mouse(button_, WM_MOUSEMOVE, 10, 12);
        EXPECT_EQ(button_.m_nState, c.before == Before::kNothing ? CEvoButton::kHover : c.state_after);
        Mouse(button_, WM_LBUTTONDOWN, 10, 12, MK_LBUTTON);
        EXPECT_EQ(button_.m_nState, c.before == Before::kNothing ? CEvoButton::kPressed : c.state_after);
        Mouse(button_, WM_MOUSEMOVE, c.release.x, c.release.y, MK_LBUTTON);
        Mouse(button_, WM_LBUTTONUP, c.release.x, c.release.y);
        EXPECT_EQ(dlg_.notes, c.notified ? std::vector<Note>{Clicked()} : std::vector<Note>{});
        EXPECT_EQ(button_.m_nState, c.state_after);
        EXPECT_EQ(button_.m_bPressed, FALSE);
        // A capture left behind would keep sending the mouse to this button, whichever window the
        // cursor is over.
        EXPECT_NE(::GetCapture(), button_.m_hWnd);
    }
}

// With repeat on, each tick during the hold counts as a click and the release adds its own, so six
// ticks give seven notifications.
TEST_F(EvoButtonTest, HeldButtonRepeatsOncePerTickPlusTheRelease) {
    button_.m_bAutoRepeat = TRUE;
    // The hover move makes the button take the capture, which a repeat tick requires.
    Mouse(button_, WM_MOUSEMOVE, 10, 12);
    Mouse(button_, WM_LBUTTONDOWN, 10, 12, MK_LBUTTON);
    // About one second held: six ticks of timer 500.
    for (int i = 0; i < 6; ++i) Tick(button_, CEvoButton::kRepeatTimer);
    Mouse(button_, WM_LBUTTONUP, 10, 12);
    std::vector<Note> expected(6, Clicked(WM_TIMER));
    expected.push_back(Clicked());
    EXPECT_EQ(dlg_.notes, expected);

    // A tick without the button held sends nothing.
    dlg_.notes.clear();
    Tick(button_, CEvoButton::kRepeatTimer);
    EXPECT_TRUE(dlg_.notes.empty());
}

// Neither condition for repeating is met here, yet the release still clicks, so an ordinary click
// does not depend on a hover move before it.
TEST_F(EvoButtonTest, TickWithoutAutoRepeatOrCaptureSendsNothing) {
    Mouse(button_, WM_LBUTTONDOWN, 10, 12, MK_LBUTTON);  // no hover first: no capture
    Tick(button_, CEvoButton::kRepeatTimer);
    EXPECT_TRUE(dlg_.notes.empty());
    Mouse(button_, WM_LBUTTONUP, 10, 12);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Clicked()});
}

// Windows sends WM_LBUTTONDBLCLK in place of the second press, so the sequence has only one
// WM_LBUTTONDOWN. The second release must add no further click.
TEST_F(EvoButtonTest, DoubleClickGivesOneClickThenTheDoubleClick) {
    Mouse(button_, WM_MOUSEMOVE, 10, 12);
    Mouse(button_, WM_LBUTTONDOWN, 10, 12, MK_LBUTTON);
    Mouse(button_, WM_LBUTTONUP, 10, 12);
    Mouse(button_, WM_LBUTTONDBLCLK, 10, 12, MK_LBUTTON);
    Mouse(button_, WM_LBUTTONUP, 10, 12);
    EXPECT_EQ(dlg_.notes,
              (std::vector<Note>{Clicked(), {kButtonDoubleClicked, kButtonId, 0, WM_LBUTTONDBLCLK}}));
}

// The handler deletes the button while its own release handling is still on the call stack, so any
// use of a member after the notification would touch freed memory.
TEST_F(EvoButtonTest, ParentMayDeleteTheButtonWhileHandlingTheClick) {
    auto owned = std::make_unique<CEvoButton>();
    ASSERT_TRUE(owned->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(20, 140, 120, 164), &dlg_, 2002));
    // Kept apart from the object, because the handle is needed for the checks after owned has been
    // reset.
    HWND hwnd = owned->m_hWnd;
    dlg_.on_click = [&](WPARAM id) {
        // Limited to this id since the fixture's button_ reports to the same dialog.
        if (id == 2002) owned.reset();
    };
    Mouse(hwnd, WM_MOUSEMOVE, 5, 5);
    Click(hwnd, 5, 5);
    EXPECT_FALSE(owned);
    EXPECT_FALSE(::IsWindow(hwnd));
    // The note is recorded during WM_LBUTTONUP, so the parent is told before that message returns.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kButtonClicked, 2002, 0, WM_LBUTTONUP}}));
}

// Also shows that a selection requested while disabled is not remembered: enabling the button
// brings it back to normal.
TEST_F(EvoButtonTest, SelectionComesAndGoesExceptWhenDisabled) {
    button_.SetSelected(TRUE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kSelected);
    // SetSelected updates the previous state too, not just the current one.
    EXPECT_EQ(button_.m_nPrevState, CEvoButton::kSelected);
    button_.SetSelected(FALSE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kNormal);
    button_.EnableWindow(FALSE);
    button_.SetSelected(TRUE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kDisabled);
    button_.EnableWindow(TRUE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kNormal);
}

struct StateCase {
    const char* name;
    int state;
    unsigned picture;
    COLORREF background;
};

// Brings the button into each state with the input that normally causes it, instead of setting
// m_nState, then compares the painted face.
TEST_F(EvoButtonTest, EachStateShowsItsPicture) {
    const StateCase cases[] = {
        {"normal", CEvoButton::kNormal, 9310, kNormalBg},     {"pressed", CEvoButton::kPressed, 9311, kPressedBg},
        {"hover", CEvoButton::kHover, 9312, kHoverBg},        {"disabled", CEvoButton::kDisabled, 9313, kDisabledBg},
        {"selected", CEvoButton::kSelected, 9314, kSelectedBg},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.state) {
        case CEvoButton::kHover: Mouse(button_, WM_MOUSEMOVE, 10, 12); break;
        case CEvoButton::kPressed:
            Mouse(button_, WM_MOUSEMOVE, 10, 12);
            Mouse(button_, WM_LBUTTONDOWN, 10, 12, MK_LBUTTON);
            break;
        case CEvoButton::kDisabled: button_.EnableWindow(FALSE); break;
        case CEvoButton::kSelected: button_.SetSelected(TRUE); break;
        default: break;
        }
        ASSERT_EQ(button_.m_nState, c.state);
        // The case name is widened character by character, which is enough because the names are
        // plain ASCII.
        auto pixels = Capture(dlg_, std::wstring(L"evo_button_") + std::wstring(c.name, c.name + strlen(c.name)));
        // One pixel near the middle and one near the corner show that the picture fills the face
        // and hides the background colour.
        EXPECT_PIXEL(pixels, InDialog(button_, 100, 12), Probe(c.picture).colour);
        EXPECT_PIXEL(pixels, InDialog(button_, 2, 2), Probe(c.picture).colour);

        // Back to normal for the next case.
        Mouse(button_, WM_LBUTTONUP, 300, 300);
        // The move to a point outside ends the hover state.
        Mouse(button_, WM_MOUSEMOVE, 300, 300);
        // Enabled before the selection is cleared, since SetSelected leaves a disabled button
        // alone.
        button_.EnableWindow(TRUE);
        button_.SetSelected(FALSE);
    }

    // No disabled or selected picture: those states show their colour only.
    button_.SetImages(9310, 9311, 9312, 0, 0);
    button_.SetSelected(TRUE);
    auto selected = Capture(dlg_, L"evo_button_selected_no_picture");
    EXPECT_PIXEL(selected, InDialog(button_, 100, 12), kSelectedBg);
    button_.SetSelected(FALSE);
    button_.EnableWindow(FALSE);
    auto disabled = Capture(dlg_, L"evo_button_disabled_no_picture");
    EXPECT_PIXEL(disabled, InDialog(button_, 100, 12), kDisabledBg);
}

// One expected colour for each sample point, for one way of laying out the picture.
struct LayoutCase {
    int layout;
    COLORREF at[6];  // at x = 10, 60, 80, 100, 120, 190
};

// The picture has a red, a green and a blue part from left to right, so the colour at a point
// tells which part landed there. Stretched over 200 pixels, green is only a band around 100.
// Split, the ends keep 29 pixels and green fills the rest, so 60 and 120 are both green. Centred,
// 10, 60 and 190 miss the picture and show the background.
TEST_F(EvoButtonTest, LayoutsStretchSplitOrCentreThePicture) {
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 180, 0), blue = RGB(0, 0, 200), bg = kNormalBg;
    const LayoutCase cases[] = {
        {CEvoButton::kStretch, {red, red, red, green, blue, blue}},
        {CEvoButton::kThreePart, {red, green, green, green, green, blue}},
        {CEvoButton::kCentred, {bg, bg, red, green, blue, bg}},
    };
    const int xs[] = {10, 60, 80, 100, 120, 190};
    // The same picture for all five states, so the layout is the only thing that varies.
    button_.SetImages(9315, 9315, 9315, 9315, 9315);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.layout);
        button_.m_nImageLayout = c.layout;
        auto pixels = Capture(dlg_, L"evo_button_layout_" + std::to_wstring(c.layout));
        for (int i = 0; i < 6; ++i) EXPECT_PIXEL(pixels, InDialog(button_, xs[i], 12), c.at[i]) << xs[i];
    }
}

// Every column of a split face shows its piece, the first of the stretched
// middle (x 29) included, and every row down to the last; a stretched face
// keeps its end colours to the outermost pixels.
TEST_F(EvoButtonTest, FacesCoverTheWholeButtonWithoutSeams) {
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 180, 0), blue = RGB(0, 0, 200);
    button_.SetImages(9315, 9315, 9315, 9315, 9315);
    button_.m_nImageLayout = CEvoButton::kThreePart;
    auto split = Capture(dlg_, L"evo_button_split_face");
    // The first, a middle and the last row of a button 24 pixels high.
    for (int y : {0, 12, 23})
        for (int x = 0; x < 200; ++x) {
            // Each end piece is 29 wide, so blue starts at 200 - 29 = 171 and green covers 29 to
            // 170.
            const COLORREF want = x < 29 ? red : x >= 171 ? blue : green;
            // An assertion, not an expectation, so the first wrong pixel ends the test instead of
            // reporting up to 600 of them.
            ASSERT_PRED3(::kittest::NearAt, split, InDialog(button_, x, y), want) << x << "," << y;
        }
    button_.m_nImageLayout = CEvoButton::kStretch;
    auto stretched = Capture(dlg_, L"evo_button_stretched_face");
    for (int y : {0, 23}) {
        EXPECT_PIXEL(stretched, InDialog(button_, 0, y), red);
        EXPECT_PIXEL(stretched, InDialog(button_, 199, y), blue);
    }
}

// ---------------------------------------------------------------- check box

class CheckButtonTest : public KitTest {
protected:
    // Takes over the dialog's existing check box instead of creating one, so its id and parent are
    // already in place.
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(check_.SubclassWindow(::GetDlgItem(dlg_, IDC_CHECK)));
        // At 20 by 20 pixels, the points 40, 40 and 60, 60 used below are outside.
        check_.MoveWindow(30, 30, 20, 20);
        // 7168 serves for both unchecked and disabled, 7169 is checked, 7170 pressed, and 7171 and
        // 7172 are the hover faces of an unchecked and a checked box.
        check_.SetImageIds(7168, 7169, 7170, 7168, 7171, 7172);
        Pump();
    }
    // Samples the point that the probe names for this picture, not one fixed place.
    void ExpectPicture(unsigned id, const wchar_t* screenshot) {
        auto pixels = Capture(dlg_, screenshot);
        const ArtProbe& p = Probe(id);
        EXPECT_PIXEL(pixels, InDialog(check_, p.x, p.y), p.colour);
    }
    CCheckButton check_;
};

// The check reported by the window and the control's own m_nState must agree after each click, and
// the value sent with the note is the new check.
TEST_F(CheckButtonTest, ClicksToggleAndPostTheNewState) {
    Mouse(check_, WM_MOUSEMOVE, 10, 10);
    Click(check_, 10, 10);
    EXPECT_EQ(check_.GetCheck(), BST_CHECKED);
    EXPECT_EQ(check_.m_nState, CCheckButton::kChecked);
    Click(check_, 10, 10);
    EXPECT_EQ(check_.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(check_.m_nState, CCheckButton::kUnchecked);
    // Posted: each arrives as a message of its own.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kCheckBoxChanged, IDC_CHECK, 1, kCheckBoxChanged},
                                             {kCheckBoxChanged, IDC_CHECK, 0, kCheckBoxChanged}}));

    // Released outside: the check stays, the state follows it, still posted.
    dlg_.notes.clear();
    // Pressed inside but released at 60, 60, outside the box.
    Mouse(check_, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Mouse(check_, WM_LBUTTONUP, 60, 60);
    EXPECT_EQ(check_.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kCheckBoxChanged, IDC_CHECK, 0, kCheckBoxChanged}}));
}

// Walks one box through its states in order, so each step relies on the one before: the release at
// the end of the press is what makes the later pictures the checked ones.
TEST_F(CheckButtonTest, StatesShowTheirPictures) {
    ExpectPicture(7168, L"check_unchecked");
    Mouse(check_, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(check_.m_nState, CCheckButton::kHover);
    ExpectPicture(7171, L"check_hover_unchecked");
    Mouse(check_, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    EXPECT_EQ(check_.m_nState, CCheckButton::kPressed);
    ExpectPicture(7170, L"check_pressed");
    Mouse(check_, WM_LBUTTONUP, 10, 10);
    ExpectPicture(7169, L"check_checked");
    // After a release the box shows its plain checked face; only the next move brings the hover
    // face.
    Mouse(check_, WM_MOUSEMOVE, 10, 10);
    ExpectPicture(7172, L"check_hover_checked");
    Mouse(check_, WM_MOUSEMOVE, 40, 40);  // outside: back to the check's state
    EXPECT_EQ(check_.m_nState, CCheckButton::kChecked);

    // The box is still checked here, but while disabled it shows the same picture as an unchecked
    // one.
    check_.EnableWindow(FALSE);
    EXPECT_EQ(check_.m_nState, CCheckButton::kDisabled);
    ExpectPicture(7168, L"check_disabled");
    // Enabling a checked box shows it checked at once.
    check_.EnableWindow(TRUE);
    EXPECT_EQ(check_.m_nState, CCheckButton::kChecked);
    ExpectPicture(7169, L"check_enabled_checked");
}

// ---------------------------------------------------------------- menu and text buttons

int CountNear(const testsupport::ClientPixels& pixels, RECT area, COLORREF colour) {
    // Text edges are blended with the background, so pixels are counted within a tolerance instead
    // of compared exactly.
    return pixels.Count(area, [&](COLORREF c) { return Near(c, colour, 16); });
}

// Takes the rectangle by value, so the caller's copy keeps its control-relative coordinates.
RECT Offset(RECT r, POINT by) {
    ::OffsetRect(&r, by.x, by.y);
    return r;
}

// Compares an entry of 242 by 60 pixels before and after selection: caption colour, icon and face
// must change together.
TEST_F(KitTest, MenuButtonCaptionIconAndSeparatorByState) {
    CEvoMenuButton menu;
    ASSERT_TRUE(menu.Create(nullptr, L"General", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 252, 70), &dlg_,
                            1011));
    EXPECT_EQ(menu.m_nFontSize, 13);  // English
    menu.SetImages(9310, 9311, 9312, 9313, 9314);
    menu.m_crNormal = menu.m_crPressed = menu.m_crHover = menu.m_crDisabled = menu.m_crSelected = RGB(255, 255, 255);
    menu.SetIcons(9320, 9321);

    const POINT origin = InDialog(menu, 0, 0);
    // The caption's layout box runs from 69 to 254, past the button's edge at 242, so the search
    // area stops at the edge.
    const RECT caption = Offset({69, 12, 242, 12 + 36}, origin);  // inside the button
    auto normal = Capture(dlg_, L"menu_button_normal");
    // A small minimum proves that the caption was drawn without depending on the exact shape of
    // the glyphs.
    EXPECT_GT(CountNear(normal, caption, RGB(0x74, 0x74, 0x74)), 10);
    // Each caption colour must be missing in the other state. The face picture has to cover this
    // area for that to hold, as the background set above is white too.
    EXPECT_EQ(CountNear(normal, caption, RGB(255, 255, 255)), 0);
    // The icon is placed at 9, 6, so this point is 20 pixels inside it both ways.
    EXPECT_PIXEL(normal, InDialog(menu, 9 + 20, 6 + 20), Probe(9321).colour);
    // The separator occupies the last row, y 59 of 60.
    EXPECT_PIXEL(normal, InDialog(menu, 120, 59), Probe(7199).colour);
    EXPECT_PIXEL(normal, InDialog(menu, 5, 30), Probe(9310).colour);

    menu.SetSelected(TRUE);
    auto selected = Capture(dlg_, L"menu_button_selected");
    EXPECT_GT(CountNear(selected, caption, RGB(255, 255, 255)), 10);
    EXPECT_EQ(CountNear(selected, caption, RGB(0x74, 0x74, 0x74)), 0);
    EXPECT_PIXEL(selected, InDialog(menu, 9 + 20, 6 + 20), Probe(9320).colour);
    EXPECT_PIXEL(selected, InDialog(menu, 5, 30), Probe(9314).colour);
}

// The menu entry of the page on show is selected and still takes a click:
// a release inside reports it, one outside does not, and the entry stays
// selected either way. A disabled entry ignores the mouse.
TEST_F(KitTest, SelectedMenuButtonStillReportsAClick) {
    CEvoMenuButton menu;
    constexpr UINT kMenuId = 1013;
    ASSERT_TRUE(menu.Create(nullptr, L"Power", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 252, 70), &dlg_,
                            kMenuId));
    const struct {
        const char* name;
        bool disabled;
        POINT release;
        bool notified;
        int stateAfter;
    } cases[] = {
        {"released inside", false, {120, 30}, true, CEvoButton::kSelected},
        {"released outside", false, {300, 30}, false, CEvoButton::kSelected},
        {"disabled", true, {120, 30}, false, CEvoButton::kDisabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        menu.EnableWindow(TRUE);
        // Selected before it may be disabled, because a disabled entry does not accept a
        // selection.
        menu.SetSelected(TRUE);
        if (c.disabled) menu.EnableWindow(FALSE);
        dlg_.notes.clear();
        Mouse(menu, WM_MOUSEMOVE, 120, 30);
        Mouse(menu, WM_LBUTTONDOWN, 120, 30, MK_LBUTTON);
        // The state must not pass through kPressed, which is where a selected entry differs from
        // the unselected one checked at the end.
        EXPECT_EQ(menu.m_nState, c.stateAfter) << "no pressed face";
        Mouse(menu, WM_MOUSEMOVE, c.release.x, c.release.y, MK_LBUTTON);
        Mouse(menu, WM_LBUTTONUP, c.release.x, c.release.y);
        const std::vector<Note> clicked = {{kButtonClicked, kMenuId, 0, WM_LBUTTONUP}};
        EXPECT_EQ(dlg_.notes, c.notified ? clicked : std::vector<Note>{});
        EXPECT_EQ(menu.m_nState, c.stateAfter);
        EXPECT_EQ(menu.m_bPressed, FALSE);
    }
    // Not selected, it behaves as every kit button.
    menu.EnableWindow(TRUE);
    menu.SetSelected(FALSE);
    dlg_.notes.clear();
    Mouse(menu, WM_MOUSEMOVE, 120, 30);
    Mouse(menu, WM_LBUTTONDOWN, 120, 30, MK_LBUTTON);
    EXPECT_EQ(menu.m_nState, CEvoButton::kPressed);
    Mouse(menu, WM_LBUTTONUP, 120, 30);
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kButtonClicked, kMenuId, 0, WM_LBUTTONUP}}));
    EXPECT_EQ(menu.m_nState, CEvoButton::kNormal);
}

// FontSizeFor is called without a window, so the result does not depend on the language of the
// machine. Whole identifiers count: 0x0407 and 0x040C get 12, while the regional variants 0x0807
// and 0x0C0C keep 13.
TEST(MenuButtonFont, OneSizeSmallerForCompactLanguagesAndFrench) {
    const struct {
        LANGID language;
        int size;
    } cases[] = {{0x0407, 12}, {0x040C, 12}, {0x0408, 12}, {0x0419, 12}, {0x0402, 12}, {0x0422, 12},
                 {0x0409, 13}, {0x0807, 13}, {0x0C0C, 13}, {0x0411, 13}};
    for (const auto& c : cases) EXPECT_EQ(CEvoMenuButton::FontSizeFor(c.language), c.size) << std::hex << c.language;
    EXPECT_TRUE(widgets::IsCompactFontLanguage(0x0407));
    EXPECT_FALSE(widgets::IsCompactFontLanguage(0x040C));  // the kit's other controls keep French full size
}

// One way of placing the caption, checked through an area that must contain text pixels and one
// that must not.
struct TextCase {
    const char* name;
    int placement;
    Gdiplus::RectF rect;
    RECT ink;      // where the caption's pixels must be
    RECT no_ink;   // where none may be
};

// With a zero width the box is replaced by the whole client of 200 by 30, so the caption sits
// around x 100 and its pixels are expected from 60 to 140.
TEST_F(KitTest, TextButtonPlacesItsCaption) {
    // The face is one colour; the caption white.
    const COLORREF face = Probe(9310).colour;
    const TextCase cases[] = {
        // A rectangle in the left half: the caption stays there.
        {"left rectangle", CEvoTextButton::kInRectangle, {0, 0, 100, 30}, {0, 0, 100, 30}, {100, 0, 200, 30}},
        // A zero-sized rectangle: centred in the whole button.
        {"empty rectangle", CEvoTextButton::kInRectangle, {0, 0, 0, 30}, {60, 0, 140, 30}, {0, 0, 40, 30}},
        // At the point (150, 8): nothing left of it.
        {"point", CEvoTextButton::kAtPoint, {0, 0, 0, 0}, {150, 0, 200, 30}, {0, 0, 145, 30}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Created inside the loop, so each case starts with default settings and the window is
        // gone before the next one uses the same id and place.
        CEvoTextButton button;
        ASSERT_TRUE(button.Create(nullptr, L"OK", WS_CHILD | WS_VISIBLE, CRect(20, 200, 220, 230), &dlg_, 200001));
        button.SetImages(9310, 9311, 9312, 9313, 9314);
        button.SetFont(L"Segoe UI", 13, TRUE);
        // One colour for all states, so the search for white does not depend on the button's
        // state.
        button.m_crTextNormal = button.m_crTextPressed = button.m_crTextHover = button.m_crTextDisabled =
            button.m_crTextSelected = RGB(255, 255, 255);
        button.m_nTextPlacement = c.placement;
        button.m_rcText = c.rect;
        // Set in each case, though only the point placement reads it.
        button.m_ptText = Gdiplus::PointF(150, 8);
        auto pixels = Capture(dlg_, std::wstring(L"text_button_") + std::wstring(c.name, c.name + strlen(c.name)));
        const POINT origin = InDialog(button, 0, 0);
        EXPECT_GT(CountNear(pixels, Offset(c.ink, origin), RGB(255, 255, 255)), 5);
        EXPECT_EQ(CountNear(pixels, Offset(c.no_ink, origin), RGB(255, 255, 255)), 0);
        // A corner pixel outside the caption must still show the face, so the text has not
        // replaced it.
        EXPECT_PIXEL(pixels, InDialog(button, 2, 2), face);
    }
}

// No pictures are set, so the caption stands on plain white and its colour can be counted
// directly.
TEST_F(KitTest, TextButtonCaptionColourFollowsTheState) {
    CEvoTextButton button;
    ASSERT_TRUE(button.Create(nullptr, L"Apply", WS_CHILD | WS_VISIBLE, CRect(20, 200, 220, 230), &dlg_, 200002));
    button.m_crNormal = button.m_crDisabled = RGB(255, 255, 255);
    button.SetFont(L"Segoe UI", 16, TRUE);
    button.m_nTextPlacement = CEvoTextButton::kInRectangle;
    button.m_crTextNormal = RGB(200, 0, 0);
    button.m_crTextDisabled = RGB(0, 0, 200);
    const RECT area = Offset({0, 0, 200, 30}, InDialog(button, 0, 0));
    auto normal = Capture(dlg_, L"text_button_normal");
    EXPECT_GT(CountNear(normal, area, RGB(200, 0, 0)), 5);
    button.EnableWindow(FALSE);
    auto disabled = Capture(dlg_, L"text_button_disabled");
    EXPECT_GT(CountNear(disabled, area, RGB(0, 0, 200)), 5);
    // The old colour must be gone, which shows that the face was painted again under the new
    // caption.
    EXPECT_EQ(CountNear(disabled, area, RGB(200, 0, 0)), 0);
}

// ---------------------------------------------------------------- tooltip

class ToolTipTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Created hidden and empty in size; Show gives it its place. The class is registered with
        // no styles, so a shadow bit found later can only come from the tooltip's own OnCreate.
        ASSERT_TRUE(tip_.CreateEx(WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, AfxRegisterWndClass(0), L"",
                                  WS_POPUP, CRect(10, 10, 10, 10), &dlg_, 0));
    }
    // Sets the text before the window is shown, then gives it the focus, because losing the focus
    // is what hides it. The final Pump lets the pending messages be handled before a capture.
    void Show(const wchar_t* text) {
        tip_.m_strText = text;
        tip_.MoveWindow(300, 400, 120, 22);
        tip_.ShowWindow(SW_SHOW);
        tip_.SetForegroundWindow();
        tip_.SetFocus();
        Pump();
    }
    CEvoToolTip tip_;
};

// Samples a box of 120 by 22 pixels, first with a text that fits and then with one that does not.
TEST_F(ToolTipTest, DrawsABorderedBoxAndKeepsALongTextOnOneLine) {
    EXPECT_TRUE(::GetClassLongPtrW(tip_, GCL_STYLE) & CS_DROPSHADOW);
    const COLORREF fill = CEvoToolTip::kFill, ink = RGB(10, 10, 10);
    // The wide tolerance of 60 also counts the blended edges of the glyphs as ink.
    auto ink_in = [&](const testsupport::ClientPixels& p, RECT r) {
        return p.Count(r, [&](COLORREF c) { return Near(c, ink, 60); });
    };
    Show(L"Short");
    auto short_text = Capture(tip_, L"tooltip_short");
    EXPECT_PIXEL(short_text, (POINT{0, 0}), ink);  // border
    // The last pixel of the box, so the border must lie inside the client area on the far sides
    // too.
    EXPECT_PIXEL(short_text, (POINT{119, 21}), ink);
    EXPECT_PIXEL(short_text, (POINT{60, 2}), fill);
    EXPECT_GT(ink_in(short_text, {2, 2, 50, 20}), 5);
    // The text starts at the left, so a short one leaves the right half empty.
    EXPECT_EQ(ink_in(short_text, {60, 2, 118, 20}), 0);

    Show(L"A network name far longer than the tooltip's box can hold");
    auto long_text = Capture(tip_, L"tooltip_ellipsis");
    // One line: nothing above or below the middle band.
    EXPECT_EQ(ink_in(long_text, {2, 1, 118, 3}), 0);
    EXPECT_EQ(ink_in(long_text, {2, 19, 118, 21}), 0);
    // Wine's GDI+ ignores the ellipsis trimming (the text is cut at the
    // box), so only the single line and the filled box are checked here.
    EXPECT_GT(ink_in(long_text, {90, 3, 118, 19}), 5);
}

// Moves the focus to the dialog the way a user would by going back to it, and expects the tooltip
// to vanish without a call to hide it.
TEST_F(ToolTipTest, HidesWhenItLosesTheFocus) {
    Show(L"Tip");
    ASSERT_TRUE(tip_.IsWindowVisible());
    dlg_.SetForegroundWindow();
    dlg_.SetFocus();
    Pump();
    EXPECT_FALSE(tip_.IsWindowVisible());
}

}  // namespace
}  // namespace kittest
