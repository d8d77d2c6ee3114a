// The state that the feature model start-up (OVELCMD_Init, cmd/catalogue)
// fills for the command families: the menu-support cache and the hotspot
// library.
#pragma once

#include <windows.h>

namespace ovelcmd {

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

// The hotspot library ("HotspotCore.dll") loaded by OVELCMD_Init, null when
// absent, and its library-initialised flag, which OVELCMD_Init clears.
HMODULE HotspotLibrary() noexcept;
int& HotspotLibraryInitialised() noexcept;
// Keeps `library` (null for none), freeing the one kept before, and clears
// the initialised flag. OVELCMD_Release frees the one kept.
void SetHotspotLibrary(HMODULE library) noexcept;

// Trace sink of OVELCMD_Init: a start and a done text around every step.
void EngineTrace(const wchar_t* text) noexcept;

}  // namespace ovelcmd
