/*
 * Draws the keyboard backlight page and carries its clicks and slider moves to the ovelapi engine.
 * The controller writes engine results into named keys, and the view sets thumbs, check mark and
 * enabled state from those same keys. OnInitDialog has to let the controller read the capabilities
 * before the sections are built, because the level count fixes the slider's steps. After that, a
 * click or move runs through OnMsg, an engine command and the changed keys, then back through
 * Refresh to RefreshKbdControls. If a setting command cannot be obtained, its keys stay and the
 * refresh shows the old state.
 */
#include "pages/ContentsChild_GEN_KBDBacklit.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelui/stretch.h>

namespace {

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kHeadingColour = 0xFF222222, kDarkColour = 0xFF666666, kBrightColour = 0xFF0064C8;
constexpr UINT kHelp = 241, kDefault = 240;
constexpr UINT kIdleScalePicture = 8296;
// Left edges of the idle labels, 68 apart, in the order of kIdleLabels. DrawSection reads the
// array backwards for a mirrored layout, so it needs one entry for each choice.
constexpr int kIdleLabelX[CViewContentsChild_GEN_KBDBacklit::kIdleChoices] = {60, 128, 196, 264, 332};
constexpr wchar_t kInformation[] = L"CmdKeyBoardBacklit::GetInformation";
constexpr wchar_t kSetLevel[] = L"CmdKeyBoardBacklit::OnSetBrightnessLevel";

// Step width and remainder of a slider of `count` positions over its track.
void SetSteps(kit8::CArProgressBar& slider, int count) {
    slider.m_nLevels = count;
    // A single position would divide by zero below, so 0 or 1 positions store the count and leave
    // step and remainder alone. Five positions over a track of 250 give a step of 62 and a
    // remainder of 2.
    if (count <= 1) return;
    const int track = slider.m_rcTrack.right - slider.m_rcTrack.left;
    slider.m_nStep = track / (count - 1);
    slider.m_nExtra = track % (count - 1);
}

void SetPosition(kit8::CArProgressBar* slider, int position) {
    // Refreshes can arrive before CreateSection has made the sliders, so a missing object or
    // window is simply skipped.
    if (!slider || !slider->GetSafeHwnd()) return;
    slider->m_nPos = position;
    slider->UpdateThumbPosition();
}

// While this is on, the idle reads give status 1 and choice index 1 whatever the engine reports,
// so the page shows "1 mins" as enabled.
bool UiTestMode() { return Controller_ContentsChild_Feature::ReadResult(L"CmdMuiTest::GetStatus", 0) != 0; }

}  // namespace

// The order is a contract: entry k labels slider position k, which the engine knows as idle level
// k + 1. Reordering the texts alone would make the slider send a different time from the one it
// shows.
const wchar_t* const CViewContentsChild_GEN_KBDBacklit::kIdleLabels[kIdleChoices] = {L"30 sec", L"1 mins", L"3 mins",
                                                                                      L"5 mins", L"10 mins"};

const FeaturePageLook CViewContentsChild_GEN_KBDBacklit::kLook = {
    IDD_CHILD_GEN_KBD, 6,     IDP_ICON_KBD, 10,      500,      0,   kHelp, kDefault, L"S_GEN_KBD",
    L"S_GEN_KBD_DESC", false, nullptr,      nullptr, "KBD_INIT", false};

CViewContentsChild_GEN_KBDBacklit::CViewContentsChild_GEN_KBDBacklit(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel), m_pScale(kit8::LoadPngResource(kIdleScalePicture)) {
    // The base part and m_pScale are complete here, so virtual calls made from Initialize reach
    // this class's overrides.
    Initialize();
}

CViewContentsChild_GEN_KBDBacklit::~CViewContentsChild_GEN_KBDBacklit() {
    // The windows are destroyed while their control objects are still whole; the unique_ptr
    // members free the objects after this body ends.
    for (CWnd* control : {static_cast<CWnd*>(m_pIdleCheck.get()), static_cast<CWnd*>(m_pLevel.get()),
                          static_cast<CWnd*>(m_pIdle.get())})
        if (control && control->GetSafeHwnd()) control->DestroyWindow();
}

Controller* CViewContentsChild_GEN_KBDBacklit::CreateController() {
    return new Controller_ContentsChild_GEN_KBDBacklit(this);
}

