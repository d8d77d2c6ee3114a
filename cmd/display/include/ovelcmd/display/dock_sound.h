// The docking station's connect sound: switched through the dock-sound tool
// "DockChime.exe", its state kept in "DockSound_on", the dock taken as
// connected when the keyboard HID driver lists the dock keyboard; the dock
// monitor "DockWatch.exe"; and the CmdDockSound commands.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <windows.h>

namespace ovelcmd::display {

inline constexpr wchar_t kDockKeyboardId[] = L"HID\\VID_04F3&PID_0740";
inline constexpr wchar_t kKbdHidEnumKey[] = L"SYSTEM\\CurrentControlSet\\Services\\kbdhid\\Enum";
inline constexpr wchar_t kDockChimeFile[] = L"DockChime.exe";
inline constexpr wchar_t kDockWatchFile[] = L"DockWatch.exe";
inline constexpr wchar_t kCompatAssistantKey[] =
    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant";

// Starts "/Check" and waits for it (bounded), then "DockSound_on": its
// value, 1 when missing or unreadable.
[[nodiscard]] int GetDockSoundStatus();
// 1 when done, 0 (nothing done) when no dock is connected.
int EnableDockSound();
int DisableDockSound();
[[nodiscard]] int IsDockConnected();
// "DockSound_on", 2 when it cannot be read.
[[nodiscard]] int ReadRegDockStatus();
// The dock markers, 2 when missing.
[[nodiscard]] int ReadDockConnectionForPatch();
[[nodiscard]] int ReadDockConnectionSoundReserved();
// 1 when the monitor was started; 0 when there is nothing for it to do.
int StartDockWatch();
// Starts "/Setup" and stores the set-up marker; always 1.
int SetupDockSound(int value);
// Adds the suite's DockChime.exe to the programs the compatibility assistant
// leaves alone, unless one is listed already.
void ExcludeDockChimeFromCompatAssistant();

}  // namespace ovelcmd::display

class CmdDockSound {
public:
#define OVEL_DOCK_COMMAND(Name)                              \
    class Name : public Command {                            \
    public:                                                  \
        Name();                                              \
        Command* GetInstance() override { return new Name; } \
        void Run() override;                                 \
    }
    // Runs on the first tick of its 100 ms timer, marked running until then.
    class OnEnable : public Command, public Timer {
    public:
        OnEnable();
        Command* GetInstance() override { return new OnEnable; }
        void Run() override;
        void OnTimer() override;
    };
    OVEL_DOCK_COMMAND(OnDisable);
    OVEL_DOCK_COMMAND(GetStatus);
    OVEL_DOCK_COMMAND(OnBooting);
    OVEL_DOCK_COMMAND(GetDockConnectedStatus);
    OVEL_DOCK_COMMAND(GetRegDockStatus);
#undef OVEL_DOCK_COMMAND
};
