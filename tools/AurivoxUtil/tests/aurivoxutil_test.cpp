// The audio-effect probe as a real process against the audio-effect
// stand-in's extension-support class, whose answer the test sets.
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

namespace {

constexpr wchar_t kResultsKey[] = L"Software\\Korvane\\settingshub";
constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{E4D7C1C8-9459-45F8-A541-CE54DE835DD5}";

class AurivoxUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A value left from an earlier run could otherwise pass for the probe's answer.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, KEY_WOW64_32KEY);
        const std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, server, L"",
                                  testsupport::SuiteDir() + L"..\\platform-bin\\AurivoxFx.dll");
        // With "Both" COM creates the object directly in the probe's single-threaded apartment.
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, server, L"ThreadingModel", L"Both");
    }
    void TearDown() override {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kClassKey);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kResultsKey, KEY_WOW64_32KEY);
    }
    // Empty when the value is missing, which is different from a stored 0.
    static std::optional<DWORD> Stored() {
        return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kResultsKey, L"AurivoxExtentionSupport", KEY_WOW64_32KEY);
    }
    static void Probe() {
        const auto r = testsupport::RunProgram(L"AurivoxUtilx64.exe", {}, 30000);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 0u);
        EXPECT_TRUE(r.output.empty());
    }
    testsupport::ScopedSimInstance sim_{L"aurivoxutil"};
};

TEST_F(AurivoxUtilTest, StoresTheServersAnswerInThe32BitView) {
    Probe();
    EXPECT_EQ(Stored(), 1u) << "the server's own answer";
    // 49 differs from the server's own 1, so the second check shows that the answer is passed on
    // unchanged and replaces the old one.
    simnb::SetDword(L"AudioEffect", L"ExtensionSupport", 49);
    Probe();
    EXPECT_EQ(Stored(), 49u);
    EXPECT_FALSE(testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kResultsKey, L"AurivoxExtentionSupport"))
        << "not in the 64-bit view";
}

TEST_F(AurivoxUtilTest, WithoutTheServerTheValueStaysAsItWas) {
    // The 7 is neither answer the probe would be likely to write: a failed query stores 0 and the
    // server's own answer is 1.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kResultsKey, L"AurivoxExtentionSupport", 7, KEY_WOW64_32KEY);
    // The class is still registered here, but no object comes from it, so the probe returns before
    // it stores anything.
    simnb::SetDword(L"AudioEffect", L"SupportAbsent", 1);
    Probe();
    EXPECT_EQ(Stored(), 7u);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kClassKey);
    // Takes the first cause away, which leaves the missing registration as the only reason for the
    // second probe to fail.
    simnb::DeleteValue(L"AudioEffect", L"SupportAbsent");
    Probe();
    EXPECT_EQ(Stored(), 7u);
}

}  // namespace
