/*
 * Drives a slide switch, a radio button and a progress picture inside the test dialog dlg_. Mouse
 * messages and direct calls change a control, whose fields and captured pixels must then agree.
 * For the switch the two ways differ: a click or drag that changes the state posts a note to dlg_,
 * while SetCheck moves the thumb silently. The progress test finally paints into a memory bitmap,
 * to look at one single paint.
 */
#include <widgets/switches.h>

#include <ovel/unique_handle.h>
#include <ovelui/back_buffer.h>

#include "kit_host.h"
#include "kit_resource.h"

namespace kittest {
namespace {

using widgets::kSlideSwitchChanged;

constexpr UINT kSwitchId = 300017;

// The switch is 80 by 34 and its thumb 34 wide, so the thumb's left edge runs from 0 when off to
// 80 - 34 = 46 when on.
class SlideButtonTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_TRUE(switch_.Create(nullptr, L"switch", WS_CHILD | WS_VISIBLE, CRect(40, 40, 120, 74), &dlg_, kSwitchId));
        Pump();
    }
    Note Changed(int state) const { return {kSlideSwitchChanged, kSwitchId, state, kSlideSwitchChanged}; }
    bool Repaints() const {
        RECT r;
        return ::GetUpdateRect(switch_, &r, FALSE) != FALSE;
    }

    CSlideButton switch_;
};

struct HalfCase {
    int start;
    int x;
    int end;
    bool posted;
};

TEST_F(SlideButtonTest, TheReleasedHalfDecidesTheMiddleCountsAsLeft) {
    // The middle of the 80 pixels is 40 and belongs to the left: a release at 40 gives off, at 41
    // on. A note is expected only where start and end differ, so starting on and releasing at 70
    // posts nothing.
    const HalfCase cases[] = {
        {0, 10, 0, false},  // on the thumb: stays off
        {0, 60, 1, true},   {0, 40, 0, false},  // the middle is the left half
        {0, 41, 1, true},   {1, 10, 0, true},   {1, 70, 1, false},
        {1, 40, 0, true},
    };
    for (const HalfCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " clicked at " << c.x);
        switch_.SetCheck(c.start);
        dlg_.notes.clear();
        Mouse(switch_, WM_MOUSEMOVE, c.x, 17);
        Click(switch_, c.x, 17);
        EXPECT_EQ(switch_.m_nCheck, c.end);
        EXPECT_EQ(switch_.m_rcThumb, c.end ? CRect(46, 0, 80, 34) : CRect(0, 0, 34, 34));
        EXPECT_EQ(dlg_.notes, c.posted ? std::vector<Note>{Changed(c.end)} : std::vector<Note>{});
        // The release ends in kNormal, not in a hover state, although the pointer is still over
        // the switch.
        EXPECT_EQ(switch_.m_nState, CSlideButton::kNormal);
    }
}

TEST_F(SlideButtonTest, DragIsClampedAndTheReleasePointDecides) {
    // The thumb is gripped 10 pixels from its left edge, and that distance is kept: a move to 30
    // puts the edge at 20. A move to 300 would give 290 and is held at 46; one to -200 is held at
    // 0.
    Mouse(switch_, WM_LBUTTONDOWN, 10, 17, MK_LBUTTON);
    EXPECT_TRUE(switch_.m_bDragging);
    Mouse(switch_, WM_MOUSEMOVE, 30, 17, MK_LBUTTON);
    EXPECT_EQ(switch_.m_rcThumb.left, 20);
    Mouse(switch_, WM_MOUSEMOVE, 300, 17, MK_LBUTTON);
    EXPECT_EQ(switch_.m_rcThumb.right, 80);
    Mouse(switch_, WM_MOUSEMOVE, static_cast<short>(-200), 17, MK_LBUTTON);
    EXPECT_EQ(switch_.m_rcThumb.left, 0);
    // The thumb was left at the left edge; the release on the right half
    // turns the switch on.
    Mouse(switch_, WM_LBUTTONUP, 70, 17);
    EXPECT_EQ(switch_.m_nCheck, 1);
    EXPECT_EQ(switch_.m_rcThumb.right, 80);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(1)});
    // A press on the track away from the thumb does not drag.
    Mouse(switch_, WM_LBUTTONDOWN, 10, 17, MK_LBUTTON);
    EXPECT_FALSE(switch_.m_bDragging);
    Mouse(switch_, WM_MOUSEMOVE, 30, 17, MK_LBUTTON);
    EXPECT_EQ(switch_.m_rcThumb.left, 46);
    Mouse(switch_, WM_LBUTTONUP, 30, 17);
}

