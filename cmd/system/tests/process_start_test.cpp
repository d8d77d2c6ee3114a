// Starting programs without waiting: each start form run on the recorder
// program, which notes its command line, folder, account and integrity.
#include "bios_feature_fixture.h"

#include <ovelcmd/engine/process_start.h>

#include <ovel/unique_handle.h>
#include <simnb/state.h>
#include <testsupport/process.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace bios1test;

namespace {

// The recorded lines of one value of the tool, once `count` calls are in
// (the starters do not wait for the program).
std::vector<std::wstring> WaitForCalls(const std::wstring& tool, const wchar_t* what, std::size_t count = 1) {
    for (int i = 0; i < 1200; ++i) {
        if (simnb::GetLines(L"Recorder", tool + L".Integrity").size() >= count) break;
        ::Sleep(50);
    }
    return simnb::GetLines(L"Recorder", tool + what);
}

std::wstring WithoutTrailingSlash(std::wstring folder) {
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

std::wstring OwnAccount() {
    wchar_t name[256] = {};
    DWORD size = 256;
    ::GetUserNameW(name, &size);
    return name;
}

class ProcessStartTest : public ::testing::Test {
protected:
    testsupport::ScopedSimInstance sim_{L"procstart"};
    TempFolder folder_;
};

TEST(StartLine, QuotedPathThenArgumentsWithinTheBuffer) {
    EXPECT_EQ(ovelcmd::ComposeStartLine(L"C:\\Program Files\\a.exe", L""), L"\"C:\\Program Files\\a.exe\"");
    EXPECT_EQ(ovelcmd::ComposeStartLine(L"a.exe", L"/x 1"), L"\"a.exe\" /x 1");
    // "\"a.exe\" " is 8 characters: 251 more make 259, the last that fits
    // with the terminator.
    EXPECT_EQ(ovelcmd::ComposeStartLine(L"a.exe", std::wstring(251, L'x')).size(), 259u);
    EXPECT_EQ(ovelcmd::ComposeStartLine(L"a.exe", std::wstring(252, L'x')), L"");
    EXPECT_EQ(ovelcmd::ComposeStartLine(std::wstring(258, L'p'), L""), L"");
}

TEST_F(ProcessStartTest, MediumIntegrityStartRunsTheQuotedPathInItsFolder) {
    // A shorter program that a cut-at-the-blank path would name.
    folder_.AddRecorder(L"My.exe");
    const std::wstring tool = folder_.AddRecorder(L"My Tool.exe");
    EXPECT_EQ(ovelcmd::StartProcessMediumIntegrity(tool, L"-a \"b c\""), 1);
    EXPECT_THAT(WaitForCalls(L"my tool.exe", L".Line"), ::testing::ElementsAre(L"\"" + tool + L"\" -a \"b c\""));
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"my tool.exe.Folder"), ::testing::ElementsAre(folder_.Path()));
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"my tool.exe.Account"), ::testing::ElementsAre(OwnAccount()));
    // Wine accepts the medium label but starts the program at the token's
    // own level, so the recorded level is not compared here.
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"my.exe").empty());
}

TEST_F(ProcessStartTest, UserSessionStartRunsAsTheShellUserInTheProgramFolder) {
    const std::wstring tool = folder_.AddRecorder(L"Session Tool.exe");
    EXPECT_EQ(ovelcmd::LaunchInUserSession(tool, L"", true), 1);
    EXPECT_EQ(ovelcmd::LaunchInUserSession(tool, L"/x 1", false), 1);
    const std::vector<std::wstring> lines = WaitForCalls(L"session tool.exe", L".Line", 2);
    ASSERT_EQ(lines.size(), 2u);
    // The order of two unwaited starts is not fixed.
    EXPECT_THAT(lines, ::testing::UnorderedElementsAre(L"\"" + tool + L"\"", L"\"" + tool + L"\" /x 1"));
    for (const std::wstring& folder : simnb::GetLines(L"Recorder", L"session tool.exe.Folder"))
        EXPECT_EQ(WithoutTrailingSlash(folder), folder_.Path());
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"session tool.exe.Account"),
                ::testing::ElementsAre(OwnAccount(), OwnAccount()));
}

class ElevatedStartTest : public ProcessStartTest {};

