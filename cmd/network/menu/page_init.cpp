/*
 * Puts the settings behind a menu page into their default state, one command per page. Most Run
 * bodies call straight into the module that owns the setting and finish at once. The brightness
 * page first chooses its values by power source and Windows version, then deals with the light
 * sensor. The dock sound page is the exception in timing: Run starts a timer and the work is done
 * on the first tick, so the command stays running until then.
 */
#include <ovelcmd/network/page_init.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/environment.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/display/audio_effect.h>
#include <ovelcmd/display/brightness.h>
#include <ovelcmd/display/colour.h>
#include <ovelcmd/display/dock_sound.h>
#include <ovelcmd/network/radio.h>
#include <ovelcmd/network/wireless_network_commands.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/engine/power_status.h>
#include <ovelcmd/system/uac_level.h>

#include <hwfeat/HwFeat.h>

namespace ovelcmd {

namespace {

// Delay before the dock sound is switched on. OnTimer stops the timer at its first tick, so this
// is a single wait and not a repeat rate.
constexpr DWORD kDockSoundTickMs = 100;
constexpr int kStandardColourMode = 0;
constexpr int kAurivoxDefaultsCode = 190;

// True when Windows reports the AC line as 1. Battery (0), unknown (255) and a failed query give
// false, so callers fall back to the battery values.
bool OnMains() {
    SYSTEM_POWER_STATUS power = {};
    return QuerySystemPowerStatus(power) && power.ACLineStatus == 1;
}

}  // namespace

}  // namespace ovelcmd

using namespace ovelcmd;

CmdPageInitialization::OnNetworkWifiInitial::OnNetworkWifiInitial() {
    SetDesc(L"Do page initialization for Network Wi-fi page.");
}

void CmdPageInitialization::OnNetworkWifiInitial::Run() { SwitchWirelessLan(1); }

CmdPageInitialization::OnNetworkWireless3GInitial::OnNetworkWireless3GInitial() {
    SetDesc(L"Do page initialization for Network Wireless(3G) page.");
}

void CmdPageInitialization::OnNetworkWireless3GInitial::Run() { SwitchModem3G(1); }

CmdPageInitialization::OnNetworkWirelessBTInitial::OnNetworkWirelessBTInitial() {
    SetDesc(L"Do page initialization for Network Wireless(BT) page.");
}

void CmdPageInitialization::OnNetworkWirelessBTInitial::Run() { SwitchBluetooth(1); }

CmdPageInitialization::OnPageDPBrightnessInitial::OnPageDPBrightnessInitial() {
    SetDesc(L"Set  OnPageDPBrightnessInitial:AC  100%,DC 40%");
}

// Version code 9 writes a power setting of 20 on mains or 8 on battery; other versions set the
// panel level to 8 or 3. These follow the 100% and 40% of the description: 8 is 40% of 20, and 3
// is the whole level nearest to 40% of 8, which is 3.2.
void CmdPageInitialization::OnPageDPBrightnessInitial::Run() {
    const bool ac = OnMains();
    if (OsVersionCode() == 9) display::WriteBrightnessPowerSetting(ac ? 20 : 8, ac);
    else display::SetLcdBrightnessLevel(ac ? 8 : 3);

    display::BrightnessModuleState& state = display::TheBrightnessModule();
    // Starts from 2, not present, and returns to it when the query fails, so an unreadable sensor
    // is treated as a missing one.
    int sensor = 2;
    if (GetAmbientLightSensorEnableStatus(&sensor) == 0) sensor = 2;
    state.alsStatus = sensor;
    // The module state has been given the 2 by now, and nothing further is written on a PC without
    // a sensor.
    if (sensor == 2) return;
    display::WriteAlsPowerSetting(true, 0);
    // A sensor that is present but off is switched on, and the shared state is moved along with
    // it. One that already reads 1 needs neither step.
    if (sensor == 0) {
        SetAmbientLightSensorEnable(1);
        state.alsStatus = 1;
    }
    display::WriteAlsPowerSetting(false, 1);
}

