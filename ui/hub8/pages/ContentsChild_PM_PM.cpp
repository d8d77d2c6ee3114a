/*
 * Shows the power plan page in three variants: plan radio buttons above a panel of dim, screen-off
 * and sleep timeouts. A click or combo choice goes to the controller's OnMsg, which pushes OVELAPI
 * commands, reads results back into model keys and has the view set its controls from those keys.
 * The keys are the state both sides share, so they have to be loaded before controls are created
 * or updated. While the page is shown, a timer compares them with the system and reloads what
 * differs. The power_timeouts functions convert between combo rows and seconds and work out which
 * other timeouts a choice moves.
 */
#include "pages/ContentsChild_PM_PM.h"

#include "hub_utils.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <algorithm>

// ---------------------------------------------------------------- timeouts

namespace power_timeouts {

namespace {

// The position in this table is the combo row, and IndexToSeconds and TimeoutToIndex hold the same
// order as arithmetic. Adding or moving an entry means changing both functions too, or the text
// shown and the seconds stored part ways.
const wchar_t* const kChoiceKeys[kChoiceCount] = {
    L"S_PWR_DETAIL_1MIN",  L"S_PWR_DETAIL_2MIN",  L"S_PWR_DETAIL_3MIN",  L"S_PWR_DETAIL_5MIN",
    L"S_PWR_DETAIL_10MIN", L"S_PWR_DETAIL_15MIN", L"S_PWR_DETAIL_20MIN", L"S_PWR_DETAIL_25MIN",
    L"S_PWR_DETAIL_30MIN", L"S_PWR_DETAIL_45MIN", L"S_PWR_DETAIL_1H",    L"S_PWR_DETAIL_2H",
    L"S_PWR_DETAIL_3H",    L"S_PWR_DETAIL_4H",    L"S_PWR_DETAIL_5H",    L"S_PWR_DETAIL_NEVER"};

// These two machine types have battery timeouts. ShowsBattery, UpdateTimeoutCombos and
// MakePowerPlanPage repeat the same test, so a further type has to be added there as well.
bool NotebookType(int pcType) { return pcType == 1 || pcType == 4; }

}  // namespace

// Works by ranges with a fixed step: rows 0 to 2 go by one minute, 3 to 8 by five and 10 to 14 by
// an hour, with 45 minutes alone at 9. Row 4 gives (4 - 2) * 300 = 600 seconds and row 11 gives
// (11 - 9) * 3600 = 7200. Rows past 14 give 0, which stands for no timeout; a negative index
// turned unsigned ends there too.
int IndexToSeconds(unsigned index) {
    if (index <= 2) return static_cast<int>(index + 1) * 60;
    if (index <= 8) return static_cast<int>(index - 2) * 300;
    if (index == 9) return 2700;
    if (index <= 14) return static_cast<int>(index - 9) * 3600;
    return 0;
}

// Turns the listed choices back into their rows: 10 minutes gives 10 / 5 + 2 = 4 and 120 gives 120
// / 60 + 9 = 11. Whole-number division puts a value between two choices on a neighbouring row, so
// 7 minutes shows as row 3, five minutes, and 90 as row 10, one hour. Zero, negative values and
// anything above 300 give kNeverIndex.
int TimeoutToIndex(int minutes) {
    if (minutes >= 1 && minutes <= 3) return minutes - 1;
    if (minutes >= 4 && minutes <= 44) return minutes / 5 + 2;
    if (minutes == 45) return 9;
    if (minutes >= 46 && minutes <= 300) return minutes / 60 + 9;
    return kNeverIndex;
}

// Seconds are cut to whole minutes first, so 90 shows as one minute. A value below 60 reaches
// TimeoutToIndex as 0 and shows the same row as no timeout.
int SecondsToIndex(int seconds) { return seconds == 0 ? kNeverIndex : TimeoutToIndex(seconds / 60); }

const wchar_t* ChoiceTextKey(int index) { return index >= 0 && index < kChoiceCount ? kChoiceKeys[index] : L""; }

// Despite their names these are the commands that store a timeout: ApplyTimeoutChoice gives them
// the seconds as parameter 0. An id that is not a timeout combo gets an empty name.
const wchar_t* SetterOf(UINT combo) {
    switch (combo) {
    case kDcDim: return L"CmdPowerAndDisplay::OnDCDimGet";
    case kAcDim: return L"CmdPowerAndDisplay::OnACDimGet";
    case kDcOff: return L"CmdPowerAndDisplay::OnDCTurnOff";
    case kAcOff: return L"CmdPowerAndDisplay::OnACTurnOff";
    case kDcSleep: return L"CmdPowerAndDisplay::OnDCPutSleep";
    case kAcSleep: return L"CmdPowerAndDisplay::OnACPutSleep";
    default: return L"";
    }
}

// The model key that LoadTimeouts fills for this combo and UpdateTimeoutCombos reads back. It has
// to cover the same ids as SetterOf and TimeoutState::Of, since a choice passes through all three.
const char* KeyOf(UINT combo) {
    switch (combo) {
    case kDcDim: return "DC_DIMGET_VALUE";
    case kAcDim: return "AC_DIMGET_VALUE";
    case kDcOff: return "DC_TURNOFF_VALUE";
    case kAcOff: return "AC_TURNOFF_VALUE";
    case kDcSleep: return "DC_PUTSLEEP_VALUE";
    case kAcSleep: return "AC_PUTSLEEP_VALUE";
    default: return "";
    }
}

bool IsBatteryCombo(UINT combo) { return combo == kDcDim || combo == kDcOff || combo == kDcSleep; }

// An unknown id reads as 0, and both raise and lower in PushesForChoice leave a timeout of 0
// alone.
int TimeoutState::Of(UINT combo) const {
    switch (combo) {
    case kDcDim: return dcDim;
    case kAcDim: return acDim;
    case kDcOff: return dcOff;
    case kAcOff: return acOff;
    case kDcSleep: return dcSleep;
    case kAcSleep: return acSleep;
    default: return 0;
    }
}

// The chosen timeout comes first, then those it moves: later stages on the same power source are
// raised to it and earlier ones lowered, by rules that differ per variant. On a notebook with
// battery screen-off at 300 and sleep at 900, choosing 10 minutes for battery dim pushes 600 to
// kDcDim and 600 to kDcOff; sleep is already longer and stays.
std::vector<TimeoutPush> PushesForChoice(PowerPlanVariant variant, const TimeoutState& state, UINT combo,
                                         unsigned index) {
    const int v = IndexToSeconds(index);
    std::vector<TimeoutPush> pushes{{combo, v}};
    // With no timeout chosen the neighbours keep their values, and the chosen combo is the single
    // push.
    if (v == 0) return pushes;
    // Compared with the values before this change: the model is not
    // re-read between the pushes.
    auto raise = [&](UINT x) {
        // A stored 0 means the stage does not happen, so it is not shorter than v although the
        // number is; without the first test it would be switched on at v.
        if (state.Of(x) > 0 && state.Of(x) < v) pushes.push_back({x, v});
    };
    // Used for the stages before the chosen one. A stored 0 fails the test because v is above 0
    // here, so a stage that is off stays off.
    auto lower = [&](UINT x) {
        if (v < state.Of(x)) pushes.push_back({x, v});
    };
    const bool notebook = NotebookType(state.pcType);
    const bool dim = state.brightnessMode == 1;
    switch (variant) {
    case PowerPlanVariant::kNotebook:
        switch (combo) {
        // The comma joins both calls under the one if, so on other machine types neither battery
        // stage is touched.
        case kDcDim: if (notebook) raise(kDcOff), raise(kDcSleep); break;
        case kAcDim: raise(kAcOff), raise(kAcSleep); break;
        case kDcOff: if (notebook) lower(kDcDim), raise(kDcSleep); break;
        // The if governs just the lower call; the raise after the semicolon runs for every machine
        // type. Joining the two with a comma, as in the battery case above, would change that.
        case kAcOff: if (notebook) lower(kAcDim); raise(kAcSleep); break;
        case kDcSleep: if (notebook) lower(kDcDim), lower(kDcOff); break;
        case kAcSleep: if (notebook) lower(kAcDim); lower(kAcOff); break;
        default: break;
        }
        break;
    case PowerPlanVariant::kDesktop:
        switch (combo) {
        case kAcDim: raise(kAcOff), raise(kAcSleep); break;
        case kAcOff: if (dim) lower(kAcDim); raise(kAcSleep); break;
        case kAcSleep: if (dim) lower(kAcDim); lower(kAcOff); break;
        default: break;
        }
        break;
    case PowerPlanVariant::kOptimisedOnly:
        switch (combo) {
        case kDcDim: if (notebook) raise(kDcSleep); break;
        case kAcDim: raise(kAcSleep); break;
        case kDcOff: lower(kDcDim); break;
        case kAcOff: lower(kAcDim); break;
        case kDcSleep: if (notebook) lower(kDcDim); break;
        case kAcSleep: if (notebook) lower(kAcDim); break;
        default: break;
        }
        break;
    }
    return pushes;
}

// Decides which combos exist for the life of the page. Code that looks up a combo left out here
// gets nullptr from Combo and skips it. For the desktop the answer depends on the brightness mode,
// so that key must be loaded before the section is created.
std::vector<UINT> CombosOf(PowerPlanVariant variant, int brightnessMode) {
    switch (variant) {
    case PowerPlanVariant::kNotebook: return {kDcDim, kAcDim, kDcOff, kAcOff, kDcSleep, kAcSleep};
    case PowerPlanVariant::kDesktop:
        if (brightnessMode == 1) return {kAcDim, kAcOff, kAcSleep};
        return {kAcOff, kAcSleep};
    case PowerPlanVariant::kOptimisedOnly: return {kDcDim, kAcDim, kDcOff, kAcOff};
    }
    return {};
}

}  // namespace power_timeouts

