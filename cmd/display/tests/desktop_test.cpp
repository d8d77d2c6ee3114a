// Wallpaper and screen-saver models and commands in this process, on the
// prefix user's own hive (the engine's stored user is this process's
// account). The values touched, the system colour and the screen-saver
// folders' fixture files are restored afterwards.
#include <ovelcmd/display/screen_saver.h>
#include <ovelcmd/display/wallpaper.h>
#include <ovelcmd/engine/user_context.h>

#include <ovel/unique_handle.h>
#include <simnb/state.h>
#include <testsupport/desktop.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>
#include <shlobj.h>
#include <userenv.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ovelcmd::display;

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kColorsKey[] = L"Control Panel\\Colors";
constexpr wchar_t kSourceKey[] = L"Software\\Microsoft\\Internet Explorer\\Desktop\\General";
// Relative to HKEY_USERS: the hive of the local system account, whose identifier is S-1-5-18.
constexpr wchar_t kSystemDesktopKey[] = L"S-1-5-18\\Control Panel\\Desktop";

// A missing value and an empty text stay distinct, and several checks below depend on that
// difference.
std::optional<std::wstring> UserText(const wchar_t* key, const wchar_t* name) {
    return testsupport::RegGetString(HKEY_CURRENT_USER, key, name);
}

// The listed values of HKEY_CURRENT_USER as they were, put back at the end.
class SavedUserValues {
public:
    // Reads the values at construction, in list order, so that saved_[i] belongs to values_[i].
    SavedUserValues(std::vector<std::pair<const wchar_t*, const wchar_t*>> values) : values_(std::move(values)) {
        for (const auto& [key, name] : values_) saved_.push_back(UserText(key, name));
    }
    ~SavedUserValues() {
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const auto& [key, name] = values_[i];
            // A value that was missing before is deleted, not written back as an empty text.
            if (saved_[i]) testsupport::RegSetString(HKEY_CURRENT_USER, key, name, *saved_[i]);
            else testsupport::RegDeleteValue(HKEY_CURRENT_USER, key, name);
        }
    }

private:
    // Holds bare pointers, so the key and value names must outlive the object, as literals and the
    // constants above do.
    std::vector<std::pair<const wchar_t*, const wchar_t*>> values_;
    std::vector<std::optional<std::wstring>> saved_;
};

std::wstring OwnName() { return ovelcmd::OwnAccountName(); }

// The optional number goes to parameter 0, and each text to the index it names. A command that
// takes a number therefore gets its user name at index 1.
template <typename C>
void RunWith(C& command, const std::vector<std::pair<int, std::wstring>>& texts, std::optional<int> value = {}) {
    if (value) command.SetParam(0, *value);
    for (const auto& [index, text] : texts) command.SetParam(index, text);
    command.Run();
}

std::wstring TextResult(const Command& c) {
    std::wstring text;
    c.GetResult(0, text);
    return text;
}
int ValueResult(const Command& c) {
    // Starts at a number that none of the expected results equals.
    int value = -1;
    c.GetResult(0, value);
    return value;
}

