// The CmdWiredNetwork commands (catalogue category Lan): the wired adapter,
// DHCP or a stored static profile, the profile list and the checks and
// changes of profiles.
#pragma once

#include <ovelbase/Command.h>

#include <string>
#include <vector>

namespace ovelcmd {
struct WiredProfileRecord;
// The profile list text: one "%d/%s/%s/%d/%d/%s/%s/%s/%s/%s|" entry per record.
std::wstring FormatWiredProfileList(const std::vector<WiredProfileRecord>& records);
}  // namespace ovelcmd

class CmdWiredNetwork {
public:
#define OVEL_WIRED_NETWORK_COMMAND(Name)                     \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_WIRED_NETWORK_COMMAND(GetStatus);
    OVEL_WIRED_NETWORK_COMMAND(GetInformaion);
    OVEL_WIRED_NETWORK_COMMAND(GetProfileList);
    OVEL_WIRED_NETWORK_COMMAND(GetCurrentIPInfo);
    OVEL_WIRED_NETWORK_COMMAND(GetProfileNameValid);
    OVEL_WIRED_NETWORK_COMMAND(GetIPSettingValid);
    OVEL_WIRED_NETWORK_COMMAND(OnDeleteProfile);
    OVEL_WIRED_NETWORK_COMMAND(OnAddProfile);
    OVEL_WIRED_NETWORK_COMMAND(OnModifyProfile);
    OVEL_WIRED_NETWORK_COMMAND(OnDHCP);
    OVEL_WIRED_NETWORK_COMMAND(OnStatic);
#undef OVEL_WIRED_NETWORK_COMMAND
};
