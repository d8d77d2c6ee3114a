// Test-only commands and a fixture that builds the engine in this process:
// the real catalogue, plus a few test prototypes in the "Debug" category.
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/category_tree.h>
#include <ovelcmd/engine/command_processor.h>
#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/shield.h>

#include <ovelbase/Command.h>

#include "engine_seams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What callbacks and commands saw, in order: "enter:Name", "run:Name", ...
inline std::vector<std::wstring>& Events() {
    // Created on first use and shared by the callbacks, the commands and the tests of one source
    // file. EngineTest::SetUp clears it, so a test sees only entries logged after its own start.
    static std::vector<std::wstring> events;
    return events;
}

inline std::wstring NameOf(OVELCMD_HANDLE handle) {
    // Left unfilled: the export must write a terminator even when the handle names nothing.
    // ExportsTest relies on this when it expects an empty name for a deleted command.
    wchar_t name[128];
    OVELCMD_GetCommandName(handle, name, 128);
    return name;
}

// SetUp does not zero this one as it does g_cancelled. It takes the count as a baseline instead,
// because the prototypes are built during SetUp.
inline int g_alive = 0;      // live TestCmd objects
inline int g_cancelled = 0;  // Cancel() calls

// Base of the test commands: counts lives and logs runs.
class TrackedCommand : public Command {
public:
    TrackedCommand() { ++g_alive; }
    ~TrackedCommand() override { --g_alive; }
    void Cancel() override {
        ++g_cancelled;
        Command::Cancel();
    }
    // The derived commands call this first in their own Run, so the entry is logged even when the
    // rest of the run throws.
    void Run() override { Events().push_back(L"run:" + GetSubjectNameW()); }
};

// No names are set here, but the tests look the commands up as "TestCmd::Probe" and so on.
// Renaming the struct or a nested class means changing those texts too.
struct TestCmd {
    // One entry of every type in each list.
    class Probe : public TrackedCommand {
    public:
        Probe() {
            SetDesc(L"Test probe");
            // Positions follow the order of the calls: Value is 0, Text 1, up to Odd at 5. The
            // enums in exports_test.cpp repeat this order for all three lists, so a new entry must
            // be added in both places.
            AddParam(L"Value", OVELCMD_TYPE_VALUE, L"a number");
            AddParam(L"Text", OVELCMD_TYPE_STRING, L"a text");
            AddParam(L"Numbers", OVELCMD_TYPE_VALUE_ARRAY, L"numbers");
            AddParam(L"Texts", OVELCMD_TYPE_STRING_ARRAY, L"texts");
            AddParam(L"Sink", OVELCMD_TYPE_OBSERVER, L"an observer");
            AddParam(L"Odd", 9, L"an unknown type");
            AddResult(L"Out", OVELCMD_TYPE_VALUE, L"Value + 1");
            AddResult(L"OutText", OVELCMD_TYPE_STRING, L"a text");
            AddResult(L"OutNumbers", OVELCMD_TYPE_VALUE_ARRAY, L"numbers");
            AddResult(L"OutTexts", OVELCMD_TYPE_STRING_ARRAY, L"texts");
            AddEvent(L"Ev", OVELCMD_TYPE_VALUE, L"a number");
            AddEvent(L"EvText", OVELCMD_TYPE_STRING, L"a text");
            AddEvent(L"EvNumbers", OVELCMD_TYPE_VALUE_ARRAY, L"numbers");
            AddEvent(L"EvTexts", OVELCMD_TYPE_STRING_ARRAY, L"texts");
            AddEvent(L"EvSink", OVELCMD_TYPE_OBSERVER, L"an observer");
        }
        // The new object has the lists that the constructor builds but none of the values stored
        // in this one. Whoever calls this has to see to its deletion.
        Command* GetInstance() override { return new Probe; }
        void Run() override {
            TrackedCommand::Run();
            int value = 0;
            GetParam(0, value);
            // Links input to output so that a test can tell the run took place: parameter 0
            // holding 41 gives result 0 holding 42.
            SetResult(0, value + 1);
        }
    };

    // Goes on working after Run: its run flag stays set.
    class StaysRunning : public TrackedCommand {
    public:
        StaysRunning() { SetDesc(L"Keeps running"); }
        Command* GetInstance() override { return new StaysRunning; }
        void Run() override {
            TrackedCommand::Run();
            SetRunFlag(true);
        }
    };

