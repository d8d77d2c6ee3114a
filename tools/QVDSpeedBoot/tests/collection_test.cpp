// The optimisation run's collection in this process: which Run values,
// tasks and shortcuts become candidates, with which fields, the exempt list,
// and the whole run.
#include "speed_boot_fixture.h"
#include "startup_collection.h"

#include <testsupport/process.h>

#include <ovel/unique_handle.h>

#include <gmock/gmock.h>

#include <taskschd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using sbtest::RegValue;
using startuptest::MachineRun32;
using startuptest::MachineRun64;
using startuptest::PutValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

// Cuts each UTF-16 unit to a char, which is enough for the ASCII delays shown in failure messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The whole duration counts, not just its seconds field: PT1M10S has a 10 in the seconds place but
// lasts 70 seconds, and PT90S has no minutes but is still over the limit. An empty delay means
// none and counts as short.
TEST(TriggerDelay, OnlyDelaysOfSecondsBelowThirtyAreShort) {
    for (const wchar_t* delay : {L"", L"PT0S", L"PT15S", L"PT29S"}) EXPECT_TRUE(qvd::IsShortDelayText(delay)) << Narrow(delay);
    for (const wchar_t* delay : {L"PT30S", L"PT1M", L"PT1H", L"P1D", L"PT1M10S", L"PT90S"})
        EXPECT_FALSE(qvd::IsShortDelayText(delay)) << Narrow(delay);
}

class CollectionTest : public ::testing::Test {
protected:
    // The marker's path is relative (".\BootCom.esum"), so the current directory decides where a
    // run in this process writes it.
    CollectionTest() : machine(testsupport::SuiteDir()) { ::SetCurrentDirectoryW(testsupport::SuiteDir().c_str()); }

    // "<kind> <name> = <value> [<folder>] #<type>" of each candidate.
    std::vector<std::wstring> Described() const {
        std::vector<std::wstring> lines;
        for (const qvd::StartupItem& item : candidates.Items())
            lines.push_back(std::to_wstring(item.LocalType) + L" " + item.ItemName + L" = " + item.ItemValue + L" [" +
                            item.workingFolder + L"] #" + std::to_wstring(item.Type));
        return lines;
    }

    // The defaults left alone here describe a task that is collected when its trigger and delay
    // fit; each test then changes the one property it is about.
    static tasksim::SimTask Task(const std::wstring& name, int trigger, const std::wstring& delay) {
        tasksim::SimTask task;
        task.name = name;
        task.trigger = trigger;
        task.delay = delay;
        task.path = L"C:\\Tools\\" + name + L".exe";
        return task;
    }

    startuptest::StartupMachine machine;
    qvd::StartupItemList candidates;
};

TEST_F(CollectionTest, RunValuesOfBothViewsWithTheProgramFilesQuoting) {
    PutValue(MachineRun32(), L"Plain", L"C:\\T\\plain.exe -a");
    // Unquoted and starting with %ProgramFiles%, so the collector puts quotes round the whole
    // value, arguments included. "Lower" below keeps its text because the variable is matched in
    // exact case, and "Quoted" because it already starts with a quote.
    PutValue(MachineRun32(), L"Unquoted", L"%ProgramFiles%\\App\\app.exe /x", REG_EXPAND_SZ);
    PutValue(MachineRun32(), L"QVDSpeedBoot", L"C:\\S\\QVDSpeedBoot.exe /s");
    PutValue(MachineRun64(), L"Lower", L"%programfiles%\\app.exe");
    PutValue(MachineRun64(), L"Quoted", L"\"%ProgramFiles%\\App\\app.exe\" /x");
    PutValue(UserRun(), L"User", L"C:\\U\\user.exe");
    qvd::CollectRunValues(candidates, FALSE);
    // The user's Run key shows the same value in the 64-bit view: one
    // candidate, kind 2.
    EXPECT_THAT(Described(), ElementsAre(L"1 Plain = C:\\T\\plain.exe -a [] #1",
                                         L"1 Unquoted = \"%ProgramFiles%\\App\\app.exe /x\" [] #2",
                                         L"2 User = C:\\U\\user.exe [] #1",
                                         L"5 Lower = %programfiles%\\app.exe [] #1",
                                         L"5 Quoted = \"%ProgramFiles%\\App\\app.exe\" /x [] #1"));
    // The process name is the upper-cased file name without folder or arguments, even though " /x"
    // sits inside the added quotes.
    EXPECT_EQ(candidates.Items()[1].ProcessName, L"APP.EXE");
    for (const qvd::StartupItem& item : candidates.Items()) EXPECT_EQ(item.bChecked, 1);

    candidates.Clear();
    qvd::CollectRunValues(candidates, TRUE);
    // Plain, Unquoted and User remain, the values of kinds 1 and 2.
    EXPECT_EQ(candidates.Count(), 3u);  // no 64-bit keys on an x86 machine
}

