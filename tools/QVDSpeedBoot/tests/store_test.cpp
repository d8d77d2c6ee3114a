// The start-up entry store in this process: parking each kind, reading the
// store back, forgetting, restoring, and the task switches on the Task
// Scheduler stand-in.
#include "speed_boot_fixture.h"
#include "startup_store.h"

#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <simnb/state.h>

#include <gmock/gmock.h>

#include <shlobj.h>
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

// Cuts each character down to one byte, which is enough for the plain ASCII names used in failure
// messages.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The first ".exe" ends the name, so the later "y.exe" in the arguments is ignored. Without any
// ".exe" the expected result is the file name within the first three characters: "wscript" gives
// "WSC", while "C:\run" leaves "C:\" with nothing after the backslash.
TEST(ProcessName, IsTheUpperCasedFileNameUpToTheFirstExe) {
    struct Case {
        const wchar_t* command;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"C:\\Tools\\App.exe -x", L"APP.EXE"},
        {L"\"C:\\Program Files\\A B\\b.Exe\" /q c:\\x\\y.exe", L"B.EXE"},
        {L"notepad.exe", L"NOTEPAD.EXE"},
        {L"rundll32.exe C:\\x\\a.dll,Entry", L"RUNDLL32.EXE"},
        {L"wscript //B x.vbs", L"WSC"},
        {L"C:\\run", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvd::GetProcessNameFromCommand(c.command), c.name) << Narrow(c.command);
}

class StoreTest : public ::testing::Test {
protected:
    StoreTest() : machine(testsupport::SuiteDir()) { ::SetCurrentDirectoryW(testsupport::SuiteDir().c_str()); }

    // Builds an entry by hand, with the process name derived from its command by the program's own
    // function. What `type` means depends on the kind: a registry type for a Run value, the
    // position in the scheduler's folder for a task.
    static qvd::StartupItem Item(int kind, const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ,
                                 const std::wstring& folder = L"") {
        qvd::StartupItem item;
        item.ItemName = name;
        item.ItemValue = value;
        item.Type = type;
        item.LocalType = kind;
        item.ProcessName = qvd::GetProcessNameFromCommand(value);
        item.workingFolder = folder;
        return item;
    }

    static tasksim::SimTask Task(const std::wstring& name) {
        tasksim::SimTask task;
        task.name = name;
        task.path = L"C:\\Tools\\task.exe";
        return task;
    }

    startuptest::StartupMachine machine;
};

