// The server's call table with the test engine in this process: what a
// sender that is not an administrator may not do to the elevation gate. (A
// process of a Wine prefix always holds the administrators group, so such a
// sender cannot be started here; the table takes the decision as an argument.)
#include "server.h"

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <cmdtransport/security.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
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
    // Gets the command and pushes it for `peer` with flag 1; the push result.
    static int PushAs(const wchar_t* command, const cmdserver::Peer& peer) {
        const std::string handle = std::to_string(OVELCMD_GetCommand(command));
        XmlCmdMessage m;
        m.Name = "OVELCMD_PushCommand";
        m.Params = {handle, "1"};
        EXPECT_TRUE(cmdserver::CallEngine(m, peer)) << command;
        return m.FirstResultValue();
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

// A user may declare itself a user, whatever level was declared before;
// only a higher level needs an administrator (every reader takes any value
// but 0 for more).
TEST_F(ElevationGate, ASenderThatIsNotAnAdministratorMayStillLowerItsLevel) {
    ASSERT_EQ(Push(L"CmdSetProgramPermissionLevel", "1", true), 0);
    ASSERT_EQ(Read(L"CmdGetProgramPermissionLevel"), 1);
    EXPECT_EQ(Push(L"CmdSetProgramPermissionLevel", "0", false), 0);
    EXPECT_EQ(Read(L"CmdGetProgramPermissionLevel"), 0);
    for (const char* higher : {"1", "-1", "2"}) {
        EXPECT_EQ(Push(L"CmdSetProgramPermissionLevel", higher, false), -1) << higher;
        EXPECT_EQ(Read(L"CmdGetProgramPermissionLevel"), 0) << higher;
    }
    EXPECT_EQ(Push(L"CmdSetProgramPermissionLevel", "0", false), 0) << "0 again";
}

// The machine's UAC policy is written only for a sender that is an
// administrator, whatever user the engine has stored.
TEST_F(ElevationGate, TheUacPolicyCommandsNeedAnAdministrator) {
    constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    constexpr const wchar_t* kValues[] = {L"EnableLUA", L"PromptOnSecureDesktop", L"ConsentPromptBehaviorAdmin"};
    auto read = [&](const wchar_t* name) -> std::optional<DWORD> {
        DWORD value = 0, size = sizeof value;
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        return value;
    };
    std::optional<DWORD> before[3];
    for (int i = 0; i < 3; ++i) before[i] = read(kValues[i]);
    for (const wchar_t* command : {L"CmdUAC::SetLevel", L"CmdPageInitialization::OnPageGENUACInitial",
                                   L"CmdPageInitialization::OnGenUACPageInitial"}) {
        EXPECT_EQ(Push(command, "4", false), -1) << command;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(read(kValues[i]), before[i]) << command << " " << kValues[i];
        EXPECT_EQ(Push(command, "4", true), 0) << command << ": an administrator may";
    }
    // Put back what the administrator's pushes may have written.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        if (before[i])
            ::RegSetValueExW(key, kValues[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*before[i]), sizeof(DWORD));
        else
            ::RegDeleteValueW(key, kValues[i]);
    }
    ::RegCloseKey(key);
}

// The hotspot key is given to an administrator or to the user logged on at
// the console, not to another user's process (peers made to differ: under
// Wine every process is the console's one user).
TEST_F(ElevationGate, TheHotspotKeyGoesOnlyToAnAdministratorOrTheConsolesUser) {
    const cmdtransport::Sid console = cmdtransport::SessionUserSid(::WTSGetActiveConsoleSessionId());
    ASSERT_FALSE(console.empty());
    const cmdtransport::Sid other = cmdtransport::AccountSid(L"S-1-5-21-1004336348-1177238915-682003330-1017");
    ASSERT_FALSE(other.empty());
    struct Case {
        const char* who;
        cmdtransport::Sid user;
        bool admin;
        int push;
    } cases[] = {
        {"the console's user", console, false, 0},
        {"another user", other, false, -1},
        {"an administrator of another account", other, true, 0},
        {"a peer of no known account", cmdtransport::Sid(), false, -1},
    };
    for (const Case& c : cases) {
        cmdserver::Peer peer;
        peer.user = c.user;
        peer.admin = c.admin;
        EXPECT_EQ(PushAs(L"CmdMobileAP::GetMobileAPKey", peer), c.push) << c.who;
    }
}

}  // namespace
