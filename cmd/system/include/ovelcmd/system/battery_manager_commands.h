// Commands of the battery manager: install, remove, installed state and
// Wake-on-LAN switching; and the installation sequence the installation
// tasks run.
#pragma once

#include <ovelcmd/system/battery_manager.h>

#include <ovelbase/Command.h>

class CmdBatteryMgr {
public:
    // Result 0: 1 when installed now, 0 on failure (also when already installed).
    class OnInstall : public Command {
    public:
        OnInstall();
        Command* GetInstance() override { return new OnInstall; }
        void Run() override;
    };

    // Result 0: UninstallBatteryManager.
    class OnUnInstall : public Command {
    public:
        OnUnInstall();
        Command* GetInstance() override { return new OnUnInstall; }
        void Run() override;
    };

    // Result 0: ReadBatteryManagerSchemeIds.
    class CheckOBMInstalled : public Command {
    public:
        CheckOBMInstalled();
        Command* GetInstance() override { return new CheckOBMInstalled; }
        void Run() override;
    };

    // Result 0: SetLanDeviceWake with 1.
    class OnEnableWOL : public Command {
    public:
        OnEnableWOL();
        Command* GetInstance() override { return new OnEnableWOL; }
        void Run() override;
    };

    // Result 0: SetLanDeviceWake with 0.
    class OnDisableWOL : public Command {
    public:
        OnDisableWOL();
        Command* GetInstance() override { return new OnDisableWOL; }
        void Run() override;
    };
};

namespace ovelcmd {

// The installation sequence: 1 when installed (or on a connected-standby
// machine, which keeps the Windows schemes), 0 at the first failing step.
int InstallBatteryManager(BatteryManagerModel& model) noexcept;
int InstallBatteryManager() noexcept;  // on the engine's record

}  // namespace ovelcmd
