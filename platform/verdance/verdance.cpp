// Desktop eco-mode library of the simulated notebook.
//
// Simulated notebook component "EcoLibrary" (DWORDs, each optional):
//   Absent     1: the library refuses to load (LoadLibrary fails)
//   Status     what GetEcoModeStatus returns (1: supported and on)
//   EcoMode    1 after SetEcoMode, 0 after SetNormalMode
//   Calls      lines, one per export called: "SetEcoMode", "SetNormalMode",
//              "GetEcoModeStatus"
#include <simnb/state.h>

#include <windows.h>

namespace {

constexpr wchar_t kComponent[] = L"EcoLibrary";

void Record(const wchar_t* call) { simnb::AppendLine(kComponent, L"Calls", call); }

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH && simnb::GetDword(kComponent, L"Absent", 0) == 1) return FALSE;
    return TRUE;
}

int __cdecl SetEcoMode() {
    Record(L"SetEcoMode");
    simnb::SetDword(kComponent, L"EcoMode", 1);
    return 1;
}

int __cdecl SetNormalMode() {
    Record(L"SetNormalMode");
    simnb::SetDword(kComponent, L"EcoMode", 0);
    return 1;
}

int __cdecl GetEcoModeStatus() {
    Record(L"GetEcoModeStatus");
    return static_cast<int>(simnb::GetDword(kComponent, L"Status", 1));
}

}  // extern "C"
