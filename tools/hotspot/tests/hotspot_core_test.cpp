// The hotspot library's units in this process: the hosted network server on
// the WLAN stand-in, connection sharing on the sharing manager stand-in, the
// adapter search on a network boundary of the test's own, and the engine's
// exports. Fixed waits are recorded, not slept.
#include "ap_engine.h"
#include "fake_network.h"
#include "hosted_network_server.h"
#include "ics.h"

#include <ovel/com_ptr.h>
#include <simnb/state.h>
#include <testsupport/registry.h>
#include <testsupport/simstate.h>

#include <gmock/gmock.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
bool __cdecl Init();
void __cdecl DeInit();
bool __cdecl MobileAPIsRunning();
bool __cdecl StartMobileAP();
void __cdecl StopMobileAP();
bool __cdecl GetAPName(wchar_t* buffer, int capacity);
void __cdecl SetAPName(const wchar_t* text);
bool __cdecl GetAPKey(wchar_t* buffer, int capacity);
void __cdecl SetAPKey(const wchar_t* text);
void __cdecl SetNotifyCallback(int(__cdecl* callback)(int));
void __cdecl GetError(wchar_t* buffer, int capacity);
void __cdecl StopICS();
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace hn = ovel::hostednet;

constexpr wchar_t kWlan[] = L"Wlan";
constexpr wchar_t kSharing[] = L"Sharing";
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Policies\\Microsoft\\Windows\\Network Connections";
// The hosted network adapter's GUID as the simulated WLAN reports it by default: no test here sets
// it, and SecondInitializeQueriesNothing compares against it.
constexpr wchar_t kHostedGuidText[] = L"{5d1c0a77-0b6e-4f1e-9c3a-0000000000a0}";
constexpr wchar_t kInternetGuidText[] = L"{8a000000-0000-4000-8000-000000000001}";
constexpr wchar_t kOtherGuidText[] = L"{8a000000-0000-4000-8000-000000000002}";
constexpr HRESULT kBadFormat = static_cast<HRESULT>(0x8007000B);

GUID Guid(const wchar_t* text) {
    GUID g{};
    ::CLSIDFromString(text, &g);
    return g;
}

// Picks the expected wait order in StartOrderFollowsTheWindowsVersion. Version 6.2 is Windows 8,
// but GetVersionExW also gives 6.2 on later systems to a process whose manifest does not name
// them.
bool Windows8() {
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ::GetVersionExW(&v);
    return v.dwMajorVersion == 6 && v.dwMinorVersion == 2;
}

// Keeps the recorded lines that begin with the prefix, in call order. The match is anchored at the
// start of the line, so a bare function name finds its calls whatever their arguments.
std::vector<std::wstring> Calls(const wchar_t* component, const wchar_t* prefix) {
    std::vector<std::wstring> out;
    for (const std::wstring& line : simnb::GetLines(component, L"Calls"))
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// Returns the stored key byte for byte, its closing zero included, so the tests can check the
// stored length too. No stored key gives an empty string.
std::string KeyBytes() {
    const auto key = simnb::GetBinary(kWlan, L"Hosted.Key");
    return key ? std::string(key->begin(), key->end()) : std::string();
}

// Two LAN connections for the sharing manager: the Internet adapter's and
// the hosted network's.
void AddConnections(const std::vector<const wchar_t*>& guids) {
    // A connection's place in the list becomes its number: with SetUp's list Conn0 is the Internet
    // adapter and Conn1 the hosted network, which later tests rely on when they set or read
    // Conn0.Shared and Conn1.Shared.
    simnb::SetDword(kSharing, L"Connections", static_cast<DWORD>(guids.size()));
    for (size_t i = 0; i < guids.size(); ++i)
        simnb::SetString(kSharing, L"Conn" + std::to_wstring(i) + L".Guid", guids[i]);
}

struct Recorded {
    DWORD code;
    std::wstring peer;
};
std::vector<Recorded> g_events;
void RecordEvent(DWORD code, const hotspot::HostedNetworkClient* peer) {
    g_events.push_back({code, peer ? hotspot::FormatPeerAddress(*peer) : L""});
}

std::vector<int> g_callback_codes;
int __cdecl RecordCallback(int code) {
    g_callback_codes.push_back(code);
    return 0;
}

// Common ground for the server, sharing and engine tests. The members are built before SetUp runs,
// so the simulated instance exists when SetUp writes to it. TearDown ends the engine while both
// members still live; they then go in reverse order, COM first.
class HotspotMachine : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kPolicyKey, 0);
        AddConnections({kInternetGuidText, kHostedGuidText});
        fakenet::SetAdapters({{"192.168.1.20", Guid(kInternetGuidText), true}});
        fakenet::SetInternet(true);
        fakenet::TakeWaits();
        g_events.clear();
        g_callback_codes.clear();
    }
    void TearDown() override {
        // Runs after tests that never called Init too, so DeInit has to cope with no engine.
        DeInit();
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kPolicyKey, 0);
    }
    static std::wstring ErrorText() {
        wchar_t text[128] = {};
        GetError(text, 128);
        return text;
    }
    testsupport::ScopedSimInstance sim{L"hotspot-core"};
    ovel::ComScope com;
};

