#include <ovelui/picture.h>
#include <ovelui/picture_cache.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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
        ovelui::EndPictureSession();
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
        ovelui::StartPictureSession();
        BitmapPtr first = ovelui::DecodedPicture(module, id, &MakePicture);
        BitmapPtr again = ovelui::DecodedPicture(module, id, &MakePicture);
        ovelui::EndPictureSession();  // the window closes; a later open
        ovelui::StartPictureSession();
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
        ovelui::EndPictureSession();
    }
}

// Within an open a picture that cannot be decoded is not decoded again; the
// next open tries once more.
TEST_F(PictureCacheTest, UndecodableStaysNullForTheRestOfTheOpen) {
    const HINSTANCE module = Module();
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open);
        ovelui::StartPictureSession();
        EXPECT_FALSE(ovelui::DecodedPicture(module, kUndecodable, &MakePicture));
        EXPECT_FALSE(ovelui::DecodedPicture(module, kUndecodable, &MakePicture));
        ovelui::EndPictureSession();
        EXPECT_EQ(g_decodes, open);
    }
}

TEST_F(PictureCacheTest, PicturesOfAnotherKindUnderTheSameIdAreKeptApart) {
    const HINSTANCE module = Module(), other = Module();
    ovelui::StartPictureSession();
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

// A picture found may have no picture to draw: it has no null test, no
// comparison with null and no ->, so `if (picture) picture->GetWidth()`
// does not compile; the picture is reached through get() alone.
template <typename P, typename = void>
struct HasArrow : std::false_type {};
template <typename P>
struct HasArrow<P, std::void_t<decltype(std::declval<const P&>().operator->())>> : std::true_type {};
template <typename P, typename = void>
struct HasDereference : std::false_type {};
template <typename P>
struct HasDereference<P, std::void_t<decltype(*std::declval<const P&>())>> : std::true_type {};
template <typename P, typename = void>
struct ComparesWithNull : std::false_type {};
template <typename P>
struct ComparesWithNull<P, std::void_t<decltype(std::declval<const P&>() == nullptr)>> : std::true_type {};
template <typename P, typename = void>
struct HasNot : std::false_type {};
template <typename P>
struct HasNot<P, std::void_t<decltype(!std::declval<const P&>())>> : std::true_type {};

template <typename P>
constexpr bool kOnlyGetReachesThePicture =
    !std::is_constructible_v<bool, const P&> && !std::is_convertible_v<const P&, bool> && !HasNot<P>::value &&
    !ComparesWithNull<P>::value && !HasArrow<P>::value && !HasDereference<P>::value;
static_assert(kOnlyGetReachesThePicture<ovelui::Picture>);
static_assert(kOnlyGetReachesThePicture<ovelui::BitmapPicture>);
// The trait tells them apart: a pointer type has each of them.
static_assert(!kOnlyGetReachesThePicture<std::unique_ptr<Gdiplus::Image>>);
static_assert(std::is_same_v<decltype(std::declval<const ovelui::Picture&>().get()), Gdiplus::Image*>);

// Found() says whether a picture was found and decodes nothing: a picture
// tested when it is loaded, or in a destructor, decodes at its first draw.
// Asked for, it decodes once, and one that cannot be decoded is not found
// from then on.
TEST_F(PictureCacheTest, FoundSaysFoundAndDecodesNothing) {
    const HINSTANCE module = Module();
    struct {
        const char* what;
        ovelui::Picture picture;
        bool found, pending, decodable;
    } cases[] = {
        {"found, decodable", ovelui::Picture(module, 0, &MakePicture), true, true, true},
        {"found, not decodable", ovelui::Picture(module, kUndecodable, &MakePicture), true, true, false},
        {"not found", ovelui::Picture(nullptr), false, false, false},
        {"given decoded", ovelui::Picture(MakePicture(module, 1).release()), true, false, true},
    };
    g_decodes = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ovelui::Picture& picture = c.picture;
        EXPECT_EQ(picture.Found(), c.found);
        EXPECT_EQ(picture.Pending(), c.pending);
    }
    EXPECT_EQ(g_decodes, 0);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_decodes = 0;
        Gdiplus::Image* decoded = c.picture.get();
        EXPECT_EQ(decoded != nullptr, c.decodable);
        EXPECT_EQ(c.picture.get(), decoded);
        EXPECT_EQ(g_decodes, c.pending ? 1 : 0);
        EXPECT_FALSE(c.picture.Pending());
        EXPECT_EQ(c.picture.Found(), c.decodable) << "decoded: nothing when it could not be";
    }
}

