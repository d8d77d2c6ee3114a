// The launcher service under Wine's service control manager: installation,
// start of the command server (a stand-in that logs each start), restart
// requests, forged requests and removal.
#include <launch_record.h>
#include <startup_names.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/ui.h>

#include <ovel/security_ids.h>
#include <ovel/text.h>
#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Decisions that need no service.

TEST(LauncherSwitch, OnlyDashOrSlashIOrUAlone) {
    // Only the argument right after the program name picks the switch, so "/u" with more behind it
    // still uninstalls. "-install" fails on its third character, "i" on the missing dash or slash,
    // "-" on the missing letter, and "-p" on the missing process id.
    struct Case {
        std::vector<const wchar_t*> args;
        launcher::LauncherSwitch expected;
    };
    const Case cases[] = {
        {{L"OvelLauncher.exe", L"-i"}, launcher::LauncherSwitch::Install},
        {{L"OvelLauncher.exe", L"/I"}, launcher::LauncherSwitch::Install},
        {{L"OvelLauncher.exe", L"-U"}, launcher::LauncherSwitch::Uninstall},
        {{L"OvelLauncher.exe", L"/u", L"more"}, launcher::LauncherSwitch::Uninstall},
        {{L"OvelLauncher.exe", L"-install"}, launcher::LauncherSwitch::None},
        {{L"OvelLauncher.exe", L"i"}, launcher::LauncherSwitch::None},
        {{L"OvelLauncher.exe", L"-"}, launcher::LauncherSwitch::None},
        {{L"OvelLauncher.exe", L"-p", L"12"}, launcher::LauncherSwitch::Probe},
        {{L"OvelLauncher.exe", L"-p"}, launcher::LauncherSwitch::None},
        {{L"OvelLauncher.exe"}, launcher::LauncherSwitch::None},
    };
    // These argument vectors have no closing null pointer as a real argv has, so the parser has to
    // go by argc: for "-p" alone argc is 2 and argv[2] does not exist.
    for (const Case& c : cases)
        EXPECT_EQ(launcher::ParseLauncherSwitch(static_cast<int>(c.args.size()), c.args.data()), c.expected)
            << (c.args.size() > 1 ? ovel::Narrow(c.args[1]) : "(none)");
}

TEST(LauncherControl, OnlyLogonOfTheSessionControlsStartsAnything) {
    using launcher::ControlAction;
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_STOP, 0), ControlAction::Stop);
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_SHUTDOWN, 0), ControlAction::Stop);
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_PAUSE, 0), ControlAction::Nothing);
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_CONTINUE, 0), ControlAction::Nothing);
    // Of the session changes only a logon starts something. A console connect or a logoff reaches
    // the same case in DecideControl and differs from it by the event type alone.
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_LOGON), ControlAction::LaunchForLogon);
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_SESSIONCHANGE, WTS_CONSOLE_CONNECT), ControlAction::Nothing);
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_SESSIONCHANGE, WTS_SESSION_LOGOFF), ControlAction::Nothing);
    EXPECT_EQ(launcher::DecideControl(SERVICE_CONTROL_INTERROGATE, 0), ControlAction::ReportState);
    // 200 lies in the range Windows leaves for a service's own controls (128 to 255). The launcher
    // defines none, so it falls to the default case and is answered like an interrogation, with
    // the current state.
    EXPECT_EQ(launcher::DecideControl(200, 0), ControlAction::ReportState);
}

TEST(LauncherProgramList, HoldsOnlyTheServerOfTheFolder) {
    std::vector<launcher::LaunchRecord> list = launcher::LoadProgramList(L"C:\\Program Files\\Ovel");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].ProgramPath, L"C:\\Program Files\\Ovel\\OvelSettingsCmdServer.exe");
    EXPECT_STREQ(list[0].WorkingFolder, L"C:\\Program Files\\Ovel\\");
    EXPECT_STREQ(list[0].Arguments, L"");
    // With a delay of 0 the launch thread skips its Sleep and starts the server at once.
    EXPECT_EQ(list[0].DelayMs, 0u);
    EXPECT_EQ(launcher::BuildCommandLine(list[0].ProgramPath, L""),
              L"\"C:\\Program Files\\Ovel\\OvelSettingsCmdServer.exe\"");
    // Only the path is quoted; the arguments follow the closing quote as they are, so a caller has
    // to quote blanks inside them itself.
    EXPECT_EQ(launcher::BuildCommandLine(L"C:\\a b\\x.exe", L"-y"), L"\"C:\\a b\\x.exe\" -y");
}

