// The kit's controls on a test page: a dialog of the test program, driven
// with posted mouse messages, timers delivered as WM_TIMER, and checked at
// pixels of what it drew.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>

#include <testsupport/control_host.h>
#include <testsupport/ui.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_art/art_probes.h"

namespace kit8test {

// Pumping, mouse messages, timer ticks and colours: the shared control host.
using testsupport::controls::Click;
using testsupport::controls::Hex;
using testsupport::controls::Mouse;
using testsupport::controls::Near;
using testsupport::controls::NearAt;
using testsupport::controls::Note;
using testsupport::controls::Pump;
using testsupport::controls::Tick;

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

// The picture's probe in the art table.
const ArtProbe& Probe(unsigned id);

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

}  // namespace kit8test

#define EXPECT_PIXEL(pixels, point, want) \
    EXPECT_PRED3(::kit8test::NearAt, pixels, point, static_cast<COLORREF>(want))
