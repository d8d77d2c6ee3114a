// RunTool: its switches, and the program it starts through the shell.
#include <run_tool_switches.h>

#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <simnb/state.h>
#include <ovel/text.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH] = {};
    ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return full;
}

struct SwitchCase {
    const wchar_t* command_line;
    const wchar_t* file_name;
    const wchar_t* arguments;
    bool admin;
};

TEST(RunToolSwitches, ValuesRunToTheirSemicolonAndAdminIsASwitchOfItsOwn) {
    const SwitchCase cases[] = {
        // The engine's two forms.
        SwitchCase{L"/FileName:C:\\Program Files\\A\\a.exe; /CommandLine:-x -y;", L"C:\\Program Files\\A\\a.exe",
                   L"-x -y", false},
        SwitchCase{L"/FileName:C:\\a.exe; /CommandLine:-x; /Admin", L"C:\\a.exe", L"-x", true},
        // Any order; values keep blanks and quotes as written.
        SwitchCase{L"/Admin /CommandLine:\"q r\"; /FileName: b.exe ;", L" b.exe ", L"\"q r\"", true},
        // A value without its ";" is empty and takes the rest with it.
        SwitchCase{L"/FileName:C:\\a.exe", L"", L"", false},
        SwitchCase{L"/FileName:C:\\a.exe; /CommandLine:-x /Admin", L"C:\\a.exe", L"", false},
        // Arguments are cut at the first ";".
        SwitchCase{L"/FileName:a.exe; /CommandLine:-x;-y;", L"a.exe", L"-x", false},
        // "/Admin" inside a value is part of that value.
        SwitchCase{L"/FileName:a.exe; /CommandLine:/Admin;", L"a.exe", L"/Admin", false},
        SwitchCase{L"/FileName:C:\\x /Admin\\a.exe; /CommandLine:;", L"C:\\x /Admin\\a.exe", L"", false},
        // A switch name inside another switch's value is no switch.
        SwitchCase{L"/CommandLine:/FileName:evil.exe; /FileName:a.exe;", L"a.exe", L"/FileName:evil.exe", false},
        // Only a whole "/Admin" counts; names are case-sensitive.
        SwitchCase{L"/FileName:a.exe; /Administrator", L"a.exe", L"", false},
        SwitchCase{L"/FileName:a.exe; /admin", L"a.exe", L"", false},
        SwitchCase{L"/filename:a.exe;", L"", L"", false},
        // The first occurrence of a switch wins.
        SwitchCase{L"/FileName:a.exe; /FileName:b.exe;", L"a.exe", L"", false},
        SwitchCase{L"", L"", L"", false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(ovel::Narrow(c.command_line));
        runtool::RunToolSwitches switches(c.command_line);
        EXPECT_EQ(switches.GetSwitchValue(L"/FileName:"), c.file_name);
        EXPECT_EQ(switches.GetSwitchValue(L"/CommandLine:"), c.arguments);
        EXPECT_EQ(switches.HasAdminSwitch(), c.admin);
    }
}

TEST(RunToolFolder, IsThePathUpToItsLastBackslash) {
    EXPECT_EQ(runtool::FolderOf(L"C:\\Program Files\\A\\a.exe"), L"C:\\Program Files\\A\\");
    EXPECT_EQ(runtool::FolderOf(L"a.exe"), L"");
}

class RunToolStartTest : public ::testing::Test {
protected:
    std::wstring ProbeFolder() const { return FullPath(SuiteDir() + L"..\\startuptest\\runtool probe"); }
    std::wstring Probe() const { return ProbeFolder() + L"\\RunToolProbe.exe"; }

    std::vector<std::wstring> Starts() const { return simnb::GetLines(L"RunToolProbe", L"Starts"); }
    bool WaitForStarts(size_t count) const {
        return testsupport::WaitFor([&] { return Starts().size() >= count; }, 60000);
    }

    ScopedSimInstance sim_{L"runtool"};
};

// RunTool gets its switches as one text, not as separate arguments. Under
// load Wine now and then fails to start a program at all: a start that
// failed (nothing of RunTool ran) is tried again. `finished` false with the
// error of the last start in `exit_code` when none succeeded.
RunResult RunToolWith(const std::wstring& text) {
    std::wstring exe = SuiteDir() + L"RunTool.exe";
    PROCESS_INFORMATION pi = {};
    RunResult result;
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        std::wstring cmd = L"\"" + exe + L"\" " + text;
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        started = ::CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, SuiteDir().c_str(),
                                   &si, &pi) != FALSE;
        if (!started) {
            result.exit_code = ::GetLastError();
            ::Sleep(500);
        }
    }
    if (!started) return result;
    ::CloseHandle(pi.hThread);
    result.finished = ::WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    ::GetExitCodeProcess(pi.hProcess, &result.exit_code);
    if (!result.finished) ::TerminateProcess(pi.hProcess, 1);
    ::CloseHandle(pi.hProcess);
    return result;
}

