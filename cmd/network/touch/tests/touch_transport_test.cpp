// The touchpad and touch-screen commands pushed from another process through
// the public API into the suite's command server with the real engine.
#include "touchpad_install.h"

#include <cmdtest/real_engine.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTouchpad[] = L"ElanTouchpad";
constexpr wchar_t kBios[] = L"Bios";

// "r0 <result>" of one pushed command with one result.
std::string Result(cmdtest::RealEngineSession& session, const std::wstring& command) {
    const std::string out = session.Run({L"get:" + command, L"push", L"rint:0"});
    const std::size_t at = out.rfind("r0 ");
    return at == std::string::npos ? out : out.substr(at + 3, out.find('\n', at) - at - 3);
}

void Push(cmdtest::RealEngineSession& session, const std::wstring& command) {
    const std::string out = session.Run({L"get:" + command, L"push"});
    EXPECT_EQ(out, "get " + std::string(command.begin(), command.end()) + " 1\npush 0\n");
}

// The BIOS calls of function 0x30 so far ("30: 01" on, "30:" off).
std::vector<std::wstring> TouchpadBiosWrites() {
    std::vector<std::wstring> writes;
    for (const std::wstring& call : simnb::GetLines(kBios, L"Calls"))
        if (call.rfind(L"30:", 0) == 0) writes.push_back(call);
    return writes;
}

class TouchTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.Installed());
        ASSERT_TRUE(session_.Ready()) << "no command server window";
    }

    testsupport::ScopedSimInstance machine_{L"touch-transport"};
    touchtest::ScopedTouchpadLibrary library_;
    cmdtest::RealEngineSession session_;
};

TEST_F(TouchTransportTest, PadToggleAnswersStatusAndType) {
    for (const DWORD on : {1u, 0u}) {
        SCOPED_TRACE(on);
        simnb::SetDword(kTouchpad, L"On", on);
        simnb::SetDword(kBios, L"Touchpad", 3);  // the BIOS is not asked
        EXPECT_EQ(Result(session_, L"CmdTouchpad::GetStatus"), std::to_string(on));
        EXPECT_EQ(Result(session_, L"CmdTouchpad::GetType"), "0");
    }
}

// PadToggle ends with -1 (the library's probe fails): the BIOS reply byte
// to function 0x2F decides.
TEST_F(TouchTransportTest, WithoutPadToggleTheBiosDecides) {
    simnb::SetDword(kTouchpad, L"Answer", 0x2000);
    const struct Row {
        DWORD biosByte;
        const char* status;
        const char* type;
    } rows[] = {{0, "0", "1"}, {1, "1", "1"}, {2, "2", "2"}, {3, "2", "2"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.biosByte);
        simnb::SetDword(kBios, L"Touchpad", row.biosByte);
        EXPECT_EQ(Result(session_, L"CmdTouchpad::GetStatus"), row.status);
        EXPECT_EQ(Result(session_, L"CmdTouchpad::GetType"), row.type);
    }
    simnb::SetDword(kBios, L"Fn2F.Refuse", 1);
    EXPECT_EQ(Result(session_, L"CmdTouchpad::GetStatus"), "2");
}

TEST_F(TouchTransportTest, AHangingPadToggleLeavesTheAnswerToTheBios) {
    constexpr DWORD kHangMs = 9500;
    simnb::SetDword(kTouchpad, L"HangMs", kHangMs);
    simnb::SetDword(kBios, L"Touchpad", 0);
    EXPECT_EQ(Result(session_, L"CmdTouchpad::GetStatus"), "0");
    // The probe still sleeps; the status call after it does not. The library
    // is free again before it is removed.
    simnb::DeleteValue(kTouchpad, L"HangMs");
    EXPECT_TRUE(testsupport::WaitForProgramsNamedToEnd(L"PadToggle64.exe", kHangMs + 30000));
    EXPECT_TRUE(testsupport::WaitForProgramsNamedToEnd(L"PadToggle.exe", kHangMs + 30000));
}