    // Has no Run of its own, so an unwanted run would still show up in Events() through
    // TrackedCommand::Run.
    class Disabled : public TrackedCommand {
    public:
        Disabled() {
            SetDesc(L"Cannot execute");
            EnableExecute(false);
        }
        Command* GetInstance() override { return new Disabled; }
    };

    class Throws : public TrackedCommand {
    public:
        Throws() { SetDesc(L"Run reads a parameter it does not have"); }
        Command* GetInstance() override { return new Throws; }
        void Run() override {
            TrackedCommand::Run();
            int value = 0;
            // The constructor adds no parameters, so position 3 lies outside the list. The
            // exception leaves Run after the "run:" entry has been logged.
            GetParam(3, value);  // CommandDescException
        }
    };

    // Registered twice: a lookup by name must find the first one.
    class Twice : public TrackedCommand {
    public:
        Twice() { SetDesc(L"Registered in two categories"); }
        Command* GetInstance() override { return new Twice; }
    };
};

inline void EnterA(OVELCMD_HANDLE h) { Events().push_back(L"enterA:" + NameOf(h)); }
inline void EnterB(OVELCMD_HANDLE h) { Events().push_back(L"enterB:" + NameOf(h)); }
inline void ExitA(OVELCMD_HANDLE h) {
    // The same callback reports an ordinary exit and a trashed command, and the prefix tells them
    // apart: "exitA:Name" or "trashA:Name". The parentheses are needed because + binds tighter
    // than the conditional operator.
    Events().push_back((OVELCMD_IsTrashCommand(h) ? L"trashA:" : L"exitA:") + NameOf(h));
}
inline void ExitB(OVELCMD_HANDLE h) {
    Events().push_back((OVELCMD_IsTrashCommand(h) ? L"trashB:" : L"exitB:") + NameOf(h));
}
inline void Watch(OVELCMD_HANDLE h) {
    Events().push_back((OVELCMD_IsTrashCommand(h) ? L"trashW:" : L"watch:") + NameOf(h));
}

// The engine's clock during a test. It moves only when a test assigns it, so timing rules can be
// checked without waiting.
inline DWORD g_tick = 1000;
inline DWORD FakeTick() { return g_tick; }

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        g_cancelled = 0;
        g_tick = 1000;
        // Installed before the catalogue is built, so that the engine has the fake clock from the
        // start of the test.
        ovelcmd::seams::SetTickSource(&FakeTick);
        ovelcmd::SetUacFlag(true);
        ovelcmd::BuildCommandCatalogue();
        ovelcmd::CategoryRecord* debug = ovelcmd::FindCategoryById(L"Debug");
        // Leaves SetUp on failure, before the loop dereferences the pointer.
        ASSERT_NE(debug, nullptr);
        // The casts give the braced list one element type, which a range-for over it requires.
        // Probe stays first because exports_test.cpp reads command 0 of this category and expects
        // it.
        for (Command* prototype : {static_cast<Command*>(new TestCmd::Probe), static_cast<Command*>(new TestCmd::StaysRunning),
                                   static_cast<Command*>(new TestCmd::Disabled), static_cast<Command*>(new TestCmd::Throws),
                                   static_cast<Command*>(new TestCmd::Twice)})
            ovelcmd::AddCommandToCategory(*debug, prototype);
        ovelcmd::AddCommandToCategory(*ovelcmd::FindCategoryById(L"Settings"), new TestCmd::Twice);
        // Must come after the last prototype: the five above and the second Twice are then part of
        // the baseline, so InstancesAlive() starts at 0.
        prototypes_alive_ = g_alive;
    }

    void TearDown() override {
        // Detaches every callback pair of this header, whether or not the test attached it, so
        // none of them is left for the next test.
        OVELCMD_DetachCmdMonitor(&EnterA, &ExitA);
        OVELCMD_DetachCmdMonitor(&EnterB, &ExitB);
        OVELCMD_DetachCmdObserver(&Watch);
        OVELCMD_Release();
        // Reset after the release, so the engine runs on the fake clock until it is shut down.
        ovelcmd::seams::SetTickSource(nullptr);
        ovelcmd::SetUacFlag(true);
    }

    // Pushes at the given tick.
    static int PushAt(DWORD tick, OVELCMD_HANDLE command, int flag = 1) {
        // The tick stays at this value after the call, so later engine calls in the test see it
        // too.
        g_tick = tick;
        return OVELCMD_PushCommand(command, flag);
    }

    // Live test commands other than the prototypes.
    int InstancesAlive() const { return g_alive - prototypes_alive_; }

    int prototypes_alive_ = 0;
};

}  // namespace
