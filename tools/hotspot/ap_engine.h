// The hotspot engine: one per process, behind the library's exports.
#pragma once

#include "ics.h"
#include "hosted_network_server.h"

#include <ovel/hotspot/hotspot_core.h>
#include <ovel/unique_handle.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

namespace hotspot {

using NotifyCallback = hotspot_core::NotifyCallback;

class APEngine {
public:
    APEngine();
    virtual ~APEngine();
    APEngine(const APEngine&) = delete;
    APEngine& operator=(const APEngine&) = delete;

    // The start-up checks of Init.
    bool Initialize() noexcept;
    bool Start() noexcept;
    void Stop() noexcept;
    bool IsRunning() noexcept;
    bool GetName(wchar_t* buffer, DWORD capacity) noexcept;
    bool GetKey(wchar_t* buffer, DWORD capacity) noexcept;
    void SetName(const wchar_t* text) noexcept;
    void SetKey(const wchar_t* text) noexcept;
    void SetCallback(NotifyCallback callback) noexcept { callback_.store(callback); }
    void GetErrorText(wchar_t* buffer, DWORD capacity) const noexcept;
    void StopIcs() noexcept;

    DWORD last_error() const noexcept { return last_error_; }
    const GUID& internet_adapter() const noexcept { return internet_adapter_; }
    bool sharing() const noexcept { return sharing_; }
    IcsManager& ics() noexcept { return ics_; }

    // The handler every server is made with.
    static void OnHostedNetworkEvent(DWORD code, const HostedNetworkClient* peer);

    // Steps of the sequences.
    void RenewInternetSharing() noexcept;
    void StopAllSharing() noexcept;
    void EnableSharing() noexcept;
    void ApplySettings() noexcept;
    void RecreateServer() noexcept;
    bool StartHostedNetwork() noexcept;

private:
    void Dispatch(DWORD code, const HostedNetworkClient* peer) noexcept;
    bool DisableEveryConnection() noexcept;

    IcsManager ics_;
    ovel::UniqueHandle search_completed_;
    std::unique_ptr<HostedNetworkServer> server_;
    std::wstring ssid_;
    std::wstring pass_phrase_;
    bool initialised_ = false;
    bool sharing_ = false;
    GUID internet_adapter_{};
    CRITICAL_SECTION lock_;
    DWORD last_error_ = 0;
    std::atomic<NotifyCallback> callback_{nullptr};
    bool com_ = false;
};

// The process's engine, null outside Init .. DeInit.
APEngine* Engine() noexcept;
bool CreateEngine() noexcept;
void DeleteEngine() noexcept;

// 9 on Windows 8 (6.2), 1 otherwise, 0 when the version cannot be read.
DWORD GetWindowsVersionCode() noexcept;

// The text of a last error code.
const wchar_t* ErrorText(DWORD code) noexcept;

}  // namespace hotspot
