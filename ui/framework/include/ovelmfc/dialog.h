// Dialogs from templates of the module's resources.
#pragma once

#include <ovelmfc/wnd.h>

#include <ovel/unique_handle.h>

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds a control of the dialog's template to `control` (subclassing it),
// once.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_pParentWnd(parent), m_nIDTemplate(templateId) {}

    // Modeless: the window exists (hidden unless the template says visible)
    // once OnInitDialog has run.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: the owner (the parent's top-level window, or the main window)
    // is disabled while the dialog's own loop runs; returns the EndDialog
    // result, -1 when the dialog could not be created.
    virtual INT_PTR DoModal();
    // Runs the data exchange; TRUE: the system sets the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // Dialog keyboard handling (Tab, Enter, Escape) for the dialog's controls.
    BOOL PreTranslateMessage(MSG* msg) override;

    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    UINT m_nIDTemplate = 0;

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(UINT templateId, HWND owner);
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    bool modal_ = false;
    bool end_modal_ = false;
    int modal_result_ = -1;
};

// A dialog that may have a background colour of its own: once set, the
// dialog's background is erased with it (and WM_CTLCOLORDLG answers its
// brush); until then the system's dialog background.
class CDialogEx : public CDialog {
public:
    using CDialog::CDialog;
    ~CDialogEx() override;

    static constexpr COLORREF kNoBackgroundColor = 0xFFFFFFFF;

    void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE);
    // The colour set, kNoBackgroundColor when none is.
    COLORREF GetBackgroundColor() const noexcept { return m_crBackground; }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crBackground = kNoBackgroundColor;
    ovel::UniqueBrush m_backgroundBrush;
};
