/*
 * Shows the categories as a column of buttons and tells the frame which one was clicked. The frame
 * adds the buttons one by one; each resize places them again and works out how far the column can
 * scroll, the limit that ScrollTo obeys. A click marks the button first and then calls the frame's
 * OnMenuSelect; when the frame reports the shown page back through SelectButton, the id is already
 * set and the exchange ends there.
 */
#include "ViewMenuBarDlg.h"

#include "ViewMain.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "resource.h"

#include <kit8/kit.h>
#include <ovel/unique_handle.h>
#include <ovelui/back_buffer.h>
#include <ovelui/stretch.h>

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

struct MenuEntry {
    int id;
    const wchar_t* textKey;
    UINT icon;
};
// Supplies text and icon by id; the position of a button comes from the order of the AddMenuButton
// calls, not from this table.
constexpr MenuEntry kMenu[] = {
    {104, L"S_COMMON_MENU_GENERAL", IDP_MENU_GENERAL}, {105, L"S_COMMON_MENU_FB", IDP_MENU_BOOT},
    {106, L"S_COMMON_MENU_POWER", IDP_MENU_POWER},     {107, L"S_COMMON_MENU_NETWORK", IDP_MENU_NETWORK},
    {108, L"S_COMMON_MENU_DISPLAY", IDP_MENU_DISPLAY}, {109, L"S_COMMON_MENU_SOUND", IDP_MENU_SOUND},
    {110, L"S_COMMON_MENU_INPUT", IDP_MENU_INPUT},
};

}  // namespace

CViewMenuBarDlg::CViewMenuBarDlg(CViewMain_BaseDlg* frame, Model* windowModel)
    : CDialog(IDD_MENUBAR, frame), View(windowModel), m_pFrame(frame), m_pDivider(kit8::LoadPngResource(IDP_MENU_DIVIDER)) {
    Initialize();
}

// The bar owns its buttons. Their windows are usually gone with the bar's own by now, hence the
// test before DestroyWindow.
CViewMenuBarDlg::~CViewMenuBarDlg() {
    for (Entry& entry : m_entries) {
        if (entry.button->GetSafeHwnd()) entry.button->DestroyWindow();
        delete entry.button;
    }
}

Controller* CViewMenuBarDlg::CreateController() { return new Controller_MenuBarDlg(this); }

BOOL CViewMenuBarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Keeps the background copied in Paint from covering the buttons.
    ModifyStyle(0, WS_CLIPCHILDREN);
    ApplyRightToLeftLayout(m_hWnd);
    return TRUE;
}

kit8::CEvoMenuButton* CViewMenuBarDlg::Button(int id) const {
    for (const Entry& entry : m_entries)
        if (entry.id == id) return entry.button;
    return nullptr;
}

// The new button goes below the existing ones: the third has n = 2, spans y 120 to 180 and raises
// the content height to 180. The category id doubles as control id. The scroll limit follows only
// at the next LayoutButtons.
int CViewMenuBarDlg::AddMenuButton(int id) {
    const MenuEntry* menu = nullptr;
    for (const MenuEntry& m : kMenu)
        if (m.id == id) menu = &m;
    if (!menu) return 0;
    RECT client;
    GetClientRect(&client);
    const int n = static_cast<int>(m_entries.size());
    const RECT rc = {0, kButtonHeight * n, client.right - 3, kButtonHeight * n + kButtonHeight};
    auto* button = new kit8::CEvoMenuButton;
    button->Create(nullptr, LoadLanguageString(menu->textKey), WS_CHILD | WS_VISIBLE | WS_TABSTOP, rc, this,
                   static_cast<UINT>(id));
    button->SetImages(IDP_MENU_NORMAL, IDP_MENU_PRESSED, IDP_MENU_HOVER, 0, IDP_MENU_SELECTED);
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        kWhite;
    button->m_pNormalIcon = kit8::LoadPngResource(menu->icon);
    button->m_pSelectedIcon = kit8::LoadPngResource(menu->icon);
    m_entries.push_back({id, button});
    m_nContentHeight = kButtonHeight * static_cast<int>(m_entries.size());
    return 1;
}

// With seven buttons (420 pixels) in a client 395 high the limit is 25; scrolled that far, the
// first button starts at -25 and the last ends at 395, flush with the bottom. The two columns left
// free at the right show the divider.
void CViewMenuBarDlg::LayoutButtons() {
    RECT client;
    GetClientRect(&client);
    const int overflow = m_nContentHeight - client.bottom;
    m_nMaxScrollOffset = overflow > 0 ? overflow : 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].button->GetSafeHwnd())
            m_entries[i].button->MoveWindow(0, -m_nScrollOffset + kButtonHeight * static_cast<int>(i),
                                            client.right - 2, kButtonHeight);
}

// Only changes the marks and never calls the frame, so the frame can use it freely. An id without
// a button clears every mark.
void CViewMenuBarDlg::SelectButton(int id) {
    if (id == m_nSelectedId) return;
    for (Entry& entry : m_entries) {
        if (!entry.button->GetSafeHwnd()) continue;
        entry.button->SetSelected(entry.id == id);
    }
    m_nSelectedId = id;
}

// Clamps to the limit from the last LayoutButtons: with a limit of 25, a request for 40 gives 25.
void CViewMenuBarDlg::ScrollTo(int offset) {
    if (offset < 0) offset = 0;
    if (offset > m_nMaxScrollOffset) offset = m_nMaxScrollOffset;
    const int old = m_nScrollOffset;
    m_nScrollOffset = offset;
    // With no rectangle given, ScrollWindow moves the child buttons too, so they need no new
    // layout. Going from 0 to 25 shifts them by -25, that is, upwards.
    if (old != offset && m_hWnd) ::ScrollWindow(m_hWnd, 0, old - offset, nullptr, nullptr);
}

void CViewMenuBarDlg::Paint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    if (client.right > 0 && client.bottom > 0) {
        const ovel::UniqueMemoryDc memory(::CreateCompatibleDC(screen));
        const ovel::UniqueBitmap bitmap(ovelui::CreateOffscreenBitmap(screen, client.right, client.bottom));
        const ovel::SelectGuard select(memory.get(), bitmap.get());
        ::FillRect(memory.get(), &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        if (Gdiplus::Image* divider = m_pDivider.get()) {
            Gdiplus::Graphics g(memory.get());
            // Drawn at the picture's own width but stretched to the full height; whatever passes
            // the right edge is cut off by the bitmap.
            ovelui::DrawStretched(g, divider,
                                  Gdiplus::Rect(client.right - 2, 0, static_cast<int>(divider->GetWidth()), client.bottom));
        }
        ::BitBlt(screen, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CViewMenuBarDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return 0;
            break;
        case WM_PAINT: Paint(); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: {
            const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
            // The base class goes first, then the buttons and the scroll limit are fitted to the
            // new size.
            LayoutButtons();
            return result;
        }
        case kit8::kButtonClicked:
            // wParam carries the id of the clicked button. A click on the selected button changes
            // no mark, but the frame is still told and shows the page again.
            SelectButton(static_cast<int>(wParam));
            m_pFrame->OnMenuSelect(m_nSelectedId);
            return 0;
        case kit8::kScrollBarMoved:
            // wParam is the new offset; a message with lParam 0 is ignored.
            if (lParam != 0) ScrollTo(static_cast<int>(wParam));
            return 0;
        default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
