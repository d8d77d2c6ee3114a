/*
 * Pushes the silent-mode commands into the engine in this process and checks the full effect of a
 * switch: BIOS bytes, optical drive speed, active and saved power scheme, stored values and the
 * message to the display manager's window. Tests prepare state in the simulated machine and the
 * registry, push a command, then read the same places back. SilentOption() and SilentModeStatus()
 * are the engine's in-memory copies, checked apart from the stored values. The closing tests do
 * without the fixture and call the drive functions through an OddDriveIo table, which they install
 * and must take out again.
 */
#include "silent_keyboard_fixture.h"

#include <ovelcmd/system/odd_speed.h>
#include <ovelcmd/system/silent_mode.h>

#include <gmock/gmock.h>

#include <ntddscsi.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace bios2test {
namespace {

// The first parameter is 1 when silent mode goes on and 0 when it goes off.
constexpr UINT kSilentChanged = 0x33BF;

// Each drive also gets an inquiry before its speed request, such as "E: 12 00 00 00 60 00". Those
// lines are dropped here so that tests compare speeds alone.
std::vector<std::wstring> SpeedRequests() {
    std::vector<std::wstring> speeds;
    for (const std::wstring& line : OddRequests())
        if (line.find(L" FF 07 B0") != std::wstring::npos) speeds.push_back(line);
    return speeds;
}

// Byte 6, counted from 0, holds the speed: 00 for low and FF for full. There is no line for F:,
// which the fixture reports as a fixed disk.
constexpr wchar_t kLowSpeedE[] = L"E: FF 07 B0 00 00 00 00 00 00 00 00 AA";
constexpr wchar_t kLowSpeedG[] = L"G: FF 07 B0 00 00 00 00 00 00 00 00 AA";
constexpr wchar_t kHighSpeedE[] = L"E: FF 07 B0 00 00 00 FF 00 00 00 00 AA";
constexpr wchar_t kHighSpeedG[] = L"G: FF 07 B0 00 00 00 FF 00 00 00 00 AA";

using SilentModeTest = SilentKeyboardTest;

TEST_F(SilentModeTest, EnableSwitchesBiosDrivesSchemeAndTellsTheDisplayManager) {
    TestWindow displayManager(ovelcmd::kDisplayManagerTitle);
    // "option" missing: the automatic option, BIOS option byte 0x81.
    ASSERT_EQ(ovelcmd::SilentOption(), 1);

    Push(L"CmdSilentMode::OnEnable");

    EXPECT_EQ(Bios(L"SilentMode"), 1u);
    EXPECT_EQ(Bios(L"SilentOption"), 0x81u);
    EXPECT_THAT(SpeedRequests(), ElementsAre(kLowSpeedE, kLowSpeedG));
    EXPECT_EQ(ActiveScheme(), kPowerSaver);
    // The engine saves the GUID in upper case, hence Lower() before comparing with the lower-case
    // constant.
    EXPECT_EQ(Lower(SavedScheme().value_or(L"")), kBalanced);
    EXPECT_EQ(SilentValue(L"Mode"), 1u);
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 1);
    EXPECT_THAT(displayManager.Received(), ElementsAre(WindowMessage{kSilentChanged, 1, 0}));
}

TEST_F(SilentModeTest, EnableWithTheLowOptionSendsOptionByte80) {
    // The stored value is the inverse of the in-memory option: 1 here loads as option 0, the low
    // one.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Option", 1);
    // Loads the stored option into memory, which the assertion confirms before the command is
    // pushed.
    ovelcmd::GetSilentModeSupport();
    ASSERT_EQ(ovelcmd::SilentOption(), 0);

    Push(L"CmdSilentMode::OnEnable");

    EXPECT_EQ(Bios(L"SilentMode"), 1u);
    EXPECT_EQ(Bios(L"SilentOption"), 0x80u);
}

