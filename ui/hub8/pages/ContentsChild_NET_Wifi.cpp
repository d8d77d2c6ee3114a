/*
 * Lists the wireless networks in range, turns the radio on and off, and connects to or disconnects
 * from the network clicked. The view turns control messages into its own message numbers and hands
 * them to the controller, which talks to the engine and writes the results back to the switch and
 * the list. Two pieces of state carry the work: m_networks, the last list read, guarded by m_lock,
 * and m_pending, the connection attempt under way. Engine notifications arrive through
 * OnWifiNotify() and refresh the page, finish the attempt or retry it. SHOW_WIFI_DIALOG records
 * that the monitor is attached and has to change together with it.
 */
#include "pages/ContentsChild_NET_Wifi.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/Popup_PasswordDlg.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovel/text.h>
#include <ovelapi/named_command.h>
#include <ovelmfc/handoff.h>
#include <ovelui/xml_notification.h>

#include <cstdlib>
#include <memory>

namespace {

// Milliseconds: up to 30 seconds for a connection, 5 for switching the radio or resetting the
// page.
constexpr int kConnectWaitMs = 30000;
constexpr int kSwitchWaitMs = 5000;
constexpr int kListRowHeight = 35;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kListTitleColour = 0xFF222222;

// WLAN notification sources and codes, and connection modes.
constexpr int kSourceAutoConfig = 8, kSourceMediaSpecific = 16;
// A code has a meaning only together with its source: 10 is a completed connection from source 8
// but a disconnection from source 16. HandleWifiNotify() therefore tests the source first.
constexpr int kScanComplete = 7, kConnectionComplete = 10, kConnectionFailed = 11, kInterfaceArrival = 13,
              kInterfaceRemoval = 14, kDisconnected = 10;
constexpr int kModeProfile = 0, kModeTemporaryProfile = 1;

// Picture slots of the page: the five signal steps, the lock, the mark of
// the network in use.
constexpr int kLockSlot = 5, kConnectedSlot = 6;

// Not owned. The monitor's callback is a plain function that receives only the text, so it finds
// the page's controller through this pointer; it is null before WM_INITDIALOG and after
// WM_DESTROY.
Controller_ContentsChild_NET_Wifi* g_wifiController = nullptr;

// For commands whose one parameter is the network's name; nothing happens when the command is not
// found.
void PushWithSsid(const wchar_t* name, const std::wstring& ssid) {
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(name)) {
        OVELAPI_SetParamString(command, 0, ssid.c_str());
        OVELAPI_PushCommand(command);
    }
}

// Pushes the connect command of one attempt and ends; it touches nothing
// of the page.
void ConnectOnWorker(const WifiListEntry& e) {
    // OnReConnect is chosen only without a matching profile but with one of the same SSID:
    // HasProfile 0 and HasSameSsid 1. HasProfile 1, or 0 for both, gives OnConnect.
    const wchar_t* name = (e.HasProfile == 1 || e.HasSameSsid != 1) ? L"CmdWirelessNetwork::OnConnect"
                                                                    : L"CmdWirelessNetwork::OnReConnect";
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(name)) {
        // The engine tells the parameters apart by index alone, so the order 0 to 4 must stay. The
        // result read at the end is dropped, because the page learns the outcome from a
        // notification.
        OVELAPI_SetParamString(command, 0, e.SSID.c_str());
        OVELAPI_SetParamValue(command, 1, e.Adhoc);
        OVELAPI_SetParamValue(command, 2, e.DefaultAuthAlgorithm);
        OVELAPI_SetParamValue(command, 3, e.DefaultCipherAlgorithm);
        OVELAPI_SetParamString(command, 4, e.Password.c_str());
        OVELAPI_PushCommand(command);
        (void)OVELAPI_GetResultValue(command, 0);
    }
}

}  // namespace

// ---------------------------------------------------------------- list

