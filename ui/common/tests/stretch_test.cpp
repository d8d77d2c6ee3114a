#include <ovelui/stretch.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 420, kHeight = 320;
constexpr Gdiplus::ARGB kPaper = 0xFFFFFFFF;

// GDI+ on a white 32-bit DIB whose pixels the test reads back.
class StretchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = ::CreateCompatibleDC(nullptr);
        dib_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        ASSERT_TRUE(dib_);
        old_ = ::SelectObject(dc_, dib_);
    }
    void TearDown() override {
        pictures_.clear();
        if (dc_) ::SelectObject(dc_, old_), ::DeleteDC(dc_);
        if (dib_) ::DeleteObject(dib_);
        Gdiplus::GdiplusShutdown(token_);
    }

    void Clear() { std::fill(bits_, bits_ + kWidth * kHeight, kPaper & 0xFFFFFF); }
    std::unique_ptr<Gdiplus::Graphics> Graphics(Gdiplus::InterpolationMode mode) {
        auto g = std::make_unique<Gdiplus::Graphics>(dc_);
        g->SetInterpolationMode(mode);
        g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        return g;
    }
    // A picture whose pixel (x, y) is colour(x, y).
    template <typename Colour>
    Gdiplus::Bitmap* Picture(int w, int h, Colour colour) {
        auto picture = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) picture->SetPixel(x, y, Gdiplus::Color(colour(x, y)));
        pictures_.push_back(std::move(picture));
        return pictures_.back().get();
    }
    Gdiplus::Bitmap* Plain(int w, int h, Gdiplus::ARGB colour) {
        return Picture(w, h, [colour](int, int) { return colour; });
    }
    [[nodiscard]] Gdiplus::ARGB At(int x, int y) const { return 0xFF000000 | (bits_[y * kWidth + x] & 0xFFFFFF); }
    // Pixels of the area that are not `colour`, and pixels just outside it
    // that are not the paper.
    [[nodiscard]] int Wrong(const Gdiplus::Rect& area, Gdiplus::ARGB colour) const {
        int wrong = 0;
        for (int y = area.Y - 1; y <= area.GetBottom(); ++y)
            for (int x = area.X - 1; x <= area.GetRight(); ++x) {
                const bool inside = x >= area.X && x < area.GetRight() && y >= area.Y && y < area.GetBottom();
                wrong += At(x, y) != (inside ? colour : kPaper) ? 1 : 0;
            }
        return wrong;
    }

    std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures_;

private:
    ULONG_PTR token_ = 0;
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DWORD* bits_ = nullptr;
};

// The pieces of the frames: a 15 x 1 edge made tall, 100-wide edges and
// centres made narrower, wider and taller, a 1 x 3 line made wide; at odd
// places, in both interpolation modes.
TEST_F(StretchTest, StretchedPiecesCoverExactlyTheirRectangle) {
    struct Case {
        int pw, ph;
        Gdiplus::Rect dst;
    };
    const Case cases[] = {
        {15, 1, {10, 29, 15, 203}}, {100, 15, {25, 14, 371, 15}}, {100, 100, {25, 29, 371, 203}},
        {100, 100, {3, 7, 47, 61}}, {1, 3, {21, 49, 399, 3}},     {100, 462, {1, 1, 417, 300}},
        {7, 100, {1, 67, 7, 251}},  {100, 6, {6, 300, 303, 6}},
    };
    for (auto mode : {Gdiplus::InterpolationModeNearestNeighbor, Gdiplus::InterpolationModeHighQuality})
        for (const Case& c : cases) {
            Clear();
            auto g = Graphics(mode);
            ovelui::DrawStretched(*g, Plain(c.pw, c.ph, 0xFF3A7BD5), c.dst);
            g.reset();
            EXPECT_EQ(Wrong(c.dst, 0xFF3A7BD5), 0) << c.pw << "x" << c.ph << " over " << c.dst.X << "," << c.dst.Y
                                                   << " " << c.dst.Width << "x" << c.dst.Height << " mode " << mode;
        }
}

// Nearest neighbour takes the source pixel under each destination pixel's
// centre: four columns made twelve wide are three pixels each; the smooth
// mode holds the end columns at the picture's own colours.
TEST_F(StretchTest, ColumnsLandWhereTheirCentresMap) {
    const Gdiplus::ARGB columns[] = {0xFF200000, 0xFF400000, 0xFF600000, 0xFF800000};
    Gdiplus::Bitmap* picture = Picture(4, 2, [&](int x, int) { return columns[x]; });
    Clear();
    {
        auto g = Graphics(Gdiplus::InterpolationModeNearestNeighbor);
        ovelui::DrawStretched(*g, picture, Gdiplus::Rect(10, 10, 12, 5));
    }
    for (int x = 0; x < 12; ++x) EXPECT_EQ(At(10 + x, 12), columns[x / 3]) << "column " << x;
    Clear();
    {
        auto g = Graphics(Gdiplus::InterpolationModeHighQuality);
        ovelui::DrawStretched(*g, picture, Gdiplus::Rect(10, 10, 12, 5));
    }
    EXPECT_EQ(At(10, 12), columns[0]);
    EXPECT_EQ(At(21, 12), columns[3]);
    EXPECT_GT(At(15, 12) & 0xFF0000, columns[1] & 0xFF0000);
    EXPECT_LT(At(15, 12) & 0xFF0000, columns[2] & 0xFF0000);
}

