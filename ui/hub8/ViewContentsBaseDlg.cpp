/*
 * Supplies the common ground of the pages: the stacking of sections, title and text drawing, and a
 * tabbed page that hosts sub-pages. The tabbed dialog owns its tabs, its sub-pages and a single
 * pair of scroll bars, which ShowSubPage lends to the current sub-page. LayoutSubPage decides
 * which bars that page needs and places everything, both on a switch and on each resize. The bars
 * must therefore exist before the first sub-page is shown, and DestroySubPages takes them back
 * before it deletes anything.
 */
#include "ViewContentsBaseDlg.h"

#include "hub_module.h"
#include "resource.h"

#include <kit8/module_look.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>

void CViewContents_BaseDlg::DrawBackground(CDC* dc, int width, int height) {
    const RECT all = {0, 0, width, height};
    ::FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
}

BOOL CViewContents_BaseDlg::OnInitDialog() {
    kit8::CEvoScrollBkDCBaseDlg::OnInitDialog();
    // Keeps the page's own painting out of the areas its child windows cover, so a background
    // redraw does not wipe over them.
    ModifyStyle(0, WS_CLIPCHILDREN);
    ApplyRightToLeftLayout(m_hWnd);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CViewContents_BaseDlg, kit8::CEvoScrollBkDCBaseDlg)
    ON_WM_SIZE()
END_MESSAGE_MAP()

void CViewContents_BaseDlg::AddSection(int id, int height) {
    // A new section starts below all earlier ones, with a gap after each. After sections of 100
    // and 50 the third starts at 150 plus two gaps. The content height is not touched here;
    // RecalcSectionOffsets sets it.
    int y = 0;
    for (const PageSection& section : m_sections) y += section.height + kSectionGap;
    m_sections.push_back({id, height, y});
}

// Needed after a section's height has changed, since every later offset depends on it. The gap
// after the last section is counted in the content height too.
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

// The scroll state and the background are brought to the new size before the sections are laid
// out, and the repaint is requested last so that it shows the finished layout.
void CViewContents_BaseDlg::OnSize(UINT type, int cx, int cy) {
    (void)type;
    Default();
    UpdateScrollBar(cx, cy);
    RebuildBackground(cx, cy);
    for (const PageSection& section : m_sections) LayoutSection(section);
    Invalidate(TRUE);
}

// Draws the title and also records where it lies, in m_rcTitle. The rectangle is updated for an
// empty title as well.
void CViewContents_BaseDlg::DrawPageTitle(CDC* dc, const CString& title, RECT rect) {
    HDC hdc = dc->GetSafeHdc();
    ::FillRect(hdc, &rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // The text is inset by 18 on the left and right, hence 36 off the width. A rect from 0 to 500
    // gives x = 18 and width = 464.
    const float x = static_cast<float>(rect.left + 18), y = static_cast<float>(rect.top + 21);
    const float width = static_cast<float>(rect.right - rect.left - 36);
    if (!title.IsEmpty()) {
        Gdiplus::Graphics graphics(hdc);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        Gdiplus::Font font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 15.0f, Gdiplus::FontStyleBold);
        Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF000000));
        Gdiplus::StringFormat format;
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        graphics.DrawString(ovelui::DrawnText(title.GetString(), title.GetLength()).c_str(), -1, &font,
                            Gdiplus::RectF(x, y, width, 30.0f), &format, &ink);
    }
    // The scroll offsets are subtracted to turn content coordinates into window coordinates. The
    // left edge lies 232 further in than the text: for the rect from 0 to 500 with no scrolling,
    // the stored range runs from 250 to 482, and from 21 to 51 for a top of 0.
    m_rcTitle = {static_cast<LONG>(x) - m_nHPos + 232, static_cast<LONG>(y) - m_nVPos,
                 static_cast<LONG>(x + width) - m_nHPos, static_cast<LONG>(y) + 30 - m_nVPos};
}