// Each kind leaves its place in Windows' start-up for its store key; the
// store reads back in the store's kind order with the store value's type.
TEST_F(StoreTest, ParkedEntriesOfEveryKindReadBackInStoreOrder) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(MachineRun32(), L"M32", tool + L" 1", REG_EXPAND_SZ);
    PutValue(MachineRun64(), L"M64", tool + L" 5");
    PutValue(UserRun(), L"U", tool + L" 2");
    // "T" comes second on purpose. Tasks are counted from 1, so its entry below carries 2, and
    // switching off the wrong position would hit "Other".
    machine.SetTasks({Task(L"Other"), Task(L"T")});
    ASSERT_TRUE(startuptest::MakeShortcut(machine.CommonStartup() + L"ovt-c.lnk", tool, L"", L""));
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"", L""));
    // The parking folder and its parent are made on the second try.
    startuptest::DeleteKeyTree(Store(L""));
    ::RemoveDirectoryW(sbtest::ParkingFolder().c_str());

    // Parked in exactly the reverse of the order expected on reading back, so that order must come
    // from the store's kinds and not from the order of parking. Both "U" items name the same Run
    // value, since the two registry views share the HKCU Run key, and parking has to succeed for
    // each of them.
    const qvd::StartupItem items[] = {
        Item(qvd::kNativeUserRun, L"U", tool + L" 2"),
        Item(qvd::kNativeMachineRun, L"M64", tool + L" 5"),
        Item(qvd::kUserStartup, L"ovt-u.lnk", tool + L" ", 1, L"C:\\Work"),
        Item(qvd::kCommonStartup, L"ovt-c.lnk", tool + L" ", 1),
        Item(qvd::kScheduledTask, L"T", L"C:\\Tools\\task.exe", 2, L"C:\\Tasks"),
        Item(qvd::kUserRun, L"U", tool + L" 2"),
        Item(qvd::kMachineRun, L"M32", tool + L" 1", REG_EXPAND_SZ),
    };
    for (const qvd::StartupItem& item : items) EXPECT_TRUE(qvd::ParkItem(item)) << Narrow(item.ItemName);

    EXPECT_THAT(Values(MachineRun32()), IsEmpty());
    EXPECT_THAT(Values(MachineRun64()), IsEmpty());
    EXPECT_THAT(Values(UserRun()), IsEmpty());
    EXPECT_THAT(startuptest::ShortcutsIn(machine.CommonStartup()), IsEmpty());
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), IsEmpty());
    EXPECT_THAT(startuptest::ShortcutsIn(sbtest::ParkingFolder()), ElementsAre(L"ovt-c.lnk", L"ovt-u.lnk"));
    const auto tasks = machine.Tasks();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_TRUE(tasks[0].enabled);
    EXPECT_FALSE(tasks[1].enabled);  // by its index
    EXPECT_THAT(Values(Store(L"HKLM")), ElementsAre(RegValue{L"M32", REG_EXPAND_SZ, tool + L" 1"}));
    // The task was parked with Type 2, which as a registry type would be REG_EXPAND_SZ. Its value
    // must still be REG_SZ, because for a task the number is only a position.
    EXPECT_THAT(Values(Store(L"SCHEDULE")), ElementsAre(RegValue{L"T", REG_SZ, L"C:\\Tools\\task.exe"}));
    EXPECT_THAT(Values(Store(L"StartUp\\Public")), ElementsAre(RegValue{L"ovt-c.lnk", REG_SZ, tool + L" "}));
    EXPECT_THAT(Values(Store(L"Native\\HKCU")), ElementsAre(RegValue{L"U", REG_SZ, tool + L" 2"}));
    // Only the two items given a working folder have a value here; an empty folder writes none.
    EXPECT_THAT(Values(Store(L"WORKINGFOLDER")),
                ElementsAre(RegValue{L"ovt-u.lnk", REG_SZ, L"C:\\Work"}, RegValue{L"T", REG_SZ, L"C:\\Tasks"}));

    qvd::StartupItemList list;
    qvd::LoadStoredItems(list, FALSE);
    std::vector<std::wstring> read;
    // Flattens each entry to "kind name type process [folder]", so one comparison covers the order
    // and the fields together.
    for (const qvd::StartupItem& item : list.Items())
        read.push_back(std::to_wstring(item.LocalType) + L" " + item.ItemName + L" " + std::to_wstring(item.Type) +
                       L" " + item.ProcessName + L" [" + item.workingFolder + L"]");
    // The kinds come back as 1, 2, 3, 4, 7, 5, 6: user shortcuts are read before the two native
    // Run keys. "T" now has type 1, the type of its store value, and no longer the position 2 it
    // was parked with.
    EXPECT_THAT(read, ElementsAre(L"1 M32 2 TOOL.EXE []", L"2 U 1 TOOL.EXE []", L"3 T 1 TASK.EXE [C:\\Tasks]",
                                  L"4 ovt-c.lnk 1 TOOL.EXE []", L"7 ovt-u.lnk 1 TOOL.EXE [C:\\Work]",
                                  L"5 M64 1 TOOL.EXE []", L"6 U 1 TOOL.EXE []"));
    for (const qvd::StartupItem& item : list.Items()) {
        // The items parked above never set these three fields; the loader fills them in.
        EXPECT_EQ(item.bChecked, 1);
        EXPECT_EQ(item.DelayTime, 5);
        EXPECT_EQ(item.bExemptItem, 0);
    }

    // A 32-bit x86 machine has no native keys.
    list.Clear();
    qvd::LoadStoredItems(list, TRUE);
    EXPECT_EQ(list.Count(), 5u);
}

