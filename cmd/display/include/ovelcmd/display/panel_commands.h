// Panel brightness, ambient light sensor, LCD backlight and Vardex display
// commands.
#pragma once

#include <ovelbase/Command.h>

#include <windows.h>

namespace ovelcmd::display {
// The Windows 7 settings window told of a brightness change (0x471).
inline constexpr wchar_t kSettingsHubTitle[] = L"_Korvane Settings Hub";
inline constexpr UINT kWmBrightnessChanged = 0x471;
// How long the notice waits for a settings window that does not answer.
inline constexpr UINT kBrightnessNoticeTimeoutMs = 5000;
}  // namespace ovelcmd::display

#define OVEL_PANEL_COMMAND(Name)                             \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

#define OVEL_PANEL_COMMAND_VIRTUAL(Name)                     \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
        ~Name() override = default;                          \
    }

class CmdLCDBrightness {
public:
    OVEL_PANEL_COMMAND(GetStatus);
    OVEL_PANEL_COMMAND(GetALSStatus);
    OVEL_PANEL_COMMAND(GetALSACStatus);
    OVEL_PANEL_COMMAND(GetALSDCStatus);
    OVEL_PANEL_COMMAND(SetALS);
    OVEL_PANEL_COMMAND(SetALSACStatus);
    OVEL_PANEL_COMMAND(SetALSDCStatus);
    OVEL_PANEL_COMMAND(GetBrightnessLevel);
    OVEL_PANEL_COMMAND(SetBrightnessLevel);
    OVEL_PANEL_COMMAND(GetBrightnessSupportMode);
    // Result 0: 1 when the level went through, else 0.
    OVEL_PANEL_COMMAND_VIRTUAL(CmdSetLCDBrightness);
    OVEL_PANEL_COMMAND_VIRTUAL(CmdGetLCDBrightness);
};

class CmdLCDBacklitOnOff {
public:
    OVEL_PANEL_COMMAND_VIRTUAL(OnEnable);
    OVEL_PANEL_COMMAND_VIRTUAL(OnDisable);
    // 1 on, 0 off; 2 when the access is not loaded or the BIOS call fails.
    OVEL_PANEL_COMMAND_VIRTUAL(GetStatus);
};

class CmdVardexDisplay {
public:
    OVEL_PANEL_COMMAND(GetStatus);
};

#undef OVEL_PANEL_COMMAND
#undef OVEL_PANEL_COMMAND_VIRTUAL
