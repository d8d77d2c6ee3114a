/*
 * Controls Windows Internet Connection Sharing through COM and finds the adapter that reaches the
 * Internet. IcsManager lists the system's connections as IcsConnection records, then switches
 * sharing off and on for a public and a private adapter chosen by GUID; COM must be initialised on
 * the calling thread. The search is separate: it builds a candidate for each usable IPv4 address,
 * gives it its adapter's GUID, tests the candidates on parallel threads and takes the first to
 * signal.
 */
#include "ics.h"

#include "hotspot_log.h"
#include "network_boundary.h"

#include <ovel/com_ptr.h>
#include <ovel/module_path.h>
#include <ovel/registry.h>
#include <ovel/sharing_ids.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <objbase.h>
#include <oleauto.h>

#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace hotspot {

namespace {

constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFF);
constexpr DWORD kSearchWaitMs = 8000;

// netshell.dll, loaded while a NetProperty lives.
std::mutex g_netshell_lock;
HMODULE g_netshell = nullptr;
using FreeFn = VOID(WINAPI*)(NETCON_PROPERTIES*);
FreeFn g_free = nullptr;
long g_live_properties = 0;

// The first live NetProperty loads the library and later ones only raise the count. The count
// rises even when loading fails, so each call still needs its UnbindNetshell, and loading is tried
// again only after the count has returned to 0.
void BindNetshell() {
    std::lock_guard<std::mutex> lock(g_netshell_lock);
    if (g_live_properties++ > 0) return;
    ovel::UniqueModule netshell(::LoadLibraryExW((ovel::SystemFolder() + L"netshell.dll").c_str(), nullptr,
                                                 LOAD_WITH_ALTERED_SEARCH_PATH));
    g_free = netshell ? reinterpret_cast<FreeFn>(
                            reinterpret_cast<void*>(::GetProcAddress(netshell.get(), "NcFreeNetconProperties")))
                      : nullptr;
    // Kept only with its free function.
    g_netshell = g_free ? netshell.release() : nullptr;
}

void UnbindNetshell() {
    std::lock_guard<std::mutex> lock(g_netshell_lock);
    if (--g_live_properties > 0) return;
    // Declared after the lock guard and so destroyed before it: the library is unloaded while the
    // lock is still held, and Free cannot be inside it.
    const ovel::UniqueModule netshell(std::exchange(g_netshell, nullptr));
    g_free = nullptr;
}

}  // namespace

bool IsZeroGuid(const GUID& guid) noexcept { return IsEqualGUID(guid, GUID{}) != 0; }

bool IsIcsAllowedByPolicy() noexcept {
    const ovel::UniqueRegKey key =
        ovel::OpenRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Microsoft\\Windows\\Network Connections");
    if (!key) return true;  // no policy: allowed
    // Only a value that reads as 0 forbids sharing.
    return ovel::ReadRegistryFullDword(key.get(), L"NC_ShowSharedAccessUI") != 0u;
}

// ---- NetProperty ----

NetProperty::NetProperty(const NETCON_PROPERTIES& props) : props_(props) {
    // Windows may give null names, which a std::wstring cannot be built from.
    name_ = props.pszwName ? props.pszwName : L"";
    device_name_ = props.pszwDeviceName ? props.pszwDeviceName : L"";
    // The copied structure still points into the caller's block, which is freed soon after; these
    // point it at the strings owned here.
    props_.pszwName = name_.data();
    props_.pszwDeviceName = device_name_.data();
    BindNetshell();
}

NetProperty::~NetProperty() { UnbindNetshell(); }

// Does nothing while no free function is bound, so it must be called while a NetProperty lives.
void NetProperty::Free(NETCON_PROPERTIES* props) noexcept {
    std::lock_guard<std::mutex> lock(g_netshell_lock);
    if (props && g_free) g_free(props);
}

// ---- IcsConnection ----

IcsConnection::~IcsConnection() {
    if (configuration_) configuration_->Release();
}

