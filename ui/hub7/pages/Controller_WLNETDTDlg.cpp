/*
 * Runs two cut-down wireless pages, one with a hotspot switch and one with a 3G modem switch. Each
 * reads its radio's status into the model, builds a section list with its height and then creates
 * the controls. Hotspot switching goes through the model key MOBILEAP_SATATUS, which a cancelled
 * popup sets back to 0; the engine command runs on a worker, and a timer started afterwards on the
 * window thread closes the wait popup. The modem page pushes its command directly and takes a new
 * status when it gets a kShown message.
 */
#include "Controller_WLNETDTDlg.h"

#include "Controller_WLNETDlg.h"
#include "SettingsHubDlg.h"
#include "View_WLNETDTDlg.h"
#include "hub_module.h"
#include "hub_utils.h"

#include <ovelmfc/handoff.h>
#include <widgets/switches.h>
#include <widgets/text_buttons.h>

#include <string>

using wireless::kNotSupported;
using wireless::Push;
using wireless::Result;

namespace {

// The height is the top offset plus, for each section, its own height and one gap, so a single 180
// section gives kFirstSectionY + 180 + kSectionGap. An empty list leaves just the top offset. Call
// it after the last AddSection.
void SetContentHeight(CViewContents_BaseDlg& page) {
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : page.m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    page.m_nVContentsSize = height;
}

// Empty without a model, which callers treat like a hotspot with nothing stored.
std::wstring TextOf(const Model* model, const char* key) {
    std::wstring value;
    if (model) model->getValue(key, value);
    return value;
}

}  // namespace

// ---------------------------------------------------------------- desktop

Controller_WLNETDTDlg::Controller_WLNETDTDlg(View_WLNETDTDlg* view) : Controller(view), m_pPage(view) {
    Set("WLNET_INITIALIZE", 0);
}

// The timer is stopped first so that OnTimer cannot run on a destroyed controller.
Controller_WLNETDTDlg::~Controller_WLNETDTDlg() { StopTimer(); }

int Controller_WLNETDTDlg::Key(const char* key) const {
    // 0 is the answer when there is no model.
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_WLNETDTDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

LRESULT Controller_WLNETDTDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    // kShown has no case here, so coming back to the page does not read the hotspot again.
    switch (code) {
        case WM_INITDIALOG: Initialise(); break;
        case PageViewFrame::kButtonClick:
            if (wParam == View_WLNETDlg::kHotspotSettingsButton) HotspotSettings();
            if (wParam == View_WLNETDlg::kHelpButton) wireless::PushHelp();
            break;
        case PageViewFrame::kSwitchChange:
            if (wParam == View_WLNETDlg::kHotspotSwitch) SwitchHotspot(static_cast<int>(lParam));
            break;
        default: break;
    }
    return 0;
}

void Controller_WLNETDTDlg::Initialise() {
    Set("WL_MOBILEAP", 1);
    wireless::ReadHotspot(GetModel());
    m_pPage->m_Sections.clear();
    // An engine without the hotspot command also reports kNotSupported through ReadHotspot; the
    // page then gets no section at all.
    if (Key("MOBILEAP_SATATUS") != kNotSupported) m_pPage->AddSection(View_WLNETDTDlg::kHotspotSection, 180);
    SetContentHeight(*m_pPage);
    // Sections are created after the list and the height are complete, because the switch set
    // below needs its window.
    m_pPage->CreateSections();
    // The switch starts at the state read.
    if (CSlideButton* s = m_pPage->HotspotSwitch(); s && s->m_hWnd && Key("MOBILEAP_SATATUS") != kNotSupported)
        s->SetCheck(Key("MOBILEAP_SATATUS"));
    Set("WLNET_INITIALIZE", 1);
}

void Controller_WLNETDTDlg::SwitchHotspot(int state) {
    // Stored before the popup opens, so the key holds the wanted state and a cancel has to take it
    // back.
    Set("MOBILEAP_SATATUS", state);
    if (state == 1) {
        const std::wstring name = TextOf(GetModel(), "MOBILEAP_APNAME");
        const std::wstring key = TextOf(GetModel(), "MOBILEAP_APKEY");
        // A stored name is shown for confirmation; without one the popup
        // must take one, so it opens editable.
        const int r = m_pPage->ShowHotspotPopup(name, key, name.empty() ? 0 : 1);
        if (r == IDOK)
            Push(L"CmdMobileAP::SetRegDataMobileAP", {Key("MOBILEAP_SATATUS")});
        else
            Set("MOBILEAP_SATATUS", 0);
        // The key is read again because a cancelled popup has just set it to 0, in which case
        // nothing is switched on.
        if (Key("MOBILEAP_SATATUS") == 1) {
            SettingsHubDlg* main = CurrentMainDialog();
            // A wait popup that is already open is kept instead of opening a second one.
            if (main && !main->WaitPopup()) main->CreateWaitPopup();
            SwitchOnWorker(L"CmdMobileAP::OnEnable");
        }
        // After a cancel this moves the switch, which the user had already put to on, back to off.
        RefreshSwitch();
    } else {
        SwitchOnWorker(L"CmdMobileAP::OnDisable");
    }
    // Sent on both paths with the final state: 1 after a confirmed switch-on, 0 after a cancel or
    // a switch-off.
    Push(L"CmdMobileAP::SetRegMobileAPSetting", {Key("MOBILEAP_SATATUS")});
}

