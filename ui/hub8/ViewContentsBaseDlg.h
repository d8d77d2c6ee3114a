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

// A section of a page: its id within the page, its height and its top in
// page coordinates.
struct PageSection {
    int id = 0;
    int height = 0;
    int y = 0;
};

// A page of the main frame: a scrolling page (content size and offsets of
// the kit's base) that the frame lends its scroll bars, made of sections
// stacked from the top, 15 pixels apart.
class CViewContents_BaseDlg : public kit8::CEvoScrollBkDCBaseDlg {
public:
    // The page-shown message, to the page's controller: wParam 1 when the
    // page is shown, 0 when it is hidden.
    static constexpr UINT kShown = 1000;
    // The kit's notifications passed on to the page's controller.
    static constexpr UINT kButtonClick = 100000;
    static constexpr UINT kSwitchChange = 100001;
    static constexpr int kSectionGap = 15;
    static constexpr int kPageWidth = 476;

    CViewContents_BaseDlg(UINT templateId, CWnd* parent, Model* parentModel = nullptr, int pageId = 0)
        : kit8::CEvoScrollBkDCBaseDlg(templateId, parent), m_pParentModel(parentModel), m_nPageId(pageId) {
        m_nContentWidth = kPageWidth;
    }

    virtual void OnSectionHook(PageSection section) { (void)section; }
    virtual void OnActivate(bool shown) { (void)shown; }
    virtual void DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
        (void)dc, (void)id, (void)height, (void)y, (void)pageWidth;
    }
    virtual void CreateSection(PageSection section) { (void)section; }
    virtual void LayoutSection(PageSection section) { (void)section; }

    int PageId() const noexcept { return m_nPageId; }
    void DrawBackground(CDC* dc, int width, int height) override;

    // Appends {id, height, y} below the sections listed; the content height
    // stays until RecalcSectionOffsets.
    void AddSection(int id, int height);
    // Every section's y from those before it; the content height below the
    // last one (0 for none).
    void RecalcSectionOffsets();
    void CreateSections();
    const std::vector<PageSection>& Sections() const noexcept { return m_sections; }

    // The title (15 px bold, black) at rect's (left + 18, top + 21) on a
    // white rect; the title line's rectangle in client coordinates is kept
    // in m_rcTitle.
    void DrawPageTitle(CDC* dc, const CString& title, RECT rect);
    // A description (12 px, 0x222222) at rect's (left + 18, top + 20), as
    // wide as rect less 36 (and less 200 more with m_bNarrowText), as high as
    // it measures.
    void DrawPageText(CDC* dc, const CString& text, RECT rect);

    Model* m_pParentModel;
    int m_nPageId;
    int m_bNarrowText = 0;
    RECT m_rcTitle = {};

protected:
    BOOL OnInitDialog() override;
    // Enter and Esc never close a page.
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    std::vector<PageSection> m_sections;
};

// A feature sub-page of a category page, filed and shown under its number.
class CViewContentsChild_BaseDlg : public CViewContents_BaseDlg {
public:
    CViewContentsChild_BaseDlg(UINT templateId, CWnd* parent, int number)
        : CViewContents_BaseDlg(templateId, parent), m_nSubPageNumber(number) {}
    // Creates the window from the sub-page's template.
    BOOL CreateWindowIn(CWnd* parent) { return Create(m_nIDTemplate, parent); }
    int m_nSubPageNumber;
};

// The skinned scroll bar of the frame, the category pages and the popups:
// hidden, with the window name "Scroll Bar" or "HScroll Bar", its track and
// thumb pictures, and `visible` as its page size.
kit8::CEvoScrollBar* CreatePageScrollBar(CWnd* parent, bool vertical, UINT id, const RECT& rect, int visible);

// A category page: tabs across the top (103 x 94 each), the current
// sub-page below them, with the page's own scroll bars beside it when its
// content does not fit.
class CViewContentsExt01_BaseDlg : public CViewContents_BaseDlg {
public:
    static constexpr int kTabWidth = 103;
    static constexpr int kTabHeight = 94;
    static constexpr int kBandHeight = 94;
    static constexpr int kFirstSectionHeight = 15;
    static constexpr int kBarSize = 19;
    static constexpr UINT kVScrollBarId = 101, kHScrollBarId = 102;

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
    // Places the sub-page below the band, narrower or lower by a bar where
    // its content is taller or wider than the room; the bars go beside it
    // bound to it, or are hidden and reset.
    virtual void LayoutSubPage(CViewContentsChild_BaseDlg* page);
    kit8::CEvoScrollBar* SubPageVerticalBar() const noexcept { return m_pSubVScrollBar; }
    kit8::CEvoScrollBar* SubPageHorizontalBar() const noexcept { return m_pSubHScrollBar; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    // Tabs along the top, the current sub-page below their band.
    void LayoutTabsAndSubPage();
    void AddSubPage(CViewContentsChild_BaseDlg* page, kit8::CEvoTextButton* tab);
    void DestroySubPages();

    std::vector<kit8::CEvoTextButton*> m_tabs;
    std::vector<CViewContentsChild_BaseDlg*> m_subPages;
    CViewContentsChild_BaseDlg* m_pCurrentSubPage = nullptr;
    // Lent to the shown sub-page.
    kit8::CEvoScrollBar* m_pSubVScrollBar = nullptr;
    kit8::CEvoScrollBar* m_pSubHScrollBar = nullptr;
};
