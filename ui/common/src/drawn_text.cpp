#include <ovelui/drawn_text.h>

#include <ovel/unique_handle.h>

namespace ovelui {

namespace {

// Whether this GDI+ lays out a near-aligned right-to-left line at the right
// of its box, as Windows does: a short text measured in a wide box.
bool DirectionHonoured() {
    ovel::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc) return true;
    Gdiplus::Graphics graphics(dc.get());
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetFormatFlags(Gdiplus::StringFormatFlagsDirectionRightToLeft);
    Gdiplus::FontFamily family(L"Arial");
    Gdiplus::Font font(family.GetLastStatus() == Gdiplus::Ok ? &family : Gdiplus::FontFamily::GenericSansSerif(), 12,
                       Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::RectF box;
    if (graphics.MeasureString(L"x", 1, &font, Gdiplus::RectF(0, 0, 1000, 100), &format, &box) != Gdiplus::Ok)
        return true;
    return box.X > 500;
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
