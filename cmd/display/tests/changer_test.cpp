// The switching engine over simulated machines: the back end Init picks, the
// toggle list, and what each toggle leaves in the simulated topology.
#include "display_fixture.h"

#include <ovelcmd/display/display_topology.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/ui.h>

#include <algorithm>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

// Most connected codes gain 0x100, so 25 (0x19) becomes 0x119, but 15, 30, 31 and 39 have codes of
// their own: 39 is 0x27 and still gives 0x129, because 0x127 belongs to 31. A code with no
// extended form comes back unchanged, as 1, 4 and 0x999 do.
TEST(ExtendedCode, OfConnectedCodes) {
    const std::pair<int, int> rows[] = {{3, 0x103},  {9, 0x109},  {15, 0x123}, {17, 0x111}, {25, 0x119},
                                        {30, 0x126}, {31, 0x127}, {39, 0x129}, {50, 0x132}, {64, 0x140},
                                        {1, 1},      {4, 4},      {0x999, 0x999}};
    for (const auto& [connected, extended] : rows) EXPECT_EQ(ExtendedCodeOf(connected), extended) << connected;
}

// One machine and the exact list it must get. The lists are compared as vectors, so the order of
// the entries counts as much as their presence.
struct ToggleCase {
    int connected;
    int pcModel;
    bool starter;
    bool profileMode;
    std::vector<int> list;
};

TEST(ToggleList, ByConnectedCodeEditionModelAndProfile) {
    // The rows differ in one input at a time where they can. With code 3, the starter edition
    // loses 0x103, and model 3 loses both 2 and 0x103. Starter does not drop extended entries
    // everywhere: codes 24 and 26 keep 0x103. Profile mode adds 18 at the end, even to a set that
    // has no list of its own.
    const ToggleCase rows[] = {
        {1, 0, false, false, {1}},
        {1, 0, false, true, {1, 18}},
        {24, 0, false, true, {1, 2, 4, 8, 16, 3, 5, 9, 17, 0x103, 0x105, 0x109, 0x111, 18}},
        {24, 0, true, false, {1, 2, 4, 8, 16, 3, 5, 9, 17, 0x103}},
        {3, 0, false, false, {1, 2, 3, 0x103}},
        {3, 0, true, false, {1, 2, 3}},
        {3, 3, false, false, {1, 3}},
        {3, 1, true, false, {1, 3}},
        {26, 0, true, false, {1, 43, 2, 25, 3, 0x119, 0x103}},
        {25, 0, false, false, {1, 43, 25, 0x119}},
        {0x999, 0, false, false, {0, 1, 2, 3}},
        // Sets without a list toggle to themselves; 0 switches nothing.
        {0, 0, false, false, {0}},
        {28, 0, false, false, {28}},
        {0x31, 0, false, true, {0x31, 18}},
    };
    for (const ToggleCase& c : rows) {
        MachineFacts facts = Win7Notebook(c.pcModel);
        facts.starter = c.starter;
        // The changer is never initialised here. The table is built from the machine facts and the
        // fields set below, so no simulated topology is needed.
        CDisplayChanger changer(facts);
        changer.m_nConnectedDisplay = c.connected;
        changer.m_bProfileModeOn = c.profileMode;
        // The row for connected code 0 expects the single entry 0, which passes only if the
        // builder writes slot 0 and does not leave 0x55 in it.
        changer.m_nToggle[0] = 0x55;  // left from an earlier build
        BuildDisplayToggleTable(changer);
        // Only the first m_nMaxIndex slots belong to the list; what lies beyond them is not
        // compared.
        std::vector<int> list(changer.m_nToggle, changer.m_nToggle + changer.m_nMaxIndex);
        EXPECT_EQ(list, c.list) << "connected " << c.connected << " model " << c.pcModel << " starter " << c.starter;
    }
}

class ChangerTest : public DisplayTest {
protected:
    // An Intel notebook with a CRT beside the panel.
    void StoreIntelWithCrt() {
        simnb::SimDisplayTopology t = Notebook();
        // The CRT is connected but not active, so tests built on this start from the panel alone
        // (code 1) with connected code 3. 1280x1024 is the size the CRT gets when it is first
        // switched on.
        t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, false, 0, 1280, 1024)};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    }

    // Reads the stored topology and not the changer's own fields, so a test sees what was really
    // applied. The ids come in the order of the outputs, whichever was activated first.
    static std::vector<UINT32> ActiveTargets() {
        std::vector<UINT32> ids;
        for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
            if (o.active) ids.push_back(o.targetId);
        return ids;
    }
};

