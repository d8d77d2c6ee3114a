// The startup manager on a machine of the test's own: the readers of all
// seven sources, the moves into the store and back, the list text and its
// pages, and the boot actions.
#include "startup_fixture.h"

#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/speed_boot_commands.h>
#include <ovelcmd/system/startup_items.h>

#include <ovelbase/Timer.h>

#include <ovel/unique_handle.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <gmock/gmock.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <taskschd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ovelcmd::StartupItem;
using ovelcmd::StartupItemList;
using startuptest::MachineRun32;
using startuptest::MachineRun64;
using startuptest::PutValue;
using startuptest::RegValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;
using tasksim::SimTask;

// Only name and command line are set; the other fields keep their defaults, which the list text
// test below relies on.
StartupItem Item(const std::wstring& name, const std::wstring& value) {
    StartupItem item;
    item.ItemName = name;
    item.ItemValue = value;
    return item;
}

std::vector<std::wstring> Names(const StartupItemList& list) {
    std::vector<std::wstring> names;
    for (const StartupItem& item : list.Items()) names.push_back(item.ItemName);
    return names;
}

// ---- The list itself ----------------------------------------------------------------

TEST(StartupItemList, DuplicatesAreTheSameNameInAnyCaseWithTheSameCommandLine) {
    StartupItemList list;
    list.Add(Item(L"Tool", L"C:\\a.exe"));
    list.Add(Item(L"TOOL", L"C:\\a.exe"));  // the same entry
    list.Add(Item(L"tool", L"C:\\A.exe"));  // command lines differ in case
    list.Add(Item(L"Tool", L"C:\\b.exe"));
    ASSERT_EQ(list.Count(), 3u);
    // The spelling added first is the one kept; the later "TOOL" is dropped and does not replace
    // it.
    EXPECT_EQ(list.Items()[0].ItemName, L"Tool");

    list.Remove(Item(L"tool", L"C:\\c.exe"));  // no such command line
    EXPECT_EQ(list.Count(), 3u);
    // The name matches in any case but the command line decides: of the three records only the one
    // with b.exe goes, and "tool" with C:\A.exe stays.
    list.Remove(Item(L"TOOL", L"C:\\b.exe"));
    EXPECT_THAT(Names(list), ElementsAre(L"Tool", L"tool"));
}

