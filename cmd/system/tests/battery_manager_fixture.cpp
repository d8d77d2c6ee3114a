/*
 * Puts the simulated notebook into a known state for each test and gives the tests plain functions
 * to arrange it and read it back. Power schemes are reached through a store access opened per
 * call, device and battery values through the machine registry, and recorded calls through the
 * simulator's state. SetUp clears the keys, sets the engine's globals, builds the command
 * catalogue and empties the call record last, so that a test sees its own calls alone. Push then
 * drives the engine through its public command interface, and TearDown releases the engine and
 * removes the keys again.
 */
#include "battery_manager_fixture.h"

#include <ovelcmd/display/vardex_display.h>
#include <ovelcmd/system/battery_manager.h>

#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/environment.h>

#include <testsupport/registry.h>

#include <simnb/state.h>

#include <objbase.h>

#include <cwctype>

namespace bmtest {

namespace {

constexpr wchar_t kEnum[] = L"SYSTEM\\CurrentControlSet\\Enum\\";
// Device keys the tests create, removed again after each test.
constexpr const wchar_t* kTestDeviceRoots[] = {
    L"PCI\\VEN_10EC&DEV_8168&SUBSYS_00011179", L"PCI\\VEN_8086&DEV_10D3&SUBSYS_00011179",
    L"PCI\\VEN_14E4&DEV_1692&SUBSYS_00011179", L"USB\\VID_0B95&PID_1790", L"OVELTEST"};

}  // namespace

std::wstring Text(const GUID& g) { return powersim::GuidText(g); }

std::wstring IdText(const GUID& g) {
    wchar_t text[64] = {};
    ::StringFromGUID2(g, text, 64);
    // StringFromGUID2 writes 38 characters with braces; cutting the first and last leaves the 36
    // of the id.
    std::wstring s = text;
    return s.substr(1, s.size() - 2);
}

// Tries the id as it stands, then in lower case, since recorded ids are upper case. Text that is
// no GUID gives the all-zero GUID, which the tests take as "no id".
GUID ParseId(const std::wstring& id) {
    auto g = powersim::ParseGuid(L"{" + id + L"}");
    if (!g) {
        std::wstring lower = id;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        g = powersim::ParseGuid(L"{" + lower + L"}");
    }
    return g ? *g : GUID{};
}

std::vector<GUID> Schemes() {
    powersim::StoreAccess store;
    return store.Schemes();
}

std::optional<GUID> ActiveScheme() {
    powersim::StoreAccess store;
    return store.Active();
}

std::wstring SchemeName(const GUID& scheme) {
    powersim::StoreAccess store;
    return store.Name(scheme);
}

std::wstring SchemeDescription(const GUID& scheme) {
    powersim::StoreAccess store;
    return store.Description(scheme);
}

DWORD ReadValue(const GUID& scheme, const Setting& s, bool ac) {
    powersim::StoreAccess store;
    // Shows through when the read stores nothing, so that a failed read does not pass for a value
    // of 0.
    DWORD value = 0xDEAD;
    store.ReadIndex(scheme, &s.subgroup, s.setting, ac, &value);
    return value;
}

void WriteValue(const GUID& scheme, const Setting& s, bool ac, DWORD value) {
    powersim::StoreAccess store;
    store.WriteIndex(scheme, &s.subgroup, s.setting, ac, value);
}

void AddScheme(const GUID& scheme, const std::wstring& name) {
    powersim::StoreAccess store;
    store.AddScheme(scheme, name);
}

std::vector<std::wstring> PowerCalls() { return simnb::GetLines(powersim::kComponent, L"Calls"); }

void ClearPowerCalls() { simnb::DeleteValue(powersim::kComponent, L"Calls"); }

std::vector<std::wstring> ToolRuns(const wchar_t* tool) { return simnb::GetLines(L"Recorder", tool); }

std::optional<std::wstring> BatteryValue(const wchar_t* name) {
    return testsupport::RegGetString(HKEY_LOCAL_MACHINE, kBatteryKey, name);
}

void SetBatteryValue(const wchar_t* name, const std::wstring& text) {
    ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, kBatteryKey, name, text));
}

// The assertions leave this helper only, not the calling test. A failed write marks the test as
// failed, and the test then goes on with an incomplete device.
void AddDevice(const Device& device) {
    const std::wstring key = kEnum + device.path;
    if (device.present) {
        ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, key + L"\\Control", L"ActiveService", 1));
    }
    ASSERT_TRUE(testsupport::RegSetDword(HKEY_LOCAL_MACHINE, key, L"ConfigFlags", 0));
    if (!device.friendlyName.empty()) {
        ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, key, L"FriendlyName", device.friendlyName));
    }
    if (!device.deviceDesc.empty()) {
        ASSERT_TRUE(testsupport::RegSetString(HKEY_LOCAL_MACHINE, key, L"DeviceDesc", device.deviceDesc));
    }
}

void RemoveTestDevices() {
    // Works from the fixed list of roots, not from what was added. A test that uses a device under
    // a new root must add that root to the list, or the key outlives the test.
    for (const wchar_t* root : kTestDeviceRoots) testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kEnum + std::wstring(root));
}

void BatteryManagerTest::SetUp() {
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBackupKey);
    RemoveTestDevices();
    ovelcmd::SetUiLanguageId(L"0409");
    ovelcmd::VardexDisplayPresent() = 2;
    ovelcmd::TheBatteryManagerModel() = {};
    SetChassisType(10);  // notebook
    ovelcmd::BuildCommandCatalogue();
    // The machine exists with its three Windows schemes before the test acts.
    Schemes();
    ClearPowerCalls();
}

void BatteryManagerTest::TearDown() {
    OVELCMD_Release();
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBatteryKey);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kBackupKey);
    RemoveTestDevices();
}

// -100 marks an unknown command, apart from the 0 and 1 that the commands here return. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value.
int BatteryManagerTest::Push(const wchar_t* name, std::optional<int> parameter) {
    OVELCMD_HANDLE command = OVELCMD_GetCommand(name);
    EXPECT_TRUE(command != 0) << "no command " << testing::PrintToString(std::wstring(name));
    if (!command) return -100;
    if (parameter) OVELCMD_SetParamValue(command, 0, *parameter);
    EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    return OVELCMD_GetResultCount(command) > 0 ? OVELCMD_GetResultValue(command, 0) : 0;
}

void BatteryManagerTest::SetChassisType(int wmiType) {
    // The next call appends a line, so the old type has to go first for the new one to stand
    // alone. The model information is read again afterwards.
    simnb::DeleteValue(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes");
    simnb::AppendLine(L"Wmi", L"Win32_SystemEnclosure.ChassisTypes", std::to_wstring(wmiType));
    ovelcmd::InitPcModelInfo();
}

}  // namespace bmtest
