// The optical drive commands: the door opened by a worker thread that the
// engine stops tracking after 15 s, and the drive speed.
#pragma once

#include <ovelbase/Command.h>
#include <ovelbase/Timer.h>

#include <windows.h>

namespace ovelcmd {

inline constexpr DWORD kOddEjectTimerMs = 15000;
inline constexpr wchar_t kOddDoorOpenCommand[] = L"Set CDAudio Door Open";

// The Windows calls of the eject: the MCI command string (its error code)
// and the closing of a worker's handle. A test puts its own in (null
// restores Windows').
struct OddEjectIo {
    DWORD (*sendMci)(const wchar_t* command);
    BOOL (*closeWorker)(HANDLE worker);
};
void SetOddEjectIo(const OddEjectIo* io) noexcept;

// The engine's drive timer: each tick releases the recorded eject worker.
class OddControlTimer : public Timer {
public:
    void OnTimer() override;
};
OddControlTimer& OddControl() noexcept;

// Starts an eject worker (forgetting, and closing, a recorded one) and
// restarts the drive timer. False when the worker could not be started.
bool StartOddEject() noexcept;
// Whether an eject worker is recorded.
[[nodiscard]] bool IsOddEjectRecorded() noexcept;

}  // namespace ovelcmd

class CmdOddControl {
public:
    class CmdOddEject : public Command {
    public:
        CmdOddEject();
        Command* GetInstance() override { return new CmdOddEject; }
        void Run() override;
    };
    class CmdSetODDSpeed : public Command {
    public:
        CmdSetODDSpeed();
        Command* GetInstance() override { return new CmdSetODDSpeed; }
        void Run() override;
    };
};