UINT SignalImageFor(int quality) {
    // The cast turns a negative quality into a very large number, so one comparison catches both
    // ends: -1 and 101 both get the first picture.
    const unsigned q = static_cast<unsigned>(quality);
    if (q > 100) return CViewContentsChild_NET_Wifi::kSignalImages[0];
    // Steps of 20, with the last one widened to take in 100: 19 gives 0, 59 gives 2, 79 gives 3,
    // and 80 to 100 give 4. Without the special case, 100 / 20 = 5 would lie past the five
    // pictures.
    return CViewContentsChild_NET_Wifi::kSignalImages[q >= 80 ? 4 : q / 20];
}

// ---------------------------------------------------------------- view

const FeaturePageLook CViewContentsChild_NET_Wifi::kLook = {
    IDD_CHILD_NET_WIFI, 19,    IDP_ICON_WIFI, kSection, kSectionHeight, kSwitch, kHelp, kDefault, L"S_WIRELESS_WIFI",
    L"S_WIRELESS_WIFI_DESC", false, "WIRELESSLAN_STATUS", nullptr, nullptr, true};

CViewContentsChild_NET_Wifi::CViewContentsChild_NET_Wifi(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    // Called from this constructor so that virtual calls made on the way, such as
    // CreateController(), reach this class.
    Initialize();
}

// The controller hears of the end first, so the monitor is detached before the controls it would
// refresh are destroyed.
CViewContentsChild_NET_Wifi::~CViewContentsChild_NET_Wifi() {
    if (GetController()) GetController()->OnMsg(m_hWnd, WM_DESTROY, 0, 0);
    // The casts give both pointers one type, which the braced list needs.
    for (CWnd* control : {static_cast<CWnd*>(m_pRescan.get()), static_cast<CWnd*>(m_pList.get())})
        if (control && control->GetSafeHwnd()) control->DestroyWindow();
}

Controller* CViewContentsChild_NET_Wifi::CreateController() { return new Controller_ContentsChild_NET_Wifi(this); }

// The cast holds because CreateController() makes no other type of controller.
Controller_ContentsChild_NET_Wifi* CViewContentsChild_NET_Wifi::WifiController() const {
    return static_cast<Controller_ContentsChild_NET_Wifi*>(GetController());
}

// Slots 0 to 4 follow the order of kSignalImages; PictureSlot() relies on the same numbering.
void CViewContentsChild_NET_Wifi::LoadPictures() {
    for (int i = 0; i < 5; ++i) m_owned[i] = kit8::LoadPngResource(kSignalImages[i]);
    m_owned[kLockSlot] = kit8::LoadPngResource(kLockImage);
    m_owned[kConnectedSlot] = kit8::LoadPngResource(kConnectedImage);
    m_pTitleBar = kit8::LoadPngResource(kTitleBarImage);
}

// Returns the address of a slot in m_owned, not a picture of its own, so the result is good only
// as long as this page lives. An unknown id gives null, and the cell then has no picture.
const kit8::ImagePtr* CViewContentsChild_NET_Wifi::PictureSlot(UINT id) const {
    for (int i = 0; i < 5; ++i)
        if (kSignalImages[i] == id) return &m_owned[i];
    if (id == kLockImage) return &m_owned[kLockSlot];
    if (id == kConnectedImage) return &m_owned[kConnectedSlot];
    return nullptr;
}

// The pictures are loaded before the base class sets up the dialog, so they are ready for a list
// filled during that step.
BOOL CViewContentsChild_NET_Wifi::OnInitDialog() {
    LoadPictures();
    return CViewContentsChild_FeatureDlg::OnInitDialog();
}

// Unlike the hotspot page, this one has no gate key: each notification sets the switch from the
// current status.
void CViewContentsChild_NET_Wifi::OnModelUpdate(Subject*) { ShowSwitch(Key("WIRELESSLAN_STATUS")); }

void CViewContentsChild_NET_Wifi::OnActivate(bool shown) { GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0); }

