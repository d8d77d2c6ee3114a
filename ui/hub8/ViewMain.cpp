/*
 * Builds the settings frame: a menu at the left and, beside it, one page at a time that borrows
 * the frame's two scroll bars. During dialog initialisation the base class makes the menu and
 * bars, then CViewMain_FirstDlg adds a page and a button for each enabled category; its Create
 * then shows the first page. A menu click ends in ShowPage, which hides the other pages, lets
 * LayoutPage size everything and binds the bars to the new page. The frame owns the menu, pages
 * and bars and frees them in OnDestroyChildren.
 */
#include "ViewMain.h"

#include "Controller_Contents.h"
#include "ViewContents.h"
#include "ViewMenuBarDlg.h"
#include "hub_module.h"
#include "pages/Contents_Sound.h"
#include "resource.h"

#include <ovel/open_trace.h>
#include <ovel/unique_handle.h>

#include <algorithm>
#include <utility>

#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>

namespace {

constexpr int kMenuLeft = 1;
constexpr int kMenuTop = 4;
constexpr int kMenuWidth = 220;
constexpr int kMenuWideWidth = 240;
// Leaves 19 pixels free before the page: the menu then spans 1 to 222 and the page starts at 241,
// whereas the wide menu ends exactly there.
constexpr int kMenuNarrowWidth = 221;
constexpr int kPageLeft = 241;
constexpr int kPageTop = 4;
constexpr int kBarSize = 19;
constexpr COLORREF kCornerColour = 0x6E6E6E;

struct Category {
    int id;
    // Key in the window model; any value but 0 gives the category a page and a button.
    const char* enableKey;
    UINT pageTemplate;
};
// The order here is the order of the pages and buttons. A new category also needs a case in
// CreatePage, an entry in the menu bar's kMenu and a higher kCategoryCount.
constexpr Category kCategories[] = {
    {104, "GENERAL_MENU", IDD_PAGE_GENERAL}, {105, "BOOT_MENU", IDD_PAGE_BOOT},
    {106, "POWER_MENU", IDD_PAGE_POWER},     {107, "NETWORK_MENU", IDD_PAGE_NETWORK},
    {108, "DISPLAY_MENU", IDD_PAGE_DISPLAY}, {109, "SOUND_MENU", IDD_PAGE_SOUND},
    {110, "INPUT_MENU", IDD_PAGE_INPUT},
};

}  // namespace

// ---------------------------------------------------------------- base

CViewMain_BaseDlg::CViewMain_BaseDlg(UINT templateId, CWnd* parent, Model* windowModel)
    : CDialogEx(templateId, parent), View(windowModel) {
    Initialize();
}

// The pages were handed pointers into m_categoryModels, so they must be deleted here, before the
// members are destroyed.
CViewMain_BaseDlg::~CViewMain_BaseDlg() { OnDestroyChildren(); }

Controller* CViewMain_BaseDlg::CreateController() { return new Controller_Main_BaseDlg(this); }

// Ids map to the array by their distance from 104, so 109 gives index 5. An id outside 104 to 110
// gets the first model instead of an exception from at().
Model& CViewMain_BaseDlg::CategoryModel(int id) {
    const int index = id - kFirstCategory;
    return m_categoryModels.at(static_cast<size_t>(index >= 0 && index < kCategoryCount ? index : 0));
}

BOOL CViewMain_BaseDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();
    // Keeps the full-client copy in WM_PAINT from drawing over the menu, the page and the bars.
    ModifyStyle(0, WS_CLIPCHILDREN);
    ApplyRightToLeftLayout(m_hWnd);
    RECT client;
    GetClientRect(&client);
    m_pMenuBar = new CViewMenuBarDlg(this, GetModel());
    if (m_pMenuBar->Create(IDD_MENUBAR, this)) {
        m_pMenuBar->MoveWindow(kMenuLeft, kMenuTop, kMenuWidth, client.bottom - 1);
        m_pMenuBar->ShowWindow(SW_SHOW);
    }
    CreateScrollBars(client);
    // The controller sees this message before CViewMain_FirstDlg::OnInitDialog reads the enable
    // keys from the window model.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    ovel::OpenTrace::Mark("hub8: frame keys read");
    return TRUE;
}

