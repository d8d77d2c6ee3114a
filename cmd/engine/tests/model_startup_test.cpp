#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/catalogue/startup_tables.h>

#include "engine_seams.h"

#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_trace;
void Collect(const wchar_t* text) { g_trace.push_back(text); }

// OVELCMD_Init runs once per load, so this one test holds all its checks.
TEST(ModelStartupTest, InitRunsOnceAndFillsWhatItOwns) {
    testsupport::ScopedSimInstance machine(L"model-startup");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", L"10");  // a notebook
    ovelcmd::SetMenuSupport(ovelcmd::MenuEntry::DockingSound, 1);
    ovelcmd::HotspotLibraryInitialised() = 1;
    ovelcmd::seams::SetTraceSink(&Collect);

    OVELCMD_Init();
    const std::vector<std::wstring> first = g_trace;
    OVELCMD_Init();

    ovelcmd::seams::SetTraceSink(nullptr);
    // Every model that has a start-up, in start-up order, then the final steps.
    std::vector<std::wstring> expected;
    for (const wchar_t* model :
         {L"PC model information", L"power plan and eco mode", L"power scheme values", L"chargeable USB",
          L"silent mode", L"keyboard backlight", L"FFSR and game mode", L"iSCT", L"LCD brightness", L"Bluetooth", L"3G modem",
          L"mobile hotspot", L"wireless network", L"wired network", L"touchpad", L"fast boot", L"fast on", L"fast start",
          L"battery life extender", L"display colour", L"airplane-mode monitor", L"max performance", L"Vardex display",
          L"Shiftora mode requests"}) {
        expected.push_back(std::wstring(model) + L": start");
        expected.push_back(std::wstring(model) + L": done");
    }
    EXPECT_EQ(first, expected);
    EXPECT_EQ(g_trace, first);  // the second call did nothing
    // No hotspot library beside the tests.
    EXPECT_EQ(ovelcmd::HotspotLibrary(), nullptr);
    EXPECT_EQ(ovelcmd::HotspotLibraryInitialised(), 0);
    // Docking sound is always set, even over an entry filled before.
    EXPECT_TRUE(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::DockingSound).filled);
    EXPECT_EQ(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::DockingSound).supported, 0);
    // Colour: anything but a desktop. IRST: not without the FFSR tool.
    EXPECT_TRUE(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::Colour).filled);
    EXPECT_EQ(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::Colour).supported, 1);
    EXPECT_TRUE(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::Irst).filled);
    EXPECT_EQ(ovelcmd::MenuSupportEntry(ovelcmd::MenuEntry::Irst).supported, 0);
}

// The completion lines of the test above, seen by a debugger: each model's
// line once, the chargeable USB's among them.
TEST(ModelStartupTest, EveryInlineStepWritesItsCompletionLine) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const testsupport::DebugCapture capture = testsupport::CaptureDebugOutput(
        self, {L"--gtest_filter=ModelStartupTest.InitRunsOnceAndFillsWhatItOwns"}, 60000);
    ASSERT_TRUE(capture.finished);
    EXPECT_EQ(capture.exit_code, 0u);
    std::vector<std::wstring> lines;
    for (const std::wstring& text : capture.strings)
        if (text.rfind(L"[SettingsHub] ", 0) == 0) lines.push_back(text.substr(0, text.find(L' ', 14)));
    for (const wchar_t* model : {L"[SettingsHub] ChargeableUSB", L"[SettingsHub] MobileHotspot"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), model), 1) << model;
    for (const std::wstring& line : lines) EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
}

TEST(ModelStartupTest, StartUpOrderHoldsEveryModel) {
    const ovelcmd::StartupTables tables = ovelcmd::Startup();
    EXPECT_EQ(tables.model_count, 23u);
    ASSERT_EQ(tables.probe_count, static_cast<std::size_t>(ovelcmd::MenuEntry::Count));
    for (std::size_t i = 0; i < tables.probe_count; ++i)
        EXPECT_EQ(static_cast<std::size_t>(tables.probes[i].entry), i);
    EXPECT_EQ(tables.final_count, 1u);
}

}  // namespace
