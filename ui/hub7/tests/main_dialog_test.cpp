// The settings window of this test program at (100, 100)-(1000, 700): its
// painted frame, caption buttons, edge resizing and the controller's
// pulses, driven with window messages as the mouse and the suite send them.
#include "SettingsHubDlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "test_module.h"

#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/ui.h>
#include <widgets/buttons.h>
#include <widgets/kit.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Client points and screen points differ by a fixed 100 in each direction, because the window has
// no system frame around its client area: 1000 - 100 gives the client width of 900, and 700 - 100
// the height of 600. The drag and capture tests depend on that equality, so change the three
// values together.
constexpr RECT kMainRect = {100, 100, 1000, 700};
constexpr int kClientWidth = 900;
constexpr int kClientHeight = 600;

RECT WindowRect(HWND h) {
    RECT rc = {};
    ::GetWindowRect(h, &rc);
    return rc;
}

// The channels are compared separately. Each one widens to int before the subtraction, so a darker
// pixel gives a negative difference that abs can handle. A wanted red of 0x1E (30) with tolerance
// 24 accepts 6 to 54.
bool Near(COLORREF c, COLORREF want, int tolerance) {
    return std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}
// All three channels must pass, so the band's blue (30, 90, 150) is not light, while the
// separator's grey of 200 is.
bool IsLight(COLORREF c) { return GetRValue(c) > 170 && GetGValue(c) > 170 && GetBValue(c) > 170; }

// Each coordinate is cut to 16 bits. A negative one, such as the (-18, -28) of a drag beyond the
// corner, survives only if the receiver reads the words as signed.
LPARAM Point(int x, int y) { return MAKELPARAM(x, y); }

// Records every notification of a model: which of `keys` were non-zero.
class ModelRecorder : public Observer {
public:
    // The model gets this object's own address and is held by reference, so it must outlive the
    // recorder. The destructor's Detach ends the registration before the address goes stale.
    ModelRecorder(Model& model, std::vector<std::string> keys) : model_(model), keys_(std::move(keys)) {
        model_.Attach(this);
    }
    ~ModelRecorder() override { model_.Detach(this); }
    void Update(Subject*) override {
        // Counted before any key is looked at, so a notification that carries none of the watched
        // keys still shows up here although `seen` stays as it was.
        ++notifications;
        for (const std::string& key : keys_) {
            int value = 0;
            // Entries follow the order of `keys_`, not the order in which the model was changed.
            // Zero values are left out, so a key already set back leaves no trace.
            if (model_.getValue(key, value) && value) seen.emplace_back(key, value);
        }
        // Runs last, when this notification's keys are already in `seen`. A notification caused by
        // the reaction itself therefore appends its entries after them.
        if (reaction) reaction();
    }
    int notifications = 0;
    std::vector<std::pair<std::string, int>> seen;
    std::function<void()> reaction;

private:
    Model& model_;
    std::vector<std::string> keys_;
};

class HubMainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = OpenTestMainWindow(kMainRect);
        // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use
        // `main_` and `hwnd_` without checking them.
        ASSERT_NE(main_, nullptr);
        hwnd_ = main_->m_hWnd;
    }
    // Also runs after the test that has already closed the window itself.
    void TearDown() override { CloseTestMainWindow(); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        // SendMessage returns only after the window procedure has handled the message, so a test
        // can check the result on its next line without pumping. Anything the handler posts is
        // still waiting at that point.
        return ::SendMessageW(hwnd_, message, wParam, lParam);
    }
    // Both points are client coordinates. The messages carry the positions themselves and the real
    // cursor is not moved. The release repeats the last move's point, so it adds no further
    // distance.
    void Drag(POINT from, POINT to) {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(from.x, from.y));
        Send(WM_MOUSEMOVE, MK_LBUTTON, Point(to.x, to.y));
        Send(WM_LBUTTONUP, 0, Point(to.x, to.y));
    }
    SettingsHubDlg* main_ = nullptr;
    HWND hwnd_ = nullptr;
};

