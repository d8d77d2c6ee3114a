/*
 * Drives the skinned buttons, the check box, the bitmap-to-region function and the popup base with
 * its shadow through real windows. A global environment starts GDI+ and the shadow class first.
 * The button and check box fixtures then place a widget in a host dialog, send it mouse messages
 * and compare the notes the dialog recorded. Other tests redraw the dialog, capture its client
 * area and compare pixels with the known colours of the test pictures. The popup tests read window
 * rectangles, the window region and the shadow's own pixel buffer.
 */
#include <ovel/tools/skin_kit.h>

#include <ovel/module_path.h>
#include <ovel/unique_handle.h>

#include <testsupport/control_host.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit_art/art_probes.h"
#include "kit_resource.h"

namespace {

using ovel::tools::kButtonClicked;
using ovel::tools::kButtonDoubleClicked;
using ovel::tools::kCheckBoxChanged;
using testsupport::controls::Click;
using testsupport::controls::Mouse;
using testsupport::controls::Near;
using testsupport::controls::NearAt;
using testsupport::controls::Note;
using testsupport::controls::Pump;
using testsupport::controls::Tick;

class KitEnvironment : public ::testing::Environment {
public:
    // GDI+ has to run before the first picture is loaded and until the last is freed, so it
    // belongs to the whole run and not to a fixture.
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        ASSERT_TRUE(CWndShadow::Initialize(::GetModuleHandleW(nullptr)));
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};
// Registered during static initialisation, before the tests start. GoogleTest owns the object and
// deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

// An unknown id is reported with ADD_FAILURE, because a fatal assertion cannot be used in a
// function that returns a value. Black is returned just to let the test go on.
COLORREF ProbeColour(unsigned id) {
    for (const ArtProbe& p : kArtProbes)
        if (p.id == id) return p.colour;
    ADD_FAILURE() << "no probe for picture " << id;
    return 0;
}

// The colour of the picture file kit_checked.
constexpr COLORREF kFileFace = RGB(0xE6, 0x78, 0x14);

std::wstring TestPicture(const wchar_t* name) {
    // The name is joined without a separator, so ProgramFolder() has to end in one.
    return ovel::ProgramFolder() + L"tool_kit_test_pictures\\" + name + L".png";
}

class HostDlg : public CDialog {
public:
    HostDlg() : CDialog(IDD_KIT_HOST) {}
    std::vector<Note> notes;
    std::function<void(WPARAM)> on_click;

protected:
    LRESULT OnNote(UINT message, WPARAM wParam, LPARAM lParam) {
        // The last field is the message being dispatched when the note arrives. It tells a note
        // sent from inside a mouse or timer message from a posted one, which is dispatched as
        // itself.
        notes.push_back({message, wParam, lParam, testsupport::controls::DispatchingMessage()});
        // The note is stored first, so it remains even if the handler destroys the button that
        // sent it.
        if (message == kButtonClicked && on_click) on_click(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// One row covers a range of messages. Double clicks have no row of their own, so their number must
// lie between the two given here.
BEGIN_MESSAGE_MAP(HostDlg, CDialog)
    OVELMFC_ROW(::ovelmfc::MessageMapEntry::kMessage, kButtonClicked, kCheckBoxChanged,
                result_ = self_->OnNote(message_, wParam_, lParam_))
END_MESSAGE_MAP()

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer stays away: no real mouse moves reach the widgets.
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        ASSERT_TRUE(dlg_.Create(IDD_KIT_HOST));
        // A fixed place and size keep the widgets' coordinates valid, and the dialog goes to the
        // top of the window order.
        dlg_.SetWindowPos(&CWnd::wndTop, 0, 0, 520, 360, SWP_SHOWWINDOW);
        Pump();
    }
    void TearDown() override {
        // A test may have destroyed the dialog already. The pump afterwards drains messages still
        // queued, so they do not reach the next test.
        if (dlg_.m_hWnd) dlg_.DestroyWindow();
        Pump();
    }
    // Widgets are probed in their own coordinates, but the capture covers the dialog's client
    // area, so points are mapped across.
    POINT InDialog(HWND control, int x, int y) const {
        POINT p = {x, y};
        ::MapWindowPoints(control, dlg_.m_hWnd, &p, 1);
        return p;
    }
    testsupport::ClientPixels Capture(const std::wstring& screenshot) {
        // Everything is repainted at once, children included. Tests can therefore set fields such
        // as m_nState directly and capture without invalidating anything themselves.
        dlg_.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
        Pump();
        testsupport::ClientPixels pixels = testsupport::CaptureOwnClient(dlg_.m_hWnd);
        // The file is for people to look at; the checks use the pixels in memory.
        testsupport::SavePixelsPng(pixels, L"tool_kit_" + screenshot);
        return pixels;
    }

    HostDlg dlg_;
};

// The predicate form prints the point and the wanted colour when it fails, and the cast lets plain
// RGB values and named constants be passed alike.
#define EXPECT_PIXEL(pixels, point, want) EXPECT_PRED3(NearAt, pixels, point, static_cast<COLORREF>(want))

// ---------------------------------------------------------------- image button

constexpr UINT kButtonId = 2001;
// Five different colours, so that a background pixel tells which state painted it.
constexpr COLORREF kNormalBg = RGB(250, 240, 230), kPressedBg = RGB(240, 230, 250), kHoverBg = RGB(230, 250, 240),
                   kDisabledBg = RGB(200, 200, 200), kCheckedBg = RGB(255, 255, 200);

class EvoButtonTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(button_.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(20, 100, 120, 138), &dlg_, kButtonId));
        // The order is normal, pressed, hover, disabled. There is no checked picture among them,
        // which the state test relies on.
        button_.SetBitmapImages(9401, 9402, 9403, 9404);
        button_.m_crNormal = kNormalBg;
        button_.m_crPressed = kPressedBg;
        button_.m_crHover = kHoverBg;
        button_.m_crDisabled = kDisabledBg;
        button_.m_crChecked = kCheckedBg;
    }
    // A click note is expected from within the button release by default; auto-repeat clicks pass
    // WM_TIMER instead.
    Note Clicked(UINT during = WM_LBUTTONUP) const { return {kButtonClicked, kButtonId, 0, during}; }

    CEvoButton button_;
};