// Returns 1 for a connection that is not a LAN type. That is a success code, so the manager still
// lists the record, but valid_ stays false and FindValid passes it over.
HRESULT IcsConnection::Initialize(INetSharingManager* manager, INetConnection* connection) noexcept {
    valid_ = false;
    if (!manager) return kUnexpected;
    if (!connection) return E_INVALIDARG;
    NETCON_PROPERTIES* props = nullptr;
    HRESULT hr = connection->GetProperties(&props);
    if (FAILED(hr) || !props) return FAILED(hr) ? hr : kUnexpected;
    try {
        properties_ = std::make_unique<NetProperty>(*props);
    } catch (...) {
        ovel::Trace(L"[MOBILEAP] the connection properties were not kept (exception)\n");
        hr = E_OUTOFMEMORY;
    }
    // Comes after the NetProperty is made: its constructor copies the names out of this block and
    // binds the function that frees it.
    NetProperty::Free(props);
    if (FAILED(hr)) return hr;
    if (properties_->media_type() != NCM_LAN) return 1;  // listed, never changed
    // A repeated call must give up the old interface first, or the assignment below would lose its
    // reference.
    if (configuration_) {
        configuration_->Release();
        configuration_ = nullptr;
    }
    hr = manager->get_INetSharingConfigurationForINetConnection(connection, &configuration_);
    if (FAILED(hr)) return hr;
    hr = Refresh();
    if (SUCCEEDED(hr)) valid_ = true;
    return hr;
}

// Reads the sharing state back from Windows. The type is asked for only while sharing is on; when
// it is off, private_ keeps its earlier value, so test sharing_enabled first.
HRESULT IcsConnection::Refresh() noexcept {
    if (!configuration_) return E_FAIL;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    HRESULT hr = configuration_->get_SharingEnabled(&enabled);
    if (FAILED(hr)) return hr;
    sharing_enabled_ = enabled == VARIANT_TRUE;
    if (sharing_enabled_) {
        SHARINGCONNECTIONTYPE type = ICSSHARINGTYPE_PUBLIC;
        hr = configuration_->get_SharingConnectionType(&type);
        if (FAILED(hr)) return hr;
        private_ = type != ICSSHARINGTYPE_PUBLIC;
    }
    return hr;
}

// Returns 1 when sharing was already off, which callers using FAILED treat as success.
HRESULT IcsConnection::DisableSharing() noexcept {
    HRESULT hr = Refresh();
    if (FAILED(hr)) return hr;
    if (!sharing_enabled_) return 1;
    hr = configuration_->DisableSharing();
    if (FAILED(hr)) return hr;
    return Refresh();
}

HRESULT IcsConnection::EnableSharing(SHARINGCONNECTIONTYPE type) noexcept {
    if (!configuration_) return E_FAIL;
    HRESULT hr = configuration_->EnableSharing(type);
    if (FAILED(hr)) return hr;
    // Reads the state back instead of assuming that the request took effect.
    return Refresh();
}

bool IcsConnection::HasGuid(const GUID& guid) const noexcept {
    return properties_ && IsEqualGUID(properties_->guid(), guid);
}

// ---- IcsManager ----

IcsManager::~IcsManager() {
    // The records hold interfaces obtained from the manager, so they are released before it.
    Clear();
    ReleaseManager();
}

void IcsManager::Clear() noexcept { connections_.clear(); }

void IcsManager::ReleaseManager() noexcept {
    if (manager_) manager_->Release();
    manager_ = nullptr;
}

