// The WMI brightness back end, the brightness module and the brightness
// commands over the simulated notebook's WMI panel, BIOS and power schemes.
#include "panel_fixture.h"

#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/display_changer.h>
#include <ovelcmd/display/panel_commands.h>
#include <ovelcmd/display/panel_3d_commands.h>

#include <ovelcmd/engine/environment.h>

#include <scheme_store.h>

#include <numeric>
#include <optional>

namespace paneltest {
namespace {

using namespace ovelcmd::display;

constexpr GUID kVideo = {0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
constexpr GUID kDisplayBrightness = {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}};

// Values 0 to count - 1, so each entry equals its index: 101 entries cover 0 to 100 percent, and
// 50 entries end at 49.
std::vector<unsigned char> Percentages(int count) {
    std::vector<unsigned char> levels(static_cast<std::size_t>(count));
    std::iota(levels.begin(), levels.end(), 0);
    return levels;
}

// An empty side means that the store had no readable value, which stays distinct from a brightness
// of 0.
struct SchemeBrightness {
    std::optional<DWORD> ac, dc;
};

// One entry per scheme in the store's order. The tests compare two snapshots index by index, so
// they depend on that order and on the number of schemes staying the same.
std::vector<SchemeBrightness> EveryScheme() {
    powersim::StoreAccess store;
    std::vector<SchemeBrightness> out;
    for (const GUID& scheme : store.Schemes()) {
        DWORD ac = 0, dc = 0;
        SchemeBrightness b;
        if (store.ReadIndex(scheme, &kVideo, kDisplayBrightness, true, &ac) == ERROR_SUCCESS) b.ac = ac;
        if (store.ReadIndex(scheme, &kVideo, kDisplayBrightness, false, &dc) == ERROR_SUCCESS) b.dc = dc;
        out.push_back(b);
    }
    return out;
}

// Changes one power source of the active scheme only, and needs a scheme to be active.
void SetActiveBrightness(bool ac, DWORD percent) {
    powersim::StoreAccess store;
    const GUID active = *store.Active();
    store.WriteIndex(active, &kVideo, kDisplayBrightness, ac, percent);
}

class WmiBrightnessTest : public PanelTest {};

// A panel with 8 levels is matched exactly: 35 is the fourth entry and reads as 4, while 36 equals
// none and is unknown. With 101 levels the nearest table value wins: 30 is 7 away from 23 and 8
// away from 38, so it reads as 4, not 5. Writing level 8 sends 100 even where the panel's own list
// ends at 90. An array too short for the table gives its last entry, so level 6, normally 53, is
// sent as 49 when there are 50 entries.
TEST_F(WmiBrightnessTest, LevelsReadAndWrittenPerModelTable) {
    const std::vector<unsigned char> eight = {5, 10, 20, 35, 50, 65, 80, 90};
    struct Case {
        const char* name;
        int model;
        std::vector<unsigned char> level;
        // The level count the panel claims, given separately from the array itself.
        int reported;
        int current;
        int read;          // GetWmiBrightness
        int setLevel;
        const wchar_t* written;  // percentage sent for setLevel
    } rows[] = {
        {"8 levels, the fourth", 0, eight, 8, 35, 4, 2, L"10"},
        {"8 levels, none equal", 0, eight, 8, 36, kWmiLevelUnknown, 8, L"100"},
        {"8 levels, 90 as read is the top", 0, eight, 8, 90, 8, 7, L"80"},
        {"101 levels, 60 nearer 53", 0, Percentages(101), 101, 60, 6, 5, L"38"},
        {"101 levels, 30 nearer 23", 0, Percentages(101), 101, 30, 4, 8, L"100"},
        {"model 19", 19, Percentages(101), 101, 72, 7, 4, L"16"},
        {"model 19, 94 nearer the forced top", 19, Percentages(101), 101, 94, 8, 6, L"53"},
        {"model 20", 20, Percentages(101), 101, 40, 5, 3, L"10"},
        {"model 26 as 20", 26, Percentages(101), 101, 40, 5, 7, L"75"},
        {"model 24", 24, Percentages(101), 101, 22, 4, 2, L"3"},
        {"short array takes its last entry", 0, Percentages(50), 50, 49, 7, 6, L"49"},
    };
    for (const Case& c : rows) {
        SetWmiPanel(c.level, c.reported, c.current);
        // The accessor returns a reference, so this assignment selects the table for both calls
        // below.
        BrightnessModelCode() = c.model;
        EXPECT_EQ(GetWmiBrightness(), c.read) << c.name;
        EXPECT_EQ(SetWmiBrightness(c.setLevel), 1) << c.name;
        // The whole list is compared, so a second write would fail the row as well as a wrong
        // percentage.
        EXPECT_EQ(WmiSets(), std::vector<std::wstring>{c.written}) << c.name;
    }
}

TEST_F(WmiBrightnessTest, LevelsOutsideTheScaleChangeNothing) {
    SetWmiPanel(Percentages(101), 101, 50);
    // 0 and 9 are the direct neighbours of the valid range 1 to 8.
    for (int level : {0, -1, 9, 100}) {
        EXPECT_EQ(SetWmiBrightness(level), 0) << level;
        EXPECT_TRUE(WmiSets().empty()) << level;
    }
    // A panel without levels gives nothing to map.
    SetWmiPanel({}, 0, 50);
    EXPECT_EQ(GetWmiBrightness(), kWmiLevelUnknown);
    EXPECT_EQ(SetWmiBrightness(3), 0);
}

TEST_F(WmiBrightnessTest, DisplayModelTwinsUseTheDisplayModelCode) {
    SetWmiPanel(Percentages(101), 101, 100);
    // The two model codes differ on purpose, so the result shows which one was used. At 30 percent
    // the table for model 0 would give level 4, and the one for model 19 gives 5.
    BrightnessModelCode() = 0;
    g_nDisplayModelCode = 19;
    // L8 as read (94) is nearest to 100.
    EXPECT_EQ(GetWmiBrightnessLevels(), 8);
    simnb::SetDword(L"Wmi", L"CurrentBrightness", 30);
    EXPECT_EQ(GetWmiBrightnessLevels(), 5);
    // Takes no level: it sends 100 whatever the panel currently shows, here 30.
    EXPECT_EQ(SetWmiBrightnessLevel(), 1);
    EXPECT_EQ(WmiSets(), std::vector<std::wstring>{L"100"});
}

// 3D on: every scheme at full brightness and the panel at 100; 3D off: the
// schemes as they were.
TEST_F(WmiBrightnessTest, ThreeDModeRaisesEverySchemeAndGivesItBack) {
    SetWmiPanel(Percentages(101), 101, 40);
    // Different values for the two sources, so that a restore which swapped them would be noticed.
    SetActiveBrightness(true, 40);
    SetActiveBrightness(false, 30);
    const std::vector<SchemeBrightness> before = EveryScheme();
    // Without any scheme the loops below would pass without checking anything.
    ASSERT_FALSE(before.empty());

    Cmd3DOnOffControl::Cmd3DOnOff on;
    on.SetParam(0, 1);
    on.Run();
    for (const SchemeBrightness& s : EveryScheme()) {
        // An optional without a value is unequal to 100, so a scheme that lost its setting fails
        // here too.
        EXPECT_EQ(s.ac, 100u);
        EXPECT_EQ(s.dc, 100u);
    }
    EXPECT_EQ(WmiSets(), std::vector<std::wstring>{L"100"});

    // A separate command object switches 3D off, so the saved brightness has to be kept outside
    // the object that switched it on.
    Cmd3DOnOffControl::Cmd3DOnOff off;
    off.SetParam(0, 0);
    off.Run();
    const std::vector<SchemeBrightness> after = EveryScheme();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].ac, before[i].ac) << i;
        EXPECT_EQ(after[i].dc, before[i].dc) << i;
    }
}

TEST_F(WmiBrightnessTest, NearestValueFirstWinsAndTwoWhenNothingIsNear) {
    const int ties[8] = {0, 10, 20, 30, 40, 50, 60, 100};
    // 15 is 5 away from both 10 and 20, and the earlier entry is returned. The function gives back
    // the table value, not its position.
    EXPECT_EQ(FindNearestLevelValue(ties, 15), 10);
    EXPECT_EQ(FindNearestLevelValue(ties, 100), 100);
    const int distant[8] = {300, 300, 300, 300, 300, 300, 300, 300};
    // The 2 is not in the array: it is the fallback when every entry is too far away, here 300
    // from the target.
    EXPECT_EQ(FindNearestLevelValue(distant, 0), 2);
}

class BrightnessModuleTest : public PanelTest {};

// This path has 20 levels, unlike the 8 of the WMI functions: level 1 is 0 percent, 4 is 20, 11 is
// 55 and 20 is 100. A write goes to all schemes but leaves the other power source alone.
TEST_F(BrightnessModuleTest, PowerSettingLevelsInEverySchemeForOnePowerSourceOnly) {
    SetWmiPanel(Percentages(101), 101, 50);
    const std::vector<SchemeBrightness> before = EveryScheme();
    // Several schemes are needed to tell a write to every scheme from one to the active scheme.
    ASSERT_GE(before.size(), 3u);
    struct Case {
        int level;
        DWORD percent;
        bool ac;
    } rows[] = {{1, 0, true}, {4, 20, false}, {11, 55, true}, {20, 100, false}};
    for (const Case& c : rows) {
        // Taken anew for each row, since the rows before it have already changed the schemes.
        const std::vector<SchemeBrightness> was = EveryScheme();
        EXPECT_EQ(WriteBrightnessPowerSetting(c.level, c.ac), 1) << c.level;
        const std::vector<SchemeBrightness> now = EveryScheme();
        ASSERT_EQ(now.size(), was.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(c.ac ? now[i].ac : now[i].dc, std::optional<DWORD>(c.percent)) << c.level << " scheme " << i;
            EXPECT_EQ(c.ac ? now[i].dc : now[i].ac, c.ac ? was[i].dc : was[i].ac) << c.level << " other source";
        }
    }
    // The direct neighbours of the valid range 1 to 20. They return 0 and leave the AC values as
    // they were.
    for (int level : {0, 21}) {
        const std::vector<SchemeBrightness> was = EveryScheme();
        EXPECT_EQ(WriteBrightnessPowerSetting(level, true), 0) << level;
        EXPECT_EQ(EveryScheme().size(), was.size());
        for (std::size_t i = 0; i < was.size(); ++i) EXPECT_EQ(EveryScheme()[i].ac, was[i].ac) << level;
    }
}

