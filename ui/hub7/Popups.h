// The framed popups of the settings window: a 368 by 276 dialog shaped by a
// window region with a drop shadow, centred on the settings window; the
// warning (OK) and the message (OK and Cancel) popups on it. They close only
// through their buttons.
#pragma once

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>
#include <widgets/resources.h>
#include <widgets/wnd_shadow.h>

#include <memory>

class CEvoTextButton;
struct TextButtonDeleter {
    void operator()(CEvoTextButton* button) const noexcept;
};
using TextButtonPtr = std::unique_ptr<CEvoTextButton, TextButtonDeleter>;

class CPopup_BaseDlg : public CDialog {
public:
    static constexpr int kWidth = 368;
    static constexpr int kHeight = 276;

    CPopup_BaseDlg(UINT templateId, CWnd* parent);
    ~CPopup_BaseDlg() override;

    virtual void DrawFrame(CDC* dc);

    CWndShadow m_Shadow;
    widgets::ImagePtr m_pTitleLine, m_pBarLeft, m_pBarMiddle, m_pBarRight;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// Button ids and the view code of a click.
constexpr UINT kConfirmOkButton = 200034;
constexpr UINT kMessageOkButton = 200028;
constexpr UINT kMessageCancelButton = 200029;
constexpr UINT kKitButtonClicked = 0x468;
constexpr UINT kViewButtonClicked = 100000;

// What the two warning popups share: the model's text, the controller's
// view codes, Enter and Escape swallowed, IDOK and IDCANCEL ignored.
class CPopupWarningBase : public CPopup_BaseDlg, public View {
public:
    CPopupWarningBase(UINT templateId, Model* model);

    using CDialog::OnCancel;
    using CDialog::OnOK;
    // Creates one of the popup's buttons in the client rectangle `rect`.
    CEvoTextButton* AddButton(const wchar_t* textKey, UINT id, const RECT& rect, bool blue);

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnModelUpdate(Subject*) override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Frame, title, message and icon into a memory bitmap, then one blit.
    void PaintWarning(const char* modelKey, const Gdiplus::RectF& titleRect, Gdiplus::ARGB titleColour,
                      Gdiplus::FontStyle titleStyle, Gdiplus::ARGB messageColour, Gdiplus::FontStyle messageStyle,
                      float messageSize);

    TextButtonPtr m_pButtons[2];
    int m_nButtons = 0;
};

class CPopupConfirmDlg : public CPopupWarningBase {
public:
    explicit CPopupConfirmDlg(Model* model);
    ~CPopupConfirmDlg() override;
    Controller* CreateController() override;

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

class CPopupMessageDlg : public CPopupWarningBase {
public:
    explicit CPopupMessageDlg(Model* model);
    ~CPopupMessageDlg() override;
    Controller* CreateController() override;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class Controller_PopupConfirmDlg : public Controller {
public:
    using Controller::Controller;
    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;
};

class Controller_PopupMessageDlg : public Controller {
public:
    using Controller::Controller;
    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;
};
