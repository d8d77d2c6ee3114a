// Driving another process's windows as a person would: finding them,
// clicking and typing into their controls, reading texts, screenshots.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// A visible top-level window of the process with this title (any title when
// empty). Null on time-out.
HWND WaitForProcessWindow(DWORD pid, const std::wstring& title = {}, DWORD timeout_ms = 60000);
// The text of a window or control (WM_GETTEXT across processes).
std::wstring WindowText(HWND hwnd);
// Polls until the control shows exactly this text; false on time-out.
bool WaitForText(HWND hwnd, const std::wstring& text, DWORD timeout_ms = 30000);
// Polls until pred() holds, without pumping this thread's messages.
template <typename Pred>
bool WaitFor(Pred pred, DWORD timeout_ms) {
    DWORD start = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - start >= timeout_ms) return pred();
        ::Sleep(20);
    }
    return true;
}

// A click on a button (BM_CLICK, posted: a click that opens a modal dialog
// must not hold the test up).
bool ClickButton(HWND button);
// Press and release of the left mouse button at a client point, for
// controls that handle the mouse themselves.
bool ClickAt(HWND hwnd, int x, int y);
// Typing: one WM_CHAR per character, posted, as the keyboard would deliver
// them after translation.
bool TypeText(HWND control, const std::wstring& text);
// A key press (WM_KEYDOWN, WM_KEYUP) posted to the control.
bool PressKey(HWND control, UINT virtual_key);

// Saves a screenshot of the window to <suite>\screenshots\<name>.png,
// <name>-win8.png in the Windows 8 prefix (the folder is made when
// missing). Returns the path, empty on failure.
std::wstring SaveScreenshot(HWND hwnd, const std::wstring& name);

// The client area of a window as the screen shows it, brought up and painted
// first; empty when it cannot be read.
struct ClientPixels {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // rows from the top
    [[nodiscard]] COLORREF At(int x, int y) const;
    // Pixels of a client rectangle for which pred(colour) holds.
    template <typename Pred>
    [[nodiscard]] int Count(const RECT& area, Pred pred) const {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};
ClientPixels CaptureClient(HWND hwnd);
// The screen's pixels of a rectangle once they have settled: read again
// every kScreenSettleMs until two reads agree (a window's thread puts what
// it painted on the screen a moment later). Content that keeps changing (an
// animation) is read as it is after timeout_ms, by when a paint that was
// done before the call has reached the screen.
constexpr DWORD kScreenSettleMs = 25;
ClientPixels ReadScreenSettled(const RECT& area, DWORD timeout_ms = 200);
// The client area of a window of this process as it drew it, read from its
// own device context after a repaint (children included): windows in front
// of it do not matter, and it is neither raised nor activated. Empty for
// another process's window.
ClientPixels CaptureOwnClient(HWND hwnd);
// CaptureClient repeated until ready(capture) holds or the time is up (a
// window just shown may not have reached the screen yet); the last capture
// either way, so the caller's checks report what was there.
template <typename Pred>
ClientPixels CaptureClientWhen(HWND hwnd, Pred ready, DWORD timeout_ms = 30000) {
    ClientPixels shot;
    WaitFor(
        [&] {
            shot = CaptureClient(hwnd);
            return shot.width > 0 && ready(shot);
        },
        timeout_ms);
    return shot;
}
// The screen's pixels of a window's rectangle as they are now, layered
// windows included: the window is neither raised, activated nor repainted,
// so what covers it, or a fault of z-order or activation, shows. Empty when
// the window has no area.
ClientPixels CaptureShownWindow(HWND hwnd);
// CaptureShownWindow repeated until ready(capture) holds or the time is up;
// the last capture either way.
template <typename Pred>
ClientPixels CaptureShownWindowWhen(HWND hwnd, Pred ready, DWORD timeout_ms = 30000) {
    ClientPixels shot;
    WaitFor(
        [&] {
            shot = CaptureShownWindow(hwnd);
            return shot.width > 0 && ready(shot);
        },
        timeout_ms);
    return shot;
}
// Saves captured pixels as <suite>\screenshots\<name>.png (-win8 in the
// Windows 8 prefix), as SaveScreenshot does. Returns the path, empty on
// failure.
std::wstring SavePixelsPng(const ClientPixels& pixels, const std::wstring& name);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child);

// The screen's pixels of a rectangle (screen coordinates) as they are now,
// whatever window shows there; empty when the rectangle has no area.
ClientPixels CaptureScreen(const RECT& area);

// Waits until the window and its visible descendants have nothing left to
// paint and the window's thread has answered a message sent after that, so
// the paint it was in has ended (a page that places its controls while it
// paints has placed them), and has gone idle since, which hands its paint to
// the screen. Any process's window; false on time-out.
bool WaitForPainted(HWND hwnd, DWORD timeout_ms = 30000);

// The pixels of a window of this process (its whole rectangle, children and
// siblings over it included) as it drew them, not as the screen shows them;
// left to right even when the window is mirrored. Empty for another
// process's window.
ClientPixels DrawnWindow(HWND hwnd);
// Dispatches this thread's pending paints, and with them the window system's
// events: a window's paint reaches the screen only once its thread goes idle,
// and a paint lost to a window that was not yet on the screen comes back only
// through the expose its thread handles. Other messages stay queued.
void PumpPaints();
// CaptureShownWindow of a window of this thread, repeated with its paints
// pumped until the screen shows what the window drew and ready(capture)
// holds, or the time is up; the last capture either way.
template <typename Pred>
ClientPixels CaptureShownOwnWindowWhen(HWND hwnd, Pred ready, DWORD timeout_ms = 30000) {
    ClientPixels shot;
    WaitFor(
        [&] {
            PumpPaints();
            const ClientPixels drawn = DrawnWindow(hwnd);
            shot = CaptureShownWindow(hwnd);
            return shot.width > 0 && shot.pixels == drawn.pixels && ready(shot);
        },
        timeout_ms);
    return shot;
}
inline ClientPixels CaptureShownOwnWindow(HWND hwnd, DWORD timeout_ms = 30000) {
    return CaptureShownOwnWindowWhen(hwnd, [](const ClientPixels&) { return true; }, timeout_ms);
}

}  // namespace testsupport
