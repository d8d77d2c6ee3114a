// The ExpressCache page: the cache's on/off switch, the clear button and
// the usage gauge with the partition's sizes. Painted live from the page
// model, so changed sizes show at the next repaint.
#pragma once

#include "PageViewFrame.h"

#include <ovelmfc/gdiplus_headers.h>
#include <widgets/switches.h>

#include <memory>
#include <set>

class CEvoTextButton;

class View_ECDlg : public PageViewFrame {
public:
    static constexpr UINT kTemplate = 7233;
    static constexpr int kPageId = 2;
    static constexpr int kContentHeight = 486;
    static constexpr int kContentWidth = 486;

    enum Section { kSwitchSection = 27, kClearSection = 28, kUsageSection = 29 };
    static constexpr UINT kCacheSwitch = 180001;
    static constexpr UINT kClearButton = 180002;
    static constexpr UINT kUsageGauge = 180003;
    static constexpr UINT kLogo = 180004;
    static constexpr UINT kHelpButton = 190000;
    // One-shot window timers of the delayed refreshes after a clear, one id
    // per clear from here up.
    static constexpr UINT_PTR kFirstRefreshTimer = 1800;
    static constexpr UINT kRefreshDelay = 4000;

    explicit View_ECDlg(Model* pageModel);
    ~View_ECDlg() override;

    Controller* CreateController() override;

    // Gauge position (and the layout after a clear) for the sizes in MB.
    void ShowUsage(int totalMb, int usedMb);
    // Starts a delayed refresh of the sizes; returns its timer id.
    UINT_PTR StartDelayedRefresh();

    void DrawSectionBackground(CDC* dc, int cx, int cy) override;
    void DrawSection(CDC* dc, SectionEntry section, int width) override;
    void CreateSection(SectionEntry section) override;
    void LayoutSection(SectionEntry section) override;

    // ": 2.00 GB" from 1000 MB up, else ": %3d MB".
    static CString SizeText(int mb);
    // ":   0 %" without a total, else ": %2.2f %".
    static CString PercentText(int totalMb, int usedMb);
    // The whole part of the percentage as the text "%2.2f" gives it.
    static int PercentPosition(int totalMb, int usedMb);

    CSlideButton* CacheSwitch() const noexcept { return m_pSwitch.get(); }
    CEvoTextButton* ClearButton() const noexcept { return m_pClearButton.get(); }
    CProgressUICtrl* Gauge() const noexcept { return m_pGauge.get(); }
    CEvoTextButton* HelpButton() const noexcept { return m_pHelpButton.get(); }
    CEvoTextButton* Logo() const noexcept { return m_pLogo.get(); }

protected:
    BOOL OnInitDialog() override;
    void LayoutPageControls(int cx, int cy) override;

    afx_msg LRESULT OnSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDoubleClick(WPARAM, LPARAM) { return 0; }
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    int Key(const char* key) const;
    void DrawUsage(Gdiplus::Graphics& g, int y);

    std::unique_ptr<CEvoTextButton> m_pHelpButton, m_pLogo, m_pClearButton;
    std::unique_ptr<CSlideButton> m_pSwitch;
    std::unique_ptr<CProgressUICtrl> m_pGauge;
    widgets::ImagePtr m_pSwitchIcon, m_pClearIcon, m_pUsageIcon;
    widgets::ImagePtr m_pStripLeft, m_pStripMiddle, m_pStripRight, m_pPlate;
    UINT_PTR m_nNextRefreshTimer = kFirstRefreshTimer;
    std::set<UINT_PTR> m_PendingRefreshes;
};

CViewContents_BaseDlg* MakeExpressCachePageView(Model* pageModel);
