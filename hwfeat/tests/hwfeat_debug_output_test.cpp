// Diagnostics of the library on the debugger output, from a process that
// links it as the suite does.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testsupport::CaptureDebugOutput;

namespace {

bool Has(const std::vector<std::wstring>& lines, const std::wstring& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

}  // namespace

// The argument reaches the library as 0x31, since hwfeat_call parses numbers with base 0. The exit
// code is the export's own result, so 0 rules out 100, the code for an unknown export.
TEST(HwFeatDebugOutput, MissingBiosLibraryIsReported) {
    testsupport::ScopedSimInstance sim(L"hwfeat-dbg");
    simnb::SetDword(L"Bios", L"Absent", 1);
    auto run = CaptureDebugOutput(L"hwfeat_call.exe", {L"CheckTirnSupport", L"0x31"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit_code, 0u);
    // Matching at position 0 only accepts whatever error text follows the colon.
    auto it = std::find_if(run.strings.begin(), run.strings.end(),
                           [](const std::wstring& s) { return s.rfind(L"Can not load TIRN Dll err:", 0) == 0; });
    EXPECT_NE(it, run.strings.end());
}

// One simulated notebook serves both runs, so the keyboard setting is in place before either
// process starts.
TEST(HwFeatDebugOutput, AbsentRadioModulesAndUnsupportedKeyboard) {
    testsupport::ScopedSimInstance sim(L"hwfeat-dbg");
    simnb::SetDword(L"Bios", L"Fn78.Supported", 0);
    auto run = CaptureDebugOutput(L"hwfeat_call.exe", {L"GetWirelessWanEnableStatus"});
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(Has(run.strings, L"[ODM] WWAN not exist"));
    // Assigning to run drops the first process's strings, so the next check sees the second's
    // alone.
    run = CaptureDebugOutput(L"hwfeat_call.exe", {L"SetKeyboardBacklitLevel", L"3"});
    EXPECT_TRUE(Has(run.strings, L"HwFeat - TIRN 78 is not supported on this system"));
}
