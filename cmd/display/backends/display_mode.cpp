/*
 * Names the primary and secondary display devices, lists and ranks their resolutions, and sets
 * modes turned to the screen's current orientation. The two device names are shared buffers:
 * GetDisplayDeviceName fills them before each use and keeps them until they are cleared, or looks
 * them up every time while the volatile flag is set. Sizes travel from the Windows mode
 * enumeration through ListModes, which filters and sorts them, to MaxResolution, which takes the
 * last one. Reads clear the mode structure first, so a failed read does not leave the caller's old
 * values behind.
 */
#include <ovelcmd/display/display_mode.h>

#include <ovelcmd/display/display_api.h>

#include <ovel/trace.h>

#include <algorithm>
#include <cwchar>

namespace ovelcmd::display {

// An empty first character means the names have not been resolved yet.
wchar_t g_szPrimaryDisplay[32] = {};
wchar_t g_szSecondaryDisplay[32] = {};
// While true, a name already found is not trusted and GetDisplayDeviceName resolves both again on
// each call.
bool g_bDisplayNamesVolatile = false;

namespace {

DEVMODEW EmptyMode() {
    DEVMODEW mode = {};
    // Windows requires the structure's size to be filled in before it reads or writes a DEVMODEW.
    mode.dmSize = sizeof(mode);
    return mode;
}

bool CurrentSettings(const wchar_t* device, DEVMODEW& mode) {
    mode = EmptyMode();
    return DisplayFunctions().EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &mode) != FALSE;
}

bool DeviceAt(int index, DISPLAY_DEVICEW& device) {
    device = {};
    device.cb = sizeof(device);
    // A negative index is refused here because the cast would turn it into a huge device number.
    // False also marks the end of the list, which is what stops the counting loops below.
    return index >= 0 && DisplayFunctions().EnumDisplayDevicesW(nullptr, static_cast<DWORD>(index), &device, 0);
}

// The requested size turned to the current orientation.
void Oriented(const DEVMODEW& current, int& width, int& height) {
    const int larger = std::max(width, height), smaller = std::min(width, height);
    // A square or zeroed current mode counts as portrait here. With a 768x1366 screen, a request
    // for 1366x768 becomes 768x1366.
    const bool landscape = current.dmPelsWidth > current.dmPelsHeight;
    width = landscape ? larger : smaller;
    height = landscape ? smaller : larger;
}

// Collects the 32-bit modes that suit the screen's orientation, in at most two passes: the first
// has room for 24 entries, the second starts over with room for 64. What comes after the 64th is
// dropped.
void ListModes(const wchar_t* device, bool withMessage, int& count, std::vector<Resolution>& list) {
    DEVMODEW current;
    CurrentSettings(device, current);
    // Unlike in Oriented, equal sides count as landscape, so a failed read that leaves zeros lists
    // landscape modes.
    const bool landscape = current.dmPelsWidth >= current.dmPelsHeight;
    std::size_t room = 24;
    for (;;) {
        list.clear();
        bool full = false;
        for (DWORD i = 0;; ++i) {
            DEVMODEW mode = EmptyMode();
            if (!DisplayFunctions().EnumDisplaySettingsW(device, i, &mode)) break;
            const int w = static_cast<int>(mode.dmPelsWidth), h = static_cast<int>(mode.dmPelsHeight);
            const bool keep = mode.dmBitsPerPel == 32 &&
                              (landscape ? (w >= 800 && h >= 600 && w > h) : (w >= 600 && h >= 800 && h > w));
            // Windows reports a size once per refresh rate, often in a row. Skipping repeats of
            // the last entry saves room; repeats further apart go when the list is sorted.
            if (!keep || (!list.empty() && list.back() == Resolution(w, h))) continue;
            // The pass is called full when one more entry is wanted, so a list of exactly 24 needs
            // no second pass.
            if (list.size() == room) {
                full = true;
                break;
            }
            list.emplace_back(w, h);
        }
        if (!full || room == 64) break;
        if (withMessage) ::OutputDebugStringW(L"Resolution Lists more than 24");
        room = 64;
    }
    // Sorted by width, then height, which also puts equal sizes side by side for unique.
    // MaxResolution relies on the largest being last: 1920x1200 follows 1920x1080.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    count = static_cast<int>(list.size());
}

void MaxResolution(int& width, int& height, bool quiet) {
    int count = 0;
    std::vector<Resolution> list;
    ListResolutions(count, list);
    // An empty list gets one more try before the fixed 1024x768 is used.
    if (list.empty()) ListResolutions(count, list);
    if (!list.empty()) {
        width = list.back().first;
        height = list.back().second;
        return;
    }
    width = 1024;
    height = 768;
    if (!quiet) ::OutputDebugStringW(L"fail: GetMaxResolution()");
}

}  // namespace