// ---- Texts and the decoder ----

TEST(HotspotTexts, PeerAddressIsSixUppercasePairs) {
    EXPECT_EQ(hotspot::FormatPeerAddress({{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}}), L"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(hotspot::FormatPeerAddress({{0xff, 0xee, 0x01, 0x00, 0xa0, 0x0b}}), L"FF-EE-01-00-A0-0B");
}

TEST(HotspotTexts, PassPhraseConversion) {
    struct Case {
        const char* what;
        std::wstring text;
        size_t out_bytes;
        DWORD error;
        size_t size;
    };
    // Accepted lengths run from 8 to 63 characters and the size counts the closing zero, so 8
    // characters give 9. The text without an ANSI form has 8 characters, so its length alone would
    // pass; the last row has a valid text but 8 bytes of room where 9 are needed.
    const Case cases[] = {
        {"7 characters", L"abcdefg", 256, ERROR_BAD_FORMAT, 0},
        {"8 characters", L"abcdefgh", 256, ERROR_SUCCESS, 9},
        {"63 characters", std::wstring(63, L'k'), 256, ERROR_SUCCESS, 64},
        {"64 characters", std::wstring(64, L'k'), 256, ERROR_BAD_FORMAT, 0},
        {"no ANSI form", L"abcdefg\x4E2D", 256, ERROR_BAD_FORMAT, 0},
        {"empty", L"", 256, ERROR_BAD_FORMAT, 0},
        {"zeros only", std::wstring(4, L'\0'), 256, ERROR_BAD_FORMAT, 0},
        {"buffer without room for the zero", L"abcdefgh", 8, ERROR_MORE_DATA, 0},
    };
    for (const Case& c : cases) {
        char out[256] = {};
        // A value no case expects, so the 0 of a refused text shows that the function wrote the
        // size on failure.
        size_t size = 99;
        EXPECT_EQ(hotspot::ToWlanPassPhrase(c.text.c_str(), c.text.size(), out, c.out_bytes, &size), c.error) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
        if (c.error == ERROR_SUCCESS) {
            EXPECT_EQ(std::string(out), std::string(c.text.begin(), c.text.end())) << c.what;
        }
    }
    size_t size = 0;
    EXPECT_EQ(hotspot::ToWlanPassPhrase(nullptr, 8, nullptr, 0, &size), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(HotspotTexts, SsidOverThirtyTwoAnsiBytesIsRefused) {
    DOT11_SSID ssid{};
    EXPECT_EQ(hotspot::ToDot11Ssid(std::wstring(32, L's'), ssid), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ssid.uSSIDLength, 32u);
    EXPECT_EQ(hotspot::FromDot11Ssid(ssid), std::wstring(32, L's'));
    EXPECT_NE(hotspot::ToDot11Ssid(std::wstring(33, L's'), ssid), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(HotspotTexts, RandomKeyIsTwelveDigitsOrCapitals) {
    std::vector<std::wstring> keys;
    for (int i = 0; i < 20; ++i) {
        const std::wstring key = hotspot::HostedNetworkServer::MakeRandomKey();
        ASSERT_EQ(key.size(), 12u);
        for (wchar_t c : key) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z')) << c;
        keys.push_back(key);
    }
    // std::unique drops only neighbouring equals, so the keys are sorted first; an unchanged end
    // means no two were equal.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end()) << "twenty keys, no repeats";
}

// Feeds notifications straight into the static handler, without Initialize, and checks the event
// code and the cached state. The code for idle depends on where the network came from: 2 to 1
// gives event 2, while 0 to 1 and 1 to 1 give event 4.
TEST(HotspotDecoder, NotificationsBecomeEventCodes) {
    struct Case {
        const char* what;
        DWORD source;
        DWORD code;
        std::vector<BYTE> payload;
        DWORD event;  // 0: none
        DWORD state;  // cached state after
    };
    auto state = [](DWORD from, DWORD to) {
        hn::StateChange c{from, to, 0};
        const BYTE* p = reinterpret_cast<const BYTE*>(&c);
        return std::vector<BYTE>(p, p + sizeof c);
    };
    // Fills only the new state, so the address expected in the event can come from there alone and
    // not from the old state.
    auto peer = [](DWORD auth) {
        hn::PeerStateChange c{};
        const BYTE address[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        memcpy(c.new_state.address, address, 6);
        c.new_state.auth_state = auth;
        const BYTE* p = reinterpret_cast<const BYTE*>(&c);
        return std::vector<BYTE>(p, p + sizeof c);
    };
    const DWORD kHn = hn::kNotificationSource;
    const Case cases[] = {
        {"active", kHn, hn::kStateChange, state(1, 2), 1, 2},
        {"active to idle", kHn, hn::kStateChange, state(2, 1), 2, 1},
        {"idle to idle", kHn, hn::kStateChange, state(1, 1), 4, 1},
        {"unavailable to idle", kHn, hn::kStateChange, state(0, 1), 4, 1},
        {"unavailable", kHn, hn::kStateChange, state(1, 0), 3, 0},
        {"state with a short payload", kHn, hn::kStateChange, std::vector<BYTE>(8), 0, 7},
        {"peer authenticated", kHn, hn::kPeerStateChange, peer(1), 5, 7},
        {"peer invalid", kHn, hn::kPeerStateChange, peer(0), 6, 7},
        {"peer otherwise", kHn, hn::kPeerStateChange, peer(3), 7, 7},
        {"radio", kHn, hn::kRadioStateChange, std::vector<BYTE>(8), 0, 7},
        {"interface arrival", WLAN_NOTIFICATION_SOURCE_ACM, 13, {}, 10, 7},
        {"interface removal", WLAN_NOTIFICATION_SOURCE_ACM, 14, {}, 11, 7},
        {"network available", WLAN_NOTIFICATION_SOURCE_ACM, 19, {}, 8, 7},
        {"network not available", WLAN_NOTIFICATION_SOURCE_ACM, 18, {}, 0, 7},
        {"scan complete", WLAN_NOTIFICATION_SOURCE_ACM, 7, {}, 0, 7},
    };
    for (const Case& c : cases) {
        // A new server for each case, so the cached state starts at 0 and one row cannot colour
        // the next.
        hotspot::HostedNetworkServer server(&RecordEvent);
        g_events.clear();
        std::vector<BYTE> payload = c.payload;
        WLAN_NOTIFICATION_DATA data{c.source, c.code, GUID{}, static_cast<DWORD>(payload.size()),
                                    payload.empty() ? nullptr : payload.data()};
        hotspot::HostedNetworkServer::OnNotification(&data, &server);
        if (c.event == 0) {
            EXPECT_THAT(g_events, IsEmpty()) << c.what;
        } else {
            ASSERT_EQ(g_events.size(), 1u) << c.what;
            EXPECT_EQ(g_events[0].code, c.event) << c.what;
            EXPECT_EQ(g_events[0].peer, c.event >= 5 && c.event <= 7 ? L"00-1A-2B-3C-4D-5E" : L"") << c.what;
        }
        const DWORD expected = c.state == 7 ? 0u : c.state;  // 7: unchanged from construction
        EXPECT_EQ(server.cached_state(), expected) << c.what;
    }
}

// ---- The hosted network server on the stand-in ----

using HostedServer = HotspotMachine;

TEST_F(HostedServer, SecondInitializeQueriesNothing) {
    hotspot::HostedNetworkServer server(&RecordEvent);
    ASSERT_EQ(server.Initialize(), S_OK);
    EXPECT_TRUE(IsEqualGUID(server.adapter_guid(), Guid(kHostedGuidText)));
    // The query now fails, so a second success proves that the initialised server did not ask
    // again. The fresh server shows the failure is in force: 0x80070005 is Win32 error 5, access
    // denied.
    simnb::SetDword(kWlan, L"Fail.WlanHostedNetworkQueryStatus", ERROR_ACCESS_DENIED);
    EXPECT_EQ(server.Initialize(), S_OK);
    hotspot::HostedNetworkServer fresh(&RecordEvent);
    EXPECT_EQ(fresh.Initialize(), static_cast<HRESULT>(0x80070005));
    EXPECT_FALSE(fresh.initialised());
}

TEST_F(HostedServer, ActiveNetworkReportsItsPeersAtInitialize) {
    // 2 is the active state, as in the decoder's table. Peers that joined earlier raised no
    // notification this server could hear, so Initialize has to report them itself, in list order.
    simnb::SetDword(kWlan, L"Hosted.State", 2);
    simnb::SetLines(kWlan, L"Hosted.Peers", {L"00-1A-2B-3C-4D-5E 1", L"02-00-00-00-00-07 1"});
    hotspot::HostedNetworkServer server(&RecordEvent);
    ASSERT_EQ(server.Initialize(), S_OK);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].code, 5u);
    EXPECT_EQ(g_events[0].peer, L"00-1A-2B-3C-4D-5E");
    EXPECT_EQ(g_events[1].peer, L"02-00-00-00-00-07");
}

TEST_F(HostedServer, RefusedPassPhrasesLeaveTheStoredKey) {
    hotspot::HostedNetworkServer server(&RecordEvent);
    ASSERT_EQ(server.Initialize(), S_OK);
    ASSERT_EQ(server.SetPassPhrase(L"eightchr"), S_OK);
    EXPECT_EQ(KeyBytes(), std::string("eightchr", 9)) << "8 characters stored with their zero: 9 bytes";
    EXPECT_THAT(Calls(kWlan, L"WlanHostedNetworkSetSecondaryKey"),
                ElementsAre(L"WlanHostedNetworkSetSecondaryKey 9 pass_phrase 1 persistent 1"));
    // Too short, too long, and 11 characters of fitting length with one that has no ANSI form;
    // each must be turned down before the WLAN is called, or the good key would be lost.
    for (const std::wstring& refused : {std::wstring(L"sevench"), std::wstring(64, L'x'), std::wstring(L"cl\x00E9_\x4E2D_12345")})
        EXPECT_EQ(server.SetPassPhrase(refused), kBadFormat);
    EXPECT_EQ(KeyBytes(), std::string("eightchr", 9));
    EXPECT_EQ(Calls(kWlan, L"WlanHostedNetworkSetSecondaryKey").size(), 1u) << "refused before any WLAN call";
}

TEST_F(HostedServer, QueryWithoutKeyStoresOneRandomKey) {
    hotspot::HostedNetworkServer server(&RecordEvent);
    ASSERT_EQ(server.Initialize(), S_OK);
    std::wstring first;
    ASSERT_EQ(server.QueryPassPhrase(first), S_OK);
    ASSERT_EQ(first.size(), 12u);
    // Twelve characters and the zero make 13 bytes. The second query must find this key; a new
    // random one on each query would not match what was stored before.
    EXPECT_EQ(KeyBytes(), std::string(first.begin(), first.end()) + '\0');
    EXPECT_EQ(simnb::GetDword(kWlan, L"Hosted.KeyPersistent", 0), 1u);
    std::wstring second;
    ASSERT_EQ(server.QueryPassPhrase(second), S_OK);
    EXPECT_EQ(second, first);
}

// ForceStop gives the same code before Initialize and on an idle network, so a caller cannot tell
// the two apart by it; neither case reaches the WLAN.
TEST_F(HostedServer, ForceStopOnIdleNetworkMakesNoCall) {
    hotspot::HostedNetworkServer server(&RecordEvent);
    EXPECT_EQ(server.ForceStop(), hotspot::kNotInitialised);
    ASSERT_EQ(server.Initialize(), S_OK);
    EXPECT_EQ(server.ForceStop(), hotspot::kNotInitialised);
    EXPECT_THAT(Calls(kWlan, L"WlanHostedNetworkForceStop"), IsEmpty());
}

TEST_F(HostedServer, FailedConnectionSettingsKeepTheEarlierOnes) {
    simnb::SetBinary(kWlan, L"Hosted.Ssid", "Before", 6);
    hotspot::HostedNetworkServer server(&RecordEvent);
    ASSERT_EQ(server.Initialize(), S_OK);
    simnb::SetDword(kWlan, L"Fail.WlanHostedNetworkSetProperty", ERROR_ACCESS_DENIED);
    EXPECT_EQ(server.SetConnectionSettings(L"After"), static_cast<HRESULT>(0x80070005));
    std::wstring ssid;
    server.ReadSsid(ssid);
    EXPECT_EQ(ssid, L"Before");
}

// ---- Connection sharing ----

using Sharing = HotspotMachine;

// Works on the policy key under HKEY_LOCAL_MACHINE, deleted before each case and once more at the
// end so that no value leaks into other tests. A missing key or value counts as allowed.
TEST(SharingPolicy, AllowedUnlessTheValueIsReadAndZero) {
    struct Case {
        const char* what;
        bool key;
        bool value;
        DWORD number;
        bool allowed;
    };
    const Case cases[] = {
        {"no policy key", false, false, 0, true},
        {"key without the value", true, false, 0, true},
        {"value 1", true, true, 1, true},
        {"value 0", true, true, 0, false},
    };
    for (const Case& c : cases) {
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kPolicyKey, 0);
        if (c.key) {
            HKEY key = nullptr;
            ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
            if (key) ::RegCloseKey(key);
        }
        if (c.value) testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"NC_ShowSharedAccessUI", c.number, 0);
        EXPECT_EQ(hotspot::IsIcsAllowedByPolicy(), c.allowed) << c.what;
    }
    testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kPolicyKey, 0);
}

TEST_F(Sharing, ManagerListsEveryConnectionAndValidatesLanOnes) {
    AddConnections({kInternetGuidText, kHostedGuidText, kOtherGuidText});
    // A phone connection fails the validity check but is not dropped from the list, hence 3
    // connections and 3 freed records with 2 valid ones.
    simnb::SetDword(kSharing, L"Conn2.MediaType", NCM_PHONE);
    hotspot::IcsManager ics;
    ASSERT_EQ(ics.Initialize(), S_OK);
    ASSERT_EQ(ics.connections().size(), 3u);
    EXPECT_TRUE(ics.connections()[0]->valid());
    EXPECT_TRUE(ics.connections()[1]->valid());
    EXPECT_FALSE(ics.connections()[2]->valid()) << "listed, never changed";
    EXPECT_EQ(ics.Initialize(), static_cast<HRESULT>(0x8000FFFF)) << "a manager is already held";
    EXPECT_EQ(simnb::GetLines(kSharing, L"Freed").size(), 3u) << "every returned record freed";
}

TEST_F(Sharing, ManagerFailures) {
    struct Case {
        const char* what;
        const wchar_t* value;
        DWORD number;
    };
    const Case cases[] = {
        {"not installed", L"Installed", 0},
        {"no connection", L"Connections", 0},
        {"failing fetch", L"Fail.Next", 0x80004005},
    };
    for (const Case& c : cases) {
        // Puts a working state back before each fault, so that a case fails for its own reason:
        // the second sets the count, which AddConnections has just made 2, to 0, and the third
        // must not meet the first one's Installed value of 0.
        AddConnections({kInternetGuidText, kHostedGuidText});
        simnb::SetDword(kSharing, L"Installed", 1);
        simnb::DeleteValue(kSharing, L"Fail.Next");
        simnb::SetDword(kSharing, c.value, c.number);
        hotspot::IcsManager ics;
        EXPECT_EQ(ics.Initialize(), static_cast<HRESULT>(0x8000FFFF)) << c.what;
    }
}

TEST_F(Sharing, EnableSharesPublicThenPrivate) {
    AddConnections({kOtherGuidText, kInternetGuidText, kHostedGuidText});
    // A share left on an unrelated connection has to be removed before the new pair is set up, so
    // DisableSharing comes first in the expected calls. The number after EnableSharing is the
    // type: 0 public, 1 private.
    simnb::SetDword(kSharing, L"Conn0.Shared", 1);
    hotspot::IcsManager ics;
    ASSERT_EQ(ics.Initialize(), S_OK);
    ASSERT_EQ(ics.EnableSharing(Guid(kInternetGuidText), Guid(kHostedGuidText)), S_OK);
    EXPECT_THAT(simnb::GetLines(kSharing, L"Calls"),
                ElementsAre(std::wstring(L"DisableSharing ") + kOtherGuidText,
                            std::wstring(L"EnableSharing ") + kInternetGuidText + L" 0",
                            std::wstring(L"EnableSharing ") + kHostedGuidText + L" 1"));
    EXPECT_EQ(ics.EnableSharing(Guid(kInternetGuidText), Guid(kOtherGuidText)) >= 0, true);
    EXPECT_EQ(ics.EnableSharing(Guid(kInternetGuidText), GUID{}), static_cast<HRESULT>(0x8000FFFF));
}

TEST_F(Sharing, RightPairIsLeftAlone) {
    // Shares both connections with the types EnableSharing would give them, 0 for public and 1 for
    // private. The call must notice this and leave them, as its success with no recorded call
    // shows.
    simnb::SetDword(kSharing, L"Conn0.Shared", 1);
    simnb::SetDword(kSharing, L"Conn0.Type", 0);
    simnb::SetDword(kSharing, L"Conn1.Shared", 1);
    simnb::SetDword(kSharing, L"Conn1.Type", 1);
    hotspot::IcsManager ics;
    ASSERT_EQ(ics.Initialize(), S_OK);
    EXPECT_EQ(ics.EnableSharing(Guid(kInternetGuidText), Guid(kHostedGuidText)), S_OK);
    EXPECT_THAT(simnb::GetLines(kSharing, L"Calls"), IsEmpty());
}

// ---- The Internet adapter search ----

TEST(AdapterSearch, Candidates) {
    struct Case {
        const char* what;
        std::vector<fakenet::Adapter> adapters;
        bool found;
        const wchar_t* guid;
    };
    const GUID internet = Guid(kInternetGuidText);
    const GUID other = Guid(kOtherGuidText);
    // In the second case both adapters reach the Internet, but the first in table order answers
    // after 1500 ms and the other at once, so the answer time decides and not the order. The cases
    // without a candidate expect the zero GUID the search was given.
    const Case cases[] = {
        {"loopback only", {}, false, L"{00000000-0000-0000-0000-000000000000}"},
        {"first to answer wins",
         {{"10.0.0.2", other, true, 1500}, {"192.168.1.20", internet, true, 0}},
         true,
         kInternetGuidText},
        {"only the one that reaches the Internet", {{"10.0.0.2", other, false}, {"192.168.1.20", internet, true}},
         true, kInternetGuidText},
        {"0.0.0.0 is no candidate", {{"0.0.0.0", internet, true}}, false, L"{00000000-0000-0000-0000-000000000000}"},
    };
    for (const Case& c : cases) {
        fakenet::SetAdapters(c.adapters);
        GUID adapter{};
        const DWORD start = ::GetTickCount();
        EXPECT_EQ(hotspot::FindInternetAdapter(adapter), c.found) << c.what;
        EXPECT_TRUE(IsEqualGUID(adapter, Guid(c.guid))) << c.what;
        if (!c.found) {
            EXPECT_LT(::GetTickCount() - start, 1000u) << c.what << ": no wait without candidates";
        }
    }
}

TEST(AdapterSearch, TheGivenAdapterIsLeftOutAndNoAnswerTimesOut) {
    const GUID internet = Guid(kInternetGuidText);
    // The one adapter that reaches the Internet is the one passed in, and the search leaves that
    // one out. The remaining one answers no, which signals nothing, so the search runs to its time
    // limit.
    fakenet::SetAdapters({{"192.168.1.20", internet, true}, {"10.0.0.2", Guid(kOtherGuidText), false}});
    GUID adapter = internet;
    EXPECT_FALSE(hotspot::FindInternetAdapter(adapter)) << "after 8 s";
    EXPECT_TRUE(IsEqualGUID(adapter, internet)) << "unchanged";
}

// ---- The engine through its exports ----

using Engine = HotspotMachine;

TEST_F(Engine, ExportsBeforeInitDoNothing) {
    wchar_t text[16] = {L'x'};
    EXPECT_FALSE(MobileAPIsRunning());
    EXPECT_FALSE(StartMobileAP());
    EXPECT_FALSE(GetAPName(text, 16));
    EXPECT_FALSE(GetAPKey(text, 16));
    // Without an engine there is nowhere to keep the callback. The active state set after Init
    // would raise event 1, so the empty list shows that this call left nothing behind.
    SetNotifyCallback(&RecordCallback);
    StopMobileAP();
    StopICS();
    EXPECT_THAT(simnb::GetLines(kWlan, L"Calls"), IsEmpty());
    ASSERT_TRUE(Init());
    simnb::SetDword(kWlan, L"Hosted.State", 2);
    ::Sleep(1500);  // the time is the check: the state's notice would have come by then
    EXPECT_THAT(g_callback_codes, IsEmpty()) << "the callback set before Init is lost";
}

TEST_F(Engine, InitChecksAndErrorTexts) {
    struct Case {
        const char* what;
        void (*arrange)();
        DWORD error;
        const wchar_t* text;
    };
    // Codes 5 and 6 share one text, so the number tells a missing virtual adapter from a missing
    // WLAN service.
    const Case cases[] = {
        {"ICS not allowed",
         [] { testsupport::RegSetDword(HKEY_LOCAL_MACHINE, kPolicyKey, L"NC_ShowSharedAccessUI", 0, 0); }, 4,
         L"ICS is disabled by domain administrator, user will not have access to ICS controls."},
        {"sharing not installed", [] { simnb::SetDword(kSharing, L"Installed", 0); }, 3,
         L"Failed to initialize ICS manager."},
        {"no WLAN service", [] { simnb::SetDword(kWlan, L"Fail.WlanOpenHandle", ERROR_SERVICE_NOT_ACTIVE); }, 6,
         L"Failed to initialize WiFi manager."},
        {"no virtual adapter yet", [] { simnb::SetString(kWlan, L"Hosted.Adapter", L""); }, 5,
         L"Failed to initialize WiFi manager."},
    };
    for (const Case& c : cases) {
        // A failed Init leaves an engine behind, which makes the next Init refuse, so DeInit comes
        // first. SetUp fills in the connections, but clearing both components wipes them again,
        // along with the previous case's fault, so they are added once more before the case's own
        // change.
        DeInit();
        SetUp();
        simnb::Clear(kWlan);
        simnb::Clear(kSharing);
        AddConnections({kInternetGuidText, kHostedGuidText});
        c.arrange();
        EXPECT_FALSE(Init()) << c.what;
        EXPECT_EQ(hotspot::Engine()->last_error(), c.error) << c.what;
        EXPECT_EQ(ErrorText(), c.text) << c.what;
        EXPECT_FALSE(Init()) << c.what << ": refused while the engine exists";
        EXPECT_EQ(hotspot::Engine()->last_error(), c.error) << c.what;
        testsupport::RegDeleteTree(HKEY_LOCAL_MACHINE, kPolicyKey, 0);
    }
    // The engine of the last case still exists with error 5. Ten characters hold 9 and the closing
    // zero, so its text is cut after "Failed to".
    wchar_t cut[10] = {};
    GetError(cut, 10);
    EXPECT_STREQ(cut, L"Failed to");
}

// Runs Init under a token in which the Administrators group can only deny access. Restricting the
// process token makes the group deny-only, and DuplicateToken turns the result into an
// impersonation token, which CheckTokenMembership and SetThreadToken both need.
TEST_F(Engine, WithoutAdministratorsInitFailsWithErrorOne) {
    HANDLE process = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &process));
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
    SID_AND_ATTRIBUTES deny{sid, 0};
    HANDLE restricted = nullptr;
    ASSERT_TRUE(::CreateRestrictedToken(process, 0, 1, &deny, 0, nullptr, 0, nullptr, &restricted));
    HANDLE impersonation = nullptr;
    ASSERT_TRUE(::DuplicateToken(restricted, SecurityImpersonation, &impersonation));
    // Starts as TRUE, so a check that fails leads to a skip and not to a wrong expectation.
    BOOL member = TRUE;
    ::CheckTokenMembership(impersonation, sid, &member);
    if (member) GTEST_SKIP() << "this system's tokens ignore deny-only groups";
    ASSERT_TRUE(::SetThreadToken(nullptr, impersonation));
    // Kept in a variable so that the thread drops the restricted token before the result is
    // checked and before TearDown needs its rights to delete the policy key.
    const bool ok = Init();
    ::RevertToSelf();
    ::CloseHandle(impersonation);
    ::CloseHandle(restricted);
    ::CloseHandle(process);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ErrorText(), L"This Program is not running with Admin privilege. Please run with Admin privilege!");
}

