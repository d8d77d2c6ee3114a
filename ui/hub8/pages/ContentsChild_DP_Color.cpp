/*
 * Offers the display colour modes as option boxes, plus a box for the movie colour enhancer.
 * Support for the Intel path is read first, because it decides whether the no-effect box takes the
 * first row or is hidden and the rest move up. Clicks reach the controller as control ids; it
 * turns them into modes, pushes the commands and stores the result in model keys. The view then
 * checks the boxes from those keys.
 */
#include "pages/ContentsChild_DP_Color.h"

#include "hub_utils.h"
#include "pages/DisplayControls.h"
#include "pages/page_resources.h"

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelapi/named_command.h>

namespace {

using namespace display_controls;

constexpr char kGate[] = "DP_COLOR_UPDATE";
constexpr char kIntel[] = "DISPLAYCOLOR_INTEL_ENABLE";
// Set to 1 by the controller on WM_INITDIALOG and tested by OnInitDialog.
constexpr char kInit[] = "COLOR_INIT";
constexpr char kEnabled[] = "DISPLAYCOLOR_ENABLE";
constexpr char kMode[] = "DISPLAYCOLOR_MODE";
constexpr COLORREF kTextColour = 0xFF222222;
constexpr int kRowGap = 35;
// Runs parallel to kModeValues: index 0 is mode 11, index 1 is mode 0. Reordering one without the
// other would put labels beside the wrong boxes.
constexpr const wchar_t* kModeLabels[CViewContentsChild_DP_Color::kModes] = {
    L"S_DISPLAY_NO_EFFECT", L"S_DISPLAY_COLOR_MODE1", L"S_DISPLAY_COLOR_MODE2", L"S_DISPLAY_COLOR_MODE3",
    L"S_DISPLAY_COLOR_MODE4"};

// Result 0 of the colour getter for the user, `fallback` without it.
int ReadColorMode(int fallback) {
    // The mode is asked for by user name, as SetColorMode also stores it.
    return ovelapi::PushWith(L"CmdDisplayColor::GetColorMode", {GetCurrentUserName().GetString()}).Result(0, fallback);
}

}  // namespace

const FeaturePageLook CViewContentsChild_DP_Color::kLook = {
    IDD_CHILD_DP_COLOR, 24,    IDP_ICON_COLOR, 32,    125,   0, kHelp, kDefault, L"S_DISPLAY_COLOR",
    L"S_DISPLAY_COLOR_DESC", false, nullptr,   kGate, kInit, false};

CViewContentsChild_DP_Color::CViewContentsChild_DP_Color(CWnd* parent, Model* categoryModel)
    : CViewContentsChild_FeatureDlg(kLook, parent, categoryModel) {
    Initialize();
}

CViewContentsChild_DP_Color::~CViewContentsChild_DP_Color() {
    if (Exists(m_pEnhancer.get())) m_pEnhancer->DestroyWindow();
    for (auto& mode : m_pModes)
        if (Exists(mode.get())) mode->DestroyWindow();
}

Controller* CViewContentsChild_DP_Color::CreateController() { return new Controller_ContentsChild_DP_Color(this); }

// Mode 11 gives 0 and mode 3 gives 4. A value not in the table, such as 7, falls back to index 1,
// the box of mode 0.
int CViewContentsChild_DP_Color::ModeIndex(int mode) {
    for (int k = 0; k < kModes; ++k)
        if (kModeValues[k] == mode) return k;
    return 1;
}

BOOL CViewContentsChild_DP_Color::OnInitDialog() {
    CViewContents_BaseDlg::OnInitDialog();
    m_bDragScroll = 1;
    // Keeps a repeated initialisation from adding the section and creating the controls a second
    // time.
    if (Key(kInit) == 1) return TRUE;
    // The vendor support first: it decides the boxes shown.
    GetController()->OnMsg(m_hWnd, WM_INITDIALOG, 0, 0);
    AddSection(m_look.sectionId, m_look.sectionHeight);
    RecalcSectionOffsets();
    CreateSections();
    return TRUE;
}

void CViewContentsChild_DP_Color::OnActivate(bool shown) {
    GetController()->OnMsg(m_hWnd, kShown, shown ? 1 : 0, 0);
    if (!shown) return;
    ShowColorModeButtons(Key(kMode));
    ShowEnhancer(Key(kEnabled));
}

