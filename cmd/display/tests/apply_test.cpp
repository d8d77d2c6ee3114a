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
    // Hands the timing out once. The first call fills blocks[0], leaves the other two blocks
    // untouched and zeroes the member; a second call then sees a width of 0, returns false and
    // writes nothing. A test can so get one apply with a timing and a later one without from the
    // same store.
    bool TakeSavedTimings(DISPLAYCONFIG_VIDEO_SIGNAL_INFO (&blocks)[3]) override {
        if (timing_.activeSize.cx == 0) return false;
        blocks[0] = timing_;
        timing_ = {};
        return true;
    }

private:
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing_;
};

// A store whose profile of every target carries a saved timing until it is
// taken or cleared; counts both.
class CountingTimedStore : public TimedStore {
public:
    using TimedStore::TimedStore;
    bool TakeSavedTimings(DISPLAYCONFIG_VIDEO_SIGNAL_INFO (&blocks)[3]) override {
        const bool had = TimedStore::TakeSavedTimings(blocks);
        taken += had ? 1 : 0;
        return had;
    }
    // Empties the store through the base class's take, into a throwaway array. The qualified name
    // matters: the override would raise taken as well, and the audit test could no longer tell a
    // dropped timing from a used one. cleared goes up even if there was nothing to drop.
    void ClearSavedTimings() override {
        DISPLAYCONFIG_VIDEO_SIGNAL_INFO drop[3] = {};
        TimedStore::TakeSavedTimings(drop);
        ++cleared;
    }
    int taken = 0, cleared = 0;
};

// The source size and position of each path of a recorded call, e.g.
// "1024x768@0,0".
std::vector<std::wstring> Sources(const std::wstring& call) {
    std::vector<std::wstring> sources;
    // Size and position follow directly after a path's ']', up to the next space or the end of the
    // text, so "[s0->0x1010100 tech=0 rot=1]1280x1024@0,0" gives "1280x1024@0,0". When no space
    // follows, npos goes on as the count and takes the rest; a call without paths gives an empty
    // vector.
    for (size_t at = call.find(L']'); at != std::wstring::npos; at = call.find(L']', at + 1)) {
        const size_t end = call.find(L' ', at);
        sources.push_back(call.substr(at + 1, end == std::wstring::npos ? end : end - at - 1));
    }
    return sources;
}

std::wstring Flags(const std::wstring& call) { return call.substr(0, call.find(L' ')); }

// Sets the audit-mode flag for a scope.
class AuditMode {
public:
    // The destructor restores the old value also when an ASSERT leaves the test early, so the
    // global does not leak into later tests. Copying is deleted because a second object would
    // write the saved value back again at its own end.
    explicit AuditMode(int on) : saved_(g_bAuditMode) { g_bAuditMode = on; }
    ~AuditMode() { g_bAuditMode = saved_; }
    AuditMode(const AuditMode&) = delete;
    AuditMode& operator=(const AuditMode&) = delete;

private:
    int saved_;
};

class ApplyTest : public DisplayTest {
protected:
    // Saves a notebook with two outputs: the panel, connected and active, and a CRT of 1280 x
    // 1024, connected but dark. The ASSERT returns from this helper alone, so after a failed save
    // the calling test still runs on.
    static void Store(const wchar_t* deviceId, UINT32 panelWidth = 1366, UINT32 panelHeight = 768) {
        simnb::SimDisplayTopology t = Notebook(deviceId);
        t.outputs = {Output(kIntelLcd, kTechInternal, true, true, 0, panelWidth, panelHeight),
                     Output(kIntelCrt, kTechHd15, true, false, 0, 1280, 1024)};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    }
    static std::vector<UINT32> ActiveTargets() {
        std::vector<UINT32> ids;
        for (const simnb::SimOutput& o : simnb::LoadDisplayTopology().outputs)
            if (o.active) ids.push_back(o.targetId);
        return ids;
    }
};

