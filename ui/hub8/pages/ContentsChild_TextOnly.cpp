/*
 * Draws pages that consist of a grey field and one line of text. The shared dialog class does the
 * sections, background and painting, and the four small classes at the end differ only in
 * template, page key and text. Their controller ignores its messages.
 */
#include "pages/ContentsChild_TextOnly.h"

#include "pages/page_resources.h"

#include <ovel/unique_handle.h>

#include <cwchar>

// Keeps only the pointer to the text, so the string must outlive the page; the string literals
// passed below do.
CViewContentsChild_TextOnlyDlg::CViewContentsChild_TextOnlyDlg(UINT templateId, int pageKey, const wchar_t* text,
                                                               CWnd* parent, Model* categoryModel)
    : CViewContentsChild_BaseDlg(templateId, parent, pageKey), View(categoryModel), m_text(text) {
    Initialize();
}

Controller* CViewContentsChild_TextOnlyDlg::CreateController() { return new Controller_ContentsChild_TextOnly(this); }

BOOL CViewContentsChild_TextOnlyDlg::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    AddSection(0, 500);
    // The offsets are worked out once the section is in the list and before CreateSections walks
    // the page.
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_TextOnlyDlg::DrawBackground(CDC* dc, int width, int height) {
    HDC hdc = dc->GetSafeHdc();
    const RECT all = {0, 0, width, height};
    {
        // The inner scope frees the brush as soon as the fill is done.
        const ovel::UniqueBrush grey(::CreateSolidBrush(RGB(0xC8, 0xC8, 0xC8)));
        ::FillRect(hdc, &all, grey.get());
    }
    ::TextOutW(hdc, 20, 20, m_text, static_cast<int>(std::wcslen(m_text)));
}

LRESULT CViewContentsChild_TextOnlyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // BeginPaint and EndPaint must stay paired: they validate the window, and without them Windows
    // would keep sending WM_PAINT.
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    // Claims the erase as done, since the buffered paint fills the whole page and a separate erase
    // would flicker.
    if (message == WM_ERASEBKGND) return 1;
    return CViewContentsChild_BaseDlg::WindowProc(message, wParam, lParam);
}

CViewContentsChild_BOOT_HBP::CViewContentsChild_BOOT_HBP(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_TextOnlyDlg(IDD_CHILD_BOOT_HBP, 13, L"Hibernation Partition for Ultrabook only", parent,
                                     categoryModel) {}

CViewContentsChild_BOOT_SFB::CViewContentsChild_BOOT_SFB(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_TextOnlyDlg(IDD_CHILD_BOOT_SFB, 10, L"Korvane Fast Boot", parent, categoryModel) {}

CViewContentsChild_GEN_kLauncher::CViewContentsChild_GEN_kLauncher(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_TextOnlyDlg(IDD_CHILD_GEN_KLAUNCHER, 4, L"kLauncher", parent, categoryModel) {}

CViewContentsChild_IN_kPen::CViewContentsChild_IN_kPen(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_TextOnlyDlg(IDD_CHILD_IN_KPEN, 30, L"kPen", parent, categoryModel) {}