const wchar_t* CViewContentsChild_GEN_KBDBacklit::DescriptionKeyFor(int alsExists, int modelId) {
    // A sensor value of 0, which is also what an unavailable information command leaves, picks the
    // KBD_BACKLIT or SYSKBD_BACKLIT text.
    if (alsExists != 0) return modelId == 23 ? L"S_GEN_SYSKBD_DESC" : L"S_GEN_KBD_DESC";
    return modelId == 23 ? L"SYSKBD_BACKLIT_DESC2" : L"KBD_BACKLIT_DESC2";
}

CString CViewContentsChild_GEN_KBDBacklit::DescriptionKey() const {
    return DescriptionKeyFor(Key("ALSEXIST"), Key("MODELID"));
}

feature_header::TitleFace CViewContentsChild_GEN_KBDBacklit::TitleFaceOf(const CString&) const {
    if (UserUiLanguageId() == L"0402") return {15.0f, 16};
    return {17.0f, 13};
}

BOOL CViewContentsChild_GEN_KBDBacklit::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // The controller's constructor sets KBD_INIT to 0 and its handling of message 272 sets it to
    // 1, so the sections are built only on the first pass.
    if (Key("KBD_INIT") == 1) return TRUE;
    // The capabilities first: the level count and the description depend on
    // them.
    GetController()->OnMsg(m_hWnd, 272, 0, 0);
    // Must come before CreateSections, because CreateSection hands this count to SetSteps. A
    // highest level of 8 gives 9 positions and so 8 gaps.
    m_nLevelCount = LevelCount(Key("KBDMAXLEVEL"));
    AddSection(m_look.sectionId, m_look.sectionHeight);
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_GEN_KBDBacklit::SetIdleCheck(bool checked) {
    if (!m_pIdleCheck || !m_pIdleCheck->GetSafeHwnd()) return;
    m_pIdleCheck->m_bChecked = checked;
    m_pIdleCheck->Invalidate(FALSE);
}

void CViewContentsChild_GEN_KBDBacklit::OnActivate(bool shown) {
    // The controller reads the engine's state into the keys during this call; the Key calls below
    // would otherwise show the values of the previous visit.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    SetPosition(m_pLevel.get(), Key("BRIGHTNESSLEVEL"));
    const int idle = Key("TURNOFFTIMEStatus");
    // Status 2 stands for not supported: the check mark is left as it is, while the slider below
    // is still enabled because only 0 disables it.
    if (idle == 0)
        SetIdleCheck(false);
    else if (idle != 2)
        SetIdleCheck(true);
    SetPosition(m_pIdle.get(), Key("TURNOFFTIMELevel"));
    if (m_pIdle && m_pIdle->GetSafeHwnd()) m_pIdle->EnableWindow(idle != 0);
}

void CViewContentsChild_GEN_KBDBacklit::RefreshKbdControls() {
    // With the backlight's turn-on status at 0 the thumb goes to 0 whatever level is stored.
    SetPosition(m_pLevel.get(), Key("BRIGHTNESSTURNONStatus") == 0 ? 0 : Key("BRIGHTNESSLEVEL"));
    const int idle = Key("TURNOFFTIMEStatus");
    if (idle != 2) SetIdleCheck(idle != 0);
    if (!m_pIdle || !m_pIdle->GetSafeHwnd()) return;
    if (idle == 0) {
        // The thumb is not moved here, so the disabled slider goes on showing the last chosen
        // time.
        m_pIdle->EnableWindow(FALSE);
    } else {
        m_pIdle->EnableWindow(TRUE);
        SetPosition(m_pIdle.get(), Key("TURNOFFTIMELevel"));
    }
}