void CViewContents_BaseDlg::DrawPageText(CDC* dc, const CString& text, RECT rect) {
    Gdiplus::Graphics graphics(dc->GetSafeHdc());
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::Font font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 12.0f, Gdiplus::FontStyleRegular);
    Gdiplus::SolidBrush ink(Gdiplus::Color(0xFF222222));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    // Narrow text gives up another 200 on the right: a rect 500 wide leaves 464 normally and 264
    // when narrow.
    const float width = static_cast<float>(rect.right - rect.left - 36 - (m_bNarrowText ? 200 : 0));
    Gdiplus::RectF measured;
    // Measured with the same font, format and width as the drawing below, so that the line breaks
    // agree and the height fits the wrapped text.
    if (graphics.MeasureString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
                               Gdiplus::RectF(0, 0, width, static_cast<float>(rect.bottom - rect.top)), &format,
                               &measured) != Gdiplus::Ok)
        measured.Height = 0;
    graphics.DrawString(
        ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
        Gdiplus::RectF(static_cast<float>(rect.left + 18), static_cast<float>(rect.top + 20), width, measured.Height),
        &format, &ink);
}

// Returns a new bar that the caller owns. It is created without WS_VISIBLE and so stays hidden
// until LayoutSubPage finds that it is needed.
kit8::CEvoScrollBar* CreatePageScrollBar(CWnd* parent, bool vertical, UINT id, const RECT& rect, int visible) {
    constexpr COLORREF kBarColour = 0xCACACA;
    // Track, then the thumb's start, middle and end: normal, pressed, hover.
    const UINT vertical_images[] = {IDP_VSCROLL_BACKGROUND,   IDP_VSCROLL_NORMAL_START,  IDP_VSCROLL_NORMAL_MIDDLE,
                                    IDP_VSCROLL_NORMAL_END,   IDP_VSCROLL_PRESSED_START, IDP_VSCROLL_PRESSED_MIDDLE,
                                    IDP_VSCROLL_PRESSED_END,  IDP_VSCROLL_HOVER_START,   IDP_VSCROLL_HOVER_MIDDLE,
                                    IDP_VSCROLL_HOVER_END};
    const UINT horizontal_images[] = {IDP_HSCROLL_BACKGROUND,  IDP_HSCROLL_NORMAL_START,  IDP_HSCROLL_NORMAL_MIDDLE,
                                      IDP_HSCROLL_NORMAL_END,  IDP_HSCROLL_PRESSED_START, IDP_HSCROLL_PRESSED_MIDDLE,
                                      IDP_HSCROLL_PRESSED_END, IDP_HSCROLL_HOVER_START,   IDP_HSCROLL_HOVER_MIDDLE,
                                      IDP_HSCROLL_HOVER_END};
    const UINT* images = vertical ? vertical_images : horizontal_images;
    auto* bar = new kit8::CEvoScrollBar;
    bar->m_bVertical = vertical ? 1 : 0;
    bar->m_crBackground = kBarColour;
    for (COLORREF& c : bar->m_crOther) c = kBarColour;
    bar->m_pBackground = kit8::LoadPngResource(images[0]);
    // Index 0 is the track, so the thumb images start at 1 with three for each state. State 2
    // (hover), part 1 (middle) gives 1 + 2 * 3 + 1 = 8. Both image arrays must keep this order.
    for (int state = 0; state < 3; ++state)
        for (int part = 0; part < 3; ++part)
            bar->m_pThumb[state][part] = kit8::LoadPngResource(images[1 + state * 3 + part]);
    bar->Create(nullptr, vertical ? L"Scroll Bar" : L"HScroll Bar", WS_CHILD, rect, parent, id);
    bar->SetPageSize(static_cast<float>(visible));
    return bar;
}

BEGIN_MESSAGE_MAP(CViewContentsExt01_BaseDlg, CViewContents_BaseDlg)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CViewContentsExt01_BaseDlg::~CViewContentsExt01_BaseDlg() { DestroySubPages(); }

