// The registry profile store: the panel-alone profile of the first start,
// storing the combination being left and restoring it on re-entry, and the
// search over the stored profiles.
#include "display_fixture.h"

#include <ovelcmd/display/display_profile.h>
#include <ovelcmd/display/display_topology.h>

#include <simnb/state.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

namespace displaytest {
namespace {

using namespace ovelcmd::display;

constexpr wchar_t kSetupState[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Setup\\State";
// Full ids with their instance part. The profiles store them cut by MonitorIdOf, so this one
// appears there as DISPLAY\PNL1366.
constexpr wchar_t kPanelMonitor[] = L"DISPLAY\\PNL1366\\4&1A2B3C&0&UID265988";
constexpr wchar_t kCrtMonitor[] = L"DISPLAY\\CRT1280\\5&2B3C4D&0&UID256";

std::wstring Key(const wchar_t* name) { return std::wstring(kProfileRoot) + L"\\" + name; }

// Returns `missing` when the value is absent or no DWORD. The odd default keeps an absent value
// apart from a stored 0, so a check for 0 proves that the 0 was written.
DWORD Dword(const wchar_t* profile, const wchar_t* name, DWORD missing = 0xDEADu) {
    DWORD value = 0, size = sizeof(value);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, Key(profile).c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return missing;
    return value;
}

// An absent value reads as "<missing>", which differs from a stored empty string.
std::wstring Text(const wchar_t* profile, const wchar_t* name) {
    wchar_t text[260] = {};
    DWORD size = sizeof(text);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, Key(profile).c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"<missing>";
    return text;
}

// Creates the profile's key when it is not there yet, so a test can build a profile value by
// value.
void PutDword(const wchar_t* profile, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, Key(profile).c_str(), name, REG_DWORD, &value, sizeof(value));
}

// The size is in bytes and counts the terminating null: a text of 4 characters takes 10 bytes.
void PutText(const wchar_t* profile, const wchar_t* name, const std::wstring& text) {
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, Key(profile).c_str(), name, REG_SZ, text.c_str(),
                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

bool Exists(const wchar_t* profile) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key(profile).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

// Moves the machine's profiles and setup state aside for the test and puts
// them back after it.
class ProfileTest : public DisplayTest {
protected:
    // Notes which of three states the machine is in before overwriting it: the value present, the
    // key without the value, or no key at all. The destructor needs to tell them apart, because
    // SetImageState creates the key where it was missing.
    ProfileTest() {
        HKEY key = nullptr;
        keyExisted_ = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSetupState, 0, KEY_READ, &key) == ERROR_SUCCESS;
        // The handle stays null when the open failed, and then there is nothing to close.
        if (key) ::RegCloseKey(key);
        imageState_ = ReadImageState();
        // The tests start from a finished setup; under another state a stored panel profile may be
        // replaced, as the audit mode case below shows.
        SetImageState(L"IMAGE_STATE_COMPLETE");
    }
    // Undoes SetImageState by the state found at the start: write the old value back, remove just
    // the value, or remove the whole key.
    ~ProfileTest() override {
        if (imageState_) SetImageState(*imageState_);
        else if (keyExisted_) ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState");
        // A state key without its value reads as audit mode in every later process.
        else ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSetupState);
    }

    // Returns nullopt when the value cannot be read, which is how the destructor knows that there
    // is no text to restore.
    static std::optional<std::wstring> ReadImageState() {
        wchar_t text[128] = {};
        DWORD size = sizeof(text);
        if (::RegGetValueW(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState", RRF_RT_REG_SZ, nullptr, text, &size) !=
            ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(text);
    }
    static void SetImageState(const std::wstring& state) {
        ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSetupState, L"ImageState", REG_SZ, state.c_str(),
                          static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)));
    }