TEST_F(RunToolStartTest, StartsThePathWithItsArgumentsInItsFolder) {
    ASSERT_TRUE(RunToolWith(L"/FileName:" + Probe() + L"; /CommandLine:-first \"two words\";").finished);
    ASSERT_TRUE(WaitForStarts(1));
    std::vector<std::wstring> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], L"-first|two words|cwd=" + ProbeFolder()) << starts[0];
}

TEST_F(RunToolStartTest, AdminSwitchStillStartsTheProgram) {
    // The prefix's user is an administrator: the shell's "runas" starts at once.
    ASSERT_TRUE(RunToolWith(L"/FileName:" + Probe() + L"; /CommandLine:-elevated; /Admin").finished);
    ASSERT_TRUE(WaitForStarts(1));
    EXPECT_EQ(Starts()[0], L"-elevated|cwd=" + ProbeFolder());
}

// The verb the shell is asked for, seen through a file type of the test's own
// whose "open" and "runas" commands start the probe with the verb's name.
TEST_F(RunToolStartTest, AdminSwitchAsksTheShellToRunAsAdministrator) {
    const std::wstring type = L"OvelRunToolProbe.Document";
    const std::wstring extension = L".ovelruntoolprobe";
    for (const wchar_t* verb : {L"open", L"runas"}) {
        const std::wstring key = type + L"\\shell\\" + verb + L"\\command";
        ASSERT_TRUE(RegSetString(HKEY_CLASSES_ROOT, key, L"", L"\"" + Probe() + L"\" -verb:" + verb + L" %*", 0));
    }
    ASSERT_TRUE(RegSetString(HKEY_CLASSES_ROOT, extension, L"", type, 0));
    const std::wstring document = ProbeFolder() + L"\\target" + extension;
    ::CloseHandle(::CreateFileW(document.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    EXPECT_TRUE(RunToolWith(L"/FileName:" + document + L"; /CommandLine:-plain;").finished);
    EXPECT_TRUE(WaitForStarts(1));
    EXPECT_TRUE(RunToolWith(L"/FileName:" + document + L"; /CommandLine:-elevated; /Admin").finished);
    EXPECT_TRUE(WaitForStarts(2));

    RegDeleteTree(HKEY_CLASSES_ROOT, type, 0);
    RegDeleteTree(HKEY_CLASSES_ROOT, extension, 0);
    ::DeleteFileW(document.c_str());
    const std::vector<std::wstring> starts = Starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], L"-verb:open|-plain|cwd=" + ProbeFolder());
    EXPECT_EQ(starts[1], L"-verb:runas|-elevated|cwd=" + ProbeFolder());
}

TEST_F(RunToolStartTest, StartsNothingWithoutAFileName) {
    // Two requests that start nothing, then one that starts: only that one arrives.
    ASSERT_TRUE(RunToolWith(L"/CommandLine:-none;").finished);
    ASSERT_TRUE(RunToolWith(L"/FileName:" + Probe()).finished);
    ASSERT_TRUE(RunToolWith(L"/FileName:" + Probe() + L"; /CommandLine:-last;").finished);
    ASSERT_TRUE(WaitForStarts(1));
    // RunTool has ended: a probe it had started would run now, and record
    // before its end.
    testsupport::WaitForProgramsNamedToEnd(L"RunToolProbe.exe", 60000);
    std::vector<std::wstring> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], L"-last|cwd=" + ProbeFolder());
}

}  // namespace
