// Battery life extender, chargeable USB, FFSR, game mode and iSCT commands
// against the simulated notebook.
#include "bios_feature_fixture.h"

#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/isct.h>
#include <ovelcmd/system/mui_test.h>

#include <ovelcmd/engine/environment.h>

#include <simnb/state.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>

#include <gmock/gmock.h>

#include <vector>

using namespace bios1test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// ---- Battery life extender ----------------------------------------------------------

class BatteryLifeExtendTest : public BiosFeatureTest {
protected:
    // The counter file lies beside the test program: "C:\\t\\a.exe" gives "C:\\t\\conf.ini". It is
    // deleted at both ends of a test, so no counter carries over.
    void SetUp() override {
        BiosFeatureTest::SetUp();
        wchar_t path[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        conf_ = path;
        conf_ = conf_.substr(0, conf_.rfind(L'\\')) + L"\\conf.ini";
        ::DeleteFileW(conf_.c_str());
    }
    void TearDown() override {
        ::DeleteFileW(conf_.c_str());
        BiosFeatureTest::TearDown();
    }
    void SetCounter(int value) {
        ::WritePrivateProfileStringW(L"BatteryLifeExtender", L"nValue", std::to_wstring(value).c_str(), conf_.c_str());
    }
    // 99 stands for a missing file or value. The API returns an unsigned number, and the cast
    // turns 4294967295 back into the -1 that was written.
    int Counter() const {
        return static_cast<int>(::GetPrivateProfileIntW(L"BatteryLifeExtender", L"nValue", 99, conf_.c_str()));
    }
    std::wstring conf_;
};

// Each switch is checked in three places: the BIOS value, the engine's cached status and the
// answer of the getter. The status is 1 for on, 0 for off and 2 for not supported.
TEST_F(BatteryLifeExtendTest, SwitchesAndReports) {
    Push(L"CmdBatteryLifeExtend::OnEnable");
    EXPECT_EQ(Bios(L"BatteryLifeExtender"), 1u);
    EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 1);
    EXPECT_EQ(Result(Push(L"CmdBatteryLifeExtend::GetStatus")), 1);

    Push(L"CmdBatteryLifeExtend::OnDisable");
    EXPECT_EQ(Bios(L"BatteryLifeExtender"), 0u);
    EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 0);
    EXPECT_EQ(Result(Push(L"CmdBatteryLifeExtend::GetStatus")), 0);

    // A set flag takes the feature away. The getter then answers 2 and also stores it in the
    // cached status.
    SetBios(L"FeatureFlags", 0x08);  // not on this notebook
    EXPECT_EQ(Result(Push(L"CmdBatteryLifeExtend::GetStatus")), 2);
    EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 2);
}

TEST_F(BatteryLifeExtendTest, CountFileSwitchesOffOnlyWhenCounterSaysOnAndBiosSaysOff) {
    struct Case {
        const char* name;
        int counter;
        DWORD featureFlags;
        DWORD biosState;
        bool switchedOff;
    };
    // Just the first row combines all conditions: counter -1, feature present, BIOS off. Each of
    // the others breaks one of them, and the counters -2 and 5 do not count as "on".
    const Case cases[] = {
        {"on by counter, off in BIOS", -1, 0, 0, true},
        {"on by counter, on in BIOS", -1, 0, 1, false},
        {"on by counter, not supported", -1, 0x08, 0, false},
        {"never ask again", -2, 0, 0, false},
        {"a count", 5, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCounter(c.counter);
        SetBios(L"FeatureFlags", c.featureFlags);
        SetBios(L"BatteryLifeExtender", c.biosState);
        // Cleared after the set-up, so that the count below covers the pushed command alone.
        ClearBiosCalls();
        // 7 is none of the real statuses 0, 1 and 2. Finding it unchanged afterwards proves that
        // the command neither sets nor refreshes the cached status.
        ovelcmd::BatteryLifeExtenderStatus() = 7;
        Push(L"CmdBatteryLifeExtend::SetCountFile");
        EXPECT_EQ(BiosCalls(0x66).size(), c.switchedOff ? 1u : 0u);
        if (c.switchedOff) {
            EXPECT_EQ(BiosCalls(0x66)[0], L"66: 80");
        }
        EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 7);
    }
}

