// The simulated notebook's display topology: display devices (the sources
// Windows lists with EnumDisplayDevices, with their adapter's device id,
// current mode and mode list), outputs (targets with their id, output
// technology, connected and active state and preferred mode), injected
// failures, and the records of what was asked of it.
//
// Component "Display":
//   Devices         lines "name|string|device id|state flags|w|h|bpp|Hz|orientation|x|y|modes"
//                   (modes: "WxHxBPPxHZ" separated by blanks)
//   Outputs         lines "target id|technology|connected|active|source|pref w|pref h|num|den|error"
//                   (ids in hex; error: what the preferred-mode query answers instead)
//   LuidLow, LuidHigh        adapter id of every path
//   NoDisplayConfig  non-zero: the four display-configuration functions are missing
//   ValidateError    result of every SDC_VALIDATE call (0 passes)
//   ApplyError       result of every supplied or topology SDC_APPLY call
//   SettingsFailures the next N ChangeDisplaySettings(Ex) calls fail
// Records (lines): "SetDisplayConfig", "ChangeSettings", "Waits".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace simnb {

inline constexpr wchar_t kDisplayComponent[] = L"Display";

struct SimMode {
    DWORD width = 0, height = 0, bpp = 32, hz = 60;
    bool operator==(const SimMode& o) const {
        return width == o.width && height == o.height && bpp == o.bpp && hz == o.hz;
    }
};

struct SimDisplayDevice {
    std::wstring name;      // "\\.\DISPLAY1"
    std::wstring string;    // adapter description
    std::wstring deviceId;  // "PCI\VEN_8086&DEV_0046..."
    DWORD flags = 0;        // DISPLAY_DEVICE_* state flags
    SimMode mode;           // current mode
    DWORD orientation = 0;  // DMDO_*
    LONG x = 0, y = 0;
    std::vector<SimMode> modes;
};

struct SimOutput {
    UINT32 targetId = 0;
    UINT32 technology = 0;  // DISPLAYCONFIG_VIDEO_OUTPUT_TECHNOLOGY
    bool connected = false;
    bool active = false;
    UINT32 source = 0;      // index of the display device it shows
    UINT32 prefWidth = 0, prefHeight = 0;
    UINT32 refreshNum = 60, refreshDen = 1;
    LONG error = 0;         // non-zero: the preferred-mode query answers this
};

struct SimDisplayTopology {
    DWORD luidLow = 0x1234, luidHigh = 0;
    std::vector<SimDisplayDevice> devices;
    std::vector<SimOutput> outputs;

    SimOutput* Output(UINT32 targetId);
    // Attached and primary flags of the devices from the active outputs.
    void UpdateAttachment();
};

SimDisplayTopology LoadDisplayTopology();
bool SaveDisplayTopology(const SimDisplayTopology& topology);

}  // namespace simnb
