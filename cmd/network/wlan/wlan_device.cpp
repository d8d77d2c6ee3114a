/*
 * Wraps the Windows WLAN service for one or more interfaces: listing networks, connecting, storing
 * profiles and receiving notifications. A WlanDevice keeps one client handle open for its
 * notifications, while other requests open a handle of their own and close it when done.
 * Connecting, storing and deleting profiles run under the logged-on user's identity and are
 * refused without one; plain queries run as the engine. Notifications arrive on a thread of the
 * service, are reduced to the few kinds that matter and go to the handler set on the device.
 * WlanDeviceManager owns the devices, and pointers to them last until it is cleared.
 */
#include <ovelcmd/network/wlan_device.h>

#include <ovelcmd/engine/user_context.h>

#include <ovel/com_ptr.h>
#include <ovel/impersonation.h>
#include <ovel/text.h>
#include <ovel/trace.h>

#include <adhoc.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ovelcmd {

namespace {

constexpr DWORD kClientVersion = 2;
constexpr DWORD kNotificationSources = WLAN_NOTIFICATION_SOURCE_ACM | WLAN_NOTIFICATION_SOURCE_MSM;  // 0x18
// Published values that MinGW's wlanapi.h lacks.
constexpr DWORD kMsmDisconnected = 10;  // wlan_notification_msm_disconnected
constexpr DWORD kReasonSuccess = 0;     // WLAN_REASON_CODE_SUCCESS

// The published record is 604 bytes; a reply of another size is not one.
static_assert(sizeof(WLAN_CONNECTION_ATTRIBUTES) == 604);

// A client handle for one operation, closed when it goes.
class Client {
public:
    // A failed open leaves the handle null and its code in error_. Callers test get() and, where
    // they return a code, pass on error().
    Client() noexcept { error_ = OpenWlanClientHandle(handle_); }
    ~Client() {
        if (handle_) ::WlanCloseHandle(handle_, nullptr);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    [[nodiscard]] HANDLE get() const noexcept { return handle_; }
    [[nodiscard]] DWORD error() const noexcept { return error_; }

private:
    HANDLE handle_ = nullptr;
    DWORD error_ = 0;
};

// Owns a buffer that the WLAN service allocated. Its p is passed as the output argument, and the
// buffer is freed on each way out of the function, early returns included.
template <typename T>
struct WlanMemory {
    T* p = nullptr;
    WlanMemory() = default;
    WlanMemory(const WlanMemory&) = delete;
    WlanMemory& operator=(const WlanMemory&) = delete;
    ~WlanMemory() {
        if (p) ::WlanFreeMemory(p);
    }
};

// The fields an event's data gives, by its kind.
void TakeConnectionFields(const WLAN_NOTIFICATION_DATA& data, WlanNotifyRecord& record) {
    if (data.NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM) {
        // The data is read after its size has been checked; when it is too short, the record keeps
        // its default mode and an empty SSID.
        if (!data.pData || data.dwDataSize < sizeof(WLAN_MSM_NOTIFICATION_DATA)) return;
        const auto* d = static_cast<const WLAN_MSM_NOTIFICATION_DATA*>(data.pData);
        record.connectionMode = static_cast<DWORD>(d->wlanConnectionMode);
        record.ssid = SsidText(d->dot11Ssid);
        return;
    }
    // The profile text at the end of this structure varies in length, so the size needs to cover
    // just the fixed fields before it.
    if (!data.pData || data.dwDataSize < offsetof(WLAN_CONNECTION_NOTIFICATION_DATA, strProfileXml)) return;
    const auto* d = static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data.pData);
    record.connectionMode = static_cast<DWORD>(d->wlanConnectionMode);
    record.ssid = SsidText(d->dot11Ssid);
}

// Runs `call` as the logged-on user, so that the WLAN service applies that
// user's rights to the profiles (all-user ones among them) and connections,
// not the engine account's. Without the user's token nothing is called:
// `refused` is returned.
template <typename Call, typename Result>
Result AsLoggedOnUser(const wchar_t* what, Result refused, Call&& call) {
    // The identity is taken on for the rest of this function, so a client handle opened inside the
    // call is opened, used and closed as the user.
    std::wstring why;
    const ovel::UniqueHandle user = LoggedOnUserToken(why);
    const ovel::Impersonation asUser(user.get());
    // Covers a missing token as well as a failed impersonation; the trace line carries the reason
    // when there is one.
    if (!asUser.Active()) {
        ovel::TraceLine(L"[WLAN]", std::wstring(what) + L" not done: " + (why.empty() ? L"not the user" : why));
        return refused;
    }
    return call();
}

DWORD ReasonOf(const WLAN_NOTIFICATION_DATA& data) {
    // Data too short to hold a reason gives 0, the same as success, so such a completed connection
    // is still reported, without an SSID.
    if (!data.pData || data.dwDataSize < offsetof(WLAN_CONNECTION_NOTIFICATION_DATA, strProfileXml)) return 0;
    return static_cast<const WLAN_CONNECTION_NOTIFICATION_DATA*>(data.pData)->wlanReasonCode;
}

}  // namespace

