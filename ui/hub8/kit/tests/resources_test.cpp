/*
 * Exercises the loaders of pictures and resource streams, and the drawing of a bar from three
 * pictures. A loaded picture goes through three stages here: the load finds it, get() decodes it,
 * and drawing it on a 32-bit GDI+ canvas gives pixels to compare, either with the colour Probe
 * names for that id or with an earlier drawing. Since get() changes what Pending() and Found()
 * answer, the tests read those two before it as well as after. Tests of kept pixels take their
 * reference drawing first, outside a picture session, and close each session they start.
 */
#include <kit8/resources.h>

#include <ovelmfc/app.h>
#include <ovelui/picture_cache.h>

#include <gtest/gtest.h>

#include <vector>

#include "kit_host.h"
#include "kit_resource.h"

namespace {

using kit8test::Probe;

// Drops the alpha so that the result compares with a COLORREF. Two pixels that differ in alpha
// alone therefore look equal here; Drawn keeps the whole ARGB value for that.
COLORREF PixelOf(Gdiplus::Bitmap& bitmap, int x, int y) {
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return RGB(c.GetR(), c.GetG(), c.GetB());
}

TEST(LoadPngResource, DecodesTheModulesPicture) {
    auto picture = kit8::LoadPngResource(9401);
    Gdiplus::Image* image = picture.get();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 40u);
    EXPECT_EQ(image->GetHeight(), 20u);
    // The canvas has the picture's own size, so nothing is scaled and the probe's coordinates
    // apply to it unchanged.
    Gdiplus::Bitmap canvas(40, 20, PixelFormat32bppARGB);
    {
        // The inner block destroys the Graphics before the canvas is read.
        Gdiplus::Graphics g(&canvas);
        g.DrawImage(image, 0, 0, 40, 20);
    }
    const ArtProbe& probe = Probe(9401);
    EXPECT_EQ(PixelOf(canvas, probe.x, probe.y), probe.colour);
}

TEST(LoadPngResource, NullForIdZeroMissingAndUndecodable) {
    EXPECT_FALSE(kit8::LoadPngResource(0).Found());
    EXPECT_FALSE(kit8::LoadPngResource(9498).Found());
    // The undecodable resource is there: only decoding fails.
    EXPECT_TRUE(kit8::LoadPngResource(IDR_NOT_A_PICTURE).Found());
    EXPECT_FALSE(kit8::LoadPngResource(IDR_NOT_A_PICTURE).get());
    // The stream loader hands over bytes without decoding them, so a resource that is no picture
    // still gives a stream.
    EXPECT_TRUE(kit8::LoadResourceStream(IDR_NOT_A_PICTURE));
}

// One row for the loaders by id, which share a signature. `found` is what is expected before
// get(), `decodable` after it; the undecodable PNG is the row where the two differ.
struct LoadCase {
    const char* what;
    kit8::ImagePtr (*load)(UINT id);
    UINT id;
    bool found;
    bool decodable;
};

// Each loader looks for its resource when it loads (a missing one is null
// there and then) and decodes it when the picture is first asked for: the
// test for null decodes nothing.
TEST(LoadPngResource, FindsAtLoadAndDecodesWhenFirstAskedFor) {
    // Id 9401 turns up twice with opposite results: the PNG loader finds it and the bitmap loader
    // does not, because a resource is looked up by type and id together.
    const LoadCase cases[] = {
        {"png", &kit8::LoadPngResource, 9401, true, true},
        {"missing png", &kit8::LoadPngResource, 9498, false, false},
        {"undecodable png", &kit8::LoadPngResource, IDR_NOT_A_PICTURE, true, false},
        {"id 0", &kit8::LoadPngResource, 0, false, false},
        {"stream picture", &kit8::LoadStreamPicture, 9401, true, true},
        {"missing stream picture", &kit8::LoadStreamPicture, 9498, false, false},
        {"bitmap", &kit8::LoadBitmapResource, 8303, true, true},
        {"missing bitmap", &kit8::LoadBitmapResource, 9498, false, false},
        {"png id as bitmap", &kit8::LoadBitmapResource, 9401, false, false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        kit8::ImagePtr picture = c.load(c.id);
        EXPECT_EQ(picture.Pending(), c.found);
        // Found() stands between two checks of Pending() to show that asking for it leaves the
        // picture undecoded.
        EXPECT_EQ(picture.Found(), c.found);
        EXPECT_EQ(picture.Pending(), c.found);
        EXPECT_EQ(picture.get() != nullptr, c.decodable);
        // A failed decode also ends the waiting. For the undecodable PNG, Pending() goes from true
        // to false and Found() with it, so a picture that was found at load can turn out null
        // later.
        EXPECT_FALSE(picture.Pending());
        EXPECT_EQ(picture.Found(), c.decodable);
    }
}

// Every pixel of the picture drawn scaled over a grey canvas.
std::vector<Gdiplus::ARGB> Drawn(Gdiplus::Image* picture) {
    // The picture is drawn at (2, 3), 41 wide and 28 high, so it covers x 2..42 and y 3..30 and
    // leaves a grey margin on all four sides. A picture drawn too large or out of place changes
    // the margin too.
    constexpr int kW = 45, kH = 33;
    Gdiplus::Bitmap canvas(kW, kH, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&canvas);
        // Opaque grey lets soft edges show: a half transparent pixel blends with it, so a wrong
        // alpha in the kept pixels changes the result.
        g.Clear(Gdiplus::Color(0xFF808080));
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        // EXPECT, not ASSERT: a fatal check needs a function returning void, and this one returns
        // the pixels.
        EXPECT_EQ(g.DrawImage(picture, 2, 3, kW - 4, kH - 5), Gdiplus::Ok);
    }
    std::vector<Gdiplus::ARGB> pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Gdiplus::Color c;
            canvas.GetPixel(x, y, &c);
            pixels.push_back(c.GetValue());
        }
    return pixels;
}