// ---------------------------------------------------------------- view

namespace {

using namespace power_timeouts;

constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
// Written as alpha, red, green, blue for GDI+ text, unlike kWhite above, which is a plain GDI
// colour with red in the lowest byte. The leading FF makes the text opaque.
constexpr COLORREF kNameColour = 0xFF222222, kGreyColour = 0xFF666666, kBlackColour = 0xFF000000;
constexpr COLORREF kCurrentPlanColour = 0xFF0064C8;
constexpr UINT kPlanImages[8] = {8383, 8380, 8383, 8380, 8385, 8382, 8384, 8381};
constexpr int kRadioSize = 17;
constexpr int kRowLabelWidth = 121;
constexpr int kRowStep = 54;

bool RightToLeft() { return kit8::RightToLeftLayout() != 0; }

// Mirrors a left edge for right-to-left layouts, which takes the item's width as well: on a page
// 500 wide, an item at 60 that is 100 wide starts at 500 - 160 = 340.
float MirroredX(float x, float w, int pageWidth) { return RightToLeft() ? pageWidth - (x + w) : x; }

}  // namespace

CViewContentsChild_PM_PlanBase::CViewContentsChild_PM_PlanBase(const FeaturePageLook& look, PowerPlanVariant variant,
                                                               CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(look, parent, categoryModel),
      m_variant(variant),
      m_pBatteryIcon(kit8::LoadPngResource(IDP_PLAN_BATTERY)),
      m_pMainsIcon(kit8::LoadPngResource(IDP_PLAN_MAINS)),
      m_pPanelLeft(kit8::LoadPngResource(IDP_PLAN_PANEL_LEFT)),
      m_pPanelMiddle(kit8::LoadPngResource(IDP_PLAN_PANEL_MIDDLE)),
      m_pPanelRight(kit8::LoadPngResource(IDP_PLAN_PANEL_RIGHT)) {}

// The control windows are destroyed while the objects behind them still exist; the unique_ptrs
// free those afterwards. The handle test passes over controls whose window is already gone.
CViewContentsChild_PM_PlanBase::~CViewContentsChild_PM_PlanBase() {
    for (auto& plan : m_plans)
        if (plan->GetSafeHwnd()) plan->DestroyWindow();
    for (auto& combo : m_combos)
        if (combo->GetSafeHwnd()) combo->DestroyWindow();
}

// Calls the base dialog's OnInitDialog directly, past the one of CViewContentsChild_FeatureDlg,
// because the sections are added here with this page's own height.
BOOL CViewContentsChild_PM_PlanBase::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // The plan keys first: the section's controls depend on them.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    AddSection(kSection, kSectionHeight);
    RecalcSectionOffsets();
    CreateSections();
    // ChooseFirstSlot, at the end of CreateSection, fills this text, so clearing it has to wait
    // until the sections are made.
    if (m_variant == PowerPlanVariant::kOptimisedOnly) m_strFirstDescription.Empty();
    return TRUE;
}

// Looks a button up by control id and gives nullptr when there is none. Callers outside
// CreateSection test for that, since the one-slot variant has no power saver or high performance
// button.
kit8::CEvoCheckButton* CViewContentsChild_PM_PlanBase::PlanButton(UINT id) const {
    for (const auto& plan : m_plans)
        if (static_cast<UINT>(plan->GetDlgCtrlID()) == id) return plan.get();
    return nullptr;
}

kit8::CEvoComboBox* CViewContentsChild_PM_PlanBase::Combo(UINT id) const {
    for (const auto& combo : m_combos)
        if (static_cast<UINT>(combo->GetDlgCtrlID()) == id) return combo.get();
    return nullptr;
}