// Descriptors built here stand for a name found taken: only an owner of the
// launcher's own account makes it the launcher's.
TEST(LauncherNamedObjects, ANameIsTheLaunchersOnlyWithAnOwnerOfItsAccount) {
    ovel::UniqueHandle token;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()));
    ovel::SidBytes user = ovel::TokenUserSid(token.get());
    ASSERT_FALSE(user.empty());
    LPWSTR user_text = nullptr;
    ASSERT_TRUE(::ConvertSidToStringSidW(user.data(), &user_text));
    // Each case has the same access list, open to everyone, so that the owner alone decides the
    // result.
    const std::wstring own = std::wstring(L"O:") + user_text + L"D:(A;;GA;;;WD)";
    ::LocalFree(user_text);
    struct Case {
        std::wstring sddl;
        bool launchers;
    };
    // The local system is a foreign owner here only because the test runs as an ordinary user; run
    // as the local system, the second case would name the test's own account and fail.
    const Case cases[] = {
        {own, true},
        {L"O:SYD:(A;;GA;;;WD)", false},
        {L"O:S-1-5-21-1-2-3-1005D:(A;;GA;;;WD)", false},
        {L"D:(A;;GA;;;WD)", false},  // no owner
    };
    for (const Case& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1,
                                                                           &descriptor, nullptr))
            << ovel::Narrow(c.sddl);
        EXPECT_EQ(launcher::OwnerIsAccountOf(ovel::DescriptorOwner(descriptor), token.get()), c.launchers) << ovel::Narrow(c.sddl);
        ::LocalFree(descriptor);
    }
}

// A session has at most one start pending: further requests for it are
// taken by that start; other sessions are not held up by it.
TEST(LauncherPendingStarts, OneStartPendingPerSession) {
    launcher::PendingStarts pending;
    struct Step {
        bool begin;  // false: the start ends
        DWORD session;
        bool taken;  // for a begin: a new start
    };
    // Session 1 is taken once and refused twice, then one End frees it: refused begins are not
    // counted. Session 2 stays taken while session 1 ends and begins again, and is free only after
    // its own End, so the last step succeeds.
    const Step steps[] = {
        {true, 1, true}, {true, 1, false}, {true, 1, false}, {true, 2, true},
        {false, 1, false}, {true, 1, true}, {true, 2, false}, {false, 2, false}, {true, 2, true},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        if (step.begin)
            EXPECT_EQ(pending.TryBegin(step.session), step.taken);
        else
            pending.End(step.session);
    }
}

// The service.

std::wstring FullPath(const std::wstring& path) {
    // Resolves the ".." that TestFolder puts into its paths. The tests compare the result as text
    // with the service's binary path and with the command line the server logs, where an
    // unresolved path would not match.
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

std::wstring TestFolder(const wchar_t* name) { return FullPath(SuiteDir() + L"..\\startuptest\\" + name); }

struct ScCloser {
    void operator()(SC_HANDLE h) const noexcept { ::CloseServiceHandle(h); }
};
using ScHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ScCloser>;

// The manager handle closes on return; the service handle stays valid without it. An empty result
// stands for any failure to open, and the tests read it as "not installed".
ScHandle OpenLauncherService(DWORD access = SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG) {
    ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return {};
    return ScHandle(::OpenServiceW(manager.get(), launcher::kServiceName, access));
}

DWORD ServiceState() {
    ScHandle service = OpenLauncherService();
    SERVICE_STATUS status = {};
    // 0 is no service state (they start at 1), so a wait for a real state simply goes on while the
    // service is missing or cannot be asked.
    if (!service || !::QueryServiceStatus(service.get(), &status)) return 0;
    return status.dwCurrentState;
}

bool WaitForServiceState(DWORD state, DWORD timeout_ms = 60000) {
    // Counts only the sleeps, not the time the queries take: 60000 ms makes 600 looks, and one
    // more follows after the last sleep.
    for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
        if (ServiceState() == state) return true;
        ::Sleep(100);
    }
    return ServiceState() == state;
}

