// DockChime and DockWatch as real processes: DockChime loads the SetupAPI
// stand-in (its own DLL override), whose devices live in the simulated
// notebook; DockWatch watches the keyboard HID driver's device list.
#include <testsupport/icons.h>
#include <testsupport/process.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>
#include <testsupport/window.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Korvane\\OvelSettings";
constexpr wchar_t kEnumKey[] = L"SYSTEM\\CurrentControlSet\\Services\\kbdhid\\Enum";
// DockChime writes its setting through the 32-bit view, so the tests must read and write there
// too.
constexpr REGSAM k32 = KEY_WOW64_32KEY;
// Carries the same vendor and product numbers as device d3, the one in the "Setup" section.
constexpr wchar_t kDockDevice[] = L"HID\\VID_04F3&PID_0740&MI_00\\7&2a8f&0&0000";
// The byte DockChime writes for a silenced device, here widened to a DWORD.
constexpr DWORD kSilent = 0xFF;

// d0 and d1 match the "OnOff" entry in their first 21 characters (d0's first
// id is longer, d1 is in lower case), d2 is listed only after a gap, d3 is
// the "Setup" device.
const std::vector<std::wstring> kDevices = {
    L"USB\\VID_1234&PID_5678&MI_00|USB\\VID_1234&PID_5678",
    L"usb\\vid_1234&pid_5678",
    L"USB\\VID_9999&PID_0001",
    L"HID\\VID_04F3&PID_0740&MI_00",
};
// Key 2 is left out on purpose: reading stops there, so d2 under key 3 must stay untouched. The
// REV_0100 part lies beyond the 21 compared characters.
constexpr char kIni[] =
    "[OnOff]\r\n1=USB\\VID_1234&PID_5678&REV_0100\r\n3=USB\\VID_9999&PID_0001\r\n"
    "[Setup]\r\n1=HID\\VID_04F3&PID_0740\r\n";

using Properties = std::vector<std::optional<DWORD>>;

// Slot i belongs to kDevices[i]. An empty slot means the property is not set, which is how /On
// leaves a device.
Properties DeviceProperties() {
    Properties out;
    for (std::size_t i = 0; i < kDevices.size(); ++i)
        out.push_back(simnb::GetDword(L"Devices", L"NoConnectSound." + std::to_wstring(i)));
    return out;
}
// An empty slot deletes the value, so a case sets the complete state and inherits nothing from the
// case before.
void SetDeviceProperties(const Properties& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::wstring name = L"NoConnectSound." + std::to_wstring(i);
        if (values[i]) simnb::SetDword(L"Devices", name, *values[i]);
        else simnb::DeleteValue(L"Devices", name);
    }
}

std::optional<DWORD> Setting(const wchar_t* name) {
    return testsupport::RegGetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, k32);
}
// An empty value removes the setting, which lets a test tell "not written" from a written 0.
void PutSetting(const wchar_t* name, std::optional<DWORD> value) {
    if (value) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, name, *value, k32);
    else testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, k32);
}

// Values change in place, as the driver changes them: the key stays.
void SetDocked(bool docked) {
    // Entry 0 is a keyboard that is not the dock, so the list is not empty even when undocked.
    testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEnumKey, L"0", L"HID\\VID_1111&PID_0001\\1&0");
    if (docked) testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEnumKey, L"1", kDockDevice);
    else testsupport::RegDeleteValue(HKEY_LOCAL_MACHINE, kEnumKey, L"1");
    // Count is written last: when docking, entry 1 is already there once Count says 2.
    testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kEnumKey, L"Count", docked ? 2 : 1);
}

// A failed ASSERT leaves just this helper; the calling test or SetUp runs on.
void WriteFileText(const std::wstring& path, const std::string& text) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Polls every 50 ms and asks once more after the time is up. The unsigned difference stays right
// when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
template <typename Pred>
bool WaitFor(Pred pred, DWORD ms = 60000) {
    for (const DWORD start = ::GetTickCount(); !pred(); ::Sleep(50))
        if (::GetTickCount() - start > ms) return pred();
    return true;
}

// The tests share one list file, one settings key, one keyboard list and one window title, so they
// must run one after another. SetUp puts all of it into a known state: list written, settings
// absent, undocked.
class DockToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        simnb::SetLines(L"Devices", L"HardwareIds", kDevices);
        WriteFileText(Ini(), kIni);
        for (const wchar_t* name : {L"DockSound_on", L"DockConnectionForPatch", L"DockConnectionSound_Reserv"})
            PutSetting(name, {});
        SetDocked(false);
    }
    void TearDown() override {
        // A watch left over from a failed test would make the next one end at once as a second
        // instance, so it is asked to close.
        if (HWND left = ::FindWindowW(nullptr, L"_DockWatch_")) ::PostMessageW(left, WM_CLOSE, 0, 0);
        ::DeleteFileW(Ini().c_str());
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEnumKey);
        for (const wchar_t* name : {L"DockSound_on", L"DockConnectionForPatch", L"DockConnectionSound_Reserv"})
            PutSetting(name, {});
    }
    // DockChime reads the list from its own folder, so the file has to be written beside the
    // programs.
    static std::wstring Ini() { return testsupport::SuiteDir() + L"DockingUSB.ini"; }
    // Exit code 0 comes back for every option, even an unknown one. It shows a normal end; what
    // was done must be read from the device properties.
    static void Chime(const wchar_t* option) {
        const auto r = testsupport::RunProgram(L"DockChime.exe", {option}, 60000);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, 0u);
    }
    // The settings DockWatch starts with; the key exists in every case.
    static void Start(std::optional<DWORD> forPatch, std::optional<DWORD> soundOn, std::optional<DWORD> reserved) {
        // Marker is there to create the key. The three calls below may all be deletions, which
        // would not create it.
        testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Marker", 1, k32);
        PutSetting(L"DockConnectionForPatch", forPatch);
        PutSetting(L"DockSound_on", soundOn);
        PutSetting(L"DockConnectionSound_Reserv", reserved);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so both still work on
    // this simulated instance.
    testsupport::ScopedSimInstance sim_{L"dock-tools"};
};

