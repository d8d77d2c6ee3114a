// The module's popups on a settings window at (100, 100)-(1000, 700) of this
// test program. Window timers are delivered as WM_TIMER, never waited for.
#include "PopupWait2Dlg.h"
#include "Popups.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"
#include "test_module.h"

#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Right and bottom are exclusive, so the window is 900 by 600. The absolute coordinates expected
// in the tests below derive from this rectangle and must be worked out again if it changes.
constexpr RECT kMainRect = {100, 100, 1000, 700};

// Screen coordinates; tests that need client coordinates map the result themselves.
RECT WindowRect(HWND h) {
    RECT rc = {};
    ::GetWindowRect(h, &rc);
    return rc;
}

// Gives each test a freshly opened main window. main_ is a plain pointer that the fixture does not
// delete; CloseTestMainWindow ends the window. TearDown also runs when the assertion in SetUp
// fails, as gtest does not skip it.
class HubWaitPopup : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override { CloseTestMainWindow(); }
    SettingsHubDlg* main_ = nullptr;
};

TEST_F(HubWaitPopup, CoversTheWindowBelowItsTitleBarAndTurnsOneFramePerTick) {
    main_->CreateWaitPopup();
    CPopupWait2Dlg* wait = main_->WaitPopup();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(main_->IsBusy());
    // Only the top differs from kMainRect: 100 + 30 for the title bar gives 130, while the other
    // three edges are those of the main window.
    RECT rc = WindowRect(wait->m_hWnd);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 130);
    EXPECT_EQ(rc.right, 1000);
    EXPECT_EQ(rc.bottom, 700);
    EXPECT_TRUE(::GetWindowLongPtrW(wait->m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_TRUE(::IsWindowVisible(wait->m_hWnd));
    for (const auto& picture : wait->m_pFrames) {
        Gdiplus::Image* frame = picture.get();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetWidth(), 124u);
        EXPECT_EQ(frame->GetHeight(), 124u);
    }
    ASSERT_TRUE(wait->m_pBackground.get());

    EXPECT_EQ(wait->m_nCurrentFrame, 0);
    // Nine ticks from frame 0: the eighth wraps from 7 back to 0 and the ninth shows that the
    // turning goes on. SendMessage returns after the handler has run, so the frame can be read at
    // once. The last value, 1, is what the foreign timer further down must leave unchanged.
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (int frame : expected) {
        ::SendMessageW(wait->m_hWnd, WM_TIMER, CPopupWait2Dlg::kAnimationTimer, 0);
        EXPECT_EQ(wait->m_nCurrentFrame, frame);
    }
    ::SendMessageW(wait->m_hWnd, WM_TIMER, 77, 0);
    EXPECT_EQ(wait->m_nCurrentFrame, 1) << "another timer does not turn the arc";
}

TEST_F(HubWaitPopup, TimedWaitEndsOnTheMainWindowsTimerOrItsCloseMessage) {
    StartWaitPopup(3000, false);
    ASSERT_NE(main_->WaitPopup(), nullptr);
    EXPECT_TRUE(main_->IsBusy());
    StartWaitPopup(3000, false);  // one is open: no second popup
    ::SendMessageW(main_->m_hWnd, WM_TIMER, SettingsHubDlg::kWaitTimer, 0);
    // One timer message has to be enough although StartWaitPopup was called twice: a second popup
    // from the second call would still show up here.
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(main_->IsBusy());

    main_->CreateWaitPopup();
    // The handle is taken while the popup exists, because WaitPopup() returns null after the close
    // and IsWindow needs the old value to prove that the window itself is gone.
    HWND wait = main_->WaitPopup()->m_hWnd;
    ::SendMessageW(main_->m_hWnd, SettingsHubDlg::WM_CLOSE_WAIT_POPUP, 0, 0);
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(::IsWindow(wait));
    EXPECT_FALSE(main_->IsBusy());

    main_->CreateWaitPopup();
    // The third way to end a wait, after the timer and the close message; all three must also
    // clear the busy state.
    CloseWaitPopup();
    EXPECT_EQ(main_->WaitPopup(), nullptr);
    EXPECT_FALSE(main_->IsBusy());
    StartWaitPopup(0, false);
    EXPECT_EQ(main_->WaitPopup(), nullptr) << "no period, no popup";
}

