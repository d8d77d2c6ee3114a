// The library's per-user values in a process of the local system, whose
// HKEY_CURRENT_USER is the system account's own hive: they are the served
// user's, under HKEY_USERS\<SID>. Wine runs nothing as the local system, so
// the process's account check and the served user's SID are the seams';
// the served user's hive is a key of this test's own below HKEY_USERS, and
// HKEY_CURRENT_USER a private key standing for the system account's hive.
#include "app.h"
#include "registry.h"

#include <hwfeat/HwFeat.h>

#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <ovel/account.h>
#include <ovel/security_ids.h>
#include <ovel/unique_handle.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace {

constexpr wchar_t kPdlCore[] = L"Software\\Korvane\\pdlcore";
constexpr wchar_t kWifiManager[] = L"Software\\Korvane\\pdlcore\\wifimanager";
constexpr wchar_t kKeyboard[] = L"Software\\Korvane\\pdlcore\\VynKeyboardBacklit";
constexpr wchar_t kFastStart[] = L"Software\\Korvane\\settingshub\\FastStart";
constexpr wchar_t kElan[] = L"Software\\Elantech\\Othersetting";
constexpr DWORD kUntouched = 7;

std::wstring g_served_sid;
bool g_as_system = true;

bool AsSystem() { return g_as_system; }
std::wstring ServedSid() { return g_served_sid; }

class ServedUserHiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hive_.Active());
        ovel::UniqueRegKey root;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_USERS, sid_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root.put(),
                                    nullptr),
                  ERROR_SUCCESS);
        g_served_sid = sid_;
        g_as_system = true;
        hwfeat::seams::SetUserHiveSources(&AsSystem, &ServedSid);
        // Both hives say the radios are fitted: the library reads that once
        // per process, from whichever hive it is pointed at then.
        for (HKEY root : {HKEY_USERS, HKEY_CURRENT_USER}) {
            SetDword(root, kWifiManager, L"3G", 1);
            SetDword(root, kWifiManager, L"BT", 1);
        }
    }
    void TearDown() override {
        hwfeat::seams::SetUserHiveSources(nullptr, nullptr);
        testsupport::RegDeleteTree(HKEY_USERS, sid_);
    }

    // root HKEY_USERS means the served user's hive.
    std::wstring Path(HKEY root, const wchar_t* key) const {
        return root == HKEY_USERS ? sid_ + L"\\" + key : std::wstring(key);
    }
    void SetDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) const {
        ASSERT_TRUE(testsupport::RegSetDword(root, Path(root, key), name, value));
    }
    std::optional<DWORD> Dword(HKEY root, const wchar_t* key, const wchar_t* name) const {
        return testsupport::RegGetDword(root, Path(root, key), name);
    }

    const std::wstring sid_ = L"S-1-5-21-4711-4711-4711-" + std::to_wstring(::GetCurrentProcessId());
    testsupport::ScopedSimInstance sim_{L"hwfeat-hive"};
    testsupport::PrivateUserHive hive_{sim_.Name()};
};

struct WriteCase {
    const char* what;
    const wchar_t* key;
    const wchar_t* name;
    std::function<void()> act;
    DWORD written;
};

const WriteCase kWrites[] = {
    {"keyboard automatic mode saved", kKeyboard, L"KBD_backlit_Auto", [] { SetKeyboardBacklitEnable(0, 1); }, 0},
    {"keyboard backlight off saved", kKeyboard, L"KBD_backlit_Auto", [] { SetKeyboardBacklitLevel(0, 1); }, 0},
    {"touchpad lock", kElan, L"DisableWhenDetectUSBMouse", [] { SetTouchpadAutoLockingEnable(1); }, 1},
    // The radios as read before the change: wireless LAN on, the others off.
    {"radio states", kPdlCore, L"WirelessStatus", [] { SetWirelessWanEnable(1); }, 100},
};

TEST_F(ServedUserHiveTest, EveryPerUserWriteLandsInTheServedUsersHive) {
    simnb::SetDword(L"Bios", L"Wlan", 1);
    simnb::SetDword(L"Bios", L"Wwan", 0);
    simnb::SetDword(L"Bios", L"Bluetooth", 0);
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.what);
        for (HKEY root : {HKEY_USERS, HKEY_CURRENT_USER}) SetDword(root, c.key, c.name, kUntouched);
        c.act();
        EXPECT_EQ(Dword(HKEY_USERS, c.key, c.name), c.written);
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, c.key, c.name), kUntouched) << "written into the system account's hive";
    }
}

