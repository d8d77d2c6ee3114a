// Colour library "QVDColorDll.dll" of the simulated notebook.
//
// Simulated notebook component "Colour" (DWORDs, each optional):
//   IntelReady       what DllInitIntelLibrary returns (0)
//   NVidiaReady      what DllInitNVidiaLibrary returns (0)
//   IntelResult      what DllSetIntelColorMode returns (1)
//   NVidiaResult     what DllSetNVidiaColorMode returns (1)
//   IntelDelayMs     DllSetIntelColorMode waits this long first (0): a
//                    colour-mode program that hangs
//   Absent           1: the library fails to load (0)
//   Mode             the mode last set on the panel by a set that succeeded
//   Gamma            the gamma table last selected
//   Calls            lines, one per export called: "DllInitIntelLibrary",
//                    "DllSetIntelColorMode 11", "DllSetPredefinedGamma 4", ...
#include <simnb/state.h>

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kComponent[] = L"Colour";

void Record(const std::wstring& call) { simnb::AppendLine(kComponent, L"Calls", call); }

int Injected(const wchar_t* name, DWORD fallback) {
    return static_cast<int>(simnb::GetDword(kComponent, name, fallback));
}

int SetMode(const wchar_t* function, const wchar_t* resultName, int mode) {
    Record(std::wstring(function) + L" " + std::to_wstring(mode));
    const int result = Injected(resultName, 1);
    if (result == 1) simnb::SetDword(kComponent, L"Mode", static_cast<DWORD>(mode));
    return result;
}

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl DllInitIntelLibrary() {
    Record(L"DllInitIntelLibrary");
    return Injected(L"IntelReady", 0);
}

__declspec(dllexport) int __cdecl DllInitNVidiaLibrary() {
    Record(L"DllInitNVidiaLibrary");
    return Injected(L"NVidiaReady", 0);
}

__declspec(dllexport) int __cdecl DllSetIntelColorMode(int mode) {
    if (DWORD delay = simnb::GetDword(kComponent, L"IntelDelayMs", 0)) ::Sleep(delay);
    return SetMode(L"DllSetIntelColorMode", L"IntelResult", mode);
}

__declspec(dllexport) int __cdecl DllSetNVidiaColorMode(int mode) {
    return SetMode(L"DllSetNVidiaColorMode", L"NVidiaResult", mode);
}

__declspec(dllexport) void __cdecl DllSetPredefinedGamma(int table) {
    Record(L"DllSetPredefinedGamma " + std::to_wstring(table));
    simnb::SetDword(kComponent, L"Gamma", static_cast<DWORD>(table));
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        if (simnb::GetDword(kComponent, L"Absent", 0) == 1) return FALSE;
    }
    return TRUE;
}

}  // extern "C"
