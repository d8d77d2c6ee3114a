/*
 * Connects the fast boot page to the engine through the page model: readings fill the keys, the
 * sections and options are drawn from the keys, and clicks write a key and push a command. Build
 * has to run first, as it sets the three FB_ flags that Refresh, Default and the popup paths test.
 * A shown message with 1 then reads and redraws again. The options popup can be opened by the
 * page's button or by a posted request, and both end in Advanced, which lets one popup run at a
 * time.
 */
#include "Controller_FBDlg.h"

#include "PopupFastDlg.h"
#include "SettingsHubDlg.h"
#include "View_FBDlg.h"
#include "hub_module.h"
#include "hub_utils.h"

#include <ovelapi/named_command.h>
#include <ovelapi/ovelapi.h>

#include <cstdio>

namespace {

using ovelapi::Push;

// The same number as kAdministrator on a different scale: this one is a feature state beside 0 for
// off and 1 for on, the other a USERPRIV value.
constexpr int kNotSupported = 2;
constexpr int kAdministrator = 2;

}  // namespace

Controller_FBDlg::Controller_FBDlg(View_FBDlg* view) : Controller(view), m_pPage(view) { Set("FB_INITIALIZE", 0); }

int Controller_FBDlg::Key(const char* key) const {
    int value = 0;
    if (const Model* model = GetModel()) model->getValue(key, value);
    return value;
}

void Controller_FBDlg::Set(const char* key, int value) {
    if (Model* model = GetModel()) model->SetValue(key, value);
}

LRESULT Controller_FBDlg::OnMsg(HWND, UINT code, WPARAM wParam, LPARAM) {
    switch (code) {
        case WM_INITDIALOG: Build(); break;
        case PageViewFrame::kShown:
            if (wParam == 1) Refresh();
            break;
        case PageViewFrame::kButtonClick:
            switch (wParam) {
                case View_FBDlg::kFastBootOn:
                    Set("FASTBOOT_ENABLE", 1);
                    Push(L"CmdFastBoot::OnEnable");
                    break;
                case View_FBDlg::kFastBootOff:
                    Set("FASTBOOT_ENABLE", 0);
                    Push(L"CmdFastBoot::OnDisable");
                    break;
                case View_FBDlg::kFastOnShutdown: SetFastOnMode(0); break;
                case View_FBDlg::kWindowsSetting: SetFastOnMode(1); break;
                case View_FBDlg::kAskEveryTime: SetFastOnMode(2); break;
                case View_FBDlg::kFastStartOn:
                    Set("FASTSTART_ENABLE", 1);
                    Push(L"CmdFastStart::OnEnable");
                    break;
                case View_FBDlg::kFastStartOff:
                    Set("FASTSTART_ENABLE", 0);
                    Push(L"CmdFastStart::OnDisable");
                    break;
                case View_FBDlg::kAdvancedButton: Advanced(); break;
                case View_FBDlg::kDefaultButton: Default(); break;
                case View_FBDlg::kHelpButton:
                    ShowHelp(View_FBDlg::kPageId);
                    break;
                default: break;
            }
            break;
        default: break;
    }
    return 0;
}

// Flags come first, then the readings they allow, then the sections, because the section tests use
// both. With a USERPRIV other than 2 all three flags are 0, no section is added and the height
// stays at kFirstSectionY.
void Controller_FBDlg::Build() {
    m_pPage->CreatePageButtons();
    const int privilege = Key("USERPRIV");
    wchar_t line[80];
    std::swprintf(line, 80, L"Controller_Root::initialize() : USERPRIV : %d\n", privilege);
    ::OutputDebugStringW(line);
    const int offered = privilege == kAdministrator ? 1 : 0;
    Set("FB_FASTBOOT", offered);
    Set("FB_FASTON", offered);
    Set("FB_FASTSTART", offered);
    if (Key("FB_FASTBOOT") == 1) ReadFastBoot();
    if (Key("FB_FASTON") == 1) ReadFastOn();
    if (Key("FB_FASTSTART") == 1) ReadFastStart();

    m_pPage->m_Sections.clear();
    if (Key("FB_FASTBOOT") == 1) m_pPage->AddSection(View_FBDlg::kFastBootSection, 280);
    if (Key("FB_FASTON") == 1 && Key("FASTON_BIOS_SUPPORT") != 0)
        m_pPage->AddSection(View_FBDlg::kPowerButtonSection, 280);
    if (Key("FB_FASTSTART") == 1 && Key("FASTSTART_ENABLE") != kNotSupported)
        m_pPage->AddSection(View_FBDlg::kFastStartSection, 225);
    // Each section adds its height and one gap: all three give 280 + 280 + 225 = 785 plus three
    // gaps.
    int height = CViewContents_BaseDlg::kFirstSectionY;
    for (const SectionEntry& s : m_pPage->m_Sections) height += s.height + CViewContents_BaseDlg::kSectionGap;
    m_pPage->m_nVContentsSize = height;
    m_pPage->CreateSections();
    if (Key("FB_FASTON") == 1) UpdatePowerButtonCaption();
    Set("FB_INITIALIZE", 1);
}

