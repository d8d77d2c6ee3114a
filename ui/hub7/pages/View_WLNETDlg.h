// The wireless page of notebooks: the Wi-Fi switch with the networks in
// range, the mobile hotspot switch and its settings, and the 3G and
// Bluetooth switches, each radio with its keep-state box. Its controller
// decides the sections, sets the controls and hands over the network list;
// the page runs the hotspot and Wi-Fi key popups for it.
#pragma once

#include "PageViewFrame.h"

#include <ovel/wifi/wifi_list.h>
#include <ovelmfc/gdiplus_headers.h>
#include <widgets/buttons.h>
#include <widgets/resources.h>

#include <memory>
#include <string>
#include <vector>

class CEvoListCtrl;
class CEvoTextButton;
class CSlideButton;

class View_WLNETDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7142;
    static constexpr int kPageId = 4;
    static constexpr int kContentHeight = 718;
    static constexpr int kContentWidth = 486;

    enum Section { kModemSection = 14, kBluetoothSection = 15, kWifiSection = 16, kHotspotSection = 17 };
    static constexpr UINT kModemSwitch = 130001;
    static constexpr UINT kBluetoothSwitch = 130002;
    static constexpr UINT kWifiSwitch = 130003;
    static constexpr UINT kRefreshButton = 130004;
    static constexpr UINT kWifiList = 130005;
    static constexpr UINT kHotspotSwitch = 130006;
    static constexpr UINT kHotspotSettingsButton = 130007;
    static constexpr UINT kKeepWifiBox = 7051;
    static constexpr UINT kKeepBluetoothBox = 7052;
    static constexpr UINT kKeepModemBox = 7053;
    static constexpr UINT kHelpButton = 190000;
    static constexpr UINT kListClick = 100005;
    static constexpr UINT kCheckChange = 100006;
    static constexpr UINT_PTR kWaitCloseTimer = 108;
    static constexpr UINT kWaitCloseDelay = 1000;

    explicit View_WLNETDlg(Model* pageModel);
    ~View_WLNETDlg() override;

    Controller* CreateController() override;

    // Fills the network list, one row per entry in order (nothing without
    // the Wi-Fi section).
    static void ShowWifiList(View_WLNETDlg* view, std::vector<WifiListEntry> entries);
    // The hotspot popup on the name, key and running flag; on OK the page
    // model takes its name and key. The popup's result.
    int ShowHotspotPopup(const std::wstring& name, const std::wstring& key, int status);
    // The Wi-Fi key popup for `ssid`; `password` takes what it left.
    int AskWifiPassword(const std::wstring& ssid, std::wstring& password);
    // Closes the main window's wait popup a second from now.
    void StartWaitPopupCloseTimer();

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry section) override;

    CSlideButton* Switch(UINT id) const;
    CCheckButton* KeepBox(UINT id);
    CEvoListCtrl* WifiList() const noexcept { return m_pList.get(); }
    CEvoTextButton* RefreshButton() const noexcept { return m_pRefreshButton.get(); }
    CEvoTextButton* HotspotSettingsButton() const noexcept { return m_pHotspotSettings.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void LayoutPageControls(int cx, int cy) override;

    afx_msg LRESULT OnSlideChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void CreateHelpButton();
    void LoadImages();
    CSlideButton* MakeSwitch(std::unique_ptr<CSlideButton>& slot, UINT id, const wchar_t* name, int y);
    void PlaceKeepBox(CCheckButton& box, int y);

    widgets::ImagePtr m_pModemIcon, m_pBluetoothIcon, m_pWifiIcon, m_pHotspotIcon;
    widgets::ImagePtr m_pBarLeft, m_pBarMiddle, m_pBarRight, m_pBarSeparator;
    widgets::ImagePtr m_pFrameLeft, m_pFrameMiddle, m_pFrameRight;
    std::unique_ptr<CEvoTextButton> m_pHelpButton;
    std::unique_ptr<CSlideButton> m_pModemSwitch, m_pBluetoothSwitch, m_pWifiSwitch, m_pHotspotSwitch;
    std::unique_ptr<CEvoTextButton> m_pRefreshButton;
    std::unique_ptr<CEvoListCtrl> m_pList;
    CCheckButton m_KeepWifi, m_KeepBluetooth, m_KeepModem;
    std::unique_ptr<CEvoTextButton> m_pHotspotSettings;
};

CViewContents_BaseDlg* MakeWirelessPageView(Model* pageModel);

// What the three wireless pages draw and create alike.
namespace wireless {

// The help button of the page's title area.
CEvoTextButton* CreateHelpButton(CWnd* page, std::unique_ptr<CEvoTextButton>& slot);
// The help button's place for a client width and the scroll positions.
void PlaceHelpButton(CEvoTextButton* button, int cx, int hPos, int vPos, int contentWidth);
CSlideButton* CreateSwitch(CWnd* page, std::unique_ptr<CSlideButton>& slot, UINT id, const wchar_t* name, int y);
CEvoTextButton* CreateHotspotSettingsButton(CWnd* page, std::unique_ptr<CEvoTextButton>& slot, int y,
                                            int fontSize);
// "ON" and "OFF" beside a section's switch.
void DrawSwitchLabels(Gdiplus::Graphics& g, int y, int fontSize);
// The hotspot popup run for a page: on OK its name and key go to `pageModel`.
int RunHotspotPopup(Model* pageModel, const std::wstring& name, const std::wstring& key, int status);

}  // namespace wireless
