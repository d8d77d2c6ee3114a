// Finding other processes' windows and talking to them.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// Polls until a top-level window with this title and/or class exists
// (either may be empty to match any). Returns null on time-out. The first
// window of a fresh prefix can take several seconds to appear.
HWND WaitForWindow(const std::wstring& title, const std::wstring& window_class = {},
                   DWORD timeout_ms = 60000);
// Polls until no such window exists. False on time-out.
bool WaitForWindowGone(const std::wstring& title, const std::wstring& window_class = {},
                       DWORD timeout_ms = 30000);

// SendMessageTimeout; false when the window did not answer in time.
bool Send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result = nullptr, DWORD timeout_ms = 30000);
bool Post(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
// WM_COPYDATA with wParam = from.
bool SendCopyData(HWND to, HWND from, ULONG_PTR dw_data, const void* data, DWORD size,
                  LRESULT* result = nullptr, DWORD timeout_ms = 30000);

// Runs the calling thread's message loop for about ms milliseconds.
void PumpMessages(DWORD ms);
// Pumps until pred() is true or timeout_ms passes; returns pred().
template <typename Pred>
bool PumpUntil(Pred pred, DWORD timeout_ms) {
    DWORD start = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - start >= timeout_ms) return pred();
        PumpMessages(10);
    }
    return true;
}

// Saves what the window shows on screen as a PNG file. False on failure.
bool SaveWindowPng(HWND hwnd, const std::wstring& path);

// Dispatches the messages this thread has queued now. A timer that comes a
// second time ends it: an animation whose frames take longer than its period
// (on a loaded machine) never leaves the queue empty.
void PumpQueued();

// Posts a mark to the window harness host's own window in process `pid` and
// waits until the host's thread has handled it: every message posted to the
// windows of that thread before (clicks, and what their handling posted in
// turn) has been handled then. False on time-out or without such a host.
bool WaitForHostHandled(DWORD pid, DWORD timeout_ms = 30000);

}  // namespace testsupport
