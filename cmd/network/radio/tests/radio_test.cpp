// The radio modules in this process over the BIOS stand-in, the simulated
// WMI answers and the prefix's registry and services: the module lists and
// both matchers, the kept-radio restores, the Bluetooth services around the
// radio, the airplane indicator monitor and the airplane toggle's steps.
#include <ovelcmd/network/radio.h>
#include <ovelcmd/network/wireless_network.h>

#include <ovelcmd/display/display_bios_access.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/system/hotkey_toggles.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovelbase/Timer.h>

#include <testsupport/simstate.h>
#include <testsupport/ui.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace ovelcmd;

namespace {

// Drives the radio code by direct calls in the test process and judges it by the traces it leaves:
// registry values, simulated BIOS states, the ordered log of BIOS calls, service states and
// recorded waits. RadioTest prepares the simulated machine, turns sleeps into entries in g_waits
// and points the module lists at a temporary folder; the monitor and toggle fixtures build on it.
// A test sets the state, calls the code and reads the traces back, often clearing the call log in
// between. Registry values and hooks outlive a test object, so TearDown has to clear them.
constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";
// Both query strings serve as value names in the simulated WMI state, where SetLines stores the
// device ids a query answers with. They must equal what the matchers ask for to the character, or
// the matchers see no devices.
constexpr wchar_t kBluetoothDeviceIds[] =
    L"Win32_PNPEntity WHERE ClassGuid = '{e0cbf06c-cd8b-4647-bb8a-263b43f0f974}'.DeviceID";
constexpr wchar_t kUsbDeviceIds[] =
    L"Win32_PNPEntity WHERE ClassGuid = '{36fc9e60-c465-11cf-8056-444553540000}'.DeviceID";
constexpr wchar_t kUsbEnum[] = L"SYSTEM\\CurrentControlSet\\Enum\\USB\\";

// Collects the milliseconds of waits that go through the hooks, in order, so a test can check that
// a wait was asked for without spending the time. SetUp empties it; a test with several phases
// clears it between them.
std::vector<DWORD> g_waits;
void RecordWait(DWORD ms) { g_waits.push_back(ms); }

// A missing value, a wrong type and a failed read all give the fallback. Its default 0xFFFFFFFF
// lies outside the values these tests store, so comparing with it checks that a value was never
// written.
DWORD ReadDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD fallback = 0xFFFFFFFF) {
    DWORD value = 0, size = sizeof(value);
    if (::RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return fallback;
    return value;
}

void WriteDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) {
    ::RegSetKeyValueW(root, key, name, REG_DWORD, &value, sizeof(value));
}

void DeleteValue(HKEY root, const wchar_t* key, const wchar_t* name) { ::RegDeleteKeyValueW(root, key, name); }

// Keeps the logged order, which the sequence tests depend on. The match is on the start of the
// line, so "7A: 82 E6" also picks up "7A: 82 E6 01". The log grows until its value is deleted, so
// calls from setup count unless a test clears it first.
std::vector<std::wstring> BiosCalls(const wchar_t* prefix) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The 0xFF default differs from the states 0, 1 and 2 used here, so a state that was never set
// fails a comparison instead of passing as off.
DWORD BiosState(const wchar_t* name) { return simnb::GetDword(L"Bios", name, 0xFF); }