// Ink of the title as the window draws it: white text over the band.
std::vector<bool> ExpectedTitleInk(const std::wstring& text, COLORREF band) {
    // As wide as the client area, so an x here is the same x in the capture. Forty rows hold the
    // title's rectangle and the neighbouring rows the comparison looks at.
    Gdiplus::Bitmap bitmap(kClientWidth, 40, PixelFormat32bppRGB);
    {
        // The inner block ends the life of the Graphics object before GetPixel reads the bitmap
        // back.
        Gdiplus::Graphics g(&bitmap);
        // Smoothed glyph edges are blends of white and the background. Starting from the measured
        // band colour lets them cross the IsLight threshold much as they do in the window.
        g.Clear(Gdiplus::Color(0xFF, GetRValue(band), GetGValue(band), GetBValue(band)));
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::Font font(L"Segoe UI", 14, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush white{Gdiplus::Color(0xFF, 0xFF, 0xFF, 0xFF)};
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        // The layout rectangle covers x 32 to 633 and y 6 to 25, inside the strip that the test
        // searches.
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::RectF(32, 6, 601, 19), &format,
                     &white);
    }
    // One flag per pixel, row by row: (32, 6) is at 6 * 900 + 32 = 5432.
    std::vector<bool> ink(static_cast<size_t>(kClientWidth) * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < kClientWidth; ++x) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            ink[static_cast<size_t>(y) * kClientWidth + x] = IsLight(RGB(c.GetR(), c.GetG(), c.GetB()));
        }
    return ink;
}

TEST_F(HubMainDialog, PaintsCaptionBandSidesBottomLogoAndTitle) {
    testsupport::ClientPixels p = testsupport::CaptureOwnClient(hwnd_);
    testsupport::SavePixelsPng(p, L"hub7_main_dialog");
    ASSERT_EQ(p.width, kClientWidth);
    ASSERT_EQ(p.height, kClientHeight);

    // x 700 lies between the end of the title's rectangle at 633 and the first caption button at
    // 755, so the sample is bare band. The same colour later becomes the background of the
    // expected title.
    const COLORREF band = p.At(700, 20);
    EXPECT_TRUE(Near(band, RGB(0x1E, 0x5A, 0x96), 24)) << "caption band";
    EXPECT_TRUE(Near(p.At(3, 300), RGB(0x32, 0x77, 0xB8), 24)) << "left side";
    EXPECT_TRUE(Near(p.At(kClientWidth - 3, 300), RGB(0x32, 0x77, 0xB8), 24)) << "right side";
    EXPECT_TRUE(Near(p.At(450, kClientHeight - 2), RGB(0x3A, 0x7F, 0xC0), 16)) << "bottom edge";
    EXPECT_TRUE(Near(p.At(2, kClientHeight - 2), RGB(0x3A, 0x7F, 0xC0), 16)) << "bottom-left corner";
    EXPECT_TRUE(Near(p.At(450, 300), RGB(255, 255, 255), 4)) << "root view";
    // The logo: a light square at (10, 8), 16 by 16, on the blue band.
    EXPECT_TRUE(IsLight(p.At(11, 16))) << "logo";
    // The logo covers x 10 to 25, so 8 and 27 fall just outside it on either side.
    EXPECT_FALSE(IsLight(p.At(8, 16))) << "band left of the logo";
    EXPECT_FALSE(IsLight(p.At(27, 16))) << "band right of the logo";

    // The title's ink where the window should draw it, and none elsewhere
    // in its row (within a pixel: smoothing differs between bitmaps).
    const std::wstring title(LoadLanguageString(L"S_COMMON_TITLE"));
    ASSERT_FALSE(title.empty());
    const std::vector<bool> want = ExpectedTitleInk(title, band);
    // The cast turns the proxy of vector<bool> into a plain bool. The index is not checked: the
    // loops below, widened by one pixel, stay within x 29 to 640 and y 0 to 30, which the mask
    // covers.
    auto wanted = [&](int x, int y) { return static_cast<bool>(want[static_cast<size_t>(y) * kClientWidth + x]); };
    auto close_to = [](int x, int y, auto&& has) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (has(x + dx, y + dy)) return true;
        return false;
    };
    auto shown = [&](int x, int y) { return IsLight(p.At(x, y)); };
    // Two comparisons are needed. `found` alone would be satisfied by a strip that is light all
    // over, and `extra` alone by a strip with no title at all.
    int expected = 0, found = 0, drawn = 0, extra = 0;
    for (int y = 1; y < 30; ++y)
        for (int x = 30; x < 640; ++x) {
            if (wanted(x, y)) {
                ++expected;
                found += close_to(x, y, shown);
            }
            if (shown(x, y)) {
                ++drawn;
                extra += !close_to(x, y, wanted);
            }
        }
    ASSERT_GT(expected, 30) << "the expected title has ink";
    // With 200 expected pixels, more than 180 must have a light neighbour in the window. In the
    // other direction, 205 drawn pixels allow at most 20 strays, since 205 / 10 + 1 is 21 and the
    // bound is strict.
    EXPECT_GT(found, expected * 9 / 10) << "title ink found";
    EXPECT_LT(extra, drawn / 10 + 1) << "ink where no title should be";
    EXPECT_EQ(p.Count({32, 26, 640, 33}, IsLight), 0) << "nothing below the title's rectangle";
}