// "Alpha" and "alpha" compare equal once upper-cased, so they keep the order in which they were
// added.
TEST(StartupItemList, SortsStablyByUpperCasedCodeUnits) {
    struct Case {
        std::vector<std::wstring> added;
        std::vector<std::wstring> sorted;
    };
    // The second case fixes the comparison to upper case: the underscore (0x5F) comes after "Z"
    // (0x5A) but before "a" (0x61), so it sorts last only when letters are upper-cased. Digits
    // come before both.
    const Case cases[] = {
        {{L"beta", L"Alpha", L"alpha", L"Gamma"}, {L"Alpha", L"alpha", L"beta", L"Gamma"}},
        {{L"_under", L"zeta", L"9lives", L"Mid"}, {L"9lives", L"Mid", L"zeta", L"_under"}},
        {{L"one"}, {L"one"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        StartupItemList list;
        for (const std::wstring& name : c.added) list.Add(Item(name, name));
        list.SortByName();
        EXPECT_EQ(Names(list), c.sorted);
    }
}

// Both results are upper-cased, whatever the case of the line, and variables are left unexpanded.
TEST(StartupCommandLines, ProcessNameAndProgramPath) {
    struct Case {
        const wchar_t* line;
        const wchar_t* process;
        const wchar_t* path;
    };
    // A quoted part is the path as a whole, so quotes around "tool.exe -s" put the argument into
    // the path while the process name still ends at .exe. The batch file gives no process name and
    // a path cut to the drive. Without a closing quote there is a process name but no path.
    const Case cases[] = {
        {L"C:\\Tools\\app.exe /min", L"APP.EXE", L"C:\\TOOLS\\APP.EXE"},
        {L"app.exe", L"APP.EXE", L"APP.EXE"},
        {L"\"C:\\Program Files\\V\\t.exe\" -s", L"T.EXE", L"C:\\PROGRAM FILES\\V\\T.EXE"},
        {L"\"%ProgramFiles%\\Vendor\\tool.exe -s\"", L"TOOL.EXE", L"%PROGRAMFILES%\\VENDOR\\TOOL.EXE -S"},
        {L"C:\\scripts\\run.bat", L"", L"C:\\"},
        {L"run \"x\"", L"RUN", L"RUN \"X\""},
        {L"\"C:\\unclosed.exe", L"UNCLOSED.EXE", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ovelcmd::GetProcessName(c.line), c.process) << c.line;
        EXPECT_EQ(ovelcmd::GetProgramPath(c.line), c.path) << c.line;
    }
}

// The quotes go around the whole line, arguments included, which is the shape the fourth case of
// the test above takes apart.
TEST(StartupCommandLines, ProgramFilesQuoting) {
    EXPECT_EQ(ovelcmd::QuoteProgramFiles(L"%ProgramFiles%\\Vendor\\tool.exe -s"),
              L"\"%ProgramFiles%\\Vendor\\tool.exe -s\"");
    // A line that already begins with a quote is left as it is, and so is one that spells the
    // variable in lower case.
    EXPECT_EQ(ovelcmd::QuoteProgramFiles(L"\"%ProgramFiles%\\V\\t.exe\" -s"), L"\"%ProgramFiles%\\V\\t.exe\" -s");
    EXPECT_EQ(ovelcmd::QuoteProgramFiles(L"%programfiles%\\t.exe"), L"%programfiles%\\t.exe");
}

// The result is about the library and not about rundll32.exe: a bare shell32.dll is found, while a
// full path to a missing file gives 0, with or without quotes around either part.
TEST(StartupCommandLines, RundllTargetIsLookedForOnThePath) {
    EXPECT_EQ(ovelcmd::IsRundllTargetPresent(L"rundll32.exe shell32.dll,Control_RunDLL"), 1);
    EXPECT_EQ(ovelcmd::IsRundllTargetPresent(L"rundll32.exe C:\\gone\\x.dll,Entry"), 0);
    EXPECT_EQ(ovelcmd::IsRundllTargetPresent(L"\"C:\\windows\\system32\\rundll32.exe\" \"C:\\gone\\y.dll\",E"), 0);
}

// ---- List text and pages ------------------------------------------------------------

TEST(StartupListText, BarsAndATrailingQuestionMarkAreBlankedInTheTextOnly) {
    StartupItemList list;
    StartupItem a = Item(L"A|B", L"C:\\q.exe /x?");
    a.Type = 1;
    a.LocalType = 2;
    a.ProcessName = L"Q.EXE";
    a.workingFolder = L"C:\\w?";
    list.Add(a);
    StartupItem b = Item(L"Next", L"n.exe");
    b.Type = 2;
    b.LocalType = 1;
    b.bChecked = 1;
    b.ProcessName = L"N.EXE";
    list.Add(b);
    // Each record is nine fields, each closed by a bar: name, type, command line, local type, 5,
    // checked flag, process name, 0 and working folder. The folder gets a question mark appended
    // after its own trailing one was blanked, so "C:\w?" becomes "C:\w ?" and an empty folder
    // becomes "?".
    EXPECT_EQ(ovelcmd::FormatStartupListText(list),
              L"A B|1|C:\\q.exe /x |2|5|0|Q.EXE|0|C:\\w ?|Next|2|n.exe|1|5|1|N.EXE|0|?|");
    // The blanking works on copies; the record keeps its bar, and so can still be matched with its
    // registry value.
    EXPECT_EQ(list.Items()[0].ItemName, L"A|B");
    EXPECT_EQ(ovelcmd::FormatStartupListText(StartupItemList()), L"");
}

TEST(StartupListText, Pages) {
    const std::wstring text = std::wstring(400, L'a') + std::wstring(400, L'b') + std::wstring(200, L'c');
    // The count rounds up: 1000 characters at 400 a page are two full pages and one of 200. A page
    // size of zero or less gives no pages instead of a division by zero.
    EXPECT_EQ(ovelcmd::StartupPageCount(text, 400), 3);
    EXPECT_EQ(ovelcmd::StartupPageCount(text, 1000), 1);
    EXPECT_EQ(ovelcmd::StartupPageCount(text, 0), 0);
    EXPECT_EQ(ovelcmd::StartupPageCount(text, -5), 0);
    EXPECT_EQ(ovelcmd::StartupPageCount(L"", 400), 0);
    EXPECT_EQ(ovelcmd::StartupPage(text, 0, 400), std::wstring(400, L'a'));
    // Pages count from 0. A negative index is read as the first page, whereas an index past the
    // last page gives empty text.
    EXPECT_EQ(ovelcmd::StartupPage(text, -1, 400), std::wstring(400, L'a'));
    EXPECT_EQ(ovelcmd::StartupPage(text, 2, 400), std::wstring(200, L'c'));
    EXPECT_EQ(ovelcmd::StartupPage(text, 3, 400), L"");
    EXPECT_EQ(ovelcmd::StartupPage(text, 0, 0), L"");
    EXPECT_EQ(ovelcmd::StartupPage(text, 1, -1), L"");
}

TEST(StartupListText, CheckStatusTextSetsTheFlagsInListOrder) {
    StartupItemList list;
    list.Add(Item(L"a", L"1"));
    list.Add(Item(L"b", L"2"));
    list.Items()[1].bChecked = 1;
    // Three entries for two records: the third has no record and is ignored.
    ovelcmd::ApplyCheckStatusText(list, L"1|0|1|");
    EXPECT_EQ(list.Items()[0].bChecked, 1);
    EXPECT_EQ(list.Items()[1].bChecked, 0);
    ovelcmd::ApplyCheckStatusText(list, L"0 1 0");  // no bar: nothing
    EXPECT_EQ(list.Items()[0].bChecked, 1);
    // The 7 leaves the flag at 1, not at 7, and the second record, for which the text has no
    // entry, is still 0.
    ovelcmd::ApplyCheckStatusText(list, L"7|");  // fewer entries than records
    EXPECT_EQ(list.Items()[0].bChecked, 1);
    EXPECT_EQ(list.Items()[1].bChecked, 0);
}

// ---- The machine ---------------------------------------------------------------------

class StartupMachineTest : public ::testing::Test {
protected:
    // googletest makes a new fixture object for each test, so each one starts on an emptied
    // machine and restores it at its end, even after a failed ASSERT.
    startuptest::StartupMachine machine{testsupport::SuiteDir()};
    StartupItemList list;

    void List() { ovelcmd::BuildStartupList(list, true); }
    // The pointer leads into the list's own records, so it must not be used after the list is
    // built again. The name has to match in case; null means the entry is not listed.
    const StartupItem* Find(const std::wstring& name) {
        for (const StartupItem& item : list.Items())
            if (item.ItemName == name) return &item;
        return nullptr;
    }
};

// Arguments, working folder, action and enabled flag keep their defaults; tests that need others
// set them on the returned task.
SimTask Task(const std::wstring& name, int trigger, const std::wstring& delay, const std::wstring& path) {
    SimTask task;
    task.name = name;
    task.trigger = trigger;
    task.delay = delay;
    task.path = path;
    task.user = L"tester";
    return task;
}

TEST_F(StartupMachineTest, ListsAllSevenSourcesWithTheirFields) {
    {
        // The logged-on user's Startup folder comes from that user's shell
        // folders, not from this process's environment.
        wchar_t appData[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"APPDATA", appData, MAX_PATH);
        ::SetEnvironmentVariableW(L"APPDATA", L"C:\\ovt-not-the-user");
        const std::wstring folder = ovelcmd::UserStartupFolder();
        ::SetEnvironmentVariableW(L"APPDATA", appData);
        // Checked only after APPDATA is put back, because a failed ASSERT leaves the test at once
        // and would otherwise leave the variable changed for the tests that follow.
        ASSERT_EQ(folder, machine.UserStartup());
    }
    // The stored entry needs a program that exists: StoredGone, whose program does not, is absent
    // from the expected rows. The live values under C:\Tools are listed although no such files are
    // made here.
    const std::wstring stored = machine.Program(L"stored.exe");
    const std::wstring common = machine.Program(L"common.exe");
    const std::wstring user = machine.Program(L"user.exe");
    PutValue(MachineRun32(), L"Alpha", L"C:\\Tools\\alpha.exe /min");
    PutValue(MachineRun64(), L"Alpha", L"C:\\Tools\\alpha.exe /min");  // listed once, as LocalType 1
    PutValue(MachineRun64(), L"Native", L"C:\\Tools\\native.exe");
    PutValue(UserRun(), L"Vendor", L"%ProgramFiles%\\Vendor\\tool.exe -s", REG_EXPAND_SZ);
    // A bare program name has to be found on the path. This one is not, so it is absent from the
    // expected rows, like GoneDll with its missing library.
    PutValue(UserRun(), L"Bare", L"ovt-not-on-path.exe");
    PutValue(UserRun(), L"Shell", L"rundll32.exe shell32.dll,Control_RunDLL");
    PutValue(UserRun(), L"GoneDll", L"rundll32.exe C:\\gone\\x.dll,Entry");
    PutValue(UserRun(), L"Dup", L"C:\\Tools\\dup1.exe");
    PutValue(MachineRun32(), L"Dup", L"C:\\Tools\\dup2.exe");
    PutValue(Store(L"HKCU"), L"Stored", stored);
    PutValue(Store(L"HKCU"), L"StoredGone", L"C:\\gone\\gone.exe");
    // Left out by its name alone, since its program exists; the task called qvdspeedboot further
    // down is left out too, in spite of its other case.
    PutValue(Store(L"HKLM"), L"QVDSpeedBoot", stored);
    // Working folders are kept apart from the command lines, under the name of the entry: this one
    // turns up as the folder of the row "Stored".
    PutValue(Store(L"WORKINGFOLDER"), L"Stored", L"C:\\Work");
    // The value's name is what counts, in any case; its data is empty here.
    PutValue(Store(L"Exempt"), L"dup", L"");
    // Of these only LogonTask, Boot29 and OvelSpeedUpManager2 are expected. A task is listed when
    // it is enabled, runs a program, starts at logon or boot and is delayed by less than 30
    // seconds: PT29S is in, PT30S is out, and so are delays given in minutes, hours or days.
    std::vector<SimTask> tasks = {
        Task(L"LogonTask", TASK_TRIGGER_LOGON, L"", L"C:\\Tools\\task.exe"),
        Task(L"Boot29", TASK_TRIGGER_BOOT, L"PT29S", L"C:\\Tools\\b29.exe"),
        Task(L"Logon30", TASK_TRIGGER_LOGON, L"PT30S", L"C:\\Tools\\l30.exe"),
        Task(L"Delayed", TASK_TRIGGER_LOGON, L"PT40S", L"C:\\Tools\\d.exe"),
        Task(L"Minute", TASK_TRIGGER_LOGON, L"PT1M", L"C:\\Tools\\m.exe"),
        Task(L"Hour", TASK_TRIGGER_BOOT, L"PT1H", L"C:\\Tools\\h.exe"),
        Task(L"Day", TASK_TRIGGER_BOOT, L"P1D", L"C:\\Tools\\p.exe"),
        Task(L"Timed", TASK_TRIGGER_TIME, L"", L"C:\\Tools\\t.exe"),
        Task(L"qvdspeedboot", TASK_TRIGGER_LOGON, L"", L"C:\\Tools\\q.exe"),
        Task(L"OvelSpeedUpManager2", TASK_TRIGGER_LOGON, L"", L"C:\\Tools\\o.exe"),
        Task(L"Mail", TASK_TRIGGER_LOGON, L"", L"C:\\Tools\\mail.exe"),
        Task(L"Off", TASK_TRIGGER_LOGON, L"", L"C:\\Tools\\off.exe"),
    };
    tasks[0].arguments = L"-a";
    tasks[0].folder = L"C:\\Tools";
    // The indexes count through the list above: 10 is Mail and 11 is Off. A task added before them
    // shifts both.
    tasks[10].action = TASK_ACTION_SEND_EMAIL;
    tasks[11].enabled = false;
    machine.SetTasks(tasks);
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-common.lnk", common, L"/c", L"C:\\CW"));
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-user.LNK", user, L"", L""));

    List();

    struct Row {
        const wchar_t* name;
        int type;
        std::wstring value;
        int localType;
        int checked;
        const wchar_t* process;
        std::wstring folder;
    };
    // In the order of SortByName. The fourth column tells the source: 1 and 5 are the 32-bit and
    // 64-bit machine Run keys, 2 the user's, 3 the tasks, 4 and 7 the common and the user's
    // Startup folder. A stored entry keeps the number of the place it came from and is marked as
    // checked. A shortcut's command line is target, blank and arguments, so without arguments it
    // ends in a blank.
    const Row expected[] = {
        {L"Alpha", REG_SZ, L"C:\\Tools\\alpha.exe /min", 1, 0, L"ALPHA.EXE", L""},
        {L"Boot29", 2, L"C:\\Tools\\b29.exe", 3, 0, L"B29.EXE", L""},
        {L"Dup", REG_SZ, L"C:\\Tools\\dup1.exe", 2, 0, L"DUP1.EXE", L""},  // the second "Dup" is exempt
        {L"LogonTask", 1, L"C:\\Tools\\task.exe -a", 3, 0, L"TASK.EXE", L"C:\\Tools"},
        {L"Native", REG_SZ, L"C:\\Tools\\native.exe", 5, 0, L"NATIVE.EXE", L""},
        {L"OvelSpeedUpManager2", 10, L"C:\\Tools\\o.exe", 3, 0, L"O.EXE", L""},
        {L"ovt-common.lnk", 1, common + L" /c", 4, 0, L"COMMON.EXE", L"C:\\CW"},
        {L"ovt-user.LNK", 1, user + L" ", 7, 0, L"USER.EXE", L""},
        {L"Shell", REG_SZ, L"rundll32.exe shell32.dll,Control_RunDLL", 2, 0, L"RUNDLL32.EXE", L""},
        {L"Stored", REG_SZ, stored, 2, 1, L"STORED.EXE", L"C:\\Work"},
        {L"Vendor", REG_EXPAND_SZ, L"\"%ProgramFiles%\\Vendor\\tool.exe -s\"", 2, 0, L"TOOL.EXE", L""},
    };
    // Has to be an ASSERT, since the loop below uses the indexes of the expected rows on the list;
    // the names are printed to show which entry is missing or extra.
    ASSERT_EQ(list.Count(), std::size(expected)) << testing::PrintToString(Names(list));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const StartupItem& item = list.Items()[i];
        const Row& row = expected[i];
        EXPECT_EQ(item.ItemName, row.name);
        EXPECT_EQ(item.Type, row.type) << row.name;
        EXPECT_EQ(item.ItemValue, row.value) << row.name;
        EXPECT_EQ(item.LocalType, row.localType) << row.name;
        EXPECT_EQ(item.DelayTime, 5) << row.name;
        EXPECT_EQ(item.bChecked, row.checked) << row.name;
        EXPECT_EQ(item.ProcessName, row.process) << row.name;
        EXPECT_EQ(item.bExemptItem, 0) << row.name;
        EXPECT_EQ(item.workingFolder, row.folder) << row.name;
    }
}

TEST_F(StartupMachineTest, LiveBeatsStoredForRunValuesAndStoredBeatsLiveForShortcuts) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"Both", tool);
    PutValue(Store(L"HKCU"), L"Both", tool);
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-both.lnk", tool, L"", L""));
    // The blank at the end matters: the live shortcut has no arguments and is listed as target
    // plus blank, and only equal command lines make the two one entry.
    PutValue(Store(L"StartUp\\User"), L"ovt-both.lnk", tool + L" ");
    List();
    // Four places are filled but only two entries remain. The flag tells which side won: 0 is the
    // live one, 1 the stored one.
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(Find(L"Both")->bChecked, 0);
    EXPECT_EQ(Find(L"ovt-both.lnk")->bChecked, 1);
    EXPECT_EQ(Find(L"ovt-both.lnk")->LocalType, 7);
}