// The process id keeps two test processes running at once from sharing list files. A folder that
// already exists is simply used again, since the result of the creation is not looked at.
std::wstring TempFolder(const wchar_t* tag) {
    wchar_t base[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + L"ovel-radio-" + tag + L"-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The attribute is reset first because CREATE_ALWAYS is refused on an existing read-only file, and
// one test leaves its list read-only. On a path that does not exist yet the reset fails without
// effect.
void WriteText(const std::wstring& path, const std::string& text) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed assertion here returns from this helper only; the calling test is marked as failed
    // but carries on with whatever list was there before.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Each failure on the way, such as a service that is not installed, reads as not running. A
// service that is still starting or stopping also gives false, because only SERVICE_RUNNING
// counts.
bool ServiceRunning(const wchar_t* name) {
    SC_HANDLE manager = ::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? ::OpenServiceW(manager, name, SERVICE_QUERY_STATUS) : nullptr;
    SERVICE_STATUS status = {};
    const bool running = service && ::QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    if (service) ::CloseServiceHandle(service);
    if (manager) ::CloseServiceHandle(manager);
    return running;
}

// Gives up after 60 seconds without reporting it, so callers that depend on the state have to
// check it themselves afterwards.
void WaitForServiceState(const wchar_t* name, bool running) {
    testsupport::WaitFor([&] { return ServiceRunning(name) == running; }, 60000);
}

// Base fixture for the tests that call the radio functions. Googletest builds a new object for
// each test, so machine_ exists before SetUp and is destroyed after TearDown, and both may use the
// simulated state.
class RadioTest : public testing::Test {
protected:
    void SetUp() override {
        g_waits.clear();
        // Both hooks feed the same list, so a test sees waits of the radio code and of the TIRN
        // code in one order. Without them the service waits would really be slept through.
        SetRadioSleep(&RecordWait);
        SetTirnSleep(&RecordWait);
        // The radio modules see Bluetooth and 3G present (HwFeat and the
        // display BIOS access read these flags).
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            WriteDword(root, kWifiManagerKey, L"BT", 1);
            WriteDword(root, kWifiManagerKey, L"3G", 1);
        }
        // The folder is set before a test writes its lists, because ModuleListPath and WriteList
        // must lead to the same file for the code under test to see them.
        folder_ = TempFolder(L"lists");
        SetModuleListFolder(folder_);
    }
    void TearDown() override {
        // Dropping the hooks comes first: one test installs a hook that writes through a pointer
        // to its own local variable, which is gone by now.
        SetRadioSleep(nullptr);
        SetTirnSleep(nullptr);
        SetModuleListFolder(L"");
        // The read-only attribute has to go before the delete, which Windows refuses otherwise,
        // and the lists have to go before RemoveDirectoryW, which takes only an empty folder.
        for (const wchar_t* list : {kBluetoothModuleList, kModem3GModuleList}) {
            const std::wstring path = folder_ + L"\\" + list;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
        ::RemoveDirectoryW(folder_.c_str());
        // These values are absent at the start of the next test, which matters to checks that
        // expect 0xFFFFFFFF for a choice that was never stored.
        for (const wchar_t* v : {L"BTKeepStatus", L"Status_BT", L"3GKeepStatus", L"Status_3G", L"WifiKeepStatus",
                                 L"Status_WIFI"})
            DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, v);
        for (const wchar_t* v : {L"FirstOOBE", L"BT", L"3G"}) DeleteValue(HKEY_LOCAL_MACHINE, kWifiManagerKey, v);
        // Other programs' hardware library reads these at its load.
        for (const wchar_t* v : {L"BT", L"3G"}) DeleteValue(HKEY_CURRENT_USER, kWifiManagerKey, v);
        DeleteValue(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus");
    }
    void WriteList(const wchar_t* name, const std::string& text) { WriteText(folder_ + L"\\" + name, text); }

    testsupport::ScopedSimInstance machine_{L"radio"};
    std::wstring folder_;
};

// ---- Module lists and matchers ----

TEST_F(RadioTest, ModuleListsAreReadAsTheirCountAndTheFileAllow) {
    // One character over the limit. The matching case pairs it with an id of exactly 127
    // characters, which is kept, so both sides of the limit are covered.
    const std::string longId(128, 'A');
    const struct {
        const char* name;
        std::string text;
        std::vector<std::wstring> ids;
    } cases[] = {
        {"count then ids on lines and blanks", "3\nVID_0A5C&PID_21E1\r\nUSB\\VID_1  X\n", {L"VID_0A5C&PID_21E1", L"USB\\VID_1", L"X"}},
        {"fewer ids than the count", "5\nA B\n", {L"A", L"B"}},
        {"more ids than the count", "1\nA B\n", {L"A"}},
        {"an id over 127 characters is skipped", "3\n" + longId + " " + std::string(127, 'B') + " C", {std::wstring(127, L'B'), L"C"}},
        {"count 0", "0\nA\n", {}},
        {"no count", "A B\n", {}},
        {"empty file", "", {}},
    };
    // The first number caps the ids that are read: with 5 and two ids the result has two, with 1
    // and two ids only A is returned. Text where the count belongs gives an empty list, just like
    // an empty file. A missing file, checked after the loop, does the same.
    for (const auto& c : cases) {
        WriteList(kBluetoothModuleList, c.text);
        EXPECT_EQ(ReadModuleList(ModuleListPath(kBluetoothModuleList)), c.ids) << c.name;
    }
    EXPECT_TRUE(ReadModuleList(folder_ + L"\\missing.dat").empty());
}

TEST_F(RadioTest, AReadOnlyListIsRead) {
    WriteList(kBluetoothModuleList, "1\nVID_0A5C&PID_21E1\n");
    const std::wstring path = ModuleListPath(kBluetoothModuleList);
    // A reader that asked for write access would be refused on this file, so the test holds the
    // list reading to read access alone. TearDown clears the attribute again.
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReadModuleList(path), std::vector<std::wstring>{L"VID_0A5C&PID_21E1"});
}

TEST_F(RadioTest, DeviceIdsMatchListIdsAsCaseSensitiveSubstrings) {
    // Two id styles, USB and PCI, are searched for anywhere in the device id. Two of the false
    // cases do contain a listed id and are still turned down: one also holds VEN_8086, the other
    // ROOT_HUB. The lower-case one fails on case alone, and PID_21E2 differs in its last digit.
    const std::vector<std::wstring> ids = {L"VID_0A5C&PID_21E1", L"PCI\\VEN_14E4"};
    const struct {
        const wchar_t* device;
        bool matches;
    } cases[] = {
        {L"USB\\VID_0A5C&PID_21E1\\5&1234", true},
        {L"PCI\\VEN_14E4&DEV_4727", true},
        {L"USB\\vid_0a5c&pid_21e1\\5&1234", false},
        {L"USB\\VID_0A5C&PID_21E1&VEN_8086\\1", false},
        {L"USB\\ROOT_HUB\\VID_0A5C&PID_21E1", false},
        {L"USB\\VID_0A5C&PID_21E2\\1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceIdMatches(c.device, ids), c.matches) << c.device;
}

TEST_F(RadioTest, WmiMatchersUseTheirOwnListAndDeviceClass) {
    WriteList(kBluetoothModuleList, "1\nVID_0A5C&PID_21E1\n");
    WriteList(kModem3GModuleList, "1\nVID_12D1&PID_1001\n");
    // The first answer matches nothing in the list and the second does, so a matcher that looked
    // at the first device only would fail here.
    simnb::SetLines(L"Wmi", kBluetoothDeviceIds, {L"USB\\VID_8087&PID_07DA\\1", L"USB\\VID_0A5C&PID_21E1\\5&1234"});
    simnb::SetLines(L"Wmi", kUsbDeviceIds, {L"USB\\VID_12D1&PID_1001&VEN_8086\\1"});
    EXPECT_TRUE(DetectBluetoothModuleWmi());
    EXPECT_FALSE(DetectModem3GModule());  // the only candidate is skipped
    simnb::SetLines(L"Wmi", kUsbDeviceIds, {L"USB\\VID_12D1&PID_1001\\7"});
    EXPECT_TRUE(DetectModem3GModule());
    // The modem's id is now reported in the Bluetooth class. It stands in the 3G list but not in
    // the Bluetooth list, so a match would mean that the matcher read the wrong list.
    simnb::SetLines(L"Wmi", kBluetoothDeviceIds, {L"USB\\VID_12D1&PID_1001\\7"});
    EXPECT_FALSE(DetectBluetoothModuleWmi());
    // Without the list file nothing matches.
    ::DeleteFileW(ModuleListPath(kModem3GModuleList).c_str());
    EXPECT_FALSE(DetectModem3GModule());
    simnb::SetDword(L"Wmi", L"Status", 3);
    EXPECT_FALSE(DetectBluetoothModuleWmi());
}

TEST_F(RadioTest, RegistryMatcherNeedsAPresentInstanceUnderTheFirst17Characters) {
    // VID_0A5C&PID_21E1 is exactly 17 characters long. The first list entry goes on with
    // &MI_00&REV_0112, and it can find this key only if the rest is cut off. The tree is deleted
    // first so that an instance left from an interrupted run cannot spoil the first negative
    // check.
    const std::wstring device = std::wstring(kUsbEnum) + L"VID_0A5C&PID_21E1";
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, device.c_str());
    WriteList(kBluetoothModuleList, "1\nVID_0A5C&PID_21E1&MI_00&REV_0112\n");
    EXPECT_FALSE(DetectBluetoothModuleRegistry());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (device + L"\\5&1234").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_FALSE(DetectBluetoothModuleRegistry()) << "an instance without Control is not present";
    // RegCreateKeyExW with the longer path adds Control below the instance made above. It is the
    // one difference between the last negative check and the positive one.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (device + L"\\5&1234\\Control").c_str(), 0, nullptr, 0, KEY_WRITE,
                                nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_TRUE(DetectBluetoothModuleRegistry());
    // An entry of exactly 17 characters has nothing to cut and must find the same instance as the
    // longer one.
    WriteList(kBluetoothModuleList, "1\nVID_0A5C&PID_21E1\n");
    EXPECT_TRUE(DetectBluetoothModuleRegistry());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, device.c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, device.c_str());
}

TEST_F(RadioTest, BluetoothPresenceKeepsAnEarlierDetectionUntilTheFirstStartUp) {
    // With no match, a stored 1 survives while FirstOOBE is 0 or missing and becomes 0 once
    // FirstOOBE is 1. A stored 0 stays 0. A match writes 1 whatever was stored, as the last case
    // shows.
    const struct {
        const char* name;
        bool listed;
        DWORD firstOobe;  // 0xFFFFFFFF: missing
        DWORD stored;
        DWORD expected;
    } cases[] = {
        {"no list, FirstOOBE 0, stored 1", false, 0, 1, 1},
        {"no list, FirstOOBE missing, stored 1", false, 0xFFFFFFFF, 1, 1},
        {"no list, FirstOOBE 1, stored 1", false, 1, 1, 0},
        {"no list, FirstOOBE 0, stored 0", false, 0, 0, 0},
        {"listed module, FirstOOBE 1, stored 0", true, 1, 0, 1},
    };
    // The same device is reported in all cases, so having or lacking the list file alone decides
    // whether the WMI matcher finds it.
    simnb::SetLines(L"Wmi", kBluetoothDeviceIds, {L"USB\\VID_0A5C&PID_21E1\\5&1234"});
    for (const auto& c : cases) {
        if (c.listed) WriteList(kBluetoothModuleList, "1\nVID_0A5C&PID_21E1\n");
        else ::DeleteFileW(ModuleListPath(kBluetoothModuleList).c_str());
        if (c.firstOobe == 0xFFFFFFFF) DeleteValue(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"FirstOOBE");
        else WriteDword(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"FirstOOBE", c.firstOobe);
        WriteDword(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"BT", c.stored);
        // The function returns true even where the stored result is 0, so its return value does
        // not tell whether Bluetooth is present. That answer is in the BT value.
        EXPECT_TRUE(DetectBluetoothModule()) << c.name;
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"BT"), c.expected) << c.name;
    }
}

