/*
 * Runs the sound page: a list of preset radio boxes, a chart of advanced cells, a two-position
 * depth slider and the volume switches. The view turns clicks into controller messages; the
 * controller pushes engine commands, stores the result in the model and calls
 * RefreshSoundControls, which sets the view from the model. Controls come in two steps, slider and
 * buttons with the section, the rest on the first showing, so code must allow for controls that do
 * not exist yet. Drawing also places controls, because their positions depend on the measured
 * height of the description.
 */
#include "pages/Contents_Sound.h"

#include "ViewMain.h"
#include "resource.h"
#include "hub_utils.h"
#include "pages/DisplayControls.h"
#include "pages/FeaturePage.h"
#include "pages/PagePainter.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/ovelapi.h>

#include <cstdio>

namespace {

using namespace display_controls;
using feature_header::PlaceX;

constexpr char kInitialize[] = "SND_INITIALIZE";
constexpr char kInit[] = "SOUND_INIT";
constexpr char kMenuBuilt[] = "INITIALIZE_SOUNDMENU";
constexpr char kPreset[] = "SOUND_PRESET";
constexpr char kAdvanceIndex[] = "SOUND_ADVENCE_INDEX";
constexpr char kDepth[] = "SOUND_3DDEPTH_LEVEL";
constexpr char kAmbienceOn[] = "SOUND_AMBIENCE_ENABLE";
constexpr char kAutoVolumeOn[] = "SOUND_AUTOVOLUME_ENABLE";
constexpr char kAdvVolumeOn[] = "SOUND_ADVVOLUME_ENABLE";

constexpr UINT kIconPicture = 8339, kSeparatorPicture = 8273, kSidePicture = 7382, kDepthScalePicture = 8368;
constexpr UINT kHelpNormal = 8233, kHelpPressed = 8235, kHelpHover = 8234, kHelpDisabled = 8232;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kTitleInk = 0xFF000000, kTextInk = 0xFF666666, kLabelInk = 0xFF222222;
// Preset codes fall into three kinds: 0 to 24 are advanced chart settings, 55 is the 3D preset
// with a depth level, and the others are plain presets, of which 90 has no auto volume switch.
constexpr int kNormalPreset = 90, kThreeDPreset = 55, kLastAdvancedPreset = 24;
constexpr int kCentreCell = 12;
constexpr int kChartX = 35, kChartWidth = 449, kChartHeight = 327;
constexpr int kSliderWidth = 135, kSliderHeight = 28;

struct PresetRow {
    int preset;
    const wchar_t* labelKey;
};
// The order matters: a row's index gives its control id (kFirstPreset + index) and its vertical
// place, 37 pixels per row. The final row's 0 stands for the whole advanced range, not for one
// preset.
constexpr PresetRow kPresets[CViewContents_Sound::kPresetCount] = {
    {90, L"S_SOUND_MODE1"},  {50, L"S_SOUND_MODE2"},   {75, L"S_SOUND_MODE7"},   {70, L"S_SOUND_MODE8"},
    {71, L"S_SOUND_MODE9"},  {72, L"S_SOUND_MODE10"},  {73, L"S_SOUND_MODE11"},  {74, L"S_SOUND_MODE12"},
    {76, L"S_SOUND_MODE13"}, {78, L"S_SOUND_MODE14 "}, {51, L"S_SOUND_MODE3"},   {55, L"S_SOUND_3D"},
    {0, L"S_SOUND_MODE6"},
};

bool IsAdvanced(int preset) { return preset >= 0 && preset <= kLastAdvancedPreset; }

int ReadResult(const wchar_t* name) { return Controller_ContentsChild_Feature::ReadResult(name, 0); }

// A command that cannot be found is skipped silently, and callers store the new value in the model
// either way.
void PushWithValue(const wchar_t* name, int value) {
    OVELAPI_HANDLE command = OVELAPI_GetCommand(name);
    if (!command) return;
    OVELAPI_SetParamValue(command, 0, value);
    OVELAPI_PushCommand(command);
}

// Tolerates controls not created yet, so callers need not know which creation step has run.
void Show(CWnd* control, bool shown) {
    if (Exists(control)) control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---------------------------------------------------------------- view

CViewContents_Sound::CViewContents_Sound(CWnd* parent, Model* pageModel)
    : CViewContents_BaseDlg(IDD_PAGE_SOUND, parent, nullptr, kPageKey),
      View(pageModel),
      m_pIcon(kit8::LoadPngResource(kIconPicture)),
      m_pSeparator(kit8::LoadPngResource(kSeparatorPicture)),
      m_pPicture(kit8::LoadPngResource(kSidePicture)),
      m_pDepthScale(kit8::LoadPngResource(kDepthScalePicture)) {
    Initialize();
}

// Destroys the windows while the objects that wrap them still exist; the members themselves go
// only after this body.
CViewContents_Sound::~CViewContents_Sound() {
    for (auto& check : m_presetChecks)
        if (Exists(check.get())) check->DestroyWindow();
    for (CWnd* control : {static_cast<CWnd*>(m_pSlider.get()), static_cast<CWnd*>(m_pHelp.get()),
                          static_cast<CWnd*>(m_pDefault.get()), static_cast<CWnd*>(m_pAutoVolume.get()),
                          static_cast<CWnd*>(m_pAdvVolume.get()), static_cast<CWnd*>(&m_chart)})
        if (Exists(control)) control->DestroyWindow();
}

Controller* CViewContents_Sound::CreateController() { return new Controller_Contents_Sound(this); }

// An index outside the table gives the normal preset, 90.
int CViewContents_Sound::PresetOfCheck(int index) {
    return index >= 0 && index < kPresetCount ? kPresets[index].preset : kNormalPreset;
}

// Reverse of PresetOfCheck, except that the whole range 0 to 24 shares the advanced row. Preset 73
// gives row 6, preset 7 gives kAdvancedIndex, and an unknown code such as 60 falls back to row 0,
// the normal preset.
int CViewContents_Sound::CheckOfPreset(int preset) {
    if (IsAdvanced(preset)) return kAdvancedIndex;
    for (int i = 0; i < kAdvancedIndex; ++i)
        if (kPresets[i].preset == preset) return i;
    return 0;
}

// Presets 1 to 12 sit one cell lower and 13 to 24 keep their number, which leaves cell 12 free as
// the centre. So 5 gives 4, 12 gives 11 and 13 gives 13, while 0 and plain presets such as 90 give
// 12.
int CViewContents_Sound::ChartIndexOfPreset(int preset) {
    if (preset >= 1 && preset <= 12) return preset - 1;
    if (preset >= 13 && preset <= 24) return preset;
    return kCentreCell;
}

const wchar_t* CViewContents_Sound::LabelKey(int index) {
    return index >= 0 && index < kPresetCount ? kPresets[index].labelKey : L"";
}

// Null for an index out of range, and for every index before CreatePresetChecks has filled the
// list.
kit8::CEvoCheckButton* CViewContents_Sound::PresetCheck(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_presetChecks.size() ? m_presetChecks[index].get() : nullptr;
}

BOOL CViewContents_Sound::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // The controller sets this key to 1 on WM_INITDIALOG, which OnActivate sends later, so the
    // section is normally still to be made here. m_bSectionExists then lets LayoutPresetControls
    // work.
    if (Key(kInit) != 1) {
        AddSection(kSection, kInitialHeight);
        RecalcSectionOffsets();
        CreateSections();
        m_bSectionExists = true;
    }
    return TRUE;
}

// The first showing sends the controller its WM_INITDIALOG, which sets the key tested here and so
// is not repeated. Each showing then sends kShown, which rereads the engine; hiding the page sends
// nothing.
void CViewContents_Sound::OnActivate(bool shown) {
    if (!shown) return;
    if (Key(kInitialize) == 0) GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    GetController()->OnMsg(m_hWnd, kShown, 1, 0);
}

void CViewContents_Sound::CreateSection(PageSection section) {
    if (section.id != kSection) return;
    const int y = section.y;
    m_pSlider = std::make_unique<kit8::CArProgressBar>(1);
    m_pSlider->Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, kSliderWidth, kSliderHeight}, this,
                      kDepthSlider);
    m_pSlider->m_nLevels = 2;
    // Two levels have one gap between them, so a single step spans the full track: position 0 is
    // its left end and position 1 its right.
    m_pSlider->m_nStep = m_pSlider->m_rcTrack.right - m_pSlider->m_rcTrack.left;
    m_pSlider->m_nExtra = 0;
    m_pSlider->m_nPos = 0;
    // The thumb is placed only after levels, step and position are set, since it is derived from
    // them.
    m_pSlider->UpdateThumbPosition();

    m_pHelp = std::make_unique<kit8::CEvoButton>();
    m_pHelp->Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{456, y + 13, 488, y + 39}, this, kHelp);
    m_pHelp->SetImages(kHelpNormal, kHelpPressed, kHelpHover, kHelpDisabled, kHelpPressed);
    m_pHelp->m_crNormal = m_pHelp->m_crPressed = m_pHelp->m_crHover = m_pHelp->m_crDisabled =
        m_pHelp->m_crSelected = kWhite;
    m_pHelp->ShowWindow(SW_HIDE);

    m_pDefault = feature_header::MakeDefaultButton(this, kDefault, section, &m_nDefaultWidth);
}

