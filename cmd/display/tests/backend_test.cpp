// The vendor back ends over their stand-ins: what reaches each vendor
// interface for each target, and what that leaves in the simulated topology.
#include "display_fixture.h"

#include <ovelcmd/display/display_mode.h>
#include <ovelcmd/display/vga_backends.h>

#include <simnb/state.h>

#include <objbase.h>

#include <string>
#include <thread>
#include <vector>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

constexpr UINT32 kTechTv = DISPLAYCONFIG_OUTPUT_TECHNOLOGY_SVIDEO;
constexpr const wchar_t* kKindNames[] = {L"LCD", L"CRT", L"TV", L"DVI", L"HDMI"};

using Lines = std::vector<std::wstring>;

class BackendTest : public DisplayTest {
protected:
    // A notebook whose panel (output 0) shows alone and whose CRT, TV, DVI
    // and HDMI outputs (1 to 4) are connected, or those of `connected`.
    static void Machine(const wchar_t* deviceId, std::vector<bool> connected = {true, true, true, true}) {
        simnb::SimDisplayTopology t = Notebook(deviceId);
        t.devices[0].mode = {1920, 1080, 32, 60};
        t.outputs.push_back(Output(0x100, kTechInternal, true, true, 0, 1920, 1080));
        const UINT32 techs[] = {kTechHd15, kTechTv, kTechDvi, kTechHdmi};
        // connected must hold four entries, in the order of techs. Unconnected outputs are still
        // added, so index 0 stays the panel and 1 to 4 stay CRT, TV, DVI and HDMI, with ids 0x101
        // to 0x104. Shown and kKindNames count on these places.
        for (int i = 0; i < 4; ++i) t.outputs.push_back(Output(0x101 + i, techs[i], connected[i]));
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    }

    // Kinds on display device 0, then after "|" those on device 1.
    static std::wstring Shown() {
        // The texts follow the output order, so a clone reads LCD+CRT whichever display was named
        // first; the split at "|" tells the desktops apart. With the CRT on source 0 and the panel
        // on source 1 the result is "CRT|LCD". Outputs that are inactive or on a higher source are
        // left out.
        simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
        std::wstring text[2];
        for (std::size_t i = 0; i < t.outputs.size() && i < 5; ++i) {
            const simnb::SimOutput& o = t.outputs[i];
            if (!o.active || o.source > 1) continue;
            text[o.source] += (text[o.source].empty() ? L"" : L"+") + std::wstring(kKindNames[i]);
        }
        return text[1].empty() ? text[0] : text[0] + L"|" + text[1];
    }

    static Lines Calls(const wchar_t* component) { return simnb::GetLines(component, L"Calls"); }
    static void ClearCalls(const wchar_t* component) {
        simnb::DeleteValue(component, L"Calls");
        ClearRecords();
    }
    static void Inject(const wchar_t* component, const wchar_t* call, const Lines& results) {
        simnb::SetLines(component, std::wstring(call) + L"Results", results);
    }

};

struct SwitchCase {
    int target;
    int result;
    Lines calls;
    std::wstring shown;
};

// --- ATI

TEST_F(BackendTest, AtiVistaSendsOneActiveDisplaysRecordPerTarget) {
    // A target is a sum of display bits: 1 panel, 2 CRT, 4 TV, 8 DVI, 0x10 HDMI. Adding 0x100
    // extends the desktop with the panel first, 0x200 with the external display first. So 0x211
    // becomes first=0x10 second=0x1 and shows as HDMI|LCD. The record's mode is 3 for one display,
    // 2 for a clone and 1 for an extended desktop.
    const SwitchCase rows[] = {
        {1, 1, {L"ATIDL_SetActiveDisplays mode=3 first=0x1 second=0x0 count=1"}, L"LCD"},
        {4, 1, {L"ATIDL_SetActiveDisplays mode=3 first=0x4 second=0x0 count=1"}, L"TV"},
        {0x10, 1, {L"ATIDL_SetActiveDisplays mode=3 first=0x10 second=0x0 count=1"}, L"HDMI"},
        {3, 1, {L"ATIDL_SetActiveDisplays mode=2 first=0x1 second=0x2 count=2"}, L"LCD+CRT"},
        {0x11, 1, {L"ATIDL_SetActiveDisplays mode=2 first=0x1 second=0x10 count=2"}, L"LCD+HDMI"},
        {0x109, 1, {L"ATIDL_SetActiveDisplays mode=1 first=0x1 second=0x8 count=2"}, L"LCD|DVI"},
        {0x203, 1, {L"ATIDL_SetActiveDisplays mode=1 first=0x2 second=0x1 count=2"}, L"CRT|LCD"},
        {0x211, 1, {L"ATIDL_SetActiveDisplays mode=1 first=0x10 second=0x1 count=2"}, L"HDMI|LCD"},
        // A code no back end lists reaches the library as an empty record.
        {6, 0, {L"ATIDL_SetActiveDisplays mode=0 first=0x0 second=0x0 count=0"}, L"LCD"},
    };
    for (const SwitchCase& row : rows) {
        Machine(kAtiId);
        CATIVista ati;
        ASSERT_EQ(ati.Initialize(), 1);
        ClearCalls(L"AtiLibrary");
        EXPECT_EQ(ati.ChangeDisplayCombination(row.target), row.result) << row.target;
        Lines sent;
        for (const std::wstring& line : Calls(L"AtiLibrary"))
            if (line.rfind(L"ATIDL_", 0) == 0) sent.push_back(line);
        EXPECT_EQ(sent, row.calls) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
        EXPECT_EQ(Waits(), Lines{L"1000"}) << row.target;
    }
}

