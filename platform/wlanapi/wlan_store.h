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
//   If<n>.Networks           number of networks in range (0)
//   If<n>.Net<k>.Ssid        binary, the SSID bytes (at most 32)
//   If<n>.Net<k>.Signal      signal quality 0..100 (0)
//   If<n>.Net<k>.BssType     DOT11_BSS_TYPE (1, infrastructure)
//   If<n>.Net<k>.Auth        DOT11_AUTH_ALGORITHM (1, open)
//   If<n>.Net<k>.Cipher      DOT11_CIPHER_ALGORITHM (0, none)
//   If<n>.Net<k>.Profile     string, the entry's profile name ("")
//   If<n>.Profile.<name>     string, a stored profile's XML text
//   If<n>.Conn.Ssid          binary, present while connected; with
//   If<n>.Conn.Profile       string, Conn.Mode, Conn.BssType, Conn.Auth,
//                            Conn.Cipher, Conn.Signal (DWORDs)
//   If<n>.ConnectReason      reason code the next WlanConnect completes with
//                            (0: connected; else attempt failed)
//   Events                   lines queued for the watcher thread, one event
//                            each (QueueEvent)
//   Fail.<function>          non-zero: that export fails with this code
//                            (the ad hoc manager: Fail.AdHocManager,
//                            Fail.AdHocEnum, Fail.AdHocGetSSID,
//                            Fail.AdHocConnect, as HRESULTs)
//   Calls                    lines, one per changing call, e.g.
//                            "WlanSetInterface {guid} radio_state 0 off"
//   Callers                  lines, one per call that changes a profile or
//                            connects: "<function> thread" when the calling
//                            thread acted as another account (the service
//                            applies that account's rules), else
//                            "<function> process"
// n, k and p count from 0. Only the software radio can be set through the
// API; tests and simctl set the hardware switch. No key text is recorded.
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

struct NetworkState {
    std::string ssid;  // the SSID bytes
    DWORD signal = 0;
    DWORD bss_type = 1;
    DWORD auth = 1;
    DWORD cipher = 0;
    std::wstring profile;
};

struct ConnectionState {
    std::string ssid;
    std::wstring profile;
    DWORD mode = 0;
    DWORD bss_type = 1;
    DWORD auth = 1;
    DWORD cipher = 0;
    DWORD signal = 0;
};

std::vector<NetworkState> Networks(DWORD index);
void SetNetworks(DWORD index, const std::vector<NetworkState>& networks);

// Stored profiles, by name, in registry order.
std::vector<std::wstring> ProfileNames(DWORD index);
std::optional<std::wstring> Profile(DWORD index, const std::wstring& name);
void StoreProfile(DWORD index, const std::wstring& name, const std::wstring& xml);
bool DeleteProfile(DWORD index, const std::wstring& name);
// The name a profile text gives itself (its first <name> element, entities
// resolved); nothing when the text is not a WLAN profile.
std::optional<std::wstring> ProfileTextName(const std::wstring& xml);
// The SSID of a profile text's SSIDConfig (its second <name> element).
std::string ProfileTextSsid(const std::wstring& xml);

std::optional<ConnectionState> Connection(DWORD index);
void SetConnection(DWORD index, const std::optional<ConnectionState>& connection);

// One event for the watcher thread to deliver to registered clients.
struct QueuedEvent {
    DWORD source = 0;  // WLAN_NOTIFICATION_SOURCE_ACM or _MSM
    DWORD code = 0;
    DWORD index = 0;   // interface
    DWORD reason = 0;
    DWORD mode = 0;
    std::string ssid;
    std::wstring profile;
};
void QueueEvent(const QueuedEvent& event);
// Takes every queued event, oldest first.
std::vector<QueuedEvent> TakeEvents();

void RecordCall(const std::wstring& line);
// Appends the caller's identity line for `function` (see Callers above).
void RecordCaller(const wchar_t* function);
// The failure code set for an export, 0 when it is to work.
DWORD InjectedFailure(const wchar_t* function);

}  // namespace wlansim
