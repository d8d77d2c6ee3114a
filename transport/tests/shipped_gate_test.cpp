// The server's call table as the server links it: the engine it ships with
// has no command of its own, so the test engine's commands beside this
// program are names the gate does not know.
#include "server.h"

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <cmdtransport/security.h>

#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

std::set<OVELCMD_HANDLE> g_started;
void OnStart(OVELCMD_HANDLE command) { g_started.insert(command); }
void OnEnd(OVELCMD_HANDLE) {}

DWORD OwnSession() {
    DWORD session = 0xFFFFFFFF;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return session;
}

class ShippedGate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        machine_ = std::make_unique<testsupport::ScopedSimInstance>(L"shipped-gate");
        ASSERT_EQ(OVELCMD_Init(), 1) << "no test engine beside the test";
        OVELCMD_AttachCmdMonitor(&OnStart, &OnEnd);
    }
    static void TearDownTestSuite() {
        OVELCMD_DetachCmdMonitor(&OnStart, &OnEnd);
        OVELCMD_Exit();
        machine_.reset();
    }

    static cmdserver::Peer ServedUser(bool admin) {
        cmdserver::Peer peer;
        peer.user = cmdtransport::SessionUserSid(OwnSession());
        peer.admin = admin;
        return peer;
    }
    // The push result, and whether the engine started the command.
    struct Pushed {
        int result;
        bool started;
    };
    static Pushed PushAs(const wchar_t* command, const cmdserver::Peer& peer, std::optional<int> value = {}) {
        const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
        EXPECT_NE(handle, 0u) << "no such command in the engine";
        if (value) OVELCMD_SetParamValue(handle, 0, *value);
        g_started.erase(handle);  // a handle's number comes back after its delete
        XmlCmdMessage m;
        m.Name = "OVELCMD_PushCommand";
        m.Params = {std::to_string(handle), "1"};
        EXPECT_TRUE(cmdserver::CallEngine(m, peer));
        const Pushed pushed{m.FirstResultValue(), g_started.count(handle) != 0};
        OVELCMD_DeleteCommand(handle);
        return pushed;
    }

    static inline std::unique_ptr<testsupport::ScopedSimInstance> machine_;
};

// A command the rule table does not name (here the test engine's, which the
// shipped server does not declare) is refused to a user who is no
// administrator before the engine starts it; an administrator still pushes
// it, and the catalogue's commands open to anyone stay open.
TEST_F(ShippedGate, ANameWithoutARuleIsAnAdministratorsAlone) {
    for (const wchar_t* command : {L"TestCmd::Echo", L"TestCmd::Report"}) {
        const std::string shown = testing::PrintToString(std::wstring(command));
        const Pushed refused = PushAs(command, ServedUser(false));
        EXPECT_EQ(refused.result, -1) << shown;
        EXPECT_FALSE(refused.started) << shown;
        const Pushed pushed = PushAs(command, ServedUser(true));
        EXPECT_EQ(pushed.result, 0) << shown;
        EXPECT_TRUE(pushed.started) << shown;
    }
    const Pushed reader = PushAs(L"CmdPCInfo::GetPCType", ServedUser(false));
    EXPECT_EQ(reader.result, 0);
    EXPECT_TRUE(reader.started);
}

}  // namespace