void ClearDisplayDeviceNames() noexcept {
    g_szPrimaryDisplay[0] = L'\0';
    g_szSecondaryDisplay[0] = L'\0';
}

// Returns 1 when the screen already matches or one of up to four attempts succeeds, 0 when all
// fail. Zero for the frequency or the depth means that any value will do.
int SetOptimalResolution(int frequency, int width, int height, int bitsPerPixel) noexcept {
    DEVMODEW current;
    GetCurrentDisplayMode(0, current);
    if (static_cast<DWORD>(width) == current.dmPelsWidth && static_cast<DWORD>(height) == current.dmPelsHeight &&
        (bitsPerPixel == 0 || static_cast<DWORD>(bitsPerPixel) == current.dmBitsPerPel) &&
        (frequency == 0 || static_cast<DWORD>(frequency) == current.dmDisplayFrequency))
        return 1;
    int w = width, h = height;
    Oriented(current, w, h);
    DEVMODEW mode = EmptyMode();
    if (static_cast<DWORD>(width) != current.dmPelsWidth) mode.dmFields |= DM_PELSWIDTH;
    if (static_cast<DWORD>(height) != current.dmPelsHeight) mode.dmFields |= DM_PELSHEIGHT;
    if (bitsPerPixel != 0) mode.dmFields |= DM_BITSPERPEL;
    mode.dmPelsWidth = static_cast<DWORD>(w);
    mode.dmPelsHeight = static_cast<DWORD>(h);
    mode.dmBitsPerPel = static_cast<DWORD>(bitsPerPixel);
    const auto change = [&mode] {
        // The mode is also stored for the user. An answer that asks for a restart is not
        // DISP_CHANGE_SUCCESSFUL and so leads to the next attempt.
        return DisplayFunctions().ChangeDisplaySettingsW(&mode, CDS_UPDATEREGISTRY) == DISP_CHANGE_SUCCESSFUL;
    };
    if (change()) return 1;
    ovel::TraceFormat(L"ChangeDisplaySetting... 1nd= %d, %d", w, h);
    // The second attempt names both sides and leaves the depth out, so Windows keeps the current
    // one.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    if (change()) return 1;
    // The third attempt turns the size, 1366x768 to 768x1366, for a driver that wants the other
    // orientation. The last attempt keeps this turned size.
    std::swap(mode.dmPelsWidth, mode.dmPelsHeight);
    if (change()) return 1;
    ovel::TraceFormat(L"ChangeDisplaySetting... 2nd= %d, %d", static_cast<int>(mode.dmPelsWidth),
          static_cast<int>(mode.dmPelsHeight));
    mode.dmBitsPerPel = 16;
    // With a requested depth of 0 the field stays unnamed and Windows ignores the 16 above.
    if (bitsPerPixel != 0) mode.dmFields |= DM_BITSPERPEL;
    if (change()) return 1;
    ovel::TraceFormat(L"Final ChangeDisplaySetting... 2nd= %d, %d", static_cast<int>(mode.dmPelsWidth),
          static_cast<int>(mode.dmPelsHeight));
    return 0;
}

