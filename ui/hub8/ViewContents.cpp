/*
 * Builds the category pages from constant row tables and keeps each page's tabs and sub-pages in
 * step with its model. On dialog initialisation the controller is messaged first, then
 * CreateSection walks the rows, and CreateSubPage makes a page and a tab for each row whose key is
 * non-zero. Later changes arrive in two ways: a tab click comes through WindowProc, and a change
 * flag in the model comes through OnModelUpdate. Both end in ShowSubPage and a tab selection. The
 * derived classes supply the table, the controller and any special handling, while the base dialog
 * owns the created windows.
 */
#include "ViewContents.h"

#include "Controller_Contents.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "pages/ContentsChild_PM_PM.h"
#include "pages/FeatureSubPages.h"
#include "resource.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelmfc/langtext.h>
#include <ovel/open_trace.h>
#include <ovelui/stretch.h>

#include <cstdio>

namespace {

// The tab background is this one colour in all five button states, so only the images and the text
// colour set the selected tab apart.
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kTabText = RGB(0x22, 0x22, 0x22);
constexpr COLORREF kSelectedTabText = RGB(0xFB, 0xFF, 0xFF);

// clang-format off
const SubPageRow kGeneralRows[] = {
    {"SUB_GEN_UAC", 5, 124, L"S_GEN_UAC2", L"S_GEN_UAC_NEWLINE", {L"0412", L"041A"}, false, {8165, 8167, 8166, 8165, 8168}},
    {"SUB_GEN_KBD", 6, 125, L"S_GEN_KBD2", nullptr, {}, false, {8155, 8157, 8156, 8155, 8158}},
    {"SUB_GEN_SILENT", 7, 126, L"S_GEN_SILENT", L"S_GEN_LIBRARY", {}, true, {8160, 8162, 8161, 8160, 8163}},
    {"SUB_GEN_MAX", 8, 127, L"S_GEN_MAXPERFORMANCE", nullptr, {}, false, {8418, 8420, 8419, 8418, 8421}},
    {"SUB_GEN_DOCKCHIME", 9, 128, L"S_GEN_DOCKSOUND1", nullptr, {}, false, {8424, 8426, 8425, 8424, 8427}},
};
// Row order is tab order, whatever the numbers are: here 10 comes last, after 11, 12 and 13. The
// first row that yields a sub-page is also the one shown at start.
const SubPageRow kBootRows[] = {
    {"BOOT_EC", 11, 130, L"S_COMMON_MENU_EC", nullptr, {}, false, {8400, 8400, 8401, 8403, 8404}},
    {"BOOT_IRST", 12, 131, L"S_GEN_FFSR2", nullptr, {}, false, {8407, 8407, 8409, 8412, 8413}},
    {"BOOT_HBP", 13, 132, L"Hibernation Partition", nullptr, {}, false, {8172, 8174, 8173, 8172, 8175}},
    {"BOOT_SFB", 10, 129, L"S_GEN_FASTBOOT", nullptr, {}, false, {8335, 8337, 8336, 8335, 8338}},
};
// PM_PM (14) is the one row whose page does not come from the common factory;
// CViewContents_Power::MakeSubPage builds it from two plan statuses.
const SubPageRow kPowerRows[] = {
    {"PM_PM", 14, 133, L"S_PWR_PLAN", nullptr, {}, false, {8082, 8084, 8083, 8082, 8085}},
    {"PM_ECO", 15, 134, L"S_PWR_ECO", L"S_PWR_GREEN", {}, true, {8077, 8079, 8078, 8077, 8080}},
    {"PM_BLE", 16, 135, L"S_GEN_BLE2", nullptr, {}, false, {8072, 8074, 8073, 8072, 8075}},
    {"PM_USBCHARGE", 17, 136, L"S_GEN_USB", nullptr, {}, false, {8087, 8089, 8088, 8087, 8090}},
};
// An alternative text with one listed language leaves the second array entry null, which
// TabTextKey skips. SUB_NET_MOBILEAP thus takes its _NEWLINE key for 040E alone.
const SubPageRow kNetworkRows[] = {
    {"SUB_NET_WIFI", 19, 138, L"S_WIRELESS_WIFI", nullptr, {}, false, {8182, 8182, 8183, 8182, 8185}},
    {"SUB_NET_WIRELESS", 20, 139, L"S_NETWORK_MENU_WIRELESS", nullptr, {}, false, {8192, 8194, 8193, 8192, 8195}},
    {"SUB_NET_WIRED", 21, 140, L"S_NETWORK_MENU_WIRED", nullptr, {}, false, {8187, 8189, 8188, 8187, 8190}},
    {"SUB_NET_MOBILEAP", 22, 141, L"S_WIRELESS_MOBILEAP", L"S_WIRELESS_MOBILEAP_NEWLINE", {L"040E"}, false, {8177, 8179, 8178, 8177, 8180}},
};
const SubPageRow kDisplayRows[] = {
    {"DP_BRIGHTNESS", 23, 142, L"S_DISPLAY_BRIGHTNESS", nullptr, {}, false, {8132, 8134, 8133, 8132, 8135}},
    {"DP_COLOR", 24, 143, L"S_DISPLAY_COLOR", nullptr, {}, false, {8137, 8139, 8138, 8137, 8140}},
    {"DP_MULTIDISPLAY", 25, 144, L"S_DISPLAY_MULTIPLE", L"S_DISPLAY_MULTIPLE_NEWLINE", {L"0412"}, false, {8147, 8149, 8148, 8147, 8150}},
    {"DP_DPI", 26, 145, L"S_DISPLAY_DPI", nullptr, {}, false, {8142, 8144, 8143, 8142, 8145}},
};
const SubPageRow kInputRows[] = {
    {"IN_TOUCHPAD", 28, 147, L"S_INPUT_TOUCHPAD", nullptr, {}, false, {8392, 8392, 8393, 8394, 8395}},
    {"IN_TOUCHSCREEN", 29, 148, L"S_INPUT_TOUCHSCREEN", L"S_INPUT_TOUCHSCREEN_NEWLINE", {L"0413"}, false, {8396, 8396, 8397, 8398, 8399}},
    {"IN_KPEN", 30, 149, L"kPen", nullptr, {}, false, {8172, 8172, 8172, 8172, 8175}},
};
// clang-format on

constexpr UINT kBleTab = 135;
// These ids repeat the tabId column of the tables above, and the kXxxSubPage values below repeat
// the number column. A row that is renumbered needs the same change here, or the font rules and
// model updates stop finding it.
constexpr UINT kTouchScreenTab = 148;
constexpr UINT kMobileApTab = 141;
constexpr UINT kSilentTab = 126;
constexpr UINT kEcoTab = 134;
constexpr int kSilentSubPage = 7;
constexpr int kEcoSubPage = 15;
constexpr int kPlanSubPage = 14;
constexpr int kTouchpadSubPage = 28;

// Gives the id in the same four-digit form as the tables, so that 0x0412 becomes "0412" and can be
// compared as text.
CString UserLanguage() { return ovelmfc::FormatLanguageId(::GetUserDefaultUILanguage()); }

// Runs the named command and returns its result 0. The push has to come before the read, and a
// command that is not found gives 0, which callers cannot tell from a real result of 0.
int PushedResultOrZero(const wchar_t* name) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(name);
    if (!command) return 0;
    OVELAPI_PushCommand(command);
    return OVELAPI_GetResultValue(command, 0);
}

}  // namespace

