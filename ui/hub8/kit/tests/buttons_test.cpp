/*
 * Checks the push, check, text and menu buttons by sending them mouse and timer messages on a real
 * page and reading back what they paint. A test makes a button through Make, acts on it with
 * Mouse, Click or Tick, then compares m_nState, captured pixels or the notes the page recorded.
 * Expected colours come from Probe, which looks up a picture id, or are plain colours set on the
 * button. Coordinates passed to Mouse and Click are the button's own, while captured pixels are in
 * page coordinates, so InPage or ChildRect converts between them.
 */
#include <kit8/buttons.h>
#include <kit8/module_look.h>

#include <gtest/gtest.h>

#include <memory>

#include "kit_host.h"

namespace {

using kit8::CEvoButton;
using kit8::kButtonClicked;
using kit8::kButtonDoubleClicked;
using kit8test::Capture;
using kit8test::Click;
using kit8test::Mouse;
using kit8test::Note;
using kit8test::Probe;
using kit8test::Pump;
using kit8test::Tick;

constexpr UINT kId = 4001;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Tests hold their buttons in local variables, so these go away before TearDown destroys page_,
// their parent.
class ButtonTest : public kit8test::KitTest {
protected:
    // A 60 x 24 button at (20, 20) of the page with the five test faces.
    template <typename Button = CEvoButton>
    std::unique_ptr<Button> Make(RECT where = {20, 20, 80, 44}, UINT id = kId) {
        auto button = std::make_unique<Button>();
        button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled =
            button->m_crSelected = kWhite;
        // EXPECT, since ASSERT would return without a value and this function returns one. The
        // colours are set earlier so that the first paint already has them.
        EXPECT_TRUE(button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, where, &page_, id));
        return button;
    }
    // The order is normal, pressed, hover, disabled, selected.
    static void Faces(CEvoButton& b) { b.SetImages(9410, 9411, 9412, 9413, 9414); }

    COLORREF Centre(HWND button, const std::wstring& shot) {
        auto pixels = Capture(page_.m_hWnd, shot);
        const POINT p = InPage(button, 30, 12);
        return pixels.At(p.x, p.y);
    }
    std::vector<Note> Clicks() const {
        std::vector<Note> out;
        for (const Note& n : page_.notes)
            if (n.message == kButtonClicked || n.message == kButtonDoubleClicked) out.push_back(n);
        return out;
    }
};

TEST_F(ButtonTest, EachStateShowsItsOwnPicture) {
    auto b = Make();
    Faces(*b);
    struct Step {
        const char* what;
        std::function<void(CEvoButton&)> act;
        int state;
        unsigned picture;
    };
    // The steps share one button and build on each other: the release shows hover because the
    // pointer is still inside, and the move to x 200, outside the 60-pixel width, is what brings
    // back normal.
    const Step steps[] = {
        {"created", [](CEvoButton&) {}, CEvoButton::kNormal, 9410},
        {"hover", [](CEvoButton& x) { Mouse(x, WM_MOUSEMOVE, 30, 12); }, CEvoButton::kHover, 9412},
        {"pressed", [](CEvoButton& x) { Mouse(x, WM_LBUTTONDOWN, 30, 12, MK_LBUTTON); }, CEvoButton::kPressed, 9411},
        {"released inside", [](CEvoButton& x) { Mouse(x, WM_LBUTTONUP, 30, 12); }, CEvoButton::kHover, 9412},
        {"left", [](CEvoButton& x) { Mouse(x, WM_MOUSEMOVE, 200, 12); }, CEvoButton::kNormal, 9410},
        {"selected", [](CEvoButton& x) { x.SetSelected(TRUE); }, CEvoButton::kSelected, 9414},
        {"unselected", [](CEvoButton& x) { x.SetSelected(FALSE); }, CEvoButton::kNormal, 9410},
        {"disabled", [](CEvoButton& x) { x.EnableWindow(FALSE); }, CEvoButton::kDisabled, 9413},
        {"enabled", [](CEvoButton& x) { x.EnableWindow(TRUE); }, CEvoButton::kNormal, 9410},
    };
    for (const Step& s : steps) {
        s.act(*b);
        EXPECT_EQ(b->m_nState, s.state) << s.what;
        auto pixels = Capture(page_.m_hWnd, L"button-states");
        EXPECT_PIXEL(pixels, InPage(*b, 30, 12), Probe(s.picture).colour) << s.what;
    }
    // Nine steps yield one click: neither hovering nor selecting nor enabling notifies the page.
    // The fourth field is the message under dispatch when the note arrived, here the release.
    EXPECT_EQ(Clicks(), (std::vector<Note>{{kButtonClicked, kId, 0, WM_LBUTTONUP}}));
}

