// The program execution commands pushed into the engine in this process,
// starting copies of the recorder program.
#include "bios_feature_fixture.h"

#include <ovelcmd/engine/process_start.h>
#include <ovelcmd/system/program_execution.h>
#include <ovelcmd/engine/program_launch.h>

#include <simnb/state.h>
#include <testsupport/process.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace bios1test;

namespace {

// RunToolArguments writes the file and the arguments as values that end at a semicolon and adds
// /Admin last. A semicolon inside either value gives an empty string, which means refusal, even
// when administrator rights were asked for anyway.
TEST(ProgramStarterText, ValuesWithASemicolonAreRefused) {
    struct Case {
        const wchar_t* file;
        const wchar_t* arguments;
        bool admin;
        const wchar_t* expected;
    };
    // A path with blanks stays unquoted because the semicolon, not a blank, closes the value, and
    // empty arguments still leave an empty /CommandLine field.
    const Case cases[] = {
        {L"C:\\a b\\t.exe", L"-x 1", false, L"/FileName:C:\\a b\\t.exe; /CommandLine:-x 1;"},
        {L"C:\\t.exe", L"", false, L"/FileName:C:\\t.exe; /CommandLine:;"},
        {L"C:\\t.exe", L"-y", true, L"/FileName:C:\\t.exe; /CommandLine:-y; /Admin"},
        // The starter ends a value at ";": the rest would elevate.
        {L"C:\\t.exe", L"x; /Admin", false, L""},
        {L"C:\\t.exe; /Admin", L"", false, L""},
        {L"C:\\t.exe", L";", true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.arguments)));
        EXPECT_EQ(ovelcmd::RunToolArguments(c.file, c.arguments, c.admin), c.expected);
    }
}

TEST(HelpText, DoubleBlankScreenSaverNameIsRepaired) {
    // Exactly two blanks between the words become " & ", at each place in the path, so the folder
    // and the file name are both repaired. One blank or three do not match and stay as they are.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\h\\Background  Screen Saver.chm", L"C:\\h\\Background & Screen Saver.chm"},
        {L"Background  Screen Saver\\Background  Screen Saver.htm",
         L"Background & Screen Saver\\Background & Screen Saver.htm"},
        {L"Background Screen Saver.chm", L"Background Screen Saver.chm"},
        {L"Background   Screen Saver.chm", L"Background   Screen Saver.chm"},
        {L"", L""},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(ovelcmd::HelpLocation(from), to);
}

TEST(ExpressCacheRunner, SixtyFourBitRunnerFromTheSuiteFolder) {
    // This compares paths only and does not ask whether the program is there.
    EXPECT_EQ(ovelcmd::ExpressCacheRunnerPath(), ovelcmd::SuiteProgramPath(L"HwCallHost64.exe"));
}

class ProgramExecutionTest : public BiosFeatureTest {
protected:
    // Pushes one start with the file, the arguments and the admin flag as parameters 0, 1 and 2. A
    // refused start also returns 0 from the push, so callers must look at the recorder to learn
    // whether a program ran. The helper returns void because ASSERT_NE needs that, and a failure
    // there leaves only the helper, not the test.
    static void PushExtend(const std::wstring& file, const std::wstring& arguments, int admin) {
        OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdProgramExecution::CmdExecuteExtendProgram");
        ASSERT_NE(command, 0u);
        OVELCMD_SetParamString(command, 0, file.c_str());
        OVELCMD_SetParamString(command, 1, arguments.c_str());
        OVELCMD_SetParamValue(command, 2, admin);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    }
    // Programs are started without waiting, so this polls for up to 1200 x 50 ms, one minute. On a
    // timeout it returns what has arrived, and the caller's matcher then reports the missing
    // lines.
    static std::vector<std::wstring> WaitForLines(const std::wstring& value, std::size_t count) {
        for (int i = 0; i < 1200 && simnb::GetLines(L"Recorder", value).size() < count; ++i) ::Sleep(50);
        return simnb::GetLines(L"Recorder", value);
    }
    TempFolder folder_;
};

// Outside the local system account the caller's program starts directly:
// at medium integrity, or through the shell's elevation for ISAdmin 1.
TEST_F(ProgramExecutionTest, ExtendProgramStartsTheNamedProgram) {
    // The blank in the name makes the quotes around the path matter in the recorded line.
    const std::wstring tool = folder_.AddRecorder(L"Extend Tool.exe");
    PushExtend(tool, L"-a b", 0);
    EXPECT_THAT(WaitForLines(L"extend tool.exe.Line", 1), ::testing::ElementsAre(L"\"" + tool + L"\" -a b"));
    PushExtend(tool, L"/e", 1);
    // The value without a suffix holds the arguments alone and gathers both starts, hence the
    // count of 2. The order can be expected because the first program was waited for before the
    // second push.
    EXPECT_THAT(WaitForLines(L"extend tool.exe", 2), ::testing::ElementsAre(L"-a b", L"/e"));
}

TEST_F(ProgramExecutionTest, ExtendProgramRefusesSemicolonsAndBareNames) {
    const std::wstring tool = folder_.AddRecorder(L"Refused.exe");
    // The semicolon is refused for admin 0 and 1 alike and, further down, in the file name too.
    PushExtend(tool, L"x; /Admin", 0);
    PushExtend(tool, L"x;", 1);
    PushExtend(tool + L";", L"", 0);
    // A bare name would be found by a search order.
    ::SetCurrentDirectoryW(folder_.Path().c_str());
    // The program does lie in the current folder at this point, so if nothing starts it is because
    // the name has no path, not because the file is missing. Both ways of starting are tried, as
    // each could search for the name.
    PushExtend(L"Refused.exe", L"", 0);
    PushExtend(L"Refused.exe", L"", 1);
    ::SetCurrentDirectoryW(testsupport::SuiteDir().c_str());
    // A copy a push had started would run now, and record before its end.
    testsupport::WaitForProgramsNamedToEnd(L"Refused.exe", 60000);
    // Calls must be empty as a whole, so a start recorded under another program's name would fail
    // this as well.
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"Calls").empty());
}

}  // namespace
