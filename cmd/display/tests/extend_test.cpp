// Configurations of the panel with up to three external displays, cloned or
// extended, their fallbacks, and the common mode of all displays.
#include "display_fixture.h"

#include <ovelcmd/display/display_api.h>
#include <ovelcmd/display/display_topology.h>

#include <simnb/state.h>

#include <vector>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

// Runs TryExtendDesktop, ApplyExtendWithRetry and SetMinRes on a simulated notebook with a panel
// and four connected external outputs, and compares the recorded SetDisplayConfig calls as text.
// The constructor saves the simulated machine, lets a changer read it and keeps the changer's
// topology, whose fields the tests set directly before a call. Success is judged from the return
// value, the recorded calls and the outputs left active in the simulated state. Records pile up
// across calls, so a test that makes several attempts clears them in between.
class ExtendTest : public DisplayTest {
protected:
    ExtendTest() {
        simnb::SimDisplayTopology t = Notebook();
        // Adds two more display devices as copies of the second one; i = 2 yields the name ending
        // in DISPLAY3. Extending over four displays needs four separate sources, s0 to s3.
        for (int i = 2; i < 4; ++i) {
            simnb::SimDisplayDevice d = t.devices[1];
            d.name = L"\\\\.\\DISPLAY" + std::to_wstring(i + 1);
            t.devices.push_back(d);
        }
        // Only the panel starts active; the other four are connected but off. The sizes given here
        // are the preferred sizes that show up in the expected calls when a record holds none.
        t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, false, 0, 1280, 1024),
                     Output(kIntelTv, kTechSvideo, true, false, 0, 1024, 768),
                     Output(kIntelDvi, kTechHdmi, true, false, 0, 1920, 1080),
                     Output(kIntelWiDi, kTechHdmi, true, false, 0, 1280, 720)};
        EXPECT_TRUE(simnb::SaveDisplayTopology(t));
        changer_ = MakeChanger(Win7Notebook());
        // The machine must be saved before this point, because Init and the refresh read the
        // simulated state.
        EXPECT_EQ(changer_->Init(), 1);
        changer_->RefreshConnectedDisplays();
        topology_ = changer_->Topology();
        topology_->m_nidDVI = kIntelDvi;
        // Drops whatever Init and the refresh recorded, so that the tests can compare complete
        // call lists.
        ClearRecords();
    }

    // Reads the result back from the simulated state, in the order in which the constructor listed
    // the outputs and not in path order. Expected lists must follow that order.
    static std::vector<UINT32> ActiveTargets() {
        std::vector<UINT32> ids;
        for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
            if (o.active) ids.push_back(o.targetId);
        return ids;
    }

    std::unique_ptr<CDisplayChanger> changer_;
    // Raw pointer obtained from changer_; the fixture does not delete it.
    DisplayTopology* topology_ = nullptr;
};

TEST_F(ExtendTest, FourDisplaysAreExtendedAsTwoThenThreeThenSavedAsFour) {
    DisplaySettingsRecord record;
    EXPECT_EQ(TryExtendDesktop(*topology_, 0x123, record, 0), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    // Without sizes each display takes its preferred size, placed right of the ones before.
    const std::wstring two = L" [s0->0x4070400 tech=-2147483648 rot=1]1366x768@0,0 [s1->0x1010100 tech=0 rot=1]1280x1024@1366,0";
    // Each x position is the sum of the widths to its left: 1366, then 1366 + 1280 = 2646, then
    // 2646 + 1024 = 3670.
    const std::wstring three = two + L" [s2->0x2090200 tech=1 rot=1]1024x768@2646,0";
    const std::wstring four = three + L" [s3->0x3231300 tech=5 rot=1]1920x1080@3670,0";
    // In the Windows flags, 0xa0 applies the supplied configuration, 0x60 only validates it, and
    // 0x2a0 applies it and saves it to the database. Two and three displays are thus applied
    // without saving, and four are validated first. Each extended path brings a source mode and a
    // target mode, hence 8 modes for 4 paths.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"flags=0xa0 paths=2 modes=4" + two, L"flags=0xa0 paths=3 modes=6" + three,
                                                L"flags=0x60 paths=4 modes=8" + four,
                                                L"flags=0x2a0 paths=4 modes=8" + four}));
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd, kIntelCrt, kIntelTv, kIntelDvi}));

    // A profile being applied skips the partial steps.
    ClearRecords();
    topology_->m_bProfileApply = 1;
    EXPECT_EQ(TryExtendDesktop(*topology_, 0x123, record, 0), 1);
    topology_->m_bProfileApply = 0;
    EXPECT_EQ(SetDisplayConfigCalls(), (std::vector<std::wstring>{L"flags=0x60 paths=4 modes=8" + four,
                                                                  L"flags=0x2a0 paths=4 modes=8" + four}));
}

