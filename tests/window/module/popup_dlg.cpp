/*
 * Shows a message with OK and Cancel beside a warning picture, on a white area above a tinted
 * footer. OnInitDialog sets up texts, font and picture, OnPaint draws the background, and
 * OnCtlColor gives the controls matching colours.
 */
#include "popup_dlg.h"

#include "pictures.h"
#include "resource.h"
#include "texts.h"

BEGIN_MESSAGE_MAP(CTestPopupDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTestPopupDlg::CTestPopupDlg(CWnd* parent, const CString& message)
    : CDialog(IDD_TESTPOPUP, parent), message_(message) {}

BOOL CTestPopupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (IsRightToLeftLanguage()) MirrorLayout(*this);
    SetWindowText(LoadText(L"S_TEST_POPUP_TITLE"));
    // The negative height asks for characters 13 units high, not a 13-unit cell. The controls only
    // borrow the font, so it is kept in a member.
    font_.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Segoe UI");
    for (int id : {IDC_POPUP_TEXT, IDOK, IDCANCEL}) GetDlgItem(id)->SetFont(&font_);
    SetDlgItemText(IDC_POPUP_TEXT, message_);
    SetDlgItemText(IDOK, LoadText(L"S_TEST_OK"));
    SetDlgItemText(IDCANCEL, LoadText(L"S_TEST_CANCEL"));
    warning_ = LoadPngResource(IDP_WARNING);
    CenterWindow();
    return TRUE;
}

BOOL CTestPopupDlg::PreTranslateMessage(MSG* msg) {
    // Swallowed here, Escape never reaches the dialog's default handling, which would turn it into
    // Cancel.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CTestPopupDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    // The footer is the lowest 44 pixels: a client height of 160 puts it from 116 to 160.
    CRect footer(client.left, client.bottom - 44, client.right, client.bottom);
    dc.FillSolidRect(&footer, RGB(242, 240, 235));
    if (warning_) {
        Gdiplus::Graphics g(dc.m_hDC);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        g.DrawImage(warning_.get(), 18, 26, 32, 32);
    }
}

HBRUSH CTestPopupDlg::OnCtlColor(CDC* dc, CWnd*, UINT kind) {
    dc->SetTextColor(RGB(34, 34, 34));
    dc->SetBkColor(RGB(255, 255, 255));
    if (kind == CTLCOLOR_BTN) {
        // Static, because the returned brush is used after this handler has ended.
        static CBrush footer(RGB(242, 240, 235));
        return footer;
    }
    return white_;
}
