// Output detection against simulated machines: which target ids answer,
// which combination code that makes, and what the back end is told.
#include "display_fixture.h"

#include <ovelcmd/display/display_topology.h>

#include <simnb/state.h>
#include <testsupport/process.h>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

struct DetectionCase {
    // gtest takes this as the suffix of the test name, so it may hold only letters, digits and
    // underscores and must differ in every row.
    const char* name;
    int pcType;
    std::vector<simnb::SimOutput> outputs;  // besides the Intel panel (none on a desktop)
    int expectedCode;
    int expectedCount;
    int expectedKind = 3;
    std::optional<ScriptedNvApi::Script> nvapi = std::nullopt;  // Optimus with hybrid clone when set
    DWORD monitors = 1;
};

// gtest finds this through the argument's namespace and prints the name instead of the raw bytes
// of the row.
void PrintTo(const DetectionCase& c, std::ostream* os) { *os << c.name; }

class DetectionTest : public DisplayTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(DetectionTest, FindsTheConnectedCombination) {
    const DetectionCase& c = GetParam();
    simnb::SimDisplayTopology t = Notebook();
    if (c.nvapi) t.devices[1].deviceId = kNvidiaId;
    if (c.pcType != 3) t.outputs.push_back(IntelPanel());
    for (const simnb::SimOutput& o : c.outputs) t.outputs.push_back(o);
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    SetMonitorEnum(c.monitors);

    MachineFacts facts = Win7Notebook();
    facts.pcType = c.pcType;
    auto changer = MakeChanger(facts, c.nvapi);
    ASSERT_EQ(changer->Init(), 1);
    ASSERT_NE(changer->Topology(), nullptr);
    int code = -1;
    ASSERT_EQ(changer->Topology()->DetectConnectedOutputs(code), 1);
    EXPECT_EQ(code, c.expectedCode);
    EXPECT_EQ(changer->Topology()->m_nConnectedCount, c.expectedCount);
    EXPECT_EQ(changer->Topology()->m_nDviKind, c.expectedKind);
}

// An HDMI id other than kIntelHdmi; the row using it leaves the DVI and HDMI outputs disconnected,
// so only this one can give code 9.
const UINT32 kReadBackHdmi = 0x3060b00;

// The codes add up for panel 1, CRT 2, TV 4 and digital display 8, as in 1+2+4+8 = 0xf.
// DisplayPort does not follow the sum: it is 0x31 alone and 0x32 beside the panel.
INSTANTIATE_TEST_SUITE_P(
    Rows, DetectionTest,
    ::testing::Values(
        DetectionCase{"PanelAlone", 1, {}, 1, 1},
        DetectionCase{"Crt", 1, {Output(kIntelCrt, kTechHd15, true)}, 3, 2},
        DetectionCase{"DviOnItsDefaultId", 1, {Output(kIntelDvi, kTechDvi, true)}, 9, 2},
        DetectionCase{"HdmiOnlyOnTheReadBackId", 1,
                      {Output(kIntelDvi, kTechDvi, false), Output(kIntelHdmi, kTechHdmi, false),
                       Output(kReadBackHdmi, kTechHdmi, true)},
                      9, 2, 16},
        DetectionCase{"ErrorOtherThan31EndsTheDigitalSearch", 1,
                      {[] {
                           // The HDMI output that follows is connected, yet the expected code
                           // stays 1 with one display: after this error the search must not go on
                           // to the next digital id.
                           simnb::SimOutput o = Output(kIntelDvi, kTechDvi, true);
                           o.error = ERROR_INVALID_PARAMETER;
                           return o;
                       }(),
                       Output(kIntelHdmi, kTechHdmi, true)},
                      1, 1},
        DetectionCase{"CrtAndDviAndTv", 1,
                      {Output(kIntelCrt, kTechHd15, true), Output(kIntelDvi, kTechDvi, true),
                       Output(0x2090200, DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO, true)},
                      0xf, 4},
        DetectionCase{"DisplayPortBesideThePanel", 1, {Output(kIntelDp, kTechDp, true)}, 0x32, 2},
        DetectionCase{"DesktopWithDisplayPortOnly", 3, {Output(kIntelDp, kTechDp, true)}, 0x31, 1},
        DetectionCase{"DesktopWithCrtOnly", 3, {Output(kIntelCrt, kTechHd15, true)}, 2, 1},
        // The Optimus machine's CRT does not answer: three monitors for one on the
        // discrete GPU make it count.
        DetectionCase{"OptimusCrtCountedFromTheMonitorCount", 1, {Output(kIntelCrt, kTechHd15, false)}, 3, 2, 3,
                      ScriptedNvApi::Script{true, true, 1, 0x10000}, 3},
        DetectionCase{"OptimusCrtNotCountedWithTwoMonitors", 1, {Output(kIntelCrt, kTechHd15, false)}, 1, 1, 3,
                      ScriptedNvApi::Script{true, true, 1, 0x10000}, 2}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.name); });

