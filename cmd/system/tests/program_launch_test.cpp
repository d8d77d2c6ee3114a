// The shared launch and system routines.
#include "bios_feature_fixture.h"

#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/network/touch.h>

#include "engine_seams.h"

#include <ovel/unique_handle.h>
#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/ui.h>

#include <ovel/security_ids.h>
#include <ovel/session_start.h>
#include <ovel/text.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <cstdlib>

using namespace bios1test;
using ::testing::ElementsAre;

namespace {

class ProgramLaunchTest : public ::testing::Test {
protected:
    // A freshly started prefix may still be starting its shell, whose token
    // the starts in the user's session take.
    static void WaitForSessionShell() {
        const DWORD console = ::WTSGetActiveConsoleSessionId();
        for (int i = 0; i < 6000 && !ovel::FindSessionProcess(L"explorer.exe", console); ++i) ::Sleep(10);
        ASSERT_NE(ovel::FindSessionProcess(L"explorer.exe", console), 0u);
    }

    testsupport::ScopedSimInstance sim_{L"bios1launch"};
    TempFolder folder_;
};

TEST_F(ProgramLaunchTest, BatteryIsCriticalOnlyOnBatteryAtSevenPercentOrLess) {
    struct Case {
        DWORD ac;
        DWORD percent;
        int expected;
    };
    const Case cases[] = {{0, 7, 1}, {0, 0, 1}, {0, 8, 0}, {1, 5, 0}, {255, 5, 0}, {0, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ac << " " << c.percent);
        simnb::SetDword(L"Power", L"ACLineStatus", c.ac);
        simnb::SetDword(L"Power", L"BatteryLifePercent", c.percent);
        EXPECT_EQ(ovelcmd::IsBatteryCritical(), c.expected);
    }
    simnb::SetDword(L"Power", L"ACLineStatus", 0);
    simnb::SetDword(L"Power", L"BatteryLifePercent", 3);
    simnb::SetDword(L"Power", L"Fails", 1);
    EXPECT_EQ(ovelcmd::IsBatteryCritical(), 0);
}

TEST_F(ProgramLaunchTest, QuotingReadsBackAsOneArgument) {
    for (const std::wstring& text : {std::wstring(L"plain"), std::wstring(L"C:\\Program Files\\x\\y.exe"),
                                     std::wstring(L""), std::wstring(L"a \"b\" c"), std::wstring(L"end\\ with\\"),
                                     std::wstring(L"tab\there")}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const std::wstring line = L"prog.exe " + ovelcmd::QuoteArgument(text);
        int argc = 0;
        LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_EQ(argc, 2);
        EXPECT_EQ(std::wstring(argv[1]), text);
        ::LocalFree(argv);
    }
    EXPECT_EQ(ovelcmd::QuoteArgument(L"plain"), L"plain");
}

TEST_F(ProgramLaunchTest, FileTests) {
    const std::wstring file = folder_.AddFile(L"data.bin", "x");
    EXPECT_EQ(ovelcmd::FileExists(file), 1);
    EXPECT_EQ(ovelcmd::CanOpenFileForReading(file), 1);
    EXPECT_EQ(ovelcmd::FileExists(folder_.Path() + L"\\missing.bin"), 0);
    EXPECT_EQ(ovelcmd::CanOpenFileForReading(folder_.Path() + L"\\missing.bin"), 0);
    // Held open by someone else: it exists but does not open without sharing.
    HANDLE held = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ovelcmd::FileExists(file), 1);
    EXPECT_EQ(ovelcmd::CanOpenFileForReading(file), 0);
    ::CloseHandle(held);
}

TEST_F(ProgramLaunchTest, ShiftoraIsLookedForUnderProgramFiles) {
    wchar_t saved[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"ProgramFiles", saved, MAX_PATH);
    ::SetEnvironmentVariableW(L"ProgramFiles", folder_.Path().c_str());
    EXPECT_EQ(ovelcmd::IsShiftoraInstalled(), 0);
    ::CreateDirectoryW((folder_.Path() + L"\\Korvane").c_str(), nullptr);
    ::CreateDirectoryW((folder_.Path() + L"\\Korvane\\Shiftora").c_str(), nullptr);
    folder_.AddFile(L"Korvane\\Shiftora\\Shiftora.exe");
    EXPECT_EQ(ovelcmd::IsShiftoraInstalled(), 1);
    ::SetEnvironmentVariableW(L"ProgramFiles", saved);
}

