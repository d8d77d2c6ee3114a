/*
 * Switches the wired connection between DHCP and stored static profiles, and lists, adds, edits,
 * deletes and connects those profiles. The view turns control notifications into OnMsg calls; the
 * controller talks to the engine through named commands and keeps the mode and one working profile
 * in the category's model, from which popups and the worker are fed. A switch to DHCP or a connect
 * opens the wait popup and starts a detached worker, whose posted message starts the timer that
 * closes the popup. List rows and m_shown are filled together, so a row number is valid in both.
 */
#include "pages/ContentsChild_NET_Wired.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/Popup_WiredDlg.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/named_command.h>
#include <ovelmfc/handoff.h>

#include <memory>

namespace {

constexpr int kListRowHeight = 35;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
// Carries a set top byte, unlike kWhite, which RGB() builds with a zero there.
constexpr COLORREF kLabelColour = 0xFF222222;

// The eight keys of the working profile.
constexpr char kName[] = "WIREDNET_IPINFO_PROFILENAME";
// The one numeric key among the profile's eight: it is written with SetValue, the other seven with
// SetStringW. ReadCurrentIpInfo sets it to 0 for a profile that is not stored yet.
constexpr char kKey[] = "WIREDNET_IPINFO_PROFILEKEY";
constexpr char kDhcpText[] = "WIREDNET_IPINFO_DHCPENABLED";
constexpr char kAddress[] = "WIREDNET_IPINFO_IPADDRESS";
constexpr char kMask[] = "WIREDNET_IPINFO_SUBNETMASK";
constexpr char kGateway[] = "WIREDNET_IPINFO_GATEWAY";
constexpr char kDns1[] = "WIREDNET_IPINFO_PRIMARYDNS";
constexpr char kDns2[] = "WIREDNET_IPINFO_ALTERNATEDNS";
// Not part of the profile: 0 stands for DHCP, nonzero for static. It decides which controls show,
// whether the profile frame is drawn and whether the list is filled.
constexpr char kMode[] = "WIREDNET_STATIC_STATUS";

// All a worker needs, held by value so that it never reaches back into the page or the model. The
// profile name is empty for a DHCP job.
struct WorkerJob {
    HWND page;
    WPARAM kind;
    std::wstring profileName;
};

// Pushes one command, pauses, and tells the page's window; it touches
// nothing of the page.
void WiredOnWorker(const WorkerJob* job) {
    // The kind selects the command and the pause, and goes back in the message so that
    // OnWorkerDone knows which job ended. When the command cannot be obtained, the pause and the
    // message still follow, because the open wait popup depends on that message to be closed.
    const bool dhcp = job->kind == CViewContentsChild_NET_Wired::kDhcpWorker;
    if (OVELAPI_HANDLE command =
            OVELAPI_GetCommand(dhcp ? L"CmdWiredNetwork::OnDHCP" : L"CmdWiredNetwork::OnStatic")) {
        if (!dhcp) OVELAPI_SetParamString(command, 0, job->profileName.c_str());
        OVELAPI_PushCommand(command);
        (void)OVELAPI_GetResultValue(command, 0);
    }
    ::Sleep(dhcp ? Controller_ContentsChild_NET_Wired::kDhcpPauseMs : Controller_ContentsChild_NET_Wired::kStaticPauseMs);
    ::PostMessageW(job->page, CViewContentsChild_NET_Wired::kWorkerDone, job->kind, 0);
}

// Gives each of the five button states the same background, so no state change shows as a colour
// change behind the button picture.
void SetWhiteBackgrounds(kit8::CEvoButton* button) {
    button->m_crNormal = button->m_crPressed = button->m_crHover = button->m_crDisabled = button->m_crSelected =
        kWhite;
}

}  // namespace

// ---------------------------------------------------------------- view

const FeaturePageLook CViewContentsChild_NET_Wired::kLook = {
    IDD_CHILD_NET_WIRED, 21,     IDP_ICON_WIRED, kSection, kSectionHeight, 0, kHelp, kDefault, L"S_NETWORK_MENU_WIRED",
    L"S_WIRED_WIRED_DESC", false, kMode,          nullptr,  nullptr,        false};

