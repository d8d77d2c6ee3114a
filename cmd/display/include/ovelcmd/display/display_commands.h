// The display-setting commands of the settings windows' display page and the
// display-control commands of the display-toggle key and the DPI page.
#pragma once

#include <ovelbase/Command.h>

namespace ovelcmd::display {
class CDisplayChanger;
// The display-control changer, created by the first command that needs it.
CDisplayChanger& DisplayControlChanger();
// Set: the display-control changer has been created.
bool DisplayControlChangerCreated() noexcept;
// Monitors Windows has enumerated (default monitors left out on a desktop).
int ReadMonitorCount(int pcType);
}  // namespace ovelcmd::display

#define OVEL_DISPLAY_COMMAND(Name)                           \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        ~Name() override = default;                          \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

class CmdDisplaySetting {
public:
    OVEL_DISPLAY_COMMAND(GetConnectMonitorCount);
    OVEL_DISPLAY_COMMAND(GetAllDeviceMonitorCount);
    OVEL_DISPLAY_COMMAND(GetDisplaySettingsHubUI);
    OVEL_DISPLAY_COMMAND(GetDisplayMode);
    OVEL_DISPLAY_COMMAND(GetInstalledDisplay);
    OVEL_DISPLAY_COMMAND(RunDisplaySettingDetail);
    OVEL_DISPLAY_COMMAND(SetDisplayMode);
};

class CmdDisplayControl {
public:
    OVEL_DISPLAY_COMMAND(CmdGetIsTopologyExternal);
    OVEL_DISPLAY_COMMAND(CmdResetDisplay);
    OVEL_DISPLAY_COMMAND(GetConnectedDisplayMode);
    OVEL_DISPLAY_COMMAND(ChangeDisplayConfiguration);
    OVEL_DISPLAY_COMMAND(ChangeMultiDisplayConfiguration);
    OVEL_DISPLAY_COMMAND(ChangeDisplayConfigurationByMessage);
    OVEL_DISPLAY_COMMAND(GetDisplayDPI);
    OVEL_DISPLAY_COMMAND(SetDisplayDPI);
    OVEL_DISPLAY_COMMAND(IsHighDPISupport);
};

#undef OVEL_DISPLAY_COMMAND
