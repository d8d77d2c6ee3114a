// An off-screen bitmap of a window's client size, copied to the screen in
// one blit: the painting of both control kits.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

namespace ovelui {

// A bitmap to draw off screen and copy to `reference`'s device, kept while
// it is drawn from: a 32-bit DIB section, whose pixels are pages of their
// own that go back to the system when it is deleted. A compatible bitmap's
// pixels may come from a heap that keeps the pages once they are freed (as
// under Wine), so that the page pictures of a window once open stay
// resident. Null when it cannot be made.
inline HBITMAP CreateOffscreenBitmap(HDC reference, int width, int height) noexcept {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width > 0 ? width : 1;
    info.bmiHeader.biHeight = -(height > 0 ? height : 1);  // top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

class BackBuffer {
public:
    BackBuffer(HDC target, int width, int height)
        : target_(target),
          width_(width),
          height_(height),
          dc_(::CreateCompatibleDC(target)),
          bitmap_(::CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1)),
          select_(dc_.get(), bitmap_.get()) {}
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    [[nodiscard]] HDC dc() const noexcept { return dc_.get(); }
    [[nodiscard]] bool ok() const noexcept { return dc_ && bitmap_; }
    void Fill(const RECT& area, COLORREF colour) const {
        ovel::UniqueBrush brush(::CreateSolidBrush(colour));
        ::FillRect(dc_.get(), &area, brush.get());
    }
    // Copies (x, y, w, h) of the buffer to the same place of the target.
    void Present(int x, int y, int w, int h) const { ::BitBlt(target_, x, y, w, h, dc_.get(), x, y, SRCCOPY); }
    void Present() const { Present(0, 0, width_, height_); }

private:
    HDC target_;
    int width_, height_;
    ovel::UniqueMemoryDc dc_;
    ovel::UniqueBitmap bitmap_;
    ovel::SelectGuard select_;
};

}  // namespace ovelui
