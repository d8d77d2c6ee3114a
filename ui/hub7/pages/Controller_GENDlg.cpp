/*
 * Keeps the engine's feature states, the keys of the page model and the controls of the general
 * page in step. At WM_INITDIALOG Initialise sets the GEN_ flags, reads the features and adds a
 * section for each one offered; a shown message with 1 reads and redraws again. User changes go
 * the other way, pushing a command to the engine. OnModelUpdate handles silent mode and keyboard
 * light changes that are signalled through the model. The flags must be set before the features
 * are read, since a feature whose flag is not 1 is skipped by both reading and redrawing.
 */
#include "Controller_GENDlg.h"

#include "SettingsHubDlg.h"
#include "View_GENDlg.h"
#include "hub_module.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>
#include <widgets/progress_bars.h>

#include <algorithm>
#include <initializer_list>

namespace {

using ovelapi::Push;

// The two description lines shown for one UAC level. A level without a row, such as the fallback
// 0, leaves the texts as they are.
struct UacTexts {
    int level;
    const wchar_t* first;
    const wchar_t* second;
};
constexpr UacTexts kUacTexts[] = {
    {1, L"S_GEN_UAC_DESC10", L"S_GEN_UAC_DESC11"},
    {2, L"S_GEN_UAC_DESC13", L"S_GEN_UAC_DESC12"},
    {3, L"S_GEN_UAC_DESC14", L"S_GEN_UAC_DESC12"},
    {4, L"S_GEN_UAC_DESC20", L"S_GEN_UAC_DESC11"},
};

constexpr int kDefaultUacLevel = 2;
constexpr int kDefaultIdleLevel = 2;

}  // namespace

// Both CHANGE keys start at 0, so OnModelUpdate does nothing until one of them is set to 1.
Controller_GENDlg::Controller_GENDlg(View_GENDlg* view) : Controller(view), m_pPage(view) {
    for (const char* key : {"GEN_INITIALIZE", "KEYBOARD_BACKLIT_MAXLEVEL", "SILENT_MODE_AUTO_ENABLE", "ALS_ENABLE",
                            "SILENTMODECHANGE", "KBDBACKLITCHANGE"})
        Set(key, 0);
}

int Controller_GENDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_GENDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

bool Controller_GENDlg::Offered(const char* flag, const char* state) const {
    return Key(flag) == 1 && Key(state) != kNotSupported;
}

// wParam names the control and lParam carries its new value: a level for the bars, an option for
// the silent rows, a state for the switches.
LRESULT Controller_GENDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM lParam) {
    const int value = static_cast<int>(lParam);
    switch (code) {
        case WM_INITDIALOG:
            Initialise();
            Set("GEN_INITIALIZE", 1);
            break;
        case PageViewFrame::kShown:
            if (wParam == 1) {
                ReadFeatures();
                UpdateControls();
            }
            break;
        case View_GENDlg::kUacLevelCode: SetUacLevel(value); break;
        case View_GENDlg::kKeyboardBarCode:
            if (wParam == View_GENDlg::kKeyboardLevelBar) SetKeyboardLevel(value);
            if (wParam == View_GENDlg::kKeyboardIdleBar) SetKeyboardIdle(value);
            break;
        case PageViewFrame::kButtonClick:
            if (wParam == View_GENDlg::kSilentOptionId) SetSilentOption(value);
            if (wParam == View_GENDlg::kDefaultButton) RestoreDefaults();
            if (wParam == View_GENDlg::kHelpButton) OpenHelp();
            break;
        case PageViewFrame::kSwitchChange:
            switch (wParam) {
                case View_GENDlg::kSilentSwitch: SetSilentMode(value); break;
                case View_GENDlg::kBleSwitch:
                    SetSwitchFeature("BATTERY_LIFE_EXTEND_ENABLE", value, L"CmdBatteryLifeExtend::OnEnable",
                                     L"CmdBatteryLifeExtend::OnDisable");
                    break;
                case View_GENDlg::kUsbSwitch:
                    SetSwitchFeature("CHARGEABLE_USB_ENABLE", value, L"CmdChargeableUSB::OnEnable",
                                     L"CmdChargeableUSB::OnDisable");
                    break;
                case View_GENDlg::kFfsrSwitch: SetFfsr(value); break;
                default: break;
            }
            break;
        default: break;
    }
    return 0;
}

