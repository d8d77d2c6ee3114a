/*
 * Checks the helpers that turn text into colours and back, build a region from a bitmap, load PNG
 * resources and draw a picture from three parts. The tests share no state: each makes its own
 * input, or loads pictures embedded in the test program, for which Probe gives a known point and
 * colour. Regions and drawings are checked by sampling points on both sides of the edges that
 * matter.
 */
#include <widgets/resources.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit_host.h"

namespace {

using kittest::Probe;

// GDI+ keeps alpha and its own channel order, so the colour is rebuilt as a COLORREF to compare
// directly with RGB values. Alpha is dropped.
COLORREF PixelOf(Gdiplus::Bitmap& bitmap, int x, int y) {
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return RGB(c.GetR(), c.GetG(), c.GetB());
}

struct RgbCase {
    const wchar_t* text;
    COLORREF expected;
};

TEST(ParseRgbString, ReadsThreeBlankSeparatedNumbersKeepingLowBits) {
    // Each number keeps its low 8 bits: 300 is 256 + 44 and leaves 44, while -1 has all bits set
    // and leaves 255.
    const RgbCase cases[] = {
        {L"255 128 0", RGB(255, 128, 0)},
        {L"300 1 2", RGB(44, 1, 2)},          // low 8 bits only
        {L"10 20", RGB(10, 20, 0)},           // missing parts count 0
        {L"", RGB(0, 0, 0)},
        {L"  7   8\t9 extra", RGB(7, 8, 9)},  // runs of blanks, a fourth part ignored
        {L"-1 0 0", RGB(255, 0, 0)},
    };
    for (const RgbCase& c : cases) EXPECT_EQ(ParseRgbString(c.text), c.expected) << static_cast<const void*>(c.text);
    EXPECT_EQ(ParseRgbString(nullptr), RGB(0, 0, 0));
}

TEST(FormatRgbString, WritesRedGreenBlueAndParsesBack) {
    EXPECT_EQ(FormatRgbString(RGB(255, 128, 0)), L"255 128 0");
    // The temporary string lives until the end of the full expression, so its c_str() is still
    // valid while ParseRgbString reads it.
    EXPECT_EQ(ParseRgbString(FormatRgbString(RGB(1, 2, 3)).c_str()), RGB(1, 2, 3));
}

// A 24-bit bitmap painted by `paint` (x, y) -> colour.
template <typename Paint>
ovel::UniqueBitmap MakeBitmap(int w, int h, Paint paint) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;  // bottom-up, as bitmaps of resources are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so bits may be used only while the bitmap lives.
    // Returning it hands both to the caller.
    ovel::UniqueBitmap bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Rows of a DIB are padded to a multiple of 4 bytes: a width of 3 needs 9 bytes and takes 12.
    const int stride = (w * 3 + 3) & ~3;
    auto* bytes = static_cast<BYTE*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = paint(x, y);
            // In a bottom-up bitmap the top row comes last in memory. With h = 30, y = 0 is
            // written to row 29, so paint can count from the top. The bytes of a pixel are in the
            // order blue, green, red.
            BYTE* p = bytes + static_cast<size_t>(h - 1 - y) * stride + x * 3;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return bitmap;
}

TEST(BitmapToRegion, KeepsEveryPixelThatIsNotNearBlack) {
    // Cut corners (black), a near-black dot (16,16,16) inside and a dark but
    // kept pixel (17,0,0).
    auto bitmap = MakeBitmap(40, 30, [](int x, int y) {
        if ((x < 3 && y < 3) || (x >= 37 && y >= 27)) return RGB(0, 0, 0);
        if (x == 20 && y == 15) return RGB(16, 16, 16);
        if (x == 21 && y == 15) return RGB(17, 0, 0);
        return RGB(200, 210, 220);
    });
    ovel::UniqueRegion region(BitmapToRegion(bitmap.get()));
    ASSERT_TRUE(region);
    // The cut corners are diagonal opposites, so a region built upside down would fail at (39, 0)
    // and (39, 29). (3, 0) and (0, 3) are the first kept pixels beside the cut, and (40, 10) is
    // just past the right edge.
    struct {
        int x, y;
        bool inside;
    } const points[] = {{0, 0, false},  {2, 2, false},   {3, 0, true},    {0, 3, true},   {39, 29, false},
                        {37, 27, false}, {36, 29, true},  {20, 15, false}, {21, 15, true}, {19, 15, true},
                        {10, 10, true},  {39, 0, true},   {40, 10, false}};
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(region.get(), p.x, p.y) != FALSE, p.inside)
            << p.x << "," << p.y;
    RECT box;
    ::GetRgnBox(region.get(), &box);
    // The box still spans the full 40 by 30, because each side keeps pixels outside its cut
    // corner. Right and bottom are exclusive.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 30);
}

