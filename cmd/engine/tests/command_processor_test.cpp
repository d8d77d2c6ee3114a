/*
 * Tests the command processor by pushing commands and comparing three things: the push result, the
 * number of commands kept, and a shared log that the callbacks and the test commands write to. A
 * monitor attached in SetUp adds the enterA, exitA and trashA lines. PushAt takes the tick as its
 * first argument, so expiry is tested without waiting. Expiry is driven by pushes: a later push
 * stamps the idle commands it finds unstamped and discards those whose stamp is more than 45000 ms
 * old. Tests clear the log between phases so that each comparison covers only what happened since.
 */
#include "engine_fixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ProcessorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Attached before a test adds callbacks of its own, so A comes first in registration order
        // and its lines precede those of B and Watch.
        OVELCMD_AttachCmdMonitor(&EnterA, &ExitA);
    }
};

TEST_F(ProcessorTest, NullCommandIsHandledAndNothingIsKept) {
    // A null pointer and a zero handle both give 0, the same value as a successful push, so the
    // result alone does not show that something ran.
    EXPECT_EQ(ovelcmd::Processor().Push(nullptr, false), 0);
    EXPECT_EQ(OVELCMD_PushCommand(0, 0), 0);
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 0u);
    EXPECT_THAT(Events(), IsEmpty());
}

struct GateCase {
    bool uac;
    bool shield;
    int flag;
    int result;
    bool runs;
};

class PushGateTest : public ProcessorTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PushGateTest, HoldsShieldedCommandsOnlyWithoutBypassWhileUacIsOn) {
    const GateCase c = GetParam();
    // The gate needs all three conditions: UAC on, shield set and a flag other than 1. {true,
    // true, 2} gives -1 and an empty log, while {false, true, 0} gives 0 and a full run.
    ovelcmd::SetUacFlag(c.uac);
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    OVELCMD_SetShield(h, c.shield ? 1 : 0);

    EXPECT_EQ(PushAt(1000, h, c.flag), c.result);

    if (c.runs) {
        EXPECT_THAT(Events(), ElementsAre(L"enterA:TestCmd::Probe", L"run:TestCmd::Probe", L"exitA:TestCmd::Probe"));
    } else {
        EXPECT_THAT(Events(), IsEmpty());
    }
    // Held or not, the command is kept and later discarded with a trash notice.
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 1u);
    Events().clear();
    OVELCMD_HANDLE other = OVELCMD_GetCommand(L"TestCmd::Disabled");
    // Stamps Probe at 2000. The next push comes 45001 ms later and discards it. The first Disabled
    // command is only stamped by that last push, so it is not due yet, and since Disabled commands
    // do not run, the trash line stands alone.
    PushAt(2000, other);
    PushAt(2000 + 45001, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    EXPECT_THAT(Events(), ElementsAre(L"trashA:TestCmd::Probe"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PushGateTest,
                         ::testing::Values(GateCase{true, true, 0, -1, false},   // held
                                           GateCase{true, true, 2, -1, false},   // any flag but 1 is gated
                                           GateCase{true, true, -1, -1, false},
                                           GateCase{true, true, 1, 0, true},     // flag 1 bypasses
                                           GateCase{false, true, 0, 0, true},    // UAC off
                                           GateCase{true, false, 0, 0, true}));  // not shielded

TEST_F(ProcessorTest, EngineCodeBypassesTheGateAndItsCommandsGetHandles) {
    Command* prototype = ovelcmd::FindCommandByName(ovelcmd::RootCategory(), L"TestCmd::Probe");
    Command* internal = prototype->GetInstance();
    // With the shield on, an ordinary push would be held; the run below therefore shows that the
    // second argument of Push opened the gate.
    internal->EnableShield(true);

    EXPECT_EQ(ovelcmd::Processor().Push(internal, true), 0);

    EXPECT_THAT(Events(), ElementsAre(L"enterA:TestCmd::Probe", L"run:TestCmd::Probe", L"exitA:TestCmd::Probe"));
    // The instance came from GetInstance and not from OVELCMD_GetCommand, so the push is what must
    // have made it known by a handle.
    EXPECT_NE(ovelcmd::HandleOf(internal), 0u);
}

TEST_F(ProcessorTest, CommandThatCannotExecuteIsKeptButNotRun) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Disabled");
    EXPECT_EQ(PushAt(1000, h), 0);
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 1u);
}

