#include <testsupport/control_host.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport::controls {

namespace {

UINT g_dispatching = 0;

// Marks the timer messages Tick posts. Timers the controls set for real are
// dropped: a test decides each tick, and a loaded machine must not add one.
constexpr LPARAM kTestTick = 0x7E57;

}  // namespace

std::ostream& operator<<(std::ostream& out, const Note& n) {
    char text[96];
    std::snprintf(text, sizeof text, "{0x%X, %llu, %lld, during 0x%X}", n.message,
                  static_cast<unsigned long long>(n.wParam), static_cast<long long>(n.lParam), n.during);
    return out << text;
}

UINT DispatchingMessage() { return g_dispatching; }

void Pump() {
    MSG msg;
    // A steady stream of messages (another test's windows) must not hold the
    // test up for long.
    const DWORD start = ::GetTickCount();
    for (int idle = 0; idle < 3 && ::GetTickCount() - start < 2000; ++idle) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            idle = 0;
            if (msg.message == WM_TIMER) {
                if (msg.lParam != kTestTick) continue;
                msg.lParam = 0;
            }
            ::TranslateMessage(&msg);
            const UINT outer = g_dispatching;
            g_dispatching = msg.message;
            ::DispatchMessageW(&msg);
            g_dispatching = outer;
        }
        ::Sleep(5);
    }
}

void Mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys) {
    ::PostMessageW(hwnd, message, keys, MAKELPARAM(x, y));
    Pump();
}

void Click(HWND hwnd, int x, int y) {
    Mouse(hwnd, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(hwnd, WM_LBUTTONUP, x, y);
}

void Tick(HWND hwnd, UINT_PTR id) {
    ::PostMessageW(hwnd, WM_TIMER, id, kTestTick);
    Pump();
}

bool Near(COLORREF c, COLORREF want, int tolerance) {
    return c != CLR_INVALID && std::abs(GetRValue(c) - GetRValue(want)) <= tolerance &&
           std::abs(GetGValue(c) - GetGValue(want)) <= tolerance &&
           std::abs(GetBValue(c) - GetBValue(want)) <= tolerance;
}

std::string Hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

bool NearAt(const ClientPixels& pixels, POINT p, COLORREF want) {
    const COLORREF got = pixels.At(p.x, p.y);
    if (Near(got, want)) return true;
    std::printf("  at (%ld, %ld): %s, expected %s\n", p.x, p.y, Hex(got).c_str(), Hex(want).c_str());
    return false;
}

}  // namespace testsupport::controls
