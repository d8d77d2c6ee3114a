// Pictures stretched over a rectangle, and the frames made of such pieces,
// for both control kits, both settings windows and the tool programs.
//
// The scaling is done here, not by GDI+: every destination pixel takes the
// source pixel under its centre (nearest neighbour) or the blend of the two
// around it (any smoother interpolation mode of the graphics), and the
// result is drawn at its own size. So a stretched piece covers exactly its
// rectangle and meets its neighbours without a gap; GDI+ implementations
// differ in how they round the first row and column of a stretched picture,
// and some leave it out.
#pragma once

#include <ovelui/gdiplus_headers.h>

namespace ovelui {

// The source rectangle of the picture drawn over the destination rectangle
// (clipped to the picture; nothing for an empty one or a null picture).
Gdiplus::Status DrawStretched(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, const Gdiplus::Rect& dst,
                              const Gdiplus::Rect& src);
// The whole picture.
Gdiplus::Status DrawStretched(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, const Gdiplus::Rect& dst);

// A nine-part frame: corners at the corner size, the edges stretched between
// them, the centre over the rest. Missing pieces are left out.
struct NinePartFrame {
    Gdiplus::Image* topLeft = nullptr;
    Gdiplus::Image* top = nullptr;
    Gdiplus::Image* topRight = nullptr;
    Gdiplus::Image* left = nullptr;
    Gdiplus::Image* centre = nullptr;
    Gdiplus::Image* right = nullptr;
    Gdiplus::Image* bottomLeft = nullptr;
    Gdiplus::Image* bottom = nullptr;
    Gdiplus::Image* bottomRight = nullptr;
};
void DrawNinePartFrame(Gdiplus::Graphics& graphics, const NinePartFrame& frame, const Gdiplus::Rect& area,
                       const Gdiplus::Size& corner);

// A horizontal three-part strip from x to right at y, each part at its own
// height: the left end at its own width, the middle stretched between the
// ends, the right end at its own width ending at right. Nothing unless all
// three exist.
Gdiplus::Status DrawThreePart(Gdiplus::Graphics& graphics, Gdiplus::Image* left, Gdiplus::Image* middle,
                              Gdiplus::Image* right, int x, int y, int right_x);
// One picture in three slices over the area: its left and right `end`
// columns at the area's two sides, the columns between stretched over the
// rest, the middle at the area's height. The ends show their top rows
// unscaled (the kits of the Windows 7 window and of the tools), or the whole
// picture's height stretched to the area's (the Windows 8 window's kit).
enum class SliceEnds { kUnscaled, kStretched };
void DrawThreeSlices(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, const Gdiplus::Rect& area, int end,
                     SliceEnds ends = SliceEnds::kUnscaled);

}  // namespace ovelui
