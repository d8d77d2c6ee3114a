// The wired profile popup: a profile name and five IPv4 addresses of four
// octet boxes each. Octets are checked while typed; OK lets the engine check
// the name and the addresses, then adds or modifies the profile. Both
// buttons end the popup with IDOK; Enter and Escape do nothing.
#pragma once

#include "Popups.h"

#include <ovel/unique_handle.h>
#include <ovelbase/Controller.h>
#include <ovelbase/View.h>
#include <widgets/resources.h>

#include <array>
#include <string>

class CPopupWNETDlg : public CPopupWarningBase {
public:
    static constexpr UINT kTemplate = 7505;
    static constexpr UINT kOkButton = 200030;
    static constexpr UINT kCancelButton = 200031;
    static constexpr UINT kNameBox = 7027;
    static constexpr UINT kFirstOctetBox = 7028;
    static constexpr UINT kLastOctetBox = 7047;
    static constexpr COLORREF kBoxFill = 0xEEEEEE;

    // An address row: its model key and its four octet boxes, first octet
    // first.
    struct Row {
        const char* key;
        std::array<UINT, 4> boxes;
    };
    // IP address, subnet mask, gateway, preferred DNS, alternate DNS.
    static const std::array<Row, 5> kRows;

    explicit CPopupWNETDlg(Model* model);
    ~CPopupWNETDlg() override;

    Controller* CreateController() override;

    void SetOctets(const std::wstring& dotted, const std::array<UINT, 4>& boxes);
    std::wstring JoinOctets(const std::array<UINT, 4>& boxes) const;
    std::wstring GetProfileNameText() const;
    std::wstring BoxText(UINT id) const;
    void SetBoxText(UINT id, const std::wstring& text);
    // A message of the popup: the key's text in a message box, OK only.
    void ShowMessage(const wchar_t* key);

    // Leading zeros of one octet's text dropped as the stored address has
    // them: "05" -> "5", "007" -> "7", "010" -> "10".
    static std::wstring TrimOctet(const std::wstring& octet);

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* child, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void CreateButtons();
    void LayoutEdits();
    void OnOctetChanged(UINT id);
    void DrawFieldFrames(Gdiplus::Graphics& g);

    ovel::UniqueFont m_editFont;
    ovel::UniqueBrush m_boxBrush;
    widgets::ImagePtr m_pFieldLeft, m_pFieldMiddle, m_pFieldRight, m_pOctetBox;
};

class Controller_PopupWNETDlg : public Controller {
public:
    explicit Controller_PopupWNETDlg(CPopupWNETDlg* view) : Controller(view), m_pPopup(view) {}

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;

    void InitFields();
    void CollectFields();
    int CheckProfileName();
    int CheckIPSettings();
    void AddProfile();
    void ModifyProfile();

private:
    CPopupWNETDlg* m_pPopup;
};