// ---- Kept radios at display-manager start ----

TEST_F(RadioTest, KeptRadiosAreSwitchedOffOnlyWhenKeptAndLastChosenOff) {
    // A missing choice counts as off, so a kept radio without one is switched off. A missing keep
    // flag counts as not kept, and the radio stays on.
    const struct {
        const char* name;
        DWORD keep;   // 0xFFFFFFFF: missing
        DWORD choice;
        bool switchedOff;
    } cases[] = {
        {"kept, last choice off", 1, 0, true},
        {"kept, last choice on", 1, 1, false},
        {"kept, no last choice", 1, 0xFFFFFFFF, true},
        {"not kept, last choice off", 0, 0, false},
        {"keep flag missing", 0xFFFFFFFF, 0, false},
    };
    // One row per radio ties its two registry values and its BIOS state to its restore function
    // and cached state. The getters capture nothing, which is what lets them convert to plain
    // function pointers.
    const struct {
        const wchar_t* keep;
        const wchar_t* choice;
        const wchar_t* bios;
        void (*restore)();
        int (*cached)();
    } radios[] = {
        {L"WifiKeepStatus", L"Status_WIFI", L"Wlan", &RestoreWifiState, [] { return WirelessNetwork().WifiState; }},
        {L"BTKeepStatus", L"Status_BT", L"Bluetooth", &RestoreBluetoothState, [] { return BluetoothState().load(); }},
        {L"3GKeepStatus", L"Status_3G", L"Wwan", &RestoreModem3GState, [] { return Modem3GState().load(); }},
    };
    for (const auto& radio : radios) {
        for (const auto& c : cases) {
            simnb::SetDword(L"Bios", radio.bios, 1);
            if (c.keep == 0xFFFFFFFF) DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, radio.keep);
            else WriteDword(HKEY_LOCAL_MACHINE, kSettingsKey, radio.keep, c.keep);
            if (c.choice == 0xFFFFFFFF) DeleteValue(HKEY_LOCAL_MACHINE, kSettingsKey, radio.choice);
            else WriteDword(HKEY_LOCAL_MACHINE, kSettingsKey, radio.choice, c.choice);
            // The value 7 marks the caches as untouched: after a restore, 0 means it stored the
            // off state, and 7 means it left the cache alone. The caches are shared by the
            // process, so they are set again for each case.
            WirelessNetwork().WifiState = 7;
            BluetoothState() = 7;
            Modem3GState() = 7;
            radio.restore();
            EXPECT_EQ(BiosState(radio.bios), c.switchedOff ? 0u : 1u) << radio.bios << ": " << c.name;
            EXPECT_EQ(radio.cached(), c.switchedOff ? 0 : 7) << radio.bios << ": " << c.name;
        }
    }
}