// A BIOS that answers the switch-on as done but stays off: the hardware
// library answers done, so the status and the prompt counter say "on"; the
// count file's check finds the BIOS off, switches it off once more and sets
// the counter back, and the status getter reads the BIOS again.
TEST_F(BatteryLifeExtendTest, SwitchOnTheBiosDidNotTakeIsUndoneByTheCountFile) {
    // The counter starts at 0, so the -1 found after the switch-on must have been written by that
    // command.
    SetCounter(0);
    ovelcmd::BatteryLifeExtenderStatus() = 0;
    SetBios(L"Fn66.Keep", 1);
    Push(L"CmdBatteryLifeExtend::OnEnable");
    EXPECT_THAT(BiosCalls(0x66), ElementsAre(L"66: 81"));
    // The fallback 0 lets a value that was never written count as off; the default 0xDEAD would
    // fail here.
    EXPECT_EQ(Bios(L"BatteryLifeExtender", 0), 0u);
    EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 1);
    EXPECT_EQ(Counter(), -1);

    ClearBiosCalls();
    Push(L"CmdBatteryLifeExtend::SetCountFile");
    EXPECT_THAT(BiosCalls(0x66), ElementsAre(L"66: 80"));
    EXPECT_EQ(Counter(), 0);
    EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 1) << "the count file leaves the status";
    // Must follow the status check above, because this getter reads the BIOS and overwrites the
    // cached 1 with 0.
    EXPECT_EQ(Result(Push(L"CmdBatteryLifeExtend::GetStatus")), 0);
    EXPECT_EQ(ovelcmd::BatteryLifeExtenderStatus().load(), 0);
}

// ---- Chargeable USB -----------------------------------------------------------------

TEST_F(BiosFeatureTest, ChargeableUsbSwitchTheBiosDidNotTakeShowsAtTheNextRead) {
    // The BIOS accepts request 81 but keeps its state. The cached status shows what was asked for
    // until the getter replaces it with what the BIOS holds.
    SetBios(L"Fn68.Keep", 1);
    Push(L"CmdChargeableUSB::OnEnable");
    EXPECT_THAT(BiosCalls(0x68), ElementsAre(L"68: 81"));
    EXPECT_EQ(Bios(L"ChargeableUsb", 0), 0u);
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 1) << "the request";
    EXPECT_EQ(Result(Push(L"CmdChargeableUSB::GetStatus")), 0);
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 0);
}

TEST_F(BiosFeatureTest, ChargeableUsbFollowsTheRequestUntilTheNextRead) {
    Push(L"CmdChargeableUSB::OnEnable");
    EXPECT_EQ(Bios(L"ChargeableUsb"), 1u);
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 1);
    EXPECT_EQ(Result(Push(L"CmdChargeableUSB::GetStatus")), 1);
    Push(L"CmdChargeableUSB::OnDisable");
    EXPECT_EQ(Bios(L"ChargeableUsb"), 0u);
    EXPECT_EQ(Result(Push(L"CmdChargeableUSB::GetStatus")), 0);

    // Without the feature the switch still reports the request...
    SetBios(L"FeatureFlags", 0x10);
    // The feature is flagged as absent and the call is refused, yet the cached status still goes
    // from 0 to 1, because the switch stores the request whatever the BIOS answers.
    SetBios(L"Fn68.Refuse", 1);
    Push(L"CmdChargeableUSB::OnEnable");
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 1);
    // ...until the status is read again.
    EXPECT_EQ(Result(Push(L"CmdChargeableUSB::GetStatus")), 2);
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 2);
}

// Calls the start-up function directly, without a command. In the second half the BIOS value is
// still 1, so the 2 shows that the missing feature outweighs the stored state.
TEST_F(BiosFeatureTest, ChargeableUsbStartUp) {
    SetBios(L"ChargeableUsb", 1);
    ovelcmd::InitChargeableUsb();
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 1);
    SetBios(L"FeatureFlags", 0x10);
    ovelcmd::InitChargeableUsb();
    EXPECT_EQ(ovelcmd::ChargeableUsbStatus().load(), 2);
}

// ---- FFSR ---------------------------------------------------------------------------

