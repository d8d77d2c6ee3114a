/*
 * Builds and drives the sound page: a column of preset entries, an optional 3D entry with a depth
 * slider, an advanced entry with a chart, and check boxes with their texts. Input is passed to the
 * controller, while layout and drawing read the current preset back from the model.
 * CreatePresetControls has to fill the entry list before the selecting and showing methods have
 * entries to act on. Controls are placed at page rows less the scroll position and texts are drawn
 * at the unscrolled rows; both take their rows from one table, so boxes and texts stay side by
 * side.
 */
#include "View_SNDDlg.h"

#include "Controller_SNDDlg.h"
#include "hub_utils.h"
#include "page_text.h"

#include <widgets/kit.h>
#include <widgets/text_buttons.h>
#include <ovel/unique_handle.h>
#include <ovelui/stretch.h>

#include <algorithm>

namespace {

constexpr PageViewFrame::Layout kLayout = {
    View_SNDDlg::kTemplate, View_SNDDlg::kPageId, View_SNDDlg::kContentHeight, View_SNDDlg::kContentWidth,
    "SND", L"S_COMMON_MENU_SOUND", {false, true, PageViewFrame::kNoHideNotice, false}};

constexpr UINT kHeaderFill = RGB(235, 240, 242);
constexpr COLORREF kEntryInk = RGB(90, 90, 90);
constexpr Gdiplus::ARGB kHeadingArgb = 0xFF747474;
constexpr Gdiplus::ARGB kOptionDescriptionArgb = 0xFFA8A8A8;
constexpr int kLeft = 35;
constexpr int kEntryWidth = 416;
constexpr int kBoxSize = 20;
constexpr int kChartHeight = 390;
constexpr int kChartPadHeight = 270;  // the pad's picture; the cells lie on it

// Entry skins (normal, pressed, hover, disabled, selected).
constexpr UINT kSkins[4][5] = {{7383, 7385, 7384, 0, 7386},
                               {7387, 7389, 7388, 0, 7390},
                               {7391, 7393, 7392, 0, 7394},
                               {7387, 7389, 7388, 0, 7396}};

// Page-coordinate rows of the two lists: extended first.
struct ListRows {
    // The advanced and depth rows are complete page positions, because they are used only when the
    // 3D entry exists. The other rows are for a list without it, and their users add
    // m_n3DRowOffset.
    int advancedRow;       // the advanced entry below the 3D entry
    int advancedBelowDepth;
    int depthTop, depthBottom;
    int chartTop;          // without the 3D entry
    int advVolumeBox, ambienceBox;
    int autoBoxPlain, autoBoxDepth, autoBoxAfter3D;
    int headingWithChart, headingWithDepth, headingPlain;
    int optionsWithChart, optionsPlain;
};
// The values assume 35 pixels a row: the first entry is at 141, so five presets and the advanced
// entry end at 141 + 6 * 35 = 351, and eleven presets and the advanced entry at 141 + 12 * 35 =
// 561. Every extended value is thus the basic one plus 210. Adding a preset or changing the row
// height means changing these tables too.
constexpr ListRows kExtendedRows = {561, 696, 561, 696, 561, 846, 912, 577, 714, 954, 998, 820, 685, 844, 574};
constexpr ListRows kBasicRows = {351, 486, 351, 486, 351, 636, 702, 367, 504, 744, 788, 610, 475, 634, 364};

const ListRows& Rows(bool extended) { return extended ? kExtendedRows : kBasicRows; }

}  // namespace

