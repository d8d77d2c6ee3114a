// The main frame of the settings window: the category menu bar on the left,
// the selected category's page on the right; it owns one model per
// category and creates the pages of the categories that exist.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <kit8/buttons.h>
#include <kit8/resources.h>
#include <kit8/scroll.h>
#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelmfc/ovelmfc.h>

#include <array>
#include <vector>

class CViewMenuBarDlg;

class CViewMain_BaseDlg : public CDialogEx, public View {
public:
    static constexpr int kFirstCategory = 104;
    static constexpr int kCategoryCount = 7;

    CViewMain_BaseDlg(UINT templateId, CWnd* parent, Model* windowModel);
    ~CViewMain_BaseDlg() override;

    void OnModelUpdate(Subject*) override {}
    Controller* CreateController() override;

    int ViewId() const noexcept { return m_nViewId; }
    // The model of a category id (104 General ... 110 Input).
    Model& CategoryModel(int id);
    CViewMenuBarDlg* MenuBar() const noexcept { return m_pMenuBar; }
    kit8::CEvoScrollBar* VerticalBar() const noexcept { return m_pVScrollBar; }
    kit8::CEvoScrollBar* HorizontalBar() const noexcept { return m_pHScrollBar; }
    const std::vector<CViewContents_BaseDlg*>& Pages() const noexcept { return m_pages; }
    int CurrentPageId() const noexcept { return m_nCurrentPageId; }

    virtual int CreatePage(int id) {
        (void)id;
        return 0;
    }
    virtual CViewContents_BaseDlg* GetCurrentPage() const;
    // 1 when a page with that id exists and was shown; every other page is
    // deactivated and hidden either way.
    virtual int ShowPage(int id);
    virtual void OnMenuSelect(int id) { ShowPage(id); }
    virtual void OnActivate(bool shown);
    virtual void LayoutPage(CViewContents_BaseDlg* page);
    virtual void DrawCorner(HDC dc);
    virtual void OnDestroyChildren();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void Paint(HDC dc, const RECT& client);
    void CreateScrollBars(const RECT& client);

    std::array<Model, kCategoryCount> m_categoryModels;
    int m_nViewId = 0;
    CViewMenuBarDlg* m_pMenuBar = nullptr;
    std::vector<CViewContents_BaseDlg*> m_pages;
    int m_nCurrentPageId = 0;
    kit8::CEvoScrollBar* m_pVScrollBar = nullptr;
    kit8::CEvoScrollBar* m_pHScrollBar = nullptr;
};

class CViewMain_FirstDlg : public CViewMain_BaseDlg {
public:
    CViewMain_FirstDlg(CWnd* parent, Model* windowModel);

    // Creates the frame and shows the first page; 0 when no category page
    // was created.
    BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
    int CreatePage(int id) override;

protected:
    BOOL OnInitDialog() override;
    void Paint(HDC dc, const RECT& client) override;

private:
    kit8::ImagePtr m_pTopBand;
};