void CViewContentsChild_GEN_KBDBacklit::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    const float y0 = y + DrawHeaderTop(dc, height, y, pageWidth);

    DrawPlainText(dc, LoadLanguageString(L"S_GEN_KBD"), kHeadingColour, 40, y0 + 30, w);

    // The labels at the two ends keep their order when mirrored.
    const CString dark = LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_DARK");
    const CString bright = LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_BRIGHT");
    const Gdiplus::RectF darkBox = MeasureText(dc, dark, 12.0f, true);
    const Gdiplus::RectF brightBox = MeasureText(dc, bright, 12.0f, true);
    DrawTextIn(dc, dark, 12.0f, true, kDarkColour, rtl ? w - (332 + darkBox.Width) : 60.0f, y0 + 64, darkBox);
    DrawTextIn(dc, bright, 12.0f, true, kBrightColour, rtl ? w - (60 + brightBox.Width) : 332.0f, y0 + 64,
               brightBox);

    const CString idle = LoadLanguageString(L"KBD_BACKLIT_IDLE_DESC");
    const Gdiplus::RectF idleBox =
        MeasureText(dc, idle, 12.0f, false, static_cast<float>(w - 82), 45.0f);
    DrawTextIn(dc, idle, 12.0f, false, kHeadingColour, rtl ? w - (67 + idleBox.Width) : 67.0f, y0 + 137, idleBox);

    for (int k = 0; k < kIdleChoices; ++k) {
        const CString label = kIdleLabels[k];
        const Gdiplus::RectF box = MeasureText(dc, label, 12.0f, true);
        // Mirrored, label k takes the offset of its opposite, measured from the right edge, so the
        // shortest time stays leftmost. With a page width of 500 and a label 30 wide, the first
        // lands at 500 - (332 + 30) = 138 and the last at 500 - (60 + 30) = 410.
        const float x = rtl ? w - (kIdleLabelX[kIdleChoices - 1 - k] + box.Width) : static_cast<float>(kIdleLabelX[k]);
        DrawTextIn(dc, label, 12.0f, true, kDarkColour, x, y0 + 183, box);
    }

    if (Gdiplus::Image* scale = m_pScale.get()) {
        const int sw = static_cast<int>(scale->GetWidth()) + 7, sh = static_cast<int>(scale->GetHeight());
        Gdiplus::Graphics g(dc->GetSafeHdc());
        ovelui::DrawStretched(g, scale,
                              Gdiplus::Rect(feature_header::PlaceX(79, sw, w, rtl), static_cast<int>(y0) + 198, sw, sh));
    }
    // The header's height is known only after DrawHeaderTop has run, so the child windows are
    // lined up with the drawn labels from here.
    PlaceKbdControls(static_cast<int>(y0));
}

void CViewContentsChild_GEN_KBDBacklit::PlaceKbdControls(int y0) {
    // DrawSection calls this on every draw of the section; moving the windows only when the offset
    // changed avoids needless moves and repaints.
    if (y0 == m_nPlacedY) return;
    m_nPlacedY = y0;
    if (m_pLevel && m_pLevel->GetSafeHwnd()) m_pLevel->MoveWindow(69, y0 + 85, 298, 26, TRUE);
    if (m_pIdle && m_pIdle->GetSafeHwnd()) m_pIdle->MoveWindow(70, y0 + 206, 298, 30, TRUE);
    if (m_pIdleCheck && m_pIdleCheck->GetSafeHwnd()) m_pIdleCheck->MoveWindow(41, y0 + 138, 19, 19, TRUE);
}

void CViewContentsChild_GEN_KBDBacklit::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    m_pIdleCheck = std::make_unique<kit8::CEvoCheckButton>();
    // These rectangles are starting places, replaced once PlaceKbdControls knows the header's
    // height. The level slider's y + 160, for example, equals its later y0 + 85 only under a
    // header 75 high.
    m_pIdleCheck->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{41, y + 214, 60, y + 233}, this, kIdleCheck);
    m_pIdleCheck->SetImages(8376, 8372, 8379, 8375, 8378, 8374, 8377, 8373);
    m_pIdleCheck->m_crNormal = m_pIdleCheck->m_crPressed = m_pIdleCheck->m_crHover = m_pIdleCheck->m_crDisabled =
        m_pIdleCheck->m_crSelected = kWhite;
    m_pIdleCheck->m_bChecked = FALSE;

    m_pLevel = std::make_unique<kit8::CArProgressBar>(0);
    m_pLevel->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{69, y + 160, 367, y + 186}, this, kLevelSlider);
    SetSteps(*m_pLevel, m_nLevelCount);
    m_pIdle = std::make_unique<kit8::CArProgressBar>(1);
    m_pIdle->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{69, y + 279, 367, y + 309}, this, kIdleSlider);
    SetSteps(*m_pIdle, kIdleChoices);
    CreateHeaderButtons(section);
}

