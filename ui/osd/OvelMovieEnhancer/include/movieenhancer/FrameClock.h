// The one-shot frame timer of the badge animations, in the form of
// timeSetEvent: the module runs on the multimedia timer; tests fire frames
// themselves.
#pragma once

#include <windows.h>
#include <mmsystem.h>

namespace movie {

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // A one-shot timer that calls `callback(id, 0, user, 0, 0)` after
    // `period_ms` on a thread of the clock; its id, 0 when none was armed.
    virtual UINT Arm(UINT period_ms, UINT flags, LPTIMECALLBACK callback, DWORD_PTR user) = 0;
    virtual void Cancel(UINT id) = 0;
};

// timeSetEvent and timeKillEvent.
FrameClock& MultimediaFrameClock();

}  // namespace movie
