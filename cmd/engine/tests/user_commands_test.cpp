// The user, permission, UAC and shield commands, got by name from the
// catalogue and pushed as a client does.
#include "engine_fixture.h"

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/user_context.h>

#include <testsupport/registry.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <lm.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include <cwctype>
#include <string>

namespace {

class UserCommandsTest : public EngineTest {
protected:
    void TearDown() override {
        ovelcmd::seams::SetServedSession(0, nullptr);
        ovelcmd::seams::SetOwnAccount(nullptr);
        ovelcmd::TheUserContext().SetUser(L"");
        EngineTest::TearDown();
    }

    static OVELCMD_HANDLE Get(const wchar_t* name) {
        OVELCMD_HANDLE h = OVELCMD_GetCommand(name);
        EXPECT_NE(h, 0u) << testing::PrintToString(std::wstring(name));
        return h;
    }
    static int PushValue(const wchar_t* name, int param) {
        OVELCMD_HANDLE h = Get(name);
        OVELCMD_SetParamValue(h, 0, param);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        return OVELCMD_GetResultValue(h, 0);
    }
    static int Value(const wchar_t* name) {
        OVELCMD_HANDLE h = Get(name);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        return OVELCMD_GetResultValue(h, 0);
    }
    static std::wstring Text(const wchar_t* name) {
        OVELCMD_HANDLE h = Get(name);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        wchar_t text[300] = {};
        OVELCMD_GetResultString(h, 0, text, 300);
        return text;
    }
    static int SetUserName(const std::wstring& name) {
        OVELCMD_HANDLE h = Get(L"CmdSetCurrentUserName");
        OVELCMD_SetParamString(h, 0, name.c_str());
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        return OVELCMD_GetResultValue(h, 0);
    }
};

std::wstring ConsoleSessionText(WTS_INFO_CLASS what) {
    wchar_t* buffer = nullptr;
    DWORD bytes = 0;
    std::wstring text;
    if (::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, ::WTSGetActiveConsoleSessionId(), what, &buffer,
                                      &bytes) &&
        buffer)
        text = buffer;
    if (buffer) ::WTSFreeMemory(buffer);
    return text;
}

TEST_F(UserCommandsTest, UserNameAndSidBeforeAnyUserAreThisProcessAccount) {
    const std::wstring own = ovelcmd::OwnAccountName();
    EXPECT_EQ(Text(L"CmdGetCurrentUserName"), own);
    EXPECT_EQ(Text(L"CmdGetCurrentUserSID"), ovelcmd::GetUserSidString(own));
    BYTE* info = nullptr;
    int privilege = 0;
    if (::NetUserGetInfo(nullptr, own.c_str(), 1, &info) == NERR_Success)
        privilege = static_cast<int>(reinterpret_cast<USER_INFO_1*>(info)->usri1_priv);
    if (info) ::NetApiBufferFree(info);
    EXPECT_EQ(Value(L"CmdGetUserPermissionLevel"), privilege);
}

TEST_F(UserCommandsTest, OnlyTheSessionsOwnUserIsStored) {
    const std::wstring own = ovelcmd::OwnAccountName();
    std::wstring upper = own;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    const std::wstring session_user = ConsoleSessionText(WTSUserName);
    const std::wstring domain = ConsoleSessionText(WTSDomainName);

    // Stored as given. Windows looks an account up in any case; this Wine's
    // lookup of its user's name is case-sensitive: there the upper-case name
    // resolves to no account, and a name that does not resolve to the
    // session's user is not taken, whatever it spells.
    const bool upperResolves = ovelcmd::GetUserSidString(upper) == ovelcmd::GetUserSidString(own);
    EXPECT_EQ(SetUserName(upper), upperResolves ? 1 : 0);
    EXPECT_EQ(Text(L"CmdGetCurrentUserName"), upperResolves ? upper : own);
    if (!domain.empty()) {
        EXPECT_EQ(SetUserName(domain + L"\\" + session_user), 1);
        EXPECT_EQ(Text(L"CmdGetCurrentUserName"), domain + L"\\" + session_user);
    }

    // Another account would have the engine write into its hive: refused,
    // and the record stays.
    for (const wchar_t* other : {L"SYSTEM", L"Administrator", L"NoSuchAccount_4711", L"ab\\cd"}) {
        EXPECT_EQ(SetUserName(other), 0) << testing::PrintToString(std::wstring(other));
        EXPECT_NE(Text(L"CmdGetCurrentUserName"), other);
    }
    EXPECT_EQ(ovelcmd::TheUserContext().GetUserSid(), ovelcmd::GetUserSidString(own));

    // Empty: the next query takes the engine's own account again.
    EXPECT_EQ(SetUserName(L""), 1);
    EXPECT_EQ(Text(L"CmdGetCurrentUserName"), own);
}

