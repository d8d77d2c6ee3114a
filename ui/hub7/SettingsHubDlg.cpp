#include "SettingsHubDlg.h"

#include "PopupWait2Dlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"

namespace {

constexpr wchar_t kWindowTitle[] = L"_Korvane Settings Hub";
constexpr int kWindowWidth = 778;
constexpr int kWindowHeight = 538;
// Posted to itself: the close path runs after the message that asked for
// it has returned into no handler of the window's objects.
constexpr UINT kRunClosePath = WM_APP + 0x2C0;

}  // namespace

SettingsHubDlg::SettingsHubDlg() : CDialog(IDD_SETTINGSHUB) {
    m_hIcon = static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_SETTINGSHUB), IMAGE_ICON, 0,
                                              0, LR_DEFAULTSIZE | LR_SHARED));
}

SettingsHubDlg::~SettingsHubDlg() {
    delete m_pWaitPopup;
    delete m_pChildPopup;
}

BOOL SettingsHubDlg::Create(UINT templateId, CWnd* parent) { return CDialog::Create(templateId, parent); }

BOOL SettingsHubDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(kWindowTitle);
    // The engine's close request is a posted WM_DESTROY, also from
    // processes of lower integrity.
    using FilterFn = BOOL(WINAPI*)(UINT, DWORD);
    if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll"))
        if (auto filter = reinterpret_cast<FilterFn>(
                reinterpret_cast<void (*)()>(::GetProcAddress(user32, "ChangeWindowMessageFilter"))))
            filter(WM_DESTROY, MSGFLT_ADD);
    ApplyWindowSize();
    return TRUE;
}

void SettingsHubDlg::ApplyWindowSize() {
    const int x = (::GetSystemMetrics(SM_CXFULLSCREEN) - kWindowWidth) / 2;
    const int y = (::GetSystemMetrics(SM_CYFULLSCREEN) - kWindowHeight) / 2;
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, x, y, kWindowWidth, kWindowHeight, SWP_NOACTIVATE);
}

LRESULT SettingsHubDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == kWaitTimer) {
                KillTimer(kWaitTimer);
                DestroyWaitPopup();
            }
            break;
        case WM_CLOSE_WAIT_POPUP:
            DestroyWaitPopup();
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                RequestClose();
                return 0;
            }
            break;
        case WM_CLOSE:
        case WM_QUERYENDSESSION:
            RequestClose();
            return message == WM_QUERYENDSESSION ? TRUE : 0;
        case WM_DESTROY:
            // A WM_DESTROY that the module did not cause is a close request
            // (posted, it destroys nothing by itself).
            if (!m_bDestroyingByModule) RequestClose();
            break;
        default:
            if (message == kRunClosePath) {
                RunClosePath();
                return 0;
            }
            break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void SettingsHubDlg::RequestClose() { PostMessage(kRunClosePath); }

void SettingsHubDlg::RunClosePath() {
    if (m_nModalPopups > 0) {
        m_bClosePending = true;  // the last modal popup to end asks again
        return;
    }
    ReleaseChildren();
    EndMainWindow();
}

void SettingsHubDlg::LeaveModalPopup() {
    if (--m_nModalPopups == 0 && m_bClosePending) {
        m_bClosePending = false;
        RequestClose();
    }
}

void SettingsHubDlg::ReleaseChildren() {
    DestroyWaitPopup();
    DestroyChildPopup();
    DeleteStaleLanguageFile();
}

void SettingsHubDlg::DestroyByModule() {
    m_bDestroyingByModule = true;
    DestroyWindow();
}

void SettingsHubDlg::PostNcDestroy() {
    ForgetMainDialog(this);
    delete this;
}

void SettingsHubDlg::CreateWaitPopup() {
    m_bBusy = true;
    if (m_pWaitPopup) return;
    m_pWaitPopup = new CPopupWait2Dlg(this);
    if (!m_pWaitPopup->Create(IDD_POPUP_WAIT, this)) {
        delete m_pWaitPopup;
        m_pWaitPopup = nullptr;
        m_bBusy = false;
        return;
    }
    m_pWaitPopup->ShowWindow(SW_SHOWNA);
}

void SettingsHubDlg::RunWaitPopupModal(int period) {
    if (m_bBusy) return;
    m_bBusy = true;
    EnterModalPopup();
    CPopupWait2Dlg popup(nullptr);
    popup.m_bAutoClose = 1;
    popup.m_nAutoCloseTime = period;
    popup.DoModal();
    m_bBusy = false;
    LeaveModalPopup();
}

void SettingsHubDlg::DestroyWaitPopup() {
    if (m_pWaitPopup) {
        m_pWaitPopup->DestroyWindow();
        delete m_pWaitPopup;
        m_pWaitPopup = nullptr;
    }
    m_bBusy = false;
}

void SettingsHubDlg::DestroyChildPopup() {
    if (m_pChildPopup) {
        m_pChildPopup->DestroyWindow();
        delete m_pChildPopup;
        m_pChildPopup = nullptr;
    }
}
