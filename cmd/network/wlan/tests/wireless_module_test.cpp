// The wireless module over the wlanapi stand-in and the BIOS stand-in: the
// Wi-Fi list, the stored-profile matchers, connections and the kept profile
// text, the keep-status restore and the radios at on-screen display start.
#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/network/wlan_device.h>
#include <ovelcmd/network/wlan_profile.h>
#include <ovelcmd/engine/user_context.h>

#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace ovelcmd;

namespace {

// Runs the wireless module against simulated WLAN and BIOS state kept as named values, so a test
// can plant networks, profiles or failures and then read back what was asked of the service. A
// test plants what the module must find, calls Start, drives the module's functions and checks
// their results, the stored profiles, the kept profile text and the lines logged under Calls. The
// module object, the recorded waits and the registry values are shared between tests, so the
// fixture clears the waits before a test and releases the module and deletes the values after it.
constexpr wchar_t kWlan[] = L"Wlan";
constexpr wchar_t kSettingsKey[] = L"Software\\Korvane\\OvelSettings";
constexpr wchar_t kWifiManagerKey[] = L"Software\\Korvane\\pdlcore\\wifimanager";

std::vector<DWORD> g_waits;
// Takes the place of the module's sleep, so waits of 1000 ms cost no time and can be counted. It
// receives nothing but the duration, which is why the record is a global.
void RecordWait(DWORD ms) { g_waits.push_back(ms); }

// One planted network. The SSID is a byte string because the service deals in bytes, while the
// profile name is wide text; an empty name means that no profile belongs to the network.
struct Net {
    std::string ssid;
    DWORD signal, bss, auth, cipher;
    std::wstring profile;
};

// Writes one group of values per network, numbered from 0 in the order given: the second network's
// signal goes to If0.Net1.Signal. That order matters for networks of equal signal.
void SetNetworks(const std::vector<Net>& nets) {
    for (DWORD k = 0; k < nets.size(); ++k) {
        const std::wstring n = L"If0.Net" + std::to_wstring(k) + L".";
        // Data and size are passed together, so an empty SSID can be planted as zero bytes.
        simnb::SetBinary(kWlan, n + L"Ssid", nets[k].ssid.data(), nets[k].ssid.size());
        simnb::SetDword(kWlan, n + L"Signal", nets[k].signal);
        simnb::SetDword(kWlan, n + L"BssType", nets[k].bss);
        simnb::SetDword(kWlan, n + L"Auth", nets[k].auth);
        simnb::SetDword(kWlan, n + L"Cipher", nets[k].cipher);
        simnb::SetString(kWlan, n + L"Profile", nets[k].profile);
    }
    simnb::SetDword(kWlan, L"If0.Networks", static_cast<DWORD>(nets.size()));
}

// Plants the current connection with BSS type 1, infrastructure. Authentication and cipher are
// parameters because the list compares them as well as the SSID when it looks for the connected
// entry.
void SetConnected(const std::string& ssid, DWORD auth, DWORD cipher) {
    simnb::SetBinary(kWlan, L"If0.Conn.Ssid", ssid.data(), ssid.size());
    simnb::SetDword(kWlan, L"If0.Conn.Auth", auth);
    simnb::SetDword(kWlan, L"If0.Conn.Cipher", cipher);
    simnb::SetDword(kWlan, L"If0.Conn.BssType", 1);
}

// Returns the logged calls that begin with the prefix, in log order. A test that wants the calls
// of one step alone deletes the Calls value before that step.
std::vector<std::wstring> Calls(const wchar_t* prefix) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(kWlan, L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

std::wstring StoredProfile(const std::wstring& name) {
    // The fallback text lets a test tell a profile that was never stored from one whose text is
    // wrong.
    return simnb::GetString(kWlan, L"If0.Profile." + name, L"<none>");
}

// The result is ignored on purpose: many tests never write these values, and deleting an absent
// one merely returns an error.
void DeleteValue(const wchar_t* key, const wchar_t* name) { ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, name); }

// Shortens a list to its order and connected flags, for example "mine:1 eighty:0 ", with a space
// after the last entry too.
std::wstring ListOf(const std::vector<WifiListEntry>& list) {
    std::wstring out;
    for (const auto& e : list) out += e.SSID + L":" + std::to_wstring(e.Using) + L" ";
    return out;
}

// Keeps Start apart from SetUp so that a test can plant state the module reads at start, such as
// the number of interfaces.
class WirelessModuleTest : public testing::Test {
protected:
    void SetUp() override {
        g_waits.clear();
        SetWirelessSleep(&RecordWait);
    }
    void Start() { WirelessNetwork().Init(); }
    void TearDown() override {
        // Release runs here, while machine_ still exists: members of the fixture are destroyed
        // only after TearDown, so the module lets go of its devices before the simulated machine
        // disappears.
        WirelessNetwork().Release();
        SetWirelessSleep(nullptr);
        for (const wchar_t* v : {L"WifiKeepStatus", L"Status_WIFI"}) DeleteValue(kSettingsKey, v);
        for (const wchar_t* v : {L"3G", L"BT"}) DeleteValue(kWifiManagerKey, v);
    }
    testsupport::ScopedSimInstance machine_{L"wlan-module"};
};

}  // namespace

