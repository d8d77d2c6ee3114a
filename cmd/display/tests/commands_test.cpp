// The monitor count of the display-setting commands.
#include "display_fixture.h"

#include <ovelcmd/display/display_commands.h>
#include <ovelcmd/display/display_profile.h>

#include <simnb/state.h>

namespace displaytest {
namespace {

using ovelcmd::display::ReadMonitorCount;

class MonitorCountTest : public DisplayTest {};

TEST_F(MonitorCountTest, DefaultMonitorsLeftOutOnlyOnADesktop) {
    // The two paths differ in their middle part, which is what tells a default monitor from a real
    // one.
    const std::wstring def = L"DISPLAY\\Default_Monitor\\4&1A2B&0&UID0", real = L"DISPLAY\\ABC1234\\5&2B3C&0&UID1";
    struct Case {
        const char* name;
        // The rows use 1 for a notebook and 3 for a desktop.
        int pcType;
        // Set apart from the entries, as the result starts from its low byte: 0x102 gives 2. On a
        // desktop a leading default monitor is taken off (2 becomes 1), and a second one only when
        // the first was default too (3 becomes 1).
        DWORD count;
        std::vector<std::wstring> entries;
        int expected;
    } rows[] = {
        {"notebook keeps a default monitor", 1, 2, {def, real}, 2},
        {"desktop, first is default", 3, 2, {def, real}, 1},
        {"desktop, only the second is default", 3, 2, {real, def}, 2},
        {"desktop, both default", 3, 3, {def, def}, 1},
        {"desktop, short path", 3, 2, {L"DISPLAY", real}, 2},
        {"low byte of the count", 1, 0x102, {}, 2},
    };
    for (const Case& c : rows) {
        SetMonitorEnum(c.count, c.entries);
        EXPECT_EQ(ReadMonitorCount(c.pcType), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace displaytest

namespace displaytest {
namespace {

// The engine's profile store writes the machine's panel-alone profile.
class ResetDisplayTest : public DisplayTest {
protected:
    ProfileKeysAside profileKeys_;
};

TEST_F(ResetDisplayTest, TakesTheBiosModelCodeAndGoesBackToThePanelAloneAtItsPreferredSize) {
    // Starts from two active outputs, the second placed to the right at x 1024, so that ending on
    // the panel alone is a real change.
    simnb::SimDisplayTopology t = Notebook();
    t.devices[0].mode = {1024, 768, 32, 60};
    t.devices[1].flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    t.devices[1].x = 1024;
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, true, 1, 1280, 1024)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    // A panel-alone profile of another size, rotated: neither is taken.
    const DWORD stored[] = {1, 1024, 768, 32, 60, 90};
    const wchar_t* names[] = {L"mode", L"w", L"h", L"depth", L"freq", L"rotate"};
    const std::wstring key = std::wstring(ovelcmd::display::kProfileRoot) + L"\\disp_pro_000";
    for (int i = 0; i < 6; ++i)
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), names[i], REG_DWORD, &stored[i], sizeof(DWORD));
    simnb::SetString(L"Bios", L"ModelName", L"kn900x3c");
    // Zeroed so that the 17 checked below has to come from this run. The check after it makes sure
    // no earlier test has already created the changer in this process.
    ovelcmd::display::g_nDisplayModelCode = 0;
    EXPECT_FALSE(ovelcmd::display::DisplayControlChangerCreated());

    CmdDisplayControl::CmdResetDisplay().Run();
    EXPECT_EQ(ovelcmd::display::g_nDisplayModelCode, 17);
    EXPECT_TRUE(ovelcmd::display::DisplayControlChangerCreated());
    const simnb::SimDisplayTopology after = simnb::LoadDisplayTopology();
    // Collects all active targets, so the comparison also proves that the second output was
    // switched off.
    std::vector<UINT32> active;
    for (const simnb::SimOutput& o : after.outputs)
        if (o.active) active.push_back(o.targetId);
    EXPECT_EQ(active, (std::vector<UINT32>{kIntelLcd}));
    // 1366 x 768 is neither the 1024 x 768 of the starting mode nor that of the stored profile, so
    // it can come from neither.
    EXPECT_EQ(after.devices[0].mode.width, 1366u);
    EXPECT_EQ(after.devices[0].mode.height, 768u);
    EXPECT_EQ(after.devices[0].orientation, static_cast<DWORD>(DMDO_DEFAULT));
    EXPECT_NE(after.devices[0].flags & DISPLAY_DEVICE_PRIMARY_DEVICE, 0u);
}

}  // namespace
}  // namespace displaytest