// A file that is missing or cannot be opened gives the same empty text as an empty file; the tests
// read it as "no picture there".
std::string FileBytes(const std::wstring& path) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(::GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    if (!bytes.empty()) ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    // Cuts the buffer to what was really read, so a failed or short read leaves no padding of zero
    // bytes.
    bytes.resize(read);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failure here leaves this helper only: the calling test is marked as failed but goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << testing::PrintToString(path);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

// The folder is shared by all tests of this process. Creating it again fails without harm, so the
// result is not looked at.
std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"ovel-wallpaper-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Builds the path from the profile of this process's own account, which is also the user the tests
// store for.
std::wstring ShownPicture() {
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    wchar_t profile[MAX_PATH] = {};
    DWORD chars = MAX_PATH;
    ::GetUserProfileDirectoryW(token, profile, &chars);
    ::CloseHandle(token);
    return std::wstring(profile) + L"\\Appdata\\Roaming\\Microsoft\\Windows\\Themes\\TranscodedWallpaper.jpg";
}

// GDI+ objects must be destroyed before the library is shut down, so a scope has to be declared
// ahead of them.
class GdiplusScope {
public:
    GdiplusScope() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiplusScope() { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

// A 4 x 3 picture saved in the given format.
void WritePicture(const std::wstring& path, const wchar_t* mime) {
    GdiplusScope gdiplus;
    Gdiplus::Bitmap bitmap(4, 3, PixelFormat24bppRGB);
    CLSID encoder = {};
    // A negative result means that no encoder exists for the type, and the class identifier must
    // not be used then.
    ASSERT_GE(GetImageEncoderClsid(mime, &encoder), 0);
    ASSERT_EQ(bitmap.Save(path.c_str(), &encoder, nullptr), Gdiplus::Ok);
}

// A picture that cannot be loaded keeps these defaults, so its size reads as 0 x 0.
struct Decoded {
    bool loaded = false;
    bool jpeg = false;
    UINT width = 0, height = 0;
};
Decoded Decode(const std::wstring& path) {
    GdiplusScope gdiplus;
    Decoded out;
    // Declared after the scope and so destroyed before the shutdown. GDI+ keeps the file locked
    // while the image lives; its release on return lets the tests delete or replace the file.
    auto image = std::make_unique<Gdiplus::Image>(path.c_str());
    if (image->GetLastStatus() != Gdiplus::Ok) return out;
    out.loaded = true;
    GUID format = {};
    image->GetRawFormat(&format);
    // Tells the format from the file's content, not its name: PNG data saved under a .jpg name
    // gives false.
    out.jpeg = IsEqualGUID(format, Gdiplus::ImageFormatJPEG);
    out.width = image->GetWidth();
    out.height = image->GetHeight();
    return out;
}

// ---- Wallpaper ----------------------------------------------------------------

class WallpaperTest : public ::testing::Test {
protected:
    // The served user's token is that of the session's shell.
    static void SetUpTestSuite() {
        // One shell serves the whole suite. It is held by a pointer so that it ends in
        // TearDownTestSuite and not at some point during program exit.
        shell_ = new testsupport::ShellDesktop(L"wallpaper");
        shell_->Start();
    }
    static void TearDownTestSuite() {
        delete shell_;
        shell_ = nullptr;
    }
    void SetUp() override {
        // Sets the stored user before the identifier is refreshed, and undoes the other user that
        // one test leaves behind.
        ovelcmd::TheUserContext().SetUser(OwnName());
        ovelcmd::RefreshLoggedOnUserSid();
        shown_ = ShownPicture();
        // An empty file counts as none here, so it is not put back afterwards.
        hadShown_ = !FileBytes(shown_).empty();
        if (hadShown_) savedShown_ = FileBytes(shown_);
        ::DeleteFileW(shown_.c_str());
        ::SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, appliedBefore_, 0);
    }
    // Runs before the members are destroyed, so saved_ restores the registry values last, after
    // the earlier wallpaper has been applied again. The flags of 0 apply that wallpaper without
    // writing it to the profile.
    void TearDown() override {
        ::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, appliedBefore_, 0);
        ::DeleteFileW(shown_.c_str());
        if (hadShown_) WriteFileBytes(shown_, savedShown_);
        // Removed so that a later test can tell a write by their presence, as the one with the
        // refused user does.
        for (const wchar_t* name : {L"WallpaperStyle", L"TileWallpaper"})
            testsupport::RegDeleteValue(HKEY_USERS, kSystemDesktopKey, name);
    }

    static testsupport::ShellDesktop* shell_;
    testsupport::ScopedSimInstance sim_{L"wallpaper"};
    // Captured while the fixture is being constructed, so before SetUp or the test body can change
    // anything.
    SavedUserValues saved_{{{kDesktopKey, L"WallpaperStyle"},
                            {kDesktopKey, L"TileWallpaper"},
                            {kDesktopKey, L"Wallpaper"},
                            {kSourceKey, L"WallpaperSource"},
                            {kColorsKey, L"Background"}}};
    std::wstring shown_;
    bool hadShown_ = false;
    std::string savedShown_;
    wchar_t appliedBefore_[MAX_PATH] = {};
    std::wstring folder_ = TempFolder();
};

// The picture the desktop shows now.
std::wstring AppliedWallpaper() {
    // Asks the system for the picture instead of reading the registry value, because one test
    // needs the two to differ.
    wchar_t applied[MAX_PATH] = {};
    ::SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, applied, 0);
    return applied;
}
testsupport::ShellDesktop* WallpaperTest::shell_ = nullptr;