// Creates the manager and records every connection, or fails as a whole. Once the manager exists
// it stays set even if a later step fails, so ReleaseManager has to come before another attempt.
HRESULT IcsManager::Initialize() noexcept {
    if (manager_) return kUnexpected;
    Clear();
    HRESULT hr = ::CoCreateInstance(ovel::kClsidNetSharingManager, nullptr, CLSCTX_ALL, IID_INetSharingManager,
                                    reinterpret_cast<void**>(&manager_));
    if (FAILED(hr) || !manager_) {
        manager_ = nullptr;
        return FAILED(hr) ? hr : kUnexpected;
    }
    VARIANT_BOOL installed = VARIANT_FALSE;
    hr = manager_->get_SharingInstalled(&installed);
    if (FAILED(hr)) return hr;
    if (installed != VARIANT_TRUE) return kUnexpected;
    ovel::ComPtr<INetSharingEveryConnectionCollection> collection;
    hr = manager_->get_EnumEveryConnection(collection.put());
    if (FAILED(hr)) return hr;
    if (!collection) return kUnexpected;
    ovel::ComPtr<IUnknown> unknown;
    hr = collection->get__NewEnum(unknown.put());
    if (FAILED(hr)) return hr;
    ovel::ComPtr<IEnumNetSharingEveryConnection> enumerator;
    if (!unknown || FAILED(unknown->QueryInterface(ovel::kIidEnumNetSharingEveryConnection, enumerator.put_void())) ||
        !enumerator)
        return kUnexpected;

    // The first pass only counts. The second, after Reset, must then deliver that many
    // connections, and one that is missing or unreadable fails the call.
    ULONG count = 0;
    for (;;) {
        VARIANT item;
        ::VariantInit(&item);
        ULONG fetched = 0;
        hr = enumerator->Next(1, &item, &fetched);
        ::VariantClear(&item);
        if (FAILED(hr)) return kUnexpected;
        if (hr != S_OK || fetched == 0) break;
        ++count;
    }
    enumerator->Reset();
    if (count == 0) return kUnexpected;

    for (ULONG i = 0; i < count; ++i) {
        VARIANT item;
        ::VariantInit(&item);
        ULONG fetched = 0;
        hr = enumerator->Next(1, &item, &fetched);
        // QueryInterface takes a reference of its own, so the connection outlives the VARIANT
        // cleared below.
        ovel::ComPtr<INetConnection> connection;
        if (SUCCEEDED(hr) && fetched == 1 && (item.vt == VT_UNKNOWN || item.vt == VT_DISPATCH) && item.punkVal)
            item.punkVal->QueryInterface(IID_INetConnection, connection.put_void());
        ::VariantClear(&item);
        if (!connection) return kUnexpected;
        auto record = std::make_unique<IcsConnection>();
        // Tests for negative values only, because 1 marks a listed connection that is not a LAN
        // type.
        if (record->Initialize(manager_, connection.get()) < 0) return kUnexpected;
        connections_.push_back(std::move(record));
    }
    return S_OK;
}

// The pointer belongs to connections_ and is good only until Clear.
IcsConnection* IcsManager::FindValid(const GUID& guid) const noexcept {
    for (const auto& c : connections_)
        if (c->valid() && c->HasGuid(guid)) return c.get();
    return nullptr;
}

// Makes one adapter the public side and the other the private side. Both must be valid records,
// and nothing is changed when they already have these roles.
HRESULT IcsManager::EnableSharing(const GUID& public_guid, const GUID& private_guid) noexcept {
    IcsConnection* shared = FindValid(public_guid);
    IcsConnection* home = FindValid(private_guid);
    if (!shared || !home) return kUnexpected;
    // The records may be older than the current system state, so both are read again before the
    // comparison.
    shared->Refresh();
    home->Refresh();
    if (shared->sharing_enabled() && !shared->is_private() && home->sharing_enabled() && home->is_private())
        return S_OK;
    // Clears sharing left on other adapters before new roles are given. A failure ends only this
    // loop; the two chosen adapters are switched off again below, where an error does end the
    // call.
    for (const auto& c : connections_) {
        if (!c->valid()) continue;
        if (FAILED(c->DisableSharing())) break;
    }
    HRESULT hr = shared->DisableSharing();
    if (FAILED(hr)) return hr;
    hr = shared->EnableSharing(ICSSHARINGTYPE_PUBLIC);
    if (FAILED(hr)) return hr;
    hr = home->DisableSharing();
    if (FAILED(hr)) return hr;
    return home->EnableSharing(ICSSHARINGTYPE_PRIVATE);
}

// ---- The Internet adapter search ----

InternetFinder::InternetFinder(DWORD address)
    : address_(address), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

InternetFinder::~InternetFinder() = default;

// Runs on a worker thread. A candidate that does not reach the Internet leaves its event unset, so
// the search cannot tell failure from slowness.
void InternetFinder::Run() noexcept {
    if (boundary::AdapterReachesInternet(guid)) {
        // The search waits on the event, not on the debugger line: a
        // debug-output reader that is slow to take it holds a writer for
        // up to 10 s.
        ::SetEvent(event_.get());
        ovel::Trace(L"MobileAP: internet detected.");
    }
}

Candidates CollectIpv4Candidates() {
    Candidates candidates;
    ULONG size = 0;
    std::vector<BYTE> buffer;
    DWORD rc = boundary::GetIpAddressTable(nullptr, &size);
    // The first call, with no buffer, asks for the size. It is a loop because the table can grow
    // between two calls.
    while (rc == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        rc = boundary::GetIpAddressTable(reinterpret_cast<PMIB_IPADDRTABLE>(buffer.data()), &size);
    }
    if (rc != NO_ERROR || buffer.empty()) return candidates;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const DWORD address = table->table[i].dwAddr;  // network byte order
        if (address == 0 || (address & 0xFF) == 127) continue;
        candidates.push_back(std::make_shared<InternetFinder>(address));
    }
    FillCandidateIdentities(candidates);
    return candidates;
}

