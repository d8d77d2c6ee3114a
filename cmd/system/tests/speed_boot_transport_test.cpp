// The startup-manager commands pushed from another process through the
// public API into the suite's command server with the real engine, on a
// machine of the test's own (Run keys, tasks, Startup folders, store).
#include "startup_fixture.h"

#include <cmdtest/real_engine.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/ui.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <optional>

#include <taskschd.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using startuptest::MachineRun32;
using startuptest::PutValue;
using startuptest::RegValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

// Cuts each character to one byte, which keeps ASCII text as it is; use it only for such text.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Polls every 50 ms until the recorder has at least count lines or the time is over. It returns
// what is there in both cases, possibly fewer lines than asked for, so the caller has to check the
// number.
std::vector<std::wstring> WaitForLines(const wchar_t* value, std::size_t count, DWORD ms = 60000) {
    for (DWORD waited = 0; waited < ms && simnb::GetLines(L"Recorder", value).size() < count; waited += 50)
        ::Sleep(50);
    return simnb::GetLines(L"Recorder", value);
}

TEST(SpeedBootTransport, PagesOfTheListText) {
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    // One record of exactly 1000 characters: 25 of fields around the value.
    const std::wstring value = L"C:\\T\\pad.exe " + std::wstring(962, L'x');
    // The value has 975 characters, 13 of path and space plus 962 of padding; with the 25 around
    // it the record has 1000.
    PutValue(MachineRun32(), L"Pad", value);
    const std::string record = "Pad|1|" + Narrow(value) + "|1|5|0|PAD.EXE|0|?|";
    ASSERT_EQ(record.size(), 1000u);
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemList", L"push", L"rstr:0"}),
              "get CmdSpeedBoot::GetItemList 1\npush 0\nr0 " + record + "\n");
    // 1000 characters in pages of 400 make two full pages and one of 200, so 3.
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemPageCount", L"int:0=400", L"push", L"rint:0"}),
              "get CmdSpeedBoot::GetItemPageCount 1\npush 0\nr0 3\n");
    struct Page {
        const wchar_t* page;
        const wchar_t* buffer;
        std::string text;
    };
    // A page starts at its number times the page size, so page 2 holds characters 800 to 999. A
    // negative number counts as page 0. A page past the end and a page size of 0 both give an
    // empty text, not a failed push.
    const Page pages[] = {
        {L"0", L"400", record.substr(0, 400)},
        {L"-1", L"400", record.substr(0, 400)},
        {L"2", L"400", record.substr(800)},
        {L"3", L"400", ""},
        {L"0", L"0", ""},
    };
    for (const Page& p : pages) {
        EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemPage", std::wstring(L"int:0=") + p.page,
                               std::wstring(L"int:1=") + p.buffer, L"push", L"rstr:0"}),
                  "get CmdSpeedBoot::GetItemPage 1\npush 0\nr0 " + p.text + "\n")
            << Narrow(p.page) << " " << Narrow(p.buffer);
    }
    // A page size of 0 gives no pages instead of a division by zero.
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemPageCount", L"int:0=0", L"push", L"rint:0"}),
              "get CmdSpeedBoot::GetItemPageCount 1\npush 0\nr0 0\n");

    // No entries at all: an empty text and no page.
    startuptest::DeleteKeyTree(MachineRun32());
    // The same server is still running, so these answers also show that the list is read again and
    // not kept from the earlier pushes.
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemList", L"push", L"rstr:0", L"get:CmdSpeedBoot::GetItemPageCount",
                           L"int:0=400", L"push", L"rint:0"}),
              "get CmdSpeedBoot::GetItemList 1\npush 0\nr0 \nget CmdSpeedBoot::GetItemPageCount 1\npush 0\nr0 0\n");
}

