// Handles of objects that die, and objects used by one thread while another
// discards them.
#include "engine_fixture.h"

#include "handle_table.h"

#include <ovel/unique_handle.h>

#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace {

std::vector<OVELCMD_HANDLE> g_reported;
void Record(OVELCMD_HANDLE h) { g_reported.push_back(h); }

using HandleLifetimeTest = EngineTest;

TEST_F(HandleLifetimeTest, ADeadEngineObjectsHandleIsNotInheritedByTheNextObjectAtItsAddress) {
    alignas(TestCmd::Probe) unsigned char storage[sizeof(TestCmd::Probe)];
    g_reported.clear();
    OVELCMD_AttachCmdObserver(&Record);

    auto* first = new (storage) TestCmd::Probe;
    ovelcmd::ObserverRelay().Update(first);  // an engine object that reports by itself
    OVELCMD_DetachCmdObserver(&Record);
    ASSERT_EQ(g_reported.size(), 1u);
    const OVELCMD_HANDLE reported = g_reported[0];
    EXPECT_EQ(NameOf(reported), L"TestCmd::Probe");

    first->~Probe();
    EXPECT_EQ(NameOf(reported), L"");
    EXPECT_EQ(ovelcmd::Handles().HandleOf(storage), 0u);

    // A caller's new instance at the same address gets an entry of its own:
    // it can be pushed, or deleted by its caller.
    auto* second = new (storage) TestCmd::Probe;
    const OVELCMD_HANDLE mine = ovelcmd::Handles().Add(ovelcmd::HandleKind::Instance, second, ovelcmd::Holder::Caller);
    EXPECT_NE(mine, reported);
    EXPECT_EQ(ovelcmd::Handles().TakeForDeletion(mine), second);
    EXPECT_NE(ovelcmd::Handles().Add(ovelcmd::HandleKind::Instance, second, ovelcmd::Holder::Caller), 0u);
    EXPECT_TRUE(ovelcmd::Handles().TakeForProcessor(second));
    second->~Probe();
    EXPECT_EQ(ovelcmd::Handles().HandleOf(storage), 0u);
}

TEST_F(HandleLifetimeTest, AnObjectInUseByAnotherThreadIsDeletedOnlyAfterThatUseEnds) {
    const int before = g_alive;
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    std::atomic<bool> deleted{false};
    std::thread deleter;
    {
        auto found = ovelcmd::LookupInstance(h);
        ASSERT_TRUE(found);
        deleter = std::thread([&] {
            OVELCMD_DeleteCommand(h);
            deleted = true;
        });
        // The time is the check: a delete that did not wait for the use would
        // have returned long before.
        ::Sleep(200);
        EXPECT_FALSE(deleted);
        EXPECT_EQ(found->GetCommandDesc()->GetCommandNameW(), L"TestCmd::Probe");
        EXPECT_EQ(g_alive, before + 1);
    }
    deleter.join();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(g_alive, before);
    EXPECT_EQ(NameOf(h), L"");
}

TEST_F(HandleLifetimeTest, TheUsingThreadMayItselfDeleteWhatItUses) {
    const int before = g_alive;
    OVELCMD_HANDLE h = OVELCMD_GetCommand(L"TestCmd::Probe");
    auto found = ovelcmd::LookupCommand(h);
    OVELCMD_DeleteCommand(h);  // returns: only other threads' uses are waited for
    EXPECT_EQ(g_alive, before);
    EXPECT_EQ(NameOf(h), L"");
}

// ---- Two threads pushing while sweeps discard ------------------------------

std::atomic<int> g_quiet_alive{0};
std::atomic<DWORD> g_shared_tick{1000};
std::atomic<int> g_trash_seen{0};
std::atomic<int> g_bad_names{0};

DWORD SharedTick() { return g_shared_tick.load(); }

class Quiet : public Command {
public:
    Quiet() {
        ++g_quiet_alive;
        SetDesc(L"Runs and does nothing");
        AddParam(L"Value", OVELCMD_TYPE_VALUE, L"a number");
    }
    ~Quiet() override { --g_quiet_alive; }
    Command* GetInstance() override { return new Quiet; }
};

void CheckName(OVELCMD_HANDLE h) {
    wchar_t name[64];
    OVELCMD_GetCommandName(h, name, 64);
    if (std::wstring(name) != L"Quiet") ++g_bad_names;
    if (OVELCMD_IsTrashCommand(h)) ++g_trash_seen;
}

TEST_F(HandleLifetimeTest, TwoThreadsPushWhileSweepsDiscardTheirCommands) {
    ovelcmd::AddCommandToCategory(*ovelcmd::FindCategoryById(L"Debug"), new Quiet);
    ovelcmd::seams::SetTickSource(&SharedTick);
    OVELCMD_AttachCmdObserver(&CheckName);
    g_trash_seen = 0;
    g_bad_names = 0;

    constexpr int kPushes = 400;
    std::atomic<int> pushers_left{2};
    std::atomic<int> unreadable{0};
    // The pushers start once the sweeps have: on a loaded machine they could
    // otherwise be done before the first sweep.
    std::atomic<bool> sweeping{false};
    auto pusher = [&] {
        while (!sweeping) std::this_thread::yield();
        for (int i = 0; i < kPushes; ++i) {
            OVELCMD_HANDLE h = OVELCMD_GetCommand(L"Quiet");
            OVELCMD_SetParamValue(h, 0, i);
            OVELCMD_PushCommand(h, 1);
            // Kept or already discarded by the sweeper: named right or not found.
            wchar_t name[64];
            OVELCMD_GetCommandName(h, name, 64);
            const std::wstring text = name;
            if (!text.empty() && text != L"Quiet") ++unreadable;
        }
        --pushers_left;
    };
    std::thread a(pusher);
    std::thread b(pusher);
    int sweeps = 0;
    // Three more sweeps after the last push: what it kept is stamped, and two
    // sweeps later past its 45 s, however the threads were scheduled.
    for (int after = 0; pushers_left > 0 || after++ < 3;) {
        g_shared_tick += 30000;  // every second sweep finds stamps past 45 s
        ovelcmd::Processor().Sweep(false);
        ++sweeps;
        sweeping = true;
    }
    a.join();
    b.join();
    OVELCMD_DetachCmdObserver(&CheckName);

    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(g_bad_names, 0);
    EXPECT_GT(g_trash_seen, 0) << sweeps << " sweeps discarded nothing";
    // Everything pushed is either kept or gone; release takes the rest.
    EXPECT_EQ(g_quiet_alive, static_cast<int>(ovelcmd::Processor().KeptCount()) + 1);
    OVELCMD_Release();
    EXPECT_EQ(g_quiet_alive, 0);
}