TEST_F(EvoButtonTest, StartsNormalWithFieldsAsCreated) {
    // No window is created, so the values read are the constructor's own.
    CEvoButton fresh;
    EXPECT_EQ(fresh.m_nState, CEvoButton::kNormal);
    EXPECT_EQ(fresh.m_nLastState, CEvoButton::kNormal);
    EXPECT_FALSE(fresh.m_bPressed);
    EXPECT_FALSE(fresh.m_bAutoRepeat);
    EXPECT_EQ(fresh.m_nDrawMode, CEvoButton::kStretched);
    EXPECT_EQ(fresh.m_crNormal, 0u);
    CEvoTextButton text;
    EXPECT_EQ(text.m_strFontName, L"Segoe UI");
    EXPECT_TRUE(text.m_bBold);
    EXPECT_EQ(text.m_nAlignment, Gdiplus::StringAlignmentCenter);
    EXPECT_FALSE(text.m_bRectText);
}

enum class Before { kNothing, kChecked, kDisabled };

struct ClickCase {
    const char* name;
    Before before;
    POINT release;
    bool notified;
    // Expected at the end. Checked and disabled buttons must show this state throughout, so the
    // checks after the move and the press use it too.
    int state_after;
};

TEST_F(EvoButtonTest, OnlyAReleaseInsideAfterAPressOnItClicks) {
    const ClickCase cases[] = {
        {"inside", Before::kNothing, {50, 19}, true, CEvoButton::kNormal},
        {"moved off to the right", Before::kNothing, {130, 19}, false, CEvoButton::kNormal},
        {"moved off below", Before::kNothing, {10, 40}, false, CEvoButton::kNormal},
        {"checked", Before::kChecked, {10, 19}, false, CEvoButton::kChecked},
        {"disabled", Before::kDisabled, {10, 19}, false, CEvoButton::kDisabled},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One button serves all the cases, so each starts by resetting it. Enabling comes before
        // SetCheck, since SetCheck does not change a disabled button.
        button_.EnableWindow(TRUE);
        button_.SetCheck(FALSE);
        if (c.before == Before::kChecked) button_.SetCheck(TRUE);
        if (c.before == Before::kDisabled) button_.EnableWindow(FALSE);
        dlg_.notes.clear();
        Mouse(button_, WM_MOUSEMOVE, 10, 19);
        EXPECT_EQ(button_.m_nState, c.before == Before::kNothing ? CEvoButton::kHover : c.state_after);
        Mouse(button_, WM_LBUTTONDOWN, 10, 19, MK_LBUTTON);
        EXPECT_EQ(button_.m_nState, c.before == Before::kNothing ? CEvoButton::kPressed : c.state_after);
        EXPECT_EQ(button_.m_bPressed, c.before == Before::kNothing);
        // The button is 100 by 38 pixels, so x = 130 and y = 40 lie outside it. The move with the
        // key held comes before the release, as with a real pointer.
        Mouse(button_, WM_MOUSEMOVE, c.release.x, c.release.y, MK_LBUTTON);
        Mouse(button_, WM_LBUTTONUP, c.release.x, c.release.y);
        EXPECT_EQ(dlg_.notes, c.notified ? std::vector<Note>{Clicked()} : std::vector<Note>{});
        EXPECT_EQ(button_.m_nState, c.state_after);
        EXPECT_FALSE(button_.m_bPressed);
        // Whatever the case, the capture must be given up, or later mouse input would keep going
        // to this button.
        EXPECT_NE(::GetCapture(), button_.m_hWnd);
    }
    // A release without a press on the button sends nothing.
    dlg_.notes.clear();
    Mouse(button_, WM_LBUTTONUP, 10, 19);
    EXPECT_TRUE(dlg_.notes.empty());
}

