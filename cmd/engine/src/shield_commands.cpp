/*
 * Two commands that hand a command name to the shield functions and put their int into result 0
 * unchanged. The work, the lookup and the handling of exceptions are in those functions.
 */
#include <ovelcmd/engine/shield_commands.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/params.h>
#include <ovelcmd/engine/shield.h>

#include <string>

CmdEnableShield::CmdEnableShield() {
    SetDesc(L"Set whether Command is required UAC Prompt");
    AddParam("CommandName", OVELCMD_TYPE_STRING, L"Command Name");
    AddParam("IsShield", OVELCMD_TYPE_VALUE, L"1: UAC Prompt is required, 0: Not required");
    AddResult("ResultSet", OVELCMD_TYPE_VALUE, L"1: UAC Prompt is required, 0:Not required, -1:Command is not found");
}

void CmdEnableShield::Run() {
    // The result is the mark as read back after the change. A -1 also covers an exception caught
    // in the helper, so it does not prove that the name is unknown.
    SetResult(0, ovelcmd::EnableShieldByName(ovelcmd::TextParam(*this, 0), ovelcmd::ParamOr(*this, 1, 0)));
}

CmdIsShieldEnabled::CmdIsShieldEnabled() {
    SetDesc(L"Check whether command is reqired UAC Prompt");
    AddParam("CommandName", OVELCMD_TYPE_STRING, L"Command Name");
    AddResult("IsShield", OVELCMD_TYPE_VALUE, L"1: UAC Prompt is required, 0:Not required, -1:Command is not found");
}

void CmdIsShieldEnabled::Run() {
    std::wstring name;
    GetParam(0, name);
    SetResult(0, ovelcmd::IsShieldEnabledByName(name));
}
