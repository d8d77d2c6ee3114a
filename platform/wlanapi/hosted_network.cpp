// The WlanHostedNetwork* exports of the wlanapi.dll stand-in (hosted_network.h).
#include "hosted_network.h"

#include "wlan_store.h"

#include <ovel/wlan_hosted_network.h>
#include <simnb/state.h>

#include <windows.h>
#include <wlanapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using namespace ovel::hostednet;
using wlansim::InjectedFailure;
using wlansim::kComponent;
using wlansim::RecordCall;

namespace {

// Used while the store has no Hosted.Adapter. It must stay a text that ParseGuid accepts, or
// AdapterGuid falls back to the zero GUID.
constexpr wchar_t kDefaultAdapter[] = L"{5d1c0a77-0b6e-4f1e-9c3a-0000000000a0}";
constexpr Reason kReasonSuccess = 0;
constexpr Reason kReasonBadParameters = 3;     // wlan_hosted_network_reason_bad_parameters
constexpr Reason kReasonServiceUnavailable = 5;  // wlan_hosted_network_reason_service_unavailable
constexpr Reason kReasonUnspecified = 1;  // wlan_hosted_network_reason_unspecified

// The address alone identifies a peer (SamePeer), so a different auth means a change in the same
// peer, not another one.
struct Peer {
    BYTE address[6] = {};
    DWORD auth = kPeerAuthenticated;
};

// What CheckChanges compares between two checks. The default values matter: they stand for a fresh
// machine, idle and without peers.
struct Snapshot {
    std::wstring instance;  // of the simulated notebook
    DWORD state = kIdle;
    std::vector<Peer> peers;
};

DWORD Get(const wchar_t* name, DWORD fallback) { return simnb::GetDword(kComponent, name, fallback); }

GUID AdapterGuid() {
    const std::wstring text = simnb::GetString(kComponent, L"Hosted.Adapter", kDefaultAdapter);
    return wlansim::ParseGuid(text).value_or(GUID{});
}

// Each line is an address in hexadecimal and, optionally, the authentication state in decimal:
// "02-00-00-00-00-0a 1" gives the bytes 2, 0, 0, 0, 0, 10 and the state 1.
std::vector<Peer> Peers() {
    std::vector<Peer> peers;
    for (const std::wstring& line : simnb::GetLines(kComponent, L"Hosted.Peers")) {
        unsigned b[6] = {};
        unsigned auth = kPeerAuthenticated;
        // swscanf returns the number of fields it filled: 7 for a full line, 6 for an address
        // alone, where auth keeps kPeerAuthenticated. A line with fewer is skipped without an
        // error.
        if (swscanf(line.c_str(), L"%2x-%2x-%2x-%2x-%2x-%2x %u", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &auth) < 6)
            continue;
        Peer p;
        for (int i = 0; i < 6; ++i) p.address[i] = static_cast<BYTE>(b[i]);
        p.auth = auth;
        peers.push_back(p);
    }
    return peers;
}

Snapshot Now() { return {simnb::Instance(), Get(L"Hosted.State", kIdle), Peers()}; }

// Guards g_last, which TakeBaseline and CheckChanges both replace.
std::mutex g_snapshot_lock;
Snapshot g_last;

// The common start of the exports. It sets the reason to success before it looks at the handle, so
// a later error that gives no reason of its own leaves success there. A null handle is a bad
// parameter, one that is not open is an invalid handle.
DWORD Check(HANDLE h, Reason* reason) {
    if (reason) *reason = kReasonSuccess;
    if (!h) return ERROR_INVALID_PARAMETER;
    if (!wlansim::IsOpenHandle(h)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

// Uses WlanAllocateMemory because callers free the results with WlanFreeMemory. No constructor
// runs, so T must be plain data. A type that ends in an array passes its full size in bytes; null
// means out of memory.
template <typename T>
T* Allocate(size_t bytes = sizeof(T)) {
    return static_cast<T*>(::WlanAllocateMemory(static_cast<DWORD>(bytes)));
}

// Each byte becomes one character of the same value, without a code page. The limit is needed
// because SetProperty records the SSID before it checks the length: a claimed length of 200 still
// reads only the 32 bytes that exist.
std::wstring SsidText(const DOT11_SSID& ssid) {
    std::wstring text;
    for (ULONG i = 0; i < std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH); ++i) text += ssid.ucSSID[i];
    return text;
}

bool SamePeer(const Peer& a, const Peer& b) { return std::memcmp(a.address, b.address, 6) == 0; }

PeerState ToPeerState(const Peer& p) {
    PeerState s{};
    std::memcpy(s.address, p.address, 6);
    s.auth_state = p.auth;
    return s;
}

// The exports change the state only through here. Leaving kActive also clears the stored peers, so
// the next CheckChanges reports the stop and each peer's departure. Going to kActive leaves the
// peer list as it is.
void SetState(DWORD state) {
    simnb::SetDword(kComponent, L"Hosted.State", state);
    if (state != kActive) simnb::SetLines(kComponent, L"Hosted.Peers", {});
}

}  // namespace

namespace hostedsim {

// What the store holds at this moment becomes known, so the next CheckChanges reports only what
// differs from it.
void TakeBaseline() {
    std::lock_guard<std::mutex> lock(g_snapshot_lock);
    g_last = Now();
}

// Compares the store with the last snapshot and sends the differences in a fixed order: the
// network's state, peers that left, then peers that are new or whose authentication changed.
void CheckChanges() {
    Snapshot now = Now();
    Snapshot last;
    {
        // Reading the old snapshot and putting the new one in its place is one locked step, so two
        // calls at once do not both start from the same old one. The lock ends before anything is
        // delivered, so a receiver that leads back here does not block on it.
        std::lock_guard<std::mutex> lock(g_snapshot_lock);
        last = g_last;
        g_last = now;
    }
    // Another machine since the last check: compared with a fresh one's state.
    if (last.instance != now.instance) {
        // A new machine that is already active with one peer is thus reported as started and
        // joined. Without the reset, the previous machine's peers would be reported as leaving.
        last = Snapshot{};
        last.instance = now.instance;
    }
    const GUID adapter = AdapterGuid();
    if (now.state != last.state) {
        StateChange change{last.state, now.state, kReasonSuccess};
        wlansim::DeliverNotification(kNotificationSource, kStateChange, adapter, &change, sizeof change);
        // Written after the delivery, so whoever waits for this value finds the notification
        // already passed on.
        simnb::SetDword(kComponent, L"Hosted.Reported", now.state);
    }
    // A peer that is gone keeps its last authentication as the old state; the new state has the
    // same address with kPeerInvalid.
    for (const Peer& old : last.peers) {
        const auto it = std::find_if(now.peers.begin(), now.peers.end(), [&](const Peer& p) { return SamePeer(p, old); });
        if (it != now.peers.end()) continue;
        PeerStateChange change{ToPeerState(old), ToPeerState(old), kReasonSuccess};
        change.new_state.auth_state = kPeerInvalid;
        wlansim::DeliverNotification(kNotificationSource, kPeerStateChange, adapter, &change, sizeof change);
    }
    // A known peer with an unchanged auth is passed over. A new one is reported as going from
    // kPeerInvalid to its present state, a known one from its previous auth to the present.
    for (const Peer& cur : now.peers) {
        const auto it = std::find_if(last.peers.begin(), last.peers.end(), [&](const Peer& p) { return SamePeer(p, cur); });
        if (it != last.peers.end() && it->auth == cur.auth) continue;
        PeerStateChange change{ToPeerState(cur), ToPeerState(cur), kReasonSuccess};
        change.old_state.auth_state = it != last.peers.end() ? it->auth : kPeerInvalid;
        wlansim::DeliverNotification(kNotificationSource, kPeerStateChange, adapter, &change, sizeof change);
    }
}

}  // namespace hostedsim

extern "C" {

// Checks its arguments and succeeds without touching the store: SSID, key and state stay as they
// were.
DWORD WINAPI WlanHostedNetworkInitSettings(HANDLE h, Reason* reason, PVOID reserved) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    // Check and InjectedFailure return 0 when there is nothing to report, so these conditions hold
    // only for an error, which is returned unchanged.
    if (DWORD e = Check(h, reason)) return e;
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkInitSettings")) return fail;
    return ERROR_SUCCESS;
}

// Every supported opcode returns a newly allocated block, which the caller frees. size and data
// are written only once the block is filled, so an error leaves both untouched.
DWORD WINAPI WlanHostedNetworkQueryProperty(HANDLE h, DWORD opcode, PDWORD size, PVOID* data,
                                            PWLAN_OPCODE_VALUE_TYPE type, PVOID reserved) {
    if (reserved || !size || !data) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, nullptr)) return e;
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkQueryProperty")) return fail;
    if (type) *type = wlan_opcode_value_type_set_by_user;
    switch (opcode) {
    case kEnable: {
        auto* v = Allocate<BOOL>();
        if (!v) return ERROR_NOT_ENOUGH_MEMORY;
        *v = Get(L"Hosted.Enabled", 1) ? TRUE : FALSE;
        *size = sizeof(BOOL);
        *data = v;
        return ERROR_SUCCESS;
    }
    case kConnectionSettings: {
        auto* v = Allocate<ConnectionSettings>();
        if (!v) return ERROR_NOT_ENOUGH_MEMORY;
        const auto ssid = simnb::GetBinary(kComponent, L"Hosted.Ssid").value_or(std::vector<BYTE>{});
        // Limited to the 32 bytes the field holds: a stored value of 40 bytes comes back as its
        // first 32. With nothing stored the length is 0.
        v->ssid.uSSIDLength = static_cast<ULONG>(std::min<size_t>(ssid.size(), DOT11_SSID_MAX_LENGTH));
        std::memcpy(v->ssid.ucSSID, ssid.data(), v->ssid.uSSIDLength);
        v->max_peers = Get(L"Hosted.MaxPeers", 100);
        *size = sizeof(ConnectionSettings);
        *data = v;
        return ERROR_SUCCESS;
    }
    case kSecuritySettings: {
        auto* v = Allocate<SecuritySettings>();
        if (!v) return ERROR_NOT_ENOUGH_MEMORY;
        // SetProperty does not accept this opcode, so both values come from the store's own
        // entries or from the defaults, RSNA with a pre-shared key and CCMP.
        v->auth = static_cast<DOT11_AUTH_ALGORITHM>(Get(L"Hosted.Auth", DOT11_AUTH_ALGO_RSNA_PSK));
        v->cipher = static_cast<DOT11_CIPHER_ALGORITHM>(Get(L"Hosted.Cipher", DOT11_CIPHER_ALGO_CCMP));
        *size = sizeof(SecuritySettings);
        *data = v;
        return ERROR_SUCCESS;
    }
    default:
        return ERROR_NOT_SUPPORTED;
    }
}