BEGIN_MESSAGE_MAP(View_SNDDlg, PageViewFrame)
    ON_WM_SIZE()
    ON_MESSAGE(widgets::kButtonClicked, &View_SNDDlg::OnPresetClicked)
    ON_MESSAGE(widgets::kVerticalBarChanged, &View_SNDDlg::OnDepthChanged)
    ON_BN_CLICKED(View_SNDDlg::kAmbienceBox, &View_SNDDlg::OnAmbienceClicked)
    ON_BN_CLICKED(View_SNDDlg::kAdvVolumeBox, &View_SNDDlg::OnAdvVolumeClicked)
    ON_BN_CLICKED(View_SNDDlg::kAutoVolumeBox, &View_SNDDlg::OnAutoVolumeClicked)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CViewContents_BaseDlg* MakeSoundPageView(Model* pageModel) { return new View_SNDDlg(pageModel); }

// The order of the preset entries is their order on the page. Control ids are unique within one
// list but not across the two: 170006 is the advanced entry in the basic list and the preset with
// code 72 in the extended one. An id therefore has meaning only together with the extended flag.
// Both lists need an advanced entry, since CreatePresetControls dereferences it without a test.
const std::vector<View_SNDDlg::PresetEntry>& View_SNDDlg::PresetEntries(bool extended) {
    static const std::vector<PresetEntry> basic = {
        {L"S_SOUND_MODE1", 170001, kPresetEntry, 90}, {L"S_SOUND_MODE2", 170002, kPresetEntry, 50},
        {L"S_SOUND_MODE3", 170003, kPresetEntry, 51}, {L"S_SOUND_MODE4", 170004, kPresetEntry, 52},
        {L"S_SOUND_MODE5", 170005, kPresetEntry, 53}, {L"S_SOUND_3D", 170007, k3DEntry, k3DCode},
        {L"S_SOUND_MODE6", 170006, kAdvancedEntry, 0}};
    static const std::vector<PresetEntry> full = {
        {L"S_SOUND_MODE1", 170001, kPresetEntry, 90},   {L"S_SOUND_MODE2", 170002, kPresetEntry, 50},
        {L"S_SOUND_MODE7", 170003, kPresetEntry, 75},   {L"S_SOUND_MODE8", 170004, kPresetEntry, 70},
        {L"S_SOUND_MODE9", 170005, kPresetEntry, 71},   {L"S_SOUND_MODE10", 170006, kPresetEntry, 72},
        {L"S_SOUND_MODE11", 170007, kPresetEntry, 73},  {L"S_SOUND_MODE12", 170008, kPresetEntry, 74},
        {L"S_SOUND_MODE13", 170009, kPresetEntry, 76},  {L"S_SOUND_MODE14 ", 170010, kPresetEntry, 78},
        {L"S_SOUND_MODE3", 170011, kPresetEntry, 51},   {L"S_SOUND_3D", 170013, k3DEntry, k3DCode},
        {L"S_SOUND_MODE6", 170012, kAdvancedEntry, 0}};
    return extended ? full : basic;
}

// Returns a pointer into a static list, so it stays valid after the call; an id that the chosen
// list lacks gives null.
const View_SNDDlg::PresetEntry* View_SNDDlg::FindEntry(bool extended, UINT id) {
    for (const PresetEntry& e : PresetEntries(extended))
        if (e.id == id) return &e;
    return nullptr;
}

View_SNDDlg::View_SNDDlg(Model* pageModel) : PageViewFrame(pageModel, kLayout) {
    Initialize();
    m_bNarrowDescription = TRUE;
}

// The child windows are destroyed while their C++ objects still exist, and the page's own window
// goes last. The check boxes need no step here, as Windows destroys them with their parent.
View_SNDDlg::~View_SNDDlg() {
    for (CWnd* w : std::initializer_list<CWnd*>{m_pDefaultButton.get(), m_pHelpButton.get()})
        if (w && w->m_hWnd) w->DestroyWindow();
    m_pDefaultButton.reset();
    m_pHelpButton.reset();
    for (auto& entry : m_PresetList)
        if (entry->m_hWnd) entry->DestroyWindow();
    m_PresetList.clear();
    // This pointer does not own its entry; the list cleared above did.
    m_p3DEntry = nullptr;
    for (CWnd* w : std::initializer_list<CWnd*>{&m_3DDepth, &m_Chart})
        if (w->m_hWnd) w->DestroyWindow();
    if (m_hWnd) DestroyWindow();
}

