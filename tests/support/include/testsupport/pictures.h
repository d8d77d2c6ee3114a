// Pages of picture files (multi-page TIFFs and the like) read as straight
// ARGB, and whether a capture shows them.
#pragma once

#include <testsupport/ui.h>

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

struct PicturePage {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;  // straight ARGB, rows from the top
    [[nodiscard]] DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Page `page` of a picture file; empty when it cannot be read. GDI+ must be
// running.
PicturePage ReadPicturePage(const std::wstring& file, int page);

// Whether a captured colour is the ARGB pixel's, within a step or two in
// each channel (premultiplied rounding, the desktop beneath).
bool ShowsPixel(COLORREF shown, DWORD argb);

// What keeps the opaque pixels of `page` from showing on the capture at
// (x, y), inside `clip` (capture coordinates) when given: the first pixel
// that differs, or that none is compared. Empty when they show.
std::string PageDifferenceAt(const ClientPixels& shot, const PicturePage& page, int x, int y,
                             const RECT* clip = nullptr);

}  // namespace testsupport
