// Pictures of a module's resources and picture files decoded once per open
// of a window and kept as plain pixels. A window's open is a picture
// session, from the start of its GDI+ to just before GDI+ stops: while it
// lasts, the first load of a picture decodes it and keeps a copy of its
// pixels, and every later load gets a bitmap built from them (a copy, far
// cheaper than decoding again). What the open drew until the window was
// first idle (its opening path) stays for the next open, which draws the
// same; the rest goes when the session ends, in memory given back to the
// system, so that a window shown page by page leaves no more behind than
// its opening path. No GDI+ object is kept, so the pixels outlive GDI+. A
// window whose GDI+ did not start makes no picture.
// One set per module that links this; window thread, except where said.
#pragma once

#include <ovelui/gdiplus_headers.h>

#include <cstddef>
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

// A picture found and not decoded yet: a module's resource and its
// decoder, or a file; and whether a window was open when it was found (a
// picture session, or a window without GDI+). Default: nothing found.
struct FoundPicture {
    HINSTANCE module = nullptr;
    UINT id = 0;
    PictureDecoder decode = nullptr;
    std::unique_ptr<const PictureFile> file;
    bool inWindowOpen = false;

    [[nodiscard]] bool Found() const noexcept { return decode != nullptr || file != nullptr; }
};
FoundPicture FoundResource(HINSTANCE module, UINT id, PictureDecoder decode) noexcept;
FoundPicture FoundFile(PictureFile file);

// A window opens with GDI+ started: pictures are kept until the session
// ends. The opening path ends at the thread's first idle moment after this
// (a thread timer, which fires once the open's paints are done). Nothing
// when a window is open already.
void StartPictureSession();
// A window opens without GDI+ (its start failed): no session. Until
// EndPictureSession no picture is made (null, with a trace line): it would
// be made without GDI+; and those found meanwhile are refused after it as
// an ended session's are. Nothing when a window is open already.
void RefusePictures();
// What the open has drawn so far is its opening path, the pixels kept for
// the next open; later pictures are kept for this open only.
void EndOpeningPath();
// The window is gone, GDI+ about to stop: the pixels of pictures drawn
// after the opening path are given back, and so are those of the last
// opening path that this one did not draw; pictures that could not be
// decoded are tried again in the next open. A picture found in the session
// and asked for from now until the next starts is refused (null, with a
// trace line): it would be made without GDI+. Also ends the refusal of a
// window without GDI+.
void EndPictureSession();
[[nodiscard]] bool PictureSessionOpen();
// A session is open and its opening path not ended yet.
[[nodiscard]] bool DrawingOpeningPath();

// The bytes of pixels kept now: for the next open, and for this one only.
struct KeptPixelBytes {
    size_t nextOpen = 0;
    size_t thisOpen = 0;
};
KeptPixelBytes KeptPixels();

// The picture as found: while a session is open, a bitmap built from the
// kept pixels, which its decoding makes the first time; otherwise decoded
// now. Null when it could not be decoded, while a window without GDI+ is
// open, or when it was found in a window that has closed and no session is
// open. A file's pixels are kept only while the
// file is still as it was found. Any thread.
BitmapPtr DecodedPicture(const FoundPicture& found);
// The resource or file as it is now, likewise.
BitmapPtr DecodedPicture(HINSTANCE module, UINT id, PictureDecoder decode);
BitmapPtr DecodedPicture(const PictureFile& file);

}  // namespace ovelui