Controller* View_SNDDlg::CreateController() { return new Controller_SNDDlg(this); }

// The value starts at 0, so a page without a model reads 0 for every key. For SOUND_PRESET that 0
// counts as an advanced code, not as "no preset".
int View_SNDDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

// Attaches the three check boxes of the dialog template to their members. Until this has run they
// have no window, which is why the methods that move or set them test m_hWnd first.
void View_SNDDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kAmbienceBox, m_Ambience);
    DDX_Control(dx, kAdvVolumeBox, m_AdvVolume);
    DDX_Control(dx, kAutoVolumeBox, m_AutoVolume);
}

BOOL View_SNDDlg::OnInitDialog() {
    PageViewFrame::OnInitDialog();
    // OnSize takes a loaded page icon as the sign that it may consult the model, so sizes that
    // arrive before this line skip that part.
    m_pPageIcon = LoadPngImage(7382);
    m_pLogo = LoadPngImage(7381);
    const int captionSize = m_nDescriptionFontSize + 1;
    auto* reset = new CEvoTextButton;
    m_pDefaultButton.reset(reset);
    // This rectangle is provisional and overlaps the help button's; OnSize moves the two apart.
    reset->Create(nullptr, LoadLanguageString(L"S_COMMON_BTN_DEFAULT"), WS_CHILD | WS_VISIBLE, CRect(357, 6, 474, 37),
                  this, kDefaultButton);
    reset->SetImages(7214, 7216, 7215, 7213, 0);
    reset->m_crNormal = reset->m_crPressed = reset->m_crHover = reset->m_crDisabled = reset->m_crSelected = kHeaderFill;
    reset->m_crTextNormal = reset->m_crTextPressed = reset->m_crTextHover = reset->m_crTextDisabled =
        reset->m_crTextSelected = RGB(255, 255, 255);
    reset->SetFont(L"Segoe UI", captionSize, TRUE);
    reset->m_nTextPlacement = CEvoTextButton::kInRectangle;
    reset->m_rcText = Gdiplus::RectF(0, 0, 120, 29);
    auto* help = new CEvoTextButton;
    m_pHelpButton.reset(help);
    help->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(446, 6, 474, 35), this, kHelpButton);
    help->SetImages(7218, 7220, 7219, 7217, 0);
    help->m_crNormal = help->m_crPressed = help->m_crHover = help->m_crDisabled = help->m_crSelected = kHeaderFill;
    return TRUE;
}

// ---------------------------------------------------------------- controls

void View_SNDDlg::SetSkin(CEvoListButton* entry, Skin skin) {
    if (!entry) return;
    const UINT* ids = kSkins[skin];
    entry->SetBitmapImages(ids[0], ids[1], ids[2], ids[3], ids[4]);
    if (entry->m_hWnd) entry->Invalidate(FALSE);
}

// The list owns the entry and the caller gets a plain pointer. That pointer survives later
// additions, because a growing vector moves the unique_ptrs and not the entries they hold.
CEvoListButton* View_SNDDlg::MakeEntry(const PresetEntry& e, const CRect& rect, Skin skin) {
    auto entry = std::make_unique<CEvoListButton>();
    entry->Create(nullptr, LoadLanguageString(e.textKey), WS_CHILD | WS_VISIBLE, rect, this, e.id);
    SetSkin(entry.get(), skin);
    entry->m_title.placement = CEvoListButton::kInRectangle;
    entry->SetTextRect(49, 10, 355, 15);
    entry->SetTitleFont(L"Segoe UI", m_nDescriptionFontSize + 1, FALSE);
    entry->m_title.colour = kEntryInk;
    // The entry's mark stays where the kit puts it.
    m_PresetList.push_back(std::move(entry));
    return m_PresetList.back().get();
}