// Section positions are page coordinates and child windows need client ones, hence the subtraction
// of m_nVPos: a section at 0 with the page scrolled by 100 puts the buttons at -87. Both buttons
// are measured back from the right edge, so they follow the page width.
void CViewContents_Sound::LayoutSection(PageSection section) {
    if (section.id != kSection) return;
    RECT client;
    GetClientRect(&client);
    const int r = feature_header::ButtonEdge(client.right - client.left);
    const int top = section.y - m_nVPos + 13;
    if (Exists(m_pHelp.get())) m_pHelp->MoveWindow(r - 53, top, 32, 26, TRUE);
    if (Exists(m_pDefault.get())) m_pDefault->MoveWindow(r - m_nDefaultWidth - 31, top, m_nDefaultWidth, 26, TRUE);
}

// Runs the base class's size handling with the unchanged client size, to lay the page out again
// without a real resize.
void CViewContents_Sound::UpdateLayout() {
    if (!GetSafeHwnd()) return;
    RECT client;
    GetClientRect(&client);
    CViewContents_BaseDlg::OnSize(SIZE_RESTORED, client.right - client.left, client.bottom - client.top);
}

// Appends to m_presetChecks, so a second call would double the list; the controller's kMenuBuilt
// key prevents that. The rectangles are provisional, as LayoutPresetControls moves everything once
// the description has been measured.
void CViewContents_Sound::CreatePresetChecks() {
    for (int i = 0; i < kPresetCount; ++i)
        m_presetChecks.push_back(
            MakeOptionBox(this, kFirstPreset + i, RECT{40, 100 + 37 * i, 57, 117 + 37 * i}));
    // In a right-to-left layout the chart window is mirrored itself, but WS_EX_NOINHERITLAYOUT
    // stops its child windows from taking the mirroring over.
    const DWORD exStyle = kit8::RightToLeftLayout() ? WS_EX_LAYOUTRTL | WS_EX_NOINHERITLAYOUT : 0;
    m_chart.CreateEx(exStyle, nullptr, L"AdvancedSoundButtonWnd", WS_CHILD | WS_VISIBLE,
                     RECT{kChartX, 569, kChartX + kChartWidth, 906}, this, kChart);
    m_chart.ShowWindow(SW_HIDE);
    m_chart.BuildLevelTables();
    m_chart.CreatePresetButtons();
}