TEST_F(ProcessorTest, CommandAlreadyRunningIsRunButItsEndIsNotReported) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    // Set before the push, so the processor finds the command already running: enter and run are
    // still logged, but no exit line follows.
    OVELCMD_SetCommandRunningFlag(h, 1);
    EXPECT_EQ(PushAt(1000, h), 0);
    EXPECT_THAT(Events(), ElementsAre(L"enterA:TestCmd::Probe", L"run:TestCmd::Probe"));
}

TEST_F(ProcessorTest, MonitorsAndObserversAreCalledInRegistrationOrderAndOnlyOnce) {
    OVELCMD_AttachCmdMonitor(&EnterB, &ExitB);
    OVELCMD_AttachCmdObserver(&Watch);
    OVELCMD_AttachCmdMonitor(&EnterA, &ExitA);  // again: no second call
    OVELCMD_AttachCmdObserver(&ExitB);          // already there as an exit callback

    PushAt(1000, OVELCMD_GetCommand(L"TestCmd::Probe"));

    // Exit callbacks and observers share one ordered list without duplicates. ExitB joined it with
    // its monitor, so attaching it as an observer adds nothing, and Watch stays behind it.
    EXPECT_THAT(Events(), ElementsAre(L"enterA:TestCmd::Probe", L"enterB:TestCmd::Probe", L"run:TestCmd::Probe",
                                      L"exitA:TestCmd::Probe", L"exitB:TestCmd::Probe", L"watch:TestCmd::Probe"));

    Events().clear();
    // Each half of a monitor can be removed alone. Detaching EnterA with a null exit leaves ExitA
    // in place, and detaching ExitB as an observer leaves EnterB, which is why enterB and exitA
    // remain below.
    OVELCMD_DetachCmdMonitor(&EnterA, nullptr);
    OVELCMD_DetachCmdObserver(&ExitB);
    PushAt(1000, OVELCMD_GetCommand(L"TestCmd::Probe"));
    EXPECT_THAT(Events(), ElementsAre(L"enterB:TestCmd::Probe", L"run:TestCmd::Probe", L"exitA:TestCmd::Probe",
                                      L"watch:TestCmd::Probe"));
}

TEST_F(ProcessorTest, RunningCommandReportsItsEndThroughTheObservers) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::StaysRunning");
    PushAt(1000, h);
    // Told after Run like any other run; the listener sees it still running.
    EXPECT_THAT(Events(), ElementsAre(L"enterA:TestCmd::StaysRunning", L"run:TestCmd::StaysRunning",
                                      L"exitA:TestCmd::StaysRunning"));
    EXPECT_EQ(OVELCMD_IsCommandRunning(h), 1);

    Events().clear();
    // Clearing the flag is itself the report: the exit line appears without another push.
    OVELCMD_SetCommandRunningFlag(h, 0);
    EXPECT_THAT(Events(), ElementsAre(L"exitA:TestCmd::StaysRunning"));
}

TEST_F(ProcessorTest, ReportsOfUnregisteredSubjectsAreNotForwarded) {
    class Stranger : public Command {
    public:
        Stranger() { SetDesc(L"not in the catalogue"); }
    } stranger;
    // Update is called directly with a command that the engine did not create, so it has no handle
    // to pass on and the report is dropped.
    ovelcmd::Processor().Update(&stranger);
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(ProcessorTest, ExceptionFromRunStaysInsideAndTheCommandIsKept) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Throws");
    EXPECT_EQ(PushAt(1000, h), 0);
    // The exit line is logged although Run threw, so a listener that pairs enter with exit stays
    // balanced.
    EXPECT_THAT(Events(), ElementsAre(L"enterA:TestCmd::Throws", L"run:TestCmd::Throws", L"exitA:TestCmd::Throws"));
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 1u);
}

TEST_F(ProcessorTest, KeptCommandCannotBePushedTwiceOrDeleted) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    PushAt(1000, h);
    Events().clear();

    EXPECT_EQ(PushAt(1000, h), 0);
    // A kept command belongs to the processor, so the delete is ignored. Had it worked, the
    // instance count would be 0 and the name empty.
    OVELCMD_DeleteCommand(h);

    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 1u);
    EXPECT_EQ(InstancesAlive(), 1);
    EXPECT_EQ(NameOf(h), L"TestCmd::Probe");
}

