#include <ovelcmd/system/power_mode_table.h>

#include <ovelcmd/system/battery_manager.h>

#include <ovelcmd/engine/account_text.h>
#include <ovelcmd/engine/engine.h>

#include <ovel/registry.h>
#include <ovel/unique_handle.h>

#include <new>
#include <string>

namespace ovelcmd {

namespace {

PowerModeSchemeTable g_table;
bool g_filled = false;

GUID ReadSchemeGuid(HKEY key, const wchar_t* name) {
    try {
        const auto text = ovel::ReadRegistryText(key, name, 99 * sizeof(wchar_t), ovel::RegistryTextType::kSz);
        if (!text) return GUID{};
        return StringToGuid(L"{" + *text + L"}");
    } catch (const std::bad_alloc&) {
        return GUID{};
    }
}

// Filled while the module loads. Released by OVELCMD_Release, not by a
// static destructor: that runs in the detach notice, under the loader lock,
// where the accessor must not free its library.
struct PowerModeTableLifetime {
    PowerModeTableLifetime() { InitPowerModeGlobals(); }
} g_lifetime;

}  // namespace

PowerModeSchemeTable& ThePowerModeSchemeTable() noexcept { return g_table; }

void ReadBatteryManagerSchemeGuids(GUID& korvaneMode, GUID& korvaneEcoMode) noexcept {
    korvaneMode = GUID{};
    korvaneEcoMode = GUID{};
    ovel::UniqueRegKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBatteryManagerRegistryKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    korvaneMode = ReadSchemeGuid(key.get(), L"KorvaneMode");
    korvaneEcoMode = ReadSchemeGuid(key.get(), L"KorvaneEcoMode");
}

void InitPowerModeGlobals() noexcept {
    if (g_filled) return;
    g_table.bios = new (std::nothrow) PowerModeBiosHolder;
    if (g_table.bios) g_table.bios->accessor.reset(new (std::nothrow) TirnInterface);
    g_table.highPerformanceScheme = StringToGuid(L"{8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c}");
    g_table.powerSaverScheme = StringToGuid(L"{a1841308-3541-4fab-bc81-f71556f20b4a}");
    ReadBatteryManagerSchemeGuids(g_table.korvaneModeScheme, g_table.korvaneEcoModeScheme);
    g_filled = true;
    AddReleaseStep(&ReleasePowerModeGlobals);
}

void ReleasePowerModeGlobals() noexcept {
    g_filled = false;
    if (g_table.bios) {
        g_table.bios->accessor.reset();
        delete g_table.bios;
        // Nothing may reach the freed holder through the record.
        g_table.bios = nullptr;
    }
}

}  // namespace ovelcmd