// Both boxes start in the same place because only one is shown at a time: the advanced one with a
// chart preset, the other with the remaining presets.
void CViewContents_Sound::CreateVolumeChecks() {
    m_pAutoVolume = MakeCheckBox(this, kAutoVolume, RECT{40, 589, 59, 608});
    m_pAdvVolume = MakeCheckBox(this, kAdvVolume, RECT{40, 589, 59, 608});
    Show(m_pAutoVolume.get(), true);
    Show(m_pAdvVolume.get(), false);
}

// Offsets are recalculated after the change because they depend on the section heights.
void CViewContents_Sound::ResizeAdvancedSection(int height) {
    for (PageSection& section : m_sections)
        if (section.id == kSection) section.height = height;
    RecalcSectionOffsets();
}

// Switches the section height and the controls that go with it, then brings scrolling, background
// and frame layout into line. The visibility changes work even without a window, but the rest
// needs a client size, hence the early return. It always shows the auto volume box when turned
// off, so a caller that wants it hidden must do that afterwards.
void CViewContents_Sound::SetAdvancedMode(bool on) {
    ResizeAdvancedSection(on ? kAdvancedHeight : kOtherHeight);
    Show(&m_chart, on);
    Show(m_pAutoVolume.get(), !on);
    Show(m_pAdvVolume.get(), on);
    m_bAdvancedMode = on;
    if (!GetSafeHwnd()) return;
    RECT client;
    GetClientRect(&client);
    const int cx = client.right - client.left, cy = client.bottom - client.top;
    UpdateScrollBar(cx, cy);
    // A shorter section may leave the page scrolled past its new end.
    const int wanted = m_nVPos, bar = m_bDragScroll;
    // The drag flag is cleared just for this ScrollTo and then put back.
    m_bDragScroll = 0;
    if (wanted > m_nMaxVPos) ScrollTo(1, m_nMaxVPos);
    m_bDragScroll = bar;
    RebuildBackground(cx, cy);
    if (auto* frame = dynamic_cast<CViewMain_BaseDlg*>(GetParent())) frame->LayoutPage(this);
    // Forces the next LayoutPresetControls to run. The origin may be the same as before, yet a
    // different volume box now has to be placed.
    m_bLaidOut = false;
    Invalidate(FALSE);
}