LRESULT CViewContentsChild_GEN_KBDBacklit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Slider moves end here and do not reach the base class. The controller applies the value and
    // refreshes, so the thumb ends where the keys say and not simply where it was dropped.
    if (message == kit8::kHorizontalBarChanged) {
        GetController()->OnMsg(m_hWnd, message, wParam, lParam);
        return 0;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_GEN_KBDBacklit::Controller_ContentsChild_GEN_KBDBacklit(View* view)
    : Controller_ContentsChild_Feature(view) {
    Set("KBDBACKLITCHANGE", 0);
    Set("KBD_INIT", 0);
    for (const char* key : {"MODELID", "ALSEXIST", "KBDMAXLEVEL", "BRIGHTNESSTURNONStatus", "BRIGHTNESSLEVEL",
                            "TURNOFFTIMEStatus", "TURNOFFTIMELevel"})
        Set(key, 0);
}

int Controller_ContentsChild_GEN_KBDBacklit::IdleIndex(int idleLevel, int savedLevel, bool uiTest) {
    if (uiTest) return 1;
    // Engine levels start at 1 and slider positions at 0. Idle level 3 gives index 2, "3 mins";
    // idle level 0 with a saved level of 5 gives 4, so a disabled slider can still show the former
    // choice; 0 and 0 would give -1 and is raised to 0.
    const int index = (idleLevel > 0 ? idleLevel : savedLevel) - 1;
    return index < 0 ? 0 : index;
}

void Controller_ContentsChild_GEN_KBDBacklit::Refresh() {
    static_cast<CViewContentsChild_GEN_KBDBacklit*>(GetView())->RefreshKbdControls();
}

LRESULT Controller_ContentsChild_GEN_KBDBacklit::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case 272:
        // No refresh follows, since the view builds its controls after this message returns.
        Set("KBD_INIT", 1);
        ReadKbdCapabilities();
        break;
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) ReadKbdState();
        break;
    case 1125:
        if (wParam == CViewContentsChild_GEN_KBDBacklit::kIdleCheck)
            ToggleKbdIdle();
        else if (wParam == kDefault)
            RestoreKbdDefaults();
        else if (wParam == kHelp)
            ShowHelp(kHelp);
        // Runs for every click, even one whose command was unavailable, so the check mark is put
        // back in step with the keys.
        Refresh();
        break;
    case 1127:
        if (wParam == CViewContentsChild_GEN_KBDBacklit::kLevelSlider)
            ApplyKbdLevel(static_cast<int>(lParam));
        else if (wParam == CViewContentsChild_GEN_KBDBacklit::kIdleSlider)
            ApplyKbdIdleLevel(static_cast<int>(lParam));
        Refresh();
        break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_GEN_KBDBacklit::OnModelUpdate(Subject*) {
    int changed = 0;
    GetModel()->getValue("KBDBACKLITCHANGE", changed);
    // Other notifications of the model are ignored; only the value 1 leads to a new read of the
    // engine.
    if (changed != 1) return;
    ReadKbdState();
    Refresh();
}

void Controller_ContentsChild_GEN_KBDBacklit::ReadKbdCapabilities() {
    Set("MODELID", ReadResult(L"CmdPCInfo::GetPCModeID", 0));
    // Both values come from one push of the command. If it is unavailable they stay 0: the level
    // slider then gets no steps and the description is the one for no sensor.
    int highest = 0, als = 0;
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(kInformation)) {
        OVELAPI_PushCommand(command);
        highest = OVELAPI_GetResultValue(command, 2);
        als = OVELAPI_GetResultValue(command, 4);
    }
    Set("KBDMAXLEVEL", highest);
    Set("ALSEXIST", als);
}

void Controller_ContentsChild_GEN_KBDBacklit::ReadKbdState() {
    Set("BRIGHTNESSTURNONStatus", ReadResult(kInformation, 0, 0));
    Set("BRIGHTNESSLEVEL", ReadResult(kInformation, 0, 1));
    Set("TURNOFFTIMEStatus", ReadKbdIdleStatus());
    Set("TURNOFFTIMELevel", ReadKbdIdleLevel());
}

int Controller_ContentsChild_GEN_KBDBacklit::ReadKbdIdleStatus() {
    const int idleLevel = ReadResult(kInformation, 0, 3);
    if (UiTestMode()) return 1;
    // The engine has no separate flag in this read: an idle level of 0 means the turn-off is
    // disabled, and any other level counts as enabled.
    return idleLevel != 0 ? 1 : 0;
}