// The user's choice applied: the checked entry goes into the store, the
// prefetch folder is emptied, the marker says "1" and the restart is asked.
TEST(SpeedBootTransport, ConfigureAppliesTheCheckBoxesCleansPrefetchAndRestarts) {
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"A", tool + L" a");
    PutValue(UserRun(), L"B", tool + L" b");
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // The folder may be there already, so the result of creating it isn't checked; the files made
    // in it below would show a failure.
    const std::wstring prefetch = std::wstring(windows) + L"\\Prefetch\\";
    ::CreateDirectoryW(prefetch.c_str(), nullptr);
    for (const wchar_t* name : {L"ONE.pf", L"TWO.pf"}) {
        // The handle is closed at the end of each round. The file is opened without sharing, so a
        // handle still open would keep the engine from deleting it.
        ovel::UniqueHandle f(::CreateFileW((prefetch + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(f.valid());
    }
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    // The status text has one flag for each entry, in list order: "0|1|" leaves A unchecked and
    // checks B. Only B may therefore leave the Run key, and it must arrive in the store with the
    // same name, type and text.
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemPageCount", L"int:0=4000", L"push", L"rint:0",
                           L"get:CmdSpeedBoot::SetItemCheckStatus", L"str:0=0|1|", L"push",
                           L"get:CmdSpeedBoot::ConfigureSpeedBoot", L"push"}),
              "get CmdSpeedBoot::GetItemPageCount 1\npush 0\nr0 1\nget CmdSpeedBoot::SetItemCheckStatus 1\npush 0\n"
              "get CmdSpeedBoot::ConfigureSpeedBoot 1\npush 0\n");
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"A", REG_SZ, tool + L" a"}));
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"B", REG_SZ, tool + L" b"}));
    EXPECT_THAT(startuptest::ShortcutsIn(prefetch), IsEmpty());
    EXPECT_FALSE(startuptest::IsFile(prefetch + L"ONE.pf"));
    EXPECT_FALSE(startuptest::IsFile(prefetch + L"TWO.pf"));
    EXPECT_EQ(machine.Marker(), L"1");
    // The restart program runs as a process of its own and may record its arguments after the push
    // has returned, so the test has to wait for the line.
    EXPECT_THAT(WaitForLines(L"shutdown.exe", 1), ElementsAre(L"-r -t 00"));
    // The whole command line shows that the program is started by its full path in the system
    // folder, in quotes, and not looked up by its bare name.
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"shutdown.exe.Line"),
                ElementsAre(L"\"" + testsupport::SystemDir() + L"shutdown.exe\" -r -t 00"));
}

// Both entries are checked. The Run value moves, but the task can't be saved, and one failed move
// is enough to hold back the restart and leave the marker as it was. What has moved already is not
// taken back.
TEST(SpeedBootTransport, NoRestartWhenAMoveFails) {
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"A", tool + L" a");
    tasksim::SimTask task;
    task.name = L"T";
    task.path = tool;
    machine.SetTasks({task});
    simnb::SetDword(tasksim::kComponent, L"Fail.Register", static_cast<DWORD>(E_ACCESSDENIED));
    // A known marker to start from, so that an unchanged one can be told from one that was
    // written.
    machine.SetMarker(L"2");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    // The pushes still report 0, so a failed move shows only in the marker and in the missing
    // restart.
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::GetItemPageCount", L"int:0=4000", L"push",
                           L"get:CmdSpeedBoot::SetItemCheckStatus", L"str:0=1|1|", L"push",
                           L"get:CmdSpeedBoot::ConfigureSpeedBoot", L"push"}),
              "get CmdSpeedBoot::GetItemPageCount 1\npush 0\nget CmdSpeedBoot::SetItemCheckStatus 1\npush 0\n"
              "get CmdSpeedBoot::ConfigureSpeedBoot 1\npush 0\n");
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"A", REG_SZ, tool + L" a"}));  // that one moved
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
    EXPECT_EQ(machine.Marker(), L"2");
    // A restart the push had asked for would run now, and record before its end.
    testsupport::WaitForProgramsNamedToEnd(L"shutdown.exe", 60000);
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"shutdown.exe"), IsEmpty());
}

// The Windows image's set-up state for one test.
class ImageState {
public:
    // Both members are read before the body writes the value, because writing it can create the
    // key and would hide that it was missing. They are initialised in the order of their
    // declaration.
    explicit ImageState(const wchar_t* state)
        : existed_(KeyExists()), saved_(testsupport::RegGetString(HKEY_LOCAL_MACHINE, kKey, L"ImageState")) {
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, kKey, L"ImageState", state);
    }
    // A key left behind without the value reads as audit mode to the engine.
    ~ImageState() {
        // Three ways back: the old value is written again, or only the value is deleted if the key
        // was there without it, or the whole key goes if it was not there.
        if (saved_) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kKey, L"ImageState", *saved_);
        else if (existed_) testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kKey, L"ImageState");
        else testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kKey);
    }
    // A copy would put the registry back a second time, possibly in the middle of another test.
    ImageState(const ImageState&) = delete;
    ImageState& operator=(const ImageState&) = delete;

private:
    static bool KeyExists() {
        HKEY key = nullptr;
        // Asks for the 64-bit view, so a 32-bit build of the test is not redirected to another
        // key.
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
        ::RegCloseKey(key);
        return true;
    }

    static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";
    bool existed_;
    std::optional<std::wstring> saved_;
};