TEST_F(BackendTest, AtiVistaFindsTheMasksOnTheAdapterThatAnswers) {
    Machine(kAtiId);
    simnb::SetDword(L"AtiLibrary", L"Adapter", 4);
    simnb::SetDword(L"AtiLibrary", L"Capability", 4);
    CATIVista ati;
    ASSERT_EQ(ati.Initialize(), 1);
    ClearCalls(L"AtiLibrary");
    EXPECT_EQ(ati.ChangeDisplayCombination(0x103), 1);
    EXPECT_EQ(Shown(), L"LCD|CRT");
    EXPECT_EQ(ati.QueryCapability(), 4);
    EXPECT_EQ(ati.GetVendor(), kVendorAti);
    EXPECT_TRUE(g_bDisplayNamesVolatile);
}

TEST_F(BackendTest, AtiXpSwitchesThroughControllerConfigurations) {
    // The braces hold two display masks. Target 9 is sent with its masks in both orders. For 0x103
    // the extended desktop is first switched off, the CRT and then the panel are shown alone, and
    // once the desktop is extended again the panel goes to index 0 and the CRT to index 1. Target
    // 6 yields two empty masks and the result 0.
    const SwitchCase rows[] = {
        {2, 1, {L"GetCapabilities 0", L"SetConfiguration 0 {0x2,0x0}"}, L"CRT"},
        {9, 1, {L"GetCapabilities 0", L"SetConfiguration 0 {0x8,0x1}", L"SetConfiguration 0 {0x1,0x8}"}, L"LCD+DVI"},
        {0x103, 1, {L"GetCapabilities 0", L"EnableExtendedDesktop 1 0", L"SetConfiguration 0 {0x2,0x0}",
                    L"SetConfiguration 0 {0x1,0x0}", L"EnableExtendedDesktop 1 1", L"SetConfiguration 0 {0x1,0x0}",
                    L"SetConfiguration 1 {0x0,0x2}"}, L"LCD|CRT"},
        {6, 0, {L"GetCapabilities 0", L"SetConfiguration 0 {0x0,0x0}"}, L"LCD"},
    };
    for (const SwitchCase& row : rows) {
        Machine(kAtiId);
        CATI ati;
        ASSERT_EQ(ati.Initialize(), 1);
        ClearCalls(L"AtiLibrary");
        EXPECT_EQ(ati.ChangeDisplayCombination(row.target), row.result) << row.target;
        Lines sent;
        // GetCapabilities is kept when it comes first and dropped later: once sent has an entry,
        // further queries of that kind are skipped, so the rows do not depend on how often the
        // back end asks.
        for (const std::wstring& line : Calls(L"AtiLibrary"))
            if (line.rfind(L"GetCapabilities", 0) != 0 || sent.empty()) sent.push_back(line);
        EXPECT_EQ(sent, row.calls) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
    }
}

TEST_F(BackendTest, AtiXpRefusesTheTvWhenNoneIsConnected) {
    // Both targets contain the TV bit, 4 alone and 5 with the panel. The refusal has to come after
    // the capability query and before any SetConfiguration, so the panel stays on.
    for (int target : {4, 5}) {
        Machine(kAtiId, {true, false, true, true});
        CATI ati;
        ASSERT_EQ(ati.Initialize(), 1);
        ClearCalls(L"AtiLibrary");
        EXPECT_EQ(ati.ChangeDisplayCombination(target), 0) << target;
        EXPECT_EQ(Calls(L"AtiLibrary"), Lines{L"GetCapabilities 0"}) << target;
        EXPECT_EQ(Shown(), L"LCD");
    }
}

TEST_F(BackendTest, AtiConnectedDisplaysArePeeledFromTheMask) {
    // Only the panel (index 0) and the TV (index 2) are connected: mask 5.
    Machine(kAtiId, {false, true, false, false});
    CATI ati;
    ASSERT_EQ(ati.Initialize(), 1);
    ASSERT_EQ(ati.GetConnectedDisplays(), 1);
    // 2 stands for connected and showing, 1 for connected but dark, 0 for not connected. Mask 5 is
    // 1 + 4, so the panel at index 0 gives 2 and the TV at index 2 gives 1.
    const int expected[kKindCount] = {2, 0, 1, 0, 0, 0, 0};
    for (int k = 0; k < kKindCount; ++k) EXPECT_EQ(ati.m_nConnected[k], expected[k]) << k;
}