// Converts to the ANSI code page and gives false when that yields nothing or more than 32 bytes.
// The limit is on bytes: 20 characters of two bytes each are 40 and do not fit. An empty text is
// accepted as an SSID of length 0.
bool SsidFromText(const std::wstring& text, DOT11_SSID& ssid) noexcept {
    ssid = DOT11_SSID{};
    if (text.empty()) return true;
    const std::string bytes = ovel::Narrow(text, CP_ACP);
    if (bytes.empty() || bytes.size() > DOT11_SSID_MAX_LENGTH) return false;
    std::memcpy(ssid.ucSSID, bytes.data(), bytes.size());
    ssid.uSSIDLength = static_cast<ULONG>(bytes.size());
    return true;
}

std::wstring SsidText(const DOT11_SSID& ssid) {
    // The SSID has no terminator, so the length decides, and it is capped at the size of the array
    // in case the structure holds a larger number.
    const int length = static_cast<int>(std::min<ULONG>(ssid.uSSIDLength, DOT11_SSID_MAX_LENGTH));
    if (length == 0) return {};
    return ovel::Widen(std::string_view(reinterpret_cast<const char*>(ssid.ucSSID), length), CP_ACP);
}

std::wstring GuidText(const GUID& guid) {
    // The text form has 38 characters with its braces, 39 with the terminator.
    wchar_t text[40] = {};
    ::StringFromGUID2(guid, text, 40);
    return text;
}

// Returns nothing for events that are not passed on. The interface GUID is filled in for arrival
// and removal alone; in other records it keeps its default.
std::optional<WlanNotifyRecord> TranslateNotification(const WLAN_NOTIFICATION_DATA& data) {
    WlanNotifyRecord record;
    record.source = data.NotificationSource;
    record.code = data.NotificationCode;
    if (data.NotificationSource == WLAN_NOTIFICATION_SOURCE_ACM) {
        switch (data.NotificationCode) {
            case wlan_notification_acm_scan_complete:
                return record;
            case wlan_notification_acm_connection_attempt_fail:
                TakeConnectionFields(data, record);
                return record;
            case wlan_notification_acm_interface_arrival:
            case wlan_notification_acm_interface_removal:
                record.interfaceGuid = data.InterfaceGuid;
                return record;
            case wlan_notification_acm_connection_complete:
                // A completed event with a failure reason is not a connection. Failed attempts are
                // reported through the case for connection_attempt_fail.
                if (ReasonOf(data) != kReasonSuccess) return std::nullopt;
                TakeConnectionFields(data, record);
                return record;
            default:
                return std::nullopt;
        }
    }
    // From this source the disconnect is the one event taken. The auto configuration module's own
    // disconnect falls into the default above, so an ended connection is announced once.
    if (data.NotificationSource == WLAN_NOTIFICATION_SOURCE_MSM &&
        data.NotificationCode == kMsmDisconnected) {
        TakeConnectionFields(data, record);
        return record;
    }
    return std::nullopt;
}

DWORD OpenWlanClientHandle(HANDLE& handle) noexcept {
    handle = nullptr;
    DWORD negotiated = 0;
    const DWORD result = ::WlanOpenHandle(kClientVersion, nullptr, &negotiated, &handle);
    // Callers test the handle instead of the code, so it must be null after a failure.
    if (result != ERROR_SUCCESS) handle = nullptr;
    return result;
}

