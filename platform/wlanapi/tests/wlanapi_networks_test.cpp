// The stand-in's networks, stored profiles, connections and their events,
// and the ad hoc manager class, as a program linked against wlanapi sees
// them.
#include <testsupport/simstate.h>

#include <simnb/state.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <wlanapi.h>
#include <adhoc.h>
#include <objbase.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

// Tests of networks, profiles, connections and the ad hoc manager. The test thread writes values
// of the Wlan component, calls the exports and compares return codes and data. Outcomes that come
// later reach Collect on another thread, which stores them in Received under its lock, while
// Session::Events polls that store from the test thread. Each test creates its ScopedSimInstance
// first, so the instance exists before a handle is opened and is destroyed after the Session has
// closed it. Values that shape a call have to be written before that call.
constexpr wchar_t kWlan[] = L"Wlan";
// ACM brings the connection and scan events, MSM the disconnect, so the connection test needs
// both.
constexpr DWORD kSources = WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM;

// Writes one network of interface 0 under the prefix If0.Net<k>. and then sets the network count
// to k + 1. Calls therefore have to go up from 0 without gaps: after k = 0 and k = 1 the count is
// 2, while a later call with k = 0 would cut it back to 1.
void AddNetwork(DWORD k, const std::string& ssid, DWORD signal, DWORD bss, DWORD auth, DWORD cipher,
                const std::wstring& profile = L"") {
    const std::wstring n = L"If0.Net" + std::to_wstring(k) + L".";
    // Stored as binary with an explicit size, because an SSID is plain bytes and may hold a zero
    // or non-ASCII byte.
    simnb::SetBinary(kWlan, n + L"Ssid", ssid.data(), ssid.size());
    simnb::SetDword(kWlan, n + L"Signal", signal);
    simnb::SetDword(kWlan, n + L"BssType", bss);
    simnb::SetDword(kWlan, n + L"Auth", auth);
    simnb::SetDword(kWlan, n + L"Cipher", cipher);
    simnb::SetString(kWlan, n + L"Profile", profile);
    simnb::SetDword(kWlan, L"If0.Networks", k + 1);
}

// Builds a profile whose SSID equals its name. Both are pasted into the XML as they are, so the
// caller has to escape them: a&amp;b here gives a profile named a&b.
std::wstring ProfileText(const std::wstring& name, const std::wstring& auth = L"WPA2PSK") {
    return L"<?xml version=\"1.0\"?><WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"
           L"<name>" + name + L"</name><SSIDConfig><SSID><name>" + name +
           L"</name></SSID></SSIDConfig><connectionType>ESS</connectionType><MSM><security><authEncryption>"
           L"<authentication>" + auth + L"</authentication><encryption>AES</encryption></authEncryption>"
           L"</security></MSM></WLANProfile>";
}

// A flat copy of one notification. Fields the notification did not carry stay 0 or empty, so a
// zero reason means success only for an ACM event with connection data.
struct Event {
    DWORD source, code, reason, mode;
    std::string ssid;
};

// Filled on the notification thread and read on the test thread, so each access takes the lock.
// The events are only ever appended, which makes their positions stable.
struct Received {
    std::mutex lock;
    std::vector<Event> events;
    DWORD thread = 0;
};

