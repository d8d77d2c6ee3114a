// The panel's 3D mode: the display brightness saved and put to full while 3D
// is on, and given back when it goes off.
#pragma once

#include <ovelbase/Command.h>

class Cmd3DOnOffControl {
public:
    class Cmd3DOnOff : public Command {
    public:
        Cmd3DOnOff();
        Command* GetInstance() override { return new Cmd3DOnOff; }
        void Run() override;
    };
};
