#include "ViewContentsBaseDlg.h"

#include "hub_module.h"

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
    LayoutSection();
    if (m_pCurrentSubPage->GetSafeHwnd()) m_pCurrentSubPage->ShowWindow(SW_SHOW);
    m_pCurrentSubPage->OnActivate(true);
}

void CViewContentsExt01_BaseDlg::SelectTab(UINT id) {
    for (kit8::CEvoTextButton* tab : m_tabs)
        if (tab->GetSafeHwnd()) tab->SetSelected(static_cast<UINT>(tab->GetDlgCtrlID()) == id);
}

void CViewContentsExt01_BaseDlg::LayoutSection() {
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
