// The placeholder text pages in this process (no category offers them):
// made by their page keys, grey with their line at (20, 20), one section
// and nothing that reacts.
#include "pages/ContentsChild_TextOnly.h"
#include "pages/FeatureSubPages.h"

#include <kit8/module_look.h>
#include <ovelmfc/gdiplus_headers.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Takes messages for every window of this thread and returns as soon as the queue is empty, so it
// never waits for one still to come.
void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Has no destructor, so GDI+ is never shut down here and stays up until the process ends.
struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

// The parameter is the reading direction: true runs the test with the right-to-left layout.
class Hub8TextPages : public ::testing::TestWithParam<bool> {};

TEST_P(Hub8TextPages, EachKeyMakesAGreyPageWithItsLineAndNothingElse) {
    // Static, so GDI+ starts on the first of the two runs and the second one shares it.
    static GdiplusSession gdiplus;
    kit8::SetRightToLeftLayout(GetParam() ? 1 : 0);
    const struct {
        int key;
        std::wstring text;
    } cases[] = {{13, L"Hibernation Partition for Ultrabook only"},
                 {10, L"Korvane Fast Boot"},
                 {4, L"kLauncher"},
                 {30, L"kPen"}};
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Hub8TextHost", WS_POPUP, RECT{0, 0, 600, 400}, nullptr, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh model for each key, declared before the page so that it is destroyed after it.
        Model model;
        std::unique_ptr<CViewContentsChild_BaseDlg> page(MakeFeatureSubPage(c.key, &host, &model));
        ASSERT_NE(page, nullptr);
        // The factory returns the base class; the cast proves that the key gave a text page and
        // gives access to Text and DrawBackground.
        auto* text = dynamic_cast<CViewContentsChild_TextOnlyDlg*>(page.get());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), c.text);
        EXPECT_EQ(page->m_nSubPageNumber, c.key);
        ASSERT_TRUE(page->CreateWindowIn(&host));
        ASSERT_EQ(page->Sections().size(), 1u);
        EXPECT_EQ(page->Sections()[0].height, 500);
        EXPECT_EQ(::GetWindow(page->GetSafeHwnd(), GW_CHILD), nullptr) << "no controls";

        // The image as the page draws it: grey, the line's black at (20, 20)
        // on its white background, never mirrored.
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        // Made from the screen's DC, since a new memory DC holds a monochrome bitmap and one
        // compatible with it would lose the colours.
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 476, 515);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        text->DrawBackground(CDC::FromHandle(dc), 476, 515);
        EXPECT_EQ(::GetPixel(dc, 5, 5), RGB(0xC8, 0xC8, 0xC8));
        EXPECT_EQ(::GetPixel(dc, 470, 510), RGB(0xC8, 0xC8, 0xC8));
        // One pixel left of the line's start at x 20: still grey in both directions, so the white
        // background begins no earlier.
        EXPECT_EQ(::GetPixel(dc, 19, 25), RGB(0xC8, 0xC8, 0xC8));
        // Counts over 40 x 16 = 640 pixels. Only pure black and pure white count, so smoothed
        // glyph edges add to neither.
        int black = 0, white = 0;
        for (int y = 20; y < 36; ++y)
            for (int x = 20; x < 60; ++x) {
                const COLORREF p = ::GetPixel(dc, x, y);
                black += p == RGB(0, 0, 0) ? 1 : 0;
                white += p == RGB(0xFF, 0xFF, 0xFF) ? 1 : 0;
            }
        EXPECT_GT(black, 10);
        EXPECT_GT(white, 10);
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(dc);
        ::ReleaseDC(nullptr, screen);

        // Clicks and keys do nothing, and the controller answers 0.
        ::SendMessageW(page->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 25));
        ::SendMessageW(page->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(30, 25));
        ::SendMessageW(page->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
        page->OnActivate(true);
        Pump();
        EXPECT_EQ(text->GetController()->OnMsg(page->GetSafeHwnd(), 1125, 240, 0), 0);
        // Asked again after the input and the activation, which could have created a control late.
        EXPECT_EQ(::GetWindow(page->GetSafeHwnd(), GW_CHILD), nullptr);
        page->DestroyWindow();
    }
    host.DestroyWindow();
    // The layout is set through a free function, not on a window, so the mirrored run has to put
    // it back for the tests that follow.
    kit8::SetRightToLeftLayout(0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, Hub8TextPages, ::testing::Bool());

}  // namespace