// While pictures are kept, later loads in this open and the next are built
// from the kept pixels, and draw as the decoded picture does.
TEST(LoadPngResource, PicturesFromKeptPixelsDrawAsDecodedOnes) {
    const LoadCase cases[] = {
        {"png with soft edges", &kit8::LoadPngResource, 8306, true, true},
        {"stream picture", &kit8::LoadStreamPicture, 9401, true, true},
        {"bitmap", &kit8::LoadBitmapResource, 8303, true, true},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded and decoded before a session starts, as the reference. `picture` must live to the
        // end of the round, because `decoded` is a bare pointer into it.
        const kit8::ImagePtr picture = c.load(c.id);
        Gdiplus::Image* decoded = picture.get();
        ASSERT_TRUE(decoded);
        const std::vector<Gdiplus::ARGB> expected = Drawn(decoded);
        // Drawn while the window is open, as a window draws them.
        auto expectDrawnAsDecoded = [&](const kit8::ImagePtr& loaded) {
            Gdiplus::Image* drawn = loaded.get();
            // A fatal failure leaves just this lambda; the round goes on and still ends its
            // session.
            ASSERT_TRUE(drawn);
            EXPECT_EQ(drawn->GetWidth(), decoded->GetWidth());
            EXPECT_EQ(drawn->GetHeight(), decoded->GetHeight());
            EXPECT_EQ(Drawn(drawn), expected);
        };
        ovelui::StartPictureSession();
        // Both are loaded before either is decoded, so `again` is asked for its picture after
        // `first` has been.
        const kit8::ImagePtr first = c.load(c.id), again = c.load(c.id);
        expectDrawnAsDecoded(first);
        expectDrawnAsDecoded(again);
        ovelui::EndPictureSession();
        ovelui::StartPictureSession();
        // The temporary lives until the call returns, which keeps the picture valid while it is
        // drawn.
        expectDrawnAsDecoded(c.load(c.id));
        ovelui::EndPictureSession();
    }
}

// The list's loose pictures, beside the test program as beside the suite:
// found at load, decoded when first drawn, and while pictures are kept,
// later loads in this open and the next draw as the decoded picture does.
TEST(LoadImageFile, FindsAtLoadAndKeptPixelsDrawAsTheDecodedFile) {
    struct {
        const char* what;
        const wchar_t* path;
        bool found;
    } const cases[] = {
        {"frame corner, transparent inside", L"OldResource\\list_up_left.png", true},
        {"glyph", L"OldResource\\icon_lock.png", true},
        {"missing", L"OldResource\\no_such_picture.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kit8::ImagePtr decoded = kit8::LoadImageFile(c.path);
        EXPECT_EQ(decoded.Pending(), c.found);
        // Fatal, as are the checks of get(): the lines below draw the picture and need it to be
        // there.
        ASSERT_EQ(decoded.Found(), c.found);
        EXPECT_EQ(decoded.Pending(), c.found) << "Found() decodes nothing";
        ASSERT_EQ(decoded.get() != nullptr, c.found);
        EXPECT_FALSE(decoded.Pending());
        if (!c.found) continue;
        const std::vector<Gdiplus::ARGB> expected = Drawn(decoded.get());
        ovelui::StartPictureSession();
        const kit8::ImagePtr first = kit8::LoadImageFile(c.path), again = kit8::LoadImageFile(c.path);
        EXPECT_EQ(Drawn(first.get()), expected);
        EXPECT_EQ(Drawn(again.get()), expected);
        ovelui::EndPictureSession();
        ovelui::StartPictureSession();
        EXPECT_EQ(Drawn(kit8::LoadImageFile(c.path).get()), expected);
        ovelui::EndPictureSession();
    }
}

TEST(LoadResourceStream, CopiesTheResourceBytes) {
    auto stream = kit8::LoadResourceStream(9401);
    ASSERT_TRUE(stream);
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(9401), L"PNG");
    ASSERT_TRUE(found);
    const DWORD size = ::SizeofResource(nullptr, found);
    STATSTG stat = {};
    // STATFLAG_NONAME leaves the name out of the result, so there is no string to free.
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, size);
    // One byte more than the resource holds: a stream that is too long would fill it and fail the
    // count. Reading `size` bytes also needs the stream to be positioned at its start when it is
    // handed over.
    std::vector<BYTE> bytes(size + 1);
    ULONG read = 0;
    ASSERT_EQ(stream->Read(bytes.data(), size + 1, &read), S_OK);
    EXPECT_EQ(read, size);
    EXPECT_EQ(std::memcmp(bytes.data(), ::LockResource(::LoadResource(nullptr, found)), size), 0);
    EXPECT_FALSE(kit8::LoadResourceStream(9498));
}