// The wait popup of this thread that is running modally, found from a timer.
HWND g_modal_wait = nullptr;
// Thread timer callback that the popup's own modal loop dispatches, which is how the test gets
// control while DoModal is still blocking. The timer would repeat, so it is killed first. The
// callback then looks for the popup among the thread's top-level windows and sends it the
// auto-close tick.
void CALLBACK DeliverAutoClose(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM out) -> BOOL {
            // The layered style is what tells the wait popup from the main window. The search
            // stops at the first match, so another layered window on this thread could be taken
            // for the popup. The lambda captures nothing, as a Win32 callback must be a plain
            // function, and hands its result back through the LPARAM.
            if (::GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_LAYERED) {
                *reinterpret_cast<HWND*>(out) = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // Stored even when nothing was found, so that the test can tell a missing popup from one that
    // ended.
    g_modal_wait = found;
    if (found) ::SendMessageW(found, WM_TIMER, CPopupWait2Dlg::kAutoCloseTimer, 0);
}

TEST_F(HubWaitPopup, ModalWaitEndsWithResult100OnItsAutoCloseTimer) {
    {
        // The block destroys this popup before the second run starts, so that the search by style
        // cannot meet it again.
        CPopupWait2Dlg popup(nullptr);
        popup.m_bAutoClose = 1;
        popup.m_nAutoCloseTime = 5000;
        // Cleared before each run, or a handle left by an earlier one would satisfy the check for
        // a found popup. The timer must also be set before DoModal, which does not return until
        // the popup has ended.
        g_modal_wait = nullptr;
        ::SetTimer(nullptr, 0, 0, &DeliverAutoClose);
        EXPECT_EQ(popup.DoModal(), CPopupWait2Dlg::kAutoCloseResult);
        EXPECT_NE(g_modal_wait, nullptr);
    }
    // Through the main window: busy while it runs, clear after.
    g_modal_wait = nullptr;
    ::SetTimer(nullptr, 0, 0, &DeliverAutoClose);
    // With true the call returns only after the popup has ended, so the checks below see the state
    // after the wait.
    StartWaitPopup(5000, true);
    EXPECT_NE(g_modal_wait, nullptr);
    EXPECT_FALSE(main_->IsBusy());
}

// ---------------------------------------------------------------- framed popups

// The popup's client area as it painted itself (read from its own window,
// clear of the shadow laid over it).
struct Pixels {
    int width = 0;
    int height = 0;
    // Rows from the top down, width entries each, so pixel (x, y) is at y * width + x.
    std::vector<COLORREF> at;
    // No range check: an x beyond the width reads from the next row, and a y beyond the height
    // reads past the vector. Callers keep their areas inside the client area.
    COLORREF At(int x, int y) const { return at[static_cast<size_t>(y) * width + x]; }
};

// Forces the popup and its children to paint at once, copies the client area into a memory bitmap
// and converts that to COLORREFs. Without the immediate update the copy could show an area that
// was not painted yet.
Pixels CapturePainted(HWND h) {
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    ::GetClientRect(h, &client);
    Pixels p;
    p.width = client.right;
    p.height = client.bottom;
    HDC window = ::GetDC(h);
    HDC memory = ::CreateCompatibleDC(window);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    // A negative height makes the bitmap top-down, so its first row is the top one and the order
    // matches Pixels::at.
    info.bmiHeader.biHeight = -p.height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so the loop below can run over width * height
    // entries without a stride.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(window, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, p.width, p.height, window, 0, 0, SRCCOPY);
    ::GdiFlush();
    // GDI may batch its calls, hence the flush before the bits are read directly. The memory
    // belongs to the bitmap, so it has to be read before DeleteObject.
    const auto* quads = static_cast<const RGBQUAD*>(bits);
    // RGBQUAD keeps blue first and COLORREF red first, so the channels are put together by name
    // rather than copied.
    for (int i = 0; i < p.width * p.height; ++i) p.at.push_back(RGB(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(h, window);
    return p;
}

// Keeps what the popup painted as <program folder>\screenshots\<name>.png
// (the screen itself shows it only once this thread pumps its paint).
void SaveScreenshot(const Pixels& p, const std::wstring& name) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // Cuts the program's path at its last backslash. The result of creating the folder is ignored,
    // since it fails when the folder is there from an earlier run.
    folder = folder.substr(0, folder.rfind(L'\\')) + L"\\screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    Gdiplus::Bitmap bitmap(p.width, p.height, PixelFormat32bppRGB);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            COLORREF c = p.At(x, y);
            bitmap.SetPixel(x, y, Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    // Save chooses the encoder by this CLSID, not by the file extension, so the two have to agree.
    // Its result is ignored: a picture that cannot be written does not fail a test.
    const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    bitmap.Save((folder + L"\\" + name + L".png").c_str(), &png, nullptr);
}

// Compares each channel on its own, limits included: for a wanted value of 224 and a tolerance of
// 24, 200 to 248 pass. The channels are promoted to int before the subtraction, so a negative
// difference does not wrap.
bool Near(COLORREF c, COLORREF want, int tolerance = 24) {
    return std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}
// One channel below 200 is enough. Text in 0x50 or 0x74 grey counts, and so does the orange icon
// colour by its green and blue, while the frame's light greys such as 0xD5 (213) do not.
bool IsInk(COLORREF c) { return GetRValue(c) < 200 || GetGValue(c) < 200 || GetBValue(c) < 200; }

// Ink of `text` drawn as the popups draw it (GDI+, white ground, near
// alignment, centred line), as a mask over the popup's client area.
std::vector<bool> ExpectedInk(int width, int height, const std::wstring& text, float size, Gdiplus::FontStyle style,
                              Gdiplus::ARGB colour, const Gdiplus::RectF& rect) {
    Gdiplus::Bitmap bitmap(width, height, PixelFormat32bppRGB);
    {
        // The inner block ends the Graphics, and with it the drawing, before GetPixel reads the
        // bitmap.
        Gdiplus::Graphics g(&bitmap);
        // A new bitmap starts with all channels at zero, which IsInk would take for ink
        // everywhere, so the white ground is needed.
        g.Clear(Gdiplus::Color(0xFF, 0xFF, 0xFF, 0xFF));
        g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
        // UnitPixel keeps the size independent of the screen's resolution.
        Gdiplus::Font font(L"Segoe UI", size, style, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
        g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, rect, &format, &brush);
    }
    // Laid out like Pixels::at. MatchInk indexes it with the popup's width, so the width given
    // here must be the same.
    std::vector<bool> ink(static_cast<size_t>(width) * height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Gdiplus::Color c;
            bitmap.GetPixel(x, y, &c);
            ink[static_cast<size_t>(y) * width + x] = IsInk(RGB(c.GetR(), c.GetG(), c.GetB()));
        }
    return ink;
}

// How much of the expected ink inside `area` the popup shows, and how much
// ink it shows there that was not expected (both 0 to 1).
struct InkMatch {
    // Shares with different bases: found is a share of the expected ink, extra a share of the ink
    // the popup shows. Both are needed, since a blank popup has no extra ink and a solid dark one
    // has all the expected ink.
    double found = 0;
    double extra = 0;
    // A number of pixels, not a share. Tests check it to be sure that the reference text was drawn
    // at all.
    int expected = 0;
};
// Ink within one pixel of a place counts as there: edge smoothing differs
// between a window's bitmap and this test's.
InkMatch MatchInk(const Pixels& p, const std::vector<bool>& ink, const RECT& area) {
    // True if `has` holds at (x, y) or at one of its eight neighbours. Neighbours outside the
    // client area are skipped, as the lookups have no range check; those just outside the compared
    // area do count.
    auto near_in = [&](int x, int y, auto&& has) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && has(nx, ny)) return true;
            }
        return false;
    };
    auto wanted = [&](int x, int y) { return static_cast<bool>(ink[static_cast<size_t>(y) * p.width + x]); };
    auto shown = [&](int x, int y) { return IsInk(p.At(x, y)); };
    int expected = 0, found = 0, drawn = 0, extra = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            // Compared in both directions: wanted pixels are searched in the popup, shown pixels
            // in the mask. A one-pixel vertical stroke moved sideways by one pixel still matches
            // fully; moved by two it is lost in one count and extra in the other.
            if (wanted(x, y)) {
                ++expected;
                found += near_in(x, y, shown);
            }
            if (shown(x, y)) {
                ++drawn;
                extra += !near_in(x, y, wanted);
            }
        }
    InkMatch m;
    m.expected = expected;
    // With no expected ink the share is 0, not 1, so a check such as found > 0.9 fails instead of
    // passing on an empty reference.
    m.found = expected ? static_cast<double>(found) / expected : 0;
    m.extra = drawn ? static_cast<double>(extra) / drawn : 0;
    return m;
}