class FfsrTest : public BiosFeatureTest {
protected:
    // The BIOS values must be in place before InitFfsr. The log is cleared last, so that tests see
    // their own requests and not those of the start-up. No tool is installed yet; tests that need
    // one call InstallTool.
    void SetUp() override {
        BiosFeatureTest::SetUp();
        SetBios(L"FfsrAvailable", 1);
        SetBios(L"Ffsr", 1);
        ovelcmd::InitFfsr();
        ClearBiosCalls();
    }
    // The tool in a folder whose name holds a blank.
    std::wstring InstallTool() {
        const std::wstring tool = folder_.AddRecorder(L"FFSRTool.exe");
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, ovelcmd::kFfsrKey, L"FFSRPath", tool);
        return tool;
    }
    // The file goes into the same folder as the tool that FFSRPath names. The line ends are
    // written out because AddFile does not translate them.
    void SetEcSsd(const char* value) {
        folder_.AddFile(L"ModelEnvironment.ini", std::string("[ModelEnvironment]\r\nIsECSSD=") + value + "\r\n");
    }
    // Looks up the runs under the tool's file name in lower case. These lines hold the arguments
    // alone, while ToolCalls puts the tool's name in front.
    static std::vector<std::wstring> ToolRuns() { return simnb::GetLines(L"Recorder", L"ffsrtool.exe"); }

    // A member, so it is destroyed after TearDown: the tool's file stays in place until the engine
    // has been released.
    TempFolder folder_;
};

TEST_F(FfsrTest, SupportDependsOnOsBiosToolAndModel) {
    struct Case {
        const char* name;
        int os;
        bool tool;
        const char* ecSsd;  // null: no ModelEnvironment.ini
        DWORD available;
        int expected;
    };
    // Version 8 needs the tool and a BIOS with FFSR. Version 9 also needs IsECSSD=1 in the model
    // file, and version 7 gets 2 even with everything present.
    const Case cases[] = {
        {"Windows 7 with tool", 8, true, nullptr, 1, 1},
        {"Windows 7 without tool", 8, false, nullptr, 1, 2},
        {"Windows 7, BIOS without FFSR", 8, true, nullptr, 0, 2},
        {"Windows 8 without the model file", 9, true, nullptr, 1, 2},
        {"Windows 8, not an EC SSD model", 9, true, "0", 1, 2},
        {"Windows 8, EC SSD model", 9, true, "1", 1, 1},
        {"Vista", 7, true, "1", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts without the tool's key and the model file; otherwise the row "Windows 7
        // without tool" would find the tool of the row before.
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, ovelcmd::kFfsrKey);
        ::DeleteFileW((folder_.Path() + L"\\ModelEnvironment.ini").c_str());
        if (c.tool) InstallTool();
        if (c.ecSsd) SetEcSsd(c.ecSsd);
        SetBios(L"FfsrAvailable", c.available);
        ovelcmd::SetFfsrOsVersionCode(c.os);
        EXPECT_EQ(Result(Push(L"CmdFFSR::GetStatus")), c.expected);
        EXPECT_EQ(ovelcmd::FfsrStatus().load(), c.expected);
    }
    // Supported and off.
    ovelcmd::SetFfsrOsVersionCode(8);
    // The last row left the tool installed and FFSR available, so with version 8 set again the
    // BIOS state alone decides, and the answer is 0 instead of 2.
    SetBios(L"Ffsr", 0);
    EXPECT_EQ(Result(Push(L"CmdFFSR::GetStatus")), 0);
}

TEST_F(FfsrTest, SwitchRunsTheToolWithItsPathQuoted) {
    InstallTool();
    Push(L"CmdFFSR::OnEnable");
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 1);
    Push(L"CmdFFSR::OnDisable");
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 0);
    EXPECT_THAT(ToolRuns(), ElementsAre(L"/on", L"/off"));
    // On this Windows the tool does the switching, so not a single 7F request may appear, not even
    // a read.
    EXPECT_THAT(BiosCalls(0x7F), IsEmpty());
}

TEST_F(FfsrTest, RegistryTextCannotAddAProgramOrArguments) {
    // A path that, pasted into a command line, would run the recorder with
    // extra arguments: it names no file, so nothing runs.
    const std::wstring tool = InstallTool();
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, ovelcmd::kFfsrKey, L"FFSRPath", tool + L" /format");
    Push(L"CmdFFSR::OnEnable");
    // Checks the log of all recorded tools, so a run under another name would show as well.
    EXPECT_THAT(ToolCalls(), IsEmpty());
}

