/*
 * Sets the keyboard backlight level and dims the light when no input arrives for the chosen time.
 * InitKeyboardBacklight gives the engine's model its BIOS wrapper and idle table. After that
 * OnKeyboardIdleTick, run from a timer, compares the age of the last input with the model's
 * idleTimeout and flips its dimmed flag. Level and idle index live in the registry and are read
 * from there when needed, while the status and sensor words are process-wide atomics that other
 * commands read too.
 */
#include <ovelcmd/system/keyboard_backlight.h>

#include <ovelcmd/engine/power_status.h>
#include <ovelcmd/engine/program_launch.h>

#include <ovelcmd/engine/engine.h>
#include <ovelcmd/engine/tirn_interface.h>
#include <ovelcmd/engine/user_context.h>

#include <hwfeat/HwFeat.h>
#include <ovel/tirn/probe.h>

#include <ovel/trace.h>
#include <ovel/unique_handle.h>

#include <cwchar>
#include <new>
#include <string>
#include <utility>

namespace ovelcmd {

namespace {

constexpr int kKeyboardFunction = 0x78;
constexpr int kModeFunction = 0x7A;
constexpr unsigned char kKeyboardReadLevel = 0x81;
constexpr unsigned char kKeyboardSetLevel = 0x82;
// Milliseconds by idle index: index 3 gives 180000, three minutes. Index 0 gives 0, which the idle
// tick takes as no dimming.
constexpr DWORD kIdleTable[kIdleLevelCount] = {0, 30000, 60000, 180000, 300000, 600000};

// Null means WindowsLastInput; the tick chooses when it runs, so the source can be swapped while
// the timer is going.
std::atomic<LastInputSource> g_last_input_source{nullptr};

bool WindowsLastInput(DWORD* lastInputTick, DWORD* nowTick) {
    LASTINPUTINFO input = {};
    input.cbSize = sizeof(input);
    if (!::GetLastInputInfo(&input)) return false;
    *lastInputTick = input.dwTime;
    *nowTick = ::GetTickCount();
    return true;
}

// _wtoi gives 0 for empty or non-numeric text, so such a value reads as level 0 or index 0.
int ReadNumber(const wchar_t* name) noexcept {
    return _wtoi(ReadUserRegistryValue(HKEY_LOCAL_MACHINE, kKeyboardBacklightKey, name, kUserValueNumber).c_str());
}

bool WriteNumber(const wchar_t* name, int value) noexcept {
    if (WriteUserRegistryValue(HKEY_LOCAL_MACHINE, kKeyboardBacklightKey, name, kUserValueNumber,
                               std::to_wstring(value), 0))
        return true;
    ovel::TraceLine(L"KeyboardBacklight", std::wstring(name) + L" not written");
    return false;
}

// HwFeat's own copy of the level, in the user's hive (where HwFeat reads it:
// in the command server HKEY_CURRENT_USER is the system account's).
bool WriteLibraryLevel(int level) noexcept {
    return WriteUserRegistryValue(HKEY_CURRENT_USER, kKeyboardBacklightKey, L"KBD_backlit_Level", kUserValueNumber,
                                  std::to_wstring(level), 0);
}

// Posted rather than sent, so a busy program cannot hold up the caller.
void TellKeyboardProgram(UINT message, int value) noexcept {
    if (HWND program = ::FindWindowW(nullptr, kKeyboardProgramTitle))
        ::PostMessageW(program, message, kKeyboardProgramTag, static_cast<LPARAM>(value));
}

// HwFeat's status read into the engine-wide word: 2 when the read fails.
int RefreshBacklitStatus() noexcept {
    int status = 2;
    if (GetKeyboardBacklitEnableStatus(&status) == 0) status = 2;
    KeyboardBacklitStatus() = status;
    return status;
}

bool LightSensorKeyOpens() noexcept {
    ovel::UniqueRegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeyboardLightSensorKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool Loaded(const KeyboardBacklightModel& model) noexcept { return model.wrapper && model.wrapper->IsLoaded(); }

}  // namespace

KeyboardBacklightModel& EngineKeyboardBacklightModel() noexcept {
    static KeyboardBacklightModel model;
    return model;
}

namespace {
// The engine's accessor goes with OVELCMD_Release (the record keeps a raw
// pointer, so the unload frees nothing under the loader lock).
void ReleaseKeyboardBacklight() noexcept { delete std::exchange(EngineKeyboardBacklightModel().wrapper, nullptr); }
}  // namespace

std::atomic<int>& KeyboardBacklitStatus() noexcept {
    static std::atomic<int> status{2};
    return status;
}

std::atomic<int>& AlsPresent() noexcept {
    static std::atomic<int> present{1};
    return present;
}

void SetLastInputSource(LastInputSource source) noexcept { g_last_input_source = source; }

// Can run again on the same model: an existing wrapper is kept and loaded anew, while the idle
// table and the dimmed flag are reset. idleTimeout is not set here; SetKeyboardBacklightIdle and
// the OnIdle command work it out from the stored index, and need the table filled first.
void InitKeyboardBacklight(KeyboardBacklightModel& model) noexcept {
    RefreshBacklitStatus();
    if (!model.wrapper) model.wrapper = new (std::nothrow) TirnInterface;
    if (model.wrapper) model.wrapper->Load();
    // The count is 8 when the BIOS reports 0 levels, 0 when it cannot tell.
    if (!model.wrapper || model.wrapper->GetKeyboardBacklightInfo() == 0) KeyboardBacklightLevelCount() = 0;
    AlsPresent() = LightSensorKeyOpens() ? 1 : 0;
    for (int i = 0; i < kIdleLevelCount; ++i) model.idleTable[i] = kIdleTable[i];
    model.dimmed = 0;
    WriteCompletionLine(L"KeyboardBackLight");
}

void InitKeyboardBacklight() noexcept {
    AddReleaseStep(&ReleaseKeyboardBacklight);
    InitKeyboardBacklight(EngineKeyboardBacklightModel());
}

bool SetKeyboardBacklightLevel(int level) noexcept {
    // HwFeat switches the backlight on at the level stored in the user's
    // hive, not at the one it is passed: store the new one there first. A
    // level it cannot be given is not applied (the BIOS would get a stale
    // one) nor stored as the engine's; switching off needs none.
    if (!WriteLibraryLevel(level) && level != 0) {
        ovel::TraceLine(L"KeyboardBacklight", L"the user's KBD_backlit_Level not written: the level is left as it was");
        return false;
    }
    // Auto is 1 for a lit level and 0 for off, so level 3 stores 1 and 3. A failed write here does
    // not stop the switch, it just makes the result false.
    const bool automatic = WriteNumber(L"KBD_backlit_Auto", level != 0 ? 1 : 0);
    const bool stored = WriteNumber(L"KBD_backlit_Level", level);
    ::SetKeyboardBacklitLevel(level, 1);
    TellKeyboardProgram(kWmKeyboardLevel, level);
    return automatic && stored;
}

DWORD IdleTimeoutFor(const KeyboardBacklightModel& model, int index) noexcept {
    return index >= 0 && index < kIdleLevelCount ? model.idleTable[index] : 0;
}

// The timeout comes from the index read back, not from the argument, so after a failed write the
// model keeps following the stored setting. A stored 2 gives 60000 ms.
void SetKeyboardBacklightIdle(KeyboardBacklightModel& model, int index) noexcept {
    if (WriteNumber(L"KBD_backlit_idle", index)) TellKeyboardProgram(kWmKeyboardIdle, index);
    model.idleTimeout = IdleTimeoutFor(model, ReadKeyboardBacklightIdleIndex());
}

int ReadKeyboardBacklightLevel() noexcept { return ReadNumber(L"KBD_backlit_Level"); }
void WriteKeyboardBacklightLevel(int level) noexcept { WriteNumber(L"KBD_backlit_Level", level); }
int ReadKeyboardBacklightIdleIndex() noexcept { return ReadNumber(L"KBD_backlit_idle"); }
int ReadPreviousIdleIndex() noexcept { return ReadNumber(L"KBD_backlit_PreviousIdle"); }
void SavePreviousIdleIndex() noexcept { WriteNumber(L"KBD_backlit_PreviousIdle", ReadKeyboardBacklightIdleIndex()); }

// Request and answer share one buffer: byte 0 takes the command in and brings the level out. Zero
// comes back for a missing wrapper, a failed call and a dark keyboard alike.
int ReadKeyboardBacklightLevelBios(KeyboardBacklightModel& model) noexcept {
    if (!model.wrapper) return 0;
    unsigned char b[kTirnBufferSize] = {kKeyboardReadLevel};
    if (model.wrapper->Call(kKeyboardFunction, b) != 0 || b[0] == 0) return 0;
    return b[0];
}

// Byte 1 holds the low eight bits of the level: 8 stays 8, 256 becomes 0.
void SetKeyboardBacklightLevelBios(KeyboardBacklightModel& model, int level) noexcept {
    if (!model.wrapper) return;
    unsigned char b[kTirnBufferSize] = {kKeyboardSetLevel, static_cast<unsigned char>(level & 0xFF)};
    model.wrapper->Call(kKeyboardFunction, b);
}

// Works in two steps: the real request goes out after a probe has been answered as expected. A
// result of 0 covers a failed step as well as an unlisted answer.
int QueryBiosFunction7AState(KeyboardBacklightModel& model) noexcept {
    if (!model.wrapper) return 0;
    unsigned char probe[kTirnBufferSize] = {};
    tirn::WriteProbeRequest(probe);
    if (model.wrapper->Call(kModeFunction, probe) != 0 || !tirn::IsProbeAnswer(probe)) return 0;
    unsigned char b[kTirnBufferSize] = {0x80, 0xCD};
    if (model.wrapper->Call(kModeFunction, b) != 0) return 0;
    // Byte 2 of the answer is folded into 0 to 3: 8 gives 1, 0x10 gives 2, and both 1 and 4 give
    // 3.
    switch (b[2]) {
        case 1:
        case 4: return 3;
        case 8: return 1;
        case 0x10: return 2;
        default: return 0;
    }
}

// One step of a two-state machine held in model.dimmed. Lit turns to dimmed when the idle time
// exceeds the timeout (at 30000 ms, 30001 dims and 30000 does not); dimmed turns back on fresh
// input or when the timeout is switched off.
void OnKeyboardIdleTick(KeyboardBacklightModel& model) noexcept {
    LastInputSource source = g_last_input_source.load();
    DWORD lastInput = 0, now = 0;
    if (!(source ? source : &WindowsLastInput)(&lastInput, &now)) return;
    // Unsigned subtraction stays right when the tick count wraps: now 0x100 minus last 0xFFFFFF00
    // is 0x200, 512 ms.
    const DWORD idle = now - lastInput;

    // Dimming may have been turned off while the light was out, so it is lit again here; the wake
    // step below is not reached with a timeout of 0.
    if (model.idleTimeout == 0) {
        if (model.dimmed == 1) {
            model.dimmed = 0;
            ::SetKeyboardBacklitLevel(1, 0);
        }
        return;
    }
    if (model.dimmed == 0 && idle > model.idleTimeout) {
        if (IsShiftoraInstalled() == 1) {
            // Returning on level 0 leaves dimmed at 0, so later input does not light a keyboard
            // that was dark before the idle time ran out.
            const int level = ReadKeyboardBacklightLevelBios(model);
            if (level == 0) return;  // already dark: nothing to dim
            if (ReadKeyboardBacklightLevel() == 0 && level == 8) WriteKeyboardBacklightLevel(8);
            model.last7AState = QueryBiosFunction7AState(model);
        }
        model.dimmed = 1;
        ::SetKeyboardBacklitLevel(0, 0);
        return;
    }
    // The tick period must stay shorter than kIdleWakeMs, or a single key press could age past the
    // limit between two ticks and be missed.
    if (model.dimmed == 1 && idle < kIdleWakeMs) {
        model.dimmed = 0;
        if (IsShiftoraInstalled() == 1) {
            // The mode-shift program may have changed the mode (and its
            // backlight) meanwhile: only an unchanged mode gets it back.
            const int state = QueryBiosFunction7AState(model);
            if (state == model.last7AState) ::SetKeyboardBacklitLevel(1, 0);
            model.last7AState = state;
        } else {
            ::SetKeyboardBacklitLevel(1, 0);
        }
    }
}

// Returns 0 when the status cannot be read and 1 otherwise, whether or not a level was sent. With
// Shiftora installed the level is left alone.
int RestoreKeyboardBacklight(KeyboardBacklightModel& model) noexcept {
    int status = 2;
    if (GetKeyboardBacklitEnableStatus(&status) == 0) {
        KeyboardBacklitStatus() = 2;
        return 0;
    }
    KeyboardBacklitStatus() = status;
    SYSTEM_POWER_STATUS power = {};
    const bool powerRead = QuerySystemPowerStatus(power);
    if (IsShiftoraInstalled() == 1) return 1;
    // Must come before the next line, which reads the stored level back: on battery without the
    // light sensor key, the 0 stored here is what the BIOS gets. An unknown ACLineStatus (255)
    // does not count as battery.
    if (powerRead && power.ACLineStatus == 0 && AlsPresent() == 0) WriteKeyboardBacklightLevel(0);
    if (Loaded(model)) SetKeyboardBacklightLevelBios(model, ReadKeyboardBacklightLevel());
    return 1;
}

int IsKbdBacklitMenuSupported() noexcept {
    int supported = 0;
    int status = 2;
    if (GetKeyboardBacklitEnableStatus(&status) == 0) {
        KeyboardBacklitStatus() = 2;
    } else {
        KeyboardBacklitStatus() = status;
        supported = status != 2 ? 1 : 0;
    }
    return supported;
}

}  // namespace ovelcmd
