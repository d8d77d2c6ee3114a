// GfxColorMode as the engine runs it: a real process under Wine against the
// colour library stand-in, answering through its exit code.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kColour[] = L"Colour";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a run that did not
// finish is recorded as a failure and the test goes on.
DWORD ExitCodeOf(const std::vector<std::wstring>& args) {
    auto r = testsupport::RunProgram(L"GfxColorMode.exe", args, 30000);
    EXPECT_TRUE(r.finished);
    return r.exit_code;
}

}  // namespace

TEST(GfxColorMode, PassesTheModeOnAndAnswersWithTheLibrarysResult) {
    testsupport::ScopedSimInstance sim(L"gfxcolormode");
    struct Case {
        std::vector<std::wstring> args;
        const wchar_t* passed;
    };
    // 3 and 4 sit on either side of the upper limit, 0 and -1 of the lower one. "x2" has no
    // leading number, so wcstol gives 0, as it does for no argument.
    const Case cases[] = {
        {{L"0"}, L"0"},  {{L"3"}, L"3"},   {{L"1"}, L"1"},    {{L"4"}, L"11"}, {{L"10"}, L"11"},
        {{L"-1"}, L"11"}, {{L"12"}, L"11"}, {{}, L"0"},        {{L"x2"}, L"0"},
    };
    for (const Case& c : cases) {
        // Cleared before each run so that the comparison below sees exactly one call.
        simnb::DeleteValue(kColour, L"Calls");
        EXPECT_EQ(ExitCodeOf(c.args), 1u) << c.passed;
        EXPECT_EQ(simnb::GetLines(kColour, L"Calls"),
                  std::vector<std::wstring>{std::wstring(L"DllSetIntelColorMode ") + c.passed});
    }
}

TEST(GfxColorMode, EndsWithZeroWhenTheModeIsNotTaken) {
    testsupport::ScopedSimInstance sim(L"gfxcolormode");
    simnb::SetDword(kColour, L"IntelResult", 0);
    EXPECT_EQ(ExitCodeOf({L"2"}), 0u);
    simnb::SetDword(kColour, L"IntelResult", 7);  // anything but 1
    EXPECT_EQ(ExitCodeOf({L"2"}), 0u);
    // Set back to 1 so that the next 0 can come only from the library not loading.
    simnb::SetDword(kColour, L"IntelResult", 1);
    simnb::SetDword(kColour, L"Absent", 1);  // the library does not load
    EXPECT_EQ(ExitCodeOf({L"2"}), 0u);
    // Three runs but two calls, as the last one ended before reaching the function.
    EXPECT_EQ(simnb::GetLines(kColour, L"Calls").size(), 2u);
}