TEST_F(ElevatedStartTest, RunsTheProgramThroughTheShell) {
    const std::wstring tool = folder_.AddRecorder(L"Elevated Tool.exe");
    EXPECT_EQ(ovelcmd::ShellExecuteElevated(tool, L"/p 1"), 1);
    EXPECT_THAT(WaitForCalls(L"elevated tool.exe", L""), ::testing::ElementsAre(L"/p 1"));
    // A program that does not exist did not start.
    EXPECT_EQ(ovelcmd::ShellExecuteElevated(folder_.Path() + L"\\missing.exe", L""), 0);
}

// Missing programs and lines that do not fit start nothing; the medium
// start says so with -1 (callers then try another folder), the session
// start with 0.
TEST_F(ProcessStartTest, MissingProgramOrOverlongLineStartsNothing) {
    const std::wstring tool = folder_.AddRecorder(L"Long.exe");
    const std::wstring overlong(ovelcmd::kStartLineChars, L'x');
    EXPECT_EQ(ovelcmd::StartProcessMediumIntegrity(folder_.Path() + L"\\missing.exe", L""), -1);
    EXPECT_EQ(ovelcmd::StartProcessMediumIntegrity(tool, overlong), -1);
    EXPECT_EQ(ovelcmd::LaunchInUserSession(tool, overlong, true), 0);
    // A copy a start had made would run now, and record before its end.
    testsupport::WaitForProgramsNamedToEnd(L"Long.exe", 60000);
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"Calls").empty());
}

// A session start is 1 only for a program that was created: a program that
// is not there is 0, and no process is handed back.
TEST_F(ProcessStartTest, UserSessionStartOfAMissingProgramIsAFailure) {
    const std::wstring missing = folder_.Path() + L"\\missing.exe";
    EXPECT_EQ(ovelcmd::LaunchInUserSession(missing, L"", true), 0);
    ovel::UniqueHandle started;
    EXPECT_EQ(ovelcmd::StartInUserSession(missing, L"/x", false, &started), 0);
    EXPECT_FALSE(started);
    const std::wstring tool = folder_.AddRecorder(L"Started.exe");
    EXPECT_EQ(ovelcmd::StartInUserSession(tool, L"", true, &started), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(::WaitForSingleObject(started.get(), 30000), WAIT_OBJECT_0);
}

// The session start enables the trusted-computing-base privilege in the
// shell's token as far as it can: a token without it still starts, only a
// failing AdjustTokenPrivileges stops.
TEST(SessionStartPrivilege, AbsentPrivilegeIsNoFailure) {
    ovel::UniqueHandle own;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, own.put()));
    LUID_AND_ATTRIBUTES drop = {};
    ASSERT_TRUE(::LookupPrivilegeValueW(nullptr, SE_TCB_NAME, &drop.Luid));
    ovel::UniqueHandle withoutTcb;
    ASSERT_TRUE(::CreateRestrictedToken(own.get(), 0, 0, nullptr, 1, &drop, 0, nullptr, withoutTcb.put()));
    EXPECT_TRUE(ovelcmd::EnablePrivilegeIfPossible(withoutTcb.get(), SE_TCB_NAME));

    ovel::UniqueHandle queryOnly;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, queryOnly.put()));
    EXPECT_FALSE(ovelcmd::EnablePrivilegeIfPossible(queryOnly.get(), SE_TCB_NAME));
    EXPECT_FALSE(ovelcmd::EnablePrivilegeIfPossible(own.get(), L"SeNoSuchPrivilege"));
}

// A window of this thread with a title of its own.
struct TitledWindow {
    explicit TitledWindow(const wchar_t* title) {
        hwnd = ::CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    ~TitledWindow() { ::DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
};

TEST(BringToFront, OnlyTheUnattachedFormRestoresAMinimisedWindow) {
    TitledWindow window(L"Front Test Window");
    ASSERT_NE(window.hwnd, nullptr);
    ::ShowWindow(window.hwnd, SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(window.hwnd));
    ovelcmd::BringWindowToFront(L"FRONT TEST WINDOW", true);
    EXPECT_TRUE(::IsIconic(window.hwnd));
    ovelcmd::BringWindowToFront(L"front test window", false);
    EXPECT_FALSE(::IsIconic(window.hwnd));
    // No such window: nothing happens.
    ovelcmd::BringWindowToFront(L"No Window Has This Title", false);
}

}  // namespace
