#include <ovelui/drawn_text.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(DrawnText, LineBreaksBecomeTheLineFeedAlone) {
    const struct {
        const wchar_t* text;
        int length;
        const wchar_t* drawn;
    } cases[] = {
        {L"Keyboard\r\nBacklight", -1, L"Keyboard\nBacklight"},
        {L"User\r\nAccount\r\nControl", -1, L"User\nAccount\nControl"},
        {L"a\rb", -1, L"a\nb"},
        {L"ends\r", -1, L"ends\n"},
        {L"a\nb", -1, L"a\nb"},
        {L"a\r\nb", 2, L"a\n"},
        {L"", -1, L""},
        {nullptr, -1, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ovelui::DrawnText(c.text, c.length), c.drawn);
}

// Read right to left, a near-aligned line is drawn at the right of its box
// and a far-aligned one at the left, whether or not this GDI+ honours the
// direction flag by itself.
TEST(RightToLeftFormat, LinesLieWhereTheDirectionPutsThem) {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    for (auto alignment : {Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentFar}) {
        Gdiplus::Bitmap canvas(400, 30, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(&canvas);
            graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
            Gdiplus::StringFormat format;
            format.SetAlignment(alignment);
            ovelui::SetRightToLeft(format);
            EXPECT_NE(format.GetFormatFlags() & Gdiplus::StringFormatFlagsDirectionRightToLeft, 0);
            Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), 12, Gdiplus::FontStyleRegular,
                               Gdiplus::UnitPixel);
            Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF000000));
            graphics.DrawString(L"Wireless networks", -1, &font, Gdiplus::RectF(0, 0, 400, 30), &format, &ink);
        }
        int left = 400, right = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 400; ++x) {
                Gdiplus::Color c;
                if (canvas.GetPixel(x, y, &c) == Gdiplus::Ok && c.GetR() < 128)
                    left = std::min(left, x), right = std::max(right, x + 1);
            }
        ASSERT_LT(left, right) << "no ink";
        // (GDI+ pads a line by a sixth of the em on each side.)
        if (alignment == Gdiplus::StringAlignmentNear)
            EXPECT_GE(right, 400 - 6) << "near: at the right";
        else
            EXPECT_LE(left, 6) << "far: at the left";
    }
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