// Builds the controls once; a filled list makes later calls return at once. Presets are created in
// table order, then the 3D entry if the model reports support, then the advanced entry.
void View_SNDDlg::CreatePresetControls() {
    if (!m_PresetList.empty()) return;
    const bool extended = Extended();
    const bool with3D = Key("SOUND_3D_SUPPORT") == 1;
    CRect rect(kLeft, 141, kLeft + kEntryWidth, 141 + kRowHeight);
    const PresetEntry* advanced = nullptr;
    const PresetEntry* threeD = nullptr;
    for (const PresetEntry& e : PresetEntries(extended)) {
        // The advanced and 3D entries are only remembered here. They have to follow the presets on
        // the page, and whether the 3D entry is made depends on the model.
        if (e.kind == kAdvancedEntry) advanced = &e;
        if (e.kind == k3DEntry) threeD = &e;
        if (e.kind != kPresetEntry) continue;
        MakeEntry(e, rect, m_PresetList.empty() ? kFirstSkin : kMiddleSkin);
        rect.OffsetRect(0, kRowHeight);
    }
    const ListRows& rows = Rows(extended);
    if (with3D && threeD) {
        m_p3DEntry = MakeEntry(*threeD, rect, kLastSkin);
        // Set before the chart is placed, because the chart and the check boxes below it move down
        // by this one row when the 3D entry exists.
        m_n3DRowOffset = kRowHeight;
        m_3DDepth.Create(nullptr, L"3DProgress", WS_CHILD | WS_VISIBLE,
                         CRect(kLeft, rows.depthTop, kLeft + kEntryWidth, rows.depthBottom), this, k3DDepthWindow);
        m_3DDepth.ShowWindow(SW_HIDE);
    }
    // Must be the last entry made: AdvancedEntry finds it by taking the end of the list.
    MakeEntry(*advanced, rect, kLastSkin);
    rect.OffsetRect(0, kRowHeight);

    // The chart starts below the advanced entry's row. Its window is taller
    // than the pad it paints; the option texts under the pad are drawn on the
    // page inside the window's rectangle, so only the pad may cover the page.
    const int top = rows.chartTop + m_n3DRowOffset;
    m_Chart.Create(nullptr, L"AdvancedSoundButtonWnd", WS_CHILD | WS_VISIBLE,
                   CRect(kLeft, top, kLeft + kEntryWidth, top + kChartHeight), this, kChart);
    if (m_Chart.m_hWnd) {
        ovel::UniqueRegion pad(::CreateRectRgn(0, 0, kEntryWidth, kChartPadHeight));
        // The window owns the region once it is set.
        if (pad && ::SetWindowRgn(m_Chart.m_hWnd, pad.get(), FALSE)) pad.release();
    }
    m_Chart.ShowWindow(SW_HIDE);
    m_Chart.BuildLevelTables();
    m_Chart.CreatePresetButtons();

    for (CCheckButton* box : {&m_Ambience, &m_AdvVolume, &m_AutoVolume})
        box->SetImageIds(7168, 7169, 7170, 7395, 7171, 7172);
}

// Null for an id outside the list, which lets OnPresetClicked tell list entries from other
// buttons.
CEvoListButton* View_SNDDlg::Entry(UINT id) const {
    for (const auto& entry : m_PresetList)
        if (static_cast<UINT>(entry->GetDlgCtrlID()) == id) return entry.get();
    return nullptr;
}

CEvoListButton* View_SNDDlg::AdvancedEntry() const { return m_PresetList.empty() ? nullptr : m_PresetList.back().get(); }

