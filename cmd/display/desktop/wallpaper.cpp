/*
 * Reads and sets the user's desktop picture, its placement and the background colour. The commands
 * at the end adopt the named user first, since the settings live under HKEY_CURRENT_USER. A new
 * picture is placed in the user's profile as a JPEG, by copy or by GDI+ conversion, while
 * impersonating that user; ShowWallpaper then hands the placed file to the desktop. The registry
 * keeps both the chosen source and the file shown, so a later read returns the path the caller
 * gave. Paths use forward slashes towards callers and backslashes inside Windows.
 */
#include <ovelcmd/display/wallpaper.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/ovelcmd.h>

#include <ovel/gdiplus_session.h>
#include <ovel/impersonation.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <windows.h>
#include <gdiplus.h>
#include <shlobj.h>
#include <userenv.h>

#include <algorithm>
#include <cwctype>
#include <vector>

namespace ovelcmd::display {
namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kColorsKey[] = L"Control Panel\\Colors";
constexpr wchar_t kSourceKey[] = L"Software\\Microsoft\\Internet Explorer\\Desktop\\General";
constexpr wchar_t kShownInProfile[] = L"\\Appdata\\Roaming\\Microsoft\\Windows\\Themes";
constexpr wchar_t kShownFile[] = L"\\TranscodedWallpaper.jpg";
// On this model number the picture is copied whatever its extension.
constexpr int kCopyOnlyModel = 28;

// The position is the type number that the commands exchange, so reordering the rows would change
// its meaning for callers. Types 3 and 4 share the style text and differ only in the tile text.
const WallpaperStyleTexts kStyles[] = {
    {L"10", L"0"}, {L"6", L"0"}, {L"2", L"0"}, {L"0", L"1"}, {L"0", L"0"},
};

std::wstring Replaced(std::wstring text, wchar_t from, wchar_t to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::wstring ReadUserText(const wchar_t* key, const wchar_t* name) {
    return ReadUserRegistryValue(HKEY_CURRENT_USER, key, name, kUserValueText);
}

void WriteUserText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    WriteUserRegistryValue(root, key, name, kUserValueText, text, 0);
}

// Leading decimal digits, anything else 0, low 8 bits.
BYTE ColourPart(const std::wstring& text) {
    unsigned value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') break;
        // A long number may wrap, but unsigned wrapping leaves the low 8 bits right, and only
        // those are kept: 300 gives 44.
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return static_cast<BYTE>(value & 0xFF);
}

// The served session's shell token, when it belongs to the stored user.
ovel::UniqueHandle StoredUserToken() {
    std::wstring why;
    ovel::UniqueHandle token = LoggedOnUserToken(why);
    if (!token) ovel::Trace((L"[Wallpaper] no user token: " + why).c_str());
    return token;
}

// The first call passes no buffer and only asks for the length; the second fills the buffer. An
// empty result means failure, and SetWallpaperFile then gives up.
std::wstring ProfileFolder(HANDLE token) {
    DWORD chars = 0;
    ::GetUserProfileDirectoryW(token, nullptr, &chars);
    if (chars == 0) return {};
    std::vector<wchar_t> buffer(chars + 1, L'\0');
    if (!::GetUserProfileDirectoryW(token, buffer.data(), &chars)) return {};
    return buffer.data();
}

}  // namespace

// A type outside 0 to 4 gives two empty texts, which keeps the table index in range.
WallpaperStyleTexts WallpaperStyleOf(int type) noexcept {
    if (type < 0 || type >= static_cast<int>(std::size(kStyles))) return {L"", L""};
    return kStyles[type];
}

// Both texts must match: 0 with 1 is type 3, 0 with 0 is type 4. An unknown pair is reported as 0,
// the same as the first row.
int WallpaperTypeOf(const std::wstring& style, const std::wstring& tile) noexcept {
    for (int type = 0; type < static_cast<int>(std::size(kStyles)); ++type)
        if (style == kStyles[type].style && tile == kStyles[type].tile) return type;
    return 0;
}

// Judges by the name alone, not the content. Letter case is ignored, so Photo.JPG counts; without
// a dot the whole text is taken as the extension.
bool IsJpegFileName(const std::wstring& path) noexcept {
    const std::size_t dot = path.rfind(L'.');
    std::wstring extension = dot == std::wstring::npos ? path : path.substr(dot + 1);
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    return extension == L"jpg" || extension == L"jpeg";
}

