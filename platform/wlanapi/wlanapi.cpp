// Stand-in of Windows' WLAN client library (wlanapi.dll) for the simulated
// notebook: client handles, the interface list, interface properties by
// opcode (one table for queries and sets), capabilities, memory and
// notifications, backed by the interface store (wlan_store.h). Signatures are
// Windows' own; the export list is wlanapi.def.
#include "wlan_store.h"
#include "hosted_network.h"

#include <simnb/state.h>
#include <simwatch/watcher.h>

#include <windows.h>
#include <wlanapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using wlansim::InjectedFailure;
using wlansim::InterfaceState;
using wlansim::RecordCall;

namespace {

// WlanOpenHandle answers with the smaller of this and the requested version: a request for 1 gets
// 1, a request for 3 gets 2.
constexpr DWORD kHighestClientVersion = 2;
// Published values that MinGW's wlanapi.h lacks.
constexpr DWORD kMsmRadioStateChange = 7;  // wlan_notification_msm_radio_state_change
constexpr DWORD kMsmDisconnected = 10;     // kMsmDisconnected
constexpr DWORD kReasonSuccess = 0;        // kReasonSuccess
// Goes with ERROR_BAD_PROFILE when WlanSetProfile cannot find a profile name in the XML.
constexpr DWORD kReasonInvalidProfileSchema = 0x80001;
constexpr DWORD kNetworkConnected = 0x1;   // WLAN_AVAILABLE_NETWORK_CONNECTED
constexpr DWORD kNetworkHasProfile = 0x2;  // WLAN_AVAILABLE_NETWORK_HAS_PROFILE
constexpr DWORD kProfileAllAccess = 0x70023;  // WLAN_WRITE_ACCESS (read and execute included)

// ---- Client handles and their notification registrations ----

struct Registration {
    // No sources and no callback is the state of a handle that is open but not registered; Deliver
    // passes over it.
    DWORD sources = WLAN_NOTIFICATION_SOURCE_NONE;
    WLAN_NOTIFICATION_CALLBACK callback = nullptr;
    void* context = nullptr;
};

// Guards g_handles and g_next_handle. Code that needs both locks takes g_dispatch_lock first and
// this one second; the reverse order could deadlock against Deliver. It is not held while a
// callback runs.
std::mutex g_handles_lock;
// One entry per open handle, so being in the map is what makes a handle valid.
std::map<HANDLE, Registration> g_handles;
// Raised by 4 before use, so the first handle is 0x5104. The values are keys of the map, not
// kernel handles.
ULONG_PTR g_next_handle = 0x5100;
// Held while a callback runs: closing a handle or changing its registration
// waits for callbacks in progress (recursive: a callback may do either).
std::recursive_mutex g_dispatch_lock;

bool IsOpen(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_handles_lock);
    return g_handles.count(h) != 0;
}

// ---- Memory handed to callers ----

template <typename T>
T* Allocate(size_t bytes = sizeof(T)) {
    // Uses the exported allocator so that the caller can release the result with WlanFreeMemory.
    // The block arrives zeroed, and the code that fills it counts on that: unset fields read as 0,
    // and strings copied up to one short of their size stay terminated.
    return static_cast<T*>(::WlanAllocateMemory(static_cast<DWORD>(bytes)));
}

// The length field delimits the SSID, which may hold zero bytes and gets no terminator. Longer
// input is cut to the array's size.
void FillSsid(const std::string& bytes, DOT11_SSID& ssid) {
    ssid.uSSIDLength = static_cast<ULONG>(std::min<size_t>(bytes.size(), DOT11_SSID_MAX_LENGTH));
    std::memcpy(ssid.ucSSID, bytes.data(), ssid.uSSIDLength);
}

// The length comes from the caller's structure, so it is limited to the array before anything is
// read.
std::string SsidBytes(const DOT11_SSID& ssid) {
    return std::string(reinterpret_cast<const char*>(ssid.ucSSID),
                       std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH));
}

DOT11_RADIO_STATE Dot11(bool on) { return on ? dot11_radio_state_on : dot11_radio_state_off; }

// ---- Interface properties, by opcode ----

using QueryFn = DWORD (*)(const InterfaceState& s, DWORD* size, void** data);
using SetFn = DWORD (*)(DWORD index, const InterfaceState& s, DWORD size, const void* data);

// The returned block belongs to the caller. Its size is that of the whole structure with its fixed
// PHY array, however many entries are in use; dwNumberOfPhys says how many count.
DWORD QueryRadioState(const InterfaceState& s, DWORD* size, void** data) {
    auto* r = Allocate<WLAN_RADIO_STATE>();
    if (!r) return ERROR_NOT_ENOUGH_MEMORY;
    r->dwNumberOfPhys = static_cast<DWORD>(s.phys.size());
    // Interfaces limits phys to kMaxPhys, the length of PhyRadioState, which keeps p inside the
    // array.
    for (DWORD p = 0; p < s.phys.size(); ++p)
        r->PhyRadioState[p] = {p, Dot11(s.phys[p].software_on), Dot11(s.phys[p].hardware_on)};
    *size = sizeof(WLAN_RADIO_STATE);
    *data = r;
    return ERROR_SUCCESS;
}