TEST_F(StartupMachineTest, ShortcutToAMissingX86ProgramTakesTheNativeProgramFiles) {
    // ProgramW6432 names the 64-bit program folder even when the tests run as a 32-bit process,
    // where ProgramFiles would give the x86 one.
    wchar_t programFiles[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramW6432%", programFiles, MAX_PATH);
    const std::wstring native = std::wstring(programFiles) + L"\\OvtStartupTool\\";
    ::CreateDirectoryW(native.c_str(), nullptr);
    { ovel::UniqueHandle f(::CreateFileW((native + L"tool.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
    // Never created, so the target of the shortcut is missing while the same relative path exists
    // in the native folder.
    const std::wstring x86 = L"C:\\Program Files (x86)\\OvtStartupTool\\tool.exe";
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-x86.lnk", x86, L"-q", L""));
    // The list is built while the native program exists. The program and its folder are removed
    // before the checks, so a failed one does not leave them on the machine.
    List();
    ::DeleteFileW((native + L"tool.exe").c_str());
    ::RemoveDirectoryW(native.c_str());
    ASSERT_NE(Find(L"ovt-x86.lnk"), nullptr);
    EXPECT_EQ(Find(L"ovt-x86.lnk")->ItemValue, native + L"tool.exe -q");
}

TEST_F(StartupMachineTest, TaskReaderAndMoverSurviveSchedulerFailures) {
    machine.SetTasks({Task(L"LogonTask", TASK_TRIGGER_LOGON, L"", L"C:\\Tools\\task.exe")});
    // With either failure the reader gives an empty list and the mover returns 0. The failure is
    // taken away at the end of each pass, so the second one is tried alone.
    for (const wchar_t* member : {L"Fail.Connect", L"Fail.GetTasks"}) {
        simnb::SetDword(tasksim::kComponent, member, static_cast<DWORD>(E_ACCESSDENIED));
        List();
        EXPECT_EQ(list.Count(), 0u) << member;
        EXPECT_EQ(ovelcmd::SetTaskBootDelay(L"LogonTask", L"PT40S"), 0) << member;
        simnb::DeleteValue(tasksim::kComponent, member);
    }
    simnb::SetDword(tasksim::kComponent, L"Fail.Register", static_cast<DWORD>(E_ACCESSDENIED));
    bool registered = true;
    // The task is found, in another case, and that is what the 1 says; only the out parameter
    // tells that the change was not saved, which the unchanged delay confirms.
    EXPECT_EQ(ovelcmd::SetTaskBootDelay(L"logontask", L"PT40S", &registered), 1);
    EXPECT_FALSE(registered);
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
}

TEST_F(StartupMachineTest, DisablingAndEnablingMoveExactlyTheValuesTasksAndShortcuts) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(MachineRun32(), L"M32", tool + L" /a");
    // The other type shows that a value is moved with its type, into the store and back, and not
    // written as plain text.
    PutValue(MachineRun64(), L"M64", tool + L" /b", REG_EXPAND_SZ);
    PutValue(UserRun(), L"U", tool + L" /c");
    SimTask task = Task(L"T", TASK_TRIGGER_LOGON, L"PT10S", tool);
    task.folder = L"C:\\TaskWork";
    machine.SetTasks({task, Task(L"Other", TASK_TRIGGER_BOOT, L"", tool)});
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-c.lnk", tool, L"1", L"C:\\CW"));
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"", L""));

    List();
    ASSERT_EQ(list.Count(), 7u);
    // One entry is left unchecked on purpose, to show that it stays where it is while the others
    // move.
    for (StartupItem& item : list.Items()) item.bChecked = item.ItemName == L"Other" ? 0 : 1;
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 1);

    EXPECT_THAT(Values(MachineRun32()), IsEmpty());
    EXPECT_THAT(Values(MachineRun64()), IsEmpty());
    EXPECT_THAT(Values(UserRun()), IsEmpty());
    // Each source has a store key of its own, which is how an entry finds its way back: the two
    // machine views would otherwise mix, because both come from a key with the same path.
    EXPECT_THAT(Values(Store(L"HKLM")), ElementsAre(RegValue{L"M32", REG_SZ, tool + L" /a"}));
    EXPECT_THAT(Values(Store(L"Native\\HKLM")), ElementsAre(RegValue{L"M64", REG_EXPAND_SZ, tool + L" /b"}));
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"U", REG_SZ, tool + L" /c"}));
    EXPECT_THAT(Values(Store(L"SCHEDULE")), ElementsAre(RegValue{L"T", REG_SZ, tool}));
    EXPECT_THAT(Values(Store(L"StartUp\\Public")), ElementsAre(RegValue{L"ovt-c.lnk", REG_SZ, tool + L" 1"}));
    EXPECT_THAT(Values(Store(L"StartUp\\User")), ElementsAre(RegValue{L"ovt-u.lnk", REG_SZ, tool + L" "}));
    // Only entries with a working folder are recorded: the task and the common shortcut have one,
    // while the user's shortcut was made without.
    EXPECT_THAT(startuptest::ValueNames(Store(L"WORKINGFOLDER")), ElementsAre(L"T", L"ovt-c.lnk"));
    // The task's own delay of 10 seconds is replaced, not added to.
    EXPECT_EQ(machine.Tasks()[0].delay, L"PT40S");
    EXPECT_EQ(machine.Tasks()[1].delay, L"");  // applied unchecked: no delay
    // The registrations come in list order, sorted by name. "Other" is registered as well although
    // it is unchecked, with nothing after the last bar, where "T" has its delay.
    EXPECT_THAT(simnb::GetLines(tasksim::kComponent, L"Registrations"),
                ElementsAre(L"Other|4|tester|3|", L"T|4|tester|3|PT40S"));
    EXPECT_FALSE(startuptest::IsFile(machine.CommonStartup() + L"ovt-c.lnk"));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), IsEmpty());
    // Both shortcuts go into one folder; only the store keys Public and User still tell them
    // apart.
    EXPECT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), ElementsAre(L"ovt-c.lnk", L"ovt-u.lnk"));

    // Listed again (from the store, checked), then all enabled.
    List();
    // Still seven: "T" is now delayed by 40 seconds, too long for a live task to be listed, so it
    // comes from the store alone.
    ASSERT_EQ(list.Count(), 7u);
    for (StartupItem& item : list.Items()) {
        EXPECT_EQ(item.bChecked, item.ItemName == L"Other" ? 0 : 1) << item.ItemName;
        item.bChecked = 0;
    }
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 1);
    EXPECT_THAT(Values(MachineRun32()), ElementsAre(RegValue{L"M32", REG_SZ, tool + L" /a"}));
    EXPECT_THAT(Values(MachineRun64()), ElementsAre(RegValue{L"M64", REG_EXPAND_SZ, tool + L" /b"}));
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"U", REG_SZ, tool + L" /c"}));
    for (const wchar_t* key : {L"HKLM", L"Native\\HKLM", L"HKCU", L"SCHEDULE", L"StartUp\\Public", L"StartUp\\User",
                               L"WORKINGFOLDER"})
        EXPECT_THAT(Values(Store(key)), IsEmpty()) << key;
    // Enabling clears the delay; the 10 seconds the task had at first do not come back.
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
    EXPECT_TRUE(startuptest::IsFile(machine.CommonStartup() + L"ovt-c.lnk"));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), IsEmpty());
}