TEST_F(Engine, NameAndKeyReachTheNetworkAtTheNextStart) {
    simnb::SetBinary(kWlan, L"Hosted.Ssid", "OldName", 7);
    ASSERT_TRUE(Init());
    wchar_t text[64] = {};
    ASSERT_TRUE(GetAPName(text, 64));
    EXPECT_STREQ(text, L"OldName");
    ASSERT_TRUE(GetAPKey(text, 64));
    EXPECT_EQ(wcslen(text), 12u) << "a random key made at Init";
    SetAPName(L"NewName");
    SetAPKey(L"new-pass-phrase");
    // Room for 4 gives 3 characters and the zero. The new name is already read back here, while
    // the network still holds the old one: the setters change the engine's copy, and StartMobileAP
    // writes it.
    ASSERT_TRUE(GetAPName(text, 4));
    EXPECT_STREQ(text, L"New");
    EXPECT_EQ(*simnb::GetBinary(kWlan, L"Hosted.Ssid"), std::vector<BYTE>({'O', 'l', 'd', 'N', 'a', 'm', 'e'}));
    ASSERT_TRUE(StartMobileAP());
    const auto ssid = simnb::GetBinary(kWlan, L"Hosted.Ssid");
    EXPECT_EQ(std::string(ssid->begin(), ssid->end()), "NewName");
    EXPECT_EQ(KeyBytes(), std::string("new-pass-phrase", 16));
    EXPECT_EQ(simnb::GetDword(kWlan, L"Hosted.MaxPeers", 0), 7u);
}