// One machine and what Init must make of it. The first device id goes to the notebook's first
// device and the second overwrites that of its second, so two different ids describe a machine
// with two graphics processors.
struct InitCase {
    const char* name;
    std::vector<std::wstring> deviceIds;
    const wchar_t* description;
    std::optional<ScriptedNvApi::Script> nvapi;
    int result, vendor, gpuMode, optimus10;
};

TEST_F(ChangerTest, InitPicksTheArrangementOfEachMachine) {
    // The second flag of the NVAPI script separates the two Optimus arrangements: set, it gives
    // GPU mode 2; clear, it gives mode 1 with m_bOptimus10. A missing NVAPI ends like the clear
    // flag. In the unknown row Init fails, yet Vendor() reads kVendorAti, so the vendor alone does
    // not tell whether a back end was found.
    const InitCase rows[] = {
        {"Intel", {kIntelId, kIntelId}, L"Graphics", std::nullopt, 1, kVendorIntel, 0, 0},
        {"OptimusMultiDisplay", {kIntelId, kNvidiaId}, L"Graphics", ScriptedNvApi::Script{true, true}, 1,
         kVendorIntel, 2, 0},
        {"Optimus10", {kIntelId, kNvidiaId}, L"Graphics", ScriptedNvApi::Script{true, false}, 1, kVendorIntel, 1, 1},
        {"OptimusWithoutNvapi", {kIntelId, kNvidiaId}, L"Graphics", std::nullopt, 1, kVendorIntel, 1, 1},
        {"Nvidia", {kNvidiaId, kNvidiaId}, L"Graphics", std::nullopt, 1, kVendorNvidia, 1, 0},
        {"Ati", {kAtiId, kAtiId}, L"Graphics", std::nullopt, 1, kVendorAti, 1, 0},
        {"S3InLowerCase", {L"PCI\\VEN_5333&DEV_9045", L"PCI\\VEN_5333&DEV_9045"}, L"s3g UniChrome", std::nullopt,
         1, kVendorVia, -1, 0},
        {"Unknown", {L"PCI\\VEN_1234&DEV_1111", L"PCI\\VEN_1234&DEV_1111"}, L"Basic", std::nullopt, 0, kVendorAti,
         -1, 0},
    };
    for (const InitCase& c : rows) {
        simnb::SimDisplayTopology t = Notebook(c.deviceIds[0].c_str(), c.description);
        t.devices[1].deviceId = c.deviceIds[1];
        t.outputs = {IntelPanel()};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
        ClearRecords();
        // Written on every row, because the simulated store outlives one pass of the loop: a 1
        // left from OptimusWithoutNvapi would otherwise reach the rows after it.
        simnb::SetDword(L"NvApi", L"Absent", std::string(c.name) == "OptimusWithoutNvapi" ? 1 : 0);
        auto changer = MakeChanger(Win7Notebook(), c.nvapi);
        EXPECT_EQ(changer->Init(), c.result) << c.name;
        EXPECT_EQ(changer->Vendor(), c.vendor) << c.name;
        EXPECT_EQ(changer->m_nGpuMode, c.gpuMode) << c.name;
        EXPECT_EQ(changer->m_bOptimus10, c.optimus10) << c.name;
        // A back end object exists exactly when Init returned 1.
        EXPECT_EQ(changer->m_pVGA != nullptr, c.result == 1) << c.name;
        // Only the Intel and NVIDIA pair makes Init wait, once and for 200; for every other row
        // the list of waits must be empty.
        const bool optimus = c.deviceIds[1] == kNvidiaId && c.deviceIds[0] == kIntelId;
        EXPECT_EQ(Waits(), optimus ? std::vector<std::wstring>{L"200"} : std::vector<std::wstring>{}) << c.name;
    }
}