void Controller_GENDlg::OnModelUpdate(Subject*) {
    if (Key("SILENTMODECHANGE") == 1) {
        ReadSilentMode();
        UpdateSilentControls();
    } else if (Key("KBDBACKLITCHANGE") == 1) {
        ReadKeyboardBacklight();
        UpdateKeyboardControls();
    }
}

// ---------------------------------------------------------------- initialisation

void Controller_GENDlg::Initialise() {
    m_pPage->LoadSectionImages();
    m_pPage->CreatePageButtons();
    const bool administrator = Key("USERPRIV") == kAdministrator;
    // Flags are set first because ReadFeatures asks only for features whose flag is 1. The section
    // table then needs those readings, both for its state tests and for the silent mode height.
    for (const char* flag : {"GEN_CHARUSB", "GEN_BLE", "GEN_SILENT", "GEN_KBDBACKLIT"}) Set(flag, 1);
    Set("GEN_UAC", administrator ? 1 : 0);
    Set("GEN_FFSR", administrator ? 1 : 0);
    ReadFeatures();

    // Without administrator rights, with the other four features supported and SILENT_MODE_OLD at
    // 0, the heights are 141 + 141 + 141 + 251 = 674, plus four gaps below kFirstSectionY. With
    // SILENT_MODE_OLD at 1 the silent section takes 241 and the sum is 774.
    const struct {
        const char* flag;
        const char* state;  // null: the flag alone decides
        int id;
        int height;
    } sections[] = {
        {"GEN_CHARUSB", "CHARGEABLE_USB_ENABLE", View_GENDlg::kUsbSection, kUsbHeight},
        {"GEN_BLE", "BATTERY_LIFE_EXTEND_ENABLE", View_GENDlg::kBleSection, kBleHeight},
        {"GEN_SILENT", "SILENT_MODE_ENABLE", View_GENDlg::kSilentSection,
         Key("SILENT_MODE_OLD") == 1 ? kSilentWithOptionsHeight : kSilentHeight},
        {"GEN_KBDBACKLIT", "KEYBOARD_BACKLIT_ENABLE", View_GENDlg::kKeyboardSection, kKeyboardHeight},
        {"GEN_UAC", nullptr, View_GENDlg::kUacSection, kUacHeight},
        {"GEN_FFSR", "FFSR_ENABLE", View_GENDlg::kFfsrSection, kFfsrHeight},
    };
    bool silentAdded = false;
    int contentHeight = CViewContents_BaseDlg::kFirstSectionY;
    for (const auto& s : sections) {
        // The s.state test comes before the reading so that the null state of the UAC row never
        // reaches Key.
        if (Key(s.flag) != 1 || (s.state && Key(s.state) == kNotSupported)) continue;
        m_pPage->AddSection(s.id, s.height);
        contentHeight += s.height + CViewContents_BaseDlg::kSectionGap;
        silentAdded = silentAdded || s.id == View_GENDlg::kSilentSection;
    }
    m_pPage->m_nVContentsSize = contentHeight;
    m_pPage->CreateSections();
    // The view made the options only for a notebook with the option menu in
    // its BIOS interface; they stay hidden without it.
    if (silentAdded && Key("SILENT_MODE_OLD") != 0) {
        const int show = Key("SILENT_MODE_AUTO_ENABLE") != 0 ? SW_SHOW : SW_HIDE;
        for (bool automatic : {true, false}) {
            CRadioButton& option = m_pPage->SilentOption(automatic);
            if (option.m_hWnd) option.ShowWindow(show);
        }
    }
}

// ---------------------------------------------------------------- reading

