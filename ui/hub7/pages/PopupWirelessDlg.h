// The two key-entry popups of the wireless pages: the hotspot popup (network
// name and pass phrase, checked and handed to the engine) and the Wi-Fi
// password popup (the key of a secured network, handed back to the page).
// Both are framed popups on a fresh model that close only through their
// buttons; their key box can show its characters or hide them behind "*".
#pragma once

#include "Popups.h"

#include <ovel/unique_handle.h>
#include <widgets/buttons.h>
#include <widgets/resources.h>

#include <string>

class WirelessKeyPopup : public CPopupWarningBase {
public:
    static constexpr int kPlainFontHeight = 18;
    static constexpr int kMaskedFontHeight = 22;
    static constexpr COLORREF kEditFill = 0xEEEEEE;
    static constexpr UINT kViewCheckChanged = 100006;

    WirelessKeyPopup(UINT templateId, Model* model, UINT keyBox, UINT showBox);
    ~WirelessKeyPopup() override;

    // Set-up steps, run by the popup's controller.
    void LoadEditFrames();
    void CreateOkCancel(UINT okId, UINT cancelId);
    void CreateFonts();
    // The key box placed, masked behind "*".
    void PlaceKeyBox(int x, int y, int width, int height);
    void PlaceCheckBox(int x, int y);
    // Shows or hides the key's characters as the check box says.
    void ApplyShowCharacters();

    HWND KeyBox() const { return ::GetDlgItem(m_hWnd, static_cast<int>(m_nKeyBox)); }
    CCheckButton& ShowBox() noexcept { return m_ShowBox; }
    HFONT PlainFont() const noexcept { return m_plainFont.get(); }
    HFONT MaskedFont() const noexcept { return m_maskedFont.get(); }
    std::wstring BoxText(UINT id) const;
    std::wstring ModelText(const char* key) const;
    void EndWith(int result) { EndDialog(result); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Whether the edit colours apply to this control.
    virtual bool IsEditBox(UINT id) const { return id == m_nKeyBox; }
    // IDOK and IDCANCEL as the popup takes them (never from the keyboard).
    virtual void OnOkCommand() {}
    virtual void OnCancelCommand() {}
    // Frame, edit frames and the popup's own drawing, in one blit.
    void PaintBuffered();
    virtual void PaintContents(Gdiplus::Graphics& g) = 0;
    void DrawEditFrame(Gdiplus::Graphics& g, int left, int top, int right);
    void DrawLabel(Gdiplus::Graphics& g, const CString& text, float size, const Gdiplus::RectF& box);

    UINT m_nKeyBox, m_nShowBox;
    CCheckButton m_ShowBox;
    ovel::UniqueFont m_plainFont, m_maskedFont;
    ovel::UniqueBrush m_editBrush;
    widgets::BitmapPtr m_pFrameLeft, m_pFrameMiddle, m_pFrameRight;
};

class CPopupMobileAP : public WirelessKeyPopup {
public:
    static constexpr UINT kTemplate = 7545;
    static constexpr UINT kKeyBox = 7049;
    static constexpr UINT kShowBox = 7050;
    static constexpr UINT kNameBox = 7052;
    static constexpr UINT kOkButton = 200030;
    static constexpr UINT kCancelButton = 200031;
    static constexpr int kMaxName = 32;
    static constexpr int kMaxKey = 63;
    static constexpr int kMinKey = 8;

    explicit CPopupMobileAP(Model* model);
    ~CPopupMobileAP() override;
    Controller* CreateController() override;

    HWND NameBox() const { return ::GetDlgItem(m_hWnd, static_cast<int>(kNameBox)); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    bool IsEditBox(UINT id) const override { return id == kKeyBox || id == kNameBox; }
    void OnOkCommand() override { OnOK(); }
    void OnCancelCommand() override { OnCancel(); }
    void PaintContents(Gdiplus::Graphics& g) override;

    afx_msg void OnPaint() { PaintBuffered(); }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

class CPopupPasswordDlg : public WirelessKeyPopup {
public:
    static constexpr UINT kTemplate = 7508;
    static constexpr UINT kKeyBox = 7017;
    static constexpr UINT kShowBox = 7018;
    static constexpr UINT kOkButton = 200035;
    static constexpr UINT kCancelButton = 200036;
    // The lock picture, below the host program's folder.
    static constexpr wchar_t kLockPicture[] = L"\\res\\img_wirelessstatus_lock01.png";

    explicit CPopupPasswordDlg(Model* model);
    ~CPopupPasswordDlg() override;
    Controller* CreateController() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOkCommand() override;
    void OnCancelCommand() override;
    void PaintContents(Gdiplus::Graphics& g) override;

    afx_msg void OnPaint() { PaintBuffered(); }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    CString m_KeyLabel, m_ShowLabel;
};

class Controller_PopupMobileAPDlg : public Controller {
public:
    using Controller::Controller;
    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;

private:
    void SetUp(CPopupMobileAP& popup);
    void Confirm(CPopupMobileAP& popup);
};

class Controller_PopupPasswordDlg : public Controller {
public:
    using Controller::Controller;
    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;
};
