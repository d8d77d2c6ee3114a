// The password popup of a secured wireless network: the network's name, a
// masked password field, a box that shows the characters, OK and Cancel.
// The password stays wide text from the field to the caller; it leaves the
// popup only through the popup's own model, and only on OK with a typed
// password (Enter acts as OK, Esc as Cancel).
#pragma once

#include "Popups.h"

#include <kit8/buttons.h>
#include <ovel/unique_handle.h>
#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelmfc/controls.h>

#include <memory>
#include <string>

class CPopup_PasswordDlg;

// The content window: labels, the password field and the show box.
class CChildWnd_PasswordDlg : public CChildWnd_BaseDlg {
public:
    static constexpr UINT kShowCharacters = 190;
    static constexpr int kContentWidth = 465, kContentHeight = 110;
    static constexpr int kMaskedFontHeight = 22, kShownFontHeight = 18;

    explicit CChildWnd_PasswordDlg(CPopup_PasswordDlg* popup);
    ~CChildWnd_PasswordDlg() override;

    void DrawBackground(CDC* dc, int width, int height) override;
    std::wstring TypedPassword() const;
    CEdit& PasswordEdit() noexcept { return m_edit; }
    kit8::CEvoCheckButton* ShowBox() const noexcept { return m_pShow.get(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ToggleShowCharacters();

    CPopup_PasswordDlg* m_pPopup;
    CEdit m_edit;
    std::unique_ptr<kit8::CEvoCheckButton> m_pShow;
    ovel::UniqueFont m_shownFont, m_maskedFont;
};

class CPopup_PasswordDlg : public CPopup_BaseDlg, public View {
public:
    static constexpr UINT kOkButton = 153, kCancelButton = 154;
    static constexpr char kPasswordKey[] = "WIRELESSNETWORK_INPUTPW";

    CPopup_PasswordDlg(CWnd* parent, Model* model);
    ~CPopup_PasswordDlg() override;

    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    // The field's text into the popup's model.
    void StorePassword();
    // The popup base's own endings (1 and 2).
    void EndAsOk() { CPopup_BaseDlg::OnOK(); }
    void EndAsCancel() { CPopup_BaseDlg::OnCancel(); }
    // Enter and Esc, wherever they arrive, take the buttons' way.
    void OnOK() override;
    void OnCancel() override;

    CChildWnd_PasswordDlg* Content() const noexcept { return m_pContent.get(); }
    kit8::CEvoTextButton* Button(UINT id) const noexcept;

    CString m_strSsid;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    LRESULT OnButtonClicked(WPARAM id, LPARAM);
    LRESULT OnContentOk(WPARAM, LPARAM);
    LRESULT OnContentCancel(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    kit8::CEvoTextButton* MakeButton(UINT id, const RECT& rect, const wchar_t* captionKey, bool blue);

    std::unique_ptr<CChildWnd_PasswordDlg> m_pContent;
    std::unique_ptr<kit8::CEvoTextButton> m_pOk, m_pCancel;
};

class Controller_Popup_PasswordDlg : public Controller {
public:
    explicit Controller_Popup_PasswordDlg(CPopup_PasswordDlg* popup) : Controller(popup), m_pPopup(popup) {}
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CPopup_PasswordDlg* m_pPopup;
};

// Runs the popup over `parent` for the network; `password` gets what was
// typed (empty unless OK took one). The dialog result: IDOK or IDCANCEL.
int RunPasswordPopup(CWnd* parent, const std::wstring& ssid, std::wstring& password);