// Any status other than 1, including 2, is shown as off.
void CViewContentsChild_NET_Wifi::ShowSwitch(int status) {
    if (m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->SetCheck(status == 1 ? 1 : 0);
}

void CViewContentsChild_NET_Wifi::EnableList(bool enable) {
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->EnableWindow(enable ? TRUE : FALSE);
}

// Replaces all rows. They must keep the order of entries, with none left out, because
// ConnectWifiEntry() uses the clicked row as an index into m_networks.
void CViewContentsChild_NET_Wifi::FillWifiList(const std::vector<WifiListEntry>& entries) {
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    m_pList->DeleteAllItems();
    for (const WifiListEntry& entry : entries) {
        const int row = m_pList->InsertItem();
        kit8::EvoCell status, signal, name, security;
        status.image = entry.Using == 1 ? PictureSlot(kConnectedImage) : nullptr;
        signal.image = PictureSlot(SignalImageFor(entry.SignalQuality));
        name.text = entry.SSID;
        security.image = entry.Secured() ? PictureSlot(kLockImage) : nullptr;
        // The last argument is the column, in the order in which CreateSection() inserts them.
        m_pList->SetItemText(row, status, 0);
        m_pList->SetItemText(row, signal, 1);
        m_pList->SetItemText(row, name, 2);
        m_pList->SetItemText(row, security, 3);
    }
    m_pList->Invalidate(FALSE);
}

void CViewContentsChild_NET_Wifi::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kSection) return;
    const int w = pageWidth, h = height;
    // An offset from the section's top, so y has to be added wherever it is used for drawing.
    const float bottom = DrawHeaderTop(dc, height, y, w);
    DrawOnOffLabels(dc, height, y + bottom + feature_header::kLabelGap, w);
    const int whole = static_cast<int>(bottom);
    if (whole != m_nSwitchBottom && w != m_nSwitchPageWidth && m_pSwitch && m_pSwitch->GetSafeHwnd()) {
        m_nSwitchBottom = whole;
        m_nSwitchPageWidth = w;
        m_pSwitch->MoveWindow(feature_header::kSwitchX, y + whole + feature_header::kSwitchGap,
                              feature_header::kSwitchWidth, feature_header::kSwitchHeight, TRUE);
    }

    // The list's frame, its title bar and title: never mirrored.
    {
        // One-pixel lines that meet at the corners. With w = 500 and h = 400, the top line runs
        // from x = 41 to 458, the sides stand at 40 and 459, and the left one covers y + 149 to y
        // + 437, the row of the bottom line.
        Gdiplus::Graphics g(dc->GetSafeHdc());
        Gdiplus::SolidBrush frame{Gdiplus::Color(kFrameColour)};
        g.FillRectangle(&frame, 41, y + 149, w - 82, 1);
        g.FillRectangle(&frame, 40, y + h + 37, w - 81, 1);
        g.FillRectangle(&frame, 40, y + 149, 1, h + 38 - 149);
        g.FillRectangle(&frame, w - 41, y + 149, 1, h + 38 - 149);
    }
    if (Gdiplus::Image* titleBar = m_pTitleBar.get()) {
        // The one-pixel column repeated across: every column of the bar
        // gets the picture's own pixels.
        Gdiplus::Graphics g(dc->GetSafeHdc());
        const int barHeight = static_cast<int>(titleBar->GetHeight());
        Gdiplus::TextureBrush bar(titleBar, Gdiplus::WrapModeTile);
        // A texture brush tiles from the drawing origin. Moving it to the bar's top left corner
        // makes the picture's first row fall on the bar's first row wherever the section lies.
        bar.TranslateTransform(41.0f, static_cast<float>(y + 150));
        g.FillRectangle(&bar, 41, y + 150, w - 82, barHeight);
    }
    const CString title = LoadLanguageString(L"S_WIRELESS_WIFI_LISTTITLE");
    const float titleWidth = static_cast<float>(w - 105);
    // The width is fixed and the height practically open, so a long title wraps and the box gets
    // the height it needs. With w = 500 the title has 395, from 56 to 451, inside the frame's
    // right line at 459.
    const Gdiplus::RectF measured = MeasureText(dc, title, 12.0f, true, titleWidth, 10000.0f);
    DrawTextIn(dc, title, 12.0f, true, kListTitleColour, 56.0f, static_cast<float>(y + 162),
               Gdiplus::RectF(0, 0, titleWidth, measured.Height));
}