// /On starts with all four devices silent to show that d2 and d3 are left alone. /Setup reaches d3
// and nothing else. The last two rows differ from real options in letter case, and wmain ignores
// them.
TEST_F(DockToolsTest, SwitchesActOnTheListedDevices) {
    const struct {
        const wchar_t* option;
        Properties before, after;
    } cases[] = {
        {L"/Off", {{}, {}, {}, {}}, {kSilent, kSilent, {}, {}}},
        {L"/On", {kSilent, kSilent, kSilent, kSilent}, {{}, {}, kSilent, kSilent}},
        {L"/Setup", {{}, {}, {}, {}}, {{}, {}, {}, kSilent}},
        {L"/on", {{}, {}, {}, {}}, {{}, {}, {}, {}}},
        {L"/OFF", {{}, {}, {}, {}}, {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.option));
        SetDeviceProperties(c.before);
        Chime(c.option);
        EXPECT_EQ(DeviceProperties(), c.after);
    }
    EXPECT_FALSE(Setting(L"DockSound_on")) << "only /Check reports";
}

// Each listed device writes the setting in turn. In the first case d0 writes 0 and d1 then writes
// 1; in the second the order of the values is reversed.
TEST_F(DockToolsTest, CheckReportsTheLastListedDevice) {
    const struct {
        Properties devices;
        DWORD soundOn;
    } cases[] = {
        {{kSilent, {}, {}, {}}, 1},        // d1 walked last, never set
        {{{}, kSilent, {}, {}}, 0},
        {{{}, {}, kSilent, kSilent}, 1},   // d2 and d3 are not "OnOff" devices
    };
    for (const auto& c : cases) {
        SetDeviceProperties(c.devices);
        Chime(L"/Check");
        // The setting is not cleared between cases, but the expected values go 1, 0, 1, so a value
        // left from the case before would fail.
        EXPECT_EQ(Setting(L"DockSound_on"), c.soundOn);
    }
    // Cleared first, so that its absence afterwards proves that nothing was written. Without the
    // file no device is listed and Report does not run.
    PutSetting(L"DockSound_on", {});
    ::DeleteFileW(Ini().c_str());
    Chime(L"/Check");
    EXPECT_FALSE(Setting(L"DockSound_on")) << "no list, nothing written";
}

// DockConnectionForPatch is absent at the start and must be 2 at the end, the value the other
// tests begin with.
TEST_F(DockToolsTest, WatchStartedDockedRunsTheSetupAndEnds) {
    SetDocked(true);
    Start({}, 1, {});
    const auto r = testsupport::RunProgram(L"DockWatch.exe", {}, 60000);
    ASSERT_TRUE(r.finished);
    // Polled, because the property may change only after the watch itself has ended.
    EXPECT_TRUE(WaitFor([] { return DeviceProperties()[3] == kSilent; }));
    EXPECT_EQ(Setting(L"DockConnectionForPatch"), 2u);
}

TEST_F(DockToolsTest, WatchWithNothingToDoEndsAtOnce) {
    // Undocked, with no change waiting: DockConnectionSound_Reserv is 0.
    Start(2, 1, 0);
    const auto r = testsupport::RunProgram(L"DockWatch.exe", {}, 60000);
    ASSERT_TRUE(r.finished);
    // A switch the watch had started would run now, and act before its end.
    testsupport::WaitForProgramsNamedToEnd(L"DockChime.exe", 60000);
    EXPECT_EQ(DeviceProperties(), (Properties{{}, {}, {}, {}}));
}

