// The commands the suite's windows push on system events (suspend, resume,
// shutdown query, log-off, session change, power-setting change) and the
// log-off and restart requests of the Windows 8 settings window.
//
// The event commands tell the display-manager BIOS that the user's work is
// left (function 0x09, requests 0x83 then 0x82) or resumed (0x03 then 0x02);
// after a resume they bring the LEDs, the keyboard configuration, fast start,
// maximum performance and the touchpad back into line with the settings,
// step by step on the base timer window.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

namespace ovelcmd {

inline constexpr int kDisplayManagerEventFunction = 0x09;
// "WebcamMicStatus" under HKLM: tens digit the webcam, units the microphone.
inline constexpr wchar_t kWebcamMicKey[] = L"Software\\Korvane\\pdlcore";
inline constexpr unsigned long kResumeFirstTickMs = 3000;
inline constexpr unsigned long kResumeStepMs = 500;
inline constexpr unsigned long kResumeWin7TickMs = 1000;

// The leave pair and the return pair, made only while the display BIOS
// access says the BIOS leaves the display manager to the engine.
void SendDisplayManagerLeave() noexcept;
void SendDisplayManagerReturn() noexcept;

// Initialises the colour library and applies the stored colour mode (10 read
// as 0), unless the Intel path is ready.
void ReapplyStoredDisplayColorMode() noexcept;

// The mute state of the default output for the mute LED (the engine's audio
// control, made on first use); false when it cannot be read.
[[nodiscard]] bool IsDefaultOutputMuted() noexcept;

// The touchpad model's calls. Its library links this one, so the engine hands
// them over when it builds its catalogue; until then (or with a member left
// null) the touchpad reads as type 2, status 2 and is not switched.
struct TouchpadCalls {
    int (*type)() noexcept = nullptr;
    int (*status)() noexcept = nullptr;
    void (*enable)() noexcept = nullptr;
    void (*disable)() noexcept = nullptr;
};
void SetTouchpadCalls(const TouchpadCalls& calls) noexcept;
[[nodiscard]] int TouchpadType() noexcept;
[[nodiscard]] int TouchpadStatus() noexcept;
void SwitchTouchpadOn() noexcept;
void SwitchTouchpadOff() noexcept;

// The radio family's calls, handed over like the touchpad's; a null member
// skips its step.
struct RadioCalls {
    void (*detectModules)() = nullptr;         // Bluetooth's presence, then the 3G modem's
    void (*restoreKept)() = nullptr;           // the kept Wi-Fi, Bluetooth and 3G choices
    void (*turnOnRadiosBios)() = nullptr;      // Bluetooth and 3G device status on
    void (*readSystemRadioState)() = nullptr;  // the airplane indicator
};
void SetRadioCalls(const RadioCalls& calls) noexcept;
[[nodiscard]] const RadioCalls& RegisteredRadioCalls() noexcept;

}  // namespace ovelcmd

class CmdSystemEventHander {
public:
#define OVEL_SYSTEM_EVENT_COMMAND(Name)                      \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    OVEL_SYSTEM_EVENT_COMMAND(CmdOnSuspend);
    OVEL_SYSTEM_EVENT_COMMAND(CmdOnQueryEndSession);
    OVEL_SYSTEM_EVENT_COMMAND(CmdOnLogOff);
    OVEL_SYSTEM_EVENT_COMMAND(CmdOnSessionChange);
    // Parameter 0 is the monitor-power data of the setting change (non-zero:
    // the monitor is on), never an address: clients live in other processes.
    OVEL_SYSTEM_EVENT_COMMAND(CmdOnPowerChange);
    OVEL_SYSTEM_EVENT_COMMAND(SystemLogOff);
    OVEL_SYSTEM_EVENT_COMMAND(SystemReboot);
#undef OVEL_SYSTEM_EVENT_COMMAND

    // Kept running while its steps tick; each push has its own step counter.
    class CmdOnResume : public Command, public Timer {
    public:
        CmdOnResume();
        Command* GetInstance() override { return new CmdOnResume; }
        void Run() override;
        void OnTimer() override;
        [[nodiscard]] int Step() const noexcept { return step_; }

    private:
        void TickWindows7();
        void TickWindows8();
        int step_ = 0;
    };
};
