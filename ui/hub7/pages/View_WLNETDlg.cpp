/*
 * Runs the full wireless page with its modem, Bluetooth, Wi-Fi and hotspot sections, and supplies
 * the wireless helpers that the smaller pages share. OnInitDialog prepares a model flag, the help
 * button and the images before the controller gets WM_INITDIALOG. CreateSection fills a section
 * with controls, LayoutSection moves the Wi-Fi controls with size and scrolling, and DrawSection
 * paints texts and bars around them; their offsets from the section's y have to agree. Control
 * messages pass to the controller with their parameters unchanged, while popups work on a
 * temporary Model.
 */
#include "View_WLNETDlg.h"

#include "Controller_WLNETDlg.h"
#include "PopupWirelessDlg.h"
#include "SettingsHubDlg.h"
#include "hub_module.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/list_ctrl.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>
#include <ovelui/stretch.h>

#include <cstdio>
#include <initializer_list>

namespace {

// Both inks are ARGB with a full alpha byte, so the labels are opaque. The grey also serves the
// keep-settings note.
constexpr Gdiplus::ARGB kOnInk = 0xFF82E100;
constexpr Gdiplus::ARGB kGreyInk = 0xFF747474;
constexpr COLORREF kHeaderButtonGround = RGB(235, 240, 242);
constexpr COLORREF kSectionGround = RGB(255, 255, 255);
constexpr UINT kCheckImages[6] = {7168, 7169, 7170, 7168, 7171, 7172};

constexpr PageViewFrame::Layout kLayout = {
    View_WLNETDlg::kTemplate, View_WLNETDlg::kPageId, View_WLNETDlg::kContentHeight, View_WLNETDlg::kContentWidth,
    "WLNET", L"S_COMMON_MENU_WIRELESS", {false, false, PageViewFrame::kInitialisedHideNotice, false}};

struct SectionTexts {
    int id;
    const wchar_t* title;
    const wchar_t* description;
};
// DrawSection looks its section up here; an id without a row gets no drawing at all, not even
// switch labels.
constexpr SectionTexts kSectionTexts[] = {
    {View_WLNETDlg::kModemSection, L"S_WIRELESS_WWAN", L"S_WIRELESS_WWAN_DESC"},
    {View_WLNETDlg::kBluetoothSection, L"S_WIRELESS_BT", L"S_WIRELESS_BT_DESC"},
    {View_WLNETDlg::kWifiSection, L"S_WIRELESS_WIFI", L"S_WIRELESS_WIFI_DESC"},
    {View_WLNETDlg::kHotspotSection, L"S_WIRELESS_MOBILEAP", L"S_WIRELESS_MOBILEAP_DESC"},
};

// Ends the window only; the object stays with its unique_ptr.
void DestroyOwned(CWnd* w) {
    if (w && w->m_hWnd) w->DestroyWindow();
}

}  // namespace

// ---------------------------------------------------------------- shared

namespace wireless {

// The slot owns the button and also tells that it was made: a filled slot is returned as it is.
// The button enters the slot before Create, so it is owned even if the window cannot be made.
CEvoTextButton* CreateHelpButton(CWnd* page, std::unique_ptr<CEvoTextButton>& slot) {
    if (slot) return slot.get();
    auto* button = new CEvoTextButton;
    slot.reset(button);
    button->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), page, View_WLNETDlg::kHelpButton);
    button->SetImages(7218, 7220, 7219, 7217, 0);
    // One ground for all five states, so hover and press do not change the colour behind the
    // image.
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        kHeaderButtonGround;
    if (button->m_hWnd) button->Invalidate(TRUE);
    button->ShowWindow(SW_SHOW);
    return button;
}

void PlaceHelpButton(CEvoTextButton* button, int cx, int hPos, int vPos, int contentWidth) {
    if (!button || !button->m_hWnd) return;
    // In a window narrower than the content the button scrolls with it; otherwise it stays 40
    // pixels from the right edge. With a content width of 486, cx 400 and hPos 50 give x 396, and
    // cx 600 gives 560. At cx 486 the result is 446, the same as the unscrolled narrow position,
    // so the button does not jump between the two cases.
    button->MoveWindow(cx < contentWidth ? 446 - hPos : cx - 40, 7 - vPos, 28, 29, TRUE);
    button->ShowWindow(SW_SHOW);
}