TEST_F(ChangerTest, OptimusWithOneDisplayOnTheNvidiaProcessorReportsItsOutput) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[1].deviceId = kNvidiaId;
    // The topology holds the panel alone, so the second display counted below can come only from
    // the output mask that the NVAPI script reports.
    t.outputs = {IntelPanel()};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    // Each output bit becomes a connected code that includes the panel: 0x10000 gives 9, 0x20000
    // gives 17 and 0x40000 gives 50.
    const std::pair<unsigned, int> rows[] = {{0x10000, 9}, {0x20000, 17}, {0x40000, 50}};
    for (const auto& [outputs, connected] : rows) {
        auto changer = MakeChanger(Win7Notebook(), ScriptedNvApi::Script{true, true, 1, outputs});
        ASSERT_EQ(changer->Init(), 1);
        int mode = 0;
        changer->GetConnectedDisplayMode(mode);
        EXPECT_EQ(mode, 4) << outputs;
        EXPECT_EQ(changer->m_nAllConnectedDisplayNum, 2) << outputs;
        EXPECT_EQ(changer->m_nConnectedDisplay, connected) << outputs;
    }

    // Without NVAPI nothing on the NVIDIA processor is counted.
    simnb::SetDword(L"NvApi", L"Absent", 1);
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    // Without NVAPI, Init settles on GPU mode 1, as the OptimusWithoutNvapi row shows. Mode 2 is
    // set by hand so that the count is asked for in the mode that reported a display above.
    changer->m_nGpuMode = 2;
    EXPECT_EQ(changer->CheckExternalGpuOutputs(), 0);
    EXPECT_EQ(changer->m_nExternalConnected, 0);
}

TEST_F(ChangerTest, EveryToggleEntryLeavesTheTopologyInItsCombination) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    int mode = 0;
    changer->GetConnectedDisplayMode(mode);
    EXPECT_EQ(mode, 1);
    ASSERT_EQ(changer->m_nConnectedDisplay, 3);
    // The table is built from m_nConnectedDisplay, so GetConnectedDisplayMode has to run first.
    // Code 3 gives the four entries 1, 2, 3 and 0x103.
    BuildDisplayToggleTable(*changer);
    ASSERT_EQ(changer->m_nMaxIndex, 4);
    // The order visits 0x103, 1, 3, 2 and 1 again. No target equals the one before it, so each
    // step is a real change, and the panel alone is reached both from extended and from the CRT
    // alone.
    for (int index : {3, 0, 2, 1, 0}) {
        int target = changer->m_nToggle[index];
        changer->ChangeDisplayCombination(target, 0);
        // m_nActiveDisplay is compared after a refresh, so that it reflects the topology as it now
        // stands and not the target just asked for.
        ASSERT_EQ(changer->RefreshConnectedDisplays(), 1);
        EXPECT_EQ(changer->m_nActiveDisplay, changer->m_nToggle[index]) << "index " << index;
    }
}

TEST_F(ChangerTest, ExtendedConfigurationIsValidatedThenAppliedAndSaved) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    // Drops what Init and the refresh recorded, so that the two calls counted below belong to the
    // switch alone.
    ClearRecords();
    int target = 0x103;
    changer->ChangeDisplayCombination(target, 0);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Two paths carry four modes, a source and a target mode each. The CRT's source starts at
    // x=1366, the panel's width, which puts it directly to the right. The large negative tech is
    // 0x80000000, the internal panel type, printed as a signed number.
    const std::wstring paths = L"paths=2 modes=4 [s0->0x4070400 tech=-2147483648 rot=1]1366x768@0,0"
                               L" [s1->0x1010100 tech=0 rot=1]1280x1024@1366,0";
    EXPECT_EQ(calls[0], L"flags=0x60 " + paths);   // SDC_USE_SUPPLIED_DISPLAY_CONFIG | SDC_VALIDATE
    EXPECT_EQ(calls[1], L"flags=0x2a0 " + paths);  // ... | SDC_APPLY | SDC_SAVE_TO_DATABASE
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd, kIntelCrt}));
}

TEST_F(ChangerTest, LeavingACombinationSavesItsResolutions) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    int target = 0x103;
    changer->ChangeDisplayCombination(target, 0);
    // The user gives the CRT another size while extended.
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    // Changed behind the changer's back, as Windows' own settings would do it; the refresh below
    // is what lets the changer see the new size.
    t.devices[1].mode = {1024, 768, 32, 60};
    simnb::SaveDisplayTopology(t);

    changer->RefreshConnectedDisplays();
    target = 1;
    changer->ChangeDisplayCombination(target, 0);
    ASSERT_TRUE(profiles_->profiles.count(0x103));
    // Row 1 of the record is the second display. Column 0 holds its width, now 1024, and column 6
    // its left edge, still 1366 because the panel beside it has not changed.
    EXPECT_EQ(profiles_->profiles[0x103].entry[1][0], 1024);
    EXPECT_EQ(profiles_->profiles[0x103].entry[1][6], 1366);

    changer->RefreshConnectedDisplays();
    target = 0x103;
    changer->ChangeDisplayCombination(target, 0);
    // Each switch saves the combination it leaves, not the one it enters: 1 on the way to 0x103,
    // 0x103 on the way back, then 1 again.
    EXPECT_EQ(profiles_->saved, (std::vector<int>{1, 0x103, 1}));
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd, kIntelCrt}));
}