// Hands out the number held in the If<n>.State value, which SetConnection also updates, as the
// Windows enumeration.
DWORD QueryInterfaceState(const InterfaceState& s, DWORD* size, void** data) {
    auto* v = Allocate<WLAN_INTERFACE_STATE>();
    if (!v) return ERROR_NOT_ENOUGH_MEMORY;
    *v = static_cast<WLAN_INTERFACE_STATE>(s.state);
    *size = sizeof(*v);
    *data = v;
    return ERROR_SUCCESS;
}

// Changes one PHY per call. The new value goes straight to the store, and clients learn of it when
// a Notifier next compares snapshots.
DWORD SetRadioState(DWORD index, const InterfaceState& s, DWORD size, const void* data) {
    // The size must be checked before the data is read as a structure; larger buffers are
    // accepted.
    if (size < sizeof(WLAN_PHY_RADIO_STATE)) return ERROR_INVALID_PARAMETER;
    const auto* r = static_cast<const WLAN_PHY_RADIO_STATE*>(data);
    const wchar_t* wanted = r->dot11SoftwareRadioState == dot11_radio_state_on    ? L"on"
                            : r->dot11SoftwareRadioState == dot11_radio_state_off ? L"off"
                                                                                  : L"unknown";
    // Recorded before the failure and range checks, so a call that is then refused still appears
    // in the log, with the PHY index as the caller gave it.
    RecordCall(L"WlanSetInterface " + wlansim::GuidText(s.guid) + L" radio_state " + std::to_wstring(r->dwPhyIndex) +
               L" " + wanted);
    if (DWORD fail = InjectedFailure(L"WlanSetInterface")) return fail;
    // PHY indexes count from 0, so with one PHY only index 0 passes.
    if (r->dwPhyIndex >= s.phys.size()) return ERROR_INVALID_PARAMETER;
    // The hardware switch is not the API's to set; "unknown" leaves the software state.
    if (r->dot11SoftwareRadioState == dot11_radio_state_on || r->dot11SoftwareRadioState == dot11_radio_state_off)
        simnb::SetDword(wlansim::kComponent, wlansim::PhyValue(index, r->dwPhyIndex, L"Software"),
                        r->dot11SoftwareRadioState == dot11_radio_state_on ? 1 : 0);
    return ERROR_SUCCESS;
}

// Fails with ERROR_INVALID_STATE while the interface has no connection, leaving size and data
// untouched.
DWORD QueryCurrentConnection(const InterfaceState& s, DWORD* size, void** data) {
    // The state passed in does not carry its index, and connection values are stored by index, so
    // it is looked up again by GUID. An interface that has gone in the meantime counts as not
    // connected.
    auto index = wlansim::FindInterface(s.guid);
    auto c = index ? wlansim::Connection(*index) : std::nullopt;
    if (!c) return ERROR_INVALID_STATE;
    auto* a = Allocate<WLAN_CONNECTION_ATTRIBUTES>();
    if (!a) return ERROR_NOT_ENOUGH_MEMORY;
    a->isState = wlan_interface_state_connected;
    a->wlanConnectionMode = static_cast<WLAN_CONNECTION_MODE>(c->mode);
    wcsncpy(a->strProfileName, c->profile.c_str(), WLAN_MAX_NAME_LENGTH - 1);
    FillSsid(c->ssid, a->wlanAssociationAttributes.dot11Ssid);
    a->wlanAssociationAttributes.dot11BssType = static_cast<DOT11_BSS_TYPE>(c->bss_type);
    a->wlanAssociationAttributes.wlanSignalQuality = c->signal;
    // Security is derived from the cipher alone: any cipher other than none counts as secured,
    // whatever the authentication value is. The network list applies the same rule.
    a->wlanSecurityAttributes.bSecurityEnabled = c->cipher != DOT11_CIPHER_ALGO_NONE;
    a->wlanSecurityAttributes.dot11AuthAlgorithm = static_cast<DOT11_AUTH_ALGORITHM>(c->auth);
    a->wlanSecurityAttributes.dot11CipherAlgorithm = static_cast<DOT11_CIPHER_ALGORITHM>(c->cipher);
    *size = sizeof(WLAN_CONNECTION_ATTRIBUTES);
    *data = a;
    return ERROR_SUCCESS;
}

// Ties an opcode to its handlers. A null handler means the direction is not offered, and the
// exported call answers ERROR_NOT_SUPPORTED.
struct Opcode {
    WLAN_INTF_OPCODE code;
    QueryFn query;
    SetFn set;
};

// Supporting another opcode takes a row here and its handlers; the two exported calls need no
// change.
const Opcode kOpcodes[] = {
    {wlan_intf_opcode_radio_state, QueryRadioState, SetRadioState},
    {wlan_intf_opcode_interface_state, QueryInterfaceState, nullptr},
    {wlan_intf_opcode_current_connection, QueryCurrentConnection, nullptr},
};