TEST_F(StartupMachineTest, AShortcutWhoseNameIsTakenInTheStoreStaysLive) {
    const std::wstring tool = machine.Program(L"tool.exe");
    // The same name in both folders, told apart by their arguments "c" and "u", so that they are
    // listed as two entries.
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-same.lnk", tool, L"c", L""));
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-same.lnk", tool, L"u", L""));
    List();
    ASSERT_EQ(list.Count(), 2u);
    for (StartupItem& item : list.Items()) item.bChecked = 1;
    // The store folder holds one file of a name. The common shortcut gets there first, the user's
    // finds the name taken and stays, and the one move that failed makes the whole result 0.
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 0);
    EXPECT_FALSE(startuptest::IsFile(machine.CommonStartup() + L"ovt-same.lnk"));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-same.lnk"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\Public")), ElementsAre(L"ovt-same.lnk"));
    // No value is written for the shortcut that stayed, or it would be listed as disabled while it
    // still runs.
    EXPECT_THAT(Values(Store(L"StartUp\\User")), IsEmpty());

    // The name taken again in its Startup folder: the stored one cannot go
    // back and keeps its store value.
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-same.lnk", tool, L"again", L""));
    List();
    // The stored one with "c", the user's with "u" and the new one with "again": three different
    // command lines, so none counts as a duplicate.
    ASSERT_EQ(list.Count(), 3u);
    for (StartupItem& item : list.Items()) item.bChecked = 0;
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 0);
    // The shortcut stays in the store together with its value, so it is still listed and can be
    // enabled once the name is free.
    EXPECT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), ElementsAre(L"ovt-same.lnk"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\Public")), ElementsAre(L"ovt-same.lnk"));
}