// Matches adapters to candidates by IPv4 address and copies the adapter's GUID. Candidates without
// a match, or all of them if the query fails, keep the guid they had.
void FillCandidateIdentities(Candidates& candidates) {
    ULONG size = 376;
    std::vector<BYTE> buffer(size);
    ULONG rc = boundary::GetAdapterAddresses(reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
    // The failed call has put the needed size in size; one retry is made with it.
    if (rc == ERROR_BUFFER_OVERFLOW) {
        buffer.assign(size, 0);
        rc = boundary::GetAdapterAddresses(reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
    }
    if (rc != NO_ERROR) return;
    for (auto* a = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()); a; a = a->Next) {
        // Only an adapter's first unicast address is compared, and it must be IPv4.
        if (!a->FirstUnicastAddress || !a->FirstUnicastAddress->Address.lpSockaddr ||
            a->FirstUnicastAddress->Address.lpSockaddr->sa_family != AF_INET)
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->FirstUnicastAddress->Address.lpSockaddr);
        GUID guid{};
        wchar_t name[64] = {};
        // The adapter name is its GUID as text in braces, the form CLSIDFromString reads.
        if (!a->AdapterName || ::MultiByteToWideChar(CP_ACP, 0, a->AdapterName, -1, name, 64) <= 0 ||
            FAILED(::CLSIDFromString(name, &guid)))
            continue;
        for (auto& c : candidates)
            if (c->address() == in->sin_addr.s_addr) c->guid = guid;
    }
}

namespace {

// A system thread, not a detached std::thread: under load one of those
// started with no state and ended the process. The worker keeps its
// candidate alive past the search's end.
DWORD WINAPI RunFinder(void* param) {
    // Takes over the heap-allocated shared_ptr from StartFinder and deletes it when the worker
    // ends, dropping its hold on the candidate.
    std::unique_ptr<std::shared_ptr<InternetFinder>> mine(static_cast<std::shared_ptr<InternetFinder>*>(param));
    (*mine)->Run();
    return 0;
}

void StartFinder(const std::shared_ptr<InternetFinder>& candidate) noexcept {
    std::shared_ptr<InternetFinder>* mine = nullptr;
    try {
        mine = new std::shared_ptr<InternetFinder>(candidate);
    } catch (const std::bad_alloc&) {
        ovel::Trace(L"[MOBILEAP] an internet search worker did not start (no memory)\n");
        return;
    }
    // Closing the thread handle at the end of the scope does not stop the thread.
    const ovel::UniqueHandle thread(::CreateThread(nullptr, 0, &RunFinder, mine, 0, nullptr));
    if (!thread) {
        // RunFinder will not run, so its parameter is freed here. The candidate's event then stays
        // unset, and the search relies on the others.
        delete mine;
        ovel::Trace(L"[MOBILEAP] an internet search worker did not start\n");
    }
}

}  // namespace

// On entry adapter names the one to leave out; on success it receives the one found, and on
// failure it is unchanged. Blocks for up to 8 seconds.
bool FindInternetAdapter(GUID& adapter) {
    Candidates candidates = CollectIpv4Candidates();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
        if (IsEqualGUID((*it)->guid, adapter)) {
            candidates.erase(it);
            break;
        }
    }
    if (candidates.empty()) return false;
    // One wait over every event: beyond the system's 64, the search fails.
    if (candidates.size() > MAXIMUM_WAIT_OBJECTS) return false;
    std::vector<HANDLE> events;
    // The handles stay owned by the candidates, which live here until the wait is over; workers
    // still running afterwards hold their own references.
    for (auto& c : candidates) {
        events.push_back(c->found_event());
        StartFinder(c);
    }
    const DWORD rc =
        ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, kSearchWaitMs);
    // With three candidates the results 0 to 2 are indexes; a timeout (258) or a failed wait
    // (0xFFFFFFFF) lies above and returns false. If several events are set, the lowest index wins.
    if (rc >= WAIT_OBJECT_0 + events.size()) return false;
    adapter = candidates[rc - WAIT_OBJECT_0]->guid;
    return true;
}

}  // namespace hotspot
