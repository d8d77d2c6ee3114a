// The Windows display functions the display family calls, in one table.
//
// Product builds link backends/display_api_user32.cpp, which fills the table
// from USER32 (the four display-configuration functions looked up by name, so
// they are null before Windows 7). A test program links
// tests/doubles/seams/sim_display_api.cpp instead: it defines the same
// function and answers from the simulated notebook's display topology.
// Because the linker takes a library unit only for a symbol that is still
// undefined, a program that defines DisplayFunctions itself never pulls the
// product unit in.
//
// Every wait of the family (display settling, retries) goes through `wait`,
// so tests record the waits instead of sleeping.
#pragma once

#include <windows.h>

namespace ovelcmd::display {

using GetDisplayConfigBufferSizesFn = LONG(WINAPI*)(UINT32 flags, UINT32* paths, UINT32* modes);
using QueryDisplayConfigFn = LONG(WINAPI*)(UINT32 flags, UINT32* pathCount, DISPLAYCONFIG_PATH_INFO* paths,
                                           UINT32* modeCount, DISPLAYCONFIG_MODE_INFO* modes,
                                           DISPLAYCONFIG_TOPOLOGY_ID* topology);
using DisplayConfigGetDeviceInfoFn = LONG(WINAPI*)(DISPLAYCONFIG_DEVICE_INFO_HEADER* request);
using SetDisplayConfigFn = LONG(WINAPI*)(UINT32 pathCount, DISPLAYCONFIG_PATH_INFO* paths, UINT32 modeCount,
                                         DISPLAYCONFIG_MODE_INFO* modes, UINT32 flags);

struct DisplayApi {
    BOOL(WINAPI* EnumDisplayDevicesW)(LPCWSTR device, DWORD index, PDISPLAY_DEVICEW out, DWORD flags) = nullptr;
    BOOL(WINAPI* EnumDisplaySettingsW)(LPCWSTR device, DWORD mode, DEVMODEW* out) = nullptr;
    LONG(WINAPI* ChangeDisplaySettingsW)(DEVMODEW* mode, DWORD flags) = nullptr;
    LONG(WINAPI* ChangeDisplaySettingsExW)(LPCWSTR device, DEVMODEW* mode, HWND, DWORD flags, LPVOID) = nullptr;
    // Null where USER32 does not export them (Windows before 7).
    GetDisplayConfigBufferSizesFn GetDisplayConfigBufferSizes = nullptr;
    QueryDisplayConfigFn QueryDisplayConfig = nullptr;
    DisplayConfigGetDeviceInfoFn DisplayConfigGetDeviceInfo = nullptr;
    SetDisplayConfigFn SetDisplayConfig = nullptr;
    void (*wait)(DWORD ms) = nullptr;
};

// The process's table; filled on first use.
const DisplayApi& DisplayFunctions() noexcept;

// Waits `ms` milliseconds through the table.
inline void DisplayWait(DWORD ms) noexcept { DisplayFunctions().wait(ms); }

}  // namespace ovelcmd::display