// Init and the refresh come before ClearRecords so that the counted calls belong to the apply
// alone. The CRT alone needs one source mode and one target mode, hence modes=2; in the clone two
// paths share a source, which makes one source mode and two target modes, hence modes=3.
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
        // The error is planted after Init and the refresh, so that just the apply meets it, and
        // removed straight after the call, before the next row builds its changer. The panel must
        // still be the one active output afterwards.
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
    // The elements used here are width, height, colour depth and, at index 6, the horizontal
    // position. 1366 there equals the panel's width, so the second source begins where the first
    // ends.
    int* e0 = record.entry[0];
    int* e1 = record.entry[1];
    e0[0] = 1366, e0[1] = 768, e0[2] = 32;
    e1[0] = 1024, e1[1] = 768, e1[2] = 32, e1[6] = 1366;
    EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 0x103), 1);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_EQ(calls.size(), 2u);
    // 0x60 is SDC_VALIDATE | SDC_USE_SUPPLIED_DISPLAY_CONFIG: the configuration is checked before
    // it is applied. The CRT gets the record's 1024x768 although its preferred size is 1280x1024.
    // The 0x2a0 that follows is SDC_APPLY | SDC_USE_SUPPLIED_DISPLAY_CONFIG |
    // SDC_SAVE_TO_DATABASE.
    EXPECT_EQ(calls[0], L"flags=0x60 paths=2 modes=4 [s0->0x4070400 tech=-2147483648 rot=1]1366x768@0,0"
                        L" [s1->0x1010100 tech=0 rot=1]1024x768@1366,0");
    EXPECT_EQ(Flags(calls[1]), L"flags=0x2a0");

    // Without a saved timing the stored sizes give way to the preferred ones.
    ClearRecords();
    // Going back to target 1, the panel alone, gives the second apply the same starting point as
    // the first. The calls of this switch are cleared so that again[0] belongs to the apply. The
    // store has handed out its one timing by now, so the record's 1024x768 yields to the CRT's
    // preferred 1280x1024.
    int target = 1;
    changer->SwitchCombination(target, 0);
    ClearRecords();
    EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 0x103), 1);
    const std::vector<std::wstring> again = SetDisplayConfigCalls();
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again[0].find(L"[s1->0x1010100 tech=0 rot=1]1280x1024@1366,0"), std::wstring::npos) << again[0];
}

TEST_F(ApplyTest, CloneFallbackTakesTheSafeResolutionWhateverTheRecordHolds) {
    struct Case {
        const char* what;
        UINT32 panelWidth, panelHeight;
        int width, height;  // the record's entry 0
        const wchar_t* safe;
        int smallPanel;
    } cases[] = {
        {"empty record", 1366, 768, 0, 0, L"1024x768", 0},
        {"empty record on a 1024 x 600 panel", 1024, 600, 0, 0, L"800x600", 1},
        {"stored size", 1366, 768, 1280, 720, L"1024x768", 0},
        {"stored size on a 1024 x 600 panel", 1024, 600, 1280, 720, L"800x600", 1},
    };
    // The fourth row traced: a panel of 1024 x 600 sets m_bSmallPanel to 1 and makes 800x600 the
    // safe size; the record's 1280 x 720 is ignored, the CRT shows alone at 1280x1024, and the
    // clone has two sources of 800x600@0,0. A new changer per row keeps the flag from carrying
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(kIntelId, c.panelWidth, c.panelHeight);
        auto changer = MakeChanger(Win7Notebook());
        ASSERT_EQ(changer->Init(), 1);
        changer->RefreshConnectedDisplays();
        ClearRecords();
        DisplaySettingsRecord record;
        record.entry[0][0] = c.width, record.entry[0][1] = c.height, record.entry[0][2] = 32;
        EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, 3), 1);
        EXPECT_EQ(changer->Topology()->m_bSmallPanel, c.smallPanel);
        // The primary set to the safe size, then the clone at that size.
        const std::vector<std::wstring> settings = ChangeSettingsCalls();
        ASSERT_EQ(settings.size(), 1u);
        EXPECT_NE(settings[0].find(std::wstring(L" ") + c.safe + L" bpp=32"), std::wstring::npos) << settings[0];
        const std::vector<std::wstring> calls = SetDisplayConfigCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(Sources(calls[0]), std::vector<std::wstring>{L"1280x1024@0,0"}) << "the CRT alone";
        const std::wstring clone = std::wstring(c.safe) + L"@0,0";
        EXPECT_EQ(Sources(calls[1]), (std::vector<std::wstring>{clone, clone}));
        // The apply empties the record's width too, so a caller cannot expect its stored size back
        // afterwards.
        EXPECT_EQ(record.entry[0][0], 0);
    }
}

