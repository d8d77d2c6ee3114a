// The mode-shift program: its current mode as it records it under HKLM
// "Software\Korvane\Shiftora" ("CurrentMode": 0 normal, 1 game, 2 eco,
// 3 silent; 0 when missing), and whether it is installed, probed once per
// engine process.
#pragma once

#include <ovelbase/Command.h>

namespace ovelcmd {

int ReadShiftoraCurrentMode() noexcept;
// The first call probes the installation and keeps the answer (1 or 0);
// every later call answers from memory. OVELCMD_Init's last step.
int InitShiftora() noexcept;
// Tests: forget the kept answer.
void ResetShiftoraCache() noexcept;

}  // namespace ovelcmd

class CmdShiftora {
public:
    class HasShiftoraStatus : public Command {
    public:
        HasShiftoraStatus();
        Command* GetInstance() override { return new HasShiftoraStatus; }
        void Run() override;
    };
};