// Clears every mark, then selects at most one entry. Codes from 0 to kLastAdvancedCode share the
// advanced entry, k3DCode takes the 3D entry, and other codes are looked up among the presets.
// Code 75, for example, selects 170003 in the extended list but leaves nothing selected in the
// basic one.
void View_SNDDlg::SelectPreset(int preset) {
    for (const auto& entry : m_PresetList) entry->SetSelected(FALSE);
    const bool extended = Extended();
    CEvoListButton* chosen = nullptr;
    if (preset >= 0 && preset <= kLastAdvancedCode) {
        chosen = AdvancedEntry();
    } else if (preset == k3DCode) {
        chosen = m_p3DEntry;
    } else {
        for (const PresetEntry& e : PresetEntries(extended))
            if (e.kind == kPresetEntry && e.code == preset) chosen = Entry(e.id);
    }
    if (chosen) chosen->SetSelected(TRUE);
}

namespace {

// Sets both the button's check state, which CheckClicked reads back, and the control's own
// m_nState, so that the two agree.
void SetBoxCheck(CCheckButton& box, bool checked) {
    if (!box.m_hWnd) return;
    box.SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
    box.m_nState = checked ? CCheckButton::kChecked : CCheckButton::kUnchecked;
    box.Invalidate(FALSE);
}

}  // namespace

void View_SNDDlg::SetAmbience(int state) { SetBoxCheck(m_Ambience, state == 1); }

void View_SNDDlg::SetAdvVolume(int state) { SetBoxCheck(m_AdvVolume, state == 1); }

// Clearing works even on a disabled box, but checking needs an enabled one. State 1 on a disabled
// box only repaints it and keeps its present mark.
void View_SNDDlg::SetAutoVolume(int state) {
    if (!m_AutoVolume.m_hWnd) return;
    if (state != 1) {
        SetBoxCheck(m_AutoVolume, false);
    } else if (m_AutoVolume.IsWindowEnabled()) {
        SetBoxCheck(m_AutoVolume, true);
    } else {
        m_AutoVolume.Invalidate(FALSE);
    }
}

// The horizontal scroll is taken off here, but y must already have the vertical scroll taken off
// by the caller. MoveEntry follows the same rule.
void View_SNDDlg::MoveBox(CCheckButton& box, int y, BOOL repaint) {
    if (box.m_hWnd) box.MoveWindow(kLeft - m_nHPos, y, kBoxSize, kBoxSize, repaint);
}

void View_SNDDlg::MoveEntry(CEvoListButton* entry, int y, BOOL repaint) {
    if (entry && entry->m_hWnd) entry->MoveWindow(kLeft - m_nHPos, y, kEntryWidth, kRowHeight, repaint);
}

// The background is rendered before the window is invalidated, so the next paint does not show the
// texts of the earlier preset.
void View_SNDDlg::RenderAndInvalidate() {
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    RenderBackground(client.right, client.bottom);
    Invalidate(TRUE);
}

// Shows the chart for 1 and hides it for any other value, moving the advanced entry and boxes to
// match. Whether the boxes are visible is decided in OnSize from the model's preset, not here.
void View_SNDDlg::ShowAdvancedChart(int show) {
    const ListRows& rows = Rows(Extended());
    // Turns a table row into a client position. With the 3D entry (35) and the page scrolled by
    // 100 this is -65, so the basic list's plain box row 367 lands at 302.
    const int rowOffset = m_n3DRowOffset - m_nVPos;
    CEvoListButton* advanced = AdvancedEntry();
    if (show == 1) {
        SetSkin(advanced, kChartShownSkin);
        if (m_Chart.m_hWnd) m_Chart.ShowWindow(SW_SHOW);
        MoveBox(m_AdvVolume, rowOffset + rows.advVolumeBox);
        MoveBox(m_Ambience, rowOffset + rows.ambienceBox);
        // Undoes the move made by Show3DDepth, which pushes this entry below the depth window. The
        // row already includes the 3D entry, so only the scroll is subtracted.
        if (m_p3DEntry) MoveEntry(advanced, rows.advancedRow - m_nVPos, TRUE);
    } else {
        if (m_p3DEntry) {
            MoveEntry(advanced, rows.advancedRow - m_nVPos, FALSE);
            SetSkin(m_p3DEntry, kMiddleSkin);
        }
        SetSkin(advanced, kLastSkin);
        if (m_Chart.m_hWnd) m_Chart.ShowWindow(SW_HIDE);
        // The box's row on closing the chart depends on the preset held before this one: coming
        // from 3D it uses its own row.
        if (Key("SOUND_BEFORE_PRESET") == k3DCode)
            MoveBox(m_AutoVolume, rowOffset + rows.autoBoxAfter3D, FALSE);
        else
            MoveBox(m_AutoVolume, rowOffset + rows.autoBoxPlain);
    }
    RenderAndInvalidate();
}