// The rescan button and the list get starting places here; LayoutSection() sets them again from
// the current client width and section height.
void CViewContentsChild_NET_Wifi::CreateSection(PageSection section) {
    if (section.id != kSection) return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right - 1, y = section.y;
    m_pSwitch = std::make_unique<kit8::CEvoSlideButton>();
    m_pSwitch->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{72, y + 97, 124, y + 123}, this, kSwitch);

    m_pRescan = std::make_unique<kit8::CEvoButton>();
    m_pRescan->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{w - 100, y + 159, w - 50, y + 181}, this, kRescan);
    m_pRescan->SetImages(8213, 8215, 8214, 8212, 8215);
    m_pRescan->m_crNormal = m_pRescan->m_crPressed = m_pRescan->m_crHover = m_pRescan->m_crDisabled =
        m_pRescan->m_crSelected = kWhite;

    m_pList = std::make_unique<kit8::CEvoListCtrl>();
    m_pList->Create(nullptr, L"List", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{41, y + 192, w - 40, y + 392}, this,
                    kList);
    m_pList->m_nRowHeight = kListRowHeight;
    m_pList->m_strEmptyText.clear();
    // The order here fixes the column numbers 0 to 3 that FillWifiList() writes to. The widths add
    // up to 400.
    m_pList->InsertColumn(kit8::kColumnImage, 42, L"Status", 1, 1);
    m_pList->InsertColumn(kit8::kColumnImage, 32, L"Signal", 0, 0);
    m_pList->InsertColumn(kit8::kColumnText, 276, L"AP name", 0, 0);
    m_pList->InsertColumn(kit8::kColumnImage, 50, L"Security Type", 1, 1);

    CreateHeaderButtons(section);
    if (m_pHelp && m_pHelp->GetSafeHwnd()) m_pHelp->MoveWindow(456, y + 13, 32, 26, FALSE);
    // Default stays visible on this page; its click leads to ResetWifiPage().
    if (m_pDefault && m_pDefault->GetSafeHwnd())
        m_pDefault->MoveWindow(446 - m_nDefaultWidth, y + 13, m_nDefaultWidth, 26, FALSE);
}

// The base class lays out its own controls first. The list then fills the frame drawn by
// DrawSection(): for a section 400 high it starts at 187, is 250 high and ends at 437, where the
// frame's bottom line is drawn for the same height.
void CViewContentsChild_NET_Wifi::LayoutSection(PageSection section) {
    if (section.id != kSection) return;
    CViewContentsChild_FeatureDlg::LayoutSection(section);
    RECT client;
    GetClientRect(&client);
    const int right = feature_header::ButtonEdge(client.right - client.left), left = 1;
    if (m_pRescan && m_pRescan->GetSafeHwnd()) m_pRescan->MoveWindow(right - 100, section.y + 155, 50, 26, TRUE);
    if (m_pList && m_pList->GetSafeHwnd())
        m_pList->MoveWindow(left + 40, section.y + 187, right - left - 80, section.height - 150, TRUE);
}

// The leading :: is needed: without it the name would be looked up in this class and find this
// member, not the free function.
int CViewContentsChild_NET_Wifi::RunPasswordPopup(const std::wstring& ssid, std::wstring& password) {
    return ::RunPasswordPopup(this, ssid, password);
}

