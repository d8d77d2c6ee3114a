/*
 * Shows the display modes as captioned pictures with option boxes and switches the mode when a box
 * is clicked. The controller reads display counts, PC type, edition, configuration class and
 * current mode into model keys; the page derives from them which modes appear, in which slot, and
 * whether they are enabled. Drawing places the pictures and then moves the boxes under them, so
 * both depend on the same row. A mode change is stored once the command reports success, and the
 * boxes are then set from the stored mode.
 */
#include "pages/ContentsChild_DP_MultiDisplay.h"

#include "hub_utils.h"
#include "pages/DisplayControls.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelui/stretch.h>

namespace {

using namespace display_controls;
using Page = CViewContentsChild_DP_MultiDisplay;

constexpr char kMonitors[] = "DISPLAYSETTING_MONITOR_COUNT";
constexpr char kDevices[] = "DISPLAYSETTING_ALLDEVICE_COUNT";
constexpr char kMode[] = "DISPLAYSETTING_MODE";
constexpr char kClass[] = "DISPLAYSETTING_SETTINGSHUB_UI";
constexpr char kStarter[] = "XP_START_EDITION";
// Width plus gap gives a column step of 115, so the four pictures start at 40, 155, 270 and 385.
constexpr int kPictureWidth = 90, kPictureHeight = 60, kSlotGap = 25;
constexpr COLORREF kCaptionColour = 0xFF222222, kGreyCaptionColour = 0xFF666666;
// Marks an empty slot; 0 can't serve, as it is the internal panel's mode.
constexpr int kNoMode = -1;

// Picture ids loaded by the page, in this order; 8122 is loaded and never
// drawn.
constexpr UINT kPictureIds[8] = {8121, 8123, 8125, 8127, 8122, 8124, 8126, 8128};

// Indices into kPictureIds of a mode's picture (available, not available)
// and its caption key.
struct ModeLook {
    int available, unavailable;
    const wchar_t* caption;
};
// The greyed picture sits four places after the normal one, for example 8125 at index 2 and 8126
// at index 6 for mode 3. Mode 0 has the same index twice because the internal panel is drawn as
// available whatever the display count. Caption numbers don't follow mode numbers: mode 1 takes
// MODE4.
ModeLook LookOf(int mode) {
    switch (mode) {
    case 1: return {1, 5, L"S_DISPLAY_VIEW_MODE4"};
    case 3: return {2, 6, L"S_DISPLAY_VIEW_MODE2"};
    case 2: return {3, 7, L"S_DISPLAY_VIEW_MODE3"};
    default: return {0, 0, L"S_DISPLAY_VIEW_MODE1"};
    }
}

}  // namespace

const FeaturePageLook CViewContentsChild_DP_MultiDisplay::kLook = {
    IDD_CHILD_DP_MULTIDISPLAY, 25,    IDP_ICON_MULTIDISPLAY, 33,      125,     0, kHelp, kDefault, L"S_DISPLAY_MULTIPLE",
    L"S_DISPLAY_VIEW_DESC",     false, nullptr,              nullptr, nullptr, false};

// Class 2 and class 3 decide without the PC type, and the edition matters for class 3 alone.
// Entries are packed to the left, so a mode's column varies: RowFor(3, true, 3) gives external,
// clone, empty, while RowFor(0, false, 3) gives clone, extend, empty. LayoutSection repeats these
// rules for the boxes' visibility, so change both together.
CViewContentsChild_DP_MultiDisplay::Row CViewContentsChild_DP_MultiDisplay::RowFor(int configurationClass,
                                                                                  bool starterEdition, int pcType) {
    // Mode numbers and button ids run in different orders: clone is mode 3 with id 211, extend is
    // mode 2 with id 212.
    const Slot none = {kNoMode, 0}, external = {1, kExternal}, clone = {3, kClone}, extend = {2, kExtend};
    if (configurationClass == 2) return {{extend, none, none}};
    if (configurationClass == 3) return starterEdition ? Row{{external, clone, none}} : Row{{clone, extend, none}};
    if (pcType == 3) return {{clone, extend, none}};
    return {{external, clone, extend}};
}

