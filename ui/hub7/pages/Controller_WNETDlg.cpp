/*
 * Drives the wired network page: shows the current address settings and the stored profiles,
 * switches between DHCP and a static profile, and adds, edits and deletes profiles. The page model
 * carries values between the steps: the selected profile is copied into it, and the apply and
 * delete commands take the name from there. An apply runs its engine command on a worker, which
 * hands the result back to the page window's thread. Two timer ticks finish it: the first reports
 * the result through the model, the second closes the wait popup.
 */
#include "Controller_WNETDlg.h"

#include "View_WNETDlg.h"
#include "SettingsHubDlg.h"
#include "hub_module.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <ovelmfc/handoff.h>
#include <widgets/list_ctrl.h>
#include <widgets/text_buttons.h>

#include <memory>

namespace {

// 0 is DHCP; any other value is static and enables the list and buttons.
constexpr char kMode[] = "WIREDNET_STATIC_STATUS";
// Holds an apply's result while it is reported, where 0 is success; set back to -1 afterwards.
constexpr char kSetStatus[] = "WIREDNET_SET_STATUS";
constexpr char kWired[] = "WN_WIRED";
constexpr char kName[] = "WIREDNET_IPINFO_PROFILENAME";
constexpr char kKey[] = "WIREDNET_IPINFO_PROFILEKEY";
// GetCurrentIPInfo's results 0 to 5, in result order.
constexpr const char* kAddressKeys[6] = {"WIREDNET_IPINFO_DHCPENABLED", "WIREDNET_IPINFO_IPADDRESS",
                                         "WIREDNET_IPINFO_SUBNETMASK",  "WIREDNET_IPINFO_GATEWAY",
                                         "WIREDNET_IPINFO_PRIMARYDNS",  "WIREDNET_IPINFO_ALTERNATEDNS"};

// The engine's order is kept, because a list row number is later used as an index into a fresh
// copy of this vector.
std::vector<WiredProfileEntry> ReadProfileList() {
    const ovelapi::NamedCommand command = ovelapi::Push(L"CmdWiredNetwork::GetProfileList");
    if (!command.Got()) return {};
    return ParseWiredProfileList(command.ResultText(0));
}

// What a worker gets: copies only.
struct ApplyJob {
    // A window handle, not a controller pointer: the page may be gone by the time the command
    // ends.
    HWND page;
    bool dhcp;
    std::wstring profileName;
};

// The controller of a page window, found again at the hand-off.
Controller_WNETDlg* ControllerOf(HWND page) {
    // The permanent handle map belongs to a thread, so this finds the page only when called on the
    // window's own thread. A destroyed page gives null, and the result is then dropped.
    auto* view = dynamic_cast<View_WNETDlg*>(CWnd::FromHandlePermanent(page));
    return view ? dynamic_cast<Controller_WNETDlg*>(view->GetController()) : nullptr;
}

void ApplyOnWorker(const ApplyJob* job) {
    // Stays the result when the engine has no such command, so the page still gets an answer and
    // can finish the apply.
    int result = Controller_WNETDlg::kMissingApply;
    if (const OVELAPI_HANDLE command =
            OVELAPI_GetCommand(job->dhcp ? L"CmdWiredNetwork::OnDHCP" : L"CmdWiredNetwork::OnStatic")) {
        if (!job->dhcp) OVELAPI_SetParamString(command, 0, job->profileName.c_str());
        OVELAPI_PushCommand(command);
        result = OVELAPI_GetResultValue(command, 0);
    }
    // Copied out so that the hand-off holds values and does not depend on how long the job lives.
    const HWND page = job->page;
    const bool dhcp = job->dhcp;
    ovelmfc::RunOnWindowThread(page, [page, dhcp, result] {
        if (Controller_WNETDlg* controller = ControllerOf(page)) controller->OnApplyDone(dhcp, result);
    });
}

}  // namespace

Controller_WNETDlg::Controller_WNETDlg(View_WNETDlg* view) : Controller(view), m_pPage(view) {}

Controller_WNETDlg::~Controller_WNETDlg() {
    StopTimer();
    if (Model* model = GetModel()) model->Clear();
}

