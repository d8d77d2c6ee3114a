#include <ovelui/drawn_text.h>

namespace ovelui {

namespace {

// Whether this GDI+ draws a near-aligned right-to-left line at the right of
// its box, as Windows does: a short text drawn into a wide white bitmap, its
// ink looked for in the right half.
bool DirectionHonoured() {
    constexpr int kWidth = 200, kHeight = 20;
    Gdiplus::Bitmap canvas(kWidth, kHeight, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&canvas);
        graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetFormatFlags(Gdiplus::StringFormatFlagsDirectionRightToLeft);
        Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF000000));
        if (graphics.DrawString(L"xx", 2, &font, Gdiplus::RectF(0, 0, kWidth, kHeight), &format, &ink) != Gdiplus::Ok)
            return true;
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Gdiplus::Color c;
            if (canvas.GetPixel(x, y, &c) == Gdiplus::Ok && c.GetR() < 128) return x >= kWidth / 2;
        }
    return true;
}

}  // namespace

void SetRightToLeft(Gdiplus::StringFormat& format) {
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsDirectionRightToLeft);
    static const bool honoured = DirectionHonoured();
    if (honoured) return;
    switch (format.GetAlignment()) {
    case Gdiplus::StringAlignmentNear:
        format.SetAlignment(Gdiplus::StringAlignmentFar);
        break;
    case Gdiplus::StringAlignmentFar:
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        break;
    default:
        break;
    }
}

}  // namespace ovelui