TEST_F(Engine, StartOrderFollowsTheWindowsVersion) {
    ASSERT_TRUE(Init());
    SetNotifyCallback(&RecordCallback);
    fakenet::TakeWaits();
    ASSERT_TRUE(StartMobileAP());
    EXPECT_TRUE(hotspot::Engine()->sharing());
    EXPECT_THAT(simnb::GetLines(kSharing, L"Calls"),
                ElementsAre(std::wstring(L"EnableSharing ") + kInternetGuidText + L" 0",
                            std::wstring(L"EnableSharing ") + kHostedGuidText + L" 1"));
    // Renewal 3000; then sharing (3000) before the server's replacement
    // (300 + 500 + 500) and the start (500) on Windows 7, after them on 8.
    if (Windows8())
        EXPECT_THAT(fakenet::TakeWaits(), ElementsAre(3000, 300, 500, 500, 500, 3000));
    else
        EXPECT_THAT(fakenet::TakeWaits(), ElementsAre(3000, 3000, 300, 500, 500, 500));
    // The running state can come later than StartMobileAP's return, so the test polls for it. Up
    // to 600 rounds of 50 ms give it 30 seconds.
    for (int i = 0; i < 600 && !MobileAPIsRunning(); ++i) ::Sleep(50);
    EXPECT_TRUE(MobileAPIsRunning());
    EXPECT_THAT(g_callback_codes, ::testing::Contains(1));
}

TEST_F(Engine, FailedRenewalSkipsSharingAndStillStarts) {
    ASSERT_TRUE(Init());
    // The fault comes after Init, which needs a working sharing manager itself. The renewal in
    // StartMobileAP then fails and sets error 3, yet the start returns true: sharing is given up,
    // the hotspot is not.
    simnb::SetDword(kSharing, L"Fail.CreateInstance", 0x80040154);
    fakenet::TakeWaits();
    const DWORD start = ::GetTickCount();
    ASSERT_TRUE(StartMobileAP());
    EXPECT_LT(::GetTickCount() - start, 5000u);
    EXPECT_EQ(hotspot::Engine()->last_error(), 3u);
    EXPECT_FALSE(hotspot::Engine()->sharing());
    EXPECT_THAT(Calls(kSharing, L"EnableSharing"), IsEmpty());
    EXPECT_THAT(Calls(kWlan, L"WlanHostedNetworkForceStart"), ElementsAre(L"WlanHostedNetworkForceStart"));
}

TEST_F(Engine, StopWhileIdleWaitsForNothing) {
    ASSERT_TRUE(Init());
    fakenet::TakeWaits();
    StopMobileAP();
    // No waits and no calls at all: with nothing running or shared, StopMobileAP has to return
    // before the 3000 and 2000 ms pauses it makes for a running hotspot.
    EXPECT_THAT(fakenet::TakeWaits(), IsEmpty());
    EXPECT_THAT(Calls(kWlan, L"WlanHostedNetworkForceStop"), IsEmpty());
    EXPECT_THAT(simnb::GetLines(kSharing, L"Calls"), IsEmpty());
}

