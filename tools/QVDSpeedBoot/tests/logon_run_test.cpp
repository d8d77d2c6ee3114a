// The log-on run on its hidden dialog in this process: timer messages sent
// to the dialog stand for the ticks, a scripted sampler for the processor
// load, recorder copies for the parked programs.
#include "boot_optimize.h"
#include "speed_boot_fixture.h"

#include <testsupport/process.h>

#include <gmock/gmock.h>

#include <pdhmsg.h>

#include <deque>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using sbtest::RegValue;
using startuptest::MachineRun32;
using startuptest::PutValue;
using startuptest::Store;
using startuptest::UserRun;
using startuptest::Values;

// Loads read one per call; the last one repeats. Open can be made to fail.
class ScriptedSampler : public qvd::ProcessorLoadSampler {
public:
    ScriptedSampler(std::deque<LONG> loads, bool opens) : loads_(std::move(loads)), opens_(opens) {}
    PDH_STATUS Open() override { return opens_ ? ERROR_SUCCESS : PDH_INVALID_HANDLE; }
    PDH_STATUS AddCounter() override { return ERROR_SUCCESS; }
    PDH_STATUS Sample() override { return opens_ ? ERROR_SUCCESS : PDH_INVALID_HANDLE; }
    PDH_STATUS ReadLoad(LONG& load) override {
        // An empty script fails in the same way as a sampler that did not open, so front() below
        // is never called on an empty deque.
        if (!opens_ || loads_.empty()) return PDH_INVALID_HANDLE;
        load = loads_.front();
        // The last load is kept, so a script of {90} answers 90 however many ticks a test sends.
        if (loads_.size() > 1) loads_.pop_front();
        return ERROR_SUCCESS;
    }

private:
    std::deque<LONG> loads_;
    bool opens_;
};

// The dialog with its timers and its end written down instead of set.
class RecordedBootOptimize : public qvd::CBootOptimize {
public:
    explicit RecordedBootOptimize(std::unique_ptr<qvd::ProcessorLoadSampler> sampler)
        : CBootOptimize(nullptr, std::move(sampler)) {}

    std::vector<std::wstring> timers;
    // Stays -1 until EndRun is called. IDOK is 1, so a finished run cannot be mistaken for one
    // still going.
    int ended = -1;

protected:
    // Writes down "set <id> <ms>", such as "set 1 500", and creates no real timer, so the run
    // moves on only when a test calls Tick.
    void StartTimer(UINT_PTR id, UINT ms) override {
        timers.push_back(L"set " + std::to_wstring(id) + L" " + std::to_wstring(ms));
    }
    void StopTimer(UINT_PTR id) override { timers.push_back(L"kill " + std::to_wstring(id)); }
    void EndRun(int result) override { ended = result; }
};

class LogonRunTest : public ::testing::Test {
protected:
    LogonRunTest() : machine(testsupport::SuiteDir()) {
        ::SetCurrentDirectoryW(testsupport::SuiteDir().c_str());
        machine.SetMarker(L"2");
    }
    // The window has to go before the object its messages are routed to. Both checks are needed: a
    // test may never call Start, or may have destroyed the window itself.
    ~LogonRunTest() override {
        if (dialog && dialog->m_hWnd) dialog->DestroyWindow();
    }

    // Replaces the previous dialog, so a test that starts twice destroys the first window
    // beforehand, and a reference from the earlier call is dead afterwards. The flag is set before
    // Create because the run already sets its timers during Create.
    RecordedBootOptimize& Start(std::deque<LONG> loads, bool opens = true) {
        dialog = std::make_unique<RecordedBootOptimize>(std::make_unique<ScriptedSampler>(std::move(loads), opens));
        dialog->m_bNoNativeView = FALSE;
        EXPECT_TRUE(dialog->Create(qvd::CBootOptimize::IDD));
        return *dialog;
    }
    // SendMessageW returns only after the handler has run, so the dialog's state can be checked
    // straight away. The programs it starts are separate processes and still need WaitForCalls.
    void Tick(UINT_PTR id) { ::SendMessageW(dialog->m_hWnd, WM_TIMER, id, 0); }
    std::wstring Program(const wchar_t* name) { return sbtest::RecordingProgram(machine, name); }

    startuptest::StartupMachine machine;
    std::unique_ptr<RecordedBootOptimize> dialog;
};

