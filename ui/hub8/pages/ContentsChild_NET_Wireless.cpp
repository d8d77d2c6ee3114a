/*
 * Gives each of two radios a section with its own switch, help button and default button, and
 * turns clicks on them into commands. The page's window procedure hands switch and button messages
 * to the controller, which pushes a command, writes the radio's status into the shared model and
 * calls the page's OnModelUpdate to set the switches from it. A section is added only when its
 * device key is nonzero, so code that touches a section's controls has to allow for null ones.
 * Header buttons are placed by LayoutSection, but the switch is placed while drawing, because its
 * position depends on the measured height of the description.
 */
#include "pages/ContentsChild_NET_Wireless.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelui/stretch.h>

namespace {

constexpr UINT kSeparatorPicture = 8273;

struct SectionTexts {
    const wchar_t* title;
    const wchar_t* description;
};

// Every id other than the Bluetooth one gets the mobile broadband texts, so a caller has to filter
// out foreign ids first, as DrawSection does.
SectionTexts TextsOf(int section) {
    if (section == CViewContentsChild_NET_Wireless::kBluetoothSection) return {L"S_WIRELESS_BT", L"S_WIRELESS_BT_DESC"};
    return {L"S_WIRELESS_WWAN", L"S_WIRELESS_WWAN_DESC"};
}

}  // namespace

// The look has room for one section and describes the Bluetooth one. The ids and texts of the
// modem section are chosen in CreateSection and TextsOf instead.
const FeaturePageLook CViewContentsChild_NET_Wireless::kLook = {
    IDD_CHILD_NET_WIRELESS, 20, 0, kBluetoothSection, kSectionHeight, kBluetoothSwitch, kBluetoothHelp,
    kBluetoothDefault, L"S_WIRELESS_BT", L"S_WIRELESS_BT_DESC", false, "BTStatus", nullptr, nullptr, false};

CViewContentsChild_NET_Wireless::CViewContentsChild_NET_Wireless(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel),
      m_bluetoothIcon(kit8::LoadStreamPicture(IDP_ICON_BLUETOOTH)),
      m_modemIcon(kit8::LoadStreamPicture(IDP_ICON_WWAN)),
      m_line(kit8::LoadStreamPicture(kSeparatorPicture)) {
    // The base class and the pictures are constructed by now, so a virtual call made from here
    // reaches this class's overrides, which it could not do from the base constructor.
    Initialize();
}

CViewContentsChild_NET_Wireless::~CViewContentsChild_NET_Wireless() {
    // The windows go while their control objects are still whole, since the members are freed
    // after this body. A section that was never created has three null pointers, which the test
    // skips.
    for (RadioSection* s : {&m_bluetooth, &m_modem})
        for (CWnd* control : {static_cast<CWnd*>(s->toggle.get()), static_cast<CWnd*>(s->help.get()),
                              static_cast<CWnd*>(s->reset.get())})
            if (control && control->GetSafeHwnd()) control->DestroyWindow();
}

Controller* CViewContentsChild_NET_Wireless::CreateController() {
    return new Controller_ContentsChild_NET_Wireless(this);
}

kit8::CEvoSlideButton* CViewContentsChild_NET_Wireless::RadioSwitch(int section) const noexcept {
    return Of(section).toggle.get();
}

CWnd* CViewContentsChild_NET_Wireless::DefaultButton(int section) const noexcept { return Of(section).reset.get(); }

