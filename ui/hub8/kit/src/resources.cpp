#include <kit8/resources.h>

#include <ovel/open_trace.h>
#include <ovelmfc/app.h>
#include <ovelui/picture_cache.h>
#include <ovelui/png_resource.h>
#include <ovelui/stretch.h>

#include <cstdio>

namespace kit8 {

namespace {

StreamPtr StreamOnResource(HINSTANCE module, UINT id) { return StreamPtr(ovelui::PngResourceStream(module, id)); }

ImagePtr DecodePng(HINSTANCE module, UINT id) {
    StreamPtr stream = StreamOnResource(module, id);
    return stream ? ovelui::DecodeStream(stream.get()) : nullptr;
}

// Taken once: the module's instance does not change while it is loaded.
HINSTANCE PictureModule() {
    static const HINSTANCE instance = AfxGetInstanceHandle();
    return instance;
}

}  // namespace

StreamPtr LoadResourceStream(UINT id) { return StreamOnResource(AfxGetResourceHandle(), id); }

ImagePtr LoadPngResource(UINT id) {
    if (id == 0) return nullptr;
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "png %u", id);
    ovel::OpenTraceScope traced(what);
    return ovelui::DecodedPicture(PictureModule(), id, &DecodePng);
}

StreamPicture LoadStreamPicture(UINT id) {
    StreamPicture picture;
    picture.stream = LoadResourceStream(id);
    if (!picture.stream) return picture;
    picture.image.reset(Gdiplus::Image::FromStream(picture.stream.get()));
    if (picture.image && picture.image->GetLastStatus() != Gdiplus::Ok) picture = {};
    return picture;
}

ImagePtr LoadBitmapResource(UINT id) {
    if (id == 0) return nullptr;
    ImagePtr bitmap(Gdiplus::Bitmap::FromResource(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}

Gdiplus::Status DrawThreePartImage(Gdiplus::Image* left, Gdiplus::Graphics& graphics, int x, int y, int rightX,
                                   Gdiplus::Image* middle, Gdiplus::Image* right) {
    return ovelui::DrawThreePart(graphics, left, middle, right, x, y, rightX);
}

}  // namespace kit8