// Makes the boxes act as one radio group: exactly the box of the preset's row is checked. The
// chart's visibility follows the same index, so the two cannot disagree.
void CViewContents_Sound::SelectPresetCheck(int preset) {
    const int index = CheckOfPreset(preset);
    for (int i = 0; i < static_cast<int>(m_presetChecks.size()); ++i) SetChecked(m_presetChecks[i].get(), i == index);
    m_nSelectedCheck = index;
    Show(&m_chart, index == kAdvancedIndex);
}

// Selects one cell and clears the others; an index outside the chart clears them all.
void CViewContents_Sound::SelectChartCell(int index) {
    const std::vector<kit8::CEvoTextButton*> cells = m_chart.GetPresetButtons();
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) cells[i]->SetSelected(i == index ? TRUE : FALSE);
}

void CViewContents_Sound::ShowAutoVolume(bool shown) { Show(m_pAutoVolume.get(), shown); }

// Sets the hidden boxes too, so whichever is shown next already has the right state.
void CViewContents_Sound::SetVolumeChecks(bool ambience, bool autoVolume, bool advVolume) {
    SetChecked(m_chart.m_ambienceButton.get(), ambience);
    SetChecked(m_pAutoVolume.get(), autoVolume);
    SetChecked(m_pAdvVolume.get(), advVolume);
}

// Disabling leaves the thumb where it is; the position argument counts only when enabling.
void CViewContents_Sound::EnableDepthSlider(bool enabled, int position) {
    if (!Exists(m_pSlider.get())) return;
    m_pSlider->m_nState = enabled ? kit8::CArProgressBar::kNormal : kit8::CArProgressBar::kDisabled;
    m_pSlider->Invalidate(FALSE);
    if (!enabled) return;
    m_pSlider->m_nPos = position;
    m_pSlider->UpdateThumbPosition();
}

void CViewContents_Sound::DrawBackground(CDC* dc, int width, int height) {
    CViewContents_BaseDlg::DrawBackground(dc, width, height);
    for (const PageSection& section : m_sections) DrawSection(dc, section.id, section.height, section.y, width);
}

// Reloaded on each section draw, so the texts follow the current language. Clearing first keeps
// m_labels parallel to kPresets.
void CViewContents_Sound::LoadPresetLabels() {
    m_labels.clear();
    for (const PresetRow& row : kPresets) m_labels.push_back(LoadLanguageString(row.labelKey));
}

