// The system's file and colour dialogs.
#pragma once

#include <ovelmfc/cstring.h>
#include <ovelmfc/wnd.h>

#include <windows.h>
#include <commdlg.h>

#include <vector>

class CFileDialog {
public:
    // filter: pairs of "description|pattern|", e.g. L"Pictures|*.bmp;*.jpg||".
    CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                CWnd* parent = nullptr);
    // IDOK or IDCANCEL.
    INT_PTR DoModal();
    // Takes the text up to the first null in the buffer.
    CString GetPathName() const { return CString(file_.data()); }
    CString GetFileName() const;
    CString GetFileExt() const;
    // Public, so a caller can adjust fields before DoModal.
    OPENFILENAMEW m_ofn = {};

private:
    BOOL open_;
    CWnd* parent_;
    std::vector<wchar_t> file_;
    // OPENFILENAMEW wants its filter as null-separated strings with two nulls at the end, not with
    // the bars the constructor accepts.
    std::vector<wchar_t> filter_;
    CString default_ext_;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
    INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    CHOOSECOLORW m_cc = {};

private:
    CWnd* parent_;
    // CHOOSECOLORW works with exactly sixteen custom colours; these start black and last as long
    // as this object.
    COLORREF custom_[16] = {};
};
