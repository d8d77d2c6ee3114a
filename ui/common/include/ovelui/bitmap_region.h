// A window region from a bitmap, for the borderless popups of both control
// kits.
#pragma once

#include <windows.h>

// The region of every pixel of the bitmap that is not near-black (a pixel
// is near-black when its red, green and blue are all at most 16); null when
// there is no bitmap, no memory or no device context can be made.
HRGN BitmapToRegion(HBITMAP bitmap);
