// What the graphics vendors' stand-ins share: the simulated notebook's one
// display topology seen as display kinds, the call records and the failures
// a test injects.
//
// Each stand-in keeps a simulated notebook component of its own:
//   Calls          lines, one per call that reaches it, in order
//   Absent         1: the DLL refuses to load, the COM class to be created
//   <Call>Results  lines of results the next calls of <Call> answer instead
//                  of their own, one line used per call
// Display kinds: 0 LCD, 1 CRT, 2 TV, 3 DVI, 4 HDMI, 5 WiDi, 6 DP, from the
// outputs' technologies.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace gfxsim {

enum Kind : int { kLcd = 0, kCrt, kTv, kDvi, kHdmi, kWiDi, kDp, kKinds };

struct Output {
    int kind = -1;
    bool connected = false;
    bool active = false;
    UINT32 source = 0;
    UINT32 width = 0, height = 0;
};

// The outputs in topology order.
std::vector<Output> Outputs();
// Bit 1 << kind for every connected (or active) output.
unsigned ConnectedKinds();
unsigned ActiveKinds();
// Kinds shown by display device `source`, the primary's first (component
// "GfxDisplays" remembers the first display of a clone).
std::vector<int> KindsOnSource(UINT32 source);
bool Extended();
// Shows `first` on device 0 and `second` (-1 none) on device 0 (clone) or
// device 1 (extended); false, changing nothing, when a kind is not connected
// or the display component refuses applies (its ApplyError).
bool Show(int first, int second, bool extend);
// Orientation (DMDO_*) of a display device.
DWORD Orientation(UINT32 device);
void SetOrientation(UINT32 device, DWORD orientation);

void Record(const wchar_t* component, const std::wstring& line);
bool Absent(const wchar_t* component);
// The next injected result of `call`, consumed.
std::optional<long> Injected(const wchar_t* component, const std::wstring& call);

}  // namespace gfxsim