void CViewContentsChild_PM_PlanBase::CreatePlanButton(UINT id, const RECT& rect) {
    auto plan = std::make_unique<kit8::CEvoCheckButton>();
    plan->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, this, id);
    plan->SetImages(kPlanImages[0], kPlanImages[1], kPlanImages[2], kPlanImages[3], kPlanImages[4], kPlanImages[5],
                    kPlanImages[6], kPlanImages[7]);
    plan->m_crNormal = plan->m_crPressed = plan->m_crHover = plan->m_crDisabled = plan->m_crSelected = kWhite;
    plan->m_bChecked = FALSE;
    m_plans.push_back(std::move(plan));
}

// Rows are added in the order of kChoiceKeys, so the row number is the choice index. SetCurSel
// with a SecondsToIndex result and the index handed to ApplyTimeoutChoice both depend on it.
void CViewContentsChild_PM_PlanBase::CreateTimeoutCombo(UINT id, const RECT& rect) {
    auto combo = std::make_unique<kit8::CEvoComboBox>();
    kit8::EvoColumn column;
    column.type = 0;
    column.width = 5;
    combo->m_columns.push_back(column);
    column.type = kit8::kColumnText;
    column.width = 230;
    combo->m_columns.push_back(column);
    combo->m_strFontFace = kit8::UiFontFace();
    combo->Create(nullptr, L"Combo", WS_CHILD | WS_VISIBLE, rect, this, id);
    for (int i = 0; i < kChoiceCount; ++i) {
        kit8::EvoCell cell;
        cell.value = kit8::kColumnText;
        cell.text = LoadLanguageString(ChoiceTextKey(i)).GetString();
        combo->SetItemText(cell, combo->AddItem());
    }
    // Stands on no timeout until UpdateTimeoutCombos selects the stored value. The size test keeps
    // the selection inside the rows that were really added.
    if (combo->m_rows.size() > static_cast<size_t>(kNeverIndex)) combo->SetCurSel(kNeverIndex);
    m_combos.push_back(std::move(combo));
}

// Positions here are a first layout; DrawSection later moves the controls to fit the measured
// text. The plan mode and, for the desktop, the brightness mode must be in the model by now.
void CViewContentsChild_PM_PlanBase::CreateSection(PageSection section) {
    if (section.id != kSection) return;
    const int y = section.y;
    const bool optimisedOnly = m_variant == PowerPlanVariant::kOptimisedOnly;
    const bool optimisedPlan = Key("POWERPLAN_KORVANEOPTIMALMODE") == 1;
    if (!optimisedOnly) {
        CreatePlanButton(kHighPerformance, RECT{41, y + 218, 58, y + 235});
        CreatePlanButton(kPowerSaver, RECT{41, y + 159, 58, y + 176});
        CreatePlanButton(kOptimised, RECT{41, y + 100, 58, y + 117});
        CreatePlanButton(kBalanced, RECT{41, y + 100, 58, y + 117});
        // The two buttons share one slot at y + 100, so one of them has to be hidden or they would
        // lie on top of each other. OnActivate repeats the choice whenever the page is shown.
        PlanButton(optimisedPlan ? kBalanced : kOptimised)->ShowWindow(SW_HIDE);
    } else {
        CreatePlanButton(kOptimised, RECT{41, y + 100, 58, y + 117});
        CreatePlanButton(kBalanced, RECT{41, y + 159, 58, y + 176});
        // Without the optimised plan its slot is left empty here; PlaceOptimisedOnlyButtons then
        // moves the balanced button up into it.
        if (Key("POWERPLAN_KORVANEOPTIMALMODE") == 0) PlanButton(kOptimised)->ShowWindow(SW_HIDE);
    }

    const int tops[3] = {351, 400, 449};
    const std::vector<UINT> combos = CombosOf(m_variant, Key("BRIGHTNESS_MODE_ENABLE"));
    const bool desktopWithoutDim = m_variant == PowerPlanVariant::kDesktop && combos.size() == 2;
    for (UINT id : combos) {
        // Ids count up from kDcDim with two per row: offsets 0 and 1 give row 0, 2 and 3 row 1, 4
        // and 5 row 2. Renumbering the combo ids breaks this placement.
        int row = (id - kDcDim) / 2;
        // With no dim row the screen-off combos move from row 1 to row 0 and sleep from 2 to 1, so
        // the list starts at the top position.
        if (desktopWithoutDim) row -= 1;
        const int left = IsBatteryCombo(id) ? 191 : 336;
        CreateTimeoutCombo(id, RECT{left, y + tops[row], left + 125, y + tops[row] + 24});
    }
    CreateHeaderButtons(section);
    ChooseFirstSlot();
}

void CViewContentsChild_PM_PlanBase::ChooseFirstSlot() {
    if (Key("POWERPLAN_KORVANEOPTIMALMODE") == 1) {
        m_strFirstName = LoadLanguageString(L"S_PWR_PLAN_KORVANE");
        m_strFirstDescription = LoadLanguageString(L"S_PWR_PLAN_KORVANE_DESC_WIN8");
    } else {
        m_strFirstName = LoadLanguageString(L"S_PWR_PLAN_BALANCED");
        m_strFirstDescription = LoadLanguageString(L"S_PWR_PLAN_BALANCED_DESC");
    }
}