TEST_F(ApplyTest, AuditModeShowsThePanelAloneWithoutTheSavedTimings) {
    DISPLAYCONFIG_VIDEO_SIGNAL_INFO timing = {};
    timing.activeSize = {1280, 1024};
    timing.totalSize = {1688, 1066};
    timing.vSyncFreq = {60, 1};
    struct Case {
        const char* what;
        int audit, target;
        DWORD applyError;
        int cleared, taken;
        std::vector<std::wstring> sources;  // of the first supplied call
        size_t calls;
    } cases[] = {
        // The panel at its preferred size; the saved timing is dropped, not used.
        {"panel alone in audit mode", 1, 1, 0, 1, 0, {L"1366x768@0,0"}, 2},
        {"panel alone", 0, 1, 0, 0, 1, {L"1280x1024@0,0"}, 2},
        {"clone in audit mode", 1, 3, 0, 0, 1, {L"1024x768@0,0", L"1024x768@0,0"}, 2},
        // A panel that does not come up goes on to the ordinary apply: the
        // audit attempt's validation, apply and topology, then the same again.
        {"failing panel alone in audit mode", 1, 1, ERROR_GEN_FAILURE, 1, 0, {L"1366x768@0,0"}, 6},
    };
    // Among these rows audit mode matters for target 1 alone: the timing is cleared and the
    // panel's preferred 1366x768 used, while the plain row takes the timing and shows its
    // 1280x1024. In the failing row the ordinary apply finds the timing already cleared, so taken
    // stays 0 and the two groups of three calls are equal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store(kIntelId);
        auto changer = MakeChanger(Win7Notebook());
        auto store = std::make_unique<CountingTimedStore>(timing);
        // The store is moved into the changer below, so this plain pointer is kept to read the
        // counters; it is good for as long as the changer keeps that store.
        CountingTimedStore* profile = store.get();
        changer->UseProfileStore(std::move(store));
        ASSERT_EQ(changer->Init(), 1);
        changer->RefreshConnectedDisplays();
        ClearRecords();
        const AuditMode audit(c.audit);
        if (c.applyError) simnb::SetDword(simnb::kDisplayComponent, L"ApplyError", c.applyError);
        DisplaySettingsRecord record;
        EXPECT_EQ(ApplyExtendWithRetry(*changer->Topology(), record, c.target), c.applyError ? 0 : 1);
        simnb::DeleteValue(simnb::kDisplayComponent, L"ApplyError");
        EXPECT_EQ(profile->cleared, c.cleared);
        EXPECT_EQ(profile->taken, c.taken);
        const std::vector<std::wstring> calls = SetDisplayConfigCalls();
        ASSERT_EQ(calls.size(), c.calls);
        EXPECT_EQ(Sources(calls[0]), c.sources) << calls[0];
        if (c.calls == 6) EXPECT_EQ(std::vector<std::wstring>(calls.begin(), calls.begin() + 3),
                                    std::vector<std::wstring>(calls.begin() + 3, calls.end()));
    }
}

// The panel and every kind of external display, connected.
class ApplyEveryOutputTest : public DisplayTest {
protected:
    // The gtest ASSERT macros do not compile in a constructor, hence EXPECT. Reset must run before
    // Init so that the changer reads the six outputs. The DVI and the wireless output both report
    // kTechHdmi, so the topology is told the DVI id explicitly.
    ApplyEveryOutputTest() {
        Reset();
        changer_ = MakeChanger(Win7Notebook());
        EXPECT_EQ(changer_->Init(), 1);
        changer_->RefreshConnectedDisplays();
        topology_ = changer_->Topology();
        topology_->m_nidDVI = kIntelDvi;
        ClearRecords();
    }
    // The outputs as at the start: the panel alone active.
    static void Reset() {
        simnb::SimDisplayTopology t = Notebook();
        t.outputs = {IntelPanel(),
                     Output(kIntelCrt, kTechHd15, true, false, 0, 1280, 1024),
                     Output(kIntelTv, kTechSvideo, true, false, 0, 1024, 768),
                     Output(kIntelDvi, kTechHdmi, true, false, 0, 1920, 1080),
                     Output(kIntelWiDi, kTechHdmi, true, false, 0, 1280, 720),
                     Output(kIntelDp, kTechDp, true, false, 0, 1600, 900)};
        EXPECT_TRUE(simnb::SaveDisplayTopology(t));
    }

    std::unique_ptr<CDisplayChanger> changer_;
    DisplayTopology* topology_ = nullptr;
};