// ---- Bluetooth services ----

TEST_F(RadioTest, BluetoothServicesFollowTheRadioOnAndPrecedeItOff) {
    // Services left running from earlier would make the starts below pass without anything having
    // been started, so the test first brings them all down.
    for (const wchar_t* name : kBluetoothServices) StopServiceAndWait(name);
    for (const wchar_t* name : kBluetoothServices) WaitForServiceState(name, false);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);

    // On: the radio first, then the 2000 ms wait and the starts.
    DWORD bluetoothAtWait = 0xFF;
    // The sleep hook is a plain function pointer, so its lambda cannot capture the local. It
    // reaches the variable through this static pointer instead, and records the radio's state at
    // the moment of the wait.
    static DWORD* probe = nullptr;
    probe = &bluetoothAtWait;
    SetRadioSleep([](DWORD ms) {
        g_waits.push_back(ms);
        *probe = BiosState(L"Bluetooth");
    });
    SwitchBluetooth(1);
    // A 1 here proves the order: the radio was already on when the wait began. 0 would mean the
    // wait came first, and 0xFF that there was no wait.
    EXPECT_EQ(bluetoothAtWait, 1u);
    EXPECT_EQ(g_waits, std::vector<DWORD>{kBluetoothServiceWaitMs});
    for (const wchar_t* name : kBluetoothServices) EXPECT_TRUE(ServiceRunning(name)) << name;
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_BT"), 1u);

    // Already running: nothing started, the wait still made.
    g_waits.clear();
    // False reports that no service had to be started, although the wait was still made.
    EXPECT_FALSE(StartBluetoothServices());
    EXPECT_EQ(g_waits, std::vector<DWORD>{kBluetoothServiceWaitMs});

    // Off: the services stop before the radio goes off.
    g_waits.clear();
    // Set back so that the 1 left from switching on cannot pass for a fresh reading. After
    // SwitchBluetooth(0), a 1 shows that the radio was still on during the wait that belongs to
    // stopping the services.
    bluetoothAtWait = 0xFF;
    SwitchBluetooth(0);
    EXPECT_EQ(bluetoothAtWait, 1u);
    EXPECT_EQ(BiosState(L"Bluetooth"), 0u);
    for (const wchar_t* name : kBluetoothServices) {
        WaitForServiceState(name, false);
        EXPECT_FALSE(ServiceRunning(name)) << name;
    }
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_BT"), 0u);

    // None running: nothing stopped and no wait.
    g_waits.clear();
    EXPECT_FALSE(StopBluetoothServices());
    EXPECT_TRUE(g_waits.empty());
}

