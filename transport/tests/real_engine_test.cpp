// The real engine in the suite's command server, reached from another
// process through the public API only.
#include <cmdtest/real_engine.h>

#include <cmdtransport/transport.h>

#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <ovel/unique_handle.h>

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

// The engine's windows in the server take messages any process of the
// desktop can send: an address in one is never read. A forged setting
// record to the movie colour window and a forged event record to the WLAN
// event window leave the server serving.
TEST(RealEngine, AddressesInMessagesFromOtherProcessesAreNeverRead) {
    testsupport::ScopedSimInstance machine(L"real-engine-forged");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::wstring title = cmdtransport::ServerWindowTitle(cmdtransport::CurrentUserName());
    const HWND server = ::FindWindowW(cmdtransport::kServerClass, title.c_str());
    DWORD pid = 0;
    ::GetWindowThreadProcessId(server, &pid);
    ovel::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    ASSERT_TRUE(process);
    ASSERT_EQ(session.Run({L"get:MovieColorEnhancer::CmdStart", L"str:0=" + cmdtransport::CurrentUserName(), L"push"}),
              "get MovieColorEnhancer::CmdStart 1\npush 0\n");
    const HWND movie = ::FindWindowW(nullptr, L"-MovieColorEnhancer-");
    const HWND wlan = ::FindWindowExW(HWND_MESSAGE, nullptr, L"OvelWifiEventWindow", nullptr);
    ASSERT_NE(movie, nullptr);
    ASSERT_NE(wlan, nullptr);
    for (HWND window : {movie, wlan}) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        ASSERT_EQ(owner, pid) << "not the server's window";
    }

    // The setting change is handled whole, as the one setting the window is
    // registered for; a read of the record would fault part-way.
    const LPARAM forged[] = {0x10, static_cast<LPARAM>(0x7FFF0000DEAD0000ll), -1};
    for (LPARAM address : forged) {
        DWORD_PTR answer = 0;
        EXPECT_TRUE(::SendMessageTimeoutW(movie, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, address, SMTO_NORMAL,
                                          20000, &answer));
        EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE)) << std::hex << address;
        ::PostMessageW(wlan, WM_APP + 0x30, 0, address);
    }
    // Posted messages of one thread are taken in order: once the switch
    // posted after them has been stored, the forged events have been handled.
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Korvane\\MovieColorEnhancer\\Settings", L"ColorEngineOnOff");
    ASSERT_TRUE(::PostMessageW(movie, 0x5220, 5000, 1));
    EXPECT_TRUE(testsupport::WaitFor(
        [] {
            DWORD value = 0, size = sizeof value;
            return ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korvane\\MovieColorEnhancer\\Settings",
                                  L"ColorEngineOnOff", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
                   value == 1;
        },
        30000))
        << "the switch posted after the forged events was not stored";
    EXPECT_EQ(::WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the server ended";
    EXPECT_EQ(session.Run({L"get:CmdGetCurrentUserName", L"push"}), "get CmdGetCurrentUserName 1\npush 0\n");
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Korvane\\MovieColorEnhancer\\Settings", L"ColorEngineOnOff");
}

}  // namespace
