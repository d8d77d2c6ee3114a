// The watcher sleeps between changes and calls back on each: a change must
// reach it whether it came before the watch was armed, while the component
// existed, after a clear deleted the component's or the instance's key, or
// in the instance the process names after the watch started.
#include <simwatch/watcher.h>

#include <simnb/state.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

constexpr wchar_t kComponent[] = L"WatchTest";
constexpr DWORD kSeenMs = 15000;

// A watcher that records the level its last call saw.
class Seen {
public:
    Seen()
        : watcher_(std::make_unique<simwatch::ComponentWatcher>(
              kComponent, [this] { level_ = simnb::GetDword(kComponent, L"Level", 0); })) {}
    bool Sees(DWORD level) const {
        return testsupport::PumpUntil([&] { return level_.load() == level; }, kSeenMs);
    }

private:
    std::atomic<DWORD> level_{0xFFFFFFFF};
    std::unique_ptr<simwatch::ComponentWatcher> watcher_;  // last: stopped before level_ goes
};

TEST(SimWatch, AChangeMadeAsTheWatchStartsIsSeen) {
    testsupport::ScopedSimInstance machine(L"simwatch");
    Seen seen;
    ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 7));
    EXPECT_TRUE(seen.Sees(7));
}

TEST(SimWatch, EachChangeIsSeenAlsoAfterTheComponentOrTheMachineWasCleared) {
    testsupport::ScopedSimInstance machine(L"simwatch");
    ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 1));
    Seen seen;
    ASSERT_TRUE(seen.Sees(1));

    struct Step {
        const char* what;
        const wchar_t* clear;  // nullptr: nothing cleared first
        DWORD level;
    };
    const Step steps[] = {
        {"a value changed", nullptr, 2},
        {"after the component's key was deleted", kComponent, 3},
        {"after the whole machine was cleared", L"", 4},
        {"again, the key made anew by the store", nullptr, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.clear) {
            ASSERT_TRUE(simnb::Clear(step.clear));
        }
        ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", step.level));
        EXPECT_TRUE(seen.Sees(step.level));
    }
}

// A test names its own instance after the stand-in's watcher has started:
// the changes of that instance are seen, old or new keys alike.
TEST(SimWatch, ChangesOfAnInstanceNamedAfterTheWatchStartedAreSeen) {
    testsupport::ScopedSimInstance first(L"simwatch");
    ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 1));
    Seen seen;
    ASSERT_TRUE(seen.Sees(1));
    {
        testsupport::ScopedSimInstance second(L"simwatch-second");
        ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 2));
        EXPECT_TRUE(seen.Sees(2)) << "a key made in the new instance";
        ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 3));
        EXPECT_TRUE(seen.Sees(3)) << "a value changed in it";
    }
    ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 4));
    EXPECT_TRUE(seen.Sees(4)) << "the first instance again";
}

// The process goes back and forth between instances that exist already:
// naming one makes no key, so only the naming itself can tell the watch.
TEST(SimWatch, ChangesAreSeenAfterEachSwitchBetweenExistingInstances) {
    testsupport::ScopedSimInstance first(L"simwatch");
    const std::wstring one = first.Name();
    const std::wstring two = one + L"-other";
    ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 1));
    simnb::UseInstance(two.c_str());
    ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", 1));
    simnb::UseInstance(one.c_str());
    Seen seen;
    ASSERT_TRUE(seen.Sees(1));

    struct Step {
        const std::wstring* instance;
        DWORD level;
    };
    const Step steps[] = {{&two, 2}, {&one, 3}, {&two, 4}, {&two, 5}, {&one, 6}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "level " << step.level);
        simnb::UseInstance(step.instance->c_str());
        ASSERT_TRUE(simnb::SetDword(kComponent, L"Level", step.level));
        EXPECT_TRUE(seen.Sees(step.level));
    }
    simnb::UseInstance(two.c_str());
    simnb::Clear();
    simnb::UseInstance(one.c_str());
}

}  // namespace
