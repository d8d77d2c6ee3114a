// Elevation: the UAC flag of the push gate, the shield marks of prototypes
// and the program permission level that decides whether a client shows the
// shield icon.
#pragma once

#include <string>

namespace ovelcmd {

// While on (the initial state), a shielded command pushed without bypass is
// held and not run. Written by CmdEnableUAC.
[[nodiscard]] bool UacFlag() noexcept;
void SetUacFlag(bool on) noexcept;

// The bodies of CmdEnableShield and CmdIsShieldEnabled: the mark of the
// prototype that a lookup by name from the root finds. -1 when no prototype
// has that name, else 1 shielded or 0 not. `shield` 1 sets the mark, 0 clears
// it, any other value leaves it.
int EnableShieldByName(const std::wstring& name, int shield) noexcept;
int IsShieldEnabledByName(const std::wstring& name) noexcept;

// The level a client declared with CmdSetProgramPermissionLevel (1 means
// administrator); until one is declared, 1 when this process runs as an
// administrator and 0 when not.
[[nodiscard]] int ProgramPermissionLevel() noexcept;
void DeclareProgramPermissionLevel(int level) noexcept;

}  // namespace ovelcmd
