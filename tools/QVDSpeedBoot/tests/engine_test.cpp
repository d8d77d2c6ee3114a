// The boot optimiser and the engine's start-up manager (through the real
// command server) on one store: what one program parks the other restores,
// and the exempt list the log-on run learns keeps the entry out of the
// engine's list.
#include "speed_boot_fixture.h"

#include <cmdtest/real_engine.h>

#include <testsupport/process.h>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using sbtest::RegValue;
using startuptest::MachineRun32;
using startuptest::PutValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

testsupport::RunResult SpeedBoot(const wchar_t* mode, DWORD timeoutMs = 60000) {
    return testsupport::RunProgram(testsupport::SuiteDir() + L"QVDSpeedBoot.exe", {mode}, timeoutMs);
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : machine(testsupport::SuiteDir()), complete(L"IMAGE_STATE_COMPLETE") {
        tool = machine.Program(L"tool.exe");
    }

    void PutEntries() {
        PutValue(UserRun(), L"A", tool + L" a");
        PutValue(MachineRun32(), L"B", tool + L" b");
        ASSERT_TRUE(startuptest::MakeShortcut(machine.UserStartup() + L"ovt-u.lnk", tool, L"-u", L""));
    }
    void ExpectEntriesInStartup() {
        EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"A", REG_SZ, tool + L" a"}));
        EXPECT_THAT(Values(MachineRun32()), ElementsAre(RegValue{L"B", REG_SZ, tool + L" b"}));
        EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), ElementsAre(L"ovt-u.lnk"));
        for (const wchar_t* kind : {L"HKLM", L"HKCU", L"Native\\HKCU", L"StartUp\\User"})
            EXPECT_THAT(Values(Store(kind)), IsEmpty());
        EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));
    }
    void ExpectEntriesParked() {
        EXPECT_THAT(Values(UserRun()), IsEmpty());
        EXPECT_THAT(Values(MachineRun32()), IsEmpty());
        EXPECT_THAT(startuptest::ShortcutsIn(machine.UserStartup()), IsEmpty());
        EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"A", REG_SZ, tool + L" a"}));
        EXPECT_THAT(Values(Store(L"HKLM")), ElementsAre(RegValue{L"B", REG_SZ, tool + L" b"}));
        EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\User")), ElementsAre(L"ovt-u.lnk"));
        EXPECT_EQ(machine.Marker(), L"2");
    }

    startuptest::StartupMachine machine;
    sbtest::ImageState complete;
    std::wstring tool;
};

TEST_F(EngineTest, ParkedByTheProgramRestoredByTheEngine) {
    PutEntries();
    ASSERT_TRUE(SpeedBoot(L"/simpleOptimize").finished);
    ExpectEntriesParked();
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::UninstallSpeedBoot", L"push"}),
              "get CmdSpeedBoot::UninstallSpeedBoot 1\npush 0\n");
    ExpectEntriesInStartup();
}

TEST_F(EngineTest, ParkedByTheEngineRestoredByTheProgram) {
    PutEntries();
    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    EXPECT_EQ(session.Run({L"get:CmdSpeedBoot::SimpleBootOptimize", L"push"}),
              "get CmdSpeedBoot::SimpleBootOptimize 1\npush 0\n");
    ExpectEntriesParked();
    // On the session's desktop, which this thread has joined.
    ASSERT_TRUE(SpeedBoot(L"/uninst").finished);
    ExpectEntriesInStartup();
}

// The parked entry's program writes its Run value again (here Windows'
// reg.exe does it for it): the log-on run moves it to "Exempt", and the
// engine leaves it out of its list though its Run value is live.
TEST_F(EngineTest, TheExemptListTheLogonRunLearnsIsTheEngines) {
    PutValue(MachineRun32(), L"Other", tool + L" o");
    PutValue(Store(L"HKCU"), L"A",
             testsupport::SystemDir() + L"reg.exe add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v A "
                                        L"/t REG_SZ /d \"" + tool + L"\" /f");
    machine.SetMarker(L"2");
    // A busy machine holds the start back until the two-minute deadline.
    ASSERT_TRUE(SpeedBoot(L"/s", 150000).finished);
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"A", REG_SZ, tool}));
    EXPECT_THAT(Values(Store(L"HKCU")), IsEmpty());
    EXPECT_THAT(startuptest::ValueNames(Store(L"Exempt")), ElementsAre(L"A"));

    cmdtest::RealEngineSession session;
    ASSERT_TRUE(session.Ready()) << "no command server window";
    const std::string list = session.Run({L"get:CmdSpeedBoot::GetItemList", L"push", L"rstr:0"});
    EXPECT_THAT(list, HasSubstr("r0 Other|"));
    EXPECT_THAT(list, Not(HasSubstr("|A|"))) << list;
    EXPECT_THAT(list, Not(HasSubstr("r0 A|"))) << list;
}

}  // namespace
