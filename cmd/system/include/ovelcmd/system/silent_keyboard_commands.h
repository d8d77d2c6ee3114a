// Commands of silent mode and the keyboard backlight.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

// GetInstance in each class returns a new object and none of the classes declares a data member.
// What has to last from one command to the next, such as the on/off state and the option, is
// therefore kept in the engine-wide words and registry values of silent_mode.h.
class CmdSilentMode {
public:
    // Shares its body, EnableSilentMode, with the start-up commands, so a change there alters
    // both.
    class OnEnable : public Command {
    public:
        OnEnable();
        Command* GetInstance() override { return new OnEnable; }
        void Run() override;
    };

    // Goes through DisableSilentMode, which makes the scheme kept as "PowerScheme" active again.
    class OnDisable : public Command {
    public:
        OnDisable();
        Command* GetInstance() override { return new OnDisable; }
        void Run() override;
    };

    class GetInformation : public Command {
    public:
        GetInformation();
        Command* GetInstance() override { return new GetInformation; }
        void Run() override;
    };

    // ISAUTO 1 chooses the automatic option, anything else the low one;
    // either switches silent mode on.
    class onRadioButton : public Command {
    public:
        onRadioButton();
        Command* GetInstance() override { return new onRadioButton; }
        // The stored "Option" runs opposite to ISAUTO: ISAUTO 1 is stored as 0 and the low option
        // as 1, while SilentOption() holds 1 for automatic.
        void Run() override;
    };
};

class CmdKeyBoardBacklit {
public:
    class OnSetBrightnessLevel : public Command {
    public:
        OnSetBrightnessLevel();
        Command* GetInstance() override { return new OnSetBrightnessLevel; }
        void Run() override;
    };

    class onSetIdleLevel : public Command {
    public:
        onSetIdleLevel();
        Command* GetInstance() override { return new onSetIdleLevel; }
        void Run() override;
    };

    class GetInformation : public Command {
    public:
        GetInformation();
        Command* GetInstance() override { return new GetInformation; }
        void Run() override;
    };

    class GetBrightnessCurrentLevel : public Command {
    public:
        GetBrightnessCurrentLevel();
        Command* GetInstance() override { return new GetBrightnessCurrentLevel; }
        void Run() override;
    };

    // The idle watch: stays running and checks the user's last input every
    // 500 ms until the engine unloads.
    class OnIdle : public Command, public Timer {
    public:
        OnIdle();
        Command* GetInstance() override { return new OnIdle; }
        void Run() override;
        // Input is polled, so a key press can go unnoticed for up to about 500 ms, one tick.
        void OnTimer() override;
    };

    // Runs as an object of its own, apart from the OnIdle instance that keeps ticking.
    class OnIdleDisable : public Command {
    public:
        OnIdleDisable();
        Command* GetInstance() override { return new OnIdleDisable; }
        void Run() override;
    };

    class OnIdleEnable : public Command {
    public:
        OnIdleEnable();
        Command* GetInstance() override { return new OnIdleEnable; }
        void Run() override;
    };
};