// These rectangles are provisional; LayoutPage moves the bars or hides them whenever a page is
// shown or the frame is resized.
void CViewMain_BaseDlg::CreateScrollBars(const RECT& c) {
    m_pVScrollBar = CreatePageScrollBar(this, true, 101, {c.right - kBarSize, c.top, c.right, c.bottom - kBarSize},
                                        c.bottom - c.top);
    m_pHScrollBar = CreatePageScrollBar(this, false, 102, {c.left + 240, c.bottom - kBarSize, c.right - kBarSize, c.bottom},
                                        c.right - c.left);
}

CViewContents_BaseDlg* CViewMain_BaseDlg::GetCurrentPage() const {
    for (CViewContents_BaseDlg* page : m_pages)
        if (page->PageId() == m_nCurrentPageId) return page;
    return nullptr;
}

// The loop hides the other pages before it is known whether the id exists. For an unknown id the
// result is 0, and the current id and the menu selection stay as they were.
int CViewMain_BaseDlg::ShowPage(int id) {
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub8: show page %d", id);
    ovel::OpenTraceScope traced(what);
    CViewContents_BaseDlg* shown = nullptr;
    for (CViewContents_BaseDlg* page : m_pages) {
        if (page->PageId() == id) {
            if (!shown) shown = page;
            continue;
        }
        page->OnActivate(false);
        if (page->GetSafeHwnd()) page->ShowWindow(SW_HIDE);
    }
    if (!shown) return 0;
    // Must come before the offsets are applied below, because it sets up or resets the bars for
    // this page's content.
    LayoutPage(shown);
    // The page scrolls with the frame's bars, at its own offsets.
    shown->m_pVScrollBar = m_pVScrollBar;
    shown->m_pHScrollBar = m_pHScrollBar;
    // The bars are shared, so without this they would still stand where the previous page left
    // them. The offset is held within the bar's present range, which may have shrunk since the
    // page was last shown.
    const std::pair<kit8::CEvoScrollBar*, int> bars[] = {{m_pVScrollBar, shown->m_nVPos}, {m_pHScrollBar, shown->m_nHPos}};
    for (auto [bar, offset] : bars) {
        if (!bar || !bar->GetSafeHwnd()) continue;
        bar->SetPos(std::clamp(offset, 0, bar->m_nMaxPos));
        bar->Invalidate(FALSE);
    }
    if (shown->GetSafeHwnd()) {
        shown->SetFocus();
        shown->ShowWindow(SW_SHOW);
    }
    // Set before OnActivate so that GetCurrentPage already returns the new page there.
    m_nCurrentPageId = id;
    shown->OnActivate(true);
    // Marks the button when the page was not chosen by a click, as for the first page. After a
    // click the menu has this id already and returns at once.
    if (m_pMenuBar) m_pMenuBar->SelectButton(id);
    return 1;
}

void CViewMain_BaseDlg::OnActivate(bool shown) {
    if (!shown) return;
    if (CViewContents_BaseDlg* page = GetCurrentPage()) page->OnActivate(true);
}

