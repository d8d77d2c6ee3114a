/*
 * Runs the engine's one-time start-up from three constant tables: the feature models first, then
 * the menu-support probes, then the final steps. OVELCMD_Init walks them in that order behind a
 * flag that lets a single call through. RunStep and RunProbe skip a null function and catch what a
 * row throws, so a failing row does not stop the rows after it. Startup hands out the same tables
 * with their lengths. A row's position is its place in the run, so moving one changes what has
 * already been started when it runs.
 */
#include <ovelcmd/catalogue/startup_tables.h>

#include <ovelcmd/ovelcmd.h>

#include <ovelcmd/engine/engine.h>

#include <ovel/library_loader.h>
#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <atomic>
#include <iterator>
#include <string>

// Feature model families add their headers here.
#include <ovelcmd/engine/environment.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/silent_mode.h>
#include <ovelcmd/system/battery_manager.h>
#include <ovelcmd/system/eco_mode.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/system/power_scheme_values.h>
#include <ovelcmd/system/bios_feature_commands.h>
#include <ovelcmd/system/fast_boot.h>
#include <ovelcmd/system/fast_start.h>
#include <ovelcmd/system/ffsr.h>
#include <ovelcmd/system/isct.h>
#include <ovelcmd/system/express_cache.h>
#include <ovelcmd/system/max_performance.h>
#include <ovelcmd/system/shiftora_mode.h>
#include <ovelcmd/display/brightness.h>
#include <ovelcmd/network/touch.h>
#include <ovelcmd/display/colour.h>
#include <ovelcmd/network/menu_support.h>
#include <ovelcmd/network/wireless_network.h>
#include <ovelcmd/network/radio.h>
#include <ovelcmd/network/wired_network.h>
#include <ovelcmd/network/mobile_ap.h>

