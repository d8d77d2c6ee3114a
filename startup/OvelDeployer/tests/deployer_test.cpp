// The deployment program against the fake command module: what it pushes,
// in which order, for each switch and Windows version.
#include <testsupport/fakecmd.h>
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <ovel/text.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The relative part climbs out of the suite folder, and GetFullPathNameW folds the "..\\" away so
// that RunProgram gets a plain absolute path. It does not check that the file exists.
std::wstring DeployerPath() {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW((SuiteDir() + L"..\\startuptest\\suite\\OvelDeployer.exe").c_str(), MAX_PATH, full, nullptr);
    return full;
}

// Asks Windows directly instead of calling the deployer's own ovel::CurrentUserName, so the
// expected parameter is obtained independently of the code under test.
std::wstring UserName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    ::GetUserNameW(name, &size);
    return name;
}

// Commands defined in every case, whichever of them the case expects, so a push of the wrong one
// shows up in the comparison. The version query is left out because Deploy defines it per case.
const wchar_t* const kCommands[] = {
    L"CmdSettingsHub::CloseDialog",
    L"CmdSettingsHub::DestroyKSettings",
    L"CmdSettingsHub::DestroyOvelSettingsCmdServer",
    L"CmdDeployment::CmdInstallationTask",
    L"CmdDeployment::CmdInstallationTaskForWin8",
    L"CmdDeployment::CmdUninstallTask",
    L"CmdDeployment::CmdUninstallTaskForWin8",
};

// One run of the deployer: its input and the exact, ordered list of pushes it must leave behind.
struct Case {
    std::wstring command_line;
    int windows_version;  // 0: the version query does not exist
    std::vector<std::wstring> pushes;
};

class DeployerTest : public ::testing::Test {
protected:
    // Runs the deployer with a simulated notebook of its own per case and
    // returns the pushes, each "<command> <param 0> ...".
    std::vector<std::wstring> Deploy(const Case& c) {
        ScopedSimInstance sim(L"deployer");
        // The fake commands must exist before the program starts, as it looks them up while
        // running.
        for (const wchar_t* command : kCommands) FakeCmdDefine(command);
        // With 0 the query stays undefined, so the deployer falls back to its default result 0,
        // which matches neither 8 nor 9.
        if (c.windows_version != 0)
            FakeCmdDefine(L"CmdPCInfo::GetWindowsVersion", {FakeResult::Value(c.windows_version)});
        std::vector<std::wstring> args;
        if (!c.command_line.empty()) args.push_back(c.command_line);
        // The limit has to exceed the deployer's own sleeps: 5 seconds for an install, 2 + 5 = 7
        // seconds for an uninstall.
        RunResult run = RunProgram(DeployerPath(), args, 60000);
        EXPECT_TRUE(run.finished);
        std::vector<std::wstring> lines;
        // Command and parameters are joined by spaces, so an install on version 8 yields
        // "CmdDeployment::CmdInstallationTask s:" followed by the user name.
        for (const FakePush& p : FakeCmdPushes()) {
            std::wstring line = p.command;
            for (const std::wstring& param : p.params) line += L" " + param;
            lines.push_back(line);
        }
        return lines;
    }
    void Check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(ovel::Narrow(c.command_line) + " on version " + std::to_string(c.windows_version));
            EXPECT_EQ(Deploy(c), c.pushes);
        }
    }
    // The fake's text form of a string parameter carries the "s:" prefix.
    const std::wstring user_ = L"s:" + UserName();
};

TEST_F(DeployerTest, InstallPushesTheInstallationTaskOfTheWindowsVersion) {
    Check({
        {L"/INSTALL", 8, {L"CmdPCInfo::GetWindowsVersion", L"CmdDeployment::CmdInstallationTask " + user_}},
        {L"/INSTALL", 9, {L"CmdPCInfo::GetWindowsVersion", L"CmdDeployment::CmdInstallationTaskForWin8 " + user_}},
    });
}

TEST_F(DeployerTest, UninstallClosesTheSuiteBeforeTheUninstallTask) {
    // The order matters: the dialog is closed first, and both destroy commands precede the
    // uninstall task appended below.
    const std::vector<std::wstring> closing = {L"CmdPCInfo::GetWindowsVersion", L"CmdSettingsHub::CloseDialog",
                                               L"CmdSettingsHub::DestroyKSettings",
                                               L"CmdSettingsHub::DestroyOvelSettingsCmdServer"};
    std::vector<std::wstring> on7 = closing, on8 = closing;
    on7.push_back(L"CmdDeployment::CmdUninstallTask " + user_);
    on8.push_back(L"CmdDeployment::CmdUninstallTaskForWin8 " + user_);
    Check({{L"/UNINSTALL", 8, on7}, {L"/UNINSTALL", 9, on8}});
}

// On version 7 only the query is pushed; even the closing commands of an uninstall are skipped.
TEST_F(DeployerTest, OtherCommandLinesAndVersionsDeployNothing) {
    Check({
        // Switches are compared exactly.
        {L"/install", 8, {}},
        {L"/INSTALL /UNINSTALL", 8, {}},
        // No switch: nothing is pushed.
        {L"", 8, {}},
        {L"/INSTALL", 7, {L"CmdPCInfo::GetWindowsVersion"}},
        {L"/UNINSTALL", 7, {L"CmdPCInfo::GetWindowsVersion"}},
        // Without the version query there is no version to deploy for.
        {L"/UNINSTALL", 0, {}},
    });
}

}  // namespace
