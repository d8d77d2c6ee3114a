// The power plan commands of the settings windows: choosing a power scheme,
// eco mode on and off, the scheme state, and the eco page's CO2 count.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#define OVEL_POWER_PLAN_COMMAND(Name)                  \
    class Name : public Command {                      \
    public:                                            \
        Name();                                        \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                           \
    }

class CmdPowerPlan {
public:
    OVEL_POWER_PLAN_COMMAND(OnHighPerfomance);
    OVEL_POWER_PLAN_COMMAND(OnPowerSave);
    OVEL_POWER_PLAN_COMMAND(OnKorvaneOptimalMode);
    OVEL_POWER_PLAN_COMMAND(OnBalanced);
    OVEL_POWER_PLAN_COMMAND(OnEcoMode);
    OVEL_POWER_PLAN_COMMAND(OnEcoModeRestore);
    OVEL_POWER_PLAN_COMMAND(OnDefaultSetting);
    OVEL_POWER_PLAN_COMMAND(GetPowerPlanStatus);
    OVEL_POWER_PLAN_COMMAND(GetECOModeStatus);
    OVEL_POWER_PLAN_COMMAND(GetKorvaneOptimalMode);

    // Keeps running: resets the CO2 count when the power meter exists and
    // counts one minute of consumption per 60000 ms tick. Call once.
    class SetEcoModeData : public Command, public Timer {
    public:
        SetEcoModeData();
        Command* GetInstance() override { return new SetEcoModeData; }
        void Run() override;
        void OnTimer() override;
    };

    OVEL_POWER_PLAN_COMMAND(GetHighPerformStatus);
    OVEL_POWER_PLAN_COMMAND(GetPowSaverStatus);
    OVEL_POWER_PLAN_COMMAND(GeBalancedStatus);
    OVEL_POWER_PLAN_COMMAND(OnEcoModeForWin8);
    OVEL_POWER_PLAN_COMMAND(OnEcoModeRestoreForWin8);
    OVEL_POWER_PLAN_COMMAND(GetCurrentPowerCO2ConsumeValue);
};

#undef OVEL_POWER_PLAN_COMMAND