TEST_F(BackendTest, AtiFailsWithoutItsLibraryOrWhenTheLibraryRefuses) {
    Machine(kAtiId);
    simnb::SetDword(L"AtiLibrary", L"Absent", 1);
    CATIVista missing;
    EXPECT_EQ(missing.Initialize(), 0);
    EXPECT_EQ(missing.GetVendor(), 0);
    EXPECT_EQ(missing.ChangeDisplayCombination(3), 0);
    simnb::SetDword(L"AtiLibrary", L"Absent", 0);
    CATIVista refused;
    ASSERT_EQ(refused.Initialize(), 1);
    // The queued refusal covers one call, so the 0 below also shows that this back end does not
    // try a second time.
    Inject(L"AtiLibrary", L"ATIDL_SetActiveDisplays", {L"-1"});
    EXPECT_EQ(refused.ChangeDisplayCombination(3), 0);
}

// --- Intel

TEST_F(BackendTest, IntelSendsActiveDeviceRecordsPerTarget) {
    // The number in front is 120 per record: 120 for one, 240 for the two of an extended desktop.
    // A clone is a single record with mode=3 and both masks, while an extended desktop has one
    // mask in either record. Target 0x11 is not served here: it returns 0 without a call.
    const SwitchCase rows[] = {
        {1, 1, {L"ChangeActiveDevices 120 [\\\\.\\Display1 mode=1 primary=0x4070400 count=1 0x4070400 0x0]"}, L"LCD"},
        {8, 1, {L"ChangeActiveDevices 120 [\\\\.\\Display1 mode=1 primary=0x3030300 count=1 0x3030300 0x0]"}, L"DVI"},
        {5, 1, {L"ChangeActiveDevices 120 [\\\\.\\Display1 mode=3 primary=0x4070400 count=2 0x4070400 0x2090200]"},
         L"LCD+TV"},
        {0x103, 1, {L"ChangeActiveDevices 240 [\\\\.\\Display1 mode=1 primary=0x4070400 count=1 0x4070400 0x0] "
                    L"[\\\\.\\Display2 mode=1 primary=0x1010100 count=1 0x1010100 0x0]"}, L"LCD|CRT"},
        // The external display first, then the panel.
        {0x203, 1, {L"ChangeActiveDevices 240 [\\\\.\\Display1 mode=1 primary=0x1010100 count=1 0x1010100 0x0] "
                    L"[\\\\.\\Display2 mode=1 primary=0x4070400 count=1 0x4070400 0x0]"}, L"CRT|LCD"},
        {0x209, 1, {L"ChangeActiveDevices 240 [\\\\.\\Display1 mode=1 primary=0x3030300 count=1 0x3030300 0x0] "
                    L"[\\\\.\\Display2 mode=1 primary=0x4070400 count=1 0x4070400 0x0]"}, L"DVI|LCD"},
        {0x11, 0, {}, L"LCD"},
    };
    for (const SwitchCase& row : rows) {
        Machine(kIntelId);
        CIntel intel(8);
        ASSERT_EQ(intel.Initialize(), 1);
        ClearCalls(L"IntelComponent");
        EXPECT_EQ(intel.ChangeDisplayCombination(row.target), row.result) << row.target;
        EXPECT_EQ(Calls(L"IntelComponent"), row.calls) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
    }
}

TEST_F(BackendTest, IntelSingleFromAnExtendedDesktopKeepsThePanelPrimary) {
    Machine(kIntelId);
    CIntel intel(8);
    ASSERT_EQ(intel.Initialize(), 1);
    ASSERT_EQ(intel.ChangeDisplayCombination(0x103), 1);
    // Switching to 0x103 and reading the active displays puts the back end on an extended desktop.
    // From there a single CRT is sent twice, with a wait of 200, and its record still names the
    // panel's 0x4070400 as primary. In the table above, which starts from the panel alone, a
    // single display is its own primary and is sent once.
    ASSERT_EQ(intel.GetActiveDisplays(), 1);
    ClearCalls(L"IntelComponent");
    EXPECT_EQ(intel.ChangeDisplayCombination(2), 1);
    const std::wstring record = L"ChangeActiveDevices 120 [\\\\.\\Display1 mode=1 primary=0x4070400 count=1 0x1010100 0x0]";
    EXPECT_EQ(Calls(L"IntelComponent"), (Lines{record, record}));
    EXPECT_EQ(Waits(), Lines{L"200"});
    EXPECT_EQ(Shown(), L"CRT");
    ASSERT_EQ(intel.GetConnectedDisplays(), 1);
    EXPECT_EQ(intel.m_nConnected[kKindCrt], 2);
    EXPECT_EQ(intel.m_nConnected[kKindLcd], 1);
}

TEST_F(BackendTest, IntelWithoutItsComponentDoesNothing) {
    Machine(kIntelId);
    simnb::SetDword(L"IntelComponent", L"Absent", 1);
    CIntel intel(8);
    EXPECT_EQ(intel.Initialize(), 0);
    EXPECT_EQ(intel.ChangeDisplayCombination(3), 0);
    EXPECT_EQ(intel.GetConnectedDisplays(), 0);
    EXPECT_TRUE(Calls(L"IntelComponent").empty());
}

// --- nVidia before Vista