// The kit's messages are renumbered into those the controller's OnMsg() expects. wParam carries
// the control's id, and lParam the switch position or the clicked row.
LRESULT CViewContentsChild_NET_Wifi::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kit8::kButtonClicked: GetController()->OnMsg(m_hWnd, kButtonClick, wParam, lParam); return 0;
    case kit8::kSwitchChanged: GetController()->OnMsg(m_hWnd, kSwitchChange, wParam, lParam); return 0;
    case kit8::kListClicked: GetController()->OnMsg(m_hWnd, kListClick, wParam, lParam); return 0;
    default: break;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_NET_Wifi::Controller_ContentsChild_NET_Wifi(CViewContentsChild_NET_Wifi* view)
    : Controller_ContentsChild_Feature(view), m_pPage(view) {
    ::InitializeCriticalSection(&m_lock);
    // Starting values for the keys tested later. INITIALIZE_WIFI_DIALOG stays 0 until
    // WM_INITDIALOG, and until then a showing does not attach the monitor.
    Set("WIRELESSLAN_STATUS", 0);
    Set("SHOW_WIFI_DIALOG", 0);
    Set("INITIALIZE_WIFI_DIALOG", 0);
    GetModel()->SetString("DEVICEGUID", "");
    Set("RESCANWIFI", 0);
    Set("WIFICHANGE", 0);
    Set("WIRELESSCHANGE", 0);
}

Controller_ContentsChild_NET_Wifi::~Controller_ContentsChild_NET_Wifi() {
    // The monitor must not reach a controller that is gone.
    if (Key("SHOW_WIFI_DIALOG") == 1) DetachMonitor();
    // Compared with this first, so that a newer page's controller is not unregistered by an older
    // one. The lock is deleted last, once the monitor can no longer lead here.
    if (g_wifiController == this) g_wifiController = nullptr;
    ::DeleteCriticalSection(&m_lock);
}

Controller_ContentsChild_NET_Wifi* Controller_ContentsChild_NET_Wifi::Current() noexcept { return g_wifiController; }

// Works on a copy, so the caller can fill the list without holding the lock, and a refresh in the
// meantime does not disturb it.
std::vector<WifiListEntry> Controller_ContentsChild_NET_Wifi::Networks() {
    ::EnterCriticalSection(&m_lock);
    std::vector<WifiListEntry> copy = m_networks;
    ::LeaveCriticalSection(&m_lock);
    return copy;
}

// Does not touch SHOW_WIFI_DIALOG; each caller sets it to 1 right afterwards.
void Controller_ContentsChild_NET_Wifi::AttachMonitor() {
    OVELAPI_AttachXMLCmdMonitor(&OnWifiNotify, &ReleaseXmlNotification);
}

// Callers that live on set SHOW_WIFI_DIALOG back to 0 next, or a later showing would not attach
// the pair again.
void Controller_ContentsChild_NET_Wifi::DetachMonitor() {
    OVELAPI_DetachXMLCmdMonitor(&OnWifiNotify, &ReleaseXmlNotification);
}

LRESULT Controller_ContentsChild_NET_Wifi::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // From here on notifications can find this controller, so it has to happen before the
        // monitor is attached.
        g_wifiController = this;
        Set("INITIALIZE_WIFI_DIALOG", 1);
        break;
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) {
            RefreshWifiPage();
            // Attaches only when the dialog is ready and the pair is not attached yet, so a
            // repeated kShown adds no second registration.
            if (Key("SHOW_WIFI_DIALOG") == 0 && Key("INITIALIZE_WIFI_DIALOG") == 1) {
                AttachMonitor();
                Set("SHOW_WIFI_DIALOG", 1);
            }
        } else if (Key("SHOW_WIFI_DIALOG") == 1) {
            // A hidden page takes no notifications; the refresh at the next showing catches up
            // with what it missed.
            DetachMonitor();
            Set("SHOW_WIFI_DIALOG", 0);
        }
        break;
    case CViewContents_BaseDlg::kSwitchChange:
        if (wParam == CViewContentsChild_NET_Wifi::kSwitch) OnWifiSwitch(static_cast<int>(lParam));
        break;
    case CViewContents_BaseDlg::kButtonClick:
        if (wParam == CViewContentsChild_NET_Wifi::kRescan)
            RefreshWifiList();
        else if (wParam == CViewContentsChild_NET_Wifi::kHelp)
            ShowHelp(CViewContentsChild_NET_Wifi::kHelp);
        else if (wParam == CViewContentsChild_NET_Wifi::kDefault)
            ResetWifiPage();
        break;
    // A click asks the engine about stored profiles first, hence true; the automatic retry passes
    // false.
    case CViewContentsChild_NET_Wifi::kListClick: ConnectWifiEntry(static_cast<int>(lParam), true); break;
    case WM_DESTROY:
        // Sent by the view's destructor. With the flag back at 0, the controller's own destructor
        // does not detach a second time.
        if (Key("SHOW_WIFI_DIALOG") == 1) {
            DetachMonitor();
            Set("SHOW_WIFI_DIALOG", 0);
        }
        if (g_wifiController == this) g_wifiController = nullptr;
        break;
    default: break;
    }
    return 0;
}