// The decision on what the lookups return. (Wine knows one user, who is
// both this process's account and the console's, so the accounts that
// differ are given as SIDs.)
TEST_F(UserCommandsTest, OnlyTheSessionUsersSidIsTakenAndNeverTheLocalSystem) {
    constexpr wchar_t kDomainBob[] = L"S-1-5-21-1004336348-1177238915-682003330-1105";
    constexpr wchar_t kLocalBob[] = L"S-1-5-21-3623811015-3361044348-30300820-1001";
    const ovel::SidBytes domainBob = ovel::AccountSid(kDomainBob);
    const ovel::SidBytes system = ovel::AccountSid(L"SYSTEM");
    ASSERT_FALSE(domainBob.empty());
    ASSERT_FALSE(system.empty());
    struct Case {
        const char* what;
        std::wstring named;  // the SID text the name resolved to
        ovel::SidBytes session;
        bool taken;
    } cases[] = {
        {"the session's user", kDomainBob, domainBob, true},
        {"a local account of the session user's bare name", kLocalBob, domainBob, false},
        {"the local system, the command server's own account", L"S-1-5-18", domainBob, false},
        {"the local system as the session's user", L"S-1-5-18", system, false},
        {"a name that resolves to no account", L"", domainBob, false},
        {"no one logged on at the console", kDomainBob, {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ovelcmd::IsSessionUserSid(c.named, c.session), c.taken) << c.what;
}

// Wine runs one session, the console's, with one user: the session the
// engine serves and its user are put in place of this process's own. A name
// is taken only as the served session's user, whoever is at the console.
TEST_F(UserCommandsTest, OnlyTheServedSessionsUserIsTakenWhoeverIsAtTheConsole) {
    const std::wstring own = ovelcmd::OwnAccountName();
    const std::wstring ownSid = ovelcmd::GetUserSidString(own);
    ASSERT_FALSE(ownSid.empty());
    const DWORD console = ::WTSGetActiveConsoleSessionId();
    constexpr wchar_t kOtherUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1105";
    struct Case {
        const char* what;
        DWORD session;
        std::wstring user;
        bool taken;
    } cases[] = {
        {"the console's session and user, served", console, ownSid, true},
        {"another session, where another user is logged on", console + 1, kOtherUser, false},
        {"another session, where no one is logged on", console + 1, L"", false},
        {"the console's session under another user's logon", console, kOtherUser, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ovelcmd::seams::SetServedSession(c.session, c.user.c_str());
        ovelcmd::TheUserContext().SetUser(L"NoSuchAccount_4711");
        // The console's user, by its name: the engine would act for that
        // user from another user's server.
        EXPECT_EQ(ovelcmd::ServedSessionAccountName(own).empty(), !c.taken);
        EXPECT_EQ(SetUserName(own), c.taken ? 1 : 0);
        EXPECT_EQ(Text(L"CmdGetCurrentUserName"), c.taken ? own : L"NoSuchAccount_4711");
    }
}

// The command server runs as the local system, whose own hive holds the
// logon desktop's settings and is nobody's: there an empty name means the
// served session's user. (Wine has no local system: the engine is told it
// runs as it.)
TEST_F(UserCommandsTest, EmptyNameInALocalSystemEngineIsTheServedUserNeverTheSystem) {
    const std::wstring own = ovelcmd::OwnAccountName();
    const std::wstring ownSid = ovelcmd::GetUserSidString(own);
    ASSERT_FALSE(ownSid.empty());
    const std::wstring subkey = L"Software\\OvelEngineTest\\empty" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring systemPath = L"S-1-5-18\\" + subkey;
    ovel::UniqueRegKey hive;  // a fresh prefix has no system hive until written
    ::RegCreateKeyExW(HKEY_USERS, L"S-1-5-18", 0, nullptr, 0, KEY_READ, nullptr, hive.put(), nullptr);

    ovelcmd::seams::SetOwnAccount(L"SYSTEM");
    ASSERT_TRUE(ovelcmd::RunsAsLocalSystem());
    EXPECT_EQ(SetUserName(L""), 1);
    EXPECT_EQ(Text(L"CmdGetCurrentUserName"), own);
    EXPECT_EQ(Text(L"CmdGetCurrentUserSID"), ownSid);
    EXPECT_TRUE(ovelcmd::WriteUserRegistryValue(HKEY_CURRENT_USER, subkey, L"Served", ovelcmd::kUserValueNumber,
                                                L"7", 1));
    EXPECT_EQ(testsupport::RegGetDword(HKEY_USERS, ownSid + L"\\" + subkey, L"Served"), 7u);
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_USERS, systemPath, L"Served").has_value());

    // No one logged on at the served session: no user, and a per-user write
    // fails rather than land in the system's hive or the process's own. No
    // SID either: an empty name's lookup gives a domain's (the computer's on
    // Windows, BUILTIN's under Wine).
    ovelcmd::seams::SetServedSession(::WTSGetActiveConsoleSessionId() + 1, L"");
    EXPECT_EQ(SetUserName(L""), 1);
    EXPECT_EQ(Text(L"CmdGetCurrentUserName"), L"");
    EXPECT_EQ(Text(L"CmdGetCurrentUserSID"), L"");
    EXPECT_EQ(Value(L"CmdGetUserPermissionLevel"), 0);
    EXPECT_FALSE(ovelcmd::WriteUserRegistryValue(HKEY_CURRENT_USER, subkey, L"Nobody", ovelcmd::kUserValueNumber,
                                                 L"7", 1));
    EXPECT_EQ(ovelcmd::ReadUserRegistryValue(HKEY_CURRENT_USER, subkey, L"Served", ovelcmd::kUserValueNumber), L"");
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_USERS, systemPath, L"Nobody").has_value());
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_CURRENT_USER, subkey, L"Nobody").has_value());

    // An engine alone in a user's process is that user.
    ovelcmd::seams::SetServedSession(0, nullptr);
    ovelcmd::seams::SetOwnAccount(nullptr);
    EXPECT_EQ(SetUserName(L""), 1);
    EXPECT_EQ(Text(L"CmdGetCurrentUserName"), own);
    testsupport::RegDeleteTree(HKEY_CURRENT_USER, subkey);
    testsupport::RegDeleteTree(HKEY_USERS, systemPath);
}