TEST_F(ChangerTest, TargetsThatSwitchNothing) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    ClearRecords();
    // Both ways in are tried, the toggle path and the direct switch. Neither may save a profile,
    // so the target has to be turned down before the step that saves the combination being left.
    int none = kNoDevice;
    changer->ChangeDisplayCombination(none, 0);
    changer->SwitchCombination(kNoDevice, 0);
    EXPECT_TRUE(SetDisplayConfigCalls().empty());
    EXPECT_TRUE(profiles_->saved.empty());

    // Without a profile store there is nothing to restore from: no switch.
    changer->UseProfileStore(nullptr);
    int target = 0x103;
    changer->ChangeDisplayCombination(target, 0);
    EXPECT_TRUE(SetDisplayConfigCalls().empty());
}

// Default handling is enough: the test takes the posted message from the queue itself and never
// dispatches it.
LRESULT CALLBACK QuietWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(ChangerTest, ProfileEntryPostsTheToggleEventToTheDisplayManager) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    ClearRecords();

    int target = kProfileEntry;
    changer->ChangeDisplayCombination(target, 0);  // no window: nothing at all

    WNDCLASSW wc = {};
    wc.lpfnWndProc = QuietWindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OvelDisplayTestManager";
    ::RegisterClassW(&wc);
    // The window is created on the test's own thread, so a message posted to it lands in the queue
    // that PeekMessageW reads below. Its title is the display manager's, while the class name is
    // the test's own.
    HWND window = ::CreateWindowW(wc.lpszClassName, L"Ovel Display Manager", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    changer->ChangeDisplayCombination(target, 0);
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    MSG msg;
    while (::PeekMessageW(&msg, window, 0x8B1, 0x8B1, PM_REMOVE)) posted.emplace_back(msg.wParam, msg.lParam);
    ::DestroyWindow(window);
    // Exactly one message is expected, with 40 and 0 as its parameters. The switch itself is left
    // to the window that receives it, hence no configuration call and no saved profile.
    EXPECT_EQ(posted, (std::vector<std::pair<WPARAM, LPARAM>>{{40, 0}}));
    EXPECT_TRUE(SetDisplayConfigCalls().empty());
    EXPECT_TRUE(profiles_->saved.empty());

    // Asked for directly (not from the toggle list), 18 is LCD+CRT+HDMI: the
    // combination being left is saved before 18 is applied.
    changer->SwitchCombination(kProfileEntry, 0);
    EXPECT_FALSE(profiles_->saved.empty());
}

TEST_F(ChangerTest, ResetGoesBackToThePanelAloneAtItsPreferredSize) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    // Leaves the panel alone for the clone of panel and CRT, so that the reset has something to
    // undo.
    int target = 3;
    changer->ChangeDisplayCombination(target, 0);
    // A stored profile for code 1 that differs from the panel's preferred mode. If the reset
    // restored it, the applied call would show 800x600; it must show 1366x768 with rot=1.
    DisplaySettingsRecord lcdOnly;
    lcdOnly.entry[0][0] = 800;
    lcdOnly.entry[0][1] = 600;
    lcdOnly.entry[0][2] = 32;
    lcdOnly.entry[0][4] = 90;
    profiles_->profiles[1] = lcdOnly;
    ClearRecords();
    EXPECT_EQ(changer->ResetDisplay(), 1);
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd}));
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], L"flags=0x2a0 paths=1 modes=2 [s0->0x4070400 tech=-2147483648 rot=1]1366x768@0,0");
}

