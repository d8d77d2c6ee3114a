// The wireless page's controller: reads the radios and the hotspot through
// commands, lays down the page's sections, pushes the user's switches and
// boxes, connects to and disconnects from the listed networks (asking for a
// key where one is needed), follows the engine's Wi-Fi notices while the
// page is shown and re-reads the network list every 60000 ms.
#pragma once

#include "View_WLNETDlg.h"

#include <ovelapi/ovelapi.h>
#include <ovelbase/Controller.h>
#include <ovelbase/Timer.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class Controller_WLNETDlg : public Controller, public Timer {
public:
    static constexpr DWORD kListPeriod = 60000;
    static constexpr int kRadioWait = 5000;
    static constexpr int kConnectWait = 30000;
    static constexpr int kKeyRefused = 1206;
    // Wi-Fi manager programs told of a radio change.
    static constexpr UINT kRadioChangedMessage = 0x8B1;
    static constexpr WPARAM kRadioChangedCode = 76;

    explicit Controller_WLNETDlg(View_WLNETDlg* view);
    ~Controller_WLNETDlg() override;

    using Controller::OnMsg;
    LRESULT OnMsg(HWND page, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject*) override;
    void OnTimer() override;

    // The controller the notice callback reaches (the last to read the
    // Wi-Fi state); null once it is gone.
    static Controller_WLNETDlg* Current() noexcept;
    // A notice from the engine's command monitor.
    void HandleWifiNotify(int source, int code, int mode, const std::wstring& ssid, const std::wstring& guid);

    const std::vector<WifiListEntry>& WifiList() const noexcept { return m_wifiList; }
    const WifiListEntry& Pending() const noexcept { return m_pending; }
    bool MonitorAttached() const noexcept { return m_bMonitorAttached; }

private:
    int Key(const char* key) const;
    void Set(const char* key, int value);
    std::wstring Text(const char* key) const;

    void Initialise();
    void Shown();
    void Hidden();
    void ReadRadios();
    void ReadWifi();
    void ReadModem();
    void ReadBluetooth();
    void RefreshControls();
    void RefreshRadio(UINT switchId, const char* statusKey, UINT boxId, const char* keepKey);
    void RefreshHotspot();
    void RefreshWifiList();
    void SetKeepBox(UINT boxId, int state);
    void EnableHotspotControls(bool enable);
    void EmptyWifiList();

    void SwitchWifi(int state);
    void SwitchRadio(UINT switchId, int state);
    void SwitchHotspot(int state);
    void ChangeKeepBox(UINT boxId, int state);
    void HotspotSettings();
    void ConnectNetwork(int index, bool askKey);
    void StartConnect();
    void AttachMonitor();
    void DetachMonitor();
    void ResetPending();
    int FindWifiIndexBySsid(const std::wstring& ssid) const;

    View_WLNETDlg* m_pPage;
    std::vector<WifiListEntry> m_wifiList;
    WifiListEntry m_pending;
    bool m_bMonitorAttached = false;
};

void OnWifiNotify(const char* xml);

// What the wireless pages share of their commands.
namespace wireless {

constexpr int kNotSupported = 2;

// Gets and pushes the command with these VALUE parameters; 0 without it.
OVELAPI_HANDLE Push(const wchar_t* name, std::initializer_list<int> params = {});
int Result(OVELAPI_HANDLE command, int index, int missing);
// The hotspot status, name and key into the page model, and the starter
// edition flag.
void ReadHotspot(Model* model);
void PushHelp();
// Runs `work` on a thread of its own; the module stays loaded until it ends.
void StartWorker(std::function<void()> work);

}  // namespace wireless
