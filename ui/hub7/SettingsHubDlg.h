// The settings window: a modeless, skinned, borderless dialog titled
// "_Korvane Settings Hub", found by that title by the suite's other programs.
// It paints its own frame, resizes from its edges, owns the wait popup and
// the child popup of the pages, and runs the close path. Its controller turns
// the change messages of the suite into pulses of the window model.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelmfc/ovelmfc.h>
#include <widgets/resources.h>

#include <array>
#include <memory>

class CEvoButton;
class CPopupWait2Dlg;

class SettingsHubDlg : public CDialog, public View {
public:
    SettingsHubDlg();
    ~SettingsHubDlg() override;

    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;

    // View part.
    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    Model& WindowModel() noexcept { return m_WindowModel; }
    CWnd* RootView() const noexcept { return m_pRootView.get(); }
    CEvoButton* CaptionButton(int index) const noexcept { return m_CaptionButtons[index].get(); }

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
    static constexpr UINT kControllerCommand = 1005;
    static constexpr UINT kControllerHelp = 1500;
    static constexpr UINT kControllerProbe = 9999;
    static constexpr UINT kMinimiseId = 1002;
    static constexpr UINT kMaximiseId = 1003;
    static constexpr UINT kCloseId = 1004;
    static constexpr int kMinWidth = 588;
    static constexpr int kMinHeight = 500;
    // Edge zones of the resizing, 0 none.
    enum Zone { kNoZone, kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft, kLeft };
    // The zone of a client point, for a client area of `width` by `height`.
    static int HitZone(int width, int height, POINT point);
    // The window rectangle after dragging `zone` of `start` by `dx`, `dy`,
    // kept at least kMinWidth by kMinHeight.
    static RECT DraggedRect(const RECT& start, int zone, int dx, int dy);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    enum FrameImage {
        kBandLeft, kBandMiddle, kBandRight, kSideLeft, kSideRight,
        kBottomLeftCorner, kBottomEdge, kBottomRightCorner, kSeparator, kLogo, kFrameImageCount
    };

    Controller* HubController() const { return GetController(); }
    LRESULT CallController(UINT code, WPARAM wParam, LPARAM lParam);
    void ApplyWindowSize();
    void LoadFrameImages();
    void CreateCaptionButtons();
    void CreateRootView();
    void Relayout(UINT sizeType, int width, int height);
    void Paint();
    void PaintFrame(HDC dc, const RECT& client);

    void OnLButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void OnLButtonUp(POINT point);
    RECT DragRectTo(POINT point) const;
    void DrawRubberBand(const RECT& rc);
    void ClearDrag();

    void ReleaseChildren();
    void RunClosePath();

    Model m_WindowModel;
    std::unique_ptr<CWnd> m_pRootView;
    std::array<std::unique_ptr<CEvoButton>, 3> m_CaptionButtons;
    std::array<widgets::ImagePtr, kFrameImageCount> m_FrameImages;

    CPopupWait2Dlg* m_pWaitPopup = nullptr;
    CDialog* m_pChildPopup = nullptr;
    bool m_bBusy = false;
    int m_nModalPopups = 0;
    bool m_bClosePending = false;
    bool m_bDestroyingByModule = false;
    HICON m_hIcon = nullptr;

    int m_nDragZone = kNoZone;
    int m_nHoverZone = kNoZone;
    POINT m_ptPress = {};
    RECT m_rcPressWindow = {};
    RECT m_rcRubberBand = {};
};

// The settings window's controller: its model is the application model.
class Controller_SettingsHubDlg : public Controller {
public:
    explicit Controller_SettingsHubDlg(SettingsHubDlg* dialog);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;

    // Hands the notebook's eco collection back to its slow timer.
    void StopEcoModeTimer();

private:
    void Pulse(const char* key, int value = 1);
    void PageRequest(WPARAM page);
    void ProbeExpressCache();

    SettingsHubDlg* m_pDialog;
};