// ---------------------------------------------------------------- common

CViewContents_Category::CViewContents_Category(UINT templateId, int pageId, CWnd* parent, Model* categoryModel,
                                               Model* windowModel, const SubPageRow* rows, size_t rowCount)
    : CViewContentsExt01_BaseDlg(templateId, parent, windowModel, pageId),
      View(categoryModel),
      m_rows(rows),
      m_rowCount(rowCount),
      m_pBand(kit8::LoadPngResource(IDP_TAB_BAND)) {}

// Runs before the View base is destroyed, so the sub-pages, which were given this view's model, go
// while that base is still whole. The base dialog's destructor calls the same method again and
// then finds nothing left.
CViewContents_Category::~CViewContents_Category() { DestroySubPages(); }

// The Shiftora rule and the language rule exclude each other: once alternativeWithShiftora is set,
// the language list is not looked at. SUB_GEN_SILENT gives S_GEN_LIBRARY with Shiftora and
// S_GEN_SILENT without. SUB_GEN_UAC gives S_GEN_UAC_NEWLINE for 0412 and 041A, and S_GEN_UAC2 for
// other languages.
const wchar_t* CViewContents_Category::TabTextKey(const SubPageRow& row, const CString& language, bool hasShiftora) {
    if (!row.alternativeText) return row.text;
    if (row.alternativeWithShiftora) return hasShiftora ? row.alternativeText : row.text;
    for (const wchar_t* alternative : row.alternativeLanguages)
        if (alternative && language == alternative) return row.alternativeText;
    return row.text;
}

