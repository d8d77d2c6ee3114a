#include <kit8/resources.h>

#include <ovelmfc/app.h>

#include <gtest/gtest.h>

#include "kit_host.h"
#include "kit_resource.h"

namespace {

using kit8test::Probe;

COLORREF PixelOf(Gdiplus::Bitmap& bitmap, int x, int y) {
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return RGB(c.GetR(), c.GetG(), c.GetB());
}

TEST(LoadPngResource, DecodesTheModulesPicture) {
    auto image = kit8::LoadPngResource(9401);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 40u);
    EXPECT_EQ(image->GetHeight(), 20u);
    Gdiplus::Bitmap canvas(40, 20, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&canvas);
        g.DrawImage(image.get(), 0, 0, 40, 20);
    }
    const ArtProbe& probe = Probe(9401);
    EXPECT_EQ(PixelOf(canvas, probe.x, probe.y), probe.colour);
}

TEST(LoadPngResource, NullForIdZeroMissingAndUndecodable) {
    EXPECT_FALSE(kit8::LoadPngResource(0));
    EXPECT_FALSE(kit8::LoadPngResource(9498));
    EXPECT_FALSE(kit8::LoadPngResource(IDR_NOT_A_PICTURE));
    // The undecodable resource is there: only decoding fails.
    EXPECT_TRUE(kit8::LoadResourceStream(IDR_NOT_A_PICTURE));
}

TEST(LoadResourceStream, CopiesTheResourceBytes) {
    auto stream = kit8::LoadResourceStream(9401);
    ASSERT_TRUE(stream);
    HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(9401), L"PNG");
    ASSERT_TRUE(found);
    const DWORD size = ::SizeofResource(nullptr, found);
    STATSTG stat = {};
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, size);
    std::vector<BYTE> bytes(size + 1);
    ULONG read = 0;
    ASSERT_EQ(stream->Read(bytes.data(), size + 1, &read), S_OK);
    EXPECT_EQ(read, size);
    EXPECT_EQ(std::memcmp(bytes.data(), ::LockResource(::LoadResource(nullptr, found)), size), 0);
    EXPECT_FALSE(kit8::LoadResourceStream(9498));
}

TEST(LoadResourceStream, ReadsTheResourceModuleWhilePicturesStayWithTheInstance) {
    auto picture_before = kit8::LoadPngResource(9401);  // instance taken once
    ASSERT_TRUE(picture_before);
    const HINSTANCE own = AfxGetResourceHandle();
    AfxSetResourceHandle(::GetModuleHandleW(L"kernel32.dll"));
    EXPECT_FALSE(kit8::LoadResourceStream(9401));
    EXPECT_TRUE(kit8::LoadPngResource(9401));
    AfxSetResourceHandle(own);
    EXPECT_TRUE(kit8::LoadResourceStream(9401));
}

TEST(DrawThreePartImage, CapsAtOwnSizeMiddleStretchedBetween) {
    auto left = kit8::LoadPngResource(9402), middle = kit8::LoadPngResource(9403),
         right = kit8::LoadPngResource(9404);
    ASSERT_TRUE(left && middle && right);
    Gdiplus::Bitmap canvas(200, 30, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics g(&canvas);
        g.Clear(Gdiplus::Color(255, 255, 255, 255));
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
    for (const auto& p : points) EXPECT_EQ(PixelOf(canvas, p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(DrawThreePartImage, NothingUnlessAllThreeAreGiven) {
    auto left = kit8::LoadPngResource(9402), middle = kit8::LoadPngResource(9403),
         right = kit8::LoadPngResource(9404);
    ASSERT_TRUE(left && middle && right);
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
        for (int x : {2, 30, 57}) EXPECT_EQ(PixelOf(canvas, x, 10), RGB(255, 255, 255)) << x;
    }
}

}  // namespace
