/*
 * Shows the panel brightness on a slider and, with a light sensor, two boxes for mains and battery
 * power. The view turns slider positions into engine levels and clicks into wanted states, then
 * hands both to the controller. The controller pushes commands, keeps the results in model keys
 * and moves the thumb through ShowLevel. The engine's level count and the sensor state have to be
 * read before the controls are created. While the page is shown, a timer keeps reading the level
 * again.
 */
#include "pages/ContentsChild_DP_Brightness.h"

#include "hub_utils.h"
#include "pages/DisplayControls.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>

#include <algorithm>

namespace {

using namespace display_controls;

// Names the key passed to NotifyGated, the same one the page's look carries.
constexpr char kGate[] = "DP_BRIGHTNESS_UPDATE";
constexpr char kLevel[] = "DISPLAY_BRIGHTNESS";
constexpr char kAls[] = "ALS_ENABLE";
constexpr char kAlsAc[] = "ALS_AC_ENABLE";
constexpr char kAlsDc[] = "ALS_DC_ENABLE";
constexpr wchar_t kGetLevel[] = L"CmdLCDBrightness::GetBrightnessLevel";
constexpr COLORREF kDarkColour = 0xFF666666, kBrightColour = 0xFF0064C8, kTextColour = 0xFF222222;
constexpr int kDarkX = 40, kBrightX = 307;
constexpr int kSliderX = 50, kSliderWidth = 298, kSliderHeight = 26;
// Sensor state that leaves the two boxes and their texts out. It is also the fallback of the
// sensor query, so a query without a result counts as no sensor.
constexpr int kNoSensor = 2;

bool UiTestMode() { return Controller_ContentsChild_Feature::ReadResult(L"CmdMuiTest::GetStatus", 0) != 0; }

// Puts the value into parameter 0 before the push. Without the command it returns silently, so
// callers cannot tell whether the value was applied.
void PushWithValue(const wchar_t* name, int value) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(name);
    if (!command) return;
    OVELAPI_SetParamValue(command, 0, value);
    OVELAPI_PushCommand(command);
}

}  // namespace

const FeaturePageLook CViewContentsChild_DP_Brightness::kLook = {
    IDD_CHILD_DP_BRIGHTNESS, 23,    IDP_ICON_BRIGHTNESS, 31,      125,   0, kHelp, kDefault, L"S_DISPLAY_BRIGHTNESS",
    L"S_DISPLAY_BRIGHTNESS_DESC", false, nullptr,        kGate,   nullptr, false};

CViewContentsChild_DP_Brightness::CViewContentsChild_DP_Brightness(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

// The windows are destroyed here while the objects behind them still exist; the unique_ptr members
// free those objects after this body has run.
CViewContentsChild_DP_Brightness::~CViewContentsChild_DP_Brightness() {
    for (CWnd* control :
         {static_cast<CWnd*>(m_pAc.get()), static_cast<CWnd*>(m_pDc.get()), static_cast<CWnd*>(m_pSlider.get())})
        if (Exists(control)) control->DestroyWindow();
}

Controller* CViewContentsChild_DP_Brightness::CreateController() {
    return new Controller_ContentsChild_DP_Brightness(this);
}

// Gives the number of slider positions, which can differ from the engine's level count below;
// PositionOf and LevelOf convert between the two.
int CViewContentsChild_DP_Brightness::LevelCountFor(int dpBrightness) {
    if (dpBrightness == 0) return 20;
    if (dpBrightness == 1) return 8;
    return 0;
}

int CViewContentsChild_DP_Brightness::EngineLevelCountFor(int supportMode) {
    if (supportMode == 0) return 20;
    if (supportMode == 1) return 8;
    return 0;
}

namespace {

// a * b / c rounded to the nearest whole number (non-negative a, b; c > 0).
int ScaledRounded(int a, int b, int c) { return (2 * a * b + c) / (2 * c); }

}  // namespace

// Scales the zero-based level onto the zero-based positions. Level 5 of 8 on a slider with 20
// positions gives top = 4, and 4 * 19 / 7 = 10.86 rounds to position 11.
int CViewContentsChild_DP_Brightness::PositionOf(int level, int levelCount, int engineLevels) {
    if (level <= 0 || levelCount <= 0) return -1;
    const int levels = engineLevels > 0 ? engineLevels : levelCount;
    // A level past the engine's count keeps the thumb at the track's end.
    const int top = std::min(level, levels) - 1;
    // A single level or a single position has no range to scale over; with levels at 1 the
    // division below would be by zero.
    if (levels == 1 || levelCount == 1) return 0;
    return ScaledRounded(top, levelCount - 1, levels - 1);
}

// Reverses PositionOf: position 11 of 20 with 8 engine levels gives 11 * 7 / 19 = 4.05, rounded to
// 4, plus 1 is level 5. With more levels than positions some levels do not survive the round trip:
// level 10 of 20 on 8 positions shows at 3, which maps back to 9.
int CViewContentsChild_DP_Brightness::LevelOf(int position, int levelCount, int engineLevels) {
    // Without a position count there is nothing to scale, so position 0 is simply level 1.
    if (levelCount <= 0) return position + 1;
    const int levels = engineLevels > 0 ? engineLevels : levelCount;
    if (levelCount == 1 || levels <= 1) return 1;
    // Keeps the result between 1 and levels even when the position lies off the track.
    const int at = std::clamp(position, 0, levelCount - 1);
    return 1 + ScaledRounded(at, levels - 1, levelCount - 1);
}

BOOL CViewContentsChild_DP_Brightness::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // The state first: which controls exist depends on it.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    // The offsets are worked out before the controls are made, because CreateSection places them
    // relative to section.y.
    AddSection(m_look.sectionId, m_look.sectionHeight);
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_DP_Brightness::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
}

