// Mouse tests the kit's controls share.
#pragma once

#include <windows.h>

namespace kit8::detail {

inline bool InsideClient(HWND hwnd, POINT point) {
    RECT client;
    ::GetClientRect(hwnd, &client);
    return ::PtInRect(&client, point) != FALSE;
}

// The client point, on the screen, lies in the parent's window rectangle;
// a window without a parent counts as holding it.
inline bool InsideParent(HWND hwnd, POINT point) {
    HWND parent = ::GetParent(hwnd);
    if (!parent) return true;
    ::ClientToScreen(hwnd, &point);
    RECT area;
    ::GetWindowRect(parent, &area);
    return ::PtInRect(&area, point) != FALSE;
}

// The window under the client point of `hwnd` is `hwnd` itself.
inline bool UnderPoint(HWND hwnd, POINT point) {
    ::ClientToScreen(hwnd, &point);
    return ::WindowFromPoint(point) == hwnd;
}

inline void ReleaseCaptureOf(HWND hwnd) {
    if (::GetCapture() == hwnd) ::ReleaseCapture();
}

inline void FocusParent(HWND hwnd) {
    if (HWND parent = ::GetParent(hwnd)) ::SetFocus(parent);
}

}  // namespace kit8::detail
