// Commands of the notebook's toggle keys that the on-screen displays push:
// silent mode and the graphics turbo mode; and the binding of the outside
// turbo-mode library "GPSTurboModeDLL.dll" they reach it through.
#pragma once

#include <ovelbase/Command.h>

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

#undef OVEL_TOGGLE_COMMAND