BOOL CViewContentsExt01_BaseDlg::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    RECT r;
    GetClientRect(&r);
    // Both bars stop kBarSize short of the corner so that they do not overlap. These are starting
    // positions; LayoutSubPage moves the bars for the page that is shown.
    m_pSubVScrollBar = CreatePageScrollBar(this, true, kVScrollBarId,
                                           RECT{r.right - kBarSize, r.top, r.right, r.bottom - kBarSize},
                                           r.bottom - r.top);
    m_pSubHScrollBar = CreatePageScrollBar(this, false, kHScrollBarId,
                                           RECT{r.left, r.bottom - kBarSize, r.right - kBarSize, r.bottom},
                                           r.right - r.left);
    return TRUE;
}

// This class's message map catches WM_SIZE first, so the base handler has to be called explicitly.
// Before any sub-page exists, the layout step has nothing to place.
void CViewContentsExt01_BaseDlg::OnSize(UINT type, int cx, int cy) {
    CViewContents_BaseDlg::OnSize(type, cx, cy);
    LayoutTabsAndSubPage();
}

void CViewContentsExt01_BaseDlg::DestroySubPages() {
    // The bars first; the sub-pages they were lent to must not reach them.
    for (CViewContentsChild_BaseDlg* page : m_subPages) page->m_pVScrollBar = page->m_pHScrollBar = nullptr;
    // Each bar may still hold a sub-page in m_pNotifyWnd, which is another reason to remove the
    // bars while the pages are alive. Setting the pointers to null makes a second call harmless.
    for (kit8::CEvoScrollBar** bar : {&m_pSubVScrollBar, &m_pSubHScrollBar}) {
        if (!*bar) continue;
        if ((*bar)->GetSafeHwnd()) (*bar)->DestroyWindow();
        delete *bar;
        *bar = nullptr;
    }
    // For tabs and pages alike, the window is destroyed before its object is deleted.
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

// Takes ownership of both. The position in m_tabs decides where the tab is drawn.
void CViewContentsExt01_BaseDlg::AddSubPage(CViewContentsChild_BaseDlg* page, kit8::CEvoTextButton* tab) {
    m_tabs.push_back(tab);
    m_subPages.push_back(page);
}

// Passes the page's own showing or hiding on to the current sub-page only; the others were already
// deactivated by ShowSubPage.
void CViewContentsExt01_BaseDlg::OnActivate(bool shown) {
    if (!m_pCurrentSubPage) return;
    m_pCurrentSubPage->OnActivate(shown);
    if (shown && m_pCurrentSubPage->GetSafeHwnd()) m_pCurrentSubPage->Invalidate(FALSE);
}

// Hides and deactivates all other sub-pages before it shows the wanted one. If no page has the
// number, all are hidden and there is no current sub-page. Should two share a number, the first is
// shown.
void CViewContentsExt01_BaseDlg::ShowSubPage(int number) {
    m_pCurrentSubPage = nullptr;
    for (CViewContentsChild_BaseDlg* page : m_subPages) {
        if (page->m_nSubPageNumber == number && !m_pCurrentSubPage) {
            m_pCurrentSubPage = page;
            continue;
        }
        // Whether or not it shows now: a hidden category page's sub-pages
        // all read as invisible.
        page->OnActivate(false);
        if (page->GetSafeHwnd()) page->ShowWindow(SW_HIDE);
    }
    if (!m_pCurrentSubPage) return;
    // Comes before the positions are set below, because it gives the bars the total and page size
    // of the new sub-page.
    LayoutTabsAndSubPage();
    // The sub-page scrolls with this page's bars, at its own offsets.
    m_pCurrentSubPage->m_pVScrollBar = m_pSubVScrollBar;
    m_pCurrentSubPage->m_pHScrollBar = m_pSubHScrollBar;
    // The bars are shared, so they still stand where the previous sub-page left them. Each page
    // keeps its own offsets, and these are put back here.
    if (m_pSubVScrollBar && m_pSubVScrollBar->GetSafeHwnd()) m_pSubVScrollBar->SetPos(m_pCurrentSubPage->m_nVPos);
    if (m_pSubHScrollBar && m_pSubHScrollBar->GetSafeHwnd()) m_pSubHScrollBar->SetPos(m_pCurrentSubPage->m_nHPos);
    if (m_pCurrentSubPage->GetSafeHwnd()) {
        m_pCurrentSubPage->SetFocus();
        m_pCurrentSubPage->ShowWindow(SW_SHOW);
    }
    // Comes last, when the page is placed, visible and connected to its bars.
    m_pCurrentSubPage->OnActivate(true);
}

// An id that matches no tab leaves all of them unselected.
void CViewContentsExt01_BaseDlg::SelectTab(UINT id) {
    for (kit8::CEvoTextButton* tab : m_tabs)
        if (tab->GetSafeHwnd()) tab->SetSelected(static_cast<UINT>(tab->GetDlgCtrlID()) == id);
}

// Places tabs by list index, so the third one created starts at 2 * kTabWidth whatever its id.
// Does nothing until the window exists.
void CViewContentsExt01_BaseDlg::LayoutTabsAndSubPage() {
    if (!m_hWnd) return;
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i]->GetSafeHwnd())
            m_tabs[i]->MoveWindow(static_cast<int>(i) * kTabWidth, 0, kTabWidth, kTabHeight);
    if (m_pCurrentSubPage) LayoutSubPage(m_pCurrentSubPage);
}

