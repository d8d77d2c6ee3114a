// Pictures of the module the kit is linked into, and three-part drawing.
#pragma once

#include <ovelmfc/gdiplus_headers.h>
#include <ovelui/picture.h>

#include <memory>

namespace kit8 {

struct ComRelease {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};
using StreamPtr = std::unique_ptr<IStream, ComRelease>;
// Pictures of the module's resources and picture files are found at load
// and decoded when first drawn (ovelui/picture.h).
using ImagePtr = ovelui::Picture;

// A memory stream on a copy of the "PNG" resource `id` of the module's
// resource handle; null when the resource is missing. Release it after any
// image made from it.
StreamPtr LoadResourceStream(UINT id);

// The "PNG" resource `id` of the module's instance as a GDI+ image; null for
// id 0, a missing resource or one GDI+ cannot decode.
ImagePtr LoadPngResource(UINT id);

// A PNG resource of the module's resource handle, as pictures read through
// LoadResourceStream are held: decoded when first drawn, into pixels of
// their own, so no stream need stay open while it is drawn.
using StreamPicture = ImagePtr;
// Null when the resource is missing or cannot be decoded.
StreamPicture LoadStreamPicture(UINT id);

// A bitmap resource of the module's resource handle through GDI+ (alpha is
// lost); null when missing.
ImagePtr LoadBitmapResource(UINT id);

// The picture file `path` (relative to the current folder), looked for now
// and decoded when first drawn; null when there is no such file.
ImagePtr LoadImageFile(const wchar_t* path);

// Left cap at (x, y), right cap ending at rightX, both in their own size;
// the middle stretched between them at its own height. Nothing is drawn
// unless all three are given. Returns the last GDI+ status.
Gdiplus::Status DrawThreePartImage(Gdiplus::Image* left, Gdiplus::Graphics& graphics, int x, int y, int rightX,
                                   Gdiplus::Image* middle, Gdiplus::Image* right);

}  // namespace kit8
