/*
 * Runs the mobile hotspot page: shows whether the hotspot is on, takes the typed name and key, and
 * asks the engine to start or stop it. A switch message reaches the view's WindowProc(), which
 * copies the edits into the model before passing it on, because the controller reads the name and
 * key from the model alone. The controller checks them, pushes the engine commands and starts a
 * worker behind the wait popup. The engine's notification then closes the popup and detaches the
 * monitor. Controls get their final places while the page is painted, since these depend on
 * measured text heights.
 */
#include "pages/ContentsChild_NET_MobileAP.h"

#include "Popups.h"
#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovel/text.h>
#include <ovelapi/named_command.h>
#include <ovelui/xml_notification.h>

#include <memory>

namespace {

// The two name limits count different things: characters of the wide string, and bytes once it is
// narrowed to the code page.
constexpr size_t kMaxNameChars = 32, kMaxNameBytes = 32, kMinKeyChars = 8, kMaxKeyChars = 63;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kLabelColour = 0xFF222222, kHintColour = 0xFF666666;
constexpr int kEditHeight = 24, kEditWidth = 250, kBoxSide = 19;
// While this key is 0, OnModelUpdate() ignores model notifications.
constexpr char kGate[] = "NET_MOBILEAP_UPDATE";
// 0 is off and 1 is on. The controller stores 2 when the model has no value yet, and
// OnModelUpdate() then leaves the switch as it is.
constexpr char kStatus[] = "MOBILEAP_SATATUS";
constexpr char kName[] = "MOBILEAP_APNAME";
constexpr char kKey[] = "MOBILEAP_APKEY";
constexpr char kLanStatus[] = "WIRELESSLAN_STATUS";

// Window thread only.
bool g_monitorAttached = false;

// The caller owns the returned font; the view keeps each in a UniqueFont member.
HFONT MakeEditFont() {
    return ::CreateFontW(18, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kit8::UiFontFace().c_str());
}

// The flag makes a second call harmless: switching again before the end event does not register
// the pair twice.
void AttachMonitor() {
    if (g_monitorAttached) return;
    OVELAPI_AttachXMLCmdMonitor(&OnMobileApNotify, &ReleaseXmlNotification);
    g_monitorAttached = true;
}

// Must pass the same two function pointers as AttachMonitor(), as they name the pair to remove.
void DetachMonitor() {
    if (!g_monitorAttached) return;
    OVELAPI_DetachXMLCmdMonitor(&OnMobileApNotify, &ReleaseXmlNotification);
    g_monitorAttached = false;
}

// Ends a wait from either side: the engine's notification, or a worker that could not be started.
void FinishHotspotWait() {
    CloseWaitPopup();
    DetachMonitor();
}

// Records the wanted state, 1 or 0, with the engine, apart from the command that does the
// switching. Nothing is pushed when the command is not found.
void PushSetting(int on) {
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdMobileAP::SetRegMobileAPSetting")) {
        OVELAPI_SetParamValue(command, 0, on);
        OVELAPI_PushCommand(command);
    }
}

}  // namespace

// The character test comes first and spares the conversion. In a code page with two-byte
// characters, 20 such characters pass it but narrow to 40 bytes and are refused; 16 of them give
// 32 and pass.
bool HotspotNameAccepted(const std::wstring& name, UINT codePage) {
    if (name.empty() || name.size() > kMaxNameChars) return false;
    return ovel::Narrow(name.c_str(), codePage).size() <= kMaxNameBytes;
}

// The length is taken after narrowing, so it counts bytes: an ASCII key of 7 characters is
// refused, one of 8 accepted. An empty key gives 0 and fails the lower limit.
bool HotspotKeyAccepted(const std::wstring& key, UINT codePage) {
    const size_t length = ovel::Narrow(key.c_str(), codePage).size();
    return length >= kMinKeyChars && length <= kMaxKeyChars;
}

// Only the message name is tested, not its results, so a failed operation ends the wait just as a
// successful one does. Text that does not parse leaves the wait running.
void OnMobileApNotify(const char* xml) {
    XmlCmdMessage message;
    if (!XmlCmdMessageParser(message, xml) || message.Name != "CmdMobileAP::SetNotify") return;
    FinishHotspotWait();
}

