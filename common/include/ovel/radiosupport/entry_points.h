// Entry points of the Bluetooth radio support library that the Bluetooth
// stack names in the registry (kRadioSupportKey below, text value
// "SupportDLL"), looked up by name with GetProcAddress. Both return 0 on
// success.
#pragma once

#include <windows.h>

extern "C" {

// *enabled receives 1 when the radio is on, 0 when it is off.
typedef DWORD(WINAPI* IsBluetoothRadioEnabledFn)(DWORD* enabled);
// enable 1 switches the radio on, 0 off.
typedef DWORD(WINAPI* BluetoothEnableRadioFn)(DWORD enable);

}

namespace radiosupport {
inline constexpr wchar_t kRadioSupportKey[] = L"SYSTEM\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\Radio Support";
inline constexpr wchar_t kSupportDllValue[] = L"SupportDLL";
}  // namespace radiosupport