int Controller_ContentsChild_GEN_KBDBacklit::ReadKbdIdleLevel() {
    int idleLevel = 0, saved = 0;
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(kInformation)) {
        OVELAPI_PushCommand(command);
        idleLevel = OVELAPI_GetResultValue(command, 3);
        saved = OVELAPI_GetResultValue(command, 5);
    }
    return IdleIndex(idleLevel, saved, UiTestMode());
}

void Controller_ContentsChild_GEN_KBDBacklit::ApplyKbdLevel(int level) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(kSetLevel);
    // Without the command nothing changed: the keys keep the stored state.
    if (!command) return;
    OVELAPI_SetParamValue(command, 0, level);
    OVELAPI_SetParamValue(command, 1, 0);
    OVELAPI_PushCommand(command);
    Set("BRIGHTNESSLEVEL", level);
    // The key already holds 0 at this point; the call below settles the turn-on status that goes
    // with it.
    if (level == 0) SwitchKbdAtZero();
}

// Flips the turn-on status once the slider has reached 0: 1 becomes 0 with level 0, and 0 becomes
// 1 with the level the engine reports. Other values, or an unavailable command, leave the keys
// alone.
void Controller_ContentsChild_GEN_KBDBacklit::SwitchKbdAtZero() {
    const int status = Key("BRIGHTNESSTURNONStatus");
    if (status == 2) {
        ::OutputDebugStringA("BRIGHTNESSTURNONStatus not support. ");
        return;
    }
    if (status != 0 && status != 1) return;
    OVELAPI_HANDLE command = OVELAPI_GetCommand(kSetLevel);
    if (!command) return;
    OVELAPI_SetParamValue(command, 0, ReadResult(kInformation, 0, 1));
    OVELAPI_SetParamValue(command, 1, 0);
    OVELAPI_PushCommand(command);
    if (status == 1) {
        Set("BRIGHTNESSLEVEL", 0);
        Set("BRIGHTNESSTURNONStatus", 0);
    } else {
        Set("BRIGHTNESSLEVEL", ReadResult(kInformation, 0, 1));
        Set("BRIGHTNESSTURNONStatus", 1);
    }
}

void Controller_ContentsChild_GEN_KBDBacklit::ApplyKbdIdleLevel(int index) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdKeyBoardBacklit::onSetIdleLevel");
    if (!command) return;
    // Undoes the shift made in IdleIndex: position 2, "3 mins", is sent as level 3.
    OVELAPI_SetParamValue(command, 0, index + 1);
    OVELAPI_PushCommand(command);
    Set("TURNOFFTIMELevel", index);
}

void Controller_ContentsChild_GEN_KBDBacklit::ToggleKbdIdle() {
    const int status = Key("TURNOFFTIMEStatus");
    if (status == 2) {
        ::OutputDebugStringA("TURNOFFTIMEStatus not support. ");
        return;
    }
    if (status == 1) {
        // The status key changes only after the push succeeded, so a failed disable leaves the box
        // checked at the next refresh.
        if (!Push(L"CmdKeyBoardBacklit::OnIdleDisable")) return;
        Set("TURNOFFTIMEStatus", 0);
    } else if (status == 0) {
        OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdKeyBoardBacklit::OnIdleEnable");
        if (!command) return;
        OVELAPI_PushCommand(command);
        // The enable command answers with the level it restored, counted from 1: an answer of 4
        // selects index 3, "5 mins".
        const int restored = OVELAPI_GetResultValue(command, 0);
        // 0: no level was saved; the engine's idle level tells the choice.
        Set("TURNOFFTIMELevel", restored > 0 ? restored - 1 : ReadKbdIdleLevel());
        Set("TURNOFFTIMEStatus", 1);
    }
}

void Controller_ContentsChild_GEN_KBDBacklit::RestoreKbdDefaults() {
    if (!Push(L"CmdPageInitialization::OnPageGENKBDbacklitInitial")) return;
    // The engine picks the default level and time, so both are read back after the push; the two
    // status keys are set to 1 without asking it.
    Set("BRIGHTNESSLEVEL", ReadResult(kInformation, 0, 1));
    Set("TURNOFFTIMELevel", ReadKbdIdleLevel());
    Set("BRIGHTNESSTURNONStatus", 1);
    Set("TURNOFFTIMEStatus", 1);
}