TEST_F(SilentModeTest, EnteringAgainKeepsTheSchemeSavedFirst) {
    TestWindow displayManager(ovelcmd::kDisplayManagerTitle);
    Push(L"CmdSilentMode::OnEnable");
    // The user picks another plan while silent mode is on; entering again
    // (by command or by a change of option) must not save over the scheme
    // to return to.
    SetActiveScheme(kHighPerformance);
    Push(L"CmdSilentMode::OnEnable");
    EXPECT_EQ(ActiveScheme(), kPowerSaver);
    // Each choice of an option enters silent mode again, so these are the third and fourth
    // entries.
    Push(L"CmdSilentMode::onRadioButton", {0});
    Push(L"CmdSilentMode::onRadioButton", {1});
    EXPECT_EQ(Lower(SavedScheme().value_or(L"")), kBalanced);

    Push(L"CmdSilentMode::OnDisable");
    EXPECT_EQ(ActiveScheme(), kBalanced);
    // Four entries and one exit: the display manager is told on every entry, even when silent mode
    // was already on.
    EXPECT_THAT(displayManager.Received(),
                ElementsAre(WindowMessage{kSilentChanged, 1, 0}, WindowMessage{kSilentChanged, 1, 0},
                            WindowMessage{kSilentChanged, 1, 0}, WindowMessage{kSilentChanged, 1, 0},
                            WindowMessage{kSilentChanged, 0, 0}));
}

TEST_F(SilentModeTest, DisableRestoresTheSavedSchemeAndFullDriveSpeed) {
    TestWindow displayManager(ovelcmd::kDisplayManagerTitle);
    // Not the Balanced scheme the fixture starts with, so a return to a fixed default would fail
    // the test.
    SetActiveScheme(kHighPerformance);
    Push(L"CmdSilentMode::OnEnable");
    // Removes the low-speed requests of the enable, leaving only those of the disable to compare.
    OddRequests().clear();

    Push(L"CmdSilentMode::OnDisable");

    EXPECT_EQ(Bios(L"SilentMode"), 0u);
    // The off state has an option byte of its own, 0, and not 0x80 or 0x81.
    EXPECT_EQ(Bios(L"SilentOption"), 0u);
    EXPECT_THAT(SpeedRequests(), ElementsAre(kHighSpeedE, kHighSpeedG));
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
    EXPECT_EQ(SilentValue(L"Mode"), 0u);
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 0);
    EXPECT_THAT(displayManager.Received(),
                ElementsAre(WindowMessage{kSilentChanged, 1, 0}, WindowMessage{kSilentChanged, 0, 0}));
}

TEST_F(SilentModeTest, DisableWithoutASavedSchemeLeavesTheActiveOne) {
    SetActiveScheme(kHighPerformance);
    // Nothing was enabled before, so there is no scheme to return to. The drives are still set to
    // full speed and the mode is stored as 0.
    Push(L"CmdSilentMode::OnDisable");
    EXPECT_EQ(ActiveScheme(), kHighPerformance);
    EXPECT_THAT(SpeedRequests(), ElementsAre(kHighSpeedE, kHighSpeedG));
    EXPECT_EQ(SilentValue(L"Mode"), 0u);
    EXPECT_FALSE(SavedScheme().has_value());
}

TEST_F(SilentModeTest, OptionChoiceStoresTheOptionAndSwitchesSilentModeOn) {
    struct Case {
        int isAuto;
        int option;        // SilentOption afterwards
        DWORD stored;      // "Option"
        DWORD biosOption;  // BIOS option byte
    };
    // Only exactly 1 means automatic. A parameter of 2 or -1 is treated like 0: option 0, stored
    // value 1, BIOS byte 0x80.
    const Case cases[] = {{1, 1, 0, 0x81}, {0, 0, 1, 0x80}, {2, 0, 1, 0x80}, {-1, 0, 1, 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isAuto);
        // Starts each case with silent mode off, so the mode of 1 checked below must come from the
        // option command.
        Push(L"CmdSilentMode::OnDisable");
        // Sets the opposite of the expected option, so a leftover value cannot satisfy the check.
        ovelcmd::SilentOption() = 1 - c.option;
        // Created after the disable, so that command's message is not in this window's record.
        TestWindow displayManager(ovelcmd::kDisplayManagerTitle);

        Push(L"CmdSilentMode::onRadioButton", {c.isAuto});

        EXPECT_EQ(ovelcmd::SilentOption(), c.option);
        EXPECT_EQ(SilentValue(L"Option"), c.stored);
        EXPECT_EQ(Bios(L"SilentMode"), 1u);
        EXPECT_EQ(Bios(L"SilentOption"), c.biosOption);
        EXPECT_EQ(SilentValue(L"Mode"), 1u);
        EXPECT_EQ(ovelcmd::SilentModeStatus(), 1);
        EXPECT_EQ(ActiveScheme(), kPowerSaver);
        EXPECT_THAT(displayManager.Received(), ElementsAre(WindowMessage{kSilentChanged, 1, 0}));
    }
    // A client that sets no parameter gets the low option.
    Push(L"CmdSilentMode::OnDisable");
    Push(L"CmdSilentMode::onRadioButton");
    EXPECT_EQ(SilentValue(L"Option"), 1u);
}