    // The ASSERT leaves this helper only; a test that calls it goes on running after a failure.
    static void StoreIntelWithCrt() {
        simnb::SimDisplayTopology t = Notebook();
        // The panel is joined by a CRT that is connected but not active, so a test begins with the
        // panel alone and can switch the CRT on.
        t.outputs = {IntelPanel(), Output(kIntelCrt, kTechHd15, true, false, 0, 1280, 1024)};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
    }

    // A changer over the stored topology with the registry store, reading
    // the monitors from `monitors_`.
    std::unique_ptr<CDisplayChanger> MakeProfiledChanger(const MachineFacts& facts = Win7Notebook(),
                                                         std::optional<ScriptedNvApi::Script> nvapi = std::nullopt) {
        // The order matters: the changer is initialised without a store, because the store's Init
        // takes an initialised changer, and the store is handed over only once it is ready. The
        // refresh at the end then runs with the store in place.
        auto changer = std::make_unique<CDisplayChanger>(facts);
        changer->UseProfileStore(nullptr);
        if (nvapi) changer->UseNvApi(std::make_unique<ScriptedNvApi>(*nvapi));
        EXPECT_EQ(changer->Init(), 1);
        auto store = std::make_unique<CDisplayProfile>();
        // Taken before the move below, after which the changer owns the store and the local
        // pointer is empty.
        store_ = store.get();
        // Reads `monitors_` at each call and not once, so a test can reorder or empty the list
        // later. It reports success for an empty list too; NoMonitorsAfterTheRetriesStoresNothing
        // relies on that.
        EXPECT_EQ(store->Init(*changer, [this](std::vector<std::wstring>& ids) {
            ++monitorReads_;
            ids = monitors_;
            return true;
        }), 1);
        changer->UseProfileStore(std::move(store));
        changer->RefreshConnectedDisplays();
        return changer;
    }

    std::vector<std::wstring> monitors_ = {kPanelMonitor, kCrtMonitor};
    // Counts the reads of the monitor list, so that retries can be checked.
    int monitorReads_ = 0;
    // Borrowed from the changer that MakeProfiledChanger made last; it must not be used once that
    // changer is gone.
    CDisplayProfile* store_ = nullptr;
    ProfileKeysAside profileKeys_;
    std::optional<std::wstring> imageState_;
    bool keyExisted_ = false;
};

TEST(MonitorId, CutBeforeTheSecondBackslash) {
    // The second backslash ends the id. With one backslash or none, as in the next two checks, the
    // text comes back whole.
    EXPECT_EQ(MonitorIdOf(L"DISPLAY\\ABC1234\\5&1A2B3C&0&UID256"), L"DISPLAY\\ABC1234");
    EXPECT_EQ(MonitorIdOf(L"DISPLAY\\ABC1234"), L"DISPLAY\\ABC1234");
    EXPECT_EQ(MonitorIdOf(L"MONITOR"), L"MONITOR");
}

TEST_F(ProfileTest, FirstStartDefinesThePanelProfile) {
    StoreIntelWithCrt();
    // The changer is dropped at once: what the test checks is what its start left in the registry.
    MakeProfiledChanger();
    ASSERT_TRUE(Exists(L"disp_pro_000"));
    EXPECT_EQ(Dword(L"disp_pro_000", L"mode"), 1u);
    EXPECT_EQ(Dword(L"disp_pro_000", L"cnt"), 0u);  // no monitor list read yet
    // The largest mode the panel's device offers, at 32 bits and 60 Hz.
    EXPECT_EQ(Dword(L"disp_pro_000", L"w"), 1920u);
    EXPECT_EQ(Dword(L"disp_pro_000", L"h"), 1080u);
    EXPECT_EQ(Dword(L"disp_pro_000", L"depth"), 32u);
    EXPECT_EQ(Dword(L"disp_pro_000", L"freq"), 60u);
    // Agrees with the count of 0: no monitor id is written either.
    EXPECT_EQ(Text(L"disp_pro_000", L"disp_00"), L"<missing>");
    // The connected CRT gets no profile at the start; its combinations are stored when they are
    // left.
    EXPECT_FALSE(Exists(L"disp_pro_001"));
}

