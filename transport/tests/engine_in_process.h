// The test engine in this test program, reached through the server's call
// table: its start and end for a suite, the commands it started, and pushes
// as a given sender.
#pragma once

#include "server.h"

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <cmdtransport/security.h>

#include <cmdtest/served_session.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace gatetest {

using cmdtest::OwnSession;

class EngineInProcess : public ::testing::Test {
protected:
    // Starts the engine on a simulated machine of this name; `prepare` puts
    // there what the engine reads once, at its start.
    static void StartEngine(const wchar_t* machine, const std::function<void()>& prepare = {}) {
        machine_ = std::make_unique<testsupport::ScopedSimInstance>(machine);
        if (prepare) prepare();
        ASSERT_EQ(OVELCMD_Init(), 1) << "no test engine beside the test";
        OVELCMD_AttachCmdMonitor(&OnStart, &OnEnd);
    }
    static void StopEngine() {
        OVELCMD_DetachCmdMonitor(&OnStart, &OnEnd);
        OVELCMD_Exit();
        machine_.reset();
    }

    // The user of the session this process serves.
    static cmdserver::Peer ServedUser(bool admin) {
        cmdserver::Peer peer;
        peer.user = cmdtransport::SessionUserSid(OwnSession());
        peer.admin = admin;
        return peer;
    }

    // Pushes the command for `peer` with flag 1: the push result, and
    // whether the engine started the command.
    struct Pushed {
        int result;
        bool started;
    };
    static Pushed PushFor(OVELCMD_HANDLE handle, const cmdserver::Peer& peer) {
        started_.erase(handle);  // a handle's number comes back after its delete
        XmlCmdMessage m;
        m.Name = "OVELCMD_PushCommand";
        m.Params = {std::to_string(handle), "1"};
        EXPECT_TRUE(cmdserver::CallEngine(m, peer));
        return {m.FirstResultValue(), started_.count(handle) != 0};
    }
    // Gets the command (with `value` as its first parameter), pushes it for
    // `peer` and deletes it.
    static Pushed PushAs(const wchar_t* command, const cmdserver::Peer& peer, std::optional<int> value = {}) {
        const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
        EXPECT_NE(handle, 0u) << "no such command in the engine";
        if (value) OVELCMD_SetParamValue(handle, 0, *value);
        const Pushed pushed = PushFor(handle, peer);
        OVELCMD_DeleteCommand(handle);
        return pushed;
    }

    // The command's first result after a push in this process.
    static int Value(const wchar_t* command) {
        const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
        OVELCMD_PushCommand(handle, 1);
        const int value = OVELCMD_GetResultValue(handle, 0);
        OVELCMD_DeleteCommand(handle);
        return value;
    }

private:
    static void OnStart(OVELCMD_HANDLE command) { started_.insert(command); }
    static void OnEnd(OVELCMD_HANDLE) {}

    static inline std::unique_ptr<testsupport::ScopedSimInstance> machine_;
    static inline std::set<OVELCMD_HANDLE> started_;
};

}  // namespace gatetest