TEST_F(StoreTest, SuiteNamesInTheStoreAreNoEntries) {
    const std::wstring tool = machine.Program(L"tool.exe");
    // Names are compared without regard to case, and "OVELSPEEDUPMANAGER2" shows that extra
    // characters after a suite name do not make it an ordinary entry.
    for (const wchar_t* name : {L"qvdspeedboot", L"OvelSpeedUpManager", L"OVELSPEEDUPMANAGER2", L"Kept"})
        PutValue(Store(L"HKLM"), name, tool);
    qvd::StartupItemList list;
    qvd::LoadStoredItems(list, FALSE);
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Items()[0].ItemName, L"Kept");
}

// A run that may not write the store keeps the Run value: a volatile store
// key takes no lasting subkey.
TEST_F(StoreTest, ARunValueStaysWhenTheStoreCannotBeWritten) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"U", tool);
    startuptest::DeleteKeyTree(Store(L""));
    // Its parent made lasting first: a volatile key makes the missing keys
    // above it volatile, and no lasting key could be made below them after.
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Korvane", 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    // The store key exists but is volatile, so creating an ordinary subkey such as "HKCU" below it
    // fails. That makes the store unwritable without touching any access rights.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, startuptest::kStoreKey, 0, nullptr, REG_OPTION_VOLATILE,
                                KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);

    // Parking has to write the store before it removes the Run value. In the other order, a failed
    // write would leave the entry in neither place and the program would no longer start at
    // log-on.
    EXPECT_FALSE(qvd::ParkItem(Item(qvd::kUserRun, L"U", tool)));
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"U", REG_SZ, tool}));
}

TEST_F(StoreTest, ForgettingAShortcutKeepsItsKindValue) {
    PutValue(Store(L"HKCU"), L"U", L"u.exe");
    PutValue(Store(L"SCHEDULE"), L"T", L"t.exe");
    PutValue(Store(L"StartUp\\User"), L"ovt-u.lnk", L"s.exe ");
    // All three names get a working folder, so the last check shows that it is dropped for
    // shortcuts too, although their kind value stays.
    for (const wchar_t* name : {L"U", L"T", L"ovt-u.lnk"}) PutValue(Store(L"WORKINGFOLDER"), name, L"C:\\W");

    // The name is given in lower case while the store holds "U"; registry value names ignore case,
    // so the value is still found.
    qvd::ForgetStoredItem(Item(qvd::kUserRun, L"u", L"u.exe"));
    qvd::ForgetStoredItem(Item(qvd::kScheduledTask, L"T", L"t.exe"));
    qvd::ForgetStoredItem(Item(qvd::kUserStartup, L"ovt-u.lnk", L"s.exe "));
    EXPECT_THAT(Values(Store(L"HKCU")), IsEmpty());
    EXPECT_THAT(Values(Store(L"SCHEDULE")), IsEmpty());
    EXPECT_THAT(Values(Store(L"StartUp\\User")), ElementsAre(RegValue{L"ovt-u.lnk", REG_SZ, L"s.exe "}));
    EXPECT_THAT(Values(Store(L"WORKINGFOLDER")), IsEmpty());

    // The stored type goes along with the command. REG_EXPAND_SZ has to survive, or variables in
    // the command would no longer be marked for expansion.
    EXPECT_TRUE(qvd::WriteExemptItem(Item(qvd::kMachineRun, L"E", L"e.exe", REG_EXPAND_SZ)));
    EXPECT_THAT(Values(Store(L"Exempt")), ElementsAre(RegValue{L"E", REG_EXPAND_SZ, L"e.exe"}));
}

