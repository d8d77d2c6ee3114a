// The installed screen savers and the logged-on user's screen-saver settings
// (file, idle time-out, password on resume), and the CmdScreenSaver commands.
#pragma once

#include <ovelcmd/display/wallpaper.h>

#include <string>
#include <vector>

namespace ovelcmd::display {

struct ScreenSaverRecord {
    std::wstring filePath;  // the pattern's folder followed by the file name
    int currentlyUse = 0;   // 1 when filePath equals the cached current path exactly
    std::wstring fileName;  // the file name up to its first "."
    int pid = 0;
};

// The four folders searched, in order.
inline constexpr const wchar_t* kScreenSaverPatterns[] = {
    L"C:\\Windows\\*.scr",
    L"C:\\Windows\\System32\\*.scr",
    L"C:\\Program Files\\Korvane\\Shiftora\\Resource\\*.scr",
    L"C:\\Program Files (x86)\\Korvane\\Shiftora\\Resource\\*.scr",
};

// Empties the current-path cache, then scans the four folders.
void ListScreenSavers(std::vector<ScreenSaverRecord>& out);
void ScanScreenSaverFolder(const std::wstring& pattern, std::vector<ScreenSaverRecord>& out);
// "%s/%d/%s/%d|" for each record.
[[nodiscard]] std::wstring ScreenSaverListText(const std::vector<ScreenSaverRecord>& list);
// Whether `path` may be stored: empty (none) or a FilePath of the list now.
[[nodiscard]] bool IsListedScreenSaver(const std::wstring& path);

[[nodiscard]] int ReadScreenSaverSecure();
void WriteScreenSaverFile(const std::wstring& path);
void WriteScreenSaverTimeout(int seconds);
// Applies and stores one value: "1" for 1, "0" (and 0 applied) for any other.
void WriteScreenSaverSecure(int on);

}  // namespace ovelcmd::display

class CmdScreenSaver {
public:
    OVEL_DESKTOP_COMMAND(GetList);
    OVEL_DESKTOP_COMMAND(GetSecure);
    OVEL_DESKTOP_COMMAND(GetWaitTime);
    OVEL_DESKTOP_COMMAND(SetScreenSaver);
    OVEL_DESKTOP_COMMAND(SetWaitTime);
    OVEL_DESKTOP_COMMAND(SetSecure);
};
