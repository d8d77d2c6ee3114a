// A message to every top-level window of the desktop, as a broadcast with a
// time-out per window sends it, but bounded as a whole and without taking
// other sent messages while it waits: a wait per window adds up with the
// windows of the desktop, and a thread that takes sent messages meanwhile
// (the command server's) serves requests in the middle of its work. The
// windows of the calling thread are called at once.
#pragma once

#include <windows.h>

namespace ovel {

struct WindowNotice {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT window_limit_ms;  // for one window
    DWORD whole_limit_ms;  // for all of them
};

namespace window_notice_detail {

struct Walk {
    const WindowNotice* notice;
    DWORD start;
    bool cut_short;
};

inline BOOL CALLBACK NotifyOne(HWND window, LPARAM param) {
    auto* walk = reinterpret_cast<Walk*>(param);
    const WindowNotice& n = *walk->notice;
    // As a broadcast: unowned top-level windows only.
    if (::GetWindow(window, GW_OWNER)) return TRUE;
    if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
        ::SendMessageW(window, n.message, n.wParam, n.lParam);
        return TRUE;
    }
    if (::GetTickCount() - walk->start >= n.whole_limit_ms) {
        walk->cut_short = true;
        return FALSE;
    }
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, n.message, n.wParam, n.lParam, SMTO_BLOCK | SMTO_ABORTIFHUNG, n.window_limit_ms,
                          &answer);
    return TRUE;
}

}  // namespace window_notice_detail

// False when the windows could not be listed or the whole limit cut the
// notice short (the windows after it got nothing).
inline bool NotifyTopLevelWindows(const WindowNotice& notice) noexcept {
    window_notice_detail::Walk walk{&notice, ::GetTickCount(), false};
    const BOOL listed = ::EnumWindows(&window_notice_detail::NotifyOne, reinterpret_cast<LPARAM>(&walk));
    return !walk.cut_short && listed;
}

}  // namespace ovel
