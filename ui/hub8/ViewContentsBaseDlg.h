// What the main frame and the category pages need of the page bases: a page
// that reports its category id, content size and scroll offsets, and a
// category container that shows one feature sub-page at a time below its
// band of tab buttons.
#pragma once

#include <kit8/buttons.h>
#include <kit8/resources.h>
#include <kit8/scroll.h>
#include <ovelbase/Model.h>
#include <ovelmfc/ovelmfc.h>

#include <vector>

// A feature sub-page of a category page.
class CViewContentsChild_BaseDlg : public CDialogEx {
public:
    CViewContentsChild_BaseDlg(UINT templateId, CWnd* parent, int number)
        : CDialogEx(templateId, parent), m_nSubPageNumber(number) {}
    virtual void OnActivate(bool shown) { (void)shown; }
    // Creates the window from the sub-page's template.
    BOOL CreateWindowIn(CWnd* parent) { return Create(m_nIDTemplate, parent); }
    int m_nSubPageNumber;
};

// A page of the main frame: a scrolling page (content size and offsets of
// the kit's base) that the frame lends its scroll bars.
class CViewContents_BaseDlg : public kit8::CEvoScrollBkDCBaseDlg {
public:
    CViewContents_BaseDlg(UINT templateId, CWnd* parent, Model* parentModel, int pageId)
        : kit8::CEvoScrollBkDCBaseDlg(templateId, parent), m_pParentModel(parentModel), m_nPageId(pageId) {}

    virtual void OnActivate(bool shown) { (void)shown; }
    int PageId() const noexcept { return m_nPageId; }
    void DrawBackground(CDC* dc, int width, int height) override;

    Model* m_pParentModel;
    int m_nPageId;

protected:
    BOOL OnInitDialog() override;
};

// A category page: tabs across the top (103 x 94 each), the current
// sub-page below them.
class CViewContentsExt01_BaseDlg : public CViewContents_BaseDlg {
public:
    static constexpr int kTabWidth = 103;
    static constexpr int kTabHeight = 94;
    static constexpr int kBandHeight = 94;
    static constexpr int kFirstSectionHeight = 15;

    using CViewContents_BaseDlg::CViewContents_BaseDlg;
    ~CViewContentsExt01_BaseDlg() override;

    void OnActivate(bool shown) override;
    // Shows the sub-page of that number, hides the others; with no such
    // sub-page every one is hidden and none is current.
    void ShowSubPage(int number);
    CViewContentsChild_BaseDlg* CurrentSubPage() const noexcept { return m_pCurrentSubPage; }
    const std::vector<kit8::CEvoTextButton*>& Tabs() const noexcept { return m_tabs; }
    const std::vector<CViewContentsChild_BaseDlg*>& SubPages() const noexcept { return m_subPages; }
    // Selects exactly the tab of that control id (none for an unknown id).
    void SelectTab(UINT id);

protected:
    void LayoutSection();
    void AddSubPage(CViewContentsChild_BaseDlg* page, kit8::CEvoTextButton* tab);
    void DestroySubPages();

    std::vector<kit8::CEvoTextButton*> m_tabs;
    std::vector<CViewContentsChild_BaseDlg*> m_subPages;
    CViewContentsChild_BaseDlg* m_pCurrentSubPage = nullptr;
};
