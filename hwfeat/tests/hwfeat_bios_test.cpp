// Library functions that need no machine-wide state of the prefix, against
// the simulated BIOS and power schemes and the test's own user hive: the
// loader and its failures, the radios through the BIOS, fast start, silent
// and brightness mode, chargeable USB, the keyboard backlight, the battery
// life extender with its prompt counter, the model type, the per-user
// touchpad and movie colour values, and maximum performance.
#include "hwfeat_harness.h"

#include <ovel/tirn/probe.h>
#include <testsupport/registry.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hwtest::HwFeatTest;
using Lines = std::vector<std::wstring>;

namespace {

// Each test sets up the simulated BIOS with named values, calls exported functions through HW, and
// checks three things: the return value, the out-parameter, and the request bytes the BIOS logged.
// Out-parameters usually start at -5, which no function is expected to produce, so an untouched
// state can be told from a written one. The call log grows until it is deleted, so tests that
// compare it whole clear it between steps. The fixtures derived from HwFeatTest add starting
// values and helpers for the radio power sequence, the keyboard and the prompt counter.
constexpr wchar_t kPdlCore[] = L"Software\\Korvane\\pdlcore";
constexpr wchar_t kKeyboard[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";
constexpr wchar_t kFastStart[] = L"Software\\Korvane\\settingshub\\FastStart";

int Count(const Lines& lines, const std::wstring& line) {
    int n = 0;
    for (auto& l : lines) n += l == line;
    return n;
}

}  // namespace

// ---- Loader ----

TEST_F(HwFeatTest, LoadsTheWindows7LibraryOnceOnFirstUse) {
    // Merely starting the test must not load the BIOS library. The two probes that follow must
    // then share a single load and initialisation.
    EXPECT_TRUE(BiosEntries().empty());
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 1);
    EXPECT_EQ(HW(CheckTirnSupport)(0x78), 1);
    EXPECT_EQ(BiosEntries(), Lines{L"TIRN3.dll InitBIOSInterface"});
}

TEST_F(HwFeatTest, ProbeFailsForUnsupportedAndUnknownFunctions) {
    SetBios(L"Fn31.Supported", 0);
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 0);
    EXPECT_EQ(HW(CheckTirnSupport)(0x99), 0);
    // One logged line for 0x31 shows that a probe without support is not repeated within the call.
    // The bytes 5A C3 are the probe request.
    EXPECT_EQ(BiosCallsOf(0x31), Lines{L"31: 5A C3"});
}

// Status 0 alone is no support: a BIOS that lacks the function may still
// answer the call as done, and only the answer in both reply bytes tells.
TEST_F(HwFeatTest, ProbeNeedsTheAnswerBesideStatusZero) {
    const struct {
        DWORD answer;
        int supported;
    } cases[] = {
        {tirn::kProbeAnswer, 1},
        {tirn::kProbeRequest, 0},  // the request left as it came
        {0x0000, 0},
        {0x3CA5, 0},  // the answer's bytes swapped
        {0xFF3C, 0},  // its low byte alone
        {0xA5FF, 0},  // its high byte alone
    };
    // The library stays loaded through the loop, so differing results also show that a probe's
    // outcome is not remembered from one call to the next.
    for (const auto& c : cases) {
        SetBios(L"Fn31.ProbeAnswer", c.answer);
        EXPECT_EQ(HW(CheckTirnSupport)(0x31), c.supported) << std::hex << c.answer;
    }
    // The count and value form builds six equal lines, one probe for each row.
    EXPECT_EQ(BiosCallsOf(0x31), Lines(std::size(cases), L"31: 5A C3"));
}

TEST_F(HwFeatTest, WithoutTheBiosLibraryGettersReportUnknownAndSettersFailAndLoadingIsRetried) {
    SetBios(L"Absent", 1);
    // Both modules are marked present so that a radio state of 2 below comes from the failed read
    // and not from the absence rule.
    SetPresence(true, true);
    int state = -5;
    EXPECT_EQ(HW(GetEtiquetteMode)(&state), 0);
    EXPECT_EQ(state, 2);
    state = -5;
    EXPECT_EQ(HW(GetBrightnessMode)(&state), 0);
    EXPECT_EQ(state, 2);
    // These getters report the failure in their result and also store 2, whereas the radio getters
    // in the next loop answer 1 and show the failure only through the state.
    for (auto getter : {HW(GetFastStartEnableStatus), HW(GetChargeableUSBEnableStatus),
                        HW(GetKeyboardBacklitEnableStatus), HW(GetBatteryLifeExtenderEnableStatus)}) {
        state = -5;
        EXPECT_EQ(getter(&state), 0);
        EXPECT_EQ(state, 2);
    }
    for (auto getter : {HW(GetWirelessLanEnableStatus), HW(GetWirelessWanEnableStatus), HW(GetBluetoothEnableStatus)}) {
        state = -5;
        EXPECT_EQ(getter(&state), 1);
        EXPECT_EQ(state, 2);
    }
    for (auto setter : {HW(SetFastStartEnable), HW(SetBrightnessMode), HW(SetChargeableUSBEnable),
                        HW(SetWirelessWanEnable), HW(SetBatteryLifeExtenderEnable)})
        EXPECT_EQ(setter(1), 0);
    EXPECT_EQ(HW(SetSilentModeWithOption)(1, 0), 0);
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 0);
    EXPECT_EQ(HW(WrapperSetChargeableUSBEnable)(1), -1);
    // No request may have reached the BIOS, so the failures above all come from the missing
    // library.
    EXPECT_TRUE(simnb::GetLines(L"Bios", L"Calls").empty());

    // The next call tries to load the library again.
    SetBios(L"Absent", 0);
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 1);
}