TEST_F(BackendTest, NvidiaXpSendsTextCommandsPerTarget) {
    // standard shows one display, clone two, and dualview extends with the primary named first:
    // 0x211 gives "#DC #DA", HDMI before the panel. An extended target logs "detect 1" twice.
    // Target 6 has no view command, yet the result is 1 with the panel still on, where the ATI
    // back ends return 0.
    const SwitchCase rows[] = {
        {1, 1, {L"detect 1", L"setview 1 standard DA"}, L"LCD"},
        {9, 1, {L"detect 1", L"setview 1 clone DA DB"}, L"LCD+DVI"},
        {0x10, 1, {L"detect 1", L"setview 1 standard DC"}, L"HDMI"},
        {0x105, 1, {L"detect 1", L"detect 1", L"setview 1 dualview #DA #TA"}, L"LCD|TV"},
        {0x211, 1, {L"detect 1", L"detect 1", L"setview 1 dualview #DC #DA"}, L"HDMI|LCD"},
        {6, 1, {L"detect 1"}, L"LCD"},
    };
    for (const SwitchCase& row : rows) {
        Machine(kNvidiaId);
        CnVIDIA nvidia;
        ASSERT_EQ(nvidia.Initialize(), 1);
        ClearCalls(L"NvCpl");
        EXPECT_EQ(nvidia.ChangeDisplayCombination(row.target), row.result) << row.target;
        EXPECT_EQ(Calls(L"NvCpl"), row.calls) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
    }
    // Without a TV, target 4 sends "detect 1" only and still succeeds.
    Machine(kNvidiaId, {true, false, true, true});
    CnVIDIA nvidia;
    ASSERT_EQ(nvidia.Initialize(), 1);
    ClearCalls(L"NvCpl");
    EXPECT_EQ(nvidia.ChangeDisplayCombination(4), 1);
    EXPECT_EQ(Calls(L"NvCpl"), Lines{L"detect 1"});
}

TEST_F(BackendTest, NvidiaXpCountsAnActivePanelAsTheDigitalDisplayAfterADigitalTarget) {
    Machine(kNvidiaId);
    CnVIDIA nvidia;
    ASSERT_EQ(nvidia.Initialize(), 1);
    ASSERT_EQ(nvidia.GetConnectedDisplays(), 1);
    EXPECT_EQ(nvidia.m_nConnected[kKindLcd], 2);
    EXPECT_EQ(nvidia.m_nConnected[kKindDvi], 1);
    // After target 8 the library still names the active display "DA".
    ASSERT_EQ(nvidia.ChangeDisplayCombination(8), 1);
    // Saving the machine again makes the panel the active output, while nvidia still remembers
    // target 8. The same topology that read as panel 2 and DVI 1 at the start now reads the other
    // way round, so the counts depend on the last switch as well as on the library's answer.
    Machine(kNvidiaId);
    ASSERT_EQ(nvidia.GetConnectedDisplays(), 1);
    EXPECT_EQ(nvidia.m_nConnected[kKindLcd], 1);
    EXPECT_EQ(nvidia.m_nConnected[kKindDvi], 2);
}

// --- nVidia from Vista on

TEST_F(BackendTest, NvidiaVistaSetsOneViewPerTarget) {
    // mode is 0 for one display, 1 for a clone and 4 for an extended desktop. In the brackets h
    // stays 0 for both displays of a clone and is 1 for the second of an extended desktop, and f
    // is 1 for the display named first. Target 0x203 thus begins with the CRT's 0x1 and puts the
    // panel's 0x10000 second.
    const SwitchCase rows[] = {
        {2, 1, {L"NvAPI_SetView 1 mode=0 count=1 [0x1 h0 f1] [0x0 h0 f0]"}, L"CRT"},
        {5, 1, {L"NvAPI_SetView 1 mode=1 count=2 [0x10000 h0 f1] [0x100 h0 f0]"}, L"LCD+TV"},
        {0x109, 1, {L"NvAPI_SetView 1 mode=4 count=2 [0x10000 h0 f1] [0x20000 h1 f0]"}, L"LCD|DVI"},
        {0x203, 1, {L"NvAPI_SetView 1 mode=4 count=2 [0x1 h0 f1] [0x10000 h1 f0]"}, L"CRT|LCD"},
        // HDMI first as 0x50000, which the driver refuses, then as 0x40000.
        {0x111, 1, {L"NvAPI_SetView 1 mode=4 count=2 [0x10000 h0 f1] [0x50000 h1 f0]",
                    L"NvAPI_SetView 1 mode=4 count=2 [0x10000 h0 f1] [0x40000 h1 f0]"}, L"LCD|HDMI"},
        {6, 0, {}, L"LCD"},
    };
    for (const SwitchCase& row : rows) {
        Machine(kNvidiaId);
        CnVIDIAVista nvidia(8);
        ASSERT_EQ(nvidia.Initialize(), 1);
        ClearCalls(L"NvApi");
        EXPECT_EQ(nvidia.ChangeDisplayCombination(row.target), row.result) << row.target;
        Lines views;
        for (const std::wstring& line : Calls(L"NvApi"))
            if (line.rfind(L"NvAPI_SetView", 0) == 0) views.push_back(line);
        EXPECT_EQ(views, row.calls) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
        EXPECT_EQ(Waits(), row.result ? Lines{L"500"} : Lines{}) << row.target;
    }
}