TEST_F(ApplyEveryOutputTest, SecondExtendedCodesBuildWhatTheFirstOnesBuild) {
    const std::pair<int, int> pairs[] = {{0x103, 0x203}, {0x105, 0x205}, {0x109, 0x209},
                                         {0x111, 0x211}, {0x119, 0x219}, {0x132, 0x232}};
    // Taken as given, and rejected so that Windows' own extended topology follows.
    for (DWORD rejected : {DWORD{0}, DWORD{ERROR_GEN_FAILURE}}) {
        // Here 0x203 puts the panel first exactly as 0x103 does, whereas the ATI, Intel and nVidia
        // back ends make the external display primary for it. Reset and ClearRecords before both
        // runs give them the same start, so the recorded calls can be compared as whole texts.
        for (const auto& [first, second] : pairs) {
            SCOPED_TRACE(testing::Message() << std::hex << "0x" << second << " rejected " << rejected);
            std::vector<std::wstring> calls[2];
            for (int i = 0; i < 2; ++i) {
                Reset();
                ClearRecords();
                // ValidateError makes the first, validating call fail, so the second call is no
                // longer the supplied configuration but 0x84 with no paths, which leaves the
                // choice of paths to Windows. Both courses take two calls and return 1.
                if (rejected) simnb::SetDword(simnb::kDisplayComponent, L"ValidateError", rejected);
                DisplaySettingsRecord record;
                EXPECT_EQ(TrySetDisplayConfig(*topology_, record, i == 0 ? first : second, 0), 1);
                simnb::DeleteValue(simnb::kDisplayComponent, L"ValidateError");
                calls[i] = SetDisplayConfigCalls();
            }
            ASSERT_EQ(calls[0].size(), 2u);
            EXPECT_EQ(calls[1], calls[0]);
            // Two sources side by side at their displays' preferred sizes.
            const std::vector<std::wstring> sources = Sources(calls[0][0]);
            ASSERT_EQ(sources.size(), 2u) << calls[0][0];
            EXPECT_EQ(sources[0], L"1366x768@0,0");
            EXPECT_NE(sources[1].find(L"@1366,0"), std::wstring::npos) << calls[0][0];
            if (rejected) EXPECT_EQ(calls[0][1], L"flags=0x84 paths=0 modes=0");  // SDC_APPLY | SDC_TOPOLOGY_EXTEND
            else EXPECT_EQ(Flags(calls[0][1]), L"flags=0x2a0");
        }
    }
}

TEST_F(ApplyEveryOutputTest, CloneWithoutAStoredSizeTakesTheSmallPanelsSizeFirst) {
    struct Case {
        const char* what;
        int target;
        int smallPanel;
        Resolution common;
        bool timed;  // a saved timing keeps the record's 1366 x 768
        const wchar_t* source;
    } cases[] = {
        {"small panel", 3, 1, {0, 0}, false, L"800x600@0,0"},
        {"small panel before the common mode", 0x19, 1, {1280, 720}, false, L"800x600@0,0"},
        {"wireless display: the common mode", 0x19, 0, {1280, 720}, false, L"1280x720@0,0"},
        {"wireless display before any common mode", 0x19, 0, {0, 0}, false, L"1024x768@0,0"},
        {"the common mode is the wireless display's alone", 3, 0, {1280, 720}, false, L"1024x768@0,0"},
        {"a stored size with its timing", 3, 1, {0, 0}, true, L"1366x768@0,0"},
    };
    // The rows fix an order of precedence: a small panel gives 800x600, then target 0x19 takes the
    // common mode if there is one, and 1024x768 is what remains. Target 3 ignores the common mode.
    // A saved timing beats them all and keeps the record's 1366x768 even with a small panel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        ClearRecords();
        topology_->m_bSmallPanel = c.smallPanel;
        topology_->m_commonMode = c.common;
        // Without a saved timing the display's preferred mode empties the size.
        DisplaySettingsRecord record;
        record.entry[0][0] = 1366, record.entry[0][1] = 768, record.entry[0][2] = 32;
        // Nothing in this loop sets the timing back to zero, and Reset leaves topology_ alone, so
        // the timed row stands last; a row after it might start with the timing still in place.
        if (c.timed) topology_->m_timing[0].activeSize = {1280, 1024};
        EXPECT_EQ(TrySetDisplayConfig(*topology_, record, c.target, 1), 1);
        const std::vector<std::wstring> calls = SetDisplayConfigCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(Sources(calls[0]), (std::vector<std::wstring>{c.source, c.source})) << calls[0];
    }
}

}  // namespace
}  // namespace displaytest