// Points into the constant table, so the result stays valid and must not be freed.
const Opcode* FindOpcode(WLAN_INTF_OPCODE code) {
    for (const auto& o : kOpcodes)
        if (o.code == code) return &o;
    return nullptr;
}

// ---- Notifications ----

struct Snapshot {
    // Holds just what Compare examines. A changed description or connection state therefore
    // produces no event by comparison; connection events come through the queue.
    GUID guid;
    std::vector<wlansim::PhyState> phys;
};

std::vector<Snapshot> TakeSnapshot() {
    std::vector<Snapshot> out;
    for (auto& s : wlansim::Interfaces()) out.push_back({s.guid, s.phys});
    return out;
}

// Calls the matching clients one after another on the current thread. The data still belongs to
// the caller of Deliver and often sits on its stack, so a client that needs it later must copy it
// during the callback.
void Deliver(DWORD source, DWORD code, const GUID& guid, void* data, DWORD size) {
    std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
    // The targets are copied so that the callbacks run without g_handles_lock. A callback may then
    // open or close handles without deadlocking on that lock or disturbing an iteration over the
    // map.
    std::vector<Registration> targets;
    {
        std::lock_guard<std::mutex> lock(g_handles_lock);
        for (auto& [h, r] : g_handles)
            if (r.callback && (r.sources & source)) targets.push_back(r);
    }
    for (auto& r : targets) {
        WLAN_NOTIFICATION_DATA n{source, code, guid, size, data};
        r.callback(&n, r.context);
    }
}

// The pointer leads into the given list and is good only while that list is unchanged.
const Snapshot* FindIn(const std::vector<Snapshot>& list, const GUID& guid) {
    for (const auto& s : list)
        if (IsEqualGUID(s.guid, guid)) return &s;
    return nullptr;
}

// Compares the machine with what was last reported and tells registered
// clients of arrivals, removals and radio changes.
class Notifier {
public:
    // The comma expression runs the hosted network's baseline first and keeps only the snapshot.
    // Members are built in declaration order, so last_ is filled before watcher_ can call Check;
    // declaring them the other way round would let a check use a list not yet built.
    Notifier() : last_((hostedsim::TakeBaseline(), TakeSnapshot())), watcher_(wlansim::kComponent, [this] { Check(); }) {}

    // Tells the registered clients what changed since the last look, queued
    // events apart. Run also before a registration: a client is told only of
    // changes made after it registered, as the system tells it.
    void Compare() {
        // Protects last_ against the watcher thread and a registering client running this
        // together. The mutex must be recursive because Deliver takes it again.
        std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
        std::vector<Snapshot> now = TakeSnapshot();
        // Interfaces are matched by GUID, not by position. One whose GUID has changed is thus
        // reported as a removal followed by an arrival.
        for (const auto& old : last_)
            if (!FindIn(now, old.guid))
                Deliver(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_interface_removal, old.guid, nullptr, 0);
        for (const auto& cur : now) {
            const Snapshot* old = FindIn(last_, cur.guid);
            // A new interface is announced by its arrival alone; its radios are compared from the
            // next look on.
            if (!old) {
                Deliver(WLAN_NOTIFICATION_SOURCE_ACM, wlan_notification_acm_interface_arrival, cur.guid, nullptr, 0);
                continue;
            }
            for (DWORD p = 0; p < cur.phys.size(); ++p) {
                // A PHY that was not there before counts as changed: with 1 PHY before and 2 now,
                // p = 1 reaches the old count. That test must come first, as it keeps the later
                // ones from indexing past the old list. PHYs that have gone produce no event.
                bool changed = p >= old->phys.size() || old->phys[p].software_on != cur.phys[p].software_on ||
                               old->phys[p].hardware_on != cur.phys[p].hardware_on;
                if (!changed) continue;
                WLAN_PHY_RADIO_STATE r{p, Dot11(cur.phys[p].software_on), Dot11(cur.phys[p].hardware_on)};
                Deliver(WLAN_NOTIFICATION_SOURCE_MSM, kMsmRadioStateChange, cur.guid, &r, sizeof(r));
            }
        }
        last_ = std::move(now);
        hostedsim::CheckChanges();
    }

private:
    // Runs on the watcher's callback. Holding the lock across both steps keeps a registration from
    // slipping in between queued events and the comparison.
    void Check() {
        std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
        DeliverQueued();
        Compare();
    }