// Right and bottom are exclusive, as usual for a RECT; the area must lie inside the capture.
int CountNear(const Pixels& p, const RECT& area, COLORREF colour, int tolerance = 24) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += Near(p.At(x, y), colour, tolerance);
    return n;
}

class HubFramedPopup : public ::testing::Test {
protected:
    void SetUp() override {
        main_ = OpenTestMainWindow(kMainRect);
        ASSERT_NE(main_, nullptr);
    }
    void TearDown() override { CloseTestMainWindow(); }
    // Opens the popup modelessly for inspection, on a model with `key` = `text`.
    template <typename Popup>
    std::unique_ptr<Popup> Open(const char* key, const std::wstring& text, UINT templateId) {
        // Set before the popup is created, so the text is in the model when the popup starts up
        // and paints.
        model_.SetStringW(key, text.c_str());
        auto popup = std::make_unique<Popup>(&model_);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(popup->Create(templateId, nullptr));
        PumpMessages();
        return popup;
    }
    SettingsHubDlg* main_ = nullptr;
    // A fixture member, so it outlives the popups, which are locals of the test bodies and were
    // given its address.
    Model model_;
};

TEST_F(HubFramedPopup, CentredOnTheSettingsWindowShapedAndShadowed) {
    auto popup = Open<CPopupConfirmDlg>("WARNING_DESC", L"Restart now?", IDD_POPUP_CONFIRM);
    RECT rc = WindowRect(popup->m_hWnd);
    // Centred on kMainRect: 100 + (900 - 368) / 2 = 366 across and 100 + (600 - 276) / 2 = 262
    // down.
    EXPECT_EQ(rc.left, 366);
    EXPECT_EQ(rc.top, 262);
    EXPECT_EQ(rc.right - rc.left, 368);
    EXPECT_EQ(rc.bottom - rc.top, 276);
    EXPECT_TRUE(::IsWindowVisible(popup->m_hWnd));

    // GetWindowRgn copies into an existing region, so an empty one is made first. Its points count
    // from the window's corner: (184, 138) is the middle, and (0, 138) shows that the left edge is
    // cut only near the corners.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(popup->m_hWnd, region), ERROR) << "shaped by the region bitmap";
    EXPECT_FALSE(::PtInRegion(region, 0, 0)) << "rounded corner cut away";
    EXPECT_TRUE(::PtInRegion(region, 184, 138));
    EXPECT_TRUE(::PtInRegion(region, 0, 138));
    ::DeleteObject(region);

    // The handle is kept to check at the end that destroying the popup takes its shadow window
    // along.
    HWND shadow = popup->m_Shadow.ShadowWindow();
    ASSERT_TRUE(::IsWindow(shadow));
    EXPECT_TRUE(::IsWindowVisible(shadow));
    RECT s = WindowRect(shadow);
    // The shadow reaches 15 pixels, its size, past each side: 366 - 15 = 351, 262 - 15 = 247, 368
    // + 30 = 398 and 276 + 30 = 306.
    EXPECT_EQ(s.left, 351);
    EXPECT_EQ(s.top, 247);
    EXPECT_EQ(s.right - s.left, 398);
    EXPECT_EQ(s.bottom - s.top, 306);
    EXPECT_EQ(popup->m_Shadow.Darkness(), 80u);
    EXPECT_EQ(popup->m_Shadow.Size(), 15);
    EXPECT_EQ(popup->m_Shadow.Sharpness(), 14u);
    EXPECT_EQ(popup->m_Shadow.OffsetX(), 0);
    EXPECT_EQ(popup->m_Shadow.OffsetY(), 0);
    popup->DestroyWindow();
    EXPECT_FALSE(::IsWindow(shadow));
}