std::optional<std::wstring> GetWlanProfileXml(const std::wstring& name, const GUID& interfaceGuid) {
    // Runs under the engine's account, unlike the delete below.
    Client client;
    if (!client.get()) return std::nullopt;
    WlanMemory<wchar_t> xml;
    // Flags go in as 0, which does not ask the service for the key in plain text.
    DWORD flags = 0, access = 0;
    if (::WlanGetProfile(client.get(), &interfaceGuid, name.c_str(), nullptr, &xml.p, &flags, &access) !=
            ERROR_SUCCESS ||
        !xml.p)
        return std::nullopt;
    return std::wstring(xml.p);
}

DWORD DeleteWlanProfile(const std::wstring& name, const GUID& interfaceGuid) noexcept {
    // The refusal value is cast because its type becomes the return type of AsLoggedOnUser and has
    // to match the lambda's DWORD.
    return AsLoggedOnUser(L"profile delete", static_cast<DWORD>(ERROR_ACCESS_DENIED), [&]() -> DWORD {
        Client client;
        if (!client.get()) return client.error();
        return ::WlanDeleteProfile(client.get(), &interfaceGuid, name.c_str(), nullptr);
    });
}

// No value means the service could not be asked; an empty vector means the interface has no
// profiles.
std::optional<std::vector<std::wstring>> GetWlanProfileNames(const GUID& interfaceGuid) {
    Client client;
    if (!client.get()) return std::nullopt;
    WlanMemory<WLAN_PROFILE_INFO_LIST> list;
    if (::WlanGetProfileList(client.get(), &interfaceGuid, nullptr, &list.p) != ERROR_SUCCESS || !list.p)
        return std::nullopt;
    std::vector<std::wstring> names;
    for (DWORD i = 0; i < list.p->dwNumberOfItems; ++i) names.emplace_back(list.p->ProfileInfo[i].strProfileName);
    return names;
}

// Tries to add the profile without overwriting. If one of that name exists, its stored text is
// read and written back, so the stored profile wins over the new text. The name is needed for that
// read alone.
DWORD StoreProfileKeepingStored(HANDLE client, const GUID& interfaceGuid, const std::wstring& name,
                                const std::wstring& profile) noexcept {
    DWORD reason = 0;
    DWORD result = ::WlanSetProfile(client, &interfaceGuid, 0, profile.c_str(), nullptr, FALSE, nullptr, &reason);
    // Success and other refusals, such as for an empty or malformed text, end here with a single
    // call.
    if (result != ERROR_ALREADY_EXISTS) return result;
    std::wstring stored;
    {
        WlanMemory<wchar_t> xml;
        DWORD flags = 0, access = 0;
        if (::WlanGetProfile(client, &interfaceGuid, name.c_str(), nullptr, &xml.p, &flags, &access) ==
                ERROR_SUCCESS &&
            xml.p)
            stored = xml.p;
    }
    // Overwriting is allowed this time, and the result the caller sees is that of this second
    // call.
    result = ::WlanSetProfile(client, &interfaceGuid, 0, stored.c_str(), nullptr, TRUE, nullptr, &reason);
    ::SecureZeroMemory(stored.data(), stored.size() * sizeof(wchar_t));
    return result;
}

// ---- WlanDevice ----

WlanDevice::WlanDevice(const WLAN_INTERFACE_INFO& info) : info_(info), guid_(info.InterfaceGuid) {
    (void)RegisterNotification();
}

// Unregistering comes first, because callbacks carry a pointer to this object.
WlanDevice::~WlanDevice() {
    UnregisterNotification();
    if (networks_) ::WlanFreeMemory(networks_);
}

// The handle stays open as long as the device, since closing it ends the notifications. On failure
// the device still works for other requests, which open their own handles.
bool WlanDevice::RegisterNotification() {
    const DWORD opened = OpenWlanClientHandle(notifyHandle_);
    if (opened != ERROR_SUCCESS) {
        // Shown nowhere else: the engine's thread must not stop in a message box.
        wchar_t line[64];
        std::swprintf(line, 64, L"OpenDevice() : Fail (%lu)\n", static_cast<unsigned long>(opened));
        ::OutputDebugStringW(line);
        return false;
    }
    // The service calls back with this pointer, so the device must stay at its address until it is
    // unregistered. Notifications that come before a handler is set are dropped.
    return ::WlanRegisterNotification(notifyHandle_, kNotificationSources, FALSE, &WlanDevice::OnNotification, this,
                                      nullptr, nullptr) == ERROR_SUCCESS;
}

