// The settings windows' language test switch, held in memory only: on at
// engine load when "C:\SettingsMuiTest.txt" exists, then set by commands.
#pragma once

#include <ovelbase/Command.h>

#include <atomic>

namespace ovelcmd {

std::atomic<int>& MuiTestMode() noexcept;
// Engine load: the mode from the file's presence.
void InitMuiTest() noexcept;

}  // namespace ovelcmd

class CmdMuiTest {
public:
#define OVEL_MUI_TEST_COMMAND(Name)                          \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_MUI_TEST_COMMAND(OnEnable);
    OVEL_MUI_TEST_COMMAND(OnDisable);
    OVEL_MUI_TEST_COMMAND(GetStatus);
#undef OVEL_MUI_TEST_COMMAND
};