constexpr char kBootOptimizePushed[] = "get CmdSpeedBoot::BootOptimize 1\npush 0\n";

TEST(SpeedBootTransport, BootOptimizeDoesNothingInAuditMode) {
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    // Stands before the session, so the state is set when the server starts and is put back only
    // after the server has ended.
    ImageState audit(L"IMAGE_STATE_UNDEPLOYABLE");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::BootOptimize", L"push"}), kBootOptimizePushed);
    // There was no marker at the start, and outside audit mode this push would have written "3".
    EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));
}

// No marker: "3"; "2": nothing; "1": the follow-up after 30 s on the
// server's base timer window.
TEST(SpeedBootTransport, BootOptimizeMovesTheMarker) {
    constexpr DWORD kFollowUpDelayMs = 30000;  // the server's timer for marker "1"
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    ImageState complete(L"IMAGE_STATE_COMPLETE");
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::BootOptimize", L"push"}), kBootOptimizePushed);
    // The first run on a machine without a marker only writes "3".
    EXPECT_EQ(machine.Marker(), L"3");
    machine.SetMarker(L"2");
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::BootOptimize", L"push"}), kBootOptimizePushed);
    EXPECT_EQ(machine.Marker(), L"2");

    machine.SetMarker(L"1");
    // The follow-up's timer starts within the push, after this mark.
    const DWORD pushed = ::GetTickCount();
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::BootOptimize", L"push"}), kBootOptimizePushed);
    // The time is the check: nothing moves until the follow-up's delay is
    // nearly over.
    const DWORD quiet = kFollowUpDelayMs - 5000;
    // The unsigned difference stays right when the tick count wraps round to zero.
    const DWORD spent = ::GetTickCount() - pushed;
    // The comparison also keeps the subtraction from going below zero, which would turn into a
    // sleep of weeks. If the push took 2 s, 23 s are left of the 25.
    if (spent < quiet) ::Sleep(quiet - spent);
    EXPECT_EQ(machine.Marker(), L"1");  // not before its time
    // The wait has 30 s more than the whole delay, so a slow machine doesn't fail the test.
    testsupport::WaitFor([&] { return machine.Marker() == L"2"; }, kFollowUpDelayMs + 30000);
    EXPECT_EQ(machine.Marker(), L"2");
    // The program started by the follow-up records its arguments on its own time, so the line is
    // waited for as well.
    const std::vector<std::wstring> bcdedit = WaitForLines(L"bcdedit.exe", 1);
    ASSERT_EQ(bcdedit.size(), 1u);
    // Only the beginning is compared, because the number after it depends on the machine's
    // processors.
    EXPECT_EQ(bcdedit[0].rfind(L"/set numproc ", 0), 0u) << Narrow(bcdedit[0]);
}

// Everything delayed without a restart, then restored on uninstall.
TEST(SpeedBootTransport, SimpleOptimizeAndUninstall) {
    // One entry of each kind: a Run value, a scheduled task and a shortcut in the user's Startup
    // folder. Each is delayed in its own way, so each has to be checked after the optimisation and
    // again after the uninstall.
    startuptest::StartupMachine machine(testsupport::SuiteDir());
    const std::wstring tool = machine.Program(L"tool.exe");
    PutValue(UserRun(), L"A", tool + L" a");
    tasksim::SimTask task;
    task.name = L"T";
    task.path = tool;
    machine.SetTasks({task});
    ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"", L""));
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";

    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::SimpleBootOptimize", L"push"}),
              "get CmdSpeedBoot::SimpleBootOptimize 1\npush 0\n");
    EXPECT_THAT(Values(UserRun()), IsEmpty());
    // The task stays in place and gets a delay of 40 seconds, written as an ISO 8601 duration. The
    // Run value and the shortcut are taken out of their places instead.
    EXPECT_EQ(machine.Tasks()[0].delay, L"PT40S");
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), IsEmpty());
    // The marker goes straight to "2", at which BootOptimize does nothing more.
    EXPECT_EQ(machine.Marker(), L"2");
    EXPECT_THAT(simnb::GetLines(L"Recorder", L"shutdown.exe"), IsEmpty());

    // Uninstalling undoes all three: the value returns with the same text, the task loses its
    // delay and the shortcut is back under its old name. The marker file is deleted, so the
    // machine looks as if the optimisation had never run.
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::UninstallSpeedBoot", L"push"}),
              "get CmdSpeedBoot::UninstallSpeedBoot 1\npush 0\n");
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"A", REG_SZ, tool + L" a"}));
    EXPECT_EQ(machine.Tasks()[0].delay, L"");
    EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
    EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));
}

}  // namespace