TEST_F(ButtonTest, PressMovedOffAndReleasedOutsideSendsNothing) {
    auto b = Make();
    Faces(*b);
    Mouse(*b, WM_MOUSEMOVE, 30, 12);
    Mouse(*b, WM_LBUTTONDOWN, 30, 12, MK_LBUTTON);
    // x 120 is outside the 60-pixel button, yet the message is still addressed to it, as it would
    // be under mouse capture.
    Mouse(*b, WM_MOUSEMOVE, 120, 12, MK_LBUTTON);
    EXPECT_EQ(b->m_nState, CEvoButton::kPressed);  // moves while down change nothing
    Mouse(*b, WM_LBUTTONUP, 120, 12);
    EXPECT_EQ(b->m_nState, CEvoButton::kNormal);
    EXPECT_TRUE(Clicks().empty());
    // A capture kept after the release would go on drawing mouse input to this button.
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(ButtonTest, SelectedAndDisabledButtonsIgnoreTheMouse) {
    auto selected = Make();
    selected->SetSelected(TRUE);
    auto disabled = Make({100, 20, 160, 44}, kId + 1);
    disabled->EnableWindow(FALSE);
    for (CEvoButton* b : {selected.get(), disabled.get()}) {
        const int before = b->m_nState;
        // The messages go straight to the window, past the system's own redirection of input from
        // disabled windows, so the button's handler has to refuse them.
        Mouse(*b, WM_MOUSEMOVE, 30, 12);
        Click(*b, 30, 12);
        EXPECT_EQ(b->m_nState, before);
        EXPECT_FALSE(b->m_bMouseDown);
    }
    EXPECT_TRUE(Clicks().empty());
    // Selecting a disabled button leaves it disabled; unselecting too.
    disabled->SetSelected(TRUE);
    EXPECT_EQ(disabled->m_nState, CEvoButton::kDisabled);
    disabled->SetSelected(FALSE);
    EXPECT_EQ(disabled->m_nState, CEvoButton::kDisabled);
}

TEST_F(ButtonTest, AutoRepeatClicksAfterTheDelayThenEveryPeriodAndOnRelease) {
    auto b = Make();
    b->m_bAutoRepeat = TRUE;
    Mouse(*b, WM_MOUSEMOVE, 30, 12);  // hover captures the mouse
    Mouse(*b, WM_LBUTTONDOWN, 30, 12, MK_LBUTTON);
    EXPECT_TRUE(Clicks().empty());
    // Timer messages are delivered by hand, so the test waits for neither delay. The first tick of
    // each timer sends a click, the press itself sends none, and ticks that arrive after the
    // release must be ignored.
    Tick(*b, CEvoButton::kRepeatDelayTimer);  // 700 ms
    Tick(*b, CEvoButton::kRepeatTimer);       // 850 ms
    Mouse(*b, WM_LBUTTONUP, 30, 12);
    Tick(*b, CEvoButton::kRepeatTimer);  // a tick already queued when released
    Tick(*b, CEvoButton::kRepeatDelayTimer);
    const Note repeat{kButtonClicked, kId, 0, WM_TIMER}, release{kButtonClicked, kId, 0, WM_LBUTTONUP};
    EXPECT_EQ(Clicks(), (std::vector<Note>{repeat, repeat, release}));
}

TEST_F(ButtonTest, DoubleClickSendsOneClickThenTheDoubleClick) {
    auto b = Make();
    Mouse(*b, WM_MOUSEMOVE, 30, 12);
    Mouse(*b, WM_LBUTTONDOWN, 30, 12, MK_LBUTTON);
    Mouse(*b, WM_LBUTTONUP, 30, 12);
    // Windows sends the second press of a double click as WM_LBUTTONDBLCLK. The button reports it
    // at once, so the release after it adds no second click.
    Mouse(*b, WM_LBUTTONDBLCLK, 30, 12, MK_LBUTTON);
    Mouse(*b, WM_LBUTTONUP, 30, 12);
    EXPECT_EQ(Clicks(), (std::vector<Note>{{kButtonClicked, kId, 0, WM_LBUTTONUP},
                                           {kButtonDoubleClicked, kId, 0, WM_LBUTTONDBLCLK}}));
}

TEST_F(ButtonTest, PressOnACoveredButtonIsIgnored) {
    auto b = Make();
    CWnd cover;
    // The cover spans 10 to 90 by 10 to 50 and so hides the whole button at 20 to 80 by 20 to 44.
    // The press is still sent to the button, which has to find out for itself that another window
    // lies on top.
    ASSERT_TRUE(cover.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 50}, &page_, 4999));
    cover.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    Mouse(*b, WM_LBUTTONDOWN, 30, 12, MK_LBUTTON);
    EXPECT_EQ(b->m_nState, CEvoButton::kNormal);
    EXPECT_FALSE(b->m_bMouseDown);
    Mouse(*b, WM_LBUTTONUP, 30, 12);
    EXPECT_TRUE(Clicks().empty());
    cover.DestroyWindow();
}