TEST_F(ProfileTest, StoredPanelProfileKeptUnlessTooSmallOrInAuditMode) {
    StoreIntelWithCrt();
    // The first row is a usable profile and is kept. The second has the same size but an
    // unfinished image state, and the third is too small; both are replaced by the panel's largest
    // mode, 1920 wide.
    struct Case {
        const wchar_t* imageState;
        DWORD w, h;
        DWORD expectedWidth;
    } rows[] = {
        {L"IMAGE_STATE_COMPLETE", 1366, 768, 1366},
        {L"IMAGE_STATE_UNDEPLOYABLE", 1366, 768, 1920},
        {L"IMAGE_STATE_COMPLETE", 640, 480, 1920},
    };
    for (const Case& c : rows) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProfileRoot);
        // Stands in for a profile stored by an earlier start and must be there before the changer
        // is made, since it is that start which keeps or replaces it.
        PutDword(L"disp_pro_000", L"mode", 1);
        PutDword(L"disp_pro_000", L"w", c.w);
        PutDword(L"disp_pro_000", L"h", c.h);
        SetImageState(c.imageState);
        MakeProfiledChanger();
        EXPECT_EQ(Dword(L"disp_pro_000", L"w"), c.expectedWidth) << c.imageState << " " << c.w;
    }
}

TEST_F(ProfileTest, DisplayModelGroupsFourAndTenFixThePanelProfileAt1024x600) {
    StoreIntelWithCrt();
    struct Case {
        int group;
        // Groups 5 and 11 sit right beside 4 and 10 and must give the normal size, so a test for a
        // range of groups would fail here.
        DWORD w, h;
    } rows[] = {{0, 1920, 1080}, {4, 1024, 600}, {5, 1920, 1080}, {10, 1024, 600}, {11, 1920, 1080}};
    for (const Case& c : rows) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProfileRoot);
        // The group is a global of the process. It is set just for the changer's start and put
        // back before the checks, so later tests do not inherit it.
        g_nDisplayModelGroup = c.group;
        MakeProfiledChanger();
        g_nDisplayModelGroup = 0;
        EXPECT_EQ(Dword(L"disp_pro_000", L"w"), c.w) << c.group;
        EXPECT_EQ(Dword(L"disp_pro_000", L"h"), c.h) << c.group;
    }
}

TEST_F(ProfileTest, LeavingStoresTheCombinationAndReenteringRestoresIt) {
    StoreIntelWithCrt();
    auto changer = MakeProfiledChanger();
    int target = 0x103;
    // Entering 0x103 puts the CRT on a source of its own beside the panel; no profile for it
    // exists yet.
    changer->ChangeDisplayCombination(target, 0);
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    // A size that is not the CRT's own 1280x1024. When it comes back later it can only be from the
    // profile, not from the fallback to the preferred size.
    t.devices[1].mode = {1280, 720, 32, 60};
    simnb::SaveDisplayTopology(t);

    // Lets the changer see the altered topology before it leaves the combination and stores it.
    changer->RefreshConnectedDisplays();
    target = 1;
    changer->ChangeDisplayCombination(target, 0);
    // Number 001, because 000 belongs to the panel alone.
    ASSERT_EQ(Dword(L"disp_pro_001", L"mode"), 0x103u);
    EXPECT_EQ(Dword(L"disp_pro_001", L"cnt"), 2u);
    EXPECT_EQ(Text(L"disp_pro_001", L"disp_00"), L"DISPLAY\\PNL1366");
    EXPECT_EQ(Text(L"disp_pro_001", L"disp_01"), L"DISPLAY\\CRT1280");
    EXPECT_EQ(Dword(L"disp_pro_001", L"w_ext"), 1280u);
    // The position is stored as text, unlike the sizes. 1366 is the width of the panel, to whose
    // right the CRT's picture begins.
    EXPECT_EQ(Text(L"disp_pro_001", L"pos_x"), L"1366");
    // The CRT's signal timing: active size height << 16 | width.
    EXPECT_EQ(Dword(L"disp_pro_001", L"activeSize"), (1024u << 16) | 1280u);
    EXPECT_NE(Dword(L"disp_pro_001", L"vSyncFreq_num"), 0u);

    // Re-entering, with the monitors reported in the other order, applies the
    // stored sizes with the stored timing (no preferred-size fallback).
    monitors_ = {kCrtMonitor, kPanelMonitor};
    // Reads the monitors again, now in the swapped order, so the search for the profile has to
    // match them as a set.
    changer->RefreshConnectedDisplays();
    // With the records emptied, calls[0] below is the first call of the re-entry itself.
    ClearRecords();
    target = 0x103;
    changer->ChangeDisplayCombination(target, 0);
    const std::vector<std::wstring> calls = SetDisplayConfigCalls();
    ASSERT_FALSE(calls.empty());
    // Source 1 drives the CRT's target with the stored 1280x720 at the stored position 1366,0.
    EXPECT_NE(calls[0].find(L"[s1->0x1010100 tech=0 rot=1]1280x720@1366,0"), std::wstring::npos) << calls[0];
    // The swapped monitors were recognised as the same set, so no second profile for 0x103 was
    // made.
    EXPECT_FALSE(Exists(L"disp_pro_002"));
}

