// Pictures of the module the kit is linked into, window regions from
// bitmaps, three-part drawing and colour texts.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelui/bitmap_region.h>
#include <ovelui/picture.h>

#include <memory>
#include <string>

namespace widgets {

struct ComRelease {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, ComRelease>;
// Pictures of the module's resources are found at load and decoded when
// first drawn (ovelui/picture.h).
using ImagePtr = ovelui::Picture;
using BitmapPtr = ovelui::BitmapPicture;

}  // namespace widgets

// A stream on a copy of the "PNG" resource `id` of the module's resources
// (AfxGetResourceHandle); null when there is none.
widgets::StreamPtr LoadResourceStream(UINT id);
// The PNG resource as a GDI+ bitmap; null when missing or not decodable.
widgets::BitmapPtr LoadPngResource(UINT id);
// The PNG resource as the kit's controls hold their pictures; null when
// missing or not decodable.
widgets::ImagePtr LoadPngImage(UINT id);
// A bitmap resource through GDI+'s bitmap-from-resource (alpha is lost);
// null when missing.
widgets::BitmapPtr LoadBitmapResource(UINT id);

// Left picture at (leftX, topY), right picture ending at rightX, the middle
// one stretched between them; nothing unless all three exist.
void DrawThreePartImage(Gdiplus::Graphics& graphics, Gdiplus::Image* left, Gdiplus::Image* middle,
                        Gdiplus::Image* right, int leftX, int topY, int rightX);

// "R G B" in decimal, blank-separated; missing parts count 0, each part
// keeps its low 8 bits.
COLORREF ParseRgbString(const wchar_t* text);
std::wstring FormatRgbString(COLORREF colour);