TEST_F(HubMainDialog, SeparatorUnderTheCaptionBandBehindTheRootView) {
    CWnd* root = main_->RootView();
    ASSERT_NE(root, nullptr);
    // Both models publish bare pointers, so these checks compare addresses: the root view in the
    // application's model and the dialog in the window's own.
    EXPECT_EQ(ApplicationModel().GetPointer("VIEWROOT"), root);
    EXPECT_EQ(main_->WindowModel().GetPointer("MAINDLG"), static_cast<void*>(main_));
    EXPECT_EQ(ApplicationModel().GetValue("MAINDLG_INITIALIZE"), 1);
    const RECT rc = testsupport::ChildRect(hwnd_, root->m_hWnd);
    EXPECT_EQ(rc.left, 6);
    EXPECT_EQ(rc.top, 34);
    EXPECT_EQ(rc.right, kClientWidth - 6);
    EXPECT_EQ(rc.bottom, kClientHeight - 6);

    // The root view starts at y 34 and so covers the separator's rows, 67 to 71. It has to be
    // hidden before the capture for the frame behind it to be seen.
    root->ShowWindow(SW_HIDE);
    testsupport::ClientPixels p = testsupport::CaptureOwnClient(hwnd_);
    ASSERT_EQ(p.width, kClientWidth);
    EXPECT_TRUE(Near(p.At(450, 66), RGB(0x2A, 0x6F, 0xB0), 12)) << "last row of the band";
    EXPECT_TRUE(Near(p.At(450, 67), RGB(0xC8, 0xC8, 0xC8), 12)) << "separator's first row";
    EXPECT_TRUE(Near(p.At(450, 71), RGB(0xF0, 0xF0, 0xF0), 12)) << "separator's last row";
    // Column 5 still belongs to the left side, so the separator's grey must not reach it.
    EXPECT_FALSE(Near(p.At(5, 67), RGB(0xC8, 0xC8, 0xC8), 12)) << "separator starts at x 6";
    EXPECT_TRUE(Near(p.At(450, 72), RGB(255, 255, 255), 4)) << "white below";
    root->ShowWindow(SW_SHOW);
}

// The stretched frame pieces cover their rectangles to the first row and
// column: the sides are their blue from the caption band's bottom (y 67) to
// the corners, the bottom edge, the separator (between the sides drawn over
// its ends) and the caption band above its buttons one colour across.
TEST_F(HubMainDialog, StretchedFramePiecesMeetWithoutSeams) {
    CWnd* root = main_->RootView();
    ASSERT_NE(root, nullptr);
    root->ShowWindow(SW_HIDE);
    testsupport::ClientPixels p = testsupport::CaptureOwnClient(hwnd_);
    root->ShowWindow(SW_SHOW);
    ASSERT_EQ(p.width, kClientWidth);
    const int w = kClientWidth, h = kClientHeight;
    // Counts the pixels that differ from the one at `along_x` in their own row. Rows are never
    // compared with each other, so a vertical gradient passes while a column of another colour at
    // either end is counted.
    auto uniform = [&](const RECT& area, int along_x) {
        int wrong = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) wrong += p.At(x, y) != p.At(along_x, y) ? 1 : 0;
        return wrong;
    };
    // Loose enough for a shaded side, yet it rejects what a gap would show: white and the
    // separator's grey have too much red, and the caption band's blue of about 0x96 is too low.
    auto side_blue = [](COLORREF c) { return GetRValue(c) < 0x50 && GetBValue(c) > 0xA0; };
    // The count must equal the whole area: 7 columns by the 528 rows from 67 to 594, or 3696
    // pixels. One uncovered row or column makes it fall short.
    EXPECT_EQ(p.Count({0, 67, 7, h - 5}, side_blue), 7 * (h - 5 - 67)) << "left side";
    EXPECT_EQ(p.Count({w - 7, 67, w, h - 5}, side_blue), 7 * (h - 5 - 67)) << "right side";
    EXPECT_EQ(uniform({6, h - 6, w - 6, h}, 450), 0) << "bottom edge";
    EXPECT_EQ(uniform({7, 67, w - 7, 72}, 450), 0) << "separator";
    // Stops at row 4 because the buttons begin at y 5.
    EXPECT_EQ(uniform({10, 0, w - 150, 5}, 450), 0) << "caption band";
}