TEST_F(WallpaperTest, JpegIsCopiedAndTheSourceCrossesWithSlashes) {
    // The extension is in capitals and the content is no picture at all, so the copy succeeds only
    // if the name is matched without regard to case and nothing is decoded.
    const std::wstring picture = folder_ + L"\\beach.JPEG";
    WriteFileBytes(picture, "not decoded: copied as it is");
    std::wstring slashed = picture;
    for (wchar_t& c : slashed)
        if (c == L'\\') c = L'/';

    CmdWallpaper::SetWallpaper set;
    RunWith(set, {{0, slashed}, {1, OwnName()}});

    EXPECT_EQ(FileBytes(shown_), "not decoded: copied as it is");
    EXPECT_EQ(AppliedWallpaper(), shown_);
    // Two paths are stored: the source with its backslashes restored, and the copy that is really
    // shown. The get command returns the source, again with forward slashes.
    EXPECT_EQ(UserText(kSourceKey, L"WallpaperSource"), picture);
    EXPECT_EQ(UserText(kDesktopKey, L"Wallpaper"), shown_);
    CmdWallpaper::GetWallpaperFileName get;
    RunWith(get, {{0, L""}});
    EXPECT_EQ(TextResult(get), slashed);
}

TEST_F(WallpaperTest, OtherPicturesAreConvertedToJpegExceptOnModel28) {
    const std::wstring png = folder_ + L"\\photo.png";
    WritePicture(png, L"image/png");
    CmdWallpaper::SetWallpaper set;
    // An empty user name is accepted, unlike an unknown one: the picture is still written.
    RunWith(set, {{0, png}, {1, L""}});
    const Decoded decoded = Decode(shown_);
    ASSERT_TRUE(decoded.loaded);
    EXPECT_TRUE(decoded.jpeg);
    // The size of 4 x 3 is that of the picture drawn above, so the conversion must not scale it.
    EXPECT_EQ(decoded.width, 4u);
    EXPECT_EQ(decoded.height, 3u);

    // Set between two runs in the same process, so the second command has to see the new model.
    // The earlier picture is deleted to make sure that the bytes compared come from the second
    // run.
    simnb::SetString(L"Bios", L"ModelName", L"KA200");  // model number 28
    ::DeleteFileW(shown_.c_str());
    CmdWallpaper::SetWallpaper copy;
    RunWith(copy, {{0, png}, {1, L""}});
    EXPECT_EQ(FileBytes(shown_), FileBytes(png));
}

