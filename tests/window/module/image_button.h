// An owner-drawn push button: a picture per state and its caption on top.
#pragma once

#include <ovelmfc/controls.h>
#include <ovelmfc/gdiplus_headers.h>

#include <memory>

class CImageButton : public CButton {
public:
    // Pictures for normal, pressed and disabled, in consecutive resources.
    void SetImages(UINT first_id);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

private:
    std::unique_ptr<Gdiplus::Bitmap> images_[3];
};