// Draws in page coordinates from top to bottom, each part placed by what was measured before it.
// It also moves the slider and, through LayoutPresetControls, the other controls, so that they
// stay beside their drawn labels.
void CViewContents_Sound::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != kSection) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    PagePainter painter(dc->GetSafeHdc());
    auto image = [&](Gdiplus::Image* picture, int x, int top, int width, int pictureHeight, bool stretched) {
        if (!picture) return;
        if (stretched)
            painter.DrawStretched(picture, PlaceX(x, width, w, rtl), top, width, pictureHeight);
        else
            painter.DrawImage(picture, PlaceX(x, width, w, rtl), top, width, pictureHeight);
    };
    // A text measured in its box and drawn there; mirrored with its width
    // unless `mirroredX` gives its place in a mirrored page.
    auto text = [&](const CString& s, float size, COLORREF ink, float x, float top, float boxWidth, float boxHeight,
                    float mirroredX = -1.0f) {
        auto font = PagePainter::MakeFont(size, Gdiplus::FontStyleRegular);
        const Gdiplus::RectF box = painter.Measure(s, *font, boxWidth, boxHeight);
        // The mirrored place uses the measured width, not the box width: on a page 800 wide, a
        // text 300 wide at 20 moves to 480 and keeps its 20 pixel margin on the right.
        const float at = !rtl ? x : mirroredX >= 0 ? mirroredX : w - (x + box.Width);
        painter.Draw(s, *font, ink, at, top, box);
        return box;
    };
    auto measure = [&](const CString& s, float size, float boxWidth, float boxHeight) {
        auto font = PagePainter::MakeFont(size, Gdiplus::FontStyleRegular);
        return painter.Measure(s, *font, boxWidth, boxHeight);
    };

    image(m_pIcon.get(), 15, y + 13, 38, 30, false);
    if (Gdiplus::Image* separator = m_pSeparator.get())
        image(separator, 20, y + 49, w - 37, static_cast<int>(separator->GetHeight()), true);
    text(LoadLanguageString(L"S_COMMON_MENU_SOUND"), 17.0f, kTitleInk, 54, static_cast<float>(y + 13), 386, 140);
    image(m_pPicture.get(), w - 89, y + 57, 69, 43, false);
    const Gdiplus::RectF description = text(LoadLanguageString(L"S_SOUND_DESC"), 12.0f, kTextInk, 20,
                                            static_cast<float>(y + 58), static_cast<float>(w - 106),
                                            static_cast<float>(height));
    // Everything below hangs on y0, so a description that wraps to more lines in some language
    // pushes presets, slider and chart down together.
    const int y0 = y + 58 + static_cast<int>(description.Height);

    LoadPresetLabels();
    for (int i = 0; i < kPresetCount; ++i)
        text(m_labels[i], 12.0f, kTextInk, 65, static_cast<float>(y0 + 29 + 37 * i), 300, 140);

    // "Min" and "Max" keep their order when mirrored.
    const float l = measure(m_labels[kThreeDIndex], 12.0f, 300, 140).Width;
    const CString min = L"Min", max = L"Max";
    const Gdiplus::RectF minBox = measure(min, 10.0f, 300, 140), maxBox = measure(max, 10.0f, 300, 140);
    // The scale starts 30 pixels after the 3D label, which is drawn at 65: with a label 80 wide,
    // Min goes to 175 and Max to 288.
    const float minX = l + 95, maxX = l + 208, depthY = static_cast<float>(y0 + 406);
    // Each word takes the other's mirrored place. With a page 800 wide, a label 80 wide, Min 20
    // wide and Max 22 wide, Min lands at 492 and Max at 603, so Min stays on the left.
    text(min, 10.0f, kTextInk, minX, depthY, 300, 140, w - (minBox.Width + maxX));
    text(max, 10.0f, kTextInk, maxX, depthY, 300, 140, w - (maxBox.Width + minX));
    // The middle of the word Min, from which both the scale picture and the slider are placed.
    const int m = static_cast<int>(minBox.Width / 2 + minX);
    const int h = static_cast<int>(minBox.Height);
    image(m_pDepthScale.get(), m + 1, y0 + 406 + h + 2, 114, 5, true);

    const int preset = Key(kPreset);
    if (preset != kNormalPreset) {
        // Moves the volume texts below the chart: 327 + 10 makes 337, so the label goes from y0 +
        // 518 to y0 + 855, the same heights LayoutPresetControls uses for the two boxes.
        const int k = IsAdvanced(preset) ? kChartHeight + 10 : 0;
        text(LoadLanguageString(L"S_SOUND_AUTOVOLUME"), 13.0f, kLabelInk, 68, static_cast<float>(y0 + 518 + k), 300,
             140);
        text(LoadLanguageString(L"S_SOUND_AUTOVOLUME_DESC"), 12.0f, kTextInk, 68, static_cast<float>(y0 + 544 + k),
             static_cast<float>(w - 47), 140);
    }
    // The slider is a child window, so unlike the drawn parts it needs the scroll position taken
    // off.
    if (Exists(m_pSlider.get()))
        m_pSlider->MoveWindow(m - 9, y0 + 406 + h + 10 - m_nVPos, kSliderWidth, kSliderHeight, TRUE);
    LayoutPresetControls(20, y0);
}