void Controller_FBDlg::Refresh() {
    if (Key("FB_FASTBOOT") == 1) ReadFastBoot();
    if (Key("FB_FASTON") == 1) ReadFastOn();
    if (Key("FB_FASTSTART") == 1) ReadFastStart();
    if (Key("FB_FASTBOOT") == 1) UpdateFastBootOption();
    if (Key("FB_FASTON") == 1) UpdatePowerButtonOption();
    if (Key("FB_FASTSTART") == 1) UpdateFastStartOption();
    // UpdatePowerButtonOption has overwritten FASTON_CHOOSE_OPTION and, for modes 0 and 1,
    // FASTON_DONOTASK_FLAG. This second reading puts the engine's values back before the caption
    // is drawn.
    if (Key("FB_FASTON") == 1) {
        ReadFastOn();
        UpdatePowerButtonCaption();
    }
}

void Controller_FBDlg::ReadFastBoot() {
    const ovelapi::NamedCommand info = Push(L"CmdFastBoot::GetInformation");
    Set("FASTBOOT_ENABLE", info.Result(0, -1));
    Set("FASTBOOT_FASTBIOS_ENABLE", info.Result(1, kNotSupported));
    Set("FASTBOOT_FASTBIOS_REG_ENABLE", info.Result(2, kNotSupported));
    Set("FASTBOOT_WINANI_ENABLE", info.Result(3, 0));
}

void Controller_FBDlg::ReadFastOn() {
    const ovelapi::NamedCommand info = Push(L"CmdFastOn::GetInformation");
    Set("FASTON_MODE", info.Result(0, -1));
    Set("FASTON_BIOS_SUPPORT", info.Result(1, kNotSupported));
    Set("FASTON_DONOTASK_FLAG", info.Result(2, 0));
    Set("FASTON_CHOOSE_OPTION", info.Result(3, 1));
    Set("FASTON_WINDOWMODE_TEXT", info.Result(4, 0));
}

void Controller_FBDlg::ReadFastStart() {
    Set("FASTSTART_ENABLE", Push(L"CmdFastStart::GetStatus").Result(0, kNotSupported));
}

// Any state but 1 counts as off and is written back as 0, for example the -1 that ReadFastBoot
// stores when the command gives no result. The advanced button is enabled only while fast boot is
// on.
void Controller_FBDlg::UpdateFastBootOption() {
    const bool on = Key("FASTBOOT_ENABLE") == 1;
    m_pPage->SelectOption(on ? View_FBDlg::kFastBootOn : View_FBDlg::kFastBootOff);
    m_pPage->EnableAdvanced(on);
    Set("FASTBOOT_ENABLE", on ? 1 : 0);
}

// Mode 2 leaves FASTON_DONOTASK_FLAG as it was read, while 0 and 1 set it to 1. Any other mode,
// such as the fallback -1, selects no row and changes no key.
void Controller_FBDlg::UpdatePowerButtonOption() {
    if (Key("FASTON_BIOS_SUPPORT") == 0) return;
    switch (Key("FASTON_MODE")) {
        case 0:
            m_pPage->SelectOption(View_FBDlg::kFastOnShutdown);
            Set("FASTON_MODE", 0);
            Set("FASTON_DONOTASK_FLAG", 1);
            Set("FASTON_CHOOSE_OPTION", 1);
            break;
        case 1:
            m_pPage->SelectOption(View_FBDlg::kWindowsSetting);
            Set("FASTON_MODE", 1);
            Set("FASTON_DONOTASK_FLAG", 1);
            Set("FASTON_CHOOSE_OPTION", 0);
            break;
        case 2:
            m_pPage->SelectOption(View_FBDlg::kAskEveryTime);
            Set("FASTON_MODE", 2);
            Set("FASTON_CHOOSE_OPTION", 0);
            break;
        default: break;
    }
}

void Controller_FBDlg::UpdateFastStartOption() {
    if (Key("FASTSTART_ENABLE") == kNotSupported) return;
    const bool on = Key("FASTSTART_ENABLE") == 1;
    m_pPage->SelectOption(on ? View_FBDlg::kFastStartOn : View_FBDlg::kFastStartOff);
    Set("FASTSTART_ENABLE", on ? 1 : 0);
}

void Controller_FBDlg::UpdatePowerButtonCaption() {
    if (Key("FASTON_BIOS_SUPPORT") == 0) return;
    static const wchar_t* const kCaptions[] = {L"S_POWER_BUTTON_WINDEFAULT_DONOTHING", L"S_POWER_BUTTON_WINDEFAULT_SLEEP",
                                               L"S_POWER_BUTTON_WINDEFAULT_HIBERNATE",
                                               L"S_POWER_BUTTON_WINDEFAULT_SHUTDOWN"};
    // Actions 0 to 3 index kCaptions, so 2 gives the hibernate text. A value such as -1 or 4 would
    // fall outside the array and takes the sleep text instead.
    const int action = Key("FASTON_WINDOWMODE_TEXT");
    const wchar_t* key = action >= 0 && action <= 3 ? kCaptions[action] : L"S_POWER_BUTTON_WINDEFAULT_SLEEP";
    m_pPage->SetWindowsSettingCaption(LoadLanguageString(key));
}