TEST_F(ProgramLaunchTest, ProgramsRunToTheirEnd) {
    const std::wstring tool = folder_.AddRecorder(L"Tool.exe");
    ovelcmd::RunProgramAndWait(tool, L"-a \"b c\"");
    ovelcmd::RunCommandLineAndWait(ovelcmd::QuoteArgument(ovelcmd::SystemToolPath(L"powercfg.exe")) + L" -list");
    // A program that does not exist is skipped.
    ovelcmd::RunProgramAndWait(folder_.Path() + L"\\missing.exe", L"x");
    // Both ran to their end before the calls returned.
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"Calls"), ElementsAre(L"tool.exe -a \"b c\"", L"powercfg.exe -list"));
    EXPECT_EQ(ovelcmd::SystemToolPath(L"powercfg.exe"), testsupport::SystemDir() + L"powercfg.exe");
}

TEST_F(ProgramLaunchTest, UserSessionStartRunsPathAloneOrWithArguments) {
    const std::wstring tool = folder_.AddRecorder(L"SessionTool.exe");
    EXPECT_EQ(ovelcmd::RunInUserSession(tool, L"", 1), 1);
    EXPECT_EQ(ovelcmd::RunInUserSession(tool, L"/x 1", 1), 1);
    // The first start has no arguments (under Wine the started program's
    // command line ends in one blank then).
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"sessiontool.exe"), ElementsAre(::testing::AnyOf(L"", L" "), L"/x 1"));
    EXPECT_EQ(ovelcmd::RunInUserSession(folder_.Path() + L"\\missing.exe", L"", 1), 0);
}

// The whole command line, quotes included, must stay below MAX_PATH: 259
// characters start, 260 or more are refused and start nothing.
TEST_F(ProgramLaunchTest, UserSessionStartRefusesACommandLineOfMaxPathOrMore) {
    WaitForSessionShell();
    // A folder with a blank: the path is quoted, and the quotes count.
    ASSERT_TRUE(::CreateDirectoryW((folder_.Path() + L"\\Long Lines").c_str(), nullptr));
    const std::wstring tool = folder_.AddRecorder(L"Long Lines\\LineTool.exe");
    const std::wstring quoted = L"\"" + tool + L"\"";
    ASSERT_EQ(ovelcmd::QuoteArgument(tool), quoted);
    std::vector<std::wstring> started;
    for (const std::size_t length : {259u, 260u, 261u, 400u}) {
        SCOPED_TRACE(length);
        const std::wstring arguments = L"/" + std::wstring(length - quoted.size() - 2, L'x');
        ASSERT_EQ((quoted + L" " + arguments).size(), length);
        const int expected = length < MAX_PATH ? 1 : 0;
        EXPECT_EQ(ovelcmd::RunInUserSession(tool, arguments, 1), expected);
        if (expected) started.push_back(arguments);
    }
    // The line that started arrived whole.
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"linetool.exe"), started);
}

// The caller of CreateProcessAsUser must hold the privilege to raise quotas,
// which a user's token lacks; the one to assign a primary token is enabled
// when held, and its absence is only told.
TEST(UserSessionStart, CallerWithoutTheQuotaPrivilegeIsRefused) {
    ovel::UniqueHandle own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put()));
    struct Case {
        const wchar_t* missing;
        bool started;
    };
    for (const Case& c : {Case{SE_INCREASE_QUOTA_NAME, false}, Case{SE_ASSIGNPRIMARYTOKEN_NAME, true}}) {
        LUID_AND_ATTRIBUTES drop = {};
        ASSERT_TRUE(::LookupPrivilegeValueW(nullptr, c.missing, &drop.Luid));
        ovel::UniqueHandle restricted;
        ASSERT_TRUE(::CreateRestrictedToken(own.get(), 0, 0, nullptr, 1, &drop, 0, nullptr, restricted.put()));
        std::wstring why;
        EXPECT_EQ(ovel::EnableSessionStartPrivileges(restricted.get(), why), c.started) << ovel::Narrow(c.missing);
        EXPECT_NE(why.find(c.missing), std::wstring::npos) << ovel::Narrow(why);
    }
}

// The token lent by explorer.exe must be the session user's.
TEST(UserSessionStart, TokenUserMustBeTheExpectedAccount) {
    ovel::UniqueHandle own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.put()));
    const ovel::SidBytes user = ovel::TokenUserSid(own.get());
    ASSERT_FALSE(user.empty());
    EXPECT_TRUE(ovel::TokenUserIs(own.get(), user));
    EXPECT_TRUE(ovel::TokenUserIs(own.get(), ovel::SessionUserSid(::WTSGetActiveConsoleSessionId())));
    EXPECT_FALSE(ovel::TokenUserIs(own.get(), ovel::AccountSid(L"LocalSystem")));
    EXPECT_FALSE(ovel::TokenUserIs(own.get(), ovel::AccountSid(L"S-1-5-21-1-2-3-1005")));
    EXPECT_FALSE(ovel::TokenUserIs(own.get(), {}));
}

