/*
 * Turns a bitmap into the window region of its pixels that are not near black. The bitmap is
 * copied into 32-bit rows, and each row is scanned for runs of near-black pixels, which a builder
 * gathers in batches and joins into one region. That region is then cut out of the full bitmap
 * rectangle. Collecting runs rather than pixels keeps the rectangle count down, and batching
 * bounds the data given to each region call.
 */
#include <ovelui/bitmap_region.h>

#include <ovel/unique_handle.h>

#include <cstring>
#include <vector>

namespace {

// One-pixel-high runs gathered into a region: the buffer grows by 100
// rectangles, and every 3000 rectangles become a region of their own that is
// joined to the result.
class RegionBuilder {
public:
    void Add(int left, int top, int right, int bottom) {
        if (rects_.size() == rects_.capacity()) rects_.reserve(rects_.size() + kGrowth);
        rects_.push_back(RECT{left, top, right, bottom});
        // The 3000th rectangle empties the buffer into a region; 3001 rectangles thus make two
        // parts, the second of a single rectangle made by the flush in Finish().
        if (rects_.size() == kBatch) Flush();
    }
    // The union of every rectangle added; null when none or out of memory.
    HRGN Finish() {
        Flush();
        return failed_ ? nullptr : result_.release();
    }

private:
    static constexpr size_t kBatch = 3000;
    static constexpr size_t kGrowth = 100;

    // Packs the waiting rectangles behind a RGNDATAHEADER, the layout ExtCreateRegion reads. After
    // one failure it does nothing more, so Finish() gives null rather than a region with a batch
    // missing.
    void Flush() {
        if (rects_.empty() || failed_) return;
        std::vector<BYTE> data(sizeof(RGNDATAHEADER) + rects_.size() * sizeof(RECT));
        auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
        header->dwSize = sizeof(RGNDATAHEADER);
        header->iType = RDH_RECTANGLES;
        header->nCount = static_cast<DWORD>(rects_.size());
        header->nRgnSize = static_cast<DWORD>(rects_.size() * sizeof(RECT));
        RECT bound = rects_.front();
        for (const RECT& r : rects_) ::UnionRect(&bound, &bound, &r);
        header->rcBound = bound;
        std::memcpy(data.data() + sizeof(RGNDATAHEADER), rects_.data(), rects_.size() * sizeof(RECT));
        // The rectangles are already copied into data; clearing keeps the capacity for the next
        // batch.
        rects_.clear();
        ovel::UniqueRegion part(::ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                                                  reinterpret_cast<const RGNDATA*>(data.data())));
        if (!part) {
            failed_ = true;
            return;
        }
        // The first part becomes the result itself, since CombineRgn needs an existing region to
        // write to.
        if (!result_) {
            result_ = std::move(part);
            return;
        }
        ::CombineRgn(result_.get(), result_.get(), part.get(), RGN_OR);
    }

    std::vector<RECT> rects_;
    ovel::UniqueRegion result_;
    bool failed_ = false;
};

// Each channel may reach 16: (16, 16, 16) counts as dark, (17, 0, 0) does not. Alpha is not looked
// at.
bool NearBlack(const RGBQUAD& q) { return q.rgbRed <= 16 && q.rgbGreen <= 16 && q.rgbBlue <= 16; }

}  // namespace

// The caller owns the region returned. Null comes back for a null or unreadable bitmap, or when a
// working object cannot be made.
HRGN BitmapToRegion(HBITMAP bitmap) {
    if (!bitmap) return nullptr;
    BITMAP info = {};
    if (!::GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0) return nullptr;
    const int width = info.bmWidth, height = info.bmHeight;

    // A 32-bit top-down working copy, read row by row.
    BITMAPINFO copy_info = {};
    copy_info.bmiHeader.biSize = sizeof copy_info.bmiHeader;
    copy_info.bmiHeader.biWidth = width;
    copy_info.bmiHeader.biHeight = -height;
    copy_info.bmiHeader.biPlanes = 1;
    copy_info.bmiHeader.biBitCount = 32;
    copy_info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    ovel::UniqueBitmap copy(::CreateDIBSection(nullptr, &copy_info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ovel::UniqueMemoryDc source(::CreateCompatibleDC(nullptr));
    ovel::UniqueMemoryDc target(::CreateCompatibleDC(nullptr));
    if (!copy || !bits || !source || !target) return nullptr;
    {
        ovel::SelectGuard from(source.get(), bitmap);
        ovel::SelectGuard to(target.get(), copy.get());
        // BitBlt converts the colours to the copy's 32 bits, so the scan needs no case for other
        // depths.
        if (!::BitBlt(target.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY)) return nullptr;
    }
    ::GdiFlush();

    RegionBuilder dark;
    const auto* pixels = static_cast<const RGBQUAD*>(bits);
    for (int y = 0; y < height; ++y) {
        // Rows of 32-bit pixels have no padding, so row y starts at pixel y * width.
        const RGBQUAD* row = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            if (!NearBlack(row[x])) {
                ++x;
                continue;
            }
            int first = x;
            while (x < width && NearBlack(row[x])) ++x;
            // Right and bottom are exclusive: dark pixels 3 to 5 of row 7 stop x at 6 and add (3,
            // 7, 6, 8).
            dark.Add(first, y, x, y + 1);
        }
    }
    ovel::UniqueRegion result(::CreateRectRgn(0, 0, width, height));
    if (!result) return nullptr;
    ovel::UniqueRegion runs(dark.Finish());
    // Each run lies inside the rectangle, so XOR removes it. With null runs the whole rectangle
    // stays.
    if (runs) ::CombineRgn(result.get(), result.get(), runs.get(), RGN_XOR);
    return result.release();
}
