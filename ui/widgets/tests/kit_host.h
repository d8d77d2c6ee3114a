// The kit's controls hosted in a dialog of the test program, driven with
// posted mouse messages, timers delivered as WM_TIMER, and checked on the
// screen at pixels.
#pragma once

#include <ovelmfc/gdiplus.h>
#include <ovelmfc/ovelmfc.h>

#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "test_art/art_probes.h"

namespace kittest {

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

class KitHostDlg : public CDialog {
public:
    KitHostDlg();
    std::vector<Note> notes;
    // What a handler for the next click should do (destroying the sender).
    std::function<void(WPARAM)> on_click;

protected:
    LRESULT OnNote(UINT message, WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Dispatches queued messages until none is left.
void Pump();
// Posts a mouse message at a client point of `hwnd`, then pumps.
void Mouse(HWND hwnd, UINT message, int x, int y, WPARAM keys = 0);
void Click(HWND hwnd, int x, int y);
// Delivers one timer tick, as the system would, then pumps.
void Tick(HWND hwnd, UINT_PTR id);

// The picture's probe in the art table.
const ArtProbe& Probe(unsigned id);
// Colours within a small distance per channel.
bool Near(COLORREF c, COLORREF want, int tolerance = 12);
std::string Hex(COLORREF c);

// The dialog painted and read off the screen; a screenshot is kept.
testsupport::ClientPixels Capture(CWnd& dialog, const std::wstring& screenshot);

class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A point of a control in the dialog's client coordinates.
    POINT InDialog(HWND control, int x, int y) const;

    KitHostDlg dlg_;
};

}  // namespace kittest

#define EXPECT_PIXEL(pixels, point, want)                                                            \
    EXPECT_PRED3(::kittest::NearAt, pixels, point, static_cast<COLORREF>(want))
namespace kittest {
bool NearAt(const testsupport::ClientPixels& pixels, POINT p, COLORREF want);
}
