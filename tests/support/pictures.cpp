/*
 * Loads one page of a picture file as 32-bit ARGB pixels and checks captured pixels against it.
 * ReadPicturePage fills the PicturePage that PageDifferenceAt walks, asking ShowsPixel about the
 * opaque pixels. An empty string from PageDifferenceAt means that the page is shown; otherwise the
 * text says why not. Nothing here starts GDI+, so the caller must have done so.
 */
#include <testsupport/pictures.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

PicturePage ReadPicturePage(const std::wstring& file, int page) {
    PicturePage result;
    Gdiplus::Bitmap bitmap(file.c_str());
    GUID dimension = Gdiplus::FrameDimensionPage;
    if (bitmap.GetLastStatus() != Gdiplus::Ok || bitmap.SelectActiveFrame(&dimension, page) != Gdiplus::Ok)
        return result;
    const int width = static_cast<int>(bitmap.GetWidth()), height = static_cast<int>(bitmap.GetHeight());
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data = {};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok) return result;
    result = {width, height, std::vector<DWORD>(static_cast<size_t>(width) * height)};
    // Stride is the distance between rows in the locked data; it may exceed width * 4, so the rows
    // are copied one by one into a packed array.
    for (int y = 0; y < height; ++y)
        std::memcpy(&result.pixels[static_cast<size_t>(y) * width],
                    static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(width) * 4);
    bitmap.UnlockBits(&data);
    return result;
}

// COLORREF holds red in its low byte and ARGB holds blue there, so channels are compared singly.
// Against 0x80, a channel of 0x82 passes and 0x83 does not.
bool ShowsPixel(COLORREF shown, DWORD argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return std::abs(GetRValue(shown) - r) <= 2 && std::abs(GetGValue(shown) - g) <= 2 &&
           std::abs(GetBValue(shown) - b) <= 2;
}

std::string PageDifferenceAt(const ClientPixels& shot, const PicturePage& page, int x, int y, const RECT* clip) {
    if (page.width == 0) return "the page could not be read";
    int compared = 0;
    for (int py = 0; py < page.height; ++py)
        for (int px = 0; px < page.width; ++px) {
            const DWORD argb = page.At(px, py);
            if ((argb >> 24) != 0xFF) continue;
            const int sx = x + px, sy = y + py;
            // The clip is in the shot's coordinates, with its right and bottom edges outside.
            if (clip && (sx < clip->left || sx >= clip->right || sy < clip->top || sy >= clip->bottom)) continue;
            ++compared;
            const COLORREF shown = shot.At(sx, sy);
            if (!ShowsPixel(shown, argb)) {
                char text[160];
                std::snprintf(text, sizeof text, "at (%d, %d) the screen shows %06lX, the page %06lX", sx, sy,
                              static_cast<unsigned long>(shown), static_cast<unsigned long>(argb & 0xFFFFFF));
                return text;
            }
        }
    // Without this, a fully transparent or fully clipped page would pass as shown.
    if (compared == 0) return "no opaque pixel of the page falls in the area";
    return {};
}

}  // namespace testsupport