CViewContentsChild_NET_Wired::CViewContentsChild_NET_Wired(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    // Called from this constructor's body and not left to the base: only from here on do virtual
    // calls reach this class's overrides, such as CreateController.
    Initialize();
}

CViewContentsChild_NET_Wired::~CViewContentsChild_NET_Wired() {
    // The windows go first, while their C++ objects still exist; the smart pointers free the
    // objects after this body. A control that was never created is skipped.
    for (auto& choice : m_pChoice)
        if (choice && choice->GetSafeHwnd()) choice->DestroyWindow();
    for (auto& button : m_pButtons)
        if (button && button->GetSafeHwnd()) button->DestroyWindow();
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->DestroyWindow();
}

Controller* CViewContentsChild_NET_Wired::CreateController() { return new Controller_ContentsChild_NET_Wired(this); }

Controller_ContentsChild_NET_Wired* CViewContentsChild_NET_Wired::WiredController() const {
    return static_cast<Controller_ContentsChild_NET_Wired*>(GetController());
}

kit8::CEvoCheckButton* CViewContentsChild_NET_Wired::Choice(UINT id) const noexcept {
    // The index matches CreateSection, which numbers the two choices kDhcp + i. Other ids give
    // null.
    return id == kDhcp ? m_pChoice[0].get() : id == kStatic ? m_pChoice[1].get() : nullptr;
}

kit8::CEvoTextButton* CViewContentsChild_NET_Wired::Button(UINT id) const noexcept {
    // Relies on kAdd to kConnect being four consecutive ids in the order of the array: kAdd gives
    // slot 0 and kConnect slot 3. An id outside that range gives null.
    return id >= kAdd && id <= kConnect ? m_pButtons[id - kAdd].get() : nullptr;
}

BOOL CViewContentsChild_NET_Wired::OnInitDialog() {
    // Both pictures are loaded before the base initialises the dialog, so they are ready for
    // whatever it creates or draws. They stay members because the list's cells keep a pointer to
    // m_pInUse and DrawSection paints with m_pBar.
    m_pBar = kit8::LoadPngResource(kBarImage);
    m_pInUse = kit8::LoadPngResource(kInUseImage);
    return CViewContentsChild_FeatureDlg::OnInitDialog();
}

void CViewContentsChild_NET_Wired::OnActivate(bool shown) {
    // The controller reads the engine's mode first; the layout that follows then works with the
    // mode just read and not the one from the last visit.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (shown) Relayout();
}

