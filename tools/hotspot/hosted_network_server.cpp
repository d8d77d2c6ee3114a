/*
 * Drives the Windows WLAN hosted network through one client handle and turns its notifications
 * into numbered events for a single handler. Initialize must succeed first: it opens the handle,
 * registers OnNotification and fills the cached settings, state and adapter, and the methods that
 * change the network return kNotInitialised until then. Later state changes reach the cache only
 * through OnNotification, which runs on a WLAN thread, so lock_ guards what it shares with the
 * callers. The free functions convert names and pass phrases between UTF-16 and the ANSI code page
 * and map Win32 errors to HRESULTs.
 */
#include "hosted_network_server.h"

#include "hotspot_log.h"

#include <ovel/trace.h>

#include <bcrypt.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace hotspot {
namespace hn = ovel::hostednet;

namespace {

constexpr DWORD kClientVersion = 2;
// The auto configuration source (0x08) brings interface and network arrivals; the hosted network
// source (0x80) brings its own state and peers.
constexpr DWORD kSources = WLAN_NOTIFICATION_SOURCE_ACM | hn::kNotificationSource;  // 0x88
constexpr DWORD kMaxPeers = 7;
constexpr DWORD kAcmInterfaceArrival = 13;
constexpr DWORD kAcmInterfaceRemoval = 14;
constexpr DWORD kAcmNetworkNotAvailable = 18;
constexpr DWORD kAcmNetworkAvailable = 19;
constexpr size_t kPassPhraseBuffer = 256;
// One less than the buffer size, so that a converted pass phrase still has room for its
// terminating zero.
constexpr int kMaxPassPhraseCharacters = 255;

// The hosted network functions, which MinGW's import library lacks.
struct HostedApi {
    hn::InitSettingsFn init_settings = nullptr;
    hn::QueryPropertyFn query_property = nullptr;
    hn::SetPropertyFn set_property = nullptr;
    hn::QueryStatusFn query_status = nullptr;
    hn::ForceStartFn force_start = nullptr;
    hn::ForceStopFn force_stop = nullptr;
    hn::SetSecondaryKeyFn set_secondary_key = nullptr;
    hn::QuerySecondaryKeyFn query_secondary_key = nullptr;
    // One missing function makes the whole table unusable, so Initialize tests this once and the
    // other methods call through the table without checking each pointer.
    bool complete() const {
        return init_settings && query_property && set_property && query_status && force_start && force_stop &&
               set_secondary_key && query_secondary_key;
    }
};

template <typename Fn>
void Resolve(HMODULE module, const char* name, Fn& fn) {
    // Goes through void* because a direct cast between unrelated function pointer types draws a
    // compiler warning. A name that is not exported leaves fn null, which complete() reports.
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

const HostedApi& Api() {
    // Filled once, on first use; the language makes this initialisation thread-safe, and later
    // calls only read it.
    static const HostedApi api = [] {
        HostedApi a;
        // Linked for WlanOpenHandle and the others, so already loaded.
        if (HMODULE m = ::GetModuleHandleW(L"wlanapi.dll")) {
            Resolve(m, "WlanHostedNetworkInitSettings", a.init_settings);
            Resolve(m, "WlanHostedNetworkQueryProperty", a.query_property);
            Resolve(m, "WlanHostedNetworkSetProperty", a.set_property);
            Resolve(m, "WlanHostedNetworkQueryStatus", a.query_status);
            Resolve(m, "WlanHostedNetworkForceStart", a.force_start);
            Resolve(m, "WlanHostedNetworkForceStop", a.force_stop);
            Resolve(m, "WlanHostedNetworkSetSecondaryKey", a.set_secondary_key);
            Resolve(m, "WlanHostedNetworkQuerySecondaryKey", a.query_secondary_key);
        }
        return a;
    }();
    return api;
}

// Holds a critical section for a scope. A critical section can be entered again by the thread that
// owns it, so a handler called under the lock may call back into methods that lock, and
// QueryPassPhrase can call SetPassPhrase.
class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : cs_(cs) { ::EnterCriticalSection(&cs_); }
    ~Lock() { ::LeaveCriticalSection(&cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& cs_;
};

// A block the WLAN API returned, freed on every path.
template <typename T>
struct WlanBlock {
    T* data = nullptr;
    ~WlanBlock() {
        if (data) ::WlanFreeMemory(data);
    }
    // For the API's void** out parameters; to be used once per block, as a second result would
    // overwrite the first pointer without freeing it.
    void** put() { return reinterpret_cast<void**>(&data); }
};

}  // namespace

// Example: error 5 becomes 0x80070005, and 5023 (0x139F) becomes the value of kNotInitialised.
// Zero has to stay S_OK, since 0x80070000 would count as a failure.
HRESULT ResultOf(DWORD error) noexcept {
    return error == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

std::wstring FormatPeerAddress(const HostedNetworkClient& peer) {
    // Six pairs of digits and five dashes make 17 characters, plus the terminating zero.
    wchar_t text[18] = {};
    swprintf(text, 18, L"%02X-%02X-%02X-%02X-%02X-%02X", peer.address[0], peer.address[1], peer.address[2],
             peer.address[3], peer.address[4], peer.address[5]);
    return text;
}

// Leaves out unchanged on failure. The buffer holds 32 bytes and a zero, so the limit counts ANSI
// bytes, not characters: in a double-byte code page fewer than 32 characters may fit.
DWORD ToDot11Ssid(const std::wstring& ssid, DOT11_SSID& out) noexcept {
    char bytes[DOT11_SSID_MAX_LENGTH + 1] = {};
    const int n = ::WideCharToMultiByte(CP_ACP, 0, ssid.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
    // Longer than 32 bytes cannot be represented: refused rather than cut.
    if (n <= 0) return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_INVALID_PARAMETER : ::GetLastError();
    out = {};
    // The count returned includes the terminating zero, which an SSID does not carry: "Cafe" gives
    // n = 5 and a length of 4. An empty name gives n = 1 and a length of 0.
    out.uSSIDLength = static_cast<ULONG>(n - 1);
    std::memcpy(out.ucSSID, bytes, out.uSSIDLength);
    return ERROR_SUCCESS;
}

std::wstring FromDot11Ssid(const DOT11_SSID& ssid) {
    // ucSSID has no terminating zero, so the length must be passed on; it is capped at 32 to keep
    // the read inside the array.
    const int length = static_cast<int>(std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH));
    if (length == 0) return {};
    wchar_t text[DOT11_SSID_MAX_LENGTH + 1] = {};
    const int n = ::MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(ssid.ucSSID), length, text,
                                        DOT11_SSID_MAX_LENGTH);
    return std::wstring(text, n > 0 ? n : 0);
}

// Accepts 8 to 63 characters that each become exactly one ANSI byte. A character the code page
// cannot hold gives ERROR_BAD_FORMAT, one that needs two bytes gives ERROR_INTERNAL_ERROR, and too
// small an output buffer gives ERROR_MORE_DATA. On these failures *size stays 0 and out is not
// written.
DWORD ToWlanPassPhrase(const wchar_t* text, size_t length, char* out, size_t out_bytes, size_t* size) noexcept {
    if (!text) return ERROR_INVALID_PARAMETER;
    if (size) *size = 0;
    // Stops at the first zero or at length, whichever comes first, so the text need not be
    // terminated.
    size_t measured = 0;
    while (measured < length && text[measured]) ++measured;
    if (length == 0 || measured == 0) return ERROR_BAD_FORMAT;
    if (measured > kPassPhraseBuffer) return ERROR_BAD_FORMAT;
    // Two bytes per character leave room for double-byte text, so such input reaches the length
    // comparison below instead of failing as too long.
    char converted[kPassPhraseBuffer * 2] = {};
    BOOL lossy = FALSE;
    // WC_NO_BEST_FIT_CHARS stops Windows from swapping in a similar-looking character, which would
    // store a different pass phrase from the one typed; lossy reports the replacement instead.
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, static_cast<int>(measured), converted,
                                        sizeof converted, nullptr, &lossy);
    DWORD result = ERROR_SUCCESS;
    if (n <= 0 || lossy) result = ERROR_BAD_FORMAT;
    else if (static_cast<size_t>(n) != measured) result = ERROR_INTERNAL_ERROR;
    else if (n < 8 || n > 63) result = ERROR_BAD_FORMAT;
    else if (!out || out_bytes < static_cast<size_t>(n) + 1) result = ERROR_MORE_DATA;
    else {
        std::memcpy(out, converted, static_cast<size_t>(n));
        out[n] = 0;
        // Counts the terminating zero: a 12 character key gives 13.
        if (size) *size = static_cast<size_t>(n) + 1;
    }
    ::SecureZeroMemory(converted, sizeof converted);
    return result;
}

HostedNetworkServer::HostedNetworkServer(HostedNetworkEventHandler handler) noexcept : handler_(handler) {
    settings_.max_peers = kMaxPeers;
    ::InitializeCriticalSection(&lock_);
}

HostedNetworkServer::~HostedNetworkServer() {
    // The notification is withdrawn and the handle closed first, then the pause, and the critical
    // section goes last because OnNotification enters it.
    if (handle_) {
        CloseHandle();
        Wait(300);
    }
    initialised_ = false;
    ::DeleteCriticalSection(&lock_);
}

// Unregisters before closing, as the registration belongs to the handle. Does nothing without a
// handle, and leaves initialised_, state_ and the cached settings as they are.
void HostedNetworkServer::CloseHandle() noexcept {
    if (!handle_) return;
    ::WlanRegisterNotification(handle_, WLAN_NOTIFICATION_SOURCE_NONE, TRUE, nullptr, nullptr, nullptr, nullptr);
    ::WlanCloseHandle(handle_, nullptr);
    handle_ = nullptr;
    adapter_guid_ = {};
}

// The state last seen by Initialize or OnNotification, without asking the service. Locked because
// notifications write it from another thread.
DWORD HostedNetworkServer::cached_state() noexcept {
    Lock lock(lock_);
    return state_;
}

// Opens the client, makes sure the hosted network is allowed, and reads settings, security and
// status. Calling it again after success changes nothing. A failure after the handle is open
// closes it and leaves initialised_ false, so the call can be repeated.
HRESULT HostedNetworkServer::Initialize() noexcept {
    Lock lock(lock_);
    if (initialised_) return S_OK;
    const HostedApi& api = Api();
    if (!api.complete()) return ResultOf(ERROR_PROC_NOT_FOUND);
    DWORD e = ::WlanOpenHandle(kClientVersion, nullptr, &version_, &handle_);
    if (e) {
        handle_ = nullptr;
        return ResultOf(e);
    }
    // For use once the handle is open; it closes the handle, which also withdraws the notification
    // registered with this.
    auto fail = [this](HRESULT hr) {
        CloseHandle();
        return hr;
    };
    // Registered before the status is read, so that no change falls in between. A notification
    // arriving meanwhile waits in OnNotification for the lock held here, and is applied on top of
    // the state read below.
    e = ::WlanRegisterNotification(handle_, kSources, TRUE, &HostedNetworkServer::OnNotification, this, nullptr,
                                   nullptr);
    if (e) return fail(ResultOf(e));
    hn::Reason reason = 0;
    if ((e = api.init_settings(handle_, &reason, nullptr))) return fail(ResultOf(e));
    {
        DWORD size = 0;
        WlanBlock<BOOL> enabled;
        if ((e = api.query_property(handle_, hn::kEnable, &size, enabled.put(), nullptr, nullptr)))
            return fail(ResultOf(e));
        // Written only when the stored value is absent, too short or FALSE; an enabled network is
        // left alone.
        if (!enabled.data || size < sizeof(BOOL) || !*enabled.data) {
            BOOL on = TRUE;
            if ((e = api.set_property(handle_, hn::kEnable, sizeof on, &on, &reason, nullptr))) return fail(ResultOf(e));
        }
    }
    // Copied into locals first: the members change only after every query has succeeded, and the
    // service's blocks are freed at the end of their scopes.
    hn::ConnectionSettings settings{};
    {
        DWORD size = 0;
        WlanBlock<hn::ConnectionSettings> block;
        if ((e = api.query_property(handle_, hn::kConnectionSettings, &size, block.put(), nullptr, nullptr)))
            return fail(ResultOf(e));
        if (!block.data || size < sizeof(hn::ConnectionSettings)) return fail(kBadSettings);
        settings = *block.data;
    }
    hn::SecuritySettings security{};
    {
        DWORD size = 0;
        WlanBlock<hn::SecuritySettings> block;
        if ((e = api.query_property(handle_, hn::kSecuritySettings, &size, block.put(), nullptr, nullptr)))
            return fail(ResultOf(e));
        if (!block.data || size < sizeof(hn::SecuritySettings)) return fail(kBadSettings);
        security = *block.data;
    }
    WlanBlock<hn::Status> status;
    if ((e = api.query_status(handle_, &status.data, nullptr))) return fail(ResultOf(e));
    if (!status.data) return fail(kBadSettings);
    settings_ = settings;
    security_ = security;
    state_ = status.data->state;
    adapter_guid_ = status.data->ip_device_id;
    // Peers of a network that was already running produce no new notification, so each is reported
    // here as event 5. The handler runs under the lock and before initialised_ is set, so methods
    // that check that flag still refuse.
    if (state_ == hn::kActive)
        for (DWORD i = 0; i < status.data->peer_count; ++i) Raise(5, status.data->peers[i].address);
    initialised_ = true;
    return S_OK;
}

// Sets the property without reading it first, unlike the check in Initialize.
HRESULT HostedNetworkServer::Enable() noexcept {
    Lock lock(lock_);
    if (!initialised_) return kNotInitialised;
    BOOL on = TRUE;
    hn::Reason reason = 0;
    return ResultOf(Api().set_property(handle_, hn::kEnable, sizeof on, &on, &reason, nullptr));
}

// The name is converted before the state is checked, so one that is too long reports
// ERROR_INVALID_PARAMETER even before Initialize.
HRESULT HostedNetworkServer::SetConnectionSettings(const std::wstring& ssid) noexcept {
    Lock lock(lock_);
    DOT11_SSID converted{};
    if (DWORD e = ToDot11Ssid(ssid, converted)) return ResultOf(e);
    if (!initialised_) return kNotInitialised;
    // Put back when the service refuses the change, so that ReadSsid goes on giving the last
    // accepted name.
    const hn::ConnectionSettings kept = settings_;
    settings_.ssid = converted;
    settings_.max_peers = kMaxPeers;
    hn::Reason reason = 0;
    if (DWORD e = Api().set_property(handle_, hn::kConnectionSettings, sizeof settings_, &settings_, &reason, nullptr)) {
        settings_ = kept;
        return ResultOf(e);
    }
    return S_OK;
}

// Validates and converts the text, then stores it as the secondary key. The ANSI copy is wiped on
// success and failure alike.
HRESULT HostedNetworkServer::SetPassPhrase(const std::wstring& pass_phrase) noexcept {
    Lock lock(lock_);
    char buffer[kPassPhraseBuffer] = {};
    size_t size = 0;
    HRESULT hr = ResultOf(ToWlanPassPhrase(pass_phrase.c_str(), pass_phrase.size(), buffer, sizeof buffer, &size));
    if (hr == S_OK && size == 0) hr = E_INVALIDARG;
    if (hr == S_OK && !initialised_) hr = kNotInitialised;
    if (hr == S_OK) {
        hn::Reason reason = 0;
        // The length includes the terminating zero. The two TRUE values say that the data is a
        // pass phrase, not a raw key, and that it is to be kept beyond this session.
        hr = ResultOf(Api().set_secondary_key(handle_, static_cast<DWORD>(size), reinterpret_cast<UCHAR*>(buffer), TRUE,
                                              TRUE, &reason, nullptr));
    }
    ::SecureZeroMemory(buffer, sizeof buffer);
    return hr;
}

// Reads the stored pass phrase or, when there is no usable one, makes a random one, stores it and
// returns that. A query can therefore change the network's key. The caller's string is replaced
// only on success.
HRESULT HostedNetworkServer::QueryPassPhrase(std::wstring& pass_phrase) noexcept {
    if (!initialised_) return kNotInitialised;
    DWORD length = 0;
    UCHAR* key = nullptr;
    BOOL is_pass_phrase = FALSE;
    BOOL persistent = FALSE;
    hn::Reason reason = 0;
    if (DWORD e = Api().query_secondary_key(handle_, &length, &key, &is_pass_phrase, &persistent, &reason, nullptr))
        return ResultOf(e);
    wchar_t text[kMaxPassPhraseCharacters + 1] = {};
    int n = 0;
    // A raw binary key is not text, so it is treated like a missing pass phrase and n stays 0.
    if (key && length > 0 && is_pass_phrase) {
        // Example: "12345678" stored with its zero has length 9 and is converted as 8 bytes. Bytes
        // invalid in the code page also leave n at 0 and lead to a new key.
        DWORD bytes = length;
        while (bytes > 0 && key[bytes - 1] == 0) --bytes;  // the stored terminating zero
        if (bytes > 0)
            n = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(key),
                                      static_cast<int>(bytes), text, kMaxPassPhraseCharacters);
    }
    // The service allocated this block; it is wiped before it is freed because it holds the key.
    if (key) {
        ::SecureZeroMemory(key, length);
        ::WlanFreeMemory(key);
    }
    HRESULT hr = S_OK;
    // The string operations can throw, and an exception leaving a noexcept method would end the
    // process.
    try {
        if (n > 0) {
            ::SecureZeroMemory(pass_phrase.data(), pass_phrase.size() * sizeof(wchar_t));
            pass_phrase.assign(text, static_cast<size_t>(n));
        } else {
            std::wstring made = MakeRandomKey();
            // If MakeRandomKey failed, made is empty and this returns ERROR_BAD_FORMAT as
            // 0x8007000B, so an empty key is never stored.
            hr = SetPassPhrase(made);
            if (hr == S_OK) {
                ::SecureZeroMemory(pass_phrase.data(), pass_phrase.size() * sizeof(wchar_t));
                pass_phrase = made;
            }
            ::SecureZeroMemory(made.data(), made.size() * sizeof(wchar_t));
        }
    } catch (...) {
        ovel::Trace(L"[MOBILEAP] the pass phrase was not made (exception)\n");
        hr = E_OUTOFMEMORY;
    }
    ::SecureZeroMemory(text, sizeof text);
    return hr;
}

