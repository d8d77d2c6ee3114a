// Graphics turbo-mode library "GPSTurboModeDLL.dll" of the simulated notebook.
//
// Simulated notebook component "TurboMode" (DWORDs, each optional):
//   Init      what DllInit returns (default 1: available)
//   Mode      the current mode index (DllGetCurrentMode; DllSwitchToMode sets it)
//   Calls     lines, one per export called: "DllInit", "DllSwitchToMode 3", ...
#include <simnb/state.h>

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kComponent[] = L"TurboMode";

void Record(const std::wstring& call) { simnb::AppendLine(kComponent, L"Calls", call); }

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl DllInit() {
    Record(L"DllInit");
    return static_cast<int>(simnb::GetDword(kComponent, L"Init", 1));
}

__declspec(dllexport) int __cdecl DllGetCurrentMode() {
    Record(L"DllGetCurrentMode");
    return static_cast<int>(simnb::GetDword(kComponent, L"Mode", 0));
}

__declspec(dllexport) int __cdecl DllSetTurboWallpaperOnOff(int on) {
    Record(L"DllSetTurboWallpaperOnOff " + std::to_wstring(on));
    return 1;
}

__declspec(dllexport) void __cdecl DllSwitchToMode(int mode) {
    Record(L"DllSwitchToMode " + std::to_wstring(mode));
    simnb::SetDword(kComponent, L"Mode", static_cast<DWORD>(mode));
}

}  // extern "C"