TEST_F(HubMainDialog, CaptionButtonsSitAtTheirEdgesAndTopCornersAreCut) {
    // The lefts are 755, 802 and 849: a button is 45 wide with a gap of 2, and the last one ends
    // at 894, which is 6 from the right edge.
    const int lefts[] = {kClientWidth - 145, kClientWidth - 98, kClientWidth - 51};
    for (int i = 0; i < 3; ++i) {
        CEvoButton* button = main_->CaptionButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(button->m_hWnd), 1002 + i);
        const RECT rc = testsupport::ChildRect(hwnd_, button->m_hWnd);
        EXPECT_EQ(rc.left, lefts[i]) << i;
        EXPECT_EQ(rc.top, 5) << i;
        EXPECT_EQ(rc.right - rc.left, 45) << i;
        EXPECT_EQ(rc.bottom - rc.top, 25) << i;
        EXPECT_TRUE(::IsWindowVisible(button->m_hWnd)) << i;
    }
    testsupport::ClientPixels p = testsupport::CaptureOwnClient(hwnd_);
    EXPECT_TRUE(IsLight(p.At(kClientWidth - 51 + 22, 5 + 12))) << "close glyph's centre";
    EXPECT_FALSE(IsLight(p.At(kClientWidth - 51 + 2, 5 + 2))) << "close face on the band";

    // GetWindowRgn copies into a region that must already exist, hence the empty one. ERROR would
    // mean that the window has no region set. The points tested below are relative to the window's
    // top-left corner.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(hwnd_, region), ERROR);
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, false},    {1, 1, false}, {3, 3, true},          {kClientWidth - 1, 0, false},
                  {kClientWidth - 4, 3, true},   {450, 0, true},         {0, kClientHeight - 1, true},
                  {kClientWidth - 1, kClientHeight - 1, true}};
    for (const auto& pt : points)
        EXPECT_EQ(::PtInRegion(region, pt.x, pt.y) != FALSE, pt.inside) << pt.x << "," << pt.y;
    ::DeleteObject(region);
}

TEST_F(HubMainDialog, EdgeDragsResizeAndStopAtTheMinimumSize) {
    // `from` and `to` are client points, `want` is in screen coordinates. Moving from (898, 598)
    // to (948, 638) adds 50 and 40, giving a right edge of 1050 and a bottom of 740. Dragging the
    // left edge by 498 would leave a width of 402, so it stops at 588 and the opposite edge stays
    // at 1000. The minimum height is 500 in the same way.
    const struct {
        const char* name;
        POINT from, to;
        RECT want;
    } cases[] = {
        {"left edge far right", {2, 300}, {500, 300}, {1000 - 588, 100, 1000, 700}},
        {"right edge far left", {kClientWidth - 2, 300}, {300, 300}, {100, 100, 100 + 588, 700}},
        {"top edge far down", {450, 2}, {450, 400}, {100, 700 - 500, 1000, 700}},
        {"bottom edge far up", {450, kClientHeight - 2}, {450, 10}, {100, 100, 1000, 100 + 500}},
        {"bottom-right out", {kClientWidth - 2, kClientHeight - 2}, {kClientWidth + 48, kClientHeight + 38},
         {100, 100, 1050, 740}},
        {"top-left out", {2, 2}, {-18, -28}, {80, 70, 1000, 700}},
        {"middle of the window", {450, 300}, {600, 400}, kMainRect},
    };
    for (const auto& c : cases) {
        ::MoveWindow(hwnd_, 100, 100, 900, 600, TRUE);
        // The MoveWindow before it puts the starting rectangle back, so no case inherits the size
        // left by the previous one.
        Drag(c.from, c.to);
        const RECT rc = WindowRect(hwnd_);
        EXPECT_EQ(rc.left, c.want.left) << c.name;
        EXPECT_EQ(rc.top, c.want.top) << c.name;
        EXPECT_EQ(rc.right, c.want.right) << c.name;
        EXPECT_EQ(rc.bottom, c.want.bottom) << c.name;
        EXPECT_NE(::GetCapture(), hwnd_) << c.name << ": capture released";
    }

    ::MoveWindow(hwnd_, 100, 100, 900, 600, TRUE);
    main_->SetBusy(true);
    // This drag of 198 would leave a width of 702, well above the minimum of 588. The edge staying
    // put can therefore be put down to the busy state and not to the size limit.
    Drag({2, 300}, {200, 300});
    EXPECT_EQ(WindowRect(hwnd_).left, 100) << "no resizing while busy";
    main_->SetBusy(false);
}