// Showing opens a gap of 135 pixels under the 3D entry: in the basic list the depth window fills
// 351 to 486 and the advanced entry moves to 486. Hiding does not move that entry back;
// ShowAdvancedChart does.
void View_SNDDlg::Show3DDepth(int show) {
    const ListRows& rows = Rows(Extended());
    const int rowOffset = m_n3DRowOffset - m_nVPos;
    if (show == 1) {
        // Only a list with the 3D entry has a depth window to show.
        if (!m_p3DEntry) return;
        SetSkin(m_p3DEntry, kMiddleSkin);
        MoveEntry(AdvancedEntry(), rows.advancedBelowDepth - m_nVPos, TRUE);
        MoveBox(m_AutoVolume, rowOffset + rows.autoBoxDepth, FALSE);
        if (m_3DDepth.m_hWnd) m_3DDepth.ShowWindow(SW_SHOW);
    } else {
        SetSkin(AdvancedEntry(), kLastSkin);
        if (m_3DDepth.m_hWnd) m_3DDepth.ShowWindow(SW_HIDE);
        MoveBox(m_AutoVolume, rowOffset + rows.autoBoxPlain);
    }
    RenderAndInvalidate();
}

// The slider's scale differs from the level: level 0 becomes value 2 and level 2 becomes value 1.
// Other levels keep the slider's value and post nothing, so only SetPos runs. Without a slider
// window the call does nothing.
void View_SNDDlg::Set3DDepthLevel(int level) {
    CArVerticalProgressBar* bar = m_3DDepth.m_pSlider.get();
    if (!m_3DDepth.m_hWnd || !bar || !bar->m_hWnd) return;
    if (level == 0 || level == 2) {
        bar->m_nValue = level == 0 ? 2 : 1;
        // Reported as the user's move would be: the controller pushes it.
        ::PostMessageW(m_3DDepth.m_hWnd, widgets::kVerticalBarChanged, static_cast<WPARAM>(bar->GetDlgCtrlID()),
                       bar->m_nValue);
    }
    bar->SetPos();
}

// ---------------------------------------------------------------- layout

void View_SNDDlg::UpdateLayout() {
    if (!m_hWnd) return;
    RECT client = {};
    GetClientRect(&client);
    OnSize(0, client.right, client.bottom);
}