// Returns early when the origin has not changed, so an ordinary redraw does not move the controls
// and invalidate the page again. While the preset boxes do not exist it returns before recording
// the origin, so the first draw after their creation still places them. SetAdvancedMode clears
// m_bLaidOut to force a pass.
void CViewContents_Sound::LayoutPresetControls(int x, int y) {
    if (!m_bSectionExists || (m_bLaidOut && m_layoutAt.x == x && m_layoutAt.y == y)) return;
    if (m_presetChecks.empty()) return;
    m_layoutAt = {x, y};
    m_bLaidOut = true;
    ++m_nLayoutCount;
    const int s = m_nVPos;
    for (int i = 0; i < static_cast<int>(m_presetChecks.size()); ++i)
        if (Exists(m_presetChecks[i].get())) m_presetChecks[i]->MoveWindow(x + 20, y + 30 + 37 * i - s, 17, 17, TRUE);
    if (Exists(&m_chart)) m_chart.MoveWindow(kChartX, y + 501 - s, kChartWidth, kChartHeight, TRUE);
    // Only the volume box that belongs to the current mode is moved; the hidden one is placed when
    // its mode comes on and the layout runs again.
    if (m_bAdvancedMode) {
        if (Exists(m_pAdvVolume.get())) m_pAdvVolume->MoveWindow(40, y + 855 - s, 19, 19, TRUE);
    } else if (Exists(m_pAutoVolume.get())) {
        m_pAutoVolume->MoveWindow(40, y + 518 - s, 19, 19, TRUE);
    }
    Invalidate(FALSE);
}

LRESULT CViewContents_Sound::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        // The page image is already drawn mirrored.
        if (kit8::RightToLeftLayout()) ::SetLayout(dc, ::GetLayout(dc) | LAYOUT_BITMAPORIENTATIONPRESERVED);
        PaintBuffered(CDC::FromHandle(dc));
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case kit8::kButtonClicked:
        // The ambience box has already flipped when this arrives, so its state is sent as it is.
        // The two volume boxes have not, so the opposite of their state is sent, and the
        // controller's refresh then checks or clears them.
        if (wParam == kAmbience) {
            const bool on = IsChecked(m_chart.m_ambienceButton.get());
            GetController()->OnMsg(m_hWnd, kVolumeMessage, wParam, on ? 1 : 0);
        } else if (wParam == kAutoVolume) {
            GetController()->OnMsg(m_hWnd, kVolumeMessage, wParam, IsChecked(m_pAutoVolume.get()) ? 0 : 1);
        } else if (wParam == kAdvVolume) {
            GetController()->OnMsg(m_hWnd, kVolumeMessage, wParam, IsChecked(m_pAdvVolume.get()) ? 0 : 1);
        } else {
            GetController()->OnMsg(m_hWnd, kClickMessage, wParam, lParam);
        }
        return 0;
    case kit8::kHorizontalBarChanged:
        GetController()->OnMsg(m_hWnd, kit8::kHorizontalBarChanged, wParam, lParam);
        return 0;
    default: break;
    }
    return CViewContents_BaseDlg::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- controller