TEST_F(ButtonTest, DrawModesPlaceThePicture) {
    // Three-part: 29-pixel ends at their own size, the middle stretched.
    auto three = Make({20, 20, 180, 44});
    // At 160 pixels wide the ends take columns 0 to 28 and 131 to 159, and the middle 29 to 130;
    // the points at 27 and 31, and at 128 and 133, lie on either side of those joints.
    three->SetImages(9415, 0, 0, 0, 0);
    three->m_nDrawMode = CEvoButton::kThreePart;
    // Centred at natural size over the background colour.
    auto centred = Make({20, 60, 80, 90}, kId + 1);
    // The points put the picture's left edge after x 18 and no later than 21, and its top after y
    // 8 and no later than 11.
    centred->SetImages(9416, 0, 0, 0, 0);
    centred->m_nDrawMode = CEvoButton::kCentred;
    centred->m_crNormal = RGB(0, 200, 200);
    // A state without a picture: only its colour.
    auto bare = Make({100, 60, 160, 90}, kId + 2);
    // The pressed picture must not stand in for the missing normal one.
    bare->SetImages(0, 9411, 0, 0, 0);
    bare->m_crNormal = RGB(250, 220, 0);
    auto pixels = Capture(page_.m_hWnd, L"button-draw-modes");
    struct {
        HWND button;
        int x, y;
        COLORREF colour;
    } const points[] = {
        {*three, 2, 12, RGB(200, 0, 0)},      {*three, 27, 12, RGB(200, 0, 0)},
        {*three, 31, 12, RGB(0, 180, 0)},     {*three, 128, 12, RGB(0, 180, 0)},
        {*three, 133, 12, RGB(0, 0, 200)},    {*three, 157, 12, RGB(0, 0, 200)},
        {*centred, 30, 15, Probe(9416).colour}, {*centred, 21, 11, Probe(9416).colour},
        {*centred, 18, 15, RGB(0, 200, 200)}, {*centred, 30, 8, RGB(0, 200, 200)},
        {*bare, 30, 15, RGB(250, 220, 0)},
    };
    for (const auto& p : points) EXPECT_PIXEL(pixels, InPage(p.button, p.x, p.y), p.colour);
}

// Every column and row of a three-part face shows its piece: the stretched
// middle from its first column (x 29) on, nothing of the background between.
TEST_F(ButtonTest, ThreePartFaceHasNoSeam) {
    auto three = Make({20, 20, 180, 44});
    three->SetImages(9415, 0, 0, 0, 0);
    three->m_nDrawMode = CEvoButton::kThreePart;
    // Black occurs in none of the three pieces, so a gap would show up as a wrong colour.
    three->m_crNormal = RGB(0, 0, 0);
    auto pixels = Capture(page_.m_hWnd, L"button-three-part-face");
    for (int y : {0, 12, 23})
        for (int x = 0; x < 160; ++x) {
            // The right end starts at 160 - 29 = 131. The check below stops the test at the first
            // wrong pixel of the 3 x 160 = 480.
            const COLORREF want = x < 29 ? RGB(200, 0, 0) : x >= 131 ? RGB(0, 0, 200) : RGB(0, 180, 0);
            ASSERT_PRED3(::kit8test::NearAt, pixels, InPage(*three, x, y), want) << x << "," << y;
        }
}