    // Events queued by calls (connect, disconnect, scan) or by tests, taken by
    // the first process whose watcher sees them.
    static void DeliverQueued() {
        // Read once for the whole batch; the GUID references taken in the loop point into this
        // list.
        auto interfaces = wlansim::Interfaces();
        for (const wlansim::QueuedEvent& e : wlansim::TakeEvents()) {
            // The event has already left the queue, so one for an interface that no longer exists
            // is dropped.
            if (e.index >= interfaces.size()) continue;
            const GUID& guid = interfaces[e.index].guid;
            // The source and code select the payload type, since a client casts the data pointer
            // according to them. MSM events get the MSM structure.
            if (e.source == WLAN_NOTIFICATION_SOURCE_MSM) {
                WLAN_MSM_NOTIFICATION_DATA d{};
                d.wlanConnectionMode = static_cast<WLAN_CONNECTION_MODE>(e.mode);
                wcsncpy(d.strProfileName, e.profile.c_str(), WLAN_MAX_NAME_LENGTH - 1);
                FillSsid(e.ssid, d.dot11Ssid);
                // The queued line has no field for the BSS type, so infrastructure is reported
                // whatever the connection used.
                d.dot11BssType = dot11_BSS_type_infrastructure;
                d.wlanReasonCode = e.reason;
                Deliver(e.source, e.code, guid, &d, sizeof(d));
            } else if (e.code == wlan_notification_acm_connection_complete ||
                       e.code == wlan_notification_acm_connection_attempt_fail ||
                       e.code == wlan_notification_acm_connection_start) {
                // The connection codes of the ACM source carry this structure. It starts zeroed,
                // which keeps the truncated profile name terminated.
                WLAN_CONNECTION_NOTIFICATION_DATA d{};
                d.wlanConnectionMode = static_cast<WLAN_CONNECTION_MODE>(e.mode);
                wcsncpy(d.strProfileName, e.profile.c_str(), WLAN_MAX_NAME_LENGTH - 1);
                FillSsid(e.ssid, d.dot11Ssid);
                d.dot11BssType = dot11_BSS_type_infrastructure;
                d.wlanReasonCode = e.reason;
                Deliver(e.source, e.code, guid, &d, sizeof(d));
            } else {
                // Other events, such as a completed scan, carry no payload, and the client sees a
                // null pointer with size 0.
                Deliver(e.source, e.code, guid, nullptr, 0);
            }
        }
    }

    std::vector<Snapshot> last_;  // under g_dispatch_lock
    simwatch::ComponentWatcher watcher_;
};

// Null until a client first registers for a source, so WlanRegisterNotification can tell whether
// there is an earlier snapshot to compare with.
std::atomic<Notifier*> g_notifier{nullptr};

void StartNotifier() {
    // Lives until the process ends: its thread runs code of this library,
    // which therefore stays loaded (a program that frees its last user of
    // wlanapi would unload it otherwise).
    static Notifier* notifier = [] {
        // The address of this function identifies the module to pin, so its file name does not
        // matter.
        HMODULE self = nullptr;
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             reinterpret_cast<LPCWSTR>(&StartNotifier), &self);
        // Runs once, on the first call. The constructor takes the baseline snapshot, so changes
        // made before that moment are not reported.
        return new Notifier();
    }();
    // Later calls store the same pointer again.
    g_notifier = notifier;
}

