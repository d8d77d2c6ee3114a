// The touch-screen status in this process: the digitizer metric comes from
// this program (it defines the engine's seam), "TouchGate" from the user's
// hive (the engine reads it under the user's SID, past any override of
// HKEY_CURRENT_USER).
#include <ovelcmd/network/touch.h>

#include <testsupport/registry.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {
int g_digitizer = 0;
}  // namespace

int ovelcmd::ReadDigitizerMetric() noexcept { return g_digitizer; }

namespace {

using ovelcmd::kTouchGateValue;
using ovelcmd::kTouchSettingKey;

class TouchScreenTest : public ::testing::Test {
protected:
    void TearDown() override { testsupport::RegDeleteValue(HKEY_CURRENT_USER, kTouchSettingKey, kTouchGateValue); }

    static void SetTouchGate(std::optional<DWORD> value) {
        testsupport::RegSetDword(HKEY_CURRENT_USER, kTouchSettingKey, L"Probe", 0);
        testsupport::RegDeleteValue(HKEY_CURRENT_USER, kTouchSettingKey, L"Probe");
        if (value) testsupport::RegSetDword(HKEY_CURRENT_USER, kTouchSettingKey, kTouchGateValue, *value);
        else testsupport::RegDeleteValue(HKEY_CURRENT_USER, kTouchSettingKey, kTouchGateValue);
    }
    static std::optional<DWORD> TouchGate() {
        return testsupport::RegGetDword(HKEY_CURRENT_USER, kTouchSettingKey, kTouchGateValue);
    }
    static int RunGetStatus() {
        CmdTouchScreen::CmdGetStatus command;
        command.Run();
        int result = -1;
        command.GetResult(0, result);
        return result;
    }
};

// Each row: the digitizer bits, TouchGate (none: missing), the status.
TEST_F(TouchScreenTest, StatusFromTheDigitizerBitsAndTouchGate) {
    const struct Row {
        int digitizer;
        std::optional<DWORD> touchGate;
        int status;
    } rows[] = {
        {0x00, 1, 2},    {0x04, 1, 2},    {0x08, 1, 2},    {0x0C, 0, 2},  // no touch, or a pen only
        {0x01, 1, 1},    {0x40, 0, 0},    {0x80, {}, 1},   {0xC1, 5, 0},  // missing gives 1, 5 gives 0
        {0x41, 0xFFFFFFFF, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.digitizer);
        g_digitizer = row.digitizer;
        SetTouchGate(row.touchGate);
        ovelcmd::TouchScreenStatus() = -1;
        EXPECT_EQ(RunGetStatus(), row.status);
        EXPECT_EQ(ovelcmd::TouchScreenStatus(), row.status);
    }
}

TEST_F(TouchScreenTest, WithoutTheKeyTheStatusIsOffAndWritesDoNothingAndSaySo) {
    g_digitizer = 0x01;
    testsupport::RegDeleteTree(HKEY_CURRENT_USER, L"Software\\Microsoft\\Wisp");
    EXPECT_EQ(RunGetStatus(), 0);
    EXPECT_EQ(ovelcmd::WriteTouchScreenEnabled(1), 0) << "a write that did not happen reported as done";
    CmdTouchScreen::CmdOnEnable().Run();
    EXPECT_EQ(TouchGate(), std::nullopt);  // the key is not created
}

TEST_F(TouchScreenTest, EnableRecoverAndDisableWriteTouchGate) {
    g_digitizer = 0x01;
    SetTouchGate(1);
    CmdTouchScreen::CmdOnRecover().Run();  // already on: written again
    EXPECT_EQ(TouchGate(), 1u);
    CmdTouchScreen::CmdOnDisable().Run();
    EXPECT_EQ(TouchGate(), 0u);
    EXPECT_EQ(RunGetStatus(), 0);
    CmdTouchScreen::CmdOnRecover().Run();
    EXPECT_EQ(TouchGate(), 1u);
    CmdTouchScreen::CmdOnDisable().Run();
    CmdTouchScreen::CmdOnEnable().Run();
    EXPECT_EQ(TouchGate(), 1u);
    EXPECT_EQ(ovelcmd::WriteTouchScreenEnabled(0), 1);
    EXPECT_EQ(TouchGate(), 0u);
}

}  // namespace