// Acts only on a requested rescan, RESCANWIFI 1, and not while WIFICHANGE is 1. A missing key
// counts as 0.
void Controller_ContentsChild_NET_Wifi::OnModelUpdate(Subject*) {
    int change = 0, rescan = 0;
    GetModel()->getValue("WIFICHANGE", change);
    GetModel()->getValue("RESCANWIFI", rescan);
    if (change == 1 || rescan != 1) return;
    RefreshWifiStatus();
    RefreshWifiList();
}

// The status goes to the model and straight to the switch, so the switch does not depend on a
// model notification.
void Controller_ContentsChild_NET_Wifi::RefreshWifiStatus() {
    const int status = ReadResult(L"CmdWirelessNetwork::GetStatus", 2);
    Set("WIRELESSLAN_STATUS", status);
    Page()->ShowSwitch(status);
}

// When the engine gives no text, the last list stays and is shown again. Parsing is done before
// the lock is taken, which is held just for the move.
void Controller_ContentsChild_NET_Wifi::RefreshWifiList() {
    if (std::wstring text; ovelapi::Push(L"CmdWirelessNetwork::GetWIFIList").ResultText(0, text)) {
        std::vector<WifiListEntry> parsed = ParseWifiList(text);
        ::EnterCriticalSection(&m_lock);
        m_networks = std::move(parsed);
        ::LeaveCriticalSection(&m_lock);
    }
    const std::vector<WifiListEntry> copy = Networks();
    // An empty list is disabled, so it offers nothing to click.
    Page()->EnableList(!copy.empty());
    Page()->FillWifiList(copy);
}

void Controller_ContentsChild_NET_Wifi::RefreshWifiPage() {
    RefreshWifiStatus();
    RefreshWifiList();
    // Kept so that HandleWifiNotify() can tell whether an adapter that arrives or goes is this
    // one.
    const std::wstring guid = ovelapi::TextOf(L"CmdWirelessNetwork::GetDeviceGUID");
    GetModel()->SetString("DEVICEGUID", ovel::NarrowAnsi(guid).c_str());
}

// Handles both positions of the switch. The page is read again after the command, so the status
// set first gives way to the one the engine reports.
void Controller_ContentsChild_NET_Wifi::OnWifiSwitch(int on) {
    Set("WIRELESSLAN_STATUS", on);
    StartWaitPopup(kSwitchWaitMs);
    if (on == 0) {
        // Detached before the radio goes off, so that the disconnections this causes do not each
        // refresh the page.
        DetachMonitor();
        Set("SHOW_WIFI_DIALOG", 0);
        Push(L"CmdWirelessNetwork::OnDisable");
    } else {
        Push(L"CmdWirelessNetwork::OnEnable");
    }
    RefreshWifiPage();
    if (on == 1) {
        AttachMonitor();
        Set("SHOW_WIFI_DIALOG", 1);
    }
}

// Pushes the engine's reset command for this page. The status 1 set next is provisional, as
// RefreshWifiPage() replaces it with the engine's answer.
void Controller_ContentsChild_NET_Wifi::ResetWifiPage() {
    StartWaitPopup(kSwitchWaitMs);
    Push(L"CmdPageInitialization::OnNetworkWifiInitial");
    Set("WIRELESSLAN_STATUS", 1);
    RefreshWifiPage();
    AttachMonitor();
    Set("SHOW_WIFI_DIALOG", 1);
    Page()->OnModelUpdate(GetModel());
}