Controller_Contents_Sound::Controller_Contents_Sound(View* view) : Controller(view) {
    // Starting values only: the first kShown replaces the preset, chart cell, depth and switches
    // with what the engine reports.
    Set(kInitialize, 0);
    Set(kInit, 0);
    Set(kMenuBuilt, 0);
    Set(kPreset, 1);
    Set(kAdvanceIndex, kCentreCell);
    for (const char* key : {kDepth, kAmbienceOn, kAutoVolumeOn, kAdvVolumeOn}) Set(key, 0);
}

// The cast relies on this controller being made only for a CViewContents_Sound, as
// CreateController does.
CViewContents_Sound* Controller_Contents_Sound::Page() const { return static_cast<CViewContents_Sound*>(GetView()); }

LRESULT Controller_Contents_Sound::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Set(kInitialize, 1);
        Set(kInit, 1);
        break;
    case CViewContents_BaseDlg::kShown:
        if (wParam != 1) break;
        ReadResult(L"CmdAurivox::GetAurivoxSupport");
        // The state must be in the model before the controls are created, because
        // CreatePresetControls already refreshes them from it.
        ReadAurivoxState();
        CreatePresetControls();
        RefreshSoundControls();
        break;
    case CViewContents_Sound::kClickMessage: OnClick(static_cast<UINT>(wParam)); break;
    case CViewContents_Sound::kVolumeMessage: OnVolumeSwitch(static_cast<UINT>(wParam), static_cast<int>(lParam)); break;
    case kit8::kHorizontalBarChanged: {
        // Any position other than 1 counts as 0, matching the slider's two levels.
        const int depth = lParam == 1 ? 1 : 0;
        PushWithValue(L"CmdAurivox::Set3DDepthLevel", depth);
        Set(kDepth, depth);
        break;
    }
    default: break;
    }
    return 0;
}

// Each accepted click pushes its command, stores the preset and ends in RefreshSoundControls,
// which moves the radio mark and switches the chart, slider and volume boxes.
void Controller_Contents_Sound::OnClick(UINT id) {
    using Page_ = CViewContents_Sound;
    const UINT firstCell = kit8::CArAdvancedSoundWnd::kFirstPresetId;
    if (id >= firstCell && id < firstCell + kit8::CArAdvancedSoundWnd::kCells) {
        Set(kAdvanceIndex, static_cast<int>(id - firstCell));
        // A click on a chart cell is treated as a click on the advanced row once its cell is
        // stored: the id firstCell + 4 stores 4 and then pushes 4 below. Clicking the advanced row
        // itself reuses the cell stored last.
        id = Page_::kAdvanced;
    }
    if (id == Page_::kAdvanced) {
        PushWithValue(L"CmdAurivox::SetSoundAdvence", Key(kAdvanceIndex));
        // 0 merely marks the advanced range here; which cell is chosen stays in kAdvanceIndex.
        Set(kPreset, 0);
    } else if (id == Page_::kThreeD) {
        Controller_ContentsChild_Feature::Push(L"CmdAurivox::SetSound3DDepth");
        Set(kPreset, kThreeDPreset);
    } else if (id >= Page_::kFirstPreset && id < Page_::kThreeD) {
        const int preset = Page_::PresetOfCheck(static_cast<int>(id - Page_::kFirstPreset));
        // The engine command takes the preset code plus 100, so 75 is sent as 175, while the model
        // keeps 75.
        PushWithValue(L"CmdAurivox::SetPreset", preset + 100);
        Set(kPreset, preset);
    } else if (id == Page_::kDefault) {
        Controller_ContentsChild_Feature::Push(L"CmdPageInitialization::OnAurivoxInitial");
        Set(kPreset, kNormalPreset);
    } else {
        if (id == Page_::kHelp) ShowHelp(Page_::kHelp);
        // Help and unknown ids change no state, so they skip the refresh.
        return;
    }
    RefreshSoundControls();
}