// One start per tick while the load is 30 or less; after the last one the
// settling timer, then the exempt check ends the run.
TEST_F(LogonRunTest, OneStartPerIdleTickInStoreOrder) {
    PutValue(Store(L"HKLM"), L"A", Program(L"a.exe") + L" 1");
    PutValue(Store(L"HKLM"), L"B", Program(L"b.exe") + L" 2");
    PutValue(Store(L"HKCU"), L"C", Program(L"c.exe") + L" 3");
    // Tick by tick: 30 is still idle and starts A, 31 is too busy and starts nothing, 0 starts B,
    // 10 starts C.
    RecordedBootOptimize& run = Start({30, 31, 0, 10});
    EXPECT_THAT(run.timers, ElementsAre(L"set 1 500", L"set 5 120000"));
    EXPECT_FALSE(::IsWindowVisible(run.m_hWnd));

    Tick(1);
    // Waiting after each start keeps the recorded order equal to the start order; two programs
    // launched close together could record themselves either way round.
    EXPECT_THAT(sbtest::WaitForCalls(1), ElementsAre(L"a.exe 1"));
    Tick(1);
    EXPECT_EQ(run.m_cpuLoad, 31);
    // The busy tick read its load but left the position on B, so the entry is delayed and not
    // skipped.
    EXPECT_EQ(run.m_nextStored, 1u);
    Tick(1);
    EXPECT_THAT(sbtest::WaitForCalls(2), ElementsAre(L"a.exe 1", L"b.exe 2"));
    run.timers.clear();
    Tick(1);
    EXPECT_THAT(sbtest::WaitForCalls(3), ElementsAre(L"a.exe 1", L"b.exe 2", L"c.exe 3"));
    // The tick that starts the last entry also stops the idle timer and sets the settling timer;
    // no further tick of timer 1 is needed.
    EXPECT_THAT(run.timers, ElementsAre(L"kill 1", L"set 4 15000"));
    EXPECT_EQ(run.ended, -1);

    run.timers.clear();
    Tick(4);
    EXPECT_THAT(run.timers, ElementsAre(L"kill 4"));
    EXPECT_EQ(run.ended, IDOK);
    // Nothing wrote its Run value back: everything stays stored.
    EXPECT_EQ(Values(Store(L"HKLM")).size(), 2u);
    EXPECT_EQ(Values(Store(L"HKCU")).size(), 1u);
    EXPECT_THAT(Values(Store(L"Exempt")), IsEmpty());
}

// At a steady load of 90 the idle ticks start nothing. Timer 5 then starts the three entries
// together whatever the load, and the settling time after it is 5000 ms instead of 15000.
TEST_F(LogonRunTest, EverythingLeftStartsAtTheDeadline) {
    PutValue(Store(L"HKLM"), L"A", Program(L"a.exe"));
    PutValue(Store(L"HKLM"), L"B", Program(L"b.exe"));
    PutValue(Store(L"HKCU"), L"C", Program(L"c.exe"));
    RecordedBootOptimize& run = Start({90});
    Tick(1);
    Tick(1);
    EXPECT_EQ(run.m_nextStored, 0u);
    run.timers.clear();
    Tick(5);
    EXPECT_THAT(run.timers, ElementsAre(L"kill 1", L"kill 5", L"set 4 5000"));
    EXPECT_EQ(run.m_nextStored, 3u);
    // The three were started in one go, so the order in which they record themselves is not fixed.
    EXPECT_THAT(sbtest::WaitForCalls(3), UnorderedElementsAre(L"a.exe", L"b.exe", L"c.exe"));
    Tick(4);
    EXPECT_EQ(run.ended, IDOK);
}

TEST_F(LogonRunTest, AnEmptyStoreSettlesOnTheFirstTickAndNoLoadReadsAsIdle) {
    // The sampler fails to open here, yet the run goes on. With nothing stored, the first tick
    // goes directly to settling.
    RecordedBootOptimize& run = Start({}, false);
    run.timers.clear();
    Tick(1);
    EXPECT_THAT(run.timers, ElementsAre(L"kill 1", L"set 4 15000"));
    Tick(4);
    EXPECT_EQ(run.ended, IDOK);

    // Without a load counter every tick starts an entry.
    PutValue(Store(L"HKLM"), L"A", Program(L"a.exe"));
    // Start frees the old dialog object, so its window is destroyed first.
    dialog->DestroyWindow();
    Start({}, false);
    Tick(1);
    EXPECT_THAT(sbtest::WaitForCalls(1), ElementsAre(L"a.exe"));
}

// A Run entry whose program does not start leaves the store; a shortcut
// entry keeps its kind value and loses only its working folder.
TEST_F(LogonRunTest, EntriesThatCannotStartAreForgotten) {
    PutValue(Store(L"HKLM"), L"Gone", L"C:\\Nowhere\\gone.exe -x");
    PutValue(Store(L"HKLM"), L"Z", Program(L"z.exe"));
    PutValue(Store(L"StartUp\\User"), L"ovt-gone.lnk", L"C:\\Nowhere\\gone.exe ");
    PutValue(Store(L"WORKINGFOLDER"), L"ovt-gone.lnk", machine.Programs());
    PutValue(Store(L"WORKINGFOLDER"), L"Gone", machine.Programs());
    RecordedBootOptimize& run = Start({0});
    Tick(1);
    // Three entries were stored. "Gone" fails and is taken out of the list, which moves "Z" into
    // position 0; the position must stay at 0, or "Z" would be passed over.
    EXPECT_EQ(run.m_storedItems.Count(), 2u);
    EXPECT_EQ(run.m_nextStored, 0u);
    Tick(1);
    EXPECT_THAT(sbtest::WaitForCalls(1), ElementsAre(L"z.exe"));
    run.timers.clear();
    // The third tick reaches the shortcut, which fails as well. That leaves nothing to start, so
    // the same tick begins settling.
    Tick(1);
    EXPECT_THAT(run.timers, ElementsAre(L"kill 1", L"set 4 15000"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"HKLM")), ElementsAre(L"Z"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"StartUp\\User")), ElementsAre(L"ovt-gone.lnk"));
    EXPECT_THAT(Values(Store(L"WORKINGFOLDER")), IsEmpty());
}