// What the simulated machine shows: per active output, its source's size and
// position and whether that source is the primary.
struct Shown {
    UINT32 target;
    DWORD width, height;
    LONG x, y;
    bool primary;
    bool operator==(const Shown& o) const {
        return target == o.target && width == o.width && height == o.height && x == o.x && y == o.y &&
               primary == o.primary;
    }
};

// Lets gtest print the values when two lists differ, for example 0x100 1280x720@0,0 primary.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
    return out << std::hex << "0x" << s.target << std::dec << " " << s.width << "x" << s.height << "@" << s.x << ","
               << s.y << (s.primary ? " primary" : "");
}

// Outputs that share a source each get an entry with the same size and position. Inactive outputs,
// and those whose source has no device, are left out.
std::vector<Shown> ShownNow() {
    const simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    std::vector<Shown> shown;
    for (const simnb::SimOutput& o : t.outputs) {
        if (!o.active || o.source >= t.devices.size()) continue;
        const simnb::SimDisplayDevice& d = t.devices[o.source];
        shown.push_back({o.targetId, d.mode.width, d.mode.height, d.x, d.y,
                         (d.flags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0});
    }
    // Sorted by target so that two lists compare equal whatever order the topology keeps its
    // outputs in.
    std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.target < b.target; });
    return shown;
}

// The user gives the sources of the combination shown sizes of their own
// (each entry others): the primary `first`, a second source `second` placed
// beside it, lower down.
void ArrangeShown(const simnb::SimMode& first, const simnb::SimMode& second) {
    simnb::SimDisplayTopology t = simnb::LoadDisplayTopology();
    bool extended = false;
    // The combination counts as extended when an active output uses source 1. Otherwise `second`
    // is ignored, since the second device shows nothing.
    for (const simnb::SimOutput& o : t.outputs) extended = extended || (o.active && o.source == 1);
    t.devices[0].mode = first;
    if (extended) {
        t.devices[1].mode = second;
        // Starts where the first picture ends: with a first size of 1280x720 the second lies at
        // 1280,120. The offset of 120 is one that a default placement side by side would not give,
        // so it shows whether the position is restored too.
        t.devices[1].x = static_cast<LONG>(first.width);
        t.devices[1].y = 120;
    }
    simnb::SaveDisplayTopology(t);
}

