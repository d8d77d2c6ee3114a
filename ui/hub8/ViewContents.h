// The six category pages of the main frame (General, Boot, Power, Network,
// Display, Input): a tab per feature sub-page that their controller enables,
// created in a fixed order, the first one shown.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <ovelbase/Controller.h>
#include <ovelbase/View.h>

// One possible sub-page of a category page.
struct SubPageRow {
    const char* key;    // category-model key: non-zero creates the sub-page
    int number;         // the sub-page's own number
    UINT tabId;
    // Tab text key: the alternative one in the listed UI languages, or
    // when the category model's HASSHIFTORA is 1; a text without the S_
    // prefix is shown as written.
    const wchar_t* text;
    const wchar_t* alternativeText;
    const wchar_t* alternativeLanguages[2];
    bool alternativeWithShiftora;
    UINT images[5];  // normal, pressed, hover, disabled, selected
};

class CViewContents_Category : public CViewContentsExt01_BaseDlg, public View {
public:
    CViewContents_Category(UINT templateId, int pageId, CWnd* parent, Model* categoryModel, Model* windowModel,
                           const SubPageRow* rows, size_t rowCount);
    ~CViewContents_Category() override;

    void OnModelUpdate(Subject*) override {}
    // Creates the sub-page and tab of a number; 0 for a number not in the
    // page's table or whose sub-page is not built.
    virtual int CreateSubPage(int number);

    // The tab's text key in a UI language ("%04X").
    static const wchar_t* TabTextKey(const SubPageRow& row, const CString& language, bool hasShiftora);
    // The tab caption's pixel size for a text in a UI language.
    static int TabFontSize(const SubPageRow& row, const CString& text, const CString& language);

    // White, the tab band across the top at its own height.
    void DrawBackground(CDC* dc, int width, int height) override;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A new sub-page of the row, not yet created; null while the row's
    // sub-page is not part of the module.
    virtual CViewContentsChild_BaseDlg* MakeSubPage(const SubPageRow& row);
    // The controller message that makes the category controller write the
    // page keys (Network: 100007, sent before the sub-pages; 272 after).
    virtual UINT KeysMessage() const { return WM_INITDIALOG; }
    const SubPageRow* RowOfNumber(int number) const;
    const SubPageRow* RowOfTab(UINT id) const;
    int ReadKey(const char* key) const;
    int ReadFlag(const char* key) const;
    void ShowSubPageWithTab(int number, UINT tabId);

private:
    void CreateSection();

    const SubPageRow* m_rows;
    size_t m_rowCount;
    kit8::ImagePtr m_pBand;
};

class CViewContents_General : public CViewContents_Category {
public:
    CViewContents_General(CWnd* parent, Model* categoryModel, Model* windowModel);
    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override;
};

class CViewContents_Boot : public CViewContents_Category {
public:
    CViewContents_Boot(CWnd* parent, Model* categoryModel, Model* windowModel);
    Controller* CreateController() override;
};

class CViewContents_Power : public CViewContents_Category {
public:
    CViewContents_Power(CWnd* parent, Model* categoryModel, Model* windowModel);
    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override;
    int CreateSubPage(int number) override;

protected:
    CViewContentsChild_BaseDlg* MakeSubPage(const SubPageRow& row) override;

private:
    // The plan statuses the last CreateSubPage read: they choose the plan
    // page's form.
    int m_nPowerSaver = 0, m_nHighPerformance = 0;
};

class CViewContents_Network : public CViewContents_Category {
public:
    CViewContents_Network(CWnd* parent, Model* categoryModel, Model* windowModel);
    Controller* CreateController() override;
    static constexpr UINT kWriteKeys = 100007;

protected:
    BOOL OnInitDialog() override;
    UINT KeysMessage() const override { return kWriteKeys; }
};

class CViewContents_Display : public CViewContents_Category {
public:
    CViewContents_Display(CWnd* parent, Model* categoryModel, Model* windowModel);
    Controller* CreateController() override;
};

class CViewContents_Input : public CViewContents_Category {
public:
    CViewContents_Input(CWnd* parent, Model* categoryModel, Model* windowModel);
    Controller* CreateController() override;
    void OnModelUpdate(Subject*) override;
};