TEST_F(HubFramedPopup, ConfirmationDrawsFrameTitleMessageIconAndOkButton) {
    auto popup = Open<CPopupConfirmDlg>("WARNING_DESC", L"Restart now?", IDD_POPUP_CONFIRM);
    Pixels p = CapturePainted(popup->m_hWnd);
    SaveScreenshot(p, L"hub7_confirm_popup");
    ASSERT_EQ(p.width, 368);
    ASSERT_EQ(p.height, 276);
    EXPECT_TRUE(Near(p.At(200, 60), RGB(255, 255, 255), 4)) << "white ground";
    EXPECT_TRUE(Near(p.At(184, 40), RGB(0xD5, 0xD5, 0xD5), 12)) << "line under the title area";
    EXPECT_TRUE(Near(p.At(184, 41), RGB(0xED, 0xED, 0xED), 12));
    EXPECT_TRUE(Near(p.At(60, 237), RGB(0xD0, 0xD0, 0xD0), 12)) << "bottom bar's top line";
    EXPECT_TRUE(Near(p.At(60, 270), RGB(0xE4, 0xE4, 0xE4), 12)) << "bottom bar";
    EXPECT_GT(CountNear(p, RECT{30, 86, 102, 153}, RGB(0xE0, 0x8A, 0x1E), 40), 100) << "warning icon";
    // The strip left of the icon must hold none of its colour, which pins the icon's left side and
    // not only its presence.
    EXPECT_EQ(CountNear(p, RECT{0, 86, 29, 153}, RGB(0xE0, 0x8A, 0x1E), 40), 0);

    const RECT title = {13, 9, 338, 34};
    // RectF takes a width and a height where RECT takes right and bottom: 13 + 325 = 338 and 9 +
    // 25 = 34 describe the same area as `title`.
    auto title_ink = ExpectedInk(p.width, p.height, L"Warning", 14, Gdiplus::FontStyleRegular, 0xFF000000,
                                 Gdiplus::RectF(13, 9, 325, 25));
    InkMatch t = MatchInk(p, title_ink, title);
    EXPECT_GT(t.expected, 30);
    EXPECT_GT(t.found, 0.9) << "\"S_COMMON_WARNING\" in black, Segoe UI 14";
    EXPECT_LT(t.extra, 0.1);

    // This area crosses the lines at y 40 and 41, but their greys, 0xD5 and 0xED, are too light
    // for IsInk and do not count as extra ink.
    const RECT message = {112, 26, 354, 211};
    auto message_ink = ExpectedInk(p.width, p.height, L"Restart now?", 13, Gdiplus::FontStyleBold, 0xFF505050,
                                   Gdiplus::RectF(112, 26, 242, 185));
    InkMatch m = MatchInk(p, message_ink, message);
    EXPECT_GT(m.expected, 30);
    EXPECT_GT(m.found, 0.9) << "the model's WARNING_DESC, bold 13, RGB(80, 80, 80)";
    EXPECT_LT(m.extra, 0.1);
    // MatchInk only tells dark from light, so the text colour needs this count of its own.
    EXPECT_GT(CountNear(p, message, RGB(80, 80, 80), 20), 10);

    HWND ok = ::GetDlgItem(popup->m_hWnd, kConfirmOkButton);
    ASSERT_NE(ok, nullptr);
    RECT b = WindowRect(ok);
    ::MapWindowPoints(nullptr, popup->m_hWnd, reinterpret_cast<POINT*>(&b), 2);
    EXPECT_EQ(b.left, 268);
    EXPECT_EQ(b.top, 238);
    EXPECT_EQ(b.right, 368);
    EXPECT_EQ(b.bottom, 276);
    EXPECT_TRUE(::IsWindowVisible(ok));
    EXPECT_TRUE(Near(p.At(275, 245), RGB(0xE6, 0xE6, 0xE6), 16)) << "grey face of the OK button";
    EXPECT_GT(CountNear(p, RECT{268, 238, 368, 276}, RGB(0x64, 0x64, 0x64), 60), 20) << "its dark grey caption";
    popup->DestroyWindow();
}