// Two tabs shrink by the length of the loaded text: 24 characters still get 12 pixels, 25 get 10.
// The length is that of the translated caption, so the text must be loaded before this is called.
int CViewContents_Category::TabFontSize(const SubPageRow& row, const CString& text, const CString& language) {
    if (row.tabId == kBleTab || row.tabId == kTouchScreenTab) return text.GetLength() < 25 ? 12 : 10;
    // This tab goes by language and not by length: 11 pixels for the four ids listed, 12 for the
    // rest.
    if (row.tabId == kMobileApTab)
        return language == L"0405" || language == L"041A" || language == L"081A" || language == L"0402" ? 11 : 12;
    return 12;
}

// Meant for page keys, which the controller writes before CreateSection reads them; change flags
// go through ReadFlag instead.
int CViewContents_Category::ReadKey(const char* key) const { return GetModel()->GetValue(key); }

int CViewContents_Category::ReadFlag(const char* key) const {
    // A flag not pulsed yet reads 0: a throw would end the notification
    // before the other observers of the model had it.
    int value = 0;
    GetModel()->getValue(key, value);
    return value;
}

// Null means that the number is not in this page's table, even if another category has it.
const SubPageRow* CViewContents_Category::RowOfNumber(int number) const {
    for (size_t i = 0; i < m_rowCount; ++i)
        if (m_rows[i].number == number) return &m_rows[i];
    return nullptr;
}

const SubPageRow* CViewContents_Category::RowOfTab(UINT id) const {
    for (size_t i = 0; i < m_rowCount; ++i)
        if (m_rows[i].tabId == id) return &m_rows[i];
    return nullptr;
}

// The default way to build a page, by number alone. CViewContents_Power overrides it for a page
// that needs more than that.
CViewContentsChild_BaseDlg* CViewContents_Category::MakeSubPage(const SubPageRow& row) {
    return MakeFeatureSubPage(row.number, this, GetModel());
}

// The order matters. The base call creates the scroll bars that ShowSubPage lends out, and the
// controller message must fill in the page keys before CreateSection reads them.
BOOL CViewContents_Category::OnInitDialog() {
    CViewContentsExt01_BaseDlg::OnInitDialog();
    GetController()->OnMsg(m_hWnd, KeysMessage(), 0, 0);
    m_nContentHeight = kFirstSectionHeight;  // the one section, height 0
    CreateSection();
    // The front tab belongs to the sub-page CreateSection has shown, since both are the first row
    // that was created. With no sub-page the list is empty and nothing is selected.
    if (!m_tabs.empty()) m_tabs.front()->SetSelected(TRUE);
    return TRUE;
}

void CViewContents_Category::CreateSection() {
    // 0 stands for "none yet", so no row may use 0 as its number.
    int first = 0;
    for (size_t i = 0; i < m_rowCount; ++i) {
        const SubPageRow& row = m_rows[i];
        // Any non-zero key creates the page. A row left out here leaves no gap, because tabs are
        // placed by their position in the list.
        if (ReadKey(row.key) == 0) continue;
        if (CreateSubPage(row.number) == 1 && first == 0) first = row.number;
    }
    ovel::OpenTraceScope traced("hub8: first sub-page");
    // No sub-page: nothing is shown and no tab selected.
    if (first != 0) ShowSubPage(first);
}