TEST_F(CollectionTest, TasksWithAShortLogonOrBootTriggerAndAProgramAction) {
    tasksim::SimTask disabled = Task(L"Disabled", TASK_TRIGGER_LOGON, L"");
    disabled.enabled = false;
    tasksim::SimTask running = Task(L"Running", TASK_TRIGGER_BOOT, L"PT0S");
    running.state = TASK_STATE_RUNNING;
    running.arguments = L"-b";
    running.folder = L"C:\\Work";
    tasksim::SimTask queued = Task(L"Queued", TASK_TRIGGER_LOGON, L"");
    // Set against the running task above: a running task is collected, a queued one is not.
    queued.state = TASK_STATE_QUEUED;
    tasksim::SimTask mail = Task(L"Mail", TASK_TRIGGER_LOGON, L"");
    mail.action = TASK_ACTION_SEND_EMAIL;
    tasksim::SimTask programFiles = Task(L"Pf", TASK_TRIGGER_LOGON, L"");
    programFiles.path = L"%ProgramFiles%\\pf.exe";
    // The order matters: a collected task carries its 1-based position in this list as its Type.
    // Short is first (#1), running fifth (#5) and programFiles eighth (#8); the rejected tasks in
    // between still use up their numbers.
    machine.SetTasks({Task(L"Short", TASK_TRIGGER_LOGON, L"PT29S"), Task(L"Half", TASK_TRIGGER_LOGON, L"PT30S"),
                      Task(L"Minute", TASK_TRIGGER_BOOT, L"PT1M"), disabled, running, queued, mail, programFiles,
                      Task(L"Daily", TASK_TRIGGER_DAILY, L""), Task(L"qvdspeedboot", TASK_TRIGGER_LOGON, L""),
                      Task(L"OvelSpeedUpManager", TASK_TRIGGER_BOOT, L"")});
    qvd::CollectScheduledTasks(candidates);
    EXPECT_THAT(Described(), ElementsAre(L"3 Short = C:\\Tools\\Short.exe [] #1",
                                         L"3 Running = C:\\Tools\\Running.exe -b [C:\\Work] #5",
                                         L"3 Pf = \"%ProgramFiles%\\pf.exe\" [] #8"));

    // With the task collection refused, the step yields no candidates instead of failing the
    // caller.
    simnb::SetDword(tasksim::kComponent, L"Fail.GetTasks", static_cast<DWORD>(E_ACCESSDENIED));
    candidates.Clear();
    qvd::CollectScheduledTasks(candidates);
    EXPECT_THAT(Described(), IsEmpty());
}

TEST_F(CollectionTest, ShortcutsOfBothFoldersWithTheNativeProgramFilesFallback) {
    wchar_t programFiles[MAX_PATH] = {};
    ::ExpandEnvironmentStringsW(L"%ProgramW6432%", programFiles, MAX_PATH);
    // The tool exists only under the native Program Files folder, while the first shortcut names
    // the (x86) one. The collector has to find the target missing there and take the native path
    // instead.
    const std::wstring native = std::wstring(programFiles) + L"\\OvtSpeedBootTool\\";
    ::CreateDirectoryW(native.c_str(), nullptr);
    { ovel::UniqueHandle f(::CreateFileW((native + L"tool.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }
    const std::wstring tool = machine.Program(L"tool.exe");
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-x86.lnk",
                                          L"C:\\Program Files (x86)\\OvtSpeedBootTool\\tool.exe", L"", L"C:\\W"));
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-common.lnk", tool, L"-c", L""));
    // Missing in both places: the entry is still collected, with its target unchanged.
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-missing.lnk", L"C:\\Nowhere\\gone.exe", L"",
                                          L""));
    qvd::CollectStartupShortcuts(candidates);
    ::DeleteFileW((native + L"tool.exe").c_str());
    ::RemoveDirectoryW(native.c_str());
    // Shortcuts the test did not make are left out. The blank before "ovt-" ties the match to the
    // start of a name, which follows the kind and a space.
    std::vector<std::wstring> ours;
    for (const std::wstring& line : Described())
        if (line.find(L" ovt-") != std::wstring::npos) ours.push_back(line);
    // The two blanks before the bracket are intended: the value is target, blank, arguments, so
    // empty arguments leave a blank at its end, and Described adds another. The order within a
    // folder is left open.
    EXPECT_THAT(ours, ::testing::UnorderedElementsAre(L"4 ovt-common.lnk = " + tool + L" -c [] #1",
                                                      L"7 ovt-x86.lnk = " + native + L"tool.exe  [C:\\W] #1",
                                                      L"7 ovt-missing.lnk = C:\\Nowhere\\gone.exe  [] #1"));
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.front().substr(0, 2), L"4 ");  // the common folder first
}