// The local service's hive (HKEY_USERS\\S-1-5-19), made when a fresh prefix
// has none and then removed again; otherwise only the values are.
class LocalServiceHive {
public:
    static constexpr wchar_t kDesktop[] = L"S-1-5-19\\Control Panel\\Desktop";
    static constexpr wchar_t kSource[] = L"S-1-5-19\\Software\\Microsoft\\Internet Explorer\\Desktop\\General";
    LocalServiceHive() {
        // Closed at the end of the constructor, so no handle of this object is open when the tree
        // is deleted later.
        ovel::UniqueRegKey hive;
        ::RegCreateKeyExW(HKEY_USERS, L"S-1-5-19", 0, nullptr, 0, KEY_READ, nullptr, hive.put(), &made_);
    }
    ~LocalServiceHive() {
        // The whole tree goes only if this object created it. In a hive that was already there,
        // just the two values written by the test are removed.
        if (made_ == REG_CREATED_NEW_KEY) {
            testsupport::RegDeleteTree(HKEY_USERS, L"S-1-5-19");
            return;
        }
        testsupport::RegDeleteValue(HKEY_USERS, kDesktop, L"Wallpaper");
        testsupport::RegDeleteValue(HKEY_USERS, kSource, L"WallpaperSource");
    }

private:
    DWORD made_ = 0;
};

// In the command server this process's own hive is the local system's: the
// picture is stored in the stored user's hive alone. Wine runs nothing as
// the local system and has one user, whose shell token the command needs:
// here "LOCAL SERVICE" stands for the stored user, and this process's own
// hive for the server's.
TEST_F(WallpaperTest, TheShownPictureIsStoredInTheUsersHiveAloneNotTheProcesss) {
    // Declared first, so that it is destroyed after everything else in the test is done with the
    // hive.
    const LocalServiceHive userHive;
    ovelcmd::TheUserContext().SetUser(L"LOCAL SERVICE");
    // Stops the test unless the name has led to this identifier, since the writes would otherwise
    // land in another hive.
    ASSERT_EQ(ovelcmd::TheUserContext().GetUserSid(), L"S-1-5-19");
    // Marks both values in the process's own hive, so that a stray write there shows as a change.
    testsupport::RegSetString(HKEY_CURRENT_USER, kDesktopKey, L"Wallpaper", L"C:\\before.jpg");
    testsupport::RegSetString(HKEY_CURRENT_USER, kSourceKey, L"WallpaperSource", L"C:\\before.png");
    const std::wstring picture = folder_ + L"\\shown.jpg";
    WriteFileBytes(picture, "shown");

    // The first path is merely recorded as the source; the test creates no such file. The second
    // is the picture to show.
    ShowWallpaper(L"D:/Pics/beach.png", picture);

    // The picture is on the desktop although the process's own value still names another file, so
    // applying it must not save it to the caller's profile.
    EXPECT_EQ(AppliedWallpaper(), picture);
    EXPECT_EQ(testsupport::RegGetString(HKEY_USERS, LocalServiceHive::kDesktop, L"Wallpaper"), picture);
    EXPECT_EQ(testsupport::RegGetString(HKEY_USERS, LocalServiceHive::kSource, L"WallpaperSource"),
              L"D:\\Pics\\beach.png");
    EXPECT_EQ(UserText(kDesktopKey, L"Wallpaper"), std::wstring(L"C:\\before.jpg"))
        << "stored in the process's own hive";
    EXPECT_EQ(UserText(kSourceKey, L"WallpaperSource"), std::wstring(L"C:\\before.png"));
}