CViewContentsChild_DP_MultiDisplay::CViewContentsChild_DP_MultiDisplay(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    for (int k = 0; k < 8; ++k) m_pPictures[k] = kit8::LoadPngResource(kPictureIds[k]);
    Initialize();
}

CViewContentsChild_DP_MultiDisplay::~CViewContentsChild_DP_MultiDisplay() {
    for (auto& mode : m_pModes)
        if (Exists(mode.get())) mode->DestroyWindow();
    if (Exists(m_pSettings.get())) m_pSettings->DestroyWindow();
}

Controller* CViewContentsChild_DP_MultiDisplay::CreateController() {
    return new Controller_ContentsChild_DP_MultiDisplay(this);
}

// Worked out from the keys on each call, so a fresh ReadDisplayState takes effect without a cached
// row to update.
CViewContentsChild_DP_MultiDisplay::Row CViewContentsChild_DP_MultiDisplay::CurrentRow() const {
    return RowFor(Key(kClass), Key(kStarter) != 0, Key("PCTYPE"));
}

// PC type 1 counts by the device query, the other types by the connected monitors; the result
// decides both the enabled boxes and the greyed pictures.
int CViewContentsChild_DP_MultiDisplay::DisplayCount() const {
    return Key("PCTYPE") == 1 ? Key(kDevices) : Key(kMonitors);
}

BOOL CViewContentsChild_DP_MultiDisplay::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // The controller's constructor sets no keys, so this message is what first fills them for the
    // layout and drawing that follow.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    AddSection(m_look.sectionId, m_look.sectionHeight);
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_DP_MultiDisplay::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    // On hiding, the controller reads nothing, and this works from the counts already stored.
    EnableModeButtons();
}

void CViewContentsChild_DP_MultiDisplay::EnableModeButtons() {
    const BOOL several = DisplayCount() >= 2;
    // Starts at 1 because the internal panel's box stays usable with a single display.
    for (int k = 1; k < 4; ++k)
        if (Exists(m_pModes[k].get())) m_pModes[k]->EnableWindow(several);
}

void CViewContentsChild_DP_MultiDisplay::ShowDisplayModeButtons(int mode) {
    if (mode != 1 && mode != 2 && mode != 3) mode = 0;
    const bool starter = Key(kStarter) != 0;
    for (UINT id : {kInternal, kExternal, kClone, kExtend}) {
        if (id == kExtend && starter) continue;
        // Translates ids to modes; the plain offset would swap clone (offset 2, mode 3) and extend
        // (offset 3, mode 2).
        const int of = id == kInternal ? 0 : id == kExternal ? 1 : id == kClone ? 3 : 2;
        kit8::CEvoCheckButton* button = ModeButton(id);
        if (Exists(button) && button->m_bChecked != (of == mode ? TRUE : FALSE)) SetChecked(button, of == mode);
    }
}

void CViewContentsChild_DP_MultiDisplay::Relayout() {
    RECT client;
    GetClientRect(&client);
    // Feeds the present client size through the resize handler, which redoes the layout without
    // the window changing size. It is needed after a state read because the class or PC type may
    // call for a different row.
    CViewContents_BaseDlg::OnSize(SIZE_RESTORED, client.right - client.left, client.bottom - client.top);
    Invalidate(FALSE);
}

void CViewContentsChild_DP_MultiDisplay::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    // The 58 taken off here is added back for the controls. With y = 0 and a header ending at 158,
    // d is 100: pictures start at 183, captions at 263, and the controls get a = 158.
    const float d = DrawHeaderTop(dc, height, y, pageWidth) - 58.0f;
    DrawModePictures(dc, y + static_cast<int>(d), pageWidth);
    PlaceDisplayModeControls(y + static_cast<int>(58 + d));
}