TEST_F(ExtendTest, ExtendedDisplaysTakeTheRecordsSizesAndPositions) {
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing = {};
    // A non-zero size to start from, so that the 0 checked after the call proves the block was
    // cleared.
    timing.activeSize = {1280, 1024};
    topology_->m_timing[0] = timing;
    topology_->m_timing[1] = timing;
    DisplaySettingsRecord record;
    // As the expected call shows, slots 0 and 1 of an entry are width and height, 4 the rotation
    // in degrees, 6 and 7 the position. The second entry, 1024x1280 turned by 90, becomes
    // 1280x1024 with rot=2 at 1366,0.
    int* e0 = record.entry[0];
    int* e1 = record.entry[1];
    int* e2 = record.entry[2];
    e0[0] = 1366, e0[1] = 768, e0[2] = 32;
    e1[0] = 1024, e1[1] = 1280, e1[2] = 16, e1[4] = 90, e1[6] = 1366;
    e2[0] = 800, e2[1] = 600, e2[2] = 32, e2[6] = 2646, e2[7] = 10;
    EXPECT_EQ(TryExtendDesktop(*topology_, 0x107, record, 1), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Apply-now: no validation; a rotated entry is stored with its larger side as width.
    EXPECT_EQ(calls[1], L"flags=0x2a0 paths=3 modes=6 [s0->0x4070400 tech=-2147483648 rot=1]1366x768@0,0"
                        L" [s1->0x1010100 tech=0 rot=2]1280x1024@1366,0 [s2->0x2090200 tech=1 rot=1]800x600@2646,10");
    EXPECT_EQ(topology_->m_timing[0].activeSize.cx, 0u);  // blocks cleared after success
}

TEST_F(ExtendTest, CloneOfThreePutsTheWiDiDisplayFirst) {
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing = {};
    timing.activeSize = {1280, 720};
    timing.totalSize = {1650, 750};
    topology_->m_timing[0] = timing;
    // With the clone flag set, this one size is expected on all three paths.
    topology_->m_commonMode = {1280, 720};
    topology_->m_bClone = 1;
    topology_->m_bSmallPanel = 0;
    DisplaySettingsRecord record;
    EXPECT_EQ(TryExtendDesktop(*topology_, 0x1a, record, 0), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    // All paths share source s0, so there are 4 modes: three for the targets and one for the
    // common source. The WiDi target 0x3100b00 comes before the CRT's 0x1010100.
    EXPECT_EQ(calls[1], L"flags=0x2a0 paths=3 modes=4 [s0->0x4070400 tech=-2147483648 rot=1]1280x720@0,0"
                        L" [s0->0x3100b00 tech=5 rot=1]1280x720@0,0 [s0->0x1010100 tech=0 rot=1]1280x720@0,0");
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd, kIntelCrt, kIntelWiDi}));
}

TEST_F(ExtendTest, TwoDisplayCloneCodesSetTheCloneFlagThemselves) {
    // The test sets no common mode here; with this flag both paths are expected at 800x600.
    topology_->m_bSmallPanel = 1;
    DisplaySettingsRecord record;
    EXPECT_EQ(TryExtendDesktop(*topology_, 3, record, 1), 1);
    EXPECT_EQ(SetDisplayConfigCalls(),
              (std::vector<std::wstring>{L"flags=0x2a0 paths=2 modes=3 [s0->0x4070400 tech=-2147483648 rot=1]800x600@0,0"
                                         L" [s0->0x1010100 tech=0 rot=1]800x600@0,0"}));
    // The test never set this flag, yet both paths shared one source. It must read 0 afterwards,
    // or a later extended call on the same topology would start with it set.
    EXPECT_EQ(topology_->m_bClone, 0);
}

TEST_F(ExtendTest, FailuresFallBackToWindowsTopologies) {
    struct Case {
        const char* name;
        int target;
        const wchar_t* injected;  // simulated failure, or null
        DWORD error;
        int result;
        // Only the calls that carry no paths of their own. In Windows flags, 0x82 applies the
        // stored clone topology and 0x84 the extended one.
        std::vector<std::wstring> lastCalls;  // the calls after the supplied ones
    } rows[] = {
        // Not built at all: straight to the topology; 6 has none.
        {"unlisted code without topology", 6, nullptr, 0, 0, {}},
        {"unlisted clone code", 0x28, nullptr, 0, 1, {L"flags=0x82 paths=0 modes=0"}},
        // No stop for an Intel DisplayPort here.
        {"rejected extended", 0x107, L"ValidateError", ERROR_BAD_CONFIGURATION, 1, {L"flags=0x84 paths=0 modes=0"}},
        {"failed apply", 0x1b, L"ApplyError", ERROR_GEN_FAILURE, 0, {L"flags=0x82 paths=0 modes=0"}},
    };
    for (const Case& c : rows) {
        ClearRecords();
        // The error stays planted while the fallback runs too. The rejected validation of 0x107
        // still ends in 1 through the extend topology, whereas the failed apply of 0x1b ends in 0.
        if (c.injected) simnb::SetDword(simnb::kDisplayComponent, c.injected, c.error);
        DisplaySettingsRecord record;
        EXPECT_EQ(TryExtendDesktop(*topology_, c.target, record, 0), c.result) << c.name;
        // Removed before the next row, which would otherwise inherit the failure.
        if (c.injected) simnb::DeleteValue(simnb::kDisplayComponent, c.injected);
        std::vector<std::wstring> calls = SetDisplayConfigCalls();
        std::vector<std::wstring> fallback;
        // A configuration built by the engine lists its paths, so paths=0 singles out the requests
        // for a Windows topology.
        for (const std::wstring& call : calls)
            if (call.find(L"paths=0 ") != std::wstring::npos) fallback.push_back(call);
        EXPECT_EQ(fallback, c.lastCalls) << c.name;
        // Without an injected error these codes must not lead to a supplied configuration at all,
        // so the fallback calls have to be the whole list.
        if (!c.injected) {
            EXPECT_EQ(calls.size(), c.lastCalls.size()) << c.name;
        }
    }
}