// DockSound_on 0 with DockConnectionSound_Reserv 1 is a waiting switch to silent, so d0 and d1
// must end up silent.
TEST_F(DockToolsTest, WatchAppliesThePendingChangeWhenTheDockArrives) {
    Start(2, 0, 1);
    testsupport::Process watch;
    ASSERT_TRUE(watch.Start(testsupport::SuiteDir() + L"DockWatch.exe", {}));
    // The window shows that the watch is up while still undocked. Docking earlier could let it
    // start docked and test another path.
    ASSERT_NE(testsupport::WaitForWindow(L"_DockWatch_", {}, 60000), nullptr);

    // A second instance ends at once and leaves the first running.
    const auto second = testsupport::RunProgram(L"DockWatch.exe", {}, 60000);
    EXPECT_TRUE(second.finished);
    // A wait of 0 ms just asks: false means the first watch is still running.
    EXPECT_FALSE(watch.Wait(0));

    SetDocked(true);
    EXPECT_TRUE(watch.Wait(60000)) << "ends once the dock is there";
    EXPECT_TRUE(WaitFor([] { return DeviceProperties()[0] == kSilent && DeviceProperties()[1] == kSilent; }));
    // Read without polling, so the watch must have cleared the setting by the time it ends.
    EXPECT_EQ(Setting(L"DockConnectionSound_Reserv"), 0u);
}

// The driver changes the list in several writes. A change that lands while
// the watch reads the list still reaches it: the dock keyboard comes with the
// last writes of a burst.
TEST_F(DockToolsTest, WatchSeesTheDockInTheLastWritesOfABurst) {
    // Whether a write lands during a read depends on timing, so one round could pass by luck.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        SetDocked(false);
        // The round before has cleared the waiting change, so it is set again for each watch.
        Start(2, 0, 1);
        testsupport::Process watch;
        ASSERT_TRUE(watch.Start(testsupport::SuiteDir() + L"DockWatch.exe", {}));
        ASSERT_NE(testsupport::WaitForWindow(L"_DockWatch_", {}, 60000), nullptr);
        // A hundred changes that do not bring the dock keep the watch busy reading; the dock entry
        // follows directly.
        for (DWORD i = 0; i < 100; ++i)
            testsupport::RegSetString(HKEY_LOCAL_MACHINE, kEnumKey, L"0",
                                      L"HID\\VID_1111&PID_0001\\" + std::to_wstring(i));
        SetDocked(true);
        EXPECT_TRUE(watch.Wait(60000)) << "ends once the dock is there";
        EXPECT_EQ(Setting(L"DockConnectionSound_Reserv"), 0u);
        // Reached while still running only if the watch missed the dock. It must be closed, or the
        // watch of the next round would end as a second instance.
        if (!watch.Wait(0)) {
            if (HWND left = ::FindWindowW(nullptr, L"_DockWatch_")) ::PostMessageW(left, WM_CLOSE, 0, 0);
            watch.Wait(60000);
        }
    }
}

// The dock does not arrive in this test, so WM_CLOSE is what ends the watch. The window is hidden
// but can still be found by its title.
TEST_F(DockToolsTest, CloseEndsTheWatchWhileMonitoring) {
    Start(2, 1, 1);
    testsupport::Process watch;
    ASSERT_TRUE(watch.Start(testsupport::SuiteDir() + L"DockWatch.exe", {}));
    HWND window = testsupport::WaitForWindow(L"_DockWatch_", {}, 60000);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(::IsWindowVisible(window));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(watch.Wait(60000));
    // Closing must not count as applying the change: a later watch still finds the 1.
    EXPECT_EQ(Setting(L"DockConnectionSound_Reserv"), 1u) << "the change still waits";
}

// The program carries its icon 128 in the small and the large size, and its
// window and window class show them.
TEST_F(DockToolsTest, WatchCarriesItsIcon) {
    const std::wstring program = testsupport::SuiteDir() + L"DockWatch.exe";

    // Undocked with a change waiting, the watch keeps running, so its window lasts long enough to
    // be read.
    Start(2, 1, 1);
    testsupport::Process watch;
    ASSERT_TRUE(watch.Start(program, {}));
    HWND window = testsupport::WaitForWindow(L"_DockWatch_", {}, 60000);
    ASSERT_NE(window, nullptr);
    // Read before the close is posted, since the window and its class icons are gone once the
    // program ends.
    const auto icons = testsupport::ReadWindowIcons(window);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(watch.Wait(60000));
    // An empty text means no difference from icon 128 in the program file.
    EXPECT_EQ(testsupport::IconDifference(icons, program, 128, true), "");
}

// Without DockChime beside it the start fails and the change keeps waiting.
TEST_F(DockToolsTest, AFailedStartKeepsThePendingChange) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps the folders of parallel test runs apart.
    const std::wstring folder = std::wstring(temp) + L"ovel-dockwatch-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // Only DockWatch.exe is copied, so it finds no DockChime beside it.
    const std::wstring copy = folder + L"\\DockWatch.exe";
    ASSERT_TRUE(::CopyFileW((testsupport::SuiteDir() + L"DockWatch.exe").c_str(), copy.c_str(), FALSE));
    // Docked before the start, so the watch tries to apply the change right away instead of
    // waiting.
    SetDocked(true);
    Start(2, 1, 1);
    testsupport::Process watch;
    ASSERT_TRUE(watch.Start(copy, {}));
    EXPECT_TRUE(watch.Wait(60000));
    // A successful run sets this to 0. The 1 that remains lets a later watch try again.
    EXPECT_EQ(Setting(L"DockConnectionSound_Reserv"), 1u);
    EXPECT_EQ(Setting(L"DockConnectionForPatch"), 2u);
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace
