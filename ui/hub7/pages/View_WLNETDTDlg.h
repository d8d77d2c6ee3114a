// The wireless page of desktops: the mobile hotspot section alone, with its
// switch and settings button.
#pragma once

#include "PageViewFrame.h"

#include <widgets/resources.h>

#include <memory>
#include <string>

class CEvoTextButton;
class CSlideButton;

class View_WLNETDTDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7546;
    static constexpr int kCreatedAs = 13;
    static constexpr int kHotspotSection = 17;

    explicit View_WLNETDTDlg(Model* pageModel);
    ~View_WLNETDTDlg() override;

    Controller* CreateController() override;

    // The hotspot popup on the name, key and running flag; on OK this page's
    // model takes its name and key. The popup's result.
    int ShowHotspotPopup(const std::wstring& name, const std::wstring& key, int status);

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry) override {}

    CSlideButton* HotspotSwitch() const noexcept { return m_pHotspotSwitch.get(); }
    CEvoTextButton* HotspotSettingsButton() const noexcept { return m_pHotspotSettings.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;

private:
    widgets::ImagePtr m_pHotspotIcon, m_pFrameLeft, m_pFrameMiddle, m_pFrameRight;
    std::unique_ptr<CEvoTextButton> m_pHelpButton;
    std::unique_ptr<CSlideButton> m_pHotspotSwitch;
    std::unique_ptr<CEvoTextButton> m_pHotspotSettings;
};

// The wireless page of machines whose only radio is the 3G modem.
class View_WLNETWWANOnlyDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7554;
    static constexpr int kCreatedAs = 15;
    static constexpr int kModemSection = 14;

    explicit View_WLNETWWANOnlyDlg(Model* pageModel);
    ~View_WLNETWWANOnlyDlg() override;

    Controller* CreateController() override;

    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry) override {}

    CSlideButton* ModemSwitch() const noexcept { return m_pModemSwitch.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;

private:
    widgets::ImagePtr m_pModemIcon;
    std::unique_ptr<CEvoTextButton> m_pHelpButton;
    std::unique_ptr<CSlideButton> m_pModemSwitch;
};

CViewContents_BaseDlg* MakeDesktopWirelessPageView(Model* pageModel);
CViewContents_BaseDlg* MakeModemOnlyPageView(Model* pageModel);