// ---- Airplane indicator ----

class AirplaneMonitorTest : public RadioTest {
protected:
    void SetUp() override {
        RadioTest::SetUp();
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey);
    }
    void TearDown() override {
        // The watch has to end before its key is deleted and before the base class drops the hooks
        // and lists, since it would otherwise go on running during the cleanup.
        StopAirplaneMonitor();
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey);
        RadioTest::TearDown();
    }
    // Writes the key's default value, as the null name says, and creates the key when it is
    // missing. Its assertions leave this helper only, not the calling test.
    static void SetSystemRadioState(DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                    &key, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        ::RegCloseKey(key);
    }
    // Two calls share this prefix: the bare one is sent for state 1, airplane mode, and the one
    // ending in 01 for state 0, radios on.
    static std::vector<std::wstring> IndicatorCalls() { return BiosCalls(L"7A: 82 E6"); }
    // The indicator calls once `count` of them are in (or 30 s have passed).
    static std::vector<std::wstring> IndicatorCallsAfter(std::size_t count) {
        testsupport::WaitFor([&] { return IndicatorCalls().size() >= count; }, 30000);
        return IndicatorCalls();
    }
    // A value beside the state under the watched key: a change the watch
    // wakes for and that leaves the state as it is.
    static void TouchOtherValue() {
        // The counter gives each touch a new value, so no write merely repeats the data already
        // stored.
        static DWORD touches = 0;
        ++touches;
        ASSERT_EQ(::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey, L"Touched", REG_DWORD, &touches,
                                    sizeof(touches)),
                  ERROR_SUCCESS);
    }
    // A watch started after `readBefore` passes has armed its change notice
    // and read the first state.
    static void WaitUntilArmed(unsigned readBefore) {
        EXPECT_TRUE(testsupport::WaitFor([&] { return AirplaneMonitorPasses().read > readBefore; }, 30000))
            << "the watch never armed";
    }
    // The watch's quiet state: it has read the state after every change made
    // before this call, so any indicator call for them is in. The first touch
    // comes before the count is taken, so the next arming follows it; the
    // second wakes an arming from before the count, or comes before the next
    // one, so that arming happens. Its read is the one waited for.
    static void WaitUntilEveryChangeIsTaken() {
        TouchOtherValue();
        // With armed at 3, for example, the wait below ends once the read count has reached 4.
        // Taking the count before the first touch would allow a pass that began before that touch
        // to end the wait.
        const unsigned armed = AirplaneMonitorPasses().armed;
        TouchOtherValue();
        EXPECT_TRUE(testsupport::WaitFor([&] { return AirplaneMonitorPasses().read > armed; }, 30000))
            << "the watch did not wake for a change";
    }
};

TEST_F(AirplaneMonitorTest, TheStartSetsTheIndicatorFromTheSystemRadioState) {
    const struct {
        const char* name;
        DWORD state;  // 0xFFFFFFFF: no key
        std::vector<std::wstring> calls;
    } cases[] = {
        {"radios on", 0, {L"7A: 82 E6 01"}},
        {"airplane mode", 1, {L"7A: 82 E6"}},
        {"no key", 0xFFFFFFFF, {}},
    };
    for (const auto& c : cases) {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSystemRadioStateKey);
        if (c.state != 0xFFFFFFFF) SetSystemRadioState(c.state);
        // The log is cleared after the state is written and read straight after the call, so the
        // indicator has to be set before InitAirplaneMonitor returns. Without a key no call is
        // expected at all.
        simnb::DeleteValue(L"Bios", L"Calls");
        InitAirplaneMonitor();
        EXPECT_EQ(IndicatorCalls(), c.calls) << c.name;
    }
}