// Removes a service left behind by an earlier run.
void RemoveLauncherService() {
    ScHandle service = OpenLauncherService(SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
    if (!service) return;
    SERVICE_STATUS status = {};
    ::ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    // The service reports that it has stopped only after its launch threads have ended, so once
    // this wait succeeds no start is still under way. A service that was stopped already passes at
    // once.
    WaitForServiceState(SERVICE_STOPPED);
    ::DeleteService(service.get());
    // The service manager keeps a deleted service until the last handle to it is closed. Without
    // this reset the loop below would find the service through its whole 60 s, and a following
    // install would meet the old entry.
    service.reset();
    for (int i = 0; i < 600 && OpenLauncherService(); ++i) ::Sleep(100);
}

struct ServerStart {
    DWORD pid = 0;
    DWORD session = 0;
    bool first = false;  // false: it found the server's mutex taken and quit
    std::wstring desktop, cwd, cmd;
};

// Reads the whole log anew at each call. A log that does not exist yet counts as no starts, which
// lets WaitForStarts poll before the first server has run. Writing and deleting are shared, so
// that reading does not get in the way of a server that logs meanwhile.
std::vector<ServerStart> ReadStarts(const std::wstring& folder) {
    std::vector<ServerStart> starts;
    HANDLE h = ::CreateFileW((folder + L"\\server-starts.log").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return starts;
    ovel::UniqueHandle owner(h);
    std::string text;
    char buf[4096];
    DWORD got = 0;
    while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    std::wistringstream lines(ovel::Widen(text));
    std::wstring line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty()) continue;
        ServerStart s;
        std::wstring field;
        // cmd comes last and may hold "|".
        size_t cmd_at = line.find(L"|cmd=");
        // 5 is the length of "|cmd=". From "pid=12|session=1|cmd=a|b" the command line becomes
        // "a|b", and the head left for splitting is "pid=12|session=1". Without that mark cmd_at
        // is npos and the head is the whole line.
        if (cmd_at != std::wstring::npos) s.cmd = line.substr(cmd_at + 5);
        std::wistringstream head(line.substr(0, cmd_at));
        while (std::getline(head, field, L'|')) {
            size_t eq = field.find(L'=');
            // For a field without "=" eq is npos and eq + 1 wraps to 0, so key and value both
            // become the whole field and substr does not throw.
            std::wstring key = field.substr(0, eq), value = field.substr(eq + 1);
            if (key == L"pid") s.pid = std::wcstoul(value.c_str(), nullptr, 10);
            else if (key == L"session") s.session = std::wcstoul(value.c_str(), nullptr, 10);
            else if (key == L"desktop") s.desktop = value;
            else if (key == L"cwd") s.cwd = value;
            else if (key == L"first") s.first = value == L"1";
        }
        starts.push_back(s);
    }
    return starts;
}

// Waits for at least this many starts, so one start too many passes as well. Tests that allow no
// further start compare the size of the list themselves.
bool WaitForStarts(const std::wstring& folder, size_t count, DWORD timeout_ms = 60000) {
    for (DWORD waited = 0; waited < timeout_ms; waited += 100) {
        if (ReadStarts(folder).size() >= count) return true;
        ::Sleep(100);
    }
    return ReadStarts(folder).size() >= count;
}

// Finds its processes through the log, so the log must still be there when this runs. The wait
// after TerminateProcess is needed because that call returns before the process is gone: a server
// started in between would find the mutex still taken and quit.
void KillServers(const std::wstring& folder) {
    for (const ServerStart& s : ReadStarts(folder)) {
        ovel::UniqueHandle p(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, s.pid));
        if (p) {
            ::TerminateProcess(p.get(), 1);
            ::WaitForSingleObject(p.get(), 30000);
        }
    }
}

