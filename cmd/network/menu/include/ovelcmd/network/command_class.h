// The declaration of a plain command class of the network families: a
// constructor (description and declarations), GetInstance and Run.
#pragma once

#include <ovelbase/Command.h>

#define OVELCMD_NETWORK_COMMAND(Name)                        \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
