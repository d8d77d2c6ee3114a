// The power pages' timeout and eco-figure commands: display-off, sleep and
// dim times of the active scheme, brightness and power source in one call,
// the eco-mode figures, and the eco page's sampling timers.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#define OVEL_POWER_DISPLAY_COMMAND(Name)               \
    class Name : public Command {                      \
    public:                                            \
        Name();                                        \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                           \
    }

class CmdPowerAndDisplay {
public:
    OVEL_POWER_DISPLAY_COMMAND(GetECOModeData);
    OVEL_POWER_DISPLAY_COMMAND(GetMaxPower);
    OVEL_POWER_DISPLAY_COMMAND(GetInformation);
    OVEL_POWER_DISPLAY_COMMAND(OnACDimGet);
    OVEL_POWER_DISPLAY_COMMAND(OnACPutSleep);
    OVEL_POWER_DISPLAY_COMMAND(OnACTurnOff);
    OVEL_POWER_DISPLAY_COMMAND(OnDCDimGet);
    OVEL_POWER_DISPLAY_COMMAND(OnDCPutSleep);
    OVEL_POWER_DISPLAY_COMMAND(OnDCTurnOff);
};

namespace ovelcmd {

// One sampling timer of the eco page. Parameter 0 non-zero starts it (a new
// generation: an older instance stops at its next tick), 0 stops it; without
// the power meter a push does nothing. Each tick samples the meter for the
// timer's period.
class EcoDataTimerCommand : public Command, public Timer {
public:
    void Run() override;
    void OnTimer() override;
    void Cancel() override;

protected:
    EcoDataTimerCommand(int* running, int* generation, DWORD periodMs);

private:
    int* running_;
    int* generation_;
    DWORD periodMs_;
    int myGeneration_ = 0;
};

}  // namespace ovelcmd

class CmdEcoMode {
public:
    class CallEcomodeKeepGoing_5secs : public ovelcmd::EcoDataTimerCommand {
    public:
        CallEcomodeKeepGoing_5secs();
        Command* GetInstance() override { return new CallEcomodeKeepGoing_5secs; }
    };
    class CallEcomodeKeepGoing_1min : public ovelcmd::EcoDataTimerCommand {
    public:
        CallEcomodeKeepGoing_1min();
        Command* GetInstance() override { return new CallEcomodeKeepGoing_1min; }
    };
    OVEL_POWER_DISPLAY_COMMAND(GetEcoModeRunningTimer5Sec);
    OVEL_POWER_DISPLAY_COMMAND(GetEcoModeRunningTimer1min);
    OVEL_POWER_DISPLAY_COMMAND(GetECOModeData);
};

#undef OVEL_POWER_DISPLAY_COMMAND