CSlideButton* CreateSwitch(CWnd* page, std::unique_ptr<CSlideButton>& slot, UINT id, const wchar_t* name, int y) {
    if (slot) return slot.get();
    auto* s = new CSlideButton;
    slot.reset(s);
    // The switch takes x 72 to 152, between the labels that DrawSwitchLabels puts at 35 to 70 and
    // 155 to 190, so these numbers belong together. For y 200 it spans 284 to 318.
    s->Create(nullptr, name, WS_CHILD | WS_VISIBLE, CRect(72, y + 84, 152, y + 118), page, id);
    return s;
}

CEvoTextButton* CreateHotspotSettingsButton(CWnd* page, std::unique_ptr<CEvoTextButton>& slot, int y,
                                            int fontSize) {
    if (slot) return slot.get();
    auto* button = new CEvoTextButton;
    slot.reset(button);
    button->Create(nullptr, LoadLanguageString(L"S_SCREEN_SS_SETTING"), WS_CHILD | WS_VISIBLE,
                   CRect(15, y + 137, 95, y + 175), page, View_WLNETDlg::kHotspotSettingsButton);
    // The section's white behind the face: no fill of its own shows.
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        kSectionGround;
    button->SetBitmapImages(7150, 7151, 7152, 7153, 0);
    button->m_crTextNormal = button->m_crTextHover = button->m_crTextPressed = button->m_crTextSelected =
        RGB(100, 100, 100);
    button->m_crTextDisabled = RGB(186, 186, 186);
    button->SetFont(L"Segoe UI", fontSize + 2, TRUE);
    button->ShowWindow(SW_SHOW);
    return button;
}

// The labels are painted, not controls, so y has to be the section y the switch was created with,
// or they drift away from it.
void DrawSwitchLabels(Gdiplus::Graphics& g, int y, int fontSize) {
    pagetext::DrawNearText(g, L"ON", fontSize + 3, true, pagetext::Box(155, y + 90, 35, 34), kOnInk);
    pagetext::DrawNearText(g, L"OFF", fontSize + 3, true, pagetext::Box(35, y + 90, 35, 34), kGreyInk);
}

// Runs the popup on a Model of its own, so a cancelled edit leaves the page's model untouched. The
// result is DoModal's, and a null pageModel only means that nothing is stored.
int RunHotspotPopup(Model* pageModel, const std::wstring& name, const std::wstring& key, int status) {
    Model model;
    model.SetStringW("MOBILEAPSSID", name.c_str());
    model.SetStringW("MOBILEAPKEY", key.c_str());
    model.SetValue("MOBILCSTATUS", status);
    SettingsHubDlg* main = CurrentMainDialog();
    if (main) main->EnterModalPopup();
    INT_PTR result = -1;
    {
        // The inner block destroys the popup object before the main dialog leaves its popup state.
        CPopupMobileAP popup(&model);
        result = popup.DoModal();
    }
    // DoModal pumps messages, so the main dialog may have gone or been replaced meanwhile. The old
    // pointer is used only if it is still the current one.
    if (main && main == CurrentMainDialog()) main->LeaveModalPopup();
    // The confirmed values change names on the way: MOBILEAPSSID becomes MOBILEAP_APNAME and
    // MOBILEAPKEY becomes MOBILEAP_APKEY. The status is not copied back.
    if (result == IDOK && pageModel) {
        std::wstring confirmedName, confirmedKey;
        model.getValue("MOBILEAPSSID", confirmedName);
        model.getValue("MOBILEAPKEY", confirmedKey);
        pageModel->SetStringW("MOBILEAP_APNAME", confirmedName.c_str());
        pageModel->SetStringW("MOBILEAP_APKEY", confirmedKey.c_str());
    }
    return static_cast<int>(result);
}

}  // namespace wireless

// ---------------------------------------------------------------- page