TEST_F(HwFeatTest, LibraryWhoseInitialisationFailsStaysLoadedAndIsUsed) {
    SetBios(L"InitResult", 0x104);  // low byte 4: not usable
    SetBios(L"SilentMode", 1);
    int state = 0;
    EXPECT_EQ(HW(GetEtiquetteMode)(&state), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 1);
    // A failed initialisation counts as loaded: two calls later there is still one entry. Only a
    // library that could not be loaded at all is tried again, as the test before this one shows.
    EXPECT_EQ(BiosEntries(), Lines{L"TIRN3.dll InitBIOSInterface"});
}

TEST_F(HwFeatTest, ErrorTextIsFetchedOnceForStatusTenOrMoreOnly) {
    struct Case {
        DWORD status;
        int lookups;
    };
    // The rows sit on both sides of the limit: 9 must not fetch a text and 10 must.
    for (Case c : {Case{5, 0}, Case{9, 0}, Case{10, 1}, Case{77, 1}}) {
        SCOPED_TRACE(c.status);
        // The entries are cleared for each row so that the count covers this status alone.
        simnb::DeleteValue(L"Bios", L"Entries");
        SetBios(L"Fn31.Status", c.status);
        int state = -5;
        EXPECT_EQ(HW(GetEtiquetteMode)(&state), 0);
        EXPECT_EQ(state, -5);  // a failed call leaves the state
        EXPECT_EQ(Count(BiosEntries(), L"TIRN3.dll GetTirnErrorMsgW " + std::to_wstring(c.status)), c.lookups);
    }
}

// ---- Radios through the BIOS ----

TEST_F(HwFeatTest, RadioGettersPassTheBiosBytesAndHideAbsentModules) {
    // Bluetooth is given 5, which is neither on, off nor unknown, to show that the getters pass
    // the raw byte through.
    SetBios(L"Wlan", 1);
    SetBios(L"Wwan", 0);
    SetBios(L"Bluetooth", 5);
    struct Case {
        bool wwan_present, bt_present;
        WirelessStatusSet expected;
    };
    // Each absent module must read 2 whatever its BIOS byte says: WWAN turns from 0 to 2 in the
    // second row, Bluetooth from 5 to 2 in the third.
    for (Case c : {Case{true, true, {1, 0, 5}}, Case{false, true, {1, 2, 5}}, Case{true, false, {1, 0, 2}}}) {
        SCOPED_TRACE(testing::Message() << c.wwan_present << c.bt_present);
        suite_.Unload();  // the flags are read when the library loads
        SetPresence(c.wwan_present, c.bt_present);
        int wlan = -5, wwan = -5, bt = -5;
        EXPECT_EQ(HW(GetWirelessLanEnableStatus)(&wlan), 1);
        EXPECT_EQ(HW(GetWirelessWanEnableStatus)(&wwan), 1);
        EXPECT_EQ(HW(GetBluetoothEnableStatus)(&bt), 1);
        EXPECT_EQ((std::vector<int>{wlan, wwan, bt}), (std::vector<int>{c.expected.wlan, c.expected.wwan, c.expected.bt}));
        // The wrapper returning the whole set makes its own read, so it has to agree with the
        // three single getters.
        WirelessStatusSet all = HW(WrapperGetWirelessAllEnableStatus)();
        EXPECT_EQ((std::vector<int>{all.wlan, all.wwan, all.bt}), (std::vector<int>{wlan, wwan, bt}));
        EXPECT_EQ(HW(WrapperGetBluetoothEnableStatus)(), bt);
    }
}

TEST_F(HwFeatTest, FailedRadioReadGivesUnknownStates) {
    SetPresence(true, true);
    for (const wchar_t* control : {L"Fn69.Status", L"Fn69.Refuse"}) {
        SCOPED_TRACE(control);
        // Character 5 is the first letter after the dot: 'S' selects the status control, which
        // gets error 3, and otherwise the refusal switch gets 1.
        SetBios(control, control[5] == L'S' ? 3 : 1);
        int state = -5;
        EXPECT_EQ(HW(GetWirelessLanEnableStatus)(&state), 1);
        EXPECT_EQ(state, 2);
        EXPECT_EQ(HW(WrapperGetWirelessWanEnableStatus)(), 2);
        DeviceStatusSet set{};
        // Without the full flag this function does report the failed read, while the single
        // getters above answer 1 for the same failure.
        EXPECT_EQ(HW(GetAllDevicesEnableStatus)(&set, 0), 0);
        EXPECT_EQ((std::vector<int>{set.wlan, set.wwan, set.bt}), (std::vector<int>{2, 2, 2}));
        // Removing the control keeps the two failures apart, and lets the read after the loop
        // succeed.
        simnb::DeleteValue(L"Bios", control);
    }
    DeviceStatusSet set{};
    EXPECT_EQ(HW(GetAllDevicesEnableStatus)(&set, 0), 1);
}

// WirelessStatus records the radios as read before the change.
TEST_F(HwFeatTest, WirelessStatusCodeOfTheStatesBeforeTheChange) {
    struct Case {
        DWORD wlan, wwan, bt;
        bool present;
        DWORD code;
    };
    // Worked rows: {1, 2, 0} is 100 + 20 + 0 = 120. {5, 0, 7} is 200 + 0 + 2 = 202, as any value
    // above 1 counts as 2. {1, 1, 1} with both modules absent reads as 1, 2, 2 and gives 122.
    const Case cases[] = {
        {1, 2, 0, true, 120}, {0, 2, 0, true, 20},  {1, 1, 1, true, 111}, {0, 0, 0, true, 0},
        {5, 0, 7, true, 202}, {1, 1, 1, false, 122}, {2, 1, 0, true, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wlan << c.wwan << c.bt << c.present);
        // The presence flags are read at load time, so the library must go before they are changed
        // for the next row.
        suite_.Unload();
        SetPresence(c.present, c.present);
        SetBios(L"Wlan", c.wlan);
        SetBios(L"Wwan", c.wwan);
        SetBios(L"Bluetooth", c.bt);
        // WWAN is switched away from its current state on purpose. With {1, 1, 1} it is turned
        // off, yet the code must be 111 and not 101.
        EXPECT_EQ(HW(SetWirelessWanEnable)(c.wwan == 1 ? 0 : 1), 1);
        EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), c.code);
    }
    // A failed read leaves the set at 2, 2, 2, which is recorded as 222, and the write still goes
    // ahead and succeeds.
    SetBios(L"Fn69.Status", 3);
    EXPECT_EQ(HW(SetWirelessWanEnable)(1), 1);
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 222u);
}