TEST(BitmapToRegion, ManyRunsAcrossSeveralBatches) {
    // Every other pixel black: 100 runs per row, 7000 in all (three batches).
    auto bitmap = MakeBitmap(200, 70, [](int x, int) { return x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    ovel::UniqueRegion region(BitmapToRegion(bitmap.get()));
    ASSERT_TRUE(region);
    // Row 35 follows 3500 runs and row 69 follows 6900, so the points sample the start, the middle
    // and the end of the run list.
    for (int y : {0, 35, 69})
        for (int x : {0, 1, 100, 101, 198, 199})
            EXPECT_EQ(::PtInRegion(region.get(), x, y) != FALSE, x % 2 == 1) << x << "," << y;
}

TEST(BitmapToRegion, AllBlackGivesAnEmptyRegionAndNoBitmapNone) {
    auto bitmap = MakeBitmap(8, 8, [](int, int) { return RGB(0, 0, 0); });
    ovel::UniqueRegion region(BitmapToRegion(bitmap.get()));
    ASSERT_TRUE(region);
    RECT box;
    // NULLREGION means a valid region with no area. An all-black bitmap must give that, and a
    // missing bitmap a null handle, so callers can tell the two apart.
    EXPECT_EQ(::GetRgnBox(region.get(), &box), NULLREGION);
    EXPECT_EQ(BitmapToRegion(nullptr), nullptr);
}

TEST(LoadPngResource, DecodesTheModulesPictureAndRefusesMissingOnes) {
    auto picture = LoadPngResource(9301);
    Gdiplus::Bitmap* bitmap = picture.get();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 40u);
    EXPECT_EQ(bitmap->GetHeight(), 20u);
    const ArtProbe& probe = Probe(9301);
    EXPECT_EQ(PixelOf(*bitmap, probe.x, probe.y), probe.colour);
    EXPECT_FALSE(LoadPngResource(9399).Found());
    EXPECT_FALSE(LoadPngResource(0).Found());
    EXPECT_FALSE(LoadResourceStream(9399));
    EXPECT_FALSE(LoadPngImage(9399).Found());

    // The stream holds a copy of the resource's bytes.
    auto stream = LoadResourceStream(9301);
    ASSERT_TRUE(stream);
    STATSTG stat = {};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(9301), L"PNG");
    EXPECT_EQ(stat.cbSize.QuadPart, ::SizeofResource(nullptr, found));
}

TEST(DrawThreePartImage, EndsAtNaturalSizeMiddleStretchedBetween) {
    auto left = LoadPngImage(9302), middle = LoadPngImage(9303), right = LoadPngImage(9304);
    ASSERT_TRUE(left.get() && middle.get() && right.get());
    Gdiplus::Bitmap canvas(200, 30, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&canvas);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        // The last argument is the x coordinate where the picture ends, not a width: 148 still
        // shows the right piece and 151 is white, although drawing starts at 20.
        DrawThreePartImage(g, left.get(), middle.get(), right.get(), 20, 5, 150);
    }
    const COLORREF white = RGB(255, 255, 255);
    struct {
        int x, y;
        COLORREF colour;
    } const points[] = {
        {19, 10, white},         {21, 10, Probe(9302).colour}, {28, 10, Probe(9302).colour},
        {35, 10, Probe(9303).colour}, {135, 10, Probe(9303).colour}, {141, 10, Probe(9304).colour},
        {148, 10, Probe(9304).colour}, {151, 10, white},       {80, 3, white}, {80, 26, white},
    };
    for (const auto& p : points) EXPECT_EQ(PixelOf(canvas, p.x, p.y), p.colour) << p.x << "," << p.y;

    // Nothing is drawn unless all three pictures exist.
    Gdiplus::Bitmap empty(50, 30, PixelFormat32bppARGB);
    {
        // The inner block destroys the Graphics before any pixel is read, so its drawing is
        // complete by then.
        Gdiplus::Graphics g(&empty);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        DrawThreePartImage(g, left.get(), nullptr, right.get(), 0, 0, 50);
    }
    // 2 and 48 are where the left and right pieces would show, so a missing middle has to suppress
    // the ends as well.
    EXPECT_EQ(PixelOf(empty, 2, 10), white);
    EXPECT_EQ(PixelOf(empty, 48, 10), white);
}

}  // namespace
