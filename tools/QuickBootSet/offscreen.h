// Painting through an off-screen bitmap of the client size, copied to the
// window in one step.
#pragma once

#include <ovelmfc/gdiplus_headers.h>

#include <functional>

namespace qbs {

// Runs draw on a GDI+ surface of the client area inside BeginPaint/EndPaint.
void PaintOffscreen(HWND hwnd, const std::function<void(Gdiplus::Graphics&, const RECT&)>& draw);

}  // namespace qbs