TEST_F(EvoButtonTest, HeldWithAutoRepeatClicksOnEveryTickThenOnceOnRelease) {
    button_.m_bAutoRepeat = TRUE;
    Mouse(button_, WM_MOUSEMOVE, 10, 19);  // hover takes the capture
    Mouse(button_, WM_LBUTTONDOWN, 10, 19, MK_LBUTTON);
    for (int i = 0; i < 4; ++i) Tick(button_, CEvoButton::kRepeatTimer);
    Mouse(button_, WM_LBUTTONUP, 10, 19);
    // Four ticks give four notes from within WM_TIMER, and the release adds a fifth from within
    // WM_LBUTTONUP.
    std::vector<Note> expected(4, Clicked(WM_TIMER));
    expected.push_back(Clicked());
    EXPECT_EQ(dlg_.notes, expected);

    // Not held, or held without the capture: a tick sends nothing.
    dlg_.notes.clear();
    Tick(button_, CEvoButton::kRepeatTimer);
    Mouse(button_, WM_MOUSEMOVE, 300, 300);  // gives the capture up
    // This press does not take the capture back, so the tick that follows is ignored although the
    // button is held. The release still counts as a click.
    Mouse(button_, WM_LBUTTONDOWN, 10, 19, MK_LBUTTON);
    Tick(button_, CEvoButton::kRepeatTimer);
    EXPECT_TRUE(dlg_.notes.empty());
    Mouse(button_, WM_LBUTTONUP, 10, 19);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Clicked()});
}

// The second press arrives as a double click, which presses nothing: its
// release is no click.
TEST_F(EvoButtonTest, DoubleClickIsReportedAfterTheFirstClickOnly) {
    Mouse(button_, WM_MOUSEMOVE, 10, 19);
    Click(button_, 10, 19);
    Mouse(button_, WM_LBUTTONDBLCLK, 10, 19, MK_LBUTTON);
    Mouse(button_, WM_LBUTTONUP, 10, 19);
    // Two notes in all: the first click, and the double click reported on the second press.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{Clicked(), {kButtonDoubleClicked, kButtonId, 0, WM_LBUTTONDBLCLK}}));
}

TEST_F(EvoButtonTest, CheckedAndDisabledIgnoreHoverAndSetCheckSparesDisabled) {
    button_.SetCheck(TRUE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kChecked);
    // The last state moves along with the current one, so a checked button has no earlier state
    // left over in it.
    EXPECT_EQ(button_.m_nLastState, CEvoButton::kChecked);
    Mouse(button_, WM_MOUSEMOVE, 10, 19);
    EXPECT_EQ(button_.m_nState, CEvoButton::kChecked);
    EXPECT_NE(::GetCapture(), button_.m_hWnd);
    button_.SetCheck(FALSE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kNormal);

    button_.EnableWindow(FALSE);
    button_.SetCheck(TRUE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kDisabled);
    Mouse(button_, WM_MOUSEMOVE, 10, 19);
    EXPECT_EQ(button_.m_nState, CEvoButton::kDisabled);
    // Coming back as normal and not as checked shows that the SetCheck made while disabled was
    // dropped, not kept for later.
    button_.EnableWindow(TRUE);
    EXPECT_EQ(button_.m_nState, CEvoButton::kNormal);
}

struct StateCase {
    const char* name;
    int state;
    COLORREF centre;  // the picture, or the background where there is none
};

