// PNG pictures of the module's resources as GDI+ images.
#pragma once

#include <ovelmfc/gdiplus_headers.h>

#include <memory>

// Null when the resource is missing or cannot be decoded.
std::unique_ptr<Gdiplus::Bitmap> LoadPngResource(UINT id);
