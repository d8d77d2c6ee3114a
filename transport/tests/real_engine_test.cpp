// The real engine in the suite's command server, reached from another
// process through the public API only.
#include <cmdtest/real_engine.h>

#include <cmdtransport/transport.h>

#include <testsupport/simstate.h>

#include <gtest/gtest.h>

namespace {

TEST(RealEngine, CommandsOfTheEngineRunInTheServerProcess) {
    testsupport::ScopedSimInstance machine(L"real-engine");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    const std::wstring user = cmdtransport::CurrentUserName();
    EXPECT_EQ(session.Run({L"get:CmdSetCurrentUserName", L"str:0=" + user, L"push", L"rint:0"}),
              "get CmdSetCurrentUserName 1\npush 0\nr0 1\n");
    // The user name lives in the server's engine: a second program sees it.
    const std::string name(user.begin(), user.end());
    EXPECT_EQ(session.Run({L"get:CmdGetCurrentUserName", L"push", L"rstr:0"}),
              "get CmdGetCurrentUserName 1\npush 0\nr0 " + name + "\n");
    EXPECT_EQ(session.Run({L"get:NoSuchCommand"}), "get NoSuchCommand 0\n");
}

}  // namespace