TEST_F(Engine, StopAfterStartUnsharesAndStops) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(StartMobileAP());
    for (int i = 0; i < 600 && !MobileAPIsRunning(); ++i) ::Sleep(50);
    ASSERT_TRUE(MobileAPIsRunning());
    fakenet::TakeWaits();
    StopMobileAP();
    EXPECT_THAT(fakenet::TakeWaits(), ElementsAre(3000, 2000));
    // The default of 9 is neither state, so a missing value cannot pass for the expected 0 or 1.
    EXPECT_EQ(simnb::GetDword(kSharing, L"Conn0.Shared", 9), 0u);
    EXPECT_EQ(simnb::GetDword(kSharing, L"Conn1.Shared", 9), 0u);
    EXPECT_EQ(simnb::GetDword(kWlan, L"Hosted.State", 9), 1u);
}

TEST_F(Engine, DeInitLeavesTheHotspotRunning) {
    ASSERT_TRUE(Init());
    ASSERT_TRUE(StartMobileAP());
    // DeInit gives up the engine but stops and unshares nothing: state 2 is active and Conn0
    // remains shared. TearDown calls DeInit again afterwards, with no engine left.
    DeInit();
    EXPECT_EQ(simnb::GetDword(kWlan, L"Hosted.State", 9), 2u);
    EXPECT_EQ(simnb::GetDword(kSharing, L"Conn0.Shared", 9), 1u);
}

}  // namespace
