// Owner-drawn controls driven in a dialog of the test program: posted mouse
// messages, timer ticks that the test decides (the controls' own timers are
// dropped), notifications recorded with the message being dispatched, and
// colours compared with a tolerance. Both control kits' test hosts use it.
#pragma once

#include <testsupport/ui.h>

#include <windows.h>

#include <ostream>
#include <string>

namespace testsupport::controls {

// One notification the host received; `during` is the message being
// dispatched when it arrived: the mouse message for a sent notification,
// the notification itself for a posted one.
struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT during;
    bool operator==(const Note& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam && during == o.during;
    }
};
std::ostream& operator<<(std::ostream& out, const Note& n);
// The message Pump is dispatching now (0 outside it): what a host records as
// a notification's `during`.
UINT DispatchingMessage();

// Dispatches queued messages until none is left; timer messages other than
// Tick's are dropped.
void Pump();
// Posts a mouse message at a client point of `hwnd`, then pumps.
void Mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys = 0);
void Click(HWND hwnd, int x, int y);
// Delivers one timer tick, as the system would, then pumps.
void Tick(HWND hwnd, UINT_PTR id);

// Colours within a small distance per channel.
bool Near(COLORREF c, COLORREF want, int tolerance = 12);
std::string Hex(COLORREF c);
// Near at a point; prints what was there when not.
bool NearAt(const ClientPixels& pixels, POINT p, COLORREF want);

}  // namespace testsupport::controls
