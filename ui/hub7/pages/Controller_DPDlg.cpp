/*
 * Carries display state between commands, the page model and the page's controls. ReadGroups
 * stores the commands' answers under model keys, and the layout and the controls are then driven
 * from those keys. WM_INITDIALOG switches on the three DP_ group keys and lays down the sections
 * once; each later showing reads the groups again and refreshes the controls. A user's change goes
 * out as a command and is also written to the model, so both have to stay in step.
 */
#include "Controller_DPDlg.h"

#include "View_DPDlg.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <widgets/progress_bars.h>

#include <initializer_list>

namespace {

using ovelapi::Push;

constexpr int kNotSupported = 2;

}  // namespace

Controller_DPDlg::Controller_DPDlg(View_DPDlg* view) : Controller(view), m_pPage(view) {
    Set("DP_INITIALIZE", 0);
    Set("LCDBRIGHTNESSCHANGE", 0);
}

// Without a model the result is 0, which the group tests below take as switched off.
int Controller_DPDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_DPDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

// Initialise and Refresh share this test, so the colour controls are refreshed only under the
// condition that adds their section. With PCTYPE 3 there is no colour section, though ReadGroups
// still asks the colour commands.
bool Controller_DPDlg::ColourOffered() const {
    const int type = Key("PCTYPE");
    return Key("DP_DISPLAYCOLOR") != 0 && (type == 1 || type == 2 || type == 4);
}

LRESULT Controller_DPDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    const int value = static_cast<int>(lParam);
    switch (code) {
        case WM_INITDIALOG: Initialise(); break;
        case PageViewFrame::kShown:
            if (wParam == 1) Refresh();
            break;
        case PageViewFrame::kButtonClick:
            if (wParam == View_DPDlg::kDetailButton) Push(L"CmdDisplaySetting::RunDisplaySettingDetail");
            if (wParam == View_DPDlg::kHelpButton) {
                ShowHelp(View_DPDlg::kPageId);
            }
            break;
        case PageViewFrame::kSwitchChange:
            // The value is a brightness level as the command counts it, one above the bar's own
            // m_nValue (see ShowBrightness).
            Push(L"CmdLCDBrightness::SetBrightnessLevel", {value});
            Set("DISPLAY_BRIGHTNESS", value);
            break;
        case View_DPDlg::kColourOrDetailCode:
            if (wParam == View_DPDlg::kDetailButton)
                Push(L"CmdDisplaySetting::RunDisplaySettingDetail");
            else if (wParam >= View_DPDlg::kColourMode1 && wParam <= View_DPDlg::kNoEffectButton)
                ChooseColourMode(static_cast<UINT>(wParam));
            break;
        case View_DPDlg::kCheckCode:
            if (wParam == 1) {
                Push(L"CmdDisplayColor::SetAutoColorMode", {value});
                // ReadGroups fills this same key from GetStatus, so the next showing replaces the
                // user's choice with what the command reports.
                Set("DISPLAYCOLOR_ENABLE", value);
            } else if (wParam == 2) {
                Push(L"CmdLCDBrightness::SetALSACStatus", {value});
                Set("ALS_AC_ENABLE", value);
            } else if (wParam == 3) {
                Push(L"CmdLCDBrightness::SetALSDCStatus", {value});
                Set("ALS_DC_ENABLE", value);
            }
            break;
        case View_DPDlg::kDisplayModeCode: ChangeDisplayMode(static_cast<int>(wParam)); break;
        default: break;
    }
    return 0;
}

// The group keys must be set before ReadGroups, which skips a group whose key is 0, and the
// answers must be in the model before the sections are chosen. With all three sections, a light
// sensor and Intel support, the heights add up to 253 + 225 + 353 = 831, plus kFirstSectionY and
// three gaps.
void Controller_DPDlg::Initialise() {
    Set("DP_DISPLAYSETTING", 1);
    Set("DP_DISPLAYBRIGHTNESS", 1);
    Set("DP_DISPLAYCOLOR", 1);
    ReadGroups();
    m_pPage->m_Sections.clear();
    if (Key("DP_DISPLAYSETTING") != 0) m_pPage->AddSection(View_DPDlg::kSwitchingSection, 253);
    // The status must be exactly 1. A status query without an answer counts as kNotSupported (2),
    // so the section is then left out.
    if (Key("DP_DISPLAYBRIGHTNESS") != 0 && Key("LCD_BRIGHTNESS_ENABLE") == 1)
        m_pPage->AddSection(View_DPDlg::kBrightnessSection, Key("ALS_ENABLE") != kNotSupported ? 225 : 170);
    if (ColourOffered())
        m_pPage->AddSection(View_DPDlg::kColourSection, Key("DISPLAYCOLOR_INTEL_ENABLE") == 1 ? 353 : 283);
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    m_pPage->UpdateLayout();
    // Raised last, so whoever sees 1 finds the sections made and the keys filled.
    Set("DP_INITIALIZE", 1);
}

