// The test window: a modeless dialog whose controls push commands, open a
// modal popup, run a worker thread and show XML notices.
#pragma once

#include "image_button.h"

#include <ovelmfc/ovelmfc.h>
#include <ovelmfc/gdiplus_headers.h>

#include <memory>

// Page request from other programs, as the settings windows get it.
constexpr UINT WM_SHOW_SETTINGS = 0x52C;

class CTestWindowDlg : public CDialog {
public:
    CTestWindowDlg();
    ~CTestWindowDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}  // Enter in the name box closes nothing
    void OnCancel() override { DestroyWindow(); }

    // XML monitor of the window (runs on the window's thread).
    static void OnXmlNotice(const char* xml);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg LRESULT OnShowSettings(WPARAM wParam, LPARAM lParam);
    afx_msg void OnNameChanged();
    afx_msg void OnApply();
    afx_msg void OnPopup();
    afx_msg void OnWork();
    DECLARE_MESSAGE_MAP()

private:
    static UINT __cdecl WorkerMain(LPVOID param);
    void OnWorkDone(int result);
    // A control's place in the client area, counted from the left edge
    // also in a right-to-left window.
    CRect NaturalRect(const CWnd& child) const;

    CImageButton m_apply, m_popup, m_work;
    CEdit m_name;
    CStatic m_status, m_result, m_event;
    CFont font_, title_font_;
    CBrush white_{RGB(255, 255, 255)};
    std::unique_ptr<Gdiplus::Bitmap> band_, logo_, status_icon_;
    std::unique_ptr<Gdiplus::Bitmap> spinner_[10];
    CWinThread* worker_ = nullptr;
    int spinner_frame_ = -1;  // -1: not busy
};

// The module's one window, or null.
extern CTestWindowDlg* g_window;
