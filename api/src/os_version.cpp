/*
 * Turns the running Windows version into the small code used to choose window modules.
 * OsVersionCodeFor is a plain mapping that touches no system state, so tests can feed it any
 * version; GetOsVersionCode reads the real version, looks for Media Center where it matters, and
 * passes the caller's value through as the fallback.
 */
#include "os_version.h"

#include <ovel/file_exists.h>

#include <string>

namespace ovelapi {

int OsVersionCodeFor(const OsVersion& v, int current) noexcept {
    if (v.platform == VER_PLATFORM_WIN32_WINDOWS) return v.minor == 0 ? 1 : 2;
    if (v.platform != VER_PLATFORM_WIN32_NT) return current;
    if (v.major == 4 && v.minor == 0) return 3;
    if (v.major == 5) return v.minor == 0 ? 4 : (v.media_center ? 6 : 5);
    if (v.major == 6) {
        if (v.minor == 0) return 7;
        if (v.minor == 2) return 9;
        return 8;
    }
    return current;
}

namespace {

bool MediaCenterPresent() {
    wchar_t windows[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // Zero means failure; a value of MAX_PATH or more is the size needed, with no path written.
    if (n == 0 || n >= MAX_PATH) return false;
    const std::wstring path = std::wstring(windows, n) + L"\\ehome\\ehtray.exe";
    return ovel::PathExists(path);
}

}  // namespace

void GetOsVersionCode(int& code) noexcept {
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return;
#pragma GCC diagnostic pop
    OsVersion v{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, false};
    // The mapping reads media_center only for 5.x with a nonzero minor, so other versions skip the
    // disk lookup.
    if (v.platform == VER_PLATFORM_WIN32_NT && v.major == 5 && v.minor != 0) v.media_center = MediaCenterPresent();
    code = OsVersionCodeFor(v, code);
}

}  // namespace ovelapi
