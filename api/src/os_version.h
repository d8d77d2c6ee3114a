// The operating-system code that selects the window modules.
#pragma once

#include <windows.h>

namespace ovelapi {

// 3 NT 4.0, 4 Windows 2000, 5 or 6 Windows XP (6 with Media Center),
// 7 Windows Vista, 8 Windows 7 and other 6.x, 9 Windows 8; 1 and 2 Windows 9x.
struct OsVersion {
    DWORD platform;  // VER_PLATFORM_WIN32_NT or VER_PLATFORM_WIN32_WINDOWS
    DWORD major;
    DWORD minor;
    bool media_center;  // "%windir%\ehome\ehtray.exe" exists
};

// The code for that version, or `current` when the version has none.
int OsVersionCodeFor(const OsVersion& version, int current) noexcept;

// Fills `code` for the running Windows; leaves it unchanged when the version
// cannot be read or has no code.
void GetOsVersionCode(int& code) noexcept;

}  // namespace ovelapi
