/*
 * Builds a column of page buttons from flags in a model and turns clicks into page changes
 * elsewhere. A click passes from the view to its controller, which pulses ACTIVE_MENU on the menu
 * model; the update that follows marks the button and pulses ACTIVE_VIEW on the model of the view
 * stored under ROOT. A selection made by code takes the same update path. A pulse sets a key,
 * notifies, then writes 0 without notifying, so later updates do not read it as a new request.
 */
#include "View_MenuBar.h"

#include "hub_utils.h"

#include <widgets/kit.h>
#include <widgets/scroll_bar.h>
#include <widgets/text_buttons.h>

#include <algorithm>
#include <string>

namespace {

bool SystemIsStarterEdition() { return ::GetSystemMetrics(SM_STARTER) != 0; }

int ReadKey(Property* model, const char* key) {
    int value = 0;
    if (model) model->getValue(key, value);
    return value;
}

constexpr const char* kMakeMenu = "MAKE_MENU";
constexpr const char* kActiveMenu = "ACTIVE_MENU";
constexpr const char* kActiveView = "ACTIVE_VIEW";
constexpr const char* kRoot = "ROOT";

constexpr UINT kFaceNormal = 7195;
constexpr UINT kFacePressed = 7196;
constexpr UINT kFaceHover = 7197;
constexpr UINT kFaceFocus = 7198;
constexpr int kWallpaperButton = 1018;

}  // namespace

StarterEditionProbe g_pfnIsStarterEdition = SystemIsStarterEdition;

// Table order is the order on screen. Each id is kFirstButtonId plus a page number, and the
// controller converts both ways: 1016 is page 6, and 1024 in the first row is page 14.
const View_MenuBar::ButtonRow View_MenuBar::kButtons[10] = {
    {"MAKE_BUTTON_FB", 1024, L"S_COMMON_MENU_FB", 7550},
    {"MAKE_BUTTON_GEN", 1011, L"S_COMMON_MENU_GENERAL", 7187},
    {"MAKE_BUTTON_EC", 1012, L"S_COMMON_MENU_EC", 7186},
    {"MAKE_BUTTON_PM", 1013, L"S_COMMON_MENU_POWER", 7189},
    {"MAKE_BUTTON_WLNET", 1014, L"S_COMMON_MENU_WIRELESS", 7193},
    {"MAKE_BUTTON_WNET", 1015, L"S_COMMON_MENU_WIRED", 7192},
    {"MAKE_BUTTON_DP", 1016, L"S_COMMON_MENU_DISPLAY", 7185},
    {"MAKE_BUTTON_WP", kWallpaperButton, L"S_COMMON_MENU_SCREEN", 7191},
    {"MAKE_BUTTON_SND", 1019, L"S_COMMON_MENU_SOUND", 7190},
    {"MAKE_BUTTON_MS", 1020, L"S_COMMON_MENU_MS", 7188},
};

const View_MenuBar::ButtonRow* View_MenuBar::FindButton(int id) {
    for (const ButtonRow& row : kButtons)
        if (row.id == id) return &row;
    return nullptr;
}

BEGIN_MESSAGE_MAP(View_MenuBar, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(widgets::kButtonClicked, &View_MenuBar::OnButtonClicked)
    ON_MESSAGE(widgets::kScrollBarMoved, &View_MenuBar::OnScrollNotify)
END_MESSAGE_MAP()

View_MenuBar::View_MenuBar(Model* menuModel, CWnd* parent) : CDialog(kTemplate, parent), View(menuModel) {}

View_MenuBar::~View_MenuBar() {
    for (Entry& e : m_Buttons)
        if (e.button && e.button->m_hWnd) e.button->DestroyWindow();
}

Controller* View_MenuBar::CreateController() { return new Controller_MenuBar(this); }

BOOL View_MenuBar::OnInitDialog() {
    CDialog::OnInitDialog();
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    return TRUE;
}

// Appends below the buttons already there: with two present, the new one spans 120 to 180. An
// unknown id or a failed Create returns false and leaves m_Buttons and the total height as they
// were.
bool View_MenuBar::AddMenuButton(int id) {
    const ButtonRow* row = FindButton(id);
    if (!row) return false;
    RECT client = {};
    if (m_hWnd) GetClientRect(&client);
    const int top = kButtonHeight * static_cast<int>(m_Buttons.size());
    const RECT rect = {0, top, client.right, top + kButtonHeight};
    const wchar_t* captionKey =
        id == kWallpaperButton && g_pfnIsStarterEdition && g_pfnIsStarterEdition() ? L"S_COMMON_MENU_SCREEN2"
                                                                                    : row->caption;
    const CString caption = LoadLanguageString(captionKey);

    auto button = std::make_unique<CEvoMenuButton>();
    if (!button->Create(nullptr, caption.GetString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, this,
                        static_cast<UINT>(id)))
        return false;
    button->SetImages(kFaceNormal, kFacePressed, kFaceHover, 0, kFaceFocus);
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        RGB(255, 255, 255);
    button->Invalidate(FALSE);
    button->SetIcons(row->icon, row->icon);
    m_Buttons.push_back({id, std::move(button)});
    m_nTotalHeight = kButtonHeight * static_cast<int>(m_Buttons.size());
    // The root view links its scroll bar only after the menu has been filled, so this step is
    // skipped then and a later layout passes the length on.
    if (m_pVScrollBar) {
        m_pVScrollBar->m_fContentLength = static_cast<float>(m_nTotalHeight);
        m_pVScrollBar->SetPageSize(static_cast<float>(client.bottom));
    }
    return true;
}

void View_MenuBar::SelectButton(int id) {
    for (Entry& e : m_Buttons) e.button->SetSelected(e.id == id);
}

// Ten buttons are 600 high, so a client height of 450 gives a scroll limit of 150. Positions start
// at minus m_nScrollPos: scrolled by 60, the first button lies at -60 and the second at 0.
void View_MenuBar::LayoutButtons() {
    RECT client = {};
    GetClientRect(&client);
    m_nMaxScrollPos = m_nTotalHeight > client.bottom ? m_nTotalHeight - client.bottom : 0;
    if (m_pVScrollBar) {
        m_pVScrollBar->m_fContentLength = static_cast<float>(kButtonHeight * static_cast<int>(m_Buttons.size()));
        m_pVScrollBar->SetPageSize(static_cast<float>(client.bottom));
    }
    int y = -m_nScrollPos;
    for (Entry& e : m_Buttons) {
        e.button->MoveWindow(0, y, client.right, kButtonHeight, TRUE);
        y += kButtonHeight;
    }
}

// With a limit of 150 and a current position of 100, a request for 200 becomes 150 and moves the
// contents up by 50, which is where LayoutButtons would put them for that position.
void View_MenuBar::ScrollMenuTo(int position) {
    const int clamped = std::clamp(position, 0, m_nMaxScrollPos);
    const int delta = clamped - m_nScrollPos;
    if (delta != 0) ScrollWindow(0, -delta);
    m_nScrollPos = clamped;
}

void View_MenuBar::OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
}