TEST_F(StoreTest, RestoreAllPutsEveryEntryBackAndDeletesTheMarker) {
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(Store(L"HKLM"), L"M32", tool + L" 1", REG_EXPAND_SZ);
    PutValue(Store(L"Native\\HKLM"), L"M64", tool + L" 5");
    PutValue(Store(L"HKCU"), L"U", tool + L" 2");
    // Stored in lower case while the scheduler's task is "T", so the task must be found without
    // regard to case.
    PutValue(Store(L"SCHEDULE"), L"t", L"C:\\Tools\\task.exe");
    PutValue(Store(L"SCHEDULE"), L"NoSuchTask", L"C:\\Tools\\task.exe");
    PutValue(Store(L"WORKINGFOLDER"), L"t", L"C:\\Tasks");
    PutValue(Store(L"StartUp\\User"), L"ovt-u.lnk", tool + L" ");
    // No file of this name is put into the parking folder, so moving it back fails. The shortcut
    // below it has its file and succeeds.
    PutValue(Store(L"StartUp\\Public"), L"ovt-gone.lnk", tool + L" ");
    ::SHCreateDirectoryExW(nullptr, sbtest::ParkingFolder().c_str(), nullptr);
    ASSERT_TRUE(startuptest::MakeShortcut(sbtest::ParkingFolder() + L"ovt-u.lnk", tool, L"", L""));
    tasksim::SimTask task = Task(L"T");
    // Parking a task switches it off and leaves it in the scheduler, so a disabled task is the
    // state that restoring has to undo.
    task.enabled = false;
    machine.SetTasks({task});
    machine.SetMarker(L"2");

    // FALSE means the machine has the native registry view, so the entry under "Native\HKLM" goes
    // back to the 64-bit Run key as well.
    qvd::RestoreAllItems(FALSE);
    EXPECT_THAT(Values(MachineRun32()), ElementsAre(RegValue{L"M32", REG_EXPAND_SZ, tool + L" 1"}));
    EXPECT_THAT(Values(MachineRun64()), ElementsAre(RegValue{L"M64", REG_SZ, tool + L" 5"}));
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"U", REG_SZ, tool + L" 2"}));
    EXPECT_TRUE(machine.Tasks()[0].enabled);
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
    for (const wchar_t* kind : {L"HKLM", L"Native\\HKLM", L"HKCU", L"SCHEDULE", L"StartUp\\User"})
        EXPECT_THAT(Values(Store(kind)), IsEmpty()) << Narrow(kind);  // a task of no name still counts
    // A shortcut that could not be moved back stays stored; working folders stay.
    EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\Public")), ElementsAre(L"ovt-gone.lnk"));
    // The folder of "t" is still there although its task was restored; restoring clears the kind
    // values and leaves this key alone.
    EXPECT_THAT(startuptest::ValueNames(Store(L"WORKINGFOLDER")), ElementsAre(L"t"));
    EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));
}

