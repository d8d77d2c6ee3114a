// The WLAN hosted network behind the hotspot engine: open, configure, start
// and stop it, and decode its notifications into the engine's event codes.
#pragma once

#include <winsock2.h>

#include <ovel/wlan_hosted_network.h>

#include <windows.h>
#include <wlanapi.h>

#include <cstddef>
#include <string>

namespace hotspot {

// The peer passed with events 5 to 7, valid while the handler runs.
struct HostedNetworkClient {
    BYTE address[6];
};

using HostedNetworkEventHandler = void (*)(DWORD code, const HostedNetworkClient* peer);

// Results: 0, or a WLAN/Win32 error e as 0x80070000 | (e & 0xFFFF).
[[nodiscard]] HRESULT ResultOf(DWORD error) noexcept;
inline constexpr HRESULT kNotInitialised = static_cast<HRESULT>(0x8007139F);  // ERROR_INVALID_STATE
inline constexpr HRESULT kBadSettings = static_cast<HRESULT>(0x8007000D);     // ERROR_INVALID_DATA

class HostedNetworkServer {
public:
    explicit HostedNetworkServer(HostedNetworkEventHandler handler) noexcept;
    virtual ~HostedNetworkServer();
    HostedNetworkServer(const HostedNetworkServer&) = delete;
    HostedNetworkServer& operator=(const HostedNetworkServer&) = delete;

    [[nodiscard]] HRESULT Initialize() noexcept;
    HRESULT Enable() noexcept;
    HRESULT SetConnectionSettings(const std::wstring& ssid) noexcept;
    HRESULT SetPassPhrase(const std::wstring& pass_phrase) noexcept;
    HRESULT QueryPassPhrase(std::wstring& pass_phrase) noexcept;
    HRESULT ReadSsid(std::wstring& ssid) noexcept;
    [[nodiscard]] HRESULT ForceStart() noexcept;
    [[nodiscard]] HRESULT ForceStop() noexcept;
    [[nodiscard]] static std::wstring MakeRandomKey();

    // The WLAN notification callback; the context is the server.
    static VOID WINAPI OnNotification(PWLAN_NOTIFICATION_DATA data, PVOID context);

    bool initialised() const noexcept { return initialised_; }
    const GUID& adapter_guid() const noexcept { return adapter_guid_; }
    DWORD cached_state() noexcept;
    CRITICAL_SECTION& lock() noexcept { return lock_; }

private:
    void CloseHandle() noexcept;
    void Raise(DWORD code, const BYTE* address) noexcept;

    HostedNetworkEventHandler handler_;
    HANDLE handle_ = nullptr;
    DWORD version_ = 0;
    bool initialised_ = false;
    GUID adapter_guid_{};
    ovel::hostednet::ConnectionSettings settings_{};
    ovel::hostednet::SecuritySettings security_{};
    DWORD state_ = ovel::hostednet::kUnavailable;
    CRITICAL_SECTION lock_;
};

// The peer's address as "00-1A-2B-3C-4D-5E".
[[nodiscard]] std::wstring FormatPeerAddress(const HostedNetworkClient& peer);

// Text conversions for the WLAN API (Win32 error codes).
[[nodiscard]] DWORD ToDot11Ssid(const std::wstring& ssid, DOT11_SSID& out) noexcept;
[[nodiscard]] std::wstring FromDot11Ssid(const DOT11_SSID& ssid);
// The pass phrase in the ANSI code page with its terminating zero; *size is
// the length plus one.
[[nodiscard]] DWORD ToWlanPassPhrase(const wchar_t* text, size_t length, char* out, size_t out_bytes,
                                     size_t* size) noexcept;

}  // namespace hotspot
