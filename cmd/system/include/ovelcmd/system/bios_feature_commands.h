// Commands that switch and read the BIOS-backed notebook features: battery
// life extender, fast start, chargeable USB, FFSR and iSCT. Status results
// are 1 on, 0 off, 2 not supported; on and off commands have no results.
#pragma once

#include <ovelbase/Command.h>

#include <atomic>

namespace ovelcmd {

// 0 off, 1 on, 2 not present; 2 before the start-up reads it.
std::atomic<int>& ChargeableUsbStatus() noexcept;
// OVELCMD_Init: the chargeable USB status from the hardware feature library.
void InitChargeableUsb() noexcept;

}  // namespace ovelcmd

#define OVELCMD_SIMPLE_COMMAND(Name)                      \
    class Name : public Command {                         \
    public:                                               \
        Name();                                           \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                              \
    }

class CmdBatteryLifeExtend {
public:
    OVELCMD_SIMPLE_COMMAND(OnEnable);
    OVELCMD_SIMPLE_COMMAND(OnDisable);
    OVELCMD_SIMPLE_COMMAND(GetStatus);
    // Switches the BIOS off again when the prompt counter says "switched on"
    // but the BIOS reports off.
    OVELCMD_SIMPLE_COMMAND(SetCountFile);
};

class CmdFastStart {
public:
    OVELCMD_SIMPLE_COMMAND(OnEnable);
    OVELCMD_SIMPLE_COMMAND(OnDisable);
    OVELCMD_SIMPLE_COMMAND(GetStatus);
    // The BIOS flag alone, unless fast start is not supported.
    OVELCMD_SIMPLE_COMMAND(SetFastStartTirnCall);
};

class CmdChargeableUSB {
public:
    OVELCMD_SIMPLE_COMMAND(OnEnable);
    OVELCMD_SIMPLE_COMMAND(OnDisable);
    OVELCMD_SIMPLE_COMMAND(GetStatus);
};

class CmdFFSR {
public:
    OVELCMD_SIMPLE_COMMAND(OnEnable);
    OVELCMD_SIMPLE_COMMAND(OnDisable);
    OVELCMD_SIMPLE_COMMAND(GetStatus);
};

class CmdISCT {
public:
    OVELCMD_SIMPLE_COMMAND(OnEnable);
    OVELCMD_SIMPLE_COMMAND(OnDisable);
    OVELCMD_SIMPLE_COMMAND(GetStatus);
};

#undef OVELCMD_SIMPLE_COMMAND