TEST_F(StartupMachineTest, AFailedTaskRegistrationIsReportedByTheApply) {
    const std::wstring tool = machine.Program(L"tool.exe");
    machine.SetTasks({Task(L"T", TASK_TRIGGER_LOGON, L"", tool)});
    List();
    ASSERT_EQ(list.Count(), 1u);
    list.Items()[0].bChecked = 1;
    // Set after listing, so that only the registration made by the apply fails.
    simnb::SetDword(tasksim::kComponent, L"Fail.Register", static_cast<DWORD>(E_ACCESSDENIED));
    // SetTaskBootDelay returns 1 for a task that was found but could not be saved; the apply
    // reports the same failure as 0.
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 0);
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
}

TEST_F(StartupMachineTest, RestoreAllEnablesTheStoreKeepsWorkingFoldersAndDeletesTheMarker) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"U", tool);
    SimTask task = Task(L"T", TASK_TRIGGER_LOGON, L"", tool);
    task.folder = L"C:\\TaskWork";
    machine.SetTasks({task});
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"", L"C:\\UW"));
    // No List() comes first: the call is given an empty list and still finds the Run value, the
    // task and the shortcut by itself.
    EXPECT_EQ(ovelcmd::DelayAllStartupItems(list), 1);
    // Written after the delaying, straight into the store. Its program does not exist, so it is
    // not among the entries that are restored.
    PutValue(Store(L"HKLM"), L"Gone", L"C:\\gone\\gone.exe");
    machine.SetMarker(L"2");

    // The 0 goes with a restore that worked, as the checks below show; it must not be read like
    // the 0 of ApplyItemCheckStates, which means that a move failed.
    EXPECT_EQ(ovelcmd::RestoreAllStartupItems(list), 0);
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"U", REG_SZ, tool}));
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
    // Enabling entry by entry through ApplyItemCheckStates empties this key; restoring everything
    // leaves it filled.
    EXPECT_THAT(startuptest::ValueNames(Store(L"WORKINGFOLDER")), ElementsAre(L"T", L"ovt-u.lnk"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"HKLM")), ElementsAre(L"Gone"));  // its program is gone
    EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));

    // With an empty store only the marker goes.
    startuptest::DeleteKeyTree(Store(L""));
    // A different marker value than above: the file goes whatever it says.
    machine.SetMarker(L"1");
    EXPECT_EQ(ovelcmd::RestoreAllStartupItems(list), 0);
    EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));
}

