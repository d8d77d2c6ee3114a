#include <ovelcmd/system/shiftora_mode.h>

#include <ovelcmd/engine/user_context.h>

#include <cwchar>

namespace ovelcmd {

int ReadShiftoraCurrentMode() noexcept {
    return _wtoi(
        ReadUserRegistryValue(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\Shiftora", L"CurrentMode", kUserValueNumber)
            .c_str());
}

}  // namespace ovelcmd
