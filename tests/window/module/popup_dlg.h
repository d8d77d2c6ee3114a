// The module's modal popup: a warning picture, a message, OK and Cancel.
// Escape is swallowed, as in the suite's popups: only the buttons end it.
#pragma once

#include <ovelmfc/dialog.h>
#include <ovelmfc/gdiplus_headers.h>

#include <memory>

class CTestPopupDlg : public CDialog {
public:
    CTestPopupDlg(CWnd* parent, const CString& message);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    CString message_;
    CFont font_;
    CBrush white_{RGB(255, 255, 255)};
    std::unique_ptr<Gdiplus::Bitmap> warning_;
};