TEST_F(SilentModeTest, OptionFunctionsReturnTheDisplayManagersAnswer) {
    EXPECT_EQ(ovelcmd::SetSilentOptionOne(), 0);  // no window
    // The window answers 7, which can come back to the caller only if the message is sent and not
    // posted.
    TestWindow displayManager(ovelcmd::kDisplayManagerTitle, 7);
    EXPECT_EQ(ovelcmd::SetSilentOptionZero(), 7);
}

TEST_F(SilentModeTest, InformationFollowsTheStoredModeNotTheBios) {
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Mode", 1);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"Option", 1);
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\Shiftora", L"CurrentMode", 7);
    // The BIOS says off while the stored mode says on, so the results show which of the two is
    // followed.
    SetBios(L"SilentMode", 0);

    OVELCMD_HANDLE info = Push(L"CmdSilentMode::GetInformation");

    EXPECT_EQ(Result(info, 0), 1);
    EXPECT_EQ(Result(info, 1), 1);
    EXPECT_EQ(Result(info, 2), 0);
    EXPECT_EQ(Result(info, 3), 7);  // passed through as stored
    // The program's CurrentMode value exists, yet result 4 stays 0 until its executable is
    // installed.
    EXPECT_EQ(Result(info, 4), 0);
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 1);
    EXPECT_EQ(ovelcmd::SilentOption(), 0);

    InstallShiftora();
    EXPECT_EQ(Result(Push(L"CmdSilentMode::GetInformation"), 4), 1);
}

TEST_F(SilentModeTest, WithoutTheBiosFunctionsSilentModeIsNotSupportedButStillSwitchesTheScheme) {
    SetBios(L"Fn31.Supported", 0);
    SetBios(L"Fn32.Supported", 0);

    OVELCMD_HANDLE info = Push(L"CmdSilentMode::GetInformation");
    // Mode 2 stands for "not supported", and result 1 drops to 0 along with it.
    EXPECT_EQ(Result(info, 0), 2);
    EXPECT_EQ(Result(info, 1), 0);
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 2);
    EXPECT_EQ(ovelcmd::IsSilentMenuSupported(), 0);

    Push(L"CmdSilentMode::OnEnable");
    EXPECT_EQ(ActiveScheme(), kPowerSaver);
    EXPECT_EQ(SilentValue(L"Mode"), 1u);
    EXPECT_EQ(Bios(L"SilentMode", 0), 0u);  // the BIOS refused the switch
    // The status moves from 2 to 1 although the BIOS refused, in step with the stored mode.
    EXPECT_EQ(ovelcmd::SilentModeStatus(), 1);
}

TEST_F(SilentModeTest, SavedSchemeReadsTheAllZeroGuidForMissingOrBadText) {
    GUID scheme{};
    // The last text is a proper GUID without its braces, and is refused like the others.
    for (const wchar_t* text : {L"", L"not a guid", L"381b4222-f694-41f0-9685-ff5bb260df2e"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(text)));
        testsupport::RegSetString(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"PowerScheme", text);
        // Starts from a GUID that is not zero, so the zeros checked below must have been written
        // by the call.
        scheme = GUID{1, 0, 0, {}};
        ovelcmd::ReadSilentSavedScheme(scheme);
        EXPECT_EQ(scheme, GUID{});
    }
    const GUID highPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
    ovelcmd::SaveSilentSavedScheme(highPerformance);
    EXPECT_EQ(SavedScheme(), L"{8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C}");
    ovelcmd::ReadSilentSavedScheme(scheme);
    EXPECT_EQ(scheme, highPerformance);
    // The eco-mode model stores the same value in lower case.
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, ovelcmd::kSilentModeKey, L"PowerScheme", kHighPerformance);
    // Cleared again so that the result of the read above cannot pass for this one.
    scheme = GUID{};
    ovelcmd::ReadSilentSavedScheme(scheme);
    EXPECT_EQ(scheme, highPerformance);
}