// For the two volume switches the refresh reads the engine again, so the box ends up showing what
// the engine reports rather than the value just requested. Ambience needs no refresh because its
// box already shows the new state.
void Controller_Contents_Sound::OnVolumeSwitch(UINT id, int state) {
    using Page_ = CViewContents_Sound;
    if (id == Page_::kAmbience) {
        // The chart flipped its box already.
        PushWithValue(L"CmdAurivox::SetAmbience", state);
        Set(kAmbienceOn, state);
    } else if (id == Page_::kAutoVolume) {
        PushWithValue(L"CmdAurivox::SetAutoVolume", state);
        Set(kAutoVolumeOn, state);
        RefreshSoundControls();
    } else if (id == Page_::kAdvVolume) {
        PushWithValue(L"CmdAurivox::SetAdvVolume", state);
        Set(kAdvVolumeOn, state);
        RefreshSoundControls();
    }
}

void Controller_Contents_Sound::ReadAurivoxState() {
    // Read for the engine's probes only.
    ReadResult(L"CmdAurivox::GetAurivoxExtendSupport");
    ReadResult(L"CmdAurivox::GetAurivox3DDepth");
    const int ambience = ReadResult(L"CmdAurivox::GetAmbience");
    const int autoVolume = ReadResult(L"CmdAurivox::GetAutoVolume");
    const int advVolume = ReadResult(L"CmdAurivox::GetAdvVolume");
    const int preset = ReadResult(L"CmdAurivox::GetPreset");
    const int depth = ReadResult(L"CmdAurivox::Get3DDepthLevel");
    Set(kAmbienceOn, ambience);
    Set(kAutoVolumeOn, autoVolume);
    Set(kAdvVolumeOn, advVolume);
    Set(kPreset, preset);
    Set(kDepth, depth);
    // Derived from the preset just read, so the chart marks the engine's own cell; for a preset
    // outside the chart it is reset to the centre.
    Set(kAdvanceIndex, CViewContents_Sound::ChartIndexOfPreset(preset));
}

// Rereads just the three switches and leaves preset, depth and chart cell alone, so a choice just
// stored by OnClick survives the refresh.
void Controller_Contents_Sound::ReadVolumeSwitches() {
    Set(kAmbienceOn, ReadResult(L"CmdAurivox::GetAmbience"));
    Set(kAutoVolumeOn, ReadResult(L"CmdAurivox::GetAutoVolume"));
    Set(kAdvVolumeOn, ReadResult(L"CmdAurivox::GetAdvVolume"));
}

// Runs its body once per controller, on the first showing; kMenuBuilt guards against a second set
// of controls.
void Controller_Contents_Sound::CreatePresetControls() {
    if (Key(kMenuBuilt) == 1) return;
    Page()->CreatePresetChecks();
    Page()->CreateVolumeChecks();
    RefreshSoundControls();
    Page()->UpdateLayout();
    Set(kMenuBuilt, 1);
}

// Sets the whole page from the model in one of three forms: advanced shows the chart and disables
// the slider, 3D enables the slider at the stored depth, and other presets have neither. It may be
// called repeatedly, as it only sets states and creates nothing.
void Controller_Contents_Sound::RefreshSoundControls() {
    CViewContents_Sound* page = Page();
    const int preset = Key(kPreset);
    if (IsAdvanced(preset)) {
        page->SelectChartCell(Key(kAdvanceIndex));
        page->SetAdvancedMode(true);
        page->EnableDepthSlider(false);
    } else if (preset == kThreeDPreset) {
        page->SetAdvancedMode(false);
        char line[40];
        std::snprintf(line, sizeof line, "Set3DDepthLevel: %d", Key(kDepth));
        ::OutputDebugStringA(line);
        page->EnableDepthSlider(true, Key(kDepth));
    } else {
        page->SetAdvancedMode(false);
        // Has to follow SetAdvancedMode(false), which shows the box regardless; the normal preset,
        // 90, then hides it again.
        page->ShowAutoVolume(preset != kNormalPreset);
        page->EnableDepthSlider(false);
    }
    // Read after the preset command has gone out, so the boxes show the switch states the engine
    // reports from then on.
    ReadVolumeSwitches();
    page->SetVolumeChecks(Key(kAmbienceOn) == 1, Key(kAutoVolumeOn) == 1, Key(kAdvVolumeOn) == 1);
    page->SelectPresetCheck(preset);
    page->UpdateLayout();
}
