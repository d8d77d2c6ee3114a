// The CmdWirelessNetwork commands (catalogue category WLan): the wireless LAN
// switch, the Wi-Fi list, connections, profiles, the keep-status checkbox
// and the Wi-Fi event carrier SetNotify.
#pragma once

#include <ovelbase/Command.h>

class CmdWirelessNetwork {
public:
#define OVEL_WIRELESS_NETWORK_COMMAND(Name)                  \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_WIRELESS_NETWORK_COMMAND(GetStatus);
    OVEL_WIRELESS_NETWORK_COMMAND(OnEnable);
    OVEL_WIRELESS_NETWORK_COMMAND(OnDisable);
    OVEL_WIRELESS_NETWORK_COMMAND(OnConnect);
    OVEL_WIRELESS_NETWORK_COMMAND(OnReConnect);
    OVEL_WIRELESS_NETWORK_COMMAND(OnDisConnect);
    OVEL_WIRELESS_NETWORK_COMMAND(GetWIFIList);
    OVEL_WIRELESS_NETWORK_COMMAND(DeleteWIFIProfile);
    OVEL_WIRELESS_NETWORK_COMMAND(SaveTempProfile);
    OVEL_WIRELESS_NETWORK_COMMAND(GetDeviceGUID);
    OVEL_WIRELESS_NETWORK_COMMAND(GetCheckStatusKeepWifi);
    OVEL_WIRELESS_NETWORK_COMMAND(SetCheckStatusKeepWifi);
    OVEL_WIRELESS_NETWORK_COMMAND(GetProfileInfoFromSSID);
    OVEL_WIRELESS_NETWORK_COMMAND(SetNotify);
#undef OVEL_WIRELESS_NETWORK_COMMAND
};

namespace ovelcmd {
// The switch of OnEnable and OnDisable (also the Wi-Fi page's initial
// switch): the WLAN software radio on Windows 8, the BIOS radio before; the
// Wi-Fi state and Status_WIFI follow.
void SwitchWirelessLan(int on);
}  // namespace ovelcmd
