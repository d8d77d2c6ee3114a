// The wlanapi.dll stand-in, linked as the suite links wlanapi: interfaces,
// radio state by opcode, capabilities, failures and notifications of
// changes made from another process.
#include <testsupport/process.h>
#include <testsupport/simstate.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <wlanapi.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using testsupport::RunProgram;

namespace {

// Tests of interfaces, radio states, failures and notifications. Each test starts its own
// simulated instance, opens one or more Client handles in it and changes values of the Wlan
// component, some directly and some by running simctl.exe as a second process. Reads and radio
// switches go through Client and are checked at once. Changes meant to be noticed reach
// OnNotification, which fills a Received under its lock, and WaitFor polls that until a condition
// holds. Registration has to come before the change that is expected.
constexpr wchar_t kWlan[] = L"Wlan";
constexpr DWORD kAllSources = 0x0000FFFF;  // every notification source

// Owns one handle from construction to destruction, so a value that changes how WlanOpenHandle
// behaves must be set before a Client is made.
class Client {
public:
    Client() {
        DWORD negotiated = 0;
        EXPECT_EQ(::WlanOpenHandle(2, nullptr, &negotiated, &handle_), ERROR_SUCCESS);
        EXPECT_EQ(negotiated, 2u);
    }
    ~Client() {
        // The handle is still null if opening failed, and then there is nothing to close.
        if (handle_) ::WlanCloseHandle(handle_, nullptr);
    }
    HANDLE get() const { return handle_; }

    // Returns copies, so the export's list can be freed here. An empty result means no interfaces
    // or a failed call; only the failed call also records a test failure.
    std::vector<WLAN_INTERFACE_INFO> Interfaces() const {
        std::vector<WLAN_INTERFACE_INFO> out;
        WLAN_INTERFACE_INFO_LIST* list = nullptr;
        EXPECT_EQ(::WlanEnumInterfaces(handle_, nullptr, &list), ERROR_SUCCESS);
        if (!list) return out;
        out.assign(list->InterfaceInfo, list->InterfaceInfo + list->dwNumberOfItems);
        ::WlanFreeMemory(list);
        return out;
    }

    // Software states per PHY ("on"/"off").
    std::vector<DOT11_RADIO_STATE> Software(const GUID& guid, DWORD* error = nullptr) const {
        DWORD size = 0;
        void* data = nullptr;
        DWORD r = ::WlanQueryInterface(handle_, &guid, wlan_intf_opcode_radio_state, nullptr, &size, &data, nullptr);
        if (error) *error = r;
        std::vector<DOT11_RADIO_STATE> out;
        // On failure the vector is empty and the code is in error, if the caller asked for it.
        if (r != ERROR_SUCCESS) return out;
        EXPECT_EQ(size, sizeof(WLAN_RADIO_STATE));
        auto* s = static_cast<WLAN_RADIO_STATE*>(data);
        // The structure has a fixed-size array, so dwNumberOfPhys says how many entries count. The
        // position in the result is the PHY's position in that array.
        for (DWORD i = 0; i < s->dwNumberOfPhys; ++i) out.push_back(s->PhyRadioState[i].dot11SoftwareRadioState);
        ::WlanFreeMemory(data);
        return out;
    }

