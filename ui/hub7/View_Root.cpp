/*
 * Hosts the menu bar, the page dialogs and three shared scroll bars, and decides which pages exist
 * and which one is on show. When the dialog is initialised, the controller reads system values
 * through named commands, creates the supported pages, has the menu built from the resulting flags
 * and selects a first page. From then on it is driven by updates of the window model: page
 * requests change the page on show, and change notices are passed to the model of the page they
 * concern. The view owns the windows and does the layout, which runs again on every resize and
 * page change. Menu and root notify each other during a selection, and m_nSelecting stops that
 * loop.
 */
#include "View_Root.h"

#include "View_MenuBar.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>
#include <ovel/open_trace.h>
#include <ovel/unique_handle.h>
#include <widgets/scroll_bar.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kActiveView = "ACTIVE_VIEW";
constexpr const char* kShowView = "SHOW_VIEW";
constexpr const char* kChangeView = "CHANGE_VIEW";
constexpr const char* kFastBootAdvanced = "FB_ADVANCED";
constexpr const char* kChangeFlags[] = {"LCDBRIGHTNESSCHANGE", "SILENTMODECHANGE", "KBDBACKLITCHANGE",
                                        "WIRELESSCHANGE",      "SHIFTORACHANGE",   "FASTBOOTCHANGE",
                                        "WIFICHANGE",          "RESCANWIFI",       "MOBILEAPCHANGE",
                                        kChangeView,           kFastBootAdvanced};

constexpr int kFastBootPage = 14;
constexpr int kGeneralPage = 1;
constexpr int kDisplayPage = 6;
constexpr int kWirelessPage = 4;
// Also serves as the default for commands that do not exist, so an absent command and an
// unsupported feature take the same branch.
constexpr int kNotSupported = 2;

// Indexed directly by page number, 0 to 15. A null entry means that the page cannot be created.
PageViewMaker g_makers[16] = {};

int ReadInt(const Property& model, const char* key) {
    int value = 0;
    model.getValue(key, value);
    return value;
}

// Result 0 of the command, or `missing` when there is no such command.
int ReadCommand(const wchar_t* name, int missing) { return ovelapi::Push(name).Result(0, missing); }
// Whether the command exists; its result 0 in `value`.
bool ReadCommandIfPresent(const wchar_t* name, int& value) {
    // When the command is absent, `value` keeps what it held before, so callers must test the
    // return value first.
    const ovelapi::NamedCommand command = ovelapi::Push(name);
    if (!command.Got()) return false;
    value = command.Result(0);
    return true;
}

// The rows of `thumb` are the normal, pressed and hover pictures, in the order in which MakeBar
// hands them over.
struct BarSpec {
    const wchar_t* name;
    int orientation;
    UINT firstArrow[4];
    UINT secondArrow[4];
    COLORREF face;
    UINT thumb[3][4];
};
// The track picture of each bar's set (7077, 7106, 7139) is not drawn by the
// kit's bar, which paints its track in the face colour.
constexpr BarSpec kPageVBar = {L"Scroll Bar",
                               CEvoScrollBar::kVertical,
                               {7103, 7105, 7104, 7102},
                               {7088, 7090, 7089, 7087},
                               0xCACACA,
                               {{7099, 7081, 7078, 7084}, {7101, 7083, 7080, 7086}, {7100, 7082, 7079, 7085}}};
constexpr BarSpec kPageHBar = {L"HScroll Bar",
                               CEvoScrollBar::kHorizontal,
                               {7092, 7094, 7093, 7091},
                               {7096, 7098, 7097, 7095},
                               0xCACACA,
                               {{7113, 7107, 7116, 7110}, {7115, 7109, 7118, 7112}, {7114, 7108, 7117, 7111}}};
constexpr BarSpec kMenuVBar = {L"VScroll Bar",
                               CEvoScrollBar::kVertical,
                               {7136, 7138, 7137, 7135},
                               {7129, 7131, 7130, 7128},
                               0xF9F9F9,
                               {{7132, 7122, 7119, 7125}, {7134, 7124, 7121, 7127}, {7133, 7123, 7120, 7126}}};