bool HotspotMonitorAttached() noexcept { return g_monitorAttached; }

// ---------------------------------------------------------------- view

const FeaturePageLook CViewContentsChild_NET_MobileAP::kLook = {
    IDD_CHILD_NET_MOBILEAP, 22,    IDP_ICON_MOBILEAP, kSection, kSectionHeight, kSwitch,  kHelp, kDefault,
    L"S_WIRELESS_MOBILEAP", L"S_WIRELESS_MOBILEAP_DESC", false, kStatus, kGate, nullptr, false};

// Initialize() is called here and not left to the base constructor, because virtual calls made
// while a base is being constructed do not reach this class's overrides. The fonts are members, so
// they exist by then.
CViewContentsChild_NET_MobileAP::CViewContentsChild_NET_MobileAP(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel),
      m_nameFont(MakeEditFont()),
      m_keyFont(MakeEditFont()) {
    Initialize();
}

// Members are destroyed after this body has run, so the edits are put back on the system font
// here, while both fonts still exist.
CViewContentsChild_NET_MobileAP::~CViewContentsChild_NET_MobileAP() {
    if (m_pShowKey && m_pShowKey->GetSafeHwnd()) m_pShowKey->DestroyWindow();
    // The edits go with the dialog: they must not keep the fonts.
    for (HWND edit : {NameEdit(), KeyEdit()})
        if (m_hWnd && edit) ::SendMessageW(edit, WM_SETFONT, 0, FALSE);
}

Controller* CViewContentsChild_NET_MobileAP::CreateController() {
    return new Controller_ContentsChild_NET_MobileAP(this);
}

// Creates the switch, the box and the header buttons; the two edits already exist as dialog items
// and are only set up. The places given to the switch, edits and box are provisional:
// DrawSection() moves them once the text heights are known.
void CViewContentsChild_NET_MobileAP::CreateSection(PageSection section) {
    if (section.id != kSection) return;
    const int y = section.y;
    m_pSwitch = std::make_unique<kit8::CEvoSlideButton>();
    m_pSwitch->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{77, y + 97, 129, y + 123}, this, kSwitch);

    const bool rtl = kit8::RightToLeftLayout() != 0;
    // Each edit with its font and its offset from the section's top. An edit that is missing is
    // skipped.
    struct {
        HWND edit;
        HFONT font;
        int top;
    } const edits[] = {{NameEdit(), m_nameFont.get(), 151}, {KeyEdit(), m_keyFont.get(), 254}};
    for (const auto& e : edits) {
        if (!e.edit) continue;
        if (rtl) ::SetWindowLongPtrW(e.edit, GWL_STYLE, ::GetWindowLongPtrW(e.edit, GWL_STYLE) | ES_RIGHT);
        ::MoveWindow(e.edit, 156, y + e.top, kEditWidth, kEditHeight, FALSE);
        ::SendMessageW(e.edit, WM_SETFONT, reinterpret_cast<WPARAM>(e.font), FALSE);
        ::SendMessageW(e.edit, EM_LIMITTEXT, kTypedLimit, 0);
    }
    // The key starts masked.
    if (HWND key = KeyEdit()) ::SendMessageW(key, EM_SETPASSWORDCHAR, L'*', 0);

    m_pShowKey = std::make_unique<kit8::CEvoCheckButton>();
    m_pShowKey->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{156, y + 288, 175, y + 344}, this, kShowKey);
    m_pShowKey->SetImages(8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373);
    m_pShowKey->m_crNormal = m_pShowKey->m_crPressed = m_pShowKey->m_crHover = m_pShowKey->m_crDisabled =
        m_pShowKey->m_crSelected = kWhite;
    // Must agree with the mask set above, because ToggleKeyVisibility() works out the next state
    // from this value.
    m_pShowKey->m_bChecked = FALSE;

    CreateHeaderButtons(section);
    if (m_pHelp && m_pHelp->GetSafeHwnd()) m_pHelp->MoveWindow(456, y + 13, 32, 26, FALSE);
    if (m_pDefault && m_pDefault->GetSafeHwnd()) {
        // The right edge stays at 446 whatever the width: a width of 80 puts the left edge at 366,
        // and the help button starts 10 further on at 456.
        m_pDefault->MoveWindow(446 - m_nDefaultWidth, y + 13, m_nDefaultWidth, 26, FALSE);
        // Hidden because this page acts on no click from it: WindowProc() handles the box and the
        // help button.
        m_pDefault->ShowWindow(SW_HIDE);
    }
}