// Disconnects when the row is the network in use, and otherwise starts an attempt. It works on its
// own copy of the entry, because a notification may replace m_networks while the password popup is
// open. A row outside the list, such as -1, does nothing.
void Controller_ContentsChild_NET_Wifi::ConnectWifiEntry(int row, bool ask) {
    WifiListEntry e;
    {
        ::EnterCriticalSection(&m_lock);
        const bool inList = row >= 0 && row < static_cast<int>(m_networks.size());
        if (inList) e = m_networks[static_cast<size_t>(row)];
        ::LeaveCriticalSection(&m_lock);
        if (!inList) return;
    }
    // Forgets the earlier attempt. After a disconnect or a cancelled popup none is pending, and
    // late notifications find nothing to match.
    m_pending.Clear();
    if (e.Using == 1) {
        Push(L"CmdWirelessNetwork::OnDisConnect");
        return;
    }
    // Skipped on a retry: asking again could set HasProfile back to 1 and undo the change that
    // HandleWifiNotify() made for it.
    if (ask) {
        if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWirelessNetwork::GetProfileInfoFromSSID")) {
            OVELAPI_SetParamString(command, 0, e.SSID.c_str());
            OVELAPI_SetParamValue(command, 1, e.BssType);
            OVELAPI_SetParamValue(command, 2, e.DefaultAuthAlgorithm);
            OVELAPI_SetParamValue(command, 3, e.DefaultCipherAlgorithm);
            OVELAPI_PushCommand(command);
            e.HasProfile = OVELAPI_GetResultValue(command, 0);
            e.HasSameSsid = OVELAPI_GetResultValue(command, 1);
        }
    }
    if (e.BssType == 2) e.Adhoc = 1;
    // An open network, or one with a stored profile, goes straight on without a password.
    if (e.HasProfile == 0 && e.Secured()) {
        e.PasswordAsked = 1;
        // The page may go while the popup runs (the window closed under
        // it): then nothing of it is touched afterwards.
        HWND page = Page()->GetSafeHwnd();
        const int result = Page()->RunPasswordPopup(e.SSID, e.Password);
        // Neither test reads a member of this object, which may be gone by now. The second also
        // catches the case of another controller having taken over.
        if (!::IsWindow(page) || g_wifiController != this) return;
        if (result != IDOK) return;
    }
    // Set before the worker starts, because the notifications that follow are compared with
    // m_pending. On a retry it carries Retried = 1 over from the list entry.
    m_pending = e;
    StartWaitPopup(kConnectWaitMs);
    StartConnectWorker(m_pending);
}

// The lambda captures the entry by value, so the worker keeps its data even when m_pending is
// cleared or the page closes.
bool Controller_ContentsChild_NET_Wifi::StartConnectWorker(const WifiListEntry& entry) {
    return ovelmfc::StartDetachedWorker([entry] { ConnectOnWorker(entry); });
}

// Gives the first match, or -1. The lock is released before the return, so the caller must check
// the index again before using it.
int Controller_ContentsChild_NET_Wifi::FindWifiEntryBySsid(const std::wstring& ssid) {
    ::EnterCriticalSection(&m_lock);
    int found = -1;
    for (size_t i = 0; i < m_networks.size(); ++i)
        if (m_networks[i].SSID == ssid) {
            found = static_cast<int>(i);
            break;
        }
    ::LeaveCriticalSection(&m_lock);
    return found;
}