TEST_F(EvoButtonTest, EachStateShowsItsPictureOverItsColour) {
    const StateCase cases[] = {
        {"normal", CEvoButton::kNormal, ProbeColour(9401)},
        {"pressed", CEvoButton::kPressed, ProbeColour(9402)},
        {"hover", CEvoButton::kHover, ProbeColour(9403)},
        {"disabled", CEvoButton::kDisabled, ProbeColour(9404)},
        // Bitmap images leave the checked picture empty.
        {"checked", CEvoButton::kChecked, kCheckedBg},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set directly, so the drawing is tested apart from the mouse handling.
        button_.m_nState = c.state;
        // Widens the name character by character, which is enough because the names are plain
        // ASCII.
        auto pixels = Capture(std::wstring(L"button_") + std::wstring(c.name, c.name + std::strlen(c.name)));
        // The centre and a point near the corner must agree: a stretched picture, or the
        // background in its place, covers the whole button.
        EXPECT_PIXEL(pixels, InDialog(button_, 50, 19), c.centre);
        EXPECT_PIXEL(pixels, InDialog(button_, 2, 2), c.centre);
    }

    // From files: the checked picture; a missing file draws nothing.
    button_.SetImageFiles(TestPicture(L"kit_checked").c_str(), nullptr, TestPicture(L"no_such").c_str(), nullptr,
                          TestPicture(L"kit_checked").c_str());
    // The file arguments run normal, pressed, hover, disabled, checked. Hover was given a file
    // that does not exist, so its background colour is what shows next.
    button_.m_nState = CEvoButton::kChecked;
    EXPECT_PIXEL(Capture(L"button_checked_file"), InDialog(button_, 50, 19), kFileFace);
    button_.m_nState = CEvoButton::kHover;
    EXPECT_PIXEL(Capture(L"button_hover_missing_file"), InDialog(button_, 50, 19), kHoverBg);

    // Stretched without a normal picture, the disabled one is left out.
    button_.SetImageFiles(nullptr, nullptr, nullptr, TestPicture(L"kit_checked").c_str(), nullptr);
    button_.m_nState = CEvoButton::kDisabled;
    EXPECT_PIXEL(Capture(L"button_disabled_without_normal"), InDialog(button_, 50, 19), kDisabledBg);
    // The same file does appear once centred, so the blank result above comes from the stretched
    // mode and not from a failed load.
    button_.m_nDrawMode = CEvoButton::kCentred;
    EXPECT_PIXEL(Capture(L"button_disabled_centred"), InDialog(button_, 50, 19), kFileFace);
}

struct DrawCase {
    int mode;
    struct {
        int x;
        // The column and the colour expected there; both the middle row and the bottom row are
        // probed.
        COLORREF colour;
    } at[8];
};

