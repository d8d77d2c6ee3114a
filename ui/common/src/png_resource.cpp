/*
 * Copies a "PNG" resource of a module into a memory block of its own and returns an IStream over
 * it, which the caller must release; a missing or empty resource or a failed step gives null.
 */
#include <ovelui/png_resource.h>

#include <cstring>

namespace ovelui {

IStream* PngResourceStream(HINSTANCE module, UINT id) noexcept {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!found) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, found);
    if (!bytes || !size) return nullptr;
    // CreateStreamOnHGlobal wants a movable GlobalAlloc block, which the locked resource bytes are
    // not.
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* target = ::GlobalLock(copy);
    if (!target) {
        ::GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(target, bytes, size);
    ::GlobalUnlock(copy);
    IStream* stream = nullptr;
    // The stream frees the block when it is released.
    if (::CreateStreamOnHGlobal(copy, TRUE, &stream) != S_OK || !stream) {
        ::GlobalFree(copy);
        return nullptr;
    }
    return stream;
}

}  // namespace ovelui
