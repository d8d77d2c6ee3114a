/*
 * Draws pictures stretched to a rectangle by resampling the pixels here and handing GDI+ a piece
 * that already has the final size. DrawStretched cuts the source to the picture, shrinks the
 * destination to match, reads the pixels, scales them across and then down, and draws the result.
 * Equal sizes skip the scaling, and pictures whose pixels cannot be read are left to GDI+ to
 * stretch. The frame, three-part and slice functions work out rectangles and pass them on, leaning
 * on DrawStretched to draw nothing for an empty one.
 */
#include <ovelui/stretch.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ovelui {

namespace {

using Pixels = std::vector<Gdiplus::ARGB>;

// Where a destination row or column samples the source: the index of the
// first source pixel, the next one and the weight of the next (0 to 256).
struct Tap {
    int first;
    int next;
    int weight;
};

// Nearest neighbour: the source pixel under the destination pixel's centre.
std::vector<Tap> NearestTaps(int source, int target) {
    std::vector<Tap> taps(static_cast<size_t>(target));
    for (int i = 0; i < target; ++i) {
        // Integer form of (i + 0.5) * source / target, rounded down; the result stays below
        // source, so no clamp is needed. With source 2 and target 4 the indexes are 0, 0, 1, 1.
        const int s = static_cast<int>((static_cast<int64_t>(2 * i + 1) * source) / (2 * static_cast<int64_t>(target)));
        taps[static_cast<size_t>(i)] = {s, s, 0};
    }
    return taps;
}

// Linear: the two source pixels around the centre, the ends held at the
// picture's edge pixels (no fading into the outside).
std::vector<Tap> LinearTaps(int source, int target) {
    std::vector<Tap> taps(static_cast<size_t>(target));
    for (int i = 0; i < target; ++i) {
        // Pixel centres lie at half steps, hence the + 0.5 and - 0.5. With source 2 and target 4
        // the positions are -0.25, 0.25, 0.75 and 1.25, clamped to 0, 0.25, 0.75 and 1, which
        // gives the weights 0, 64, 192 and 0.
        const double at = std::clamp((i + 0.5) * source / target - 0.5, 0.0, static_cast<double>(source - 1));
        const int first = static_cast<int>(at);
        // At the last source pixel next equals first, so Scale does not read past the row.
        const int next = std::min(first + 1, source - 1);
        taps[static_cast<size_t>(i)] = {first, next, static_cast<int>((at - first) * 256.0 + 0.5)};
    }
    return taps;
}

// Mixes the four bytes one at a time, with 128 added to round to nearest: 0 and 255 at weight 64
// give (255 * 64 + 128) >> 8 = 64. Alpha and colours get the same weights, so a premultiplied
// colour cannot end up above its alpha.
Gdiplus::ARGB Blend(Gdiplus::ARGB a, Gdiplus::ARGB b, int weight) {
    if (weight == 0 || a == b) return a;
    Gdiplus::ARGB out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<Gdiplus::ARGB>((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
    }
    return out;
}

// The premultiplied pixels of a rectangle of a bitmap picture; false for any
// other kind of picture or when the bits cannot be read.
bool ReadPixels(Gdiplus::Image* picture, const Gdiplus::Rect& src, Pixels& pixels) {
    if (picture->GetType() != Gdiplus::ImageTypeBitmap) return false;
    pixels.assign(static_cast<size_t>(src.Width) * static_cast<size_t>(src.Height), 0);
    Gdiplus::BitmapData data{};
    data.Width = static_cast<UINT>(src.Width);
    data.Height = static_cast<UINT>(src.Height);
    data.Stride = src.Width * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = pixels.data();
    Gdiplus::Rect area = src;
    auto* bitmap = static_cast<Gdiplus::Bitmap*>(picture);
    // The user buffer flag makes GDI+ fill pixels rather than a buffer of its own, converting from
    // the bitmap's format to premultiplied ARGB on the way.
    if (bitmap->LockBits(&area, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                         &data) != Gdiplus::Ok)
        return false;
    return bitmap->UnlockBits(&data) == Gdiplus::Ok;
}

// The source pixels scaled to the destination size, rows then columns.
Pixels Scale(const Pixels& source, int sw, int sh, int dw, int dh, bool nearest) {
    const std::vector<Tap> across = nearest ? NearestTaps(sw, dw) : LinearTaps(sw, dw);
    const std::vector<Tap> down = nearest ? NearestTaps(sh, dh) : LinearTaps(sh, dh);
    Pixels rows(static_cast<size_t>(dw) * static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        const Gdiplus::ARGB* in = &source[static_cast<size_t>(y) * static_cast<size_t>(sw)];
        Gdiplus::ARGB* out = &rows[static_cast<size_t>(y) * static_cast<size_t>(dw)];
        for (int x = 0; x < dw; ++x) out[x] = Blend(in[across[x].first], in[across[x].next], across[x].weight);
    }
    Pixels scaled(static_cast<size_t>(dw) * static_cast<size_t>(dh));
    for (int y = 0; y < dh; ++y) {
        const Gdiplus::ARGB* a = &rows[static_cast<size_t>(down[y].first) * static_cast<size_t>(dw)];
        const Gdiplus::ARGB* b = &rows[static_cast<size_t>(down[y].next) * static_cast<size_t>(dw)];
        Gdiplus::ARGB* out = &scaled[static_cast<size_t>(y) * static_cast<size_t>(dw)];
        for (int x = 0; x < dw; ++x) out[x] = Blend(a[x], b[x], down[y].weight);
    }
    return scaled;
}

// The destination part that a clipped source rectangle still covers.
Gdiplus::Rect ClipTarget(const Gdiplus::Rect& dst, const Gdiplus::Rect& src, const Gdiplus::Rect& clipped) {
    // Rounds offset * to / from to the nearest integer. Edges are mapped, not widths, so a clipped
    // piece keeps its place: with a source 10 wide clipped to start at 3 and a destination 25
    // wide, left is (3 * 25 + 5) / 10 = 8 and right is 25, a width of 17.
    auto map = [](int offset, int from, int to) {
        return static_cast<int>((static_cast<int64_t>(offset) * to + from / 2) / from);
    };
    const int left = map(clipped.X - src.X, src.Width, dst.Width);
    const int top = map(clipped.Y - src.Y, src.Height, dst.Height);
    const int right = map(clipped.GetRight() - src.X, src.Width, dst.Width);
    const int bottom = map(clipped.GetBottom() - src.Y, src.Height, dst.Height);
    return Gdiplus::Rect(dst.X + left, dst.Y + top, right - left, bottom - top);
}

}  // namespace

Gdiplus::Status DrawStretched(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, const Gdiplus::Rect& dst,
                              const Gdiplus::Rect& src) {
    // Empty rectangles count as success with nothing drawn; callers with too little room for a
    // middle part depend on this.
    if (!picture || dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return Gdiplus::Ok;
    Gdiplus::Rect clipped = src;
    clipped.Intersect(
        Gdiplus::Rect(0, 0, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight())));
    if (clipped.Width <= 0 || clipped.Height <= 0) return Gdiplus::Ok;
    const Gdiplus::Rect target = ClipTarget(dst, src, clipped);
    // A thin clipped strip can round to nothing: the first of 10 source pixels in a destination 4
    // wide gives (1 * 4 + 5) / 10 = 0.
    if (target.Width <= 0 || target.Height <= 0) return Gdiplus::Ok;
    if (target.Width == clipped.Width && target.Height == clipped.Height)
        return graphics.DrawImage(picture, target.X, target.Y, clipped.X, clipped.Y, clipped.Width, clipped.Height,
                                  Gdiplus::UnitPixel);
    Pixels source;
    if (!ReadPixels(picture, clipped, source))
        return graphics.DrawImage(picture, target, clipped.X, clipped.Y, clipped.Width, clipped.Height,
                                  Gdiplus::UnitPixel);
    // Only nearest neighbour is told apart; every other interpolation mode is drawn as linear.
    const bool nearest = graphics.GetInterpolationMode() == Gdiplus::InterpolationModeNearestNeighbor;
    Pixels scaled = Scale(source, clipped.Width, clipped.Height, target.Width, target.Height, nearest);
    // The bitmap uses the memory of scaled without copying it, so scaled must outlive piece; being
    // declared first, it is destroyed last.
    Gdiplus::Bitmap piece(target.Width, target.Height, target.Width * 4, PixelFormat32bppPARGB,
                          reinterpret_cast<BYTE*>(scaled.data()));
    return graphics.DrawImage(&piece, target.X, target.Y, 0, 0, target.Width, target.Height, Gdiplus::UnitPixel);
}

Gdiplus::Status DrawStretched(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, const Gdiplus::Rect& dst) {
    if (!picture) return Gdiplus::Ok;
    return DrawStretched(
        graphics, picture, dst,
        Gdiplus::Rect(0, 0, static_cast<INT>(picture->GetWidth()), static_cast<INT>(picture->GetHeight())));
}

void DrawNinePartFrame(Gdiplus::Graphics& graphics, const NinePartFrame& frame, const Gdiplus::Rect& area,
                       const Gdiplus::Size& corner) {
    const int cw = corner.Width, ch = corner.Height;
    const int l = area.X, t = area.Y, r = area.GetRight(), b = area.GetBottom();
    // Negative when the area is smaller than two corners; the parts between the corners are then
    // skipped. An area of 100 x 60 with corners of 10 x 8 leaves 80 x 44.
    const int w = area.Width - 2 * cw, h = area.Height - 2 * ch;
    DrawStretched(graphics, frame.topLeft, Gdiplus::Rect(l, t, cw, ch));
    DrawStretched(graphics, frame.topRight, Gdiplus::Rect(r - cw, t, cw, ch));
    DrawStretched(graphics, frame.bottomLeft, Gdiplus::Rect(l, b - ch, cw, ch));
    DrawStretched(graphics, frame.bottomRight, Gdiplus::Rect(r - cw, b - ch, cw, ch));
    DrawStretched(graphics, frame.top, Gdiplus::Rect(l + cw, t, w, ch));
    DrawStretched(graphics, frame.bottom, Gdiplus::Rect(l + cw, b - ch, w, ch));
    DrawStretched(graphics, frame.left, Gdiplus::Rect(l, t + ch, cw, h));
    DrawStretched(graphics, frame.right, Gdiplus::Rect(r - cw, t + ch, cw, h));
    DrawStretched(graphics, frame.centre, Gdiplus::Rect(l + cw, t + ch, w, h));
}

Gdiplus::Status DrawThreePart(Gdiplus::Graphics& graphics, Gdiplus::Image* left, Gdiplus::Image* middle,
                              Gdiplus::Image* right, int x, int y, int right_x) {
    if (!left || !middle || !right) return Gdiplus::Ok;
    const int lw = static_cast<int>(left->GetWidth()), rw = static_cast<int>(right->GetWidth());
    Gdiplus::Status status =
        DrawStretched(graphics, left, Gdiplus::Rect(x, y, lw, static_cast<INT>(left->GetHeight())));
    // right_x is the edge just past the right picture, so x 10, right_x 110 and ends 8 and 12 wide
    // leave 80 for the middle.
    const Gdiplus::Status middle_status = DrawStretched(
        graphics, middle, Gdiplus::Rect(x + lw, y, right_x - x - lw - rw, static_cast<INT>(middle->GetHeight())));
    const Gdiplus::Status right_status =
        DrawStretched(graphics, right, Gdiplus::Rect(right_x - rw, y, rw, static_cast<INT>(right->GetHeight())));
    // All three parts are tried even after a failure, and the first failure is returned.
    if (status == Gdiplus::Ok) status = middle_status;
    return status == Gdiplus::Ok ? right_status : status;
}

void DrawThreeSlices(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, const Gdiplus::Rect& area, int end,
                     SliceEnds ends) {
    if (!picture) return;
    const int pw = static_cast<int>(picture->GetWidth()), ph = static_cast<int>(picture->GetHeight());
    // Unscaled ends take as many source rows as the area is high; if the picture is shorter,
    // clipping leaves the rows below it undrawn. Otherwise the ends stretch from the full picture
    // height, as the middle does in both modes.
    const int h = area.Height, endRows = ends == SliceEnds::kUnscaled ? h : ph;
    DrawStretched(graphics, picture, Gdiplus::Rect(area.X, area.Y, end, h), Gdiplus::Rect(0, 0, end, endRows));
    DrawStretched(graphics, picture, Gdiplus::Rect(area.X + end, area.Y, area.Width - 2 * end, h),
                  Gdiplus::Rect(end, 0, pw - 2 * end, ph));
    DrawStretched(graphics, picture, Gdiplus::Rect(area.GetRight() - end, area.Y, end, h),
                  Gdiplus::Rect(pw - end, 0, end, endRows));
}

}  // namespace ovelui
