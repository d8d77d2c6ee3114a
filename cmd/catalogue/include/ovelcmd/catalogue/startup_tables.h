// The feature model start-up tables that OVELCMD_Init runs, in order.
#pragma once

#include <ovelcmd/engine/model_startup.h>

#include <cstddef>

namespace ovelcmd {

// One start-up of a feature model, run once per load by OVELCMD_Init.
struct StartupStep {
    const wchar_t* model;
    void (*start)();  // null until the model's family is built
};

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

}  // namespace ovelcmd