// On and off run PadToggle and tell the BIOS with function 0x30, whatever
// PadToggle answered.
TEST_F(TouchTransportTest, OnAndOffSwitchTheLibraryAndTellTheBios) {
    simnb::SetDword(kTouchpad, L"On", 0);
    Push(session_, L"CmdTouchpad::OnEnable");
    EXPECT_EQ(simnb::GetDword(kTouchpad, L"On", 9), 1u);
    Push(session_, L"CmdTouchpad::OnDisable");
    EXPECT_EQ(simnb::GetDword(kTouchpad, L"On", 9), 0u);
    simnb::SetDword(kTouchpad, L"Answer", 0x2000);
    Push(session_, L"CmdTouchpad::OnEnable");
    EXPECT_EQ(TouchpadBiosWrites(), (std::vector<std::wstring>{L"30: 01", L"30:", L"30: 01"}));
    EXPECT_EQ(simnb::GetDword(kBios, L"Touchpad", 9), 1u);
}

// SyncLED: type 0 and the second status query decide; a BIOS-type touchpad
// is left alone; a status that cannot be told switches nothing.
TEST_F(TouchTransportTest, SyncLedFollowsTheSecondStatusQuery) {
    const struct Row {
        const char* name;
        DWORD failFrom;  // library calls from this one on fail (0: none)
        DWORD biosByte;
        std::vector<std::wstring> biosWrites;
    } rows[] = {
        {"type 0, on", 0, 3, {L"30: 01"}},
        {"type 0, status from the BIOS: off", 3, 0, {L"30:"}},
        {"type 0, status unknown", 3, 2, {}},
        {"type 1", 1, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        simnb::SetDword(kTouchpad, L"On", 1);
        simnb::DeleteValue(kTouchpad, L"Calls");
        if (row.failFrom) simnb::SetDword(kTouchpad, L"FailFrom", row.failFrom);
        else simnb::DeleteValue(kTouchpad, L"FailFrom");
        simnb::SetDword(kBios, L"Touchpad", row.biosByte);
        simnb::DeleteValue(kBios, L"Calls");
        Push(session_, L"CmdTouchpad::SyncLED");
        EXPECT_EQ(TouchpadBiosWrites(), row.biosWrites);
    }
}

TEST_F(TouchTransportTest, TouchScreenWritesTouchGateWithoutADigitizer) {
    constexpr wchar_t kKey[] = L"Software\\Microsoft\\Wisp\\Touch";
    testsupport::RegSetDword(HKEY_CURRENT_USER, kKey, L"TouchGate", 1);
    Push(session_, L"CmdTouchScreen::CmdOnDisable");
    EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, kKey, L"TouchGate"), 0u);
    Push(session_, L"CmdTouchScreen::CmdOnRecover");
    EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, kKey, L"TouchGate"), 1u);
    Push(session_, L"CmdTouchScreen::CmdOnDisable");
    Push(session_, L"CmdTouchScreen::CmdOnEnable");
    EXPECT_EQ(testsupport::RegGetDword(HKEY_CURRENT_USER, kKey, L"TouchGate"), 1u);
    // Wine reports no digitizer.
    EXPECT_EQ(Result(session_, L"CmdTouchScreen::CmdGetStatus"), "2");
    testsupport::RegDeleteValue(HKEY_CURRENT_USER, kKey, L"TouchGate");
}

TEST_F(TouchTransportTest, ConfigurationsLeaveTheirChecksumInCfgcrc) {
    const std::wstring file = testsupport::SuiteDir() + L"..\\cfgcrc.txt";
    // The command waits 2000 ms for TouchCtl, which may take longer under
    // Wine (it is then left running): the file is waited for.
    auto text = [&file](const std::string& expected) {
        std::string content;
        for (int i = 0; i < 600; ++i, ::Sleep(100)) {
            std::ifstream in(file.c_str(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
            if (content == expected) break;
        }
        return content;
    };
    ::DeleteFileW(file.c_str());
    Push(session_, L"CmdTouchScreen::CmdSensitivity");
    EXPECT_EQ(text("5e17a1"), "5e17a1");
    Push(session_, L"CmdTouchScreen::CmdAntiNoise");
    EXPECT_EQ(text("a2715e"), "a2715e");
    const std::vector<std::wstring> applied = simnb::GetLines(L"TouchController", L"Applied");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_NE(applied[0].find(L"\\Sensitivity"), std::wstring::npos);
    EXPECT_NE(applied[1].find(L"\\Anti-Noise"), std::wstring::npos);
    ::DeleteFileW(file.c_str());
}

}  // namespace
