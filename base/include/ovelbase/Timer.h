#pragma once

#include <ovelbase/OvelBaseApi.h>

#include <windows.h>

// A repeating window timer on the library's hidden window
// "OvelSettingsBaseTimerWin". Start, stop and destroy a timer on the thread
// that owns that window; ticks arrive there through its message dispatch.
class OVELBASE_API Timer {
public:
    static HWND m_hWnd;  // the window every timer is set on

    Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    virtual ~Timer();              // stops the timer
    virtual void OnTimer() = 0;    // the tick, called only while on

    // (Re)starts with this interval; starts the library when it is not
    // started. Stays off when there is no live window.
    void StartTimer(DWORD milliseconds);
    void StopTimer();
    bool IsTimerOn() const;
    UINT_PTR GetTimerId() const;

    static HWND GetWindow();       // m_hWnd while it names a window, else null
    static void SetWindow(HWND hwnd);

private:
    static void CALLBACK TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    void SetInterval(DWORD milliseconds);
    DWORD GetInterval() const;
    void SetTimerOnOff(bool on);

    UINT_PTR m_nTimerId;
    DWORD m_dwInterval;
    bool m_bOn;
};