// "Tool" drops the first candidate of that name in any case and of any
// kind; a later one of the same name stays.
TEST_F(CollectionTest, AnExemptNameDropsTheFirstCandidateOfThatName) {
    PutValue(Store(L"Exempt"), L"Tool", L"C:\\T\\tool.exe");
    PutValue(MachineRun32(), L"tool", L"C:\\T\\tool.exe");
    PutValue(UserRun(), L"Other", L"C:\\T\\other.exe");
    // The user's key is read after the machine's, so this is the second match for "Tool" and
    // survives.
    PutValue(UserRun(), L"TOOL", L"C:\\T\\tool.exe -u");
    qvd::CollectRunValues(candidates, FALSE);
    qvd::RemoveExemptCandidates(candidates);
    EXPECT_THAT(Described(), ElementsAre(L"2 Other = C:\\T\\other.exe [] #1", L"2 TOOL = C:\\T\\tool.exe -u [] #1"));
}

TEST_F(CollectionTest, TheRunParksEverythingInNameOrderAndWritesTheMarker) {
    qvd::RunOptimisation(candidates, FALSE);
    EXPECT_THAT(candidates.Items(), IsEmpty());
    EXPECT_EQ(machine.Marker(), L"2");  // even with nothing to park

    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(MachineRun32(), L"b", tool + L" b");
    PutValue(UserRun(), L"A", tool + L" a");
    PutValue(UserRun(), L"QVDSpeedBoot", L"C:\\S\\QVDSpeedBoot.exe /s");
    machine.SetTasks({Task(L"C", TASK_TRIGGER_LOGON, L"")});
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-d.lnk", tool, L"", L""));
    // Emptied so that the last check can only pass if the second run writes the marker again.
    machine.SetMarker(L"");
    qvd::RunOptimisation(candidates, FALSE);
    // Keeps the one-letter and "ovt-" names, which are the entries made above.
    std::vector<std::wstring> names;
    for (const qvd::StartupItem& item : candidates.Items())
        if (item.ItemName.rfind(L"ovt-", 0) == 0 || item.ItemName.size() == 1) names.push_back(item.ItemName);
    // Names are compared upper-cased: b counts as B (0x42) and comes before C (0x43), whereas its
    // raw code 0x62 would put it after. The list still holds the entries after they are parked.
    EXPECT_THAT(names, ElementsAre(L"A", L"b", L"C", L"ovt-d.lnk"));
    EXPECT_THAT(Values(MachineRun32()), IsEmpty());
    // The program's own value has a reserved name, so it is neither collected nor parked and stays
    // in the Run key.
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"QVDSpeedBoot", REG_SZ, L"C:\\S\\QVDSpeedBoot.exe /s"}));
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"A", REG_SZ, tool + L" a"}));
    // The user's Run key is the same in both views, so A is parked once, under kind 2, and nothing
    // goes to the native subkey.
    EXPECT_THAT(Values(Store(L"Native\\HKCU")), IsEmpty());
    EXPECT_THAT(Values(Store(L"HKLM")), ElementsAre(RegValue{L"b", REG_SZ, tool + L" b"}));
    EXPECT_THAT(Values(Store(L"SCHEDULE")), ElementsAre(RegValue{L"C", REG_SZ, L"C:\\Tools\\C.exe"}));
    // A task is parked by disabling it: it stays registered, and the store keeps its name and
    // command line.
    EXPECT_FALSE(machine.Tasks()[0].enabled);
    EXPECT_THAT(startuptest::ShortcutsIn(sbtest::ParkingFolder()), ElementsAre(L"ovt-d.lnk"));
    EXPECT_EQ(machine.Marker(), L"2");
}

}  // namespace