bool WinlogonRuns() {
    ovel::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails when dwSize is not set, and no process would be found.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        if (::lstrcmpiW(entry.szExeFile, L"winlogon.exe") == 0) return true;
    return false;
}

// Writes a request into the launcher's mapping and signals its event, as a
// client does (in the global namespace).
bool SendRequest(const launcher::LaunchRecord& request) {
    // Opens, never creates: the names exist only while the launcher holds them. False therefore
    // also means that the service has not made them yet, which the test of the event taken by
    // another program uses to poll.
    ovel::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, ovel::kLauncherEventName));
    ovel::UniqueHandle mapping(::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, ovel::kLauncherMappingName));
    if (!event || !mapping) return false;
    ovel::UniqueMapView view(::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, sizeof request));
    if (!view) return false;
    // The record has to be complete before the event is set, because the service copies the
    // mapping as soon as it wakes.
    std::memcpy(view.get(), &request, sizeof request);
    return ::SetEvent(event.get()) != FALSE;
}

launcher::LaunchRecord SessionRequest(DWORD session) {
    // The session is all the launcher takes from a request; the zeroed rest shows that a client
    // need not name a program.
    launcher::LaunchRecord r = {};
    r.SessionId = session;
    return r;
}

// Gives each test a machine without the service, without servers of earlier tests and with an
// empty start log, and a winlogon whose token the launcher accepts. The service and the servers
// are real processes that outlive a failed test, so both SetUp and TearDown clear them away.
class LauncherServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The service goes before the servers: a start still pending in it could bring up a new
        // server after the kill. The log is deleted last, since KillServers takes the process ids
        // from it.
        RemoveLauncherService();
        for (const std::wstring& dir : {with_server_, forged_}) {
            KillServers(dir);
            ::DeleteFileW((dir + L"\\server-starts.log").c_str());
        }
        // Removed so that the value the install test reads later can only come from the service
        // started in that test.
        RegDeleteValue(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey, ovelstartup::kServerStartValue);
        // No process of a Wine prefix runs as the local system: the
        // winlogon stand-in runs as the prefix's user, which the launcher
        // is told to expect.
        wchar_t user[256] = {};
        DWORD size = 256;
        ASSERT_TRUE(::GetUserNameW(user, &size));
        ASSERT_TRUE(RegSetString(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey, ovelstartup::kServerAccountValue, user));
        // The prefix set-up starts the stand-in; start one here if it did not.
        if (!WinlogonRuns()) {
            ASSERT_TRUE(winlogon_.Start(SystemDir() + L"winlogon.exe", {}));
        }
        // Up to 60 s (1200 looks, 50 ms apart) for a winlogon that was just started to show up in
        // the process list.
        for (int i = 0; i < 1200 && !WinlogonRuns(); ++i) ::Sleep(50);
        ASSERT_TRUE(WinlogonRuns());
    }
    void TearDown() override {
        // As in SetUp, the service is removed first, so that nothing starts a server again once
        // they are killed.
        RemoveLauncherService();
        RegDeleteValue(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey, ovelstartup::kServerAccountValue);
        for (const std::wstring& dir : {with_server_, forged_}) KillServers(dir);
    }

    RunResult Launcher(const std::wstring& folder, const wchar_t* option) {
        ProcessOptions capture;
        capture.capture_output = true;
        RunResult r = RunProgram(folder + L"\\OvelLauncher.exe", {option}, 60000, capture);
        // The console's text mode writes "\r\n".
        r.output.erase(std::remove(r.output.begin(), r.output.end(), '\r'), r.output.end());
        return r;
    }
    // The ASSERT lines leave only this helper, not the test that calls it; callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop there too.
    void Install(const std::wstring& folder) {
        RunResult r = Launcher(folder, L"-i");
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_NE(r.output.find("Ovel Launcher installed \n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Start Error"), std::string::npos) << r.output;
        // Running is reported right after the launch thread was created, so the server may not
        // have started yet: tests wait for its log line separately.
        ASSERT_TRUE(WaitForServiceState(SERVICE_RUNNING));
    }
    std::wstring ServerCommandLine() const { return L"\"" + with_server_ + L"\\OvelSettingsCmdServer.exe\""; }

    const std::wstring with_server_ = TestFolder(L"launcher dir");
    const std::wstring without_server_ = TestFolder(L"launcher-noserver");
    const std::wstring forged_ = TestFolder(L"forged");
    Process winlogon_;
};