void CViewContentsChild_NET_Wired::Relayout() {
    if (!GetSafeHwnd()) return;
    RECT client;
    GetClientRect(&client);
    // Sends the page its present size as if it had just been resized, which runs the normal size
    // handling after a mode change although the window itself has not changed.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

void CViewContentsChild_NET_Wired::RefreshWiredMode() {
    // The model's mode is the only source for what is shown: the two choices are set as opposites,
    // and the four buttons and the list appear in static mode only. Callers therefore set kMode
    // first and call this afterwards. It also works before the controls exist, since each is
    // checked.
    const bool statics = Key(kMode) != 0;
    if (m_pChoice[0] && m_pChoice[1]) {
        m_pChoice[0]->m_bChecked = statics ? FALSE : TRUE;
        m_pChoice[1]->m_bChecked = statics ? TRUE : FALSE;
        for (auto& choice : m_pChoice)
            if (choice->GetSafeHwnd()) choice->Invalidate(FALSE);
    }
    const int show = statics ? SW_SHOW : SW_HIDE;
    for (auto& button : m_pButtons)
        if (button && button->GetSafeHwnd()) button->ShowWindow(show);
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->ShowWindow(show);
}

void CViewContentsChild_NET_Wired::ClearProfileRows() {
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->DeleteAllItems();
}

void CViewContentsChild_NET_Wired::AddProfileRow(const WiredProfileEntry& entry, bool inUse, bool applied) {
    if (!m_pList || !m_pList->GetSafeHwnd()) return;
    const int row = m_pList->InsertItem();
    kit8::EvoCell cell;
    // One cell object is reused for all three columns, so the flag and the picture pointer set
    // here go into the text cells too. The double-click handler reads the flag back from column 0
    // to leave the profile in use alone.
    cell.flag = inUse ? 1 : 0;
    // The picture needs both states. A profile in use but not applied gets no picture, yet still
    // has flag 1 and so does not react to a double-click.
    cell.image = inUse && applied ? &m_pInUse : nullptr;
    m_pList->SetItemText(row, cell, 0);
    cell.text = entry.Profile.ProfileName;
    m_pList->SetItemText(row, cell, 1);
    cell.text = entry.Profile.IPInfo.IPAddress;
    m_pList->SetItemText(row, cell, 2);
    m_pList->Invalidate(FALSE);
}

void CViewContentsChild_NET_Wired::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kSection) return;
    const int w = pageWidth, h = height;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const float d = DrawHeaderTop(dc, height, y, w);
    // The texts are stacked from measured heights, as translations can differ in length. With y 0
    // and d 70 the DHCP text starts at 100; if it is 17 high, the static text starts at 100 + 17 +
    // 20 = 137.
    const float dhcpTop = static_cast<float>(y) + d + 30.0f;
    const float dhcpHeight =
        DrawBoundedText(dc, LoadLanguageString(L"S_WIRED_DHCP"), kLabelColour, 68, dhcpTop, 386, 140, rtl, w);
    DrawBoundedText(dc, LoadLanguageString(L"S_WIRED_STATIC"), kLabelColour, 68, dhcpTop + dhcpHeight + 20.0f, 386,
                    140, rtl, w);

    // Drawn only in static mode, matching RefreshWiredMode, which hides the buttons and the list
    // inside this frame otherwise.
    if (Key(kMode) != 0) {
        // The profile area's frame and button bar: never mirrored.
        Gdiplus::Graphics g(dc->GetSafeHdc());
        Gdiplus::SolidBrush frame{Gdiplus::Color(kFrameColour)};
        g.FillRectangle(&frame, 41, y + 172, w - 81, 1);
        g.FillRectangle(&frame, 40, y + h - 20, w - 81, 1);
        // The side lines run from y + 171 for h - 190 pixels and so end at y + h - 19, just past
        // the one-pixel bottom line at y + h - 20, which closes the corners.
        g.FillRectangle(&frame, 41, y + 171, 1, h - 19 - 171);
        g.FillRectangle(&frame, w - 41, y + 171, 1, h - 19 - 171);
        if (Gdiplus::Image* barPicture = m_pBar.get()) {
            const int barHeight = static_cast<int>(barPicture->GetHeight());
            Gdiplus::TextureBrush bar(barPicture, Gdiplus::WrapModeTile);
            // A texture brush tiles from the origin of the drawing surface, not from the filled
            // rectangle. Without this shift the bar would begin somewhere inside the picture
            // whenever y + 172 or 41 is not a multiple of its size.
            bar.TranslateTransform(41.0f, static_cast<float>(y + 172));
            g.FillRectangle(&bar, 41, y + 172, w - 82, barHeight);
        }
    }
    // The description's height is known only after it has been drawn, so the choices are placed
    // from the drawing code and not from LayoutSection.
    PlaceModeButtons(static_cast<int>(d), w);
}

void CViewContentsChild_NET_Wired::PlaceModeButtons(int descriptionBottom, int pageWidth) {
    if (descriptionBottom == m_nPlacedBottom || pageWidth == m_nPlacedWidth) return;
    m_nPlacedBottom = descriptionBottom;
    m_nPlacedWidth = pageWidth;
    if (m_pChoice[0] && m_pChoice[0]->GetSafeHwnd()) m_pChoice[0]->MoveWindow(40, descriptionBottom + 32, 17, 17, TRUE);
    if (m_pChoice[1] && m_pChoice[1]->GetSafeHwnd()) m_pChoice[1]->MoveWindow(40, descriptionBottom + 69, 17, 17, TRUE);
}