// The tool is installed, yet the switch-off has to reach the BIOS and leave the tool alone. There
// is no model file here, so the switch-off does not depend on it.
TEST_F(FfsrTest, Windows8SwitchesOffThroughTheBios) {
    InstallTool();
    ovelcmd::SetFfsrOsVersionCode(9);
    ovelcmd::InitFfsr();
    ClearBiosCalls();
    Push(L"CmdFFSR::OnDisable");
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 0);
    EXPECT_EQ(Bios(L"Ffsr"), 0u);
    // Looks at the last 7F request alone, since others may come before it; 82 is the switch-off.
    EXPECT_EQ(BiosCalls(0x7F).back(), L"7F: 82");
    EXPECT_THAT(ToolRuns(), IsEmpty());
}

// SetUp leaves no FFSRPath, so there is nothing to start. The cached status follows the request
// all the same.
TEST_F(FfsrTest, EmptyPathRunsNothingButReportsTheRequest) {
    Push(L"CmdFFSR::OnEnable");
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 1);
    Push(L"CmdFFSR::OnDisable");
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 0);
    EXPECT_THAT(ToolCalls(), IsEmpty());
}

TEST_F(FfsrTest, StartUpLeavesTheStatusOnOtherWindows) {
    InstallTool();
    ovelcmd::InitFfsr();
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 1);
    ovelcmd::SetFfsrOsVersionCode(7);
    // The BIOS still reports FFSR on, so a fresh read would give 1 and "not supported" would give
    // 2. A 0 that stays shows that InitFfsr did not touch the status for version 7.
    ovelcmd::FfsrStatus() = 0;
    ovelcmd::InitFfsr();
    EXPECT_EQ(ovelcmd::FfsrStatus().load(), 0);
}

// ---- Game mode ----------------------------------------------------------------------

TEST_F(BiosFeatureTest, GameModeNeedsTheValueAndTheWindow) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    // The engine finds the mode-shift program by its window class, so a plain window of that class
    // can stand in for it.
    wc.lpszClassName = ovelcmd::kShiftoraWindowClass;
    ::RegisterClassW(&wc);
    struct Case {
        std::optional<DWORD> gameMode;
        bool window;
        int expected;
    };
    // The status is 1 when the value is not zero and the window exists, so 5 counts like 1. A
    // missing window, a zero and a missing value each give 2.
    const Case cases[] = {{1, true, 1}, {5, true, 1}, {1, false, 2}, {0, true, 2}, {std::nullopt, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.gameMode ? static_cast<int>(*c.gameMode) : -1) << " " << c.window);
        // Removes the previous row's value; without this the row with no value would still find a
        // 0.
        testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, ovelcmd::kGameModeKey, L"GameMode");
        if (c.gameMode) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kGameModeKey, L"GameMode", *c.gameMode);
        HWND window = c.window ? ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                                                   nullptr, wc.hInstance, nullptr)
                               : nullptr;
        EXPECT_EQ(ovelcmd::GetGameModeStatus(), c.expected);
        // The window must be gone before the next row, as one row expects 2 because there is none.
        if (window) ::DestroyWindow(window);
    }
}

// The switch commands post their request to the mode-shift program's window.
TEST_F(BiosFeatureTest, GameModeSwitchesArePostedToTheShiftoraWindow) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = ovelcmd::kShiftoraWindowClass;
    ::RegisterClassW(&wc);
    // No window: nothing to post to, nothing fails.
    Push(L"CmdGameMode::OnEnable");
    HWND window =
        ::CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    Push(L"CmdGameMode::OnEnable");
    Push(L"CmdGameMode::OnDisable");
    std::vector<UINT> posted;
    MSG msg;
    // Posted messages wait in this thread's queue until they are taken out here, in posting order.
    // The range leaves out other messages to the window. 0x607 is the request to enable and 0x608
    // the one to disable.
    while (::PeekMessageW(&msg, window, 0x600, 0x6FF, PM_REMOVE)) {
        EXPECT_EQ(msg.wParam, 0u);
        EXPECT_EQ(msg.lParam, 0);
        posted.push_back(msg.message);
    }
    EXPECT_EQ(posted, (std::vector<UINT>{0x607, 0x608}));
    ::DestroyWindow(window);
}