// Common checks of the per-interface calls; the interface's index and state.
DWORD Resolve(HANDLE h, const GUID* guid, DWORD* index, InterfaceState* state) {
    // The order fixes which error wins: a null argument, then a handle that is not open, then an
    // unknown GUID. The outputs are written only on success.
    if (!h || !guid) return ERROR_INVALID_PARAMETER;
    if (!IsOpen(h)) return ERROR_INVALID_HANDLE;
    // Index and state come from one reading of the store, so they belong together.
    auto all = wlansim::Interfaces();
    for (DWORD i = 0; i < all.size(); ++i) {
        if (IsEqualGUID(all[i].guid, *guid)) {
            *index = i;
            *state = std::move(all[i]);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_NOT_FOUND;
}

}  // namespace

namespace wlansim {
// IsOpen and Deliver have internal linkage; these two functions open them to the rest of the
// library.
bool IsOpenHandle(HANDLE h) { return IsOpen(h); }
void DeliverNotification(DWORD source, DWORD code, const GUID& guid, void* data, DWORD size) {
    Deliver(source, code, guid, data, size);
}
}  // namespace wlansim

extern "C" {

PVOID WINAPI WlanAllocateMemory(DWORD dwMemorySize) {
    // A request for 0 bytes still gets a real block, so a null result means only that the
    // allocation failed. Zeroing matters to the code that fills structures through Allocate.
    return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, dwMemorySize ? dwMemorySize : 1);
}

VOID WINAPI WlanFreeMemory(PVOID pMemory) {
    // Must use the same heap as WlanAllocateMemory. Null is ignored.
    if (pMemory) ::HeapFree(::GetProcessHeap(), 0, pMemory);
}

DWORD WINAPI WlanOpenHandle(DWORD dwClientVersion, PVOID pReserved, PDWORD pdwNegotiatedVersion,
                            PHANDLE phClientHandle) {
    // Checked ahead of the arguments here, so an injected failure wins even over a bad call and
    // leaves the outputs unset.
    if (DWORD fail = InjectedFailure(L"WlanOpenHandle")) return fail;
    if (pReserved || !pdwNegotiatedVersion || !phClientHandle || dwClientVersion == 0)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_handles_lock);
    HANDLE h = reinterpret_cast<HANDLE>(g_next_handle += 4);
    // The new handle starts without a registration and receives nothing until
    // WlanRegisterNotification is called.
    g_handles[h] = Registration{};
    *pdwNegotiatedVersion = std::min(dwClientVersion, kHighestClientVersion);
    *phClientHandle = h;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanCloseHandle(HANDLE hClientHandle, PVOID pReserved) {
    if (pReserved || !hClientHandle) return ERROR_INVALID_PARAMETER;
    // Taken before g_handles_lock, as in Deliver. It waits out callbacks on other threads, so once
    // this returns a client may free its callback context.
    std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
    std::lock_guard<std::mutex> lock(g_handles_lock);
    // Closing a handle twice gives ERROR_INVALID_HANDLE, because the first call removed it.
    return g_handles.erase(hClientHandle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

DWORD WINAPI WlanEnumInterfaces(HANDLE hClientHandle, PVOID pReserved, PWLAN_INTERFACE_INFO_LIST* ppInterfaceList) {
    if (pReserved || !hClientHandle || !ppInterfaceList) return ERROR_INVALID_PARAMETER;
    if (!IsOpen(hClientHandle)) return ERROR_INVALID_HANDLE;
    // Comes after the handle check, so a bad handle is reported as such even while a failure is
    // injected.
    if (DWORD fail = InjectedFailure(L"WlanEnumInterfaces")) return fail;
    auto all = wlansim::Interfaces();
    // The structure declares one element and the real array runs on behind it: 3 interfaces need
    // the offset plus 3 elements. Room for one is kept when there are none, so the block is never
    // smaller than the declared array.
    size_t bytes = offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) + sizeof(WLAN_INTERFACE_INFO) * std::max<size_t>(all.size(), 1);
    auto* list = Allocate<WLAN_INTERFACE_INFO_LIST>(bytes);
    if (!list) return ERROR_NOT_ENOUGH_MEMORY;
    list->dwNumberOfItems = static_cast<DWORD>(all.size());
    list->dwIndex = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        WLAN_INTERFACE_INFO& info = list->InterfaceInfo[i];
        info.InterfaceGuid = all[i].guid;
        // Leaves the last character alone; the zeroed block makes it the terminator of a
        // description that had to be cut.
        wcsncpy(info.strInterfaceDescription, all[i].description.c_str(), std::size(info.strInterfaceDescription) - 1);
        info.isState = static_cast<WLAN_INTERFACE_STATE>(all[i].state);
    }
    *ppInterfaceList = list;
    return ERROR_SUCCESS;
}

// Only the PHY count depends on the interface; the type, the list sizes and the PHY type are fixed
// answers.
DWORD WINAPI WlanGetInterfaceCapability(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved,
                                        PWLAN_INTERFACE_CAPABILITY* ppCapability) {
    if (pReserved || !ppCapability) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    if (DWORD fail = InjectedFailure(L"WlanGetInterfaceCapability")) return fail;
    auto* cap = Allocate<WLAN_INTERFACE_CAPABILITY>();
    if (!cap) return ERROR_NOT_ENOUGH_MEMORY;
    cap->interfaceType = wlan_interface_type_native_802_11;
    cap->bDot11DSupported = FALSE;
    cap->dwMaxDesiredSsidListSize = 4;
    cap->dwMaxDesiredBssidListSize = 4;
    cap->dwNumberOfSupportedPhys = static_cast<DWORD>(s.phys.size());
    // The array has as many entries as kMaxPhys allows, so the count from Interfaces fits.
    for (DWORD p = 0; p < s.phys.size(); ++p) cap->dot11PhyTypes[p] = dot11_phy_type_ht;
    *ppCapability = cap;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanQueryInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                                PVOID pReserved, PDWORD pdwDataSize, PVOID* ppData,
                                PWLAN_OPCODE_VALUE_TYPE pWlanOpcodeValueType) {
    if (pReserved || !pdwDataSize || !ppData) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    if (DWORD fail = InjectedFailure(L"WlanQueryInterface")) return fail;
    const Opcode* op = FindOpcode(OpCode);
    // Follows the interface lookup, so an unknown interface is reported before an unsupported
    // opcode.
    if (!op || !op->query) return ERROR_NOT_SUPPORTED;
    // The same value type is given for every opcode, whether or not a caller ever set the value.
    if (pWlanOpcodeValueType) *pWlanOpcodeValueType = wlan_opcode_value_type_set_by_user;
    return op->query(s, pdwDataSize, ppData);
}

DWORD WINAPI WlanSetInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode,
                              DWORD dwDataSize, const PVOID pData, PVOID pReserved) {
    if (pReserved || !pData) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    const Opcode* op = FindOpcode(OpCode);
    // An opcode without a setter is refused here, before anything is recorded.
    if (!op || !op->set) return ERROR_NOT_SUPPORTED;
    // The setter itself checks the size, records the call and applies an injected failure, because
    // only it knows how to read the data.
    return op->set(index, s, dwDataSize, pData);
}