// Decides what a notification means for the page and for m_pending. Those from other sources, and
// those that come while the monitor is marked detached, are dropped.
void Controller_ContentsChild_NET_Wifi::HandleWifiNotify(int source, int code, int mode, const std::wstring& ssid,
                                                         const std::wstring& devGuid) {
    if (Key("SHOW_WIFI_DIALOG") == 0) return;
    if (source == kSourceMediaSpecific && code == kDisconnected) {
        RefreshWifiStatus();
        RefreshWifiList();
        return;
    }
    if (source != kSourceAutoConfig) return;
    // A substring test, so the stored GUID may carry more text than the one in the notification.
    const bool ourInterface = ovel::WidenAnsi(GetModel()->GetString("DEVICEGUID")).find(devGuid) != std::wstring::npos;
    switch (code) {
    case kScanComplete:
        RefreshWifiStatus();
        RefreshWifiList();
        break;
    case kConnectionComplete:
        // The popup closes for any completed connection, whether or not it is the pending one.
        CloseWaitPopup();
        RefreshWifiList();
        // The attempt ran on a temporary profile and succeeded, so that profile is now stored. The
        // old one of this name is deleted first to make room for it.
        if (mode == kModeTemporaryProfile && ssid == m_pending.SSID) {
            PushWithSsid(L"CmdWirelessNetwork::DeleteWIFIProfile", m_pending.SSID);
            PushWithSsid(L"CmdWirelessNetwork::SaveTempProfile", m_pending.SSID);
        }
        m_pending.Clear();
        break;
    case kConnectionFailed:
        if (mode == kModeProfile && m_pending.HasProfile == 0 && m_pending.HasSameSsid == 0) {
            // The attempt made a profile from the typed password: gone again.
            if (ssid == m_pending.SSID) {
                PushWithSsid(L"CmdWirelessNetwork::DeleteWIFIProfile", m_pending.SSID);
                CloseWaitPopup();
                m_pending.Clear();
            }
        } else if (mode == kModeProfile) {
            // A stored profile failed: once more as without one.
            if (m_pending.Retried != 0) break;
            const int index = FindWifiEntryBySsid(m_pending.SSID);
            if (index == -1) break;
            m_pending.HasProfile = 0;
            m_pending.Retried = 1;
            ::EnterCriticalSection(&m_lock);
            // The changed entry is written back because ConnectWifiEntry() clears m_pending and
            // starts from the list. The index is checked again, as the list may have shrunk since
            // the search.
            if (index < static_cast<int>(m_networks.size())) m_networks[static_cast<size_t>(index)] = m_pending;
            ::LeaveCriticalSection(&m_lock);
            // With HasProfile now 0, a secured network asks for its password, and HasSameSsid 1
            // makes the worker use OnReConnect.
            ConnectWifiEntry(index, false);
        } else if (mode == kModeTemporaryProfile && ssid == m_pending.SSID) {
            m_pending.Clear();
            CloseWaitPopup();
        }
        break;
    case kInterfaceArrival:
        // Another adapter's arrival does not concern this page.
        if (!ourInterface) break;
        RefreshWifiStatus();
        RefreshWifiList();
        Push(L"CmdWirelessNetwork::SetEnableWIFIDevice");
        break;
    case kInterfaceRemoval: {
        if (!ourInterface) break;
        ::EnterCriticalSection(&m_lock);
        // The adapter is gone, so the list is emptied and the switch set to off without asking the
        // engine.
        m_networks.clear();
        ::LeaveCriticalSection(&m_lock);
        Page()->FillWifiList({});
        Page()->EnableList(false);
        Page()->ShowSwitch(0);
        Push(L"CmdWirelessNetwork::SetDisableWIFIDevice");
        break;
    }
    default: break;
    }
}

// Called by the monitor for each XML message and passes on only the wireless SetNotify ones. The
// results are read by position: source, code, mode, SSID and device GUID.
void OnWifiNotify(const char* xml) {
    XmlCmdMessage message;
    if (!XmlCmdMessageParser(message, xml) || message.Name != "CmdWirelessNetwork::SetNotify") return;
    // A missing result becomes an empty string, which the conversion below turns into 0. A message
    // without results thus has source 0, and HandleWifiNotify() drops it.
    auto result = [&message](size_t i) { return i < message.Results.size() ? message.Results[i] : std::string(); };
    auto number = [&result](size_t i) {
        return static_cast<int>(static_cast<unsigned long>(std::strtoul(result(i).c_str(), nullptr, 10)));
    };
    Controller_ContentsChild_NET_Wifi* controller = Controller_ContentsChild_NET_Wifi::Current();
    // No page is registered, so the notification has no receiver.
    if (!controller) return;
    controller->HandleWifiNotify(number(0), number(1), number(2), ovel::WidenAnsi(result(3)),
                                 ovel::WidenAnsi(result(4)));
}
