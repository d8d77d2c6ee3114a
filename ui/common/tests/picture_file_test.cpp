/*
 * Checks pictures that are found by path first and decoded on their first get(), and the pixels a
 * picture session keeps between openings. Each test writes small bitmaps with a chosen write time
 * into a folder of its own, then compares what FindFilePicture yields with the pixels of a direct
 * DecodePictureFile. The fixture runs GDI+ around each test and ends the picture session before
 * shutting GDI+ down. Tests start the session themselves, since some need to see the behaviour
 * without one.
 */
#include <ovelui/picture.h>
#include <ovelui/picture_cache.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 24-bit bitmap file of w x h in a pattern `shade` sets: files of the
// same size are the same length, whatever they show.
std::vector<BYTE> BmpFile(int w, int h, int shade) {
    // Bitmap rows are padded to a multiple of four bytes: w = 6 has 18 bytes of pixels and a row
    // of 20, so a 6 x 4 file is 54 + 80 = 134 bytes long.
    const DWORD rowBytes = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + rowBytes * static_cast<DWORD>(h);
    info.biSize = sizeof info;
    info.biWidth = w;
    // A positive height stores the rows bottom up, so y = 0 in the loop below is the lowest row of
    // the picture.
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    std::vector<BYTE> bytes(file.bfSize);
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* pixel = bytes.data() + file.bfOffBits + static_cast<DWORD>(y) * rowBytes + x * 3;
            // Bytes go blue, green, red and wrap at 256. The pixel at (0, 0) is 1, 3, 7 for shade
            // 1 and 2, 6, 14 for shade 2, so neighbouring shades differ.
            pixel[0] = static_cast<BYTE>(shade + x * 30);
            pixel[1] = static_cast<BYTE>(shade * 3 + y * 40);
            pixel[2] = static_cast<BYTE>(shade * 7 + (x ^ y) * 20);
        }
    return bytes;
}

// A FILETIME lists its low half first; the cast cuts the value to its lower 32 bits and the shift
// brings down the upper ones.
FILETIME Time(ULONGLONG value) { return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }
constexpr ULONGLONG kFirstTime = 133000000000000000ull;  // a day in 2022
// FILETIME counts in steps of 100 nanoseconds.
constexpr ULONGLONG kSecond = 10000000;

// Replaces a file already there. It returns void because an ASSERT macro returns from the function
// it stands in; a failure here ends Write, not the test that called it.
void Write(const std::wstring& path, const std::vector<BYTE>& bytes, ULONGLONG written) {
    const ovel::UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << ::GetLastError();
    DWORD done = 0;
    ASSERT_TRUE(::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    const FILETIME time = Time(written);
    // Set after the data, since writing would move the last-write time again. The handle closes on
    // return, which lets the test open the file at once.
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time));
}

// What the picture shows: its size and its pixels; nothing for null.
std::vector<Gdiplus::ARGB> Shown(Gdiplus::Bitmap* picture) {
    // Two nulls therefore compare equal, which the case of a removed file relies on.
    if (!picture) return {};
    const UINT w = picture->GetWidth(), h = picture->GetHeight();
    // Braces make a list of two elements, the width and the height, so pictures with the same run
    // of pixels but another shape still differ.
    std::vector<Gdiplus::ARGB> shown{w, h};
    Gdiplus::Color c;
    // Walks row by row: with w = 6, i = 7 is the pixel at x = 1, y = 1. An unreadable pixel counts
    // as 0, which no opaque pixel equals.
    for (UINT i = 0; i < w * h; ++i)
        shown.push_back(picture->GetPixel(static_cast<INT>(i % w), static_cast<INT>(i / w), &c) == Gdiplus::Ok
                            ? c.GetValue()
                            : 0);
    return shown;
}

// The file as a fresh decode shows it.
std::vector<Gdiplus::ARGB> ShownFresh(const std::wstring& path) {
    // The decoded picture is a temporary that lives until Shown has returned.
    return Shown(ovelui::DecodePictureFile(path.c_str()).get());
}

class PictureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        wchar_t temp[MAX_PATH] = {};
        ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
        // The counter keeps the tests of one process apart, the process id those of processes
        // running side by side.
        static int next = 0;
        folder_ = std::wstring(temp) + L"ovel-picture-files-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++next);
        ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
    }
    void TearDown() override {
        // Runs while GDI+ is still up, and also for tests that started no session or have already
        // ended theirs.
        ovelui::EndPictureSession();
        Gdiplus::GdiplusShutdown(token_);
        for (const std::wstring& name : made_) {
            const std::wstring path = In(name);
            // DeleteFileW fails on a directory, so the second call removes those. For a name a
            // test has already deleted both fail, and that is ignored.
            if (!::DeleteFileW(path.c_str())) ::RemoveDirectoryW(path.c_str());
        }
        ::RemoveDirectoryW(folder_.c_str());
    }
    std::wstring In(const std::wstring& name) const { return folder_ + L"\\" + name; }
    // A file of the folder, removed with it.
    std::wstring Make(const std::wstring& name, const std::vector<BYTE>& bytes, ULONGLONG written = kFirstTime) {
        // Noted before writing, so that a file whose writing failed halfway is removed too.
        made_.push_back(name);
        Write(In(name), bytes, written);
        return In(name);
    }
    // The window closes and opens again, with a GDI+ session of its own.
    void Reopen() {
        ovelui::EndPictureSession();
        Gdiplus::GdiplusShutdown(token_);
        Gdiplus::GdiplusStartupInput input;
        // token_ now stands for the new GDI+ session, the one TearDown has to shut down. Callers
        // must hold no picture across this call.
        ASSERT_EQ(Gdiplus::GdiplusStartup(&token_, &input, nullptr), Gdiplus::Ok);
        ovelui::StartPictureSession();
    }

    ULONG_PTR token_ = 0;
    std::wstring folder_;
    // Names within folder_, not paths; TearDown must remove them all, because only an empty folder
    // can be removed.
    std::vector<std::wstring> made_;
};

TEST_F(PictureFileTest, FoundWhenLoadedAndDecodedWhenFirstAskedFor) {
    const std::wstring picture = Make(L"picture.bmp", BmpFile(6, 4, 1));
    // A file that exists but holds no image, so finding it succeeds and decoding it fails.
    const std::wstring garbage = Make(L"garbage.bmp", std::vector<BYTE>(64, 0x5A));
    made_.push_back(L"folder.bmp");
    ASSERT_TRUE(::CreateDirectoryW(In(L"folder.bmp").c_str(), nullptr));
    struct {
        const char* what;
        std::wstring path;
        bool found, decodable;
    } const cases[] = {
        {"picture", picture, true, true},
        {"not a picture", garbage, true, false},
        {"missing", In(L"missing.bmp"), false, false},
        {"folder", In(L"folder.bmp"), false, false},
    };
    // The same answers are expected without a picture session and with one.
    for (bool kept : {false, true}) {
        if (kept) ovelui::StartPictureSession();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (kept ? ", kept" : ""));
            ovelui::BitmapPicture loaded = ovelui::FindFilePicture(c.path.c_str());
            // These two come before get(), which ends the pending state. Garbage goes from pending
            // and found to neither, with a null picture between; a missing file is neither from
            // the start.
            EXPECT_EQ(loaded.Pending(), c.found);
            EXPECT_EQ(loaded.Found(), c.found) << "found, not decoded yet";
            EXPECT_EQ(loaded.get() != nullptr, c.decodable);
            EXPECT_FALSE(loaded.Pending());
            EXPECT_EQ(loaded.Found(), c.decodable);
            if (c.decodable) {
                EXPECT_EQ(Shown(loaded.get()), ShownFresh(c.path));
            }
        }
    }
}

TEST_F(PictureFileTest, ARelativePathIsTheFileOfTheFolderCurrentAtLoad) {
    Make(L"relative.bmp", BmpFile(5, 5, 2));
    wchar_t before[MAX_PATH] = {};
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
    ovelui::BitmapPicture loaded = ovelui::FindFilePicture(L"relative.bmp");
    const ovelui::BitmapPicture missing = ovelui::FindFilePicture(L"missing.bmp");
    // No ASSERT stands between the two directory changes, so the old one always comes back;
    // Windows would not remove the folder while it is current.
    ASSERT_TRUE(::SetCurrentDirectoryW(before));  // a file dialog moved it before the first draw
    // Still undecoded here, so get() below succeeds only if the full path was settled at the find.
    EXPECT_TRUE(loaded.Pending());
    ASSERT_TRUE(loaded.Found());
    EXPECT_EQ(Shown(loaded.get()), ShownFresh(In(L"relative.bmp")));
    EXPECT_FALSE(missing.Found());
}