TEST_F(StartupMachineTest, DelayingEverythingLeavesExemptEntriesAlone) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"Keep", tool + L" k");
    PutValue(UserRun(), L"Move", tool + L" m");
    // Name in another case and data without the argument: the entry is exempt by its name alone,
    // since its command line differs from this data.
    PutValue(Store(L"Exempt"), L"KEEP", tool);
    EXPECT_EQ(ovelcmd::DelayAllStartupItems(list), 1);
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"Keep", REG_SZ, tool + L" k"}));
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"Move", REG_SZ, tool + L" m"}));
}

// ---- Shortcut moves on the user's behalf --------------------------------------------

// The moves of shortcuts run as local system in the command server, in and
// out of a folder the user names and a store the user could have made first.
class ShortcutMoveTest : public StartupMachineTest {
protected:
    // Builds the list anew before setting the flags, so the files and values have to be in place
    // before the call.
    void CheckAll(int checked) {
        List();
        for (StartupItem& item : list.Items()) item.bChecked = checked;
    }
};

// A hard link is a second name of a file that may live anywhere, a folder
// the user may write among them: neither the Startup folders' shortcuts nor
// the store's are moved while they have one.
TEST_F(ShortcutMoveTest, AShortcutWithASecondNameIsNeitherStoredNorPutBack) {
    const std::wstring tool = machine.Program(L"tool.exe");
    const std::wstring user = machine.UserStartup() + L"ovt-u.lnk";
    const std::wstring common = machine.CommonStartup() + L"ovt-c.lnk";
    ASSERT_TRUE(startuptest::MakeShortcut(user, tool, L"", L""));
    ASSERT_TRUE(startuptest::MakeShortcut(common, tool, L"", L""));
    // Windows makes hard links only within one volume, so the temporary folder and the Startup
    // folders have to be on the same one.
    ASSERT_TRUE(::CreateHardLinkW((machine.Programs() + L"u.lnk").c_str(), user.c_str(), nullptr));
    ASSERT_TRUE(::CreateHardLinkW((machine.Programs() + L"c.lnk").c_str(), common.c_str(), nullptr));
    CheckAll(1);
    // Refused as a whole: the files stay, the store folder stays empty and no store value is
    // written, so the listing still agrees with what runs at logon.
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 0);
    EXPECT_TRUE(startuptest::IsFile(user));
    EXPECT_TRUE(startuptest::IsFile(common));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), IsEmpty());
    EXPECT_THAT(Values(Store(L"StartUp\\User")), IsEmpty());
    EXPECT_THAT(Values(Store(L"StartUp\\Public")), IsEmpty());

    // Stored with one name, then given a second one in the store.
    ::DeleteFileW((machine.Programs() + L"u.lnk").c_str());
    ::DeleteFileW((machine.Programs() + L"c.lnk").c_str());
    // With the extra names deleted the same shortcuts move without trouble, which shows that the
    // second name was the only obstacle above.
    CheckAll(1);
    ASSERT_EQ(ovelcmd::ApplyItemCheckStates(list), 1);
    ASSERT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), ElementsAre(L"ovt-c.lnk", L"ovt-u.lnk"));
    for (const wchar_t* name : {L"ovt-c.lnk", L"ovt-u.lnk"})
        ASSERT_TRUE(::CreateHardLinkW((machine.Programs() + name).c_str(), (machine.ShortcutStore() + name).c_str(),
                                      nullptr));
    CheckAll(0);
    // The refusal works in this direction too: nothing appears in the Startup folders, and file
    // and store value stay together.
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 0);
    EXPECT_FALSE(startuptest::IsFile(user));
    EXPECT_FALSE(startuptest::IsFile(common));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), ElementsAre(L"ovt-c.lnk", L"ovt-u.lnk"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\User")), ElementsAre(L"ovt-u.lnk"));
}

// The value a user writes into the legacy "Shell Folders" key (here: the
// folder every user's log-on runs) does not name the user's Startup folder;
// a parked shortcut goes back to the user's own.
TEST_F(ShortcutMoveTest, TheUsersFolderIsTheKnownFolderNotAValueTheUserWrites) {
    constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    // Empty when the value does not exist; it is then deleted again further down instead of being
    // written back.
    const std::optional<std::wstring> saved = testsupport::RegGetString(HKEY_CURRENT_USER, kShellFolders, L"Startup");
    std::wstring common = machine.CommonStartup();
    // Drops the closing backslash, which the path in this registry value is written without.
    common.pop_back();
    ASSERT_TRUE(testsupport::RegSetString(HKEY_CURRENT_USER, kShellFolders, L"Startup", common));
    const std::wstring folder = ovelcmd::UserStartupFolder();
    const std::wstring tool = machine.Program(L"tool.exe");
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"", L""));
    CheckAll(1);
    // The results are only kept here and are compared once the registry value is back, so that a
    // wrong one cannot leave the user's key changed.
    const int parked = ovelcmd::ApplyItemCheckStates(list);
    const int restored = ovelcmd::RestoreAllStartupItems(list);
    if (saved) testsupport::RegSetString(HKEY_CURRENT_USER, kShellFolders, L"Startup", *saved);
    else testsupport::RegDeleteValue(HKEY_CURRENT_USER, kShellFolders, L"Startup");

    EXPECT_EQ(folder, machine.UserStartup());
    EXPECT_EQ(parked, 1);
    EXPECT_EQ(restored, 0);
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
    // The folder named by the changed value did not receive the shortcut.
    EXPECT_FALSE(startuptest::IsFile(machine.CommonStartup() + L"ovt-u.lnk"));
}

