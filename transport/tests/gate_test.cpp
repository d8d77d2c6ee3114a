// The server's call table with the test engine in this process: what a
// sender that is not an administrator may not push. (A process of a Wine
// prefix always holds the administrators group, so such a sender cannot be
// started here; the table takes the decision as an argument. Wine runs one
// session, the console's: where the served session is comes from the
// simulated notebook, component "Session".)
#include "command_rules.h"
#include "engine_in_process.h"

#include <ovelcmdwrapper/OvelSettingsCmdWrapper.h>

#include <xmlcmd/XmlCmdMessage.h>

#include <cmdtransport/security.h>

#include <cmdtest/machine_wide_commands.h>
#include <cmdtest/served_session.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using cmdtest::ForgetServedSession;
using cmdtest::Place;
using cmdtest::Places;
using cmdtest::PutServedSession;

// The test engine on a simulated machine of one chassis type, which the
// engine reads once, at its start: one suite per machine (ctest runs each
// suite in a process of its own).
template <int kChassisType>
class EngineOnMachine : public gatetest::EngineInProcess {
protected:
    static void SetUpTestSuite() {
        StartEngine(L"gate", [] {
            simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(kChassisType));
        });
    }
    static void TearDownTestSuite() { StopEngine(); }

    static XmlCmdMessage Call(const char* name, std::vector<std::string> params, bool admin) {
        XmlCmdMessage m;
        m.Name = name;
        m.Params = std::move(params);
        EXPECT_TRUE(cmdserver::CallEngine(m, admin)) << name;
        return m;
    }

    // The engine's Windows version is the one the Windows 7 window is
    // loaded for (8; the Windows 8 window's is 9).
    static bool Windows7Window() { return Value(L"CmdPCInfo::GetWindowsVersion") == 8; }

    // Every command name of the engine's catalogue, once; the test engine's
    // own commands apart.
    static std::vector<std::wstring> CatalogueNames() {
        std::vector<std::wstring> names;
        std::set<std::wstring> seen;
        std::vector<OVELCMD_CATEGORY> pending = {OVELCMD_GetRootCategory()};
        while (!pending.empty()) {
            const OVELCMD_CATEGORY category = pending.back();
            pending.pop_back();
            for (int i = 0; i < OVELCMD_GetChildCategoryCount(category); ++i)
                pending.push_back(OVELCMD_GetCategory(category, i));
            for (int i = 0; i < OVELCMD_GetCategoryCommandCount(category); ++i) {
                wchar_t name[256] = {};
                OVELCMD_GetCommandName(OVELCMD_GetCategoryCommand(category, i), name, 256);
                if (std::wstring_view(name).substr(0, 9) != L"TestCmd::" && seen.insert(name).second)
                    names.push_back(name);
            }
        }
        return names;
    }

    // The server's decision on each command of the catalogue, for each kind
    // of peer on this machine and each place of the served session, against
    // the rule the table gives the command: an administrator pushes them all,
    // another user only those open to anyone and, while the served session is
    // at the console, those that change the shared machine; the served
    // session's user also the hotspot's on a desktop of the Windows 7 window
    // while at the console. A raise of the permission level is asked for.
    static void ExpectTheServerFollowsTheTable(bool desktop) {
        const bool hotspotForTheServedUser = desktop && Windows7Window();
        const cmdtransport::Sid other = cmdtransport::AccountSid(L"S-1-5-21-1004336348-1177238915-682003330-1017");
        struct Kind {
            const char* who;
            cmdserver::Peer peer;
            bool served;
        } kinds[] = {
            {"an administrator", {0, other, true}, false},
            {"the served session's user", ServedUser(false), true},
            {"another user", {0, other, false}, false},
            {"a peer of no known account", {0, cmdtransport::Sid(), false}, false},
        };
        ASSERT_FALSE(kinds[1].peer.user.empty());
        const std::vector<std::wstring> names = CatalogueNames();
        for (const Place& place : Places()) {
            PutServedSession(place);
            const bool atTheConsole = place.console == gatetest::OwnSession() && place.state == WTSActive;
            for (const std::wstring& name : names) {
                const cmdserver::CommandRule* entry = cmdserver::FindCommandRule(name.c_str());
                if (!entry) continue;  // reported by the test of the table itself
                const OVELCMD_HANDLE handle = OVELCMD_GetCommand(name.c_str());
                ASSERT_NE(handle, 0u) << testing::PrintToString(name);
                if (entry->rule == cmdserver::PushRule::RaiseNeedsAdministrator) OVELCMD_SetParamValue(handle, 0, 1);
                for (const Kind& kind : kinds) {
                    bool refused = !kind.peer.admin;
                    if (entry->rule == cmdserver::PushRule::Anyone) refused = false;
                    if (entry->rule == cmdserver::PushRule::SharedMachine && atTheConsole) refused = false;
                    if (entry->rule == cmdserver::PushRule::AdministratorOrDesktopConsoleUser && kind.served &&
                        hotspotForTheServedUser && atTheConsole)
                        refused = false;
                    EXPECT_EQ(cmdserver::PushRefused(handle, kind.peer), refused)
                        << testing::PrintToString(name) << " for " << kind.who << ", served session " << place.name;
                }
                OVELCMD_DeleteCommand(handle);
            }
        }
        ForgetServedSession();
    }

    // Who may push the hotspot's commands on this machine (peers made to
    // differ: under Wine every process is the console's one user). The
    // setters are pushed with values of their own each time: one that is
    // refused leaves the store as it was.
    static void ExpectHotspotCommandsGoTo(bool servedUser) {
        const cmdserver::Peer served = ServedUser(false);
        ASSERT_FALSE(served.user.empty());
        const cmdtransport::Sid other = cmdtransport::AccountSid(L"S-1-5-21-1004336348-1177238915-682003330-1017");
        ASSERT_FALSE(other.empty());
        struct Case {
            const char* who;
            cmdtransport::Sid user;
            bool admin;
            int push;
        } cases[] = {
            {"the served session's user", served.user, false, servedUser ? 0 : -1},
            {"another user", other, false, -1},
            {"an administrator of another account", other, true, 0},
            {"a peer of no known account", cmdtransport::Sid(), false, -1},
        };
        constexpr wchar_t kSettings[] = L"Software\\Korvane\\OvelSettings";
        constexpr wchar_t kStore[] = L"Software\\Korvane\\settingshub\\MobileAP";
        const std::optional<DWORD> wasOff = testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettings, L"wasOff",
                                                                     KEY_WOW64_32KEY);
        const bool storeWas = testsupport::RegGetString(HKEY_LOCAL_MACHINE, kStore, L"MA_SSID", KEY_WOW64_32KEY)
                                  .has_value();
        int n = 100;
        for (const wchar_t* command : {L"CmdMobileAP::GetMobileAPKey", L"CmdMobileAP::SetRegMobileAPNameAndPWD",
                                       L"CmdMobileAP::SetRegMobileAPSetting", L"CmdMobileAP::OnEnable",
                                       L"CmdMobileAP::OnDisable"}) {
            const std::string shown = testing::PrintToString(std::wstring(command));
            for (const Case& c : cases) {
                const std::wstring name = L"GateNet" + std::to_wstring(++n);
                const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
                ASSERT_NE(handle, 0u) << shown;
                if (std::wstring(command) == L"CmdMobileAP::SetRegMobileAPSetting") {
                    OVELCMD_SetParamValue(handle, 0, n);
                } else if (std::wstring(command) == L"CmdMobileAP::SetRegMobileAPNameAndPWD") {
                    OVELCMD_SetParamString(handle, 0, name.c_str());
                    OVELCMD_SetParamString(handle, 1, L"gate-pass-phrase");
                }
                cmdserver::Peer peer;
                peer.user = c.user;
                peer.admin = c.admin;
                const Pushed pushed = PushFor(handle, peer);
                EXPECT_EQ(pushed.result, c.push) << shown << " " << c.who;
                EXPECT_EQ(pushed.started, c.push == 0) << shown << " " << c.who;
                const bool stored =
                    testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettings, L"wasOff", KEY_WOW64_32KEY) ==
                        static_cast<DWORD>(n) ||
                    testsupport::RegGetString(HKEY_LOCAL_MACHINE, kStore, L"MA_SSID", KEY_WOW64_32KEY) == name;
                if (c.push != 0) {
                    EXPECT_FALSE(stored) << shown << " " << c.who << ": the store was written";
                }
                OVELCMD_DeleteCommand(handle);
            }
        }
        // Put back what the allowed pushes wrote.
        if (wasOff)
            testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettings, L"wasOff", *wasOff, KEY_WOW64_32KEY);
        else
            testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettings, L"wasOff", KEY_WOW64_32KEY);
        if (!storeWas) testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kStore, KEY_WOW64_32KEY);
    }

};

