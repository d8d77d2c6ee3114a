// The boot optimiser as its own process under Wine: which command lines
// run a mode, the checks that end it silently, and each mode on a machine
// of the test's own.
#include "speed_boot_fixture.h"

#include <testsupport/process.h>

#include <ovel/unique_handle.h>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using sbtest::RegValue;
using startuptest::MachineRun32;
using startuptest::PutValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Runs the program with exactly this text after its quoted path; the exit
// code, or STILL_ACTIVE when it did not end in time.
DWORD RunSpeedBoot(const std::wstring& tail, DWORD timeoutMs = 60000, const std::wstring& folder = L"") {
    const std::wstring program = testsupport::SuiteDir() + L"QVDSpeedBoot.exe";
    std::wstring line = L"\"" + program + L"\"" + tail;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        const DWORD error = ::GetLastError();
        ADD_FAILURE() << "the program did not start: error " << error;
        return error ? error : ERROR_FILE_NOT_FOUND;
    }
    ovel::UniqueHandle process(info.hProcess);
    ovel::UniqueHandle thread(info.hThread);
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        return STILL_ACTIVE;
    }
    ::GetExitCodeProcess(process.get(), &code);
    return code;
}

// A live HKCU entry "A", a parked HKLM entry "B" and the parked marker.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : machine(testsupport::SuiteDir()), complete(L"IMAGE_STATE_COMPLETE") {
        a = sbtest::RecordingProgram(machine, L"a.exe");
        b = sbtest::RecordingProgram(machine, L"b.exe");
        PutValue(UserRun(), L"A", a);
        PutValue(Store(L"HKLM"), L"B", b);
        machine.SetMarker(L"2");
    }

    void ExpectUntouched(const std::string& what, const wchar_t* marker = L"2") const {
        EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"A", REG_SZ, a})) << what;
        EXPECT_THAT(Values(Store(L"HKLM")), ElementsAre(RegValue{L"B", REG_SZ, b})) << what;
        EXPECT_THAT(Values(Store(L"HKCU")), IsEmpty()) << what;
        EXPECT_THAT(Values(MachineRun32()), IsEmpty()) << what;
        EXPECT_EQ(machine.Marker(), marker) << what;
        EXPECT_THAT(sbtest::Calls(), IsEmpty()) << what;
    }

    startuptest::StartupMachine machine;
    sbtest::ImageState complete;
    std::wstring a, b;
};

TEST_F(ProgramTest, OnlyAWholeSwitchInAnyCaseRunsAMode) {
    for (const wchar_t* tail : {L"", L" /s ", L" /s x", L" /simpleOptimize now", L" /unknown", L" simpleOptimize"}) {
        EXPECT_EQ(RunSpeedBoot(tail, 60000), 0u) << Narrow(tail);
        ExpectUntouched(Narrow(tail));
    }
}

TEST_F(ProgramTest, OptimisationParksTheEntriesAndKeepsTheMarker) {
    for (const wchar_t* tail : {L" /SIMPLEOPTIMIZE", L"    /simpleoptimize"}) {
        PutValue(UserRun(), L"A", a);
        EXPECT_EQ(RunSpeedBoot(tail), 0u) << Narrow(tail);
        EXPECT_THAT(Values(UserRun()), IsEmpty()) << Narrow(tail);
        EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"A", REG_SZ, a})) << Narrow(tail);
        EXPECT_THAT(Values(Store(L"Native\\HKCU")), IsEmpty()) << Narrow(tail);
        EXPECT_EQ(machine.Marker(), L"2");
    }
    EXPECT_THAT(sbtest::Calls(), IsEmpty());
}

TEST_F(ProgramTest, RestoreRunPutsTheParkedEntriesBackAndDeletesTheMarker) {
    EXPECT_EQ(RunSpeedBoot(L" /uninst"), 0u);
    EXPECT_THAT(Values(MachineRun32()), ElementsAre(RegValue{L"B", REG_SZ, b}));
    EXPECT_THAT(Values(Store(L"HKLM")), IsEmpty());
    EXPECT_THAT(Values(UserRun()), ElementsAre(RegValue{L"A", REG_SZ, a}));
    EXPECT_FALSE(startuptest::IsFile(machine.MarkerPath()));
}

// Windows still in set-up, or another instance running: nothing is done.
TEST_F(ProgramTest, SetUpStateAndASecondInstanceEndTheProgramSilently) {
    {
        sbtest::ImageState setup(L"IMAGE_STATE_UNDEPLOYABLE");
        EXPECT_EQ(RunSpeedBoot(L" /simpleOptimize", 60000), 0u);
        ExpectUntouched("in set-up");
    }
    ovel::UniqueHandle first(::CreateMutexW(nullptr, FALSE, L"QVDSpeedBoot.exe"));
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(RunSpeedBoot(L" /simpleOptimize", 60000), 0u);
    ExpectUntouched("second instance");
}

TEST_F(ProgramTest, TheMarkerLiesBesideTheProgramWhateverTheCurrentFolder) {
    ::DeleteFileW(machine.MarkerPath().c_str());
    EXPECT_EQ(RunSpeedBoot(L" /simpleOptimize", 60000, machine.Programs()), 0u);
    EXPECT_EQ(machine.Marker(), L"2");
    EXPECT_FALSE(startuptest::IsFile(machine.Programs() + L"BootCom.esum"));
    EXPECT_THAT(Values(Store(L"HKCU")), ElementsAre(RegValue{L"A", REG_SZ, a}));
}

// Without the parked marker the log-on run ends at once; with it, it starts
// the parked entries and ends by itself once the settling time is over.
TEST_F(ProgramTest, LogonRunStartsTheParkedEntriesAndEnds) {
    machine.SetMarker(L"1");
    EXPECT_EQ(RunSpeedBoot(L" /s", 60000), 0u);
    ExpectUntouched("marker 1", L"1");

    // A busy machine holds the starts back until the two-minute deadline.
    machine.SetMarker(L"2");
    EXPECT_NE(RunSpeedBoot(L" /S", 150000), STILL_ACTIVE);
    EXPECT_THAT(sbtest::WaitForCalls(1), ElementsAre(L"b.exe"));
    EXPECT_THAT(Values(Store(L"HKLM")), ElementsAre(RegValue{L"B", REG_SZ, b}));
    EXPECT_EQ(machine.Marker(), L"2");
}

}  // namespace