// The logged-on user with no shell in the console session (here: the
// system account stored as the user): nothing is moved in that user's
// folder, for want of the user's own rights; the common folder's shortcut
// still is.
TEST_F(ShortcutMoveTest, WithoutTheUsersTokenNothingMovesInTheUsersFolder) {
    const std::wstring tool = machine.Program(L"tool.exe");
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"", L""));
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-c.lnk", tool, L"", L""));
    // Listed while the real user is still set, so the user's shortcut is in the list when the
    // apply runs under the other one.
    CheckAll(1);
    ASSERT_EQ(list.Count(), 2u);
    ovelcmd::UserContext& context = ovelcmd::TheUserContext();
    // The context is shared by the whole process, so the name is kept and set again before the
    // checks. Each change of user is followed by a refresh of the SID; without it the lookups
    // would go on with the old one.
    const std::wstring own = context.GetUserName();
    context.SetUser(L"SYSTEM");
    ovelcmd::RefreshLoggedOnUserSid();
    const std::wstring folder = ovelcmd::UserStartupFolder();
    const int applied = ovelcmd::ApplyItemCheckStates(list);
    context.SetUser(own);
    ovelcmd::RefreshLoggedOnUserSid();

    EXPECT_EQ(folder, L"");
    // The user's shortcut could not be moved, which makes the result 0, but the common one was
    // still parked: one failure does not stop the other moves.
    EXPECT_EQ(applied, 0);
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
    EXPECT_THAT(startuptest::ShortcutsIn(machine.ShortcutStore()), ElementsAre(L"ovt-c.lnk"));
    EXPECT_THAT(Values(Store(L"StartUp\\User")), IsEmpty());
}

// The store folder as the fallbacks judge it: missing, it names no folder;
// made first by someone else and holding a file of the entry's name, the
// entry is not taken as parked and the apply says so.
TEST_F(ShortcutMoveTest, AShortcutInAStoreFolderSomeoneElseMadeIsNotTakenAsParked) {
    const std::wstring tool = machine.Program(L"tool.exe");
    const std::wstring user = machine.UserStartup() + L"ovt-u.lnk";
    ASSERT_TRUE(startuptest::MakeShortcut(user, tool, L"", L""));
    CheckAll(1);
    ASSERT_EQ(list.Count(), 1u);
    const std::wstring store = machine.ShortcutStore();
    // Without the closing backslash, so that a suffix can be added for the name it is moved to and
    // its parent can be cut off.
    const std::wstring folder = store.substr(0, store.size() - 1);
    const std::wstring aside = folder + L".ovt-aside";
    // False when there was no store folder to begin with; the end of the test then has nothing to
    // move back.
    const bool moved = ::MoveFileW(folder.c_str(), aside.c_str()) != FALSE;
    const std::wstring missing = ovelcmd::ShortcutStoreFolder();

    ::CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
    PSECURITY_DESCRIPTOR planted = nullptr;
    // Security descriptor text: Everyone owns the folder and has full access, which the files and
    // folders inside inherit.
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:WDD:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                       &planted, nullptr));
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, planted, FALSE};
    const bool made = ::CreateDirectoryW(folder.c_str(), &attributes) != FALSE;
    ::LocalFree(planted);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Reads the owner back, since a file system may not keep it. The owner pointer leads into the
    // descriptor, so it is compared before the descriptor is freed.
    const bool ownerKept = ::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                                   &owner, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
                           owner && ::IsWellKnownSid(owner, WinWorldSid);
    ::LocalFree(descriptor);
    // Puts the file where the apply would have moved it: gone from the Startup folder and present
    // in the store under the entry's name, just as if it were parked already.
    const bool parked = made && ::MoveFileW(user.c_str(), (store + L"ovt-u.lnk").c_str());
    const int applied = ovelcmd::ApplyItemCheckStates(list);
    const std::wstring planter = ovelcmd::ShortcutStoreFolder();
    ::DeleteFileW((store + L"ovt-u.lnk").c_str());
    ::RemoveDirectoryW(folder.c_str());
    // The name is free again only once the planted folder has been removed, so the real store
    // folder comes back last.
    if (moved) ::MoveFileW(aside.c_str(), folder.c_str());

    EXPECT_EQ(missing, L"");
    ASSERT_TRUE(parked);
    // Without a kept owner the folder cannot be told from one of the product's own, so the checks
    // below would mean nothing. All folders are back in place by now.
    if (!ownerKept) GTEST_SKIP() << "this file system keeps no owner";
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(planter, L"");
    EXPECT_THAT(Values(Store(L"StartUp\\User")), IsEmpty());
}

// A task that is gone since the listing: nothing is delayed, so nothing is
// recorded as delayed, and the apply says so.
TEST_F(StartupMachineTest, ATaskThatIsGoneIsNeitherDelayedNorRecorded) {
    const std::wstring tool = machine.Program(L"tool.exe");
    machine.SetTasks({Task(L"T", TASK_TRIGGER_LOGON, L"", tool), Task(L"Other", TASK_TRIGGER_BOOT, L"", tool)});
    // An unknown name gives 0, unlike a task that is found but cannot be saved.
    EXPECT_EQ(ovelcmd::SetTaskBootDelay(L"NoSuchTask", L"PT40S"), 0);
    List();
    ASSERT_EQ(list.Count(), 2u);
    // The list still holds "T", which is no longer among the tasks: the apply works from a listing
    // that is out of date.
    machine.SetTasks({Task(L"Other", TASK_TRIGGER_BOOT, L"", tool)});
    for (StartupItem& item : list.Items()) item.bChecked = item.ItemName == L"T" ? 1 : 0;
    EXPECT_EQ(ovelcmd::ApplyItemCheckStates(list), 0);
    EXPECT_THAT(Values(Store(L"SCHEDULE")), IsEmpty());
    // The working folder key stays empty as well, so no trace of the missing task remains in the
    // store.
    EXPECT_THAT(startuptest::ValueNames(Store(L"WORKINGFOLDER")), IsEmpty());
    // Index 0 is now "Other", the one task left; it was applied unchecked and has no delay.
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
}

// ---- Boot actions -------------------------------------------------------------------