void Controller_WLNETDTDlg::SwitchOnWorker(const wchar_t* command) {
    // The handle is taken here on the window thread, so the worker does not touch the page object.
    // The worker captures this controller too, but uses it just inside the part handed back to the
    // window thread.
    const HWND page = m_pPage->GetSafeHwnd();
    // The push runs on a worker so that the window keeps responding while the engine switches the
    // hotspot.
    wireless::StartWorker([command, page, this] {
        Push(command);
        // Dropped once the page is gone, and with it this controller.
        ovelmfc::RunOnWindowThread(page, [this] { StartTimer(kWaitCloseDelay); });
    });
}

void Controller_WLNETDTDlg::RefreshSwitch() {
    const int status = Key("MOBILEAP_SATATUS");
    // kNotSupported is a marker and not a switch position, so it must not reach SetCheck.
    if (status == kNotSupported) return;
    if (CSlideButton* s = m_pPage->HotspotSwitch(); s && s->m_hWnd) s->SetCheck(status);
    // No such command in the engine: the lookup finds nothing.
    if (status == 0) Push(L"CmdMobileAP::SetRegDataMobileAP", {0});
}

void Controller_WLNETDTDlg::HotspotSettings() {
    const std::wstring name = TextOf(GetModel(), "MOBILEAP_APNAME");
    const std::wstring key = TextOf(GetModel(), "MOBILEAP_APKEY");
    // The settings popup needs both a stored name and a stored key; with either one missing the
    // button does nothing.
    if (name.empty() || key.empty()) return;
    // The status doubles as the popup's mode: 0 opens it for editing and 1 in the confirmation
    // form, as in SwitchHotspot.
    m_pPage->ShowHotspotPopup(name, key, Key("MOBILEAP_SATATUS"));
}

void Controller_WLNETDTDlg::OnTimer() {
    // Stopping the timer makes it fire once per switch.
    StopTimer();
    CloseWaitPopup();
}

// ---------------------------------------------------------------- 3G only

Controller_WLNETWWANOnlyDlg::Controller_WLNETWWANOnlyDlg(View_WLNETWWANOnlyDlg* view)
    : Controller(view), m_pPage(view) {
    if (Model* model = GetModel()) model->SetValue("WLNET_INITIALIZE", 0);
}

LRESULT Controller_WLNETWWANOnlyDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    switch (code) {
        case WM_INITDIALOG: Initialise(); break;
        case PageViewFrame::kShown: {
            int modem = 0;
            if (const Model* model = GetModel()) model->getValue("WL_3G", modem);
            // WL_3G is set in Initialise, so a message that arrives earlier does not query the
            // modem.
            if (modem != 0) ReadAndShowModem();
            break;
        }
        case PageViewFrame::kButtonClick:
            if (wParam == View_WLNETDlg::kHelpButton) wireless::PushHelp();
            break;
        case PageViewFrame::kSwitchChange:
            // Pushed on the window thread without a wait popup. The model keeps the old status
            // until the next reading.
            if (wParam == View_WLNETDlg::kModemSwitch)
                Push(lParam != 0 ? L"CmdModem3G::OnEnable" : L"CmdModem3G::OnDisable");
            break;
        default: break;
    }
    return 0;
}

void Controller_WLNETWWANOnlyDlg::Initialise() {
    Model* model = GetModel();
    // Without a model the page gets no sections, and WLNET_INITIALIZE is not set.
    if (!model) return;
    model->SetValue("WL_3G", 1);
    // Stores the status before the sections are built. The switch is set here only if it already
    // has a window; a later kShown sets it otherwise.
    ReadAndShowModem();
    m_pPage->m_Sections.clear();
    // Added whatever the status: the root makes this page only for a modem.
    m_pPage->AddSection(View_WLNETWWANOnlyDlg::kModemSection, 144);
    SetContentHeight(*m_pPage);
    m_pPage->CreateSections();
    model->SetValue("WLNET_INITIALIZE", 1);
}

void Controller_WLNETWWANOnlyDlg::ReadAndShowModem() {
    const int status = Result(Push(L"CmdModem3G::GetStatus"), 0, kNotSupported);
    if (Model* model = GetModel()) model->SetValue("WIRELESSWWAN_STATUS", status);
    // The marker is kept in the model for others to see, but the switch stays as it was.
    if (status == kNotSupported) return;
    if (CSlideButton* s = m_pPage->ModemSwitch(); s && s->m_hWnd) s->SetCheck(status);
}