// Painting also decides the layout. d is where the header text ends and e where the second hint
// ends, both relative to the section's top y. With d = 60, a first hint 16 high and a second 12
// high, secondY is 60 + 133 + 16 + 15 = 224 and e is 236, so the key edit goes to y + 241.
void CViewContentsChild_NET_MobileAP::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kSection) return;
    const int w = pageWidth;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const float d = DrawHeaderTop(dc, height, y, w);
    DrawOnOffLabels(dc, height, y + d + feature_header::kLabelGap, w);

    DrawPlainText(dc, LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP"), kLabelColour, 41, y + d + 84, w);
    DrawBoundedText(dc, LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP2"), kLabelColour, 41, y + d + 133, 100, 100,
                    rtl, w);
    const CString hint = LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP4");
    // Measured because the second hint starts 15 below the bottom of this one, and its height
    // varies with the language.
    const Gdiplus::RectF hintBox = MeasureText(dc, hint, 12.0f, false);
    DrawPlainText(dc, hint, kLabelColour, 156, y + d + 133, w);

    // Gives the left edge of a text box, mirrored for right-to-left layouts. On a page 500 wide, a
    // box 100 wide at x = 156 moves to 500 - 256 = 244.
    auto placed = [&](int x, const Gdiplus::RectF& box) {
        return rtl ? w - (x + box.Width) : static_cast<float>(x);
    };
    const CString second = LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP5");
    const Gdiplus::RectF secondBox = MeasureText(dc, second, 10.0f, false);
    const float secondY = d + 133 + hintBox.Height + 15;
    DrawTextIn(dc, second, 10.0f, false, kHintColour, placed(156, secondBox), y + secondY, secondBox);
    const int e = static_cast<int>(secondY + secondBox.Height);

    const CString show = LoadLanguageString(L"S_WIRELESS_WIFI_SHOWCHR");
    const Gdiplus::RectF showBox = MeasureText(dc, show, 13.0f, false);
    DrawTextIn(dc, show, 13.0f, false, kLabelColour, placed(179, showBox), static_cast<float>(y + e + 37), showBox);

    // Comes last because it needs e. Both arguments are page coordinates, with y already added.
    PlaceHotspotControls(y + static_cast<int>(d), y + e);
}

// DrawSection() calls this on each paint and the moves below repaint, so returning early for an
// unchanged d keeps painting from setting off further painting.
void CViewContentsChild_NET_MobileAP::PlaceHotspotControls(int d, int e) {
    if (d == m_nPlacedBottom) return;
    m_nPlacedBottom = d;
    if (m_pSwitch && m_pSwitch->GetSafeHwnd())
        m_pSwitch->MoveWindow(feature_header::kSwitchX, d + feature_header::kSwitchGap, feature_header::kSwitchWidth,
                              feature_header::kSwitchHeight, TRUE);
    if (HWND name = NameEdit()) ::MoveWindow(name, 155, d + 82, kEditWidth, kEditHeight, TRUE);
    if (HWND key = KeyEdit()) ::MoveWindow(key, 155, e + 5, kEditWidth, kEditHeight, TRUE);
    if (m_pShowKey && m_pShowKey->GetSafeHwnd()) m_pShowKey->MoveWindow(155, e + 39, kBoxSide, kBoxSide, TRUE);
}