TEST_F(LauncherServiceTest, InstallStartsTheServerOfItsFolderIntoTheConsoleSession) {
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));

    ScHandle service = OpenLauncherService();
    ASSERT_TRUE(service);
    // The configuration's strings lie in this buffer behind the structure, and config points into
    // it. The description query below overwrites the buffer, so config must not be used after
    // that.
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(::QueryServiceConfigW(service.get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                      static_cast<DWORD>(buffer.size()), &needed));
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
    EXPECT_EQ(config->dwErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
    EXPECT_EQ(std::wstring(config->lpBinaryPathName), L"\"" + with_server_ + L"\\OvelLauncher.exe\"");
    ASSERT_TRUE(::QueryServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, buffer.data(),
                                       static_cast<DWORD>(buffer.size()), &needed));
    EXPECT_STREQ(reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer.data())->lpDescription, L"ovel setting");
    // An open handle would keep the deleted service in the manager's list, and the check after
    // "-u" that it cannot be opened any more would fail.
    service.reset();

    // Needs no wait: the service writes this value before it reports that it is running.
    EXPECT_EQ(RegGetDword(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey, ovelstartup::kServerStartValue),
              std::optional<DWORD>(2));

    ASSERT_TRUE(WaitForStarts(with_server_, 1));
    ServerStart s = ReadStarts(with_server_)[0];
    EXPECT_EQ(s.session, ::WTSGetActiveConsoleSessionId());
    EXPECT_EQ(::lstrcmpiW(s.desktop.c_str(), L"winsta0\\default"), 0) << ovel::Narrow(s.desktop);
    // The program list gives the working folder with a closing backslash, while the server logs
    // its current directory without one.
    EXPECT_EQ(::lstrcmpiW(s.cwd.c_str(), with_server_.c_str()), 0) << ovel::Narrow(s.cwd);
    // The quoted path: the folder's blank does not split it.
    EXPECT_EQ(s.cmd, ServerCommandLine());

    RunResult removed = Launcher(with_server_, L"-u");
    ASSERT_TRUE(removed.finished);
    EXPECT_EQ(removed.exit_code, 0u);
    EXPECT_NE(removed.output.find("Ovel Launcher Stop \n"), std::string::npos) << removed.output;
    EXPECT_NE(removed.output.find("Ovel Launcher Uninstalled \n"), std::string::npos) << removed.output;
    EXPECT_FALSE(OpenLauncherService());
    // Stopping and removing the service must not cause another start.
    EXPECT_EQ(ReadStarts(with_server_).size(), 1u);
}

TEST_F(LauncherServiceTest, RemovingWhatIsNotInstalledSaysSo) {
    RunResult r = Launcher(with_server_, L"-u");
    ASSERT_TRUE(r.finished);
    // wmain returns 0 for "-u" whatever came of it, so only the printed text tells that there was
    // no service to open.
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_NE(r.output.find("Ovel Launcher OpenService failed \n"), std::string::npos) << r.output;
}

TEST_F(LauncherServiceTest, RequestRestartsTheServerAfterItWasKilled) {
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    ASSERT_TRUE(WaitForStarts(with_server_, 1));
    KillServers(with_server_);

    // With the server gone, nothing but this request can cause a second start: the service does
    // not watch the process it started.
    ASSERT_TRUE(SendRequest(SessionRequest(::WTSGetActiveConsoleSessionId())));
    ASSERT_TRUE(WaitForStarts(with_server_, 2));
    std::vector<ServerStart> starts = ReadStarts(with_server_);
    // Another process id shows a new process and not a second line from the old one.
    EXPECT_NE(starts[1].pid, starts[0].pid);
    EXPECT_EQ(starts[1].cmd, ServerCommandLine());
    EXPECT_EQ(starts[1].session, ::WTSGetActiveConsoleSessionId());
}