TEST_F(ProfileTest, OnEveryMachineEveryToggleEntryReachesItsCombinationAndReentryRestoresItsProfile) {
    const wchar_t* via = L"PCI\\VEN_1106&DEV_7122";
    struct Case {
        const char* name;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* description;
        int pcType;
        std::optional<ScriptedNvApi::Script> nvapi;
        UINT32 panel, crt;
        // The toggle table expected for this machine, in order.
        std::vector<int> toggle;
    } rows[] = {
        {"Intel", kIntelId, kIntelId, L"Graphics", 1, std::nullopt, kIntelLcd, kIntelCrt, {1, 2, 3, 0x103}},
        {"Optimus", kIntelId, kNvidiaId, L"Graphics", 1, ScriptedNvApi::Script{true, true}, kIntelLcd, kIntelCrt,
         {1, 2, 3, 0x103}},
        {"Optimus10", kIntelId, kNvidiaId, L"Graphics", 1, ScriptedNvApi::Script{true, false}, kIntelLcd, kIntelCrt,
         {1, 2, 3, 0x103}},
        {"Ati", kAtiId, kAtiId, L"Graphics", 1, std::nullopt, 0x100, 0x101, {1, 2, 3, 0x103}},
        {"Nvidia", kNvidiaId, kNvidiaId, L"Graphics", 1, std::nullopt, 0x1000110, 0x1000100, {1, 2, 3, 0x103}},
        {"Via", via, via, L"VIA/S3G UniChrome Pro", 1, std::nullopt, 0x2, 0x1, {1, 2, 3, 0x103}},
        // A desktop counts no panel: its CRT is its one entry.
        {"Desktop", kIntelId, kIntelId, L"Graphics", 3, std::nullopt, kIntelLcd, kIntelCrt, {2}},
    };
    // Sizes the user picks, entry by entry: none is a preferred size.
    const simnb::SimMode picked[][2] = {{{1280, 720, 32, 60}, {1024, 768, 32, 60}},
                                        {{1024, 768, 32, 60}, {800, 600, 32, 60}},
                                        {{1600, 900, 32, 60}, {1280, 720, 32, 60}},
                                        {{1280, 720, 32, 60}, {1600, 900, 32, 60}}};
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        simnb::SimDisplayTopology t = Notebook(c.first, c.description);
        // Differs from the first device only on the two Optimus rows, where the second graphics
        // device is of another vendor.
        t.devices[1].deviceId = c.second;
        t.outputs = {Output(c.panel, kTechInternal, true, true, 0, 1366, 768),
                     Output(c.crt, kTechHd15, true, false, 0, 1280, 1024)};
        ASSERT_TRUE(simnb::SaveDisplayTopology(t));
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kProfileRoot);
        MachineFacts facts = Win7Notebook();
        facts.pcType = c.pcType;
        auto changer = MakeProfiledChanger(facts, c.nvapi);
        int mode = 0;
        changer->GetConnectedDisplayMode(mode);
        BuildDisplayToggleTable(*changer);
        // Copied out, as the loops below go on using the entries while the changer works. The
        // first m_nMaxIndex places of the table are the ones in use.
        const std::vector<int> entries(changer->m_nToggle, changer->m_nToggle + changer->m_nMaxIndex);
        EXPECT_EQ(entries, c.toggle);

        // Each entry in turn, as the on-screen display toggles: the state is
        // read again before each toggle.
        auto toggle = [&](int entry) {
            // Refreshes what the changer takes for the current combination, so that the profile is
            // stored for the one really being left.
            changer->GetConnectedDisplayMode(mode);
            int target = entry;
            // The changer's own state is checked after a fresh read, so the entry must really be
            // active and not just requested.
            changer->ChangeDisplayCombination(target, 0);
            EXPECT_EQ(changer->RefreshConnectedDisplays(), 1);
            EXPECT_EQ(changer->m_nActiveDisplay, entry) << "entry " << entry;
        };
        std::map<int, std::vector<Shown>> arranged;
        // First round: enter each entry, give it sizes of its own and note what is shown. `picked`
        // has four rows, so a toggle table may have at most four entries.
        for (size_t i = 0; i < entries.size(); ++i) {
            toggle(entries[i]);
            ArrangeShown(picked[i][0], picked[i][1]);
            // Read back from the machine and not taken from `picked`, as a combination on one
            // source uses the first size alone.
            arranged[entries[i]] = ShownNow();
        }
        // Leaving each entry stored it; coming back restores it.
        for (int entry : entries) {
            // Second round. The last entry of the first round is still shown here; going to the
            // first one leaves it and so stores it as well. The desktop has a single entry, which
            // follows itself.
            toggle(entry);
            EXPECT_EQ(ShownNow(), arranged[entry]) << "entry " << entry;
        }
        // The panel's own profile, and one for each other combination in the
        // order they were first left.
        int n = 1;
        // With the entries 1, 2, 3 and 0x103 this expects 2 in disp_pro_001, 3 in disp_pro_002 and
        // 0x103 in disp_pro_003. Entry 1 uses no number, since its profile is disp_pro_000.
        for (int entry : entries) {
            if (entry == 1) continue;
            const std::wstring name = L"disp_pro_00" + std::to_wstring(n++);
            EXPECT_EQ(Dword(name.c_str(), L"mode"), static_cast<DWORD>(entry)) << "entry " << entry;
        }
    }
}