int CViewContents_Category::CreateSubPage(int number) {
    const SubPageRow* row = RowOfNumber(number);
    if (!row) return 0;
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "hub8: sub-page %d", number);
    ovel::OpenTraceScope traced(what);
    CViewContentsChild_BaseDlg* page = MakeSubPage(*row);
    // Returns before a tab exists, so there is never a tab without a page behind it.
    if (!page) return 0;  // skipped like a 0 key until the sub-page exists
    RECT client;
    GetClientRect(&client);
    page->CreateWindowIn(this);

    int hasShiftora = 0;
    // Starts from 0, so a model without this value counts as having no Shiftora. Only the value 1
    // counts as having it.
    GetModel()->getValue("HASSHIFTORA", hasShiftora);
    const CString language = UserLanguage();
    const wchar_t* key = TabTextKey(*row, language, hasShiftora == 1);
    // Keys starting with S_ are looked up in the language texts; others are the caption itself,
    // such as "kPen" or "Hibernation Partition".
    const CString text = ::wcsncmp(key, L"S_", 2) == 0 ? LoadLanguageString(key) : CString(key);
    auto* tab = new kit8::CEvoTextButton;
    // Every tab starts at the left edge; LayoutTabsAndSubPage later moves each to its own place
    // and sets the final height.
    tab->Create(nullptr, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, kTabWidth, kTabHeight + 1}, this,
                row->tabId);
    tab->SetImages(row->images[0], row->images[1], row->images[2], row->images[3], row->images[4]);
    // A first size only. LayoutSubPage sets the real one, with room for the scroll bars that are
    // needed, when the page is shown.
    if (page->GetSafeHwnd())
        page->MoveWindow(0, kBandHeight, client.right - client.left - 19, client.bottom - client.top - 19);
    tab->m_crNormal = tab->m_crPressed = tab->m_crHover = tab->m_crDisabled = tab->m_crSelected = kWhite;
    tab->m_nDrawMode = kit8::CEvoButton::kThreePart;
    tab->m_nLayout = kit8::CEvoTextButton::kInBox;
    // The caption box, relative to the tab: x from 5 to 97 and y from 56 to 90.
    tab->m_rcTextBox = Gdiplus::RectF(5.0f, 56.0f, 92.0f, 34.0f);
    tab->m_nAlign = 1;
    tab->m_nLineAlign = 0;
    tab->SetFont(kit8::UiFontFace(), TabFontSize(*row, text, language), TRUE);
    tab->m_crTextNormal = tab->m_crTextPressed = tab->m_crTextHover = tab->m_crTextDisabled = kTabText;
    tab->m_crTextSelected = kSelectedTabText;
    // Hands both objects to the base dialog, which deletes them in DestroySubPages. They go in
    // together so that the two lists keep the same order.
    AddSubPage(page, tab);
    return 1;
}

// Used when the model and not a click changes the page. A click selects its tab in WindowProc,
// whereas here the tab has to be set as well.
void CViewContents_Category::ShowSubPageWithTab(int number, UINT tabId) {
    ShowSubPage(number);
    // The current page can be null here, when no sub-page of that number was created.
    if (CViewContentsChild_BaseDlg* current = CurrentSubPage())
        if (current->GetSafeHwnd()) current->Invalidate(FALSE);
    SelectTab(tabId);
}