TEST_F(WirelessModuleTest, ListIsSortedConnectedFirstAndLeavesOutHiddenAndSeparatorNetworks) {
    // Both separators are covered: "/?!/" splits fields and "|?!|" ends a record, so a network
    // carrying either in its SSID or profile name would break the text for its reader. The last
    // SSID looks like markup but holds no separator, so it stays.
    SetNetworks({{"sixty", 60, 1, 7, 4, L""},
                 {"", 95, 1, 1, 0, L""},                       // hidden: SSID equals its empty profile name
                 {"eighty", 80, 1, 7, 4, L""},
                 {"mine", 40, 1, 7, 4, L""},
                 {"a/?!/b", 90, 1, 1, 0, L""},
                 {"c", 85, 1, 1, 0, L"x|?!|y"},
                 {"eighty-too", 80, 1, 4, 2, L"office"},
                 {"</OvelSettingsCmd>", 10, 1, 1, 0, L""}});
    SetConnected("mine", 7, 4);
    Start();
    const auto list = BuildWifiList();
    // The connected network leads in spite of its signal of 40; the rest fall from 80 to 10. The
    // two networks at 80 keep the order in which they were planted.
    EXPECT_EQ(ListOf(list), L"mine:1 eighty:0 eighty-too:0 sixty:0 </OvelSettingsCmd>:0 ");
    EXPECT_EQ(FormatWifiList(list),
              L"40/?!/mine/?!//?!/1/?!/7/?!/4/?!/1|?!|80/?!/eighty/?!//?!/1/?!/7/?!/4/?!/0|?!|"
              L"80/?!/eighty-too/?!/office/?!/1/?!/4/?!/2/?!/0|?!|60/?!/sixty/?!//?!/1/?!/7/?!/4/?!/0|?!|"
              L"10/?!/</OvelSettingsCmd>/?!//?!/1/?!/1/?!/0/?!/0|?!|");
}

TEST_F(WirelessModuleTest, TheConnectionMarksOnlyTheEntryWithTheSameSecurity) {
    // Two networks share an SSID and differ in security. The connection uses authentication 7 and
    // cipher 4, so the entry at 50 is marked and moves ahead of the open one at 70; a match on the
    // SSID alone would have marked both.
    SetNetworks({{"twin", 70, 1, 1, 0, L""}, {"twin", 50, 1, 7, 4, L""}});
    SetConnected("twin", 7, 4);
    Start();
    EXPECT_EQ(FormatWifiList(BuildWifiList()),
              L"50/?!/twin/?!//?!/1/?!/7/?!/4/?!/1|?!|70/?!/twin/?!//?!/1/?!/1/?!/0/?!/0|?!|");
}

TEST_F(WirelessModuleTest, ListTextIsCutBeforeTheRecordThatWouldPass512) {
    std::vector<Net> nets;
    // Signals run from 99 down to 80, so every one has two digits and sorting leaves the planted
    // order as it is. A record is then 17 characters of fields, six separators of 4 and an ending
    // of 4, which makes 45.
    for (int i = 0; i < 20; ++i) nets.push_back({"network-" + std::to_string(100 + i), DWORD(99 - i), 1, 7, 4, L""});
    SetNetworks(nets);
    Start();
    const std::wstring text = FormatWifiList(BuildWifiList());
    // Each record is 45 characters: 11 fit in 512.
    EXPECT_EQ(text.size(), 11u * 45u);
    EXPECT_EQ(text.substr(text.size() - 4), L"|?!|");
    EXPECT_NE(text.find(L"network-110"), std::wstring::npos);
    // Eleven records take 495 characters and a twelfth would make 540, so network-110 is the last
    // one in and network-111 is left out whole.
    EXPECT_EQ(text.find(L"network-111"), std::wstring::npos);
}