TEST(BootProcessorCount, SumsTheProcessorsLogicalProcessors) {
    testsupport::ScopedSimInstance machine(L"numproc");
    struct Case {
        std::vector<std::wstring> processors;
        DWORD status;
        std::vector<std::wstring> recorded;
    };
    // The counts of all processor objects are added up before the tool is called: 4 and 8 give one
    // call with 12. Without a count there is no call, so the boot setting is not touched.
    const Case cases[] = {
        {{L"4"}, 0, {L"/set numproc 4"}},
        {{L"4", L"8"}, 0, {L"/set numproc 12"}},
        {{L"4"}, 2, {}},  // WMI cannot be reached
        {{}, 0, {}},      // no processor object
    };
    for (const Case& c : cases) {
        // Empties the records of the case before, which would otherwise be counted again.
        simnb::Clear();
        simnb::SetLines(L"Wmi", L"Win32_Processor.NumberOfLogicalProcessors", c.processors);
        simnb::SetDword(L"Wmi", L"Status", c.status);
        // The return value is 0 in all four cases, so only the recorded calls show whether the
        // tool was started.
        EXPECT_EQ(ovelcmd::SetBootProcessorCount(), 0);
        // The tool is started, not waited for: once every copy that runs has
        // ended, a call the count made has been recorded.
        testsupport::WaitForProgramsNamedToEnd(L"bcdedit.exe", 60000);
        EXPECT_EQ(simnb::GetLines(L"Recorder", L"bcdedit.exe"), c.recorded) << c.processors.size();
    }
}

TEST(BootActions, PrefetchIsEmptiedAndTheRestartAskedWithSystemTools) {
    testsupport::ScopedSimInstance machine(L"prefetch");
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring prefetch = std::wstring(windows) + L"\\Prefetch\\";
    ::CreateDirectoryW(prefetch.c_str(), nullptr);
    {
        // The block closes the handle before the cleaning; the file is opened without sharing and
        // could not be deleted while it is open.
        ovel::UniqueHandle f(::CreateFileW((prefetch + L"OVT.pf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    EXPECT_TRUE(ovelcmd::CleanPrefetch());
    EXPECT_FALSE(startuptest::IsFile(prefetch + L"OVT.pf"));
    EXPECT_TRUE(ovelcmd::RequestRestart());
    // The tool runs on its own, so its record is waited for: at most 1200 times 50 ms, one minute,
    // and no longer than needed.
    for (int i = 0; i < 1200 && simnb::GetLines(L"Recorder", L"shutdown.exe").empty(); ++i) ::Sleep(50);
    // The program is given by its full quoted path in the system folder, so it is not searched for
    // on the path. The arguments ask for a restart without a countdown.
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"shutdown.exe.Line"),
                ElementsAre(L"\"" + testsupport::SystemDir() + L"shutdown.exe\" -r -t 00"));
}

// Learns the base timer window's tick procedure from a timer of its own.
class ProbeTimer : public Timer {
public:
    // Never needed: the probe's tick is taken from the queue and not dispatched, since only its
    // lParam is of interest.
    void OnTimer() override {}
};

// Makes a timer fire at once instead of waiting out its interval. For WM_TIMER, DispatchMessageW
// calls the procedure given in lParam, so a message with the right window, timer id and procedure
// has the same effect as a real tick. The procedure is kept after the first call, so the probe
// runs only once.
void Tick(Timer& timer) {
    static LPARAM procedure = 0;
    if (!procedure) {
        ProbeTimer probe;
        probe.StartTimer(1);
        MSG msg;
        // Gives up after 30 seconds. The unsigned difference stays right when the tick count wraps
        // around to 0 in between.
        for (const DWORD start = ::GetTickCount(); !procedure && ::GetTickCount() - start < 30000;) {
            while (::PeekMessageW(&msg, Timer::GetWindow(), WM_TIMER, WM_TIMER, PM_REMOVE))
                if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
            // Waits for the next timer message for at most 10 ms, so the loop neither spins nor
            // misses its time limit.
            if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
        }
    }
    // Leaves only this helper when it fails; the caller's checks after the tick then fail as well.
    ASSERT_NE(procedure, 0);
    MSG tick = {};
    tick.hwnd = Timer::GetWindow();
    tick.message = WM_TIMER;
    tick.wParam = timer.GetTimerId();
    tick.lParam = procedure;
    ::DispatchMessageW(&tick);
}

TEST_F(StartupMachineTest, BootOptimizeFollowsTheMarker) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"U", tool);
    simnb::SetLines(L"Wmi", L"Win32_Processor.NumberOfLogicalProcessors", {L"2"});

    // One command object serves all the runs below, so each run also shows that the one before
    // left it ready to start again.
    auto command = std::make_unique<CmdSpeedBoot::BootOptimize>();
    command->Run();  // no marker: plans the optimisation
    EXPECT_EQ(machine.Marker(), L"3");
    EXPECT_FALSE(command->IsTimerOn());

    // "2" is the finished state: nothing is started and the marker stays.
    machine.SetMarker(L"2");
    command->Run();
    EXPECT_FALSE(command->IsTimerOn());
    EXPECT_EQ(machine.Marker(), L"2");

    // "1" has to come first: it leaves the Run value in place, which its check counts as 1, while
    // "3" moves the value into the store and leaves 0.
    for (const wchar_t* marker : {L"1", L"3"}) {
        machine.SetMarker(marker);
        command->Run();
        EXPECT_TRUE(command->IsTimerOn()) << marker;
        EXPECT_TRUE(command->IsRunning()) << marker;
        // The work happens in the tick and not in Run(), which only starts the timer; the marker
        // therefore changes to "2" only after this call.
        Tick(*command);
        EXPECT_FALSE(command->IsTimerOn()) << marker;
        EXPECT_FALSE(command->IsRunning()) << marker;
        EXPECT_EQ(machine.Marker(), L"2") << marker;
        // "1" only follows up; "3" also delays every entry.
        EXPECT_EQ(Values(UserRun()).size(), std::wstring(marker) == L"1" ? 1u : 0u) << marker;
    }
    // Both passes of the loop set the processor count, and the tool runs on its own, so two
    // records are waited for, again for at most a minute. The runs without a marker and with "2"
    // add none.
    for (int i = 0; i < 1200 && simnb::GetLines(L"Recorder", L"bcdedit.exe").size() < 2; ++i) ::Sleep(50);
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"bcdedit.exe"), ElementsAre(L"/set numproc 2", L"/set numproc 2"));
}

}  // namespace