CmdPageInitialization::OnPageDPColorInitial::OnPageDPColorInitial() {
    SetDesc(L"Set  OnPageDPColorInitial as Standard");
}

// ApplyDisplayColorMode leaves a desktop alone; the movie colour engine is
// switched off on every PC.
void CmdPageInitialization::OnPageDPColorInitial::Run() {
    display::ApplyDisplayColorMode(kStandardColourMode);
    display::ClearColorEngineOn();
}

CmdPageInitialization::OnPageGENKBDbacklitInitial::OnPageGENKBDbacklitInitial() {
    SetDesc(L"Set  OnPageGENKBDbacklitInitial: Tivor2(AC:3,DC:0) other(AC:8, DC:0), idle as 1 minutes");
}

void CmdPageInitialization::OnPageGENKBDbacklitInitial::Run() {
    static_cast<void>(GetPcModelName());  // loads the model information once
    // The level count doubles as the level to set: a count of 8 gives level 8. A count of 5 is the
    // special case and gives level 3.
    int level = KeyboardBacklightLevelCount();
    if (level == 5) level = 3;
    SetKeyboardBacklightLevel(level);
    SetKeyboardBacklightIdle(EngineKeyboardBacklightModel(), 2);
}

CmdPageInitialization::OnPageGENSlientInitial::OnPageGENSlientInitial() { SetDesc(L"Set  OnPageGENSlientInitial"); }

CmdPageInitialization::OnPageGENUACInitial::OnPageGENUACInitial() { SetDesc(L"Set  OnPageGENUACInitial"); }

// The privilege is taken from the user context at each run, so the call uses the one in force at
// that moment.
void CmdPageInitialization::OnPageGENUACInitial::Run() { SetUacLevel(2, TheUserContext().GetPrivilege()); }

CmdPageInitialization::OnPowManageBLEInitial::OnPowManageBLEInitial() {
    SetDesc(L"Do page initialization for Power Management Battery Life Extender page.");
}

CmdPageInitialization::OnPowManageEcoModeInitial::OnPowManageEcoModeInitial() {
    SetDesc(L"Do page initialization for Power Management ECO Mode page.");
}

CmdPageInitialization::OnPowManageTypeInitial::OnPowManageTypeInitial() {
    SetDesc(L"Do page initialization for Power Management Type page.");
    AddResult("SETMODETYPE", OVELCMD_TYPE_VALUE, L"Result : 0. Korvane Optimize 1. Balance");
}

CmdPageInitialization::OnPowManageUSBChargeInitial::OnPowManageUSBChargeInitial() {
    SetDesc(L"Do page initialization for Power Management USB Charger page.");
}

CmdPageInitialization::OnAurivoxInitial::OnAurivoxInitial() {
    SetDesc(L"Do page initialization for Sound 3D Alive page.");
}

void CmdPageInitialization::OnAurivoxInitial::Run() {
    // The settings are read after the host has run, so the shared copy holds what the host left.
    // In the other order it would keep the values from before the reset.
    display::RunAurivoxHost(kAurivoxDefaultsCode);
    display::ReadAurivoxSettings(display::TheAurivoxSettings());
}

CmdPageInitialization::OnGenUACPageInitial::OnGenUACPageInitial() {
    SetDesc(L"Do page initialization for UAC.");
}

CmdPageInitialization::OnDockSoundInitial::OnDockSoundInitial() {
    SetDesc(L"Do page initialization for dock sound control page.");
}

// The run flag keeps the command reported as running after Run returns. It is raised before the
// timer starts, and OnTimer lowers it.
void CmdPageInitialization::OnDockSoundInitial::Run() {
    SetRunFlag(true);
    StartTimer(kDockSoundTickMs);
}

// Stopping the timer makes this a one-time step, and clearing the run flag is what lets a caller
// that polls the command see it finish.
void CmdPageInitialization::OnDockSoundInitial::OnTimer() {
    display::EnableDockSound();
    StopTimer();
    SetRunFlag(false);
}