TEST_F(WirelessModuleTest, MatchersFindTheProfileByExactNameAndMatchItsSecurity) {
    Start();
    std::wstring wpapsk;
    // Authentication 4 is written as WPAPSK. The lookups for authentication 7 further down
    // therefore find the profile by name but must reject it.
    ASSERT_TRUE(BuildWlanProfileXml(L"home", wpapsk, 4, 4, L"k"));
    simnb::SetString(kWlan, L"If0.Profile.home", wpapsk);
    std::wstring other;
    ASSERT_TRUE(BuildWlanProfileXml(L"cafe", other, 7, 4, L"k"));
    simnb::SetString(kWlan, L"If0.Profile.cafe-profile", other);  // named unlike its SSID

    EXPECT_TRUE(FindWifiProfileBySsid(L"home"));
    EXPECT_FALSE(FindWifiProfileBySsid(L"Home"));
    // The lookup goes by profile name and never by the SSID inside the text: a profile for cafe
    // exists, but it is stored as cafe-profile.
    EXPECT_FALSE(FindWifiProfileBySsid(L"cafe"));
    EXPECT_EQ(GetWifiProfileInfo(L"cafe", 1, 7, 4), 0);
    EXPECT_EQ(GetWifiProfileInfo(L"home", 1, 7, 4), 0);
    // Neither failed lookup may touch the kept text, since a later save would store whatever is
    // kept there. Only the full match that follows sets it.
    EXPECT_TRUE(WirelessNetwork().KeptProfileText().empty());
    EXPECT_EQ(GetWifiProfileInfo(L"home", 1, 4, 4), 1);
    EXPECT_EQ(WirelessNetwork().KeptProfileText(), wpapsk);

    // With the profile list unreadable the answer is "not found", even though the profile is still
    // stored.
    simnb::SetDword(kWlan, L"Fail.WlanGetProfileList", 5);
    EXPECT_FALSE(FindWifiProfileBySsid(L"home"));
}

TEST_F(WirelessModuleTest, ConnectStoresANewProfileOrKeepsTheStoredOneAndWaits) {
    Start();
    EXPECT_EQ(ConnectWifiWithProfile(L"home", 0, 7, 4, L"secret"), 0u);
    // The wait is part of the call itself: one connection request gives exactly one wait of 1000
    // ms.
    EXPECT_EQ(g_waits, std::vector<DWORD>{1000});
    const std::wstring stored = StoredProfile(L"home");
    EXPECT_NE(stored.find(L"<keyMaterial>secret</keyMaterial>"), std::wstring::npos);
    // Looks at the end of the newest call only. It names the stored profile home, where a
    // temporary connection would be logged as temporary.
    EXPECT_EQ(Calls(L"WlanConnect").back().substr(Calls(L"WlanConnect").back().find(L" profile")),
              L" profile home bss 1");

    // Other settings asked for: the stored profile stays, set again with overwrite.
    simnb::DeleteValue(kWlan, L"Calls");
    EXPECT_EQ(ConnectWifiWithProfile(L"home", 0, 1, 0, L""), 0u);
    EXPECT_EQ(StoredProfile(L"home"), stored);
    const auto sets = Calls(L"WlanSetProfile");
    // The first set, without overwrite, fails because the name is taken; the second puts the
    // stored text back with overwrite on. The open settings asked for here are therefore dropped,
    // and the earlier key survives.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_NE(sets[0].find(L"overwrite 0"), std::wstring::npos);
    EXPECT_NE(sets[1].find(L"overwrite 1"), std::wstring::npos);

    // A key-needing network without a key: the service refuses the empty profile.
    EXPECT_NE(ConnectWifiWithProfile(L"new", 0, 7, 4, L""), 0u);
    EXPECT_EQ(StoredProfile(L"new"), L"<none>");
}

TEST_F(WirelessModuleTest, SsidsOverThirtyTwoBytesAreRefusedAndTheAdHocFlagPicksTheBssType) {
    Start();
    WlanDevice* device = WirelessNetwork().CurrentDevice();
    ASSERT_NE(device, nullptr);
    std::wstring profile;
    ASSERT_TRUE(BuildWlanProfileXml(std::wstring(32, L'x'), profile, 1, 0, L""));
    // The limit is on the SSID and is checked before the service is asked, so 33 characters give
    // an error and no WlanConnect line, while 32 are accepted.
    EXPECT_EQ(device->Connect(std::wstring(33, L'x'), 0, profile), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Calls(L"WlanConnect").empty());
    EXPECT_EQ(device->Connect(std::wstring(32, L'x'), 0, profile), 0u);
    // The same profile text is used for both accepted calls, so the change from bss 1 to bss 2
    // comes from the ad hoc argument alone.
    EXPECT_EQ(device->Connect(std::wstring(32, L'x'), 1, profile), 0u);
    const auto calls = Calls(L"WlanConnect");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find(L"temporary"), std::wstring::npos);
    EXPECT_NE(calls[0].find(L"bss 1"), std::wstring::npos);
    EXPECT_NE(calls[1].find(L"bss 2"), std::wstring::npos);
}