TEST_F(AirplaneMonitorTest, TheIndicatorFollowsEachChangeOnce) {
    SetSystemRadioState(0);
    InitAirplaneMonitor();
    // Taken after InitAirplaneMonitor and before the start, so WaitUntilArmed waits for a pass of
    // the new watch. A later count could already contain that pass and leave the helper waiting
    // for another.
    const unsigned before = AirplaneMonitorPasses().read;
    StartAirplaneMonitor();
    StartAirplaneMonitor();  // ignored while the watch runs
    ASSERT_TRUE(AirplaneMonitorRunning());
    WaitUntilArmed(before);
    simnb::DeleteValue(L"Bios", L"Calls");
    SetSystemRadioState(1);
    EXPECT_EQ(IndicatorCallsAfter(1), std::vector<std::wstring>{L"7A: 82 E6"});
    // Writing 1 again wakes the watch without changing the state, so it must add no call. Only the
    // step to 0 adds the second one.
    SetSystemRadioState(1);
    SetSystemRadioState(0);
    EXPECT_EQ(IndicatorCallsAfter(2), (std::vector<std::wstring>{L"7A: 82 E6", L"7A: 82 E6 01"}));
    // A surplus call could still arrive after the second expected one. The count is therefore
    // checked once the watch has dealt with all the writes.
    WaitUntilEveryChangeIsTaken();
    EXPECT_EQ(IndicatorCalls().size(), 2u) << "one call per change";
}

// A change made while the watch reads the state still reaches the
// indicator: after a burst of changes it shows the last state.
TEST_F(AirplaneMonitorTest, TheIndicatorShowsTheLastStateOfABurst) {
    SetSystemRadioState(0);
    InitAirplaneMonitor();
    const unsigned before = AirplaneMonitorPasses().read;
    StartAirplaneMonitor();
    ASSERT_TRUE(AirplaneMonitorRunning());
    WaitUntilArmed(before);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Rounds end in 1, 0, 1, 0, 1, starting from 0. Each round thus ends opposite to the one
        // before, and the last call already in the log cannot pass for the expected one.
        const DWORD final_state = round % 2 == 0 ? 1 : 0;
        const std::wstring shown = final_state == 1 ? L"7A: 82 E6" : L"7A: 82 E6 01";
        // The states alternate and i = 99 is odd, so the last write is final_state. In round 0 the
        // writes go 0, 1, 0, 1 and end with 1.
        for (DWORD i = 0; i < 100; ++i) SetSystemRadioState(i % 2 == 0 ? 1 - final_state : final_state);
        const auto last = [] {
            const auto calls = IndicatorCalls();
            return calls.empty() ? std::wstring() : calls.back();
        };
        // An earlier write of the same state may satisfy this wait while changes are still
        // pending. That is why the last call is compared again after the watch has gone quiet.
        testsupport::WaitFor([&] { return last() == shown; }, 30000);
        WaitUntilEveryChangeIsTaken();
        EXPECT_EQ(last(), shown) << "no later call shows an older state";
    }
}

TEST_F(AirplaneMonitorTest, StopEndsAWaitingWatchAndAllowsANewStart) {
    SetSystemRadioState(0);
    InitAirplaneMonitor();
    const unsigned before = AirplaneMonitorPasses().read;
    StartAirplaneMonitor();
    WaitUntilArmed(before);
    // A stop that hangs would leave this thread running: the test then fails
    // instead of hanging.
    HANDLE stopper = ::CreateThread(
        nullptr, 0, [](void*) -> DWORD { StopAirplaneMonitor(); return 0; }, nullptr, 0, nullptr);
    ASSERT_NE(stopper, nullptr);
    EXPECT_EQ(::WaitForSingleObject(stopper, 30000), WAIT_OBJECT_0);
    ::CloseHandle(stopper);
    EXPECT_FALSE(AirplaneMonitorRunning());
    StartAirplaneMonitor();
    EXPECT_TRUE(AirplaneMonitorRunning());
    StopAirplaneMonitor();
    EXPECT_FALSE(AirplaneMonitorRunning());
}

// ---- Airplane toggle ----