BEGIN_MESSAGE_MAP(View_WLNETDlg, PageViewFrame)
    ON_MESSAGE(widgets::kSlideSwitchChanged, &View_WLNETDlg::OnSlideChanged)
    ON_MESSAGE(widgets::kListClicked, &View_WLNETDlg::OnListClicked)
    ON_MESSAGE(widgets::kCheckBoxChanged, &View_WLNETDlg::OnCheckChanged)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeWirelessPageView(Model* pageModel) { return new View_WLNETDlg(pageModel); }

View_WLNETDlg::View_WLNETDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) { Initialize(); }

View_WLNETDlg::~View_WLNETDlg() {
    // Every owned control loses its window while its object is still whole. The three keep boxes
    // are plain members bound to template controls, so their windows go with the dialog.
    for (CWnd* w : std::initializer_list<CWnd*>{m_pRefreshButton.get(), m_pModemSwitch.get(), m_pBluetoothSwitch.get(),
                                                m_pWifiSwitch.get(), m_pHotspotSwitch.get(), m_pList.get(),
                                                m_pHotspotSettings.get(), m_pHelpButton.get()})
        DestroyOwned(w);
    m_pRefreshButton.reset();
    m_pModemSwitch.reset();
    m_pBluetoothSwitch.reset();
    m_pWifiSwitch.reset();
    m_pHotspotSwitch.reset();
    m_pList.reset();
    m_pHotspotSettings.reset();
    m_pHelpButton.reset();
    // By now the slots are empty, so a controller handler that asks Switch() for a control gets
    // null.
    SendToController(WM_DESTROY, 0, 0);
    if (m_hWnd) DestroyWindow();
}

Controller* View_WLNETDlg::CreateController() { return new Controller_WLNETDlg(this); }

// DDX_Control attaches the members to the template's check boxes, so the boxes have no window
// handle before the first exchange.
void View_WLNETDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kKeepWifiBox, m_KeepWifi);
    DDX_Control(dx, kKeepBluetoothBox, m_KeepBluetooth);
    DDX_Control(dx, kKeepModemBox, m_KeepModem);
}

BOOL View_WLNETDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    // Reset before the controller gets WM_INITDIALOG, so its handler starts from 0 and not from a
    // value left in the model.
    if (Model* model = GetModel()) model->SetValue("WLNET_INITIALIZE", 0);
    CreateHelpButton();
    LoadImages();
    SendToController(WM_INITDIALOG, 0, 0);
    return TRUE;
}

void View_WLNETDlg::CreateHelpButton() { wireless::CreateHelpButton(this, m_pHelpButton); }

// Loaded once and kept for the page's life, since DrawSection uses them at each drawing.
void View_WLNETDlg::LoadImages() {
    m_pModemIcon = LoadPngImage(7538);
    m_pBluetoothIcon = LoadPngImage(7540);
    m_pWifiIcon = LoadPngImage(7541);
    m_pHotspotIcon = LoadPngImage(7539);
    m_pBarLeft = LoadPngImage(7301);
    m_pBarMiddle = LoadPngImage(7300);
    m_pBarRight = LoadPngImage(7302);
    m_pBarSeparator = LoadPngImage(7284);
    m_pFrameLeft = LoadPngImage(7201);
    m_pFrameMiddle = LoadPngImage(7200);
    m_pFrameRight = LoadPngImage(7203);
}

// Null for an unknown id, and also for a switch whose section has not been created yet.
CSlideButton* View_WLNETDlg::Switch(UINT id) const {
    switch (id) {
        case kModemSwitch: return m_pModemSwitch.get();
        case kBluetoothSwitch: return m_pBluetoothSwitch.get();
        case kWifiSwitch: return m_pWifiSwitch.get();
        case kHotspotSwitch: return m_pHotspotSwitch.get();
        default: return nullptr;
    }
}

// A known id gives a non-null pointer even before the box is bound to its window, so the pointer
// alone does not show that the box is usable.
CCheckButton* View_WLNETDlg::KeepBox(UINT id) {
    switch (id) {
        case kKeepWifiBox: return &m_KeepWifi;
        case kKeepBluetoothBox: return &m_KeepBluetooth;
        case kKeepModemBox: return &m_KeepModem;
        default: return nullptr;
    }
}

// ---------------------------------------------------------------- sections

