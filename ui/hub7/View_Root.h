// The client area of the settings window: the menu bar on the left, the page
// on show to its right with the page scroll bars. Its controller probes which
// pages this notebook gets, creates them once, and relays the window model's
// change pulses to the page that is on show.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelmfc/ovelmfc.h>

#include <array>
#include <memory>
#include <vector>

class CEvoScrollBar;
class View_MenuBar;

// Makes the view of one page on its page model (the view builds its
// controller); the root view then creates its window. A page without a
// maker is not created.
using PageViewMaker = CViewContents_BaseDlg* (*)(Model* pageModel);
void SetPageViewMaker(int page, PageViewMaker maker);
PageViewMaker GetPageViewMaker(int page);

class View_Root : public CDialog, public View {
public:
    static constexpr UINT kTemplate = 7059;
    static constexpr int kMenuWidth = 242;
    static constexpr int kBarSize = 19;
    static constexpr int kPageLeft = kMenuWidth + kBarSize;
    static constexpr COLORREF kCornerColour = RGB(110, 110, 110);

    // One row of the page table.
    struct PageRow {
        int page;
        UINT templateId;
        int modelIndex;     // into the page models
        bool copiesPcKeys;  // "PCTYPE" and "PCMODELID" besides the levels
    };
    static const PageRow kPages[12];
    static const PageRow* FindPageRow(int page);
    static constexpr int kPageModelCount = 10;

    explicit View_Root(Model* windowModel);
    ~View_Root() override;

    virtual void ActivateContents(bool active);
    virtual void ScrollTo(int page);

    void OnModelUpdate(Subject* subject) override;
    Controller* CreateController() override;

    void CreateMenuBar();
    bool CreatePage(int page);
    void CreateScrollBars();
    bool ShowPage(int page);
    void SetPageFlag(const char* key);

    Model& MenuModel() noexcept { return m_MenuModel; }
    // The model of a page of the table (pages 4, 13 and 15 share one); null
    // for other numbers.
    Model* PageModel(int page);
    // The created page with this page id, or null.
    CViewContents_BaseDlg* FindPage(int pageId) const;
    View_MenuBar* MenuBar() const noexcept { return m_pMenuBar.get(); }
    int ShownPage() const noexcept { return m_nShownPage; }
    CEvoScrollBar* PageVScrollBar() const noexcept { return m_pVScrollBar.get(); }
    CEvoScrollBar* PageHScrollBar() const noexcept { return m_pHScrollBar.get(); }
    CEvoScrollBar* MenuScrollBar() const noexcept { return m_pMenuScrollBar.get(); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct CreatedPage {
        int page;
        std::unique_ptr<CViewContents_BaseDlg> view;
    };

    Model m_MenuModel;
    std::array<Model, kPageModelCount> m_PageModels;
    std::unique_ptr<View_MenuBar> m_pMenuBar;
    std::vector<CreatedPage> m_Pages;
    int m_nShownPage = 0;
    std::unique_ptr<CEvoScrollBar> m_pVScrollBar;
    std::unique_ptr<CEvoScrollBar> m_pHScrollBar;
    std::unique_ptr<CEvoScrollBar> m_pMenuScrollBar;
};

class Controller_Root : public Controller {
public:
    explicit Controller_Root(View_Root* view);

    using Controller::OnMsg;
    LRESULT OnMsg(HWND hwnd, UINT code, WPARAM wParam, LPARAM lParam) override;
    void OnModelUpdate(Subject* subject) override;

    void BuildMenu();
    void ProbePages();
    // Shows the page; only then is it the page on show and marked in the
    // menu. False when there is no such page.
    bool SelectPage(int page);

private:
    int Key(const char* key) const;
    void PulseOnPage(int page, const char* key);

    View_Root* m_pRoot;
    // The page SelectPage has shown while the menu marks its button.
    int m_nSelecting = 0;
};