DWORD WINAPI WlanRegisterNotification(HANDLE hClientHandle, DWORD dwNotifSource, WINBOOL, WLAN_NOTIFICATION_CALLBACK funcCallback,
                                      PVOID pCallbackContext, PVOID pReserved, PDWORD pdwPrevNotifSource) {
    if (pReserved || !hClientHandle) return ERROR_INVALID_PARAMETER;
    // A callback may be left out only when the call ends a registration.
    if (dwNotifSource != WLAN_NOTIFICATION_SOURCE_NONE && !funcCallback) return ERROR_INVALID_PARAMETER;
    if (DWORD fail = InjectedFailure(L"WlanRegisterNotification")) return fail;
    // Held to the end of the call, including the start of the notifier, so no event is delivered
    // while the registration is half done.
    std::lock_guard<std::recursive_mutex> dispatch(g_dispatch_lock);
    if (dwNotifSource != WLAN_NOTIFICATION_SOURCE_NONE)
        if (Notifier* notifier = g_notifier) notifier->Compare();  // what came before is not this client's
    {
        std::lock_guard<std::mutex> lock(g_handles_lock);
        // Looked up only now, after a comparison whose callbacks may have closed handles.
        auto it = g_handles.find(hClientHandle);
        if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
        if (pdwPrevNotifSource) *pdwPrevNotifSource = it->second.sources;
        // A handle has one registration: a new one replaces the old, and no sources clears the
        // callback and its context as well.
        it->second = dwNotifSource == WLAN_NOTIFICATION_SOURCE_NONE
                         ? Registration{}
                         : Registration{dwNotifSource, funcCallback, pCallbackContext};
    }
    // A process that never asks for notifications thus gets no watcher. Ending a registration does
    // not stop one that is already running.
    if (dwNotifSource != WLAN_NOTIFICATION_SOURCE_NONE) StartNotifier();
    return ERROR_SUCCESS;
}

// ---- Networks, profiles and connections ----

DWORD WINAPI WlanGetAvailableNetworkList(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags,
                                         PVOID pReserved, PWLAN_AVAILABLE_NETWORK_LIST* ppAvailableNetworkList) {
    (void)dwFlags;
    if (pReserved || !ppAvailableNetworkList) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    if (DWORD fail = InjectedFailure(L"WlanGetAvailableNetworkList")) return fail;
    // Reads what the store holds now; no scan has to come first.
    const auto networks = wlansim::Networks(index);
    const auto connection = wlansim::Connection(index);
    // Room for one element is kept when no network is in range, and the caller then gets a list
    // with 0 items instead of an error.
    const size_t bytes = offsetof(WLAN_AVAILABLE_NETWORK_LIST, Network) +
                         sizeof(WLAN_AVAILABLE_NETWORK) * std::max<size_t>(networks.size(), 1);
    auto* list = Allocate<WLAN_AVAILABLE_NETWORK_LIST>(bytes);
    if (!list) return ERROR_NOT_ENOUGH_MEMORY;
    list->dwNumberOfItems = static_cast<DWORD>(networks.size());
    for (size_t i = 0; i < networks.size(); ++i) {
        const auto& n = networks[i];
        WLAN_AVAILABLE_NETWORK& out = list->Network[i];
        wcsncpy(out.strProfileName, n.profile.c_str(), WLAN_MAX_NAME_LENGTH - 1);
        FillSsid(n.ssid, out.dot11Ssid);
        out.dot11BssType = static_cast<DOT11_BSS_TYPE>(n.bss_type);
        out.uNumberOfBssids = 1;
        out.bNetworkConnectable = TRUE;
        out.wlanSignalQuality = n.signal;
        out.bSecurityEnabled = n.cipher != DOT11_CIPHER_ALGO_NONE;
        out.dot11DefaultAuthAlgorithm = static_cast<DOT11_AUTH_ALGORITHM>(n.auth);
        out.dot11DefaultCipherAlgorithm = static_cast<DOT11_CIPHER_ALGORITHM>(n.cipher);
        // The flags build on the zeroed block. A network may carry both, for example when it was
        // joined through its stored profile.
        if (!n.profile.empty()) out.dwFlags |= kNetworkHasProfile;
        // Matched by SSID bytes, which both readers cut to 32, so a long stored value still
        // compares equal. Entries sharing the SSID are all marked.
        if (connection && connection->ssid == n.ssid) out.dwFlags |= kNetworkConnected;
    }
    *ppAvailableNetworkList = list;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanSetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags, LPCWSTR strProfileXml,
                            LPCWSTR strAllUserProfileSecurity, WINBOOL bOverwrite, PVOID pReserved,
                            DWORD* pdwReasonCode) {
    (void)strAllUserProfileSecurity;
    if (pReserved || !strProfileXml || !pdwReasonCode) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    *pdwReasonCode = kReasonSuccess;
    const std::wstring xml = strProfileXml;
    const auto name = wlansim::ProfileTextName(xml);
    // Only the profile's name is logged, since the XML may contain key text. A text without a
    // usable name is recorded as a question mark.
    RecordCall(L"WlanSetProfile " + wlansim::GuidText(s.guid) + L" " + (name ? *name : L"?") + L" flags " +
               std::to_wstring(dwFlags) + L" overwrite " + (bOverwrite ? L"1" : L"0"));
    wlansim::RecordCaller(L"WlanSetProfile");
    if (DWORD fail = InjectedFailure(L"WlanSetProfile")) return fail;
    // The name is judged after recording and the injected failure, and the reason code tells the
    // caller why the text was refused.
    if (!name) {
        *pdwReasonCode = kReasonInvalidProfileSchema;
        return ERROR_BAD_PROFILE;
    }
    // The name inside the XML is the key, so two different texts naming themselves Home collide
    // here unless overwriting is allowed.
    if (!bOverwrite && wlansim::Profile(index, *name)) return ERROR_ALREADY_EXISTS;
    wlansim::StoreProfile(index, *name, xml);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanGetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName, PVOID pReserved,
                            LPWSTR* pstrProfileXml, DWORD* pdwFlags, PDWORD pdwGrantedAccess) {
    if (pReserved || !strProfileName || !pstrProfileXml) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    if (DWORD fail = InjectedFailure(L"WlanGetProfile")) return fail;
    const auto xml = wlansim::Profile(index, strProfileName);
    if (!xml) return ERROR_NOT_FOUND;
    // One character is added for the terminator, which c_str provides to the copy below. The
    // caller frees the text with WlanFreeMemory.
    auto* text = static_cast<wchar_t*>(::WlanAllocateMemory(static_cast<DWORD>((xml->size() + 1) * sizeof(wchar_t))));
    if (!text) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(text, xml->c_str(), (xml->size() + 1) * sizeof(wchar_t));
    *pstrProfileXml = text;
    // Flags and access are optional outputs with the same answer for all profiles.
    if (pdwFlags) *pdwFlags = 0;
    if (pdwGrantedAccess) *pdwGrantedAccess = kProfileAllAccess;
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanDeleteProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName,
                               PVOID pReserved) {
    if (pReserved || !strProfileName) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    // Recorded before the profile is looked up, so an attempt to delete an unknown name is logged
    // too.
    RecordCall(L"WlanDeleteProfile " + wlansim::GuidText(s.guid) + L" " + strProfileName);
    wlansim::RecordCaller(L"WlanDeleteProfile");
    if (DWORD fail = InjectedFailure(L"WlanDeleteProfile")) return fail;
    return wlansim::DeleteProfile(index, strProfileName) ? ERROR_SUCCESS : ERROR_NOT_FOUND;
}

