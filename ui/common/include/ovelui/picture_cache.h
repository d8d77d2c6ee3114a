// Pictures decoded once while a window is open: each later load of the
// same resource gets a copy of the decoded picture (a copy of the pixels,
// far cheaper than decoding the file again). Off unless switched on; the
// kept pictures go when it is switched off, which must happen before GDI+
// is shut down. One set per module that links this.
#pragma once

// GDI+'s headers want min and max in scope (as in the window framework's).
#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace ovelui {

using PicturePtr = std::unique_ptr<Gdiplus::Image>;
using PictureDecoder = PicturePtr (*)(HINSTANCE module, UINT id);

// The picture GDI+ decodes from the stream; null when it cannot.
PicturePtr DecodeStream(IStream* stream);

// Starts keeping pictures, or ends it and frees the kept ones.
void KeepDecodedPictures(bool keep);

// The picture `id` of `module`: decoded by `decode`, or while pictures are
// kept a copy of the kept one (null when it was missing or undecodable).
PicturePtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode);

}  // namespace ovelui