int Controller_WNETDlg::Key(const char* key) const {
    // Without a model the answer is 0, which for kMode reads as DHCP.
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_WNETDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

LRESULT Controller_WNETDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM) {
    switch (code) {
        case WM_INITDIALOG:
            Initialise();
            Set("WNET_INITIALIZE", 1);
            break;
        case PageViewFrame::kShown:
            if (wParam == 1) Activate();
            break;
        case PageViewFrame::kButtonClick:
            switch (wParam) {
                case View_WNETDlg::kAddButton: AddProfile(); break;
                case View_WNETDlg::kEditButton: EditProfile(); break;
                case View_WNETDlg::kDeleteButton: DeleteProfile(); break;
                case View_WNETDlg::kConnectButton: ApplySelectedProfile(); break;
                case View_WNETDlg::kHelpButton: ShowHelp(); break;
                default: break;
            }
            break;
        case View_WNETDlg::kModeRadio:
            if (wParam == 0 || wParam == 1) SwitchMode(wParam);
            break;
        case View_WNETDlg::kListDoubleClick: ApplySelectedProfile(); break;
        default: break;
    }
    return 0;
}

void Controller_WNETDlg::Initialise() {
    Set(kWired, 1);
    if (Key(kWired) == 1) ReadMode();
    m_pPage->m_Sections.clear();
    if (Key(kWired) == 1) m_pPage->AddSection(View_WNETDlg::kSection, View_WNETDlg::kSectionHeight);
    // Each section adds its own height plus one gap, so a single section gives kFirstSectionY +
    // kSectionHeight + kSectionGap.
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    Set(kSetStatus, -1);
}

void Controller_WNETDlg::Activate() {
    if (Key(kWired) != 1) return;
    ReadMode();
    RefreshControls(1);
    LoadCurrentIPInfo();
}

void Controller_WNETDlg::ReadMode() {
    Set(kMode, ovelapi::Push(L"CmdWiredNetwork::GetInformaion").Result(0));
}

void Controller_WNETDlg::LoadCurrentIPInfo() {
    Model* model = GetModel();
    const ovelapi::NamedCommand command = ovelapi::Push(L"CmdWiredNetwork::GetCurrentIPInfo");
    for (int i = 0; i < 6; ++i) model->SetStringW(kAddressKeys[i], command.ResultText(i).c_str());
    // Key 0 and an empty name go with the live settings, so no earlier picked profile stays in the
    // model.
    model->SetValue(kKey, 0);
    model->SetStringW(kName, L"");
}

// With marks at 1 the profile in use is marked in the list; with 0 no row is, whatever the engine
// says.
void Controller_WNETDlg::RefreshControls(int marks) {
    const BOOL enable = Key(kMode) != 0 ? TRUE : FALSE;
    // Relies on the button ids being consecutive from kAddButton to kConnectButton. A button
    // without a window yet is passed over.
    for (UINT id = View_WNETDlg::kAddButton; id <= View_WNETDlg::kConnectButton; ++id)
        if (CEvoTextButton* button = m_pPage->Button(id))
            if (button->m_hWnd) button->EnableWindow(enable);
    if (CEvoListCtrl* list = m_pPage->List())
        if (list->m_hWnd) list->EnableWindow(enable);
    m_pPage->SetAddressMode(Key(kMode));
    RefreshProfileList(marks);
}

void Controller_WNETDlg::RefreshProfileList(int marks) {
    if (CEvoListCtrl* list = m_pPage->List()) list->DeleteAllItems();
    const std::vector<WiredProfileEntry> entries = ReadProfileList();
    if (entries.empty()) {
        m_pPage->ShowNoProfileText();
        return;
    }
    for (const WiredProfileEntry& entry : entries)
        m_pPage->AddProfileRow(entry.Profile, marks == 1 && entry.CurrentUse == 1, entry.Activated == 1);
}

int Controller_WNETDlg::SelectedRow() const {
    const CEvoListCtrl* list = m_pPage->List();
    return list ? list->m_nSelectedRow : -1;
}

// Reads the profiles again and matches by position: with 3 entries, rows 0 to 2 are taken, while
// row 3 or -1 leaves the model as it was.
void Controller_WNETDlg::PickSelectedProfile() {
    const std::vector<WiredProfileEntry> entries = ReadProfileList();
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(entries.size())) return;
    const ProfileStr& p = entries[static_cast<size_t>(row)].Profile;
    Model* model = GetModel();
    model->SetValue(kKey, p.ProfileKey);
    model->SetStringW(kName, p.ProfileName);
    // Must keep the order of kAddressKeys, as the loop below pairs the two by index.
    const wchar_t* values[6] = {p.IPInfo.DHCPEnabled, p.IPInfo.IPAddress,  p.IPInfo.SubnetMask,
                                p.IPInfo.Gateway,     p.IPInfo.PrimaryDNS, p.IPInfo.AlternateDNS};
    for (int i = 0; i < 6; ++i) model->SetStringW(kAddressKeys[i], values[i]);
}