// For the variant without the power saver and high performance plans. The balanced button goes to
// 166 under a visible optimised button, or takes the upper place at 107 when that one is hidden;
// its size is kept.
void CViewContentsChild_PM_PlanBase::PlaceOptimisedOnlyButtons() {
    const bool shown = Key("POWERPLAN_KORVANEOPTIMALMODE") != 0;
    if (kit8::CEvoCheckButton* optimised = PlanButton(kOptimised)) optimised->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    if (kit8::CEvoCheckButton* balanced = PlanButton(kBalanced))
        balanced->SetWindowPos(nullptr, 40, shown ? 166 : 107, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sends the page its present size, so that the size handling runs again although the window has
// not been resized.
void CViewContentsChild_PM_PlanBase::Rerender() {
    RECT client;
    GetClientRect(&client);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

void CViewContentsChild_PM_PlanBase::OnActivate(bool shown) {
    // The controller goes first because it reads the optimised plan's mode again, and the code
    // below shows or hides buttons by that key. On hiding, this call stops the refresh timer and
    // nothing else is needed.
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    if (m_variant != PowerPlanVariant::kOptimisedOnly) {
        const bool optimisedPlan = Key("POWERPLAN_KORVANEOPTIMALMODE") == 1;
        if (kit8::CEvoCheckButton* optimised = PlanButton(kOptimised))
            optimised->ShowWindow(optimisedPlan ? SW_SHOW : SW_HIDE);
        if (kit8::CEvoCheckButton* balanced = PlanButton(kBalanced))
            balanced->ShowWindow(optimisedPlan ? SW_HIDE : SW_SHOW);
        ChooseFirstSlot();
    } else {
        Rerender();
        PlaceOptimisedOnlyButtons();
    }
}

// Turns the status code into a checked button and the plan name drawn in the panel. The codes are
// the ones SelectPlan stores: 1, 2, 3 and 5. Code 4, eco, has a name but no button, and an
// unlisted code shows as user defined; both leave the radios unchecked.
void CViewContentsChild_PM_PlanBase::UpdatePlanRadios() {
    const int status = Key("POWERPLAN_STATUS");
    UINT checked = 0;
    const wchar_t* name = L"S_PWR_PLAN_USER_DEFINE";
    switch (status) {
    case 1: checked = kHighPerformance, name = L"S_PWR_PLAN_MAX"; break;
    case 2: checked = kPowerSaver, name = L"S_PWR_PLAN_SAVER"; break;
    case 3: checked = kOptimised, name = L"S_PWR_PLAN_KORVANE"; break;
    case 4: name = L"S_PWR_ECO"; break;
    case 5: checked = kBalanced, name = L"S_PWR_PLAN_BALANCED"; break;
    default: break;
    }
    if (m_variant == PowerPlanVariant::kOptimisedOnly && checked != kOptimised && checked != kBalanced) checked = 0;
    // Where the optimised button is hidden for want of its plan, its check mark is left as it was.
    const bool touchOptimised =
        m_variant != PowerPlanVariant::kOptimisedOnly || Key("POWERPLAN_KORVANEOPTIMALMODE") == 1;
    for (auto& plan : m_plans) {
        const UINT id = static_cast<UINT>(plan->GetDlgCtrlID());
        if (id == kOptimised && !touchOptimised) continue;
        const BOOL check = id == checked ? TRUE : FALSE;
        // Just the buttons whose state changes are repainted, which matters because this runs on
        // model updates as well as on clicks.
        if (plan->m_bChecked != check) {
            plan->m_bChecked = check;
            plan->Invalidate(FALSE);
        }
    }
    m_strCurrentPlan = LoadLanguageString(name);
}

// Selects rows from the model and reads nothing from the system, so LoadTimeouts has to run first.
// A stored 600 seconds is 10 minutes and selects row 4.
void CViewContentsChild_PM_PlanBase::UpdateTimeoutCombos() {
    const bool notebookType = Key("PCTYPE") == 1 || Key("PCTYPE") == 4;
    const bool dim = Key("BRIGHTNESS_MODE_ENABLE") == 1;
    std::vector<UINT> applied;
    switch (m_variant) {
    case PowerPlanVariant::kNotebook:
        applied = {kAcOff, kAcSleep};
        // On other machine types LoadTimeouts does not fill the battery keys, so those combos keep
        // their selection; mains dim is set if the brightness mode is 1.
        if (notebookType) applied.insert(applied.end(), {kAcDim, kDcOff, kDcSleep, kDcDim});
        else if (dim) applied.push_back(kAcDim);
        break;
    case PowerPlanVariant::kDesktop:
        applied = {kAcOff, kAcSleep};
        if (dim) applied.push_back(kAcDim);
        break;
    case PowerPlanVariant::kOptimisedOnly: applied = {kAcOff, kAcDim, kDcOff, kDcDim}; break;
    }
    for (UINT id : applied)
        if (kit8::CEvoComboBox* combo = Combo(id)) combo->SetCurSel(SecondsToIndex(Key(KeyOf(id))));
    Rerender();
    Invalidate(FALSE);
}

void CViewContentsChild_PM_PlanBase::OnModelUpdate(Subject*) {
    // Notifications that arrive while this key is 0 are dropped, so keys written during loading
    // cause no work here. The timeout combos are not touched either: the controller calls
    // UpdateTimeoutCombos itself after loading.
    if (Key("PM_PM_UPDATE") == 0) return;
    UpdatePlanRadios();
    if (m_variant == PowerPlanVariant::kOptimisedOnly) PlaceOptimisedOnlyButtons();
    Rerender();
}

// Measures before drawing because mirroring needs the real width. The box is returned so that the
// caller can place the next text after or below this one.
Gdiplus::RectF CViewContentsChild_PM_PlanBase::DrawMeasured(CDC* dc, const CString& text, float size, COLORREF argb,
                                                            float x, float y, float boxWidth, float boxHeight,
                                                            int pageWidth) {
    const Gdiplus::RectF box = MeasureText(dc, text, size, false, boxWidth, boxHeight);
    DrawTextIn(dc, text, size, false, argb, MirroredX(x, box.Width, pageWidth), y, box);
    return box;
}

// Draws the whole source image into the given rectangle, stretching it if the sizes differ. A
// missing image draws nothing and the page goes on without it.
void CViewContentsChild_PM_PlanBase::DrawPicture(Gdiplus::Graphics& g, Gdiplus::Image* image, int x, int y, int w,
                                                 int h, int pageWidth) {
    if (!image) return;
    const int left = RightToLeft() ? pageWidth - (x + w) : x;
    ovelui::DrawStretched(
        g, image, Gdiplus::Rect(left, y, w, h),
        Gdiplus::Rect(0, 0, static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())));
}

// Layout and drawing are one pass from top to bottom: each block starts where the measured text
// before it ended, and the buttons and combos are then moved to match. Longer texts in another
// language therefore push the panel and its controls down.
void CViewContentsChild_PM_PlanBase::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kSection) return;
    const int W = pageWidth;
    const bool notebook = m_variant == PowerPlanVariant::kNotebook;
    const bool optimisedOnly = m_variant == PowerPlanVariant::kOptimisedOnly;
    const float nameSize = notebook ? 13.0f : 12.0f, descriptionSize = notebook ? 12.0f : 10.0f;
    const float descriptionBoxWidth = notebook ? static_cast<float>(W - 37) : 386.0f;
    const float nameBoxWidth = static_cast<float>(W - 37);
    const bool optimisedPlan = Key("POWERPLAN_KORVANEOPTIMALMODE") == 1;

    const float y0 = y + DrawHeaderTop(dc, height, y, pageWidth);

    // A plan's name and description from `top`; the description's bottom.
    auto drawPlan = [&](const CString& name, const CString& description, float top, bool draw, float* nameTop) {
        const Gdiplus::RectF nameBox = MeasureText(dc, name, nameSize, false, nameBoxWidth, 500.0f);
        const float descriptionTop = top + nameBox.Height + 4;
        const Gdiplus::RectF descriptionBox =
            MeasureText(dc, description, descriptionSize, false, descriptionBoxWidth, 140.0f);
        if (draw) {
            DrawTextIn(dc, name, nameSize, false, kNameColour, MirroredX(60, nameBox.Width, W), top, nameBox);
            DrawTextIn(dc, description, descriptionSize, false, kGreyColour,
                       MirroredX(60, descriptionBox.Width, W), descriptionTop, descriptionBox);
        }
        if (nameTop) *nameTop = top;
        return descriptionTop + descriptionBox.Height;
    };

    float panelY = 0;
    if (!optimisedOnly) {
        const CString firstName =
            LoadLanguageString(optimisedPlan ? L"S_PWR_PLAN_KORVANE" : L"S_PWR_PLAN_BALANCED");
        const CString firstDescription =
            LoadLanguageString(optimisedPlan ? L"S_PWR_PLAN_KORVANE_DESC_WIN8" : L"S_PWR_PLAN_BALANCED_DESC");
        float slotTop[3] = {};
        const float first = drawPlan(firstName, firstDescription, y0 + 30, true, &slotTop[0]);
        const float second = drawPlan(LoadLanguageString(L"S_PWR_PLAN_SAVER"),
                                      LoadLanguageString(L"S_PWR_PLAN_SAVER_DESC"), first + 20, true, &slotTop[1]);
        const float third = drawPlan(LoadLanguageString(L"S_PWR_PLAN_MAX"), LoadLanguageString(L"S_PWR_PLAN_MAX_DESC"),
                                     second + 20, true, &slotTop[2]);
        panelY = third + 15;
        // Beside their names, on every drawing.
        const UINT slots[3][2] = {{kOptimised, kBalanced}, {kPowerSaver, 0}, {kHighPerformance, 0}};
        // Both buttons of the first slot are moved, the hidden one too, so the right one is in
        // place whenever OnActivate switches them.
        for (int s = 0; s < 3; ++s)
            for (UINT button : slots[s])
                if (kit8::CEvoCheckButton* plan = button ? PlanButton(button) : nullptr)
                    plan->MoveWindow(41, static_cast<int>(slotTop[s]) + 2, kRadioSize, kRadioSize, TRUE);
    } else {
        // Measured even when the optimised plan is absent, because the panel position below is
        // worked out from its bottom.
        const float first = drawPlan(LoadLanguageString(L"S_PWR_PLAN_KORVANE"),
                                     LoadLanguageString(L"S_PWR_PLAN_KORVANE_DESC_WIN8"), y0 + 30, optimisedPlan,
                                     nullptr);
        // Without the optimised plan the balanced text moves up into the first place, as its
        // button does.
        drawPlan(LoadLanguageString(L"S_PWR_PLAN_BALANCED"), LoadLanguageString(L"S_PWR_PLAN_BALANCED_DESC"),
                 optimisedPlan ? first + 20 : y0 + 30, true, nullptr);
        // Built on the first plan's bottom in both cases, so the panel stands at the same height
        // whether one plan or two are listed.
        panelY = first + 15 + 82;
    }
    const int Y = static_cast<int>(panelY);
    m_nPanelTop = Y;

    const bool withBattery = m_variant != PowerPlanVariant::kDesktop;
    int rows = 3;
    // The desktop loses its dim row unless the brightness mode is 1, the same condition by which
    // CombosOf leaves out the dim combo, so labels and combos agree in number.
    if (optimisedOnly) rows = 2;
    else if (m_variant == PowerPlanVariant::kDesktop && Key("BRIGHTNESS_MODE_ENABLE") != 1) rows = 2;
    DrawTimeoutPanel(dc, Y, W, rows, withBattery, optimisedOnly, notebook ? 13.0f : 12.0f);

    // Controls next to what was drawn.
    const int wholeY0 = static_cast<int>(y0);
    // Has to come after DrawTimeoutPanel, which sets m_nRowOneTop in this same pass. From a value
    // of 400 the three rows go to 403, 457 and 511.
    if (notebook) {
        const int a = m_nRowOneTop;
        const UINT battery[3] = {kDcDim, kDcOff, kDcSleep}, mains[3] = {kAcDim, kAcOff, kAcSleep};
        for (int r = 0; r < 3; ++r) {
            const int top = a + 3 + kRowStep * r;
            const int width = r == 0 ? 124 : 125;
            if (kit8::CEvoComboBox* combo = Combo(battery[r])) combo->MoveWindow(191, top, width, 24, TRUE);
            if (kit8::CEvoComboBox* combo = Combo(mains[r])) combo->MoveWindow(336, top, width, 24, TRUE);
        }
    } else if (wholeY0 != m_nLastListTop) {
        if (m_variant == PowerPlanVariant::kDesktop) {
            const UINT order[3] = {kAcDim, kAcOff, kAcSleep};
            int offset = 70;
            for (UINT id : order) {
                kit8::CEvoComboBox* combo = Combo(id);
                if (!combo) continue;
                combo->MoveWindow(335, Y + offset, 125, 24, TRUE);
                // Advances for existing combos alone, so a missing dim combo leaves no gap: three
                // combos stand at 70, 119 and 168 below the panel's top, two at 70 and 119.
                offset += 49;
            }
        } else {
            if (optimisedPlan) {
                if (kit8::CEvoCheckButton* plan = PlanButton(kOptimised))
                    plan->MoveWindow(40, wholeY0 + 32, kRadioSize, kRadioSize, TRUE);
                if (kit8::CEvoCheckButton* plan = PlanButton(kBalanced))
                    plan->MoveWindow(40, wholeY0 + 91, kRadioSize, kRadioSize, TRUE);
            } else if (kit8::CEvoCheckButton* plan = PlanButton(kBalanced)) {
                plan->MoveWindow(40, wholeY0 + 32, kRadioSize, kRadioSize, TRUE);
            }
            // Two rows 54 apart, the same distance as kRowStep between the row labels, with
            // battery combos on the left and mains on the right.
            const struct {
                UINT id;
                int x, dy;
            } places[] = {{kDcDim, 190, 70}, {kAcDim, 335, 70}, {kDcOff, 190, 124}, {kAcOff, 335, 124}};
            for (const auto& p : places)
                if (kit8::CEvoComboBox* combo = Combo(p.id)) combo->MoveWindow(p.x, Y + p.dy, 125, 24, TRUE);
        }
    }
    m_nLastListTop = wholeY0;
}