// Works from the current client size, so it can be repeated at will. With a client of 800 x 600
// and a page of 476 x 900, only the vertical bar is needed: the page becomes 539 x 595 at (241, 4)
// and the bar spans x 780 to 799.
void CViewMain_BaseDlg::LayoutPage(CViewContents_BaseDlg* page) {
    RECT c;
    GetClientRect(&c);
    const int h = c.bottom - c.top;
    if (m_pMenuBar && m_pMenuBar->GetSafeHwnd()) {
        // Seven buttons need 420 pixels, so a client 400 high gets the narrow menu. When all
        // buttons fit, the scroll offset goes back to 0, or the top ones could stay out of view.
        if (m_pMenuBar->ContentHeight() > h) {
            m_pMenuBar->MoveWindow(kMenuLeft, kMenuTop, kMenuNarrowWidth, h - 5);
        } else {
            m_pMenuBar->MoveWindow(kMenuLeft, kMenuTop, kMenuWideWidth, h - 5);
            m_pMenuBar->ScrollTo(0);
        }
    }
    if (!page || !page->GetSafeHwnd()) return;
    const bool vertical = page->m_nContentHeight > h;
    // A vertical bar takes width from the page and can so call for a horizontal one: at 720 pixels
    // wide, a 476 page fits into 480, but not into the 461 left beside the bar.
    const bool horizontal = page->m_nContentWidth > c.right - (vertical ? kBarSize : 0) - c.left - 240;
    const int right = c.right - (vertical ? 20 : 1);
    const int bottom = c.bottom - (horizontal ? 20 : 1);
    page->MoveWindow(kPageLeft, kPageTop, right - kPageLeft, bottom - kPageTop);
    page->ShowWindow(SW_SHOW);
    // Read after the move, since the bars take the page's new client size as their visible part.
    RECT pageRect;
    page->GetClientRect(&pageRect);
    auto place = [&](kit8::CEvoScrollBar* bar, bool needed, const RECT& at, int total, int visible) {
        if (!bar || !bar->GetSafeHwnd()) return;
        if (!needed) {
            bar->ShowWindow(SW_HIDE);
            bar->MoveWindow(0, 0, 0, 0);
            bar->Reset();
            bar->m_fTotal = bar->m_fVisible = 0;
            return;
        }
        bar->MoveWindow(at.left, at.top, at.right - at.left, at.bottom - at.top);
        bar->m_pNotifyWnd = page;
        bar->m_fTotal = static_cast<float>(total);
        bar->ShowWindow(SW_SHOW);
        bar->SetPageSize(static_cast<float>(visible));
    };
    place(m_pVScrollBar, vertical, {c.right - 20, c.top + 4, c.right - 1, c.top + 4 + (horizontal ? h - 24 : h - 5)},
          page->m_nContentHeight, pageRect.bottom);
    const int hWidth = c.right - c.left - (vertical ? 260 : 241);
    place(m_pHScrollBar, horizontal, {c.left + 241, c.bottom - 20, c.left + 241 + hWidth, c.bottom - 6},
          page->m_nContentWidth, pageRect.right);
}

// Runs on WM_DESTROY and again from the destructor; the emptied list and the nulled pointers make
// the second run do nothing. Pages go before the bars they borrow.
void CViewMain_BaseDlg::OnDestroyChildren() {
    for (CViewContents_BaseDlg* page : m_pages) {
        if (page->GetSafeHwnd()) page->DestroyWindow();
        delete page;
    }
    m_pages.clear();
    m_nCurrentPageId = 0;
    auto destroy = [](auto*& child) {
        if (!child) return;
        if (child->GetSafeHwnd()) child->DestroyWindow();
        delete child;
        child = nullptr;
    };
    destroy(m_pMenuBar);
    destroy(m_pVScrollBar);
    destroy(m_pHScrollBar);
}

void CViewMain_BaseDlg::Paint(HDC dc, const RECT&) { DrawCorner(dc); }

// Fills the 19 x 19 square where the two bars meet, which neither covers; with one bar or none
// there is no such gap.
void CViewMain_BaseDlg::DrawCorner(HDC dc) {
    if (!m_pVScrollBar || !m_pHScrollBar || !m_pVScrollBar->IsWindowVisible() || !m_pHScrollBar->IsWindowVisible())
        return;
    RECT c;
    GetClientRect(&c);
    const RECT corner = {c.right - kBarSize, c.bottom - kBarSize, c.right, c.bottom};
    const ovel::UniqueBrush brush(::CreateSolidBrush(kCornerColour));
    ::FillRect(dc, &corner, brush.get());
}

