// The message popup: title, warning icon, the mode's message, OK and Cancel
// and, for the battery-life-extender suggestion, the "never ask" box.
#pragma once

#include <ovel/tools/skin_kit.h>

#include <string>

class CPopupMessageDlg : public CPopup_BaseDlg {
public:
    // Modes by command-line switch.
    enum Mode { kNoMessage = 0, kBatteryLifeExtender = 1, kChargeableUsb = 2, kBootSpeed = 3 };
    static constexpr UINT kCheckId = 200010;
    static constexpr UINT kOkId = 200028;
    static constexpr UINT kCancelId = 200029;

    CPopupMessageDlg();
    ~CPopupMessageDlg() override;

    BOOL OnInitDialog() override;

    int m_nMode = kNoMessage;
    std::wstring m_strMessage;
    CEvoTextButton m_btnOk;
    CEvoTextButton m_btnCancel;
    CEvoButton m_btnCheck;
    BOOL m_bNeverAsk = FALSE;
    ovel::tools::ImagePtr m_pTitleLine, m_pBottomLeft, m_pBottomCenter, m_pBottomRight;

protected:
    // Enter, Escape and the window's close command leave the popup open.
    void OnOK() override {}
    void OnCancel() override {}

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    LRESULT OnButtonClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void SetupTextButton(CEvoTextButton& button, UINT id, const RECT& rect, const wchar_t* textKey);
    void StartMainProgram();
    // Ends the popup; the "never ask" choice is written here, once, from the
    // box as it is at the end.
    void Close(int result);
};