void CViewContentsChild_DP_Color::ShowState() {
    ShowEnhancer(Key(kEnabled));
    ShowColorModeButtons(Key(kMode));
}

void CViewContentsChild_DP_Color::ShowColorModeButtons(int mode) {
    // Checking one index and clearing the rest leaves exactly one box checked, even for an unknown
    // mode.
    const int checked = ModeIndex(mode);
    for (int k = 0; k < kModes; ++k) SetChecked(m_pModes[k].get(), k == checked);
}

void CViewContentsChild_DP_Color::ShowEnhancer(int state) {
    if (state == 0 || state == 1) SetChecked(m_pEnhancer.get(), state == 1);
}

void CViewContentsChild_DP_Color::DrawSection(CDC* dc, int id, int height, int y, int pageWidth) {
    if (id != m_look.sectionId) return;
    const bool rtl = kit8::RightToLeftLayout() != 0;
    const int w = pageWidth;
    const float d = y + DrawHeaderTop(dc, height, y, pageWidth);
    const bool intel = Key(kIntel) == 1;
    // Without Intel support the first label is skipped, and subtracting first in the row formula
    // moves the others up by one row of 35.
    const int first = intel ? 0 : 1;
    for (int k = first; k < kModes; ++k)
        DrawBoundedText(dc, LoadLanguageString(kModeLabels[k]), kTextColour, 68, d + 30 + kRowGap * (k - first), 300,
                        140, rtl, w);
    // The enhancer's text lies 52 below the last row: d + 30 + 140 + 52 = d + 222 with five rows,
    // d + 187 with four.
    const float enhancerY = d + 30 + kRowGap * (kModes - 1 - first) + 52;
    DrawBoundedText(dc, LoadLanguageString(L"S_DISPLAY_COLOR_MCE_DESC"), kTextColour, 68, enhancerY, w - 82, 140,
                    rtl, w);
    PlaceColorControls(static_cast<int>(d));
}

void CViewContentsChild_DP_Color::PlaceColorControls(int a) {
    // Called on each draw of the section, so unchanged positions return early.
    if (a == m_nPlacedY) return;
    m_nPlacedY = a;
    // b is the top of the last option box, and the rows are counted upwards from it. With four
    // rows the boxes lie at a + 32, 67, 102 and 137, each 2 below the top of its label.
    int b = a + 137;
    if (Key(kIntel) != 0) {
        if (Exists(m_pModes[0].get())) m_pModes[0]->MoveWindow(40, a + 32, 17, 17, TRUE);
        b = a + 172;
    }
    for (int k = 1; k < kModes; ++k)
        if (Exists(m_pModes[k].get())) m_pModes[k]->MoveWindow(40, b - kRowGap * (kModes - 1 - k), 17, 17, TRUE);
    if (Exists(m_pEnhancer.get())) m_pEnhancer->MoveWindow(40, b + 52, 17, 17, TRUE);
}

void CViewContentsChild_DP_Color::CreateSection(PageSection section) {
    if (section.id != m_look.sectionId) return;
    const int y = section.y;
    m_pEnhancer = MakeCheckBox(this, kEnhancer, RECT{41, y + 280, 58, y + 297});
    // The ids run on from kNoEffect, 204 to 208; the controller's switch relies on this order.
    for (int k = 0; k < kModes; ++k)
        m_pModes[k] = MakeOptionBox(this, kNoEffect + k,
                                    RECT{41, y + 100 + kRowGap * k, 58, y + 117 + kRowGap * k});
    // Box 0 is still created but hidden, so m_pModes has no gaps. The other boxes and the enhancer
    // move up by one row, the latter from y + 280 to y + 245.
    if (Key(kIntel) == 0) {
        m_pModes[0]->ShowWindow(SW_HIDE);
        for (int k = 1; k < kModes; ++k) m_pModes[k]->MoveWindow(41, y + 100 + kRowGap * (k - 1), 17, 17, TRUE);
        m_pEnhancer->MoveWindow(41, y + 245, 17, 17, TRUE);
    }
    // Unlike its neighbours the page keeps "Default" on show.
    CreateHeaderButtons(section);
}