// Status 2 has no switch position, so the switch keeps the one it has.
void CViewContentsChild_NET_MobileAP::OnModelUpdate(Subject*) {
    if (Key(kGate) == 0) return;
    const int status = Key(kStatus);
    if (status != 2 && m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->SetCheck(status);
}

// The controller goes first: its answer to kShown loads the status, name and key that the lines
// below read from the model. Hiding the page changes no control.
void CViewContentsChild_NET_MobileAP::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    // Only 0 disables the controls; status 2 leaves them usable.
    const BOOL enable = Key(kLanStatus) == 0 ? FALSE : TRUE;
    for (HWND control : {m_pSwitch ? m_pSwitch->GetSafeHwnd() : nullptr, NameEdit(), KeyEdit(),
                         m_pShowKey ? m_pShowKey->GetSafeHwnd() : nullptr})
        if (control) ::EnableWindow(control, enable);
    if (!enable) return;
    // Must follow the enabling above, because it locks the edits again while the hotspot is on.
    ShowHotspotState();
    if (HWND name = NameEdit()) ::SetWindowTextW(name, GetModel()->GetStringW(kName).c_str());
    if (HWND key = KeyEdit()) ::SetWindowTextW(key, GetModel()->GetStringW(kKey).c_str());
}

void CViewContentsChild_NET_MobileAP::ShowHotspotState() {
    const bool on = Key(kStatus) == 1;
    if (m_pSwitch && m_pSwitch->GetSafeHwnd()) m_pSwitch->SetCheck(on ? 1 : 0);
    for (HWND edit : {NameEdit(), KeyEdit()})
        if (edit) ::EnableWindow(edit, on ? FALSE : TRUE);
}

// The buffer has one place more than the text, for the terminating null: 8 characters need 9. It
// is then cut to the count really read, so the result carries no trailing null. A missing edit
// gives an empty string.
std::wstring CViewContentsChild_NET_MobileAP::EditText(HWND edit) const {
    if (!edit) return {};
    const int length = ::GetWindowTextLengthW(edit);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int read = ::GetWindowTextW(edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    return text;
}

// The edits are copied only when switching on, as switching off needs neither name nor key.
void CViewContentsChild_NET_MobileAP::OnSwitch(LPARAM on) {
    if (on == 1) {
        GetModel()->SetStringW(kName, EditText(NameEdit()).c_str());
        // This local copy of the key is overwritten with zeros as soon as the model has been given
        // it.
        std::wstring key = EditText(KeyEdit());
        GetModel()->SetStringW(kKey, key.c_str());
        ::SecureZeroMemory(key.data(), key.size() * sizeof(wchar_t));
    }
    GetController()->OnMsg(m_hWnd, kit8::kSwitchChanged, kSwitch, on);
    // Shows what came of the request. When the controller refuses the name or key, the status has
    // not become 1, so the switch falls back to off and the edits stay open.
    ShowHotspotState();
}

// Sending 0 as the password character removes the mask. The edit is invalidated so that the text
// already in it is redrawn the new way.
void CViewContentsChild_NET_MobileAP::ToggleKeyVisibility() {
    if (!m_pShowKey) return;
    m_pShowKey->m_bChecked = m_pShowKey->m_bChecked ? FALSE : TRUE;
    const bool shown = m_pShowKey->m_bChecked != FALSE;
    if (HWND key = KeyEdit()) {
        ::SendMessageW(key, WM_SETFONT, reinterpret_cast<WPARAM>(shown ? m_nameFont.get() : m_keyFont.get()), FALSE);
        ::SendMessageW(key, EM_SETPASSWORDCHAR, shown ? 0 : L'*', 0);
        ::InvalidateRect(key, nullptr, TRUE);
    }
    m_pShowKey->Invalidate(FALSE);
}

// Both control messages end here with 0, even for ids that this page does not handle; the base
// class sees the rest.
LRESULT CViewContentsChild_NET_MobileAP::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kit8::kSwitchChanged:
        if (wParam == kSwitch) OnSwitch(lParam);
        return 0;
    case kit8::kButtonClicked:
        if (wParam == kShowKey)
            ToggleKeyVisibility();
        else if (wParam == kHelp)
            GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, kHelp, lParam);
        return 0;
    default: break;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_NET_MobileAP::Controller_ContentsChild_NET_MobileAP(CViewContentsChild_NET_MobileAP* view)
    : Controller_ContentsChild_Feature(view) {
    Set(kGate, 0);
    Set("MOBILEAPCHANGE", 0);
    Set("MOBILEAPCHANGEMESSAGE", 0);
    // Read before the first showing only by a gated refresh; the Wi-Fi page
    // shares the radio's key.
    int value = 0;
    std::wstring text;
    // Defaults are stored only where a key is missing, so a value already put there by another
    // page survives.
    if (!GetModel()->getValue(kStatus, value)) Set(kStatus, 2);
    if (!GetModel()->getValue(kLanStatus, value)) Set(kLanStatus, 2);
    if (!GetModel()->getValue(kName, text)) GetModel()->SetStringW(kName, L"");
    if (!GetModel()->getValue(kKey, text)) GetModel()->SetStringW(kKey, L"");
}