// A stand-in shell of the test's own name, started with or without an access
// list that lets anyone see its session but nobody open it for its token (as
// a shell of another desktop, or one that is ending, cannot be opened); ended
// when it goes.
class StandInShell {
public:
    StandInShell(const std::wstring& program, bool closed) {
        ovel::UniqueLocal<PSECURITY_DESCRIPTOR> limited;
        EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;0x1000;;;WD)", SDDL_REVISION_1,
                                                                           limited.put(), nullptr));
        SECURITY_ATTRIBUTES attributes = {sizeof attributes, limited.get(), FALSE};
        std::wstring line = L"\"" + program + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        EXPECT_TRUE(::CreateProcessW(program.c_str(), line.data(), closed ? &attributes : nullptr, nullptr, FALSE, 0,
                                     nullptr, nullptr, &si, &pi));
        process_.reset(pi.hProcess);
        const ovel::UniqueHandle thread(pi.hThread);
    }
    ~StandInShell() {
        ::TerminateProcess(process_.get(), 0);
        ::WaitForSingleObject(process_.get(), 30000);
    }

private:
    ovel::UniqueHandle process_;
};

// A session may run several shells: the token comes from the first whose
// token opens and runs as the user; with none such the start is refused and
// the reason told.
TEST(UserSessionStart, TokenComesFromAnyShellOfTheSessionThatServes) {
    TempFolder folder;
    const std::wstring shell = folder.Path() + L"\\sessionshell.exe";
    ASSERT_TRUE(::CopyFileW(ovelcmd::SuiteProgramPath(L"hang_program.exe").c_str(), shell.c_str(), FALSE));
    const DWORD session = ::WTSGetActiveConsoleSessionId();
    ovel::UniqueHandle own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.put()));
    const ovel::SidBytes user = ovel::TokenUserSid(own.get());
    auto token = [&](const ovel::SidBytes& expected, std::wstring& why) {
        return ovel::SessionProgramToken(L"sessionshell.exe", session, expected, why).valid();
    };
    std::wstring why;
    EXPECT_FALSE(token(user, why));
    EXPECT_NE(why.find(L"no sessionshell.exe"), std::wstring::npos) << ovel::Narrow(why);

    const StandInShell first(shell, true);
    EXPECT_FALSE(token(user, why));
    EXPECT_NE(why.find(L"not opened"), std::wstring::npos) << ovel::Narrow(why);
    // Closed ones before and after the open one, in whatever order the
    // snapshot lists them.
    const StandInShell open(shell, false);
    const StandInShell last(shell, true);
    EXPECT_TRUE(token(user, why)) << ovel::Narrow(why);
    why.clear();
    EXPECT_FALSE(token(ovel::AccountSid(L"S-1-5-21-1-2-3-1005"), why)) << "the open one runs as another account";
    EXPECT_FALSE(why.empty());
}

// Wine runs one session, the console's, with one user: the session the
// engine serves and its user are put in place of this process's own. Every
// start as the session's user, and the token the engine acts with, is the
// served session's user's, from that session's shell, whoever is at the
// console.
TEST_F(ProgramLaunchTest, StartsAndTheUsersTokenAreOnlyTheServedSessionsUsers) {
    const DWORD console = ::WTSGetActiveConsoleSessionId();
    WaitForSessionShell();
    ovel::UniqueHandle own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, own.put()));
    const std::wstring ownSid = ovel::SidText(ovel::TokenUserSid(own.get()));
    ASSERT_FALSE(ownSid.empty());
    const std::wstring tool = folder_.AddRecorder(L"ServedTool.exe");
    ovelcmd::TheUserContext().SetUser(L"");  // this process's account, the stored user

    struct Case {
        const char* what;
        DWORD session;
        std::wstring user;
        bool served;
    } cases[] = {
        {"the console's session and user, served", console, ownSid, true},
        {"another session: the console's user is not the served one", console + 1, ownSid, false},
        {"another session with another user", console + 1, L"S-1-5-21-1-2-3-1005", false},
        {"the console's shell runs as another than the session's user", console, L"S-1-5-21-1-2-3-1005", false},
    };
    std::vector<std::wstring> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ovelcmd::seams::SetServedSession(c.session, c.user.c_str());
        std::wstring why;
        const ovel::UniqueHandle token = ovelcmd::LoggedOnUserToken(why);
        EXPECT_EQ(token.valid(), c.served) << ovel::Narrow(why);
        if (token) {
            EXPECT_TRUE(ovel::TokenUserIs(token.get(), ovel::AccountSid(c.user)));
        }
        EXPECT_EQ(ovelcmd::RunInUserSession(tool, L"/run", 1), c.served ? 1 : 0);
        int status = 0;
        ovelcmd::StartProcessInUserSessionTp(status, tool, L"/pad", true);
        if (c.served) expected.insert(expected.end(), {L"/run", L"/pad"});
    }
    ovelcmd::seams::SetServedSession(0, nullptr);
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"servedtool.exe"), expected) << "started only for the served user";
}

