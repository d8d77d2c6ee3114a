// The library on Windows 8: the Windows 8 BIOS-interface library and its
// BIOS mode check.
#include "hwfeat_harness.h"

#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <algorithm>

using hwtest::HwFeatTest;
using Lines = std::vector<std::wstring>;

// The whole list is compared, so the order counts, as would an extra entry: the interface is
// initialised before the mode is read.
TEST_F(HwFeatTest, Windows8LoadsItsLibraryAndChecksTheBiosMode) {
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 1);
    EXPECT_EQ(BiosEntries(), (Lines{L"WTIRN.dll InitBIOSInterface", L"WTIRN.dll GetBiosMode"}));
}

// Two library calls leave one initialisation and one mode check, so the failed check is not
// repeated on the second call.
TEST_F(HwFeatTest, Windows8BiosModeZeroFailsTheLoaderButCallsStillGoThrough) {
    SetBios(L"BiosMode", 0);
    SetBios(L"SilentMode", 1);
    int state = -5;
    EXPECT_EQ(HW(GetEtiquetteMode)(&state), 1);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(HW(CheckTirnSupport)(0x31), 1);
    EXPECT_EQ(BiosEntries(), (Lines{L"WTIRN.dll InitBIOSInterface", L"WTIRN.dll GetBiosMode"}));
}

// The message goes to the debug output, so the call runs in a separate program whose strings are
// captured. The exit code means something only once that program has finished.
TEST(HwFeatWindows8, BiosModeZeroIsReported) {
    testsupport::ScopedSimInstance sim(L"hwfeat-w8");
    simnb::SetDword(L"Bios", L"BiosMode", 0);
    auto run = testsupport::CaptureDebugOutput(L"hwfeat_call.exe", {L"CheckTirnSupport", L"0x31"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_NE(std::find(run.strings.begin(), run.strings.end(), L"WTIRN GetBiosMode false."), run.strings.end());
}
