// Setting and reading a prototype's shield (elevation) mark by command name.
#pragma once

#include <ovelbase/Command.h>

class CmdEnableShield : public Command {
public:
    CmdEnableShield();
    Command* GetInstance() override { return new CmdEnableShield; }
    void Run() override;
};

class CmdIsShieldEnabled : public Command {
public:
    CmdIsShieldEnabled();
    Command* GetInstance() override { return new CmdIsShieldEnabled; }
    void Run() override;
};