TEST_F(HubFramedPopup, MessageWrapsInsideItsRectangleAndHasOkAndCancel) {
    const std::wstring text =
        L"The wireless network settings could not be applied. Check that the adapter is switched on and try again.";
    auto popup = Open<CPopupMessageDlg>("MSGDESC", text, IDD_POPUP_MESSAGE);
    Pixels p = CapturePainted(popup->m_hWnd);
    SaveScreenshot(p, L"hub7_message_popup");
    const RECT message = {112, 26, 354, 211};
    // The reference is wrapped by GDI+ in the same rectangle, so a match also means that the lines
    // break at the same words.
    auto ink = ExpectedInk(p.width, p.height, text, 14, Gdiplus::FontStyleBold, 0xFF747474,
                           Gdiplus::RectF(112, 26, 242, 185));
    InkMatch m = MatchInk(p, ink, message);
    EXPECT_GT(m.found, 0.9);
    EXPECT_LT(m.extra, 0.1);
    // Several lines, all inside the rectangle: nothing between it and the icon
    // or the right edge.
    int top = p.height, bottom = 0;
    // Finds the first and last row with text colour. If there is none, the start values give 0 -
    // 276, and the height check below fails.
    for (int y = 26; y < 211; ++y)
        for (int x = 112; x < 354; ++x)
            if (Near(p.At(x, y), RGB(0x74, 0x74, 0x74), 20)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(bottom - top, 3 * 14) << "wrapped over more than three lines";
    EXPECT_EQ(CountNear(p, RECT{354, 41, 368, 236}, RGB(0x74, 0x74, 0x74), 20), 0);
    EXPECT_EQ(CountNear(p, RECT{103, 41, 112, 236}, RGB(0x74, 0x74, 0x74), 20), 0);

    auto title_ink = ExpectedInk(p.width, p.height, L"Warning", 14, Gdiplus::FontStyleBold, 0xFF505050,
                                 Gdiplus::RectF(14, 7, 360, 30));
    // The layout rectangle ends at 14 + 360 = 374, beyond the 368 pixels of the client area. The
    // compared area stops at 368, because Pixels::At must not be asked for more.
    InkMatch t = MatchInk(p, title_ink, RECT{14, 7, 368, 37});
    EXPECT_GT(t.found, 0.9);
    EXPECT_LT(t.extra, 0.1);

    struct Button {
        UINT id;
        RECT rect;
    };
    // Two buttons of 100 by 38 side by side, the right one ending in the popup's bottom right
    // corner.
    const Button buttons[] = {{kMessageOkButton, {168, 238, 268, 276}}, {kMessageCancelButton, {268, 238, 368, 276}}};
    for (const Button& button : buttons) {
        HWND h = ::GetDlgItem(popup->m_hWnd, button.id);
        ASSERT_NE(h, nullptr) << button.id;
        RECT b = WindowRect(h);
        ::MapWindowPoints(nullptr, popup->m_hWnd, reinterpret_cast<POINT*>(&b), 2);
        EXPECT_TRUE(::EqualRect(&b, &button.rect)) << button.id;
    }
    EXPECT_TRUE(Near(p.At(175, 245), RGB(0x3C, 0x8F, 0xD6), 24)) << "blue face of OK";
    EXPECT_GT(CountNear(p, RECT{168, 238, 268, 276}, RGB(255, 255, 255), 8), 10) << "its white caption";
    EXPECT_TRUE(Near(p.At(275, 245), RGB(0xE6, 0xE6, 0xE6), 16)) << "grey face of Cancel";
    popup->DestroyWindow();
}

// Modal runs through the module's popup functions; `during` runs inside the
// popup's modal loop, once it is up.
INT_PTR RunWithPopup(const std::function<INT_PTR()>& show, std::function<void(HWND)> during) {
    static std::function<void(HWND)> s_during;
    // Static because the timer callback has to be a plain function and cannot capture; each run
    // replaces the function of the run before.
    s_during = std::move(during);
    ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(nullptr, id);
        // The timer is already killed here. That matters because `during` may pump messages, and a
        // repeating timer would then enter this callback again.
        HWND popup = nullptr;
        ::EnumThreadWindows(
            ::GetCurrentThreadId(),
            [](HWND h, LPARAM out) -> BOOL {
                RECT rc;
                ::GetWindowRect(h, &rc);
                // The popup is known by its exact size: the main window is 900 by 600 and the
                // shadow 398 by 306, so neither can be taken for it.
                if (::IsWindowVisible(h) && rc.right - rc.left == 368 && rc.bottom - rc.top == 276) {
                    *reinterpret_cast<HWND*>(out) = h;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&popup));
        s_during(popup);
    });
    // Blocks until the popup has ended; `during` must therefore end it, or the test hangs here.
    return show();
}

