// The pages' GDI+ drawing: one context per drawing with the settings every
// page draws with.
#pragma once

#include <kit8/kit.h>
#include <kit8/module_look.h>
#include <ovelmfc/cstring.h>
#include <ovelmfc/gdiplus.h>

#include <memory>

// The page's GDI+ drawing context: high-quality interpolation, half pixel
// offset, one near-aligned string format (right to left when the UI reads
// so), fonts of the UI face (the generic sans serif when it is missing).
class PagePainter {
public:
    explicit PagePainter(HDC dc) : m_graphics(dc) {
        m_graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
        m_graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        m_format.SetAlignment(Gdiplus::StringAlignmentNear);
        m_format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        if (kit8::RightToLeftLayout()) m_format.SetFormatFlags(Gdiplus::StringFormatFlagsDirectionRightToLeft);
    }

    static std::unique_ptr<Gdiplus::Font> MakeFont(float size, int style) {
        auto font = std::make_unique<Gdiplus::Font>(kit8::UiFontFace().c_str(), size, style, Gdiplus::UnitPixel);
        if (font->GetLastStatus() != Gdiplus::Ok)
            font = std::make_unique<Gdiplus::Font>(Gdiplus::FontFamily::GenericSansSerif(), size, style,
                                                   Gdiplus::UnitPixel);
        return font;
    }

    // The text's box in a layout box from (0, 0); 0 x 0 when measuring fails.
    Gdiplus::RectF Measure(const CString& text, const Gdiplus::Font& font, float width, float height) {
        Gdiplus::RectF box;
        if (m_graphics.MeasureString(text.GetString(), text.GetLength(), &font, Gdiplus::RectF(0, 0, width, height),
                                     &m_format, &box) != Gdiplus::Ok)
            box = Gdiplus::RectF();
        return box;
    }

    void Draw(const CString& text, const Gdiplus::Font& font, COLORREF argb, float x, float y,
              const Gdiplus::RectF& measured) {
        Gdiplus::SolidBrush ink{Gdiplus::Color(argb)};
        m_graphics.DrawString(text.GetString(), text.GetLength(), &font,
                              Gdiplus::RectF(x, y, measured.Width, measured.Height), &m_format, &ink);
    }

    void DrawImage(Gdiplus::Image* image, int x, int y, int w, int h) {
        if (image) m_graphics.DrawImage(image, x, y, w, h);
    }

    // Stretched without the high-quality filter fading its ends into the
    // transparent outside.
    void DrawStretched(Gdiplus::Image* image, int x, int y, int w, int h) {
        if (!image) return;
        Gdiplus::ImageAttributes attributes;
        attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
        m_graphics.DrawImage(image, Gdiplus::Rect(x, y, w, h), 0, 0, static_cast<int>(image->GetWidth()),
                             static_cast<int>(image->GetHeight()), Gdiplus::UnitPixel, &attributes);
    }

private:
    Gdiplus::Graphics m_graphics;
    Gdiplus::StringFormat m_format{0, LANG_NEUTRAL};
};