void Controller_GENDlg::ReadSilentMode() {
    const ovelapi::NamedCommand info = Push(L"CmdSilentMode::GetInformation");
    Set("SILENT_MODE_ENABLE", info.Result(0, kNotSupported));
    Set("SILENT_MODE_OLD", info.Result(1, kNotSupported));
    Set("SILENT_MODE_AUTO", info.Result(2, kNotSupported));
    // Whether the option menu exists comes from a second command. Without an answer it counts as
    // missing, so Initialise hides the options and UpdateSilentControls disables them.
    Set("SILENT_MODE_AUTO_ENABLE", Push(L"CmdSupportSilentMenu::GetMenuExistStatus").Result(0, 0));
}

void Controller_GENDlg::ReadKeyboardBacklight() {
    const ovelapi::NamedCommand info = Push(L"CmdKeyBoardBacklit::GetInformation");
    Set("KEYBOARD_BACKLIT_ENABLE", info.Result(0, kNotSupported));
    Set("KEYBOARD_BACKLIT_CURRENTLEVEL", info.Result(1, 0));
    Set("KEYBOARD_BACKLIT_MAXLEVEL", info.Result(2, 0));
    Set("KEYBOARD_BACKLIT_IDLE", info.Result(3, 0));
}

// The fallbacks decide what a command without an answer means. USB charging and battery life
// extension fall back to 0 and stay offered as off; silent mode, the keyboard light and FFSR fall
// back to 2 and count as not supported. UAC falls back to 0, a level that RestoreDefaults does not
// touch.
void Controller_GENDlg::ReadFeatures() {
    if (Key("GEN_CHARUSB") == 1)
        Set("CHARGEABLE_USB_ENABLE", Push(L"CmdChargeableUSB::GetStatus").Result(0, 0));
    if (Key("GEN_BLE") == 1)
        Set("BATTERY_LIFE_EXTEND_ENABLE", Push(L"CmdBatteryLifeExtend::GetStatus").Result(0, 0));
    if (Key("GEN_SILENT") == 1) ReadSilentMode();
    if (Key("GEN_KBDBACKLIT") == 1) ReadKeyboardBacklight();
    if (Key("GEN_UAC") == 1) Set("UAC_LEVEL", Push(L"CmdUAC::GetLevel").Result(0, 0));
    if (Key("GEN_FFSR") == 1) Set("FFSR_ENABLE", Push(L"CmdFFSR::GetStatus").Result(0, kNotSupported));
    Set("ALS_ENABLE", Push(L"CmdPCInfo::GetAmbientLightSensorSupport").Result(0, kNotSupported));
}

// ---------------------------------------------------------------- controls

void Controller_GENDlg::UpdateControls() {
    UpdateSwitch("GEN_CHARUSB", "CHARGEABLE_USB_ENABLE", View_GENDlg::kUsbSwitch);
    UpdateSwitch("GEN_BLE", "BATTERY_LIFE_EXTEND_ENABLE", View_GENDlg::kBleSwitch);
    UpdateSilentControls();
    UpdateKeyboardControls();
    UpdateUacControls();
    UpdateSwitch("GEN_FFSR", "FFSR_ENABLE", View_GENDlg::kFfsrSwitch);
}

void Controller_GENDlg::UpdateSwitch(const char* flag, const char* state, UINT id) {
    if (!Offered(flag, state)) return;
    if (CSlideButton* button = m_pPage->Switch(id)) button->SetCheck(Key(state));
}