void GetDisplayDeviceName() noexcept {
    if (g_szPrimaryDisplay[0] != L'\0' && !g_bDisplayNamesVolatile) return;
    static const wchar_t* const pairs[][2] = {{L"\\\\.\\DISPLAY1", L"\\\\.\\DISPLAY2"},
                                              {L"\\\\.\\DISPLAY3", L"\\\\.\\DISPLAY4"},
                                              {L"\\\\.\\DISPLAY5", L"\\\\.\\DISPLAY6"}};
    // The first pair whose first device has a current mode wins: if DISPLAY1 has none and DISPLAY3
    // has one, the names become DISPLAY3 and DISPLAY4. The second device of the pair is not
    // checked.
    for (const auto& pair : pairs) {
        DEVMODEW mode;
        if (CurrentSettings(pair[0], mode)) {
            // Copying at most 31 characters leaves the last element at its initial zero, so the
            // name stays terminated.
            wcsncpy(g_szPrimaryDisplay, pair[0], 31);
            wcsncpy(g_szSecondaryDisplay, pair[1], 31);
            return;
        }
    }
    DISPLAY_DEVICEW device;
    g_szPrimaryDisplay[0] = g_szSecondaryDisplay[0] = L'\0';
    // When no pair answers, the devices at index 2 and 3 are taken. A name whose device is missing
    // stays empty.
    if (DeviceAt(2, device)) wcsncpy(g_szPrimaryDisplay, device.DeviceName, 31);
    if (DeviceAt(3, device)) wcsncpy(g_szSecondaryDisplay, device.DeviceName, 31);
}

// Returns 1 even when the read fails, so the caller has to look at the mode itself.
// GetDeviceDisplayMode does report a failure.
int GetCurrentDisplayMode(int which, DEVMODEW& mode) noexcept {
    GetDisplayDeviceName();
    CurrentSettings(which == 0 ? g_szPrimaryDisplay : g_szSecondaryDisplay, mode);
    return 1;
}

int GetDeviceDisplayMode(int index, DEVMODEW& mode) noexcept {
    DISPLAY_DEVICEW device;
    mode = EmptyMode();
    if (!DeviceAt(index, device)) return 0;
    return CurrentSettings(device.DeviceName, mode) ? 1 : 0;
}

void SetDeviceDisplayMode(int index, int width, int height) noexcept {
    DISPLAY_DEVICEW device;
    if (!DeviceAt(index, device)) return;
    DEVMODEW current;
    CurrentSettings(device.DeviceName, current);
    int w = width, h = height;
    Oriented(current, w, h);
    if (current.dmPelsWidth == static_cast<DWORD>(w) && current.dmPelsHeight == static_cast<DWORD>(h) &&
        current.dmBitsPerPel == 32 && current.dmDisplayFrequency == 60)
        return;
    DEVMODEW mode = EmptyMode();
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = static_cast<DWORD>(w);
    mode.dmPelsHeight = static_cast<DWORD>(h);
    mode.dmBitsPerPel = 32;
    // With flags of 0 the change holds for the session and is not written to the registry, unlike
    // in SetOptimalResolution.
    DisplayFunctions().ChangeDisplaySettingsExW(device.DeviceName, &mode, nullptr, 0, nullptr);
}

void ListResolutions(int& count, std::vector<Resolution>& list) {
    GetDisplayDeviceName();
    ListModes(g_szPrimaryDisplay, true, count, list);
}

void ListDisplayResolutions(int which, int& count, std::vector<Resolution>& list) {
    GetDisplayDeviceName();
    ListModes(which == 0 ? g_szPrimaryDisplay : g_szSecondaryDisplay, false, count, list);
}

void GetMaxResolution(int& width, int& height) { MaxResolution(width, height, false); }
void GetMaxResolutionQuiet(int& width, int& height) { MaxResolution(width, height, true); }

void CountExtendedDisplays(int& count) noexcept {
    count = 0;
    DISPLAY_DEVICEW device;
    for (int i = 0; DeviceAt(i, device); ++i) {
        // An extension is a device on the desktop that is neither the primary one nor a mirroring
        // driver, which shows no screen of its own.
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
            !(device.StateFlags & (DISPLAY_DEVICE_PRIMARY_DEVICE | DISPLAY_DEVICE_MIRRORING_DRIVER)))
            ++count;
    }
    wchar_t line[48];
    swprintf(line, 48, L"m_nAllExtend : %d", count);
    ::OutputDebugStringW(line);
}

// Uses the same test as CountExtendedDisplays but stops at the first hit and writes no debug line.
int IsDesktopExtended() noexcept {
    DISPLAY_DEVICEW device;
    for (int i = 0; DeviceAt(i, device); ++i) {
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
            !(device.StateFlags & (DISPLAY_DEVICE_PRIMARY_DEVICE | DISPLAY_DEVICE_MIRRORING_DRIVER)))
            return 1;
    }
    return 0;
}

}  // namespace ovelcmd::display
