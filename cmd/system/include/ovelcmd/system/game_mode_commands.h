// Game mode of the mode-shift program: asked for by messages to its window,
// reported from its registry value while the window exists.
#pragma once

#include <ovelbase/Command.h>

namespace ovelcmd {

inline constexpr unsigned kGameModeOnMessage = 0x607;
inline constexpr unsigned kGameModeOffMessage = 0x608;

}  // namespace ovelcmd

class CmdGameMode {
public:
#define OVEL_GAME_MODE_COMMAND(Name)                         \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_GAME_MODE_COMMAND(OnEnable);
    OVEL_GAME_MODE_COMMAND(OnDisable);
    OVEL_GAME_MODE_COMMAND(GetStatus);
#undef OVEL_GAME_MODE_COMMAND
};