// Copies the values out of the notification under the lock, so the test thread works on its own
// copies and not on the caller's buffer. The source decides which structure pData holds, and the
// size is checked before the cast. A notification with no such data is still recorded, by source
// and code alone.
void WINAPI Collect(WLAN_NOTIFICATION_DATA* data, void* context) {
    auto* r = static_cast<Received*>(context);
    std::lock_guard<std::mutex> lock(r->lock);
    r->thread = ::GetCurrentThreadId();
    Event e{data->NotificationSource, data->NotificationCode, 0, 0, {}};
    if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM && data->pData &&
        data->dwDataSize >= sizeof(WLAN_CONNECTION_NOTIFICATION_DATA)) {
        auto* d = static_cast<WLAN_CONNECTION_NOTIFICATION_DATA*>(data->pData);
        e.reason = d->wlanReasonCode;
        e.mode = d->wlanConnectionMode;
        // The SSID is counted, not zero-terminated, so the length comes from uSSIDLength.
        e.ssid.assign(reinterpret_cast<char*>(d->dot11Ssid.ucSSID), d->dot11Ssid.uSSIDLength);
    } else if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM && data->pData &&
               data->dwDataSize >= sizeof(WLAN_MSM_NOTIFICATION_DATA)) {
        auto* d = static_cast<WLAN_MSM_NOTIFICATION_DATA*>(data->pData);
        e.mode = d->wlanConnectionMode;
        e.ssid.assign(reinterpret_cast<char*>(d->dot11Ssid.ucSSID), d->dot11Ssid.uSSIDLength);
    }
    r->events.push_back(e);
}

// A client registered for connection events.
class Session {
public:
    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. If no interface is listed, guid_ stays all zero and later calls go out with that
    // GUID.
    Session() {
        DWORD negotiated = 0;
        EXPECT_EQ(::WlanOpenHandle(2, nullptr, &negotiated, &handle_), ERROR_SUCCESS);
        WLAN_INTERFACE_INFO_LIST* list = nullptr;
        EXPECT_EQ(::WlanEnumInterfaces(handle_, nullptr, &list), ERROR_SUCCESS);
        if (list && list->dwNumberOfItems > 0) guid_ = list->InterfaceInfo[0].InterfaceGuid;
        ::WlanFreeMemory(list);
        // The address of received_ is the callback's context, so it must not move. The mutex
        // inside makes Session neither copyable nor movable, which keeps this address good.
        EXPECT_EQ(::WlanRegisterNotification(handle_, kSources, FALSE, Collect, &received_, nullptr, nullptr),
                  ERROR_SUCCESS);
    }
    // The body runs before the members are destroyed, so the handle is closed while received_
    // still exists.
    ~Session() { ::WlanCloseHandle(handle_, nullptr); }
    HANDLE h() const { return handle_; }
    const GUID* guid() const { return &guid_; }

    // Waits until `count` events arrived.
    std::vector<Event> Events(size_t count) {
        // At most 1200 rounds of 25 ms, about 30 seconds. The count is the total since
        // registration, not the number of new events: after one connection event, waiting for the
        // disconnect means asking for 2.
        for (int i = 0; i < 1200; ++i) {
            {
                // Held only for the check. The inner block releases it before the sleep, otherwise
                // Collect could not add the event being waited for.
                std::lock_guard<std::mutex> lock(received_.lock);
                if (received_.events.size() >= count) return received_.events;
            }
            ::Sleep(25);
        }
        // On a timeout the caller gets whatever arrived, so it has to check the size before
        // indexing.
        std::lock_guard<std::mutex> lock(received_.lock);
        return received_.events;
    }
    // The thread of the latest callback, or 0 if none has run.
    DWORD EventThread() {
        std::lock_guard<std::mutex> lock(received_.lock);
        return received_.thread;
    }

