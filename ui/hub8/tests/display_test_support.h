// What the Display page tests share: the message pump, the fake module's
// push log and a click on a control by mouse messages.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <testsupport/fakecmd.h>
#include <testsupport/window.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace display_test {

inline void Pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        testsupport::PumpQueued();
        ::Sleep(10);
    }
}

// Pumps for about `ms` milliseconds (timers fire meanwhile).
inline void PumpFor(DWORD ms) {
    const DWORD until = ::GetTickCount() + ms;
    while (static_cast<LONG>(until - ::GetTickCount()) > 0) Pump(1);
}

struct GdiplusSession {
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ULONG_PTR token = 0;
};

using Lines = std::vector<std::wstring>;

// Pushes since `from`, each as its name and its parameters ("v:1", "s:x").
inline Lines PushesSince(size_t from, bool withParams = true) {
    Lines lines;
    const std::vector<testsupport::FakePush> all = testsupport::FakeCmdPushes();
    for (size_t i = from; i < all.size(); ++i) {
        std::wstring line = all[i].command;
        if (withParams)
            for (const std::wstring& param : all[i].params) line += L" " + param;
        lines.push_back(line);
    }
    return lines;
}
inline size_t Mark() { return testsupport::FakeCmdPushes().size(); }

// A press and a release in the middle of the control.
inline void Click(HWND control) {
    RECT r;
    ::GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    ::SendMessageW(control, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(control, WM_LBUTTONUP, 0, at);
    Pump();
}

// A child's rectangle in its parent's client area as the screen shows it
// (left to right even in a mirrored parent).
inline RECT ScreenPlace(HWND parent, HWND child) {
    RECT outer, inner;
    ::GetWindowRect(parent, &outer);
    ::GetWindowRect(child, &inner);
    POINT origin = {0, 0};
    ::ClientToScreen(parent, &origin);
    const int left = (::GetWindowLongW(parent, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) ? outer.left : origin.x;
    ::OffsetRect(&inner, -left, -origin.y);
    return inner;
}

// The first visible top-level window of this thread that `match` takes;
// null when there is none.
inline HWND FindThreadWindow(const std::function<bool(HWND)>& match) {
    struct Search {
        const std::function<bool(HWND)>* match;
        HWND found;
    } search{&match, nullptr};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (::IsWindowVisible(h) && (*s->match)(h)) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline bool Visible(const CWnd* control) { return control && ::IsWindowVisible(control->GetSafeHwnd()); }

}  // namespace display_test
