// The kit's controls on a test page: a dialog of the test program, driven
// with posted mouse messages, timers delivered as WM_TIMER, and checked at
// pixels of what it drew.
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

namespace kit8test {

// One notification the page received; `during` is the message being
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

class TestPage : public CDialog {
public:
    TestPage();
    std::vector<Note> notes;
    // Called for every notification after it is recorded.
    std::function<void(UINT, WPARAM, LPARAM)> on_note;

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

// The window painted and read back; a screenshot is kept.
testsupport::ClientPixels Capture(HWND window, const std::wstring& screenshot);

class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A point of a control in the page's client coordinates.
    POINT InPage(HWND control, int x, int y) const;

    TestPage page_;
};

bool NearAt(const testsupport::ClientPixels& pixels, POINT p, COLORREF want);

}  // namespace kit8test

#define EXPECT_PIXEL(pixels, point, want) \
    EXPECT_PRED3(::kit8test::NearAt, pixels, point, static_cast<COLORREF>(want))
