/*
 * Answers, as 1 or 0, whether a settings menu exists on this PC. A probe function reads one device
 * or module, and for the status readings used here 2 means absent. Kept asks a probe once and
 * holds the answer for the life of the process, while AskedAgain runs the probe on each call and
 * overwrites the stored answer. The macro near the end ties these to the catalogue commands, whose
 * Run puts the answer in result 0. Some probes also record the status they read in state shared
 * with other modules, so a kept answer leaves that recorded status as it was too.
 */
#include <ovelcmd/network/menu_support.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/model_startup.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/display/audio_effect.h>
#include <ovelcmd/display/brightness.h>
#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/express_cache.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/system/silent_mode.h>
#include <ovelcmd/network/mobile_ap.h>
#include <ovelcmd/network/wired_network.h>

#include <hwfeat/HwFeat.h>

#include <ovel/trace.h>

namespace ovelcmd {

namespace {

// Kept answers outside OVELCMD_Init's table: first worked out at the first
// request.
MenuSupport g_wireless_menu;
MenuSupport g_hotspot_menu;

// A slot filled earlier, for instance at start-up, is answered without calling the probe.
// SetMenuSupport writes the same table entry that slot refers to, so the return line sees the
// fresh value.
int Kept(MenuEntry entry, int (*probe)() noexcept) noexcept {
    MenuSupport& slot = MenuSupportEntry(entry);
    if (!slot.filled) SetMenuSupport(entry, probe());
    return slot.supported;
}

// The same rule for a slot outside the table. Here the answer is normalised on the spot: a probe
// that returns 5 is stored as 1.
int Kept(MenuSupport& slot, int (*probe)() noexcept) noexcept {
    if (!slot.filled) {
        slot.supported = probe() != 0 ? 1 : 0;
        slot.filled = true;
    }
    return slot.supported;
}

// For answers that may change while the engine runs. The table entry is still written, so other
// readers of the table see the newest answer.
int AskedAgain(MenuEntry entry, int (*probe)() noexcept) noexcept {
    SetMenuSupport(entry, probe());
    return MenuSupportEntry(entry).supported;
}

// Kept takes a noexcept function, and an exception that left one would end the process. A failure
// therefore counts as "no menu", and since Kept stores that 0, the query is not tried again.
int EcoModeProbe() noexcept {
    try {
        return IsEcoModeMenuSupported();
    } catch (...) {
        ovel::Trace(L"EcoModeProbe: failed (exception)\n");
        return 0;
    }
}

}  // namespace

// ---- Status sources ------------------------------------------------------------------

// The Bluetooth and 3G states are the radio family's.

int GetHotspotState() noexcept { return HotspotMenuState(); }

// Reads the touch screen and also leaves the result in TouchScreenStatus, so other readers of that
// state follow the last probe.
int ProbeTouchScreen() noexcept {
    const int status = ReadTouchScreenStatus();
    TouchScreenStatus() = status;
    return status;
}

// ---- Probes ------------------------------------------------------------------------------

int IsIrstMenuSupported() noexcept { return GetFfsrStatus(FfsrTirnInterface()) != 2 ? 1 : 0; }
// A chassis kind other than desktop, an undetermined one included, gets the menu.
int IsColourMenuSupported() noexcept { return ChassisKind() != kChassisDesktop ? 1 : 0; }

// The menu exists when the feature does, whether it is on or off: a status of 0 or 1 answers 1,
// and 2 answers 0.
int IsBLEMenuSupported() noexcept {
    int status = 2;
    // A return of 0 is a failed query. What it left in status is then replaced by 2, so a failure
    // reads as absent both here and in BatteryLifeExtenderStatus.
    if (GetBatteryLifeExtenderEnableStatus(&status) == 0) status = 2;
    BatteryLifeExtenderStatus() = status;
    return status != 2 ? 1 : 0;
}

// Follows the same steps as the battery life extender probe, with its own recorded status.
int IsChargeableUSBMenuSupported() noexcept {
    int status = 2;
    if (GetChargeableUSBEnableStatus(&status) == 0) status = 2;
    ChargeableUsbStatus() = status;
    return status != 2 ? 1 : 0;
}

int IsWifiMenuSupported() noexcept { return GetWirelessLanStatus() != 2 ? 1 : 0; }

// Both radios are asked before the answers are joined. Folding the two calls into one || would
// skip the modem query whenever Bluetooth is present.
int IsWirelessMenuSupported() noexcept {
    const bool bluetooth = RefreshBluetoothState() != 2;
    const bool modem = GetModem3GStatus() != 2;
    return bluetooth || modem ? 1 : 0;
}

// RefreshWiredAdapter reports success as 0, so the test is the reverse of a usual truth value.
int IsWiredMenuSupported() noexcept { return RefreshWiredAdapter() == 0 ? 1 : 0; }

// A hotspot needs the wireless LAN as well as its own support: if either reads 2, the menu is
// absent. The hotspot state is queried even on a PC without wireless LAN.
int IsHotspotMenuSupported() noexcept {
    const int hotspot = GetHotspotState();
    return GetWirelessLanStatus() != 2 && hotspot != 2 ? 1 : 0;
}

// The menu is for PCs whose brightness goes through a BIOS mode. With mode 3 and no WMI control
// the answer is 1; WMI control or mode 0 makes it 0.
int IsBrightnessMenuSupported() noexcept {
    const display::BrightnessModuleState& state = display::TheBrightnessModule();
    return state.wmiBrightnessAvailable == 0 && state.biosBrightnessMode != 0 ? 1 : 0;
}

int IsAurivoxMenuSupported() noexcept {
    try {
        return display::CheckAurivoxSupport();
    } catch (...) {
        ovel::Trace(L"IsAurivoxMenuSupported: failed (exception)\n");
        return 0;
    }
}

// The BIOS touchpad query belongs to the touchpad module; without it the
// touchpad counts as absent.
int IsTouchpadMenuSupported() noexcept {
    // The accepted values are listed one by one, so 2 and unexpected values such as -1 count as
    // absent.
    const int status = GetTouchpadStatus();
    return status == 0 || status == 1 || status == 3 ? 1 : 0;
}

// Goes through ProbeTouchScreen, so a first request also refreshes TouchScreenStatus. Once the
// answer is kept, later menu requests leave that status alone.
int IsTouchScreenMenuSupported() noexcept { return ProbeTouchScreen() != 2 ? 1 : 0; }

}  // namespace ovelcmd

