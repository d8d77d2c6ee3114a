// The kit's controls hosted in a dialog of the test program, driven with
// posted mouse messages, timers delivered as WM_TIMER, and checked on the
// screen at pixels.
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

namespace kittest {

// Pumping, mouse messages, timer ticks and colours: the shared control host.
using testsupport::controls::Click;
using testsupport::controls::Hex;
using testsupport::controls::Mouse;
using testsupport::controls::Near;
using testsupport::controls::NearAt;
using testsupport::controls::Note;
using testsupport::controls::Pump;
using testsupport::controls::Tick;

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

// The picture's probe in the art table.
const ArtProbe& Probe(unsigned id);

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