TEST_F(BackendTest, NvidiaVistaSucceedsWhenALaterTrySucceeds) {
    struct Case {
        int target;
        Lines statuses;  // answers of the first calls
        DWORD handles;
        int result;
        std::size_t calls;
        Lines waits;
    };
    const Case rows[] = {
        // The second display handle takes the view.
        {3, {L"-1"}, 2, 1, 2, {L"500"}},
        // An invalid handle: the handles are enumerated again and the first tried once more.
        {3, {L"-8"}, 1, 1, 2, {L"200", L"500"}},
        {3, {L"-8", L"-8"}, 1, 0, 2, {L"200"}},
        {3, {L"-1", L"-1"}, 2, 0, 2, {}},
        // HDMI: every handle with 0x50000, then every handle with 0x40000.
        {0x11, {L"-1", L"-1", L"-1"}, 2, 1, 4, {L"500"}},
    };
    // The last row traced: two handles refuse 0x50000, the first also refuses 0x40000, and the
    // queue of three answers is then empty, so the fourth call succeeds. With -8 a pause of 200
    // comes before one more try; a second -8 ends the switch after two calls. Where both handles
    // answer -1 there is no wait.
    for (const Case& row : rows) {
        Machine(kNvidiaId);
        simnb::SetDword(L"NvApi", L"DisplayHandles", row.handles);
        CnVIDIAVista nvidia(8);
        ASSERT_EQ(nvidia.Initialize(), 1);
        ClearCalls(L"NvApi");
        Inject(L"NvApi", L"NvAPI_SetView", row.statuses);
        EXPECT_EQ(nvidia.ChangeDisplayCombination(row.target), row.result) << row.target << L" " << row.statuses.size();
        std::size_t views = 0;
        for (const std::wstring& line : Calls(L"NvApi")) views += line.rfind(L"NvAPI_SetView", 0) == 0 ? 1 : 0;
        EXPECT_EQ(views, row.calls) << row.target << L" " << row.statuses.size();
        EXPECT_EQ(Waits(), row.waits) << row.target << L" " << row.statuses.size();
        EXPECT_EQ(Shown(), row.result ? std::wstring(row.target == 3 ? L"LCD+CRT" : L"LCD+HDMI") : L"LCD");
    }
}

TEST_F(BackendTest, NvidiaVistaReadsOutputsAndAnExternalPrimary) {
    Machine(kNvidiaId, {true, false, true, false});
    CnVIDIAVista nvidia(8);
    ASSERT_EQ(nvidia.Initialize(), 1);
    ASSERT_EQ(nvidia.ChangeDisplayCombination(0x203), 1);
    ASSERT_EQ(nvidia.GetConnectedDisplays(), 1);
    // The CRT and the DVI are connected, and 0x203 has lit the CRT and the panel: both read 2, the
    // idle DVI reads 1.
    const int expected[kKindCount] = {2, 2, 0, 1, 0, 0, 0};
    for (int k = 0; k < kKindCount; ++k) EXPECT_EQ(nvidia.m_nConnected[k], expected[k]) << k;
    EXPECT_EQ(nvidia.m_bExternalPrimary, 1);
    ASSERT_EQ(nvidia.ChangeDisplayCombination(0x103), 1);
    ASSERT_EQ(nvidia.GetConnectedDisplays(), 1);
    EXPECT_EQ(nvidia.m_bExternalPrimary, 0);
}

TEST_F(BackendTest, NvidiaVistaWithoutAnEntryPointOrWithAFailingInitialisation) {
    Machine(kNvidiaId);
    simnb::SetLines(L"NvApi", L"Missing", {L"NvAPI_Initialize"});
    CnVIDIAVista noEntry(8);
    EXPECT_EQ(noEntry.Initialize(), 0);
    simnb::SetLines(L"NvApi", L"Missing", {L"NvAPI_SetView"});
    CnVIDIAVista noSetView(8);
    // A missing NvAPI_SetView does not stop Initialize; it shows up as a 0 from the switch. A
    // missing NvAPI_Initialize, above, already fails the start.
    ASSERT_EQ(noSetView.Initialize(), 1);
    EXPECT_EQ(noSetView.ChangeDisplayCombination(3), 0);
    // The list of missing entry points is emptied so that the last failure comes from the -1
    // answer alone.
    simnb::SetLines(L"NvApi", L"Missing", {});
    Inject(L"NvApi", L"NvAPI_Initialize", {L"-1"});
    CnVIDIAVista failing(8);
    EXPECT_EQ(failing.Initialize(), 0);
}

// --- VIA

