#include "ViewContentsBaseDlg.h"

#include "hub_module.h"

#include <kit8/module_look.h>
#include <ovelmfc/gdiplus.h>

void CViewContents_BaseDlg::DrawBackground(CDC* dc, int width, int height) {
    const RECT all = {0, 0, width, height};
    ::FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

BOOL CViewContents_BaseDlg::OnInitDialog() {
    kit8::CEvoScrollBkDCBaseDlg::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN);
    ApplyRightToLeftLayout(m_hWnd);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CViewContents_BaseDlg, kit8::CEvoScrollBkDCBaseDlg)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CViewContents_BaseDlg::AddSection(int id, int height) {
    int y = 0;
    for (const PageSection& section : m_sections) y += section.height + kSectionGap;
    m_sections.push_back({id, height, y});
}

void CViewContents_BaseDlg::RecalcSectionOffsets() {
    int y = 0;
    for (PageSection& section : m_sections) {
        section.y = y;
        y += section.height + kSectionGap;
    }
    m_nContentHeight = y;
}

void CViewContents_BaseDlg::CreateSections() {
    for (const PageSection& section : m_sections) CreateSection(section);
}

void CViewContents_BaseDlg::OnSize(UINT type, int cx, int cy) {
    (void)type;
    Default();
    UpdateScrollBar(cx, cy);
    RebuildBackground(cx, cy);
    for (const PageSection& section : m_sections) LayoutSection(section);
    Invalidate(TRUE);
}

void CViewContents_BaseDlg::DrawPageTitle(CDC* dc, const CString& title, RECT rect) {
    HDC hdc = dc->GetSafeHdc();
    ::FillRect(hdc, &rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    const float x = static_cast<float>(rect.left + 18), y = static_cast<float>(rect.top + 21);
    const float width = static_cast<float>(rect.right - rect.left - 36);
    if (!title.IsEmpty()) {
        Gdiplus::Graphics graphics(hdc);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::Font font(kit8::UiFontFace().c_str(), 15.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF000000));
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        graphics.DrawString(title.GetString(), title.GetLength(), &font, Gdiplus::RectF(x, y, width, 30.0f), &format,
                            &ink);
    }
    m_rcTitle = {static_cast<LONG>(x) - m_nHPos + 232, static_cast<LONG>(y) - m_nVPos,
                 static_cast<LONG>(x + width) - m_nHPos, static_cast<LONG>(y) + 30 - m_nVPos};
}

void CViewContents_BaseDlg::DrawPageText(CDC* dc, const CString& text, RECT rect) {
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::Font font(kit8::UiFontFace().c_str(), 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF222222));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    const float width = static_cast<float>(rect.right - rect.left - 36 - (m_bNarrowText ? 200 : 0));
    Gdiplus::RectF measured;
    if (graphics.MeasureString(text.GetString(), text.GetLength(), &font,
                               Gdiplus::RectF(0, 0, width, static_cast<float>(rect.bottom - rect.top)), &format,
                               &measured) != Gdiplus::Ok)
        measured.Height = 0;
    graphics.DrawString(text.GetString(), text.GetLength(), &font,
                        Gdiplus::RectF(static_cast<float>(rect.left + 18), static_cast<float>(rect.top + 20), width,
                                       measured.Height),
                        &format, &ink);
}

CViewContentsExt01_BaseDlg::~CViewContentsExt01_BaseDlg() { DestroySubPages(); }

void CViewContentsExt01_BaseDlg::DestroySubPages() {
    for (kit8::CEvoTextButton* tab : m_tabs) {
        if (tab->GetSafeHwnd()) tab->DestroyWindow();
        delete tab;
    }
    m_tabs.clear();
    for (CViewContentsChild_BaseDlg* page : m_subPages) {
        if (page->GetSafeHwnd()) page->DestroyWindow();
        delete page;
    }
    m_subPages.clear();
    m_pCurrentSubPage = nullptr;
}

void CViewContentsExt01_BaseDlg::AddSubPage(CViewContentsChild_BaseDlg* page, kit8::CEvoTextButton* tab) {
    m_tabs.push_back(tab);
    m_subPages.push_back(page);
}

void CViewContentsExt01_BaseDlg::OnActivate(bool shown) {
    if (!m_pCurrentSubPage) return;
    m_pCurrentSubPage->OnActivate(shown);
    if (shown && m_pCurrentSubPage->GetSafeHwnd()) m_pCurrentSubPage->Invalidate(FALSE);
}

void CViewContentsExt01_BaseDlg::ShowSubPage(int number) {
    m_pCurrentSubPage = nullptr;
    for (CViewContentsChild_BaseDlg* page : m_subPages) {
        if (page->m_nSubPageNumber == number && !m_pCurrentSubPage) {
            m_pCurrentSubPage = page;
            continue;
        }
        if (page->GetSafeHwnd() && page->IsWindowVisible()) {
            page->OnActivate(false);
            page->ShowWindow(SW_HIDE);
        }
    }
    if (!m_pCurrentSubPage) return;
    LayoutTabsAndSubPage();
    if (m_pCurrentSubPage->GetSafeHwnd()) m_pCurrentSubPage->ShowWindow(SW_SHOW);
    m_pCurrentSubPage->OnActivate(true);
}

void CViewContentsExt01_BaseDlg::SelectTab(UINT id) {
    for (kit8::CEvoTextButton* tab : m_tabs)
        if (tab->GetSafeHwnd()) tab->SetSelected(static_cast<UINT>(tab->GetDlgCtrlID()) == id);
}

void CViewContentsExt01_BaseDlg::LayoutTabsAndSubPage() {
    if (!m_hWnd) return;
    RECT client;
    GetClientRect(&client);
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i]->GetSafeHwnd())
            m_tabs[i]->MoveWindow(static_cast<int>(i) * kTabWidth, 0, kTabWidth, kTabHeight);
    if (m_pCurrentSubPage && m_pCurrentSubPage->GetSafeHwnd()) {
        m_pCurrentSubPage->MoveWindow(client.left, kBandHeight, client.right - client.left,
                                      client.bottom - client.top - kBandHeight);
        m_pCurrentSubPage->Invalidate(FALSE);
    }
}