LPARAM TickProcedure() {
    struct Probe : Timer {
        void OnTimer() override {}
    };
    static LPARAM procedure = 0;
    if (procedure) return procedure;
    Probe probe;
    probe.StartTimer(1);
    HWND window = Timer::GetWindow();
    const DWORD start = ::GetTickCount();
    MSG msg;
    // Subtracting tick counts stays right when GetTickCount wraps. If no message of the probe
    // turns up within 30 seconds the result stays 0, which the toggle fixture's SetUp rejects.
    while (!procedure && ::GetTickCount() - start < 30000) {
        while (::PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.wParam == probe.GetTimerId()) procedure = msg.lParam;
        if (!procedure) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    probe.StopTimer();
    return procedure;
}

// DispatchMessageW calls the address in lParam for a WM_TIMER message, so this runs one timer step
// at once instead of waiting for the interval. The assertion guards against ticking a timer that
// has already stopped.
void Tick(Timer& timer) {
    ASSERT_TRUE(timer.IsTimerOn());
    MSG tick = {};
    tick.hwnd = Timer::GetWindow();
    tick.message = WM_TIMER;
    tick.wParam = timer.GetTimerId();
    tick.lParam = TickProcedure();
    tick.time = ::GetTickCount();
    ::DispatchMessageW(&tick);
}

// Runs the toggle command with its real calls installed and its timer stepped by hand. The BIOS
// interface is loaded in SetUp after the 3G flag is gone, and the log is cleared last so that the
// loading leaves no calls in it.
class AirplaneToggleTest : public RadioTest {
protected:
    void SetUp() override {
        RadioTest::SetUp();
        // No 3G modem here: the display BIOS access keeps a module it once
        // saw as present.
        DeleteValue(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"3G");
        ASSERT_NE(TickProcedure(), 0);
        SetAirplaneToggleCalls({&ToggleAirplaneMode, &AirplaneToggleTick});
        display::LoadDisplayBiosInterface(display::TheDisplayBiosAccess());
        simnb::DeleteValue(L"Bios", L"Calls");
    }
    void TearDown() override {
        SetAirplaneToggleCalls({});
        RadioTest::TearDown();
    }
    // An index whose result cannot be read yields -1 in place of an exception, so one comparison
    // covers all six.
    static std::vector<int> Results(Command& command) {
        std::vector<int> out;
        for (int i = 0; i < 6; ++i) {
            int value = -1;
            try {
                command.GetResult(i, value);
            } catch (...) {
            }
            out.push_back(value);
        }
        return out;
    }
    // Ticks until the run ends; the 0x75 calls made on the way.
    static std::vector<std::wstring> RunOut(CmdWirelessControl::CmdAirplaneModeToggle& toggle) {
        // The limit of ten ticks makes a sequence that never ends fail in the checks that follow
        // instead of looping forever. The returned list also holds the 0x75 calls made by Run
        // itself, since it covers the log from its last clearing.
        for (int i = 0; i < 10 && toggle.IsTimerOn(); ++i) Tick(toggle);
        return BiosCalls(L"75:");
    }
};

TEST_F(AirplaneToggleTest, SwitchingOffSavesTheRadiosAndPowersDownInSteps) {
    // LAN on, WAN absent, Bluetooth off.
    simnb::SetDword(L"Bios", L"Wlan", 1);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);
    simnb::SetDword(L"Bios", L"WirelessPower", 1);
    CmdWirelessControl::CmdAirplaneModeToggle toggle;
    toggle.Run();
    // One decimal digit per radio: LAN in the hundreds, WAN in the tens, Bluetooth in the units.
    // LAN on, WAN absent and Bluetooth off give 1, 2 and 0, so 120.
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus"), 120u);
    EXPECT_EQ(Results(toggle), (std::vector<int>{2, 0, 2, 0, 2, 2}));
    // Run returns with the power sequence unfinished; the later steps come with the timer ticks
    // that RunOut delivers.
    EXPECT_TRUE(toggle.IsRunning());
    EXPECT_EQ(toggle.step, 1008);
    EXPECT_EQ(RunOut(toggle), (std::vector<std::wstring>{L"75: 80", L"75: 82", L"75: 84"}));
    EXPECT_FALSE(toggle.IsRunning());
    EXPECT_EQ(BiosState(L"WirelessPower"), 0u);
    EXPECT_TRUE(g_waits.empty()) << "Bluetooth was off: its services are left alone";
}

TEST_F(AirplaneToggleTest, SwitchingBackRestoresTheSavedRadiosAndPowersUpInSteps) {
    simnb::SetDword(L"Bios", L"Wlan", 0);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);
    simnb::SetDword(L"Bios", L"WirelessPower", 0);
    // 101 stands for LAN on, WAN off and Bluetooth on. It comes back as the first three bytes of
    // the 0x6A call below, 01 00 01.
    WriteDword(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus", 101);
    CmdWirelessControl::CmdAirplaneModeToggle toggle;
    toggle.Run();
    EXPECT_EQ(BiosCalls(L"6A:"), std::vector<std::wstring>{L"6A: 01 00 01 02 02"});
    EXPECT_EQ(Results(toggle), (std::vector<int>{2, 1, 2, 1, 2, 2}));
    EXPECT_EQ(g_waits, std::vector<DWORD>{kBluetoothServiceWaitMs}) << "Bluetooth came on: its services start";
    EXPECT_TRUE(toggle.powerOnPending);
    EXPECT_EQ(RunOut(toggle),
              (std::vector<std::wstring>{L"75: 80", L"75: 84", L"75: 81", L"75: 85", L"75: 83"}));
    EXPECT_FALSE(toggle.IsRunning());
    EXPECT_EQ(BiosState(L"WirelessPower"), 1u);
    for (const wchar_t* name : kBluetoothServices) StopServiceAndWait(name);
}