namespace ovelcmd {

namespace {

// Set by the first OVELCMD_Init and not cleared again, so the tables run once per load.
std::atomic<bool> g_initialised{false};

// Step 12: the hotspot commands initialise the library on first use. The
// store of its name and key is closed to users now, not at its next write.
void LoadHotspotLibrary() {
    SetHotspotLibrary(ovel::LoadSuiteLibrary(L"HotspotCore.dll"));
    ProtectHotspotStore();
    WriteCompletionLine(L"MobileHotspot");
}

// A constant 0, recorded as not supported. Its row has always set, so the 0 is stored even over an
// entry that is already filled.
int DockingSoundNotSupported() { return 0; }
// These wrappers give the tables plain void functions without parameters, which is the form
// StartupStep::start takes.
void InitMaxPerformanceStep() { InitMaxPerformance(); }
void InitShiftoraStep() { InitShiftora(); }

// The feature models, in start-up order. A model's family puts its start-up
// function in its row when it is built.
const StartupStep kModelStartup[] = {
    {L"PC model information", &InitPcModelInfo},  // the chassis kind
    {L"power plan and eco mode", &InitPowerPlan},
    {L"power scheme values", &InitPowerScheme},
    {L"chargeable USB", &InitChargeableUsb},
    {L"silent mode", &InitSilentMode},
    {L"keyboard backlight", &InitKeyboardBacklight},
    {L"FFSR and game mode", &InitFfsr},
    {L"iSCT", &InitIsct},
    {L"LCD brightness", &display::InitLCDBrightness},
    {L"Bluetooth", &InitBluetooth},
    {L"3G modem", &InitModem3G},
    {L"mobile hotspot", &LoadHotspotLibrary},
    {L"wireless network", &InitWirelessNetwork},
    {L"wired network", &InitWiredNetwork},
    {L"touchpad", &InitTouchpadBios},
    {L"fast boot", &InitFastBoot},
    {L"fast on", &InitFastOn},
    {L"fast start", &InitFastStart},
    {L"battery life extender", &InitBatteryLifeExtend},
    {L"display colour", &display::InitColorLibrary},
    {L"airplane-mode monitor", &InitAirplaneMonitor},
    {L"max performance", &InitMaxPerformanceStep},
    {L"Vardex display", &display::InitVardexDisplay},
};

// The menu-support cache, filled after the models in this order.
const MenuProbe kMenuProbes[] = {
    {MenuEntry::KeyboardBacklight, false, &IsKbdBacklitMenuSupported},
    {MenuEntry::SilentMode, false, &IsSilentMenuSupported},  // GetSilentModeSupport != 2
    {MenuEntry::MaxPerformance, false, &IsMaxPerformanceMenuSupported},
    {MenuEntry::DockingSound, true, &DockingSoundNotSupported},
    {MenuEntry::ExpressCache, true, &IsExpressCacheMenuSupported},
    {MenuEntry::Irst, false, &IsIrstMenuSupported},
    {MenuEntry::EcoMode, false, &IsEcoModeMenuSupported},
    {MenuEntry::BatteryLifeExtender, false, &IsBLEMenuSupported},
    {MenuEntry::ChargeableUsb, false, &IsChargeableUSBMenuSupported},
    {MenuEntry::WiFi, true, &IsWifiMenuSupported},
    {MenuEntry::WiredNetwork, false, &IsWiredMenuSupported},
    {MenuEntry::Brightness, false, &IsBrightnessMenuSupported},
    {MenuEntry::Colour, false, &IsColourMenuSupported},
    {MenuEntry::SoundEffects, false, &IsAurivoxMenuSupported},
    {MenuEntry::Touchpad, false, &IsTouchpadMenuSupported},
    {MenuEntry::TouchScreen, false, &IsTouchScreenMenuSupported},
};

// Kept apart from kModelStartup because these steps run after the probes and so find the
// menu-support cache filled.
const StartupStep kFinalSteps[] = {
    {L"Shiftora mode requests", &InitShiftoraStep},
};

// Building the trace text can throw too, so it sits inside the try together with the step. In the
// trace, a "start" without its "done" marks the step that threw.
void RunStep(const StartupStep& step) noexcept {
    if (!step.start) return;
    try {
        EngineTrace((std::wstring(step.model) + L": start").c_str());
        step.start();
        EngineTrace((std::wstring(step.model) + L": done").c_str());
    } catch (...) {
        ovel::Trace(L"Model start-up: a step ended in an exception\n");
        // Start-ups never fail the initialisation.
    }
}

void RunProbe(const MenuProbe& probe) noexcept {
    if (!probe.probe) return;
    MenuSupport& entry = MenuSupportEntry(probe.entry);
    // A filled entry keeps its value and its probe is not called, unless the row says always.
    // WiFi, for example, is probed again even when filled, while Irst is not.
    if (entry.filled && !probe.always) return;
    try {
        // If the probe throws, SetMenuSupport is not reached and the entry stays as it was.
        SetMenuSupport(probe.entry, probe.probe());
    } catch (...) {
        ovel::Trace(L"Menu support: a probe ended in an exception\n");
    }
}

}  // namespace

// The pointers lead to constant arrays that live as long as the module, so the caller frees
// nothing.
StartupTables Startup() noexcept {
    return {kModelStartup, std::size(kModelStartup), kMenuProbes, std::size(kMenuProbes),
            kFinalSteps, std::size(kFinalSteps)};
}

}  // namespace ovelcmd

extern "C" void OVELCMD_Init(void) noexcept {
    using namespace ovelcmd;
    // The exchange sets the flag and reads its old value in one step, so of two threads calling
    // together just one sees false and runs the tables. The other returns at once and does not
    // wait for them to finish.
    if (g_initialised.exchange(true)) return;
    for (const StartupStep& step : kModelStartup) RunStep(step);
    for (const MenuProbe& probe : kMenuProbes) RunProbe(probe);
    for (const StartupStep& step : kFinalSteps) RunStep(step);
}
