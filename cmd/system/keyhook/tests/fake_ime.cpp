// A stand-in IME hook library for the key hook's tests: it installs no hook
// and records, in the simulated notebook's component "ImeHook", the line
// "Calls": "load", "HookStart", "HookStop", "unload".
#include <simnb/state.h>

#include <windows.h>

namespace {
void Record(const wchar_t* what) { simnb::AppendLine(L"ImeHook", L"Calls", what); }
}  // namespace

extern "C" {

__declspec(dllexport) LRESULT WINAPI HookStart() {
    Record(L"HookStart");
    return 1;
}

__declspec(dllexport) LRESULT WINAPI HookStop() {
    Record(L"HookStop");
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        Record(L"load");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        Record(L"unload");
    }
    return TRUE;
}

}  // extern "C"