// The 200-pixel face in a 100-pixel button: three slices keep 29 columns at
// each end and squeeze the middle 142 into 42; centred, a 60 x 24 face sits
// at ((100 / 2) - 30, (38 / 2) - 12).
TEST_F(EvoButtonTest, DrawModesStretchSliceOrCentreThePicture) {
    const COLORREF red = RGB(200, 0, 0), green = RGB(0, 180, 0), blue = RGB(0, 0, 200);
    button_.SetBitmapImages(9410, 9410, 9410, 9410);
    // 100 - 2 * 29 = 42 columns remain for the middle, so green covers 29 to 70 and blue starts at
    // 71. The probes stay a column off each join, where scaling may blend colours.
    const DrawCase sliced = {CEvoButton::kThreeSlices,
                             {{0, red}, {28, red}, {30, green}, {50, green}, {69, green}, {71, blue}, {85, blue},
                              {99, blue}}};
    // Plain stretching halves the picture: red ends at 29 / 2 = 14.5 and blue begins at 171 / 2 =
    // 85.5. Columns 13, 16, 84 and 87 lie just clear of those joins.
    const DrawCase stretched = {CEvoButton::kStretched,
                                {{0, red}, {13, red}, {16, green}, {50, green}, {84, green}, {87, blue}, {90, blue},
                                 {99, blue}}};
    for (const DrawCase& c : {sliced, stretched}) {
        SCOPED_TRACE(c.mode);
        button_.m_nDrawMode = c.mode;
        auto pixels = Capture(L"button_mode_" + std::to_wstring(c.mode));
        for (const auto& at : c.at) {
            EXPECT_PIXEL(pixels, InDialog(button_, at.x, 19), at.colour) << "x " << at.x;
            // Row 37 is the last of the 38, so the picture has to reach the lower edge.
            EXPECT_PIXEL(pixels, InDialog(button_, at.x, 37), at.colour) << "x " << at.x << " bottom row";
        }
    }

    button_.SetBitmapImages(9401, 9401, 9401, 9401);
    button_.m_nDrawMode = CEvoButton::kCentred;
    auto centred = Capture(L"button_mode_2");
    const COLORREF face = ProbeColour(9401);
    // Pairs of neighbouring pixels pin each edge. The face starts at 50 - 30 = 20 and ends before
    // 80, so 79 is face and 80 background. Downwards it starts at 19 - 12 = 7 and ends before 31.
    const struct {
        int x, y;
        COLORREF colour;
    } points[] = {{19, 19, kNormalBg}, {20, 19, face}, {79, 19, face}, {80, 19, kNormalBg},
                  {50, 6, kNormalBg},  {50, 7, face},  {50, 30, face}, {50, 31, kNormalBg}};
    for (const auto& p : points) EXPECT_PIXEL(centred, InDialog(button_, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(EvoButtonTest, ParentMayDestroyTheButtonWhileHandlingItsClick) {
    auto owned = std::make_unique<CEvoButton>();
    ASSERT_TRUE(owned->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(20, 200, 120, 230), &dlg_, 2002));
    // Kept separately, because the object that holds the handle is gone after the click.
    HWND hwnd = owned->m_hWnd;
    dlg_.on_click = [&](WPARAM id) {
        // The note is delivered from inside the button's own release handler, so the object is
        // deleted while that handler is still on the stack. The handler must not touch a member
        // after sending it.
        if (id == 2002) owned.reset();
    };
    Mouse(hwnd, WM_MOUSEMOVE, 5, 5);
    Click(hwnd, 5, 5);
    EXPECT_FALSE(owned);
    EXPECT_FALSE(::IsWindow(hwnd));
}

// ---------------------------------------------------------------- text button

int CountNear(const testsupport::ClientPixels& pixels, RECT area, POINT origin, COLORREF colour) {
    ::OffsetRect(&area, origin.x, origin.y);
    // Blended edge pixels of the letters fall outside the tolerance of 16 and are not counted, so
    // the tests ask for a handful of pixels and not an exact number.
    return pixels.Count(area, [&](COLORREF c) { return Near(c, colour, 16); });
}

struct TextCase {
    const char* name;
    BOOL rect_text;
    Gdiplus::RectF rect;
    const wchar_t* face;
    RECT ink;     // where the caption's pixels must be
    RECT no_ink;  // where none may be
};

TEST_F(KitTest, TextButtonPlacesItsCaption) {
    const COLORREF white = RGB(255, 255, 255);
    // A rectangle of no width places the caption around the middle of the 200-pixel button,
    // between 60 and 140. The unknown face has to produce a caption all the same.
    const TextCase cases[] = {
        {"left rectangle", TRUE, {0, 0, 100, 30}, L"Segoe UI", {0, 0, 100, 30}, {100, 0, 200, 30}},
        {"zero width rectangle", TRUE, {0, 0, 0, 30}, L"Segoe UI", {60, 0, 140, 30}, {0, 0, 40, 30}},
        {"unknown face", TRUE, {0, 0, 0, 0}, L"No Such Face", {60, 0, 140, 30}, {0, 0, 40, 30}},
        // From the point (150, 8): nothing left of it.
        {"point", FALSE, {0, 0, 0, 0}, L"Segoe UI", {150, 0, 200, 30}, {0, 0, 145, 30}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEvoTextButton button;
        ASSERT_TRUE(button.Create(nullptr, L"OK", WS_CHILD | WS_VISIBLE, CRect(20, 200, 220, 230), &dlg_, 200001));
        button.SetBitmapImages(9401, 9402, 9403, 9404);
        button.SetFont(c.face, 15, TRUE);
        button.m_crTextNormal = white;
        button.m_bRectText = c.rect_text;
        button.m_rcText = c.rect;
        // Set in each case, though the caption starts from it just in the last one, where
        // m_bRectText is FALSE.
        button.m_ptText = Gdiplus::PointF(150, 8);
        auto pixels = Capture(std::wstring(L"text_button_") + std::wstring(c.name, c.name + std::strlen(c.name)));
        const POINT origin = InDialog(button, 0, 0);
        EXPECT_GT(CountNear(pixels, c.ink, origin, white), 5);
        EXPECT_EQ(CountNear(pixels, c.no_ink, origin, white), 0);
        EXPECT_PIXEL(pixels, InDialog(button, 2, 2), ProbeColour(9401));
    }
}

TEST_F(KitTest, TextButtonCaptionColourFollowsTheState) {
    CEvoTextButton button;
    ASSERT_TRUE(button.Create(nullptr, L"Cancel", WS_CHILD | WS_VISIBLE, CRect(20, 200, 220, 230), &dlg_, 200002));
    // White backgrounds and no pictures, so the caption is the only colour in the area.
    button.m_crNormal = button.m_crPressed = button.m_crDisabled = RGB(255, 255, 255);
    button.SetFont(L"Segoe UI", 16, TRUE);
    button.m_bRectText = TRUE;
    button.m_crTextNormal = RGB(200, 0, 0);
    button.m_crTextPressed = RGB(0, 160, 0);
    button.m_crTextDisabled = RGB(0, 0, 200);
    const RECT area = {0, 0, 200, 30};
    const POINT origin = InDialog(button, 0, 0);
    const struct {
        int state;
        COLORREF ink;
    } cases[] = {{CEvoButton::kNormal, RGB(200, 0, 0)},
                 {CEvoButton::kPressed, RGB(0, 160, 0)},
                 {CEvoButton::kDisabled, RGB(0, 0, 200)}};
    for (const auto& c : cases) {
        button.m_nState = c.state;
        auto pixels = Capture(L"text_button_state_" + std::to_wstring(c.state));
        EXPECT_GT(CountNear(pixels, area, origin, c.ink), 5) << c.state;
        // Also looks for the other states' colours, which catches a caption drawn twice or in the
        // wrong colour.
        for (const auto& other : cases)
            if (other.state != c.state) {
                EXPECT_EQ(CountNear(pixels, area, origin, other.ink), 0) << c.state;
            }
    }
}

// ---------------------------------------------------------------- check box

class CheckButtonTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The check box comes from the dialog template, so the dialog must exist before it can be
        // subclassed.
        ASSERT_TRUE(check_.SubclassWindow(::GetDlgItem(dlg_, IDC_CHECK)));
        // At 20 by 20 pixels the point (10, 10) used below is the centre.
        check_.MoveWindow(30, 30, 20, 20);
        check_.LoadImages();
        Pump();
    }
    COLORREF Shown(const wchar_t* screenshot) {
        return Capture(screenshot).At(InDialog(check_, 10, 10).x, InDialog(check_, 10, 10).y);
    }
    CCheckButton check_;
};

TEST_F(CheckButtonTest, ReleasesToggleAndPostTheNewState) {
    Mouse(check_, WM_MOUSEMOVE, 10, 10);
    Click(check_, 10, 10);
    EXPECT_EQ(check_.GetCheck(), BST_CHECKED);
    EXPECT_EQ(check_.m_nState, CCheckButton::kChecked);
    Click(check_, 10, 10);
    EXPECT_EQ(check_.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(check_.m_nState, CCheckButton::kUnchecked);
    // The third field carries the new check state, 1 and then 0. The fourth is the note's own
    // message, which shows that it was posted and not sent from inside the release.
    EXPECT_EQ(dlg_.notes, (std::vector<Note>{{kCheckBoxChanged, IDC_CHECK, 1, kCheckBoxChanged},
                                             {kCheckBoxChanged, IDC_CHECK, 0, kCheckBoxChanged}}));
}

TEST_F(CheckButtonTest, StatesShowTheFixedPictures) {
    // The box's own picture numbers: 146 pressed, 147 unchecked, 148 checked. Hover and disabled
    // have none of their own and borrow from these.
    const COLORREF unchecked = ProbeColour(147), checked = ProbeColour(148), pressed = ProbeColour(146);
    EXPECT_TRUE(Near(Shown(L"check_unchecked"), unchecked));
    Mouse(check_, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(check_.m_nState, CCheckButton::kHover);
    EXPECT_TRUE(Near(Shown(L"check_hover_unchecked"), unchecked));
    Mouse(check_, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    EXPECT_EQ(check_.m_nState, CCheckButton::kPressed);
    EXPECT_TRUE(Near(Shown(L"check_pressed"), pressed));
    Mouse(check_, WM_LBUTTONUP, 10, 10);
    EXPECT_TRUE(Near(Shown(L"check_checked"), checked));
    Mouse(check_, WM_MOUSEMOVE, 10, 10);
    EXPECT_EQ(check_.m_nState, CCheckButton::kHover);
    EXPECT_TRUE(Near(Shown(L"check_hover_checked"), checked));
    // (40, 40) is outside the box, so hover ends and the state falls back to the one the check
    // mark gives.
    Mouse(check_, WM_MOUSEMOVE, 40, 40);
    EXPECT_EQ(check_.m_nState, CCheckButton::kChecked);

    // The box was checked until now. Disabled, it shows the unchecked picture, and enabling brings
    // it back as unchecked.
    check_.EnableWindow(FALSE);
    EXPECT_EQ(check_.m_nState, CCheckButton::kDisabled);
    EXPECT_TRUE(Near(Shown(L"check_disabled"), unchecked));
    check_.EnableWindow(TRUE);
    EXPECT_EQ(check_.m_nState, CCheckButton::kUnchecked);
}

// ---------------------------------------------------------------- region

// A 24-bit bottom-up bitmap painted by paint(x, y).
template <typename Paint>
ovel::UniqueBitmap MakeBitmap(int w, int h, Paint paint) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height means the rows are stored from the bottom up, which is why the write below
    // counts rows back from h - 1.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    ovel::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Each row of a bitmap fills a multiple of 4 bytes: 8 pixels take exactly 24, while 5 pixels
    // would take 15 rounded up to 16.
    const int stride = (w * 3 + 3) & ~3;
    auto* bytes = static_cast<BYTE*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = paint(x, y);
            BYTE* p = bytes + static_cast<size_t>(h - 1 - y) * stride + x * 3;
            // 24-bit pixels are stored blue, green, red, the reverse of a COLORREF's bytes.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bitmap;
}

TEST(BitmapToRegion, KeepsExactlyThePixelsThatAreNotNearBlack) {
    // Each row: which pixels are near-black (channels up to 16) and which not.
    const COLORREF row_colours[] = {RGB(0, 0, 0),    RGB(16, 16, 16), RGB(17, 0, 0),   RGB(0, 17, 0),
                                    RGB(0, 0, 17),   RGB(255, 255, 255), RGB(16, 0, 16), RGB(90, 20, 200)};
    // Matches row_colours by position. A single channel of 17 is enough to keep a pixel, while 16
    // in two channels is not.
    const bool kept[] = {false, false, true, true, true, true, false, true};
    constexpr int w = 8, h = 3;
    // Row y shifts the colours by y, so runs start and end at different columns.
    auto colour = [&](int x, int y) { return row_colours[(x + y) % w]; };
    ovel::UniqueBitmap bitmap = MakeBitmap(w, h, colour);
    ovel::UniqueRegion region(BitmapToRegion(bitmap.get()));
    ASSERT_TRUE(region);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(::PtInRegion(region.get(), x, y) != FALSE, kept[(x + y) % w]) << x << "," << y;
    // The run at the right edge must stop at the bitmap's width and not reach one column further.
    EXPECT_FALSE(::PtInRegion(region.get(), w, 0));

    EXPECT_EQ(BitmapToRegion(nullptr), nullptr);
}

// 4,000 one-pixel runs: more than one batch of 3,000 rectangles.
TEST(BitmapToRegion, JoinsRunsBeyondOneBatch) {
    // In 200 * 40 = 8,000 pixels every second one is kept and no two kept ones touch in a row,
    // which makes 4,000 separate runs.
    constexpr int w = 200, h = 40;
    ovel::UniqueBitmap bitmap = MakeBitmap(w, h, [](int x, int y) {
        return (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    });
    ovel::UniqueRegion region(BitmapToRegion(bitmap.get()));
    ASSERT_TRUE(region);
    // Mismatches are counted, so a broken batch gives one failure and not thousands.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) wrong += (::PtInRegion(region.get(), x, y) != FALSE) != ((x + y) % 2 == 1);
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------- popup base

class TestPopup : public CPopup_BaseDlg {
public:
    explicit TestPopup(PopupLayout layout) : CPopup_BaseDlg(IDD_KIT_POPUP, std::move(layout)) {}
};

// Keeps the message box's size and background, on which the popup tests' numbers rest, and swaps
// just the close button's pictures for a test file. The original paths are relative and would
// depend on the current folder.
PopupLayout TestLayout() {
    PopupLayout layout = PopupLayout::ForMessageBox();
    layout.closeNormal = layout.closePressed = layout.closeHover = TestPicture(L"kit_close");
    return layout;
}

// Pins the values of both layouts, so a change to either shows up here. The message box names its
// pictures relative to the current folder, the other one by a full path from the program's folder.
TEST(PopupLayout, ProgramsGiveTheirSizesAndCloseButtons) {
    const PopupLayout box = PopupLayout::ForMessageBox();
    EXPECT_EQ(box.width, 390);
    EXPECT_EQ(box.height, 219);
    EXPECT_EQ(box.backgroundId, 137u);
    EXPECT_FALSE(box.backgroundAtPopupSize);
    EXPECT_EQ(box.closeNormal, L"..\\res\\close_btn.png");
    EXPECT_EQ(box.closePressed, L"..\\res\\close_btn_sel_1.png");
    const PopupLayout hiber = PopupLayout::ForHiberOff();
    EXPECT_EQ(hiber.width, 440);
    EXPECT_EQ(hiber.height, 155);
    EXPECT_EQ(hiber.backgroundId, 151u);
    EXPECT_TRUE(hiber.backgroundAtPopupSize);
    EXPECT_EQ(hiber.closeNormal, ovel::ProgramFolder() + L"res\\btn-close.png");
}

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
        ASSERT_TRUE(popup_.Create(IDD_KIT_POPUP));
        Pump();
    }
    void TearDown() override {
        if (popup_.m_hWnd) popup_.DestroyWindow();
        Pump();
    }
    TestPopup popup_{TestLayout()};
};

TEST_F(PopupTest, SizedShapedAndGivenACloseButton) {
    RECT rc;
    ::GetWindowRect(popup_, &rc);
    EXPECT_EQ(rc.right - rc.left, 390);
    EXPECT_EQ(rc.bottom - rc.top, 219);
    EXPECT_TRUE(popup_.IsWindowVisible());

    // The rounded outline of bitmap 137: corners cut, the rest kept.
    ovel::UniqueRegion shape(::CreateRectRgn(0, 0, 0, 0));
    // GetWindowRgn copies into a region that exists already, hence the empty one made beforehand.
    // ERROR would mean that the popup was given no outline.
    ASSERT_NE(::GetWindowRgn(popup_, shape.get()), ERROR);
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, false},    {389, 0, false},   {0, 218, false},   {389, 218, false}, {2, 2, false},
                  {195, 0, true},   {0, 109, true},    {195, 109, true},  {389, 109, true}};
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(shape.get(), p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;

    HWND close = ::GetDlgItem(popup_, CPopup_BaseDlg::kCloseButtonId);
    ASSERT_EQ(close, popup_.m_btnClose.m_hWnd);
    // A square of 24 by 24 pixels: columns 356 to 380, which leaves 10 free at the right, and rows
    // 8 to 32.
    EXPECT_EQ(testsupport::ChildRect(popup_, close).left, 390 - 34);
    EXPECT_EQ(testsupport::ChildRect(popup_, close).top, 8);
    EXPECT_EQ(testsupport::ChildRect(popup_, close).right, 390 - 10);
    EXPECT_EQ(testsupport::ChildRect(popup_, close).bottom, 32);
    EXPECT_EQ(popup_.m_btnClose.m_crHover, RGB(255, 255, 255));
    // The layout's pictures: normal, pressed and hover; none for the rest.
    EXPECT_NE(popup_.m_btnClose.m_pNormalImage, nullptr);
    EXPECT_NE(popup_.m_btnClose.m_pPressedImage, nullptr);
    EXPECT_NE(popup_.m_btnClose.m_pHoverImage, nullptr);
    EXPECT_EQ(popup_.m_btnClose.m_pDisabledImage, nullptr);
    EXPECT_EQ(popup_.m_btnClose.m_pCheckedImage, nullptr);
}

TEST_F(PopupTest, ShadowReaches15PixelsBeyondTheOutline) {
    CWndShadow* shadow = CWndShadow::FromParent(popup_);
    // The lookup by window must lead to the popup's own member and not to a second shadow.
    ASSERT_EQ(shadow, &popup_.m_Shadow);
    HWND window = shadow->ShadowWindow();
    ASSERT_TRUE(::IsWindowVisible(window));
    // Being owned keeps the shadow window with the popup and lets it go when the popup is
    // destroyed.
    EXPECT_EQ(::GetWindow(window, GW_OWNER), popup_.m_hWnd);
    // The layered style allows per-pixel transparency, and the transparent style lets mouse input
    // pass through to what lies below.
    EXPECT_EQ(::GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_LAYERED | WS_EX_TRANSPARENT),
              WS_EX_LAYERED | WS_EX_TRANSPARENT);
    RECT popup_rect, shadow_rect;
    ::GetWindowRect(popup_, &popup_rect);
    ::GetWindowRect(window, &shadow_rect);
    EXPECT_EQ(shadow_rect.left, popup_rect.left - 15);
    EXPECT_EQ(shadow_rect.top, popup_rect.top - 15);
    EXPECT_EQ(shadow_rect.right, popup_rect.right + 15);
    EXPECT_EQ(shadow_rect.bottom, popup_rect.bottom + 15);

    // The picture the shadow pushes, read by line from the top.
    const int width = 390 + 30, height = 219 + 30;
    // The shadow's picture is the popup plus 15 pixels on each side, 420 by 249. It is zeroed
    // first, so a pixel that MakeShadow leaves alone reads as clear.
    std::vector<std::uint32_t> bits(static_cast<size_t>(width) * height, 0u);
    shadow->MakeShadow(bits.data(), popup_, popup_rect);
    auto alpha = [&](int x, int line) { return bits[static_cast<size_t>(height - 1 - line) * width + x] >> 24; };
    const int mid = height / 2;
    // The popup's left edge is at column 15, so column 14 is the first one outside it and column 0
    // the farthest.
    EXPECT_EQ(alpha(14, mid), 80u) << "darkest along the outline";
    EXPECT_EQ(alpha(5, mid), 32u);
    EXPECT_EQ(alpha(0, mid), 5u) << "15 pixels out: the rim";
    // On the right the popup ends before 15 + 390 = 405, which equals width - 15, so this is the
    // matching first column outside.
    EXPECT_EQ(alpha(width - 15, mid), 80u);
    EXPECT_EQ(alpha(width / 2, 0), 5u);
    EXPECT_EQ(alpha(width / 2, mid), 0u) << "clear under the popup";
    // The popup's cut corner is shadowed, not left as a hole.
    EXPECT_GT(alpha(15, 15), 0u);
}

}  // namespace