void View_MenuBar::OnSize(UINT, int, int) {
    Default();
    LayoutButtons();
}

// The buttons go while their parent window still exists; clearing the list leaves the destructor
// nothing to destroy.
void View_MenuBar::OnDestroy() {
    for (Entry& e : m_Buttons)
        if (e.button && e.button->m_hWnd) e.button->DestroyWindow();
    m_Buttons.clear();
    Default();
}

LRESULT View_MenuBar::OnButtonClicked(WPARAM wParam, LPARAM lParam) {
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kMenuClicked, wParam, lParam);
    return 0;
}

LRESULT View_MenuBar::OnScrollNotify(WPARAM wParam, LPARAM lParam) {
    if (Controller* controller = GetController()) controller->OnMsg(m_hWnd, kMenuScrolled, wParam, lParam);
    return 0;
}

// Clears every button flag, so this controller must exist before page flags are set or they would
// be lost. ROOT is not touched and may be set earlier.
Controller_MenuBar::Controller_MenuBar(View_MenuBar* view) : Controller(view), m_pMenuView(view) {
    if (Model* model = GetModel()) {
        model->setValue(kMakeMenu, 0);
        model->setValue(kActiveMenu, 0);
        for (const View_MenuBar::ButtonRow& row : View_MenuBar::kButtons) model->setValue(row.key, 0);
    }
}

void Controller_MenuBar::RebuildButtons() {
    for (const View_MenuBar::ButtonRow& row : View_MenuBar::kButtons)
        if (ReadKey(GetModel(), row.key) == 1) m_pMenuView->AddMenuButton(row.id);
}

LRESULT Controller_MenuBar::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    Model* model = GetModel();
    switch (code) {
    case WM_INITDIALOG:
        RebuildButtons();
        break;
    case View_MenuBar::kMenuClicked:
        if (model) {
            model->setValue(kActiveMenu, static_cast<int>(wParam) - View_MenuBar::kFirstButtonId);
            model->Notify();
            model->setValue(kActiveMenu, 0);
        }
        break;
    case View_MenuBar::kMenuScrolled:
        if (lParam) m_pMenuView->ScrollMenuTo(static_cast<int>(wParam));
        break;
    default:
        break;
    }
    return 0;
}

void Controller_MenuBar::OnModelUpdate(Subject*) {
    Model* model = GetModel();
    const int active = ReadKey(model, kActiveMenu);
    // Zero means no selection, so only then is MAKE_MENU considered; a selection never rebuilds
    // the buttons.
    if (active < 1) {
        if (ReadKey(model, kMakeMenu) == 1) RebuildButtons();
        return;
    }
    m_pMenuView->SelectButton(active + View_MenuBar::kFirstButtonId);
    int* root = nullptr;
    if (!model || !model->getValue(kRoot, root) || !root) return;
    // The pointer was stored from a View*, so it must be cast back to exactly that type. View_Root
    // has several bases, and its View part need not share the address of the whole object.
    Model* rootModel = reinterpret_cast<View*>(root)->GetModel();
    if (!rootModel) return;
    rootModel->setValue(kActiveView, active);
    rootModel->Notify();
    rootModel->setValue(kActiveView, 0);
}