    DWORD SetSoftware(const GUID& guid, DWORD phy, DOT11_RADIO_STATE state) const {
        // One entry switches one PHY. The hardware state is passed as unknown because this call is
        // meant for the software state only.
        WLAN_PHY_RADIO_STATE r{phy, state, dot11_radio_state_unknown};
        return ::WlanSetInterface(handle_, &guid, wlan_intf_opcode_radio_state, sizeof(r), &r, nullptr);
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace

TEST(WlanStandin, OneInterfaceWithOnePhyByDefault) {
    testsupport::ScopedSimInstance sim(L"wlan");
    Client c;
    // Nothing was written to the instance, so everything checked below comes from defaults.
    auto list = c.Interfaces();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::wstring(list[0].strInterfaceDescription), L"Simulated Wireless Adapter 0");
    EXPECT_EQ(list[0].isState, wlan_interface_state_disconnected);
    EXPECT_EQ(c.Software(list[0].InterfaceGuid), std::vector<DOT11_RADIO_STATE>{dot11_radio_state_on});
    WLAN_INTERFACE_CAPABILITY* cap = nullptr;
    ASSERT_EQ(::WlanGetInterfaceCapability(c.get(), &list[0].InterfaceGuid, nullptr, &cap), ERROR_SUCCESS);
    EXPECT_EQ(cap->dwNumberOfSupportedPhys, 1u);
    ::WlanFreeMemory(cap);
    DWORD size = 0;
    void* data = nullptr;
    // Not connected: the current connection is not there to read.
    EXPECT_EQ(::WlanQueryInterface(c.get(), &list[0].InterfaceGuid, wlan_intf_opcode_current_connection, nullptr, &size,
                                   &data, nullptr),
              static_cast<DWORD>(ERROR_INVALID_STATE));
    // A different answer from the one above: an opcode that is not offered gives
    // ERROR_NOT_SUPPORTED, one that only lacks a connection gives ERROR_INVALID_STATE.
    EXPECT_EQ(::WlanQueryInterface(c.get(), &list[0].InterfaceGuid, wlan_intf_opcode_bss_type, nullptr, &size, &data,
                                   nullptr),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(WlanStandin, SoftwareRadioPerPhyAndTheHardwareSwitch) {
    testsupport::ScopedSimInstance sim(L"wlan");
    // Two PHYs, so the valid indexes are 0 and 1.
    simnb::SetDword(kWlan, L"If0.Phys", 2);
    Client c;
    // With at() an empty list throws and fails the test instead of reading past the end.
    GUID g = c.Interfaces().at(0).InterfaceGuid;
    EXPECT_EQ(c.SetSoftware(g, 1, dot11_radio_state_off), ERROR_SUCCESS);
    EXPECT_EQ(c.Software(g), (std::vector<DOT11_RADIO_STATE>{dot11_radio_state_on, dot11_radio_state_off}));
    // The fallback 9 tells a stored 0 from a missing value: had the call written nothing, 9 would
    // come back.
    EXPECT_EQ(simnb::GetDword(kWlan, L"If0.Phy1.Software", 9), 0u);
    // Index 2 is the first one past the two PHYs.
    EXPECT_EQ(c.SetSoftware(g, 2, dot11_radio_state_off), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The hardware switch comes from outside and is reported beside the software state.
    ASSERT_EQ(RunProgram(L"simctl.exe", {L"set", kWlan, L"If0.Phy0.Hardware", L"dword", L"0"}).exit_code, 0u);
    DWORD size = 0;
    void* data = nullptr;
    ASSERT_EQ(::WlanQueryInterface(c.get(), &g, wlan_intf_opcode_radio_state, nullptr, &size, &data, nullptr),
              ERROR_SUCCESS);
    auto* s = static_cast<WLAN_RADIO_STATE*>(data);
    EXPECT_EQ(s->PhyRadioState[0].dot11HardwareRadioState, dot11_radio_state_off);
    // Still on: only PHY 1 was switched off in software, and the hardware switch does not change
    // the software state.
    EXPECT_EQ(s->PhyRadioState[0].dot11SoftwareRadioState, dot11_radio_state_on);
    ::WlanFreeMemory(data);
}

TEST(WlanStandin, HandlesInterfacesAndInjectedFailures) {
    testsupport::ScopedSimInstance sim(L"wlan");
    simnb::SetDword(kWlan, L"Interfaces", 0);
    Client c;
    EXPECT_TRUE(c.Interfaces().empty());
    GUID unknown{};
    DWORD error = 0;
    // With no interfaces, no GUID can match, so the query ends with ERROR_NOT_FOUND.
    c.Software(unknown, &error);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_EQ(::WlanCloseHandle(reinterpret_cast<HANDLE>(0x77), nullptr), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Set only now, after c was opened, since the constructor expects its own open to succeed.
    simnb::SetDword(kWlan, L"Fail.WlanOpenHandle", ERROR_SERVICE_NOT_ACTIVE);
    DWORD negotiated = 0;
    HANDLE h = nullptr;
    EXPECT_EQ(::WlanOpenHandle(2, nullptr, &negotiated, &h), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
}

namespace {

// The notification thread appends and the test thread reads, with the lock between them. Each
// entry in radio also has its entry in events.
struct Received {
    std::mutex lock;
    std::vector<std::pair<DWORD, DWORD>> events;  // source, code
    std::vector<WLAN_PHY_RADIO_STATE> radio;
};

// Both lists are extended under one lock, so a waiter that sees a radio entry also finds the event
// it came with. Radio data is recognised by its size, not by the notification code.
void WINAPI OnNotification(WLAN_NOTIFICATION_DATA* data, void* context) {
    auto* r = static_cast<Received*>(context);
    std::lock_guard<std::mutex> lock(r->lock);
    r->events.emplace_back(data->NotificationSource, data->NotificationCode);
    if (data->dwDataSize == sizeof(WLAN_PHY_RADIO_STATE))
        r->radio.push_back(*static_cast<WLAN_PHY_RADIO_STATE*>(data->pData));
}

// Calls pred with the lock held, so pred may read r freely but must not take the lock itself,
// which std::mutex does not allow twice on one thread. The lock is released before each sleep to
// let the callback in. Gives up with false after 1200 rounds of 25 ms, about 30 seconds.
template <typename Pred>
bool WaitFor(Received& r, Pred pred) {
    for (int i = 0; i < 1200; ++i) {
        {
            std::lock_guard<std::mutex> lock(r.lock);
            if (pred()) return true;
        }
        ::Sleep(25);
    }
    return false;
}

}  // namespace

TEST(WlanStandin, NotifiesRadioChangesAndInterfaceArrivalAndRemoval) {
    testsupport::ScopedSimInstance sim(L"wlan");
    Client c;
    Received r;
    // A start value that no call returns here, so the 0 checked below was really written: nothing
    // was registered before.
    DWORD previous = 99;
    ASSERT_EQ(::WlanRegisterNotification(c.get(), kAllSources, FALSE, OnNotification, &r, nullptr,
                                         &previous),
              ERROR_SUCCESS);
    EXPECT_EQ(previous, 0u);
    // The change comes from another process, so it is noticed without any call to WlanSetInterface
    // on this handle.
    ASSERT_EQ(RunProgram(L"simctl.exe", {L"set", kWlan, L"If0.Phy0.Software", L"dword", L"0"}).exit_code, 0u);
    ASSERT_TRUE(WaitFor(r, [&] { return !r.radio.empty(); }));
    EXPECT_EQ(r.events.front(), (std::pair<DWORD, DWORD>{WLAN_NOTIFICATION_SOURCE_MSM, 7}));
    EXPECT_EQ(r.radio.front().dot11SoftwareRadioState, dot11_radio_state_off);

    // Going from the default 1 to 2 is an arrival, and back to 1 a removal. The predicates search
    // the whole list because other events may stand before the one wanted.
    simnb::SetDword(kWlan, L"Interfaces", 2);
    ASSERT_TRUE(WaitFor(r, [&] {
        for (auto& e : r.events)
            if (e == std::pair<DWORD, DWORD>{WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_interface_arrival})
                return true;
        return false;
    }));
    simnb::SetDword(kWlan, L"Interfaces", 1);
    ASSERT_TRUE(WaitFor(r, [&] {
        for (auto& e : r.events)
            if (e == std::pair<DWORD, DWORD>{WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_interface_removal})
                return true;
        return false;
    }));

    // Unregistered: no more calls.
    ASSERT_EQ(::WlanRegisterNotification(c.get(), WLAN_NOTIFICATION_SOURCE_NONE, FALSE, nullptr, nullptr, nullptr,
                                         &previous),
              ERROR_SUCCESS);
    // Unregistering returns the sources registered until then.
    EXPECT_EQ(previous, static_cast<DWORD>(kAllSources));
    size_t seen;
    {
        std::lock_guard<std::mutex> lock(r.lock);
        // Counted after unregistering, so events delivered earlier do not disturb the comparison
        // at the end.
        seen = r.events.size();
    }
    // The radio is off at this point, so this is a real change that a registered client would be
    // told of.
    simnb::SetDword(kWlan, L"If0.Phy0.Software", 1);
    // The time is the check: the stand-in looks on the change's notice,
    // well within kStandInLookMs, and would have called by then.
    constexpr DWORD kStandInLookMs = 200;
    ::Sleep(3 * kStandInLookMs);
    std::lock_guard<std::mutex> lock(r.lock);
    EXPECT_EQ(r.events.size(), seen);
}

// A radio change made just before a second client registers goes to the
// first client only: the second is told of what changed after it registered.
TEST(WlanStandin, AClientIsToldOnlyOfChangesMadeAfterItRegistered) {
    testsupport::ScopedSimInstance sim(L"wlan");
    // Two handles, each with its own registration and its own Received, so the two deliveries can
    // be told apart.
    Client first, second;
    Received early, late;
    ASSERT_EQ(::WlanRegisterNotification(first.get(), kAllSources, FALSE, OnNotification, &early, nullptr, nullptr),
              ERROR_SUCCESS);
    // Written between the two registrations: first has to hear of it, second must not.
    simnb::SetDword(kWlan, L"If0.Phy0.Software", 0);
    ASSERT_EQ(::WlanRegisterNotification(second.get(), kAllSources, FALSE, OnNotification, &late, nullptr, nullptr),
              ERROR_SUCCESS);
    simnb::SetDword(kWlan, L"If0.Phy0.Software", 1);

    // The first client gets both changes as separate notifications, in the order they were made.
    ASSERT_TRUE(WaitFor(early, [&] { return early.radio.size() >= 2; })) << "off, then on again";
    EXPECT_EQ(early.radio[0].dot11SoftwareRadioState, dot11_radio_state_off);
    EXPECT_EQ(early.radio[1].dot11SoftwareRadioState, dot11_radio_state_on);
    ASSERT_TRUE(WaitFor(late, [&] { return !late.radio.empty(); }));
    std::lock_guard<std::mutex> lock(late.lock);
    // Exactly one entry, and it is the switch back on. Had the earlier change been delivered here
    // as well, the first entry would be off.
    ASSERT_EQ(late.radio.size(), 1u);
    EXPECT_EQ(late.radio[0].dot11SoftwareRadioState, dot11_radio_state_on);
}
