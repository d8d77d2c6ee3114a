// The Windows radio paths of the library: the wireless LAN software radio
// through the WLAN API stand-in and the Mobile Broadband radio through its
// COM server stand-in. The Bluetooth program is not in the test's folder, so
// its state reads as unknown here (its tests hold the machine lock).
#include "hwfeat_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hwtest::HwFeatTest;
using Lines = std::vector<std::wstring>;

namespace {

constexpr wchar_t kPdlCore[] = L"Software\\Korvane\\pdlcore";
constexpr wchar_t kWlan[] = L"Wlan";
constexpr wchar_t kMbn[] = L"Mbn";

}  // namespace

TEST_F(HwFeatTest, WlanSoftwareRadioStateIsOnWhenAnyPhyIsOn) {
    struct Case {
        DWORD interfaces, phys, phy0, phy1;
        int state;
    };
    // The second row has phy 1 on but only one phy present, so it must not count; the third has
    // two phys and the same values, and reads 1. In the last row both phys are on but there is no
    // interface, which reads 0 rather than failing.
    for (Case c : {Case{1, 1, 1, 1, 1}, Case{1, 1, 0, 1, 0}, Case{1, 2, 0, 1, 1}, Case{1, 2, 0, 0, 0},
                   Case{0, 1, 1, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.interfaces << c.phys << c.phy0 << c.phy1);
        simnb::SetDword(kWlan, L"Interfaces", c.interfaces);
        simnb::SetDword(kWlan, L"If0.Phys", c.phys);
        simnb::SetDword(kWlan, L"If0.Phy0.Software", c.phy0);
        simnb::SetDword(kWlan, L"If0.Phy1.Software", c.phy1);
        // -5 is neither answer, so a call that returns 1 without writing the state is caught.
        int state = -5;
        EXPECT_EQ(HW(GetWirelessLanEnableStatus_WINAPI)(&state), 1);
        EXPECT_EQ(state, c.state);
    }
    // The hardware switch is not the software state.
    simnb::SetDword(kWlan, L"Interfaces", 1);
    // The loop's last row left no interface and one phy, so the interface was put back first;
    // otherwise the state would read 0 whatever the phy says.
    simnb::SetDword(kWlan, L"If0.Phy0.Software", 1);
    simnb::SetDword(kWlan, L"If0.Phy0.Hardware", 0);
    int state = -5;
    EXPECT_EQ(HW(GetWirelessLanEnableStatus_WINAPI)(&state), 1);
    EXPECT_EQ(state, 1);
}

// A failed query still returns 1 with state 0, so a caller cannot tell failure from a radio that
// is off.
TEST_F(HwFeatTest, WlanQueryFailureReadsOff) {
    simnb::SetDword(kWlan, L"Fail.WlanQueryInterface", ERROR_NOT_SUPPORTED);
    int state = -5;
    EXPECT_EQ(HW(GetWirelessLanEnableStatus_WINAPI)(&state), 1);
    EXPECT_EQ(state, 0);
    // The first failure is cleared so that the second half tests the failing open alone.
    simnb::SetDword(kWlan, L"Fail.WlanQueryInterface", 0);
    simnb::SetDword(kWlan, L"Fail.WlanOpenHandle", ERROR_SERVICE_NOT_ACTIVE);
    state = -5;
    EXPECT_EQ(HW(GetWirelessLanEnableStatus_WINAPI)(&state), 1);
    EXPECT_EQ(state, 0);
}

TEST_F(HwFeatTest, WlanSwitchSetsEveryPhyAndReportsTheOutcome) {
    simnb::SetDword(kWlan, L"If0.Phys", 2);
    EXPECT_EQ(HW(SetWirelessLanEnable_WINAPI)(0), 1);
    auto calls = simnb::GetLines(kWlan, L"Calls");
    // Fatal on a wrong count, because the next lines index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find(L"radio_state 0 off"), std::wstring::npos) << calls[0];
    EXPECT_NE(calls[1].find(L"radio_state 1 off"), std::wstring::npos) << calls[1];
    EXPECT_EQ(simnb::GetDword(kWlan, L"If0.Phy1.Software", 9), 0u);
    // Recorded before the change: LAN on, no modem, no Bluetooth program.
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 122u);

    // WirelessStatus holds one decimal digit per radio, in the order LAN, modem, Bluetooth: 0 off,
    // 1 on, 2 absent or unknown. The first call saw the LAN on and stored 122; this one sees it
    // off and stores 022, which reads as 22.
    EXPECT_EQ(HW(SetWirelessLanEnable_WINAPI)(1), 1);
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 22u);
    int state = -5;
    HW(GetWirelessLanEnableStatus_WINAPI)(&state);
    EXPECT_EQ(state, 1);
}

