// Commands of the notebook's toggle keys that the on-screen displays push:
// silent mode and the graphics turbo mode; and the binding of the outside
// turbo-mode library "GPSTurboModeDLL.dll" they reach it through.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <windows.h>

#include <string>

namespace ovelcmd {

inline constexpr wchar_t kTurboModeLibrary[] = L"GPSTurboModeDLL.dll";
inline constexpr UINT kWmSilentModeSettingsChanged = 0x473;  // to the settings window

// The library's entry points and what its DllInit answered; availability 0
// (Windows 8, no library, an entry point missing) means no entry point may
// be called.
struct TurboModeLibrary {
    int availability = 0;
    int(__cdecl* DllInit)() = nullptr;
    int(__cdecl* DllGetCurrentMode)() = nullptr;
    void* DllSetTurboWallpaperOnOff = nullptr;
    void(__cdecl* DllSwitchToMode)(int mode) = nullptr;
    HMODULE module = nullptr;
};

// The engine's one record, bound on first use (never under the loader lock):
// from the suite's folder, else System32; not on Windows 8.
TurboModeLibrary& TheTurboModeLibrary() noexcept;
// Binds `record` for the given OS version code from those folders (tests).
void LoadTurboModeLibrary(TurboModeLibrary& record, int osVersionCode) noexcept;
void ReleaseTurboModeLibrary(TurboModeLibrary& record) noexcept;

}  // namespace ovelcmd

class CmdWirelessControl;

#define OVEL_TOGGLE_COMMAND(Name)                            \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

class CmdSilentModeControl {
public:
    OVEL_TOGGLE_COMMAND(CmdSetSilentMode);
    OVEL_TOGGLE_COMMAND(CmdGetSilentMode);
    OVEL_TOGGLE_COMMAND(GetSilentModeDisableStatus);
};

class CmdTurboMode {
public:
    OVEL_TOGGLE_COMMAND(CmdGetTurboModeStatus);
    OVEL_TOGGLE_COMMAND(CmdSetTurboModeStatus);
};

class CmdTouchPadPointingStickControl {
public:
    OVEL_TOGGLE_COMMAND(CmdSetTouchPadPointingStickStatus);
};

class CmdWebCamMicControl {
public:
    OVEL_TOGGLE_COMMAND(CmdWebCamMicToggle);
};

class CmdWirelessControl {
public:
    // Runs on past its Run: the radios' power sequence is driven by its
    // timer ticks, and the last step ends the run.
    class CmdAirplaneModeToggle : public Command, public Timer {
    public:
        CmdAirplaneModeToggle();
        Command* GetInstance() override { return new CmdAirplaneModeToggle; }
        void Run() override;
        void OnTimer() override;

        int step = 0;
        bool powerOnPending = false;
    };
    OVEL_TOGGLE_COMMAND(CmdWirelessDeviceOnOff);
};

#undef OVEL_TOGGLE_COMMAND

namespace ovelcmd {

inline constexpr wchar_t kTppsStatusKey[] = L"Software\\Korvane\\pdlcore";
inline constexpr UINT kWmOpenWirelessPage = 0x52C;
inline constexpr UINT kWmDisplayManagerKey = 0x8B1;
inline constexpr WPARAM kAirplaneKey = 0x49;

// The airplane toggle's body and timer tick, which the radio family gives
// the catalogue; without them the toggle ends at once.
struct AirplaneToggleCalls {
    int (*toggle)(CmdWirelessControl::CmdAirplaneModeToggle& command) = nullptr;
    void (*tick)(CmdWirelessControl::CmdAirplaneModeToggle& command) = nullptr;
};
void SetAirplaneToggleCalls(const AirplaneToggleCalls& calls) noexcept;

}  // namespace ovelcmd