void CViewContentsChild_DP_MultiDisplay::DrawModePictures(CDC* dc, int d, int pageWidth) {
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const bool available = DisplayCount() >= 2;
    const Row row = CurrentRow();
    // The internal panel always has the first column; the row describes the other three.
    const int modes[4] = {0, row.slots[0].mode, row.slots[1].mode, row.slots[2].mode};
    Gdiplus::Graphics g(dc->GetSafeHdc());
    for (int k = 0; k < 4; ++k) {
        if (modes[k] == kNoMode) continue;
        const bool on = k == 0 || available;
        const ModeLook look = LookOf(modes[k]);
        const int x = feature_header::PlaceX(40 + (kPictureWidth + kSlotGap) * k, kPictureWidth, pageWidth, rtl);
        // A picture that failed to load is left out, but its caption is still drawn.
        if (Gdiplus::Image* picture = m_pPictures[on ? look.available : look.unavailable].get())
            ovelui::DrawStretched(g, picture, Gdiplus::Rect(x, d + 83, kPictureWidth, kPictureHeight));
        const CString caption = LoadLanguageString(look.caption);
        const Gdiplus::RectF box =
            MeasureText(dc, caption, 12.0f, false, static_cast<float>(kPictureWidth), static_cast<float>(kPictureHeight));
        // Centres the caption under its picture: a text 50 wide starts 20 to the right of the
        // picture's left edge. The caption begins 20 below the picture, which leaves room for the
        // 19 pixel option box between them.
        DrawTextIn(dc, caption, 12.0f, false, on ? kCaptionColour : kGreyCaptionColour,
                   x + (kPictureWidth - box.Width) / 2, static_cast<float>(d + kPictureHeight + 103), box);
    }
}

void CViewContentsChild_DP_MultiDisplay::PlaceDisplayModeControls(int a) {
    if (a == m_nPlacedY) return;
    m_nPlacedY = a;
    const int b = a - m_nVPos + 83;
    // Each value is the picture's left edge plus 35, which centres a 19 wide box under a 90 wide
    // picture.
    const int xs[4] = {75, 190, 305, 420};
    for (int k = 0; k < 4; ++k)
        if (Exists(m_pModes[k].get())) m_pModes[k]->MoveWindow(xs[k], b, 19, 19, TRUE);
    const Row row = CurrentRow();
    // The pass above puts the boxes in id order; this one moves the row's boxes to their real
    // columns. For clone and extend alone, clone goes from 305 to 190 and extend from 420 to 305.
    // The external box stays at 190 too, but LayoutSection has hidden it.
    for (int k = 0; k < 3; ++k)
        if (row.slots[k].mode != kNoMode && Exists(ModeButton(row.slots[k].button)))
            ModeButton(row.slots[k].button)->MoveWindow(xs[k + 1], b, 19, 19, TRUE);
    if (Exists(m_pSettings.get())) m_pSettings->MoveWindow(40, a + 140, 90, 26, TRUE);
}

void CViewContentsChild_DP_MultiDisplay::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int top = section.y - m_nVPos + 140;
    const int lefts[4] = {71, kPictureWidth + 96, 2 * kPictureWidth + 121, 3 * kPictureWidth + 146};
    // Box k must have the id kInternal + k, since ModeButton finds a box by subtracting kInternal.
    for (int k = 0; k < 4; ++k)
        m_pModes[k] = MakeOptionBox(this, kInternal + k, RECT{lefts[k], top, lefts[k] + 19, top + 19});

    m_pSettings = std::make_unique<kit8::CEvoTextButton>();
    const int y = section.y + kPictureHeight;
    m_pSettings->Create(nullptr, LoadLanguageString(L"S_DISPLAY_VIEW_DETAIL"), WS_CHILD | WS_VISIBLE,
                        RECT{41, y + 168, kPictureWidth + 41, y + 194}, this, kSettings);
    m_pSettings->SetImages(8217, 8219, 8218, 8216, 8219);
    m_pSettings->m_crNormal = m_pSettings->m_crPressed = m_pSettings->m_crHover = m_pSettings->m_crDisabled =
        m_pSettings->m_crSelected = RGB(0xFF, 0xFF, 0xFF);
    m_pSettings->SetFont(kit8::UiFontFace(), 11, TRUE);
    m_pSettings->m_crTextNormal = m_pSettings->m_crTextPressed = m_pSettings->m_crTextHover =
        m_pSettings->m_crTextDisabled = m_pSettings->m_crTextSelected = RGB(0, 0, 0);

    CreateHeaderButtons(section);
    m_pDefault->ShowWindow(SW_HIDE);
}