// The switch follows SILENT_MODE_ENABLE, and the two options can be used only while it is on and
// the option menu exists. The rest depends on Shiftora: without it the radio checks are set here,
// with it they are left alone and the switch itself can be used only in mode 0.
void Controller_GENDlg::UpdateSilentControls() {
    if (!Offered("GEN_SILENT", "SILENT_MODE_ENABLE")) return;
    const int enabled = Key("SILENT_MODE_ENABLE");
    CSlideButton* button = m_pPage->Switch(View_GENDlg::kSilentSwitch);
    if (button) button->SetCheck(enabled);
    CRadioButton& automatic = m_pPage->SilentOption(true);
    CRadioButton& low = m_pPage->SilentOption(false);
    const BOOL optionsOn = enabled != 0 && Key("SILENT_MODE_AUTO_ENABLE") != 0;
    for (CRadioButton* option : {&automatic, &low})
        if (option->m_hWnd) option->EnableWindow(optionsOn);
    if (!IsShiftoraInstalled()) {
        // Enabled 1 with SILENT_MODE_AUTO 1 checks the automatic option, enabled 1 with any other
        // value the low one, and enabled 0 clears both.
        int autoCheck = BST_UNCHECKED, lowCheck = BST_UNCHECKED;
        if (enabled == 1) {
            const bool isAuto = Key("SILENT_MODE_AUTO") == 1;
            autoCheck = isAuto ? BST_CHECKED : BST_UNCHECKED;
            lowCheck = isAuto ? BST_UNCHECKED : BST_CHECKED;
        }
        if (enabled == 1 || enabled == 0) {
            if (automatic.m_hWnd) automatic.SendMessage(BM_SETCHECK, autoCheck);
            if (low.m_hWnd) low.SendMessage(BM_SETCHECK, lowCheck);
        }
    } else if (button && button->m_hWnd) {
        button->EnableWindow(ReadShiftoraCurrentMode() == 0);
    }
}

void Controller_GENDlg::UpdateKeyboardControls() {
    if (!Offered("GEN_KBDBACKLIT", "KEYBOARD_BACKLIT_ENABLE")) return;
    // With Shiftora installed the engine can report a lit level while the model says 0. A level
    // from 1 to 8 is then pushed back to the engine as the brightness to set; 0 or a value above 8
    // is ignored.
    if (IsShiftoraInstalled()) {
        const int current = Push(L"CmdKeyBoardBacklit::GetBrightnessCurrentLevel").Result(0, 0);
        if (current >= 1 && current <= 8 && Key("KEYBOARD_BACKLIT_CURRENTLEVEL") == 0)
            Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {current, 0});
    }
    const struct {
        CArProgressBar_KBD* bar;
        int value;
    } bars[] = {{m_pPage->KeyboardLevelBar(), Key("KEYBOARD_BACKLIT_CURRENTLEVEL")},
                {m_pPage->KeyboardIdleBar(), Key("KEYBOARD_BACKLIT_IDLE")}};
    for (const auto& b : bars) {
        if (!b.bar) continue;
        b.bar->m_nValue = std::max(0, b.value);
        b.bar->SetPos();
    }
}

void Controller_GENDlg::UpdateUacControls() {
    if (Key("GEN_UAC") != 1) return;
    const int level = Key("UAC_LEVEL");
    m_pPage->SetUacLevel(level);
    for (const UacTexts& t : kUacTexts)
        if (t.level == level) m_pPage->SetUacTexts(LoadLanguageString(t.first), LoadLanguageString(t.second));
    m_pPage->RedrawUacTexts();
}

// ---------------------------------------------------------------- changes

void Controller_GENDlg::SetSwitchFeature(const char* state, int value, const wchar_t* on, const wchar_t* off) {
    Set(state, value);
    Push(value != 0 ? on : off);
}

void Controller_GENDlg::SetSilentMode(int state) {
    Set("SILENT_MODE_ENABLE", state);
    Push(state != 0 ? L"CmdSilentMode::OnEnable" : L"CmdSilentMode::OnDisable");
    UpdateSilentControls();
}

void Controller_GENDlg::SetSilentOption(int option) {
    Push(L"CmdSilentMode::onRadioButton", {option});
    Set("SILENT_MODE_AUTO", option);
    m_pPage->SetSilentModeOption(option);
}

void Controller_GENDlg::SetKeyboardLevel(int level) {
    Set("KEYBOARD_BACKLIT_CURRENTLEVEL", level);
    Push(L"CmdKeyBoardBacklit::OnSetBrightnessLevel", {level, 0});
}

void Controller_GENDlg::SetKeyboardIdle(int level) { Push(L"CmdKeyBoardBacklit::onSetIdleLevel", {level}); }

void Controller_GENDlg::SetUacLevel(int level) {
    // The bar reports every level it is set to: an equal one ends the echo.
    if (level == Key("UAC_LEVEL")) return;
    // Stored before UpdateUacControls moves the bar: the level the bar then reports equals the
    // key, and the echo ends at the test above. Stored later, the echo would push the level again.
    Set("UAC_LEVEL", level);
    Push(L"CmdUAC::SetLevel", {level});
    UpdateUacControls();
}