TEST_F(ChangerTest, IntelStopsOnARejectedConfigurationWithDisplayPortConnected) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true), Output(kIntelDp, kTechDp, true)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    // The early stop checked below depends on a DisplayPort display being counted as connected, so
    // this is made sure of first.
    ASSERT_EQ(changer->m_pVGA->m_nConnected[kKindDp], 1);
    // These two errors end the attempt: the result is 0 and neither an apply nor a topology
    // fallback follows the failed validation.
    for (LONG rejected : {ERROR_BAD_CONFIGURATION, ERROR_INVALID_PARAMETER}) {
        simnb::SetDword(simnb::kDisplayComponent, L"ValidateError", static_cast<DWORD>(rejected));
        ClearRecords();
        DisplaySettingsRecord record;
        EXPECT_EQ(TrySetDisplayConfig(*changer->Topology(), record, 3, 0), 0);
        EXPECT_EQ(SetDisplayConfigCalls().size(), 1u) << rejected;  // the validation only
    }

    // Another rejection goes on to Windows' own clone topology.
    simnb::SetDword(simnb::kDisplayComponent, L"ValidateError", ERROR_GEN_FAILURE);
    ClearRecords();
    DisplaySettingsRecord record;
    EXPECT_EQ(TrySetDisplayConfig(*changer->Topology(), record, 3, 0), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], L"flags=0x82 paths=0 modes=0");  // SDC_APPLY | SDC_TOPOLOGY_CLONE
}

TEST_F(ChangerTest, FailedApplyFallsBackToTheBackEnd) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    // Only applying fails. Validation still succeeds, so the supplied configuration gets as far as
    // its apply call before the fallbacks start.
    simnb::SetDword(simnb::kDisplayComponent, L"ApplyError", ERROR_GEN_FAILURE);
    ClearRecords();
    DisplaySettingsRecord record;
    EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 0x103), 0);
    // Supplied validate and apply, the topology fallback, then the back end:
    // the Intel component's dual view.
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 3u);
    // 0x84 is SDC_APPLY | SDC_TOPOLOGY_EXTEND, the extend counterpart of the 0x82 used for clone.
    EXPECT_EQ(calls[2], L"flags=0x84 paths=0 modes=0");
    const std::vector<std::wstring> intel = simnb::GetLines(L"IntelComponent", L"Calls");
    ASSERT_EQ(intel.size(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the recorded line may vary.
    EXPECT_EQ(intel[0].rfind(L"ChangeActiveDevices 240 ", 0), 0u) << intel[0];
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd}));
}

TEST_F(ChangerTest, DockedOptimus10RunsDisplaySwitchThroughItsFourSwitches) {
    simnb::SimDisplayTopology t = Notebook();
    t.devices[1].deviceId = kNvidiaId;
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true), Output(0x3231300, kTechHdmi, true)};
    simnb::SaveDisplayTopology(t);
    SetDocked(true);
    // NVAPI is present but its second flag is clear, which makes Init set m_bOptimus10. Together
    // with the dock this selects the DisplaySwitch path.
    auto changer = MakeChanger(Win7Notebook(), ScriptedNvApi::Script{true, false});
    ASSERT_EQ(changer->Init(), 1);
    int mode = 0;
    changer->GetConnectedDisplayMode(mode);
    BuildDisplayToggleTable(*changer);
    ASSERT_EQ(changer->m_nMaxIndex, 4);
    ClearRecords();
    simnb::Clear(L"Recorder");
    // Waiting for line index + 1 before the next toggle keeps the recorded order equal to the
    // toggle order; the programs run as separate processes and could otherwise write out of turn.
    for (int index = 0; index < changer->m_nMaxIndex; ++index) {
        int target = changer->m_nToggle[index];
        changer->ChangeDisplayCombination(target, 0);
        // The recorder writes its line when it has started.
        testsupport::WaitFor(
            [&] { return simnb::GetLines(L"Recorder", L"displayswitch.exe").size() > size_t(index); }, 60000);
    }
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"displayswitch.exe"),
              (std::vector<std::wstring>{L"/internal", L"/external", L"/clone", L"/extend"}));
    EXPECT_TRUE(SetDisplayConfigCalls().empty());

    // From the settings window the DisplaySwitch road is not taken.
    int target = 1;
    changer->ChangeDisplayCombination(target, 1);
    EXPECT_FALSE(SetDisplayConfigCalls().empty());
}