TEST_F(HubMainDialog, CaptionDoubleClickTogglesMaximiseUnlessBusy) {
    // The work area excludes the taskbar, so the maximised window is expected to fill that and not
    // the whole screen.
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(300, 15));
    ASSERT_TRUE(::IsZoomed(hwnd_));
    RECT rc = WindowRect(hwnd_);
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, work.right);
    EXPECT_EQ(rc.bottom, work.bottom);
    const RECT button = testsupport::ChildRect(hwnd_, main_->CaptionButton(1)->m_hWnd);
    // The middle button keeps the offset of 98 from the right edge that it has in the 900 pixel
    // window.
    EXPECT_EQ(button.left, work.right - 98) << "buttons follow the width";

    Drag({2, 300}, {200, 300});
    EXPECT_EQ(WindowRect(hwnd_).left, 0) << "no resizing while maximised";

    // The ignored double clicks are tried while the window is maximised, where a wrongly accepted
    // one would restore it. The busy case uses the same point, (300, 15), that works before and
    // after it, so the busy state alone makes the difference.
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(300, 40));
    EXPECT_TRUE(::IsZoomed(hwnd_)) << "below the caption";
    main_->SetBusy(true);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(300, 15));
    EXPECT_TRUE(::IsZoomed(hwnd_)) << "busy";
    main_->SetBusy(false);
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, Point(300, 15));
    EXPECT_FALSE(::IsZoomed(hwnd_));
    rc = WindowRect(hwnd_);
    // Restoring brings back the width from before maximising.
    EXPECT_EQ(rc.right - rc.left, 900);
}

TEST_F(HubMainDialog, CaptionButtonsMinimiseAndCloseAfterTheirClickReturned) {
    main_->SetBusy(true);
    // Sent straight to the dialog with the button's id in wParam, as a report of a click, without
    // going through the button.
    Send(widgets::kButtonClicked, SettingsHubDlg::kMinimiseId);
    EXPECT_FALSE(::IsIconic(hwnd_)) << "busy";
    main_->SetBusy(false);
    Send(widgets::kButtonClicked, SettingsHubDlg::kMinimiseId);
    EXPECT_TRUE(::IsIconic(hwnd_));
    ::ShowWindow(hwnd_, SW_RESTORE);

    // A real click on the close button: its handler is still running when
    // the close is asked for, so the window goes only afterwards.
    HWND close = main_->CaptionButton(2)->m_hWnd;
    ::SendMessageW(close, WM_LBUTTONDOWN, MK_LBUTTON, Point(20, 12));
    ::SendMessageW(close, WM_LBUTTONUP, 0, Point(20, 12));
    // Both mouse messages have been handled by now, but the queue has not been pumped. The window
    // still existing shows that the close was put off, and the pump below is what carries it out.
    EXPECT_TRUE(::IsWindow(hwnd_));
    PumpMessages();
    EXPECT_FALSE(::IsWindow(hwnd_));
    EXPECT_EQ(CurrentMainDialog(), nullptr);
}

