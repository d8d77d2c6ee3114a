#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/model_startup.h>

#include "engine_seams.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

std::vector<std::wstring> g_trace;
void Collect(const wchar_t* text) { g_trace.push_back(text); }

// OVELCMD_Init runs once per load, so this one test holds all its checks.
TEST(ModelStartupTest, InitRunsOnceAndFillsWhatItOwns) {
    ovelcmd::SetMenuSupport(ovelcmd::MenuEntry::DockingSound, 1);
    ovelcmd::HotspotLibraryInitialised() = 1;
    ovelcmd::seams::SetTraceSink(&Collect);

    OVELCMD_Init();
    const std::vector<std::wstring> first = g_trace;
    OVELCMD_Init();

    ovelcmd::seams::SetTraceSink(nullptr);
    EXPECT_THAT(first, ElementsAre(L"PC model information: start", L"PC model information: done",
                                   L"mobile hotspot: start", L"mobile hotspot: done"));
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
