// Pictures of a module's resources and picture files decoded once and kept
// as plain pixels: while a window is open, the first load of a picture
// decodes it and keeps a copy of its pixels, and every later load, in that
// open and in the opens after it, gets a bitmap built from the kept pixels
// (a copy, far cheaper than decoding again). No GDI+ object is kept, so
// the pixels outlive the window's GDI+ session. One set per module that
// links this.
#pragma once

#include <ovelui/gdiplus_headers.h>

#include <memory>
#include <optional>
#include <string>

namespace ovelui {

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;
using PictureDecoder = BitmapPtr (*)(HINSTANCE module, UINT id);

// The "PNG" resource `id` of `module` decoded by GDI+; null when it is
// missing or cannot be decoded.
BitmapPtr DecodePngResource(HINSTANCE module, UINT id);
// The bitmap resource `id` of `module` through GDI+'s bitmap-from-resource
// (alpha is lost); null when it is missing.
BitmapPtr DecodeBitmapResource(HINSTANCE module, UINT id);

// A picture file as it was found: its kept pixels are keyed by all three,
// so two files never share them and a file written since is decoded again.
struct PictureFile {
    std::wstring path;  // full
    ULONGLONG size = 0;
    ULONGLONG written = 0;  // last-write time

    friend bool operator==(const PictureFile& a, const PictureFile& b) {
        return a.size == b.size && a.written == b.written && a.path == b.path;
    }
};

// The file `path` (relative to the current folder) as it is now; nothing
// when there is no such file.
std::optional<PictureFile> FindPictureFile(const wchar_t* path);
// The file `path` decoded by GDI+; null when it cannot be.
BitmapPtr DecodePictureFile(const wchar_t* path);

// Starts using the kept pixels (a window opens) or ends it (it closes);
// the pixels stay for the next open.
void KeepDecodedPictures(bool keep);

// The picture `id` of `module`: while pictures are kept, a bitmap built
// from the kept pixels, which `decode` makes the first time; otherwise
// decoded by `decode`. Null when it could not be decoded.
BitmapPtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode);
// The picture file likewise. Its pixels are kept only while the file is
// still as it was found.
BitmapPtr DecodedPicture(const PictureFile& file);

}  // namespace ovelui
