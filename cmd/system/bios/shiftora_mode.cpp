/*
 * Brings the power scheme, silent mode and keyboard backlight in line with the mode stored under
 * the Shiftora key, and caches whether Shiftora is installed. ApplyStartupModeRequest reads the
 * stored values first and then acts on the mode: 0 to 2 leave silent mode through
 * ApplyShiftoraSilentMode before setting a scheme, and 3 enters it the same way. InitShiftora
 * fills the cache under a lock.
 */
#include <ovelcmd/system/shiftora_mode.h>

#include <ovelcmd/ovelcmd.h>
#include <ovelcmd/engine/user_context.h>
#include <ovelcmd/system/keyboard_backlight.h>
#include <ovelcmd/system/odd_speed.h>
#include <ovelcmd/system/power_mode_table.h>
#include <ovelcmd/system/power_plan.h>
#include <ovelcmd/engine/program_launch.h>
#include <ovelcmd/system/silent_mode.h>

#include <ovel/trace.h>

#include <powrprof.h>

#include <atomic>
#include <cwchar>
#include <mutex>

namespace ovelcmd {

namespace {

constexpr wchar_t kShiftoraKey[] = L"Software\\Korvane\\Shiftora";

// Values of CurrentMode; ApplyStartupModeRequest does nothing for a number outside 0 to 3.
enum ShiftoraMode { kNormalMode = 0, kGameMode = 1, kEcoMode = 2, kSilentMode = 3 };

std::mutex g_probe_lock;
bool g_filled = false;
int g_installed = 0;

int ReadShiftoraNumber(const wchar_t* name) noexcept {
    return _wtoi(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kShiftoraKey, name, kUserValueNumber).c_str());
}

// An all-zero scheme (the battery manager's value missing) is refused by
// Windows and leaves the active one.
void Activate(const GUID& scheme) noexcept { ::PowerSetActiveScheme(nullptr, &scheme); }

// Modes 0 to 2 leave silent mode before their own scheme.
void LeaveSilentMode(PowerModeSchemeTable& table, int silent) noexcept {
    if (silent != 0) ApplyShiftoraSilentMode(table, 0);
}

}  // namespace

int ReadShiftoraCurrentMode() noexcept { return ReadShiftoraNumber(L"CurrentMode"); }
int ReadShiftoraModeChanged() noexcept { return ReadShiftoraNumber(L"ModeChanged"); }
int ReadSpeedUpManagerMode() noexcept { return ReadSilentModeValue(); }

// A flag other than 1 is stored as 0, so 2 would read back as off.
void WriteSpeedUpManagerModeByte(int flag) noexcept {
    WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kSilentModeKey, L"Mode", kUserValueByte, flag == 1 ? L"1" : L"0", 1);
}

// The scheme that modes return to, korvaneModeScheme, is not in the list, so the answer is 0 once
// it is active. It is also 0 when the active scheme cannot be read.
int IsModeSchemeActive(const PowerModeSchemeTable& table) noexcept {
    GUID active{};
    if (!GetActiveScheme(active)) return 0;
    for (const GUID* scheme : {&table.highPerformanceScheme, &table.powerSaverScheme, &table.korvaneEcoModeScheme})
        if (::IsEqualGUID(active, *scheme)) return 1;
    return 0;
}

// The old flag has to be read first, since it is passed to SetSilentMode and overwritten further
// down. Without a BIOS accessor the speed, the flag and the scheme are still switched. Leaving
// silent mode changes the scheme only if one of the three mode schemes is active; another one
// stays.
int ApplyShiftoraSilentMode(PowerModeSchemeTable& table, int on) noexcept {
    const int option = ReadSpeedUpManagerMode();  // the flag before this change
    ApplyOddSpeed(on);
    if (table.bios && table.bios->accessor) {
        TirnInterface& bios = *table.bios->accessor;
        bios.Load();
        bios.SetSilentMode(on != 0, option);
    }
    WriteSpeedUpManagerModeByte(on);
    if (on == 1) Activate(table.powerSaverScheme);
    else if (IsModeSchemeActive(table) == 1) Activate(table.korvaneModeScheme);
    return 1;
}

void ApplyStartupModeRequest(PowerModeSchemeTable& table) noexcept {
    const int mode = ReadShiftoraCurrentMode();
    const int silent = ReadSpeedUpManagerMode();
    const int changed = ReadShiftoraModeChanged();
    const int level = ReadKeyboardBacklightLevel();
    KeyboardBacklightModel& keyboard = EngineKeyboardBacklightModel();
    switch (mode) {
        // With silent 1 and the power saver scheme active, LeaveSilentMode already returns to
        // korvaneModeScheme, so the check after it finds nothing to do. With silent 0, a changed
        // mode and the high performance scheme active, that check makes the switch.
        case kNormalMode:
            ::OutputDebugStringW(L"[Shiftora Request] Startup - Normal Mode");
            SetKeyboardBacklightLevelBios(keyboard, level);
            LeaveSilentMode(table, silent);
            // After the silent step, which may itself have returned to it.
            if (changed != 0 && IsModeSchemeActive(table) == 1) Activate(table.korvaneModeScheme);
            return;
        case kGameMode:
            ::OutputDebugStringW(L"[Shiftora Request] Startup - Game Mode");
            SetKeyboardBacklightLevelBios(keyboard, level);
            LeaveSilentMode(table, silent);
            Activate(table.highPerformanceScheme);
            return;
        // Unlike modes 0 and 1, this mode and silent mode send no keyboard level to the BIOS.
        case kEcoMode:
            ::OutputDebugStringW(L"[Shiftora Request] Startup - Eco Mode");
            LeaveSilentMode(table, silent);
            Activate(table.korvaneEcoModeScheme);
            return;
        case kSilentMode:
            ::OutputDebugStringW(L"[Shiftora Request] Startup - Silent Mode");
            ApplyShiftoraSilentMode(table, 1);
            return;
        default:
            return;
    }
}

// The lock is held through the probe, so callers arriving together wait for one probe instead of
// running their own. A probe that throws is cached as 0 until ResetShiftoraCache is called.
int InitShiftora() noexcept {
    std::lock_guard<std::mutex> hold(g_probe_lock);
    if (!g_filled) {
        try {
            g_installed = IsShiftoraInstalled() != 0 ? 1 : 0;
        } catch (...) {
            ovel::Trace(L"InitShiftora: the installation was not probed (exception)\n");
            g_installed = 0;
        }
        g_filled = true;
    }
    return g_installed;
}

void ResetShiftoraCache() noexcept {
    std::lock_guard<std::mutex> hold(g_probe_lock);
    g_filled = false;
    g_installed = 0;
}

}  // namespace ovelcmd

CmdShiftora::HasShiftoraStatus::HasShiftoraStatus() {
    SetDesc(L"Get Shiftora installation Status");
    AddResult("GETSTATUS", OVELCMD_TYPE_VALUE, L"Result : 1. Exist , 0. Not Exist");
}
void CmdShiftora::HasShiftoraStatus::Run() { SetResult(0, ovelcmd::InitShiftora()); }
