#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/model_startup.h>

#include "engine_seams.h"

#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_trace;
void Collect(const wchar_t* text) { g_trace.push_back(text); }

// OVELCMD_Init runs once per load, so this one test holds all its checks.
TEST(ModelStartupTest, InitRunsOnceAndFillsWhatItOwns) {
    testsupport::ScopedSimInstance machine(L"model-startup");
    ovelcmd::SetMenuSupport(ovelcmd::MenuEntry::DockingSound, 1);
    ovelcmd::HotspotLibraryInitialised() = 1;
    ovelcmd::seams::SetTraceSink(&Collect);

    OVELCMD_Init();
    const std::vector<std::wstring> first = g_trace;
    OVELCMD_Init();

    ovelcmd::seams::SetTraceSink(nullptr);
    // Every model that has a start-up, in table order, then the final steps.
    std::vector<std::wstring> expected;
    const ovelcmd::StartupTables tables = ovelcmd::Startup();
    auto add = [&expected](const ovelcmd::StartupStep* steps, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!steps[i].start) continue;
            expected.push_back(std::wstring(steps[i].model) + L": start");
            expected.push_back(std::wstring(steps[i].model) + L": done");
        }
    };
    add(tables.models, tables.model_count);
    add(tables.final_steps, tables.final_count);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(first.front(), L"PC model information: start");
    EXPECT_EQ(g_trace, first);  // the second call did nothing
    // No hotspot library beside the tests.
    EXPECT_EQ(ovelcmd::HotspotLibrary(), nullptr);
    EXPECT_EQ(ovelcmd::HotspotLibraryInitialised(), 0);
    // Docking sound is always set, even over an entry filled before.
    EXPECT_TRUE(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::DockingSound).filled);
    EXPECT_EQ(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::DockingSound).supported, 0);
}

TEST(ModelStartupTest, StartUpOrderHoldsEveryModel) {
    const ovelcmd::StartupTables tables = ovelcmd::Startup();
    EXPECT_EQ(tables.model_count, 22u);
    ASSERT_EQ(tables.probe_count, static_cast<std::size_t>(ovelcmd::MenuEntry::Count));
    for (std::size_t i = 0; i < tables.probe_count; ++i)
        EXPECT_EQ(static_cast<std::size_t>(tables.probes[i].entry), i);
    EXPECT_EQ(tables.final_count, 1u);
}

}  // namespace
