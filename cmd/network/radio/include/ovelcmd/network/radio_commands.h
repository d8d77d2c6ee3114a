// The CmdBluetooth, CmdModem3G and CmdAirplane commands (catalogue category
// Tirn, in this order).
#pragma once

#include <ovelbase/Command.h>

// Declares one command class; the constructor and Run are defined in the source file. GetInstance
// creates a new object on each call and hands over the raw pointer. The body ends without a
// semicolon, so each use supplies it.
#define OVEL_RADIO_COMMAND(Name)                             \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

// Serves only as a scope, which lets the three groups reuse names such as GetStatus and OnEnable
// for different commands.
class CmdBluetooth {
public:
    OVEL_RADIO_COMMAND(GetStatus);
    OVEL_RADIO_COMMAND(OnEnable);
    OVEL_RADIO_COMMAND(OnDisable);
    OVEL_RADIO_COMMAND(GetCheckStatusKeepBT);
    OVEL_RADIO_COMMAND(SetCheckStatusKeepBT);
};

class CmdModem3G {
public:
    OVEL_RADIO_COMMAND(GetStatus);
    OVEL_RADIO_COMMAND(OnEnable);
    OVEL_RADIO_COMMAND(OnDisable);
    OVEL_RADIO_COMMAND(GetCheckStatusKeep3G);
    OVEL_RADIO_COMMAND(SetCheckStatusKeep3G);
};

class CmdAirplane {
public:
    OVEL_RADIO_COMMAND(GetStatus);
    OVEL_RADIO_COMMAND(OnEnable);
    OVEL_RADIO_COMMAND(OnDisable);
    OVEL_RADIO_COMMAND(AirplaneMonitorStart);
    OVEL_RADIO_COMMAND(AirplaneMonitorStop);
};

#undef OVEL_RADIO_COMMAND
