#include <ovelui/picture.h>
#include <ovelui/picture_cache.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using ovelui::BitmapPtr;

constexpr int kWidth = 7, kHeight = 5;  // rows of 21 bytes at 24 bits: padded
constexpr UINT kUndecodable = 99;

// The pixel formats a decoder may give, by picture id.
constexpr Gdiplus::PixelFormat kFormats[] = {PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat24bppRGB,
                                             PixelFormat32bppRGB, PixelFormat8bppIndexed};

int g_decodes = 0;

// A picture of the format `id` names: a pattern of colours, a palette of
// four for the indexed one, and a resolution other than the screen's.
BitmapPtr MakePicture(HINSTANCE, UINT id) {
    ++g_decodes;
    if (id >= std::size(kFormats)) return nullptr;
    const Gdiplus::PixelFormat format = kFormats[id];
    BitmapPtr bitmap(new Gdiplus::Bitmap(kWidth, kHeight, format));
    const bool indexed = Gdiplus::IsIndexedPixelFormat(format);
    if (indexed) {
        std::vector<BYTE> block(sizeof(Gdiplus::ColorPalette) + 3 * sizeof(Gdiplus::ARGB));
        auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(block.data());
        palette->Flags = Gdiplus::PaletteFlagsHasAlpha;
        palette->Count = 4;
        const Gdiplus::ARGB colours[] = {0xFF102030, 0x80C04020, 0x00000000, 0xFFFFFFFF};
        std::memcpy(palette->Entries, colours, sizeof colours);
        bitmap->SetPalette(palette);
    }
    Gdiplus::Rect area(0, 0, kWidth, kHeight);
    Gdiplus::BitmapData data{};
    const Gdiplus::PixelFormat written = indexed ? format : PixelFormat32bppARGB;
    bitmap->LockBits(&area, Gdiplus::ImageLockModeWrite, written, &data);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
        for (int x = 0; x < kWidth; ++x) {
            if (indexed)
                row[x] = static_cast<BYTE>((x + y) % 4);
            else  // opaque and half-transparent columns in turn
                reinterpret_cast<Gdiplus::ARGB*>(row)[x] = (x & 1 ? 0xFF000000u : 0x80000000u) |
                                                           static_cast<Gdiplus::ARGB>(x * 36) << 16 |
                                                           static_cast<Gdiplus::ARGB>(y * 50) << 8 |
                                                           static_cast<Gdiplus::ARGB>((x + y) * 20);
        }
    }
    bitmap->UnlockBits(&data);
    bitmap->SetResolution(120, 72);
    return bitmap;
}

// Another kind of picture under the same ids.
BitmapPtr MakeOtherPicture(HINSTANCE, UINT) {
    ++g_decodes;
    return BitmapPtr(new Gdiplus::Bitmap(3, 3, PixelFormat32bppARGB));
}

// The bytes of a bitmap's rows in its own format.
std::vector<BYTE> RowsOf(Gdiplus::Bitmap& bitmap) {
    const Gdiplus::PixelFormat format = bitmap.GetPixelFormat();
    const UINT rowBytes = (bitmap.GetWidth() * Gdiplus::GetPixelFormatSize(format) + 7) / 8;
    std::vector<BYTE> rows(rowBytes * bitmap.GetHeight());
    Gdiplus::Rect area(0, 0, static_cast<INT>(bitmap.GetWidth()), static_cast<INT>(bitmap.GetHeight()));
    Gdiplus::BitmapData data{};
    EXPECT_EQ(bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, format, &data), Gdiplus::Ok);
    for (UINT y = 0; y < bitmap.GetHeight(); ++y)
        std::memcpy(&rows[y * rowBytes], static_cast<BYTE*>(data.Scan0) + static_cast<INT>(y) * data.Stride, rowBytes);
    bitmap.UnlockBits(&data);
    return rows;
}

std::vector<BYTE> PaletteOf(Gdiplus::Bitmap& bitmap) {
    const INT size = bitmap.GetPaletteSize();
    std::vector<BYTE> palette(size > 0 ? static_cast<size_t>(size) : 0);
    if (size > 0) bitmap.GetPalette(reinterpret_cast<Gdiplus::ColorPalette*>(palette.data()), size);
    return palette;
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        g_decodes = 0;
    }
    void TearDown() override {
        ovelui::KeepDecodedPictures(false);
        Gdiplus::GdiplusShutdown(token_);
    }
    // A module of its own per test: the kept pixels outlive each test.
    static HINSTANCE Module() {
        static UINT_PTR next = 0x10000;
        return reinterpret_cast<HINSTANCE>(next += 0x10000);
    }

    ULONG_PTR token_ = 0;
};

TEST_F(PictureCacheTest, EveryLoadDecodesWhileNotKept) {
    const HINSTANCE module = Module();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(ovelui::DecodedPicture(module, 0, &MakePicture));
    EXPECT_EQ(g_decodes, 2);
}