// The handler is cleared first, so a callback arriving meanwhile does nothing; then the
// registration is withdrawn and the handle closed. A second call finds a null handle and returns.
void WlanDevice::UnregisterNotification() noexcept {
    handler_.store(nullptr);
    if (!notifyHandle_) return;
    ::WlanRegisterNotification(notifyHandle_, WLAN_NOTIFICATION_SOURCE_NONE, FALSE, nullptr, nullptr, nullptr,
                               nullptr);
    ::WlanCloseHandle(notifyHandle_, nullptr);
    notifyHandle_ = nullptr;
}

void WINAPI WlanDevice::OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context) {
    auto* device = static_cast<WlanDevice*>(context);
    if (!data || !device) return;
    // Loaded once into a local, because another thread may clear it between the test and the call.
    const WlanNotifyHandler handler = device->handler_.load();
    if (!handler) return;
    try {
        // The handler runs on the service's thread. Exceptions are caught here, as they must not
        // travel into the service's code that made the call.
        if (auto record = TranslateNotification(*data)) handler(*record);
    } catch (...) {
        ::OutputDebugStringW(L"[WLAN] a notification could not be passed on\n");
    }
}

// The returned list belongs to the device: the caller does not free it and must not use it after
// the next call or after the device is gone.
const WLAN_AVAILABLE_NETWORK_LIST* WlanDevice::GetAvailableNetworks() {
    if (networks_) {
        ::WlanFreeMemory(networks_);
        // Set to null so that a failure below does not leave a freed pointer for the destructor to
        // free again.
        networks_ = nullptr;
    }
    Client client;
    if (!client.get()) return nullptr;
    WLAN_AVAILABLE_NETWORK_LIST* list = nullptr;
    if (::WlanGetAvailableNetworkList(client.get(), &guid_, 0, nullptr, &list) != ERROR_SUCCESS) {
        if (list) ::WlanFreeMemory(list);
        return nullptr;
    }
    networks_ = list;
    return networks_;
}

// Gives no value when the interface is not connected, because the service then refuses the query.
std::optional<WLAN_CONNECTION_ATTRIBUTES> WlanDevice::QueryConnection() {
    Client client;
    if (!client.get()) return std::nullopt;
    DWORD size = 0;
    WlanMemory<void> data;
    if (::WlanQueryInterface(client.get(), &guid_, wlan_intf_opcode_current_connection, nullptr, &size, &data.p,
                             nullptr) != ERROR_SUCCESS ||
        !data.p || size != sizeof(WLAN_CONNECTION_ATTRIBUTES))
        return std::nullopt;
    WLAN_CONNECTION_ATTRIBUTES attributes;
    // Copied out, since the service's buffer is freed on return.
    std::memcpy(&attributes, data.p, sizeof attributes);
    return attributes;
}

DWORD WlanDevice::ConnectBy(WLAN_CONNECTION_MODE mode, const std::wstring& ssid, int adhoc,
                            const std::wstring& profile, bool store) {
    DOT11_SSID record;
    // Checked before the user's identity is taken on; an SSID over 32 bytes gets no further.
    if (!SsidFromText(ssid, record)) return ERROR_INVALID_PARAMETER;
    return AsLoggedOnUser(L"connection", static_cast<DWORD>(ERROR_ACCESS_DENIED), [&]() -> DWORD {
        Client client;
        if (!client.get()) return client.error();
        if (store) {
            // Any code but 0 ends the attempt, since there would be no reliable stored profile for
            // the name to refer to.
            if (DWORD stored = StoreProfileKeepingStored(client.get(), guid_, ssid, profile)) return stored;
        }
        WLAN_CONNECTION_PARAMETERS parameters{};
        parameters.wlanConnectionMode = mode;
        // In profile mode this field is the name of a stored profile, in temporary mode the
        // profile's XML itself. That is why mode and store have to be passed in matching pairs, as
        // the two callers below do.
        parameters.strProfile = store ? ssid.c_str() : profile.c_str();
        parameters.pDot11Ssid = &record;
        parameters.pDesiredBssidList = nullptr;
        parameters.dot11BssType = adhoc != 0 ? dot11_BSS_type_independent : dot11_BSS_type_infrastructure;
        parameters.dwFlags = 0;
        // Success means that the request was accepted. Whether the connection came up is told
        // later by a notification.
        return ::WlanConnect(client.get(), &guid_, &parameters, nullptr);
    });
}

