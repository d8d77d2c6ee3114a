// The hotspot store's writes in this process: a store that cannot be made
// is reported for each value, as the settings window's push has no result,
// and a name and key are stored both or neither. The hotspot library is this
// program, which exports the two setters.
#include <ovelcmd/catalogue/catalogue.h>
#include <ovelcmd/engine/model_startup.h>
#include <ovelcmd/ovelcmd.h>

#include "mobile_ap_seams.h"

#include <ovel/registry.h>
#include <ovel/unique_handle.h>
#include <testsupport/debug_monitor.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMobileApKey[] = L"Software\\Korvane\\settingshub\\MobileAP";

std::vector<std::wstring> g_passed;  // "SetAPName Name", ...

// The store's value of that name as stored (type and bytes); none when it
// is missing.
struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool operator==(const StoredValue& other) const { return type == other.type && data == other.data; }
};
void PrintTo(const StoredValue& value, std::ostream* out) {
    *out << "type " << value.type << ", " << value.data.size() << " bytes " << testing::PrintToString(value.data);
}
std::optional<StoredValue> Stored(const wchar_t* name) {
    const ovel::UniqueRegKey key = ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, kMobileApKey, KEY_WOW64_32KEY);
    if (!key) return std::nullopt;
    StoredValue value;
    std::optional<std::vector<BYTE>> data = ovel::ReadRegistryBinary(key.get(), name, 4096, &value.type);
    if (!data) return std::nullopt;
    value.data = std::move(*data);
    return value;
}

// The value of this name fails to be written; any other is written.
const wchar_t* g_failing_value = L"";
LSTATUS FailOneValue(HKEY key, const wchar_t* name, DWORD type, const BYTE* data, DWORD bytes) {
    if (::lstrcmpW(name, g_failing_value) == 0) return ERROR_ACCESS_DENIED;
    return ::RegSetValueExW(key, name, 0, type, data, bytes);
}

}  // namespace

extern "C" {
__declspec(dllexport) void __cdecl SetAPName(const wchar_t* text) {
    g_passed.push_back(std::wstring(L"SetAPName ") + text);
}
__declspec(dllexport) void __cdecl SetAPKey(const wchar_t* text) {
    g_passed.push_back(std::wstring(L"SetAPKey ") + text);
}
}

namespace {

// The engine with this program as its hotspot library.
class HotspotStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ovelcmd::BuildCommandCatalogue();
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        ovelcmd::SetHotspotLibrary(::LoadLibraryW(self));
        g_passed.clear();
    }
    void TearDown() override {
        OVELCMD_Release();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kMobileApKey, KEY_WOW64_32KEY);
    }
    static void PushNameAndKey(const wchar_t* name, const wchar_t* key) {
        const OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdMobileAP::SetRegMobileAPNameAndPWD");
        ASSERT_NE(command, 0u);
        OVELCMD_SetParamString(command, 0, name);
        OVELCMD_SetParamString(command, 1, key);
        EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    }
    const testsupport::ScopedSimInstance sim_{L"mobile-ap-library"};
};

TEST_F(HotspotStoreTest, AStoredNameAndKeyArePassedToTheLibrary) {
    PushNameAndKey(L"Name", L"a-good-key");
    EXPECT_EQ(g_passed, (std::vector<std::wstring>{L"SetAPName Name", L"SetAPKey a-good-key"}));
}

// The library would use at its next start a name and key that were never
// saved: the push passes nothing and says so.
TEST_F(HotspotStoreTest, ANameAndKeyTheStoreDidNotTakeAreNotPassed) {
    const testsupport::UnopenableMachineKey store(kMobileApKey, KEY_WOW64_32KEY);
    ASSERT_TRUE(store.Active());
    const testsupport::DebugOutputMonitor debug;
    PushNameAndKey(L"Name", L"a-good-key");
    EXPECT_TRUE(g_passed.empty());
    EXPECT_TRUE(debug.Saw(L"[MobileAP] name and key not stored: not passed to the hotspot library\n"));
}

// The second value written failing, or the first: the store keeps the
// pair it held (none at the first store), nothing is passed to the library,
// and what failed is said.
TEST_F(HotspotStoreTest, ANameOrKeyTheStoreDidNotTakeLeavesTheFormerPair) {
    const struct {
        const char* what;
        const wchar_t* failing;
        bool formerPair;
    } cases[] = {
        {"the name fails after the key, over a stored pair", L"MA_SSID", true},
        {"the name fails after the key, at the first store", L"MA_SSID", false},
        {"the key fails, over a stored pair", L"MA_PWD", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kMobileApKey, KEY_WOW64_32KEY);
        if (c.formerPair) PushNameAndKey(L"Former", L"the-former-key");
        const std::optional<StoredValue> name = Stored(L"MA_SSID"), key = Stored(L"MA_PWD");
        ASSERT_EQ(name.has_value(), c.formerPair);
        ASSERT_EQ(key.has_value(), c.formerPair);
        g_passed.clear();
        g_failing_value = c.failing;
        ovelcmd::seams::SetHotspotStoreWriter(&FailOneValue);
        const testsupport::DebugOutputMonitor debug;
        PushNameAndKey(L"Next", L"the-next-key");
        ovelcmd::seams::SetHotspotStoreWriter(nullptr);

        EXPECT_EQ(Stored(L"MA_SSID"), name);
        EXPECT_EQ(Stored(L"MA_PWD"), key);
        EXPECT_TRUE(g_passed.empty());
        EXPECT_TRUE(debug.Saw(std::wstring(L"[MobileAP] ") + c.failing + L" not written\n"));
    }
}

TEST(MobileApStore, ANameAndKeyThatCannotBeStoredAreReported) {
    const testsupport::ScopedSimInstance sim{L"mobile-ap-store"};
    ovelcmd::BuildCommandCatalogue();
    const testsupport::UnopenableMachineKey store(kMobileApKey, KEY_WOW64_32KEY);
    ASSERT_TRUE(store.Active());
    const testsupport::DebugOutputMonitor debug;
    const OVELCMD_HANDLE command = OVELCMD_GetCommand(L"CmdMobileAP::SetRegMobileAPNameAndPWD");
    ASSERT_NE(command, 0u);
    OVELCMD_SetParamString(command, 0, L"Name");
    OVELCMD_SetParamString(command, 1, L"a-good-key");
    EXPECT_EQ(OVELCMD_PushCommand(command, 1), 0);
    EXPECT_TRUE(debug.Saw(L"[MobileAP] MA_SSID not written\n"));
    EXPECT_TRUE(debug.Saw(L"[MobileAP] MA_PWD not written\n"));
    OVELCMD_Release();
}

// The unopenable store stands in for a missing one: once it is gone, the
// store can be made again, though its parent was missing when it was set up.
// A link made volatile every key it made above it, and a lasting key below
// a volatile one cannot be made.
TEST(MobileApStore, AStoreMadeUnopenableCanBeMadeAgainAfterwards) {
    constexpr wchar_t kParent[] = L"Software\\Korvane\\settingshub";
    ASSERT_TRUE(testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kParent, KEY_WOW64_32KEY));
    {
        const testsupport::UnopenableMachineKey store(kMobileApKey, KEY_WOW64_32KEY);
        ASSERT_TRUE(store.Active());
    }
    HKEY made = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMobileApKey, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY,
                                nullptr, &made, nullptr),
              ERROR_SUCCESS);
    if (made) ::RegCloseKey(made);
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kMobileApKey, KEY_WOW64_32KEY);
}

}  // namespace