using namespace ovelcmd;

// The answer expression is pasted into Run, so it is evaluated when the command runs and not when
// it is built. The commas inside Kept(...) are shielded by its parentheses; a bare comma would
// split the macro argument.
#define OVELCMD_MENU_PROBE_BODY(Family, answer)                                                   \
    Family::GetMenuExistStatus::GetMenuExistStatus() {                                            \
        SetDesc(L"Get Menu Exist Status");                                                        \
        AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Exist , 0. Not Exist");          \
    }                                                                                             \
    void Family::GetMenuExistStatus::Run() { SetResult(0, answer); }

// ExpressCache and WiFi are asked again on each run, the dock chime menu is a constant 0, and the
// other menus keep their first answer. Moving a command between Kept and AskedAgain changes
// whether it notices hardware that comes or goes.
OVELCMD_MENU_PROBE_BODY(CmdSupportKbdBacklitMenu, Kept(MenuEntry::KeyboardBacklight, &IsKbdBacklitMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportSilentMenu, Kept(MenuEntry::SilentMode, &IsSilentMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportMaxPerformanceMenu, Kept(MenuEntry::MaxPerformance, &IsMaxPerformanceMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportDockChimeMenu, 0)
OVELCMD_MENU_PROBE_BODY(CmdSupportExpressCacheMenu, AskedAgain(MenuEntry::ExpressCache, &IsExpressCacheMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportIRSTMenu, Kept(MenuEntry::Irst, &IsIrstMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportEcomodeMenu, Kept(MenuEntry::EcoMode, &EcoModeProbe))
OVELCMD_MENU_PROBE_BODY(CmdSupportBLEMenu, Kept(MenuEntry::BatteryLifeExtender, &IsBLEMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportChargeableUSBMenu, Kept(MenuEntry::ChargeableUsb, &IsChargeableUSBMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportWiFiMenu, AskedAgain(MenuEntry::WiFi, &IsWifiMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportWirelessMenu, Kept(g_wireless_menu, &IsWirelessMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportWiredMenu, Kept(MenuEntry::WiredNetwork, &IsWiredMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportMobileAPMenu, Kept(g_hotspot_menu, &IsHotspotMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportBrightnessMenu, Kept(MenuEntry::Brightness, &IsBrightnessMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportColorMenu, Kept(MenuEntry::Colour, &IsColourMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportAurivoxMenu, Kept(MenuEntry::SoundEffects, &IsAurivoxMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportTouchpadMenu, Kept(MenuEntry::Touchpad, &IsTouchpadMenuSupported))
OVELCMD_MENU_PROBE_BODY(CmdSupportTouchScreenMenu, Kept(MenuEntry::TouchScreen, &IsTouchScreenMenuSupported))

CmdSupportWirelessMenu::GetBT3GExistStatus::GetBT3GExistStatus() {
    SetDesc(L"Get BT, 3G Exist Status");
    // The order of the AddResult calls fixes the indexes Run writes to: 0 for Bluetooth, 1 for 3G.
    AddResult("GET BT STATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Exist , 0. Not Exist");
    AddResult("GET 3G STATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Exist , 0. Not Exist");
}

// Asked on every run; the kept wireless answer stays as it was.
void CmdSupportWirelessMenu::GetBT3GExistStatus::Run() {
    SetResult(0, RefreshBluetoothState() != 2 ? 1 : 0);
    SetResult(1, GetModem3GStatus() != 2 ? 1 : 0);
}