void CViewContentsChild_PM_PlanBase::DrawTimeoutPanel(CDC* dc, int Y, int W, int rows, bool withBattery,
                                                      bool optimisedRows, float headerSize) {
    {
        // This Graphics object ends with the inner block, before the text calls below draw through
        // the same device context.
        Gdiplus::Graphics g(dc->GetSafeHdc());
        g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
        g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (Gdiplus::Image* left = m_pPanelLeft.get())
            DrawPicture(g, left, 40, Y, static_cast<int>(left->GetWidth()), static_cast<int>(left->GetHeight()), W);
        // The middle piece is stretched from 45 to 45 + 440 = 485, exactly where the right piece
        // begins. Changing its width means moving the right piece too.
        DrawPicture(g, m_pPanelMiddle.get(), 45, Y, 440, 220, W);
        if (Gdiplus::Image* right = m_pPanelRight.get())
            DrawPicture(g, right, 485, Y, static_cast<int>(right->GetWidth()), static_cast<int>(right->GetHeight()), W);
    }

    // Header: the current plan's name, then the page title after it.
    const Gdiplus::RectF nameBox =
        DrawMeasured(dc, m_strCurrentPlan, headerSize, kCurrentPlanColour, 60, Y + 10.0f, 386, 140, W);
    // Starts where the measured name ends: a name 90 wide puts the title at 150. Both positions go
    // through the mirroring, so in right-to-left layouts the title stands to the left of the name.
    const Gdiplus::RectF titleBox = DrawMeasured(dc, LoadLanguageString(L"S_PWR_PLAN"), headerSize, kGreyColour,
                                                 60 + nameBox.Width, Y + 10.0f, 386, 140, W);
    // The column heads start below the header line, 7 under the title: with Y at 300 and a title
    // 16 high, Y2 is 333.
    const float Y2 = Y + 10 + titleBox.Height + 7;

    // Column heads: an icon and its label beside it, a long label level
    // with the icon.
    auto columnHead = [&](Gdiplus::Image* icon, int x, const wchar_t* key) {
        // Stays 0 when the icon did not load, and the label then moves left to 3 past x.
        int iconWidth = 0;
        if (icon) {
            iconWidth = static_cast<int>(icon->GetWidth());
            Gdiplus::Graphics g(dc->GetSafeHdc());
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
            g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
            DrawPicture(g, icon, x, static_cast<int>(Y2), iconWidth, static_cast<int>(icon->GetHeight()), W);
        }
        const CString label = LoadLanguageString(key);
        const float top = label.GetLength() < 17 ? Y2 + 4 : Y2;
        DrawMeasured(dc, label, 12.0f, kBlackColour, static_cast<float>(x + iconWidth + 3), top, 90, 140, W);
    };
    if (withBattery) columnHead(m_pBatteryIcon.get(), 190, L"S_PWR_DETAIL_DC");
    columnHead(m_pMainsIcon.get(), 335, L"S_PWR_DETAIL_AC");

    Gdiplus::Image* mains = m_pMainsIcon.get();
    // Rows are measured from the bottom of the mains icon, which is drawn in each variant, unlike
    // the battery icon. If it is missing they start from the top of the column heads.
    const float B = Y2 + (mains ? static_cast<float>(mains->GetHeight()) : 0.0f);
    std::vector<const wchar_t*> labels;
    if (optimisedRows) labels = {L"S_PWR_DETAIL_DISPLAY_DIM", L"S_PWR_DETAIL_SLEEP"};
    else if (rows == 3) labels = {L"S_PWR_DETAIL_DISPLAY_DIM", L"S_PWR_DETAIL_DISPLAY_OFF", L"S_PWR_DETAIL_SLEEP"};
    else labels = {L"S_PWR_DETAIL_DISPLAY_OFF", L"S_PWR_DETAIL_SLEEP"};
    const auto font = ovelui::PixelFont(kit8::UiFontFace().c_str(), 12.0f, Gdiplus::FontStyleRegular);
    // If the font cannot be made, the text size of 12 serves as line height, so wrapped labels
    // still get a usable box.
    const float lineHeight = font.GetLastStatus() == Gdiplus::Ok ? font.GetHeight(96.0f) : 12.0f;
    for (size_t n = 0; n < labels.size(); ++n) {
        const CString label = LoadLanguageString(labels[n]);
        // The dim row keeps its measured width; the others are drawn 121
        // wide and wrap there.
        const bool dimRow = ::wcscmp(labels[n], L"S_PWR_DETAIL_DISPLAY_DIM") == 0;
        Gdiplus::RectF box = MeasureText(dc, label, 12.0f, false, dimRow ? 121.0f : 300.0f, 140.0f);
        // Estimates the wrapped height from the width on one line. A label measured 250 wide takes
        // 1 + 2 = 3 lines of 121, and at a line height of 15 its box becomes 45 high.
        if (box.Width > kRowLabelWidth)
            box.Height = (1 + static_cast<int>(box.Width / kRowLabelWidth)) * lineHeight;
        if (!dimRow) box.Width = kRowLabelWidth;
        // Row centres lie 54 apart, the first 16 below the icon. Labels are centred on them, so
        // one that wraps grows equally up and down and stays level with its combo.
        const float centre = B + 16 + kRowStep * static_cast<float>(n);
        const float top = centre - box.Height / 2;
        DrawTextIn(dc, label, 12.0f, false, kBlackColour, MirroredX(60, box.Width, W), top, box);
        // Takes the first row's centre less 12, half the height of a combo, for DrawSection to
        // place the notebook combos by. A label 30 high centred on 400 has its top at 385, which
        // gives 15 + 385 - 12 = 388.
        if (n == 0) m_nRowOneTop = static_cast<int>(static_cast<int>(box.Height / 2) + top - 12);
    }
}