TEST_F(PictureCacheTest, PictureMovesKeepTheDecodingPendingAndResetDropsIt) {
    const HINSTANCE module = Module();
    ovelui::BitmapPicture bitmap(module, 0, &MakePicture);
    ovelui::Picture moved = std::move(bitmap);
    EXPECT_FALSE(bitmap.Pending());
    EXPECT_FALSE(bitmap.Found());
    EXPECT_TRUE(moved.Pending());
    EXPECT_EQ(g_decodes, 0);
    ASSERT_TRUE(moved.get());
    EXPECT_EQ(moved.get()->GetWidth(), static_cast<UINT>(kWidth));

    ovelui::Picture same(module, 0, &MakePicture);
    ovelui::Picture taken(std::move(same));
    EXPECT_FALSE(same.Pending());
    EXPECT_FALSE(same.Found());
    EXPECT_TRUE(taken.Pending());

    ovelui::Picture dropped(module, 0, &MakePicture);
    dropped.reset();
    EXPECT_FALSE(dropped.Pending());
    EXPECT_FALSE(dropped.Found());
    EXPECT_EQ(g_decodes, 1);

    ovelui::Picture released(module, 0, &MakePicture);
    std::unique_ptr<Gdiplus::Image> owned(released.release());
    EXPECT_TRUE(owned);
    EXPECT_FALSE(released.Found());
    EXPECT_EQ(g_decodes, 2);
}

// Assignment moves as the constructors do: a pending picture assigned over
// another hands its decoding on, and is null after.
TEST_F(PictureCacheTest, AssigningAPendingPictureHandsItsDecodingOn) {
    const HINSTANCE module = Module();
    struct {
        const char* what;
        ovelui::Picture target;
    } cases[] = {
        {"over a pending picture", ovelui::Picture(module, 1, &MakePicture)},
        {"over a decoded picture", ovelui::Picture(MakeOtherPicture(module, 0).release())},
        {"over none", ovelui::Picture()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_decodes = 0;
        ovelui::Picture source(module, 0, &MakePicture);
        c.target = std::move(source);
        EXPECT_FALSE(source.Found());
        EXPECT_FALSE(source.Pending());
        EXPECT_TRUE(c.target.Pending());
        EXPECT_EQ(g_decodes, 0);
        ASSERT_TRUE(c.target.get());
        EXPECT_EQ(c.target.get()->GetWidth(), static_cast<UINT>(kWidth));
        EXPECT_EQ(source.get(), nullptr);
        EXPECT_EQ(g_decodes, 1) << "only the picture assigned is decoded";
    }
    g_decodes = 0;
    ovelui::Picture picture(module, 1, &MakePicture);
    ovelui::BitmapPicture bitmap(module, 0, &MakePicture);
    picture = std::move(bitmap);
    EXPECT_FALSE(bitmap.Pending());
    ovelui::Picture& same = picture;
    picture = std::move(same);
    EXPECT_TRUE(picture.Pending()) << "assigned to itself, it stays as it was";
    ASSERT_TRUE(picture.get());
    EXPECT_EQ(picture.get()->GetWidth(), static_cast<UINT>(kWidth));
    EXPECT_EQ(g_decodes, 1);
}

// Bytes of the rows of pictures 0 (32 bits a pixel) and 2 (24, padded to
// whole bytes only).
constexpr size_t kPicture0Bytes = kWidth * 4 * kHeight, kPicture2Bytes = kWidth * 3 * kHeight;

// What an open draws before its opening path ends stays for the next open,
// what it draws after goes when it ends; each open keeps what its own
// opening path drew.
TEST_F(PictureCacheTest, OnlyTheOpeningPathsPixelsStayForTheNextOpen) {
    const HINSTANCE module = Module();
    auto draw = [&](UINT id) { EXPECT_TRUE(ovelui::DecodedPicture(module, id, &MakePicture)) << id; };
    struct {
        const char* what;
        UINT opening, after;  // the pictures drawn before and after the opening path ends
        int decodes;
        size_t kept;  // for the next open
    } const opens[] = {
        {"first", 0, 2, 2, kPicture0Bytes},
        {"its opening path draws the other", 2, 0, 1, kPicture2Bytes},
        {"and the first again", 0, 2, 1, kPicture0Bytes},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.what);
        g_decodes = 0;
        ovelui::StartPictureSession();
        EXPECT_TRUE(ovelui::DrawingOpeningPath());
        draw(open.opening);
        ovelui::EndOpeningPath();
        EXPECT_FALSE(ovelui::DrawingOpeningPath());
        draw(open.after);
        draw(open.after);
        ovelui::EndPictureSession();
        EXPECT_EQ(g_decodes, open.decodes);
        EXPECT_EQ(ovelui::KeptPixels().nextOpen, open.kept);
        EXPECT_EQ(ovelui::KeptPixels().thisOpen, 0u);
    }
}

// A heap that is destroyed gives its pages back, where the process heap
// keeps them.
DWORD ProcessHeaps() { return ::GetProcessHeaps(0, nullptr); }

TEST_F(PictureCacheTest, PixelsKeptForOneOpenGoBackToTheSystemWhenItEnds) {
    const HINSTANCE module = Module();
    MakePicture(module, 0);  // GDI+ has made a picture before the count
    ovelui::StartPictureSession();
    ovelui::EndOpeningPath();
    const DWORD heaps = ProcessHeaps();
    ASSERT_TRUE(ovelui::DecodedPicture(module, 0, &MakePicture));
    EXPECT_EQ(ovelui::KeptPixels().thisOpen, kPicture0Bytes);
    EXPECT_EQ(ProcessHeaps(), heaps + 1) << "this open's pixels in a heap of their own";
    ovelui::EndPictureSession();
    EXPECT_EQ(ovelui::KeptPixels().thisOpen, 0u);
    EXPECT_EQ(ProcessHeaps(), heaps) << "and the heap destroyed";
}

