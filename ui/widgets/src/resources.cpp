#include <widgets/resources.h>

#include <ovel/open_trace.h>
#include <ovel/unique_handle.h>
#include <ovelmfc/app.h>
#include <ovelui/picture_cache.h>
#include <ovelui/png_resource.h>
#include <ovelui/stretch.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

ovelui::PicturePtr DecodePng(HINSTANCE module, UINT id) {
    widgets::StreamPtr stream(ovelui::PngResourceStream(module, id));
    return stream ? ovelui::DecodeStream(stream.get()) : nullptr;
}

}  // namespace

widgets::StreamPtr LoadResourceStream(UINT id) {
    return widgets::StreamPtr(ovelui::PngResourceStream(AfxGetResourceHandle(), id));
}

widgets::BitmapPtr LoadPngResource(UINT id) {
    widgets::StreamPtr stream = LoadResourceStream(id);
    if (!stream) return nullptr;
    widgets::BitmapPtr bitmap(Gdiplus::Bitmap::FromStream(stream.get()));
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}

widgets::ImagePtr LoadPngImage(UINT id) {
    char what[32];
    if (ovel::OpenTrace::Enabled()) std::snprintf(what, sizeof what, "png %u", id);
    ovel::OpenTraceScope traced(what);
    return ovelui::DecodedPicture(AfxGetResourceHandle(), id, &DecodePng);
}

widgets::BitmapPtr LoadBitmapResource(UINT id) {
    if (id == 0) return nullptr;
    widgets::BitmapPtr bitmap(Gdiplus::Bitmap::FromResource(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)));
    if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) bitmap.reset();
    return bitmap;
}


void DrawThreePartImage(Gdiplus::Graphics& graphics, Gdiplus::Image* left, Gdiplus::Image* middle,
                        Gdiplus::Image* right, int leftX, int topY, int rightX) {
    ovelui::DrawThreePart(graphics, left, middle, right, leftX, topY, rightX);
}

COLORREF ParseRgbString(const wchar_t* text) {
    unsigned parts[3] = {0, 0, 0};
    const wchar_t* p = text ? text : L"";
    for (unsigned& part : parts) {
        while (*p == L' ' || *p == L'\t') ++p;
        if (!*p) break;
        part = static_cast<unsigned>(std::wcstol(p, nullptr, 10)) & 0xFF;
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    return RGB(parts[0], parts[1], parts[2]);
}

std::wstring FormatRgbString(COLORREF colour) {
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%d %d %d", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}