void CViewContentsChild_NET_Wired::CreateSection(PageSection section) {
    if (section.id != kSection) return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right - 1, y = section.y;
    for (int i = 0; i < 2; ++i) {
        m_pChoice[i] = std::make_unique<kit8::CEvoCheckButton>();
        const int top = y + (i == 0 ? 100 : 135);
        // Ids are kDhcp and kDhcp + 1, so kStatic has to follow kDhcp directly for Choice and the
        // click handling to find the second button.
        m_pChoice[i]->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{41, top, 58, top + 17}, this, kDhcp + i);
        m_pChoice[i]->SetImages(8383, 8380, 8383, 8380, 8385, 8382, 8384, 8381);
        SetWhiteBackgrounds(m_pChoice[i].get());
        m_pChoice[i]->m_bChecked = i == 0 ? TRUE : FALSE;
    }
    static const wchar_t* const captions[4] = {L"S_WIRED_STATIC_ADD", L"S_WIRED_STATIC_EDIT", L"S_WIRED_STATIC_DEL",
                                               L"S_WIRED_CONNECT"};
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_unique<kit8::CEvoTextButton>();
        // Add, edit and delete stand at the left, 100 apart and 95 wide: the second runs from 151
        // to 246. Connect is measured from the right edge instead. All four are 95 by 26, the size
        // of the text box set below.
        const RECT rect = i < 3 ? RECT{51 + 100 * i, y + 178, 146 + 100 * i, y + 204}
                                : RECT{w - 145, y + 178, w - 50, y + 204};
        button->Create(nullptr, LoadLanguageString(captions[i]), WS_CHILD | WS_VISIBLE, rect, this,
                       kAdd + static_cast<UINT>(i));
        if (i < 3)
            button->SetImages(8209, 8211, 8210, 8208, 8211);
        else
            button->SetImages(8298, 8300, 8299, 8297, 8300);
        SetWhiteBackgrounds(button.get());
        button->m_nLayout = kit8::CEvoTextButton::kInBox;
        button->m_rcTextBox = Gdiplus::RectF(0, 0, 95, 26);
        button->m_nAlign = 1;
        button->m_nLineAlign = 1;
        button->SetFont(kit8::UiFontFace(), 12, TRUE);
        const COLORREF text = i < 3 ? RGB(0, 0, 0) : kWhite;
        button->m_crTextNormal = button->m_crTextPressed = button->m_crTextHover = button->m_crTextDisabled =
            button->m_crTextSelected = text;
        m_pButtons[i] = std::move(button);
    }

    m_pList = std::make_unique<kit8::CEvoListCtrl>();
    m_pList->Create(nullptr, L"List", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                    RECT{41, y + 209, w - 40, y + kSectionHeight - 20}, this, kList);
    m_pList->m_nRowHeight = kListRowHeight;
    m_pList->m_strEmptyText.clear();
    // The column order is fixed by AddProfileRow: picture in 0, profile name in 1, address in 2.
    m_pList->InsertColumn(kit8::kColumnImage, 50, L"Status", 1, 1);
    m_pList->InsertColumn(kit8::kColumnText, 208, L"Profile name", 0, 0);
    m_pList->InsertColumn(kit8::kColumnText, 115, L"IP address", 1, 1);

    // Help and "Default" stand in the header hidden and are never shown: the
    // page has no default to restore and no help button of its own.
    CreateHeaderButtons(section);
    if (m_pHelp && m_pHelp->GetSafeHwnd()) m_pHelp->MoveWindow(456, y + 13, 32, 26, FALSE);
    if (m_pDefault && m_pDefault->GetSafeHwnd()) {
        m_pDefault->MoveWindow(446 - m_nDefaultWidth, y + 13, m_nDefaultWidth, 26, FALSE);
        m_pDefault->ShowWindow(SW_HIDE);
    }
    // Has to come last: the buttons and the list were created visible, and this hides them again
    // when the page is in DHCP mode.
    RefreshWiredMode();
}

void CViewContentsChild_NET_Wired::LayoutSection(PageSection section) {
    if (section.id != kSection) return;
    // The base lays out its own part first; after that only the connect button and the list follow
    // the page width, while the three left buttons keep their places.
    CViewContentsChild_FeatureDlg::LayoutSection(section);
    RECT client;
    GetClientRect(&client);
    const int right = feature_header::ButtonEdge(client.right - client.left), left = 1;
    if (m_pButtons[3] && m_pButtons[3]->GetSafeHwnd())
        m_pButtons[3]->MoveWindow(right - 145, section.y + 178, 95, 26, TRUE);
    if (m_pList && m_pList->GetSafeHwnd())
        m_pList->MoveWindow(left + 40, section.y + 209, right - left - 80, section.height - 229, TRUE);
}

