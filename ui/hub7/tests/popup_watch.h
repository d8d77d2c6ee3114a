// Drives a modal popup from inside its own loop: a thread timer finds the
// shown window of the expected size and runs the test's steps on it.
#pragma once

#include <windows.h>

#include <functional>
#include <map>

namespace popupwatch {

struct Watch {
    SIZE size;
    std::function<void(HWND)> inside;
    bool seen = false;
};

inline std::map<UINT_PTR, Watch>& Watches() {
    static std::map<UINT_PTR, Watch> watches;
    return watches;
}

// A shown window of this thread, `size` large, or null.
inline HWND FindShown(SIZE size) {
    struct Search {
        SIZE size;
        HWND found;
    } search{size, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            RECT rc;
            ::GetWindowRect(h, &rc);
            if (!::IsWindowVisible(h) || rc.right - rc.left != s->size.cx || rc.bottom - rc.top != s->size.cy)
                return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs `action`; once a window of `size` is up inside it, runs `inside`
// with that window, once. True when the window came up.
inline bool WhileUp(SIZE size, const std::function<void(HWND)>& inside, const std::function<void()>& action) {
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
        auto it = Watches().find(id);
        if (it == Watches().end() || it->second.seen) return;
        HWND popup = FindShown(it->second.size);
        if (!popup) return;
        ::KillTimer(nullptr, id);
        it->second.seen = true;
        const std::function<void(HWND)> steps = it->second.inside;
        steps(popup);
    });
    Watches()[timer] = Watch{size, inside, false};
    action();
    const bool seen = Watches()[timer].seen;
    if (!seen) ::KillTimer(nullptr, timer);
    Watches().erase(timer);
    return seen;
}

}  // namespace popupwatch