TEST_F(UserCommandsTest, PrivilegeOfAnAccountTheComputerDoesNotHoldIsGuest) {
    ovelcmd::TheUserContext().SetUser(L"NoSuchAccount_4711");
    EXPECT_EQ(Value(L"CmdGetUserPermissionLevel"), 0);
    EXPECT_EQ(Text(L"CmdGetCurrentUserSID"), L"");
}

TEST_F(UserCommandsTest, ProgramPermissionLevelIsAnyDeclaredValue) {
    EXPECT_EQ(Value(L"CmdGetProgramPermissionLevel"), ::IsUserAnAdmin() ? 1 : 0);
    PushValue(L"CmdSetProgramPermissionLevel", 5);
    EXPECT_EQ(Value(L"CmdGetProgramPermissionLevel"), 5);
    EXPECT_EQ(ovelcmd::ProgramPermissionLevel(), 5) << "the shield icon reads the same level";
    PushValue(L"CmdSetProgramPermissionLevel", 0);
    EXPECT_EQ(Value(L"CmdGetProgramPermissionLevel"), 0);
}

TEST_F(UserCommandsTest, UacFlagIsSwitchedOnlyByZeroAndOne) {
    EXPECT_EQ(Value(L"CmdIsUACEnabled"), 1);
    PushValue(L"CmdEnableUAC", 0);
    EXPECT_EQ(Value(L"CmdIsUACEnabled"), 0);
    PushValue(L"CmdEnableUAC", 2);
    EXPECT_EQ(Value(L"CmdIsUACEnabled"), 0);
    PushValue(L"CmdEnableUAC", 1);
    EXPECT_EQ(Value(L"CmdIsUACEnabled"), 1);

    // The flag is the gate's: a shielded command is held while it is on.
    OVELCMD_EnableShield(L"TestCmd::Probe", 1);
    EXPECT_EQ(OVELCMD_PushCommand(Get(L"TestCmd::Probe"), 0), -1);
    PushValue(L"CmdEnableUAC", 0);
    EXPECT_EQ(OVELCMD_PushCommand(Get(L"TestCmd::Probe"), 0), 0);
}

TEST_F(UserCommandsTest, ShieldCommandsSetAndReadTheMarkByName) {
    auto enable = [](const wchar_t* name, int shield, bool set_shield = true) {
        OVELCMD_HANDLE h = OVELCMD_GetCommand(L"CmdEnableShield");
        OVELCMD_SetParamString(h, 0, name);
        if (set_shield) OVELCMD_SetParamValue(h, 1, shield);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        return OVELCMD_GetResultValue(h, 0);
    };
    auto is_enabled = [](const wchar_t* name) {
        OVELCMD_HANDLE h = OVELCMD_GetCommand(L"CmdIsShieldEnabled");
        OVELCMD_SetParamString(h, 0, name);
        EXPECT_EQ(OVELCMD_PushCommand(h, 1), 0);
        return OVELCMD_GetResultValue(h, 0);
    };
    EXPECT_EQ(is_enabled(L"CmdGetCurrentUserName"), 0);
    EXPECT_EQ(enable(L"CmdGetCurrentUserName", 1), 1);
    EXPECT_EQ(is_enabled(L"CmdGetCurrentUserName"), 1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"CmdGetCurrentUserName"), 1);
    EXPECT_EQ(enable(L"CmdGetCurrentUserName", 2), 1) << "2 leaves the mark";
    EXPECT_EQ(enable(L"CmdGetCurrentUserName", 0, false), 0) << "an unset value counts as 0";
    EXPECT_EQ(enable(L"No::Such", 1), -1);
    EXPECT_EQ(is_enabled(L"No::Such"), -1);
}

TEST_F(UserCommandsTest, ShieldExportsRunTheirCommandWithoutTheProcessor) {
    OVELCMD_AttachCmdMonitor(&EnterA, &ExitA);
    OVELCMD_AttachCmdObserver(&Watch);
    const std::size_t kept = ovelcmd::Processor().KeptCount();
    OVELCMD_EnableShield(L"TestCmd::Probe", 1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"TestCmd::Probe"), 1);
    EXPECT_EQ(OVELCMD_IsShieldEnabled(L"No::Such"), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), kept);
}

}  // namespace