TEST_F(HubFramedPopup, EnterAndEscapeLeaveTheMessageOpenItsButtonsEndIt) {
    struct Case {
        UINT button;
        INT_PTR result;
    };
    const Case cases[] = {{kMessageCancelButton, IDCANCEL}, {kMessageOkButton, IDOK}};
    for (const Case& c : cases) {
        // Starts false, so the check after the run also fails if the function inside the popup
        // never got this far.
        bool still_open = false;
        INT_PTR result = RunWithPopup([] { return ShowMessagePopup(L"Delete the profile?"); },
                                      [&](HWND popup) {
                                          ASSERT_NE(popup, nullptr);
                                          HWND cancel = ::GetDlgItem(popup, kMessageCancelButton);
                                          // The keys go to the popup and to a button in it, since
                                          // with the focus on a child the key message arrives
                                          // there and not at the dialog.
                                          for (HWND target : {popup, cancel})
                                              for (UINT key : {VK_RETURN, VK_ESCAPE}) {
                                                  testsupport::PressKey(target, key);
                                                  PumpMessages();
                                              }
                                          ::SendMessageW(popup, WM_COMMAND, IDCANCEL, 0);
                                          ::SendMessageW(popup, WM_COMMAND, IDOK, 0);
                                          PumpMessages();
                                          // Noted before the click, because the popup is gone by
                                          // the time the run returns.
                                          still_open = ::IsWindowVisible(popup) != FALSE;
                                          HWND button = ::GetDlgItem(popup, c.button);
                                          RECT rc;
                                          ::GetClientRect(button, &rc);
                                          testsupport::ClickAt(button, rc.right / 2, rc.bottom / 2);
                                      });
        EXPECT_TRUE(still_open) << "Enter, Escape, IDOK and IDCANCEL do not close it";
        // The result has to come from the button clicked: WM_COMMAND with the same two ids was
        // sent before and must not have ended the popup.
        EXPECT_EQ(result, c.result);
    }
    INT_PTR confirmed = RunWithPopup([] { return ShowWarningPopup(L"Restart now?"); },
                                     [](HWND popup) {
                                         ASSERT_NE(popup, nullptr);
                                         HWND ok = ::GetDlgItem(popup, kConfirmOkButton);
                                         testsupport::ClickAt(ok, 50, 19);
                                     });
    EXPECT_EQ(confirmed, IDOK);
}

// A close request while a popup runs waits for the popup: the window and
// its objects stay until the popup has returned.
TEST_F(HubFramedPopup, CloseRequestWaitsForTheRunningPopup) {
    // The handle is copied first, since main_ must not be used once the window has closed.
    HWND main = main_->m_hWnd;
    bool open_during = false;
    INT_PTR result = RunWithPopup([] { return ShowWarningPopup(L"Restart now?"); },
                                  [&](HWND popup) {
                                      ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
                                      // Has the posted close request handled while the popup's
                                      // modal loop is still running, which is the case under test.
                                      PumpMessages();
                                      open_during = ::IsWindow(main) && CurrentMainDialog() != nullptr;
                                      ::SendMessageW(popup, kKitButtonClicked, kConfirmOkButton, 0);
                                  });
    EXPECT_TRUE(open_during);
    EXPECT_EQ(result, IDOK);
    // The postponed close is carried out by this pump, after the popup has returned. TearDown then
    // calls CloseTestMainWindow with the window already gone.
    PumpMessages();
    EXPECT_FALSE(::IsWindow(main)) << "closed once the popup ended";
    EXPECT_EQ(CurrentMainDialog(), nullptr);
}

}  // namespace