TEST_F(LauncherServiceTest, ForgedRequestStartsOnlyTheServerOfItsFolder) {
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    ASSERT_TRUE(WaitForStarts(with_server_, 1));

    // The session is a real one, so the request passes the service's check for a logged-on user
    // and is acted on; only the program, folder, arguments and delay are forged.
    launcher::LaunchRecord forged = SessionRequest(::WTSGetActiveConsoleSessionId());
    std::wstring program = forged_ + L"\\ForgedProgram.exe", folder = forged_ + L"\\";
    // The record was zeroed before, so text cut at the limit still ends in a zero where the field
    // is longer than the limit.
    wcsncpy(forged.ProgramPath, program.c_str(), 259);
    wcsncpy(forged.WorkingFolder, folder.c_str(), 259);
    wcsncpy(forged.Arguments, L"-forged", 49);
    forged.DelayMs = 100;
    ASSERT_TRUE(SendRequest(forged));
    // Waiting for the real server's second start first proves that the request was served. An
    // empty log of the forged folder then means that the program was ignored, not that the request
    // is still under way.
    ASSERT_TRUE(WaitForStarts(with_server_, 2));
    EXPECT_EQ(ReadStarts(with_server_)[1].cmd, ServerCommandLine());
    ::Sleep(1000);  // the time is the check: a start of the forged program would have come by then
    EXPECT_TRUE(ReadStarts(forged_).empty());
}

TEST_F(LauncherServiceTest, RequestForASessionWithoutWinlogonStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    ASSERT_TRUE(WaitForStarts(with_server_, 1));

    // Two conditions stand before a start here: the service wants a logged-on user in the
    // requested session, and LaunchInSession a winlogon process in it.
    ASSERT_TRUE(SendRequest(SessionRequest(7)));
    ::Sleep(2000);  // the time is the check: the launcher tells nothing of a request it refused
    EXPECT_EQ(ReadStarts(with_server_).size(), 1u);
    // The launcher still answers the next request.
    ASSERT_TRUE(SendRequest(SessionRequest(::WTSGetActiveConsoleSessionId())));
    ASSERT_TRUE(WaitForStarts(with_server_, 2));
}

TEST_F(LauncherServiceTest, WinlogonOfAnotherAccountThanExpectedLendsNoToken) {
    // The documented default: winlogon must run as the local system, which
    // no process of the prefix does.
    RegDeleteValue(HKEY_LOCAL_MACHINE, ovelstartup::kSettingsKey, ovelstartup::kServerAccountValue);
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    // Installing already made the service try the console session on its own. This request is a
    // further try, or is taken by the first one if that is still pending; neither may lead to a
    // start.
    ASSERT_TRUE(SendRequest(SessionRequest(::WTSGetActiveConsoleSessionId())));
    ::Sleep(3000);  // the time is the check: the launcher tells nothing of a request it refused
    EXPECT_TRUE(ReadStarts(with_server_).empty());
}