// A program that wrote its Run value back (same name in any case, same
// kind) goes from the store to "Exempt"; its Run value stays.
TEST_F(LogonRunTest, ProgramsThatWroteTheirRunValueBackBecomeExempt) {
    const std::wstring a = Program(L"a.exe");
    // The stored command and type differ from what is written back below, so the check on "Exempt"
    // shows that the stored form is the one kept.
    PutValue(Store(L"HKCU"), L"A", a + L" stored", REG_EXPAND_SZ);
    PutValue(Store(L"HKLM"), L"B", Program(L"b.exe"));
    PutValue(Store(L"HKCU"), L"C", Program(L"c.exe"));
    RecordedBootOptimize& run = Start({0});
    for (int i = 0; i < 3; ++i) Tick(1);
    sbtest::WaitForCalls(3);
    PutValue(UserRun(), L"a", a + L" again");
    PutValue(MachineRun32(), L"C", L"c.exe");  // the other kind
    PutValue(UserRun(), L"QVDSpeedBoot", L"QVDSpeedBoot.exe /s");
    // The Run keys are compared with the store when the settling timer fires, so the values must
    // be written back before this tick.
    Tick(4);
    EXPECT_EQ(run.ended, IDOK);
    EXPECT_THAT(Values(Store(L"Exempt")), ElementsAre(RegValue{L"A", REG_EXPAND_SZ, a + L" stored"}));
    EXPECT_THAT(startuptest::ValueNames(Store(L"HKCU")), ElementsAre(L"C"));
    EXPECT_THAT(startuptest::ValueNames(Store(L"HKLM")), ElementsAre(L"B"));
    EXPECT_THAT(startuptest::ValueNames(UserRun()), ElementsAre(L"QVDSpeedBoot", L"a"));
    // Only A left the list. C was stored as a user entry and came back under the machine key,
    // which does not count as the same entry.
    EXPECT_EQ(run.m_storedItems.Count(), 2u);
}

TEST_F(LogonRunTest, NothingRunsWithoutTheParkedMarker) {
    PutValue(Store(L"HKLM"), L"A", Program(L"a.exe"));
    // The "22" case shows that the marker must match as a whole and not just begin with 2. The
    // empty case stands for a marker file that is not there.
    for (const wchar_t* marker : {L"", L"1", L"3", L"22"}) {
        machine.SetMarker(marker);
        if (!*marker) ::DeleteFileW(machine.MarkerPath().c_str());
        RecordedBootOptimize& run = Start({0});
        MSG message = {};
        // The dialog ends itself with a posted WM_CLOSE. No message loop runs here, so the message
        // is still in the queue and is taken out by hand.
        EXPECT_TRUE(::PeekMessageW(&message, run.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
        EXPECT_THAT(run.timers, IsEmpty());
        EXPECT_EQ(run.m_storedItems.Count(), 0u);
        dialog->DestroyWindow();
    }
    EXPECT_THAT(startuptest::ValueNames(Store(L"HKLM")), ElementsAre(L"A"));
    EXPECT_THAT(sbtest::Calls(), IsEmpty());
}

TEST_F(LogonRunTest, TheDllOfARundllCommandIsLookedForInBothViewsAndOnThePath) {
    const std::wstring dll = machine.Program(L"ovt.dll");
    qvd::CBootOptimize run;
    // Preset to the opposite of the expected result, so the check after the first call proves that
    // the call itself set the flag.
    run.m_bRundllNormalView = FALSE;
    EXPECT_TRUE(run.LocateRundllTarget(L"C:\\windows\\system32\\rundll32.exe \"" + dll + L"\",Entry"));
    EXPECT_TRUE(run.m_bRundllNormalView);
    // A bare DLL name is found through the search path, which clears the flag the previous call
    // had set.
    EXPECT_TRUE(run.LocateRundllTarget(L"rundll32.exe shell32.dll,Control_RunDLL"));
    EXPECT_FALSE(run.m_bRundllNormalView);
    EXPECT_FALSE(run.LocateRundllTarget(L"rundll32.exe C:\\Nowhere\\none.dll,Entry"));
}

}  // namespace
