// The menu existence probes of the settings windows, the category menu
// texts and the page initialisation (Default button) commands.
//
// Families that are not in this engine yet answer "absent" here: the wired
// network library binding, the hotspot library initialisation, the audio
// effect runner and the touchpad module (status 2, menu answer 0).
#pragma once

#include <ovelcmd/network/command_class.h>
#include <ovelcmd/network/touch.h>
#include <ovelcmd/network/radio.h>
#include <ovelcmd/network/wireless_network.h>

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <atomic>
#include <string>

namespace ovelcmd {

// ---- Status sources shared by the probes and the menu texts --------------------

// The Wi-Fi status is the wireless module's GetWirelessLanStatus.
// The cached Bluetooth state (RefreshBluetoothState) and the 3G modem state
// (GetModem3GStatus) are the radio family's.
// The wired adapter's last retrieve result is the wired module's
// RefreshWiredAdapter (1 while the wired-network library is not bound).
// The hotspot state: 2 while the hotspot library is not initialised.
int GetHotspotState() noexcept;
// The audio-effect support value is the audio-effect family's
// CheckAurivoxSupport (at most 1).

// The touch screen status of the touch family (ReadTouchScreenStatus), kept
// as its TouchScreenStatus. The touchpad's is its GetTouchpadStatus.
int ProbeTouchScreen() noexcept;

// ---- Menu existence probes (1 present, 0 absent) --------------------------------

int IsIrstMenuSupported() noexcept;
int IsColourMenuSupported() noexcept;
int IsBLEMenuSupported() noexcept;
int IsChargeableUSBMenuSupported() noexcept;
int IsWifiMenuSupported() noexcept;
int IsWirelessMenuSupported() noexcept;
int IsWiredMenuSupported() noexcept;
int IsHotspotMenuSupported() noexcept;
int IsBrightnessMenuSupported() noexcept;
int IsAurivoxMenuSupported() noexcept;
int IsTouchpadMenuSupported() noexcept;
int IsTouchScreenMenuSupported() noexcept;

// ---- Category menu texts ------------------------------------------------------------

// The result of ShowSubMenu for the user's, the program's and the sub-menu's
// privilege values: 0, 1 or 2.
[[nodiscard]] int ShowSubMenuDecision(int user, int program, int subMenu) noexcept;

struct NetworkMenuTexts {
    std::string menuCount;   // Wi-Fi, wireless, wired, hotspot
    std::string menuType;    // W, B, M, R, H in decimal
    std::string detailExist; // Wi-Fi, Bluetooth, 3G, wired, hotspot
};
NetworkMenuTexts BuildNetworkMenuTexts();

}  // namespace ovelcmd

#define OVELCMD_MENU_PROBE(Family)                     \
    class Family {                                     \
    public:                                            \
        OVELCMD_NETWORK_COMMAND(GetMenuExistStatus);    \
    }

OVELCMD_MENU_PROBE(CmdSupportKbdBacklitMenu);
OVELCMD_MENU_PROBE(CmdSupportSilentMenu);
OVELCMD_MENU_PROBE(CmdSupportMaxPerformanceMenu);
OVELCMD_MENU_PROBE(CmdSupportDockChimeMenu);
OVELCMD_MENU_PROBE(CmdSupportExpressCacheMenu);
OVELCMD_MENU_PROBE(CmdSupportIRSTMenu);
OVELCMD_MENU_PROBE(CmdSupportEcomodeMenu);
OVELCMD_MENU_PROBE(CmdSupportBLEMenu);
OVELCMD_MENU_PROBE(CmdSupportChargeableUSBMenu);
OVELCMD_MENU_PROBE(CmdSupportWiFiMenu);
OVELCMD_MENU_PROBE(CmdSupportWiredMenu);
OVELCMD_MENU_PROBE(CmdSupportMobileAPMenu);
OVELCMD_MENU_PROBE(CmdSupportBrightnessMenu);
OVELCMD_MENU_PROBE(CmdSupportColorMenu);
OVELCMD_MENU_PROBE(CmdSupportAurivoxMenu);
OVELCMD_MENU_PROBE(CmdSupportTouchpadMenu);
OVELCMD_MENU_PROBE(CmdSupportTouchScreenMenu);

class CmdSupportWirelessMenu {
public:
    OVELCMD_NETWORK_COMMAND(GetMenuExistStatus);
    OVELCMD_NETWORK_COMMAND(GetBT3GExistStatus);
};

class CmdMenuInitalize {
public:
    OVELCMD_NETWORK_COMMAND(ShowSubMenu);
    OVELCMD_NETWORK_COMMAND(SupportBootMenu);
    OVELCMD_NETWORK_COMMAND(SupportNetworkMenu);
    OVELCMD_NETWORK_COMMAND(SupportSoundMenu);
    OVELCMD_NETWORK_COMMAND(SupportInputMenu);
    OVELCMD_NETWORK_COMMAND(SupportGeneralMenu);
    OVELCMD_NETWORK_COMMAND(SupportPowerMenu);
    OVELCMD_NETWORK_COMMAND(SupportDisplayMenu);
};
