// Applying a combination: saved signal timings first, then the clone at a
// safe resolution by way of the external display alone, then the back end.
#include "display_fixture.h"

#include <ovelcmd/display/display_topology.h>

#include <simnb/state.h>

#include <algorithm>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

// A store whose profile of every target carries a saved timing.
class TimedStore : public DisplayProfileStore {
public:
    explicit TimedStore(DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing) : timing_(timing) {}
    bool FindDisplayHistory(int, int& found) override {
        found = 1;
        return true;
    }
    bool GetDisplayHistory(int, DisplaySettingsRecord&, wchar_t (&name)[32]) override {
        wcscpy(name, L"disp_pro_001");
        return true;
    }
    bool SetDisplayProfile(int, const DisplaySettingsRecord&) override { return true; }
    bool TakeSavedTimings(DISPLAYCONFIG_VIDEO_SIGNAL_INFO (&blocks)[3]) override {
        if (timing_.activeSize.cx == 0) return false;
        blocks[0] = timing_;
        timing_ = {};
        return true;
    }

private:
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing_;
};

class ApplyTest : public DisplayTest {
protected:
    static void Store(const wchar_t* deviceId) {
        simnb::SimDisplayTopology t = Notebook(deviceId);
        t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, false, 0, 1280, 1024)};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    }
    static std::vector<UINT32> ActiveTargets() {
        std::vector<UINT32> ids;
        for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
            if (o.active) ids.push_back(o.targetId);
        return ids;
    }
    static std::wstring Flags(const std::wstring& call) { return call.substr(0, call.find(L' ')); }
};

TEST_F(ApplyTest, CloneGoesThroughTheExternalDisplayAloneAtASafeResolution) {
    Store(kIntelId);
    auto changer = MakeChanger(Win7Notebook());
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    ClearRecords();
    DisplaySettingsRecord record;
    EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 3), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    // SDC_USE_SUPPLIED_DISPLAY_CONFIG | SDC_APPLY: the CRT alone, then the clone.
    EXPECT_EQ(calls[0], L"flags=0xa0 paths=1 modes=2 [s0->0x1010100 tech=0 rot=1]1280x1024@0,0");
    EXPECT_EQ(Flags(calls[1]), L"flags=0xa0");
    EXPECT_NE(calls[1].find(L"paths=2 modes=3"), std::wstring::npos) << calls[1];
    EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd, kIntelCrt}));
    const std::vector<std::wstring> settings = ChangeSettingsCalls();
    ASSERT_FALSE(settings.empty());
    EXPECT_NE(settings.back().find(L"1024x768"), std::wstring::npos) << settings.back();
}

TEST_F(ApplyTest, FailedAppliesAreReportedAsFailures) {
    struct Case {
        const char* name;
        const wchar_t* deviceId;
        int target;
    } rows[] = {
        {"Intel extended", kIntelId, 0x103},
        {"Intel clone", kIntelId, 3},
        {"ATI clone", kAtiId, 3},
        {"ATI extended", kAtiId, 0x103},
    };
    for (const Case& c : rows) {
        Store(c.deviceId);
        auto changer = MakeChanger(Win7Notebook());
        ASSERT_EQ(changer->Init(), 1) << c.name;
        changer->RefreshConnectedDisplays();
        simnb::SetDword(simnb::kDisplayComponent, L"ApplyError", ERROR_GEN_FAILURE);
        DisplaySettingsRecord record;
        EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, c.target), 0) << c.name;
        simnb::DeleteValue(simnb::kDisplayComponent, L"ApplyError");
        EXPECT_EQ(ActiveTargets(), (std::vector<UINT32>{kIntelLcd})) << c.name;
    }
}

TEST_F(ApplyTest, SavedTimingIsTriedFirstWithTheStoredSizes) {
    Store(kIntelId);
    auto changer = MakeChanger(Win7Notebook());
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing = {};
    timing.activeSize = {1280, 1024};
    timing.totalSize = {1688, 1066};
    timing.vSyncFreq = {60, 1};
    changer->UseProfileStore(std::make_unique<TimedStore>(timing));
    ASSERT_EQ(changer->Init(), 1);
    changer->RefreshConnectedDisplays();
    ClearRecords();
    DisplaySettingsRecord record;
    int* e0 = record.entry[0];
    int* e1 = record.entry[1];
    e0[0] = 1366, e0[1] = 768, e0[2] = 32;
    e1[0] = 1024, e1[1] = 768, e1[2] = 32, e1[6] = 1366;
    EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 0x103), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], L"flags=0x60 paths=2 modes=4 [s0->0x4070400 tech=-2147483648 rot=1]1366x768@0,0"
                        L" [s1->0x1010100 tech=0 rot=1]1024x768@1366,0");
    EXPECT_EQ(Flags(calls[1]), L"flags=0x2a0");

    // Without a saved timing the stored sizes give way to the preferred ones.
    ClearRecords();
    int target = 1;
    changer->SwitchCombination(target, 0);
    ClearRecords();
    EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 0x103), 1);
    const std::vector<std::wstring> again = SetDisplayConfigCalls();
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again[0].find(L"[s1->0x1010100 tech=0 rot=1]1280x1024@1366,0"), std::wstring::npos) << again[0];
}

}  // namespace
}  // namespace displaytest
