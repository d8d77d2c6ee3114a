// Wireless interfaces of the simulated notebook, behind the wlanapi.dll
// stand-in.
//
// Simulated notebook component "Wlan" (DWORDs unless said otherwise; a
// missing value reads as its default):
//   Interfaces               number of wireless interfaces (1)
//   If<n>.Guid               string, the interface GUID, braced
//                            ({5d1c0a77-0b6e-4f1e-9c3a-00000000000<n>})
//   If<n>.Description        string ("Simulated Wireless Adapter <n>")
//   If<n>.State              WLAN_INTERFACE_STATE (4, disconnected)
//   If<n>.Phys               number of PHYs (1, at most 64)
//   If<n>.Phy<p>.Software    software radio: 1 on, 0 off (1)
//   If<n>.Phy<p>.Hardware    hardware radio switch: 1 on, 0 off (1)
//   Fail.<function>          non-zero: that export fails with this code
//   Calls                    lines, one per changing call, e.g.
//                            "WlanSetInterface {guid} radio_state 0 off"
// n and p count from 0. Only the software radio can be set through the API;
// tests and simctl set the hardware switch.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace wlansim {

inline constexpr wchar_t kComponent[] = L"Wlan";
inline constexpr DWORD kMaxPhys = 64;

struct PhyState {
    bool software_on = true;
    bool hardware_on = true;
};

struct InterfaceState {
    GUID guid{};
    std::wstring description;
    DWORD state = 4;
    std::vector<PhyState> phys;
};

std::wstring GuidText(const GUID& guid);
std::optional<GUID> ParseGuid(const std::wstring& text);

// The interfaces as the machine holds them now.
std::vector<InterfaceState> Interfaces();
// Index of the interface with this GUID.
std::optional<DWORD> FindInterface(const GUID& guid);

std::wstring InterfaceValue(DWORD index, const wchar_t* item);
std::wstring PhyValue(DWORD index, DWORD phy, const wchar_t* item);

void RecordCall(const std::wstring& line);
// The failure code set for an export, 0 when it is to work.
DWORD InjectedFailure(const wchar_t* function);

}  // namespace wlansim