LRESULT CViewContentsChild_PM_PlanBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        // Turned into message 1136, which the controller answers with RefreshPage. The timer
        // message itself still goes on to the base class.
        if (wParam == kRefreshTimer) GetController()->OnMsg(m_hWnd, 1136, 0, 0);
        break;
    // Handled here for good: wParam is the combo's id and lParam the chosen row, and the base
    // class does not see the message.
    case kit8::kComboChanged: GetController()->OnMsg(m_hWnd, kit8::kComboChanged, wParam, lParam); return 0;
    default: break;
    }
    return CViewContentsChild_FeatureDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- the three forms

const FeaturePageLook CViewContentsChild_PM_PM::kLook = {
    IDD_CHILD_PM_PM,    14,    IDP_ICON_POWER_PLAN, 18, 500, 0, 257, 261, L"S_PWR_PLAN", L"S_PWR_PLAN_DESC",
    false,              nullptr, "PM_PM_UPDATE",    nullptr, false};
const FeaturePageLook CViewContentsChild_PM_PM_DT::kLook = {
    IDD_CHILD_PM_PM_DT, 14,    IDP_ICON_POWER_PLAN, 18, 500, 0, 257, 261, L"S_PWR_PLAN", L"S_PWR_PLAN_DESC",
    false,              nullptr, "PM_PM_UPDATE",    nullptr, false};
const FeaturePageLook CViewContentsChild_PM_PM_Tessvik::kLook = {
    IDD_CHILD_PM_PM_TESSVIK, 14,    IDP_ICON_POWER_PLAN, 18, 500, 0, 257, 261, L"S_PWR_PLAN", L"S_PWR_PLAN_DESC",
    false,                   nullptr, "PM_PM_UPDATE",    nullptr, false};

