/*
 * Runs the full wireless page: Wi-Fi with its network list, hotspot, 3G modem and Bluetooth.
 * Statuses are read from the engine into the model and the controls are painted from it, so
 * ReadRadios comes before RefreshControls. While the page is shown, a timer refreshes the network
 * list and a command monitor delivers WLAN notices through OnWifiNotify to the current controller.
 * A connection starts in ConnectNetwork, runs on a worker from a copy of m_pending and is
 * finished, retried or given up in HandleWifiNotify. SHOW_WIFI_DIALOG gates those notices.
 */
#include "Controller_WLNETDlg.h"

#include "SettingsHubDlg.h"
#include "hub_module.h"
#include "hub_utils.h"

#include <ovel/text.h>
#include <ovelapi/named_command.h>
#include <ovelmfc/handoff.h>
#include <ovelui/xml_notification.h>
#include <widgets/list_ctrl.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kHelpPage = 4;

// Notice sources and codes of the WLAN API.
constexpr int kSourceAcm = 8;
// Codes are numbered per source: 10 means a completed connection from the ACM source but a
// disconnection from this one, so source and code have to be tested together.
constexpr int kSourceMsm = 0x10;
constexpr int kAcmConnectionComplete = 10;
constexpr int kAcmConnectionFailed = 11;
constexpr int kAcmInterfaceArrival = 13;
constexpr int kAcmInterfaceRemoval = 14;
constexpr int kMsmDisconnected = 10;
// In the WLAN API, mode 0 is a connection through a stored profile and 1 one through a temporary
// profile.
constexpr int kTemporaryProfile = 1;

// The monitor callback is a plain function without a context argument, so it finds its controller
// here. ReadWifi sets the pointer and the destructor clears it.
Controller_WLNETDlg* g_current = nullptr;

void PushWithSsid(const wchar_t* name, const std::wstring& ssid) { ovelapi::NamedCommand(name).Text(0, ssid).Push(); }

void TellWifiManager() {
    // The window is looked up by title, with SettingsHub as the second choice. The message is
    // posted, so the caller does not wait for the receiver, and with neither window open nothing
    // is sent.
    HWND target = ::FindWindowW(nullptr, L"WifiManager");
    if (!target) target = ::FindWindowW(nullptr, L"SettingsHub");
    if (target)
        ::PostMessageW(target, Controller_WLNETDlg::kRadioChangedMessage, Controller_WLNETDlg::kRadioChangedCode, 0);
}