void Controller_FBDlg::SetFastOnMode(int mode) {
    if (const OVELAPI_HANDLE set = OVELAPI_GetCommand(L"CmdFastOn::SetFastOnMode")) {
        OVELAPI_SetParamValue(set, 0, mode);
        OVELAPI_PushCommand(set);
    }
    Set("FASTON_MODE", mode);
}

// A request counts only when FB_ADVANCED is set and fast boot is both offered and on. Several
// updates before the posted message arrives lead to one post, as m_bAdvancedPosted stays set until
// OnAdvancedRequest.
void Controller_FBDlg::OnModelUpdate(Subject*) {
    if (Key("FB_ADVANCED") == 0 || Key("FASTBOOT_ENABLE") != 1 || Key("FB_FASTBOOT") != 1) return;
    // The request comes inside a message another program sent and waits on:
    // the popup opens once that message has returned, and only one at a time.
    if (m_bOptionsOpen || m_bAdvancedPosted) return;
    m_bAdvancedPosted = true;
    m_pPage->PostAdvancedRequest();
}

// The flag is cleared first so that a later request can be posted even when this one is dropped.
// The state is tested anew because fast boot may have been switched off, or the popup opened by
// the button, since the post.
void Controller_FBDlg::OnAdvancedRequest() {
    m_bAdvancedPosted = false;
    if (m_bOptionsOpen || Key("FASTBOOT_ENABLE") != 1 || Key("FB_FASTBOOT") != 1) return;
    Advanced();
}

// The popup works on a model of its own, filled from fresh readings. After IDOK the page takes the
// new values from the engine, not from that model; any other result leaves the page's options as
// they were drawn.
void Controller_FBDlg::Advanced() {
    if (m_bOptionsOpen) return;
    ReadFastBoot();
    INT_PTR result = 0;
    {
        Model model;
        model.SetValue("FASTBIOSMODE", Key("FASTBOOT_FASTBIOS_ENABLE"));
        model.SetValue("FASTWINANIMODE", Key("FASTBOOT_WINANI_ENABLE"));
        SettingsHubDlg* main = CurrentMainDialog();
        if (main) main->EnterModalPopup();
        m_bOptionsOpen = true;
        {
            CPopupFastDlg popup(&model);
            result = popup.DoModal();
        }
        m_bOptionsOpen = false;
        // Messages are handled while the popup is open, so the main dialog may have gone or been
        // replaced. Comparing the pointers keeps LeaveModalPopup from being called on the old one.
        if (main && main == CurrentMainDialog()) main->LeaveModalPopup();
    }
    if (result != IDOK) return;
    const ovelapi::NamedCommand info = Push(L"CmdFastBoot::GetInformation");
    Set("FASTBOOT_ENABLE", info.Result(0, -1));
    if (Key("FASTBOOT_FASTBIOS_ENABLE") != kNotSupported)
        Set("FASTBOOT_FASTBIOS_ENABLE", info.Result(1, kNotSupported));
    Set("FASTBOOT_WINANI_ENABLE", info.Result(3, 0));
    UpdateFastBootOption();
}

// Goes on only when the user answers 1, the value of IDOK. A feature is reset only if the page
// offers it: fast boot goes off, with its keys written here, and the power button goes to mode 2.
void Controller_FBDlg::Default() {
    if (ShowMessagePopup(LoadLanguageString(L"S_COMMON_DEFAULT_DESC")) != 1) return;
    if (Key("FB_FASTBOOT") == 1 && Key("FASTBOOT_ENABLE") != kNotSupported) {
        Push(L"CmdFastBoot::OnSetDefault");
        Set("FASTBOOT_ENABLE", 0);
        Set("FASTBOOT_FASTBIOS_ENABLE", 1);
        Set("FASTBOOT_FASTBIOS_REG_ENABLE", 1);
        Set("FASTBOOT_WINANI_ENABLE", 0);
        UpdateFastBootOption();
    }
    if (Key("FB_FASTSTART") == 1 && Key("FASTSTART_ENABLE") != kNotSupported) {
        // PCTYPE 3 turns fast start off and 1, 2 and 4 turn it on. Another type keeps the present
        // state, which is just drawn again.
        const int pcType = Key("PCTYPE");
        if (pcType == 3) {
            Set("FASTSTART_ENABLE", 0);
            Push(L"CmdFastStart::OnDisable");
        } else if (pcType == 1 || pcType == 2 || pcType == 4) {
            Set("FASTSTART_ENABLE", 1);
            Push(L"CmdFastStart::OnEnable");
        }
        UpdateFastStartOption();
    }
    if (Key("FB_FASTON") == 1 && Key("FASTON_BIOS_SUPPORT") != 0) {
        ReadFastOn();
        SetFastOnMode(2);
        UpdatePowerButtonOption();
        UpdatePowerButtonCaption();
    }
}
