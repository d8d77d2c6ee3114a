/*
 * Tells the settings windows which entries each category menu has. A command's Run gathers the
 * status of its features, lets MUI test mode override them, and stores two texts: one flag per
 * menu and the raw statuses in the same order. The network menu builds its texts in a function of
 * its own, because its statuses depend on each other and one flag covers two of them. The override
 * has to come before the texts are built.
 */
#include <ovelcmd/network/menu_support.h>
#include <ovelcmd/network/wired_network.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/display/audio_effect.h>
#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/express_cache.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/system/mui_test.h>
#include <ovelcmd/system/silent_mode.h>

#include <hwfeat/HwFeat.h>

#include <initializer_list>

namespace ovelcmd {

namespace {

// How a status says that its menu is present; the sources do not agree on one value for absent.
enum class Rule { NotTwo, NonZero, Zero };

struct SubMenu {
    int status;
    Rule rule;
};

// Under NotTwo the statuses 0 and 1 both give '1' and only 2 gives '0', so a feature that is
// present but off keeps its menu.
char Flag(const SubMenu& menu) {
    switch (menu.rule) {
        case Rule::NotTwo: return menu.status != 2 ? '1' : '0';
        case Rule::NonZero: return menu.status != 0 ? '1' : '0';
        case Rule::Zero: return menu.status == 0 ? '1' : '0';
    }
    return '0';
}

// In MUI test mode every status reads 1, so every flag is "1".
void ApplyMuiTest(std::initializer_list<int*> statuses) {
    // The pointers lead to the caller's local variables, so this must run before their values are
    // copied into the menu list.
    if (MuiTestMode() == 0) return;
    for (int* status : statuses) *status = 1;
}

// Position is the only link between a flag and its menu, so the order of the list is part of the
// result. A touchpad status of 1 and a touch screen status of 2 give the count text "10" and the
// type text "12".
void StoreMenuTexts(Command& command, std::initializer_list<SubMenu> menus) {
    std::string count;
    std::string type;
    for (const SubMenu& menu : menus) {
        count += Flag(menu);
        type += std::to_string(menu.status);
    }
    command.SetResult(0, count);
    command.SetResult(1, type);
}

// A status read whose call fails counts as 2; the status is also the one the
// feature's own commands keep.
int ReadKeptStatus(int (*read)(int*), std::atomic<int>& kept) {
    int status = 2;
    // A return of 0 means the call failed, and whatever it wrote is dropped. The kept value is set
    // before MUI test mode is applied, so the feature's own commands see the real status.
    if (read(&status) == 0) status = 2;
    kept = status;
    return status;
}

void DeclareMenuTexts(Command& command, const wchar_t* description) {
    command.SetDesc(description);
    // The order of declaration gives the result indexes: count is 0, type is 1, and the network
    // menu adds its detail text as 2.
    command.AddResult("GETMENUCOUNT", OVELCMD_TYPE_STRING, L"Result : ");
    command.AddResult("GETMENUTYPE", OVELCMD_TYPE_STRING, L"Result :");
}

}  // namespace

int ShowSubMenuDecision(int user, int program, int subMenu) noexcept {
    // For user 2 the answer is 2 only when the program value is not 1 and the sub-menu value is 1,
    // otherwise 1. For other users it is 1 only when the program value is 1 and the sub-menu value
    // is not; 2, 0, 1 gives 2, and 0, 1, 0 gives 1.
    if (user == 2) {
        if (program == 1) return 1;
        return subMenu == 1 ? 2 : 1;
    }
    if (program == 1) return subMenu == 1 ? 0 : 1;
    return 0;
}

NetworkMenuTexts BuildNetworkMenuTexts() {
    int w = GetWirelessLanStatus();
    int b = RefreshBluetoothState();
    int m = GetModem3GStatus();
    int r = RefreshWiredAdapter();
    int h = GetHotspotState();
    if (w == 2) h = 2;  // no hotspot without wireless LAN
    if (MuiTestMode() != 0) {
        // Wired is present at 0, the others at anything but 2, hence the different value. This
        // comes after the wireless LAN rule and overrides it: the texts become "1111", "11101" and
        // "11111".
        w = b = m = h = 1;
        r = 0;
    }
    auto notTwo = [](int status) { return status != 2 ? '1' : '0'; };
    NetworkMenuTexts texts;
    // Bluetooth and 3G share the second flag. With w 2, b 1, m 2 and r 1, h becomes 2 and the
    // texts are "0100" here, "01000" for the details and "21212" for the types.
    texts.menuCount = {notTwo(w), b != 2 || m != 2 ? '1' : '0', r == 0 ? '1' : '0', notTwo(h)};
    texts.detailExist = {notTwo(w), notTwo(b), notTwo(m), r == 0 ? '1' : '0', notTwo(h)};
    texts.menuType = std::to_string(w) + std::to_string(b) + std::to_string(m) + std::to_string(r) + std::to_string(h);
    return texts;
}

}  // namespace ovelcmd

using namespace ovelcmd;

