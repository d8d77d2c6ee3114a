// BtToggle as HwFeat runs it: a real process under Wine against the radio
// support library stand-in, answering through its exit code.
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::RunProgram;

namespace {

constexpr wchar_t kBluetooth[] = L"Bluetooth";
constexpr wchar_t kRadioSupportKey[] = L"SYSTEM\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\Radio Support";
// An exit code is an unsigned DWORD, so -1 comes back as 0xFFFFFFFF.
constexpr DWORD kFailed = static_cast<DWORD>(-1);

// The EXPECT does not stop the test, so after a timeout the caller still compares whatever exit
// code the result holds.
DWORD ExitCodeOf(const std::vector<std::wstring>& args) {
    auto r = RunProgram(L"BtToggle64.exe", args, 30000);
    EXPECT_TRUE(r.finished);
    return r.exit_code;
}

}  // namespace

// The steps build on each other: the radio starts at 0, /on leaves 1 for the next /get, and /OFF
// brings it back to 0.
TEST(BtToggle, SwitchesAndReportsTheRadio) {
    testsupport::ScopedSimInstance sim(L"bttoggle");
    simnb::SetDword(kBluetooth, L"Radio", 0);
    EXPECT_EQ(ExitCodeOf({L"/get"}), 2u);
    EXPECT_EQ(ExitCodeOf({L"/on"}), 1u);
    EXPECT_EQ(simnb::GetDword(kBluetooth, L"Radio", 9), 1u);
    EXPECT_EQ(ExitCodeOf({L"/get"}), 1u);
    EXPECT_EQ(ExitCodeOf({L"/OFF"}), 2u);  // any letter case
    EXPECT_EQ(simnb::GetDword(kBluetooth, L"Radio", 9), 0u);
    EXPECT_EQ(ExitCodeOf({L"/Get"}), 2u);
    // The three /get runs add no line; just the two switching calls are listed, in order.
    EXPECT_EQ(simnb::GetLines(kBluetooth, L"Calls"),
              (std::vector<std::wstring>{L"BluetoothEnableRadio 1", L"BluetoothEnableRadio 0"}));
}

// The settings add up from step to step. Radio stays 3 throughout, which GetRadio reports as a
// failure even though the call itself succeeds.
TEST(BtToggle, FailuresEndWithMinusOne) {
    testsupport::ScopedSimInstance sim(L"bttoggle");
    simnb::SetDword(kBluetooth, L"Radio", 3);
    EXPECT_EQ(ExitCodeOf({L"/get"}), kFailed);  // neither on nor off
    simnb::SetDword(kBluetooth, L"Fail.IsBluetoothRadioEnabled", 5);
    EXPECT_EQ(ExitCodeOf({L"/get"}), kFailed);
    simnb::SetDword(kBluetooth, L"Fail.BluetoothEnableRadio", 5);
    EXPECT_EQ(ExitCodeOf({L"/on"}), kFailed);
    EXPECT_EQ(ExitCodeOf({L"/off"}), kFailed);
}

// BtToggle compares the whole argument text, so the pair becomes "/on /off" and equals no switch.
// RunOperation then returns false, the dialog closes and wWinMain returns 0.
TEST(BtToggle, UnknownSwitchEndsWithZeroAndTouchesNothing) {
    testsupport::ScopedSimInstance sim(L"bttoggle");
    for (const auto& args : std::vector<std::vector<std::wstring>>{{}, {L"/toggle"}, {L"/on", L"/off"}, {L"on"}}) {
        EXPECT_EQ(ExitCodeOf(args), 0u);
    }
    EXPECT_TRUE(simnb::GetLines(kBluetooth, L"Calls").empty());
}

// RunOperation loads the library before it looks at the switch, so even /other ends with -1 here
// instead of 0.
TEST(BtToggle, UnusableRadioLibraryEndsWithMinusOneForEveryArgument) {
    testsupport::ScopedSimInstance sim(L"bttoggle");
    simnb::SetDword(kBluetooth, L"Absent", 1);
    for (const wchar_t* arg : {L"/on", L"/off", L"/get", L"/other"}) EXPECT_EQ(ExitCodeOf({arg}), kFailed) << arg;
}

TEST(BtToggle, NoRadioSupportKeyEndsWithMinusOneForEveryArgument) {
    testsupport::ScopedSimInstance sim(L"bttoggle");
    auto saved = testsupport::RegGetString(HKEY_LOCAL_MACHINE, kRadioSupportKey, L"SupportDLL");
    // Stop before the delete: without the saved value the key could not be put back at the end.
    ASSERT_TRUE(saved) << "the prefix names no radio support library";
    ASSERT_TRUE(testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kRadioSupportKey));
    for (const wchar_t* arg : {L"/on", L"/get", L"/x"}) EXPECT_EQ(ExitCodeOf({arg}), kFailed) << arg;
    // A named library that is not there.
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kRadioSupportKey, L"SupportDLL", L"%SystemRoot%\\nowhere.dll");
    // SupportDllPath expands the variable, LoadLibraryW finds no such file, and both function
    // pointers stay null.
    EXPECT_EQ(ExitCodeOf({L"/get"}), kFailed);
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kRadioSupportKey, L"SupportDLL", *saved);
    // Shows that the restored key works again. The test sets no Radio value, so the 1 rests on the
    // state a new instance starts with.
    EXPECT_EQ(ExitCodeOf({L"/get"}), 1u);
}
