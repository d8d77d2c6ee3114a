// An off-screen bitmap of a window's client size, copied to the screen in
// one blit: the painting of both control kits.
#pragma once

#include <ovel/unique_handle.h>

#include <windows.h>

namespace ovelui {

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
