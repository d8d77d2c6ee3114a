// The pages' GDI+ drawing: one context per drawing with the settings every
// page draws with.
#pragma once

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelmfc/cstring.h>
#include <ovelmfc/gdiplus_headers.h>
#include <ovelui/drawn_text.h>
#include <ovelui/font_families.h>
#include <ovelui/stretch.h>

#include <memory>

// The page's GDI+ drawing context: high-quality interpolation, half pixel
// offset, one near-aligned string format (right to left when the UI reads
// so), fonts of the UI face (the generic sans serif when it is missing),
// its family looked up once while the window is open.
class PagePainter {
public:
    explicit PagePainter(HDC dc) : m_graphics(dc) {
        m_graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        m_graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        m_format.SetAlignment(Gdiplus::StringAlignmentNear);
        m_format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        if (kit8::RightToLeftLayout()) ovelui::SetRightToLeft(m_format);
    }

    static std::unique_ptr<Gdiplus::Font> MakeFont(float size, int style) {
        auto font = std::make_unique<Gdiplus::Font>(ovelui::FindFontFamily(kit8::UiFontFace().c_str()).get(), size,
                                                    style, Gdiplus::UnitPixel);
        if (font->GetLastStatus() != Gdiplus::Ok)
            font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size, style,
                                                   Gdiplus::UnitPixel);
        return font;
    }

    // The text's box in a layout box from (0, 0); 0 x 0 when measuring fails.
    Gdiplus::RectF Measure(const CString& text, const Gdiplus::Font& font, float width, float height) {
        Gdiplus::RectF box;
        if (m_graphics.MeasureString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
                                     Gdiplus::RectF(0, 0, width, height), &m_format, &box) != Gdiplus::Ok)
            box = Gdiplus::RectF();
        return box;
    }

    void Draw(const CString& text, const Gdiplus::Font& font, COLORREF argb, float x, float y,
              const Gdiplus::RectF& measured) {
        Gdiplus::SolidBrush ink{Gdiplus::Color(argb)};
        m_graphics.DrawString(ovelui::DrawnText(text.GetString(), text.GetLength()).c_str(), -1, &font,
                              Gdiplus::RectF(x, y, measured.Width, measured.Height), &m_format, &ink);
    }

    void DrawImage(Gdiplus::Image* image, int x, int y, int w, int h) {
        ovelui::DrawStretched(m_graphics, image, Gdiplus::Rect(x, y, w, h));
    }
    // The whole picture over the rectangle, its edges kept to the last pixel.
    void DrawStretched(Gdiplus::Image* image, int x, int y, int w, int h) { DrawImage(image, x, y, w, h); }

private:
    Gdiplus::Graphics m_graphics;
    Gdiplus::StringFormat m_format{0, LANG_NEUTRAL};
};