BOOL CViewContentsChild_NET_Wireless::OnInitDialog() {
    // This goes past the direct base class to the one above it, and the sections are then added
    // here, each on its own condition.
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    if (Key("BT_EXIST") != 0) AddSection(kBluetoothSection, kSectionHeight);
    if (Key("3G_EXIST") != 0) AddSection(kModemSection, kSectionHeight);
    // The order matters: CreateSection positions its controls from section.y, so the sections must
    // be added and their offsets worked out before any control is made.
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_NET_Wireless::OnModelUpdate(Subject*) {
    const std::pair<const char*, int> radios[] = {{"BT_EXIST", kBluetoothSection}, {"3G_EXIST", kModemSection}};
    for (const auto& [exists, section] : radios) {
        kit8::CEvoSlideButton* toggle = RadioSwitch(section);
        // The controller calls this after each message it handles, so a section without a device
        // or without a created switch has to be passed over.
        if (Key(exists) == 0 || !toggle || !toggle->GetSafeHwnd()) continue;
        const int status = Key(section == kBluetoothSection ? "BTStatus" : "3GStatus");
        toggle->SetCheck(status == 1 ? 1 : 0);
    }
}

void CViewContentsChild_NET_Wireless::OnActivate(bool shown) {
    // The controller goes first, so that the model already holds the newly read states when the
    // switches are set from it.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (shown) OnModelUpdate(GetModel());
}

void CViewContentsChild_NET_Wireless::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kBluetoothSection && id != kModemSection) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    {
        // The enclosing braces end this object before the text functions draw on the same device
        // context, so that pending GDI+ output is flushed first.
        Gdiplus::Graphics g(dc->GetSafeHdc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (Gdiplus::Image* icon = (id == kBluetoothSection ? m_bluetoothIcon : m_modemIcon).get()) {
            const int iw = static_cast<int>(icon->GetWidth()), ih = static_cast<int>(icon->GetHeight());
            ovelui::DrawStretched(g, icon, Gdiplus::Rect(feature_header::PlaceX(15, iw, w, rtl), y + 13, iw, ih));
        }
        if (Gdiplus::Image* line = m_line.get()) {
            // The line leaves 20 pixels on one side and 17 on the other: at a page width of 500 it
            // is 463 wide and runs from 20 to 483.
            const int sw = w - 37, lh = static_cast<int>(line->GetHeight());
            ovelui::DrawStretched(g, line, Gdiplus::Rect(feature_header::PlaceX(20, sw, w, rtl), y + 49, sw, lh),
                                  Gdiplus::Rect(0, 0, static_cast<int>(line->GetWidth()), lh));
        }
    }
    const SectionTexts texts = TextsOf(id);
    const CString title = LoadLanguageString(texts.title);
    const Gdiplus::RectF titleBox = MeasureText(dc, title, 17.0f, false, 386, 140);
    // Mirrored, the title keeps its 54 pixels from the right edge: with a page width of 500 and a
    // title 100 wide it starts at 346 and ends at 446.
    DrawTextIn(dc, title, 17.0f, false, feature_header::kTitleColour, rtl ? w - (54 + titleBox.Width) : 54.0f,
               static_cast<float>(y + 13), titleBox);
    const float descriptionHeight = DrawBoundedText(dc, LoadLanguageString(texts.description),
                                                    feature_header::kDescriptionColour, 20, static_cast<float>(y + 58),
                                                    w - 37, height, rtl, w);
    // What follows moves down with a longer description. With y 0 and a description 32 high,
    // bottom is 90, the labels are drawn at 122 and the switch sits at 120.
    const float bottom = static_cast<float>(y + 58) + descriptionHeight;
    DrawOnOffLabels(dc, height, bottom + 32, w);

    RadioSection& s = Of(id);
    const int whole = static_cast<int>(bottom);
    // The switch is moved only when the text's bottom has changed, because a move with repaint on
    // every drawing could cause further drawing. The position is remembered only once the switch
    // exists, so an earlier drawing does not use up the first move.
    if (whole != s.lastBottom && s.toggle && s.toggle->GetSafeHwnd()) {
        s.lastBottom = whole;
        s.toggle->MoveWindow(71, whole + 30, 50, 26, TRUE);
    }
}

void CViewContentsChild_NET_Wireless::CreateSection(PageSection section) {
    if (section.id != kBluetoothSection && section.id != kModemSection) return;
    const bool bluetooth = section.id == kBluetoothSection;
    const int y = section.y;
    RadioSection& s = Of(section.id);
    s.toggle = std::make_unique<kit8::CEvoSlideButton>();
    // This place is provisional, as DrawSection moves the switch once it has measured the
    // description.
    s.toggle->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{77, y + 97, 129, y + 123}, this,
                     bluetooth ? kBluetoothSwitch : kModemSwitch);
    // The frame's header buttons, renumbered for the section and put at
    // their fixed places.
    CreateHeaderButtons(section);
    // CreateHeaderButtons leaves its buttons in the shared base members. Moving them out empties
    // those members, so the call for the second section does not replace the buttons of the first.
    s.help = std::move(m_pHelp);
    s.reset = std::move(m_pDefault);
    if (s.help && s.help->GetSafeHwnd()) {
        ::SetWindowLongPtrW(s.help->GetSafeHwnd(), GWLP_ID, bluetooth ? kBluetoothHelp : kModemHelp);
        s.help->MoveWindow(461, y + 13, 32, 26, FALSE);
    }
    if (s.reset && s.reset->GetSafeHwnd()) {
        ::SetWindowLongPtrW(s.reset->GetSafeHwnd(), GWLP_ID, bluetooth ? kBluetoothDefault : kModemDefault);
        // The button's right edge is fixed at 451, ten pixels before the help button: a width of
        // 80 puts its left edge at 371.
        s.reset->MoveWindow(451 - m_nDefaultWidth, y + 13, m_nDefaultWidth, 26, FALSE);
    }
}