    // Returns the export's code alone; the reason code is received but not passed on.
    DWORD Set(const std::wstring& xml, BOOL overwrite) {
        DWORD reason = 0;
        return ::WlanSetProfile(handle_, &guid_, 0, xml.c_str(), nullptr, overwrite, nullptr, &reason);
    }
    // On failure the text is empty and the code goes to error, if given. The text is copied into a
    // string before the export's buffer is freed.
    std::wstring Get(const std::wstring& name, DWORD* error = nullptr) {
        wchar_t* xml = nullptr;
        DWORD flags = 0, access = 0;
        const DWORD r = ::WlanGetProfile(handle_, &guid_, name.c_str(), nullptr, &xml, &flags, &access);
        if (error) *error = r;
        std::wstring out = xml ? xml : L"";
        ::WlanFreeMemory(xml);
        return out;
    }
    // A failed list call also gives an empty vector, the same as no stored profiles.
    std::vector<std::wstring> Names() {
        WLAN_PROFILE_INFO_LIST* list = nullptr;
        std::vector<std::wstring> out;
        if (::WlanGetProfileList(handle_, &guid_, nullptr, &list) != ERROR_SUCCESS) return out;
        for (DWORD i = 0; i < list->dwNumberOfItems; ++i) out.emplace_back(list->ProfileInfo[i].strProfileName);
        ::WlanFreeMemory(list);
        return out;
    }
    // The meaning of profile follows the mode: a stored profile's name for the profile mode, the
    // XML itself for the temporary one. The ssid must be at most 32 bytes, the room in ucSSID. The
    // result only says whether the attempt was accepted; how it ended comes as events.
    DWORD Connect(WLAN_CONNECTION_MODE mode, const std::wstring& profile, const std::string& ssid) {
        DOT11_SSID s{};
        s.uSSIDLength = static_cast<ULONG>(ssid.size());
        memcpy(s.ucSSID, ssid.data(), ssid.size());
        WLAN_CONNECTION_PARAMETERS p{};
        p.wlanConnectionMode = mode;
        p.strProfile = profile.c_str();
        p.pDot11Ssid = &s;
        p.dot11BssType = dot11_BSS_type_infrastructure;
        return ::WlanConnect(handle_, &guid_, &p, nullptr);
    }

private:
    HANDLE handle_ = nullptr;
    GUID guid_{};
    Received received_;
};

}  // namespace

TEST(WlanStandinNetworks, ListsTheNetworksInRangeWithTheirBytesAndSecurity) {
    testsupport::ScopedSimInstance sim(L"wlan-net");
    // The length 7 is given because the literal has a zero as its sixth byte; without it the
    // string would end after the space. The last byte, x, proves that the bytes behind the zero
    // survive.
    AddNetwork(0, std::string("caf\xE9 \0x", 7), 80, 1, 7, 4, L"home");
    AddNetwork(1, "adhoc", 30, 2, 1, 0);
    Session s;
    WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
    ASSERT_EQ(::WlanGetAvailableNetworkList(s.h(), s.guid(), 0, nullptr, &list), ERROR_SUCCESS);
    ASSERT_EQ(list->dwNumberOfItems, 2u);
    const WLAN_AVAILABLE_NETWORK& a = list->Network[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.dot11Ssid.ucSSID), a.dot11Ssid.uSSIDLength),
              std::string("caf\xE9 \0x", 7));
    EXPECT_EQ(std::wstring(a.strProfileName), L"home");
    EXPECT_EQ(a.wlanSignalQuality, 80u);
    // The stored numbers 7 and 4 come back as the RSNA-PSK and CCMP enumerators.
    EXPECT_EQ(a.dot11DefaultAuthAlgorithm, DOT11_AUTH_ALGO_RSNA_PSK);
    EXPECT_EQ(a.dot11DefaultCipherAlgorithm, DOT11_CIPHER_ALGO_CCMP);
    EXPECT_EQ(list->Network[1].dot11BssType, dot11_BSS_type_independent);
    ::WlanFreeMemory(list);
}

