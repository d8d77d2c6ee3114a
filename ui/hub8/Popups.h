// The settings window's popups: the framed modal popup base and the warning
// popup on it, the content window embedded in the warning popup, the
// dimming layer laid over the settings window while a popup is open, and
// the wait popup's animation. They reach the settings window through the
// module (CurrentSettingsDlg), which may have none: then they leave it be.
#pragma once

#include <kit8/buttons.h>
#include <kit8/resources.h>
#include <kit8/scroll.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>

#include <memory>

// Template ids of the popups.
constexpr UINT kBgShadowTemplate = 8041;
constexpr UINT kConfirmContentTemplate = 8048;
constexpr UINT kConfirmTemplate = 8049;
constexpr UINT kWaitTemplate = 8050;

// A popup's OK or Cancel text button: blue (white caption) or white (black
// caption) pictures, the caption centred in the button, UI font 12 bold.
kit8::CEvoTextButton* MakePopupTextButton(CWnd* parent, UINT id, const RECT& rect, const wchar_t* captionKey,
                                          bool blue, int drawMode = kit8::CEvoButton::kThreePart);

// An embedded content window of a popup: Enter and Esc end the popup that
// holds it as the popup's own OK and Cancel would.
class CChildWnd_BaseDlg : public kit8::CEvoScrollBkDCBaseDlg {
public:
    using kit8::CEvoScrollBkDCBaseDlg::CEvoScrollBkDCBaseDlg;
    virtual CWnd* GetOwnerDialog();

    void OnOK() override;
    void OnCancel() override;

protected:
    // The background image, buffered.
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// The warning popup's content: the warning icon and the message, wrapped
// and centred in the content height.
class CChildWnd_ConfirmDlg : public CChildWnd_BaseDlg {
public:
    static constexpr UINT kWarningIcon = 8291;
    static constexpr int kTextLeft = 69;

    explicit CChildWnd_ConfirmDlg(CWnd* parent = nullptr) : CChildWnd_BaseDlg(kConfirmContentTemplate, parent) {}

    void DrawBackground(CDC* dc, int width, int height) override;

    CString m_strMessage;

protected:
    BOOL OnInitDialog() override;
};

class CPopup_BaseDlg : public CDialogEx {
public:
    static constexpr int kHeaderHeight = 50;
    static constexpr int kFooterHeight = 51;
    static constexpr UINT kScrollBarId = 2000;
    static constexpr UINT_PTR kRecentreTimer = 24002;
    static constexpr UINT kRecentreDelay = 800;
    static constexpr UINT kFooterImage = 8277;
    static constexpr COLORREF kBackground = RGB(255, 255, 255);

    CPopup_BaseDlg(UINT templateId, CWnd* parent);
    ~CPopup_BaseDlg() override;

    // The whole frame: header line and pictures, footer, title, footer line.
    virtual void DrawFrame(CDC* dc);
    void CenterOnMainWindow();
    // Lends the popup's bar to the content window when its content is
    // taller than the space between header and footer.
    void UpdateScrollBar(kit8::CEvoScrollBaseDlg* content);

    void OnOK() override;
    void OnCancel() override;

    CString m_strTitle;
    int m_bEnableEscEnter = 1;
    int m_bShadowOnOpen = 1;
    int m_bShadowOffOnClose = 1;
    int m_bHeaderDrag = 1;
    int m_nWidth = 368;
    int m_nHeight = 276;
    int m_nFrame = 0;
    int m_nScrollBarWidth = 19;
    kit8::ImagePtr m_pFooter, m_pHeaderBackground, m_pHeaderShadow;
    kit8::CEvoScrollBar* m_pScrollBar = nullptr;

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnDestroy();
    LRESULT OnDisplayChange(WPARAM, LPARAM);
    LRESULT OnContentOk(WPARAM, LPARAM);
    LRESULT OnContentCancel(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void InitMembers();
};

// The warning popup: a message with OK and Cancel (mode 2) or one button
// (mode 1, ending as Cancel does).
class CPopup_ConfirmDlg : public CPopup_BaseDlg {
public:
    static constexpr UINT kOkButton = 153;
    static constexpr UINT kCancelButton = 154;
    static constexpr int kContentWidth = 465;
    static constexpr int kContentHeight = 120;

    CPopup_ConfirmDlg();
    ~CPopup_ConfirmDlg() override;

    void CreateButtons();
    BOOL PreTranslateMessage(MSG* msg) override;

    CString m_strMessage;
    int m_nButtonMode = 2;
    std::unique_ptr<CChildWnd_ConfirmDlg> m_pContent;
    std::unique_ptr<kit8::CEvoTextButton> m_pOkButton, m_pCancelButton;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    LRESULT OnButtonClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    kit8::CEvoTextButton* MakeButton(UINT id, const RECT& rect, const wchar_t* captionKey, bool blue);
};

// The dimming layer: a layered window over its parent (else the settings
// window) with the semi-transparent shadow picture stretched over it.
class CPopupBGShadowDlg : public CDialog {
public:
    static constexpr UINT kShadowImage = 8275;

    explicit CPopupBGShadowDlg(CWnd* parent) : CDialog(kBgShadowTemplate, parent) {}
    void UpdateLayer();

    kit8::ImagePtr m_pShadow;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// The wait popup: a layered window inside the settings window's frame, its
// ten frames turning one per timer tick.
class CPopupWait2Dlg : public CDialog {
public:
    static constexpr int kFrameCount = 10;
    static constexpr UINT kFirstFrameImage = 8281;
    static constexpr UINT kBackgroundImage = 8275;
    static constexpr UINT_PTR kAnimationTimer = 200;
    static constexpr UINT kAnimationPeriod = 80;
    static constexpr int kInset = 8;

    explicit CPopupWait2Dlg(CWnd* parent) : CDialog(kWaitTemplate, parent) {}
    ~CPopupWait2Dlg() override;

    void FitToMainWindow();
    void UpdateLayer();

    int m_nCurrentFrame = 0;
    kit8::ImagePtr m_pFrames[kFrameCount];
    kit8::ImagePtr m_pBackground;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class SettingsHub2Dlg;

// A page's modal popup over the settings window, counted from before the
// popup is made until it is gone (declared before the popup, so that its
// pictures are gone too): the window closes only after that, and a close
// request meanwhile ends the popup. Without a settings window it only runs
// the popup.
class ModalPopupScope {
public:
    ModalPopupScope();
    ~ModalPopupScope();
    ModalPopupScope(const ModalPopupScope&) = delete;
    ModalPopupScope& operator=(const ModalPopupScope&) = delete;

    // The popup's modal loop and its result; IDCANCEL, the popup not shown,
    // while the window waits to close.
    INT_PTR Run(CDialog& popup);
    // ::MessageBoxW and its answer, counted by a scope of its own. A close
    // ends the box with IDOK when it has OK alone (as its Esc does), else with
    // IDCANCEL; while the window waits to close the box is not shown and that
    // is the answer.
    static int RunMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

private:
    // The dialog that counted the popup, unless the window was destroyed
    // from outside while the popup ran.
    SettingsHub2Dlg* Dialog() const;

    SettingsHub2Dlg* m_dialog;
};

// The settings window's popup services; nothing without a settings window.
// Starts timer 1 on the window when `periodMs` > 0 (the popup closes when it
// fires), then shows the wait popup unless one is up.
void StartWaitPopup(int periodMs);
void CloseWaitPopup();
// Runs the warning popup with the message; `type` is its button mode (2 OK
// and Cancel, 1 OK only). IDOK when confirmed, IDCANCEL when cancelled; 0
// without a settings window.
int ShowWarningPopup(CString message, int type);