void View_WLNETDlg::PlaceKeepBox(CCheckButton& box, int y) {
    if (!box.m_hWnd) return;
    box.MoveWindow(35, y, 20, 20, TRUE);
    box.SetImageIds(kCheckImages[0], kCheckImages[1], kCheckImages[2], kCheckImages[3], kCheckImages[4],
                    kCheckImages[5]);
    box.ShowWindow(SW_SHOW);
}

// Safe to repeat for the owned controls, which are made only into empty slots; a keep box is
// placed again each time. The boxes' offsets, 135 and 335, pair with the note that DrawSection
// paints beside them.
void View_WLNETDlg::CreateSection(SectionEntry s) {
    const int y = s.y;
    switch (s.id) {
        case kModemSection:
            wireless::CreateSwitch(this, m_pModemSwitch, kModemSwitch, L"Slide3G", y);
            PlaceKeepBox(m_KeepModem, y + 135);
            break;
        case kBluetoothSection:
            wireless::CreateSwitch(this, m_pBluetoothSwitch, kBluetoothSwitch, L"SlideBluetooth", y);
            PlaceKeepBox(m_KeepBluetooth, y + 135);
            break;
        case kWifiSection: {
            wireless::CreateSwitch(this, m_pWifiSwitch, kWifiSwitch, L"SlideWIFI", y);
            if (!m_pRefreshButton) {
                auto* refresh = new CEvoTextButton;
                m_pRefreshButton.reset(refresh);
                // The rectangle is 99 by 34, the size LayoutSection keeps when it moves the
                // button, and it starts at the same offset as the painted bar, 136.
                refresh->Create(nullptr, LoadLanguageString(L"S_WIRELESS_WIFI_REFRESH"), WS_CHILD | WS_VISIBLE,
                                CRect(352, y + 136, 451, y + 170), this, kRefreshButton);
                refresh->SetBitmapImages(7542, 7544, 7543, 0, 0);
                refresh->m_crTextNormal = refresh->m_crTextPressed = refresh->m_crTextHover =
                    refresh->m_crTextDisabled = refresh->m_crTextSelected = RGB(255, 255, 255);
                refresh->SetFont(L"Segoe UI", m_nDescriptionFontSize, TRUE);
                refresh->m_nTextPlacement = CEvoTextButton::kInRectangle;
                // Leaves the first 32 pixels of the face free of text; the text area ends at 97 of
                // the button's 99 pixels.
                refresh->m_rcText = Gdiplus::RectF(32, 0, 65, 34);
                refresh->m_nAlignment = Gdiplus::StringAlignmentCenter;
                refresh->ShowWindow(SW_SHOW);
            }
            if (!m_pList) {
                auto* list = new CEvoListCtrl;
                m_pList.reset(list);
                list->Create(nullptr, L"List", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(35, y + 170, 451, y + 320),
                             this, kWifiList);
                list->m_nRowHeight = 30;
                // The order of these calls fixes the column numbers 0 to 3 that ShowWifiList
                // writes to. The widths add up to 390 of the list's initial 416 pixels.
                list->InsertColumn(CEvoListCtrl::kRadio, 50, L"");
                list->InsertColumn(CEvoListCtrl::kSignal, 50, L"");
                list->InsertColumn(CEvoListCtrl::kText, 240, L"");
                list->InsertColumn(CEvoListCtrl::kLock, 50, L"");
            }
            PlaceKeepBox(m_KeepWifi, y + 335);
            break;
        }
        case kHotspotSection:
            wireless::CreateSwitch(this, m_pHotspotSwitch, kHotspotSwitch, L"SlideMobileAP", y);
            wireless::CreateHotspotSettingsButton(this, m_pHotspotSettings, y, m_nDescriptionFontSize);
            break;
        default: break;
    }
}