class TopologyTest : public DisplayTest {};

TEST_F(TopologyTest, PanelAnsweringOnlyOnItsReadBackIdIsAdopted) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {Output(0x4080400, kTechInternal, true, true, 0, 1366, 768)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    int code = 0;
    changer->Topology()->DetectConnectedOutputs(code);
    EXPECT_EQ(code, 1);
    // The id that answered has to end up in m_nidLCD, since display_apply.cpp builds its panel
    // paths from that member.
    EXPECT_EQ(changer->Topology()->m_nidLCD, 0x4080400u);
    changer->Topology()->DetectActiveOutputs(code);
    EXPECT_EQ(code, 1);
    // Reads 2 once DetectActiveOutputs has found the panel active; a display that is only
    // connected has 1, as in the WiDi test below.
    EXPECT_EQ(changer->m_pVGA->m_nConnected[kKindLcd], 2);
}

TEST_F(TopologyTest, WirelessDisplayProgramTurnsTheDigitalDisplayIntoWiDi) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {IntelPanel(), Output(kIntelDvi, kTechDvi, true)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);

    testsupport::Process widi;
    ASSERT_TRUE(widi.Start(L"WiDiApp.exe", {}));
    EXPECT_EQ(changer->Topology()->IsWiDiRunning(), 1);
    int code = 0;
    changer->Topology()->DetectConnectedOutputs(code);
    // Ended after the detection and not before, since the running process is what turns the
    // digital display into WiDi.
    widi.Kill();
    EXPECT_EQ(code, 0x19);
    EXPECT_EQ(changer->Topology()->m_nidWiDi, kIntelDvi);
    // The same target moves from one entry to the other, so a single screen is not counted both as
    // digital and as WiDi.
    EXPECT_EQ(changer->m_pVGA->m_nConnected[kKindDvi], 0);
    EXPECT_EQ(changer->m_pVGA->m_nConnected[kKindWiDi], 1);
}

TEST_F(TopologyTest, ActiveCodeTakesTheExtendedDesktop) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, true, 1, 1024, 768)};
    // Places the second desktop 1366 pixels to the right, so that it lies beside the first as an
    // extended desktop and not on top of it.
    t.devices[1].x = 1366;
    t.UpdateAttachment();
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    ASSERT_EQ(changer->RefreshConnectedDisplays(), 1);
    EXPECT_EQ(changer->m_nConnectedDisplay, 3);
    // Connected code 3 with 0x100 added: the same panel and CRT, but extended instead of cloned.
    EXPECT_EQ(changer->m_nActiveDisplay, 0x103);
    EXPECT_EQ(changer->Topology()->QueryDisplayTopology(), DISPLAYCONFIG_TOPOLOGY_EXTEND);
    EXPECT_EQ(changer->Topology()->CompareActiveWithConnected(), 1);
}