void CViewContents_Category::DrawBackground(CDC* dc, int width, int height) {
    const RECT all = {0, 0, width, height};
    ::FillRect(dc->GetSafeHdc(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    Gdiplus::Image* band = m_pBand.get();
    // Without the image the page stays plain white.
    if (!band) return;
    RECT client;
    GetClientRect(&client);
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // The band is stretched to the client width but keeps its own height, so it is distorted only
    // sideways.
    ovelui::DrawStretched(g, band, Gdiplus::Rect(0, 0, client.right, static_cast<int>(band->GetHeight())));
}

LRESULT CViewContents_Category::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint and EndPaint also clear the update region; without them Windows would go
            // on sending WM_PAINT.
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            PaintBuffered(CDC::FromHandle(dc));
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        // Reports the background as erased. DrawBackground fills the whole area anyway, and a
        // separate erase would flicker.
        case WM_ERASEBKGND: return 1;
        case kit8::kButtonClicked:
            // wParam is the id of the clicked button. An id outside the table changes no page.
            if (const SubPageRow* row = RowOfTab(static_cast<UINT>(wParam))) {
                ShowSubPage(row->number);
                if (CViewContentsChild_BaseDlg* current = CurrentSubPage())
                    if (current->GetSafeHwnd()) current->Invalidate(FALSE);
            }
            // Goes over all tabs, so the one selected before is released in the same pass.
            for (kit8::CEvoTextButton* tab : m_tabs)
                tab->SetSelected(static_cast<WPARAM>(tab->GetDlgCtrlID()) == wParam);
            return 0;
        default: break;
    }
    return CViewContentsExt01_BaseDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- pages

CViewContents_General::CViewContents_General(CWnd* parent, Model* categoryModel, Model* windowModel)
    : CViewContents_Category(IDD_PAGE_GENERAL, 104, parent, categoryModel, windowModel, kGeneralRows,
                             std::size(kGeneralRows)) {
    // Called from each concrete constructor and not from the category's: while a base constructor
    // runs, a virtual such as CreateController does not yet reach the derived override.
    Initialize();
}

Controller* CViewContents_General::CreateController() { return new Controller_Contents_General(this, m_pParentModel); }

// A silent mode change takes precedence: if both flags are set, the page is not switched. It
// matters only while sub-page 7 is the current one, as ShowSubPage activates that page anyway when
// it is next shown.
void CViewContents_General::OnModelUpdate(Subject*) {
    if (ReadFlag("SILENTMODECHANGE") != 0) {
        if (CViewContentsChild_BaseDlg* current = CurrentSubPage())
            if (current->m_nSubPageNumber == kSilentSubPage) current->OnActivate(true);
    } else if (ReadFlag("SHIFTORACHANGE") != 0) {
        ShowSubPageWithTab(kSilentSubPage, kSilentTab);
    }
}

CViewContents_Boot::CViewContents_Boot(CWnd* parent, Model* categoryModel, Model* windowModel)
    : CViewContents_Category(IDD_PAGE_BOOT, 105, parent, categoryModel, windowModel, kBootRows,
                             std::size(kBootRows)) {
    Initialize();
}

Controller* CViewContents_Boot::CreateController() { return new Controller_Contents_Boot(this, m_pParentModel); }

CViewContents_Power::CViewContents_Power(CWnd* parent, Model* categoryModel, Model* windowModel)
    : CViewContents_Category(IDD_PAGE_POWER, 106, parent, categoryModel, windowModel, kPowerRows,
                             std::size(kPowerRows)) {
    Initialize();
}

Controller* CViewContents_Power::CreateController() { return new Controller_Contents_Power(this, m_pParentModel); }

// The statuses are read before the base call because that call runs MakeSubPage, which receives
// just the row and so takes them from the members.
int CViewContents_Power::CreateSubPage(int number) {
    // The plan sub-page's variant depends on these; every sub-page asks.
    m_nPowerSaver = PushedResultOrZero(L"CmdPowerPlan::GetPowSaverStatus");
    m_nHighPerformance = PushedResultOrZero(L"CmdPowerPlan::GetHighPerformStatus");
    return CViewContents_Category::CreateSubPage(number);
}

CViewContentsChild_BaseDlg* CViewContents_Power::MakeSubPage(const SubPageRow& row) {
    if (row.number == kPlanSubPage) return MakePowerPlanPage(this, GetModel(), m_nPowerSaver, m_nHighPerformance);
    return CViewContents_Category::MakeSubPage(row);
}

void CViewContents_Power::OnModelUpdate(Subject*) {
    // The key is read only once the flag is set. It must be exactly 1 here, while CreateSection
    // accepts any non-zero value.
    if (ReadFlag("SHIFTORACHANGE") != 0 && ReadKey("PM_ECO") == 1) ShowSubPageWithTab(kEcoSubPage, kEcoTab);
}

CViewContents_Network::CViewContents_Network(CWnd* parent, Model* categoryModel, Model* windowModel)
    : CViewContents_Category(IDD_PAGE_NETWORK, 107, parent, categoryModel, windowModel, kNetworkRows,
                             std::size(kNetworkRows)) {
    Initialize();
}

Controller* CViewContents_Network::CreateController() {
    return new Controller_Contents_Network(this, m_pParentModel);
}

// The base call sends this page's own KeysMessage, so WM_INITDIALOG reaches the controller once,
// when the tabs and sub-pages already exist.
BOOL CViewContents_Network::OnInitDialog() {
    CViewContents_Category::OnInitDialog();
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

CViewContents_Display::CViewContents_Display(CWnd* parent, Model* categoryModel, Model* windowModel)
    : CViewContents_Category(IDD_PAGE_DISPLAY, 108, parent, categoryModel, windowModel, kDisplayRows,
                             std::size(kDisplayRows)) {
    Initialize();
}

Controller* CViewContents_Display::CreateController() {
    return new Controller_Contents_Display(this, m_pParentModel);
}

CViewContents_Input::CViewContents_Input(CWnd* parent, Model* categoryModel, Model* windowModel)
    : CViewContents_Category(IDD_PAGE_INPUT, 110, parent, categoryModel, windowModel, kInputRows,
                             std::size(kInputRows)) {
    Initialize();
}

Controller* CViewContents_Input::CreateController() { return new Controller_Contents_Input(this, m_pParentModel); }

// Activates the touchpad page again if it is the current one; otherwise the change waits until
// ShowSubPage activates it.
void CViewContents_Input::OnModelUpdate(Subject*) {
    if (ReadFlag("TOUCHPADCHANGE") == 0) return;
    if (CViewContentsChild_BaseDlg* current = CurrentSubPage())
        if (current->m_nSubPageNumber == kTouchpadSubPage) current->OnActivate(true);
}
