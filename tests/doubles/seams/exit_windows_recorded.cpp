// The test build's EndSession: one line "<flags> <reason>" (hexadecimal) in
// the simulated notebook's component "ExitWindows", value "Calls".
#include <ovel/tools/exit_windows.h>

#include <simnb/state.h>

#include <cwchar>

namespace ovel::tools {

BOOL EndSession(UINT flags, DWORD reason) noexcept {
    wchar_t line[32] = {};
    std::swprintf(line, 32, L"%X %X", flags, static_cast<unsigned>(reason));
    return simnb::AppendLine(L"ExitWindows", L"Calls", line) ? TRUE : FALSE;
}

}  // namespace ovel::tools