TEST_F(ButtonTest, CheckButtonDrawsTheFaceOfItsCheck) {
    auto b = Make<kit8::CEvoCheckButton>({20, 20, 40, 40});
    // Checked faces are the five-state ones; unchecked ones their own.
    b->SetImages(9410, 9420, 9411, 9421, 9412, 9422, 9413, 9423);
    struct {
        BOOL checked;
        int state;
        unsigned picture;
    } const cases[] = {
        {TRUE, CEvoButton::kNormal, 9410},    {FALSE, CEvoButton::kNormal, 9420},
        {TRUE, CEvoButton::kPressed, 9411},   {FALSE, CEvoButton::kPressed, 9421},
        {TRUE, CEvoButton::kHover, 9412},     {FALSE, CEvoButton::kHover, 9422},
        {TRUE, CEvoButton::kDisabled, 9413},  {FALSE, CEvoButton::kDisabled, 9423},
    };
    for (const auto& c : cases) {
        // State and check are written directly, with no repaint asked for; Capture redraws the
        // window itself.
        b->m_bChecked = c.checked;
        b->m_nState = c.state;
        auto pixels = Capture(page_.m_hWnd, L"check-button");
        EXPECT_PIXEL(pixels, InPage(*b, 10, 10), Probe(c.picture).colour) << c.checked << " " << c.state;
    }
    // A press does not repaint by itself: the owner repaints on the click.
    b->m_nState = CEvoButton::kNormal;
    b->m_bChecked = FALSE;
    // This repaint leaves the button with no update area, so one found after the press must come
    // from the mouse messages.
    Capture(page_.m_hWnd, L"check-button");
    Mouse(*b, WM_MOUSEMOVE, 10, 10);
    Mouse(*b, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    RECT update;
    EXPECT_FALSE(::GetUpdateRect(*b, &update, FALSE)) << "a press invalidated the check button";
    Mouse(*b, WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(Clicks(), (std::vector<Note>{{kButtonClicked, kId, 0, WM_LBUTTONUP}}));
}

// The bounding box of pixels near `ink` in a page rectangle.
RECT InkBox(const testsupport::ClientPixels& pixels, RECT area, COLORREF ink, int tolerance = 60) {
    // The box starts inside out, so when no pixel matches, left stays at area.right and is not
    // below right; callers test for that. Right and bottom are exclusive: one match at (50, 30)
    // gives 50, 30, 51, 31.
    RECT box = {area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (kit8test::Near(pixels.At(x, y), ink, tolerance)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

TEST_F(ButtonTest, TextButtonInABoxOfZeroSizeCentresItsText) {
    auto b = Make<kit8::CEvoTextButton>({20, 20, 220, 60});
    b->SetWindowText(L"Normal");
    b->m_nLayout = kit8::CEvoTextButton::kInBox;
    b->SetFont(L"Segoe UI", 14, TRUE);
    b->m_crTextNormal = RGB(200, 0, 0);
    auto pixels = Capture(page_.m_hWnd, L"text-button-centred");
    const RECT ink = InkBox(pixels, testsupport::ChildRect(page_.m_hWnd, *b), RGB(200, 0, 0));
    ASSERT_LT(ink.left, ink.right) << "no text drawn";
    // The button covers 20 to 220 by 20 to 60 of the page, so its centre is (120, 40).
    EXPECT_NEAR((ink.left + ink.right) / 2, 120, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 40, 3);
    // The state's own text colour.
    b->m_crTextHover = RGB(0, 0, 200);
    Mouse(*b, WM_MOUSEMOVE, 100, 20);
    pixels = Capture(page_.m_hWnd, L"text-button-hover");
    // 220 is the right edge of the searched area, which InkBox returns as left when it finds
    // nothing.
    EXPECT_EQ(InkBox(pixels, testsupport::ChildRect(page_.m_hWnd, *b), RGB(200, 0, 0)).left, 220)
        << "the normal state's colour in the hover state";
    const RECT hover_ink = InkBox(pixels, testsupport::ChildRect(page_.m_hWnd, *b), RGB(0, 0, 200));
    EXPECT_LT(hover_ink.left, hover_ink.right);
}

TEST_F(ButtonTest, TextButtonFromAPointStartsThere) {
    auto b = Make<kit8::CEvoTextButton>({20, 20, 220, 60});
    b->SetWindowText(L"&Go");
    b->SetFont(L"Segoe UI", 14, FALSE);
    b->m_ptTextOrigin = Gdiplus::PointF(120, 5);
    b->m_crTextNormal = RGB(200, 0, 0);
    auto pixels = Capture(page_.m_hWnd, L"text-button-origin");
    const RECT ink = InkBox(pixels, testsupport::ChildRect(page_.m_hWnd, *b), RGB(200, 0, 0));
    ASSERT_LT(ink.left, ink.right) << "no text drawn";
    // Page coordinates: the button's left edge at 20 plus the origin's x of 120. The six pixels of
    // slack allow for the space GDI+ leaves before the first glyph.
    EXPECT_GE(ink.left, 20 + 120);
    EXPECT_LE(ink.left, 20 + 126);
    EXPECT_GE(ink.top, 20 + 5);
}

class MenuButtonTest : public ButtonTest {
protected:
    // The reading direction is a setting outside the button, so it is put back here or later tests
    // would run mirrored.
    void TearDown() override {
        kit8::SetRightToLeftLayout(0);
        ButtonTest::TearDown();
    }
    std::unique_ptr<kit8::CEvoMenuButton> MakeMenu() {
        // At the page's origin, so button and page coordinates are the same in the tests below.
        auto b = Make<kit8::CEvoMenuButton>({0, 0, 240, 50});
        b->SetWindowText(L"General");
        b->SetImages(0, 0, 0, 0, 0);
        b->m_crSelected = RGB(43, 124, 211);
        b->m_pSelectedIcon = kit8::LoadPngResource(9430);
        b->m_pNormalIcon = kit8::LoadPngResource(9431);
        return b;
    }
};

TEST_F(MenuButtonTest, IconTextAndSeparatorInBothReadingDirections) {
    // The right-to-left icon position mirrors the other: for an icon 40 pixels wide, 240 - 10 - 40
    // = 190.
    struct {
        int rtl;
        BOOL selected;
        int icon_x;  // left edge of the icon
        RECT text;   // where the caption's ink lies
        COLORREF ink;
        COLORREF icon;
    } const cases[] = {
        {0, FALSE, 10, {64, 0, 217, 50}, RGB(0x3A, 0x3A, 0x3A), Probe(9431).colour},
        {0, TRUE, 10, {64, 0, 217, 50}, RGB(255, 255, 255), Probe(9430).colour},
        {1, FALSE, 190, {10, 10, 172, 46}, RGB(0, 0, 0), Probe(9431).colour},
        {1, TRUE, 190, {10, 10, 172, 46}, RGB(255, 255, 255), Probe(9430).colour},
    };
    for (const auto& c : cases) {
        kit8::SetRightToLeftLayout(c.rtl);
        auto b = MakeMenu();
        b->SetSelected(c.selected);
        auto pixels = Capture(page_.m_hWnd, c.rtl ? L"menu-button-rtl" : L"menu-button");
        const std::string what = std::to_string(c.rtl) + "/" + std::to_string(c.selected);
        EXPECT_PIXEL(pixels, (POINT{c.icon_x + 20, 25}), c.icon) << what;
        EXPECT_PIXEL(pixels, (POINT{c.icon_x + 2, 7}), c.icon) << what;
        EXPECT_PIXEL(pixels, (POINT{120, 49}), Probe(8067).colour) << what;
        // The caption in the state's colour, inside its box and nowhere else.
        const RECT inside = InkBox(pixels, c.text, c.ink, 40);
        EXPECT_LT(inside.left, inside.right) << what << ": no caption";
        // (Wine's GDI+ keeps a right-to-left caption at the box's left.)
        const RECT beside_icon = c.rtl ? RECT{0, 0, 188, 48} : RECT{52, 0, 240, 48};
        // The wider area leaves out the icon and the bottom two rows, where the separator is
        // drawn, so caption ink beyond c.text would push these bounds past it.
        const RECT anywhere = InkBox(pixels, beside_icon, c.ink, 40);
        EXPECT_GE(anywhere.left, c.text.left) << what;
        EXPECT_LE(anywhere.right, c.text.right) << what;
        b->DestroyWindow();
    }
}

// Read right to left, the caption's lines end at the right of its box
// (x 172), beside the icon, as the direction puts them.
TEST_F(MenuButtonTest, RightToLeftCaptionEndsBesideTheIcon) {
    kit8::SetRightToLeftLayout(1);
    auto b = MakeMenu();
    auto pixels = Capture(page_.m_hWnd, L"menu-button-rtl-right-aligned");
    const RECT ink = InkBox(pixels, RECT{0, 0, 188, 48}, RGB(0, 0, 0), 40);
    ASSERT_LT(ink.left, ink.right) << "no caption";
    // (GDI+ pads a line by a sixth of the em on each side.)
    EXPECT_GE(ink.right, 172 - 6);
    EXPECT_LE(ink.right, 172);
    b->DestroyWindow();
}

}  // namespace
