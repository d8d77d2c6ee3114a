// The monitor count of the display-setting commands.
#include "display_fixture.h"

#include <ovelcmd/display/display_commands.h>

#include <simnb/state.h>

namespace displaytest {
namespace {

using ovelcmd::display::ReadMonitorCount;

class MonitorCountTest : public DisplayTest {};

TEST_F(MonitorCountTest, DefaultMonitorsLeftOutOnlyOnADesktop) {
    const std::wstring def = L"DISPLAY\\Default_Monitor\\4&1A2B&0&UID0", real = L"DISPLAY\\ABC1234\\5&2B3C&0&UID1";
    struct Case {
        const char* name;
        int pcType;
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

class ResetDisplayTest : public DisplayTest {};

TEST_F(ResetDisplayTest, TakesTheBiosModelCodeAndGoesBackToThePanelAlone) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[1].flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, true, 1, 1280, 1024)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    simnb::SetString(L"Bios", L"ModelName", L"kn900x3c");
    ovelcmd::display::g_nDisplayModelCode = 0;
    CmdDisplayControl::CmdResetDisplay().Run();
    EXPECT_EQ(ovelcmd::display::g_nDisplayModelCode, 17);
    std::vector<UINT32> active;
    for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
        if (o.active) active.push_back(o.targetId);
    EXPECT_EQ(active, (std::vector<UINT32>{kIntelLcd}));
    EXPECT_TRUE(ovelcmd::display::DisplayControlChangerCreated());
}

}  // namespace
}  // namespace displaytest