void CViewContentsChild_DP_Brightness::ShowLevel(int level) {
    // The first state read comes before the slider is created, so this call can arrive too early;
    // CreateSection shows the stored level itself once the slider is there.
    if (!Exists(m_pSlider.get())) return;
    m_pSlider->m_nPos = PositionOf(level, m_pSlider->m_nLevels, m_nEngineLevels);
    m_pSlider->UpdateThumbPosition();
}

void CViewContentsChild_DP_Brightness::ShowState() {
    ShowLevel(Key(kLevel));
    // The boxes follow the model only for sensor state 1; in other states they keep what they
    // show.
    if (Key(kAls) != 1 || !Exists(m_pAc.get()) || !Exists(m_pDc.get())) return;
    SetChecked(m_pAc.get(), Key(kAlsAc) != 0);
    SetChecked(m_pDc.get(), Key(kAlsDc) != 0);
}

void CViewContentsChild_DP_Brightness::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    // The header's height is added to y, and the positions below build on this sum.
    const float d = y + DrawHeaderTop(dc, height, y, pageWidth);

    // The labels at the two ends keep their order when mirrored.
    const CString dark = LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_DARK");
    const CString bright = LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_BRIGHT");
    const Gdiplus::RectF darkBox = MeasureText(dc, dark, 12.0f, true);
    const Gdiplus::RectF brightBox = MeasureText(dc, bright, 12.0f, true);
    // Mirroring subtracts the label's own width as well as its offset. On a page 400 wide with
    // labels 60 wide, dark starts at 400 - 367 = 33 and bright at 400 - 100 = 300.
    DrawTextIn(dc, dark, 12.0f, true, kDarkColour, rtl ? w - (kBrightX + darkBox.Width) : kDarkX, d + 30, darkBox);
    DrawTextIn(dc, bright, 12.0f, true, kBrightColour, rtl ? w - (kDarkX + brightBox.Width) : kBrightX, d + 30,
               brightBox);

    // The slider sits 9 below the bright label: with d at 100 and a label 16 high, its top is at
    // 155.
    const int sliderY = static_cast<int>(d + 30 + brightBox.Height + 9);
    // Drawing runs repeatedly, so the slider is moved only when its place has changed.
    if (sliderY != m_nPlacedY && Exists(m_pSlider.get())) {
        m_nPlacedY = sliderY;
        m_pSlider->MoveWindow(kSliderX, sliderY, kSliderWidth, kSliderHeight, TRUE);
    }

    if (Key(kAls) == kNoSensor) return;
    const CString sensor = LoadLanguageString(L"S_DISPLAY_BRIGHTNESS_ALS");
    const float sensorHeight = DrawBoundedText(dc, sensor, kTextColour, 40, d + 100, w - 42, 45, rtl, w);
    // The rows start below the measured sensor text, so a translation that wraps onto more lines
    // pushes texts and boxes down together.
    const float a = d + 100 + sensorHeight + 20;
    DrawBoundedText(dc, LoadLanguageString(L"S_PWR_DETAIL_AC"), kTextColour, 67, a, 300, 140, rtl, w);
    DrawBoundedText(dc, LoadLanguageString(L"S_PWR_DETAIL_DC"), kTextColour, 67, a + 40, 300, 140, rtl, w);
    if (Exists(m_pAc.get())) m_pAc->MoveWindow(40, static_cast<int>(a), 20, 20, TRUE);
    if (Exists(m_pDc.get())) m_pDc->MoveWindow(40, static_cast<int>(a) + 40, 20, 20, TRUE);
}