TEST_F(AirplaneToggleTest, RunEndsAtOnceWhenThereIsNothingToSequence) {
    const struct {
        const char* name;
        DWORD wlan, bluetooth, power;
        DWORD saved;  // 0xFFFFFFFF: missing
        std::vector<std::wstring> set;
    } cases[] = {
        {"all off, nothing saved, power on", 0, 0, 1, 0xFFFFFFFF, {L"6A: 00 00 00 02 02"}},
        {"power not sequenced", 1, 1, 2, 0xFFFFFFFF, {L"6A: 00 00 00 02 02"}},
        {"power already off", 1, 0, 0, 0xFFFFFFFF, {L"6A: 00 00 00 02 02"}},
    };
    for (const auto& c : cases) {
        simnb::SetDword(L"Bios", L"Wlan", c.wlan);
        simnb::SetDword(L"Bios", L"Bluetooth", c.bluetooth);
        simnb::SetDword(L"Bios", L"WirelessPower", c.power);
        // A case that starts with radios on saves them, and the next case would restore that
        // value, so it is removed each time.
        DeleteValue(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus");
        simnb::DeleteValue(L"Bios", L"Calls");
        CmdWirelessControl::CmdAirplaneModeToggle toggle;
        toggle.Run();
        EXPECT_FALSE(toggle.IsRunning()) << c.name;
        EXPECT_FALSE(toggle.IsTimerOn()) << c.name;
        EXPECT_EQ(BiosCalls(L"6A:"), c.set) << c.name;
        // The single call 75: 80, which also opens both full sequences above, is the only one made
        // before the run ends, and no timer is left on.
        EXPECT_EQ(BiosCalls(L"75:"), std::vector<std::wstring>{L"75: 80"}) << c.name;
    }
    for (const wchar_t* name : kBluetoothServices) StopServiceAndWait(name);
}

TEST_F(AirplaneToggleTest, AllRadiosAbsentEndsTheRunWithoutResults) {
    WriteDword(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"BT", 0);
    for (const wchar_t* radio : {L"Wlan", L"Wwan", L"Bluetooth"}) simnb::SetDword(L"Bios", radio, 2);
    CmdWirelessControl::CmdAirplaneModeToggle toggle;
    // 99 is a value the run does not produce, so finding it in all six places shows that no result
    // was written.
    for (int i = 0; i < 6; ++i) toggle.SetResult(i, 99);
    toggle.Run();
    EXPECT_FALSE(toggle.IsRunning());
    EXPECT_EQ(Results(toggle), (std::vector<int>(6, 99)));
    EXPECT_TRUE(BiosCalls(L"6A:").empty());
    EXPECT_TRUE(BiosCalls(L"75:").empty());
}

// ---- CmdAirplane on and off ----

TEST_F(RadioTest, AirplaneOnSavesTheRadiosThatWereOnAndOffRestoresThem) {
    // LAN on, WAN and Bluetooth absent.
    simnb::SetDword(L"Bios", L"Wlan", 1);
    simnb::SetDword(L"Bios", L"Wwan", 2);
    simnb::SetDword(L"Bios", L"Bluetooth", 2);
    // A different old value, so that 122 can only come from this call: LAN 1, WAN 2, Bluetooth 2.
    WriteDword(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus", 111);
    EXPECT_EQ(GetAirplaneStatus(), 0);
    EnterAirplaneMode();
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus"), 122u);
    EXPECT_EQ(BiosState(L"Wlan"), 0u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"), 0u);
    EXPECT_EQ(GetAirplaneStatus(), 1);
    // Nothing on: what was saved stays.
    EnterAirplaneMode();
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus"), 122u);
    // Only the hundreds digit of 122 is 1, so the LAN alone comes on. Bluetooth keeps its absent
    // state, and no Status_BT is stored for it.
    LeaveAirplaneMode();
    EXPECT_EQ(BiosState(L"Wlan"), 1u);
    EXPECT_EQ(BiosState(L"Bluetooth"), 2u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"), 1u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_BT"), 0xFFFFFFFFu);
}

TEST_F(RadioTest, AirplaneOffSwitchesOnOnlyDigitsThatAreOne) {
    simnb::SetDword(L"Bios", L"Wlan", 0);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);
    // The LAN digit is 2 although the LAN is merely off, and a test for nonzero would switch it
    // on. Only the units digit, Bluetooth, is 1, and only Status_BT is written.
    WriteDword(HKEY_LOCAL_MACHINE, kWirelessStatusKey, L"WirelessStatus", 201);
    LeaveAirplaneMode();
    EXPECT_EQ(BiosState(L"Wlan"), 0u);
    EXPECT_EQ(BiosState(L"Bluetooth"), 1u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_BT"), 1u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"Status_WIFI"), 0xFFFFFFFFu);
    for (const wchar_t* name : kBluetoothServices) StopServiceAndWait(name);
}

TEST_F(RadioTest, AirplaneStatusIsTwoWhenEveryRadioIsAbsent) {
    // SetUp marks both modules as present, so the flags are cleared as well as the BIOS states
    // being set to 2.
    WriteDword(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"3G", 0);
    WriteDword(HKEY_LOCAL_MACHINE, kWifiManagerKey, L"BT", 0);
    for (const wchar_t* radio : {L"Wlan", L"Wwan", L"Bluetooth"}) simnb::SetDword(L"Bios", radio, 2);
    EXPECT_EQ(GetAirplaneStatus(), 2);
}

}  // namespace
