// The server's call table with the test engine in this process: what a
// sender that is not an administrator may not do to the elevation gate. (A
// process of a Wine prefix always holds the administrators group, so such a
// sender cannot be started here; the table takes the decision as an argument.)
#include "server.h"

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class ElevationGate : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(OVELCMD_Init(), 1) << "no test engine beside the test"; }
    static void TearDownTestSuite() { OVELCMD_Exit(); }

    static XmlCmdMessage Call(const char* name, std::vector<std::string> params, bool admin) {
        XmlCmdMessage m;
        m.Name = name;
        m.Params = std::move(params);
        EXPECT_TRUE(cmdserver::CallEngine(m, admin)) << name;
        return m;
    }
    // Gets the command, sets its parameter 0 and pushes it with flag 1.
    static int Push(const wchar_t* command, const std::string& value, bool admin) {
        const std::string handle = std::to_string(OVELCMD_GetCommand(command));
        if (std::wstring(command) == L"CmdEnableShield") {
            Call("OVELCMD_SetParamString", {handle, "0", "TestCmd::Echo"}, admin);
            Call("OVELCMD_SetParamValue", {handle, "1", value}, admin);
        } else {
            Call("OVELCMD_SetParamValue", {handle, "0", value}, admin);
        }
        return Call("OVELCMD_PushCommand", {handle, "1"}, admin).FirstResultValue();
    }
    static int Read(const wchar_t* command) {
        const OVELCMD_HANDLE h = OVELCMD_GetCommand(command);
        OVELCMD_PushCommand(h, 1);
        return OVELCMD_GetResultValue(h, 0);
    }
};

TEST_F(ElevationGate, ASenderThatIsNotAnAdministratorCannotChangeIt) {
    struct Case {
        const wchar_t* command;
        std::string value;  // what the sender tries to set
        int (*state)();     // the gate's state afterwards
    } cases[] = {
        {L"CmdEnableUAC", "0", [] { return Read(L"CmdIsUACEnabled"); }},
        {L"CmdEnableShield", "1", [] { return OVELCMD_IsShieldEnabled(L"TestCmd::Echo"); }},
        {L"CmdSetProgramPermissionLevel", "7", [] { return Read(L"CmdGetProgramPermissionLevel"); }},
    };
    for (const Case& c : cases) {
        const int before = c.state();
        EXPECT_EQ(Push(c.command, c.value, false), -1) << c.command;
        EXPECT_EQ(c.state(), before) << c.command;
        EXPECT_EQ(Push(c.command, c.value, true), 0) << c.command << ": an administrator may";
        EXPECT_EQ(c.state(), std::stoi(c.value)) << c.command;
    }
    // Put back what the administrator's pushes changed.
    OVELCMD_EnableShield(L"TestCmd::Echo", 0);
    const OVELCMD_HANDLE uac = OVELCMD_GetCommand(L"CmdEnableUAC");
    OVELCMD_SetParamValue(uac, 0, 1);
    OVELCMD_PushCommand(uac, 1);
}

TEST_F(ElevationGate, ShieldMarksAreNotChangedByTheExportsEither) {
    const std::string echo = std::to_string(OVELCMD_GetCommand(L"TestCmd::Echo"));
    Call("OVELCMD_EnableShield", {"TestCmd::Echo", "1"}, false);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Echo"), 0);
    Call("OVELCMD_SetShield", {echo, "1"}, false);
    // A shielded command is held whatever flag such a sender chose.
    const std::string shielded = std::to_string(OVELCMD_GetCommand(L"TestCmd::Shielded"));
    EXPECT_EQ(Call("OVELCMD_PushCommand", {shielded, "1"}, false).FirstResultValue(), -1);
    EXPECT_EQ(Call("OVELCMD_PushCommand", {shielded, "1"}, true).FirstResultValue(), 0);
    // Other commands are pushed as before (this one unshielded, its mark
    // refused above), and reads are open to everyone.
    EXPECT_EQ(Call("OVELCMD_PushCommand", {echo, "1"}, false).FirstResultValue(), 0);
    EXPECT_EQ(Call("OVELCMD_IsShieldEnabled", {"CmdEnableUAC"}, false).FirstResultValue(), 0);
}

}  // namespace
