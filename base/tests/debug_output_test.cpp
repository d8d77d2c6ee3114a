// Texts the library writes to the debugger, read from a second process.
#include <testsupport/process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(DebugOutput, ExceptionBannerOnlyAfterStartAndNotifyReport) {
    testsupport::DebugCapture cap = testsupport::CaptureDebugOutput(L"base_test_helper.exe", {L"debug-output"});
    ASSERT_TRUE(cap.finished);
    EXPECT_EQ(cap.exit_code, 0u);
    std::vector<std::wstring> ours;
    // A process may write other strings to the debugger, so just the exception texts and banners
    // are kept for the comparison.
    for (const auto& s : cap.strings) {
        if (s.find(L"Exception") != std::wstring::npos || s.find(L"=====") != std::wstring::npos) ours.push_back(s);
    }
    const std::wstring banner = L"\n=====================\n";
    // Whole vectors are compared, so a missing, extra or reordered string fails the test.
    EXPECT_EQ(ours, (std::vector<std::wstring>{banner, L"Property::GetValue(key) Exception, Key= after-init", banner,
                                               L"\nObserver Notify Exception!!!"}));
}

TEST(DebugOutput, ExceptionInAThreadBodyIsReportedAndTheProcessGoesOn) {
    testsupport::DebugCapture cap = testsupport::CaptureDebugOutput(L"base_test_helper.exe", {L"throwing-thread"});
    ASSERT_TRUE(cap.finished);
    EXPECT_EQ(cap.exit_code, 7u);
    // An exact count catches a doubled report as well as a missing one. The exit code above shows
    // that the helper reached its own ending after the throw.
    EXPECT_EQ(std::count(cap.strings.begin(), cap.strings.end(), L"\nThread::OnThread Exception!!!"), 1);
}

}  // namespace
