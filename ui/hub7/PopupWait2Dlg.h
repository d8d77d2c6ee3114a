// The busy indicator laid over the settings window below its title bar: a
// layered window with a turning arc on a soft backdrop.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>
#include <widgets/resources.h>

#include <memory>

class CPopupWait2Dlg : public CDialog {
public:
    static constexpr int kFrameCount = 8;
    static constexpr UINT_PTR kAnimationTimer = 200;
    static constexpr UINT kAnimationPeriod = 80;
    static constexpr UINT_PTR kAutoCloseTimer = 100;
    static constexpr int kAutoCloseResult = 100;

    explicit CPopupWait2Dlg(CWnd* parent);
    ~CPopupWait2Dlg() override;

    int m_nCurrentFrame = 0;
    widgets::ImagePtr m_pFrames[kFrameCount];
    widgets::ImagePtr m_pBackground;
    int m_bAutoClose = 0;
    int m_nAutoCloseTime = 0;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void PlaceAndDraw();
};