TEST_F(ProfileTest, SearchMatchesMonitorSetsAndStopsAtTheFirstGap) {
    StoreIntelWithCrt();
    auto changer = MakeProfiledChanger();
    const std::wstring panel = L"DISPLAY\\PNL1366", crt = L"DISPLAY\\CRT1280";
    // Writes the parts of a profile that the search compares: mode, count and monitor ids. One
    // digit is appended to "disp_0", so it is good for up to ten ids.
    auto put = [](const wchar_t* name, DWORD mode, std::vector<std::wstring> ids) {
        PutDword(name, L"cnt", static_cast<DWORD>(ids.size()));
        PutDword(name, L"mode", mode);
        for (size_t i = 0; i < ids.size(); ++i) PutText(name, (L"disp_0" + std::to_wstring(i)).c_str(), ids[i]);
    };
    put(L"disp_pro_001", 0x103, {panel, L"DISPLAY\\OTHER01"});  // same mode, other monitors
    put(L"disp_pro_003", 0x103, {panel, crt});                  // behind the gap at 002

    int found = -1;
    wchar_t name[64] = {};
    // The return value says that the search ran; `found` says whether it hit. Here 001 has the
    // wrong monitors and 002 is missing, so the search ends before the match in 003.
    ASSERT_EQ(store_->FindDisplayHistory(0x103, found, name), 1);
    EXPECT_EQ(found, 0);
    // Fills the gap with the two ids in reverse order, which match all the same.
    put(L"disp_pro_002", 0x103, {crt, panel});
    ASSERT_EQ(store_->FindDisplayHistory(0x103, found, name), 1);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(name, L"disp_pro_002");
    // An empty id never matches; the search goes on past it.
    PutText(L"disp_pro_002", L"disp_01", L"");
    // Now that 002 exists, though it no longer matches, the search gets past it and reaches 003.
    ASSERT_EQ(store_->FindDisplayHistory(0x103, found, name), 1);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(name, L"disp_pro_003");
    // The panel alone needs no monitors.
    ASSERT_EQ(store_->FindDisplayHistory(1, found, name), 1);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(name, L"disp_pro_000");

    // A new profile takes the first free number, before the one behind the gap.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, Key(L"disp_pro_002").c_str());
    DisplaySettingsRecord record;
    record.entry[0][0] = 1366;
    // 001 has other monitors and 002 was just deleted, so the record has no profile to update and
    // goes into a new one.
    ASSERT_TRUE(store_->SetDisplayProfile(0x103, record));
    EXPECT_EQ(Dword(L"disp_pro_002", L"mode"), 0x103u);
    // `put` gave 003 no width, so Dword returns the 0 passed in; a 1366 here would mean that the
    // record went into the wrong profile.
    EXPECT_EQ(Dword(L"disp_pro_003", L"w", 0), 0u);
}

