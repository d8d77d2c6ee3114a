// Pictures of a module's resources decoded once and kept as plain pixels:
// while a window is open, the first load of a picture decodes it and keeps
// a copy of its pixels, and every later load, in that open and in the
// opens after it, gets a bitmap built from the kept pixels (a copy, far
// cheaper than decoding again). No GDI+ object is kept, so the pixels
// outlive the window's GDI+ session. One set per module that links this.
#pragma once

#include <ovelui/gdiplus_headers.h>

#include <memory>

namespace ovelui {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;
using PictureDecoder = BitmapPtr (*)(HINSTANCE module, UINT id);

// The "PNG" resource `id` of `module` decoded by GDI+; null when it is
// missing or cannot be decoded.
BitmapPtr DecodePngResource(HINSTANCE module, UINT id);
// The bitmap resource `id` of `module` through GDI+'s bitmap-from-resource
// (alpha is lost); null when it is missing.
BitmapPtr DecodeBitmapResource(HINSTANCE module, UINT id);

// Starts using the kept pixels (a window opens) or ends it (it closes);
// the pixels stay for the next open.
void KeepDecodedPictures(bool keep);

// The picture `id` of `module`: while pictures are kept, a bitmap built
// from the kept pixels, which `decode` makes the first time; otherwise
// decoded by `decode`. Null when it could not be decoded.
BitmapPtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode);

}  // namespace ovelui
