// HotspotCore.dll's exports, as the command engine resolves them by name.
// Every export uses the C calling convention; a boolean result is one byte.
#pragma once

#include <windows.h>

namespace hotspot_core {

// Event codes given to the notify callback.
enum Event : int {
    kStarted = 1,
    kStopped = 2,
    kNotAvailable = 3,
    kAvailable = 4,
    kPeerJoined = 5,
    kPeerLeft = 6,
    kPeerChanged = 7,
    kNetworkAvailable = 8,
    kInterfaceArrived = 10,
    kInterfaceRemoved = 11,
};

using NotifyCallback = int(__cdecl*)(int code);

using InitFn = bool(__cdecl*)();
using DeInitFn = void(__cdecl*)();
using MobileAPIsRunningFn = bool(__cdecl*)();
using StartMobileAPFn = bool(__cdecl*)();
using StopMobileAPFn = void(__cdecl*)();
using GetTextFn = bool(__cdecl*)(wchar_t* buffer, int capacity);  // GetAPName, GetAPKey
using SetTextFn = void(__cdecl*)(const wchar_t* text);            // SetAPName, SetAPKey
using SetNotifyCallbackFn = void(__cdecl*)(NotifyCallback callback);
using GetErrorFn = void(__cdecl*)(wchar_t* buffer, int capacity);
using StopICSFn = void(__cdecl*)();

inline constexpr wchar_t kFileName[] = L"HotspotCore.dll";

}  // namespace hotspot_core
