// The Windows 8 settings window: a resizable modeless dialog titled
// "Settings", found by that title by the suite's other programs. It hosts
// the main frame over its whole client area and owns the window model, into
// which its controller turns the change messages of other processes.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelmfc/ovelmfc.h>

#include <vector>

class CViewMain_BaseDlg;
class CPopupBGShadowDlg;
class CPopupWait2Dlg;

class SettingsHub2Dlg : public CDialogEx, public View {
public:
    SettingsHub2Dlg();
    ~SettingsHub2Dlg() override;

    // Creates the dialog hidden and builds its content; 1 when the frame
    // has at least one page.
    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;

    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    Model& WindowModel() noexcept { return m_windowModel; }
    CViewMain_BaseDlg* MainFrame() const;
    int CurrentViewId() const noexcept { return m_nCurrentViewId; }

    static constexpr int kMinWidth = 768;
    static constexpr int kMinHeight = 700;
    // The wait popup's timer.
    static constexpr UINT_PTR kWaitPopupTimer = 1;
    static constexpr UINT kControllerHelp = 1500;
    // The window's place on a screen of W x H (the full-screen metrics).
    static POINT PlacementFor(int screenWidth, int screenHeight);
    static bool IsChangeMessage(UINT message);

    // The wait popup over the window (this window its owner); busy from the
    // request until it closes. Callers create one only when none is up.
    void CreateWaitPopup();
    // Nothing when no wait popup is up.
    void CloseWaitPopup();
    // true: the dimming layer over the client area, in front (created when
    // missing); false: removed when there is one.
    void ShowBackgroundShadow(bool show);

    CPopupWait2Dlg* m_pWaitPopup = nullptr;
    int m_bWaitPopupBusy = 0;
    CPopupBGShadowDlg* m_pBgShadow = nullptr;
    // The skinned popup that is open, set and cleared by the popup.
    CWnd* m_pActivePopup = nullptr;

    // Modal popups of the pages count themselves from before they are made
    // until they are gone (ModalPopupScope): the window closes only once the
    // last has ended, and a close request ends those that run.
    void EnterModalPopup() { m_modalPopups.emplace_back(); }
    // The innermost counted popup while its modal loop runs; null again
    // when the loop has returned.
    void SetRunningPopup(CDialog* popup) noexcept;
    // The innermost counted message box while it is up, and the answer
    // with which a close ends it; null again when it has returned.
    void SetRunningBox(HWND box, int closeAnswer) noexcept;
    void LeaveModalPopup();
    // A close request waits for the modal popups: no new one is shown.
    [[nodiscard]] bool IsClosePending() const noexcept { return m_isClosePending; }
    // The window goes now, or once the last modal popup has ended.
    void RunClosePath();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    BOOL InitDialogContents();
    BOOL CreateChildViews();
    void CenterWindow768x700();
    void ShowMainView();
    void ResizeChildren();
    void Paint();
    void DestroyChildViews();
    void EndModalPopups();
    LRESULT CallController(UINT message, WPARAM wParam, LPARAM lParam);

    Model m_windowModel;
    std::vector<CViewMain_BaseDlg*> m_childViews;
    int m_nCurrentViewId = 0;
    HICON m_hIcon = nullptr;
    // Messages of this window being handled; the object is deleted once
    // its window is gone and the outermost one has returned.
    int m_nDispatchDepth = 0;
    bool m_bDeletePending = false;
    // One entry per counted modal popup, innermost last: the popup while
    // its loop runs, or the message box while it is up.
    struct RunningPopup {
        CDialog* popup = nullptr;
        HWND box = nullptr;
        int boxAnswer = IDCANCEL;
    };
    std::vector<RunningPopup> m_modalPopups;
    bool m_isClosePending = false;
};

// The settings window's controller: attaches the window to the engine, turns
// change messages into pulses of the window model and runs the close
// request: the engine is let go at once (the session may end before a
// page's popup has unwound), the window once no modal popup runs.
class Controller_SettingsHub2Dlg : public Controller {
public:
    explicit Controller_SettingsHub2Dlg(SettingsHub2Dlg* dialog);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    static constexpr WPARAM kCloseRequest = static_cast<WPARAM>(-1);

private:
    void AttachEngineMonitors();
    void StopEcoModeTimer();
    void TearDown();
    void Pulse(const char* key);

    SettingsHub2Dlg* m_pDialog;
};
