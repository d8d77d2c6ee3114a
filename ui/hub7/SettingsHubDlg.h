// The settings window: a modeless dialog titled "_Korvane Settings Hub",
// found by that title by the suite's other programs. It owns the wait popup
// and the child popup of the pages and runs the close path.
#pragma once

#include <ovelmfc/ovelmfc.h>

class CPopupWait2Dlg;

class SettingsHubDlg : public CDialog {
public:
    SettingsHubDlg();
    ~SettingsHubDlg() override;

    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;

    // Wait popups (busy flag set while one is up).
    void CreateWaitPopup();
    void RunWaitPopupModal(int period);
    void DestroyWaitPopup();
    void ClosePopupOnSuspend() { DestroyWaitPopup(); }
    bool IsBusy() const noexcept { return m_bBusy; }
    CPopupWait2Dlg* WaitPopup() const noexcept { return m_pWaitPopup; }
    void SetBusy(bool busy) noexcept { m_bBusy = busy; }

    // A popup kept by a page while it is shown.
    void SetChildPopup(CDialog* popup) noexcept { m_pChildPopup = popup; }
    void DestroyChildPopup();

    // Modal popups of the module count themselves while they run: the close
    // path waits for the last to end.
    void EnterModalPopup() noexcept { ++m_nModalPopups; }
    void LeaveModalPopup();

    // Asks for the close path once the current message has returned.
    void RequestClose();
    // The module itself destroys the window (not a stray WM_DESTROY).
    void DestroyByModule();

    static constexpr UINT_PTR kWaitTimer = 1;
    static constexpr UINT WM_CLOSE_WAIT_POPUP = 0x472;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void ApplyWindowSize();
    void ReleaseChildren();
    void RunClosePath();

    CPopupWait2Dlg* m_pWaitPopup = nullptr;
    CDialog* m_pChildPopup = nullptr;
    bool m_bBusy = false;
    int m_nModalPopups = 0;
    bool m_bClosePending = false;
    bool m_bDestroyingByModule = false;
    HICON m_hIcon = nullptr;
};