void Controller_DPDlg::ReadGroups() {
    if (Key("DP_DISPLAYSETTING") != 0) {
        // The second argument of Result stands in for a missing answer. One monitor is assumed
        // here, which makes ChangeDisplayMode refuse mode 1.
        const int monitors = Push(L"CmdDisplaySetting::GetConnectMonitorCount").Result(0, 1);
        const int installed = Push(L"CmdDisplaySetting::GetInstalledDisplay").Result(0, 1);
        const int all = Push(L"CmdDisplaySetting::GetAllDeviceMonitorCount").Result(0, 1);
        const int mode = Push(L"CmdDisplaySetting::GetDisplayMode").Result(0, 0);
        const int ui = Push(L"CmdDisplaySetting::GetDisplaySettingsHubUI").Result(0, 0);
        Set("XP_START_EDITION", ::GetSystemMetrics(SM_STARTER));
        Set("DISPLAYSETTING_MONITOR_COUNT", monitors);
        Set("DISPLAYSETTING_INSTALLED_DISPLAY_COUNT", installed);
        Set("DISPLAYSETTING_ALLDEVICE_COUNT", all);
        Set("DISPLAYSETTING_SETTINGSHUB_UI", ui);
        Set("DISPLAYSETTING_MODE", mode);
    }
    if (Key("DP_DISPLAYBRIGHTNESS") != 0) {
        const int status = Push(L"CmdLCDBrightness::GetStatus").Result(0, kNotSupported);
        const int sensor = Push(L"CmdLCDBrightness::GetALSStatus").Result(0, kNotSupported);
        const int ac = Push(L"CmdLCDBrightness::GetALSACStatus").Result(0, 0);
        const int dc = Push(L"CmdLCDBrightness::GetALSDCStatus").Result(0, 0);
        Set("LCD_BRIGHTNESS_ENABLE", status);
        Set("ALS_ENABLE", sensor);
        Set("ALS_AC_ENABLE", ac);
        Set("ALS_DC_ENABLE", dc);
        Set("DISPLAY_BRIGHTNESS", Push(L"CmdLCDBrightness::GetBrightnessLevel").Result(0, 0));
    }
    if (Key("DP_DISPLAYCOLOR") != 0) {
        const std::wstring user = GetCurrentUserName().GetString();
        const int status = ovelapi::PushWith(L"CmdDisplayColor::GetStatus", {user}).Result(0, kNotSupported);
        const int mode = ovelapi::PushWith(L"CmdDisplayColor::GetColorMode", {user}).Result(0, 0);
        const int intel = Push(L"CmdDisplayColor::GetIntelSupport").Result(0, 0);
        Set("DISPLAYCOLOR_ENABLE", status);
        Set("DISPLAYCOLOR_MODE", mode);
        Set("DISPLAYCOLOR_INTEL_ENABLE", intel);
    }
}

void Controller_DPDlg::Refresh() {
    ReadGroups();
    if (Key("DP_DISPLAYSETTING") != 0) {
        m_pPage->ShowDisplayChoices(Key("DISPLAYSETTING_ALLDEVICE_COUNT"));
        m_pPage->ShowDisplayMode(Key("DISPLAYSETTING_MODE"));
    }
    if (Key("DP_DISPLAYBRIGHTNESS") != 0) {
        ShowBrightness();
        m_pPage->UpdateLayout();
    }
    if (ColourOffered()) {
        m_pPage->ShowColorMode(Key("DISPLAYCOLOR_MODE"));
        m_pPage->ShowAutoColor(Key("DISPLAYCOLOR_ENABLE"));
    }
}

void Controller_DPDlg::ShowBrightness() {
    CArProgressBar* bar = m_pPage->BrightnessBar();
    // Callers test only DP_DISPLAYBRIGHTNESS or nothing at all, while the section also depends on
    // LCD_BRIGHTNESS_ENABLE, so the bar may not exist.
    if (!bar || !bar->m_hWnd) return;
    // Levels start at 1 and the bar at 0: level 8 puts the bar at 7.
    bar->m_nValue = Key("DISPLAY_BRIGHTNESS") - 1;
    bar->SetPos();
}

void Controller_DPDlg::OnModelUpdate(Subject*) {
    // Changes of other keys end here. The constructor sets this key to 0, so a new page does not
    // query the brightness until it is raised.
    if (Key("LCDBRIGHTNESSCHANGE") != 1) return;
    Set("DISPLAY_BRIGHTNESS", Push(L"CmdLCDBrightness::GetBrightnessLevel").Result(0, 0));
    ShowBrightness();
}

void Controller_DPDlg::ChangeDisplayMode(int mode) {
    if (mode == Key("DISPLAYSETTING_MODE")) return;
    // Mode 1 needs exactly two connected monitors. Mode 3 is refused with two installed displays
    // and more than three devices in all: counts of 2 and 4 are refused, 2 and 3 pass.
    const bool projectorRefused = mode == 1 && Key("DISPLAYSETTING_MONITOR_COUNT") != 2;
    const bool cloneRefused =
        mode == 3 && Key("DISPLAYSETTING_INSTALLED_DISPLAY_COUNT") == 2 && Key("DISPLAYSETTING_ALLDEVICE_COUNT") > 3;
    if (projectorRefused || cloneRefused) {
        ShowWarningPopup(LoadLanguageString(L"S_MSG_DISPLAY"));
    } else if (const ovelapi::NamedCommand command = Push(L"CmdDisplaySetting::SetDisplayMode", {mode, 1});
               command.Got()) {
        // Only an answer of 1 moves the model to the new mode; after any other, the line at the
        // end restores the old choice from the unchanged key.
        if (command.Result(0) == 1) Set("DISPLAYSETTING_MODE", mode);
    }
    // A refused or failed switch puts the choice back on the current mode.
    m_pPage->ShowDisplayMode(Key("DISPLAYSETTING_MODE"));
}

void Controller_DPDlg::ChooseColourMode(UINT buttonId) {
    // The mode is the button's distance from kColourMode1, so the first button gives 0 and the
    // third 2. The button ids must therefore stay consecutive and in mode order; the no-effect
    // button has the fixed mode 11.
    const int mode = buttonId == View_DPDlg::kNoEffectButton ? 11 : static_cast<int>(buttonId - View_DPDlg::kColourMode1);
    ovelapi::PushWith(L"CmdDisplayColor::SetColorMode", {mode, GetCurrentUserName().GetString()});
    Set("DISPLAYCOLOR_MODE", mode);
}
