// A top-level window of the test program that hosts the module's child
// dialogs (pages, menu bar), with helpers to drive and read them.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelmfc/ovelmfc.h>

#include <testsupport/ui.h>

#include <string>

namespace viewtest {

// GDI+ for the whole test program.
void StartGdiplus();
// Dispatches this thread's queued messages until none is left.
void Pump();
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool Near(COLORREF c, COLORREF want, int tolerance = 12);
std::string Hex(COLORREF c);
// The window painted and read from its own device context; the capture is
// kept as <suite>\screenshots\<name>.png.
testsupport::ClientPixels Capture(CWnd& window, const std::wstring& name);

// The host: a plain popup dialog at (0, 0), `width` by `height`.
class HostDialog : public CDialog {
public:
    bool Open(int width, int height);
};

}  // namespace viewtest

#define EXPECT_NEAR_COLOUR(pixels, x, y, want)                                                             \
    EXPECT_TRUE(::viewtest::Near((pixels).At(x, y), want))                                                  \
        << "at (" << (x) << ", " << (y) << "): " << ::viewtest::Hex((pixels).At(x, y)) << ", expected "   \
        << ::viewtest::Hex(want)