// DHCP needs no further choice and is applied at once. Static only unlocks the controls; nothing
// reaches the engine until a profile is connected.
void Controller_WNETDlg::SwitchMode(WPARAM mode) {
    if (mode == 0) {
        Set(kMode, 0);
        StartApply(true);
        return;
    }
    Set(kMode, 1);
    RefreshControls(0);
}

void Controller_WNETDlg::ApplySelectedProfile() {
    Set(kMode, 1);
    if (SelectedRow() < 0) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DESC3"));
        return;
    }
    PickSelectedProfile();
    StartApply(false);
}

bool Controller_WNETDlg::StartApply(bool dhcp) {
    if (SettingsHubDlg* main = CurrentMainDialog())
        if (!main->WaitPopup()) main->CreateWaitPopup();
    // The name is read here, on the page's side, so the worker never touches the model.
    ApplyJob job{m_pPage->GetSafeHwnd(), dhcp, dhcp ? std::wstring() : GetModel()->GetStringW(kName)};
    return ovelmfc::StartDetachedWorker([job = std::move(job)] { ApplyOnWorker(&job); });
}

void Controller_WNETDlg::OnApplyDone(bool dhcp, int result) {
    // The pause after the command, then the close timer and the report.
    m_nPendingResult = result;
    // The result and phase are kept in members because the next step comes from OnTimer, which
    // takes no arguments.
    m_Phase = kPausing;
    StartTimer(dhcp ? kDhcpPause : kStaticPause);
}

void Controller_WNETDlg::OnTimer() {
    if (m_Phase == kPausing) {
        // Phase and period change before the observers are notified, so a tick arriving during the
        // report takes the closing path and does not report twice.
        m_Phase = kClosing;
        StartTimer(kClosePeriod);
        Set(kSetStatus, m_nPendingResult);
        // OnModelUpdate ignores notifications unless this is set, so it must enclose the Notify
        // call.
        m_bReporting = true;
        if (Model* model = GetModel()) model->Notify();
        m_bReporting = false;
        Set(kSetStatus, -1);
        return;
    }
    m_Phase = kIdle;
    StopTimer();
    CloseWaitPopup();
}

void Controller_WNETDlg::OnModelUpdate(Subject*) {
    // Only an apply's report: the engine answers a failure with -1 too, so
    // the report is known by its flag, not by the status value.
    if (!m_bReporting) return;
    if (Key(kSetStatus) != 0) {
        // The attempted mode is already stored, so a failure flips it: a failed switch to DHCP
        // stored 0 and ends at 1, which enables the controls again below.
        Set(kMode, Key(kMode) == 0 ? 1 : 0);
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DESC2"));
    }
    // The mode doubles as the marks argument: under static the profile in use is marked, under
    // DHCP none is.
    RefreshControls(Key(kMode));
    Set(kSetStatus, -1);
}

void Controller_WNETDlg::AddProfile() {
    // Fills the model with the live addresses, without name or key, before the popup runs.
    LoadCurrentIPInfo();
    if (m_pPage->RunAddProfilePopup() == 1) RefreshControls(1);
}

void Controller_WNETDlg::EditProfile() {
    if (SelectedRow() < 0) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_EDIT1"));
        return;
    }
    PickSelectedProfile();
    if (m_pPage->RunEditProfilePopup() == 1) RefreshControls(1);
}

void Controller_WNETDlg::DeleteProfile() {
    if (SelectedRow() < 0) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DEL1"));
        return;
    }
    if (ShowMessagePopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DEL2")) != 1) return;
    // The delete command goes by name, so the selected row must first be copied into the model.
    PickSelectedProfile();
    const OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::OnDeleteProfile");
    if (!command) return;
    OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
    OVELAPI_PushCommand(command);
    RefreshControls(1);
}

void Controller_WNETDlg::ShowHelp() {
    ::ShowHelp(View_WNETDlg::kPageId);
}
