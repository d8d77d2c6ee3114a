// The settings pages' Default buttons: each command puts its page's feature
// back to its factory state. Where a page's run is exactly a feature
// command's run, the page command derives from that command and keeps its
// Run.
#pragma once

#include <ovelcmd/network/command_class.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/power_plan_commands.h>
#include <ovelcmd/system/silent_keyboard_commands.h>

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#define OVELCMD_REUSED_RUN(Name, Landed)                    \
    class Name : public Landed {                            \
    public:                                                 \
        Name();                                             \
        Command* GetInstance() override { return new Name; } \
    }

class CmdPageInitialization {
public:
    OVELCMD_NETWORK_COMMAND(OnNetworkWifiInitial);
    OVELCMD_NETWORK_COMMAND(OnNetworkWireless3GInitial);
    OVELCMD_NETWORK_COMMAND(OnNetworkWirelessBTInitial);
    OVELCMD_NETWORK_COMMAND(OnPageDPBrightnessInitial);
    OVELCMD_NETWORK_COMMAND(OnPageDPColorInitial);
    OVELCMD_NETWORK_COMMAND(OnPageGENKBDbacklitInitial);
    OVELCMD_REUSED_RUN(OnPageGENSlientInitial, CmdSilentMode::OnDisable);
    OVELCMD_NETWORK_COMMAND(OnPageGENUACInitial);
    OVELCMD_REUSED_RUN(OnPowManageBLEInitial, CmdBatteryLifeExtend::OnDisable);
    OVELCMD_REUSED_RUN(OnPowManageEcoModeInitial, CmdPowerPlan::OnEcoModeRestore);
    OVELCMD_REUSED_RUN(OnPowManageTypeInitial, CmdPowerPlan::OnDefaultSetting);
    OVELCMD_REUSED_RUN(OnPowManageUSBChargeInitial, CmdChargeableUSB::OnDisable);
    OVELCMD_NETWORK_COMMAND(OnAurivoxInitial);
    OVELCMD_REUSED_RUN(OnGenUACPageInitial, OnPageGENUACInitial);

    // Marks itself running and does its work on the first tick, 100 ms later.
    class OnDockSoundInitial : public Command, public Timer {
    public:
        OnDockSoundInitial();
        Command* GetInstance() override { return new OnDockSoundInitial; }
        void Run() override;
        void OnTimer() override;
    };
};

#undef OVELCMD_REUSED_RUN
