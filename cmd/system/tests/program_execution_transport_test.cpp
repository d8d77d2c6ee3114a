// Program starts and the UAC level pushed from another process through the
// public API into the suite's command server with the real engine.
#include <cmdtest/real_engine.h>

#include <ovel/text.h>
#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> WaitForLines(const std::wstring& value, std::size_t count) {
    for (int i = 0; i < 1200 && simnb::GetLines(L"Recorder", value).size() < count; ++i) ::Sleep(50);
    return simnb::GetLines(L"Recorder", value);
}

TEST(ProgramExecutionTransport, CallersProgramStartsButASemicolonStartsNothing) {
    testsupport::ScopedSimInstance machine(L"progexec-transport");
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"ovel progexec " + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring tool = folder + L"\\Pushed Tool.exe";
    ASSERT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"DevCon.exe").c_str(), tool.c_str(), FALSE));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    const std::string get = "get CmdProgramExecution::CmdExecuteExtendProgram 1\npush 0\n";
    EXPECT_EQ(session.Run({L"get:CmdProgramExecution::CmdExecuteExtendProgram", L"str:0=" + tool,
                           L"str:1=x; /Admin", L"int:2=0", L"push"}),
              get);
    EXPECT_EQ(session.Run({L"get:CmdProgramExecution::CmdExecuteExtendProgram", L"str:0=" + tool, L"str:1=-a b",
                           L"int:2=0", L"push"}),
              get);
    // The server runs as the prefix's user: the program starts at medium
    // integrity in its own folder.
    EXPECT_THAT(WaitForLines(L"pushed tool.exe.Line", 1), ::testing::ElementsAre(L"\"" + tool + L"\" -a b"));
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"pushed tool.exe.Folder"), ::testing::ElementsAre(folder));

    ::DeleteFileW(tool.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// The engine staged beside recorders named as the programs it starts.
std::wstring ProgramsDir() { return testsupport::SuiteDir() + L"cmdserver-programs\\"; }

// Programs with windows start as the console session's user on its
// interactive desktop ("winsta0\\default"), never as the engine on the
// engine's own (the server runs on a shell desktop of the test's); the one
// that asks for administrator rights through the program starter, which
// asks for the elevation in the user's session.
TEST(ProgramExecutionTransport, ProgramsWithWindowsStartInTheUsersSession) {
    testsupport::ScopedSimInstance machine(L"progexec-session");
    cmdtest::RealEngineSession session(ProgramsDir());
    ASSERT_TRUE(session.Ready()) << "no command server window";
    for (const std::string command : {"CmdProgramExecution::CmdExecuteSPDIFOnOff",
                                      "CmdProgramExecution::CmdExecuteBatteryReplace",
                                      "CmdProgramExecution::CmdExecuteHotlane", "CmdProgramExecution::CmdExecuteHiberOff"})
        EXPECT_EQ(session.Run({L"get:" + std::wstring(command.begin(), command.end()), L"push"}),
                  "get " + command + " 1\npush 0\n");
    // Under Wine a start without arguments reads as one blank.
    EXPECT_THAT(WaitForLines(L"odm-batterywarning.exe", 2),
                ::testing::UnorderedElementsAre(::testing::AnyOf(L"", L" "), L"/BATTERYREPLACE"));
    EXPECT_THAT(WaitForLines(L"hotlane.exe", 1), ::testing::ElementsAre(L"/s"));
    EXPECT_THAT(WaitForLines(L"runtool.exe.Line", 1),
                ::testing::ElementsAre(L"\"" + ProgramsDir() + L"runTool.exe\" /FileName:" + ProgramsDir() +
                                       L"HiberOff.exe; /CommandLine:; /Admin"));
    for (const wchar_t* tool : {L"odm-batterywarning.exe", L"hotlane.exe", L"runtool.exe"})
        EXPECT_THAT(simnb::GetLines(L"Recorder", std::wstring(tool) + L".Desktop"), ::testing::Each(L"Default"))
            << ovel::Narrow(tool);
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"hiberoff.exe").empty());
}

// The prefix's one user has no administrator privilege in the local
// account database: a pushed level is read back but not written.
TEST(ProgramExecutionTransport, UacLevelIsReadButNotWrittenForAUser) {
    testsupport::ScopedSimInstance machine(L"uac-transport");
    constexpr wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    const wchar_t* names[] = {L"EnableLUA", L"PromptOnSecureDesktop", L"ConsentPromptBehaviorAdmin"};
    std::optional<DWORD> saved[3];
    const DWORD level3[] = {1, 0, 5};
    for (int i = 0; i < 3; ++i) {
        saved[i] = testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKey, names[i]);
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kKey, names[i], level3[i]));
    }
    {
        cmdtest::RealEngineSession session;
        ASSERT_TRUE(session.Ready()) << "no command server window";
        EXPECT_EQ(session.Run({L"get:CmdUAC::SetLevel", L"int:0=1", L"push", L"get:CmdUAC::GetLevel", L"push",
                               L"rint:0"}),
                  "get CmdUAC::SetLevel 1\npush 0\nget CmdUAC::GetLevel 1\npush 0\nr0 3\n");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kKey, names[i]), level3[i]) << i;
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kKey, names[i], *saved[i]);
        else testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kKey, names[i]);
    }
}

}  // namespace
