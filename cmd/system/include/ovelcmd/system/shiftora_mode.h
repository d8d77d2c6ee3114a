// The mode-shift program's current mode as it records it under HKLM
// "Software\Korvane\Shiftora" ("CurrentMode": 0 normal, 1 game, 2 eco,
// 3 silent; 0 when missing).
#pragma once

namespace ovelcmd {

int ReadShiftoraCurrentMode() noexcept;

}  // namespace ovelcmd