int CViewContentsChild_NET_Wired::OpenAddProfilePopup() { return OpenProfilePopup(true); }

int CViewContentsChild_NET_Wired::OpenEditProfilePopup() { return OpenProfilePopup(false); }

int CViewContentsChild_NET_Wired::OpenProfilePopup(bool add) {
    ModalPopupScope counted;
    // The popup works on its own model, filled with a copy of the working profile, so what is
    // typed there does not change the category's model. Nothing is copied back here; after IDOK
    // the callers read the list from the engine again.
    Model popupModel;
    popupModel.SetValue(CPopup_WiredDlg::kIsAddKey, add ? 1 : 0);
    popupModel.SetValue(kKey, Key(kKey));
    for (const char* key : {kName, kDhcpText, kAddress, kGateway, kMask, kDns1, kDns2})
        popupModel.SetStringW(key, GetModel()->GetStringW(key).c_str());
    CPopup_WiredDlg popup(this, &popupModel);
    popup.m_strTitle = LoadLanguageString(add ? L"S_WIRED_INPUT_ADD" : L"S_WIRED_INPUT_EDIT");
    return static_cast<int>(counted.Run(popup));
}

LRESULT CViewContentsChild_NET_Wired::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kit8::kButtonClicked: GetController()->OnMsg(m_hWnd, kButtonClick, wParam, lParam); return 0;
    case kit8::kListClicked: {
        const int row = static_cast<int>(lParam);
        // A click that hits no row, such as -1 or a number past the last one, leaves the selection
        // as it was.
        if (m_pList && row >= 0 && row < static_cast<int>(m_pList->m_rows.size())) {
            m_pList->m_nSelectedRow = row;
            m_pList->Invalidate(FALSE);
        }
        return 0;
    }
    case kit8::kListDoubleClicked: {
        const int row = static_cast<int>(lParam);
        // The profile in use is not connected a second time. The controller does not look at the
        // row passed along but connects the selected one, so it depends on the selection made by
        // the click.
        if (wParam == kList && m_pList && m_pList->GetItemText(0, row).flag != 1)
            GetController()->OnMsg(m_hWnd, kListDoubleClick, kList, lParam);
        return 0;
    }
    // Posted by the worker thread and handled here on the window's own thread, which is why
    // OnWorkerDone may touch controls and the model.
    case kWorkerDone: WiredController()->OnWorkerDone(wParam); return 0;
    default: break;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_NET_Wired::Controller_ContentsChild_NET_Wired(CViewContentsChild_NET_Wired* view)
    : Controller_ContentsChild_Feature(view), m_pPage(view) {
    // The page starts as DHCP, in line with the first choice being created checked, until the
    // first kShown reads the real mode.
    Set(kMode, 0);
}

// The category's model and the text cache serve the other pages too: the
// page leaves both as they are.
Controller_ContentsChild_NET_Wired::~Controller_ContentsChild_NET_Wired() = default;

LRESULT Controller_ContentsChild_NET_Wired::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case CViewContents_BaseDlg::kShown:
        // Only showing the page matters; hiding it does nothing. The mode has to be read before
        // the test below, which spares the profile query while the list is hidden.
        if (wParam == 1) {
            ReadWiredInformation();
            m_pPage->RefreshWiredMode();
            if (Key(kMode) != 0) FillProfileList();
        }
        break;
    case CViewContents_BaseDlg::kButtonClick:
        switch (wParam) {
        case CViewContentsChild_NET_Wired::kDhcp:
            // A click on the choice already in force is ignored, so DHCP is not applied again and
            // the static list is not reloaded for nothing.
            if (Key(kMode) == 1) ApplyDhcp();
            break;
        case CViewContentsChild_NET_Wired::kStatic:
            if (Key(kMode) == 0) ShowStaticMode();
            break;
        case CViewContentsChild_NET_Wired::kAdd: AddProfileEntry(); break;
        case CViewContentsChild_NET_Wired::kEdit: EditProfileEntry(); break;
        case CViewContentsChild_NET_Wired::kDelete: DeleteProfileEntry(); break;
        case CViewContentsChild_NET_Wired::kConnect: ConnectSelectedProfile(); break;
        case CViewContentsChild_NET_Wired::kHelp: ShowHelp(CViewContentsChild_NET_Wired::kHelp); break;
        default: break;
        }
        break;
    case CViewContentsChild_NET_Wired::kListDoubleClick: ConnectSelectedProfile(); break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_NET_Wired::OnTimer() {
    // Makes the timer fire once for each finished worker. The wait popup thus stays up for the
    // worker's pause plus kTimerMs.
    StopTimer();
    CloseWaitPopup();
}