TEST_F(WirelessModuleTest, AdHocJoinsAnswerOneOnlyWhenTheNetworkWasConnected) {
    SetNetworks({{"party", 40, 2, 1, 0, L""}});
    Start();
    // Authentication and cipher are not used.
    EXPECT_EQ(ConnectWifiWithProfile(L"party", 1, 99, 99, L"pass"), 1u);
    EXPECT_EQ(Calls(L"AdHocConnect"), std::vector<std::wstring>{L"AdHocConnect party geo 0 save 0 personal 0"});
    EXPECT_EQ(ConnectWifiWithProfile(L"Party", 1, 0, 0, L"pass"), 0u);  // no such network
    simnb::SetDword(kWlan, L"Fail.AdHocConnect", static_cast<DWORD>(E_FAIL));
    EXPECT_EQ(ConnectWifiWithProfile(L"party", 1, 0, 0, L"pass"), 0u);
    simnb::SetDword(kWlan, L"Fail.AdHocManager", static_cast<DWORD>(E_FAIL));
    EXPECT_EQ(ConnectWifiWithProfile(L"party", 1, 0, 0, L"pass"), 0u);
    EXPECT_TRUE(Calls(L"WlanSetProfile").empty());
    // Four joins, four waits: the wait follows a failed join as well as a successful one.
    EXPECT_EQ(g_waits.size(), 4u);
}

TEST_F(WirelessModuleTest, ATemporaryConnectionIsSavedOnceAndTheKeptTextCleared) {
    Start();
    EXPECT_EQ(ConnectWifiWithoutProfile(L"cafe", 0, 7, 4, L"secret"), 0u);
    // A temporary connection stores nothing with the service. Its text, key included, stays in the
    // module until SaveTempWifiProfile stores it or Release drops it.
    EXPECT_EQ(StoredProfile(L"cafe"), L"<none>");
    EXPECT_NE(WirelessNetwork().KeptProfileText().find(L"secret"), std::wstring::npos);
    SaveTempWifiProfile(L"cafe");
    EXPECT_NE(StoredProfile(L"cafe").find(L"<name>cafe</name>"), std::wstring::npos);
    EXPECT_TRUE(WirelessNetwork().KeptProfileText().empty());
    simnb::DeleteValue(kWlan, L"Calls");
    SaveTempWifiProfile(L"cafe");  // nothing kept: the service refuses the empty text
    EXPECT_NE(StoredProfile(L"cafe").find(L"<name>cafe</name>"), std::wstring::npos);
    // One call shows that the refusal of the empty text was not taken for a name already stored,
    // which would have led to a second set with overwrite.
    ASSERT_EQ(Calls(L"WlanSetProfile").size(), 1u);
    EXPECT_NE(Calls(L"WlanSetProfile")[0].find(L" ? "), std::wstring::npos);

    // Released: the kept text goes with the module.
    EXPECT_EQ(ConnectWifiWithoutProfile(L"cafe", 0, 7, 4, L"secret"), 0u);
    WirelessNetwork().Release();
    EXPECT_TRUE(WirelessNetwork().KeptProfileText().empty());
}

