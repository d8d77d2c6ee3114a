// Helpers the vendor back ends share.
#include <ovelcmd/display/vga_backends.h>

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_mode.h>

#include <utility>

namespace ovelcmd::display {

// The returned handle belongs to the caller and is null when the load fails. The search flag
// limits the lookup to System32, so a DLL of the same name in the program or current folder is not
// picked up.
HMODULE LoadVendorLibrary(const wchar_t* file) noexcept {
    return ::LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Walks the modes from index 0 until the enumeration fails. A mode replaces the best so far only
// if neither side is smaller, starting from 640x480: after 1920x1080, 1600x1200 is passed over
// because it is narrower. An unknown device index returns false and leaves width and height
// untouched.
bool LargestDeviceMode(int device, int& width, int& height) noexcept {
    DISPLAY_DEVICEW dd = {};
    dd.cb = sizeof(dd);
    const DisplayApi& api = DisplayFunctions();
    if (!api.EnumDisplayDevicesW(nullptr, static_cast<DWORD>(device), &dd, 0)) return false;
    width = 640;
    height = 480;
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    for (DWORD i = 0; api.EnumDisplaySettingsW(dd.DeviceName, i, &mode); ++i) {
        if (static_cast<int>(mode.dmPelsWidth) >= width && static_cast<int>(mode.dmPelsHeight) >= height) {
            width = static_cast<int>(mode.dmPelsWidth);
            height = static_cast<int>(mode.dmPelsHeight);
        }
        mode = {};
        mode.dmSize = sizeof(mode);
    }
    return true;
}

void RotateThroughWindows(DWORD orientation, int which, bool repeat) noexcept {
    const DisplayApi& api = DisplayFunctions();
    DEVMODEW current = {};
    GetCurrentDisplayMode(which == 0 ? 0 : 1, current);
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmDisplayOrientation = orientation;
    mode.dmPelsWidth = current.dmPelsWidth;
    mode.dmPelsHeight = current.dmPelsHeight;
    const bool portraitWanted = orientation == DMDO_90 || orientation == DMDO_270;
    const bool landscapeNow = current.dmPelsHeight < current.dmPelsWidth;
    // Width and height must match the new orientation. With 1920x1080 now and DMDO_90 wanted, both
    // flags are true and the mode becomes 1080x1920; with DMDO_180 they differ and the size stays.
    if (landscapeNow == portraitWanted) std::swap(mode.dmPelsWidth, mode.dmPelsHeight);
    if (which == 0) {
        if (api.ChangeDisplaySettingsExW(g_szPrimaryDisplay, &mode, nullptr, CDS_UPDATEREGISTRY, nullptr) !=
                DISP_CHANGE_SUCCESSFUL &&
            repeat) {
            GetDisplayDeviceName();
            api.ChangeDisplaySettingsExW(g_szPrimaryDisplay, &mode, nullptr, CDS_UPDATEREGISTRY, nullptr);
        }
        return;
    }
    // The secondary display also sends its present position, so that it keeps its place on the
    // desktop.
    mode.dmFields |= DM_POSITION;
    mode.dmPosition = current.dmPosition;
    api.ChangeDisplaySettingsExW(g_szSecondaryDisplay, &mode, nullptr, CDS_UPDATEREGISTRY, nullptr);
}

}  // namespace ovelcmd::display
