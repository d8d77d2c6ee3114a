// The display BIOS access over the BIOS-interface stand-in.
#include "panel_fixture.h"

#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/display/panel_commands.h>

#include <cstring>

namespace paneltest {
namespace {

using namespace ovelcmd::display;

constexpr std::size_t kBlock = 65536;
// Ten characters. The copies into a block take at most these ten and leave out the terminating
// zero.
constexpr char kMarker[] = "$KORVANEPC";

// A BIOS data block with a marker at `at` and a text `gap` bytes after the
// marker's first byte.
std::vector<unsigned char> BlockWith(std::size_t at, std::size_t gap, const char* text) {
    std::vector<unsigned char> block(kBlock, 0);
    // The copy is cut at the block's end, so a marker placed fewer than ten bytes before it would
    // be incomplete rather than written past the buffer.
    std::memcpy(block.data() + at, kMarker, std::min<std::size_t>(10, kBlock - at));
    // Text bytes that would fall past the block are dropped. At kBlock - 42 with a gap of 11 the
    // text starts 31 bytes before the end, so DISPMGR still lands whole.
    if (text)
        for (std::size_t i = 0; text[i] && at + gap + i < kBlock; ++i) block[at + gap + i] = text[i];
    return block;
}

class BiosAccessTest : public PanelTest {};

// The text field is the 32 bytes starting 11 bytes after the marker's first byte, so a marker
// needs 11 + 32 = 43 bytes. kBlock - 43 is therefore the last place that counts, and kBlock - 42
// is turned down although DISPMGR itself is in the block. 25 letters before DISPMGR put it in the
// last 7 of the 32 bytes, while 32 characters before it push it outside. With a gap of 16 the
// field begins with zeros and reads as empty.
TEST_F(BiosAccessTest, DisplayManagerMarkerIsSoughtOnlyWhereItsTextFits) {
    struct Case {
        const char* name;
        std::vector<unsigned char> block;
        bool named;
    } rows[] = {
        {"no marker", std::vector<unsigned char>(kBlock, 0), false},
        {"text one byte after the marker", BlockWith(100, 11, "OEM DISPMGR 2.0"), true},
        {"DISPMGR at the text's last bytes", BlockWith(100, 11, "ABCDEFGHIJKLMNOPQRSTUVWXYDISPMGR"), true},
        {"DISPMGR past the 32 bytes", BlockWith(100, 11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345DISPMGR"), false},
        {"the text ends at its first zero", BlockWith(100, 11 + 5, "DISPMGR"), false},
        {"last position whose text fits", BlockWith(kBlock - 43, 11, "DISPMGR"), true},
        {"text would run past the end", BlockWith(kBlock - 42, 11, "DISPMGR"), false},
        {"marker at the block's end", BlockWith(kBlock - 10, 11, nullptr), false},
    };
    for (const Case& c : rows) EXPECT_EQ(BiosDataNamesDisplayManager(c.block.data(), c.block.size()), c.named) << c.name;

    // Only the first marker counts.
    std::vector<unsigned char> two = BlockWith(200, 11, "DISPMGR");
    // This marker lies before the one at 200 and has only zeros behind it, so the search must stop
    // here and not go on to the text at 211.
    std::memcpy(two.data() + 100, kMarker, 10);
    EXPECT_FALSE(BiosDataNamesDisplayManager(two.data(), two.size()));
}

TEST_F(BiosAccessTest, ExitStepSendsTheDisplayManagerControlsUnlessTheBiosNamesIt) {
    struct Case {
        const char* name;
        // Null gives a block of 64 zero bytes, without even a marker.
        const char* text;
        std::vector<std::wstring> exitCalls;
    } rows[] = {
        {"no announcement", nullptr, {L"09: 83", L"09: 82"}},
        {"DISPMGR announced", "DISPMGR", {}},
    };
    for (const Case& c : rows) {
        const std::vector<unsigned char> block = c.text ? BlockWith(0, 11, c.text) : std::vector<unsigned char>(64, 0);
        simnb::SetBinary(L"Bios", L"BiosData", block.data(), block.size());
        DisplayBiosAccess access;
        // A first load returns 0, and so does one that finds no library, so the loaded flag is
        // what tells success.
        EXPECT_EQ(LoadDisplayBiosInterface(access), 0) << c.name;
        EXPECT_TRUE(access.loaded) << c.name;
        EXPECT_EQ(LoadDisplayBiosInterface(access), 1) << c.name << ": a second load loads nothing";
        // Drops whatever loading logged, so that the list compared below comes from the exit step
        // alone.
        ClearBiosCalls();
        RunDisplayBiosExitStep(access);
        EXPECT_EQ(BiosCalls(0x09), c.exitCalls) << c.name;
        // The module is let go in both rows, whether or not the controls were sent.
        EXPECT_EQ(access.module, nullptr) << c.name;
    }
}

TEST_F(BiosAccessTest, DeviceStatusIsTriedSixTimesOnARefusal) {
    DisplayBiosAccess access;
    unsigned char bytes[5] = {1, 1, 1, 2, 2};
    // Not loaded: no call, and no success.
    EXPECT_EQ(CallDeviceStatusFunction(access, bytes), 0);
    EXPECT_TRUE(BiosCalls(0x6A).empty());
    EXPECT_EQ(InitDeviceStatusBios(access), 0);

    ASSERT_EQ(LoadDisplayBiosInterface(access), 0);
    ClearBiosCalls();
    SetBios(L"Fn6A.Refuse", 1);
    EXPECT_EQ(CallDeviceStatusFunction(access, bytes), 0);
    // The refused reply's bytes go back with the next try.
    const std::vector<std::wstring> calls = BiosCalls(0x6A);
    // The first try and five repeats, after which the refusal is reported as 0.
    ASSERT_EQ(calls.size(), 6u);
    // Only the first try has the bytes given above; later ones carry what the refusal wrote into
    // the array.
    EXPECT_EQ(calls.front(), L"6A: 01 01 01 02 02");

    simnb::DeleteValue(L"Bios", L"Fn6A.Refuse");
    ClearBiosCalls();
    // A fresh array, because the refused calls may have changed the first one.
    unsigned char on[5] = {1, 1, 1, 2, 2};
    EXPECT_EQ(CallDeviceStatusFunction(access, on), 1);
    // An accepted call ends the tries at once.
    EXPECT_EQ(BiosCalls(0x6A).size(), 1u);
}

TEST_F(BiosAccessTest, RadioPowerIsOffWhenTheCallFailsOrNothingIsLoaded) {
    DisplayBiosAccess access;
    EXPECT_EQ(GetRfOnOffStatus(access), 0);
    ASSERT_EQ(LoadDisplayBiosInterface(access), 0);
    SetBios(L"WirelessPower", 1);
    EXPECT_EQ(GetRfOnOffStatus(access), 1);
    SetBios(L"WirelessPower", 0);
    EXPECT_EQ(GetRfOnOffStatus(access), 0);
    SetBios(L"WirelessPower", 1);
    // The power was set back to 1 just before, so the 0 expected next can only come from the
    // failing call.
    SetBios(L"Fn75.Status", 7);
    EXPECT_EQ(GetRfOnOffStatus(access), 0);
}

// Runs in a process of its own: a library once loaded stays loaded.
class MissingBiosLibraryTest : public PanelTest {};

TEST_F(MissingBiosLibraryTest, LeavesTheAccessUnloadedAndTheProcessRunning) {
    // Has to be set before the load, which is when the library is looked for.
    SetBios(L"Absent", 1);
    DisplayBiosAccess access;
    EXPECT_EQ(LoadDisplayBiosInterface(access), 0);
    EXPECT_FALSE(access.loaded);
    int value = 1;
    // Calls through an unloaded access return 0 and send nothing, so callers need no check of
    // their own.
    EXPECT_EQ(CallBiosByteFunction(access, value, 0x2E), 0);
    unsigned char radios[3] = {};
    EXPECT_EQ(CheckRadioDevicesExist(access, radios), 0);
    EXPECT_EQ(SetMuteLedBios(access, 1), 0);
    EXPECT_TRUE(BiosCalls(0x2E).empty());
    CmdLCDBacklitOnOff::GetStatus status;
    // The command takes no access argument. It uses the shared one, which nothing has loaded in
    // this process, hence 2.
    status.Run();
    EXPECT_EQ(Result(status), 2);
}

TEST_F(BiosAccessTest, RadiosNotRegisteredReadAsAbsent) {
    // Neither 3G nor BT registered on this machine's wifimanager key.
    HKEY key = nullptr;
    // Opens the key or creates it, so the test also runs on a machine that never had one.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Korvane\\pdlcore\\wifimanager", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD saved3g = 0, savedBt = 0, size = sizeof(DWORD);
    // The flag keeps a missing value apart from a stored 0, so that the end of the test puts back
    // only what was there.
    const bool had3g = ::RegQueryValueExW(key, L"3G", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved3g), &size) == 0;
    // The query overwrites size with the length it found, so it is set again before the next one.
    size = sizeof(DWORD);
    const bool hadBt = ::RegQueryValueExW(key, L"BT", nullptr, nullptr, reinterpret_cast<BYTE*>(&savedBt), &size) == 0;
    ::RegDeleteValueW(key, L"3G");
    ::RegDeleteValueW(key, L"BT");

    SetBios(L"Wlan", 1);
    SetBios(L"Wwan", 1);
    SetBios(L"Bluetooth", 1);
    DisplayBiosAccess access;
    ASSERT_EQ(LoadDisplayBiosInterface(access), 0);
    unsigned char radios[3] = {};
    EXPECT_EQ(CheckRadioDevicesExist(access, radios), 1);
    EXPECT_EQ(radios[0], 1);
    // 2 means absent. The BIOS reports all three radios as present, but for these two the missing
    // registration decides.
    EXPECT_EQ(radios[1], 2);
    EXPECT_EQ(radios[2], 2);
    SetBios(L"Wlan", 2);
    // With Wlan gone as well no radio is left, and the result falls from 1 to 0.
    EXPECT_EQ(CheckRadioDevicesExist(access, radios), 0);

    if (had3g) ::RegSetValueExW(key, L"3G", 0, REG_DWORD, reinterpret_cast<BYTE*>(&saved3g), sizeof(DWORD));
    if (hadBt) ::RegSetValueExW(key, L"BT", 0, REG_DWORD, reinterpret_cast<BYTE*>(&savedBt), sizeof(DWORD));
    ::RegCloseKey(key);
}

TEST_F(BiosAccessTest, BacklightCommandsGoThroughTheLoadedAccess) {
    // Unloaded: the status is 2 and the switches reach nothing.
    CmdLCDBacklitOnOff::OnDisable().Run();
    CmdLCDBacklitOnOff::GetStatus unloaded;
    unloaded.Run();
    EXPECT_EQ(Result(unloaded), 2);
    EXPECT_TRUE(BiosCalls(0x2E).empty());

    // The load goes into the shared access because the commands find it there; a local one would
    // leave them at status 2.
    ASSERT_EQ(LoadDisplayBiosInterface(TheDisplayBiosAccess()), 0);
    struct Step {
        bool enable;
        int status;
    } steps[] = {{false, 0}, {true, 1}, {false, 0}};
    for (const Step& s : steps) {
        if (s.enable) CmdLCDBacklitOnOff::OnEnable().Run();
        else CmdLCDBacklitOnOff::OnDisable().Run();
        CmdLCDBacklitOnOff::GetStatus status;
        status.Run();
        EXPECT_EQ(Result(status), s.status) << s.enable;
    }
    // The log is not cleared in this test, so the list also shows that the early switch and the
    // status queries added no 2E call. Off carries no request byte, on carries 01.
    EXPECT_EQ(BiosCalls(0x2E), (std::vector<std::wstring>{L"2E:", L"2E: 01", L"2E:"}));

    // A failing BIOS call reads as 2.
    SetBios(L"Fn2D.Status", 7);
    CmdLCDBacklitOnOff::GetStatus failed;
    failed.Run();
    EXPECT_EQ(Result(failed), 2);
}

}  // namespace
}  // namespace paneltest