CmdMenuInitalize::ShowSubMenu::ShowSubMenu() {
    SetDesc(L"Check SubMenu");
    AddParam("SHOWSUBMENU", OVELCMD_TYPE_VALUE, L"0.UserPrivilege  ");
    AddParam("PROGRAMPRIVILEGE", OVELCMD_TYPE_VALUE, L"1.ProgramPrivilege");
    AddParam("SUBMENUPRIVILEGE", OVELCMD_TYPE_VALUE, L"2.SubMenuPrivilege");
    AddResult("GETRESULE", OVELCMD_TYPE_VALUE, L"Result -1.failed 0.Success");
}

void CmdMenuInitalize::ShowSubMenu::Run() {
    int user = 0;
    int program = 0;
    int subMenu = 0;
    GetParam(0, user);
    GetParam(1, program);
    GetParam(2, subMenu);
    SetResult(0, ShowSubMenuDecision(user, program, subMenu));
}

CmdMenuInitalize::SupportBootMenu::SupportBootMenu() { DeclareMenuTexts(*this, L"Check BootMenu"); }

void CmdMenuInitalize::SupportBootMenu::Run() {
    int cache = GetExpressCacheSupport();
    int rapidStart = GetFfsrStatus(FfsrTirnInterface());
    ApplyMuiTest({&cache, &rapidStart});
    StoreMenuTexts(*this, {{cache, Rule::NotTwo}, {rapidStart, Rule::NotTwo}});
}

CmdMenuInitalize::SupportNetworkMenu::SupportNetworkMenu() {
    DeclareMenuTexts(*this, L"Check NetworkMenu");
    AddResult("GETDETAILSUBEXIST", OVELCMD_TYPE_STRING, L"Result :");
}

void CmdMenuInitalize::SupportNetworkMenu::Run() {
    const NetworkMenuTexts texts = BuildNetworkMenuTexts();
    SetResult(0, texts.menuCount);
    SetResult(1, texts.menuType);
    SetResult(2, texts.detailExist);
}

CmdMenuInitalize::SupportSoundMenu::SupportSoundMenu() { DeclareMenuTexts(*this, L"Check Aurivox"); }

void CmdMenuInitalize::SupportSoundMenu::Run() {
    int effect = display::CheckAurivoxSupport();
    ApplyMuiTest({&effect});
    // Audio effect support reads 0 when absent, so this menu goes by non-zero and not by the value
    // 2.
    StoreMenuTexts(*this, {{effect, Rule::NonZero}});
}

CmdMenuInitalize::SupportInputMenu::SupportInputMenu() { DeclareMenuTexts(*this, L"Check Input Menu"); }

void CmdMenuInitalize::SupportInputMenu::Run() {
    int touchpad = GetTouchpadStatus();
    int touchScreen = ProbeTouchScreen();
    ApplyMuiTest({&touchpad, &touchScreen});
    StoreMenuTexts(*this, {{touchpad, Rule::NotTwo}, {touchScreen, Rule::NotTwo}});
}

CmdMenuInitalize::SupportGeneralMenu::SupportGeneralMenu() { DeclareMenuTexts(*this, L"Check General Menu"); }

void CmdMenuInitalize::SupportGeneralMenu::Run() {
    int backlight = ReadKeptStatus(&GetKeyboardBacklitEnableStatus, KeyboardBacklitStatus());
    int silent = GetSilentModeSupport();
    // A kept status of 2 is final: the feature is not read again.
    int maxPerformance = MaxPerformanceStatus() == 2 ? 2 : ReadMaxPerformance();
    ApplyMuiTest({&backlight, &silent, &maxPerformance});
    StoreMenuTexts(*this, {{backlight, Rule::NotTwo}, {silent, Rule::NotTwo}, {maxPerformance, Rule::NotTwo}});
}

CmdMenuInitalize::SupportPowerMenu::SupportPowerMenu() { DeclareMenuTexts(*this, L"Check Power Menu"); }

void CmdMenuInitalize::SupportPowerMenu::Run() {
    // Stays 2, menu absent, unless eco mode is supported and the chassis is one of the three kinds
    // below. Notebooks and slates take the status from the registry, desktops from the library.
    int eco = 2;
    if (IsEcoModeSupported(ThePowerPlanModel()) == 1) {
        const int kind = ChassisKind();
        if (kind == kChassisNotebook || kind == kChassisSlate) eco = ReadEcoModeRegistry();
        else if (kind == kChassisDesktop) eco = GetEcoModeStatusFromLibrary();
    }
    int extender = ReadKeptStatus(&GetBatteryLifeExtenderEnableStatus, BatteryLifeExtenderStatus());
    int usbCharge = ReadKeptStatus(&GetChargeableUSBEnableStatus, ChargeableUsbStatus());
    ApplyMuiTest({&eco, &extender, &usbCharge});
    StoreMenuTexts(*this, {{eco, Rule::NotTwo}, {extender, Rule::NotTwo}, {usbCharge, Rule::NotTwo}});
}

CmdMenuInitalize::SupportDisplayMenu::SupportDisplayMenu() { DeclareMenuTexts(*this, L"Check Display Menu"); }

void CmdMenuInitalize::SupportDisplayMenu::Run() {
    // A desktop gives "0" in both texts, any other chassis "1"; in MUI test mode a desktop gives
    // "1" too.
    int colour = ChassisKind() == kChassisDesktop ? 0 : 1;
    ApplyMuiTest({&colour});
    StoreMenuTexts(*this, {{colour, Rule::NonZero}});
}