// Splits at the first and last space. In "10 20 30" these are at 2 and 5, so green is the two
// characters from position 3.
COLORREF ParseRgbText(const std::wstring& text) noexcept {
    const std::size_t first = text.find(L' ');
    const std::size_t last = text.rfind(L' ');
    const std::wstring red = text.substr(0, first);
    // With one space, first and last are the same and there is no middle part: "10 20" gives red
    // 10, green 0, blue 20. Without a space, only red is set.
    const std::wstring green =
        first == std::wstring::npos || last <= first ? std::wstring() : text.substr(first + 1, last - first - 1);
    const std::wstring blue = last == std::wstring::npos ? std::wstring() : text.substr(last + 1);
    return RGB(ColourPart(red), ColourPart(green), ColourPart(blue));
}

std::wstring ReadWallpaperSource() { return Replaced(ReadUserText(kSourceKey, L"WallpaperSource"), L'\\', L'/'); }

int ReadWallpaperType() {
    return WallpaperTypeOf(ReadUserText(kDesktopKey, L"WallpaperStyle"), ReadUserText(kDesktopKey, L"TileWallpaper"));
}

std::wstring ReadBackgroundColor() { return ReadUserText(kColorsKey, L"Background"); }

// Does nothing without a token for the stored user or without a profile folder, since the target
// path is built from that profile.
void SetWallpaperFile(const std::wstring& path) {
    ovel::UniqueHandle token = StoredUserToken();
    if (!token) return;
    const std::wstring profile = ProfileFolder(token.get());
    if (profile.empty()) {
        ovel::Trace(L"[Wallpaper] no profile folder for the served user");
        return;
    }
    const std::wstring folder = profile + kShownInProfile;
    const std::wstring target = folder + kShownFile;
    const std::wstring source = Replaced(path, L'/', L'\\');
    // The target is named .jpg, so a JPEG can be copied as it is and other formats are converted.
    const bool copy = IsJpegFileName(source) || GetPcModelNumber() == kCopyOnlyModel;
    {
        // Impersonation covers creating the folder and placing the file, so both happen with the
        // user's rights. The block ends it before ShowWallpaper runs.
        const ovel::Impersonation asUser(token.get());
        if (!asUser.Active()) {
            ovel::Trace(L"[Wallpaper] impersonation failed");
        } else {
            ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
            const bool done = copy ? ::CopyFileW(source.c_str(), target.c_str(), FALSE) != FALSE
                                   : ConvertImageFile(source, target);
            if (!done) ovel::Trace(L"[Wallpaper] the picture was not placed");
        }
    }
    ShowWallpaper(path, target);
}

void ShowWallpaper(const std::wstring& source, const std::wstring& shown) {
    // Not stored by the call (SPIF_UPDATEINIFILE): it would store the picture
    // in this process's own hive, which in the command server is the local
    // system's, the logon desktop's.
    std::vector<wchar_t> picture(shown.begin(), shown.end());
    // The system call takes a non-const pointer, hence a writable copy, which needs its own
    // terminating null.
    picture.push_back(L'\0');
    if (!::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, picture.data(), 0))
        ovel::Trace(L"[Wallpaper] the desktop did not take the picture");
    WriteWallpaperSource(source, shown);
}

// The texts are stored before the last call, so a desktop refresh that it causes finds the new
// values.
void WriteWallpaperStyle(int type) {
    const WallpaperStyleTexts texts = WallpaperStyleOf(type);
    WriteUserText(HKEY_CURRENT_USER, kDesktopKey, L"WallpaperStyle", texts.style);
    WriteUserText(HKEY_CURRENT_USER, kDesktopKey, L"TileWallpaper", texts.tile);
    // The same style also goes into the system account's hive under HKEY_USERS. Without a SID
    // there is no valid key path, and this part is skipped.
    const std::wstring system = GetSystemAccountSid();
    if (!system.empty()) {
        const std::wstring key = system + L"\\" + kDesktopKey;
        WriteUserText(HKEY_USERS, key, L"WallpaperStyle", texts.style);
        WriteUserText(HKEY_USERS, key, L"TileWallpaper", texts.tile);
    }
    ::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, nullptr, SPIF_SENDWININICHANGE);
}

// WallpaperSource is what ReadWallpaperSource returns to callers; Wallpaper names the placed file
// that the desktop shows.
void WriteWallpaperSource(std::wstring source, std::wstring shown) {
    WriteUserText(HKEY_CURRENT_USER, kSourceKey, L"WallpaperSource", Replaced(std::move(source), L'/', L'\\'));
    WriteUserText(HKEY_CURRENT_USER, kDesktopKey, L"Wallpaper", Replaced(std::move(shown), L'/', L'\\'));
}

// SetSysColors lasts only for the session, so the registry holds the lasting value. The text is
// stored as given, and ReadBackgroundColor returns it in that form.
void WriteBackgroundColor(const std::wstring& rgb) {
    const int element = COLOR_BACKGROUND;
    const COLORREF colour = ParseRgbText(rgb);
    ::SetSysColors(1, &element, &colour);
    WriteUserText(HKEY_CURRENT_USER, kColorsKey, L"Background", rgb);
}

