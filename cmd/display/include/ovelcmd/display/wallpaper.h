// The logged-on user's desktop picture, its placement and the desktop colour,
// and the CmdWallpaper commands over them. Every value lives in that user's
// hive (the engine's HKEY_CURRENT_USER redirection); the placement is also
// written for the account "SYSTEM".
#pragma once

#include <ovelbase/Command.h>

#include <windows.h>

#include <string>

namespace ovelcmd::display {

// Placement numbers the commands exchange: 0 fill, 1 fit, 2 stretch, 3 tile,
// 4 centre.
struct WallpaperStyleTexts {
    const wchar_t* style;  // "WallpaperStyle"
    const wchar_t* tile;   // "TileWallpaper"
};
// The two texts of a type; both empty for a type outside 0 to 4.
[[nodiscard]] WallpaperStyleTexts WallpaperStyleOf(int type) noexcept;
// The first type whose two texts both match exactly, else 0.
[[nodiscard]] int WallpaperTypeOf(const std::wstring& style, const std::wstring& tile) noexcept;

// "jpg" or "jpeg" after the last "." (the whole name without one), any case.
[[nodiscard]] bool IsJpegFileName(const std::wstring& path) noexcept;
// Red before the first blank, green between the first and the last, blue
// after the last; leading digits of each, low 8 bits: red + green*256 +
// blue*65536.
[[nodiscard]] COLORREF ParseRgbText(const std::wstring& text) noexcept;

// The stored source path with "\" turned into "/"; empty when missing.
[[nodiscard]] std::wstring ReadWallpaperSource();
[[nodiscard]] int ReadWallpaperType();
[[nodiscard]] std::wstring ReadBackgroundColor();

// The file the desktop shows, in the profile of the served session's user
// (who must be the engine's stored user), the Themes folder's
// "TranscodedWallpaper.jpg" under its "Appdata\Roaming". Copies or converts the
// picture there as that user, sets it as the wallpaper and stores both
// paths (ShowWallpaper). Nothing when that user's token cannot be had.
void SetWallpaperFile(const std::wstring& path);
// Sets the picture at `shown` as the desktop's and stores it, with its
// source, in the stored user's hive only (WriteWallpaperSource).
void ShowWallpaper(const std::wstring& source, const std::wstring& shown);
void WriteWallpaperStyle(int type);
void WriteWallpaperSource(std::wstring source, std::wstring shown);
void WriteBackgroundColor(const std::wstring& rgb);
// The picture at `source` as a JPEG file at `target` (GDI+ started for the
// conversion and shut down after it). False when anything failed.
bool ConvertImageFile(const std::wstring& source, const std::wstring& target);
// Index of the GDI+ image encoder with that MIME type (its class in `out`),
// or -1. GDI+ must be started.
int GetImageEncoderClsid(const std::wstring& mimeType, CLSID* out);

// Adopts a command's UserName text: true when it is empty, already the
// stored user, or accepted (and then stored); false for a refused name,
// after which the command touches nothing.
bool AdoptCommandUser(const Command& command, int index);

}  // namespace ovelcmd::display

#define OVEL_DESKTOP_COMMAND(Name)                           \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

class CmdWallpaper {
public:
    OVEL_DESKTOP_COMMAND(GetWallpaperFileName);
    OVEL_DESKTOP_COMMAND(GetWallpaperType);
    OVEL_DESKTOP_COMMAND(GetBackgroundColor);
    OVEL_DESKTOP_COMMAND(SetWallpaper);
    OVEL_DESKTOP_COMMAND(SetWallpaperStyle);
    OVEL_DESKTOP_COMMAND(SetWallpaperBackground);
};
