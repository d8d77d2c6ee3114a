// The hybrid shutdown prompt "_HiberOff": the Windows power-button action or
// the hybrid shutdown, and a box to be asked no more.
#pragma once

#include <ovel/tools/skin_kit.h>
#include <ovel/tools/tirn_access.h>

#include <memory>

class CPopupMessageDlg : public CPopup_BaseDlg {
public:
    static constexpr UINT kWindowsActionId = 200028;
    static constexpr UINT kHybridShutdownId = 200029;
    static constexpr UINT_PTR kCaptionTimer = 1;

    CPopupMessageDlg();
    ~CPopupMessageDlg() override;

    BOOL OnInitDialog() override;
    CString m_strMessage;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnButtonClicked(WPARAM id, LPARAM);
    afx_msg void OnNotAskClicked() {}
    DECLARE_MESSAGE_MAP()

private:
    void SetUpButton(CEvoTextButton& button, UINT id, const wchar_t* captionKey, const RECT& rect, const wchar_t* images);
    void BringToForeground();
    void UpdateActionCaption();
    // Writes the choice, tells the settings window and closes.
    void Choose(DWORD option);

    CEvoTextButton m_btnWindowsAction;
    CEvoTextButton m_btnHybridShutdown;
    CCheckButton m_chkNotAsk;
    DWORD m_dwLastAction = 1;
    std::unique_ptr<Gdiplus::Image> m_pTitleLine;
    std::unique_ptr<Gdiplus::Image> m_pPowerIcon;
    std::unique_ptr<ovel::tools::TirnAccess> m_pTirn;
    std::wstring m_strImageFolder;
};