TEST_F(HwFeatTest, WirelessWanSwitchWritesTheReadStatesWithTheNewWwan) {
    SetPresence(true, true);
    SetBios(L"Wlan", 1);
    SetBios(L"Wwan", 0);
    SetBios(L"Bluetooth", 0);
    // Any non-zero argument means on, so 7 must arrive at the BIOS as 01.
    EXPECT_EQ(HW(SetWirelessWanEnable)(7), 1);
    // The bytes are LAN 1 as read, WWAN 1 as requested, Bluetooth 0 as read, then the two constant
    // 2s.
    EXPECT_EQ(BiosCallsOf(0x6A), Lines{L"6A: 01 01 00 02 02"});
    EXPECT_EQ(simnb::GetDword(L"Bios", L"Wwan", 9), 1u);
    // Switching WWAN never touches the power sequence of the combined module.
    EXPECT_TRUE(BiosCallsOf(0x75).empty());
    EXPECT_EQ(HW(WrapperSetWirelessWanEnable)(0), 99);
    SetBios(L"Fn6A.Status", 12);
    EXPECT_EQ(HW(WrapperSetWirelessWanEnable)(1), -1);
    // Status 12 is at or above ten, so the failed write also fetches its error text, once.
    EXPECT_EQ(Count(BiosEntries(), L"TIRN3.dll GetTirnErrorMsgW 12"), 1);
}

class RadioPowerTest : public HwFeatTest {
protected:
    // The rescan program has to exist for the power sequence to start it. WWAN is absent
    // throughout this fixture, which is why its byte is 02 in the radio writes.
    void SetUp() override {
        suite_.AddProgram(L"DevCon.exe", L"DevCon.exe");
        SetPresence(false, true);
    }
    // The logs are cleared last, so what a test reads afterwards stems only from the switch it
    // makes next.
    void SetRadios(DWORD wlan, DWORD bt, DWORD power) {
        SetBios(L"Wlan", wlan);
        SetBios(L"Bluetooth", bt);
        SetBios(L"WirelessPower", power);
        simnb::Clear(L"Recorder");
        simnb::DeleteValue(L"Bios", L"Calls");
    }
    Lines Rescans() const { return simnb::GetLines(L"Recorder", L"devcon.exe"); }
};

// The first entry of both lists is the state query, after which the steps follow in order.
// PowerCall passes two zero bytes after the sub-command, and these do not appear in the logged
// lines.
const Lines kPowerUp = {L"75: 80", L"75: 84", L"75: 81", L"75: 85", L"75: 83"};
const Lines kPowerDown = {L"75: 80", L"75: 82", L"75: 84"};

TEST_F(RadioPowerTest, WirelessLanOnFromAllOffPowersTheModuleUp) {
    SetRadios(0, 0, 0);
    EXPECT_EQ(HW(SetWirelessLanEnable)(1), 1);
    // LAN is 01 as requested, WWAN 02 because it is absent, and Bluetooth 00 as read.
    EXPECT_EQ(BiosCallsOf(0x6A), Lines{L"6A: 01 02 00 02 02"});
    EXPECT_EQ(BiosCallsOf(0x75), kPowerUp);
    EXPECT_EQ(Rescans(), Lines{L"/rescan"});
    EXPECT_EQ(simnb::GetDword(L"Bios", L"Wlan", 9), 1u);
    // The code 20 comes from the states before the switch: LAN 0, WWAN 2, Bluetooth 0. Had it been
    // recorded afterwards, it would be 120.
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 20u);
}

