// What the OSD relies on from the system and its picture files: a window
// made layered after creation and fed by UpdateLayeredWindow shows on the
// screen (and a screen read sees it) without being activated; the picture
// files are multi-page, each page with its own size and alpha.
#include "osd_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

class OsdPicturesTest : public osdtest::OsdViewTest {};
using osdtest::ReadPage;

// A 120 x 80 picture: left half opaque red, right half transparent, a
// half-covered green strip in the middle.
HBITMAP PremultipliedTestPicture(HDC reference) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 120;
    info.bmiHeader.biHeight = -80;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* quads = static_cast<RGBQUAD*>(bits);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            RGBQUAD& q = quads[y * 120 + x];
            if (x < 60)
                q = {0, 0, 255, 255};
            else if (y >= 30 && y < 50)
                q = {0, 128, 0, 128};  // green at half alpha, premultiplied
            else
                q = {0, 0, 0, 0};
        }
    return bitmap;
}

TEST_F(OsdPicturesTest, LayeredAfterCreationShowsOnScreenUnactivated) {
    HWND focus_owner = ::CreateWindowExW(0, L"STATIC", L"osd focus owner", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50,
                                         nullptr, nullptr, nullptr, nullptr);
    ::SetForegroundWindow(focus_owner);
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP, 200, 150, 120, 80, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ::SetWindowLongW(window, GWL_EXSTYLE, ::GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP picture = PremultipliedTestPicture(screen);
    HGDIOBJ previous = ::SelectObject(memory, picture);
    POINT destination = {200, 150}, source = {0, 0};
    SIZE size = {120, 80};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(::UpdateLayeredWindow(window, nullptr, &destination, &size, memory, &source, 0, &blend, ULW_ALPHA));
    ::SelectObject(memory, previous);
    ::DeleteObject(picture);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::ShowWindow(window, SW_SHOWNA);

    // What lies beneath the transparent half, read with the window hidden.
    const testsupport::ClientPixels shot = osdtest::ShotWhen(
        window, [](const testsupport::ClientPixels& p) { return p.At(10, 10) == RGB(255, 0, 0); });
    testsupport::SavePixelsPng(shot, L"osd-layered-probe");
    EXPECT_EQ(shot.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(59, 79), RGB(255, 0, 0));
    EXPECT_NE(shot.At(61, 10), RGB(255, 0, 0));
    // Half-covered green over what is beneath: some green, not all.
    const COLORREF strip = shot.At(90, 40);
    EXPECT_GE(GetGValue(strip), 60);
    EXPECT_NE(::GetForegroundWindow(), window);
    EXPECT_NE(::GetActiveWindow(), window);
    ::DestroyWindow(window);
    ::DestroyWindow(focus_owner);
}

TEST_F(OsdPicturesTest, PictureFilesHavePagesOfTheirOwnSizeAndAlpha) {
    Gdiplus::Bitmap hotkey(L"ofxHK.dll");
    ASSERT_EQ(hotkey.GetLastStatus(), Gdiplus::Ok);
    GUID dimension = Gdiplus::FrameDimensionPage;
    EXPECT_EQ(hotkey.GetFrameCount(&dimension), 51u);

    const osdtest::Page background = ReadPage(L"ofxHK.dll", 3);
    const osdtest::Page digit = ReadPage(L"ofxHK.dll", 6);
    ASSERT_EQ(background.width, 260);
    EXPECT_EQ(background.height, 140);
    EXPECT_EQ(digit.width, 14);
    EXPECT_EQ(digit.height, 24);
    // Rounded corners are transparent, the middle opaque; a digit's page is
    // transparent around its strokes.
    EXPECT_EQ(background.At(0, 0) >> 24, 0u);
    EXPECT_EQ(background.At(130, 70) >> 24, 0xFFu);
    EXPECT_EQ(digit.At(0, 0) >> 24, 0u);

    // Pages are told apart by number, not only by size.
    const osdtest::Page other = ReadPage(L"ofxHK.dll", 5);
    EXPECT_NE(other.At(130, 70), background.At(130, 70));
}

TEST_F(OsdPicturesTest, PageTakenOutOfItsFileKeepsSizeAndAlpha) {
    osdview::Picture file = osdview::LoadPictureFile(L"ofxHKLevel.dll");
    ASSERT_TRUE(file);
    osdview::Picture bar = osdview::TakePage(file.get(), 1);
    osdview::Picture keyboard = osdview::TakePage(file.get(), 26);
    ASSERT_TRUE(bar);
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(bar->GetWidth(), 180u);
    EXPECT_EQ(bar->GetHeight(), 14u);
    EXPECT_EQ(keyboard->GetWidth(), 220u);
    Gdiplus::Color corner;
    keyboard->GetPixel(0, 0, &corner);
    EXPECT_EQ(corner.GetA(), 0);
    EXPECT_FALSE(osdview::TakePage(file.get(), 27));
    EXPECT_FALSE(osdview::TakePage(file.get(), -1));
    osdview::Picture missing = osdview::LoadPictureFile(L"ofxMissing.dll");
    EXPECT_FALSE(osdview::TakePage(missing.get(), 0));
}

}  // namespace