TEST_F(BackendTest, ViaSetsTheS3DeviceStatePerTarget) {
    struct Case {
        int target;
        Lines calls;
        std::wstring shown;
        Lines waits;
    };
    // The S3 bits are not the target bits: the panel is 0x2, the CRT 0x1, the TV 0x4 and the DVI
    // 0x10. Target 5, panel and TV, becomes 0x2 + 0x4 = 0x6, and target 9 becomes 0x12. The waits
    // are 700 for one display and 1000 for a clone. The result is 1 in all six rows, even where
    // nothing is sent.
    const Case rows[] = {
        {1, {L"S3Dsp_SetDevState 1 0x2"}, L"LCD", {L"700"}},
        {2, {L"S3Dsp_SetDevState 1 0x1"}, L"CRT", {L"700"}},
        {5, {L"S3Dsp_SetDevState 1 0x6"}, L"LCD+TV", {L"1000"}},
        {9, {L"S3Dsp_SetDevState 1 0x12"}, L"LCD+DVI", {L"1000"}},
        // Any other code, 0x203 included, leaves the panel alone.
        {0x203, {L"S3Dsp_SetDevState 1 0x2"}, L"LCD", {}},
        // Extended outside Vista: nothing changes.
        {0x103, {}, L"LCD", {}},
    };
    for (const Case& row : rows) {
        Machine(kIntelId);  // the stand-in library does not look at the adapter
        CVIA via(8);
        ASSERT_EQ(via.Initialize(), 1);
        ClearCalls(L"S3Library");
        EXPECT_EQ(via.ChangeDisplayCombination(row.target), 1) << row.target;
        EXPECT_EQ(Calls(L"S3Library"), row.calls) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
        EXPECT_EQ(Waits(), row.waits) << row.target;
    }
}

TEST_F(BackendTest, ViaLargestModeIsSetAtSixtyHertz) {
    // The panel already runs its largest mode at 60 Hz: nothing to change.
    Machine(kIntelId);
    CVIA via(8);
    ASSERT_EQ(via.Initialize(), 1);
    ClearCalls(L"S3Library");
    EXPECT_EQ(via.SetOptimalResolution(0x2), 1);
    EXPECT_TRUE(ChangeSettingsCalls().empty());
}

TEST_F(BackendTest, ViaReportsConnectedAndEnabledDisplaysAndFailsWithoutItsLibrary) {
    Machine(kIntelId, {false, true, false, false});
    {
        // The inner scope ends the object's life before the log is read: S3Dsp_Finalize has to be
        // the last line, sent on destruction. Unlike in the ATI, Intel and nVidia tests,
        // m_nConnected stays 1 for a display that shows; m_nEnabled carries the 2.
        CVIA via(8);
        ASSERT_EQ(via.Initialize(), 1);
        ASSERT_EQ(via.ChangeDisplayCombination(5), 1);
        ASSERT_EQ(via.GetConnectedDisplays(), 1);
        EXPECT_EQ(via.m_nConnected[kKindLcd], 1);
        EXPECT_EQ(via.m_nConnected[kKindTv], 1);
        EXPECT_EQ(via.m_nEnabled[kKindLcd], 2);
        EXPECT_EQ(via.m_nEnabled[kKindTv], 2);
    }
    EXPECT_EQ(Calls(L"S3Library").back(), L"S3Dsp_Finalize");
    simnb::SetDword(L"S3Library", L"Absent", 1);
    CVIA missing(8);
    EXPECT_EQ(missing.Initialize(), 0);
    EXPECT_EQ(missing.GetVendor(), 0);
    EXPECT_EQ(missing.ChangeDisplayCombination(1), 0);
}

// --- display-switch component

TEST_F(BackendTest, DisplaySwitchSetsTheViewsOfEachVendor) {
    struct Case {
        const wchar_t* deviceId;
        int target;
        Lines sets;
        std::wstring shown;
    };
    // ATI and nVidia get one Set that names both displays; Intel and VIA get one Set per view for
    // an extended desktop. In each row a single Apply closes the list. VIA uses its S3 bits, so
    // 0x203 sends 0x1, the CRT, to the first view and 0x2, the panel, to the second.
    const Case rows[] = {
        {kAtiId, 9, {L"ATI Set view=0x0 0x10000000 0x10000003", L"ATI Apply"}, L"LCD+DVI"},
        {kNvidiaId, 0x1003, {L"NVIDIA Set view=0xde000001 0x100 0x110", L"NVIDIA Apply"}, L"LCD+CRT"},
        {kIntelId, 0x105, {L"INTEL Set view=0x0 0x4070400", L"INTEL Set view=0x1 0x2090200", L"INTEL Apply"},
         L"LCD|TV"},
        {L"PCI\\VEN_1106&DEV_7122", 0x203, {L"VIA Set view=0x1 0x1", L"VIA Set view=0x2 0x2", L"VIA Apply"},
         L"CRT|LCD"},
        {kIntelId, 8, {L"INTEL Set view=0x0 0x3030300", L"INTEL Apply"}, L"DVI"},
    };
    for (const Case& row : rows) {
        Machine(row.deviceId);
        DisplaySwitchContext context;
        InitDisplaySwitchTables(context);
        DetectGpuVendor(context);
        ASSERT_NE(context.object, nullptr) << row.target;
        ClearCalls(L"DisplaySwitch");
        EXPECT_EQ(ApplyDisplaySwitch(context, row.target), 1) << row.target;
        EXPECT_EQ(Calls(L"DisplaySwitch"), row.sets) << row.target;
        EXPECT_EQ(Shown(), row.shown) << row.target;
        int current = 0;
        // The query has to give back the very code that was applied, 0x1003 included, although
        // that shows as LCD+CRT just as 3 does with the vendor back ends.
        EXPECT_EQ(QueryDisplaySwitch(context, current), 1);
        EXPECT_EQ(current, row.target) << row.target;
        ReleaseDisplaySwitch(context);
    }
}

