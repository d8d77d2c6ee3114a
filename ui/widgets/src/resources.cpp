/*
 * Looks up pictures and streams by resource id in the module AfxGetResourceHandle names, and
 * converts colours to and from text made of three decimal numbers.
 */
#include <widgets/resources.h>

#include <ovelmfc/app.h>
#include <ovelui/png_resource.h>
#include <ovelui/stretch.h>

#include <cwchar>
#include <iterator>

widgets::StreamPtr LoadResourceStream(UINT id) {
    return widgets::StreamPtr(ovelui::PngResourceStream(AfxGetResourceHandle(), id));
}

widgets::BitmapPtr LoadPngResource(UINT id) { return ovelui::FindPngPicture(AfxGetResourceHandle(), id); }

widgets::ImagePtr LoadPngImage(UINT id) { return ovelui::FindPngPicture(AfxGetResourceHandle(), id); }

widgets::BitmapPtr LoadBitmapResource(UINT id) { return ovelui::FindBitmapPicture(AfxGetResourceHandle(), id); }

void DrawThreePartImage(Gdiplus::Graphics& graphics, Gdiplus::Image* left, Gdiplus::Image* middle,
                        Gdiplus::Image* right, int leftX, int topY, int rightX) {
    ovelui::DrawThreePart(graphics, left, middle, right, leftX, topY, rightX);
}

// Null or short text leaves the remaining parts 0, so "10 20" gives RGB(10, 20, 0). Only the low 8
// bits of a number count: 300 becomes 44.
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

// Writes red, green and blue in the order ParseRgbString reads them.
std::wstring FormatRgbString(COLORREF colour) {
    wchar_t text[40];
    std::swprintf(text, std::size(text), L"%d %d %d", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}
