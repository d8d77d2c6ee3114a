// The real engine in the suite's command server, reached from another
// process through the public API only.
#include <cmdtest/real_engine.h>

#include <cmdtransport/transport.h>

#include <testsupport/process.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <thread>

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

// The engine asks WMI for the chassis at its start, as on Windows; the
// machine's WMI answers from the simulated notebook. Each server runs on a
// thread of its own: a thread joins one shell desktop only.
TEST(RealEngine, PcTypeIsTheChassisThatWmiReports) {
    const struct {
        const wchar_t* chassisType;
        const char* pcType;
    } cases[] = {{L"10", "1"}, {L"9", "1"}, {L"13", "2"}, {L"3", "3"}, {L"8", "4"}, {L"2", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chassis type " << std::wstring(c.chassisType).c_str());
        testsupport::ScopedSimInstance machine(L"real-engine-chassis");
        simnb::SetLines(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", {c.chassisType});
        std::string answer = "no command server window";
        std::thread([&] {
            cmdtest::RealEngineSession session;
            if (session.Ready()) answer = session.Run({L"get:CmdPCInfo::GetPCType", L"push", L"rint:0"});
        }).join();
        EXPECT_EQ(answer, std::string("get CmdPCInfo::GetPCType 1\npush 0\nr0 ") + c.pcType + "\n");
    }
}

// The default notebook as the settings windows' probes see it through the
// real engine: a notebook whose user is an administrator, with wireless LAN,
// a wired adapter and the BIOS features of the Windows 8 window's
// categories. (The disk cache, the audio effect, the FFSR tool, the hotspot
// library and the module lists that name the Bluetooth module and the 3G
// modem are files the run command installs.)
TEST(RealEngine, TheDefaultNotebookAnswersTheSettingsWindowsProbes) {
    testsupport::ScopedSimInstance machine(L"real-engine-notebook");
    const testsupport::RunResult loaded = testsupport::RunProgram(L"simctl.exe", {L"load", L"notebook"});
    ASSERT_EQ(loaded.exit_code, 0u) << loaded.output;
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const struct {
        const wchar_t* command;
        const char* result;
    } probes[] = {
        {L"CmdPCInfo::GetPCType", "r0 1"},
        {L"CmdGetUserPermissionLevel", "r0 2"},
        {L"CmdWirelessNetwork::GetStatus", "r0 1"},
        {L"CmdWiredNetwork::GetStatus", "r0 0"},
        {L"CmdSupportKbdBacklitMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportSilentMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportBLEMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportChargeableUSBMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportWiFiMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportWiredMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportColorMenu::GetMenuExistStatus", "r0 1"},
        {L"CmdSupportTouchpadMenu::GetMenuExistStatus", "r0 1"},
    };
    const std::wstring user = cmdtransport::CurrentUserName();
    session.Run({L"get:CmdSetCurrentUserName", L"str:0=" + user, L"push"});
    for (const auto& p : probes) {
        const std::string name(p.command, p.command + std::wcslen(p.command));
        EXPECT_EQ(session.Run({std::wstring(L"get:") + p.command, L"push", L"rint:0"}),
                  "get " + name + " 1\npush 0\n" + p.result + "\n");
    }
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
