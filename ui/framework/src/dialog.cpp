/*
 * Runs dialogs made from templates. DoModal creates a modeless window, pumps messages itself until
 * EndDialog sets a flag, then destroys the window and returns the stored result. The creation hook
 * binds the object before WM_INITDIALOG, so message maps work from the start. UpdateData passes
 * data through DoDataExchange, at initialisation and again on OK. CDialogEx adds a background
 * brush of its own.
 */
#include <ovelmfc/dialog.h>

#include <ovelmfc/app.h>

#include "module_state.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // The exchange runs on each UpdateData, so a control that is already bound must be skipped
    // here.
    if (control.m_hWnd || !dx->m_pDlgWnd) return;
    control.SubclassWindow(::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    // Other messages have been through the message map in WindowProcedure before they get here;
    // FALSE leaves them to the system's dialog handling.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    if (!dialog) dialog = reinterpret_cast<CDialog*>(lParam);
    return dialog->OnInitDialog();
}

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND owner) {
    if (m_hWnd) return FALSE;
    HINSTANCE resources = AfxGetResourceHandle();
    HRSRC found = ::FindResourceW(resources, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    HGLOBAL loaded = found ? ::LoadResource(resources, found) : nullptr;
    auto* dialog_template = loaded ? static_cast<LPCDLGTEMPLATEW>(::LockResource(loaded)) : nullptr;
    if (!dialog_template) return FALSE;
    m_nIDTemplate = templateId;
    HWND h = nullptr;
    {
        ovelmfc::detail::CreationHook hook(this);
        h = ::CreateDialogIndirectParamW(resources, dialog_template, owner, &CDialog::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
    }
    // Success also needs the hook to have bound this object, and the window to have survived its
    // own initialisation.
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    if (parent) m_pParentWnd = parent;
    return CreateFromTemplate(templateId, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

INT_PTR CDialog::DoModal() {
    HWND owner = GetSafeOwner(m_pParentWnd);
    bool reenable = owner && owner != ::GetDesktopWindow() && ::IsWindowEnabled(owner);
    if (reenable) ::EnableWindow(owner, FALSE);
    modal_ = true;
    end_modal_ = false;
    // Stays the result when creation fails or the loop ends without EndDialog.
    modal_result_ = -1;
    if (CreateFromTemplate(m_nIDTemplate, owner)) {
        // OnInitDialog may already have ended the dialog; then it is not shown at all.
        if (!end_modal_ && !(GetStyle() & WS_VISIBLE)) ShowWindow(SW_SHOWNORMAL);
        // Posted messages pass the layer's pre-translation on the way.
        MSG msg;
        // A handler may destroy the window directly; m_hWnd is then null and the loop ends too.
        while (!end_modal_ && m_hWnd) {
            BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
                break;
            }
            if (got < 0) break;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    // The owner is enabled before the dialog is destroyed: with a disabled owner the system would
    // activate some other window, perhaps another program's.
    if (reenable) ::EnableWindow(owner, TRUE);
    if (m_hWnd) {
        if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
        DestroyWindow();
    }
    modal_ = false;
    return modal_result_;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
    if (modal_) {
        modal_result_ = result;
        end_modal_ = true;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
    }
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Reached from the message hook, this gives Tab, Enter, Escape and the arrow keys their dialog
    // meaning under any message loop.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && ::IsDialogMessageW(m_hWnd, msg)) return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------- CDialogEx

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CDialogEx::~CDialogEx() = default;

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL repaint) {
    m_backgroundBrush.reset();
    m_backgroundBrush.reset(::CreateSolidBrush(color));
    m_crBackground = color;
    if (repaint && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CDialogEx::OnEraseBkgnd(CDC* dc) {
    if (!m_backgroundBrush || !dc) return static_cast<BOOL>(Default());
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(dc->GetSafeHdc(), &client, m_backgroundBrush.get());
    return TRUE;
}

HBRUSH CDialogEx::OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    // Only the dialog's own surface gets the brush; its controls keep the base class's colours.
    if (kind == CTLCOLOR_DLG && m_backgroundBrush) return m_backgroundBrush.get();
    return CDialog::OnCtlColor(dc, wnd, kind);
}