void EnableControl(CWnd* control, bool enable) {
    // Sections of unsupported radios are not created, so the control may be missing or have no
    // window.
    if (control && control->m_hWnd) control->EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// ---------------------------------------------------------------- shared

namespace wireless {

// Values fill parameters 0, 1 and so on in the order given. The handle is returned so that Result
// can read the answer after the push; 0 means the engine has no such command.
OVELAPI_HANDLE Push(const wchar_t* name, std::initializer_list<int> params) {
    const OVELAPI_HANDLE command = OVELAPI_GetCommand(name);
    if (!command) return 0;
    int index = 0;
    for (int value : params) OVELAPI_SetParamValue(command, index++, value);
    OVELAPI_PushCommand(command);
    return command;
}

// The caller picks what a missing command means: status readers pass kNotSupported, keep-box
// readers pass 0.
int Result(OVELAPI_HANDLE command, int index, int missing) {
    return command ? OVELAPI_GetResultValue(command, index) : missing;
}

void ReadHotspot(Model* model) {
    // Without a model there is nowhere to store the answers, so no command is pushed.
    if (!model) return;
    model->SetValue("MOBILEAP_SATATUS", Result(Push(L"CmdMobileAP::GetStatus"), 0, kNotSupported));
    model->SetStringW("MOBILEAP_APNAME", ovelapi::TextOf(L"CmdMobileAP::GetMobileAPName").c_str());
    model->SetStringW("MOBILEAP_APKEY", ovelapi::TextOf(L"CmdMobileAP::GetMobileAPKey").c_str());
    // SM_STARTER is nonzero on Windows Starter editions; Initialise uses it when it decides on the
    // hotspot section.
    model->SetValue("XP_START_EDITION", ::GetSystemMetrics(SM_STARTER));
}

void PushHelp() {
    ShowHelp(kHelpPage);
}

void StartWorker(std::function<void()> work) {
    // If no thread can be started the work does not run. The caller is not told; just a debug line
    // is written.
    if (!ovelmfc::StartDetachedWorker(std::move(work))) ::OutputDebugStringW(L"wireless: no worker thread\n");
}

}  // namespace wireless

using wireless::kNotSupported;
using wireless::Push;
using wireless::Result;

// ---------------------------------------------------------------- notices

void OnWifiNotify(const char* xml) {
    XmlCmdMessage message;
    XmlCmdMessageParser(message, xml);
    // Notices about other commands are dropped here.
    if (message.Name != "CmdWirelessNetwork::SetNotify") return;
    // A notice with too few results reads as empty text, and as 0 where a number is expected.
    // Source 0 matches no branch in HandleWifiNotify, so a cut-off notice has no effect.
    const auto result = [&message](size_t i) { return i < message.Results.size() ? message.Results[i] : std::string(); };
    const auto number = [&result](size_t i) { return static_cast<int>(std::strtol(result(i).c_str(), nullptr, 10)); };
    Controller_WLNETDlg* controller = Controller_WLNETDlg::Current();
    // There is no target before the first Wi-Fi reading or once the controller is destroyed.
    if (!controller) return;
    controller->HandleWifiNotify(number(0), number(1), number(2), ovel::WidenAnsi(result(3)),
                                 ovel::WidenAnsi(result(4)));
}

// ---------------------------------------------------------------- controller

Controller_WLNETDlg::Controller_WLNETDlg(View_WLNETDlg* view) : Controller(view), m_pPage(view) {
    Set("WLNET_INITIALIZE", 0);
    // OnModelUpdate acts on the value 1, so the pulses start cleared and an old one cannot trigger
    // a refresh.
    for (const char* pulse : {"WIRELESSCHANGE", "WIFICHANGE", "RESCANWIFI", "MOBILEAPCHANGE"}) Set(pulse, 0);
    Set("SHOW_WIFI_DIALOG", 0);
}

Controller_WLNETDlg::~Controller_WLNETDlg() {
    // The timer and the monitor are stopped before the pointer and the model are cleared, as both
    // lead back into this object.
    StopTimer();
    DetachMonitor();
    // Another controller may have taken the pointer since, and its registration must stay.
    if (g_current == this) g_current = nullptr;
    if (Model* model = GetModel()) model->Clear();
}

Controller_WLNETDlg* Controller_WLNETDlg::Current() noexcept { return g_current; }

int Controller_WLNETDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_WLNETDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

std::wstring Controller_WLNETDlg::Text(const char* key) const {
    std::wstring value;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

LRESULT Controller_WLNETDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    const int state = static_cast<int>(lParam);
    switch (code) {
        case WM_INITDIALOG: Initialise(); break;
        case PageViewFrame::kShown:
            if (wParam == 1)
                Shown();
            else
                Hidden();
            break;
        case PageViewFrame::kSwitchChange:
            // Modem and Bluetooth share one handler; Wi-Fi and the hotspot have their own because
            // they affect each other's controls.
            switch (wParam) {
                case View_WLNETDlg::kModemSwitch:
                case View_WLNETDlg::kBluetoothSwitch: SwitchRadio(static_cast<UINT>(wParam), state); break;
                case View_WLNETDlg::kWifiSwitch: SwitchWifi(state); break;
                case View_WLNETDlg::kHotspotSwitch: SwitchHotspot(state); break;
                default: break;
            }
            break;
        case View_WLNETDlg::kCheckChange: ChangeKeepBox(static_cast<UINT>(wParam), state); break;
        case PageViewFrame::kButtonClick:
            switch (wParam) {
                case View_WLNETDlg::kRefreshButton: RefreshWifiList(); break;
                case View_WLNETDlg::kHotspotSettingsButton: HotspotSettings(); break;
                case View_WLNETDlg::kHelpButton: wireless::PushHelp(); break;
                default: break;
            }
            break;
        // For a list click lParam is the row, which ConnectNetwork checks against the stored list.
        case View_WLNETDlg::kListClick: ConnectNetwork(state, true); break;
        case WM_DESTROY:
            // Whether or not a re-reading has the notices set aside.
            DetachMonitor();
            break;
        default: break;
    }
    return 0;
}

// ---------------------------------------------------------------- reading

void Controller_WLNETDlg::Initialise() {
    // The WL_ keys say which radios this page handles at all, while the status keys say whether
    // the engine supports them. The flags must be set first, since ReadRadios skips a radio whose
    // flag is 0.
    Set("WL_WIFI", 1);
    Set("WL_BT", 1);
    Set("WL_3G", 1);
    Set("WL_MOBILEAP", Key("USERPRIV") == 2 ? 1 : 0);
    ReadRadios();
    m_pPage->m_Sections.clear();
    const int wifi = Key("WIRELESSLAN_SATATUS");
    const int hotspot = Key("MOBILEAP_SATATUS");
    if (Key("WL_WIFI") != 0 && wifi != kNotSupported) m_pPage->AddSection(View_WLNETDlg::kWifiSection, 393);
    // An unsupported hotspot still gets its section when Wi-Fi is off on a non-Starter edition:
    // wifi 0 with edition 0 adds it, while wifi 1 leaves it out.
    if (Key("WL_MOBILEAP") != 0 &&
        (hotspot != kNotSupported || (wifi == 0 && Key("XP_START_EDITION") == 0)))
        m_pPage->AddSection(View_WLNETDlg::kHotspotSection, 180);
    if (Key("WL_3G") != 0 && Key("MODEM3G_STATUS") != kNotSupported)
        m_pPage->AddSection(View_WLNETDlg::kModemSection, 181);
    if (Key("WL_BT") != 0 && Key("BLUETOOTH_STATUS") != kNotSupported)
        m_pPage->AddSection(View_WLNETDlg::kBluetoothSection, 181);
    int height = CViewContents_BaseDlg::kFirstSectionY;
    // Summed after the last AddSection, so the height covers the sections that were really added.
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    // Shown does not attach the notice monitor until this is 1.
    Set("WLNET_INITIALIZE", 1);
}

void Controller_WLNETDlg::ReadRadios() {
    if (Key("WL_WIFI") != 0) ReadWifi();
    if (Key("WL_MOBILEAP") != 0) wireless::ReadHotspot(GetModel());
    if (Key("WL_3G") != 0) ReadModem();
    if (Key("WL_BT") != 0) ReadBluetooth();
}

void Controller_WLNETDlg::ReadWifi() {
    Set("WIRELESSLAN_SATATUS", Result(Push(L"CmdWirelessNetwork::GetStatus"), 0, kNotSupported));
    const std::wstring guid = ovelapi::TextOf(L"CmdWirelessNetwork::GetDeviceGUID");
    // Stored as narrow text; HandleWifiNotify widens it again to compare it with the GUID in a
    // notice.
    if (Model* model = GetModel()) model->SetString("DEVICEGUID", ovel::NarrowAnsi(guid).c_str());
    Set("WIRELESSLAN_KEEPSTATUS", Result(Push(L"CmdWirelessNetwork::GetCheckStatusKeepWifi"), 0, 0));
    // From here on WLAN notices reach this controller.
    g_current = this;
}

void Controller_WLNETDlg::ReadModem() {
    // A missing command gives kNotSupported for the status, which hides the section, but a plain 0
    // for the keep box.
    Set("MODEM3G_STATUS", Result(Push(L"CmdModem3G::GetStatus"), 0, kNotSupported));
    Set("MODEM3G_KEEPSTATUS", Result(Push(L"CmdModem3G::GetCheckStatusKeep3G"), 0, 0));
}

void Controller_WLNETDlg::ReadBluetooth() {
    Set("BLUETOOTH_STATUS", Result(Push(L"CmdBluetooth::GetStatus"), 0, kNotSupported));
    Set("BLUETOOTH_KEEPSTATUS", Result(Push(L"CmdBluetooth::GetCheckStatusKeepBT"), 0, 0));
}

// ---------------------------------------------------------------- showing

void Controller_WLNETDlg::Shown() {
    // Read first, since RefreshControls paints from the model.
    ReadRadios();
    RefreshControls();
    StartTimer(kListPeriod);
    // The key is raised after the monitor is attached and also prevents a second start when the
    // page is shown twice in a row.
    if (Key("SHOW_WIFI_DIALOG") == 0 && Key("WLNET_INITIALIZE") == 1) {
        AttachMonitor();
        Set("SHOW_WIFI_DIALOG", 1);
    }
}

void Controller_WLNETDlg::Hidden() {
    // A hidden page neither polls the network list nor receives notices.
    StopTimer();
    DetachMonitor();
    Set("SHOW_WIFI_DIALOG", 0);
}

void Controller_WLNETDlg::AttachMonitor() {
    // Both Shown and SwitchWifi attach, so the flag keeps a second registration out and pairs each
    // attach with one detach.
    if (m_bMonitorAttached) return;
    OVELAPI_AttachXMLCmdMonitor(&OnWifiNotify, &ReleaseXmlNotification);
    m_bMonitorAttached = true;
}

void Controller_WLNETDlg::DetachMonitor() {
    if (!m_bMonitorAttached) return;
    // The same two functions must be passed as in AttachMonitor, as they name the registration to
    // remove.
    OVELAPI_DetachXMLCmdMonitor(&OnWifiNotify, &ReleaseXmlNotification);
    m_bMonitorAttached = false;
}

void Controller_WLNETDlg::RefreshControls() {
    // RefreshWifiList also enables or disables the hotspot controls, according to the Wi-Fi
    // status.
    if (Key("WL_WIFI") != 0) RefreshWifiList();
    if (Key("WL_MOBILEAP") != 0) RefreshHotspot();
    if (Key("WL_3G") != 0)
        RefreshRadio(View_WLNETDlg::kModemSwitch, "MODEM3G_STATUS", View_WLNETDlg::kKeepModemBox, "MODEM3G_KEEPSTATUS");
    if (Key("WL_BT") != 0)
        RefreshRadio(View_WLNETDlg::kBluetoothSwitch, "BLUETOOTH_STATUS", View_WLNETDlg::kKeepBluetoothBox,
                     "BLUETOOTH_KEEPSTATUS");
}

void Controller_WLNETDlg::RefreshRadio(UINT switchId, const char* statusKey, UINT boxId, const char* keepKey) {
    // Any status other than 1 shows as off, so the kNotSupported marker does not reach the switch.
    if (CSlideButton* s = m_pPage->Switch(switchId); s && s->m_hWnd) s->SetCheck(Key(statusKey) == 1 ? 1 : 0);
    SetKeepBox(boxId, Key(keepKey) == 1 ? 1 : 0);
}

void Controller_WLNETDlg::SetKeepBox(UINT boxId, int state) {
    CCheckButton* box = m_pPage->KeepBox(boxId);
    if (!box || !box->m_hWnd) return;
    const bool checked = state == 1;
    // The box's own state and the button's check state are changed together, then the box is
    // redrawn without erasing its background.
    box->m_nState = checked ? CCheckButton::kChecked : CCheckButton::kUnchecked;
    box->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
    box->Invalidate(FALSE);
}

void Controller_WLNETDlg::RefreshHotspot() {
    const int status = Key("MOBILEAP_SATATUS");
    // An unsupported hotspot leaves the switch as it stands.
    if (status == kNotSupported) return;
    if (CSlideButton* s = m_pPage->Switch(View_WLNETDlg::kHotspotSwitch); s && s->m_hWnd) s->SetCheck(status);
    // No such command in the engine: the lookup finds nothing.
    if (status == 0) Push(L"CmdMobileAP::SetRegDataMobileAP", {0});
}

void Controller_WLNETDlg::RefreshWifiList() {
    // Only the list is fetched from the engine in this method; the switch and the keep box show
    // what the model already holds.
    if (CSlideButton* s = m_pPage->Switch(View_WLNETDlg::kWifiSwitch); s && s->m_hWnd)
        s->SetCheck(Key("WIRELESSLAN_SATATUS") == 1 ? 1 : 0);
    // A read that gives nothing keeps the last list.
    if (std::wstring text; ovelapi::Push(L"CmdWirelessNetwork::GetWIFIList").ResultText(0, text))
        m_wifiList = ParseWifiList(text);
    // An empty list is greyed out, so there is no row to click.
    EnableControl(m_pPage->WifiList(), !m_wifiList.empty());
    View_WLNETDlg::ShowWifiList(m_pPage, m_wifiList);
    // The hotspot controls are blocked just for status 0, Wi-Fi switched off.
    EnableHotspotControls(Key("WIRELESSLAN_SATATUS") != 0);
    SetKeepBox(View_WLNETDlg::kKeepWifiBox, Key("WIRELESSLAN_KEEPSTATUS"));
}

void Controller_WLNETDlg::EnableHotspotControls(bool enable) {
    EnableControl(m_pPage->Switch(View_WLNETDlg::kHotspotSwitch), enable);
    EnableControl(m_pPage->HotspotSettingsButton(), enable);
}

void Controller_WLNETDlg::EmptyWifiList() {
    // The stored list goes together with the rows, so a late click finds no entry and
    // ConnectNetwork returns.
    m_wifiList.clear();
    View_WLNETDlg::ShowWifiList(m_pPage, {});
    EnableControl(m_pPage->WifiList(), false);
}

// The timer is left running, so the list is read again every kListPeriod until something stops it.
void Controller_WLNETDlg::OnTimer() { RefreshWifiList(); }

// ---------------------------------------------------------------- user

void Controller_WLNETDlg::SwitchWifi(int state) {
    // The new state is stored before anything is pushed, because RefreshWifiList below paints the
    // switch from this key.
    Set("WIRELESSLAN_SATATUS", state);
    StartWaitPopup(kRadioWait, true);
    const wchar_t* command = nullptr;
    if (state != 0) {
        command = L"CmdWirelessNetwork::OnEnable";
        EnableHotspotControls(true);
    } else {
        // Notices are cut off before the disable command goes out, so those it causes do not start
        // list readings or warnings.
        DetachMonitor();
        Set("SHOW_WIFI_DIALOG", 0);
        command = L"CmdWirelessNetwork::OnDisable";
        // Switching Wi-Fi off takes the hotspot with it. The kNotSupported marker is kept, since a
        // 0 would make the hotspot look available.
        if (Key("WL_MOBILEAP") != 0 && Key("MOBILEAP_SATATUS") != kNotSupported) Set("MOBILEAP_SATATUS", 0);
        if (CSlideButton* s = m_pPage->Switch(View_WLNETDlg::kHotspotSwitch); s && s->m_hWnd) s->SetCheck(0);
        EnableHotspotControls(false);
    }
    Push(command);
    TellWifiManager();
    // The list work follows the push: on the way up the list is read after the enable command was
    // sent, and on the way down the rows are cleared and polling ends.
    if (state != 0) {
        RefreshWifiList();
        StartTimer(kListPeriod);
        AttachMonitor();
        Set("SHOW_WIFI_DIALOG", 1);
    } else {
        EmptyWifiList();
        StopTimer();
    }
}

void Controller_WLNETDlg::SwitchRadio(UINT switchId, int state) {
    // OnMsg passes just two switch ids here, so whatever is not the modem is Bluetooth.
    const bool modem = switchId == View_WLNETDlg::kModemSwitch;
    Set(modem ? "MODEM3G_STATUS" : "BLUETOOTH_STATUS", state);
    if (modem)
        Push(state != 0 ? L"CmdModem3G::OnEnable" : L"CmdModem3G::OnDisable");
    else
        Push(state != 0 ? L"CmdBluetooth::OnEnable" : L"CmdBluetooth::OnDisable");
    StartWaitPopup(kRadioWait, true);
    // Sent after the push, so the other window hears of the change once the command is on its way.
    TellWifiManager();
}

void Controller_WLNETDlg::ChangeKeepBox(UINT boxId, int state) {
    struct KeepRule {
        UINT box;
        const char* key;
        const wchar_t* command;
    };
    // One row per box ties the control to its model key and its engine command; a further keep box
    // needs just another row.
    static constexpr KeepRule kRules[] = {
        {View_WLNETDlg::kKeepWifiBox, "WIRELESSLAN_KEEPSTATUS", L"CmdWirelessNetwork::SetCheckStatusKeepWifi"},
        {View_WLNETDlg::kKeepBluetoothBox, "BLUETOOTH_KEEPSTATUS", L"CmdBluetooth::SetCheckStatusKeepBT"},
        {View_WLNETDlg::kKeepModemBox, "MODEM3G_KEEPSTATUS", L"CmdModem3G::SetCheckStatusKeep3G"},
    };
    for (const KeepRule& rule : kRules) {
        // An id without a row falls through the loop, and nothing is stored or pushed.
        if (rule.box != boxId) continue;
        Set(rule.key, state);
        SetKeepBox(boxId, state);
        Push(rule.command, {state});
        return;
    }
}

void Controller_WLNETDlg::SwitchHotspot(int state) {
    // Stored first as the wanted state; a cancelled popup below sets it back to 0.
    Set("MOBILEAP_SATATUS", state);
    if (state == 1) {
        // The popup opens here just when no name is stored. With a name the hotspot is switched on
        // without asking.
        if (Text("MOBILEAP_APNAME").empty()) {
            // With nothing stored the popup must take a name: editable.
            const int r = m_pPage->ShowHotspotPopup(Text("MOBILEAP_APNAME"), Text("MOBILEAP_APKEY"), 0);
            if (r == IDOK)
                Push(L"CmdMobileAP::SetRegDataMobileAP", {Key("MOBILEAP_SATATUS")});
            else
                Set("MOBILEAP_SATATUS", 0);
        }
        // Read again because the popup may have been cancelled, which leaves 0 here and starts no
        // worker.
        if (Key("MOBILEAP_SATATUS") == 1) {
            StartWaitPopup(kConnectWait, false);
            // The worker captures nothing, so it may outlive the page. The wait popup is closed
            // from OnModelUpdate when MOBILEAPCHANGE brings a result.
            wireless::StartWorker([] { Push(L"CmdMobileAP::OnEnable"); });
        }
        // Puts the switch back to off after a cancel.
        RefreshHotspot();
    } else {
        StartWaitPopup(kConnectWait, false);
        wireless::StartWorker([] { Push(L"CmdMobileAP::OnDisable"); });
    }
    // Sent on both paths with the state that was reached in the end, so a cancelled switch-on
    // sends 0.
    Push(L"CmdMobileAP::SetRegMobileAPSetting", {Key("MOBILEAP_SATATUS")});
}

void Controller_WLNETDlg::HotspotSettings() {
    const std::wstring name = Text("MOBILEAP_APNAME");
    const std::wstring key = Text("MOBILEAP_APKEY");
    // Without both a name and a key there is nothing to show, and the click is ignored.
    if (name.empty() || key.empty()) return;
    m_pPage->ShowHotspotPopup(name, key, Key("MOBILEAP_SATATUS"));
}

// ---------------------------------------------------------------- connecting

void Controller_WLNETDlg::ResetPending() { m_pending.Clear(); }

int Controller_WLNETDlg::FindWifiIndexBySsid(const std::wstring& ssid) const {
    // The comparison is exact and the first match wins; -1 means that the network has left the
    // list.
    for (size_t i = 0; i < m_wifiList.size(); ++i)
        if (m_wifiList[i].SSID == ssid) return static_cast<int>(i);
    return -1;
}

void Controller_WLNETDlg::ConnectNetwork(int index, bool askKey) {
    // The row may be stale, as the list can shrink or empty between drawing and click.
    if (index < 0 || m_wifiList.empty() || static_cast<size_t>(index) >= m_wifiList.size()) return;
    // The previous attempt is forgotten even if this one ends early, so a late notice for it no
    // longer matches by name.
    ResetPending();
    // Works on a copy: the profile answers and the password do not change the list entry.
    WifiListEntry e = m_wifiList[static_cast<size_t>(index)];
    // A click on the network in use disconnects it instead.
    if (e.Using == 1) {
        Push(L"CmdWirelessNetwork::OnDisConnect");
        return;
    }
    // A click asks the engine for fresh profile data. The retry in HandleWifiNotify passes false,
    // because this query would overwrite the HasProfile = 0 it has just set to bring up the
    // password prompt.
    if (askKey) {
        if (const OVELAPI_HANDLE info = OVELAPI_GetCommand(L"CmdWirelessNetwork::GetProfileInfoFromSSID")) {
            OVELAPI_SetParamString(info, 0, e.SSID.c_str());
            OVELAPI_SetParamValue(info, 1, e.BssType);
            OVELAPI_SetParamValue(info, 2, e.DefaultAuthAlgorithm);
            OVELAPI_SetParamValue(info, 3, e.DefaultCipherAlgorithm);
            OVELAPI_PushCommand(info);
            e.HasProfile = OVELAPI_GetResultValue(info, 0);
            e.HasSameSsid = OVELAPI_GetResultValue(info, 1);
        }
    }
    // 2 is the independent, or ad hoc, network type of the WLAN API.
    if (e.BssType == 2) e.Adhoc = 1;
    // The password is asked for a secured network without a profile. A cancel returns before
    // m_pending is set, so nothing is left waiting for a notice.
    if (e.HasProfile == 0 && e.Secured()) {
        e.PasswordAsked = 1;
        if (m_pPage->AskWifiPassword(e.SSID, e.Password) != IDOK) return;
    }
    m_pending = e;
    StartConnect();
}

void Controller_WLNETDlg::StartConnect() {
    StartWaitPopup(kConnectWait, false);
    // The worker gets its own copy, since m_pending may be cleared or replaced on the window
    // thread while the command runs.
    const WifiListEntry c = m_pending;
    const HWND page = m_pPage->GetSafeHwnd();
    SettingsHubDlg* main = CurrentMainDialog();
    // A window handle is captured rather than the dialog pointer, so the worker holds no reference
    // to the dialog object.
    const HWND mainWindow = main ? main->GetSafeHwnd() : nullptr;
    wireless::StartWorker([c, page, mainWindow] {
        // OnReConnect is for a network without a matching profile whose name is already known:
        // HasProfile 0 with HasSameSsid 1. The pairs 0 and 0, or HasProfile 1 with either value,
        // take OnConnect.
        const wchar_t* name = c.HasProfile != 1 && c.HasSameSsid == 1 ? L"CmdWirelessNetwork::OnReConnect"
                                                                      : L"CmdWirelessNetwork::OnConnect";
        int r = 0;
        if (const OVELAPI_HANDLE command = OVELAPI_GetCommand(name)) {
            OVELAPI_SetParamString(command, 0, c.SSID.c_str());
            OVELAPI_SetParamValue(command, 1, c.Adhoc);
            OVELAPI_SetParamValue(command, 2, c.DefaultAuthAlgorithm);
            OVELAPI_SetParamValue(command, 3, c.DefaultCipherAlgorithm);
            OVELAPI_SetParamString(command, 4, c.Password.c_str());
            OVELAPI_PushCommand(command);
            r = OVELAPI_GetResultValue(command, 0);
        }
        // The two network types report differently: an ordinary network is refused with
        // kKeyRefused, an ad hoc one with 0. As r starts at 0, a missing command counts as a
        // refusal for ad hoc.
        const bool refused = c.Adhoc == 0 ? r == kKeyRefused : r == 0;
        // An accepted request is not yet a connection. The outcome comes as a notice, and
        // HandleWifiNotify then closes the wait popup.
        if (!refused) return;
        // The warning shows on the window thread, dropped once the page is gone.
        ovelmfc::RunOnWindowThread(page, [mainWindow] {
            // The request to close the wait popup is posted before the warning opens.
            if (mainWindow) ::PostMessageW(mainWindow, SettingsHubDlg::WM_CLOSE_WAIT_POPUP, 0, 0);
            ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_WIFI_PWERR"));
        });
    });
}

void Controller_WLNETDlg::HandleWifiNotify(int source, int code, int mode, const std::wstring& ssid,
                                           const std::wstring& guid) {
    // Dropped while the page is hidden, Wi-Fi is being switched off or a re-reading is under way,
    // even if the monitor is still attached.
    if (Key("SHOW_WIFI_DIALOG") == 0) return;
    std::string deviceGuid;
    if (const Model* model = GetModel()) model->getValue("DEVICEGUID", deviceGuid);
    // Used for adapter arrival and removal, so that a second wireless adapter does not empty or
    // enable this list.
    const bool ourDevice = guid == ovel::WidenAnsi(deviceGuid);
    if (source == kSourceAcm && code == kAcmConnectionComplete) {
        m_pPage->StartWaitPopupCloseTimer();
        RefreshWifiList();
        // A connection through a temporary profile is made permanent once it has worked: the old
        // profile of that name is deleted first, then the temporary one is saved. The name check
        // keeps connections started elsewhere out of this.
        if (mode == kTemporaryProfile && m_pending.SSID == ssid) {
            PushWithSsid(L"CmdWirelessNetwork::DeleteWIFIProfile", m_pending.SSID);
            PushWithSsid(L"CmdWirelessNetwork::SaveTempProfile", m_pending.SSID);
            ResetPending();
        }
    } else if (source == kSourceAcm && code == kAcmConnectionFailed && mode == 0) {
        // A new network without any profile gets no second try: the profile left by the attempt is
        // deleted and the user is warned.
        if (m_pending.HasProfile == 0 && m_pending.HasSameSsid == 0) {
            if (m_pending.SSID == ssid) {
                PushWithSsid(L"CmdWirelessNetwork::DeleteWIFIProfile", m_pending.SSID);
                m_pPage->StartWaitPopupCloseTimer();
                ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_WIFI_DESC1"));
                ResetPending();
            }
        } else if (m_pending.Retried == 0) {
            const int i = FindWifiIndexBySsid(m_pending.SSID);
            if (i >= 0) {
                // With HasProfile at 0, ConnectNetwork asks for the password of a secured network.
                m_pending.HasProfile = 0;
                m_pending.Retried = 1;
                // The changed entry has to go into the list, because ConnectNetwork clears
                // m_pending and copies its data from the row.
                m_wifiList[static_cast<size_t>(i)] = m_pending;
                ConnectNetwork(i, false);
            }
        }
    } else if (source == kSourceAcm && code == kAcmConnectionFailed && mode == kTemporaryProfile) {
        // A failed temporary profile is not retried; notices about another network leave the
        // pending attempt alone.
        if (m_pending.SSID == ssid) {
            ResetPending();
            m_pPage->StartWaitPopupCloseTimer();
            ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_WIFI_DESC1"));
        }
    } else if (source == kSourceAcm && code == kAcmInterfaceArrival) {
        if (ourDevice) {
            // The rows come back with the next timer reading, so only the control is enabled here.
            EnableControl(m_pPage->WifiList(), true);
            StartTimer(kListPeriod);
        }
    } else if (source == kSourceAcm && code == kAcmInterfaceRemoval) {
        if (ourDevice) {
            // Without the adapter the rows are stale and polling has nothing to read, so both end
            // until it arrives again.
            EmptyWifiList();
            StopTimer();
        }
    } else if (source == kSourceMsm && code == kMsmDisconnected) {
        // Polling ends and one direct reading shows the list without the lost connection.
        // StartTimer runs again on the next showing, Wi-Fi switch-on or adapter arrival.
        StopTimer();
        RefreshWifiList();
    }
}

// ---------------------------------------------------------------- pulses

void Controller_WLNETDlg::OnModelUpdate(Subject*) {
    // Pulses are tested in a fixed order and the first one that is set ends the method, so a
    // hotspot change hides a radio change that is set at the same time.
    if (Key("MOBILEAPCHANGE") == 1) {
        const int code = Key("MOBILEAPCHANGEMESSAGE");
        // These two codes change nothing and leave the wait popup open.
        if (code == 4 || code == 8) return;
        // Codes 1, 2, 5, 6 and 7 keep the stored status; any other, such as 3, marks the hotspot
        // as off before the switch is redrawn.
        if (!(code == 1 || code == 2 || code == 5 || code == 6 || code == 7)) Set("MOBILEAP_SATATUS", 0);
        RefreshHotspot();
        CloseWaitPopup();
        return;
    }
    if (Key("WIRELESSCHANGE") == 1) {
        // Lowered during the re-reading so that HandleWifiNotify ignores notices until the
        // controls match the engine again. The monitor itself stays attached.
        Set("SHOW_WIFI_DIALOG", 0);
        StartWaitPopup(kRadioWait, true);
        ReadRadios();
        RefreshControls();
        Set("SHOW_WIFI_DIALOG", 1);
        return;
    }
    // While this pulse is set, a rescan request is not looked at.
    if (Key("WIFICHANGE") == 1) return;
    if (Key("RESCANWIFI") == 1) RefreshWifiList();
}