// 53 is only 2 away from the 55 of level 11, so it reads as 11, while 52 falls to level 10. A
// stored value above 100, such as 250, reads as the top level 20.
TEST_F(BrightnessModuleTest, PowerSettingPercentReadsAsTheNearestStep) {
    SetWmiPanel(Percentages(101), 101, 50);
    struct Case {
        DWORD percent;
        int level;
    } rows[] = {{0, 1}, {52, 10}, {53, 11}, {17, 4}, {100, 20}, {250, 20}};
    for (bool ac : {true, false})
        for (const Case& c : rows) {
            // Only the active scheme is changed here, so the level read back has to come from that
            // scheme.
            SetActiveBrightness(ac, c.percent);
            EXPECT_EQ(ReadBrightnessPowerSetting(ac), c.level) << c.percent << (ac ? " AC" : " DC");
        }
}

TEST_F(BrightnessModuleTest, WithoutWmiTheBiosPathOrNothing) {
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", 0);
    SetBios(L"BrightnessLevel", 5);

    // A notebook never asks the BIOS at start: only the 8-step setters reach it.
    SetPc(Pc::Notebook);
    // The models are reset before each start-up call, so that the availability flags are worked
    // out for the new machine type and not carried over from the last one.
    ResetModels();
    InitLCDBrightness();
    // The notebook counts as available although neither WMI nor the BIOS was found, so this flag
    // alone does not promise that a level can be set.
    EXPECT_EQ(TheBrightnessModule().lcdBrightnessAvailable, 1);
    EXPECT_EQ(TheBrightnessModule().biosBrightnessAvailable, 0);
    // The 20-step path needs WMI or the BIOS flag. With neither it returns 0 for writing and
    // reading, while the 8-step calls below still reach the BIOS.
    EXPECT_EQ(WriteBrightnessPowerSetting(7, true), 0);
    EXPECT_EQ(ReadBrightnessPowerSetting(true), 0);
    EXPECT_EQ(GetLcdBrightnessLevel(), 5);
    ClearBiosCalls();
    EXPECT_EQ(SetLcdBrightnessLevel(3), 1);
    EXPECT_EQ(BiosCalls(0x11), std::vector<std::wstring>{L"11: 03"});

    // A desktop whose BIOS answers uses it for the power-setting path too.
    SetPc(Pc::Desktop);
    ResetModels();
    InitLCDBrightness();
    EXPECT_EQ(TheBrightnessModule().biosBrightnessAvailable, 1);
    EXPECT_EQ(TheBrightnessModule().lcdBrightnessAvailable, 1);
    // The same call that returned 0 on the notebook now succeeds, because start-up found the BIOS
    // brightness.
    EXPECT_EQ(WriteBrightnessPowerSetting(6, false), 1);
    EXPECT_EQ(ReadBrightnessPowerSetting(false), 6);

    // An all-in-one always goes to WMI, also when the probe said no.
    SetPc(Pc::AllInOne);
    ResetModels();
    InitLCDBrightness();
    // The panel is set up only after start-up has probed, so the level can be read only if the
    // all-in-one ignores the probe's result. 23 percent is level 4.
    SetWmiPanel(Percentages(101), 101, 23);
    EXPECT_EQ(GetLcdBrightnessLevel(), 4);
    // Nothing readable: shown as 8.
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", 0);
    EXPECT_EQ(GetLcdBrightnessLevel(), 8);
}