// ---- Services ---------------------------------------------------------------------

// A service of this test's own, backed by the prefix's do-nothing service
// program, removed at the end.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = L"OvelBios1Svc" + std::to_wstring(::GetCurrentProcessId());
        manager_ = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr);
        const std::wstring binary = testsupport::SystemDir() + L"simsvc.exe " + name_;
        service_ = ::CreateServiceW(manager_, name_.c_str(), name_.c_str(), SERVICE_ALL_ACCESS,
                                    SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                    binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(service_, nullptr);
        ovelcmd::SetServiceWaitClock({&FakeNow, &FakeSleep});
        g_now = 0;
        g_slept.clear();
    }
    void TearDown() override {
        ovelcmd::SetServiceWaitClock({});
        if (service_) {
            SERVICE_STATUS status;
            ::ControlService(service_, SERVICE_CONTROL_STOP, &status);
            testsupport::WaitFor([&] { return State() == SERVICE_STOPPED; }, 60000);
            ::DeleteService(service_);
            ::CloseServiceHandle(service_);
        }
        if (manager_) ::CloseServiceHandle(manager_);
    }
    DWORD State() {
        SERVICE_STATUS status = {};
        ::QueryServiceStatus(service_, &status);
        return status.dwCurrentState;
    }
    // The service wait polls the real service; the fake clock only stands in
    // for the waits between polls, which pass at once.
    static DWORD FakeNow() { return g_now; }
    static void FakeSleep(DWORD ms) {
        g_slept.push_back(ms);
        g_now += ms;
        ::Sleep(10);
    }
    static inline DWORD g_now = 0;
    static inline std::vector<DWORD> g_slept;

    std::wstring name_;
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

TEST_F(ServiceTest, StartsAndStopsAndLeavesARunningServiceAlone) {
    ovelcmd::StartServiceAndWait(name_);
    testsupport::WaitFor([&] { return State() == SERVICE_RUNNING; }, 60000);
    EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_RUNNING));
    for (DWORD ms : g_slept) EXPECT_GE(ms, 1000u);  // at least a second between polls

    g_slept.clear();
    ovelcmd::StartServiceAndWait(name_);  // running: nothing to do
    EXPECT_TRUE(g_slept.empty());
    EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_RUNNING));

    ovelcmd::StopServiceAndWait(name_);
    testsupport::WaitFor([&] { return State() == SERVICE_STOPPED; }, 60000);
    EXPECT_EQ(State(), static_cast<DWORD>(SERVICE_STOPPED));

    // Stopped: stopping again does nothing; an unknown service is no error.
    ovelcmd::StopServiceAndWait(name_);
    ovelcmd::StartServiceAndWait(L"OvelNoSuchService");
    ovelcmd::StopServiceAndWait(L"OvelNoSuchService");
}

}  // namespace

namespace {

// Ends the hung programs this process started.
void EndChildrenNamed(const wchar_t* name) {
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, name) != 0 || entry.th32ParentProcessID != ::GetCurrentProcessId()) continue;
        ovel::UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) continue;
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), 30000);
    }
}

TEST(ProgramWaitTest, AHungProgramIsWaitedForOnlyUpToTheLimit) {
    const std::wstring program = ovelcmd::SuiteProgramPath(L"hang_program.exe");
    EXPECT_TRUE(ovelcmd::RunProgramAndWait(program, L"exit"));  // within the real limit
    ovelcmd::SetProgramWaitLimit(300);
    EXPECT_FALSE(ovelcmd::RunProgramAndWait(program, L""));
    EXPECT_FALSE(ovelcmd::RunCommandLineAndWait(ovelcmd::QuoteArgument(program)));
    EXPECT_FALSE(ovelcmd::RunProgramAndWait(program + L".missing", L"exit"));
    ovelcmd::SetProgramWaitLimit(0);
    EXPECT_EQ(ovelcmd::ProgramWaitLimit(), ovelcmd::kProgramWaitMs);
    EndChildrenNamed(L"hang_program.exe");
}

}  // namespace