LRESULT CViewMain_BaseDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // The template's hidden OK and Cancel: Enter and Escape do
            // nothing here.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return 0;
            break;
        // WM_PAINT covers the whole client area, so erasing first would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC screen = ::BeginPaint(m_hWnd, &ps);
            RECT client;
            GetClientRect(&client);
            if (client.right > 0 && client.bottom > 0) {
                const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(screen));
                const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, client.right, client.bottom));
                // Declared last and so destroyed first: the bitmap is deselected before it and the
                // memory DC are deleted.
                const ovel::SelectGuard select(memory.get(), bitmap.get());
                Paint(memory.get(), client);
                ::BitBlt(screen, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
            }
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        case WM_SIZE: {
            const LRESULT result = CDialogEx::WindowProc(message, wParam, lParam);
            // Until the first ShowPage the current id is 0 and no layout takes place.
            if (CViewContents_BaseDlg* page = GetCurrentPage()) LayoutPage(page);
            return result;
        }
        case WM_DESTROY: {
            // The base class handles the message first, while the child objects still exist.
            const LRESULT result = CDialogEx::WindowProc(message, wParam, lParam);
            OnDestroyChildren();
            return result;
        }
        default: break;
    }
    return CDialogEx::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- first frame

CViewMain_FirstDlg::CViewMain_FirstDlg(CWnd* parent, Model* windowModel)
    : CViewMain_BaseDlg(IDD_MAIN_FRAME, parent, windowModel), m_pTopBand(kit8::LoadPngResource(IDP_TOP_BAND)) {
    m_nViewId = 1;
}

BOOL CViewMain_FirstDlg::Create(UINT templateId, CWnd* parent) {
    if (!CDialogEx::Create(templateId, parent)) return FALSE;
    // OnInitDialog has already run inside the base Create, so the list is complete. If no category
    // is enabled the result is FALSE, although the frame's window exists.
    if (m_pages.empty()) return FALSE;
    ShowPage(m_pages.front()->PageId());
    return TRUE;
}

BOOL CViewMain_FirstDlg::OnInitDialog() {
    // Has to run first: it creates the menu bar that receives the buttons.
    CViewMain_BaseDlg::OnInitDialog();
    for (const Category& category : kCategories)
        if (GetModel()->GetValue(category.enableKey) != 0 && CreatePage(category.id) == 1 && m_pMenuBar)
            m_pMenuBar->AddMenuButton(category.id);
    return TRUE;
}

// Call it once per id: a second call would add another page under the same id, while
// GetCurrentPage finds only the first.
int CViewMain_FirstDlg::CreatePage(int id) {
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub8: page %d", id);
    ovel::OpenTraceScope traced(what);
    Model* window = GetModel();
    Model* category = &CategoryModel(id);
    CViewContents_BaseDlg* page = nullptr;
    switch (id) {
        case 104: page = new CViewContents_General(this, category, window); break;
        case 105: page = new CViewContents_Boot(this, category, window); break;
        case 106: page = new CViewContents_Power(this, category, window); break;
        case 107: page = new CViewContents_Network(this, category, window); break;
        case 108: page = new CViewContents_Display(this, category, window); break;
        case 109: page = new CViewContents_Sound(this, category); break;
        case 110: page = new CViewContents_Input(this, category, window); break;
        default: return 0;
    }
    UINT templateId = 0;
    for (const Category& c : kCategories)
        if (c.id == id) templateId = c.pageTemplate;
    // A page whose window could not be made stays in the list.
    if (page->Create(templateId, this)) {
        // A starting size only; LayoutPage sets the real one when the page is shown.
        RECT client;
        GetClientRect(&client);
        page->MoveWindow(kPageLeft, kPageTop, client.right - 260, client.bottom - 20);
    }
    // This list owns the page. Entries may lack a window, which is why the code that shows, lays
    // out or destroys pages tests GetSafeHwnd.
    m_pages.push_back(page);
    return 1;
}

void CViewMain_FirstDlg::Paint(HDC dc, const RECT& client) {
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    Gdiplus::Image* band = m_pTopBand.get();
    if (!band) return;
    Gdiplus::Graphics g(dc);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Three pixels high from y = 1, so the band ends just above the menu and the page, which start
    // at y = 4.
    ovelui::DrawStretched(g, band, Gdiplus::Rect(1, 1, client.right - 1, 3));
}