DWORD WINAPI WlanHostedNetworkSetProperty(HANDLE h, DWORD opcode, DWORD size, PVOID data, Reason* reason,
                                          PVOID reserved) {
    if (reserved || !data) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, reason)) return e;
    if (opcode == kEnable) {
        // Only a block that is too small is refused; extra bytes after the value are ignored.
        if (size < sizeof(BOOL)) return ERROR_INVALID_PARAMETER;
        const BOOL on = *static_cast<const BOOL*>(data);
        // Recorded ahead of the injected failure, so a call that is made to fail still shows in
        // the record.
        RecordCall(std::wstring(L"WlanHostedNetworkSetProperty enable ") + (on ? L"1" : L"0"));
        if (DWORD fail = InjectedFailure(L"WlanHostedNetworkSetProperty")) return fail;
        simnb::SetDword(kComponent, L"Hosted.Enabled", on ? 1 : 0);
        // Disabling also stops a running network and so drops its peers. Enabling does not start
        // one; that takes WlanHostedNetworkForceStart.
        if (!on && Get(L"Hosted.State", kIdle) == kActive) SetState(kIdle);
        return ERROR_SUCCESS;
    }
    if (opcode == kConnectionSettings) {
        if (size < sizeof(ConnectionSettings)) return ERROR_INVALID_PARAMETER;
        const auto* v = static_cast<const ConnectionSettings*>(data);
        RecordCall(L"WlanHostedNetworkSetProperty connection_settings " + SsidText(v->ssid) + L" " +
                   std::to_wstring(v->max_peers));
        if (DWORD fail = InjectedFailure(L"WlanHostedNetworkSetProperty")) return fail;
        // An SSID has 1 to 32 bytes. The test stands before both writes, so a refused call changes
        // neither the SSID nor the peer limit.
        if (v->ssid.uSSIDLength == 0 || v->ssid.uSSIDLength > DOT11_SSID_MAX_LENGTH) {
            if (reason) *reason = kReasonBadParameters;
            return ERROR_INVALID_PARAMETER;
        }
        simnb::SetBinary(kComponent, L"Hosted.Ssid", v->ssid.ucSSID, v->ssid.uSSIDLength);
        simnb::SetDword(kComponent, L"Hosted.MaxPeers", v->max_peers);
        return ERROR_SUCCESS;
    }
    // Security settings end here as well: they can be queried but not set.
    if (reason) *reason = kReasonUnspecified;
    return ERROR_NOT_SUPPORTED;
}

