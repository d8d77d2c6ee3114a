// Texts that the sound and game mode pages draw onto their page images:
// "Segoe UI" (a sans-serif stand-in where it is missing), in pixels,
// near-aligned in a box.
#pragma once

#include <ovelmfc/cstring.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>

namespace pagetext {

// Looked up once while the window is open.
inline ovelui::FontFamilyRef PageFontFamily() { return ovelui::FontFamilyOrGeneric(L"Segoe UI"); }

inline Gdiplus::RectF Box(int x, int y, int w, int h) {
    return Gdiplus::RectF(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y), static_cast<Gdiplus::REAL>(w),
                          static_cast<Gdiplus::REAL>(h));
}

inline void DrawNearText(Gdiplus::Graphics& g, const CString& text, int size, bool bold, const Gdiplus::RectF& box,
                         Gdiplus::ARGB ink) {
    const auto family = PageFontFamily();
    Gdiplus::Font font(family.get(), static_cast<Gdiplus::REAL>(size),
                       bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    Gdiplus::SolidBrush brush{Gdiplus::Color{ink}};
    g.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font, box, &format, &brush);
}

}  // namespace pagetext
