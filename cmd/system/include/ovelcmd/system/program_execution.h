// The commands that start programs: the suite's tools, the maker's sibling
// programs, the help viewer and a caller's program. They set no results;
// failures only reach the debugger output.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <string>

namespace ovelcmd {

// The cache-accelerator runner by full path from the suite's folder:
// "HwCallHost64.exe" on 64-bit Windows, "HwCallHost32.exe" otherwise.
std::wstring ExpressCacheRunnerPath();

// The help text as the viewer gets it: "Background  Screen Saver" (two
// blanks) becomes "Background & Screen Saver".
std::wstring HelpLocation(std::wstring text);

}  // namespace ovelcmd

#define OVEL_PROGRAM_COMMAND(Name)                           \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }

#define OVEL_PROGRAM_TIMER_COMMAND(Name)                     \
    class Name : public Command, public Timer {              \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
        void OnTimer() override;                             \
    }

class CmdProgramExecution {
public:
    OVEL_PROGRAM_COMMAND(CmdExecuteSPDIFOnOff);
    OVEL_PROGRAM_COMMAND(CmdExecuteBatteryReplace);
    OVEL_PROGRAM_COMMAND(CmdExecuteProtectionCenter);
    // Start, then bring the program's window forward at a 3000 ms tick.
    OVEL_PROGRAM_TIMER_COMMAND(CmdExecuteDozeguard);
    OVEL_PROGRAM_TIMER_COMMAND(CmdExecuteOvelFileShare);
    OVEL_PROGRAM_COMMAND(CmdExecuteCarepoint);
    OVEL_PROGRAM_COMMAND(CmdExecuteHotlane);
    OVEL_PROGRAM_COMMAND(CmdExecuteBatteryLifeExtenderPopup);
    // Runs the runner now and every 600000 ms while the engine lives.
    OVEL_PROGRAM_TIMER_COMMAND(CmdExecuteExpressCacheRun);
    OVEL_PROGRAM_TIMER_COMMAND(CmdExecuteHiberOff);
    OVEL_PROGRAM_COMMAND(CmdExecuteHelp);
    OVEL_PROGRAM_COMMAND(CmdExecuteExtendProgram);
};

#undef OVEL_PROGRAM_COMMAND
#undef OVEL_PROGRAM_TIMER_COMMAND