TEST_F(WallpaperTest, StyleTableBothWaysAndUnderTheSystemAccount) {
    // Types 3 and 4 share style "0" and differ in the tile value alone, so both texts are needed
    // to read a type back. Type 7 has no row: it stores two empty texts, which read back as 0.
    const struct {
        int type;
        const wchar_t* style;
        const wchar_t* tile;
        int readBack;
    } cases[] = {{0, L"10", L"0", 0}, {1, L"6", L"0", 1}, {2, L"2", L"0", 2},
                 {3, L"0", L"1", 3},  {4, L"0", L"0", 4}, {7, L"", L"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CmdWallpaper::SetWallpaperStyle set;
        RunWith(set, {{1, OwnName()}}, c.type);
        EXPECT_EQ(UserText(kDesktopKey, L"WallpaperStyle"), c.style);
        EXPECT_EQ(UserText(kDesktopKey, L"TileWallpaper"), c.tile);
        // The same pair must also be stored for the system account, beside the user's own values.
        EXPECT_EQ(testsupport::RegGetString(HKEY_USERS, kSystemDesktopKey, L"WallpaperStyle"), c.style);
        EXPECT_EQ(testsupport::RegGetString(HKEY_USERS, kSystemDesktopKey, L"TileWallpaper"), c.tile);
        CmdWallpaper::GetWallpaperType get;
        RunWith(get, {{0, L""}});
        EXPECT_EQ(ValueResult(get), c.readBack);
    }
    // No row has "10" with "1" or "2" with "1".
    EXPECT_EQ(WallpaperTypeOf(L"10", L"1"), 0);
    EXPECT_EQ(WallpaperTypeOf(L"2", L"1"), 0);
}

TEST_F(WallpaperTest, BackgroundColourIsAppliedAndStoredAsGiven) {
    // The colour belongs to the whole session and not to this process, so it is remembered here
    // and set back at the end.
    const DWORD before = ::GetSysColor(COLOR_BACKGROUND);
    CmdWallpaper::SetWallpaperBackground set;
    RunWith(set, {{0, L"255 128 0"}, {1, OwnName()}});
    // A COLORREF holds red in its lowest byte: 255 is 0xFF, 128 gives 0x80 one byte up, and blue
    // adds 0.
    EXPECT_EQ(::GetSysColor(COLOR_BACKGROUND), 0x80FFu);
    EXPECT_EQ(UserText(kColorsKey, L"Background"), L"255 128 0");
    CmdWallpaper::GetBackgroundColor get;
    RunWith(get, {{0, L""}});
    EXPECT_EQ(TextResult(get), L"255 128 0");
    const int element = COLOR_BACKGROUND;
    ::SetSysColors(1, &element, &before);
}

// "10 20 30 40" takes 10 before the first blank, 40 after the last, and 20 from the start of what
// lies between. A text without a blank, such as "7", is red alone.
TEST(RgbText, SplitsAtTheFirstAndTheLastBlank) {
    const struct {
        const wchar_t* text;
        // Each part keeps its low byte, so 300, or 0x12C, becomes 0x2C, which is 44. A part that
        // is no number, such as "red", gives 0.
        COLORREF colour;
    } cases[] = {
        {L"255 128 0", 0x0080FF}, {L"300 0 0", 44},          {L"1 2 3", 0x030201},
        {L"10 20 30 40", RGB(10, 20, 40)}, {L"red 5 6", RGB(0, 5, 6)}, {L"7", RGB(7, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRgbText(c.text), c.colour) << testing::PrintToString(c.text);
}

TEST_F(WallpaperTest, ARefusedUserChangesNothing) {
    // The seeded values differ from those asked for below: style 3 would store "0", and the colour
    // "9 9 9".
    testsupport::RegSetString(HKEY_CURRENT_USER, kDesktopKey, L"WallpaperStyle", L"6");
    testsupport::RegSetString(HKEY_CURRENT_USER, kColorsKey, L"Background", L"1 2 3");
    const std::wstring picture = folder_ + L"\\refused.jpg";
    WriteFileBytes(picture, "x");

    CmdWallpaper::SetWallpaperStyle style;
    RunWith(style, {{1, L"SomeoneElse"}}, 3);
    CmdWallpaper::SetWallpaperBackground colour;
    RunWith(colour, {{0, L"9 9 9"}, {1, L"SomeoneElse"}});
    CmdWallpaper::SetWallpaper set;
    RunWith(set, {{0, picture}, {1, L"SomeoneElse"}});

    EXPECT_EQ(UserText(kDesktopKey, L"WallpaperStyle"), L"6");
    EXPECT_EQ(UserText(kColorsKey, L"Background"), L"1 2 3");
    EXPECT_FALSE(testsupport::RegGetString(HKEY_USERS, kSystemDesktopKey, L"WallpaperStyle"));
    // SetUp deleted the picture, so content here could only come from the refused command.
    EXPECT_TRUE(FileBytes(shown_).empty());
    EXPECT_EQ(ovelcmd::TheUserContext().GetUserName(), OwnName());
}

// ---- Screen savers ----------------------------------------------------------------

std::vector<ScreenSaverRecord> ParseList(const std::wstring& text) {
    std::vector<ScreenSaverRecord> out;
    std::size_t start = 0;
    // Every record ends with a bar, the last one included, so each pass moves just behind the bar
    // it found.
    for (std::size_t bar; (bar = text.find(L'|', start)) != std::wstring::npos; start = bar + 1) {
        const std::wstring record = text.substr(start, bar - start);
        // A record is text, number, text and number with slashes between: "a/0/b/1" splits into a,
        // 0, b and 1. Windows paths use backslashes and cannot hold a slash or a bar in a file
        // name, so the marks stay unambiguous.
        const std::size_t a = record.find(L'/'), b = record.find(L'/', a + 1), c = record.find(L'/', b + 1);
        out.push_back({record.substr(0, a), std::stoi(record.substr(a + 1, b - a - 1)), record.substr(b + 1, c - b - 1),
                       std::stoi(record.substr(c + 1))});
    }
    EXPECT_EQ(start, text.size()) << "text after the last record";
    return out;
}

class ScreenSaverTest : public ::testing::Test {
protected:
    // The folders end with a backslash, because file names are appended to them directly.
    static constexpr wchar_t kShiftora[] = L"C:\\Program Files\\Korvane\\Shiftora\\Resource\\";
    static constexpr wchar_t kShiftora86[] = L"C:\\Program Files (x86)\\Korvane\\Shiftora\\Resource\\";
    static constexpr wchar_t kSystem32[] = L"C:\\Windows\\System32\\";

    void SetUp() override {
        ovelcmd::TheUserContext().SetUser(OwnName());
        ovelcmd::RefreshLoggedOnUserSid();
        ::SystemParametersInfoW(SPI_GETSCREENSAVETIMEOUT, 0, &timeout_, 0);
        ::SystemParametersInfoW(SPI_GETSCREENSAVESECURE, 0, &secure_, 0);
        // The same three files go into both folders: one differs from a skipped name by its
        // capital, one has two dots, and one checks that equal names are listed for each folder.
        for (const wchar_t* folder : {kShiftora, kShiftora86})
            for (const wchar_t* file : {L"Scrnsave.scr", L"my.saver.scr", L"Twice.scr"}) Make(folder, file);
        Make(kSystem32, L"OvelBubbles.scr");
        Make(kSystem32, L"scrnsave.scr");
        Make(L"C:\\Windows\\", L"WLXPGSS.SCR");
    }
    void TearDown() override {
        for (const std::wstring& file : made_) ::DeleteFileW(file.c_str());
        // Goes from the innermost folder outwards. Windows refuses to remove a folder that still
        // holds something, so one with other content stays.
        for (const wchar_t* root : {L"C:\\Program Files\\Korvane", L"C:\\Program Files (x86)\\Korvane"}) {
            ::RemoveDirectoryW((std::wstring(root) + L"\\Shiftora\\Resource").c_str());
            ::RemoveDirectoryW((std::wstring(root) + L"\\Shiftora").c_str());
            ::RemoveDirectoryW(root);
        }
        ::SystemParametersInfoW(SPI_SETSCREENSAVETIMEOUT, timeout_, nullptr, 0);
        ::SystemParametersInfoW(SPI_SETSCREENSAVESECURE, secure_, nullptr, 0);
    }
    // Creates the file when it is not there yet (and removes it afterwards).
    void Make(const std::wstring& folder, const wchar_t* file) {
        ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        const std::wstring path = folder + file;
        // A file that is already there is neither overwritten nor recorded, so TearDown leaves it
        // in place.
        if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return;
        WriteFileBytes(path, "scr");
        made_.push_back(path);
    }
    // The list comes back as narrow text and is widened byte by byte, which is enough for the
    // ASCII paths used here.
    static std::vector<ScreenSaverRecord> List() {
        CmdScreenSaver::GetList get;
        RunWith(get, {{0, L""}});
        std::string text;
        get.GetResult(0, text);
        return ParseList(std::wstring(text.begin(), text.end()));
    }
    // Adds up the marks for each path, so a path listed twice and marked both times would give 2
    // and fail a check for 1.
    static std::map<std::wstring, int> Current(const std::vector<ScreenSaverRecord>& list) {
        std::map<std::wstring, int> out;
        for (const auto& r : list) out[r.filePath] += r.currentlyUse;
        return out;
    }

    SavedUserValues saved_{{{kDesktopKey, L"SCRNSAVE.EXE"},
                            {kDesktopKey, L"ScreenSaveTimeOut"},
                            {kDesktopKey, L"ScreenSaverIsSecure"}}};
    std::vector<std::wstring> made_;
    UINT timeout_ = 0;
    BOOL secure_ = FALSE;
};

TEST_F(ScreenSaverTest, ListOverTheFourFolders) {
    testsupport::RegSetString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE",
                              std::wstring(kSystem32) + L"OvelBubbles.scr");
    const std::vector<ScreenSaverRecord> list = List();
    // Points into the list, which therefore has to stay alive and unchanged for as long as the map
    // is used.
    std::map<std::wstring, const ScreenSaverRecord*> byPath;
    std::map<std::wstring, int> twice;
    for (const auto& r : list) {
        byPath[r.filePath] = &r;
        EXPECT_NE(r.fileName, L"scrnsave");
        EXPECT_NE(r.fileName, L"WLXPGSS");
        EXPECT_EQ(r.pid, 0);
        // Groups by the folder part of the path, so two folders give two entries.
        if (r.fileName == L"Twice") ++twice[r.filePath.substr(0, r.filePath.rfind(L'\\'))];
    }
    EXPECT_EQ(twice.size(), 2u) << "listed once from each Shiftora folder";
    for (const wchar_t* folder : {kShiftora, kShiftora86}) {
        const std::wstring folderText = folder;
        // Checked before the map is indexed: operator[] would insert a null pointer for a missing
        // path, and the next line follows it.
        ASSERT_TRUE(byPath.count(folderText + L"Scrnsave.scr")) << "the skip is case-sensitive";
        EXPECT_EQ(byPath[folderText + L"Scrnsave.scr"]->fileName, L"Scrnsave");
        ASSERT_TRUE(byPath.count(folderText + L"my.saver.scr"));
        // The shown name ends at the first dot, not at the extension: "my.saver.scr" becomes "my".
        EXPECT_EQ(byPath[folderText + L"my.saver.scr"]->fileName, L"my");
    }
    const std::wstring bubbles = std::wstring(kSystem32) + L"OvelBubbles.scr";
    ASSERT_TRUE(byPath.count(bubbles));
    std::map<std::wstring, int> current = Current(list);
    EXPECT_EQ(current[bubbles], 1);
    // The sum over the whole list shows that no record besides the expected one is marked.
    int marked = 0;
    for (const auto& [path, n] : current) marked += n;
    EXPECT_EQ(marked, 1);

    // Another letter case marks nothing.
    testsupport::RegSetString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE",
                              L"C:\\Windows\\system32\\OvelBubbles.scr");
    current = Current(List());
    // "system32" and "System32" name the same folder to Windows, but the mark needs an exact match
    // of the text.
    EXPECT_EQ(current[bubbles], 0);
}

TEST_F(ScreenSaverTest, OnlyAListedPathOrNoneIsStored) {
    const std::wstring listed = std::wstring(kShiftora86) + L"Twice.scr";
    // A marker that no command below asks for, so finding it again means nothing was stored.
    testsupport::RegSetString(HKEY_CURRENT_USER, kDesktopKey, L"SCRNSAVE.EXE", L"C:\\before.scr");

    CmdScreenSaver::SetScreenSaver unlisted;
    RunWith(unlisted, {{0, L"C:\\Users\\Public\\evil.exe"}, {1, L""}});
    EXPECT_EQ(UserText(kDesktopKey, L"SCRNSAVE.EXE"), L"C:\\before.scr");
    CmdScreenSaver::SetScreenSaver otherCase;
    // Differs from the listed path in letter case alone, and is refused like an unlisted one.
    RunWith(otherCase, {{0, L"c:\\program files (x86)\\korvane\\shiftora\\resource\\Twice.scr"}, {1, L""}});
    EXPECT_EQ(UserText(kDesktopKey, L"SCRNSAVE.EXE"), L"C:\\before.scr");

    CmdScreenSaver::SetScreenSaver set;
    RunWith(set, {{0, listed}, {1, OwnName()}});
    EXPECT_EQ(UserText(kDesktopKey, L"SCRNSAVE.EXE"), listed);
    EXPECT_EQ(Current(List())[listed], 1);

    CmdScreenSaver::SetScreenSaver none;
    RunWith(none, {{0, L""}, {1, L""}});
    // Choosing none stores an empty text; the value is not deleted, or this would read as missing.
    EXPECT_EQ(UserText(kDesktopKey, L"SCRNSAVE.EXE"), L"");

    CmdScreenSaver::SetScreenSaver refused;
    // The path is a listed one, so only the user name can be the cause of the refusal. The empty
    // text from the step before must remain.
    RunWith(refused, {{0, listed}, {1, L"SomeoneElse"}});
    EXPECT_EQ(UserText(kDesktopKey, L"SCRNSAVE.EXE"), L"");
}

TEST_F(ScreenSaverTest, WaitTimeInSecondsReadInMinutes) {
    // Seconds are stored as given and divided down when read: 90 gives 1, not 2. A stored 0 also
    // reads as 1, so the result does not fall below one minute.
    const struct {
        int seconds;
        int minutes;
    } cases[] = {{300, 5}, {90, 1}, {600, 10}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CmdScreenSaver::SetWaitTime set;
        RunWith(set, {{1, L""}}, c.seconds);
        EXPECT_EQ(UserText(kDesktopKey, L"ScreenSaveTimeOut"), std::to_wstring(c.seconds));
        CmdScreenSaver::GetWaitTime get;
        get.Run();
        EXPECT_EQ(ValueResult(get), c.minutes);
    }
}

TEST_F(ScreenSaverTest, SecureAppliesAndStoresOneValue) {
    // Only 1 turns the lock on; 2 counts as off and is stored as "0", not as the number given.
    const struct {
        int given;
        const wchar_t* stored;
        BOOL applied;
    } cases[] = {{1, L"1", TRUE}, {2, L"0", FALSE}, {0, L"0", FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        CmdScreenSaver::SetSecure set;
        RunWith(set, {{1, L""}}, c.given);
        EXPECT_EQ(UserText(kDesktopKey, L"ScreenSaverIsSecure"), c.stored);
        // Wine keeps no such setting; Windows reports what was applied.
        BOOL secure = -1;
        // The start value of -1 shows whether the call wrote anything. If it did not, the check of
        // the applied state is left out and the stored value alone decides.
        if (::SystemParametersInfoW(SPI_GETSCREENSAVESECURE, 0, &secure, 0) && secure != -1) {
            EXPECT_EQ(secure, c.applied);
        }
        CmdScreenSaver::GetSecure get;
        RunWith(get, {{0, L""}});
        EXPECT_EQ(ValueResult(get), c.applied ? 1 : 0);
    }
}

}  // namespace