// Built from the kept pixels, in this open and the next (after its GDI+
// session), without reading the file again: it is held open for no one
// else meanwhile.
TEST_F(PictureFileTest, KeptPixelsDrawAsAFreshDecodeInThisOpenAndTheNext) {
    const std::wstring path = Make(L"kept.bmp", BmpFile(9, 7, 3));
    // Decoded before the file is held, while it can still be read.
    const std::vector<Gdiplus::ARGB> expected = ShownFresh(path);
    ASSERT_FALSE(expected.empty());
    ovelui::StartPictureSession();
    // This first draw inside the session is what fills the kept pixels.
    EXPECT_EQ(Shown(ovelui::FindFilePicture(path.c_str()).get()), expected);

    // Share mode 0 makes other opens for reading fail until the handle closes at the end of the
    // test.
    const ovel::UniqueHandle held(
        ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid()) << ::GetLastError();
    // Proves that the hold works; only then do the matches below show that the pixels came from
    // memory.
    ASSERT_FALSE(ovelui::DecodePictureFile(path.c_str())) << "the held file can still be read";
    EXPECT_EQ(Shown(ovelui::FindFilePicture(path.c_str()).get()), expected);
    Reopen();
    EXPECT_EQ(Shown(ovelui::FindFilePicture(path.c_str()).get()), expected);
}

// A file written or removed after an open is what the next open shows.
TEST_F(PictureFileTest, AFileChangedBetweenOpensIsReadAgain) {
    // Each case changes what it names: 8 x 3 has the old time but 126 bytes instead of 134, while
    // the two 6 x 4 files keep the length and differ in time.
    struct {
        const char* what;
        std::vector<BYTE> bytes;  // none: removed
        ULONGLONG written;
    } const cases[] = {
        {"another size", BmpFile(8, 3, 4), kFirstTime},
        {"same size, written later", BmpFile(6, 4, 5), kFirstTime + kSecond},
        {"same size, written earlier", BmpFile(6, 4, 6), kFirstTime - kSecond},
        {"removed", {}, 0},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each round keeps pixels from an earlier case out of this one.
        const std::wstring name = L"changed" + std::to_wstring(++round) + L".bmp";
        const std::wstring path = Make(name, BmpFile(6, 4, 0));
        ovelui::StartPictureSession();
        EXPECT_EQ(Shown(ovelui::FindFilePicture(path.c_str()).get()), ShownFresh(path));
        ovelui::EndPictureSession();
        if (c.bytes.empty())
            ASSERT_TRUE(::DeleteFileW(path.c_str()));
        else
            Write(path, c.bytes, c.written);
        ovelui::StartPictureSession();
        const ovelui::BitmapPicture next = ovelui::FindFilePicture(path.c_str());
        // Only the removed file has nothing to decode; both sides of the next line are then empty.
        EXPECT_EQ(next.Pending(), !c.bytes.empty());
        EXPECT_EQ(Shown(next.get()), ShownFresh(path));
        ovelui::EndPictureSession();
    }
}

// Found, then written before its first draw: it shows what it holds then,
// and those pixels are not kept under the size and time it was found with,
// which the file has again once it is put back.
TEST_F(PictureFileTest, AFileWrittenBeforeItsFirstDrawKeepsNoPixelsUnderItsOldStamp) {
    // Both are 134 bytes long, so the write time alone tells them apart.
    const std::vector<BYTE> original = BmpFile(6, 4, 7), replaced = BmpFile(6, 4, 8);
    const std::wstring path = Make(L"rewritten.bmp", original);
    const std::vector<Gdiplus::ARGB> shown = ShownFresh(path);
    ovelui::StartPictureSession();
    ovelui::BitmapPicture loaded = ovelui::FindFilePicture(path.c_str());
    Write(path, replaced, kFirstTime + kSecond);
    const std::vector<Gdiplus::ARGB> shownNow = ShownFresh(path);
    // If both patterns looked alike, the comparisons below would prove nothing.
    ASSERT_NE(shownNow, shown);
    EXPECT_EQ(Shown(loaded.get()), shownNow);
    loaded.reset();

    // Size and time are again those of the first find; pixels of shade 8 kept under them would
    // show up here instead of shade 7.
    Write(path, original, kFirstTime);
    EXPECT_EQ(Shown(ovelui::FindFilePicture(path.c_str()).get()), shown);
}

}  // namespace