class BrightnessCommandTest : public PanelTest {
protected:
    // Follows the engine's own version code, so the test expects the same branch that code
    // selects.
    static bool Windows8() { return ovelcmd::OsVersionCode() == 9; }
};

TEST_F(BrightnessCommandTest, LevelCommandsFollowTheWindowsVersionAndPowerSource) {
    SetWmiPanel(Percentages(101), 101, 50);
    InitLCDBrightness();
    for (bool ac : {true, false}) {
        SetOnAc(ac);
        // Empties the write log, so the pass on battery does not see the write made on AC.
        simnb::DeleteValue(L"Wmi", L"WmiSetBrightness");
        const std::vector<SchemeBrightness> was = EveryScheme();
        CmdLCDBrightness::CmdSetLCDBrightness set;
        // The same level number means different brightness on the two paths: 20 percent of the
        // 20-step scale, or 23 percent of the 8-step one.
        set.SetParam(0, 4);
        set.Run();
        EXPECT_EQ(Result(set), 1) << ac;
        CmdLCDBrightness::GetBrightnessLevel get;
        get.Run();
        const std::vector<SchemeBrightness> now = EveryScheme();
        if (Windows8()) {
            // Level 4 of the 20 steps: 20 %, in every scheme, this source only.
            EXPECT_TRUE(WmiSets().empty());
            for (std::size_t i = 0; i < now.size(); ++i) {
                EXPECT_EQ(ac ? now[i].ac : now[i].dc, std::optional<DWORD>(20)) << i;
                EXPECT_EQ(ac ? now[i].dc : now[i].ac, ac ? was[i].dc : was[i].ac) << i;
            }
            EXPECT_EQ(Result(get), 4) << ac;
        } else {
            // Level 4 of the 8 steps through WMI: 23 %.
            EXPECT_EQ(WmiSets(), std::vector<std::wstring>{L"23"});
            // The panel started at 50 percent, so a 4 here shows that the write reached it and was
            // read back.
            EXPECT_EQ(Result(get), 4) << ac;
        }
    }
}

TEST_F(BrightnessCommandTest, SetResultSaysWhetherTheLevelWentThrough) {
    SetWmiPanel(Percentages(101), 101, 50);
    InitLCDBrightness();
    struct Case {
        const char* name;
        int level;
        bool fails;
        int result;
    } rows[] = {
        {"a level of the scale", 2, false, 1},
        {"outside the scale", 0, false, 0},
        {"the panel refuses", 2, true, 0},
    };
    for (const Case& c : rows) {
        // On Windows 8 the level goes into the power schemes, so the refusal has to be planted
        // there and not in WMI. It covers the AC value only. Rows that should succeed write 0,
        // which clears it.
        if (Windows8()) simnb::SetDword(L"PowerSchemes", L"Fail.PowerWriteACValueIndex", c.fails ? 5 : 0);
        simnb::SetDword(L"Wmi", L"WmiSetBrightnessFails", c.fails ? 1 : 0);
        CmdLCDBrightness::CmdSetLCDBrightness set;
        set.SetParam(0, c.level);
        set.Run();
        EXPECT_EQ(Result(set), c.result) << c.name;
    }
    // Removed so that the planted setting does not outlast this test.
    simnb::DeleteValue(L"PowerSchemes", L"Fail.PowerWriteACValueIndex");
}

// Mode 0 is WMI, 1 is the BIOS and 2 is neither. WMI wins when both answer, as in the first row.
// Status is 1 for available and 2 for not, and it can differ from the mode: the notebook with
// neither back end has mode 2 but status 1.
TEST_F(BrightnessCommandTest, SupportModePrefersWmi) {
    struct Case {
        Pc pc;
        bool wmi;
        DWORD biosFn10Supported;
        int mode;
        int status;
    } rows[] = {
        {Pc::Desktop, true, 1, 0, 1},
        {Pc::Desktop, false, 1, 1, 1},
        {Pc::Desktop, false, 0, 2, 2},
        {Pc::Notebook, false, 0, 2, 1},
    };
    for (const Case& c : rows) {
        SetPc(c.pc);
        ResetModels();
        simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", c.wmi ? 1 : 0);
        SetBios(L"Fn10.Supported", c.biosFn10Supported);
        // Has to follow the settings above, because the probe results that both commands report
        // are taken here.
        InitLCDBrightness();
        CmdLCDBrightness::GetBrightnessSupportMode mode;
        mode.Run();
        EXPECT_EQ(Result(mode), c.mode) << static_cast<int>(c.pc) << c.wmi;
        CmdLCDBrightness::GetStatus status;
        status.Run();
        EXPECT_EQ(Result(status), c.status) << static_cast<int>(c.pc) << c.wmi;
    }
}

