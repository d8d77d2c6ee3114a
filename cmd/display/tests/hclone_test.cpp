// NVIDIA hybrid clone through NVAPI's stand-in: the topology records the
// driver gets, the retries, and the engine's roads into it.
#include "display_fixture.h"

#include <simnb/state.h>

#include <string>
#include <vector>

namespace displaytest {
namespace {

using namespace ovelcmd::display;
using Lines = std::vector<std::wstring>;

constexpr wchar_t kNvApi[] = L"NvApi";

class HCloneTest : public DisplayTest {
protected:
    // An Optimus notebook: the panel on the Intel processor, one display on
    // the NVIDIA processor's HDMI output.
    std::unique_ptr<CDisplayChanger> Optimus(UINT32 secondWidth = 1920, UINT32 secondHeight = 1080) {
        simnb::SimDisplayTopology t = Notebook(kIntelId);
        t.devices[1].deviceId = kNvidiaId;
        t.devices[1].mode = {secondWidth, secondHeight, 32, 60};
        // Places the second display directly right of the panel, which is 1366 wide.
        t.devices[1].x = 1366;
        // The NVIDIA processor's display extends the desktop.
        t.devices[1].flags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
        t.outputs.push_back(IntelPanel());
        // The Intel HDMI output exists but has nothing connected, which leaves the NVIDIA side as
        // the source of the second display.
        t.outputs.push_back(Output(kIntelHdmi, kTechHdmi, false));
        EXPECT_TRUE(simnb::SaveDisplayTopology(t));
        // Has to be set before Init, which examines the machine; the mode check below depends on
        // it.
        simnb::SetDword(kNvApi, L"ConnectedOutputs", 0x20000);
        auto changer = MakeChanger(Win7Notebook());
        changer->UseNvApi(std::make_unique<NvApiLibrary>());
        EXPECT_EQ(changer->Init(), 1);
        EXPECT_EQ(changer->m_nGpuMode, 2);
        // Removes the NVAPI calls made during Init, so that SetCalls starts from an empty log.
        simnb::DeleteValue(kNvApi, L"Calls");
        ClearRecords();
        return changer;
    }

