// The menu-support cache: filled by OVELCMD_Init's probes and by the
// families whose commands probe first. Beside it the hotspot library that
// OVELCMD_Init loads, and the sink of its start-up trace.
#include <ovelcmd/engine/model_startup.h>

#include <ovelcmd/engine/engine.h>

#include <ovel/unique_handle.h>

#include "engine_seams.h"

#include <atomic>
#include <utility>

namespace ovelcmd {

namespace {
MenuSupport g_menu_support[static_cast<int>(MenuEntry::Count)];
std::atomic<seams::TraceSink> g_trace_sink{nullptr};
// Freed by OVELCMD_Release, never at unload (under the loader lock).
HMODULE g_hotspot_library = nullptr;
int g_hotspot_initialised = 0;

void ReleaseHotspotLibrary() noexcept { SetHotspotLibrary(nullptr); }
}  // namespace

MenuSupport& MenuSupportEntry(MenuEntry entry) noexcept {
    const int i = static_cast<int>(entry);
    return g_menu_support[i >= 0 && i < static_cast<int>(MenuEntry::Count) ? i : 0];
}

void SetMenuSupport(MenuEntry entry, int supported) noexcept {
    MenuSupport& slot = MenuSupportEntry(entry);
    slot.supported = supported != 0 ? 1 : 0;
    slot.filled = true;
}

HMODULE HotspotLibrary() noexcept { return g_hotspot_library; }
int& HotspotLibraryInitialised() noexcept { return g_hotspot_initialised; }

void SetHotspotLibrary(HMODULE library) noexcept {
    const ovel::UniqueModule previous(std::exchange(g_hotspot_library, library));
    g_hotspot_initialised = 0;
    if (library) AddReleaseStep(&ReleaseHotspotLibrary);
}

namespace seams {
void SetTraceSink(TraceSink sink) noexcept { g_trace_sink = sink; }
}  // namespace seams

void EngineTrace(const wchar_t* text) noexcept {
    if (seams::TraceSink sink = g_trace_sink.load()) sink(text);
}

}  // namespace ovelcmd