void CViewContentsExt01_BaseDlg::LayoutSubPage(CViewContentsChild_BaseDlg* page) {
    if (!m_hWnd || !page || !page->GetSafeHwnd()) return;
    RECT r;
    GetClientRect(&r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    auto exists = [](kit8::CEvoScrollBar* bar) { return bar && bar->GetSafeHwnd(); };
    // The vertical bar is decided first, against the height below the tab band. If it is needed it
    // takes kBarSize from the width, and that alone can make the horizontal bar necessary.
    const bool vertical = exists(m_pSubVScrollBar) && page->m_nContentHeight > height - kBandHeight;
    const bool horizontal =
        exists(m_pSubHScrollBar) && page->m_nContentWidth > width - (vertical ? kBarSize : 0);
    page->MoveWindow(0, kBandHeight, width - (vertical ? kBarSize : 0),
                     height - kBandHeight - (horizontal ? kBarSize : 0));
    page->ShowWindow(SW_SHOW);
    page->Invalidate(FALSE);
    // Read after the move, so that the visible size given to the bars is the one the sub-page
    // really has.
    RECT placed;
    page->GetClientRect(&placed);
    auto place = [&](kit8::CEvoScrollBar* bar, bool needed, const RECT& at, int total, int visible) {
        if (!exists(bar)) return;
        // A bar that is not needed is also shrunk to nothing and reset, so no old scroll state
        // stays behind for the next page.
        if (!needed) {
            bar->ShowWindow(SW_HIDE);
            bar->MoveWindow(0, 0, 0, 0);
            bar->Reset();
            bar->ShowWindow(SW_HIDE);
            return;
        }
        bar->MoveWindow(at.left, at.top, at.right - at.left, at.bottom - at.top);
        // Directs the bar's notifications to the page now shown; otherwise it would still drive
        // the previous one.
        bar->m_pNotifyWnd = page;
        bar->m_fTotal = static_cast<float>(total);
        bar->ShowWindow(SW_SHOW);
        bar->SetPageSize(static_cast<float>(visible));
    };
    // The vertical bar starts below the tab band, and each bar leaves the corner free only when
    // the other is shown too.
    place(m_pSubVScrollBar, vertical,
          {r.right - kBarSize, r.top + kBandHeight, r.right, r.bottom - (horizontal ? kBarSize : 0)},
          page->m_nContentHeight, placed.bottom);
    place(m_pSubHScrollBar, horizontal,
          {r.left, r.bottom - kBarSize, r.right - (vertical ? kBarSize : 0), r.bottom}, page->m_nContentWidth,
          placed.right);
}