// Passes the present state to SetHiberOffStatus before the change, then makes the change behind
// the wait popup. Afterwards the state is read again and the switch set from that reading, so the
// control shows what the engine holds and not what was asked for. Going from 0 to on, the pushes
// are status, hiber-off with 0, enable, status.
void Controller_GENDlg::SetFfsr(int state) {
    const OVELAPI_HANDLE change = OVELAPI_GetCommand(state == 1 ? L"CmdFFSR::OnEnable" : L"CmdFFSR::OnDisable");
    const int before = Push(L"CmdFFSR::GetStatus").Result(0, kNotSupported);
    Set("FFSR_ENABLE", before);
    if (before == 1 || before == 0) Push(L"CmdFastOn::SetHiberOffStatus", {before});
    SettingsHubDlg* main = CurrentMainDialog();
    if (main && !main->WaitPopup()) main->CreateWaitPopup();
    if (change) OVELAPI_PushCommand(change);
    // Fetched again because the main dialog may have gone during the push, and the pointer from
    // before must not be used then.
    main = CurrentMainDialog();
    if (main && main->WaitPopup()) main->DestroyWaitPopup();
    Set("FFSR_ENABLE", Push(L"CmdFFSR::GetStatus").Result(0, kNotSupported));
    if (CSlideButton* button = m_pPage->Switch(View_GENDlg::kFfsrSwitch)) button->SetCheck(Key("FFSR_ENABLE"));
    if (ShowMessagePopup(LoadLanguageString(L"S_GEN_UAC_POPUP_DESC2")) == IDOK) ForceRestartSystem();
}

// Changes only what the page offers: silent mode, battery life extension and USB charging go off,
// UAC goes to 2 and the keyboard light to a level that depends on its maximum. FFSR is left alone.
// SetSilentMode redraws its own controls, while the two plain switches need UpdateSwitch, since
// SetSwitchFeature does not touch the control.
void Controller_GENDlg::RestoreDefaults() {
    if (ShowMessagePopup(LoadLanguageString(L"S_COMMON_DEFAULT_DESC")) != IDOK) return;
    if (Offered("GEN_SILENT", "SILENT_MODE_ENABLE")) SetSilentMode(0);
    if (Offered("GEN_BLE", "BATTERY_LIFE_EXTEND_ENABLE")) {
        SetSwitchFeature("BATTERY_LIFE_EXTEND_ENABLE", 0, L"CmdBatteryLifeExtend::OnEnable",
                         L"CmdBatteryLifeExtend::OnDisable");
        UpdateSwitch("GEN_BLE", "BATTERY_LIFE_EXTEND_ENABLE", View_GENDlg::kBleSwitch);
    }
    if (Offered("GEN_CHARUSB", "CHARGEABLE_USB_ENABLE")) {
        SetSwitchFeature("CHARGEABLE_USB_ENABLE", 0, L"CmdChargeableUSB::OnEnable", L"CmdChargeableUSB::OnDisable");
        UpdateSwitch("GEN_CHARUSB", "CHARGEABLE_USB_ENABLE", View_GENDlg::kUsbSwitch);
    }
    if (Key("GEN_UAC") == 1 && Key("UAC_LEVEL") > 0) {
        SetUacLevel(kDefaultUacLevel);
        // SetUacLevel returns early when the level is 2 already, so the controls are redrawn here
        // in either case.
        UpdateUacControls();
    }
    if (Offered("GEN_KBDBACKLIT", "KEYBOARD_BACKLIT_ENABLE")) {
        // A maximum of 5 gives level 3; any other maximum, including the fallback 0, gives 8.
        SetKeyboardLevel(Key("KEYBOARD_BACKLIT_MAXLEVEL") == 5 ? 3 : 8);
        Push(L"CmdKeyBoardBacklit::onSetIdleLevel", {kDefaultIdleLevel});
        UpdateKeyboardControls();
    }
}

void Controller_GENDlg::OpenHelp() {
    ShowHelp(1);
}