TEST_F(TopologyTest, MonitorCountLeavesOutDefaultMonitorEntries) {
    simnb::SaveDisplayTopology(Notebook());
    auto changer = MakeChanger(Win7Notebook());
    changer->Init();
    SetMonitorEnum(3, {L"DISPLAY\\Default_Monitor\\1", L"DISPLAY\\Default_Monitor\\2"});
    EXPECT_EQ(changer->Topology()->ReadDisplayValue(), 1);
    // One such entry out of two still has to give 2, while two out of three above give 1; a plain
    // subtraction would give 1 here as well.
    SetMonitorEnum(2, {L"DISPLAY\\LGD02DA\\1", L"DISPLAY\\Default_Monitor\\2"});
    EXPECT_EQ(changer->Topology()->ReadDisplayValue(), 2);
    SetMonitorEnum(0x103);
    EXPECT_EQ(changer->Topology()->ReadDisplayValue(), 3);
}

TEST_F(TopologyTest, WithoutTheDisplayConfigurationFunctionsNothingIsDetected) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {IntelPanel()};
    simnb::SaveDisplayTopology(t);
    simnb::SetDword(simnb::kDisplayComponent, L"NoDisplayConfig", 1);
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    // A marker value: on failure the function returns 0 and has to leave the caller's code alone.
    int code = 77;
    EXPECT_EQ(changer->Topology()->DetectConnectedOutputs(code), 0);
    EXPECT_EQ(code, 77);
    EXPECT_EQ(changer->RefreshConnectedDisplays(), 0);
}

TEST_F(TopologyTest, DockedOptimus10WithThreeDisplaysReports0x999) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[1].deviceId = kNvidiaId;
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true), Output(0x3231300, kTechHdmi, true)};
    simnb::SaveDisplayTopology(t);
    SetDocked(true);
    auto changer = MakeChanger(Win7Notebook(), ScriptedNvApi::Script{true, false, 0, 0});
    ASSERT_EQ(changer->Init(), 1);
    EXPECT_EQ(changer->m_bOptimus10, 1);
    EXPECT_EQ(changer->m_nGpuMode, 1);
    ASSERT_EQ(changer->RefreshConnectedDisplays(), 1);
    EXPECT_EQ(changer->m_nConnectedDisplay, 0x999);
    EXPECT_EQ(changer->Topology()->m_bDockedPath, 1);
    BuildDisplayToggleTable(*changer);
    EXPECT_EQ(changer->m_nMaxIndex, 4);

    // No second Init follows, so the dock state has to be read again by the refresh: the same
    // three outputs now give 0xb, that is 1+2+8.
    SetDocked(false);
    ASSERT_EQ(changer->RefreshConnectedDisplays(), 1);
    EXPECT_EQ(changer->m_nConnectedDisplay, 0xb);
}

TEST(CombinationCode, DesktopAndDisplayPortColumns) {
    struct Row {
        OutputFlags flags;
        int notebook, desktop;
    };
    // The flags stand for CRT, digital, TV, WiDi and DisplayPort in this order, as the codes show:
    // the last row gives 0x38, which is built from DisplayPort, digital display and CRT beside the
    // panel.
    const Row rows[] = {
        {{}, 1, 1},
        {{true, true, false, true, false}, 0x1e, 0x30},
        {{true, false, true, true, false}, 7, 6},  // WiDi not looked at beside CRT and TV
        {{true, true, true, false, true}, 0x48, 0x5a},
        {{false, false, false, true, true}, 0x37, 0x57},
        {{true, true, false, false, true}, 0x38, 0x59},
    };
    for (const Row& r : rows) {
        std::vector<OutputId> ids;
        EXPECT_EQ(CombinationCodeOf(r.flags, false, &ids), r.notebook);
        EXPECT_EQ(CombinationCodeOf(r.flags, true, &ids), r.desktop);
        // Looked at after the desktop call. For the last row the notebook call fills ids, as
        // checked below, so the desktop call has to empty the vector again.
        EXPECT_TRUE(ids.empty());
    }
    std::vector<OutputId> ids;
    (void)CombinationCodeOf({true, true, false, false, true}, false, &ids);
    // The order counts, not just the set: KindsOf in display_apply.cpp lists the same displays in
    // this order for 0x38.
    EXPECT_EQ(ids, (std::vector<OutputId>{OutputId::Dp, OutputId::Digital, OutputId::Crt}));
}

}  // namespace
}  // namespace displaytest