// ---------------------------------------------------------------- controller

Controller_ContentsChild_DP_Color::Controller_ContentsChild_DP_Color(View* view)
    : Controller_ContentsChild_Feature(view) {
    for (const char* key : {kGate, kIntel, kInit, kEnabled, kMode}) Set(key, 0);
}

LRESULT Controller_ContentsChild_DP_Color::OnMsg(HWND, UINT message, WPARAM wParam, LPARAM) {
    using Page = CViewContentsChild_DP_Color;
    switch (message) {
    case WM_INITDIALOG:
        // Marks the page as initialised, which makes a later OnInitDialog return early.
        Set(kInit, 1);
        ReadIntelSupport();
        break;
    case CViewContents_BaseDlg::kShown:
        if (wParam == 1) {
            // Reads into the keys first, since ShowColorState takes its values from them.
            ReadColorState();
            ShowColorState();
        }
        break;
    case kit8::kButtonClicked:
        switch (wParam) {
        case Page::kEnhancer: ToggleEnhancer(); break;
        case Page::kNoEffect: ApplyColorMode(11); break;
        case 206: ApplyColorMode(1); break;
        case 207: ApplyColorMode(2); break;
        case 208: ApplyColorMode(3); break;
        case Page::kHelp: ShowHelp(Page::kHelp); break;
        case Page::kDefault: RestoreColorDefaults(); break;
        // Handles id 205, the box of mode 0, along with any id not listed above.
        default: ApplyColorMode(0); break;
        }
        NotifyGated(kGate);
        break;
    default: break;
    }
    return 0;
}

void Controller_ContentsChild_DP_Color::ReadIntelSupport() {
    int intel = ReadResult(L"CmdDisplayColor::GetIntelSupport", 0);
    // Test mode shows the no-effect box whatever the engine reports.
    if (ReadResult(L"CmdMuiTest::GetStatus", 0) != 0) intel = 1;
    Set(kIntel, intel);
}

void Controller_ContentsChild_DP_Color::ReadColorState() {
    // The fallback 2 means unknown: ShowEnhancer and ShowColorState leave the box alone for it.
    const int enabled = ReadResult(L"MovieColorEnhancer::CmdIsOn", 2);
    const int mode = ReadColorMode(0);
    const int intel = ReadResult(L"CmdDisplayColor::GetIntelSupport", 0);
    Set(kEnabled, enabled);
    Set(kMode, mode);
    Set(kIntel, intel);
}

void Controller_ContentsChild_DP_Color::ShowColorState() {
    auto* page = static_cast<CViewContentsChild_DP_Color*>(GetView());
    page->ShowColorModeButtons(Key(kMode));
    const int enabled = Key(kEnabled);
    // An unknown state neither changes the box nor shows it.
    if (enabled != 0 && enabled != 1) return;
    page->ShowEnhancer(enabled);
    if (Exists(page->Enhancer())) page->Enhancer()->ShowWindow(SW_SHOW);
}

// The key takes the mode without reading it back, so the page shows what was asked for.
void Controller_ContentsChild_DP_Color::ApplyColorMode(int mode) {
    ovelapi::PushWith(L"CmdDisplayColor::SetColorMode", {mode, GetCurrentUserName().GetString()});
    Set(kMode, mode);
}

void Controller_ContentsChild_DP_Color::ToggleEnhancer() {
    // Any state other than 1, including the unknown 2, counts as off, so a click then switches the
    // enhancer on. The push result is not tested; the key ends at the new state either way.
    if (Key(kEnabled) == 1) {
        Set(kEnabled, 0);
        Push(L"MovieColorEnhancer::CmdSetOff");
        Set(kEnabled, 0);
    } else {
        Set(kEnabled, 1);
        Push(L"MovieColorEnhancer::CmdSetOn");
        Set(kEnabled, 1);
    }
}

void Controller_ContentsChild_DP_Color::RestoreColorDefaults() {
    Push(L"CmdPageInitialization::OnPageDPColorInitial");
    // The mode is read back because the command, not this page, decides the default.
    Set(kMode, ReadColorMode(0));
    // The default command switches the enhancer off; not read back.
    Set(kEnabled, 0);
}