TEST_F(ProfileTest, OnlyFourteenMonitorsCount) {
    StoreIntelWithCrt();
    monitors_.clear();
    // Sixteen different ids, MON100 to MON115, two more than are kept.
    for (int i = 0; i < 16; ++i) monitors_.push_back(L"DISPLAY\\MON" + std::to_wstring(100 + i) + L"\\1&2&3");
    auto changer = MakeProfiledChanger();
    DisplaySettingsRecord record;
    ASSERT_TRUE(store_->SetDisplayProfile(0x103, record));
    EXPECT_EQ(Dword(L"disp_pro_001", L"cnt"), 14u);
    // Index 13 is the fourteenth and last id kept, 100 + 13; the ids are taken in the order read
    // and the surplus is dropped from the end.
    EXPECT_EQ(Text(L"disp_pro_001", L"disp_13"), L"DISPLAY\\MON113");
    EXPECT_EQ(Text(L"disp_pro_001", L"disp_14"), L"<missing>");
}

TEST_F(ProfileTest, NoMonitorsAfterTheRetriesStoresNothing) {
    StoreIntelWithCrt();
    monitors_.clear();
    auto changer = MakeProfiledChanger();
    // Making the changer may have read monitors and waited already, so the records and the counter
    // start afresh for the one search below.
    ClearRecords();
    monitorReads_ = 0;
    int found = -1;
    wchar_t name[64] = {};
    // 0 means that no search was possible, unlike the 1 with `found` at 0 for a search without a
    // hit.
    EXPECT_EQ(store_->FindDisplayHistory(0x103, found, name), 0);
    // The search gives up after ten reads, with five waits in between that grow by 200 each, so an
    // empty list cannot hold it for ever.
    EXPECT_EQ(monitorReads_, 10);
    EXPECT_EQ(Waits(), (std::vector<std::wstring>{L"200", L"400", L"600", L"800", L"1000"}));
    DisplaySettingsRecord record;
    // Without monitors a profile could not be matched again, so the save is refused and no key is
    // created.
    EXPECT_FALSE(store_->SetDisplayProfile(0x103, record));
    EXPECT_FALSE(Exists(L"disp_pro_001"));
}

TEST_F(ProfileTest, ADisplayWithoutAnActivePathGetsAnEmptyTimingSet) {
    StoreIntelWithCrt();
    auto changer = MakeProfiledChanger();
    // Timings left in the profile by an earlier save.
    PutDword(L"disp_pro_001", L"cnt", 2);
    // Mode and both monitor ids match the save below, so it finds this profile and writes over it
    // instead of taking a new number.
    PutDword(L"disp_pro_001", L"mode", 0x105);
    PutText(L"disp_pro_001", L"disp_00", L"DISPLAY\\PNL1366");
    PutText(L"disp_pro_001", L"disp_01", L"DISPLAY\\CRT1280");
    // A timing of 800x600, packed as height << 16 | width like the one the changer stores.
    PutDword(L"disp_pro_001", L"activeSize", (600u << 16) | 800u);
    PutDword(L"disp_pro_001", L"vSyncFreq_num", 50);
    // The TV of 0x105 shows nothing: only the panel is active.
    DisplaySettingsRecord record;
    ASSERT_TRUE(store_->SetDisplayProfile(0x105, record));
    // The old values must be overwritten with zeros and not merely removed: a missing value would
    // read as 0xDEAD here. If they stayed, the next entry into 0x105 would find the timing of an
    // earlier display.
    EXPECT_EQ(Dword(L"disp_pro_001", L"activeSize"), 0u);
    EXPECT_EQ(Dword(L"disp_pro_001", L"vSyncFreq_num"), 0u);
    EXPECT_EQ(Dword(L"disp_pro_001", L"PixelRateDown"), 0u);
}

}  // namespace
}  // namespace displaytest