CViewContentsChild_PM_PM::CViewContentsChild_PM_PM(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_PM_PlanBase(kLook, PowerPlanVariant::kNotebook, parent, categoryModel) {
    // Called from the most derived constructor, where virtual calls reach this class's
    // CreateController. During the base constructor they would not, so this line cannot move into
    // CViewContentsChild_PM_PlanBase.
    Initialize();
}
Controller* CViewContentsChild_PM_PM::CreateController() { return new Controller_ContentsChild_PM_PM(this); }

CViewContentsChild_PM_PM_DT::CViewContentsChild_PM_PM_DT(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_PM_PlanBase(kLook, PowerPlanVariant::kDesktop, parent, categoryModel) {
    Initialize();
}
Controller* CViewContentsChild_PM_PM_DT::CreateController() { return new Controller_ContentsChild_PM_PM_DT(this); }

CViewContentsChild_PM_PM_Tessvik::CViewContentsChild_PM_PM_Tessvik(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_PM_PlanBase(kLook, PowerPlanVariant::kOptimisedOnly, parent, categoryModel) {
    Initialize();
}
Controller* CViewContentsChild_PM_PM_Tessvik::CreateController() {
    return new Controller_ContentsChild_PM_PM_Tessvik(this);
}

CViewContentsChild_BaseDlg* MakePowerPlanPage(CWnd* parent, Model* categoryModel, int powerSaver,
                                              int highPerformance) {
    // Tested before the machine type: when neither the power saver nor the high performance plan
    // exists, the same reduced page serves notebooks and desktops.
    if (powerSaver == 0 && highPerformance == 0) return new CViewContentsChild_PM_PM_Tessvik(parent, categoryModel);
    int pcType = 0;
    categoryModel->getValue("PCTYPE", pcType);
    if (pcType == 1 || pcType == 4) return new CViewContentsChild_PM_PM(parent, categoryModel);
    if (pcType == 2 || pcType == 3) return new CViewContentsChild_PM_PM_DT(parent, categoryModel);
    // Also reached when the machine type has not been read, as pcType starts at 0. The caller has
    // to expect that no page was made.
    return nullptr;
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_PM_PlanBase::Controller_ContentsChild_PM_PlanBase(View* view, PowerPlanVariant variant)
    : Controller_ContentsChild_Feature(view), m_variant(variant) {
    // Closed before the other keys are written, so that OnModelUpdate ignores whatever those
    // writes set off.
    Set("PM_PM_UPDATE", 0);
    // The category may have read the machine type already.
    int pcType = 0;
    GetModel()->getValue("PCTYPE", pcType);
    Set("PCTYPE", pcType);
    for (const char* key : {"POWERPLAN_STATUS", "POWERPLAN_KORVANEOPTIMALMODE", "POWERPLAN_POWERSAVE",
                            "POWERPLAN_HIGHPERFORMANCE", "BRIGHTNESS_MODE_ENABLE", "AC_TURNOFF_VALUE",
                            "AC_PUTSLEEP_VALUE", "AC_DIMGET_VALUE", "DC_TURNOFF_VALUE", "DC_PUTSLEEP_VALUE",
                            "DC_DIMGET_VALUE", "AC_STATUS", "DISPLAY_BRIGHTNESS", "BATTERY_STATUS"})
        Set(key, 0);
}

// Gives nullptr when the view is not a plan page, which is why callers test it; model keys are
// loaded even then.
CViewContentsChild_PM_PlanBase* Controller_ContentsChild_PM_PlanBase::Page() const {
    return dynamic_cast<CViewContentsChild_PM_PlanBase*>(GetView());
}

bool Controller_ContentsChild_PM_PlanBase::ShowsBattery() const { return Key("PCTYPE") == 1 || Key("PCTYPE") == 4; }

LRESULT Controller_ContentsChild_PM_PlanBase::OnMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    using PlanPage = CViewContentsChild_PM_PlanBase;
    const bool optimisedOnly = m_variant == PowerPlanVariant::kOptimisedOnly;
    switch (message) {
    case WM_INITDIALOG:
        LoadPlanState();
        Set("PCTYPE", ReadResult(L"CmdPCInfo::GetPCType", 0));
        // The desktop needs the brightness mode before CreateSection picks its combos. The other
        // variants have a fixed set and load their timeouts when first shown.
        if (m_variant == PowerPlanVariant::kDesktop) LoadTimeouts();
        break;
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) {
            Set("POWERPLAN_KORVANEOPTIMALMODE", ReadResult(L"CmdPowerPlan::GetKorvaneOptimalMode", 0));
            // Has to run before ShowPlanState, which checks the radios from the stored status
            // without reading it again. The timer that follows runs every 2000 milliseconds and is
            // stopped on hiding, so a hidden page does no polling.
            ReadPlanStatus();
            ShowPlanState();
            ::KillTimer(hwnd, PlanPage::kRefreshTimer);
            ::SetTimer(hwnd, PlanPage::kRefreshTimer, 2000, nullptr);
        } else {
            ::KillTimer(hwnd, PlanPage::kRefreshTimer);
        }
        break;
    case kit8::kButtonClicked:
        switch (wParam) {
        case PlanPage::kHighPerformance:
            // The reduced variant has no such button, and a message with this id is ignored there.
            if (!optimisedOnly) SelectPlan(L"CmdPowerPlan::OnHighPerfomance", 1);
            break;
        case PlanPage::kPowerSaver:
            if (!optimisedOnly) SelectPlan(L"CmdPowerPlan::OnPowerSave", 2);
            break;
        case PlanPage::kOptimised: SelectPlan(L"CmdPowerPlan::OnKorvaneOptimalMode", 3); break;
        case PlanPage::kBalanced: SelectPlan(L"CmdPowerPlan::OnBalanced", 5); break;
        case PlanPage::kHelp: ShowHelp(PlanPage::kHelp); break;
        case PlanPage::kDefault: RestoreDefaultPlans(); break;
        default: break;
        }
        Redraw();
        break;
    case kit8::kComboChanged:
        ApplyTimeoutChoice(static_cast<unsigned>(lParam), static_cast<UINT>(wParam));
        Redraw();
        break;
    case 1136: RefreshPage(); break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_PM_PlanBase::LoadPlanState() {
    const int status = ReadResult(L"CmdPowerPlan::GetPowerPlanStatus", 0);
    const int optimised = ReadResult(L"CmdPowerPlan::GetKorvaneOptimalMode", 0);
    if (m_variant != PowerPlanVariant::kDesktop) {
        ReadResult(L"CmdPowerPlan::GetPowSaverStatus", 0);
        ReadResult(L"CmdPowerPlan::GetHighPerformStatus", 0);
    }
    const int pcType = ReadResult(L"CmdPCInfo::GetPCType", 0);
    Set("PCTYPE", pcType);
    Set("POWERPLAN_STATUS", status);
    Set("POWERPLAN_KORVANEOPTIMALMODE", optimised);
    if (m_variant != PowerPlanVariant::kDesktop) {
        Set("POWERPLAN_POWERSAVE", 0);
        Set("POWERPLAN_HIGHPERFORMANCE", 0);
    }
}

void Controller_ContentsChild_PM_PlanBase::ReadPlanStatus() {
    Set("POWERPLAN_STATUS", ReadResult(L"CmdPowerPlan::GetPowerPlanStatus", 0));
}

// One command returns ten values by position, and this is the place that maps them to keys.
// Battery keys are written on notebook types alone; elsewhere they keep their earlier values.
void Controller_ContentsChild_PM_PlanBase::LoadTimeouts() {
    // Read first because ShowsBattery, further down, decides by this key which results are stored.
    Set("PCTYPE", ReadResult(L"CmdPCInfo::GetPCType", 0));
    // These values stand if the command is missing: a brightness mode other than 1, so no dimming
    // on desktops, and timeouts of 0, shown as no timeout.
    int r[10] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdPowerAndDisplay::GetInformation")) {
        OVELAPI_PushCommand(command);
        for (int i = 0; i < 10; ++i) r[i] = OVELAPI_GetResultValue(command, i);
    }
    Set("BRIGHTNESS_MODE_ENABLE", r[0]);
    Set("AC_TURNOFF_VALUE", r[4]);
    Set("AC_PUTSLEEP_VALUE", r[5]);
    if (ShowsBattery()) {
        Set("AC_DIMGET_VALUE", r[6]);
        Set("DC_TURNOFF_VALUE", r[7]);
        Set("DC_PUTSLEEP_VALUE", r[8]);
        Set("DC_DIMGET_VALUE", r[9]);
        Set("AC_STATUS", r[2]);
        Set("DISPLAY_BRIGHTNESS", r[1]);
        Set("BATTERY_STATUS", r[3]);
    } else if (r[0] == 1) {
        Set("AC_DIMGET_VALUE", r[6]);
    }
}

// Compares just the values that LoadTimeouts would store for this machine. Testing one that is not
// stored, such as a battery value on a desktop, could report a difference at each timer tick and
// reload for nothing. With mains screen-off stored as 600, a reading of 900 gives true.
bool Controller_ContentsChild_PM_PlanBase::TimeoutsChanged() {
    int r[10] = {};
    if (OVELAPI_HANDLE command = OVELAPI_GetCommand(L"CmdPowerAndDisplay::GetInformation")) {
        OVELAPI_PushCommand(command);
        for (int i = 0; i < 10; ++i) r[i] = OVELAPI_GetResultValue(command, i);
    }
    if (m_variant == PowerPlanVariant::kDesktop)
        return r[4] != Key("AC_TURNOFF_VALUE") || r[5] != Key("AC_PUTSLEEP_VALUE") ||
               (Key("BRIGHTNESS_MODE_ENABLE") == 1 && r[6] != Key("AC_DIMGET_VALUE"));
    if (r[4] != Key("AC_TURNOFF_VALUE") || r[5] != Key("AC_PUTSLEEP_VALUE")) return true;
    if (!ShowsBattery()) return false;
    return r[6] != Key("AC_DIMGET_VALUE") || r[7] != Key("DC_TURNOFF_VALUE") || r[8] != Key("DC_PUTSLEEP_VALUE") ||
           r[9] != Key("DC_DIMGET_VALUE");
}

// Copies the timeouts into a snapshot before the first push, so the order of pushes cannot affect
// which neighbours move. Afterwards the values are read back and the combos set from them, so the
// page shows what the system took, even if that differs from the choice.
void Controller_ContentsChild_PM_PlanBase::ApplyTimeoutChoice(unsigned index, UINT combo) {
    TimeoutState state;
    state.pcType = Key("PCTYPE");
    state.brightnessMode = Key("BRIGHTNESS_MODE_ENABLE");
    state.acDim = Key("AC_DIMGET_VALUE"), state.acOff = Key("AC_TURNOFF_VALUE"), state.acSleep = Key("AC_PUTSLEEP_VALUE");
    state.dcDim = Key("DC_DIMGET_VALUE"), state.dcOff = Key("DC_TURNOFF_VALUE"), state.dcSleep = Key("DC_PUTSLEEP_VALUE");
    for (const TimeoutPush& push : PushesForChoice(m_variant, state, combo, index)) {
        OVELAPI_HANDLE setter = OVELAPI_GetCommand(SetterOf(push.combo));
        // A missing setter skips its own push; the remaining timeouts are still sent.
        if (!setter) continue;
        OVELAPI_SetParamValue(setter, 0, push.seconds);
        OVELAPI_PushCommand(setter);
    }
    LoadTimeouts();
    if (CViewContentsChild_PM_PlanBase* page = Page()) page->UpdateTimeoutCombos();
}

// The code has to be the one UpdatePlanRadios knows for this plan, as it stands for the system's
// status until the next reading. Timeouts are loaded again because another plan brings its own.
void Controller_ContentsChild_PM_PlanBase::SelectPlan(const wchar_t* command, int code) {
    Push(command);
    // Recorded even when the plan's command is missing: the next refresh
    // reads the real one back.
    Set("POWERPLAN_STATUS", code);
    LoadTimeouts();
    if (CViewContentsChild_PM_PlanBase* page = Page()) page->UpdateTimeoutCombos();
}

// Expects the status and the optimised mode to be in the model already. The radios come first
// because UpdateTimeoutCombos ends by laying out and repainting the page, which then includes the
// new plan name.
void Controller_ContentsChild_PM_PlanBase::ShowPlanState() {
    CViewContentsChild_PM_PlanBase* page = Page();
    if (page) page->UpdatePlanRadios();
    LoadTimeouts();
    if (page) page->UpdateTimeoutCombos();
}

void Controller_ContentsChild_PM_PlanBase::RestoreDefaultPlans() {
    Push(L"CmdPowerPlan::OnDefaultSetting");
    // Restoring defaults can change the active plan as well as its timeouts, so both groups of
    // keys are read again before the controls follow.
    LoadPlanState();
    CViewContentsChild_PM_PlanBase* page = Page();
    if (page) page->UpdatePlanRadios();
    LoadTimeouts();
    if (page) page->UpdateTimeoutCombos();
}

// Runs at each timer tick to pick up changes made outside this page. Status and timeouts are
// compared separately, and a group that has not changed leaves its controls alone, so an unchanged
// system does not reset the combos every two seconds.
void Controller_ContentsChild_PM_PlanBase::RefreshPage() {
    CViewContentsChild_PM_PlanBase* page = Page();
    if (ReadResult(L"CmdPowerPlan::GetPowerPlanStatus", 0) != Key("POWERPLAN_STATUS")) {
        LoadPlanState();
        if (page) page->UpdatePlanRadios();
    }
    if (TimeoutsChanged()) {
        LoadTimeouts();
        if (page) page->UpdateTimeoutCombos();
    }
    Redraw();
}