// Only the Wi-Fi section has controls that follow the window's width. Without a refresh button
// window the list is not moved either.
void View_WLNETDlg::LayoutSection(SectionEntry s) {
    if (s.id != kWifiSection || !m_pRefreshButton || !m_pRefreshButton->m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    const int w = client.right;
    // Section positions count from the top of the content, child windows from the visible area: y
    // 400 scrolled by 150 gives top 250, and the button lands at 386.
    const int top = s.y - m_nVPos;
    if (w >= m_nHContentsSize) {
        // The button and the list share a right edge 35 pixels from the window's: at w 600 the
        // button runs from 466 to 565, and the list is 530 wide from 35, also ending at 565.
        m_pRefreshButton->MoveWindow(w - 134, top + 136, 99, 34, TRUE);
        if (m_pList && m_pList->m_hWnd) m_pList->MoveWindow(35, top + 170, w - 70, 150, TRUE);
    } else {
        // Too narrow to stretch: the controls keep their creation size and shift by the horizontal
        // scroll position instead.
        m_pRefreshButton->MoveWindow(352 - m_nHPos, top + 136, 99, 34, TRUE);
        if (m_pList && m_pList->m_hWnd) m_pList->MoveWindow(35 - m_nHPos, top + 170, 416, 150, TRUE);
    }
    m_pRefreshButton->ShowWindow(SW_SHOW);
}

void View_WLNETDlg::LayoutPageControls(int cx, int) {
    // No check for initialisation is needed here, because the helper returns at once when the
    // button or its window is missing.
    wireless::PlaceHelpButton(m_pHelpButton.get(), cx, m_nHPos, m_nVPos, m_nHContentsSize);
}

void View_WLNETDlg::DrawSection(CDC* dc, SectionEntry s, int width) {
    const int y = s.y;
    const SectionTexts* texts = nullptr;
    for (const SectionTexts& t : kSectionTexts)
        if (t.id == s.id) texts = &t;
    if (!texts) return;
    // The last arm stands for the hotspot alone, since ids outside kSectionTexts have already
    // returned. A new row there needs its own arm here.
    Gdiplus::Image* icon = s.id == kModemSection      ? m_pModemIcon.get()
                           : s.id == kBluetoothSection ? m_pBluetoothIcon.get()
                           : s.id == kWifiSection      ? m_pWifiIcon.get()
                                                       : m_pHotspotIcon.get();
    DrawPageText(dc, icon, LoadLanguageString(texts->title), LoadLanguageString(texts->description), 10, y,
                 width - 10, y + s.height);
    const int f = m_nDescriptionFontSize;
    Gdiplus::Graphics g(dc->GetSafeHdc());
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    // The hotspot has a frame to stretch, so it gets sampling that keeps hard pixel edges; the
    // other sections draw their labels in high quality.
    if (s.id == kHotspotSection) {
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    }
    wireless::DrawSwitchLabels(g, y, f);
    if (s.id == kWifiSection) {
        // Switched only after the labels are drawn, for the bar and separator that follow.
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        DrawThreePartImage(g, m_pBarLeft.get(), m_pBarMiddle.get(), m_pBarRight.get(), 35, y + 136, width - 35);
        // One pixel left of the refresh button, which LayoutSection puts at w - 134: for a width
        // of 486 the separator is at 351 and the button at 352. A separator that is not loaded is
        // left out.
        if (Gdiplus::Image* separator = m_pBarSeparator.get())
            ovelui::DrawStretched(g, separator,
                                  Gdiplus::Rect(width - 135, y + 136, static_cast<INT>(separator->GetWidth()),
                                                static_cast<INT>(separator->GetHeight())));
    }
    const CString note = LoadLanguageString(L"S_WIRELESS_KEEP_SETTINGS");
    // The hotspot has no keep box and so gets no note. The text starts at 65, clear of the box,
    // which ends at 55.
    if (s.id == kModemSection || s.id == kBluetoothSection)
        pagetext::DrawNearText(g, note, f, true, pagetext::Box(65, y + 135, 386, 50), kGreyInk);
    else if (s.id == kWifiSection)
        pagetext::DrawNearText(g, note, f, true, pagetext::Box(65, y + 336, 386, 50), kGreyInk);
    if (s.id == kHotspotSection)
        DrawThreePartImage(g, m_pFrameLeft.get(), m_pFrameMiddle.get(), m_pFrameRight.get(), 15, y + s.height - 44,
                           width - 15);
}

// ---------------------------------------------------------------- operations

void View_WLNETDlg::ShowWifiList(View_WLNETDlg* view, std::vector<WifiListEntry> entries) {
    // A null view, or a list not created yet, is tolerated: the entries are then dropped without
    // being shown.
    CEvoListCtrl* list = view ? view->m_pList.get() : nullptr;
    if (list && list->m_hWnd) {
        // The list is rebuilt from nothing at each call, so row numbers from before do not carry
        // over, and no entries means an empty list.
        list->DeleteAllItems();
        for (const WifiListEntry& e : entries) {
            const int row = list->InsertItem();
            const int inUse = e.Using == 1 ? 1 : 0;
            // One cell object serves the whole row, so a field keeps its value until it is set
            // again: the signal cell still carries the check from column 0.
            CEvoListCtrl::Cell cell;
            cell.check = inUse;
            list->SetItem(0, row, cell);
            cell.level = e.SignalQuality;
            list->SetItem(1, row, cell);
            wchar_t text[512];
            std::swprintf(text, 512, L"%ls", e.SSID.c_str());
            cell.text = text;
            list->SetItem(2, row, cell);
            // From here check means secured and no longer in use; column 3 has to be written last
            // or the earlier cells would take the lock state.
            cell.check = e.Secured() ? 1 : 0;
            cell.text = e.SSID;
            list->SetItem(3, row, cell);
        }
        // One repaint after the last row instead of one for each.
        list->Invalidate(TRUE);
    }
    entries.clear();
}

int View_WLNETDlg::ShowHotspotPopup(const std::wstring& name, const std::wstring& key, int status) {
    return wireless::RunHotspotPopup(GetModel(), name, key, status);
}

// The password is overwritten whatever the popup's outcome, so the caller has to look at the
// result before using it.
int View_WLNETDlg::AskWifiPassword(const std::wstring& ssid, std::wstring& password) {
    Model model;
    // Wide both ways: the page and the popup are this module.
    model.SetStringW("WIRELESSNETWORK_SSID", ssid.c_str());
    model.SetStringW("WIRELESSNETWORK_INPUTPW", L"");
    SettingsHubDlg* main = CurrentMainDialog();
    if (main) main->EnterModalPopup();
    INT_PTR result = -1;
    {
        CPopupPasswordDlg popup(&model);
        result = popup.DoModal();
    }
    // As in RunHotspotPopup, the main dialog is asked for again, because it may have changed while
    // the popup pumped messages.
    if (main && main == CurrentMainDialog()) main->LeaveModalPopup();
    // Cleared first, so the caller's earlier text cannot survive if the model yields nothing.
    password.clear();
    model.getValue("WIRELESSNETWORK_INPUTPW", password);
    return static_cast<int>(result);
}

void View_WLNETDlg::StartWaitPopupCloseTimer() {
    // Calling again while the timer runs restarts the delay, as SetTimer replaces a timer with the
    // same id.
    if (m_hWnd) SetTimer(kWaitCloseTimer, kWaitCloseDelay);
}

// ---------------------------------------------------------------- input

LRESULT View_WLNETDlg::OnSlideChanged(WPARAM wParam, LPARAM lParam) {
    // The view changes nothing itself here; what a switch change leads to is up to the controller.
    SendToController(kSwitchChange, wParam, lParam);
    wchar_t line[96];
    // The casts match %d, since both parameters are 64 bits wide in 64-bit builds. Even with two
    // 11-character numbers the line needs 58 of the 96 places.
    std::swprintf(line, 96, L"Slide Button Change Res : [%d], On [%d}", static_cast<int>(wParam),
                  static_cast<int>(lParam));
    ::OutputDebugStringW(line);
    return 0;
}

LRESULT View_WLNETDlg::OnListClicked(WPARAM wParam, LPARAM lParam) {
    SendToController(kListClick, wParam, lParam);
    return 0;
}

LRESULT View_WLNETDlg::OnCheckChanged(WPARAM wParam, LPARAM lParam) {
    SendToController(kCheckChange, wParam, lParam);
    return 0;
}

void View_WLNETDlg::OnTimer(UINT_PTR id) {
    if (id == kWaitCloseTimer) {
        // Windows timers repeat, so this one is stopped at its first tick, before the popup is
        // closed, to make it fire once.
        KillTimer(kWaitCloseTimer);
        CloseWaitPopup();
    }
    // Timers with other ids get only the default window handling.
    Default();
}