TEST(WlanStandinNetworks, StoresProfilesAndRefusesEmptyMalformedAndExistingOnes) {
    testsupport::ScopedSimInstance sim(L"wlan-net");
    Session s;
    EXPECT_EQ(s.Set(ProfileText(L"a&amp;b"), FALSE), static_cast<DWORD>(ERROR_SUCCESS));
    // The listed name is the unescaped one, and lookups use it too, while the stored text comes
    // back exactly as it was set.
    EXPECT_EQ(s.Names(), std::vector<std::wstring>{L"a&b"});
    EXPECT_EQ(s.Get(L"a&b"), ProfileText(L"a&amp;b"));
    // Same name again without overwrite: 183, the stored text stays.
    EXPECT_EQ(s.Set(ProfileText(L"a&amp;b", L"open"), FALSE), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(s.Get(L"a&b"), ProfileText(L"a&amp;b"));
    // The changed authentication, open for WPA2PSK, is what shows which of the two texts is
    // stored.
    EXPECT_EQ(s.Set(ProfileText(L"a&amp;b", L"open"), TRUE), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(s.Get(L"a&b"), ProfileText(L"a&amp;b", L"open"));

    // Three ways to be malformed: no text, an empty name, and a name without the WLANProfile
    // element around it. Overwrite is TRUE, so an existing profile cannot be the cause of the
    // refusal.
    for (const wchar_t* bad : {L"", L"<WLANProfile><name></name></WLANProfile>", L"<name>x</name>"})
        EXPECT_EQ(s.Set(bad, TRUE), static_cast<DWORD>(ERROR_BAD_PROFILE)) << bad;

    DWORD error = 0;
    EXPECT_EQ(s.Get(L"missing", &error), L"");
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_EQ(::WlanDeleteProfile(s.h(), s.guid(), L"a&b", nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    // The second delete finds nothing, which shows that the first really removed the profile.
    EXPECT_EQ(::WlanDeleteProfile(s.h(), s.guid(), L"a&b", nullptr), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_TRUE(s.Names().empty());
}

TEST(WlanStandinNetworks, ConnectionCompletesOnTheWatcherThreadAndIsTheCurrentConnection) {
    testsupport::ScopedSimInstance sim(L"wlan-net");
    AddNetwork(0, "home", 70, 1, 7, 4);
    Session s;
    ASSERT_EQ(s.Set(ProfileText(L"home"), FALSE), static_cast<DWORD>(ERROR_SUCCESS));
    // Not connected yet.
    DWORD size = 0;
    void* data = nullptr;
    EXPECT_EQ(::WlanQueryInterface(s.h(), s.guid(), wlan_intf_opcode_current_connection, nullptr, &size, &data,
                                   nullptr),
              static_cast<DWORD>(ERROR_INVALID_STATE));

    ASSERT_EQ(s.Connect(wlan_connection_mode_profile, L"home", "home"), static_cast<DWORD>(ERROR_SUCCESS));
    auto events = s.Events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, static_cast<DWORD>(WLAN_NOTIFICATION_SOURCE_ACM));
    EXPECT_EQ(events[0].code, static_cast<DWORD>(wlan_notification_acm_connection_complete));
    EXPECT_EQ(events[0].reason, 0u);
    EXPECT_EQ(events[0].ssid, "home");
    // The callback ran on a thread other than the caller of WlanConnect, which is why Received
    // needs its lock.
    EXPECT_NE(s.EventThread(), ::GetCurrentThreadId());

    ASSERT_EQ(::WlanQueryInterface(s.h(), s.guid(), wlan_intf_opcode_current_connection, nullptr, &size, &data,
                                   nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The whole structure: state and mode 8 bytes, the profile name 256 wide characters or 512
    // bytes, the association part 68 and the security part 16, together 604.
    EXPECT_EQ(size, 604u);
    auto* c = static_cast<WLAN_CONNECTION_ATTRIBUTES*>(data);
    EXPECT_EQ(std::wstring(c->strProfileName), L"home");
    // The network's 7 and 4 and the profile's WPA2PSK and AES describe the same pair, so this does
    // not tell which of them was the source.
    EXPECT_EQ(c->wlanSecurityAttributes.dot11AuthAlgorithm, DOT11_AUTH_ALGO_RSNA_PSK);
    EXPECT_EQ(c->wlanSecurityAttributes.dot11CipherAlgorithm, DOT11_CIPHER_ALGO_CCMP);
    ::WlanFreeMemory(data);

    ASSERT_EQ(::WlanDisconnect(s.h(), s.guid(), nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    // Two in total: the completion from before and the disconnect, which comes from MSM and so
    // goes through Collect's second branch.
    events = s.Events(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].source, static_cast<DWORD>(WLAN_NOTIFICATION_SOURCE_MSM));
    EXPECT_EQ(events[1].code, 10u);
    EXPECT_EQ(events[1].ssid, "home");

    ASSERT_EQ(::WlanScan(s.h(), s.guid(), nullptr, nullptr, nullptr), static_cast<DWORD>(ERROR_SUCCESS));
    events = s.Events(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].code, static_cast<DWORD>(wlan_notification_acm_scan_complete));
}

TEST(WlanStandinNetworks, AFailingConnectionReportsTheAttemptAndTheReason) {
    testsupport::ScopedSimInstance sim(L"wlan-net");
    // Makes the attempt end with this reason. WlanConnect below still returns success, since the
    // failure shows only in the events.
    simnb::SetDword(kWlan, L"If0.ConnectReason", 0x48000);
    Session s;
    // A temporary profile: checked, not stored.
    ASSERT_EQ(s.Connect(wlan_connection_mode_temporary_profile, ProfileText(L"cafe"), "cafe"),
              static_cast<DWORD>(ERROR_SUCCESS));
    auto events = s.Events(2);
    ASSERT_EQ(events.size(), 2u);
    // A failed attempt gives two events in this order. The completion is sent here too, so code
    // that waits for it must read its reason to learn the outcome.
    EXPECT_EQ(events[0].code, static_cast<DWORD>(wlan_notification_acm_connection_attempt_fail));
    EXPECT_EQ(events[1].code, static_cast<DWORD>(wlan_notification_acm_connection_complete));
    EXPECT_EQ(events[1].reason, 0x48000u);
    EXPECT_EQ(events[1].mode, static_cast<DWORD>(wlan_connection_mode_temporary_profile));
    EXPECT_TRUE(s.Names().empty());
    // These two are refused by the call itself: an empty text is no profile, and an unknown name
    // is not found.
    EXPECT_EQ(s.Connect(wlan_connection_mode_temporary_profile, L"", "cafe"), static_cast<DWORD>(ERROR_BAD_PROFILE));
    EXPECT_EQ(s.Connect(wlan_connection_mode_profile, L"nothing", "nothing"), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST(WlanStandinNetworks, EveryNewExportFailsWithTheInjectedCode) {
    testsupport::ScopedSimInstance sim(L"wlan-net");
    Session s;
    // Stored before any failure is set, so that the calls that name this profile have one to work
    // on.
    ASSERT_EQ(s.Set(ProfileText(L"home"), FALSE), static_cast<DWORD>(ERROR_SUCCESS));
    // Unlike any code the other tests expect, so a match can only come from the injected value.
    constexpr DWORD kCode = 1234;
    struct Case {
        const wchar_t* name;
        // The lambdas below capture nothing and so convert to plain function pointers; each gets
        // the session as its argument.
        DWORD (*call)(Session&);
    };
    const Case cases[] = {
        {L"WlanGetAvailableNetworkList",
         [](Session& s) {
             WLAN_AVAILABLE_NETWORK_LIST* l = nullptr;
             return ::WlanGetAvailableNetworkList(s.h(), s.guid(), 0, nullptr, &l);
         }},
        {L"WlanSetProfile", [](Session& s) { return s.Set(ProfileText(L"x"), TRUE); }},
        {L"WlanGetProfile",
         [](Session& s) {
             DWORD e = 0;
             s.Get(L"home", &e);
             return e;
         }},
        {L"WlanDeleteProfile", [](Session& s) { return ::WlanDeleteProfile(s.h(), s.guid(), L"home", nullptr); }},
        {L"WlanGetProfileList",
         [](Session& s) {
             WLAN_PROFILE_INFO_LIST* l = nullptr;
             return ::WlanGetProfileList(s.h(), s.guid(), nullptr, &l);
         }},
        {L"WlanConnect", [](Session& s) { return s.Connect(wlan_connection_mode_profile, L"home", "home"); }},
        {L"WlanDisconnect", [](Session& s) { return ::WlanDisconnect(s.h(), s.guid(), nullptr); }},
        {L"WlanScan", [](Session& s) { return ::WlanScan(s.h(), s.guid(), nullptr, nullptr, nullptr); }},
    };
    for (const Case& c : cases) {
        // The value's name is Fail. plus the export's name, for example Fail.WlanScan. It is
        // deleted after the call, so one case cannot make a later one fail.
        simnb::SetDword(kWlan, std::wstring(L"Fail.") + c.name, kCode);
        EXPECT_EQ(c.call(s), kCode) << c.name;
        simnb::DeleteValue(kWlan, std::wstring(L"Fail.") + c.name);
    }
}

TEST(WlanStandinNetworks, TheAdHocManagerListsIndependentNetworksAndConnectsThem) {
    testsupport::ScopedSimInstance sim(L"wlan-net");
    // Type 1, infrastructure: the enumeration has to pass over it. Type 2 below is the independent
    // kind it lists.
    AddNetwork(0, "infra", 90, 1, 1, 0);
    AddNetwork(1, "party", 40, 2, 1, 0);
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        IDot11AdHocManager* manager = nullptr;
        ASSERT_EQ(::CoCreateInstance(__uuidof(Dot11AdHocManager), nullptr, CLSCTX_ALL, __uuidof(IDot11AdHocManager),
                                     reinterpret_cast<void**>(&manager)),
                  S_OK);
        IEnumDot11AdHocNetworks* networks = nullptr;
        ASSERT_EQ(manager->GetIEnumDot11AdHocNetworks(nullptr, &networks), S_OK);
        IDot11AdHocNetwork* network = nullptr;
        ULONG fetched = 0;
        // The first item is party although it is network 1, since infra was left out.
        ASSERT_EQ(networks->Next(1, &network, &fetched), S_OK);
        LPWSTR ssid = nullptr;
        ASSERT_EQ(network->GetSSID(&ssid), S_OK);
        EXPECT_EQ(std::wstring(ssid), L"party");
        ::CoTaskMemFree(ssid);
        EXPECT_EQ(network->Connect(L"secret", 0, FALSE, FALSE), S_OK);
        // Here the DWORD holds an HRESULT, which Connect returns as it stands.
        simnb::SetDword(kWlan, L"Fail.AdHocConnect", static_cast<DWORD>(E_FAIL));
        EXPECT_EQ(network->Connect(L"secret", 0, FALSE, FALSE), E_FAIL);
        network->Release();
        // One independent network was listed, so the second request comes back with S_FALSE and a
        // count of 0.
        EXPECT_EQ(networks->Next(1, &network, &fetched), S_FALSE);
        EXPECT_EQ(fetched, 0u);
        networks->Release();
        manager->Release();

        const auto calls = simnb::GetLines(kWlan, L"Calls");
        // Both Connect calls left a line, the failed one included.
        ASSERT_EQ(calls.size(), 2u);
        // The three zeros mirror the 0, FALSE and FALSE passed to Connect. The password is left
        // out, which the loop below checks for both lines.
        EXPECT_EQ(calls[0], L"AdHocConnect party geo 0 save 0 personal 0");
        for (const auto& line : calls) EXPECT_EQ(line.find(L"secret"), std::wstring::npos);

        // This failure hits the creation of the manager, so no object is needed to see it.
        simnb::SetDword(kWlan, L"Fail.AdHocManager", static_cast<DWORD>(E_ACCESSDENIED));
        EXPECT_EQ(::CoCreateInstance(__uuidof(Dot11AdHocManager), nullptr, CLSCTX_ALL, __uuidof(IDot11AdHocManager),
                                     reinterpret_cast<void**>(&manager)),
                  E_ACCESSDENIED);
    }
    ::CoUninitialize();
}