TEST_F(HubMainDialog, EachChangeMessageGivesOnePulseOfItsKey) {
    // For 0x8B1 the wParam picks the key: 73 and 75 have one, while 12 still notifies but sets
    // none. The 7 in the lParam of 0x450 and the 5 in the wParam of 0x460 are payloads, read back
    // after the loop.
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* key;  // null: a notification without a key
    } cases[] = {
        {0x471, 0, 0, "LCDBRIGHTNESSCHANGE"}, {0x473, 0, 0, "SILENTMODECHANGE"},
        {0x8B1, 73, 0, "WIRELESSCHANGE"},     {0x8B1, 75, 0, "KBDBACKLITCHANGE"},
        {0x8B1, 12, 0, nullptr},              {0x4C8, 0, 0, "SHIFTORACHANGE"},
        {0x4D2, 0, 0, "FASTBOOTCHANGE"},      {0x450, 0, 7, "WIFICHANGE"},
        {0x460, 5, 0, "MOBILEAPCHANGE"},      {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, "RESCANWIFI"},
    };
    // Every case watches all nine keys, so a pulse of the wrong key, or of a second one, is caught
    // as well.
    const std::vector<std::string> keys = {"LCDBRIGHTNESSCHANGE", "SILENTMODECHANGE", "WIRELESSCHANGE",
                                           "KBDBACKLITCHANGE",    "SHIFTORACHANGE",   "FASTBOOTCHANGE",
                                           "WIFICHANGE",          "MOBILEAPCHANGE",   "RESCANWIFI"};
    for (const auto& c : cases) {
        // A new recorder for each case starts its counts at zero and detaches at the end of the
        // pass.
        ModelRecorder recorder(main_->WindowModel(), keys);
        Send(c.message, c.wParam, c.lParam);
        EXPECT_EQ(recorder.notifications, 1) << std::hex << c.message;
        if (c.key) {
            ASSERT_EQ(recorder.seen.size(), 1u) << c.key;
            EXPECT_EQ(recorder.seen[0].first, c.key);
            // The recorder saw the key non-zero during the notification. By the time Send returns
            // it must be zero again, or the next notification would report it a second time.
            EXPECT_EQ(main_->WindowModel().GetValue(c.key), 0) << c.key << " set back";
        } else {
            EXPECT_TRUE(recorder.seen.empty());
        }
    }
    // Unlike the pulsed keys, these two keep their values, even after the later messages of the
    // table.
    EXPECT_EQ(main_->WindowModel().GetValue("WIFICHANGEMESSAGE"), 7);
    EXPECT_EQ(main_->WindowModel().GetValue("MOBILEAPCHANGEMESSAGE"), 5);

    ModelRecorder recorder(main_->WindowModel(), keys);
    Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    EXPECT_EQ(recorder.notifications, 0) << "suspend pulses nothing";
}

TEST_F(HubMainDialog, SuspendClosesTheWaitPopup) {
    main_->CreateWaitPopup();
    ASSERT_NE(main_->WaitPopup(), nullptr);
    Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(main_->IsBusy());
}

TEST_F(HubMainDialog, PageRequestsSelectThePageAndIgnoreNestedOnes) {
    // CHANGE_VIEW is listed first, so it comes first in `seen` when one notification carries both
    // keys.
    ModelRecorder recorder(main_->WindowModel(), {"CHANGE_VIEW", "FB_ADVANCED"});
    // A page reacting to the request asks for another one: dropped.
    int nested = 0;
    recorder.reaction = [&] {
        // The request is sent from inside the first one's notification. The counter lets this
        // happen once, so the test cannot recurse without end even if nested requests were
        // accepted.
        if (nested++ == 0) Send(0x52C, 2);
    };
    Send(0x52C, 1);
    // Request 1 gives view 14 together with FB_ADVANCED. Had the nested request 2 been accepted,
    // an entry for view 4 would appear too.
    const std::vector<std::pair<std::string, int>> fastBoot = {{"CHANGE_VIEW", 14}, {"FB_ADVANCED", 1}};
    EXPECT_EQ(recorder.seen, fastBoot);
    EXPECT_EQ(ApplicationModel().GetValue("ACTIVE_VIEW"), 14);
    EXPECT_EQ(ApplicationModel().GetValue("VIEW_CHANGE"), 0);

    recorder.seen.clear();
    recorder.reaction = nullptr;
    // The same request that was dropped while nested is accepted now, so the guard lasts no longer
    // than the change it protects.
    Send(0x52C, 2);
    const std::vector<std::pair<std::string, int>> wireless = {{"CHANGE_VIEW", 4}};
    EXPECT_EQ(recorder.seen, wireless);
    EXPECT_EQ(ApplicationModel().GetValue("ACTIVE_VIEW"), 4);

    recorder.seen.clear();
    // The count is compared as well as the flag, because a notification without the watched keys
    // would leave `seen` empty and go unnoticed.
    const int before = recorder.notifications;
    Send(0x52C, 3);
    EXPECT_EQ(recorder.notifications, before) << "other pages: nothing";
    EXPECT_EQ(ApplicationModel().GetValue("VIEW_CHANGE"), 0);
}

}  // namespace