// A source rectangle reaching past the picture draws what the picture has,
// unscaled; an empty rectangle or a missing picture draws nothing.
TEST_F(StretchTest, SourcePastThePictureAndEmptyRectangles) {
    Clear();
    {
        auto g = Graphics(Gdiplus::InterpolationModeNearestNeighbor);
        Gdiplus::Bitmap* picture = Plain(40, 20, 0xFF108040);
        ovelui::DrawStretched(*g, picture, Gdiplus::Rect(30, 30, 29, 35), Gdiplus::Rect(0, 0, 29, 35));
        ovelui::DrawStretched(*g, picture, Gdiplus::Rect(100, 30, 0, 20));
        ovelui::DrawStretched(*g, nullptr, Gdiplus::Rect(100, 30, 20, 20));
    }
    EXPECT_EQ(Wrong(Gdiplus::Rect(30, 30, 29, 20), 0xFF108040), 0);
    EXPECT_EQ(At(40, 55), kPaper);
    EXPECT_EQ(At(110, 40), kPaper);
}

// Nine pieces of distinct colours over a section's rectangle: each part
// holds its own colour to the last pixel, with no line of the paper between.
TEST_F(StretchTest, NinePartFrameLeavesNoSeam) {
    ovelui::NinePartFrame frame{Plain(15, 15, 0xFF010101), Plain(100, 15, 0xFF020202),  Plain(15, 15, 0xFF030303),
                                Plain(15, 1, 0xFF040404),  Plain(100, 100, 0xFF050505), Plain(15, 1, 0xFF060606),
                                Plain(15, 15, 0xFF070707), Plain(100, 15, 0xFF080808),  Plain(15, 15, 0xFF090909)};
    const Gdiplus::Rect area(10, 39, 397, 251);
    Clear();
    {
        auto g = Graphics(Gdiplus::InterpolationModeNearestNeighbor);
        ovelui::DrawNinePartFrame(*g, frame, area, Gdiplus::Size(15, 15));
    }
    const int l = area.X, t = area.Y, r = area.GetRight(), b = area.GetBottom();
    const struct {
        Gdiplus::Rect part;
        Gdiplus::ARGB colour;
    } parts[] = {
        {{l, t, 15, 15}, 0xFF010101},
        {{l + 15, t, r - l - 30, 15}, 0xFF020202},
        {{r - 15, t, 15, 15}, 0xFF030303},
        {{l, t + 15, 15, b - t - 30}, 0xFF040404},
        {{l + 15, t + 15, r - l - 30, b - t - 30}, 0xFF050505},
        {{r - 15, t + 15, 15, b - t - 30}, 0xFF060606},
        {{l, b - 15, 15, 15}, 0xFF070707},
        {{l + 15, b - 15, r - l - 30, 15}, 0xFF080808},
        {{r - 15, b - 15, 15, 15}, 0xFF090909},
    };
    for (const auto& p : parts) {
        int wrong = 0;
        for (int y = p.part.Y; y < p.part.GetBottom(); ++y)
            for (int x = p.part.X; x < p.part.GetRight(); ++x) wrong += At(x, y) != p.colour ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "part at " << p.part.X << "," << p.part.Y;
    }
}

// The button face in three slices: the 29-pixel ends unscaled, the middle
// stretched between them; the strip of three pictures ends where it is told.
TEST_F(StretchTest, ThreeSlicesAndThreeParts) {
    Gdiplus::Bitmap* face = Picture(112, 38, [](int x, int) {
        return x < 29 ? 0xFF112233 : x >= 83 ? 0xFF445566 : 0xFF778899;
    });
    Clear();
    {
        auto g = Graphics(Gdiplus::InterpolationModeNearestNeighbor);
        ovelui::DrawThreeSlices(*g, face, Gdiplus::Rect(20, 20, 301, 38), 29);
        ovelui::DrawThreePart(*g, Plain(5, 34, 0xFF0000AA), Plain(100, 34, 0xFF00AA00), Plain(5, 34, 0xFFAA0000), 35,
                              100, 383);
    }
    for (int x = 20; x < 321; ++x) {
        const Gdiplus::ARGB want = x < 49 ? 0xFF112233 : x >= 292 ? 0xFF445566 : 0xFF778899;
        ASSERT_EQ(At(x, 40), want) << "face column " << x;
    }
    for (int x = 35; x < 383; ++x) {
        const Gdiplus::ARGB want = x < 40 ? 0xFF0000AA : x >= 378 ? 0xFFAA0000 : 0xFF00AA00;
        ASSERT_EQ(At(x, 110), want) << "strip column " << x;
    }
    EXPECT_EQ(At(34, 110), kPaper);
    EXPECT_EQ(At(383, 110), kPaper);
}

}  // namespace
