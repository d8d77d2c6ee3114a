// Entry points of the maker's keyboard hook libraries, shared by the key hook
// and the stand-ins. The PS/2 library is linked; the USB library is loaded
// by name and its entry point looked up.
#pragma once

#include <windows.h>

extern "C" {

#ifdef TAPHOOK_PS2_BUILD
#define TAPHOOK_PS2_API __declspec(dllexport)
#else
#define TAPHOOK_PS2_API __declspec(dllimport)
#endif

// From now on the owner gets `message` 0xFF (WM_INPUT) per key transition,
// lParam pointing at a TapHookRecord valid for the call.
TAPHOOK_PS2_API int __cdecl KbdHkSetHookOwner(HWND owner, UINT message);

// The USB library posts `message` per key of the maker's USB keyboards:
// wParam the HID usage id, lParam the usage page.
typedef int(__cdecl* HIDKbdLoadDeviceFn)(HWND owner, UINT message);

}  // extern "C"

// The PS/2 library's record: only the low bytes of the key and scan code
// count; flags bit 7 release, bit 0 extended.
struct TapHookRecord {
    DWORD virtualKey;
    DWORD scanCode;
    DWORD flags;
};