bool ConvertImageFile(const std::wstring& source, const std::wstring& target) {
    // Declared first so that it outlives the image: GDI+ must still be running when the image is
    // disposed.
    ovel::GdiplusSession gdiplus;
    if (!gdiplus.Started()) return false;
    Gdiplus::GpImage* image = nullptr;
    if (Gdiplus::DllExports::GdipLoadImageFromFile(source.c_str(), &image) != Gdiplus::Ok || !image) return false;
    CLSID encoder = {};
    bool saved = false;
    // Index 0 is a valid encoder, so only a negative result means that none was found.
    if (GetImageEncoderClsid(L"image/jpeg", &encoder) >= 0)
        saved = Gdiplus::DllExports::GdipSaveImageToFile(image, target.c_str(), &encoder, nullptr) == Gdiplus::Ok;
    // Reached whether or not saving worked. The earlier returns have no image to dispose.
    Gdiplus::DllExports::GdipDisposeImage(image);
    return saved;
}

// Returns the encoder's index, or -1 when GDI+ fails or no encoder has exactly this MIME type; out
// is written only on a match and may be null.
int GetImageEncoderClsid(const std::wstring& mimeType, CLSID* out) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0 || bytes == 0)
        return -1;
    // GDI+ asks for more bytes than the array itself needs, because the strings its entries point
    // to lie in the same block. The buffer is therefore sized in bytes, not entries.
    std::vector<BYTE> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::DllExports::GdipGetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return -1;
    for (UINT i = 0; i < count; ++i) {
        if (encoders[i].MimeType && mimeType == encoders[i].MimeType) {
            // Copied by value, since the buffer is gone after the return.
            if (out) *out = encoders[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The index is the position of the user name among the command's parameters: 0 for the reading
// commands, 1 for the setting ones, where the new value comes first.
bool AdoptCommandUser(const Command& command, int index) {
    std::wstring name;
    command.GetParam(index, name);
    return AdoptNamedUser(name, L"[Desktop] user");
}

}  // namespace ovelcmd::display

using namespace ovelcmd::display;

CmdWallpaper::GetWallpaperFileName::GetWallpaperFileName() {
    SetDesc(L"Get file name of current Background Image");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETFILENAME", OVELCMD_TYPE_STRING, L"File name");
}
// When the user can't be adopted no result is set; the other reading commands do the same.
void CmdWallpaper::GetWallpaperFileName::Run() {
    if (AdoptCommandUser(*this, 0)) SetResult(0, ReadWallpaperSource());
}

CmdWallpaper::GetWallpaperType::GetWallpaperType() {
    SetDesc(L"Get display type of display Background");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETTYPE", OVELCMD_TYPE_VALUE, L"Display Type ");
}
void CmdWallpaper::GetWallpaperType::Run() {
    if (AdoptCommandUser(*this, 0)) SetResult(0, ReadWallpaperType());
}

CmdWallpaper::GetBackgroundColor::GetBackgroundColor() {
    SetDesc(L"Get Background Color Configuration");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
    AddResult("GETCOLOR", OVELCMD_TYPE_STRING, L"Color Value ");
}
void CmdWallpaper::GetBackgroundColor::Run() {
    if (AdoptCommandUser(*this, 0)) SetResult(0, ReadBackgroundColor());
}

CmdWallpaper::SetWallpaper::SetWallpaper() {
    SetDesc(L"Set Display Wallpaper");
    AddParam("SETFILENAME", OVELCMD_TYPE_STRING, L"File name");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdWallpaper::SetWallpaper::Run() {
    if (!AdoptCommandUser(*this, 1)) return;
    std::wstring path;
    GetParam(0, path);
    SetWallpaperFile(path);
}

CmdWallpaper::SetWallpaperStyle::SetWallpaperStyle() {
    SetDesc(L"Set Display Background Display Type");
    AddParam("SETTYPE", OVELCMD_TYPE_VALUE, L"Display Type");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdWallpaper::SetWallpaperStyle::Run() {
    if (!AdoptCommandUser(*this, 1)) return;
    // Starts at 0, the first row of the style table, in case the parameter leaves it unchanged.
    int type = 0;
    GetParam(0, type);
    WriteWallpaperStyle(type);
}

CmdWallpaper::SetWallpaperBackground::SetWallpaperBackground() {
    SetDesc(L"Set Background Color Configuration");
    AddParam("SETCOLOR", OVELCMD_TYPE_STRING, L"Background Color");
    AddParam("UserName", OVELCMD_TYPE_STRING, L"Logon user name");
}
void CmdWallpaper::SetWallpaperBackground::Run() {
    if (!AdoptCommandUser(*this, 1)) return;
    std::wstring rgb;
    GetParam(0, rgb);
    WriteBackgroundColor(rgb);
}
