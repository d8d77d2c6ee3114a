// Stand-in of the maker's USB keyboard hook library. It posts nothing by
// itself: a test posts HID usages to the window and message it recorded,
// as the library would for each key of a USB keyboard.
//
// Simulated notebook component "TapHookUSB":
//   Window    the owner window of the last HIDKbdLoadDevice (DWORD)
//   Message   the message id it was given (DWORD)
//   Calls     one line per event: "load" when the library is loaded,
//             "HIDKbdLoadDevice" per call, "unload" when it is released
#include <ovel/taphook/entry_points.h>

#include <simnb/state.h>

#include <cstdint>
#include <type_traits>

namespace {
constexpr wchar_t kComponent[] = L"TapHookUSB";
}

extern "C" {

int __cdecl HIDKbdLoadDevice(HWND owner, UINT message) {
    simnb::SetDword(kComponent, L"Window", static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(owner)));
    simnb::SetDword(kComponent, L"Message", message);
    simnb::AppendLine(kComponent, L"Calls", L"HIDKbdLoadDevice");
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        simnb::AppendLine(kComponent, L"Calls", L"load");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // A FreeLibrary, not the process ending.
        simnb::AppendLine(kComponent, L"Calls", L"unload");
    }
    return TRUE;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&HIDKbdLoadDevice), HIDKbdLoadDeviceFn>);