TEST(OddSpeedTest, RequestsFollowThePassThroughLayout) {
    struct Seen {
        DWORD code = 0;
        DWORD inSize = 0;
        SCSI_PASS_THROUGH_DIRECT header{};
        std::vector<BYTE> cdb;
    };
    // The table holds plain function pointers, so its lambdas cannot capture and share their state
    // through statics. These outlive the test body and are therefore reset at the start.
    static std::vector<Seen> seen;
    static UCHAR status = 0;
    seen.clear();
    const ovelcmd::OddDriveIo io = {
        [](const wchar_t* root) -> UINT { return root[0] == L'E' ? DRIVE_CDROM : DRIVE_FIXED; },
        [](const wchar_t*) -> HANDLE { return reinterpret_cast<HANDLE>(0x1045); },
        [](HANDLE, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD*) -> BOOL {
            // Request and reply share one buffer, so what is written below replaces the request in
            // place.
            EXPECT_EQ(in, out);
            EXPECT_EQ(inSize, outSize);
            auto* header = static_cast<SCSI_PASS_THROUGH_DIRECT*>(in);
            // Copies the header and the command bytes now, before the status in the same buffer is
            // changed.
            seen.push_back({code, inSize, *header, std::vector<BYTE>(header->Cdb, header->Cdb + header->CdbLength)});
            header->ScsiStatus = status;
            auto* sense = static_cast<UCHAR*>(in) + header->SenseInfoOffset;
            // In fixed-format SCSI sense data, byte 2 holds the sense key and bytes 12 and 13 the
            // additional code and its qualifier.
            sense[2] = 0x05;
            sense[12] = 0x24;
            sense[13] = 0x01;
            return TRUE;
        },
        [](HANDLE) -> BOOL { return TRUE; }};
    // The engine gets a pointer to a local table, so it has to be reset before this test returns.
    ovelcmd::SetOddDriveIo(&io);

    // F: is reported as fixed here, and only a CD-ROM drive is opened.
    EXPECT_EQ(ovelcmd::OpenDriveDevice(L"F:"), INVALID_HANDLE_VALUE);
    HANDLE drive = ovelcmd::OpenDriveDevice(L"E:");
    ASSERT_EQ(drive, reinterpret_cast<HANDLE>(0x1045));
    unsigned char data[256] = {};
    EXPECT_EQ(ovelcmd::ScsiInquiry(drive, data), 1);
    status = 2;  // check condition
    // With a check condition the call returns 4, and the sense bytes are copied to the start of
    // the caller's data, as the next checks show.
    EXPECT_EQ(ovelcmd::SetDriveSpeed(drive, data, ovelcmd::kOddSpeedLow), 4);
    EXPECT_EQ(data[2], 0x05);
    EXPECT_EQ(data[12], 0x24);
    EXPECT_EQ(data[13], 0x01);
    ovelcmd::SetOddDriveIo(nullptr);

    ASSERT_EQ(seen.size(), 2u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.code, 0x4D014u);
        EXPECT_EQ(s.header.Length, sizeof(SCSI_PASS_THROUGH_DIRECT));
        EXPECT_EQ(s.header.TargetId, 1);
        EXPECT_EQ(s.header.SenseInfoLength, 24);
        EXPECT_EQ(s.header.DataIn, SCSI_IOCTL_DATA_IN);
        EXPECT_EQ(s.header.TimeOutValue, 60u);
        EXPECT_EQ(s.header.DataBuffer, data);
        // The buffer must have room for the 24 sense bytes behind the offset given in the header.
        EXPECT_GE(s.inSize, s.header.SenseInfoOffset + 24);
    }
    // 96 is the 0x60 in the inquiry's length byte.
    EXPECT_EQ(seen[0].header.DataTransferLength, 96u);
    EXPECT_EQ(seen[0].cdb, (std::vector<BYTE>{0x12, 0, 0, 0, 0x60, 0}));
    // The speed request names 256 bytes, so a caller must pass a buffer of at least that size.
    EXPECT_EQ(seen[1].header.DataTransferLength, 256u);
    EXPECT_EQ(seen[1].cdb, (std::vector<BYTE>{0xFF, 0x07, 0xB0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0xAA}));
}

TEST(OddSpeedTest, OnlyCdRomDrivesAreAsked) {
    // The record is shared by all tests of the process, so earlier requests are dropped first.
    OddRequests().clear();
    ovelcmd::SetOddDriveIo(&RecordingDrives());
    ovelcmd::ApplyOddSpeed(1);
    ovelcmd::SetOddDriveIo(nullptr);
    // Each drive is finished, inquiry first and speed second, before the next one is asked.
    EXPECT_THAT(OddRequests(), ElementsAre(L"E: 12 00 00 00 60 00", kLowSpeedE, L"G: 12 00 00 00 60 00", kLowSpeedG));
}

}  // namespace
}  // namespace bios2test