void CViewContentsChild_DP_Brightness::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    // Boxes are made for any state but kNoSensor, so a sensor state of 0 has them too.
    if (Key(kAls) != kNoSensor) {
        m_pAc = MakeCheckBox(this, kAcSwitch, RECT{41, y + 188, 60, y + 207});
        m_pDc = MakeCheckBox(this, kDcSwitch, RECT{41, y + 216, 60, y + 235});
        SetChecked(m_pAc.get(), Key(kAlsAc) == 1);
        SetChecked(m_pDc.get(), Key(kAlsDc) == 1);
    }
    m_pSlider = std::make_unique<kit8::CArProgressBar>(0);
    m_pSlider->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{50, y + 123, 348, y + 149}, this, kSlider);
    // A first placement; DrawSection moves the slider again once the label height is known.
    m_pSlider->MoveWindow(kSliderX, y + 110, kSliderWidth, kSliderHeight, TRUE);
    const int count = LevelCountFor(GetModel()->GetValue("DP_BRIGHTNESS"));
    m_pSlider->m_nLevels = count;
    // With 0 or 1 positions there are no gaps to share out, and count - 1 would be no valid
    // divisor for a count of 1.
    if (count > 1) {
        const int track = m_pSlider->m_rcTrack.right - m_pSlider->m_rcTrack.left;
        // Splits the track into whole steps and keeps the remainder. A track 298 wide with 20
        // positions has 19 gaps: a step of 15 and 13 left over.
        m_pSlider->m_nStep = track / (count - 1);
        m_pSlider->m_nExtra = track % (count - 1);
    }
    // Comes after m_nLevels is set, since ShowLevel scales by it and would get -1 from a count of
    // 0.
    ShowLevel(Key(kLevel));
    CreateHeaderButtons(section);
    // The header buttons include the default button, so it can be hidden only after they have been
    // created.
    m_pDefault->ShowWindow(SW_HIDE);
}

LRESULT CViewContentsChild_DP_Brightness::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        // Passed on as message 1136. Unlike the two cases below, the timer message then still goes
        // to the base class.
        if (wParam == kRefreshTimer) GetController()->OnMsg(m_hWnd, 1136, 0, 0);
        break;
    case kit8::kButtonClicked: {
        // The boxes do not flip themselves: the page asks for the other
        // state and shows it when the update reaches the view.
        LPARAM value = lParam;
        if (wParam == kAcSwitch) value = IsChecked(m_pAc.get()) ? 0 : 1;
        if (wParam == kDcSwitch) value = IsChecked(m_pDc.get()) ? 0 : 1;
        GetController()->OnMsg(m_hWnd, kit8::kButtonClicked, wParam, value);
        return 0;
    }
    case kit8::kHorizontalBarChanged: {
        const int levels = Exists(m_pSlider.get()) ? m_pSlider->m_nLevels : 0;
        // Converts here so that the controller deals in engine levels alone. If the slider is
        // missing, levels is 0 and the result is position + 1.
        const int level = LevelOf(static_cast<int>(lParam), levels, m_nEngineLevels);
        GetController()->OnMsg(m_hWnd, kit8::kHorizontalBarChanged, wParam, level);
        return 0;
    }
    default: break;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_DP_Brightness::Controller_ContentsChild_DP_Brightness(View* view)
    : Controller_ContentsChild_Feature(view) {
    // All keys get a value before the page reads any of them; the engine's values replace them on
    // the first read.
    Set("LCDBRIGHTNESSCHANGE", 0);
    Set(kGate, 0);
    Set(kAls, 0);
    for (const char* key : {kAlsAc, kAlsDc, kLevel, "LCD_BRIGHTNESS_ENABLE"}) Set(key, 0);
}

CViewContentsChild_DP_Brightness* Controller_ContentsChild_DP_Brightness::Page() const {
    // The cast holds because CreateController passes the page itself as the view.
    return static_cast<CViewContentsChild_DP_Brightness*>(GetView());
}

void Controller_ContentsChild_DP_Brightness::Pulse() { NotifyGated(kGate); }