TEST_F(ProcessorTest, HeldCommandCannotBePushedAgain) {
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    OVELCMD_SetShield(h, 1);
    EXPECT_EQ(PushAt(1000, h, 0), -1);
    // Flag 1 would pass the gate, but the held push has already put this command among the kept
    // ones, so it returns 0 without running it.
    EXPECT_EQ(PushAt(1000, h, 1), 0);
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 1u);
}

// A at t; the next push at t + 10 s stamps it; it goes with the first push
// after t + 55 s, and its trash notice still sees a readable handle.
TEST_F(ProcessorTest, IdleCommandIsDiscarded45SecondsAfterTheFirstSweepThatFoundItIdle) {
    OVELCMD_AttachCmdObserver(&Watch);
    const DWORD t = 5000;
    OVELCMD_HANDLE a = OVELCMD_GetCommand(L"TestCmd::Probe");
    PushAt(t, a);
    PushAt(t + 10000, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    // The stamp is t + 10000, so the age here is exactly 45000 ms; the limit must be exceeded, not
    // just reached.
    PushAt(t + 55000, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    EXPECT_EQ(NameOf(a), L"TestCmd::Probe");  // exactly 45000 ms: still kept

    Events().clear();
    PushAt(t + 55001, OVELCMD_GetCommand(L"TestCmd::Disabled"));

    EXPECT_THAT(Events(), ElementsAre(L"trashA:TestCmd::Probe", L"trashW:TestCmd::Probe"));
    EXPECT_EQ(NameOf(a), L"");  // the handle is gone
    EXPECT_EQ(OVELCMD_IsTrashCommand(a), 0);
}

TEST_F(ProcessorTest, CommandWithoutLaterPushIsNotDiscarded) {
    OVELCMD_HANDLE a = OVELCMD_GetCommand(L"TestCmd::Probe");
    PushAt(1000, a);
    // Only the clock moves. Without a push there is no sweep, so age alone discards nothing.
    g_tick = 1000000;
    EXPECT_EQ(NameOf(a), L"TestCmd::Probe");
    EXPECT_EQ(ovelcmd::Processor().KeptCount(), 1u);
}

TEST_F(ProcessorTest, RunningCommandIsNeverDiscardedAndKeepsItsFirstStamp) {
    OVELCMD_HANDLE a = OVELCMD_GetCommand(L"TestCmd::Probe");
    PushAt(1000, a);
    PushAt(2000, OVELCMD_GetCommand(L"TestCmd::Disabled"));  // stamps a at 2000
    OVELCMD_SetCommandRunningFlag(a, 1);
    // The stamp is 498000 ms old by now, but the sweep passes over a running command and leaves
    // its stamp as it was.
    PushAt(500000, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    EXPECT_EQ(NameOf(a), L"TestCmd::Probe");

    OVELCMD_SetCommandRunningFlag(a, 0);
    Events().clear();
    // Had the stamp been reset while the command ran, this push would only stamp it anew. The old
    // one makes it due at once, at an age of 498001 ms.
    PushAt(500001, OVELCMD_GetCommand(L"TestCmd::Disabled"));  // stamp 2000 is long past
    EXPECT_THAT(Events(), ElementsAre(L"trashA:TestCmd::Probe"));
}

TEST_F(ProcessorTest, TickOfZeroLeavesTheCommandUnstamped) {
    OVELCMD_HANDLE a = OVELCMD_GetCommand(L"TestCmd::Probe");
    PushAt(0, a);
    // Zero doubles as the mark for "not stamped". If it counted as a real stamp, the push at 80000
    // would already discard the command; with the stamp at 40000 its age there is 40000 ms, and at
    // 85001 it is 45001 ms.
    PushAt(0, OVELCMD_GetCommand(L"TestCmd::Disabled"));       // tick 0: a stays unstamped
    PushAt(40000, OVELCMD_GetCommand(L"TestCmd::Disabled"));   // stamps a at 40000
    PushAt(80000, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    EXPECT_EQ(NameOf(a), L"TestCmd::Probe");
    PushAt(85001, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    EXPECT_EQ(NameOf(a), L"");
}

TEST_F(ProcessorTest, TickCountWrappingNeitherDiscardsEarlyNorKeepsForEver) {
    // 256 ms before the counter wraps. Adding 45000 gives tick 44744, and unsigned subtraction
    // still yields an age of 45000. Comparing against a precomputed deadline of 44744 would
    // discard the command at the 16 ms push.
    const DWORD stamp = 0xFFFFFF00u;
    OVELCMD_HANDLE a = OVELCMD_GetCommand(L"TestCmd::Probe");
    PushAt(stamp, a);
    PushAt(stamp, OVELCMD_GetCommand(L"TestCmd::Disabled"));         // stamps a
    PushAt(stamp + 0x10, OVELCMD_GetCommand(L"TestCmd::Disabled"));  // 16 ms later
    EXPECT_EQ(NameOf(a), L"TestCmd::Probe");
    PushAt(stamp + 45000, OVELCMD_GetCommand(L"TestCmd::Disabled"));  // wrapped past 0
    EXPECT_EQ(NameOf(a), L"TestCmd::Probe");
    PushAt(stamp + 45001, OVELCMD_GetCommand(L"TestCmd::Disabled"));
    EXPECT_EQ(NameOf(a), L"");
}

// Commands stamped at different sweeps, one of them only after it stopped
// running: each goes with the first push after its own 45000 ms, not before,
// and those due together go in the order they were pushed.
TEST_F(ProcessorTest, EachKeptCommandGoesFortyFiveSecondsAfterItsOwnStamp) {
    // Returns the names from the trash lines, cutting off the seven-character prefix, and clears
    // the log so that each call sees only the pushes since the last one.
    auto trashes = [] {
        std::vector<std::wstring> out;
        for (const std::wstring& e : Events())
            if (e.rfind(L"trashA:", 0) == 0) out.push_back(e.substr(7));
        Events().clear();
        return out;
    };
    auto push = [](DWORD tick, const wchar_t* name) { PushAt(tick, OVELCMD_GetCommand(name)); };
    push(1000, L"TestCmd::Probe");
    OVELCMD_HANDLE running = OVELCMD_GetCommand(L"TestCmd::StaysRunning");
    PushAt(2000, running);                // stamps Probe at 2000
    push(20000, L"TestCmd::Disabled");    // StaysRunning is not stamped while it runs
    push(30000, L"TestCmd::Twice");       // stamps Disabled at 30000
    OVELCMD_SetCommandRunningFlag(running, 0);
    push(40000, L"TestCmd::Disabled");    // stamps StaysRunning and Twice at 40000
    push(47000, L"TestCmd::Disabled");
    EXPECT_THAT(trashes(), IsEmpty());
    push(47001, L"TestCmd::Disabled");
    EXPECT_THAT(trashes(), ElementsAre(L"TestCmd::Probe"));
    push(75000, L"TestCmd::Disabled");
    EXPECT_THAT(trashes(), IsEmpty());
    push(75001, L"TestCmd::Disabled");
    EXPECT_THAT(trashes(), ElementsAre(L"TestCmd::Disabled"));
    // StaysRunning and Twice reach 45001 ms together. The Disabled command pushed at 40000 was
    // stamped at 47000, so it is not due.
    push(85001, L"TestCmd::Disabled");
    EXPECT_THAT(trashes(), ElementsAre(L"TestCmd::StaysRunning", L"TestCmd::Twice"));
}

TEST_F(ProcessorTest, ReleaseCancelsAndDeletesEveryKeptCommandWithoutCallbacks) {
    OVELCMD_AttachCmdObserver(&Watch);
    OVELCMD_HANDLE running = OVELCMD_GetCommand(L"TestCmd::StaysRunning");
    OVELCMD_HANDLE held = OVELCMD_GetCommand(L"TestCmd::Probe");
    OVELCMD_SetShield(held, 1);
    PushAt(1000, running);
    PushAt(1000, held, 0);
    OVELCMD_HANDLE unpushed = OVELCMD_GetCommand(L"TestCmd::Probe");
    ASSERT_EQ(InstancesAlive(), 3);
    Events().clear();

    OVELCMD_Release();

    EXPECT_THAT(Events(), IsEmpty());
    // Both kept commands are cancelled, the one still running and the held one that did not run.
    EXPECT_EQ(g_cancelled, 2);
    EXPECT_EQ(g_alive, 1);  // prototypes and kept commands gone; the unpushed one is its caller's
    EXPECT_EQ(NameOf(running), L"");
    EXPECT_EQ(NameOf(unpushed), L"TestCmd::Probe");
    // A command that was not pushed outlives the release along with its handle, and its caller
    // must still delete it.
    OVELCMD_DeleteCommand(unpushed);
    EXPECT_EQ(g_alive, 0);
}

}  // namespace