// A window whose paint draws picture 0 of `g_paintModule`.
HINSTANCE g_paintModule = nullptr;
bool g_painted = false;

LRESULT CALLBACK PaintingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return ::DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    ::BeginPaint(window, &paint);
    g_painted = ovelui::DecodedPicture(g_paintModule, 0, &MakePicture) != nullptr;
    ::EndPaint(window, &paint);
    return 0;
}

template <typename Pred>
bool WaitUntil(Pred pred) {
    const DWORD start = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - start > 10000) return pred();
        ::Sleep(1);
    }
    return true;
}

// The opening path ends at the window thread's first idle moment: after
// the paints the open leaves waiting, even when its end was due before
// them.
TEST_F(PictureCacheTest, TheOpeningPathEndsOnceTheOpensPaintsAreDone) {
    g_paintModule = Module();
    g_painted = false;
    WNDCLASSW paintingClass = {};
    paintingClass.lpfnWndProc = &PaintingWindow;
    paintingClass.hInstance = ::GetModuleHandleW(nullptr);
    paintingClass.lpszClassName = L"OvelPictureOpeningWindow";
    ::RegisterClassW(&paintingClass);
    ovelui::StartPictureSession();
    const HWND window = ::CreateWindowExW(0, paintingClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40,
                                          nullptr, nullptr, paintingClass.hInstance, nullptr);
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([] { return (HIWORD(::GetQueueStatus(QS_TIMER)) & QS_TIMER) != 0; }))
        << "the opening path's end is due";
    EXPECT_NE(HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT, 0u) << "with the paint still waiting";
    EXPECT_TRUE(WaitUntil([] {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
        return !ovelui::DrawingOpeningPath();
    }));
    EXPECT_TRUE(g_painted);
    ::DestroyWindow(window);
    ovelui::EndPictureSession();
    EXPECT_EQ(ovelui::KeptPixels().nextOpen, kPicture0Bytes) << "what the paint drew stays for the next open";
}

// A picture found while a window was open and first asked for after it
// closed is not made: the window's GDI+ is stopping. One found outside any
// open, or asked for in a later open, is made.
TEST_F(PictureCacheTest, APictureAskedForAfterItsOpenEndedIsNotMade) {
    const HINSTANCE module = Module();
    ovelui::StartPictureSession();
    const ovelui::BitmapPicture late(module, 0, &MakePicture), inNextOpen(module, 2, &MakePicture);
    ovelui::EndPictureSession();
    const ovelui::BitmapPicture outside(module, 1, &MakePicture);
    g_decodes = 0;
    EXPECT_TRUE(late.Found());
    EXPECT_EQ(late.get(), nullptr);
    EXPECT_EQ(g_decodes, 0) << "nothing made without the window's GDI+";
    EXPECT_TRUE(outside.get());
    EXPECT_EQ(g_decodes, 1);
    ovelui::StartPictureSession();
    EXPECT_TRUE(inNextOpen.get());
    ovelui::EndPictureSession();
}

// A window whose GDI+ did not start makes no picture while it is open,
// whenever the picture was found; what it found is refused after it closes
// as a closed window's is, and made in a later open with GDI+. Neither kind
// of open starts while the other is open.
TEST_F(PictureCacheTest, AWindowWithoutGdiplusMakesNoPicture) {
    const HINSTANCE module = Module();
    const ovelui::BitmapPicture before(module, 0, &MakePicture);
    ovelui::RefusePictures();
    ovelui::StartPictureSession();
    EXPECT_FALSE(ovelui::PictureSessionOpen()) << "a window is open already";
    const ovelui::BitmapPicture inWindow(module, 1, &MakePicture), afterClose(module, 2, &MakePicture),
        inNextOpen(module, 1, &MakePicture);
    g_decodes = 0;
    EXPECT_EQ(before.get(), nullptr);
    EXPECT_EQ(inWindow.get(), nullptr);
    EXPECT_EQ(ovelui::DecodedPicture(module, 3, &MakePicture), nullptr);
    ovelui::EndPictureSession();
    EXPECT_TRUE(afterClose.Found());
    EXPECT_EQ(afterClose.get(), nullptr);
    EXPECT_EQ(g_decodes, 0) << "nothing made without the window's GDI+";
    EXPECT_TRUE(ovelui::DecodedPicture(module, 3, &MakePicture)) << "no window open";

    ovelui::StartPictureSession();
    ovelui::RefusePictures();
    EXPECT_TRUE(ovelui::PictureSessionOpen()) << "a window is open already";
    g_decodes = 0;
    EXPECT_TRUE(inNextOpen.get()) << "its refusal is not kept";
    EXPECT_EQ(g_decodes, 1);
    ovelui::EndPictureSession();
}

}  // namespace