DWORD WINAPI WlanGetProfileList(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved,
                                PWLAN_PROFILE_INFO_LIST* ppProfileList) {
    if (pReserved || !ppProfileList) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    if (DWORD fail = InjectedFailure(L"WlanGetProfileList")) return fail;
    const auto names = wlansim::ProfileNames(index);
    const size_t bytes =
        offsetof(WLAN_PROFILE_INFO_LIST, ProfileInfo) + sizeof(WLAN_PROFILE_INFO) * std::max<size_t>(names.size(), 1);
    auto* list = Allocate<WLAN_PROFILE_INFO_LIST>(bytes);
    if (!list) return ERROR_NOT_ENOUGH_MEMORY;
    list->dwNumberOfItems = static_cast<DWORD>(names.size());
    // Names longer than the field are cut in the list, while the store keeps them whole.
    for (size_t i = 0; i < names.size(); ++i)
        wcsncpy(list->ProfileInfo[i].strProfileName, names[i].c_str(), WLAN_MAX_NAME_LENGTH - 1);
    *ppProfileList = list;
    return ERROR_SUCCESS;
}

// A connection request completes on the watcher thread: connected, or (with
// ConnectReason set) an attempt failure followed by a failed completion.
DWORD WINAPI WlanConnect(HANDLE hClientHandle, const GUID* pInterfaceGuid,
                         const PWLAN_CONNECTION_PARAMETERS pConnectionParameters, PVOID pReserved) {
    if (pReserved || !pConnectionParameters) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    const WLAN_CONNECTION_PARAMETERS& p = *pConnectionParameters;
    // The same parameter holds the profile's XML in temporary mode and its name in profile mode,
    // so it is interpreted only below. Null is treated as empty.
    const std::wstring given = p.strProfile ? p.strProfile : L"";
    const bool temporary = p.wlanConnectionMode == wlan_connection_mode_temporary_profile;
    std::optional<std::wstring> profile_name;
    std::wstring xml;
    if (temporary) {
        xml = given;
        profile_name = wlansim::ProfileTextName(xml);
    } else if (p.wlanConnectionMode == wlan_connection_mode_profile) {
        profile_name = given;
        // If the profile is not stored the XML stays empty, and that turns into ERROR_NOT_FOUND
        // after the call has been recorded.
        if (auto stored = wlansim::Profile(index, given)) xml = *stored;
    }
    RecordCall(L"WlanConnect " + wlansim::GuidText(s.guid) + (temporary ? L" temporary " : L" profile ") +
               (profile_name ? *profile_name : L"?") + L" bss " + std::to_wstring(p.dot11BssType));
    wlansim::RecordCaller(L"WlanConnect");
    if (DWORD fail = InjectedFailure(L"WlanConnect")) return fail;
    // Other modes are refused after recording, and appear in the log as a profile connection with
    // a question mark for the name.
    if (p.wlanConnectionMode != wlan_connection_mode_profile && !temporary) return ERROR_NOT_SUPPORTED;
    // Together with the mode check this guarantees that profile_name has a value where it is
    // dereferenced below.
    if (temporary && !profile_name) return ERROR_BAD_PROFILE;
    if (!temporary && xml.empty()) return ERROR_NOT_FOUND;
    // An SSID given by the caller takes precedence over the one in the profile text.
    const std::string ssid = p.pDot11Ssid ? SsidBytes(*p.pDot11Ssid) : wlansim::ProfileTextSsid(xml);

    wlansim::QueuedEvent done;
    done.source = WLAN_NOTIFICATION_SOURCE_ACM;
    done.code = wlan_notification_acm_connection_complete;
    done.index = index;
    done.mode = p.wlanConnectionMode;
    done.ssid = ssid;
    done.profile = *profile_name;
    // A value set in the store decides the outcome: 0 connects, anything else becomes the reason
    // reported in both failure events. Reading does not clear it, so it also applies to later
    // attempts.
    done.reason = simnb::GetDword(wlansim::kComponent, wlansim::InterfaceValue(index, L"ConnectReason"), 0);
    if (done.reason == kReasonSuccess) {
        wlansim::ConnectionState c;
        c.ssid = ssid;
        c.profile = *profile_name;
        c.mode = p.wlanConnectionMode;
        c.bss_type = p.dot11BssType;
        // Security and signal come from the first network in range with this SSID. If none
        // matches, the connection is still made, with the struct's defaults of auth 1, cipher 0
        // and signal 0.
        for (const auto& n : wlansim::Networks(index)) {
            if (n.ssid != ssid) continue;
            c.auth = n.auth;
            c.cipher = n.cipher;
            c.signal = n.signal;
            break;
        }
        // Stored before the completion event is queued, so a client that queries the connection
        // from its callback finds it.
        wlansim::SetConnection(index, c);
    } else {
        // Differs from the completion event only in its code. It is queued first, because events
        // are delivered in the order they were queued.
        wlansim::QueuedEvent failed = done;
        failed.code = wlan_notification_acm_connection_attempt_fail;
        wlansim::QueueEvent(failed);
    }
    wlansim::QueueEvent(done);
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanDisconnect(HANDLE hClientHandle, const GUID* pInterfaceGuid, PVOID pReserved) {
    if (pReserved) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    RecordCall(L"WlanDisconnect " + wlansim::GuidText(s.guid));
    if (DWORD fail = InjectedFailure(L"WlanDisconnect")) return fail;
    // Disconnecting an idle interface succeeds without queuing an event.
    if (auto c = wlansim::Connection(index)) {
        // Deletes the stored values; the event below is filled from the copy in c.
        wlansim::SetConnection(index, std::nullopt);
        wlansim::QueuedEvent e;
        // This source makes DeliverQueued send the MSM structure. The reason keeps its default of
        // 0.
        e.source = WLAN_NOTIFICATION_SOURCE_MSM;
        e.code = kMsmDisconnected;
        e.index = index;
        e.mode = c->mode;
        e.ssid = c->ssid;
        e.profile = c->profile;
        wlansim::QueueEvent(e);
    }
    return ERROR_SUCCESS;
}

DWORD WINAPI WlanScan(HANDLE hClientHandle, const GUID* pInterfaceGuid, const PDOT11_SSID pDot11Ssid,
                      const PWLAN_RAW_DATA pIeData, PVOID pReserved) {
    (void)pDot11Ssid;
    (void)pIeData;
    if (pReserved) return ERROR_INVALID_PARAMETER;
    DWORD index = 0;
    InterfaceState s;
    if (DWORD e = Resolve(hClientHandle, pInterfaceGuid, &index, &s)) return e;
    RecordCall(L"WlanScan " + wlansim::GuidText(s.guid));
    if (DWORD fail = InjectedFailure(L"WlanScan")) return fail;
    // The scan leaves the list of networks as it is; its only effect is this event, which reaches
    // clients without a payload.
    wlansim::QueuedEvent e;
    e.source = WLAN_NOTIFICATION_SOURCE_ACM;
    e.code = wlan_notification_acm_scan_complete;
    e.index = index;
    wlansim::QueueEvent(e);
    return ERROR_SUCCESS;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    // Nothing here needs thread start and exit calls. The notifier is left to the first
    // registration, as DllMain runs under the loader lock, where starting threads and waiting for
    // them is risky.
    if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(instance);
    return TRUE;
}

}  // extern "C"