// The status is 1 only when the character at index 10 of the string is P. In KORVANE-01P-X the P
// is at index 10; in KORVANE-0P1X it is at 9 and in KORVANE-01XP at 11, so both give 2. A string
// too short to have an index 10, or no string at all, also gives 2.
TEST_F(BrightnessCommandTest, VardexStatusFromTheOemString) {
    struct Case {
        std::vector<std::wstring> oem;
        int status;
    } rows[] = {
        {{L"KORVANE-01P-X"}, 1},
        {{L"KORVANE-0P1X"}, 2},
        {{L"KORVANE-01XP"}, 2},
        {{L"0123456789P"}, 1},
        {{}, 2},
        {{L"short"}, 2},
    };
    for (const Case& c : rows) {
        // Lines are appended, so the previous row's string has to go first.
        simnb::DeleteValue(L"Wmi", L"Win32_ComputerSystem.OEMStringArray");
        for (const std::wstring& line : c.oem) simnb::AppendLine(L"Wmi", L"Win32_ComputerSystem.OEMStringArray", line);
        InitVardexDisplay();
        CmdVardexDisplay::GetStatus status;
        status.Run();
        EXPECT_EQ(Result(status), c.status) << (c.oem.empty() ? "none" : std::string(c.oem[0].begin(), c.oem[0].end()));
    }
}

}  // namespace
}  // namespace paneltest

namespace paneltest {
namespace {

// A top-level window titled as the Windows 7 settings window, counting the
// brightness notices it is sent.
class SettingsHubWindow {
public:
    SettingsHubWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &SettingsHubWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PanelTestSettingsHub";
        ::RegisterClassW(&wc);
        // A window without a parent and never shown, which can still be found by its title.
        // Messages sent during creation arrive before the object pointer is stored, which is why
        // Proc checks for null.
        hwnd_ = ::CreateWindowW(wc.lpszClassName, ovelcmd::display::kSettingsHubTitle, WS_OVERLAPPED, 0, 0, 10, 10,
                                nullptr, nullptr, wc.hInstance, nullptr);
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~SettingsHubWindow() { ::DestroyWindow(hwnd_); }
    // The window stores this object's address, so a copy would not receive the notices, and its
    // destructor would destroy the same window again.
    SettingsHubWindow(const SettingsHubWindow&) = delete;
    SettingsHubWindow& operator=(const SettingsHubWindow&) = delete;
    [[nodiscard]] bool Exists() const { return hwnd_ != nullptr; }
    int notices = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<SettingsHubWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Counts the notice only with both parameters zero, so one sent with other values shows up
        // as missing.
        if (self && msg == ovelcmd::display::kWmBrightnessChanged && wp == 0 && lp == 0) ++self->notices;
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
    HWND hwnd_ = nullptr;
};

class BrightnessNoticeTest : public PanelTest {};

TEST_F(BrightnessNoticeTest, BothOsCommandsTellTheSettingsWindowAlsoWhenTheReadFails) {
    simnb::SetDword(L"Wmi", L"WmiMonitorBrightness", 0);
    SetBios(L"Fn10.Supported", 0);  // nothing can be read or set
    SetBios(L"Fn11.Supported", 0);
    SetPc(Pc::Desktop);
    // No window: nothing to tell, the commands still run.
    CmdLCDBrightness::CmdGetLCDBrightness().Run();

    SettingsHubWindow window;
    ASSERT_TRUE(window.Exists());
    CmdLCDBrightness::CmdGetLCDBrightness get;
    get.Run();
    // Nothing could be read, yet the window was told. The test runs no message loop, so the notice
    // has to be sent and not posted to be counted.
    EXPECT_EQ(window.notices, 1);
    CmdLCDBrightness::CmdSetLCDBrightness set;
    set.SetParam(0, 3);
    set.Run();
    // The failed set returns 0 but still sends its notice, which brings the count to 2.
    EXPECT_EQ(Result(set), 0);
    EXPECT_EQ(window.notices, 2);
    // The plain level commands tell nobody.
    CmdLCDBrightness::GetBrightnessLevel().Run();
    EXPECT_EQ(window.notices, 2);
}

}  // namespace
}  // namespace paneltest
