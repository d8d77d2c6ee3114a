// Reading, listing and setting display modes through the display function
// table, and the two device names the display code shares.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace ovelcmd::display {

// "\\.\DISPLAY1" and "\\.\DISPLAY2" or the like; empty until resolved.
extern wchar_t g_szPrimaryDisplay[32];
extern wchar_t g_szSecondaryDisplay[32];
// Set: GetDisplayDeviceName resolves the names on every call.
extern bool g_bDisplayNamesVolatile;
// Empties both names (the back ends' constructor does this).
void ClearDisplayDeviceNames() noexcept;

using Resolution = std::pair<int, int>;  // width, height

// 1 set or nothing to do, 0 every attempt failed. The frequency is compared,
// never set.
int SetOptimalResolution(int frequency, int width, int height, int bitsPerPixel) noexcept;
// Current mode of the primary (which 0) or the secondary display; 1.
int GetCurrentDisplayMode(int which, DEVMODEW& mode) noexcept;
void GetDisplayDeviceName() noexcept;
// Current mode of the display device `index` as EnumDisplayDevices numbers it.
int GetDeviceDisplayMode(int index, DEVMODEW& mode) noexcept;
void SetDeviceDisplayMode(int index, int width, int height) noexcept;
// 32-bit modes of the primary in its orientation, sorted, without duplicates.
void ListResolutions(int& count, std::vector<Resolution>& list);
void ListDisplayResolutions(int which, int& count, std::vector<Resolution>& list);
void GetMaxResolution(int& width, int& height);
void GetMaxResolutionQuiet(int& width, int& height);
// 1 when a device other than the primary, and no mirroring driver, is on the desktop.
int IsDesktopExtended() noexcept;
void CountExtendedDisplays(int& count) noexcept;

}  // namespace ovelcmd::display