TEST_F(BackendTest, DisplaySwitchQueryOfACloneWithTheDigitalDisplayFirst) {
    Machine(kIntelId, {true, true, true, false});
    DisplaySwitchContext context;
    InitDisplaySwitchTables(context);
    DetectGpuVendor(context);
    ASSERT_EQ(ApplyDisplaySwitch(context, 0x1008), 1);
    int current = 0;
    ASSERT_EQ(QueryDisplaySwitch(context, current), 1);
    EXPECT_EQ(current, 0x1008);
    ReleaseDisplaySwitch(context);
}

TEST_F(BackendTest, DetectGpuVendorReleasesTheObjectItReplacesAndBalancesCom) {
    // Two attached adapters of one vendor: the second one's object replaces the first's.
    simnb::SimDisplayTopology t = Notebook(kIntelId);
    t.outputs.push_back(IntelPanel());
    t.outputs.push_back(Output(kIntelCrt, kTechHd15, true, true, 1));
    t.UpdateAttachment();
    // Adding the flag after UpdateAttachment makes device 1 count as attached whatever that call
    // worked out.
    t.devices[1].flags |= DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    ClearCalls(L"DisplaySwitch");
    DisplaySwitchContext context;
    InitDisplaySwitchTables(context);
    DetectGpuVendor(context);
    // The first adapter's object is released when the second takes its place, hence one Release
    // here and another from ReleaseDisplaySwitch. comInits is 1 and not 2: the context has one
    // initialisation to balance although two objects were made.
    EXPECT_EQ(Calls(L"DisplaySwitch"), Lines{L"INTEL Release"});
    EXPECT_EQ(context.vendor, kVendorIntel);
    EXPECT_EQ(context.comInits, 1);
    ReleaseDisplaySwitch(context);
    EXPECT_EQ(Calls(L"DisplaySwitch"), (Lines{L"INTEL Release", L"INTEL Release"}));
    EXPECT_EQ(context.comInits, 0);
    // COM is still initialised once, by the fixture: a second CoInitializeEx answers S_FALSE.
    HRESULT again = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_OK here would mean that the release had uninitialised COM once too often and this call had
    // just started it anew. S_FALSE is a success code and adds to COM's count, so it needs its own
    // CoUninitialize.
    EXPECT_EQ(again, S_FALSE);
    if (SUCCEEDED(again)) ::CoUninitialize();
}

TEST_F(BackendTest, DetectGpuVendorBalancesNothingAfterARefusedInitialisation) {
    Machine(kIntelId);
    // A thread in the multithreaded apartment: the component's
    // single-threaded request is refused and must not be balanced.
    DisplaySwitchContext context;
    InitDisplaySwitchTables(context);
    HRESULT mta = E_FAIL, after = E_FAIL;
    int counted = -1;
    // COM's apartment belongs to the thread, and the fixture has already chosen one for the test's
    // thread, so a fresh thread is needed. There the component's request fails with
    // RPC_E_CHANGED_MODE, which adds nothing to COM's count. Had the release balanced it anyway,
    // the worker's own initialisation would be gone and after would be S_OK. The results are
    // checked once join has returned.
    std::thread worker([&] {
        mta = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        DetectGpuVendor(context);
        counted = context.comInits;
        ReleaseDisplaySwitch(context);
        if (SUCCEEDED(mta)) {
            // Still initialised after the release: the worker's own CoInitializeEx holds.
            after = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(after)) ::CoUninitialize();
            ::CoUninitialize();
        }
    });
    worker.join();
    ASSERT_EQ(mta, S_OK);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(after, S_FALSE);
    EXPECT_EQ(context.vendor, kVendorIntel);
}

TEST_F(BackendTest, ViaExtendsThroughTheComponentOnVista) {
    Machine(L"PCI\\VEN_1106&DEV_7122");
    CVIA via(7);
    ASSERT_EQ(via.Initialize(), 1);
    ASSERT_EQ(via.SwitchContext().vendor, kVendorVia);
    ClearCalls(L"DisplaySwitch");
    ASSERT_EQ(via.ChangeDisplayCombination(2), 1);
    ClearCalls(L"DisplaySwitch");
    // The CRT shows alone: the panel is put alone first, then the second device is extended.
    EXPECT_EQ(via.ChangeDisplayCombination(0x105), 1);
    EXPECT_EQ(Calls(L"DisplaySwitch"), (Lines{L"VIA Set view=0x1 0x2", L"VIA Apply"}));
    EXPECT_EQ(Waits(), Lines{L"1000"});
    const Lines settings = ChangeSettingsCalls();
    ASSERT_EQ(settings.size(), 2u);
    // 0x5c0020 stands for position, colour depth, width, height and frequency. 0x10000001 is
    // CDS_UPDATEREGISTRY | CDS_NORESET: the second device's mode is stored without taking effect
    // yet. Of the second call just the presence is checked, by the count of 2.
    EXPECT_EQ(settings[0], L"\\\\.\\DISPLAY2 1024x768 bpp=32 fields=0x5c0020 flags=0x10000001");
}

}  // namespace
}  // namespace displaytest

