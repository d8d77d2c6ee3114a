/*
 * Draws a button from one of three pictures: SetImages loads them, and DrawItem picks one by the
 * item's state and centres the caption over it.
 */
#include "image_button.h"

#include "pictures.h"

void CImageButton::SetImages(UINT first_id) {
    // With first_id 200 the slots 0, 1 and 2 take 200, 201 and 202. A picture that fails to load
    // leaves null, and DrawItem then shows only background and caption.
    for (UINT i = 0; i < 3; ++i) images_[i] = LoadPngResource(first_id + i);
    if (m_hWnd) Invalidate(FALSE);
}

void CImageButton::DrawItem(LPDRAWITEMSTRUCT dis) {
    CRect rc(dis->rcItem);
    CDC* target = CDC::FromHandle(dis->hDC);
    CMemDC buffer(*target, rc);
    CDC& dc = buffer.GetDC();
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_WINDOW));

    Gdiplus::Graphics g(dc.m_hDC);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    // Disabled is tested first, so it wins over pressed when both flags are set.
    int state = (dis->itemState & ODS_DISABLED) ? 2 : (dis->itemState & ODS_SELECTED) ? 1 : 0;
    if (Gdiplus::Bitmap* image = images_[state].get())
        g.DrawImage(image, Gdiplus::Rect(rc.left, rc.top, rc.Width(), rc.Height()));

    CString caption;
    GetWindowText(caption);
    Gdiplus::Font font(L"Segoe UI", 13.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    // While pressed, the caption box moves down one pixel: top 0 becomes 1.
    Gdiplus::RectF box(static_cast<float>(rc.left), static_cast<float>(rc.top + (state == 1 ? 1 : 0)),
                       static_cast<float>(rc.Width()), static_cast<float>(rc.Height()));
    g.DrawString(caption, caption.GetLength(), &font, box, &format, &brush);
}