TEST_F(ExtendTest, AtiAdaptersReReadTheTargetIdsOnce) {
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    // The adapter ids are changed and saved before a second changer is made, since the fixture's
    // own changer was initialised with the earlier ones.
    for (simnb::SimDisplayDevice& d : t.devices) d.deviceId = kAtiId;
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    DisplayTopology& ati = *changer->Topology();
    ati.m_nidCRT = 0x777;  // stale until re-read
    ClearRecords();
    DisplaySettingsRecord record;
    // Stays in force for both attempts, which gives three calls: one with the stale id, one with
    // the ids read again, and then the extend topology.
    simnb::SetDword(simnb::kDisplayComponent, L"ValidateError", ERROR_BAD_CONFIGURATION);
    EXPECT_EQ(TryExtendDesktop(ati, 0x103, record, 0), 1);
    simnb::DeleteValue(simnb::kDisplayComponent, L"ValidateError");
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0].find(L"[s1->0x777 "), std::wstring::npos) << calls[0];
    EXPECT_EQ(calls[1].find(L"0x777"), std::wstring::npos) << calls[1];
    EXPECT_EQ(calls[2], L"flags=0x84 paths=0 modes=0");
}

TEST_F(ExtendTest, CommonModeIsTheLargestSizeEveryDisplayOffers) {
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    // The second device is marked as part of the desktop, so its modes take part in the search.
    t.devices[1].flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    // 1600x900 is expected over 1280x1024: it is wider and also has more pixels, 1440000 against
    // 1310720.
    t.devices[1].modes = {{1024, 768, 32, 60}, {1280, 1024, 32, 60}, {1600, 900, 32, 60}};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    topology_->m_nConnectedCount = 2;
    EXPECT_EQ(SetMinRes(*topology_), 1);
    EXPECT_EQ(topology_->m_commonMode, (Resolution{1600, 900}));
    // Three waits go with only two mode changes, one for each display.
    EXPECT_EQ(Waits(), (std::vector<std::wstring>{L"1200", L"1200", L"1200"}));
    const std::vector<std::wstring> settings = ChangeSettingsCalls();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_NE(settings[0].find(L"DISPLAY1 1600x900 bpp=32"), std::wstring::npos) << settings[0];
    EXPECT_NE(settings[1].find(L"DISPLAY2 1600x900 bpp=32"), std::wstring::npos) << settings[1];

    // The largest common size is below 1024 x 768 in one direction: the smallest preferred mode.
    t.devices[1].modes = {{800, 600, 32, 60}, {1280, 720, 32, 60}};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    // Both modes left on the second display miss the minimum, as 600 and 720 are below 768. Of the
    // preferred modes 1280x1024 is expected, since its width is the smaller one although it has
    // more pixels than 1366x768.
    topology_->m_preferredModes = {{1366, 768}, {1280, 1024}};
    EXPECT_EQ(SetMinRes(*topology_), 1);
    EXPECT_EQ(topology_->m_commonMode, (Resolution{1280, 1024}));
    // With no preferred modes to choose from, the result is the fixed 1024x768.
    topology_->m_preferredModes.clear();
    EXPECT_EQ(SetMinRes(*topology_), 1);
    EXPECT_EQ(topology_->m_commonMode, (Resolution{1024, 768}));
}

TEST_F(ExtendTest, MultiDisplayCodesGoStraightToTheExtendedApply) {
    // The test fills in the external targets itself; code 7 is then expected to light the panel
    // and these two.
    topology_->m_externalIds[0] = kIntelCrt;
    topology_->m_externalIds[1] = kIntelTv;
    topology_->m_bClone = 1;
    DisplaySettingsRecord record;
    EXPECT_EQ(ApplyExtendWithRetry(*topology_, record, 7), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    // No display alone first: the clone of three at once, without validation.
    ASSERT_EQ(calls.size(), 1u);
    // The compared prefix is exactly 26 characters long and ends after "modes=", so the number of
    // modes is left open.
    EXPECT_EQ(calls[0].substr(0, 26), L"flags=0x2a0 paths=3 modes=");
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd, kIntelCrt, kIntelTv}));
    EXPECT_EQ(topology_->m_bMultiDisplay, 0);
}

}  // namespace
}  // namespace displaytest