namespace displaytest {
namespace {

// --- the back end Init picks

struct PickCase {
    const char* name;
    const wchar_t* deviceId;
    const wchar_t* secondId;
    int os;
    int result;
    int vendor;
    int gpuMode;
    const char* backEnd;
};

const char* BackEndName(const CVGA* vga) {
    if (!vga) return "none";
    // A dynamic_cast also matches a derived object, so the two Vista classes are asked for before
    // CATI and CnVIDIA; with the order turned round, a Vista class that derives from the plain one
    // would be reported under the plain name.
    if (dynamic_cast<const CATIVista*>(vga)) return "CATIVista";
    if (dynamic_cast<const CATI*>(vga)) return "CATI";
    if (dynamic_cast<const CIntel*>(vga)) return "CIntel";
    if (dynamic_cast<const CnVIDIAVista*>(vga)) return "CnVIDIAVista";
    if (dynamic_cast<const CnVIDIA*>(vga)) return "CnVIDIA";
    if (dynamic_cast<const CVIA*>(vga)) return "CVIA";
    return "other";
}

TEST_F(BackendTest, InitPicksTheBackEndOfEachMachine) {
    const wchar_t* via = L"PCI\\VEN_1106&DEV_7122";
    // os 6 leads to CATI and CnVIDIA, 8 and 9 to the Vista classes. The second adapter decides
    // m_nGpuMode for an Intel machine: 0 with another Intel, 2 with an nVidia. The nVidia and ATI
    // pairs give 1 and VIA gives -1.
    const PickCase rows[] = {
        {"Intel", kIntelId, kIntelId, 8, 1, kVendorIntel, 0, "CIntel"},
        {"Optimus", kIntelId, kNvidiaId, 8, 1, kVendorIntel, 2, "CIntel"},
        {"NvidiaVista", kNvidiaId, kNvidiaId, 8, 1, kVendorNvidia, 1, "CnVIDIAVista"},
        {"NvidiaXp", kNvidiaId, kNvidiaId, 6, 1, kVendorNvidia, 1, "CnVIDIA"},
        {"AtiVista", kAtiId, kAtiId, 9, 1, kVendorAti, 1, "CATIVista"},
        {"AtiXp", kAtiId, kAtiId, 6, 1, kVendorAti, 1, "CATI"},
        {"Via", via, via, 8, 1, kVendorVia, -1, "CVIA"},
    };
    for (const PickCase& row : rows) {
        Machine(row.deviceId);
        simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
        t.devices[1].deviceId = row.secondId;
        if (row.deviceId == via) t.devices[0].string = L"VIA/S3G UniChrome Pro";
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
        MachineFacts facts = Win7Notebook();
        facts.osVersion = row.os;
        auto changer = MakeChanger(facts);
        EXPECT_EQ(changer->Init(), row.result) << row.name;
        EXPECT_STREQ(BackEndName(changer->m_pVGA.get()), row.backEnd) << row.name;
        EXPECT_EQ(changer->Vendor(), row.vendor) << row.name;
        EXPECT_EQ(changer->m_nGpuMode, row.gpuMode) << row.name;
    }
}

TEST_F(BackendTest, OptimusWhoseDriverRefusesTheHybridCloneQueryIsOptimus10) {
    Machine(kIntelId);
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    t.devices[1].deviceId = kNvidiaId;
    ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    // The same pair of adapters gives mode 2 in the table above; this one refused query turns it
    // into 1 and sets m_bOptimus10.
    simnb::SetLines(L"NvApi", L"NvAPI_DISP_GetHCloneTopologyResults", {L"-1"});
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    EXPECT_EQ(changer->m_nGpuMode, 1);
    EXPECT_EQ(changer->m_bOptimus10, 1);
}

TEST_F(BackendTest, AMissingVendorLibraryKeepsTheBackEndOnWindows7Only) {
    for (int os : {8, 9}) {
        Machine(kAtiId);
        simnb::SetDword(L"AtiLibrary", L"Absent", 1);
        MachineFacts facts = Win7Notebook();
        facts.osVersion = os;
        auto changer = MakeChanger(facts);
        // Init fails for both versions, so a result of 0 does not tell whether m_pVGA is set: with
        // 8 the object stays, with 9 the pointer is null.
        EXPECT_EQ(changer->Init(), 0) << os;
        EXPECT_EQ(changer->m_pVGA != nullptr, os == 8) << os;
    }
}

TEST_F(BackendTest, AtiAdapterWithFourDisplaysIsMultiDisplayCapable) {
    // The two values lie on either side of the threshold: 3 leaves the flag at 0, 4 sets it.
    for (DWORD capability : {3u, 4u}) {
        Machine(kAtiId);
        simnb::SetDword(L"AtiLibrary", L"Capability", capability);
        auto changer = MakeChanger(Win7Notebook());
        ASSERT_EQ(changer->Init(), 1);
        EXPECT_EQ(changer->m_bAtiMultiGpu, capability >= 4 ? 1 : 0) << capability;
    }
}

}  // namespace
}  // namespace displaytest