TEST_F(ServedUserHiveTest, EveryPerUserReadComesFromTheServedUsersHive) {
    SetDword(HKEY_USERS, kKeyboard, L"KBD_backlit_Auto", 1);
    SetDword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto", 0);
    int state = -5;
    EXPECT_EQ(GetKeyboardBacklitEnableStatus(&state), 1);
    EXPECT_EQ(state, 1) << "keyboard automatic mode";

    SetDword(HKEY_USERS, kFastStart, L"FastStartMode", 1);
    SetDword(HKEY_CURRENT_USER, kFastStart, L"FastStartMode", 0);
    state = -5;
    EXPECT_EQ(GetFastStartEnableStatus(&state), 1);
    EXPECT_EQ(state, 1) << "fast start choice";

    // Only the served user has the Elan touchpad's key.
    SetDword(HKEY_USERS, kElan, L"DisableWhenDetectUSBMouse", 1);
    state = -5;
    EXPECT_EQ(GetTouchpadAutoLockingEnableStatus(&state), 1);
    EXPECT_EQ(state, 1) << "touchpad lock";

    for (const wchar_t* name : {L"3G", L"BT"}) SetDword(HKEY_CURRENT_USER, kWifiManager, name, 0);
    hwfeat::HwFeatApp app;
    EXPECT_TRUE(app.WwanPresent());
    EXPECT_TRUE(app.BtPresent());
}

// A process of the local system that knows no user to serve: nothing goes
// to its own hive instead, and nothing is read from it.
TEST_F(ServedUserHiveTest, WithNoServedUserNothingIsReadOrWritten) {
    g_served_sid.clear();
    SetDword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto", 1);
    int state = -5;
    EXPECT_EQ(GetKeyboardBacklitEnableStatus(&state), 1);
    EXPECT_EQ(state, 0) << "read from the system account's hive";
    SetKeyboardBacklitEnable(0, 1);
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto"), 1u);
    EXPECT_FALSE(Dword(HKEY_USERS, kKeyboard, L"KBD_backlit_Auto").has_value());
}

// In a process that is not the local system's, the values are its own user's.
TEST_F(ServedUserHiveTest, OutsideTheLocalSystemTheValuesAreThisProcesssUsers) {
    g_as_system = false;
    for (const WriteCase& c : kWrites) {
        if (c.key != kKeyboard) continue;
        SCOPED_TRACE(c.what);
        for (HKEY root : {HKEY_USERS, HKEY_CURRENT_USER}) SetDword(root, c.key, c.name, kUntouched);
        c.act();
        EXPECT_EQ(Dword(HKEY_CURRENT_USER, c.key, c.name), c.written);
        EXPECT_EQ(Dword(HKEY_USERS, c.key, c.name), kUntouched);
    }
}

}  // namespace

namespace {

// The library's own account check, with no seam in its place. Wine runs
// nothing as the local system, and its GetUserNameW answers with the
// WINEUSERNAME variable: an account name that reads "SYSTEM" does not make
// this process the local system's, and its values stay its own user's
// (the private hive), not the session user's under HKEY_USERS.
TEST_F(ServedUserHiveTest, AnAccountNamedSystemIsNotTheLocalSystem) {
    hwfeat::seams::SetUserHiveSources(nullptr, nullptr);
    ovel::UniqueHandle token;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()));
    const std::wstring ownHive = ovel::SidText(ovel::TokenUserSid(token.get())) + L"\\" + kKeyboard;
    const std::optional<DWORD> ownBefore = testsupport::RegGetDword(HKEY_USERS, ownHive, L"KBD_backlit_Auto");
    SetDword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto", kUntouched);

    wchar_t saved[256] = {};
    const bool hadName = ::GetEnvironmentVariableW(L"WINEUSERNAME", saved, 256) > 0;
    ::SetEnvironmentVariableW(L"WINEUSERNAME", L"SYSTEM");
    const std::wstring name = ovel::CurrentUserName();
    SetKeyboardBacklitEnable(0, 1);
    ::SetEnvironmentVariableW(L"WINEUSERNAME", hadName ? saved : nullptr);
    const std::optional<DWORD> ownAfter = testsupport::RegGetDword(HKEY_USERS, ownHive, L"KBD_backlit_Auto");
    if (ownAfter != ownBefore) {
        if (ownBefore) testsupport::RegSetDword(HKEY_USERS, ownHive, L"KBD_backlit_Auto", *ownBefore);
        else testsupport::RegDeleteValue(HKEY_USERS, ownHive, L"KBD_backlit_Auto");
    }

    ASSERT_EQ(name, L"SYSTEM");
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKeyboard, L"KBD_backlit_Auto"), 0u) << "not written as this process's user";
    EXPECT_EQ(ownAfter, ownBefore) << "written into the session user's hive as if by the local system";
}

}  // namespace