LRESULT Controller_ContentsChild_DP_Brightness::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    using Page_ = CViewContentsChild_DP_Brightness;
    switch (message) {
    case WM_INITDIALOG:
        // The slider's positions map onto the engine's levels.
        Page()->SetEngineLevelCount(
            Page_::EngineLevelCountFor(ReadResult(L"CmdLCDBrightness::GetBrightnessSupportMode", 2)));
        // Follows the level count, which ShowLevel needs to scale the level.
        ReadBrightnessState();
        break;
    case CViewContents_BaseDlg::kShown:
        // The refresh timer is tied to visibility: showing the page restarts it at 1000 ms, and
        // hiding it stops the engine queries.
        if (wParam == 1) {
            // Showing only reads: the adaptive-brightness setters rewrite
            // every power scheme, so they wait for the user's click.
            ReadBrightnessState();
            ::KillTimer(hwnd, Page_::kRefreshTimer);
            ::SetTimer(hwnd, Page_::kRefreshTimer, Page_::kRefreshMs, nullptr);
            Pulse();
        } else {
            ::KillTimer(hwnd, Page_::kRefreshTimer);
        }
        break;
    case kit8::kButtonClicked:
        if (wParam == Page_::kHelp)
            ShowHelp(Page_::kHelp);
        else if (wParam == Page_::kDefault)
            RestoreBrightnessDefaults();
        else if (wParam == Page_::kAcSwitch)
            ApplyAlsAcStatus(static_cast<int>(lParam));
        else if (wParam == Page_::kDcSwitch)
            ApplyAlsDcStatus(static_cast<int>(lParam));
        Pulse();
        break;
    case kit8::kHorizontalBarChanged:
        // The value is already an engine level, converted by the view's WindowProc.
        ApplyBrightnessLevel(static_cast<int>(lParam));
        Pulse();
        break;
    case 1136: RefreshBrightnessLevel(); break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_DP_Brightness::OnModelUpdate(Subject*) {
    int changed = 0;
    GetModel()->getValue("LCDBRIGHTNESSCHANGE", changed);
    // Other model updates also arrive here; without this test each of them would query the engine.
    if (changed != 1) return;
    Set(kLevel, ReadResult(kGetLevel, 0));
    Page()->ShowLevel(Key(kLevel));
}

void Controller_ContentsChild_DP_Brightness::ReadBrightnessState() {
    // Each query has its own fallback: 2 for support and sensor, 0 for the two box states.
    int support = ReadResult(L"CmdLCDBrightness::GetStatus", 2);
    int sensor = ReadResult(L"CmdLCDBrightness::GetALSStatus", kNoSensor);
    int ac = ReadResult(L"CmdLCDBrightness::GetALSACStatus", 0);
    int dc = ReadResult(L"CmdLCDBrightness::GetALSDCStatus", 0);
    // Test mode turns everything on, so the sensor boxes appear even on a machine without a
    // sensor.
    if (UiTestMode()) support = sensor = ac = dc = 1;
    Set("LCD_BRIGHTNESS_ENABLE", support);
    Set(kAls, sensor);
    Set(kAlsAc, ac);
    Set(kAlsDc, dc);
    Set(kLevel, ReadResult(kGetLevel, 0));
    Page()->ShowLevel(ReadResult(kGetLevel, 0));
}

// The key takes the requested level at once. The next timer refresh replaces it with the level the
// engine reports, so a request that had no effect shows for about a second.
void Controller_ContentsChild_DP_Brightness::ApplyBrightnessLevel(int level) {
    PushWithValue(L"CmdLCDBrightness::SetBrightnessLevel", level);
    Set(kLevel, level);
}

// The timer does not read this state again, so the stored value stands until the page is next
// shown or the defaults are restored.
void Controller_ContentsChild_DP_Brightness::ApplyAlsAcStatus(int value) {
    PushWithValue(L"CmdLCDBrightness::SetALSACStatus", value);
    Set(kAlsAc, value);
}

void Controller_ContentsChild_DP_Brightness::ApplyAlsDcStatus(int value) {
    PushWithValue(L"CmdLCDBrightness::SetALSDCStatus", value);
    Set(kAlsDc, value);
}

// The command does the resetting; the lines after it read the outcome back, so the keys show what
// the engine now holds.
void Controller_ContentsChild_DP_Brightness::RestoreBrightnessDefaults() {
    Push(L"CmdPageInitialization::OnPageDPBrightnessInitial");
    Set(kLevel, ReadResult(kGetLevel, 0));
    Page()->ShowLevel(Key(kLevel));
    // The box states matter only with a working sensor, so the other states end here.
    if (Key(kAls) != 1) return;
    // The test mode shows what the default command sets there: AC off, DC on.
    int ac = ReadResult(L"CmdLCDBrightness::GetALSACStatus", 0);
    if (UiTestMode()) ac = 0;
    Set(kAlsAc, ac);
    int dc = ReadResult(L"CmdLCDBrightness::GetALSDCStatus", 0);
    if (UiTestMode()) dc = 1;
    Set(kAlsDc, dc);
}

// Makes the thumb follow a brightness changed outside the page.
void Controller_ContentsChild_DP_Brightness::RefreshBrightnessLevel() {
    Set(kLevel, ReadResult(kGetLevel, 0));
    Page()->ShowLevel(Key(kLevel));
}
