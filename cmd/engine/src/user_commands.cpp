/*
 * Commands through which callers set and read the logged-on user's record, the program permission
 * level and the UAC flag. They keep no state of their own: values live in the one user context and
 * in the shield module, so what one command stores the next query returns. Naming a user goes
 * through a check against the served session, and the name and SID queries then answer for the
 * accepted account.
 */
#include <ovelcmd/engine/user_commands.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/shield.h>
#include <ovelcmd/engine/user_context.h>

#include <ovelbase/Property.h>

#include <ovel/text.h>

#include <string>

using ovelcmd::TheUserContext;

CmdSetCurrentUserName::CmdSetCurrentUserName() {
    SetDesc(L"Save current log-in user name.");
    AddParam("SETUSERNAME", OVELCMD_TYPE_STRING, L"User Name");
    AddResult("ISSTORED", OVELCMD_TYPE_VALUE, L"1: stored, 0: refused (not the served session's user)");
}

void CmdSetCurrentUserName::Run() {
    std::wstring name;
    GetParam(0, name);
    // An empty name makes the next query fill the record again: with the
    // engine's own account, or in a local-system engine with the served
    // session's user (never the local system).
    bool accepted = true;
    // The empty name goes straight to SetUser, because AdoptNamedUser accepts an empty name
    // without changing anything and the old record would stay.
    if (name.empty()) TheUserContext().SetUser(name);
    else accepted = ovelcmd::AdoptNamedUser(name, L"CmdSetCurrentUserName");
    SetResult(0, accepted ? 1 : 0);
}

CmdGetCurrentUserName::CmdGetCurrentUserName() {
    SetDesc(L"Get current login user name");
    AddResult("GETUSERNAME", OVELCMD_TYPE_STRING, L"User Name");
}

void CmdGetCurrentUserName::Run() { SetResult(0, ovel::NarrowAnsi(TheUserContext().GetUserName())); }

CmdGetCurrentUserSID::CmdGetCurrentUserSID() {
    SetDesc(L"Get current Login user SID");
    AddResult("USERSID", OVELCMD_TYPE_STRING, L"User Name");
}

// Like the name and privilege queries, this may first fill an empty record, so it can take as long
// as an account lookup.
void CmdGetCurrentUserSID::Run() { SetResult(0, ovel::NarrowAnsi(TheUserContext().GetUserSid())); }

CmdGetUserPermissionLevel::CmdGetUserPermissionLevel() {
    SetDesc(L"Get permission of logined user");
    AddResult("PERMISSIONLEVEL", OVELCMD_TYPE_VALUE, L"Permission : 0.Guest 1.User 2.Admin");
}

// 0 stands for a guest and also for an account whose privilege could not be read.
void CmdGetUserPermissionLevel::Run() { SetResult(0, TheUserContext().GetPrivilege()); }

CmdSetProgramPermissionLevel::CmdSetProgramPermissionLevel() {
    SetDesc(L"Set Program permission level");
    AddParam("PERMISSIONLEVEL", OVELCMD_TYPE_VALUE, L"Permission : 0.User 1.Admin");
}

void CmdSetProgramPermissionLevel::Run() {
    int level = 0;
    GetParam(0, level);
    // From here on the stored level is the answer of GetProgramPermissionLevel, and the process's
    // token is no longer asked.
    TheUserContext().SetProgramPermissionLevel(level);
}

CmdGetProgramPermissionLevel::CmdGetProgramPermissionLevel() {
    SetDesc(L"Get Program permissino level");
    AddResult("PERMISSIONLEVEL", OVELCMD_TYPE_VALUE, L"Permission : 0.User 1.Admin");
}

void CmdGetProgramPermissionLevel::Run() { SetResult(0, TheUserContext().GetProgramPermissionLevel()); }

CmdEnableUAC::CmdEnableUAC() {
    SetDesc(L"When Program executes command that needs UAC permission, Save the configuration value that program "
            L"need to check the CommandProcessor UAC permission");
    AddParam("Enable", OVELCMD_TYPE_VALUE, L"UAC Eable Status. (0) FALSE, (1) TRUE. ");
}

void CmdEnableUAC::Run() {
    int enable = 0;
    GetParam(0, enable);
    // Values other than 0 and 1 leave the flag as it is.
    if (enable == 1) ovelcmd::SetUacFlag(true);
    if (enable == 0) ovelcmd::SetUacFlag(false);
}

CmdIsUACEnabled::CmdIsUACEnabled() {
    SetDesc(L"When Program executes command that needs UAC permission, check whether CommandProcessor confirm the "
            L"permission.");
    AddResult("Enable", OVELCMD_TYPE_VALUE, L"UAC Permission Checking (0) FALSE . (1) TRUE. ");
}

void CmdIsUACEnabled::Run() { SetResult(0, ovelcmd::UacFlag() ? 1 : 0); }