// With three phys and every set refused, a single recorded call shows that the loop ends at the
// first error.
TEST_F(HwFeatTest, WlanSwitchStopsAtTheFirstRefusedPhy) {
    simnb::SetDword(kWlan, L"If0.Phys", 3);
    simnb::SetDword(kWlan, L"Fail.WlanSetInterface", ERROR_ACCESS_DENIED);
    EXPECT_EQ(HW(SetWirelessLanEnable_WINAPI)(0), 0);
    EXPECT_EQ(simnb::GetLines(kWlan, L"Calls").size(), 1u);
    simnb::SetDword(kWlan, L"Fail.WlanSetInterface", 0);
    // Having no interface to switch also counts as failure, unlike the status query, which returns
    // 1 then.
    simnb::SetDword(kWlan, L"Interfaces", 0);
    EXPECT_EQ(HW(SetWirelessLanEnable_WINAPI)(0), 0);
}

TEST_F(HwFeatTest, MobileBroadbandSoftwareRadioState) {
    struct Case {
        DWORD present, radio;
        const wchar_t* failure;
        int result;
        unsigned state;
    };
    // Each failing step must give result 0 and a state of all bits set, which keeps failure apart
    // from a radio that is off.
    const Case cases[] = {
        {1, 1, nullptr, 1, 1},
        {1, 0, nullptr, 1, 0},
        {0, 1, nullptr, 0, static_cast<unsigned>(-1)},
        {1, 1, L"Fail.CreateInstance", 0, static_cast<unsigned>(-1)},
        {1, 1, L"Fail.GetReadyState", 0, static_cast<unsigned>(-1)},
        {1, 1, L"Fail.QueryRadio", 0, static_cast<unsigned>(-1)},
        {1, 1, L"Fail.get_SoftwareRadioState", 0, static_cast<unsigned>(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present << c.radio << (c.failure ? " failing" : ""));
        // Without this, the failure set by one row would stay active in the next.
        simnb::Clear(kMbn);
        simnb::SetDword(kMbn, L"Present", c.present);
        simnb::SetDword(kMbn, L"SoftwareRadio", c.radio);
        if (c.failure) simnb::SetDword(kMbn, c.failure, static_cast<DWORD>(E_FAIL));
        unsigned state = 77;
        EXPECT_EQ(HW(GetMbnSWRadioState)(&state), c.result);
        EXPECT_EQ(state, c.state);
    }
}

TEST_F(HwFeatTest, MobileBroadbandSwitchRecordsTheRadiosAndSetsTheSoftwareRadio) {
    simnb::SetDword(kMbn, L"Present", 1);
    // Switches the LAN off so that its digit in the record is 0.
    simnb::SetDword(kWlan, L"If0.Phy0.Software", 0);
    EXPECT_EQ(HW(SetMbnSWRadioState)(0), 1);
    EXPECT_EQ(simnb::GetLines(kMbn, L"Calls"), Lines{L"SetSoftwareRadioState 0"});
    EXPECT_EQ(simnb::GetDword(kMbn, L"SoftwareRadio", 9), 0u);
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 12u);  // LAN off, modem on, Bluetooth unknown
    // A nonzero argument other than 1 is stored as 1.
    EXPECT_EQ(HW(SetMbnSWRadioState)(5), 1);
    EXPECT_EQ(simnb::GetDword(kMbn, L"SoftwareRadio", 9), 1u);

    simnb::SetDword(kMbn, L"Fail.SetSoftwareRadioState", static_cast<DWORD>(E_ACCESSDENIED));
    EXPECT_EQ(HW(SetMbnSWRadioState)(0), 0);
    simnb::SetDword(kMbn, L"Present", 0);
    EXPECT_EQ(HW(SetMbnSWRadioState)(0), 0);
    // The switch failed, yet the record was written: 022 is LAN off, modem absent, Bluetooth
    // unknown. Recording therefore does not depend on the switch succeeding.
    EXPECT_EQ(UserDword(kPdlCore, L"WirelessStatus"), 22u);  // the modem reads as absent
}

TEST_F(HwFeatTest, MissingBluetoothProgramGivesUnknown) {
    // 77 shows that the state is written even though the call returns 0.
    unsigned state = 77;
    EXPECT_EQ(HW(GetBluetoothEnableStatus_Win8)(&state), 0);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(HW(SetBluetoothEnable_Win8)(1), 0);
}