void CViewContentsChild_DP_MultiDisplay::LayoutSection(PageSection section) {
    // The base class lays out first, so the visibility chosen below has the last word.
    CViewContentsChild_FeatureDlg::LayoutSection(section);
    if (section.id != m_look.sectionId) return;
    const int u = Key(kClass);
    const bool starter = Key(kStarter) != 0;
    bool external = true, clone = true, extend = true;
    if (u == 2) {
        external = clone = false;
    } else if (u == 3) {
        if (starter)
            extend = false;
        else
            external = false;
    } else {
        external = Key("PCTYPE") != 3;
    }
    // Follows the order of the boxes, external, clone, extend, and not the mode numbers.
    const bool shown[3] = {external, clone, extend};
    for (int k = 0; k < 3; ++k)
        if (Exists(m_pModes[k + 1].get())) m_pModes[k + 1]->ShowWindow(shown[k] ? SW_SHOW : SW_HIDE);
}

// ---------------------------------------------------------------- controller

CViewContentsChild_DP_MultiDisplay* Controller_ContentsChild_DP_MultiDisplay::Page() const {
    return static_cast<CViewContentsChild_DP_MultiDisplay*>(GetView());
}

LRESULT Controller_ContentsChild_DP_MultiDisplay::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: ReadDisplayState(); break;
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) {
            // The order matters: the counts must be fresh before boxes are enabled, and the mode
            // before one is checked. The relayout comes last to show the boxes that the new keys
            // call for.
            ReadDisplayState();
            Page()->EnableModeButtons();
            Page()->ShowDisplayModeButtons(Key(kMode));
            Page()->Relayout();
        }
        break;
    case kit8::kButtonClicked:
        switch (wParam) {
        // Here Page names the alias for the page class, although the controller has a member
        // function Page(), because lookup before :: passes over functions.
        case Page::kInternal: ApplyDisplayMode(0); break;
        case Page::kExternal: ApplyDisplayMode(1); break;
        case Page::kClone: ApplyDisplayMode(3); break;
        case Page::kExtend: ApplyDisplayMode(2); break;
        case Page::kSettings: Push(L"CmdDisplaySetting::RunDisplaySettingDetail"); break;
        case Page::kHelp: ShowHelp(Page::kHelp); break;
        default: break;
        }
        break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_DP_MultiDisplay::ReadDisplayState() {
    // The fallbacks describe a plain PC: one display, so the modes beyond the internal panel are
    // disabled, class 0, which leaves the row to the PC type, and mode 0.
    const int monitors = ReadResult(L"CmdDisplaySetting::GetConnectMonitorCount", 1);
    const int installed = ReadResult(L"CmdDisplaySetting::GetInstalledDisplay", 1);
    const int devices = ReadResult(L"CmdDisplaySetting::GetAllDeviceMonitorCount", 1);
    const int mode = ReadResult(L"CmdDisplaySetting::GetDisplayMode", 0);
    const int configurationClass = ReadResult(L"CmdDisplaySetting::GetDisplaySettingsHubUI", 0);
    Set("PCTYPE", ReadResult(L"CmdPCInfo::GetPCType", 0));
    Set(kStarter, ::GetSystemMetrics(SM_STARTER));
    Set(kMonitors, monitors);
    Set("DISPLAYSETTING_INSTALLED_DISPLAY_COUNT", installed);
    Set(kDevices, devices);
    Set(kClass, configurationClass);
    Set(kMode, mode);
}

void Controller_ContentsChild_DP_MultiDisplay::ApplyDisplayMode(int mode) {
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdDisplaySetting::SetDisplayMode")) {
        OVELAPI_SetParamValue(command, 0, mode);
        OVELAPI_PushCommand(command);
        // Only a result of 1 stores the new mode. With mode 0 stored, a click on clone that yields
        // another result, or finds no command, ends with the internal panel's box checked again.
        if (OVELAPI_GetResultValue(command, 0) == 1) Set(kMode, mode);
    }
    Page()->ShowDisplayModeButtons(Key(kMode));
}
