/*
 * Copies a PNG resource into a memory stream and has GDI+ decode it, so GDI+ must be started
 * before the call.
 */
#include "pictures.h"

#include <ovelmfc/app.h>

#include <cstring>

std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(UINT id) {
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    DWORD size = found ? ::SizeofResource(module, found) : 0;
    if (!bytes || !size) return nullptr;
    // The stream owns a movable copy and frees it when released.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    std::memcpy(::GlobalLock(copy), bytes, size);
    ::GlobalUnlock(copy);
    IStream* stream = nullptr;
    if (::CreateStreamOnHGlobal(copy, TRUE, &stream) != S_OK) {
        ::GlobalFree(copy);
        // The stream takes over the copy only when its creation succeeds, hence the free by hand
        // on this path.
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
    // Drops only this function's reference; the bitmap holds its own for as long as it needs the
    // data.
    stream->Release();
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}
