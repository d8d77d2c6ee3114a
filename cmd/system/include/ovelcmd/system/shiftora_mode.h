// The mode-shift program: its current mode as it records it under HKLM
// "Software\Korvane\Shiftora" ("CurrentMode": 0 normal, 1 game, 2 eco,
// 3 silent; "ModeChanged": non-zero asks for the normal scheme at start-up;
// 0 when missing), whether it is installed, probed once per engine process,
// and the start-up that puts the notebook back into the recorded mode.
#pragma once

#include <ovelbase/Command.h>

namespace ovelcmd {

struct PowerModeSchemeTable;

int ReadShiftoraCurrentMode() noexcept;
int ReadShiftoraModeChanged() noexcept;
// The silent-mode flag "Mode" under "Software\Korvane\OvelSpeedUpManager"
// (shared with the silent-mode model), as a number whatever its type.
int ReadSpeedUpManagerMode() noexcept;
// Writes "Mode" as a one-byte binary value: 1 when flag is 1, else 0.
void WriteSpeedUpManagerModeByte(int flag) noexcept;

// 1 when the active scheme is the table's game, silent or eco scheme.
int IsModeSchemeActive(const PowerModeSchemeTable& table) noexcept;
// Silent mode on or off for a mode request: drive speed, the BIOS silent
// function through the table's accessor (with the option the stored flag
// gives), the flag, and the scheme. Always 1.
int ApplyShiftoraSilentMode(PowerModeSchemeTable& table, int on) noexcept;
// The display-manager start-up's return to the recorded mode: keyboard
// level, silent mode and power scheme by mode; nothing for an unknown mode.
void ApplyStartupModeRequest(PowerModeSchemeTable& table) noexcept;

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
