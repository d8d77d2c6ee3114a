/*
 * Shows the system's file and colour pickers. The constructors fill the Win32 structure, and
 * DoModal looks up an owner window, runs the picker and turns its outcome into IDOK or IDCANCEL.
 * The structure keeps raw pointers into buffers of the same object, so those buffers must not be
 * reallocated or moved once the constructor has stored them.
 */
#include <ovelmfc/commdlg.h>

#include <ovelmfc/app.h>

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : open_(openFileDialog), parent_(parent), file_(MAX_PATH * 4, L'\0'), default_ext_(defaultExt) {
    if (fileName) lstrcpynW(file_.data(), fileName, static_cast<int>(file_.size()));
    if (filter) {
        // The system wants a null after each part and one more at the end: "Text|*.txt" becomes
        // Text, null, *.txt, null, null.
        for (const wchar_t* p = filter; *p; ++p) filter_.push_back(*p == L'|' ? L'\0' : *p);
        filter_.push_back(L'\0');
        filter_.push_back(L'\0');
    }
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrFile = file_.data();
    m_ofn.nMaxFile = static_cast<DWORD>(file_.size());
    m_ofn.lpstrFilter = filter_.empty() ? nullptr : filter_.data();
    m_ofn.lpstrDefExt = default_ext_.IsEmpty() ? nullptr : default_ext_.GetString();
    m_ofn.hInstance = AfxGetResourceHandle();
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = CWnd::GetSafeOwner(parent_);
    BOOL ok = open_ ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    // Without a backslash ReverseFind gives -1, so Mid(0) returns the whole path.
    return path.Mid(path.ReverseFind(L'\\') + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : parent_(parent) {
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.rgbResult = initial;
    m_cc.Flags = flags | CC_RGBINIT;
    m_cc.lpCustColors = custom_;
}

INT_PTR CColorDialog::DoModal() {
    m_cc.hwndOwner = CWnd::GetSafeOwner(parent_);
    return ::ChooseColorW(&m_cc) ? IDOK : IDCANCEL;
}