DWORD WlanDevice::ConnectWithProfile(const std::wstring& ssid, int adhoc, const std::wstring& profile) {
    return ConnectBy(wlan_connection_mode_profile, ssid, adhoc, profile, true);
}

DWORD WlanDevice::Connect(const std::wstring& ssid, int adhoc, const std::wstring& profile) {
    return ConnectBy(wlan_connection_mode_temporary_profile, ssid, adhoc, profile, false);
}

void WlanDevice::SaveProfile(const std::wstring& name, const std::wstring& profile) {
    (void)AsLoggedOnUser(L"profile store", static_cast<DWORD>(ERROR_ACCESS_DENIED), [&]() -> DWORD {
        Client client;
        // The code goes no further than this lambda, because the function returns nothing.
        if (!client.get()) return client.error();
        return StoreProfileKeepingStored(client.get(), guid_, name, profile);
    });
}

int WlanDevice::ConnectAdHoc(const std::wstring& ssid, const std::wstring& passphrase) {
    // Without a logged-on user the answer is 0, the same as when the network was not found.
    return AsLoggedOnUser(L"ad hoc connection", 0, [&] { return ConnectAdHocNetwork(ssid, passphrase); });
}

int WlanDevice::ConnectAdHocNetwork(const std::wstring& ssid, const std::wstring& passphrase) {
    // Declared before the COM pointers, so it is destroyed after them and they are released while
    // COM is still initialized.
    ovel::ComScope com(COINIT_APARTMENTTHREADED);
    ovel::ComPtr<IDot11AdHocManager> manager;
    if (FAILED(::CoCreateInstance(__uuidof(Dot11AdHocManager), nullptr, CLSCTX_ALL, __uuidof(IDot11AdHocManager),
                                  manager.put_void())))
        return 0;
    ovel::ComPtr<IEnumDot11AdHocNetworks> networks;
    if (FAILED(manager->GetIEnumDot11AdHocNetworks(nullptr, networks.put())) || !networks) return 0;
    for (;;) {
        // Declared inside the loop, so each network is released before the next one is fetched.
        ovel::ComPtr<IDot11AdHocNetwork> network;
        ULONG fetched = 0;
        // At the end of the enumeration Next does not return S_OK, so an SSID that is not in the
        // list ends here with 0.
        if (networks->Next(1, network.put(), &fetched) != S_OK || fetched != 1 || !network) return 0;
        LPWSTR text = nullptr;
        if (FAILED(network->GetSSID(&text))) return 0;
        // Compared before the text is freed on the next line; a null text matches nothing.
        const bool same = text && ssid == text;
        ::CoTaskMemFree(text);
        if (!same) continue;
        return SUCCEEDED(network->Connect(passphrase.c_str(), 0, FALSE, FALSE)) ? 1 : 0;
    }
}

// ---- WlanDeviceManager ----

bool WlanDeviceManager::EnumInterfaces() {
    // Destroys the devices of an earlier run, so pointers taken from the list before are no longer
    // valid and must be fetched again.
    Clear();
    Client client;
    if (!client.get()) return false;
    WlanMemory<WLAN_INTERFACE_INFO_LIST> list;
    // On failure the list is left empty. True with an empty list is possible too, on a machine
    // without a wireless interface.
    if (::WlanEnumInterfaces(client.get(), nullptr, &list.p) != ERROR_SUCCESS || !list.p) return false;
    // Devices are allocated one by one, so their addresses, which the service holds for its
    // callbacks, do not change when the vector grows.
    for (DWORD i = 0; i < list.p->dwNumberOfItems; ++i)
        devices_.push_back(std::make_unique<WlanDevice>(list.p->InterfaceInfo[i]));
    return true;
}

}  // namespace ovelcmd