DWORD WINAPI WlanHostedNetworkQueryStatus(HANDLE h, Status** status, PVOID reserved) {
    if (reserved || !status) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, nullptr)) return e;
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkQueryStatus")) return fail;
    const DWORD state = Get(L"Hosted.State", kIdle);
    // Peers are shown only while the network is active; a list left in the store in another state
    // is reported as empty.
    const std::vector<Peer> peers = state == kActive ? Peers() : std::vector<Peer>{};
    // The peers array is the last member, so the size is its offset plus one PeerState for each
    // peer. With no peers there is still room for one element.
    auto* s = Allocate<Status>(offsetof(Status, peers) + sizeof(PeerState) * std::max<size_t>(peers.size(), 1));
    if (!s) return ERROR_NOT_ENOUGH_MEMORY;
    s->state = state;
    if (state != kUnavailable) s->ip_device_id = AdapterGuid();
    s->phy_type = dot11_phy_type_ht;
    s->channel_frequency = 2437000;
    s->peer_count = static_cast<DWORD>(peers.size());
    for (size_t i = 0; i < peers.size(); ++i) s->peers[i] = ToPeerState(peers[i]);
    *status = s;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanHostedNetworkForceStart(HANDLE h, Reason* reason, PVOID reserved) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, reason)) return e;
    RecordCall(L"WlanHostedNetworkForceStart");
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkForceStart")) return fail;
    const DWORD state = Get(L"Hosted.State", kIdle);
    // An unavailable network and a disabled one are refused alike, with the same reason, before
    // Hosted.StartFails is looked at.
    if (state == kUnavailable || !Get(L"Hosted.Enabled", 1)) {
        if (reason) *reason = kReasonServiceUnavailable;
        return ERROR_INVALID_STATE;
    }
    // The stored number is itself the reason handed to the caller: 3 makes the start fail with
    // kReasonBadParameters. Zero or no entry lets it go on.
    if (Reason fails = Get(L"Hosted.StartFails", 0)) {
        if (reason) *reason = fails;
        return ERROR_INVALID_STATE;
    }
    // No notification is sent from here; the next CheckChanges finds the new state and reports it.
    // Starting an active network again succeeds and gives no state change to report.
    SetState(kActive);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanHostedNetworkForceStop(HANDLE h, Reason* reason, PVOID reserved) {
    if (reserved) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, reason)) return e;
    RecordCall(L"WlanHostedNetworkForceStop");
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkForceStop")) return fail;
    // Stopping a network that is not active succeeds and writes nothing, so an unavailable one
    // does not turn idle.
    if (Get(L"Hosted.State", kIdle) == kActive) SetState(kIdle);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanHostedNetworkSetSecondaryKey(HANDLE h, DWORD length, PUCHAR key, BOOL pass_phrase, BOOL persistent,
                                              Reason* reason, PVOID reserved) {
    if (reserved || !key) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, reason)) return e;
    // The record gets the length and the two flags, not the key itself.
    RecordCall(L"WlanHostedNetworkSetSecondaryKey " + std::to_wstring(length) + L" pass_phrase " +
               (pass_phrase ? L"1" : L"0") + L" persistent " + (persistent ? L"1" : L"0"));
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkSetSecondaryKey")) return fail;
    // A pass phrase is 8 to 63 ANSI characters and its terminating zero.
    if (pass_phrase && (length < 9 || length > 64 || key[length - 1] != 0)) {
        // length includes the zero, so 8 characters arrive as 9 and 63 as 64. The length tests
        // come first and keep key[length - 1] from being read with a length of 0. A key that is no
        // pass phrase is stored without a check of its length.
        if (reason) *reason = kReasonBadParameters;
        return ERROR_INVALID_PARAMETER;
    }
    // Stored with the terminating zero of a pass phrase, so WlanHostedNetworkQuerySecondaryKey
    // returns the same length that was set here.
    simnb::SetBinary(kComponent, L"Hosted.Key", key, length);
    simnb::SetDword(kComponent, L"Hosted.KeyIsPassPhrase", pass_phrase ? 1 : 0);
    simnb::SetDword(kComponent, L"Hosted.KeyPersistent", persistent ? 1 : 0);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanHostedNetworkQuerySecondaryKey(HANDLE h, PDWORD length, PUCHAR* key, PBOOL pass_phrase,
                                                PBOOL persistent, Reason* reason, PVOID reserved) {
    if (reserved || !length || !key || !pass_phrase || !persistent) return ERROR_INVALID_PARAMETER;
    if (DWORD e = Check(h, reason)) return e;
    if (DWORD fail = InjectedFailure(L"WlanHostedNetworkQuerySecondaryKey")) return fail;
    const auto stored = simnb::GetBinary(kComponent, L"Hosted.Key");
    *length = 0;
    *key = nullptr;
    *pass_phrase = FALSE;
    *persistent = FALSE;
    // Having no key is a success with length 0 and a null pointer, so callers must look at the
    // length and not only at the result.
    if (!stored || stored->empty()) return ERROR_SUCCESS;
    auto* bytes = Allocate<UCHAR>(stored->size());
    // The outputs were cleared above and are filled only after this point, so a caller that runs
    // out of memory sees no key rather than a length without one.
    if (!bytes) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(bytes, stored->data(), stored->size());
    *length = static_cast<DWORD>(stored->size());
    *key = bytes;
    *pass_phrase = Get(L"Hosted.KeyIsPassPhrase", 1) ? TRUE : FALSE;
    *persistent = Get(L"Hosted.KeyPersistent", 1) ? TRUE : FALSE;
    return ERROR_SUCCESS;
}

}  // extern "C"