// Chassis type 10: a notebook.
class ElevationGate : public EngineOnMachine<10> {
protected:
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

// Chassis type 3: a desktop, where the Windows 7 window gives every user the
// hotspot page.
class HotspotOnADesktop : public EngineOnMachine<3> {};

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

// The commands that change the machine for every user and that only the
// administrator's pages, elevated tools and the installer push: refused to
// the served session's own user when it is no administrator, before the engine
// starts them; an administrator may push them, and their families' readers
// and the commands every user's programs push stay open.
TEST_F(ElevationGate, MachineWideCommandsNeedAnAdministrator) {
    for (const wchar_t* command : cmdtest::kMachineWideCommands) {
        const Pushed pushed = PushAs(command, ServedUser(false));
        EXPECT_EQ(pushed.result, -1) << testing::PrintToString(std::wstring(command));
        EXPECT_FALSE(pushed.started) << testing::PrintToString(std::wstring(command));
    }
    // An administrator's pushes of two that change nothing: an empty check
    // list, and a fast-on mode that is none.
    for (const wchar_t* command : {L"CmdSpeedBoot::SetItemCheckStatus", L"CmdFastOn::SetFastOnMode"}) {
        const OVELCMD_HANDLE handle = OVELCMD_GetCommand(command);
        if (std::wstring(command) == L"CmdSpeedBoot::SetItemCheckStatus")
            OVELCMD_SetParamString(handle, 0, L"");
        else
            OVELCMD_SetParamValue(handle, 0, 3);
        const Pushed pushed = PushFor(handle, ServedUser(true));
        EXPECT_EQ(pushed.result, 0) << testing::PrintToString(std::wstring(command));
        EXPECT_TRUE(pushed.started) << testing::PrintToString(std::wstring(command));
        OVELCMD_DeleteCommand(handle);
    }
    for (const wchar_t* command : {L"CmdFastBoot::GetInformation", L"CmdFastOn::GetInformation",
                                   L"CmdFastStart::GetStatus", L"CmdFFSR::GetStatus",
                                   L"CmdSpeedBoot::GetDelayExecutionStatus", L"CmdPCInfo::GetPCType"}) {
        const Pushed pushed = PushAs(command, ServedUser(false));
        EXPECT_EQ(pushed.result, 0) << testing::PrintToString(std::wstring(command));
        EXPECT_TRUE(pushed.started) << testing::PrintToString(std::wstring(command));
    }
}

// The hotspot's key, name, store and switch go to an administrator; to the
// served session's user who is no administrator only on a desktop of the
// Windows 7 window while that session is at the console (below), never to
// another user.
TEST_F(ElevationGate, OnANotebookTheHotspotCommandsAreOnlyAnAdministrators) { ExpectHotspotCommandsGoTo(false); }

TEST_F(HotspotOnADesktop, IsAnAdministratorsOrOnWindows7TheConsoleUsers) {
    ExpectHotspotCommandsGoTo(Windows7Window());
}

// Once another session has the console, the served session's user is no
// longer the console's: on the desktop too the hotspot is then an
// administrator's alone.
TEST_F(HotspotOnADesktop, IsNotTheServedUsersWhileAnotherSessionHasTheConsole) {
    const std::vector<Place> places = Places();
    for (std::size_t i = 1; i < places.size(); ++i) {
        SCOPED_TRACE(std::string("served session ") + places[i].name);
        PutServedSession(places[i]);
        ExpectHotspotCommandsGoTo(false);
    }
    ForgetServedSession();
}

// What a user who is no administrator may push, by the command's class and
// the served session's place (Places(): at the console, disconnected,
// connected with another session at the console); an administrator pushes
// each everywhere. Only the gate's decision: nothing of the command runs.
TEST_F(ElevationGate, SettersOfTheSharedMachineAreTheUsersAtTheConsoleOnly) {
    struct Case {
        const char* what;
        const wchar_t* command;
        bool refused[3];  // for the served session's user, at each place
    } cases[] = {
        {"a reader", L"CmdPCInfo::GetPCType", {false, false, false}},
        {"a setter of the user's own", L"CmdScreenSaver::SetWaitTime", {false, false, false}},
        {"the camera and microphone", L"CmdWebCamMicControl::CmdWebCamMicToggle", {false, true, true}},
        {"every user's power schemes", L"CmdPowerPlan::OnDefaultSetting", {false, true, true}},
        {"the start-up sequence again", L"CmdDisplayManager::CmdRestartInitODM", {false, true, true}},
        {"an administrator's", L"CmdFastBoot::OnEnable", {true, true, true}},
    };
    const std::vector<Place> places = Places();
    for (const Case& c : cases) {
        const OVELCMD_HANDLE handle = OVELCMD_GetCommand(c.command);
        ASSERT_NE(handle, 0u) << c.what;
        for (std::size_t i = 0; i < places.size(); ++i) {
            PutServedSession(places[i]);
            EXPECT_EQ(cmdserver::PushRefused(handle, ServedUser(false)), c.refused[i])
                << c.what << ", served session " << places[i].name;
            EXPECT_FALSE(cmdserver::PushRefused(handle, ServedUser(true)))
                << c.what << ", served session " << places[i].name << ": an administrator may";
        }
        OVELCMD_DeleteCommand(handle);
    }
    // A connect state that cannot be read is no session at the console.
    PutServedSession(places[0]);
    simnb::SetDword(L"Session", L"ConnectStateFails", 1);
    const OVELCMD_HANDLE toggle = OVELCMD_GetCommand(L"CmdWebCamMicControl::CmdWebCamMicToggle");
    EXPECT_TRUE(cmdserver::PushRefused(toggle, ServedUser(false)));
    OVELCMD_DeleteCommand(toggle);
    ForgetServedSession();
}

// A setter of the shared machine refused away from the console does not run:
// the engine never starts it and its value reads as before; at the console
// the same push sets it.
TEST_F(ElevationGate, ASharedMachineSetterRefusedAwayFromTheConsoleChangesNothing) {
    struct Setter {
        const wchar_t* set;
        const wchar_t* read;
    } setters[] = {
        {L"CmdWirelessNetwork::SetCheckStatusKeepWifi", L"CmdWirelessNetwork::GetCheckStatusKeepWifi"},
        {L"CmdBluetooth::SetCheckStatusKeepBT", L"CmdBluetooth::GetCheckStatusKeepBT"},
        {L"CmdModem3G::SetCheckStatusKeep3G", L"CmdModem3G::GetCheckStatusKeep3G"},
    };
    const std::vector<Place> places = Places();
    for (const Setter& setter : setters) {
        const std::string shown = testing::PrintToString(std::wstring(setter.set));
        const int before = Value(setter.read);
        const int wanted = before == 1 ? 0 : 1;
        for (std::size_t i = 1; i < places.size(); ++i) {
            PutServedSession(places[i]);
            const Pushed pushed = PushAs(setter.set, ServedUser(false), wanted);
            EXPECT_EQ(pushed.result, -1) << shown << ", served session " << places[i].name;
            EXPECT_FALSE(pushed.started) << shown << ", served session " << places[i].name;
            EXPECT_EQ(Value(setter.read), before) << shown << ", served session " << places[i].name;
        }
        PutServedSession(places[0]);
        const Pushed pushed = PushAs(setter.set, ServedUser(false), wanted);
        EXPECT_EQ(pushed.result, 0) << shown << " at the console";
        EXPECT_TRUE(pushed.started) << shown << " at the console";
        EXPECT_EQ(Value(setter.read), wanted) << shown << " at the console";
        PushAs(setter.set, ServedUser(true), before);
    }
    ForgetServedSession();
}

// The served session is at the console only while it is the console's and
// connected there; an unread state or an unknown session is not.
TEST(ServedSessionPlace, IsAtTheConsoleOnlyAsTheConsolesConnectedSession) {
    constexpr DWORD kNone = cmdserver::kNoSession;
    struct Case {
        const char* what;
        cmdserver::SessionPlace place;
        bool atTheConsole;
    } cases[] = {
        {"the console's, active", {1, 1, true, WTSActive}, true},
        {"the console's, disconnected", {1, 1, true, WTSDisconnected}, false},
        {"the console's, connected with no one logged on", {1, 1, true, WTSConnected}, false},
        {"another session at the console", {2, 1, true, WTSActive}, false},
        {"no session at the console", {1, kNone, true, WTSActive}, false},
        {"its state not read", {1, 1, false, WTSActive}, false},
        {"its own session unknown, none at the console", {kNone, kNone, true, WTSActive}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(cmdserver::AtTheConsole(c.place), c.atTheConsole) << c.what;
}

// The table names every command of the catalogue once, and nothing else: a
// command added to the catalogue gets its rule before it ships.
TEST_F(ElevationGate, TheRuleTableClassifiesEveryCommandOfTheCatalogue) {
    const std::vector<std::wstring> names = CatalogueNames();
    ASSERT_GT(names.size(), 300u) << "the engine's catalogue was not found";
    const std::set<std::wstring> catalogue(names.begin(), names.end());
    std::vector<std::wstring> unclassified, unknown, twice;
    for (const std::wstring& name : names)
        if (!cmdserver::FindCommandRule(name.c_str())) unclassified.push_back(name);
    std::set<std::wstring> listed;
    for (const cmdserver::CommandRule& entry : cmdserver::kCommandRules) {
        if (!catalogue.count(entry.name)) unknown.push_back(entry.name);
        if (!listed.insert(entry.name).second) twice.push_back(entry.name);
    }
    EXPECT_TRUE(unclassified.empty()) << "not in the table: " << testing::PrintToString(unclassified);
    EXPECT_TRUE(unknown.empty()) << "not in the catalogue: " << testing::PrintToString(unknown);
    EXPECT_TRUE(twice.empty()) << "in the table twice: " << testing::PrintToString(twice);
}

TEST_F(ElevationGate, TheServerDecidesEachCommandByTheTable) { ExpectTheServerFollowsTheTable(false); }

TEST_F(HotspotOnADesktop, TheServerDecidesEachCommandByTheTable) { ExpectTheServerFollowsTheTable(true); }

}  // namespace