// The bar is created without WS_VISIBLE and stays hidden until AttachBar shows it. A failed Create
// returns null, which the layout code accepts as having no such bar.
std::unique_ptr<CEvoScrollBar> MakeBar(const BarSpec& spec, const RECT& rect, CWnd* parent) {
    auto bar = std::make_unique<CEvoScrollBar>();
    bar->m_nOrientation = spec.orientation;
    std::copy(spec.firstArrow, spec.firstArrow + 4, bar->m_nFirstArrowIds);
    std::copy(spec.secondArrow, spec.secondArrow + 4, bar->m_nSecondArrowIds);
    for (COLORREF& c : bar->m_crColours) c = spec.face;
    if (!bar->Create(nullptr, spec.name, WS_CHILD, rect, parent, 0)) return nullptr;
    bar->SetThumbImages(spec.thumb[0][0], spec.thumb[0][1], spec.thumb[0][2], spec.thumb[0][3]);
    bar->SetThumbPressedImages(spec.thumb[1][0], spec.thumb[1][1], spec.thumb[1][2], spec.thumb[1][3]);
    bar->SetThumbHoverImages(spec.thumb[2][0], spec.thumb[2][1], spec.thumb[2][2], spec.thumb[2][3]);
    return bar;
}

// Negative sizes become 0, which matters when the client area is narrower than the space left of
// the page. A null pointer or a window not yet created is skipped.
void Place(CWnd* window, int x, int y, int width, int height) {
    if (window && window->m_hWnd)
        ::SetWindowPos(window->m_hWnd, nullptr, x, y, std::max(0, width), std::max(0, height),
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

void HideBar(CEvoScrollBar* bar) {
    if (!bar || !bar->m_hWnd) return;
    bar->ShowWindow(SW_HIDE);
    bar->Reset();
}

// The two page bars are shared by all pages, so owner and lengths are replaced whenever another
// page is laid out. The bar must not be null.
void AttachBar(CEvoScrollBar* bar, CWnd* owner, int content, int view) {
    bar->m_pOwner = owner;
    bar->m_fContentLength = static_cast<float>(content);
    bar->SetPageSize(static_cast<float>(view));
    bar->ShowWindow(SW_SHOW);
}

}  // namespace

// Makers have to be registered before the root dialog is created, because its initialisation
// already creates the pages. Numbers outside the table are ignored.
void SetPageViewMaker(int page, PageViewMaker maker) {
    if (page >= 0 && page < static_cast<int>(std::size(g_makers))) g_makers[page] = maker;
}

PageViewMaker GetPageViewMaker(int page) {
    return page >= 0 && page < static_cast<int>(std::size(g_makers)) ? g_makers[page] : nullptr;
}

// ---------------------------------------------------------------- view

const View_Root::PageRow View_Root::kPages[12] = {
    {1, 7143, 0, true},  {2, 7233, 1, false},  {3, 7248, 2, true},  {4, 7142, 3, true},
    {5, 7141, 4, false}, {6, 7309, 5, true},   {8, 7140, 6, false}, {9, 7379, 7, false},
    {10, 7502, 8, false}, {13, 7546, 3, false}, {14, 7549, 9, true}, {15, 7554, 3, true},
};

const View_Root::PageRow* View_Root::FindPageRow(int page) {
    for (const PageRow& row : kPages)
        if (row.page == page) return &row;
    return nullptr;
}

BEGIN_MESSAGE_MAP(View_Root, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

View_Root::View_Root(Model* windowModel) : CDialog(kTemplate, nullptr), View(windowModel) { Initialize(); }

// Windows are destroyed explicitly while this object's members, among them the models handed to
// the menu bar and the pages, still exist. The menu bar goes before the scroll bars because it
// keeps a raw pointer to one of them.
View_Root::~View_Root() {
    if (m_pMenuBar && m_pMenuBar->m_hWnd) m_pMenuBar->DestroyWindow();
    m_pMenuBar.reset();
    for (auto* bar : {&m_pVScrollBar, &m_pHScrollBar, &m_pMenuScrollBar}) {
        if (*bar && (*bar)->m_hWnd) (*bar)->DestroyWindow();
        bar->reset();
    }
    for (CreatedPage& p : m_Pages)
        if (p.view && p.view->m_hWnd) p.view->DestroyWindow();
    m_Pages.clear();
}

Controller* View_Root::CreateController() { return new Controller_Root(this); }

BOOL View_Root::OnInitDialog() {
    CDialog::OnInitDialog();
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

// Several pages can share a model: 4, 13 and 15 all map to index 3, and ProbePages creates at most
// one of those three. A model is available for every page in the table, whether or not its view
// was created.
Model* View_Root::PageModel(int page) {
    const PageRow* row = FindPageRow(page);
    return row ? &m_PageModels[row->modelIndex] : nullptr;
}

// The match is on the number the view itself carries in m_nPageId, not on the number stored beside
// it when the page was created.
CViewContents_BaseDlg* View_Root::FindPage(int pageId) const {
    for (const CreatedPage& p : m_Pages)
        if (p.view->m_nPageId == pageId) return p.view.get();
    return nullptr;
}

void View_Root::CreateMenuBar() {
    // The cast to View* comes first because the menu controller reads the pointer back as a View*;
    // storing the address of the whole object could point it at the wrong base.
    m_MenuModel.setValue("ROOT", reinterpret_cast<int*>(static_cast<View*>(this)));
    m_pMenuBar = std::make_unique<View_MenuBar>(&m_MenuModel);
    // Comes before Create, because OnInitDialog runs inside Create and already asks for the
    // controller.
    m_pMenuBar->Initialize();
    if (!m_pMenuBar->Create(View_MenuBar::kTemplate, this)) {
        // Without a menu bar the root carries on: the code that links, lays out or destroys it
        // tests the pointer first.
        m_pMenuBar.reset();
        return;
    }
    RECT client = {};
    GetClientRect(&client);
    Place(m_pMenuBar.get(), 0, 0, kMenuWidth, client.bottom);
    m_pMenuBar->ShowWindow(SW_SHOW);
}

// Needs both a table row and a registered maker. The levels, and for some rows the PC keys, are
// copied into the page's model before the maker runs, so a view can read them from its constructor
// on. If any step fails, the view is freed and no page is recorded.
bool View_Root::CreatePage(int page) {
    const PageRow* row = FindPageRow(page);
    const PageViewMaker maker = GetPageViewMaker(page);
    if (!row || !maker) return false;
    Model& pageModel = m_PageModels[row->modelIndex];
    const Model* window = GetModel();
    const char* levels[] = {"USERPRIV", "PROGRAMPRIV"};
    const char* pcKeys[] = {"PCTYPE", "PCMODELID"};
    if (window) {
        if (row->copiesPcKeys)
            for (const char* key : pcKeys) pageModel.SetValue(key, ReadInt(*window, key));
        for (const char* key : levels) pageModel.SetValue(key, ReadInt(*window, key));
    }
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub7: page %d", page);
    ovel::OpenTraceScope traced(what);
    std::unique_ptr<CViewContents_BaseDlg> view(maker(&pageModel));
    if (!view) return false;
    if (!view->Create(row->templateId, this)) return false;
    RECT client = {};
    GetClientRect(&client);
    // Only a starting position; ScrollTo sets the real one when the page is shown.
    Place(view.get(), kPageLeft, 0, client.right - 280, client.bottom - kBarSize);
    m_Pages.push_back({page, std::move(view)});
    return true;
}

void View_Root::CreateScrollBars() {
    RECT client = {};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    m_pVScrollBar = MakeBar(kPageVBar, {w - kBarSize, 0, w, h - kBarSize}, this);
    m_pHScrollBar = MakeBar(kPageHBar, {kPageLeft, h - kBarSize, w - kBarSize, h}, this);
    m_pMenuScrollBar = MakeBar(kMenuVBar, {kMenuWidth, 40, kPageLeft, h}, this);
    // Links both ways: the bar reports to the menu, and the menu passes its content length to the
    // bar.
    if (m_pMenuBar && m_pMenuScrollBar) {
        m_pMenuScrollBar->m_pOwner = m_pMenuBar.get();
        m_pMenuBar->m_pVScrollBar = m_pMenuScrollBar.get();
    }
}

bool View_Root::ShowPage(int page) {
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub7: show page %d", page);
    ovel::OpenTraceScope traced(what);
    // A page that does not exist changes nothing: the page on show stays.
    CViewContents_BaseDlg* shown = FindPage(page);
    if (!shown) return false;
    // The other pages are deactivated and hidden before the new one is laid out, so the shared
    // scroll bars have a single user.
    for (CreatedPage& p : m_Pages) {
        if (p.view.get() == shown) continue;
        p.view->OnActivate(false);
        p.view->ShowWindow(SW_HIDE);
    }
    // The first layout gives the bars this page's lengths, so the saved positions below are
    // clamped to its own range: a saved 300 with a maximum of 200 becomes 200.
    ScrollTo(page);
    shown->m_pVScrollBar = m_pVScrollBar.get();
    shown->m_pHScrollBar = m_pHScrollBar.get();
    if (m_pVScrollBar) m_pVScrollBar->SetScrollPos(std::clamp(shown->m_nVPos, 0, m_pVScrollBar->m_nMaxPos));
    if (m_pHScrollBar) m_pHScrollBar->SetScrollPos(std::clamp(shown->m_nHPos, 0, m_pHScrollBar->m_nMaxPos));
    // Set before activation, so that a resize of the root arriving meanwhile lays out the new page
    // and not the old one.
    m_nShownPage = page;
    shown->OnActivate(true);
    // Runs again because OnActivate may change the content sizes. The page is made visible only
    // after this, in its final place.
    ScrollTo(page);
    shown->SetFocus();
    shown->ShowWindow(SW_SHOW);
    return true;
}

// Lays out the menu and the given page for the current client size; despite the name it sets no
// scroll position for the page. If the page does not exist, the menu is still laid out.
void View_Root::ScrollTo(int page) {
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;

    if (m_pMenuBar && m_pMenuBar->m_hWnd) {
        // With 600 of buttons and a client height of 480 the menu needs its bar; resizing the menu
        // makes its own OnSize work out a scroll limit of 120.
        if (h < m_pMenuBar->m_nTotalHeight && m_pMenuScrollBar) {
            Place(m_pMenuBar.get(), 0, 0, kMenuWidth, h);
            Place(m_pMenuScrollBar.get(), kMenuWidth, 0, kBarSize, h);
            m_pMenuBar->m_pVScrollBar = m_pMenuScrollBar.get();
            AttachBar(m_pMenuScrollBar.get(), m_pMenuBar.get(), m_pMenuBar->m_nTotalHeight, h);
        } else {
            // With no bar needed, the menu widens over the bar's column. Scrolling to 0 brings
            // back buttons that an earlier, lower window had moved up.
            Place(m_pMenuBar.get(), 0, 0, kPageLeft, h);
            m_pMenuBar->ScrollMenuTo(0);
            HideBar(m_pMenuScrollBar.get());
        }
    }

    CViewContents_BaseDlg* view = FindPage(page);
    if (!view) return;
    // The vertical bar is decided first because it takes width from the page. A page 500 wide in a
    // space of exactly 500 needs no horizontal bar on its own, but does once the vertical bar has
    // taken kBarSize.
    const bool vertical = h < view->m_nVContentsSize;
    const bool horizontal = w - kPageLeft - (vertical ? kBarSize : 0) < view->m_nHContentsSize;
    const int pageWidth = w - kPageLeft - (vertical ? kBarSize : 0);
    const int pageHeight = h - (horizontal ? kBarSize : 0);
    Place(view, kPageLeft, 0, pageWidth, pageHeight);
    if (m_pVScrollBar) {
        if (vertical) {
            Place(m_pVScrollBar.get(), w - kBarSize, 0, kBarSize, pageHeight);
            AttachBar(m_pVScrollBar.get(), view, view->m_nVContentsSize, pageHeight);
        } else {
            HideBar(m_pVScrollBar.get());
        }
    }
    if (m_pHScrollBar) {
        if (horizontal) {
            Place(m_pHScrollBar.get(), kPageLeft, h - kBarSize, pageWidth, kBarSize);
            AttachBar(m_pHScrollBar.get(), view, view->m_nHContentsSize, pageWidth);
        } else {
            HideBar(m_pHScrollBar.get());
        }
    }
}

// Only activation is passed on, and only to the page on show; with no such page nothing happens.
void View_Root::ActivateContents(bool active) {
    if (!active) return;
    if (CViewContents_BaseDlg* view = FindPage(m_nShownPage)) view->OnActivate(true);
}

// Written without a notification: the menu reads all the flags together when ProbePages raises
// MAKE_MENU.
void View_Root::SetPageFlag(const char* key) { m_MenuModel.SetValue(key, 1); }

// A page request ("ACTIVE_VIEW") is shown by the controller's routing, which
// this view's notification would otherwise double: one selection activates
// its page once.
void View_Root::OnModelUpdate(Subject*) {}

void View_Root::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client = {};
    GetClientRect(&client);
    // What the menu, the page and the bars leave uncovered (no page yet).
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // With both bars visible, each stops kBarSize short of the far edge, leaving a square in the
    // corner that neither covers.
    const bool bothBars = m_pVScrollBar && m_pHScrollBar && m_pVScrollBar->m_hWnd && m_pHScrollBar->m_hWnd &&
                          m_pVScrollBar->IsWindowVisible() && m_pHScrollBar->IsWindowVisible();
    if (bothBars) {
        const RECT corner = {client.right - kBarSize, client.bottom - kBarSize, client.right, client.bottom};
        const ovel::UniqueBrush brush(::CreateSolidBrush(kCornerColour));
        ::FillRect(dc, &corner, brush.get());
    }
    ::EndPaint(m_hWnd, &ps);
}

// Can arrive while the dialog is still being built; ScrollTo skips whatever does not exist yet.
void View_Root::OnSize(UINT, int, int) {
    Default();
    ScrollTo(m_nShownPage);
}

// ---------------------------------------------------------------- controller

Controller_Root::Controller_Root(View_Root* view) : Controller(view), m_pRoot(view) {
    if (Model* model = GetModel()) {
        // Nothing is requested or on show until a page has been shown.
        model->SetValue(kActiveView, 0);
        model->SetValue(kShowView, 0);
        for (const char* key : kChangeFlags) model->SetValue(key, 0);
    }
}

int Controller_Root::Key(const char* key) const {
    const Model* model = GetModel();
    return model ? ReadInt(*model, key) : 0;
}

LRESULT Controller_Root::OnMsg(HWND, UINT code, WPARAM, LPARAM) {
    if (code != WM_INITDIALOG) return 0;
    BuildMenu();
    Model* model = GetModel();
    // Level 2 starts on page 14, any other level on page 1. BuildMenu has to run first because it
    // stores USERPRIV and creates the pages.
    const int first = Key("USERPRIV") == 2 ? kFastBootPage : kGeneralPage;
    if (model) model->SetValue(kActiveView, first);
    SelectPage(first);
    // A first page that does not exist leaves no request pending.
    if (model) model->SetValue(kActiveView, 0);
    return 0;
}

// The order matters. Page creation copies the levels and the PC type, so these are stored first.
// The menu bar's controller clears the button flags when constructed, so it comes before
// ProbePages sets them. The scroll bars come last because one of them is linked to the menu bar.
void Controller_Root::BuildMenu() {
    if (Model* model = GetModel()) {
        model->SetValue("PCTYPE", ReadCommand(L"CmdPCInfo::GetPCType", 0));
        model->SetValue("PCMODELID", ReadCommand(L"CmdPCInfo::GetPCModeID", 0));
        model->SetValue("USERPRIV", ReadCommand(L"CmdGetUserPermissionLevel", 0));
        model->SetValue("PROGRAMPRIV", ReadCommand(L"CmdGetProgramPermissionLevel", 0));
    }
    wchar_t line[80];
    std::swprintf(line, std::size(line), L"Controller_Root::initialize() : USERPRIV : %d\n", Key("USERPRIV"));
    ::OutputDebugStringW(line);
    ovel::OpenTrace::Mark("hub7: levels read");
    m_pRoot->CreateMenuBar();
    ovel::OpenTrace::Mark("hub7: menu bar");
    ProbePages();
    ovel::OpenTrace::Mark("hub7: pages");
    m_pRoot->CreateScrollBars();
    ovel::OpenTrace::Mark("hub7: scroll bars");
}

void Controller_Root::ProbePages() {
    // The flag is set only if the page was really created, so no button appears for a page that
    // failed.
    auto create = [this](int page, const char* flag) {
        if (m_pRoot->CreatePage(page)) m_pRoot->SetPageFlag(flag);
    };
    const int pcType = Key("PCTYPE");
    // Shared by the checks below. Each tests that the command exists before looking at the status,
    // so a value left by an earlier check is never used.
    int status = 0;
    if (Key("USERPRIV") == 2) create(kFastBootPage, "MAKE_BUTTON_FB");
    create(kGeneralPage, "MAKE_BUTTON_GEN");
    if (ReadCommandIfPresent(L"CmdExpressCache::GetStatus", status) && status != kNotSupported)
        create(2, "MAKE_BUTTON_EC");
    create(3, "MAKE_BUTTON_PM");
    // Types 1, 2 and 4 get page 4 if wireless is supported, otherwise page 15 if the modem is.
    // Type 3 can get page 13, and other types get none of them. All three raise the same button
    // flag.
    if (pcType == 1 || pcType == 2 || pcType == 4) {
        const int wireless = ReadCommand(L"CmdWirelessNetwork::GetStatus", kNotSupported);
        const int modem = ReadCommand(L"CmdModem3G::GetStatus", kNotSupported);
        bool created = false;
        if (wireless != kNotSupported)
            created = m_pRoot->CreatePage(kWirelessPage);
        else if (modem != kNotSupported)
            created = m_pRoot->CreatePage(15);
        if (created) m_pRoot->SetPageFlag("MAKE_BUTTON_WLNET");
    } else if (pcType == 3) {
        if (ReadCommandIfPresent(L"CmdMobileAP::GetStatus", status) && status != kNotSupported)
            create(13, "MAKE_BUTTON_WLNET");
    }
    // Stricter than the other checks: only status 0 creates this page, while most of the others
    // accept anything except kNotSupported.
    if (ReadCommandIfPresent(L"CmdWiredNetwork::GetStatus", status) && status == 0) create(5, "MAKE_BUTTON_WNET");
    create(kDisplayPage, "MAKE_BUTTON_DP");
    create(8, "MAKE_BUTTON_WP");
    if (ReadCommandIfPresent(L"CmdAurivox::GetAurivoxSupport", status) && status == 1) create(9, "MAKE_BUTTON_SND");
    if (ReadCommandIfPresent(L"CmdGameMode::GetStatus", status) && status != kNotSupported && pcType == 3)
        create(10, "MAKE_BUTTON_MS");
    Model& menu = m_pRoot->MenuModel();
    // Raised once all flags are set, then cleared without notifying. The rebuild appends buttons,
    // so a later update that still saw 1 would add them a second time.
    menu.SetValue("MAKE_MENU", 1);
    menu.Notify();
    menu.SetValue("MAKE_MENU", 0);
}

// Shows the page first and tells the menu afterwards; if the page does not exist, the menu and
// SHOW_VIEW stay unchanged. For page 6, the menu marks button 1016 and sends ACTIVE_VIEW 6 back to
// this controller, which ignores it because m_nSelecting is 6.
bool Controller_Root::SelectPage(int page) {
    if (!m_pRoot->ShowPage(page)) return false;
    if (Model* model = GetModel()) model->SetValue(kShowView, page);
    Model& menu = m_pRoot->MenuModel();
    // Saved and restored so that a selection made from inside another one's notification leaves
    // the outer value in place.
    const int outer = m_nSelecting;
    m_nSelecting = page;
    menu.SetValue("ACTIVE_MENU", page);
    menu.Notify();
    menu.SetValue("ACTIVE_MENU", 0);
    m_nSelecting = outer;
    return true;
}

void Controller_Root::PulseOnPage(int page, const char* key) {
    Model* model = m_pRoot->PageModel(page);
    if (!model) return;
    model->SetValue(key, 1);
    model->Notify();
    model->SetValue(key, 0);
}

// An update does not say which key changed, so the keys are tested in a fixed order: page request,
// page change, then change notices. At most one of them is handled per update.
void Controller_Root::OnModelUpdate(Subject*) {
    Model* model = GetModel();
    if (!model) return;
    const int active = Key(kActiveView);
    if (active > 0) {
        // The menu's answer to a selection that has shown its page already.
        if (active == m_nSelecting) return;
        // A click in the menu ends here. Its button is already marked, so the page is shown
        // directly; SelectPage would notify the menu again.
        if (m_pRoot->ShowPage(active)) model->SetValue(kShowView, active);
        return;
    }
    // Must stay below the ACTIVE_VIEW test. SelectPage makes the menu notify this model while
    // CHANGE_VIEW may still be set, and the nested update has to return above or it would select
    // again without end.
    if (const int change = Key(kChangeView)) {
        SelectPage(change);
        return;
    }
    // Goes to page 14 whichever page is on show, unlike the notices below.
    if (Key(kFastBootAdvanced)) {
        PulseOnPage(kFastBootPage, kFastBootAdvanced);
        return;
    }
    const int shown = Key(kShowView);
    // These notices are passed on only while the page they concern is on show. If several are set,
    // the first one tested wins.
    if (shown == kDisplayPage && Key("LCDBRIGHTNESSCHANGE") == 1) {
        PulseOnPage(kDisplayPage, "LCDBRIGHTNESSCHANGE");
    } else if (shown == kGeneralPage) {
        if (Key("SILENTMODECHANGE") == 1)
            PulseOnPage(kGeneralPage, "SILENTMODECHANGE");
        else if (Key("KBDBACKLITCHANGE") == 1)
            PulseOnPage(kGeneralPage, "KBDBACKLITCHANGE");
    } else if (shown == kWirelessPage) {
        Model* wireless = m_pRoot->PageModel(kWirelessPage);
        if (Key("WIRELESSCHANGE") == 1) {
            PulseOnPage(kWirelessPage, "WIRELESSCHANGE");
        } else if (Key("WIFICHANGE") == 1) {
            // Copied before the pulse, because the page is notified inside PulseOnPage and must
            // find the message value already there.
            if (wireless) wireless->SetValue("WIFICHANGEMESSAGE", Key("WIFICHANGEMESSAGE"));
            PulseOnPage(kWirelessPage, "WIFICHANGE");
        } else if (Key("MOBILEAPCHANGE") == 1) {
            if (wireless) wireless->SetValue("MOBILEAPCHANGEMESSAGE", Key("MOBILEAPCHANGEMESSAGE"));
            PulseOnPage(kWirelessPage, "MOBILEAPCHANGE");
        } else if (Key("RESCANWIFI") == 1) {
            PulseOnPage(kWirelessPage, "RESCANWIFI");
        }
    }
}
