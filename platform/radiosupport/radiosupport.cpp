// Stand-in of the Bluetooth stack's radio support library, with the
// simulated notebook's Bluetooth radio. The test prefix names it as the
// "SupportDLL" of the radio support key (scripts/wine-env.sh).
//
// Simulated notebook component "Bluetooth" (DWORDs):
//   Radio            the radio state reported: 1 on, 0 off; any other value
//                    is reported as it is (1)
//   Absent           1: the library fails to load (0)
//   Fail.<function>  non-zero: IsBluetoothRadioEnabled or BluetoothEnableRadio
//                    returns this code and changes nothing
//   Calls            lines, one per switch request: "BluetoothEnableRadio 1"
#include <ovel/radiosupport/entry_points.h>

#include <simnb/state.h>

#include <string>
#include <type_traits>

namespace {

constexpr wchar_t kComponent[] = L"Bluetooth";

DWORD Injected(const wchar_t* function) {
    return simnb::GetDword(kComponent, std::wstring(L"Fail.") + function, 0);
}

}  // namespace

extern "C" {

DWORD WINAPI IsBluetoothRadioEnabled(DWORD* enabled) {
    if (!enabled) return ERROR_INVALID_PARAMETER;
    if (DWORD fail = Injected(L"IsBluetoothRadioEnabled")) return fail;
    *enabled = simnb::GetDword(kComponent, L"Radio", 1);
    return ERROR_SUCCESS;
}

DWORD WINAPI BluetoothEnableRadio(DWORD enable) {
    simnb::AppendLine(kComponent, L"Calls", L"BluetoothEnableRadio " + std::to_wstring(enable));
    if (DWORD fail = Injected(L"BluetoothEnableRadio")) return fail;
    if (enable > 1) return ERROR_INVALID_PARAMETER;
    simnb::SetDword(kComponent, L"Radio", enable);
    return ERROR_SUCCESS;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
        // A machine whose Bluetooth stack's library cannot be used.
        if (simnb::GetDword(kComponent, L"Absent", 0) == 1) return FALSE;
    }
    return TRUE;
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&IsBluetoothRadioEnabled), IsBluetoothRadioEnabledFn>);
static_assert(std::is_same_v<decltype(&BluetoothEnableRadio), BluetoothEnableRadioFn>);
