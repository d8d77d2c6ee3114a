// The engine's binding of the hotspot library (HotspotCore.dll, loaded by
// OVELCMD_Init) and the CmdMobileAP commands (catalogue category WLan).
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <string>

class CmdMobileAP {
public:
#define OVEL_MOBILE_AP_COMMAND(Name)                         \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    // The start and stop run on the first tick of a 100 ms timer, marked
    // running until then, and end with a SetNotify event.
#define OVEL_MOBILE_AP_TIMED_COMMAND(Name)                   \
    class Name : public Command, public Timer {              \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
        void OnTimer() override;                             \
    }
    OVEL_MOBILE_AP_COMMAND(GetStatus);
    OVEL_MOBILE_AP_COMMAND(GetMobileAPName);
    OVEL_MOBILE_AP_COMMAND(GetMobileAPKey);
    OVEL_MOBILE_AP_COMMAND(SetRegMobileAPSetting);
    OVEL_MOBILE_AP_TIMED_COMMAND(OnEnable);
    OVEL_MOBILE_AP_TIMED_COMMAND(OnDisable);
    OVEL_MOBILE_AP_COMMAND(SetRegMobileAPNameAndPWD);
    OVEL_MOBILE_AP_COMMAND(SetNotify);
#undef OVEL_MOBILE_AP_TIMED_COMMAND
#undef OVEL_MOBILE_AP_COMMAND
};

namespace ovelcmd {

// Calls the library's Init until one succeeds; then registers
// OnHotspotNotify. False without the library.
bool InitHotspotLibrary() noexcept;
// Posts 0x460 (wParam the code) to "_Korvane Settings Hub" for every code
// but 4 and 8. Runs on the library's notification thread.
int __cdecl OnHotspotNotify(int code);
// The menu probes' hotspot state: 2 without the library or a successful
// Init, else the low byte of MobileAPIsRunning.
int HotspotMenuState() noexcept;

// Gives the store of the hotspot's name and key, when there is one, the
// access list its writes give it (the local system and administrators
// only): a store made with inherited rights is not left readable until the
// next write. Run at OVELCMD_Init.
void ProtectHotspotStore() noexcept;

// A name is 1 to 32 ANSI bytes, a key 8 to 63 characters: the hosted
// network takes no other, so nothing else is stored or passed on.
bool IsHotspotNameAccepted(const std::string& ansi) noexcept;
bool IsHotspotKeyAccepted(const std::string& ansi) noexcept;

}  // namespace ovelcmd
