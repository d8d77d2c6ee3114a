// Stand-in of the maker's PS/2 keyboard hook library. It delivers nothing by
// itself: tests send hook records to the owner it was given.
//
// Simulated notebook component "TapHookPS2":
//   Window    the owner window of the last KbdHkSetHookOwner (DWORD)
//   Message   the message id it was given (DWORD)
//   Calls     one line "KbdHkSetHookOwner" per call
#define TAPHOOK_PS2_BUILD
#include <ovel/taphook/entry_points.h>

#include <simnb/state.h>

#include <cstdint>

namespace {
constexpr wchar_t kComponent[] = L"TapHookPS2";
}

extern "C" {

int __cdecl KbdHkSetHookOwner(HWND owner, UINT message) {
    simnb::SetDword(kComponent, L"Window", static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(owner)));
    simnb::SetDword(kComponent, L"Message", message);
    simnb::AppendLine(kComponent, L"Calls", L"KbdHkSetHookOwner");
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
