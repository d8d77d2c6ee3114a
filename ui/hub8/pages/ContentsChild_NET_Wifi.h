// Network category: the wireless LAN radio on one switch and the networks
// in range below it. A click on a row connects (asking for a password when
// the network needs one) or disconnects the network in use; the engine's
// WLAN events, reported through an XML command monitor while the page is
// shown, keep the list current and end a connection attempt.
#pragma once

#include "pages/FeaturePage.h"

#include <kit8/lists.h>
#include <ovel/wifi/wifi_list.h>

#include <string>
#include <vector>

// The signal picture of a quality: five steps of 20, 0 above 100.
UINT SignalImageFor(int quality);

class Controller_ContentsChild_NET_Wifi;

class CViewContentsChild_NET_Wifi : public CViewContentsChild_FeatureDlg {
public:
    static const FeaturePageLook kLook;
    static constexpr UINT kSwitch = 187, kRescan = 188, kList = 189, kHelp = 269, kDefault = 270;
    static constexpr UINT kListClick = 100005;  // to the controller
    static constexpr int kSection = 23, kSectionHeight = 393;
    // Page images.
    static constexpr UINT kTitleBarImage = 8272, kLockImage = 8170, kConnectedImage = 8169;
    static constexpr UINT kSignalImages[5] = {8196, 8197, 8198, 8199, 8200};
    static constexpr COLORREF kFrameColour = 0xFFC0CCD2;

    CViewContentsChild_NET_Wifi(CWnd* parent, Model* categoryModel);
    ~CViewContentsChild_NET_Wifi() override;
    Controller* CreateController() override;

    void OnModelUpdate(Subject*) override;
    void OnActivate(bool shown) override;
    void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) override;
    void CreateSection(PageSection section) override;
    void LayoutSection(PageSection section) override;

    // The rows of the entries, each cell with its picture or text.
    void FillWifiList(const std::vector<WifiListEntry>& entries);
    // The switch without a toggle notice: on for 1 only.
    void ShowSwitch(int status);
    void EnableList(bool enable);
    // The password popup over the page; its dialog result (IDOK when a
    // password was taken).
    int RunPasswordPopup(const std::wstring& ssid, std::wstring& password);

    kit8::CEvoListCtrl* List() const noexcept { return m_pList.get(); }
    kit8::CEvoButton* Rescan() const noexcept { return m_pRescan.get(); }
    // The picture a cell refers to, for the id it was loaded from.
    const kit8::ImagePtr* PictureSlot(UINT id) const;
    Controller_ContentsChild_NET_Wifi* WifiController() const;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadPictures();

    // Pictures the list's cells point at: they live as long as the page.
    kit8::ImagePtr m_owned[8];
    kit8::ImagePtr m_pTitleBar;
    std::unique_ptr<kit8::CEvoButton> m_pRescan;
    std::unique_ptr<kit8::CEvoListCtrl> m_pList;
    int m_nSwitchBottom = 0;
    int m_nSwitchPageWidth = 0;
};

class Controller_ContentsChild_NET_Wifi : public Controller_ContentsChild_Feature {
public:
    explicit Controller_ContentsChild_NET_Wifi(CViewContentsChild_NET_Wifi* view);
    ~Controller_ContentsChild_NET_Wifi() override;

    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject* subject) override;

    void RefreshWifiStatus();
    void RefreshWifiList();
    void RefreshWifiPage();
    void OnWifiSwitch(int on);
    void ResetWifiPage();
    void ConnectWifiEntry(int row, bool ask);
    void HandleWifiNotify(int source, int code, int mode, const std::wstring& ssid, const std::wstring& devGuid);
    int FindWifiEntryBySsid(const std::wstring& ssid);

    // The controller the page's monitor reaches; null while there is no page.
    static Controller_ContentsChild_NET_Wifi* Current() noexcept;
    std::vector<WifiListEntry> Networks();
    const WifiListEntry& Pending() const noexcept { return m_pending; }

private:
    void AttachMonitor();
    void DetachMonitor();
    CViewContentsChild_NET_Wifi* Page() const noexcept { return m_pPage; }
    // The connect worker on its own copy of the entry; false when no thread
    // could be started.
    static bool StartConnectWorker(const WifiListEntry& entry);

    CViewContentsChild_NET_Wifi* m_pPage;
    CRITICAL_SECTION m_lock;
    std::vector<WifiListEntry> m_networks;
    WifiListEntry m_pending;
};

// The monitor's start callback: the engine's WLAN events for the page.
void OnWifiNotify(const char* xml);