void Controller_ContentsChild_NET_Wired::ReadWiredInformation() {
    // Without the command both values stay 0, and the page falls back to DHCP mode.
    int mode = 0, applied = 0;
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetInformaion")) {
        OVELAPI_PushCommand(command);
        mode = OVELAPI_GetResultValue(command, 0);
        applied = OVELAPI_GetResultValue(command, 1);
    }
    Set(kMode, mode);
    Set("WIREDNET_PROFILE_STATUS", applied);
    m_pPage->RefreshWiredMode();
}

std::vector<WiredProfileEntry> Controller_ContentsChild_NET_Wired::ReadProfileList(bool* available) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetProfileList");
    // Lets a caller tell a missing command from a list that is really empty, as both return no
    // entries. Null is allowed when the difference does not matter.
    if (available) *available = command != 0;
    if (!command) return {};
    OVELAPI_PushCommand(command);
    return ParseWiredProfileList(ovelapi::ReadResultText(command, 0));
}

void Controller_ContentsChild_NET_Wired::FillProfileList() {
    m_pPage->ClearProfileRows();
    // Kept in the order of the rows added below, because ReadSelectedProfile uses the row number
    // as an index into it. Changing one without the other would make a click act on the wrong
    // profile.
    m_shown = ReadProfileList();
    for (const WiredProfileEntry& entry : m_shown)
        m_pPage->AddProfileRow(entry, entry.CurrentUse == 1, entry.Activated == 1);
}

int Controller_ContentsChild_NET_Wired::SelectedRow() const {
    kit8::CEvoListCtrl* list = m_pPage->List();
    return list ? list->m_nSelectedRow : -1;
}

// Puts one profile into the category's model, where the popup, the static worker and the delete
// command pick it up. It has to run before each of them, or they would use the profile of an
// earlier action.
void Controller_ContentsChild_NET_Wired::WriteWorkingProfile(const WiredProfileEntry& entry) {
    const ProfileStr& p = entry.Profile;
    Model* model = GetModel();
    model->SetStringW(kName, p.ProfileName);
    model->SetValue(kKey, p.ProfileKey);
    model->SetStringW(kDhcpText, p.IPInfo.DHCPEnabled);
    model->SetStringW(kAddress, p.IPInfo.IPAddress);
    model->SetStringW(kMask, p.IPInfo.SubnetMask);
    model->SetStringW(kGateway, p.IPInfo.Gateway);
    model->SetStringW(kDns1, p.IPInfo.PrimaryDNS);
    model->SetStringW(kDns2, p.IPInfo.AlternateDNS);
}

bool Controller_ContentsChild_NET_Wired::ReadSelectedProfile() {
    const int row = SelectedRow();
    // A row outside m_shown ends quietly, while a profile that has disappeared gets a warning.
    // Callers stop on false in both cases, and the working profile is then unchanged.
    if (row < 0 || row >= static_cast<int>(m_shown.size())) return false;
    // The row names a profile by its key: the fresh list may have others
    // before it, or lost it.
    const int key = m_shown[static_cast<size_t>(row)].Profile.ProfileKey;
    // For example, key 7 shown in row 2 may now be in row 3; the search by key still finds it and
    // takes its current values, not those from when the list was filled.
    for (const WiredProfileEntry& entry : ReadProfileList())
        if (entry.Profile.ProfileKey == key) {
            WriteWorkingProfile(entry);
            return true;
        }
    ShowWarningPopup(LoadLanguageString(L"S_WIRED_PROFILE_GONE"), 1);
    return false;
}