// ---- Release while lookups by name run on other threads --------------------

std::atomic<bool> g_copy_outlived{true};
HANDLE g_copy_started = nullptr;

// A prototype whose copy takes long enough for a release to come in between.
class SlowToCopy : public Command {
public:
    SlowToCopy() { SetDesc(L"Takes its time to make an instance"); }
    ~SlowToCopy() override {
        if (copying_) g_copy_outlived = false;
    }
    Command* GetInstance() override {
        copying_ = true;
        ::SetEvent(g_copy_started);
        ::Sleep(300);
        copying_ = false;
        return new SlowToCopy;
    }

private:
    std::atomic<bool> copying_{false};
};

TEST_F(HandleLifetimeTest, ReleaseDestroysAPrototypeOnlyAfterALookupOfItEnds) {
    ovelcmd::AddCommandToCategory(*ovelcmd::FindCategoryById(L"Debug"), new SlowToCopy);
    g_copy_outlived = true;
    ovel::UniqueHandle started(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_copy_started = started.get();
    OVELCMD_HANDLE made = 0;
    std::thread lookup([&] { made = OVELCMD_GetCommand(L"SlowToCopy"); });
    ASSERT_EQ(::WaitForSingleObject(started.get(), 30000), WAIT_OBJECT_0);
    OVELCMD_Release();
    lookup.join();
    EXPECT_TRUE(g_copy_outlived);
    // The instance made before the release is its caller's; the name is gone.
    EXPECT_EQ(NameOf(made), L"SlowToCopy");
    OVELCMD_DeleteCommand(made);
    EXPECT_EQ(OVELCMD_GetCommand(L"SlowToCopy"), 0u);
    g_copy_started = nullptr;
}

// Walks the categories and looks commands up by name until told to stop,
// counting its passes; counts what it read that no live catalogue holds.
void WalkCatalogue(const std::atomic<bool>& stop, std::atomic<int>& passes, std::atomic<int>& found,
                   std::atomic<int>& garbled) {
    while (!stop) {
        const OVELCMD_CATEGORY root = OVELCMD_GetRootCategory();
        for (int c = 0; c < OVELCMD_GetChildCategoryCount(root); ++c) {
            const OVELCMD_CATEGORY category = OVELCMD_GetCategory(root, c);
            for (int i = 0; i < OVELCMD_GetCategoryCommandCount(category); ++i) {
                const std::wstring name = NameOf(OVELCMD_GetCategoryCommand(category, i));
                if (!name.empty() && name.find(L"Cmd") == std::wstring::npos) ++garbled;
            }
        }
        if (OVELCMD_HANDLE h = OVELCMD_GetCommand(L"CmdIsUACEnabled")) {
            ++found;
            if (NameOf(h) != L"CmdIsUACEnabled") ++garbled;
            OVELCMD_DeleteCommand(h);
        }
        OVELCMD_IsShieldEnabled(L"CmdEnableUAC");
        ++passes;
    }
}

// Yields until the walkers have made this many passes in all.
bool WaitForPasses(const std::atomic<int>& passes, int count) {
    const ULONGLONG deadline = ::GetTickCount64() + 30000;
    while (passes < count)
        if (::GetTickCount64() > deadline) return false;
        else std::this_thread::yield();
    return true;
}

TEST_F(HandleLifetimeTest, LookupsOnTwoThreadsRunThroughRepeatedReleases) {
    std::atomic<int> found{0};
    std::atomic<int> garbled{0};
    for (int round = 0; round < 20; ++round) {
        ovelcmd::BuildCommandCatalogue();
        std::atomic<bool> stop{false};
        std::atomic<int> passes{0};
        std::thread a(WalkCatalogue, std::cref(stop), std::ref(passes), std::ref(found), std::ref(garbled));
        std::thread b(WalkCatalogue, std::cref(stop), std::ref(passes), std::ref(found), std::ref(garbled));
        // The release falls after a varying number of whole passes, however
        // the threads are scheduled, and passes run on after it.
        EXPECT_TRUE(WaitForPasses(passes, 2 + round % 4 * 3));
        OVELCMD_Release();
        EXPECT_TRUE(WaitForPasses(passes, passes + 2));
        stop = true;
        a.join();
        b.join();
        EXPECT_EQ(OVELCMD_GetCommand(L"CmdIsUACEnabled"), 0u);
    }
    EXPECT_EQ(garbled, 0);
    EXPECT_GT(found, 0);
}

}  // namespace