    static Lines SetCalls() {
        Lines sets;
        for (const std::wstring& line : simnb::GetLines(kNvApi, L"Calls"))
            if (line.rfind(L"NvAPI_DISP_SetHCloneTopology", 0) == 0) sets.push_back(line);
        return sets;
    }
};

TEST_F(HCloneTest, SettingNamesThePanelAndTheTargetsDisplay) {
    // The three codes differ only in the second display id they must produce; the panel's path and
    // the 1024x768 size stay the same.
    const std::pair<int, const wchar_t*> rows[] = {{17, L"0x80061082"}, {9, L"0x80061083"}, {50, L"0x80061081"}};
    for (const auto& [target, id] : rows) {
        auto changer = Optimus();
        // The second argument chooses the direction: 0 sets up the clone, and 1, as in the next
        // test, releases it.
        EXPECT_EQ(changer->ChangeHCloneCombination(target, 0), 1) << target;
        EXPECT_EQ(SetCalls(), Lines{L"NvAPI_DISP_SetHCloneTopology nodes=1 paths=2 [0x4070400 f3 1024x768 fmt21] [" +
                                    std::wstring(id) + L" f0 1024x768 fmt21]"})
            << target;
        EXPECT_EQ(changer->GetHCloneTopology(), 1) << target;
    }
}

TEST_F(HCloneTest, ReleasingSendsNoNodeAndOneEmptyPath) {
    auto changer = Optimus();
    ASSERT_EQ(changer->ChangeHCloneCombination(17, 0), 1);
    // Forgets the call that set the clone, leaving only the release to compare.
    simnb::DeleteValue(kNvApi, L"Calls");
    EXPECT_EQ(changer->ChangeHCloneCombination(17, 1), 1);
    EXPECT_EQ(SetCalls(), Lines{L"NvAPI_DISP_SetHCloneTopology nodes=0 paths=1 [0x0 f0 0x0 fmt0]"});
    EXPECT_EQ(changer->GetHCloneTopology(), 0);
}

TEST_F(HCloneTest, RefusedTopologiesAreTriedWithoutAPanelSizeThenAt1366x768) {
    const std::wstring first = L"NvAPI_DISP_SetHCloneTopology nodes=1 paths=2 [0x4070400 f3 1024x768 fmt21] [0x80061083 f0 1024x768 fmt21]";
    const std::wstring second = L"NvAPI_DISP_SetHCloneTopology nodes=1 paths=2 [0x4070400 f3 0x0 fmt0] [0x80061083 f0 1024x768 fmt21]";
    const std::wstring third = L"NvAPI_DISP_SetHCloneTopology nodes=1 paths=2 [0x4070400 f3 1366x768 fmt21] [0x80061083 f0 1366x768 fmt21]";
    struct Case {
        // The status returned by each successive set call; once the list is used up, calls
        // succeed. One "-1" therefore means two calls and result 1, while three fail every attempt
        // and give 0.
        Lines statuses;
        int result;
        Lines calls;
    };
    const Case rows[] = {
        {{L"-1"}, 1, {first, second}},
        {{L"-1", L"-1"}, 1, {first, second, third}},
        {{L"-1", L"-1", L"-1"}, 0, {first, second, third}},
    };
    for (const Case& row : rows) {
        auto changer = Optimus();
        simnb::SetLines(kNvApi, L"NvAPI_DISP_SetHCloneTopologyResults", row.statuses);
        EXPECT_EQ(changer->ChangeHCloneCombination(9, 0), row.result) << row.statuses.size();
        EXPECT_EQ(SetCalls(), row.calls) << row.statuses.size();
    }
}

TEST_F(HCloneTest, WithoutNvapiNothingIsSetAndNoCloneIsReported) {
    auto changer = Optimus();
    // Taken away only after Init has run with NVAPI present, so the later calls have to cope with
    // its absence themselves.
    simnb::SetLines(kNvApi, L"Missing", {L"NvAPI_Initialize"});
    EXPECT_EQ(changer->ChangeHCloneCombination(17, 0), 0);
    EXPECT_EQ(changer->GetHCloneTopology(), 0);
    EXPECT_TRUE(SetCalls().empty());
}

TEST_F(HCloneTest, ApplyingACombinationReleasesAnActiveCloneAndSavesNoProfile) {
    auto changer = Optimus();
    ASSERT_EQ(changer->ChangeHCloneCombination(17, 0), 1);
    simnb::DeleteValue(kNvApi, L"Calls");
    ASSERT_EQ(changer->RefreshConnectedDisplays(), 1);
    // Code 1, the panel alone, needs no hybrid clone, so the only set call expected is the
    // release.
    int target = 1;
    changer->ChangeDisplayCombination(target, 0);
    EXPECT_EQ(SetCalls(), Lines{L"NvAPI_DISP_SetHCloneTopology nodes=0 paths=1 [0x0 f0 0x0 fmt0]"});
    EXPECT_TRUE(profiles_->saved.empty());
}

TEST_F(HCloneTest, PanelWithTheNvidiaDisplayStartsAHybridClone) {
    // A 768x1024 second display replaces the default 1920x1080; with it, m_bLowResClone is
    // expected to be 1 after the change.
    auto changer = Optimus(768, 1024);
    int mode = 0;
    // Run before the change, as it must report the panel together with the NVIDIA display as code
    // 17, which is then requested.
    changer->GetConnectedDisplayMode(mode);
    ASSERT_EQ(mode, 4);
    ASSERT_EQ(changer->m_nConnectedDisplay, 17);
    int target = 17;
    changer->ChangeDisplayCombination(target, 0);
    EXPECT_EQ(changer->m_bLowResClone, 1);
    EXPECT_EQ(SetCalls(), Lines{L"NvAPI_DISP_SetHCloneTopology nodes=1 paths=2 [0x4070400 f3 1024x768 fmt21] "
                                L"[0x80061082 f0 1024x768 fmt21]"});
    // The panel alone went to Windows first.
    const Lines applies = SetDisplayConfigCalls();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(applies.empty());
    EXPECT_NE(applies.back().find(L"->0x4070400"), std::wstring::npos) << applies.back();
    EXPECT_EQ(changer->GetHCloneTopology(), 1);
}

}  // namespace
}  // namespace displaytest