// The server's window thread suspended: it holds its mutex and answers no
// message, so a new server would quit; the launcher ends it first.
TEST_F(LauncherServiceTest, RequestEndsAHungServerBeforeTheNextStarts) {
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    ASSERT_TRUE(WaitForStarts(with_server_, 1));
    const DWORD hung_pid = ReadStarts(with_server_)[0].pid;
    // Opened while the server still runs: the handle keeps the process object, so its end can be
    // checked later even though the process id is no longer in use.
    ovel::UniqueHandle hung(::OpenProcess(SYNCHRONIZE, FALSE, hung_pid));
    ASSERT_TRUE(hung);
    ovel::UniqueHandle threads(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    int suspended = 0;
    for (BOOL more = ::Thread32First(threads.get(), &entry); more; more = ::Thread32Next(threads.get(), &entry)) {
        // A thread snapshot covers the whole system, whatever process id is passed, so the
        // server's threads have to be picked out by their owner.
        if (entry.th32OwnerProcessID != hung_pid) continue;
        ovel::UniqueHandle thread(::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
        // SuspendThread returns the earlier suspend count, and -1 when it fails. All threads of
        // the server that can be opened are halted, so the one that owns the window is among them.
        if (thread && ::SuspendThread(thread.get()) != static_cast<DWORD>(-1)) ++suspended;
    }
    ASSERT_GT(suspended, 0);

    ASSERT_TRUE(SendRequest(SessionRequest(::WTSGetActiveConsoleSessionId())));
    // Longer than the usual 60 s, because the probe has to give up on the hung window and the
    // process has to be ended before the new start.
    ASSERT_TRUE(WaitForStarts(with_server_, 2, 90000));
    // A wait of 0 ms is enough: the old server must have ended before the new one was started.
    EXPECT_EQ(::WaitForSingleObject(hung.get(), 0), WAIT_OBJECT_0);
    std::vector<ServerStart> starts = ReadStarts(with_server_);
    // The new server got the mutex. Had the old one still held it, there would be a second line in
    // the log all the same, but with first=0.
    EXPECT_TRUE(starts[1].first);
    EXPECT_EQ(starts[1].cmd, ServerCommandLine());
}

TEST_F(LauncherServiceTest, RequestLeavesAnAnsweringServerRunning) {
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    ASSERT_TRUE(WaitForStarts(with_server_, 1));
    ovel::UniqueHandle server(::OpenProcess(SYNCHRONIZE, FALSE, ReadStarts(with_server_)[0].pid));
    ASSERT_TRUE(server);

    ASSERT_TRUE(SendRequest(SessionRequest(::WTSGetActiveConsoleSessionId())));
    ASSERT_TRUE(WaitForStarts(with_server_, 2, 90000));
    // The launcher starts the program even though a server answers; the new one finds the mutex
    // taken, logs its line and quits. The first server, asked without waiting, must still be
    // running.
    EXPECT_FALSE(ReadStarts(with_server_)[1].first);
    EXPECT_EQ(::WaitForSingleObject(server.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// The request event made first by another program, with a list that lets
// the service not even open it: the service runs and starts the server all
// the same, and takes the name once that program lets it go.
TEST_F(LauncherServiceTest, ARequestEventMadeFirstByAnotherProgramIsNotUsed) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BUD:P(A;;GA;;;SY)", SDDL_REVISION_1,
                                                                       &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    ovel::UniqueHandle squatted(::CreateEventW(&attributes, FALSE, FALSE, ovel::kLauncherEventName));
    ::LocalFree(descriptor);
    ASSERT_TRUE(squatted);
    // The service comes up without the event: it waits for its stop event alone and looks at the
    // name again after each timeout. The start into the console session does not depend on the
    // request names.
    ASSERT_NO_FATAL_FAILURE(Install(with_server_));
    ASSERT_TRUE(WaitForStarts(with_server_, 1));
    EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
    KillServers(with_server_);

    // The service keeps no handle to an object it refused, so closing this one frees the name.
    // Until the service has made its own event, SendRequest finds none and returns false, hence
    // the repeated tries.
    squatted.reset();
    // Taken again at the service's next look (every 10 s).
    ASSERT_TRUE(WaitFor([] { return SendRequest(SessionRequest(::WTSGetActiveConsoleSessionId())); }, 60000));
    ASSERT_TRUE(WaitForStarts(with_server_, 2));
    EXPECT_EQ(ReadStarts(with_server_)[1].cmd, ServerCommandLine());
}

TEST_F(LauncherServiceTest, StopWhileStartsAreRetriedStillStopsTheService) {
    // No server beside this launcher: its first start is tried five times.
    ASSERT_NO_FATAL_FAILURE(Install(without_server_));
    // Sent while the launch thread may still be between two tries. The service waits for that
    // thread before it reports that it has stopped, so the removal can take some seconds but must
    // end within the 60 s the run is given.
    RunResult removed = Launcher(without_server_, L"-u");
    ASSERT_TRUE(removed.finished);
    EXPECT_NE(removed.output.find("Ovel Launcher Stop \n"), std::string::npos) << removed.output;
    EXPECT_NE(removed.output.find("Ovel Launcher Uninstalled \n"), std::string::npos) << removed.output;
    EXPECT_FALSE(OpenLauncherService());
}

}  // namespace
