// The engine's second route into the BIOS-interface library, used by the
// display-manager side: the library loaded for itself, the BIOS data block's
// display-manager announcement, the model name, and one operation per BIOS
// function of that side. One global instance; commands and their timer ticks
// use it on the command thread, without a lock of its own.
#pragma once

#include <ovelcmd/engine/tirn_interface.h>

#include <windows.h>

#include <string>

namespace ovelcmd::display {

struct DisplayBiosAccess {
    HMODULE module = nullptr;      // the library; null while not loaded
    int displayManager = 1;        // cleared when the BIOS data names the display manager
    TirnInterface* tirn = nullptr; // the engine's shared wrapper
    int wwanPresent = 0;
    int btPresent = 0;
    bool loaded = false;

    DisplayBiosAccess() = default;
    // The exit step: the display-manager controls, then the library is freed.
    // The engine's instance is never destroyed: OVELCMD_Release runs its step.
    ~DisplayBiosAccess();
    DisplayBiosAccess(const DisplayBiosAccess&) = delete;
    DisplayBiosAccess& operator=(const DisplayBiosAccess&) = delete;
};

DisplayBiosAccess& TheDisplayBiosAccess() noexcept;

inline constexpr wchar_t kDisplayManagerMarkerText[] = L"DISPMGR";
inline constexpr int kBiosDeviceStatusTries = 6;

// 1 when already loaded; 4 when the library has no GetBiosDataThroughDrvr;
// else 0 (also when the library is missing: the access then stays unloaded).
int LoadDisplayBiosInterface(DisplayBiosAccess& access) noexcept;
// The display-manager controls sent when the engine is released (function
// 0x09, requests 0x83 then 0x82, only while the display-manager flag is 1);
// then the library is freed. Run by the destructor, and for the engine's
// instance by OVELCMD_Release.
void RunDisplayBiosExitStep(DisplayBiosAccess& access) noexcept;

// Whether the BIOS data block announces the display manager: the first
// "$KORVANEPC" whose text (32 bytes from 11 bytes after the marker) lies
// inside the block holds "DISPMGR".
[[nodiscard]] bool BiosDataNamesDisplayManager(const unsigned char* block, std::size_t size) noexcept;

// 1 for code 0; else writes the error text to the debugger and returns 0.
int ReportBiosError(int code, DisplayBiosAccess& access) noexcept;
// Request byte 0 = low byte of value; on success value = reply byte 0 and 1.
int CallBiosByteFunction(DisplayBiosAccess& access, int& value, int function) noexcept;
// Function 0x04: at most 16 characters up to the first zero byte.
int CallBiosModelQuery(DisplayBiosAccess& access, std::string& text) noexcept;
// Fills the display model number (g_nDisplayModelGroup) from the model name.
void MatchBiosModel(DisplayBiosAccess& access) noexcept;
// Function 0x69: WLAN, WWAN, BT (2 for a radio not registered as present);
// 0 when the call fails or all three are 2.
int CheckRadioDevicesExist(DisplayBiosAccess& access, unsigned char out[3]) noexcept;
// Function 0x6A with the five bytes, retried while reply byte 0 is 0xFF (at
// most kBiosDeviceStatusTries calls); 0 while not loaded.
int CallDeviceStatusFunction(DisplayBiosAccess& access, unsigned char bytes[5]) noexcept;
// Display-manager start-up: radios on (0x6A 1, 1, 1, 2, 2) and the current
// brightness level stored; 1 when loaded.
int InitDeviceStatusBios(DisplayBiosAccess& access) noexcept;
// The WMI brightness level (display model code) stored as
// "CurrentBrightnessLevel" (kBrightnessLevelKey, HKEY_LOCAL_MACHINE); 1.
inline constexpr wchar_t kBrightnessLevelKey[] = L"Software\\Korvane\\pdlcore\\Settings";
int WriteCurrentBrightnessLevel(int& level) noexcept;
int ProbeKeyboardBacklightBios(DisplayBiosAccess& access) noexcept;
// A DWORD under HKLM "Software\Korvane\pdlcore\wifimanager"; 0 when missing.
int ReadWifiManagerFlag(const wchar_t* name) noexcept;
// Function 0x69 (read) or 0x6A (set webcam and microphone), after its probe;
// bytes = reply bytes 3 and 4.
int SetDeviceStatusBios(DisplayBiosAccess& access, int function, unsigned char bytes[2]) noexcept;
int GetWebMicStatus(DisplayBiosAccess& access, unsigned char bytes[2]) noexcept;
int SetWebMicStatus(DisplayBiosAccess& access, unsigned char bytes[2]) noexcept;
int SetMuteLedBios(DisplayBiosAccess& access, int state) noexcept;
// Function 0x78, request 0x81: value = reply byte 1.
int QueryBiosStatusByte(DisplayBiosAccess& access, int& value) noexcept;
// Function 0x75 with three bytes in and out.
int CallRadioBiosFunction(DisplayBiosAccess& access, unsigned char bytes[3]) noexcept;
// 1 when the radio power answer (0x75, 0x84) is not 0; 0 also when the call fails.
int GetRfOnOffStatus(DisplayBiosAccess& access) noexcept;
int ConfigureBiosFeatureFlags(DisplayBiosAccess& access) noexcept;

}  // namespace ovelcmd::display