// Answers from the cached settings. Before Initialize has succeeded, ssid keeps its old content
// and the result is still S_OK.
HRESULT HostedNetworkServer::ReadSsid(std::wstring& ssid) noexcept {
    if (!initialised_) return S_OK;
    try {
        ssid = FromDot11Ssid(settings_.ssid);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// S_OK means that the request was accepted; state_ becomes active only when the notification
// arrives.
HRESULT HostedNetworkServer::ForceStart() noexcept {
    Lock lock(lock_);
    if (!initialised_) return kNotInitialised;
    hn::Reason reason = 0;
    return ResultOf(Api().force_start(handle_, &reason, nullptr));
}

// Needs a cached state of active: on an idle network it returns kNotInitialised without calling
// the service.
HRESULT HostedNetworkServer::ForceStop() noexcept {
    Lock lock(lock_);
    if (!initialised_ || state_ != hn::kActive) return kNotInitialised;
    hn::Reason reason = 0;
    return ResultOf(Api().force_stop(handle_, &reason, nullptr));
}

// Twelve symbols from 0-9 and A-Z, a length the pass phrase rules accept. Returns an empty string
// when the system's random generator fails.
std::wstring HostedNetworkServer::MakeRandomKey() {
    static constexpr wchar_t kSymbols[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr unsigned kCount = 36;
    // Bytes from 252 up would favour the first symbols: drawn again.
    constexpr unsigned kLimit = 256 - 256 % kCount;
    std::wstring key;
    BYTE pool[32];
    while (key.size() < 12) {
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, pool, sizeof pool, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            ::SecureZeroMemory(pool, sizeof pool);
            ::SecureZeroMemory(key.data(), key.size() * sizeof(wchar_t));
            return {};
        }
        // With 36 symbols the limit is 252, or 7 x 36, so each symbol matches exactly seven byte
        // values. Byte 251 gives index 35, 'Z', while 252 is skipped. A pool that yields too few
        // symbols makes the outer loop draw again.
        for (BYTE b : pool)
            if (b < kLimit && key.size() < 12) key += kSymbols[b % kCount];
    }
    ::SecureZeroMemory(pool, sizeof pool);
    return key;
}

// Calls the handler on the current thread. The address is copied into a local peer, so the pointer
// is good only during the call; events without a peer pass null.
void HostedNetworkServer::Raise(DWORD code, const BYTE* address) noexcept {
    if (!handler_) return;
    if (address) {
        HostedNetworkClient peer{};
        std::memcpy(peer.address, address, sizeof peer.address);
        handler_(code, &peer);
    } else {
        handler_(code, nullptr);
    }
}

// Translates a notification into the engine's codes: 1 active, 2 stopped, 3 unavailable, 4 idle
// from another state, 5 to 7 for peers, and 8, 10 and 11 for networks and interfaces. Other codes
// are dropped.
VOID WINAPI HostedNetworkServer::OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto* server = static_cast<HostedNetworkServer*>(context);
    if (!data || !server) return;
    // Held while the handler runs, so a handler must not wait for another thread that needs this
    // lock.
    Lock lock(server->lock_);
    if (data->NotificationSource == hn::kNotificationSource) {
        // The exact size is required before the data is cast to the structure.
        if (data->NotificationCode == hn::kStateChange && data->dwDataSize == sizeof(hn::StateChange) &&
            data->pData) {
            const auto* change = static_cast<const hn::StateChange*>(data->pData);
            if (change->new_state == hn::kUnavailable) {
                // The state is stored before the event is raised, so a handler that asks for
                // cached_state sees the new value.
                server->state_ = hn::kUnavailable;
                server->Raise(3, nullptr);
            } else if (change->new_state == hn::kIdle) {
                server->state_ = hn::kIdle;
                // Leaving active is a stop (2); going from unavailable to idle means that the
                // network has become usable (4).
                server->Raise(change->old_state == hn::kActive ? 2 : 4, nullptr);
            } else if (change->new_state == hn::kActive) {
                server->state_ = hn::kActive;
                server->Raise(1, nullptr);
            }
        } else if (data->NotificationCode == hn::kPeerStateChange && data->dwDataSize == sizeof(hn::PeerStateChange) &&
                   data->pData) {
            const auto* change = static_cast<const hn::PeerStateChange*>(data->pData);
            // 5 for an authenticated peer, 6 for an invalid one and 7 for any other state.
            const DWORD code = change->new_state.auth_state == hn::kPeerAuthenticated ? 5
                               : change->new_state.auth_state == hn::kPeerInvalid  ? 6
                                                                                   : 7;
            server->Raise(code, change->new_state.address);
        }
        return;
    }
    if (data->NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM) {
        switch (data->NotificationCode) {
        case kAcmInterfaceArrival: server->Raise(10, nullptr); break;
        case kAcmInterfaceRemoval: server->Raise(11, nullptr); break;
        case kAcmNetworkAvailable: server->Raise(8, nullptr); break;
        case kAcmNetworkNotAvailable: WriteHotspotLog(L"Hosted Network : network not available"); break;
        default: break;
        }
    }
}

}  // namespace hotspot