TEST(LoadResourceStream, ReadsTheResourceModuleWhilePicturesStayWithTheInstance) {
    auto picture_before = kit8::LoadPngResource(9401);  // instance taken once
    ASSERT_TRUE(picture_before.Found());
    const HINSTANCE own = AfxGetResourceHandle();
    // Points MFC's resource lookup at a module without this PNG. The stream loader follows the
    // change at once, while the picture loader goes on using the instance it took earlier.
    AfxSetResourceHandle(::GetModuleHandleW(L"kernel32.dll"));
    EXPECT_FALSE(kit8::LoadResourceStream(9401));
    EXPECT_TRUE(kit8::LoadPngResource(9401).Found());
    // Other tests look resources up through the same handle, so it has to be put back. The checks
    // in between are non-fatal for that reason: an ASSERT would return before this line.
    AfxSetResourceHandle(own);
    EXPECT_TRUE(kit8::LoadResourceStream(9401));
}

TEST(DrawThreePartImage, CapsAtOwnSizeMiddleStretchedBetween) {
    auto left = kit8::LoadPngResource(9402), middle = kit8::LoadPngResource(9403),
         right = kit8::LoadPngResource(9404);
    ASSERT_TRUE(left.get() && middle.get() && right.get());
    Gdiplus::Bitmap canvas(200, 30, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&canvas);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
        // The 150 is the x where the bar ends, not its width. The right cap is 12 wide, so it
        // starts at 150 - 12 = 138, and the middle fills the 108 pixels from 30 up to there. As a
        // width, 150 would carry the bar on to x 169, and the point at 151 would not be white.
        EXPECT_EQ(kit8::DrawThreePartImage(left.get(), g, 20, 5, 150, middle.get(), right.get()), Gdiplus::Ok);
    }
    const COLORREF white = RGB(255, 255, 255);
    // Left cap 20..29, middle 30..137, right cap 138..149; 20 rows from y 5.
    struct {
        int x, y;
        COLORREF colour;
    } const points[] = {
        {19, 10, white},
        {21, 10, Probe(9402).colour},
        {28, 10, Probe(9402).colour},
        {32, 10, Probe(9403).colour},
        {135, 10, Probe(9403).colour},
        {140, 10, Probe(9404).colour},
        {148, 10, Probe(9404).colour},
        {151, 10, white},
        {80, 3, white},
        {80, 26, white},
    };
    // Points inside a part stay at least one pixel off its ends, where stretching may blend
    // colours; those outside must be untouched white.
    for (const auto& p : points) EXPECT_EQ(PixelOf(canvas, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(DrawThreePartImage, NothingUnlessAllThreeAreGiven) {
    auto left = kit8::LoadPngResource(9402), middle = kit8::LoadPngResource(9403),
         right = kit8::LoadPngResource(9404);
    ASSERT_TRUE(left.get() && middle.get() && right.get());
    Gdiplus::Image* const missing[][3] = {
        {nullptr, middle.get(), right.get()},
        {left.get(), nullptr, right.get()},
        {left.get(), middle.get(), nullptr},
    };
    for (const auto& parts : missing) {
        Gdiplus::Bitmap canvas(60, 30, PixelFormat32bppARGB);
        {
            Gdiplus::Graphics g(&canvas);
            g.Clear(Gdiplus::Color(255, 255, 255, 255));
            kit8::DrawThreePartImage(parts[0], g, 0, 0, 60, parts[1], parts[2]);
        }
        // One x for each part's place in a bar from 0 to 60, so drawing just the two parts that
        // are given would show.
        for (int x : {2, 30, 57}) EXPECT_EQ(PixelOf(canvas, x, 10), RGB(255, 255, 255)) << x;
    }
}

}  // namespace
