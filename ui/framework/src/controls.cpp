/*
 * Turns the WM_DRAWITEM that the parent's CWnd::OnWndMsg reflects into DrawItem calls on buttons
 * and statics, and reads list box strings.
 */
#include <ovelmfc/controls.h>

BOOL CButton::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_DRAWITEM) return FALSE;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    *result = TRUE;
    return TRUE;
}

void CListBox::GetText(int index, CString& text) const {
    // A bad index gives LB_ERR (-1). The length leaves out the terminating null, hence n + 1
    // below.
    int n = static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
    if (n < 0) { text.Empty(); return; }
    SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBufferSetLength(n + 1)));
    text.ReleaseBuffer();
}
