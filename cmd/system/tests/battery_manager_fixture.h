// Fixture of the battery manager and power-scheme control tests: the engine
// built in this process on a simulated notebook of the test's own (power
// schemes, BIOS, recorded tools), the battery manager's and the brightness
// backup's machine keys cleared, and the test program's folder as the host
// folder, holding the "res" files of the tests (fixtures/battery_manager).
#pragma once

#include <ovelcmd/ovelcmd.h>

#include <scheme_store.h>

#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace bmtest {

inline constexpr wchar_t kBatteryKey[] = L"SOFTWARE\\Korvane\\OvelBatteryManager";
inline constexpr wchar_t kBackupKey[] = L"Software\\Korvane\\pdlcore\\3Dbrightness";

inline constexpr GUID kBalanced = {0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
inline constexpr GUID kHighPerformance = {0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
inline constexpr GUID kPowerSaver = {0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};

// Settings the tests read.
struct Setting {
    GUID subgroup;
    GUID setting;
};
inline constexpr Setting kMaxProcessorState = {{0x54533251, 0x82be, 0x4824, {0x96, 0xc1, 0x47, 0xb6, 0x0b, 0x74, 0x0d, 0x00}},
                                               {0xbc5038f7, 0x23e0, 0x4960, {0x96, 0xda, 0x33, 0xab, 0xaf, 0x59, 0x35, 0xec}}};
inline constexpr Setting kDimmedBrightness = {{0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}},
                                              {0xf1fbfde2, 0xa960, 0x4165, {0x9f, 0x88, 0x50, 0x66, 0x79, 0x11, 0xce, 0x96}}};
inline constexpr Setting kBrightness = {{0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}},
                                        {0xaded5e82, 0xb909, 0x4619, {0x99, 0x49, 0xf5, 0xd7, 0x1d, 0xac, 0x0b, 0xcb}}};
inline constexpr Setting kPasswordOnWake = {{0xfea3413e, 0x7e05, 0x4911, {0x9a, 0x71, 0x70, 0x03, 0x31, 0xf1, 0xc2, 0x94}},
                                            {0x0e796bdb, 0x100d, 0x47d6, {0xa2, 0xd5, 0xf7, 0xd2, 0xda, 0xa5, 0x1f, 0x51}}};
inline constexpr Setting kLidClose = {{0x4f971e89, 0xeebd, 0x4455, {0xa8, 0xde, 0x9e, 0x59, 0x04, 0x0e, 0x73, 0x47}},
                                      {0x5ca83367, 0x6e45, 0x459f, {0xa2, 0x7b, 0x47, 0x6b, 0x1d, 0x01, 0xc9, 0x36}}};
inline constexpr Setting kHibernateAfter = {{0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}},
                                            {0x9d7815a6, 0x7ee4, 0x497e, {0x88, 0x88, 0x51, 0x5a, 0x05, 0xf0, 0x23, 0x64}}};

// Lower-case braced text, as the store writes GUIDs.
std::wstring Text(const GUID& g);
// Upper case without braces, as the battery manager records scheme ids.
std::wstring IdText(const GUID& g);
GUID ParseId(const std::wstring& idWithoutBraces);

// The simulated notebook's power schemes.
std::vector<GUID> Schemes();
std::optional<GUID> ActiveScheme();
std::wstring SchemeName(const GUID& scheme);
std::wstring SchemeDescription(const GUID& scheme);
DWORD ReadValue(const GUID& scheme, const Setting& s, bool ac);
void WriteValue(const GUID& scheme, const Setting& s, bool ac, DWORD value);
void AddScheme(const GUID& scheme, const std::wstring& name);
// Changing power calls recorded since the last ClearPowerCalls.
std::vector<std::wstring> PowerCalls();
void ClearPowerCalls();
// Command lines (after the program) of a recorded Windows tool.
std::vector<std::wstring> ToolRuns(const wchar_t* tool);

std::optional<std::wstring> BatteryValue(const wchar_t* name);
void SetBatteryValue(const wchar_t* name, const std::wstring& text);

// One device instance key under HKLM "SYSTEM\CurrentControlSet\Enum".
struct Device {
    std::wstring path;            // below Enum, e.g. L"PCI\\VEN_8086&DEV_10D3\\3&1"
    bool present = true;          // with a "Control" subkey
    std::wstring friendlyName;    // empty: none
    std::wstring deviceDesc;      // empty: none
};
void AddDevice(const Device& device);
// Removes what AddDevice created (its enumerator subkeys of the tests).
void RemoveTestDevices();

class BatteryManagerTest : public ::testing::Test {
public:

    // Gets a fresh command, sets parameter 0 when given, pushes it with flag
    // 1 and returns result 0 (0 for a command without results).
    static int Push(const wchar_t* name, std::optional<int> parameter = std::nullopt);
    // Makes the engine see this chassis type (Win32_SystemEnclosure).
    static void SetChassisType(int wmiType);

protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::ScopedSimInstance sim_{L"battmgr"};
};

}  // namespace bmtest