TEST_F(SlideButtonTest, SetCheckRepaintsOnlyOnChangeAndPostsNothing) {
    // Uses up the paint still pending from creation, so that Repaints afterwards answers for
    // SetCheck alone.
    switch_.UpdateWindow();
    switch_.SetCheck(0);
    EXPECT_FALSE(Repaints());
    switch_.SetCheck(1);
    EXPECT_TRUE(Repaints());
    EXPECT_EQ(switch_.m_rcThumb, CRect(46, 0, 80, 34));
    Pump();
    EXPECT_TRUE(dlg_.notes.empty());

    // A value other than 0 and 1 stores off, and the switch still reports.
    switch_.SetCheck(2);
    EXPECT_EQ(switch_.m_nCheck, 0);
    EXPECT_EQ(switch_.m_rcThumb.left, 0);
    switch_.SetCheck(2);
    EXPECT_EQ(switch_.m_nCheck, 0);
    Click(switch_, 70, 17);
    EXPECT_EQ(dlg_.notes, std::vector<Note>{Changed(1)});
}

TEST_F(SlideButtonTest, PicturesByStateAndThumbPlace) {
    auto at = [&](int x, int y) { return InDialog(switch_, x, y); };
    auto track = [&](unsigned id) { return Probe(id).colour; };
    auto normal = Capture(dlg_, L"switch_off_normal");
    // x 40 lies between the two thumb places, 0 to 34 and 46 to 80, so it shows the track in
    // either state.
    EXPECT_PIXEL(normal, at(40, 17), track(7175));
    EXPECT_PIXEL(normal, at(16, 17), Probe(7222).colour);

    Mouse(switch_, WM_MOUSEMOVE, 60, 17);
    auto hover = Capture(dlg_, L"switch_off_hover");
    EXPECT_PIXEL(hover, at(40, 17), track(7176));
    EXPECT_PIXEL(hover, at(16, 17), Probe(7223).colour);

    Mouse(switch_, WM_LBUTTONDOWN, 60, 17, MK_LBUTTON);
    auto pressed = Capture(dlg_, L"switch_off_pressed");
    EXPECT_PIXEL(pressed, at(40, 17), track(7177));
    EXPECT_PIXEL(pressed, at(16, 17), Probe(7224).colour);
    // The release on the right half turns the switch on; moving the pointer outside keeps hover
    // out of the next capture.
    Mouse(switch_, WM_LBUTTONUP, 60, 17);
    Mouse(switch_, WM_MOUSEMOVE, 300, 300);

    auto on = Capture(dlg_, L"switch_on_normal");
    EXPECT_PIXEL(on, at(40, 17), track(7175));
    EXPECT_PIXEL(on, at(46 + 16, 17), Probe(7225).colour);

    switch_.EnableWindow(FALSE);
    auto disabled_on = Capture(dlg_, L"switch_on_disabled");
    EXPECT_PIXEL(disabled_on, at(Probe(7179).x, Probe(7179).y), Probe(7179).colour);
    // SetCheck still works on a disabled switch, and on and off have different disabled pictures.
    switch_.SetCheck(0);
    auto disabled_off = Capture(dlg_, L"switch_off_disabled");
    EXPECT_PIXEL(disabled_off, at(Probe(7178).x, Probe(7178).y), Probe(7178).colour);
}

// ---------------------------------------------------------------- radio button

TEST_F(KitTest, RadioButtonPicturesByCheckAndEnabling) {
    CRadioButton radio;
    ASSERT_TRUE(radio.SubclassWindow(::GetDlgItem(dlg_, IDC_RADIO)));
    radio.MoveWindow(30, 90, 19, 19);
    radio.m_nUncheckedId = 7148;
    radio.m_nCheckedId = 7149;
    radio.m_nSpareId = 7148;
    radio.m_nDisabledId = 7322;
    auto expect = [&](unsigned id, const wchar_t* name) {
        auto pixels = Capture(dlg_, name);
        EXPECT_PIXEL(pixels, InDialog(radio, Probe(id).x, Probe(id).y), Probe(id).colour);
    };
    expect(7148, L"radio_unchecked");
    Mouse(radio, WM_LBUTTONDOWN, 9, 9, MK_LBUTTON);
    EXPECT_TRUE(radio.m_bPressed);
    Mouse(radio, WM_LBUTTONUP, 9, 9);
    EXPECT_FALSE(radio.m_bPressed);
    EXPECT_EQ(radio.GetCheck(), BST_CHECKED);
    expect(7149, L"radio_checked");
    radio.EnableWindow(FALSE);
    expect(7322, L"radio_disabled_checked");
    // While disabled, the button shows the same picture whether checked or not.
    radio.SetCheck(BST_UNCHECKED);
    expect(7322, L"radio_disabled_unchecked");
}

