/*
 * Fetches pictures and streams by resource id or file path through ovelui. LoadPngResource reads
 * from the module instance kept on first use; the other lookups by id ask AfxGetResourceHandle at
 * each call, so they follow a later change of that handle.
 */
#include <kit8/resources.h>

#include <ovelmfc/app.h>
#include <ovelui/png_resource.h>
#include <ovelui/stretch.h>

namespace kit8 {

namespace {

// Taken once: the module's instance does not change while it is loaded.
HINSTANCE PictureModule() {
    static const HINSTANCE instance = AfxGetInstanceHandle();
    return instance;
}

}  // namespace

StreamPtr LoadResourceStream(UINT id) { return StreamPtr(ovelui::PngResourceStream(AfxGetResourceHandle(), id)); }

ImagePtr LoadPngResource(UINT id) { return ovelui::FindPngPicture(PictureModule(), id); }

StreamPicture LoadStreamPicture(UINT id) { return ovelui::FindPngPicture(AfxGetResourceHandle(), id); }

ImagePtr LoadBitmapResource(UINT id) { return ovelui::FindBitmapPicture(AfxGetResourceHandle(), id); }

ImagePtr LoadImageFile(const wchar_t* path) { return ovelui::FindFilePicture(path); }

// The graphics come second here and first in DrawThreePart, so the arguments are reordered.
Gdiplus::Status DrawThreePartImage(Gdiplus::Image* left, Gdiplus::Graphics& graphics, int x, int y, int rightX,
                                   Gdiplus::Image* middle, Gdiplus::Image* right) {
    return ovelui::DrawThreePart(graphics, left, middle, right, x, y, rightX);
}

}  // namespace kit8
