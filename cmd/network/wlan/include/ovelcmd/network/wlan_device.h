// The engine's access to the WLAN service: one WlanDevice per wireless LAN
// interface found at start, held by the WlanDeviceManager in enumeration
// order. A device turns the WLAN service's notifications into
// WlanNotifyRecords for its handler, stores, reads and deletes profiles,
// connects (by profile, with a temporary profile, or ad hoc) and reads the
// networks in range and the current connection.
#pragma once

#include <windows.h>
#include <wlanapi.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovelcmd {

struct WlanNotifyRecord {
    std::wstring ssid;          // empty unless the event carries one
    DWORD source = 0;           // 8 auto-configuration, 16 media-specific module
    DWORD code = 0;
    DWORD connectionMode = 0;   // WLAN_CONNECTION_MODE of the event, or 0
    GUID interfaceGuid{};       // arrival and removal only; else all zero
};

using WlanNotifyHandler = void (*)(const WlanNotifyRecord& record);

// SSID text to the WLAN service's record in the ANSI code page; false (and
// an empty record) when the text takes more than 32 bytes.
bool SsidFromText(const std::wstring& text, DOT11_SSID& ssid) noexcept;
// SSID bytes to text in the ANSI code page, over exactly the SSID's length.
std::wstring SsidText(const DOT11_SSID& ssid);
// The registry form: braces, upper-case hexadecimal, 38 characters.
std::wstring GuidText(const GUID& guid);

// The record an event gives its handler; nothing for events that are not
// passed on (a connection completing with a failure reason among them).
std::optional<WlanNotifyRecord> TranslateNotification(const WLAN_NOTIFICATION_DATA& data);

// WlanOpenHandle with client version 2: 0 or the WLAN error, the handle
// null on failure.
DWORD OpenWlanClientHandle(HANDLE& handle) noexcept;
// The stored profile text, or nothing when it cannot be read.
std::optional<std::wstring> GetWlanProfileXml(const std::wstring& name, const GUID& interfaceGuid);
// The changes of profiles and the connections below run as the logged-on
// user (LoggedOnUserToken); without that user's token nothing is asked of
// the service (ERROR_ACCESS_DENIED, 0 for ad hoc).
DWORD DeleteWlanProfile(const std::wstring& name, const GUID& interfaceGuid) noexcept;
// The profile names stored on the interface; nothing when the list cannot
// be read.
std::optional<std::vector<std::wstring>> GetWlanProfileNames(const GUID& interfaceGuid);
// Stores a profile but keeps one already stored under the name: on 183 the
// stored text is set again with overwrite on. The last WlanSetProfile result.
DWORD StoreProfileKeepingStored(HANDLE client, const GUID& interfaceGuid, const std::wstring& name,
                                const std::wstring& profile) noexcept;

class WlanDevice {
public:
    explicit WlanDevice(const WLAN_INTERFACE_INFO& info);
    virtual ~WlanDevice();
    WlanDevice(const WlanDevice&) = delete;
    WlanDevice& operator=(const WlanDevice&) = delete;

    // Opens the notification handle and registers for the auto-configuration
    // and media-specific sources; a failure to open goes to the debugger.
    bool RegisterNotification();
    // Unregisters and closes the notification handle; callbacks in progress
    // end first. Also done by the destructor.
    void UnregisterNotification() noexcept;

    // The networks in range, owned by the device until the next fetch; null
    // when they cannot be read.
    const WLAN_AVAILABLE_NETWORK_LIST* GetAvailableNetworks();
    std::optional<WLAN_CONNECTION_ATTRIBUTES> QueryConnection();

    // WLAN error codes, 0 when the request was accepted; an SSID over 32
    // bytes gives ERROR_INVALID_PARAMETER.
    DWORD ConnectWithProfile(const std::wstring& ssid, int adhoc, const std::wstring& profile);
    DWORD Connect(const std::wstring& ssid, int adhoc, const std::wstring& profile);
    void SaveProfile(const std::wstring& name, const std::wstring& profile);
    // 1 when an ad hoc network of that SSID was connected, else 0.
    int ConnectAdHoc(const std::wstring& ssid, const std::wstring& passphrase);

    void SetHandler(WlanNotifyHandler handler) noexcept { handler_.store(handler); }
    [[nodiscard]] const GUID& InterfaceGuid() const noexcept { return guid_; }
    [[nodiscard]] const WLAN_INTERFACE_INFO& Info() const noexcept { return info_; }

private:
    static void WINAPI OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context);
    DWORD ConnectBy(WLAN_CONNECTION_MODE mode, const std::wstring& ssid, int adhoc, const std::wstring& profile,
                    bool store);
    static int ConnectAdHocNetwork(const std::wstring& ssid, const std::wstring& passphrase);

    HANDLE notifyHandle_ = nullptr;
    WLAN_INTERFACE_INFO info_{};
    WLAN_AVAILABLE_NETWORK_LIST* networks_ = nullptr;
    std::atomic<WlanNotifyHandler> handler_{nullptr};
    GUID guid_{};
};

class WlanDeviceManager {
public:
    WlanDeviceManager() = default;
    virtual ~WlanDeviceManager() { Clear(); }
    WlanDeviceManager(const WlanDeviceManager&) = delete;
    WlanDeviceManager& operator=(const WlanDeviceManager&) = delete;

    bool EnumInterfaces();
    void Clear() noexcept { devices_.clear(); }
    [[nodiscard]] const std::vector<std::unique_ptr<WlanDevice>>& Devices() const noexcept { return devices_; }

private:
    std::vector<std::unique_ptr<WlanDevice>> devices_;
};

}  // namespace ovelcmd