// The engine runs as the local system account: the WLAN service is asked as
// the logged-on user for every change of a profile and every connection, so
// that its rules for that user hold (all-user profiles among them).
TEST_F(WirelessModuleTest, ProfileChangesAndConnectionsAreAskedAsTheLoggedOnUser) {
    SetNetworks({{"party", 40, 2, 1, 0, L""}});
    Start();
    WlanDevice* device = WirelessNetwork().CurrentDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(ConnectWifiWithProfile(L"home", 0, 7, 4, L"secret"), 0u);
    EXPECT_EQ(ConnectWifiWithoutProfile(L"cafe", 0, 7, 4, L"secret"), 0u);
    SaveTempWifiProfile(L"cafe");
    EXPECT_EQ(ConnectWifiWithProfile(L"party", 1, 0, 0, L"pass"), 1u);
    EXPECT_EQ(DeleteWlanProfile(L"cafe", device->InterfaceGuid()), 0u);
    // The six lines follow the calls above in order. The temporary connection to cafe adds only a
    // WlanConnect; its WlanSetProfile comes later, from the save.
    EXPECT_EQ(simnb::GetLines(kWlan, L"Callers"),
              (std::vector<std::wstring>{L"WlanSetProfile thread", L"WlanConnect thread", L"WlanConnect thread",
                                         L"WlanSetProfile thread", L"AdHocConnect thread",
                                         L"WlanDeleteProfile thread"}));
    EXPECT_EQ(StoredProfile(L"cafe"), L"<none>");

    // A user with no shell in the session (the system account stored as the
    // user): nothing is asked of the service.
    simnb::DeleteValue(kWlan, L"Callers");
    UserContext& context = TheUserContext();
    const std::wstring own = context.GetUserName();
    context.SetUser(L"SYSTEM");
    const DWORD deleted = DeleteWlanProfile(L"home", device->InterfaceGuid());
    const DWORD connected = ConnectWifiWithProfile(L"home", 0, 7, 4, L"secret");
    const int adhoc = static_cast<int>(ConnectWifiWithProfile(L"party", 1, 0, 0, L"pass"));
    // The results are held in locals so that the user is put back before any check runs.
    context.SetUser(own);
    EXPECT_EQ(deleted, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(connected, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(adhoc, 0);
    EXPECT_TRUE(simnb::GetLines(kWlan, L"Callers").empty());
    // The profile stored earlier as the logged-on user is still there, so the refused delete
    // really changed nothing.
    EXPECT_NE(StoredProfile(L"home"), L"<none>");
}

TEST_F(WirelessModuleTest, WithoutADeviceEverythingIsEmptyAfterTheWait) {
    // Must come before Start, because the devices are enumerated there.
    simnb::SetDword(kWlan, L"Interfaces", 0);
    Start();
    EXPECT_EQ(WirelessNetwork().CurrentDevice(), nullptr);
    // Without a device the answer is 0, the same as for an accepted request, so 0 alone does not
    // prove that a connection was asked for.
    EXPECT_EQ(ConnectWifiWithProfile(L"home", 0, 7, 4, L"k"), 0u);
    EXPECT_EQ(ConnectWifiWithoutProfile(L"home", 0, 7, 4, L"k"), 0u);
    EXPECT_EQ(g_waits, (std::vector<DWORD>{1000, 1000}));
    EXPECT_EQ(GetWlanDeviceGuid(), L"");
    EXPECT_TRUE(BuildWifiList().empty());
    EXPECT_EQ(GetWifiProfileInfo(L"home", 1, 7, 4), 0);
    EXPECT_FALSE(FindWifiProfileBySsid(L"home"));
}

TEST_F(WirelessModuleTest, TheDeviceGuidInRegistryForm) {
    Start();
    EXPECT_EQ(GetWlanDeviceGuid(), L"{5D1C0A77-0B6E-4F1E-9C3A-000000000000}");
}

TEST_F(WirelessModuleTest, KeepStatusRestoreSwitchesOffOnlyWhenKeptAndLastOff) {
    Start();
    struct Case {
        int keep, status;
        bool off;
    };
    // Only a keep value of exactly 1 counts: 5 is stored and read back as 5, yet restores nothing.
    const Case cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}, {5, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keep " << c.keep << " status " << c.status);
        WriteWifiKeepStatus(c.keep);
        WriteWifiStatus(c.status);
        EXPECT_EQ(ReadWifiKeepStatus(), c.keep);
        // Both the BIOS radio and the module's state start as on, so a restore that does nothing
        // shows as 1 and a switch-off as 0.
        simnb::SetDword(L"Bios", L"Wlan", 1);
        WirelessNetwork().WifiState = 1;
        RestoreWifiState();
        EXPECT_EQ(simnb::GetDword(L"Bios", L"Wlan", 9), c.off ? 0u : 1u);
        EXPECT_EQ(WirelessNetwork().WifiState, c.off ? 0 : 1);
    }
}

TEST_F(WirelessModuleTest, TurnOnRadiosSendsThePresenceBytesThenWaits) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kWifiManagerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1, zero = 0;
    ::RegSetValueExW(key, L"3G", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    ::RegSetValueExW(key, L"BT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
    ::RegCloseKey(key);
    Start();
    // Start may reach the BIOS too, so its calls are dropped before the one under test.
    simnb::DeleteValue(L"Bios", L"Calls");
    TurnOnRadiosBios();
    std::vector<std::wstring> writes;
    for (const std::wstring& line : simnb::GetLines(L"Bios", L"Calls"))
        if (line.rfind(L"6A:", 0) == 0) writes.push_back(line);
    // Comparing the whole list also proves that the command was sent exactly once.
    EXPECT_EQ(writes, std::vector<std::wstring>{L"6A: 01 01 00 02 02"});
    ASSERT_FALSE(g_waits.empty());
    EXPECT_EQ(g_waits.front(), 200u);
}