// Moves only the header buttons when the page width changes. The switch is left to DrawSection.
void CViewContentsChild_NET_Wireless::LayoutSection(PageSection section) {
    if (section.id != kBluetoothSection && section.id != kModemSection) return;
    RECT client;
    GetClientRect(&client);
    const int right = feature_header::ButtonEdge(client.right - client.left);
    RadioSection& s = Of(section.id);
    if (s.help && s.help->GetSafeHwnd()) s.help->MoveWindow(right - 53, section.y + 13, 32, 26, TRUE);
    if (s.reset && s.reset->GetSafeHwnd())
        s.reset->MoveWindow(right - m_nDefaultWidth - 31, section.y + 13, m_nDefaultWidth, 26, TRUE);
}

// Switch and button messages end here and do not reach the base class. Switch messages are
// filtered by id, while button messages are all forwarded and the controller picks out the ids it
// knows.
LRESULT CViewContentsChild_NET_Wireless::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kit8::kSwitchChanged) {
        if (wParam == kBluetoothSwitch || wParam == kModemSwitch)
            GetController()->OnMsg(m_hWnd, kit8::kSwitchChanged, wParam, lParam);
        return 0;
    }
    if (message == kit8::kButtonClicked) {
        GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, wParam, lParam);
        return 0;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_NET_Wireless::Controller_ContentsChild_NET_Wireless(View* view)
    : Controller_ContentsChild_Feature(view) {
    // Both switches show off until ReadRadioStates has run for the first showing.
    Set("BTStatus", 0);
    Set("3GStatus", 0);
    Set("WIRELESSCHANGE", 0);
    Set("WIFICHANGE", 0);
    Set("WIFICHANGEMESSAGE", 0);
}

LRESULT Controller_ContentsChild_NET_Wireless::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    using Page = CViewContentsChild_NET_Wireless;
    const int on = static_cast<int>(lParam);
    if (message == CViewContents_BaseDlg::kShown && wParam == 1)
        ReadRadioStates();
    else if (message == kit8::kSwitchChanged && wParam == Page::kBluetoothSwitch)
        SwitchRadio("BTStatus", L"CmdBluetooth::OnEnable", L"CmdBluetooth::OnDisable", on);
    else if (message == kit8::kSwitchChanged && wParam == Page::kModemSwitch)
        SwitchRadio("3GStatus", L"CmdModem3G::OnEnable", L"CmdModem3G::OnDisable", on);
    else if (message == kit8::kButtonClicked && (wParam == Page::kBluetoothHelp || wParam == Page::kModemHelp))
        ShowHelp(static_cast<UINT>(wParam));
    else if (message == kit8::kButtonClicked && wParam == Page::kBluetoothDefault)
        ResetRadio("BTStatus", L"CmdPageInitialization::OnNetworkWirelessBTInitial");
    else if (message == kit8::kButtonClicked && wParam == Page::kModemDefault)
        ResetRadio("3GStatus", L"CmdPageInitialization::OnNetworkWireless3GInitial");
    // Runs after every message, even one that matched no branch, so the switches are set back to
    // what the model holds.
    GetView()->OnModelUpdate(GetModel());
    return 0;
}

void Controller_ContentsChild_NET_Wireless::ReadRadioStates() {
    // The result is stored as it comes, and OnModelUpdate shows anything but 1, such as 2, as off.
    Set("BTStatus", ReadResult(L"CmdBluetooth::GetStatus", 2));
    Set("3GStatus", ReadResult(L"CmdModem3G::GetStatus", 2));
}

// The model takes the requested state whatever Push returns, and the refresh at the end of OnMsg
// then shows it.
void Controller_ContentsChild_NET_Wireless::SwitchRadio(const char* key, const wchar_t* enable, const wchar_t* disable,
                                                        int on) {
    Push(on != 0 ? enable : disable);
    Set(key, on);
}

void Controller_ContentsChild_NET_Wireless::ResetRadio(const char* key, const wchar_t* initialiser) {
    Push(initialiser);
    // The default for both radios is on, so the switch shows on after a reset.
    Set(key, 1);
}
