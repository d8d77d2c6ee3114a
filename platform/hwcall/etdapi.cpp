// Touchpad library "ETDApi.dll" of the simulated notebook.
//
// Simulated notebook component "ElanTouchpad" (DWORDs, each optional):
//   On      1 touchpad on (default), 0 off; switched by the commands
//   Answer  when set: every SetETDConfig call answers this status instead
//   Calls   lines, one per SetETDConfig call: its command text
#include <ovel/hwcall_contract.h>

#include <simnb/state.h>

#include <windows.h>

#include <string>

namespace {

using namespace ovel::hwcall;

constexpr wchar_t kComponent[] = L"ElanTouchpad";

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl SetETDConfig(std::wstring command) {
    simnb::AppendLine(kComponent, L"Calls", command);
    if (std::optional<DWORD> answer = simnb::GetDword(kComponent, L"Answer")) return static_cast<int>(*answer);
    if (command == L"EnableTouchPad") simnb::SetDword(kComponent, L"On", 1);
    else if (command == L"DisableTouchPad") simnb::SetDword(kComponent, L"On", 0);
    else if (command != L"StatusTouchPad") return 0;
    return simnb::GetDword(kComponent, L"On", 1) ? kTouchpadOn : kTouchpadOff;
}

__declspec(dllexport) int __cdecl GetETDConfig(std::wstring command) {
    simnb::AppendLine(kComponent, L"Calls", L"get " + command);
    return 0;
}

}  // extern "C"
