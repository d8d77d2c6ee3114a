// The popup in which a static IP profile is added or changed: a name and
// five dotted addresses in an embedded editor, checked by the engine on OK.
// A rejected check or a failed save keeps the popup open with what was
// typed.
#pragma once

#include "Popups.h"

#include <kit8/buttons.h>
#include <ovel/unique_handle.h>
#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>

#include <memory>
#include <string>

class CPopup_WiredDlg;

// The address rows of the editor, in drawing order.
enum WiredRow { kRowIp = 0, kRowMask, kRowGateway, kRowDns1, kRowDns2, kWiredRowCount };

// Leading zeros of one octet dropped: "010" -> "10", "007" -> "7", "000" -> "0".
std::wstring TrimOctet(const std::wstring& octet);

// The name field and the octet fields, laid out and checked as typed.
class CChildWnd_WiredDlg : public CChildWnd_BaseDlg {
public:
    static constexpr int kContentWidth = 465, kContentHeight = 230;
    static constexpr UINT kNameField = 7027;
    // Field ids of each row's four octets.
    static constexpr UINT kRowFields[kWiredRowCount][4] = {
        {7028, 7029, 7030, 7031}, {7036, 7037, 7038, 7039}, {7032, 7033, 7034, 7035},
        {7040, 7041, 7042, 7043}, {7044, 7045, 7046, 7047}};
    static constexpr int kLabelTops[kWiredRowCount + 1] = {25, 64, 103, 142, 181, 220};  // name row first
    static constexpr COLORREF kFieldBackground = RGB(0xEE, 0xEE, 0xEE);

    explicit CChildWnd_WiredDlg(CPopup_WiredDlg* popup);
    ~CChildWnd_WiredDlg() override;

    void DrawBackground(CDC* dc, int width, int height) override;

    std::wstring GetProfileNameText() const;
    std::wstring GetAddressText(WiredRow row) const;
    void SetAddressText(WiredRow row, const std::wstring& text);
    void SetNameText(const std::wstring& text);
    std::wstring FieldText(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LayoutProfileFields();
    void CheckOctet(UINT id);

    ovel::UniqueFont m_font;
    ovel::UniqueBrush m_fieldBrush;
};

class CPopup_WiredDlg : public CPopup_BaseDlg, public View {
public:
    static constexpr UINT kOkButton = 153, kCancelButton = 154;
    static constexpr int kPopupWidth = 550, kPopupHeight = 380;
    static constexpr char kIsAddKey[] = "WIREDNET_ISADD_DIALOG";

    CPopup_WiredDlg(CWnd* parent, Model* model);
    ~CPopup_WiredDlg() override;

    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    void EndAsOk() { CPopup_BaseDlg::OnOK(); }
    void EndAsCancel() { CPopup_BaseDlg::OnCancel(); }
    // Enter and Esc take the buttons' way.
    void OnOK() override;
    void OnCancel() override;

    CChildWnd_WiredDlg* Editor() const noexcept { return m_pEditor.get(); }
    kit8::CEvoTextButton* Button(UINT id) const noexcept;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    LRESULT OnButtonClicked(WPARAM id, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    kit8::CEvoTextButton* MakeButton(UINT id, const RECT& rect, const wchar_t* captionKey, bool blue);

    std::unique_ptr<CChildWnd_WiredDlg> m_pEditor;
    std::unique_ptr<kit8::CEvoTextButton> m_pOk, m_pCancel;
};

class Controller_Popup_WiredDlg : public Controller {
public:
    explicit Controller_Popup_WiredDlg(CPopup_WiredDlg* popup) : Controller(popup), m_pPopup(popup) {}
    LRESULT OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    void FillProfileFields();
    void SaveProfileFields();
    bool CheckProfileName();
    bool CheckProfileAddresses();
    // Whether the profile was stored (a missing command counts as done).
    bool AddWiredProfile();
    bool ModifyWiredProfile();

private:
    CPopup_WiredDlg* m_pPopup;
};

// A message box owned by the popup, captioned "Settings", with OK.
void ShowWiredMessage(HWND owner, const wchar_t* key);