// The language test switch lives in memory and starts from the file.
TEST_F(BiosFeatureTest, MuiTestModeFollowsTheCommandsAndStartsFromTheFile) {
    Push(L"CmdMuiTest::OnEnable");
    EXPECT_EQ(Result(Push(L"CmdMuiTest::GetStatus")), 1);
    Push(L"CmdMuiTest::OnDisable");
    EXPECT_EQ(Result(Push(L"CmdMuiTest::GetStatus")), 0);
    const wchar_t kFile[] = L"C:\\SettingsMuiTest.txt";
    // Stops if the file is already there, because the test would otherwise delete a file it did
    // not create.
    ASSERT_EQ(::GetFileAttributesW(kFile), INVALID_FILE_ATTRIBUTES);
    ovelcmd::InitMuiTest();
    EXPECT_EQ(ovelcmd::MuiTestMode().load(), 0);
    // The file stays empty: its presence alone switches the mode on at start-up. CREATE_NEW fails
    // if it has appeared in the meantime.
    HANDLE file = ::CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    ovelcmd::InitMuiTest();
    ::DeleteFileW(kFile);
    EXPECT_EQ(Result(Push(L"CmdMuiTest::GetStatus")), 1);
    // The mode belongs to the process and SetUp does not reset it, so a 1 left here would reach
    // later tests.
    ovelcmd::MuiTestMode() = 0;
}

// ---- iSCT ---------------------------------------------------------------------------

class IsctTest : public BiosFeatureTest {
protected:
    // The Version value marks the software as installed. Its type does not seem to matter: the
    // transport test writes a string where this writes a number.
    static void Install() {
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kIsctKey, L"Version", 1);
    }
};

TEST_F(IsctTest, NotInstalledAnswersTwoWithoutAskingTheBios) {
    // With the BIOS on, an answer of 2 can only come from the missing installation. The status is
    // set to 1 further down for the same reason: the getter has to replace it.
    SetBios(L"Isct", 1);
    ovelcmd::InitIsct();
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 2);
    ovelcmd::IsctStatus() = 1;
    EXPECT_EQ(Result(Push(L"CmdISCT::GetStatus")), 2);
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 2);
    EXPECT_THAT(BiosCalls(0x84), IsEmpty());
}

TEST_F(IsctTest, SwitchesThroughTheBios) {
    Install();
    ovelcmd::InitIsct();
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 0);
    Push(L"CmdISCT::OnEnable");
    EXPECT_EQ(Bios(L"Isct"), 1u);
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 1);
    EXPECT_EQ(Result(Push(L"CmdISCT::GetStatus")), 1);
    Push(L"CmdISCT::OnDisable");
    EXPECT_EQ(Bios(L"Isct"), 0u);
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 0);
    // Each operation probes first; the set carries the requested state in b1.
    const std::vector<std::wstring> calls = BiosCalls(0x84);
    // Stops the test here if the log is too short for the two index calculations below.
    ASSERT_GE(calls.size(), 2u);
    // The last request is the switch-off: 0x81 is 1000 0001 in binary, so bit 1, the requested
    // state, is 0. The line before it is the probe.
    EXPECT_EQ(calls[calls.size() - 1], L"84: 81");
    EXPECT_EQ(calls[calls.size() - 2], L"84: 5A C3");
}

TEST_F(IsctTest, UnsupportedBiosLeavesTwoAndRefusesTheSwitch) {
    Install();
    SetBios(L"Fn84.Supported", 0);
    ovelcmd::InitIsct();
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 2);
    EXPECT_EQ(Result(Push(L"CmdISCT::GetStatus")), 2);
    // 0 differs from the 1 of a switch-on and the 2 of an unsupported BIOS, so finding it again
    // shows that a refused switch leaves the status alone.
    ovelcmd::IsctStatus() = 0;
    Push(L"CmdISCT::OnEnable");
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 0);
    // Calls the switch without the command around it; the return value 0 reports the refusal, and
    // the BIOS value stays off.
    EXPECT_EQ(ovelcmd::SetIsctEnable(ovelcmd::IsctTirnInterface(), 1), 0);
    EXPECT_EQ(Bios(L"Isct", 0), 0u);
}

TEST_F(IsctTest, FailingCallLeavesTwo) {
    Install();
    ovelcmd::InitIsct();
    // Set after InitIsct, so the start-up still works and just the later read fails. The cached 1
    // must then become 2 and not survive as a stale answer.
    SetBios(L"Fn84.Status", 5);
    ovelcmd::IsctStatus() = 1;
    ovelcmd::GetIsctStatus(ovelcmd::IsctTirnInterface());
    EXPECT_EQ(ovelcmd::IsctStatus().load(), 2);
}

}  // namespace