TEST_F(PictureCacheTest, KeptPixelsBuildThePictureAgainInThisOpenAndTheNext) {
    const HINSTANCE module = Module();
    for (UINT id = 0; id < std::size(kFormats); ++id) {
        SCOPED_TRACE(id);
        BitmapPtr reference = MakePicture(module, id);
        g_decodes = 0;
        ovelui::KeepDecodedPictures(true);
        BitmapPtr first = ovelui::DecodedPicture(module, id, &MakePicture);
        BitmapPtr again = ovelui::DecodedPicture(module, id, &MakePicture);
        ovelui::KeepDecodedPictures(false);  // the window closes; a later open
        ovelui::KeepDecodedPictures(true);
        BitmapPtr later = ovelui::DecodedPicture(module, id, &MakePicture);
        EXPECT_EQ(g_decodes, 1);
        for (Gdiplus::Bitmap* built : {first.get(), again.get(), later.get()}) {
            ASSERT_TRUE(built);
            EXPECT_EQ(built->GetPixelFormat(), kFormats[id]);
            EXPECT_EQ(built->GetWidth(), static_cast<UINT>(kWidth));
            EXPECT_EQ(built->GetHeight(), static_cast<UINT>(kHeight));
            EXPECT_EQ(built->GetHorizontalResolution(), 120.0f);
            EXPECT_EQ(built->GetVerticalResolution(), 72.0f);
            EXPECT_EQ(RowsOf(*built), RowsOf(*reference));
            EXPECT_EQ(PaletteOf(*built), PaletteOf(*reference));
        }
        EXPECT_NE(again.get(), later.get());  // each load owns its bitmap
        ovelui::KeepDecodedPictures(false);
    }
}

TEST_F(PictureCacheTest, UndecodableStaysNullWithoutDecodingAgain) {
    const HINSTANCE module = Module();
    ovelui::KeepDecodedPictures(true);
    EXPECT_FALSE(ovelui::DecodedPicture(module, kUndecodable, &MakePicture));
    EXPECT_FALSE(ovelui::DecodedPicture(module, kUndecodable, &MakePicture));
    EXPECT_EQ(g_decodes, 1);
}

TEST_F(PictureCacheTest, PicturesOfAnotherKindUnderTheSameIdAreKeptApart) {
    const HINSTANCE module = Module(), other = Module();
    ovelui::KeepDecodedPictures(true);
    for (int round = 0; round < 2; ++round) {
        BitmapPtr png = ovelui::DecodedPicture(module, 0, &MakePicture);
        BitmapPtr bitmap = ovelui::DecodedPicture(module, 0, &MakeOtherPicture);
        BitmapPtr elsewhere = ovelui::DecodedPicture(other, 0, &MakeOtherPicture);
        ASSERT_TRUE(png && bitmap && elsewhere);
        EXPECT_EQ(png->GetWidth(), static_cast<UINT>(kWidth));
        EXPECT_EQ(bitmap->GetWidth(), 3u);
        EXPECT_EQ(elsewhere->GetWidth(), 3u);
    }
    EXPECT_EQ(g_decodes, 3);
}

TEST_F(PictureCacheTest, PictureDecodesWhenFirstAskedForAndOnce) {
    const HINSTANCE module = Module();
    struct {
        UINT id;
        bool decodable;
    } const cases[] = {{0, true}, {kUndecodable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        g_decodes = 0;
        ovelui::Picture picture(module, c.id, &MakePicture);
        EXPECT_TRUE(picture.Pending());
        EXPECT_EQ(g_decodes, 0);
        EXPECT_EQ(static_cast<bool>(picture), c.decodable);
        EXPECT_FALSE(picture.Pending());
        Gdiplus::Image* decoded = picture.get();
        EXPECT_EQ(picture.get(), decoded);
        EXPECT_EQ(picture == nullptr, !c.decodable);
        EXPECT_EQ(g_decodes, 1);
    }
}

TEST_F(PictureCacheTest, PictureMovesKeepTheDecodingPendingAndResetDropsIt) {
    const HINSTANCE module = Module();
    ovelui::BitmapPicture bitmap(module, 0, &MakePicture);
    ovelui::Picture moved = std::move(bitmap);
    EXPECT_FALSE(bitmap.Pending());
    EXPECT_FALSE(bitmap);
    EXPECT_TRUE(moved.Pending());
    EXPECT_EQ(g_decodes, 0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->GetWidth(), static_cast<UINT>(kWidth));

    ovelui::Picture same(module, 0, &MakePicture);
    ovelui::Picture taken(std::move(same));
    EXPECT_FALSE(same.Pending());
    EXPECT_FALSE(same);
    EXPECT_TRUE(taken.Pending());

    ovelui::Picture dropped(module, 0, &MakePicture);
    dropped.reset();
    EXPECT_FALSE(dropped.Pending());
    EXPECT_FALSE(dropped);
    EXPECT_EQ(g_decodes, 1);

    ovelui::Picture released(module, 0, &MakePicture);
    std::unique_ptr<Gdiplus::Image> owned(released.release());
    EXPECT_TRUE(owned);
    EXPECT_FALSE(released);
    EXPECT_EQ(g_decodes, 2);
}

}  // namespace
