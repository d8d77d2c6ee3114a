// What every page view of the settings window shares: a page on the page
// base that is also a View on its page model, renders its whole page (grey
// ground, title, sections) into one page image that painting and scrolling
// copy from, passes the kit's notifications to its controller, and tells the
// controller when it is shown or hidden. While renders are held
// (ovelui::RenderHold) the page image of a page not on show is rendered when
// the hold ends if the page is on show by then, else at its next render or
// paint.
#pragma once

#include "ViewContentsBaseDlg.h"

#include <ovelbase/Controller.h>
#include <ovelbase/Model.h>
#include <ovelbase/View.h>
#include <ovelui/deferred_render.h>

#include <string>

class PageViewFrame : public CViewContents_BaseDlg, public View {
public:
    // View codes to the controller beyond WM_INITDIALOG and kShown.
    static constexpr UINT kButtonClick = 100000;
    static constexpr UINT kSwitchChange = 100001;
    static constexpr UINT kComboChange = 100002;
    static constexpr COLORREF kPageFill = RGB(200, 200, 200);

    // How a page reports its showing and hiding to its controller.
    enum HideNotice {
        kNoHideNotice,
        kAlwaysHideNotice,         // 1000 with wParam 0 on every hiding
        kInitialisedHideNotice,    // only once the page was initialised
    };
    struct Activation {
        bool layoutAfterInitialise = false;  // UpdateLayout after WM_INITDIALOG
        bool renderOnShow = false;           // page image rebuilt and shown after 1000
        HideNotice hideNotice = kNoHideNotice;
        // A first showing that initialises sends no 1000; later showings do
        // once the initialisation key is not 0.
        bool noticeOnlyOnceInitialised = false;
    };

    struct Layout {
        UINT templateId;
        int pageId;
        int contentHeight;
        int contentWidth;
        const char* code;      // "GEN": the initialisation key is "GEN_INITIALIZE"
        const wchar_t* title;  // language text key of the page title
        Activation activation;
    };

    // The derived page's constructor builds its members, then calls
    // Initialize() (which makes its controller).
    PageViewFrame(Model* pageModel, const Layout& layout);
    ~PageViewFrame() override;

    void OnModelUpdate(Subject*) override {}

    // The page image (after the first render of an initialised page); a
    // render that waits runs first.
    CDC* PageImage();
    bool PageImageWaiting() const noexcept { return m_waitingRender.IsWaiting(); }
    const std::string& InitialiseKey() const noexcept { return m_InitialiseKey; }
    int Initialised() const;

    void DrawSectionBackground(CDC* dc, int cx, int cy) override;
    void OnActivate(bool shown) override;
    void RenderBackground(int cx, int cy) override;
    void UpdateLayout() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT SendToController(UINT code, WPARAM wParam, LPARAM lParam);
    // Page steps after 1000 and on hiding, for pages that have them.
    virtual void AfterShown() {}
    virtual void AfterHidden() {}
    // Moves of controls outside the sections, before the sections' layout.
    virtual void LayoutPageControls(int /*cx*/, int /*cy*/) {}
    void DeletePageImage();
    // Draws what the page shows beyond its title and sections into the page
    // image just rendered at (cx, cy).
    virtual void DrawPageExtras(CDC* /*image*/, int /*cx*/, int /*cy*/) {}

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnButtonClicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSwitchChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnComboChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    Activation m_Activation;
    CString m_TitleKey;

private:
    void RenderAtClientSize();

    std::string m_InitialiseKey;
    ovelui::DeferredRender m_waitingRender{[this] { RenderAtClientSize(); }};
    CBitmap m_PageBitmap;
    CBitmap* m_pOldBitmap = nullptr;
};
