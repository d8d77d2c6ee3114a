#include <ovelbase/Timer.h>

#include "Library.h"

#include <ovel/trace.h>

#include <unordered_set>

namespace {

// Ids of the live timers. A tick can still be queued for a timer that has
// been stopped or destroyed, so TimerProc only touches a timer it finds here.
// Never destroyed: timers of other modules may outlive this module's statics.
class LiveTimers {
public:
    void Add(UINT_PTR id) {
        ::AcquireSRWLockExclusive(&m_lock);
        m_ids.insert(id);
        ::ReleaseSRWLockExclusive(&m_lock);
    }
    void Remove(UINT_PTR id) {
        ::AcquireSRWLockExclusive(&m_lock);
        m_ids.erase(id);
        ::ReleaseSRWLockExclusive(&m_lock);
    }
    bool Contains(UINT_PTR id) {
        ::AcquireSRWLockShared(&m_lock);
        bool found = m_ids.count(id) != 0;
        ::ReleaseSRWLockShared(&m_lock);
        return found;
    }

private:
    SRWLOCK m_lock = SRWLOCK_INIT;
    std::unordered_set<UINT_PTR> m_ids;
};

LiveTimers& Live() {
    static LiveTimers* live = new LiveTimers;
    return *live;
}

}  // namespace

HWND Timer::m_hWnd = nullptr;

Timer::Timer() : m_nTimerId(reinterpret_cast<UINT_PTR>(this)), m_dwInterval(0), m_bOn(false) {
    Live().Add(m_nTimerId);
}

Timer::~Timer() {
    Live().Remove(m_nTimerId);
    StopTimer();
}

void Timer::StartTimer(DWORD milliseconds) {
    if (!ovelbase::IsLibraryStarted()) ovelbase::StartLibrary();
    StopTimer();
    if (!m_hWnd) return;
    if (!::IsWindow(m_hWnd)) {
        m_hWnd = nullptr;
        return;
    }
    SetInterval(milliseconds);
    ::SetTimer(m_hWnd, m_nTimerId, milliseconds, &Timer::TimerProc);
    SetTimerOnOff(true);
}

void Timer::StopTimer() {
    if (m_hWnd) ::KillTimer(m_hWnd, m_nTimerId);
    SetTimerOnOff(false);
}

bool Timer::IsTimerOn() const { return m_bOn; }
UINT_PTR Timer::GetTimerId() const { return m_nTimerId; }

void CALLBACK Timer::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == 0 || !Live().Contains(id)) return;
    Timer* timer = reinterpret_cast<Timer*>(id);
    if (!timer->m_bOn) return;
    // An exception must not unwind into the platform's message dispatch.
    try {
        timer->OnTimer();
    } catch (...) {
        ovel::Trace(L"\nTimer::OnTimer Exception!!!");
    }
}

HWND Timer::GetWindow() {
    if (m_hWnd && !::IsWindow(m_hWnd)) m_hWnd = nullptr;
    return m_hWnd;
}

void Timer::SetWindow(HWND hwnd) { m_hWnd = hwnd; }

void Timer::SetInterval(DWORD milliseconds) { m_dwInterval = milliseconds; }
DWORD Timer::GetInterval() const { return m_dwInterval; }
void Timer::SetTimerOnOff(bool on) { m_bOn = on; }