TEST_F(RadioPowerTest, PowerStepsFollowTheStatesBeforeTheChange) {
    struct Case {
        const char* what;
        bool bluetooth;
        int enable;
        DWORD wlan, bt, power;
        Lines power_calls;
    };
    // An empty list means SwitchRadio decided on no step and did not even query. A list with only
    // the query means a step was decided, but the module's own state stopped it: 1 or 2 for a
    // power-up, 2 for a power-down.
    const Case cases[] = {
        {"LAN on while Bluetooth on: no power-up", false, 1, 0, 1, 1, {}},
        {"LAN off while Bluetooth on: no power-down", false, 0, 1, 1, 1, {}},
        {"Bluetooth off with LAN off powers down", true, 0, 0, 1, 1, kPowerDown},
        {"LAN off, Bluetooth off", false, 0, 1, 0, 1, kPowerDown},
        {"Bluetooth on from all off", true, 1, 0, 0, 0, kPowerUp},
        {"module already powered: query only", false, 1, 0, 0, 1, {L"75: 80"}},
        {"module not sequenced (2): query only", false, 1, 0, 0, 2, {L"75: 80"}},
        {"power-down when the module is not sequenced", true, 0, 0, 1, 2, {L"75: 80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRadios(c.wlan, c.bt, c.power);
        auto setter = c.bluetooth ? HW(SetBluetoothEnable) : HW(SetWirelessLanEnable);
        EXPECT_EQ(setter(c.enable), 1);
        EXPECT_EQ(BiosCallsOf(0x75), c.power_calls);
        // Both full sequences contain one rescan, while a bare query has none, so a list longer
        // than one line must go with exactly one run.
        EXPECT_EQ(Rescans().size(), c.power_calls.size() > 1 ? 1u : 0u);
    }
}

TEST_F(RadioPowerTest, FailedRadioWriteStillMakesTheDecidedPowerStep) {
    SetRadios(0, 0, 0);
    SetBios(L"Fn6A.Status", 3);
    // The result is 0 because of the write, but the power-up decided from the earlier states is
    // still expected in full.
    EXPECT_EQ(HW(SetBluetoothEnable)(1), 0);
    EXPECT_EQ(BiosCallsOf(0x75), kPowerUp);
    SetRadios(0, 0, 0);
    // The status is set back to 0 because it is checked before the refusal byte, which would
    // otherwise not be reached.
    SetBios(L"Fn6A.Status", 0);
    SetBios(L"Fn6A.Refuse", 1);
    EXPECT_EQ(HW(WrapperSetWirelessLanEnable)(1), -1);
}

TEST_F(RadioPowerTest, MissingRescanProgramDoesNotStopTheSequence) {
    // Without the file the shell cannot start the program, so the rescan returns at once and the
    // steps around it go on as usual.
    ASSERT_TRUE(::DeleteFileW((suite_.Dir() + L"DevCon.exe").c_str()));
    SetRadios(0, 0, 0);
    EXPECT_EQ(HW(SetWirelessLanEnable)(1), 1);
    EXPECT_EQ(BiosCallsOf(0x75), kPowerUp);
    EXPECT_TRUE(Rescans().empty());
}

TEST_F(RadioPowerTest, AHungRescanHoldsTheSequenceUpOnlyForALimitedTime) {
    SetRadios(0, 0, 0);
    // The program is held for 30 seconds, well beyond the 10 second wait. The switch should return
    // after about 10000 + 1350 = 11350 ms with every step sent, while the program still has some
    // 18 seconds to run.
    simnb::SetDword(L"Recorder", L"devcon.exe.HoldMs", 30000);
    EXPECT_EQ(HW(SetWirelessLanEnable)(1), 1);
    EXPECT_EQ(BiosCallsOf(0x75), kPowerUp);
    EXPECT_EQ(Rescans(), Lines{L"/rescan"});
    // The sequence went on while the tool was still running.
    EXPECT_TRUE(simnb::GetLines(L"Recorder", L"devcon.exe.Ended").empty());
}

// ---- Fast start, silent mode, brightness mode, chargeable USB ----

TEST_F(HwFeatTest, FastStartSwitchSucceedsOnlyWhenTheBiosRepliesTheRequestedState) {
    EXPECT_EQ(HW(SetFastStartEnable)(1), 1);
    // The request is the single byte 81 for switching on.
    EXPECT_EQ(BiosCallsOf(0x6E), Lines{L"6E: 81"});
    EXPECT_EQ(HW(WrapperSetFastStartEnable)(0), 99);
    // A refusal and a failed status are tried one after the other, with the first control set back
    // to 0 so that each failure stands alone.
    SetBios(L"Fn6E.Refuse", 1);
    EXPECT_EQ(HW(SetFastStartEnable)(1), 0);
    SetBios(L"Fn6E.Refuse", 0);
    SetBios(L"Fn6E.Status", 3);  // the reply is left as the request
    EXPECT_EQ(HW(SetFastStartEnable)(1), 0);
}

TEST_F(HwFeatTest, FastStartStatusComesFromTheUsersValueWhenTheBiosSupportsIt) {
    struct Case {
        DWORD flags;
        int mode;  // -1: no value
        int result, state;
    };
    // With no flags, a missing value counts as off, 0 and 1 pass through, and 3 is out of range:
    // result 0 and state 2. Flag 0x20 alone makes the function unsupported, whatever the user's
    // value says. Flag 0x08 does not matter here, as the last row shows.
    const Case cases[] = {{0, -1, 1, 0}, {0, 0, 1, 0}, {0, 1, 1, 1}, {0, 3, 0, 2},
                          {0x20, 1, 0, 2}, {0x28, 1, 0, 2}, {0x08, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.mode);
        SetBios(L"FeatureFlags", c.flags);
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, kFastStart, L"FastStartMode");
        if (c.mode >= 0) testsupport::RegSetDword(HKEY_CURRENT_USER, kFastStart, L"FastStartMode", c.mode);
        int state = -5;
        EXPECT_EQ(HW(GetFastStartEnableStatus)(&state), c.result);
        EXPECT_EQ(state, c.state);
        // The wrapper returns the same state but cannot show the failing result.
        EXPECT_EQ(HW(WrapperGetFastStartEnableStatus)(), c.state);
    }
    // The support question is function 0B with byte 20, the same bit that the rows above set in
    // the flags.
    EXPECT_EQ(BiosCallsOf(0x0B).front(), L"0B: 20");
    SetBios(L"FeatureFlags", 0);
    // With the flags clear again, the refusal is the only reason left for the failure.
    SetBios(L"Fn0B.Refuse", 1);
    int state = -5;
    EXPECT_EQ(HW(GetFastStartEnableStatus)(&state), 0);
    EXPECT_EQ(state, 2);
}

TEST_F(HwFeatTest, SilentModeRequestBytes) {
    struct Case {
        int enable, option;
        const wchar_t* call;
    };
    // With enable 1 the option picks the form of the request: 0 ends in 81, 1 ends in 80, and 2
    // sends 01 alone. An enable of 0 or 2 logs no bytes, so only exactly 1 switches the mode on.
    for (Case c : {Case{1, 0, L"32: 01 00 81"}, Case{1, 1, L"32: 01 00 80"}, Case{1, 2, L"32: 01"},
                   Case{0, 0, L"32:"}, Case{2, 0, L"32:"}}) {
        SCOPED_TRACE(testing::Message() << c.enable << c.option);
        // Clearing the log leaves one line for each row, which the comparison below relies on.
        simnb::DeleteValue(L"Bios", L"Calls");
        EXPECT_EQ(HW(SetSilentModeWithOption)(c.enable, c.option), 1);
        EXPECT_EQ(BiosCallsOf(0x32), Lines{c.call});
    }
    SetBios(L"Fn32.Status", 11);
    EXPECT_EQ(HW(SetSilentModeWithOption)(1, 0), 0);
    // Status 11 is high enough for an error text, which shows that this setter reports its
    // failures like the others.
    EXPECT_EQ(Count(BiosEntries(), L"TIRN3.dll GetTirnErrorMsgW 11"), 1);
    SetBios(L"Fn32.Status", 0);
    SetBios(L"Fn32.Refuse", 1);
    EXPECT_EQ(HW(SetSilentModeWithOption)(1, 0), 0);
}

TEST_F(HwFeatTest, EtiquetteAndBrightnessModeReads) {
    SetBios(L"SilentMode", 1);
    // Level 7 shows that brightness is passed on as a number, not reduced to on or off.
    SetBios(L"BrightnessLevel", 7);
    int state = -5;
    EXPECT_EQ(HW(GetEtiquetteMode)(&state), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(HW(GetBrightnessMode)(&state), 1);
    EXPECT_EQ(state, 7);
    // A refusal is stored before the failure is reported.
    SetBios(L"Fn10.Refuse", 1);
    EXPECT_EQ(HW(GetBrightnessMode)(&state), 0);
    // The refusal byte 0xFF has replaced the earlier 7, so a caller has to check the result before
    // using the state.
    EXPECT_EQ(state, 0xFF);
}

TEST_F(HwFeatTest, BrightnessModeWrite) {
    // Only the low byte is sent: 0x103 becomes 03, and the BIOS ends up at level 3.
    EXPECT_EQ(HW(SetBrightnessMode)(0x103), 1);
    EXPECT_EQ(BiosCallsOf(0x11), Lines{L"11: 03"});
    EXPECT_EQ(simnb::GetDword(L"Bios", L"BrightnessLevel", 0), 3u);
    SetBios(L"Fn11.Status", 4);
    EXPECT_EQ(HW(SetBrightnessMode)(2), 0);
    // Status 4 fails the call but is below ten, so no error text may be fetched.
    EXPECT_EQ(Count(BiosEntries(), L"TIRN3.dll GetTirnErrorMsgW 4"), 0);
}

TEST_F(HwFeatTest, ChargeableUsbStatusAndSwitch) {
    struct Case {
        DWORD flags, usb;
        int result, state;
    };
    // Values 0 and 1 pass through and 3 is out of range, giving result 0 and state 2. In the last
    // row the port is on, but flag 0x10 marks the function as unsupported, which wins.
    for (Case c : {Case{0, 1, 1, 1}, Case{0, 0, 1, 0}, Case{0, 3, 0, 2}, Case{0x10, 1, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.usb);
        SetBios(L"FeatureFlags", c.flags);
        SetBios(L"ChargeableUsb", c.usb);
        int state = -5;
        EXPECT_EQ(HW(GetChargeableUSBEnableStatus)(&state), c.result);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(HW(WrapperGetChargeableUSBEnableStatus)(), c.state);
    }
    // The first logged calls show the two requests behind a status read: the support question with
    // byte 10, then function 67 with byte 80.
    EXPECT_EQ(BiosCallsOf(0x0B).front(), L"0B: 10");
    EXPECT_EQ(BiosCallsOf(0x67).front(), L"67: 80");

    SetBios(L"FeatureFlags", 0);
    EXPECT_EQ(HW(SetChargeableUSBEnable)(1), 1);
    EXPECT_EQ(simnb::GetDword(L"Bios", L"ChargeableUsb", 9), 1u);
    // The BIOS value is checked after each switch as well, so a setter that only claimed success
    // would be noticed.
    EXPECT_EQ(HW(WrapperSetChargeableUSBEnable)(0), 99);
    EXPECT_EQ(simnb::GetDword(L"Bios", L"ChargeableUsb", 9), 0u);
    SetBios(L"Fn68.Refuse", 1);
    EXPECT_EQ(HW(WrapperSetChargeableUSBEnable)(1), -1);
}

// ---- Keyboard backlight ----

class KeyboardTest : public HwFeatTest {
protected:
    // The user's stored level is 4 and the BIOS starts at 1, so a level of 4 in the BIOS can only
    // come from restoring the stored one.
    void SetUp() override {
        testsupport::RegSetDword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Level", 4);
        SetBios(L"KeyboardBacklightLevel", 1);
    }
    // The keyboard calls other than the support probe.
    Lines KeyboardCalls() const {
        Lines out;
        for (auto& l : BiosCallsOf(0x78))
            if (l != L"78: 5A C3") out.push_back(l);
        return out;
    }
    // Reads back 0xDEAD while the value does not exist; the tests use that to show that nothing
    // was saved.
    DWORD Auto() const { return UserDword(kKeyboard, L"KBD_backlit_Auto"); }
};

TEST_F(KeyboardTest, AutomaticModeOnAndOff) {
    EXPECT_EQ(HW(SetKeyboardBacklitEnable)(1, 1), 0);
    // Switching on sends three requests: automatic mode, a state read, then the user's stored
    // level 4.
    EXPECT_EQ(KeyboardCalls(), (Lines{L"78: 83", L"78: 80", L"78: 82 04"}));
    EXPECT_EQ(Auto(), 1u);
    EXPECT_EQ(simnb::GetDword(L"Bios", L"KeyboardBacklightAuto", 9), 1u);
    EXPECT_EQ(simnb::GetDword(L"Bios", L"KeyboardBacklightLevel", 9), 4u);

    simnb::DeleteValue(L"Bios", L"Calls");
    // The second argument decides about saving. It is 0 here, so the BIOS leaves automatic mode
    // while the user's value keeps the 1 from the step before.
    EXPECT_EQ(HW(SetKeyboardBacklitEnable)(0, 0), 0);
    EXPECT_EQ(KeyboardCalls(), Lines{L"78: 83 01"});
    EXPECT_EQ(Auto(), 1u);  // not saved
    EXPECT_EQ(simnb::GetDword(L"Bios", L"KeyboardBacklightAuto", 9), 0u);

    simnb::DeleteValue(L"Bios", L"Calls");
    // With the backlight state at 0, the sequence stops after the state read and no level is
    // written.
    SetBios(L"KeyboardBacklightState", 0);
    EXPECT_EQ(HW(SetKeyboardBacklitEnable)(1, 0), 0);
    EXPECT_EQ(KeyboardCalls(), (Lines{L"78: 83", L"78: 80"}));

    simnb::DeleteValue(L"Bios", L"Calls");
    // Only 0 and 1 are accepted as the first argument. For 2 nothing is sent, yet the function
    // still answers 0.
    EXPECT_EQ(HW(SetKeyboardBacklitEnable)(2, 1), 0);
    EXPECT_TRUE(KeyboardCalls().empty());
}

TEST_F(KeyboardTest, LevelOffAndBackWithoutLightSensor) {
    // Level 0 switches the light off, and its request carries no level byte in the log. The second
    // argument 0 again means that the user's value is not saved.
    EXPECT_EQ(HW(SetKeyboardBacklitLevel)(0, 0), 0);
    EXPECT_EQ(KeyboardCalls(), Lines{L"78: 82"});
    EXPECT_EQ(Auto(), 0xDEADu);  // untouched
    EXPECT_EQ(simnb::GetDword(L"Bios", L"KeyboardBacklightLevel", 9), 0u);

    simnb::DeleteValue(L"Bios", L"Calls");
    SetBios(L"KeyboardBacklightState", 0);  // read only with a light sensor
    // A non-zero level means "back on", not a level to set: 7 is passed, but the stored 4 is what
    // reaches the BIOS.
    EXPECT_EQ(HW(SetKeyboardBacklitLevel)(7, 1), 0);
    EXPECT_EQ(KeyboardCalls(), Lines{L"78: 82 04"});
    EXPECT_EQ(Auto(), 1u);
}

TEST_F(KeyboardTest, UnsupportedKeyboardFunctionChangesNothing) {
    SetBios(L"Fn78.Supported", 0);
    // Both setters answer 0 here, as they do when they work, so the result tells nothing about
    // support. The test looks at the calls and the stored value instead.
    EXPECT_EQ(HW(SetKeyboardBacklitEnable)(1, 1), 0);
    EXPECT_EQ(HW(SetKeyboardBacklitLevel)(0, 1), 0);
    // The helper leaves out the probe itself, so an empty list means that nothing was sent after
    // it.
    EXPECT_TRUE(KeyboardCalls().empty());
    EXPECT_EQ(Auto(), 0xDEADu);
    int state = -5;
    EXPECT_EQ(HW(GetKeyboardBacklitEnableStatus)(&state), 0);
    EXPECT_EQ(state, 2);
}

TEST_F(KeyboardTest, StatusIsTheUsersAutomaticModeValue) {
    struct Case {
        int stored;  // -1: none
        int state;
    };
    // A missing value counts as off, and 3, which is neither off nor on, reads as unknown. The
    // getter answers 1 in each of these rows.
    for (Case c : {Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{3, 2}}) {
        SCOPED_TRACE(c.stored);
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto");
        if (c.stored >= 0) testsupport::RegSetDword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto", c.stored);
        int state = -5;
        EXPECT_EQ(HW(GetKeyboardBacklitEnableStatus)(&state), 1);
        EXPECT_EQ(state, c.state);
    }
}

// ---- Battery life extender and its prompt ----

class BatteryTest : public HwFeatTest {
protected:
    void SetCounter(const std::string& value) { suite_.WriteFile(L"conf.ini", "[BatteryLifeExtender]\r\nnValue=" + value + "\r\n"); }
    // Returns the whole file, so comparing it with File also checks the section name, the key and
    // the line ends.
    std::string Counter() const { return suite_.ReadFile(L"conf.ini"); }
    static std::string File(int value) { return "[BatteryLifeExtender]\r\nnValue=" + std::to_string(value) + "\r\n"; }
};

TEST_F(BatteryTest, SwitchingOnSilencesThePromptAndOffRestartsTheCount) {
    SetCounter("1234");
    EXPECT_EQ(HW(SetBatteryLifeExtenderEnable)(1), 1);
    EXPECT_EQ(BiosCallsOf(0x66), Lines{L"66: 81"});
    // Minus one is the silenced state: a later row of the counter test shows that it is neither
    // counted nor due.
    EXPECT_EQ(Counter(), File(-1));
    EXPECT_EQ(HW(WrapperSetBatteryLifeExtenderEnable)(0), 99);
    // Switching off writes 0, not the 1234 from before, so the count starts from the beginning.
    EXPECT_EQ(Counter(), File(0));
    EXPECT_EQ(simnb::GetDword(L"Bios", L"BatteryLifeExtender", 9), 0u);
}

TEST_F(BatteryTest, NeverAskStaysWhateverTheSwitch) {
    EXPECT_EQ(HW(WrapperSetBatteryLifeExtenderDoNotAskMe)(), 99);
    // Minus two is the lasting refusal. Unlike -1, it must survive both switch directions below,
    // or the user would be asked again.
    EXPECT_EQ(Counter(), File(-2));
    EXPECT_EQ(HW(SetBatteryLifeExtenderEnable)(0), 1);
    EXPECT_EQ(HW(SetBatteryLifeExtenderEnable)(1), 1);
    EXPECT_EQ(Counter(), File(-2));
}

// The BIOS's answer is not looked at: a refused or failed switch, and one the
// BIOS answers as done but does not make, still answer 1 and move the counter.
TEST_F(BatteryTest, SwitchAnswersDoneAndMovesTheCounterWhateverTheBiosDid) {
    for (const wchar_t* control : {L"Fn66.Refuse", L"Fn66.Status", L"Fn66.Keep"}) {
        SCOPED_TRACE(control);
        // The counter starts from a value that neither switch direction writes, so both changes
        // can be seen.
        SetCounter("3140");
        SetBios(L"BatteryLifeExtender", 0);
        // The status control gets error 3, the other two are plain switches set to 1.
        SetBios(control, std::wstring(control) == L"Fn66.Status" ? 3 : 1);
        EXPECT_EQ(HW(SetBatteryLifeExtenderEnable)(1), 1);
        EXPECT_EQ(Counter(), File(-1));
        EXPECT_EQ(simnb::GetDword(L"Bios", L"BatteryLifeExtender", 9), 0u) << "the BIOS stayed off";
        EXPECT_EQ(HW(WrapperSetBatteryLifeExtenderEnable)(0), 99);
        EXPECT_EQ(Counter(), File(0));
        // The control is removed so that the next round meets one kind of failure only.
        simnb::DeleteValue(L"Bios", control);
    }
}

TEST_F(BatteryTest, ExtenderStatus) {
    struct Case {
        DWORD flags, extender;
        const wchar_t* control;
        int state;
    };
    // Any value other than 1 reads as off, so 4 gives 0. Flag 0x08 hides the function and gives 2
    // although the extender is on. A refusal also gives 2, but still with result 1.
    for (Case c : {Case{0, 1, nullptr, 1}, Case{0, 0, nullptr, 0}, Case{0, 4, nullptr, 0},
                   Case{0x08, 1, nullptr, 2}, Case{0, 1, L"Fn65.Refuse", 2}}) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.extender);
        SetBios(L"FeatureFlags", c.flags);
        SetBios(L"BatteryLifeExtender", c.extender);
        if (c.control) SetBios(c.control, 1);
        int state = -5;
        EXPECT_EQ(HW(GetBatteryLifeExtenderEnableStatus)(&state), 1);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(HW(WrapperGetBatteryLifeExtenderEnableStatus)(), c.state);
        if (c.control) simnb::DeleteValue(L"Bios", c.control);
    }
    EXPECT_EQ(BiosCallsOf(0x65).front(), L"65: 80");
    SetBios(L"FeatureFlags", 0);
    // A failed status is the one case here that makes the result 0; the state is 2 as for a
    // refusal.
    SetBios(L"Fn65.Status", 3);
    int state = -5;
    EXPECT_EQ(HW(GetBatteryLifeExtenderEnableStatus)(&state), 0);
    EXPECT_EQ(state, 2);
}

// Wine reports mains power and an unknown charge: every occasion adds 1.
TEST_F(BatteryTest, PromptCounterOccasions) {
    struct Case {
        const char* stored;  // nullptr: no file
        int due;
        std::string after;
    };
    // The rows around the limit: 3239 is counted up to 3240 and not yet due, while 3240 is due and
    // restarts at 0. A missing file and text that is not a number both count from 0 and store 1.
    // The values -1 and -2 stay as they are.
    const Case cases[] = {
        {"3240", 1, File(0)},
        {"3140", 0, File(3141)},
        {"3239", 0, File(3240)},
        {"12340", 1, File(0)},  // more than four digits count in full
        {"99999", 0, File(100000)},
        {nullptr, 0, File(1)},
        {"abc", 0, File(1)},
        {"-1", 0, "[BatteryLifeExtender]\r\nnValue=-1\r\n"},
        {"-2", 0, "[BatteryLifeExtender]\r\nnValue=-2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(no file)");
        ::DeleteFileW((suite_.Dir() + L"conf.ini").c_str());
        // The file of the previous row is gone by now, so a row without text really runs with no
        // file.
        if (c.stored) SetCounter(c.stored);
        EXPECT_EQ(HW(GetBatteryLifeExtenderPopupStatus)(), c.due);
        EXPECT_EQ(Counter(), c.after);
    }
    SetCounter("3240");
    EXPECT_EQ(HW(WrapperGetBatteryLifeExtenderPopupStatus)(), 99);
    // The call before has reset the counter to 0, so the second one finds 0, stores 1 and is not
    // due.
    EXPECT_EQ(HW(WrapperGetBatteryLifeExtenderPopupStatus)(), -1);
}

TEST_F(HwFeatTest, ModelTypeFromTheFileBesideTheLibrary) {
    struct Case {
        const char* file;  // nullptr: no file
        int result, type;
    };
    // No file at all means type 1, but a file without a usable entry is a failure with type 0. The
    // comparison is case-sensitive: NP is accepted and np is not.
    const Case cases[] = {
        {nullptr, 1, 1},
        {"[ModelType]\r\nStatus=AIO\r\n", 1, 2},
        {"[ModelType]\r\nStatus=DT\r\n", 1, 3},
        {"[ModelType]\r\nStatus=NP\r\n", 1, 1},
        {"[ModelType]\r\nStatus=np\r\n", 0, 0},
        {"[ModelType]\r\nStatus=SLATE\r\n", 0, 0},
        {"[Other]\r\nStatus=AIO\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        ::DeleteFileW((suite_.Dir() + L"ModelType.ini").c_str());
        if (c.file) suite_.WriteFile(L"ModelType.ini", c.file);
        int type = -5;
        EXPECT_EQ(HW(GetModelSkuType)(&type), c.result);
        // The failing rows expect 0 and not -5, so the type is written on failure too.
        EXPECT_EQ(type, c.type);
    }
}

// ---- Per-user values, maximum performance ----

TEST_F(HwFeatTest, ElanTouchpadLockIsStoredAsItIs) {
    constexpr wchar_t kElan[] = L"Software\\Elantech\\Othersetting";
    // An unrelated value creates the key, so the first read meets an existing key that lacks the
    // value it looks for.
    testsupport::RegSetDword(HKEY_CURRENT_USER, kElan, L"Other", 0);
    int state = -5;
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 1);
    EXPECT_EQ(state, -5);  // no value yet: untouched
    // The setter turns any non-zero argument into 1.
    EXPECT_EQ(HW(SetTouchpadAutoLockingEnable)(4), 1);
    EXPECT_EQ(UserDword(kElan, L"DisableWhenDetectUSBMouse"), 1u);
    EXPECT_EQ(HW(SetTouchpadAutoLockingEnable)(0), 1);
    EXPECT_EQ(UserDword(kElan, L"DisableWhenDetectUSBMouse"), 0u);
    // The getter does not do the same: a 7 stored by something else is returned as 7.
    testsupport::RegSetDword(HKEY_CURRENT_USER, kElan, L"DisableWhenDetectUSBMouse", 7);
    EXPECT_EQ(HW(GetTouchpadAutoLockingEnableStatus)(&state), 1);
    EXPECT_EQ(state, 7);
}

TEST_F(HwFeatTest, MovieColourStatusFromTheUsersEngineValue) {
    constexpr wchar_t kMovie[] = L"Software\\Korvane\\MovieColorEnhancer\\Settings";
    struct Case {
        int stored;  // -1: none
        int state;
    };
    // The stored value is inverted: 0 means the feature is on and 1 that it is off. Other values
    // such as 6 pass through unchanged, and a missing value is unknown.
    for (Case c : {Case{-1, 2}, Case{0, 1}, Case{1, 0}, Case{6, 6}}) {
        SCOPED_TRACE(c.stored);
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, kMovie, L"ColorEngineOnOff");
        if (c.stored >= 0) testsupport::RegSetDword(HKEY_CURRENT_USER, kMovie, L"ColorEngineOnOff", c.stored);
        int state = -5;
        EXPECT_EQ(HW(GetMovieColorEnhancerEnableStatus)(&state), 1);
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(HwFeatTest, MaxPerformanceSetsTheMinimumProcessorStateAndPutsBackWhatItReplaced) {
    constexpr wchar_t kSchemes[] = L"PowerSchemes";
    // Sits between a scheme and the suffix AC or DC to form the name under which the simulated
    // power store keeps one value.
    const std::wstring setting = L"/{54533251-82be-4824-96c1-47b60b740d00}/{893dee8e-2bef-41e0-89c6-b55d0929964c}/";
    const std::wstring balanced = L"{381b4222-f694-41f0-9685-ff5bb260df2e}";
    const std::wstring high = L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}";
    const std::wstring saver = L"{a1841308-3541-4fab-bc81-f71556f20b4a}";
    // This key belongs to the machine and not to the test's user hive, so one left by an earlier
    // run would be taken for the first values and put back instead of those below.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings\\MaxPerformanceBackup", 0);
    // The starting values all differ, so a value restored to the wrong scheme or power source
    // would be noticed.
    const struct {
        const std::wstring& scheme;
        const wchar_t* power;
        DWORD before;  // a user's or the maker's value
    } values[] = {{balanced, L"AC", 30}, {balanced, L"DC", 12}, {high, L"AC", 100},
                  {high, L"DC", 75},     {saver, L"AC", 0},     {saver, L"DC", 5}};
    for (const auto& v : values) simnb::SetDword(kSchemes, v.scheme + setting + v.power, v.before);

    EXPECT_EQ(HW(SetMaxPerformanceStatus)(1), 1);
    for (const auto& v : values)
        EXPECT_EQ(simnb::GetDword(kSchemes, v.scheme + setting + v.power, 0), 100u) << v.scheme << v.power;
    // The last call makes the balanced scheme active again after the writes.
    EXPECT_EQ(simnb::GetLines(kSchemes, L"Calls").back(), L"PowerSetActiveScheme " + balanced);
    // All values are 100 by now. If this second call saved them again, the switch-off below would
    // restore 100 and the original values would be lost.
    EXPECT_EQ(HW(SetMaxPerformanceStatus)(1), 1) << "a second switch-on keeps the first values";

    EXPECT_EQ(HW(SetMaxPerformanceStatus)(0), 1);
    for (const auto& v : values)
        EXPECT_EQ(simnb::GetDword(kSchemes, v.scheme + setting + v.power, 0), v.before) << v.scheme << v.power;
    // The first switch-off has used up the backup. A value set since then, 44 here, must survive
    // another switch-off.
    simnb::SetDword(kSchemes, balanced + setting + L"AC", 44);
    EXPECT_EQ(HW(SetMaxPerformanceStatus)(0), 1);
    EXPECT_EQ(simnb::GetDword(kSchemes, balanced + setting + L"AC", 0), 44u) << "nothing kept, nothing changed";

    // Only the battery-side write is made to fail, and that is enough for the whole switch to
    // answer 0.
    simnb::SetDword(kSchemes, L"Fail.PowerWriteDCValueIndex", 5);
    EXPECT_EQ(HW(SetMaxPerformanceStatus)(1), 0);
    // Removes whatever the failed switch-on saved, so that later runs start without a backup.
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\OvelSettings\\MaxPerformanceBackup", 0);
}