// A shortcut with a second name (a hard link, which may be in any folder
// the user can write) is neither parked nor put back while it has it.
TEST_F(StoreTest, AShortcutWithASecondNameIsNeitherParkedNorPutBack) {
    const std::wstring tool = machine.Program(L"tool.exe");
    const std::wstring common = machine.CommonStartup() + L"ovt-c.lnk";
    const std::wstring second = machine.Programs() + L"second.lnk";
    ASSERT_TRUE(startuptest::MakeShortcut(common, tool, L"", L""));
    // A hard link is a second directory entry for the same file, so the shortcut in the start-up
    // folder now has a link count of 2.
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), common.c_str(), nullptr));
    EXPECT_FALSE(qvd::ParkItem(Item(qvd::kCommonStartup, L"ovt-c.lnk", tool + L" ", 1)));
    EXPECT_TRUE(startuptest::IsFile(common));
    EXPECT_THAT(startuptest::ShortcutsIn(sbtest::ParkingFolder()), IsEmpty());

    ASSERT_TRUE(::DeleteFileW(second.c_str()));
    // With the second name gone, the very same entry is parked, which shows that the link alone
    // had stopped it.
    ASSERT_TRUE(qvd::ParkItem(Item(qvd::kCommonStartup, L"ovt-c.lnk", tool + L" ", 1)));
    // The link is now made to the parked file, so the same rule is tried on the way back.
    ASSERT_TRUE(::CreateHardLinkW(second.c_str(), (sbtest::ParkingFolder() + L"ovt-c.lnk").c_str(), nullptr));
    qvd::RestoreAllItems(FALSE);
    EXPECT_FALSE(startuptest::IsFile(common));
    // The refused shortcut keeps both its file in the parking folder and its store value, so the
    // entry is not lost and a later restore still has what it needs.
    EXPECT_THAT(startuptest::ShortcutsIn(sbtest::ParkingFolder()), ElementsAre(L"ovt-c.lnk"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\Public")), ElementsAre(L"ovt-c.lnk"));
}

// A Run key that cannot be opened keeps the entry stored, machine or user.
TEST_F(StoreTest, RestoreKeepsRunEntriesWhoseRunKeyCannotBeOpened) {
    PutValue(Store(L"HKLM"), L"M32", L"m.exe");
    PutValue(Store(L"HKCU"), L"U", L"u.exe");
    // Restoring must only open the Run keys. If it created missing ones, the entries would move
    // there and the two store keys would be read as empty below.
    startuptest::DeleteKeyTree(MachineRun32());
    startuptest::DeleteKeyTree(UserRun());
    qvd::RestoreAllItems(FALSE);
    // Read into locals before the Run keys are made again, so the checks at the end see the store
    // exactly as the restore left it.
    const auto machineStore = Values(Store(L"HKLM"));
    const auto userStore = Values(Store(L"HKCU"));
    // The keys come back for the fixture to refill.
    PutValue(MachineRun32(), L"x", L"x");
    PutValue(UserRun(), L"x", L"x");
    EXPECT_THAT(machineStore, ElementsAre(RegValue{L"M32", REG_SZ, L"m.exe"}));
    EXPECT_THAT(userStore, ElementsAre(RegValue{L"U", REG_SZ, L"u.exe"}));
}

// The result says whether the scheduler's task list could be read, not whether a task was changed:
// position 9 and an unknown name both answer 1 and change nothing. A caller cannot take 1 as proof
// that a task was switched.
TEST_F(StoreTest, TaskSwitchesAnswerWhetherTheRootFolderWasReached) {
    EXPECT_EQ(qvd::EnableTaskByName(L"T"), 0);  // no task at all
    machine.SetTasks({Task(L"A"), Task(L"B")});
    // Positions start at 1, so 2 is "B", the element at index 1 of the list read back.
    EXPECT_EQ(qvd::DisableTaskByIndex(2), 1);
    EXPECT_EQ(qvd::DisableTaskByIndex(9), 1);
    EXPECT_TRUE(machine.Tasks()[0].enabled);
    EXPECT_FALSE(machine.Tasks()[1].enabled);
    EXPECT_EQ(qvd::EnableTaskByName(L"NoSuchTask"), 1);
    EXPECT_FALSE(machine.Tasks()[1].enabled);
    EXPECT_EQ(qvd::EnableTaskByName(L"b"), 1);
    EXPECT_TRUE(machine.Tasks()[1].enabled);
    // Each step is made to fail by itself, and the failure is removed again before the next one.
    // An unknown name answers 1 when the list can be read, so the 0 for "T" comes from the failure
    // and not from the missing task.
    for (const wchar_t* member : {L"Fail.Connect", L"Fail.GetTasks"}) {
        simnb::SetDword(tasksim::kComponent, member, static_cast<DWORD>(E_ACCESSDENIED));
        EXPECT_EQ(qvd::DisableTaskByIndex(1), 0) << Narrow(member);
        EXPECT_EQ(qvd::EnableTaskByName(L"T"), 0) << Narrow(member);
        simnb::DeleteValue(tasksim::kComponent, member);
    }
}

}  // namespace
