// The user and permission commands: who the logged-on user is, the calling
// program's permission level and the command processor's UAC check.
#pragma once

#include <ovelbase/Command.h>

// Stores the logged-on user's name. Only the served session's user is taken
// (AdoptNamedUser); result 0 is 1 when stored, 0 when refused.
class CmdSetCurrentUserName : public Command {
public:
    CmdSetCurrentUserName();
    Command* GetInstance() override { return new CmdSetCurrentUserName; }
    void Run() override;
};

class CmdGetCurrentUserName : public Command {
public:
    CmdGetCurrentUserName();
    Command* GetInstance() override { return new CmdGetCurrentUserName; }
    void Run() override;
};

class CmdGetCurrentUserSID : public Command {
public:
    CmdGetCurrentUserSID();
    Command* GetInstance() override { return new CmdGetCurrentUserSID; }
    void Run() override;
};

class CmdGetUserPermissionLevel : public Command {
public:
    CmdGetUserPermissionLevel();
    Command* GetInstance() override { return new CmdGetUserPermissionLevel; }
    void Run() override;
};

class CmdSetProgramPermissionLevel : public Command {
public:
    CmdSetProgramPermissionLevel();
    Command* GetInstance() override { return new CmdSetProgramPermissionLevel; }
    void Run() override;
};

class CmdGetProgramPermissionLevel : public Command {
public:
    CmdGetProgramPermissionLevel();
    Command* GetInstance() override { return new CmdGetProgramPermissionLevel; }
    void Run() override;
};

class CmdEnableUAC : public Command {
public:
    CmdEnableUAC();
    Command* GetInstance() override { return new CmdEnableUAC; }
    void Run() override;
};

class CmdIsUACEnabled : public Command {
public:
    CmdIsUACEnabled();
    Command* GetInstance() override { return new CmdIsUACEnabled; }
    void Run() override;
};
