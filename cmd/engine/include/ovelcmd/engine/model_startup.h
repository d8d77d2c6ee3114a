// Feature model start-up (OVELCMD_Init) and the state it fills for the
// command families: the menu-support cache and the hotspot library.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ovelcmd {

// One start-up of a feature model, run once per load by OVELCMD_Init.
struct StartupStep {
    const wchar_t* model;
    void (*start)();  // null until the model's family is built
};

// Entries of the menu-support cache, in the order OVELCMD_Init fills them.
enum class MenuEntry : int {
    KeyboardBacklight,
    SilentMode,
    MaxPerformance,
    DockingSound,
    ExpressCache,
    Irst,
    EcoMode,
    BatteryLifeExtender,
    ChargeableUsb,
    WiFi,
    WiredNetwork,
    Brightness,
    Colour,
    SoundEffects,
    Touchpad,
    TouchScreen,
    Count
};

struct MenuSupport {
    bool filled = false;
    int supported = 0;  // 1 or 0
};

// The cache the menu-support commands answer from; a command that probes
// first fills its entry, and OVELCMD_Init then skips it.
MenuSupport& MenuSupportEntry(MenuEntry entry) noexcept;
void SetMenuSupport(MenuEntry entry, int supported) noexcept;

struct MenuProbe {
    MenuEntry entry;
    bool always;     // probed even when already filled
    int (*probe)();  // 1 supported, 0 not; null until the probe's family is built
};

struct StartupTables {
    const StartupStep* models;
    std::size_t model_count;
    const MenuProbe* probes;
    std::size_t probe_count;
    const StartupStep* final_steps;  // after the menu-support cache
    std::size_t final_count;
};
[[nodiscard]] StartupTables Startup() noexcept;

// The hotspot library ("HotspotCore.dll") loaded by OVELCMD_Init, null when
// absent, and its library-initialised flag, which OVELCMD_Init clears.
HMODULE HotspotLibrary() noexcept;
int& HotspotLibraryInitialised() noexcept;

// Trace sink of OVELCMD_Init: a start and a done text around every step.
void EngineTrace(const wchar_t* text) noexcept;

}  // namespace ovelcmd