TEST(DisplayModeTarget, OfEachModeAndTarget) {
    struct Row {
        int mode, target, expected;
    };
    // Showing a display alone takes the panel out of the pair: 3 becomes 2 and 50 becomes 49, but
    // 25 becomes 43 and not 24. Clone keeps the code as it is, multi view turns it into its
    // extended code, and mode 4 extends as well. LCD_ONLY gives 1 even with no second display.
    const Row rows[] = {
        {LCD_ONLY, 9, 1},        {LCD_ONLY, 0, 1},       {PROJECT_ONLY, 3, 2},    {PROJECT_ONLY, 25, 43},
        {PROJECT_ONLY, 50, 49},  {MULTI_VIEW, 9, 0x109}, {MULTI_VIEW, 25, 0x119}, {CLONE, 18, 18},
        {4, 3, 0x103},
        // No display to pair with the panel: nothing to show alone or to extend to.
        {PROJECT_ONLY, 0, 0},    {MULTI_VIEW, 0, 0},     {CLONE, 0, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(DisplayModeTarget(r.mode, r.target), r.expected) << r.mode << "/" << r.target;
}

TEST_F(ChangerTest, SetDisplayModeSwitchesTheConnectedPair) {
    StoreIntelWithCrt();
    auto changer = MakeChanger(Win7Notebook());
    // SetDisplayMode initialises the changer on the first pass and reports it through this flag,
    // which the later passes hand back to it.
    bool initialised = false;
    const std::pair<int, int> rows[] = {{MULTI_VIEW, 0x103}, {PROJECT_ONLY, 2}, {CLONE, 3}, {LCD_ONLY, 1}};
    for (const auto& [mode, active] : rows) {
        EXPECT_EQ(SetDisplayMode(*changer, initialised, mode, 1), 1) << mode;
        EXPECT_TRUE(initialised);
        changer->RefreshConnectedDisplays();
        EXPECT_EQ(changer->m_nActiveDisplay, active) << mode;
    }
}

TEST_F(ChangerTest, SetDisplayModeWithThreeDisplaysPairsThePanelWithThePriorityDisplay) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true), Output(kIntelDvi, kTechDvi, true)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    auto changer = MakeChanger(Win7Notebook());
    bool initialised = changer->Init() == 1;
    int mode = 0;
    changer->GetConnectedDisplayMode(mode);
    ASSERT_EQ(changer->m_nAllConnectedDisplayNum, 3);
    EXPECT_EQ(SetDisplayMode(*changer, initialised, PROJECT_ONLY, 1), 1);
    // With both a CRT and a DVI display connected, the DVI display is the one paired with the
    // panel, so projecting leaves it active alone.
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelDvi}));

    // Both external displays are unplugged after the last mode query: no
    // display to pair with, and nothing is switched.
    t = simnb::LoadDisplayTopology();
    for (simnb::SimOutput& o : t.outputs)
        if (o.targetId != kIntelLcd) o.connected = o.active = false;
    // The projection above left the DVI display as the only active one. With that gone, the panel
    // has to be active again or the topology would have no active output.
    t.Output(kIntelLcd)->active = true;
    t.UpdateAttachment();
    simnb::SaveDisplayTopology(t);
    // The changer still holds three displays from its last query, so SetDisplayMode has to look
    // again to find that the pair is gone. With no target both modes return 0 before any
    // configuration call.
    for (int m : {PROJECT_ONLY, MULTI_VIEW}) {
        ClearRecords();
        EXPECT_EQ(SetDisplayMode(*changer, initialised, m, 1), 0) << m;
        EXPECT_TRUE(SetDisplayConfigCalls().empty()) << m;
    }
}

TEST_F(ChangerTest, SetDisplayModeOnADesktopRunsDisplaySwitch) {
    simnb::SimDisplayTopology t = Notebook();
    t.outputs = {Output(kIntelCrt, kTechHd15, true, true)};
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    MachineFacts facts = Win7Notebook();
    // This PC type sends SetDisplayMode to DisplaySwitch. The fixture's topology has no panel,
    // only an active CRT.
    facts.pcType = 3;
    auto changer = MakeChanger(facts);
    bool initialised = false;
    simnb::Clear(L"Recorder");
    const std::vector<std::wstring> expected = {L"/internal", L"/external", L"/extend", L"/clone"};
    // The mode's value serves as the number of lines already recorded, so the modes have to run in
    // ascending order from 0. Extend comes before clone here, unlike in the toggle list.
    for (int m : {LCD_ONLY, PROJECT_ONLY, MULTI_VIEW, CLONE}) {
        EXPECT_EQ(SetDisplayMode(*changer, initialised, m, 0), 1);
        testsupport::WaitFor([&] { return simnb::GetLines(L"Recorder", L"displayswitch.exe").size() > size_t(m); },
                             60000);
    }
    EXPECT_EQ(simnb::GetLines(L"Recorder", L"displayswitch.exe"), expected);
}

}  // namespace
}  // namespace displaytest