void Controller_ContentsChild_NET_Wired::ReadCurrentIpInfo() {
    // Stay empty when the command is missing, so the loop at the end clears the old working
    // profile instead of leaving its addresses as defaults for a new one.
    std::wstring texts[6];
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::GetCurrentIPInfo")) {
        OVELAPI_PushCommand(command);
        for (int i = 0; i < 6; ++i) texts[i] = ovelapi::ReadResultText(command, i);
    }
    Model* model = GetModel();
    model->SetValue(kKey, 0);
    model->SetStringW(kName, L"");
    // The order is that of the command's results: mask is result 2 and gateway result 3, so
    // entries must not be rearranged.
    const char* keys[6] = {kDhcpText, kAddress, kMask, kGateway, kDns1, kDns2};
    for (int i = 0; i < 6; ++i) model->SetStringW(keys[i], texts[i].c_str());
}

bool Controller_ContentsChild_NET_Wired::StartWorker(WPARAM kind) {
    // The name is copied out of the model now, on the page's thread. The job then moves into the
    // lambda, which keeps it alive for the detached thread even after this method has returned.
    WorkerJob job{m_pPage->GetSafeHwnd(), kind,
                  kind == CViewContentsChild_NET_Wired::kStaticWorker ? GetModel()->GetStringW(kName) : std::wstring()};
    return ovelmfc::StartDetachedWorker([job = std::move(job)] { WiredOnWorker(&job); });
}

void Controller_ContentsChild_NET_Wired::OnWorkerDone(WPARAM kind) {
    StartTimer(kTimerMs);
    // A static connect changes which profile is in use, so the rows are read again to move the
    // mark. After DHCP the list is hidden and can wait.
    if (kind == CViewContentsChild_NET_Wired::kStaticWorker) FillProfileList();
}

void Controller_ContentsChild_NET_Wired::ApplyDhcp() {
    // The page changes to DHCP before the engine has done so: buttons and list disappear at once,
    // and the wait popup covers the time the worker needs.
    Set(kMode, 0);
    m_pPage->RefreshWiredMode();
    m_pPage->Relayout();
    StartWaitPopup(0);
    StartWorker(CViewContentsChild_NET_Wired::kDhcpWorker);
}

void Controller_ContentsChild_NET_Wired::ShowStaticMode() {
    // Changes the page only; no command goes to the engine until a profile is connected. If the
    // page is left before that, the next showing reads the engine's mode again and may return to
    // DHCP.
    Set(kMode, 1);
    m_pPage->RefreshWiredMode();
    m_pPage->Relayout();
    FillProfileList();
}

void Controller_ContentsChild_NET_Wired::ConnectSelectedProfile() {
    if (SelectedRow() < 0) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DESC3 "), 1);
        return;
    }
    // Brings the working profile up to date first, since StartWorker takes the name to connect
    // from it.
    if (!ReadSelectedProfile()) return;
    StartWaitPopup(0);
    StartWorker(CViewContentsChild_NET_Wired::kStaticWorker);
}

void Controller_ContentsChild_NET_Wired::AddProfileEntry() {
    // Offers the addresses now in use as the starting values of the new profile, with an empty
    // name and key 0.
    ReadCurrentIpInfo();
    if (m_pPage->OpenAddProfilePopup() == IDOK) FillProfileList();
}

void Controller_ContentsChild_NET_Wired::EditProfileEntry() {
    if (SelectedRow() < 0) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_EDIT1"), 1);
        return;
    }
    if (!ReadSelectedProfile()) return;
    if (m_pPage->OpenEditProfilePopup() == IDOK) FillProfileList();
}

void Controller_ContentsChild_NET_Wired::DeleteProfileEntry() {
    if (SelectedRow() < 0) {
        ShowWarningPopup(LoadLanguageString(L"S_WIRED_INPUT_POPUP_DEL1"), 1);
        return;
    }
    // The delete command identifies the profile by name, so the name is read afresh: one changed
    // since the list was filled would otherwise no longer match.
    if (!ReadSelectedProfile()) return;
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdWiredNetwork::OnDeleteProfile");
    if (!command) return;
    OVELAPI_SetParamString(command, 0, GetModel()->GetStringW(kName).c_str());
    OVELAPI_PushCommand(command);
    FillProfileList();
}