// ---------------------------------------------------------------- progress picture

TEST_F(KitTest, ProgressPictureBarLengthAndEnds) {
    CProgressUICtrl gauge;
    ASSERT_TRUE(gauge.Create(L"", WS_CHILD | WS_VISIBLE, CRect(20, 250, 293, 269), &dlg_, 180001));
    // No drawing style was passed, so Create adds SS_OWNERDRAW itself; this style makes the parent
    // receive WM_DRAWITEM, which the last paint below relies on.
    EXPECT_EQ(gauge.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    gauge.LoadBarImages();
    gauge.SetRange(0);  // ignored
    EXPECT_EQ(gauge.m_fRange, 0.0f);
    gauge.SetRange(100);
    gauge.m_pBackground = LoadPngResource(7239);
    gauge.m_nMode = CProgressUICtrl::kWithBar;
    const COLORREF ground = Probe(7239).colour, bar = Probe(7240).colour, full_end = Probe(7243).colour;
    auto at = [&](int x, int y) { return InDialog(gauge, x, y); };

    gauge.SetPos(0);
    auto empty = Capture(dlg_, L"progress_0");
    EXPECT_PIXEL(empty, at(60, 12), ground);

    // The control is 273 wide, so with a range of 100 one unit is 2.73 pixels. The probe at y 4
    // finds the ground above the bar, which does not fill the height.
    gauge.SetPos(50);  // 50 * 2.73 + 0.9: the bar ends at 137
    auto half = Capture(dlg_, L"progress_50");
    EXPECT_PIXEL(half, at(60, 12), bar);
    EXPECT_PIXEL(half, at(130, 12), bar);
    EXPECT_PIXEL(half, at(150, 12), ground);
    EXPECT_PIXEL(half, at(60, 4), ground);

    gauge.SetPos(100);  // the whole width: the full right end
    auto full = Capture(dlg_, L"progress_100");
    EXPECT_PIXEL(full, at(270, 12), full_end);
    EXPECT_PIXEL(full, at(200, 12), bar);

    // A full right end found but not decoded: the plain right end instead,
    // in one paint (the next finds the full right end again).
    gauge.m_pFullRightEnd =
        ovelui::BitmapPicture(AfxGetResourceHandle(), 7243, [](HINSTANCE, UINT) { return ovelui::BitmapPtr(); });
    // The resource counts as found although decoding yields nothing, which is the case the
    // fallback needs.
    ASSERT_TRUE(gauge.m_pFullRightEnd.Found());
    CRect item;
    gauge.GetClientRect(&item);
    const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(nullptr));
    const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(memory.get(), item.Width(), item.Height()));
    // Declared last and so destroyed first: GDI does not delete a bitmap that is still selected
    // into a device context.
    const ovel::SelectGuard selected(memory.get(), bitmap.get());
    DRAWITEMSTRUCT paint = {ODT_STATIC, 180001, 0, ODA_DRAWENTIRE, 0, gauge.m_hWnd, memory.get(), item, 0};
    // The request goes to the parent, as in real owner drawing, and reaches the control from
    // there. SendMessage returns only when the painting is done, so the pixels can be read at
    // once.
    dlg_.SendMessage(WM_DRAWITEM, 180001, reinterpret_cast<LPARAM>(&paint));
    const COLORREF end = ::GetPixel(memory.get(), 270, 12), middle = ::GetPixel(memory.get(), 200, 12);
    EXPECT_TRUE(Near(end, Probe(7242).colour)) << Hex(end) << ": the plain right end";
    EXPECT_TRUE(Near(middle, bar)) << Hex(middle) << ": the bar";

    gauge.SetPos(101);  // beyond the range: refused
    EXPECT_EQ(gauge.m_nPos, 100);
}

}  // namespace
}  // namespace kittest
