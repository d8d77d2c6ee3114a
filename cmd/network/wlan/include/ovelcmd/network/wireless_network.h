// The engine's one piece of Wi-Fi state: the WLAN devices and the current
// device, the Wi-Fi event hand-off to the command thread, the wireless LAN
// state, the registry values that keep the user's Wi-Fi choice, the profile
// text of the last connection attempt, and the Wi-Fi list.
#pragma once

#include <ovelcmd/network/wlan_device.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace ovelcmd {

class TirnInterface;

struct WifiListEntry {
    int SignalQuality = 0;
    std::wstring SSID;
    std::wstring ProfileName;
    int BssType = 0;
    int DefaultAuthAlgorithm = 0;
    int DefaultCipherAlgorithm = 0;
    int Using = 0;
};

class WirelessNetworkModule {
public:
    WirelessNetworkModule();
    ~WirelessNetworkModule();
    WirelessNetworkModule(const WirelessNetworkModule&) = delete;
    WirelessNetworkModule& operator=(const WirelessNetworkModule&) = delete;

    [[nodiscard]] WlanDevice* CurrentDevice() const noexcept { return current_; }
    WlanDeviceManager& Devices() noexcept { return manager_; }
    TirnInterface* Bios() noexcept { return bios_.get(); }

    // Set by every operation that switches the wireless LAN; never read back.
    int WifiState = 2;

    [[nodiscard]] bool HandlerInstalled() const noexcept { return handlerInstalled_; }
    // PushWifiNotifyEvent becomes the current device's handler, once.
    void InstallHandler();

    [[nodiscard]] const std::wstring& KeptProfileText() const noexcept { return kept_; }
    void SetKeptProfileText(std::wstring text);
    void ClearKeptProfileText() noexcept;

    // Engine start: state, BIOS access, devices, the event window (on the
    // calling thread, which runs the commands).
    void Init();
    // Unregisters the notifications, destroys the devices and the event
    // window, frees the BIOS access and clears the kept text. Runs again
    // harmlessly.
    void Release() noexcept;

    // The command-thread side of an event: gets, fills and pushes
    // "CmdWirelessNetwork::SetNotify".
    static void PushSetNotify(const WlanNotifyRecord& record);

private:
    static LRESULT CALLBACK EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    friend void PushWifiNotifyEvent(const WlanNotifyRecord& record);

    WlanDeviceManager manager_;
    WlanDevice* current_ = nullptr;
    bool handlerInstalled_ = false;
    std::wstring kept_;
    std::unique_ptr<TirnInterface> bios_;
    HWND eventWindow_ = nullptr;
};

WirelessNetworkModule& WirelessNetwork() noexcept;

void InitWirelessNetwork();
void ReleaseWirelessNetwork() noexcept;

// The handler the module installs: runs on the WLAN service's thread, queues
// a copy of the record in this process and posts the module's event window
// a message that carries nothing, so that the window's thread takes the
// queued records.
void PushWifiNotifyEvent(const WlanNotifyRecord& record);

// 1 on, 0 off, 2 not supported or the library call failed; installs the
// handler after a successful read.
int GetWirelessLanStatus();

DWORD ConnectWifiWithProfile(const std::wstring& ssid, int adhoc, int auth, int cipher, const std::wstring& key);
DWORD ConnectWifiWithoutProfile(const std::wstring& ssid, int adhoc, int auth, int cipher, const std::wstring& key);
void SaveTempWifiProfile(const std::wstring& ssid);
std::wstring GetWlanDeviceGuid();

int ReadWifiKeepStatus();
int ReadWifiStatus();
void WriteWifiKeepStatus(int value);
void WriteWifiStatus(int value);
int QueryWifiManagerValue(const std::wstring& name);

void RestoreWifiState();
void TurnOnRadiosBios();

std::vector<WifiListEntry> BuildWifiList();
// The records in list order, cut before the first one that would pass 512
// characters.
std::wstring FormatWifiList(const std::vector<WifiListEntry>& list);

// The waits of the module (after a connect, before the wireless power
// sequence); null restores Sleep.
using WirelessSleep = void (*)(DWORD ms);
void SetWirelessSleep(WirelessSleep sleep) noexcept;

}  // namespace ovelcmd
