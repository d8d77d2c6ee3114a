// Touchpad library "ETDApi.dll" of the simulated notebook.
//
// Simulated notebook component "ElanTouchpad" (DWORDs, each optional):
//   On      1 touchpad on (default), 0 off; switched by the commands
//   Answer  when set: every SetETDConfig call answers this status instead
//   HangMs  when set: every SetETDConfig call first sleeps this long
//   FailFrom  when set: from this call on (counting the lines of Calls),
//           every SetETDConfig call answers 0
//   Calls   lines, one per SetETDConfig call: its command text
#include <ovel/hwcall_contract.h>
#include <ovelmfc/cstring.h>

#include <simnb/state.h>

#include <windows.h>

#include <string>

namespace {

using namespace ovel::hwcall;

constexpr wchar_t kComponent[] = L"ElanTouchpad";

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl SetETDConfig(CString command) {
    simnb::AppendLine(kComponent, L"Calls", command.Std());
    if (std::optional<DWORD> from = simnb::GetDword(kComponent, L"FailFrom"))
        if (simnb::GetLines(kComponent, L"Calls").size() >= *from) return 0;
    if (std::optional<DWORD> hang = simnb::GetDword(kComponent, L"HangMs")) ::Sleep(*hang);
    if (std::optional<DWORD> answer = simnb::GetDword(kComponent, L"Answer")) return static_cast<int>(*answer);
    if (command == L"EnableTouchPad") simnb::SetDword(kComponent, L"On", 1);
    else if (command == L"DisableTouchPad") simnb::SetDword(kComponent, L"On", 0);
    else if (command != L"StatusTouchPad") return 0;
    return simnb::GetDword(kComponent, L"On", 1) ? kTouchpadOn : kTouchpadOff;
}

__declspec(dllexport) int __cdecl GetETDConfig(CString command) {
    simnb::AppendLine(kComponent, L"Calls", L"get " + command.Std());
    return 0;
}

}  // extern "C"