void View_SNDDlg::OnSize(UINT type, int cx, int cy) {
    CViewContents_BaseDlg::OnSize(type, cx, cy);
    if (m_pPageIcon.Found()) {
        // Until the model reports that the sound data is ready, the whole layout is put off,
        // including the header buttons and the background.
        if (Key("SND_INITIALIZE") == 0) return;
        const int preset = Key("SOUND_PRESET");
        // Advanced presets swap the single auto volume box for the two boxes under the chart;
        // other presets hide those two.
        if (preset >= 0 && preset <= kLastAdvancedCode) {
            const ListRows& rows = Rows(Extended());
            const int rowOffset = m_n3DRowOffset - m_nVPos;
            MoveBox(m_AdvVolume, rowOffset + rows.advVolumeBox);
            MoveBox(m_Ambience, rowOffset + rows.ambienceBox);
            if (m_AutoVolume.m_hWnd) m_AutoVolume.ShowWindow(SW_HIDE);
            if (m_AdvVolume.m_hWnd) m_AdvVolume.ShowWindow(SW_SHOW);
            if (m_Ambience.m_hWnd) m_Ambience.ShowWindow(SW_SHOW);
        } else {
            if (m_AdvVolume.m_hWnd) m_AdvVolume.ShowWindow(SW_HIDE);
            if (m_Ambience.m_hWnd) m_Ambience.ShowWindow(SW_HIDE);
        }
    }
    if (m_pDefaultButton && m_pDefaultButton->m_hWnd && m_pHelpButton && m_pHelpButton->m_hWnd) {
        // On a narrow window the buttons keep fixed page positions and scroll sideways; on a wide
        // one they follow the right edge. At cx = 486, unscrolled, both ways give 324 and 446, so
        // there is no jump there; at cx = 600 they stand at 438 and 560.
        const bool narrow = cx < m_nHContentsSize;
        const int resetX = narrow ? 324 - m_nHPos : cx - 162;
        const int helpX = narrow ? 446 - m_nHPos : cx - 40;
        m_pDefaultButton->MoveWindow(resetX, 6 - m_nVPos, 117, 31, TRUE);
        m_pHelpButton->MoveWindow(helpX, 7 - m_nVPos, 28, 29, TRUE);
        m_pDefaultButton->ShowWindow(SW_SHOW);
        m_pHelpButton->ShowWindow(SW_SHOW);
    }
    RenderBackground(cx, cy);
}

// ---------------------------------------------------------------- input

void View_SNDDlg::OnActivate(bool shown) {
    if (!shown) return;
    if (Initialised() == 0) SendToController(WM_INITDIALOG, 0, 0);
    RenderAndInvalidate();
    for (const auto& entry : m_PresetList) entry->SetSelected(FALSE);
    if (Key("SOUND_3D_SUPPORT") == 1) Show3DDepth(0);
    // Sent last, so that a selection or section the controller sets in reply is not cleared by the
    // resets above.
    SendToController(kShown, 1, 0);
}

// The controller handles the click before the marks are set, so the clicked entry ends up selected
// whatever the controller selected. An id outside the list leaves the marks alone. Rendering comes
// last to draw the texts for the preset the model then holds.
LRESULT View_SNDDlg::OnPresetClicked(WPARAM wParam, LPARAM lParam) {
    SendToController(kButtonClick, wParam, lParam);
    if (CEvoListButton* clicked = Entry(static_cast<UINT>(wParam))) {
        for (const auto& entry : m_PresetList) entry->SetSelected(entry.get() == clicked);
    }
    RenderAndInvalidate();
    return 0;
}

LRESULT View_SNDDlg::OnDepthChanged(WPARAM wParam, LPARAM lParam) {
    return SendToController(kSwitchChange, wParam, lParam);
}

// Reads the box's state at the time of the click notice and reports it as 1 or 0; anything but
// BST_CHECKED counts as 0.
void View_SNDDlg::CheckClicked(CCheckButton& box, WPARAM code) {
    const LPARAM state = box.SendMessage(BM_GETCHECK) == BST_CHECKED ? 1 : 0;
    SendToController(kCheckCode, code, state);
}

void View_SNDDlg::OnAmbienceClicked() { CheckClicked(m_Ambience, kAmbienceCode); }
void View_SNDDlg::OnAdvVolumeClicked() { CheckClicked(m_AdvVolume, kAdvVolumeCode); }
void View_SNDDlg::OnAutoVolumeClicked() { CheckClicked(m_AutoVolume, kAutoVolumeCode); }

