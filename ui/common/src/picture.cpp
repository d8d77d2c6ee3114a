/*
 * Checks that a resource or file exists and wraps it in a picture that still waits for its
 * decoding.
 */
#include <ovelui/picture.h>

namespace ovelui {

BitmapPicture FindPngPicture(HINSTANCE module, UINT id) noexcept {
    // Id 0 is turned away first, because MAKEINTRESOURCEW(0) is a null name.
    if (id == 0 || !::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG")) return nullptr;
    return BitmapPicture(module, id, &DecodePngResource);
}

BitmapPicture FindBitmapPicture(HINSTANCE module, UINT id) noexcept {
    if (id == 0 || !::FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP)) return nullptr;
    return BitmapPicture(module, id, &DecodeBitmapResource);
}

BitmapPicture FindFilePicture(const wchar_t* path) {
    if (std::optional<PictureFile> found = FindPictureFile(path)) return BitmapPicture(std::move(*found));
    return nullptr;
}

}  // namespace ovelui