Controller_ContentsChild_NET_MobileAP::~Controller_ContentsChild_NET_MobileAP() {
    // The pair must not outlive the page.
    DetachMonitor();
}

// Returns 0 for each message. Being hidden, a kShown with 0, needs no work here.
LRESULT Controller_ContentsChild_NET_MobileAP::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) LoadHotspotState();
        break;
    case kit8::kSwitchChanged:
        if (wParam == CViewContentsChild_NET_MobileAP::kSwitch) {
            if (lParam == 1)
                EnableHotspot();
            else
                DisableHotspot();
        }
        // Told after the switching, so that observers read the new status.
        NotifyGated(kGate);
        break;
    case kit8::kButtonClicked:
        if (wParam == CViewContentsChild_NET_MobileAP::kHelp) ShowHelp(CViewContentsChild_NET_MobileAP::kHelp);
        break;
    default: break;
    }
    return 0;
}

// Asks the engine afresh at each showing. OnActivate() counts on these values being in the model
// when the kShown message returns.
void Controller_ContentsChild_NET_MobileAP::LoadHotspotState() {
    Set(kStatus, ReadResult(L"CmdMobileAP::GetStatus", 2));
    GetModel()->SetStringW(kName, ovelapi::TextOf(L"CmdMobileAP::GetMobileAPName").c_str());
    std::wstring key = ovelapi::TextOf(L"CmdMobileAP::GetMobileAPKey");
    GetModel()->SetStringW(kKey, key.c_str());
    ::SecureZeroMemory(key.data(), key.size() * sizeof(wchar_t));
    Set(kLanStatus, ReadResult(L"CmdWirelessNetwork::GetStatus", 2));
}

// Both checks run before either warning, so a bad name and a bad key are both reported at once. If
// one fails, nothing is pushed and the status keeps its value.
void Controller_ContentsChild_NET_MobileAP::EnableHotspot() {
    const std::wstring name = GetModel()->GetStringW(kName);
    std::wstring key = GetModel()->GetStringW(kKey);
    const bool nameOk = HotspotNameAccepted(name), keyOk = HotspotKeyAccepted(key);
    if (!nameOk) ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP_DESC1"), 1);
    if (!keyOk) ShowWarningPopup(LoadLanguageString(L"S_WIRELESS_MOBILEAP_POPUP_DESC2"), 1);
    if (nameOk && keyOk) {
        // The name and key are pushed before the start command, so that the hotspot starts with
        // the new ones.
        if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdMobileAP::SetRegMobileAPNameAndPWD")) {
            OVELAPI_SetParamString(command, 0, name.c_str());
            OVELAPI_SetParamString(command, 1, key.c_str());
            OVELAPI_PushCommand(command);
        }
        StartSwitchWorker(L"CmdMobileAP::OnEnable");
        // This is the requested state, set without waiting for the end event, because
        // ShowHotspotState() reads it as soon as OnMsg() returns.
        Set(kStatus, 1);
        PushSetting(1);
    }
    ::SecureZeroMemory(key.data(), key.size() * sizeof(wchar_t));
}

void Controller_ContentsChild_NET_MobileAP::DisableHotspot() {
    StartSwitchWorker(L"CmdMobileAP::OnDisable");
    Set(kStatus, 0);
    PushSetting(0);
}

// The order matters: the monitor is attached before the command is pushed, as otherwise a quick
// end event could be missed and the popup would stay until its time limit.
void Controller_ContentsChild_NET_MobileAP::StartSwitchWorker(const wchar_t* name) {
    // Without the command no end event would come: no wait either.
    OVELAPI_HANDLE command = OVELAPI_GetCommand(name);
    if (!command) return;
    AttachMonitor();
    StartWaitPopup(kWaitLimitMs);
    // No worker means no end event, so the popup and the monitor are taken down at once.
    if (!PushOnWorker(command)) FinishHotspotWait();
}