// Polls for the end of another program, recognised by its named mutex. While the mutex can be
// opened the timer keeps running; once it cannot, the timer stops and the child popup is closed.
void View_SNDDlg::OnTimer(UINT_PTR id) {
    if (id != kFlashToolTimer) return;
    // The handle is closed again on each tick. Keeping it would keep the mutex alive after the
    // other program ended, and the popup would stay open.
    if (const ovel::UniqueHandle tool{::OpenMutexW(SYNCHRONIZE, FALSE, L"_FlashCtrlWnd2_.exe")}) return;
    KillTimer(kFlashToolTimer);
    CloseChildPopup();
}

// ---------------------------------------------------------------- page image

void View_SNDDlg::DrawPageExtras(CDC* image, int cx, int) {
    const int width = std::max(cx, m_nHContentsSize);
    const bool extended = Extended();
    const ListRows& rows = Rows(extended);
    const int preset = Key("SOUND_PRESET");
    // The bottom row follows what is open under the list. In the basic list with the 3D entry it
    // is 788 + 35 = 823 with the chart, 610 + 35 = 645 with the depth window and 475 + 35 = 510
    // otherwise.
    const int bottom = m_n3DRowOffset + (preset >= 0 && preset <= kLastAdvancedCode ? rows.headingWithChart
                                         : preset == k3DCode                        ? rows.headingWithDepth
                                                                                    : rows.headingPlain);
    DrawPageText(image, m_pPageIcon.get(), LoadLanguageString(L"S_SOUND"), LoadLanguageString(L"S_SOUND_DESC"), 10,
                 39, width - 10, bottom);
    Gdiplus::Graphics g(image->GetSafeHdc());
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    if (Key("SOUND_3D_SUPPORT") == 1)
        if (Gdiplus::Image* logo = m_pLogo.get())
            ovelui::DrawStretched(g, logo,
                                  Gdiplus::Rect(width - 104, 89, static_cast<INT>(logo->GetWidth()),
                                                static_cast<INT>(logo->GetHeight())));
    DrawOptionTexts(g);
}

// Texts start at x = 65, to the right of the boxes, which span 35 to 55. The branches must match
// the choice of boxes in OnSize, or a text would stand beside a hidden box.
void View_SNDDlg::DrawOptionTexts(Gdiplus::Graphics& g) {
    const ListRows& rows = Rows(Extended());
    const int preset = Key("SOUND_PRESET");
    const int size = m_nDescriptionFontSize;
    auto heading = [&](const wchar_t* key, int y) {
        pagetext::DrawNearText(g, LoadLanguageString(key), size, true, pagetext::Box(65, y, 386, 20), kHeadingArgb);
    };
    auto description = [&](const wchar_t* key, int y) {
        pagetext::DrawNearText(g, LoadLanguageString(key), size, false, pagetext::Box(65, y, 386, 40),
                               kOptionDescriptionArgb);
    };
    if (preset >= 0 && preset <= kLastAdvancedCode) {
        // Lies two pixels above the first box, 634 against 636 in the basic list. The second
        // heading, 66 further down at 700, keeps the same distance to the ambience box at 702.
        const int y0 = m_n3DRowOffset + rows.optionsWithChart;
        heading(L"S_SOUND_AUTOVOLUME", y0);
        description(L"S_SOUND_AUTOVOLUME_DESC", y0 + 20);
        heading(L"S_SOUND_AMBIENCE", y0 + 66);
        description(L"S_SOUND_AMBIENCE_DESC", y0 + 86);
    } else {
        // 135 is the height of the depth window, which pushes the text down while the 3D preset is
        // active: 364 + 35 + 135 = 534 in the basic list, against 399 for an ordinary preset with
        // the 3D entry present.
        const int y1 = m_n3DRowOffset + rows.optionsPlain + (preset == k3DCode ? 135 : 0);
        heading(L"S_SOUND_AUTOVOLUME", y1);
        description(L"S_SOUND_AUTOVOLUME_DESC", y1 + 20);
    }
}
