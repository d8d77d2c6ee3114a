// The WLAN API's hosted network, as Windows 7 and later publish it in
// wlanapi.h: MinGW's headers and import library lack it, so the types are
// declared here and the functions are resolved from wlanapi.dll by name.
#pragma once

#include <windows.h>
#include <wlanapi.h>

#include <cstddef>

namespace ovel::hostednet {

// One bit of the source mask given to WlanRegisterNotification, and the source value its callback
// then sees.
inline constexpr DWORD kNotificationSource = 0x80;  // WLAN_NOTIFICATION_SOURCE_HNWK

enum State : DWORD { kUnavailable = 0, kIdle = 1, kActive = 2 };  // WLAN_HOSTED_NETWORK_STATE
enum PeerAuthState : DWORD { kPeerInvalid = 0, kPeerAuthenticated = 1 };
// The code tells what the notification's data points to: StateChange for kStateChange,
// PeerStateChange for kPeerStateChange.
enum NotificationCode : DWORD {  // WLAN_HOSTED_NETWORK_NOTIFICATION_CODE
    kStateChange = 0x1000,
    kPeerStateChange = 0x1001,
    kRadioStateChange = 0x1002,
};
// The opcode fixes the type behind the untyped data pointer of the property calls:
// kConnectionSettings goes with ConnectionSettings, kSecuritySettings with SecuritySettings.
enum Opcode : DWORD {  // WLAN_HOSTED_NETWORK_OPCODE
    kConnectionSettings = 0,
    kSecuritySettings = 1,
    kStationProfile = 2,
    kEnable = 3,
};
using Reason = DWORD;  // WLAN_HOSTED_NETWORK_REASON

struct PeerState {  // WLAN_HOSTED_NETWORK_PEER_STATE
    DOT11_MAC_ADDRESS address;
    // Lies at offset 8: the address takes 6 bytes and 2 bytes of padding follow, which makes the
    // 12 checked below.
    DWORD auth_state;
};
struct StateChange {  // WLAN_HOSTED_NETWORK_STATE_CHANGE
    DWORD old_state;
    DWORD new_state;
    Reason reason;
};
struct PeerStateChange {  // WLAN_HOSTED_NETWORK_DATA_PEER_STATE_CHANGE
    PeerState old_state;
    PeerState new_state;
    Reason reason;
};
// The SSID is a 4-byte length and 32 bytes of text, not NUL-terminated; with max_peers that makes
// 40 bytes.
struct ConnectionSettings {  // WLAN_HOSTED_NETWORK_CONNECTION_SETTINGS
    DOT11_SSID ssid;
    DWORD max_peers;
};
struct SecuritySettings {  // WLAN_HOSTED_NETWORK_SECURITY_SETTINGS
    DOT11_AUTH_ALGORITHM auth;
    DOT11_CIPHER_ALGORITHM cipher;
};
struct Status {  // WLAN_HOSTED_NETWORK_STATUS
    DWORD state;
    GUID ip_device_id;
    DOT11_MAC_ADDRESS bssid;
    DOT11_PHY_TYPE phy_type;
    ULONG channel_frequency;
    DWORD peer_count;
    // First element of an array that runs past the struct: peer_count entries follow, perhaps
    // none, so read no index at or above it. Three peers take 40 + 3 * 12 = 76 bytes, which
    // sizeof(Status) does not tell.
    PeerState peers[1];
};

// wlanapi.dll reads and writes these structs directly, so a changed field or packing must stop the
// build rather than shift the data.
static_assert(sizeof(PeerState) == 12);
static_assert(sizeof(StateChange) == 12);
static_assert(sizeof(PeerStateChange) == 28);
static_assert(sizeof(ConnectionSettings) == 40);
static_assert(sizeof(SecuritySettings) == 8);
static_assert(offsetof(Status, peers) == 40);

using InitSettingsFn = DWORD(WINAPI*)(HANDLE, Reason*, void*);
using ForceStartFn = DWORD(WINAPI*)(HANDLE, Reason*, void*);
using ForceStopFn = DWORD(WINAPI*)(HANDLE, Reason*, void*);
using QueryPropertyFn = DWORD(WINAPI*)(HANDLE, DWORD opcode, DWORD* size, void** data, WLAN_OPCODE_VALUE_TYPE*, void*);
using SetPropertyFn = DWORD(WINAPI*)(HANDLE, DWORD opcode, DWORD size, void* data, Reason*, void*);
using QueryStatusFn = DWORD(WINAPI*)(HANDLE, Status**, void*);
using SetSecondaryKeyFn = DWORD(WINAPI*)(HANDLE, DWORD length, UCHAR* key, BOOL pass_phrase, BOOL persistent, Reason*,
                                         void*);
using QuerySecondaryKeyFn = DWORD(WINAPI*)(HANDLE, DWORD* length, UCHAR** key, BOOL* pass_phrase, BOOL* persistent,
                                           Reason*, void*);

}  // namespace ovel::hostednet
